// What an installation decodes ahead: the selected components' file contents
// in the order their records run, on one worker per processor but the first.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/install_decode_ahead.h"
#include "payload/payload_writer.h"
#include "tests/support/temp_dir.h"

namespace saddlebag {
namespace {

struct WorkerCase {
    uint32_t processors;
    const char* limit;
    uint32_t expected;
};

TEST(DecodeWorkerCount, OnePerProcessorBeyondTheFirstUpToTheLimit) {
    const WorkerCase kCases[] = {
        {1, nullptr, 0}, {2, nullptr, 1}, {8, nullptr, 7},       {8, "", 7},
        {8, "3", 3},     {8, "0", 0},     {2, "5", 1},           {1, "4", 0},
        {8, "2x", 7},    {8, "-1", 7},    {8, "99999999999", 7},
    };
    for (const WorkerCase& c : kCases) {
        EXPECT_EQ(decodeWorkerCount(c.processors, c.limit), c.expected)
            << c.processors << " processors, limit " << (c.limit ? c.limit : "(none)");
    }
}

TEST(PlannedContents, SelectedFileContentsInRecordOrder) {
    PayloadWriter writer;
    // Component 0: a file, a registry value (no content), a file; a content
    // past the first missing record is never reached.
    writer.addBytes("0\\0", "record");
    writer.addData("0\\0.f", "first");
    writer.addBytes("0\\1", "record");
    writer.addBytes("0\\2", "record");
    writer.addData("0\\2.f", "second");
    writer.addData("0\\4.f", "unreached");
    // Component 1 is not selected; component 2 is.
    writer.addBytes("1\\0", "record");
    writer.addData("1\\0.f", "unselected");
    writer.addBytes("2\\0", "record");
    writer.addData("2\\0.f", "third");
    writer.addData("uninst.exe", "MZ");
    testing::TempDir dir;
    std::string path = dir.file("setup.exe");
    writer.writeWithImage("MZ", path);
    PayloadArchive archive(path.c_str());
    ASSERT_TRUE(archive.isOpen());

    std::vector<Component> components(3);
    components[0].selected = components[2].selected = true;
    std::unique_ptr<const ArchiveEntry*[]> plan(new const ArchiveEntry*[archive.entries().size()]);
    uint32_t count = plannedContents(archive, components, plan.get());
    std::vector<std::string> names;
    for (uint32_t i = 0; i < count; ++i) names.push_back(plan[i]->name.c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"0\\0.f", "0\\2.f", "2\\0.f"}));

    components[0].selected = components[2].selected = false;
    EXPECT_EQ(plannedContents(archive, components, plan.get()), 0u);
}

}  // namespace
}  // namespace saddlebag
