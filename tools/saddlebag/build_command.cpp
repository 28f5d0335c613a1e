/*
 * Runs a build. It checks the architecture, reads SOURCE_DATE_EPOCH if set, takes the setup image
 * from --stub or the embedded stub and checks that it starts with "MZ", then loads the project. A
 * PayloadWriter then writes the image and payload to the output's temporary file, which is
 * committed into place. Each failure becomes a CommandError. The writer drives BuildProgress
 * through a callback, and the summary goes to the given stream.
 */
#include "tools/saddlebag/build_command.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "engine/action_record.h"
#include "payload/payload_writer.h"
#include "tools/builder/file_time.h"
#include "tools/builder/project.h"
#include "tools/cli/command_error.h"
#include "tools/cli/formatted_output.h"
#include "tools/cli/output_target.h"
#include "tools/saddlebag/embedded_stubs.h"

namespace saddlebag::commands {

using cli::CommandError;

namespace {

// rdbuf copies the whole file; bad() catches a read failure, while reaching end of file is normal.
std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CommandError(path + ": cannot open");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) throw CommandError(path + ": read failed");
    return bytes.str();
}

// Mebibytes with one decimal; e.g. 1572864 bytes gives "1.5".
std::string megabytes(uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

// One line on a terminal: files done, bytes, rate; redrawn at most ten times a
// second and cleared at the end.
class BuildProgress {
public:
    explicit BuildProgress(bool enabled) : active_(enabled && ::isatty(STDERR_FILENO)) {}
    ~BuildProgress() { finish(); }

    void update(const WriteProgress& p) {
        if (!active_) return;
        auto now = std::chrono::steady_clock::now();
        bool last = p.entriesDone == p.entriesTotal;
        // The last update, with every entry done, is always drawn, so the line ends on the true
        // totals; others within 100 ms of the last drawing are skipped.
        if (!last && now - lastShown_ < std::chrono::milliseconds(100)) return;
        lastShown_ = now;
        double seconds = std::chrono::duration<double>(now - start_).count();
        // The rate stays 0 until time has passed, which avoids dividing by zero.
        double rate = seconds > 0 ? static_cast<double>(p.bytesDone) / seconds : 0;
        std::fprintf(stderr, "\r\033[Kcompressing: %u/%u files, %s of %s MB, %s MB/s",
                     p.entriesDone, p.entriesTotal, megabytes(p.bytesDone).c_str(),
                     megabytes(p.bytesTotal).c_str(),
                     megabytes(static_cast<uint64_t>(rate)).c_str());
        std::fflush(stderr);
    }
    void finish() {
        if (!active_) return;
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
        active_ = false;
    }

private:
    bool active_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastShown_{};
};

// An unset or empty variable means no fixed time; a value the builder's parser rejects stops the
// build with the parser's message.
std::optional<int64_t> sourceDateEpoch() {
    const char* value = std::getenv("SOURCE_DATE_EPOCH");
    if (value == nullptr || *value == '\0') return std::nullopt;
    int64_t seconds = 0;
    std::string problem;
    if (!builder::parseSourceDateEpoch(value, &seconds, &problem)) {
        throw CommandError("SOURCE_DATE_EPOCH: " + problem);
    }
    return seconds;
}

}  // namespace

void build(const BuildOptions& options, std::ostream& out) {
    if (options.arch != "x86" && options.arch != "x64") {
        throw CommandError("--arch: expected x86 or x64, not \"" + options.arch + "\"");
    }
    bool x64 = options.arch == "x64";
    builder::LoadOptions load;
    load.arch = x64 ? builder::Arch::X64 : builder::Arch::X86;
    load.silent = options.silent;
    load.sourceDateEpoch = sourceDateEpoch();

    std::string image;
    if (!options.stub.empty()) {
        image = readWhole(options.stub);
    } else {
        EmbeddedStub stub = embeddedStub(x64);
        if (stub.data == nullptr) {
            throw CommandError(std::string("this saddlebag carries no ") + (x64 ? "x64" : "x86") +
                               " setup.exe (" + stub.origin + "); give one with --stub FILE");
        }
        image.assign(stub.data, stub.size);
    }
    // Both a --stub file and the embedded image must begin with "MZ"; nothing else about the image
    // is checked here.
    if (image.size() < 2 || image[0] != 'M' || image[1] != 'Z') {
        throw CommandError(
            (options.stub.empty() ? std::string("the carried setup.exe") : options.stub) +
            ": not a Windows program (no \"MZ\" at its start)");
    }

    builder::Project project;
    try {
        project = builder::loadProject(options.project, load);
    } catch (const builder::ProjectError& error) {
        // The project error's message is passed on unchanged as the user's message.
        throw CommandError(error.what());
    }
    for (const builder::Diagnostic& warning : project.warnings) {
        std::fprintf(stderr, "saddlebag: %s\n", warning.text("warning").c_str());
    }

    PayloadWriter writer;
    builder::addToPayload(project, writer);
    unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency returns 0 when the count is unknown; one thread is used then.
    writer.setThreads(cores == 0 ? 1 : cores);
    BuildProgress progress(!options.quiet);
    // The callback holds progress by reference; both live until build returns, past the last
    // write.
    writer.setProgress([&](const WriteProgress& p) { progress.update(p); });

    // force is true, so an existing installer is replaced, through the temporary file, without -f;
    // for "-" the constructor does nothing, and the next line refuses it.
    cli::OutputTarget target(options.output, true);
    if (target.isStandardOutput()) throw CommandError("-o: an installer is written to a file");
    try {
        writer.writeWithImage(image, target.writePath());
    } catch (const PayloadError& error) {
        throw CommandError(options.output + ": not written: " + error.what());
    }
    // The progress line is cleared before commit, so the summary, or a later error message, does
    // not share its line.
    progress.finish();
    target.commit();

    if (!options.quiet) {
        size_t files = 0;
        for (const builder::ProjectComponent& c : project.components) {
            for (const builder::ProjectAction& a : c.actions)
                files += a.record.type == RecordType::File;
        }
        // The size is read back from the committed file: opened at its end, tellg gives its
        // length.
        std::ifstream written(options.output, std::ios::binary | std::ios::ate);
        cli::printTo(out, "%s: %lld bytes, %s, %zu component%s, %zu file%s, %zu language%s%s\n",
                     options.output.c_str(), static_cast<long long>(written.tellg()),
                     options.arch.c_str(), project.components.size(),
                     project.components.size() == 1 ? "" : "s", files, files == 1 ? "" : "s",
                     project.languages.size(), project.languages.size() == 1 ? "" : "s",
                     project.silent ? ", silent" : "");
    }
}

}  // namespace saddlebag::commands
