// saddlebag compress and decompress on files.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/command_error.h"
#include "tests/support/temp_dir.h"
#include "tools/cli/command_error.h"
#include "tools/saddlebag/codec_commands.h"

namespace saddlebag::commands {
namespace {

using cli::CommandError;
using testing::fileExists;
using testing::readWholeFile;
using testing::TempDir;
using testing::writeWholeFile;

// The fixed seed makes every call return the same text, which the round trip relies on when it
// calls sample() again to compare. 20000 words drawn from 500 forms give repetitive, compressible
// input.
std::string sample() {
    std::mt19937 generator(5);
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "word" + std::to_string(generator() % 500) + ' ';
    return text;
}

using testing::errorOf;

TEST(CodecCommands, RoundTripThroughFiles) {
    TempDir dir;
    std::string in = dir.file("in.txt");
    writeWholeFile(in, sample());
    // CodecOptions takes the input path, the output path and the force flag third. The compressed
    // file must come out under a third of the input size.
    compress(CodecOptions{in, dir.file("in.sbz"), false, true});
    EXPECT_LT(readWholeFile(dir.file("in.sbz")).size(), sample().size() / 3);
    decompress(CodecOptions{dir.file("in.sbz"), dir.file("back.txt"), false, true});
    EXPECT_EQ(readWholeFile(dir.file("back.txt")), sample());
}

// Without force, an existing output is refused with an "already exists" message and left intact;
// with force it is replaced.
TEST(CodecCommands, ExistingOutputNeedsForce) {
    TempDir dir;
    std::string in = dir.file("in.txt");
    writeWholeFile(in, "abc");
    writeWholeFile(dir.file("out"), "keep");
    EXPECT_NE(errorOf([&] {
                  compress(CodecOptions{in, dir.file("out"), false, true});
              }).find("already exists"),
              std::string::npos);
    EXPECT_EQ(readWholeFile(dir.file("out")), "keep");
    compress(CodecOptions{in, dir.file("out"), true, true});
    EXPECT_NE(readWholeFile(dir.file("out")), "keep");
}

TEST(CodecCommands, TruncatedOrForeignStreamsFailAndLeaveNoOutput) {
    TempDir dir;
    std::string in = dir.file("in.txt");
    writeWholeFile(in, sample());
    compress(CodecOptions{in, dir.file("in.sbz"), false, true});
    std::string stream = readWholeFile(dir.file("in.sbz"));

    // The cuts cover an empty file, a few leading bytes, the middle of the stream, and all but the
    // last byte. Force is on, so each failure comes from the stream itself.
    for (size_t cut :
         {size_t{0}, size_t{3}, size_t{4}, size_t{10}, stream.size() / 2, stream.size() - 1}) {
        writeWholeFile(dir.file("cut.sbz"), stream.substr(0, cut));
        std::string message = errorOf([&] {
            decompress(CodecOptions{dir.file("cut.sbz"), dir.file("cut.out"), true, true});
        });
        // Every failure must name the input file, and decompression must leave no output file
        // behind, not even a partial one.
        EXPECT_NE(message.find("cut.sbz"), std::string::npos)
            << "cut at " << cut << ": " << message;
        EXPECT_FALSE(fileExists(dir.file("cut.out"))) << "cut at " << cut;
    }
    // Bytes from another format must be reported as not a valid compressed stream, again without
    // creating any output.
    writeWholeFile(dir.file("foreign"), "PK\x03\x04 not ours");
    std::string message = errorOf([&] {
        decompress(CodecOptions{dir.file("foreign"), dir.file("f.out"), false, true});
    });
    EXPECT_NE(message.find("not a valid compressed stream"), std::string::npos) << message;
    EXPECT_FALSE(fileExists(dir.file("f.out")));
}

// A missing input is reported by its path, and no output is created.
TEST(CodecCommands, MissingInputIsNamed) {
    TempDir dir;
    std::string message = errorOf([&] {
        compress(CodecOptions{dir.file("nope"), dir.file("out"), false, true});
    });
    EXPECT_NE(message.find("nope"), std::string::npos) << message;
    EXPECT_FALSE(fileExists(dir.file("out")));
}

}  // namespace
}  // namespace saddlebag::commands
