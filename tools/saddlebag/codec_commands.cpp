/*
 * Runs the compress and decompress commands. Each one opens its input through cli::InputBytes and
 * opens a cli::OutputTarget, which is either standard output or a write path. It streams the bytes
 * through the codec and updates progress with the count of input bytes consumed. It reaches close
 * and target.commit() only after every check has passed; a failure throws CommandError before that
 * point. compress writes through OutputStream, fed by a StreamEncoder callback. decompress writes
 * through a FileSink, and BlockDecoder reports progress by calling back into DecodeProgress.
 */
#include "tools/saddlebag/codec_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "codec/block_decoder.h"
#include "codec/block_encoder.h"
#include "io/file_sink.h"
#include "tools/cli/command_error.h"
#include "tools/cli/input_bytes.h"
#include "tools/cli/output_target.h"
#include "tools/cli/progress.h"

namespace saddlebag::commands {

using cli::CommandError;

namespace {

// Standard output or the output's temporary file, closed on every path.
class OutputStream {
public:
    // Standard output is used as it is and never opened. If fopen fails, the constructor throws at
    // once, and since construction did not finish, no destructor runs.
    explicit OutputStream(const cli::OutputTarget& target) : name_(target.displayName()) {
        if (target.isStandardOutput()) {
            file_ = stdout;
        } else {
            file_ = std::fopen(target.writePath().c_str(), "wb");
            if (file_ == nullptr)
                throw CommandError(name_ + ": cannot create: " + std::strerror(errno));
        }
    }
    // Closes only a file this object opened, and only if close() has not already closed it,
    // because close() sets file_ to null. Standard output stays open.
    ~OutputStream() {
        if (file_ != nullptr && file_ != stdout) std::fclose(file_);
    }
    bool write(const uint8_t* data, size_t size) {
        return std::fwrite(data, 1, size, file_) == size;
    }
    // Flushes first so that errors from buffered data are caught. fclose is still attempted when
    // the flush fails, and either failure throws. For standard output, file_ stays set.
    void close() {
        bool ok = std::fflush(file_) == 0;
        if (file_ != stdout) {
            ok = std::fclose(file_) == 0 && ok;
            file_ = nullptr;
        }
        if (!ok) throw CommandError(name_ + ": write failed: " + std::strerror(errno));
    }

private:
    std::string name_;
    std::FILE* file_ = nullptr;
};

// The decoder calls reportProgress, which shows the number of input bytes consumed so far. Both
// references must outlive the decoder that holds this owner.
class DecodeProgress final : public DecodeOwner {
public:
    DecodeProgress(cli::Progress& progress, cli::InputBytes& input)
        : progress_(progress), input_(input) {}
    virtual ~DecodeProgress() = default;
    void reportProgress() override { progress_.update(input_.consumed()); }

private:
    cli::Progress& progress_;
    cli::InputBytes& input_;
};

}  // namespace

void compress(const CodecOptions& options) {
    cli::InputBytes input(options.input);
    cli::OutputTarget target(options.output, options.force);
    OutputStream out(target);
    bool writeFailed = false;
    // The callback keeps the result of the last write in writeFailed, so the check after the loop
    // sees a failed write whatever the encoder returned.
    StreamEncoder encoder([&](const uint8_t* data, size_t size) {
        writeFailed = !out.write(data, size);
        return !writeFailed;
    });

    cli::Progress progress("compressing " + input.displayName(), input.knownSize(), !options.quiet);
    // A single 1 << 20 = 1,048,576-byte buffer is reused for every read.
    std::vector<uint8_t> chunk(1 << 20);
    bool ok = true;
    for (;;) {
        uint32_t n = input.source().read(chunk.data(), static_cast<uint32_t>(chunk.size()));
        // A zero-byte read ends the loop. Whether it was the end of input or a failed read is left
        // to checkReadError below.
        if (n == 0) break;
        ok = encoder.write(chunk.data(), n);
        if (!ok) break;
        progress.update(input.consumed());
    }
    input.checkReadError();
    // finish() is skipped once a write has already failed.
    ok = ok && encoder.finish();
    progress.finish();
    // The errno text is whatever the last failing call left behind.
    if (!ok || writeFailed) {
        throw CommandError(target.displayName() + ": write failed: " + std::strerror(errno));
    }
    out.close();
    target.commit();
}

void decompress(const CodecOptions& options) {
    cli::InputBytes input(options.input);
    cli::OutputTarget target(options.output, options.force);
    // Standard output is adopted rather than opened. Otherwise the sink opens the target's write
    // path.
    FileSink sink = target.isStandardOutput() ? FileSink::adopt(os::standardOutput())
                                              : FileSink(target.writePath().c_str());
    if (!sink.isOpen()) {
        throw CommandError(target.displayName() + ": cannot create: " + std::strerror(errno));
    }

    cli::Progress progress("decompressing " + input.displayName(), input.knownSize(),
                           !options.quiet);
    DecodeProgress owner(progress, input);
    BlockDecoder decoder(&owner);
    // Checked before any decoding starts, so a failed buffer allocation stops the command before
    // any input is read.
    if (!decoder.hasBuffers()) throw CommandError("not enough memory for the decoder");
    bool decoded = decoder.decodeToFile(input.source(), sink);
    progress.finish();
    input.checkReadError();
    if (!decoded) {
        throw CommandError(input.displayName() +
                           ": not a valid compressed stream (corrupt, or another format)");
    }
    // A complete stream ends inside its input; reading past the end means the
    // stream was cut off, whatever the decoder made of the missing bits.
    if (input.source().exhausted()) {
        throw CommandError(input.displayName() + ": the compressed stream is truncated");
    }
    // Flushes before testing failed(), so errors from buffered writes are counted before commit.
    sink.flush();
    if (sink.failed()) throw CommandError(target.displayName() + ": write failed");
    sink.close();
    target.commit();
}

}  // namespace saddlebag::commands
