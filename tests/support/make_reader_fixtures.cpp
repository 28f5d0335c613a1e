// Writes the reader fixtures into the folder given on the command line:
//   make_reader_fixtures tests/fixtures/reader
#include <cstdio>
#include <string>

#include "tests/support/reader_fixtures.h"
#include "tests/support/temp_dir.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_reader_fixtures FOLDER\n");
        return 2;
    }
    for (const auto& fixture : saddlebag::testing::makeReaderFixtures()) {
        std::string path = std::string(argv[1]) + "/" + fixture.fileName;
        saddlebag::testing::writeWholeFile(path, fixture.bytes);
        std::printf("%s: %zu bytes\n", path.c_str(), fixture.bytes.size());
    }
    return 0;
}
