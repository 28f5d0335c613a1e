// The stored reader fixtures are what the writer makes today; regenerate them
// with make_reader_fixtures when the writer's output changes on purpose.
#include <gtest/gtest.h>

#include "tests/support/reader_fixtures.h"
#include "tests/support/temp_dir.h"

namespace saddlebag {
namespace {

TEST(ReaderFixtures, MatchAFreshBuild) {
    for (const auto& fixture : testing::makeReaderFixtures()) {
        std::string stored = testing::readWholeFile(std::string(SADDLEBAG_FIXTURES_DIR) +
                                                    "/reader/" + fixture.fileName);
        EXPECT_TRUE(stored == fixture.bytes)
            << fixture.fileName << " is stale: run make_reader_fixtures tests/fixtures/reader";
    }
}

}  // namespace
}  // namespace saddlebag
