#pragma once
// The installers that the reader tests run on under wine64 as well as natively.
// They are made by the host-side writer and encoder, stored in
// tests/fixtures/reader, and checked against a fresh build of them natively.
#include <string>
#include <vector>

namespace saddlebag::testing {

struct Fixture {
    std::string fileName;
    std::string bytes;
};

std::vector<Fixture> makeReaderFixtures();

// Names and contents that the fixtures hold, for the tests that read them.
struct FixtureEntry {
    std::string name;
    std::string content;
};
std::vector<FixtureEntry> mixedCaseEntries();
std::string compressedFileContent();

}  // namespace saddlebag::testing
