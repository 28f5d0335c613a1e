// The libraries that setup.exe imports, read from the import table of both
// builds. Windows loads a library named in the import table before the program
// can restrict the DLL search path, so only libraries that Windows always takes
// from its system folder (its known DLLs) may appear there; every other one is
// loaded on demand after the restriction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "io/byte_order.h"
#include "payload/pe_image.h"
#include "tests/support/temp_dir.h"

namespace saddlebag {
namespace {

constexpr uint32_t kDelayImportDirectory = 13;
constexpr uint32_t kImportDescriptorSize = 20;
constexpr uint32_t kDelayDescriptorSize = 32;

// Known DLLs of every Windows from 7 to 11, in lower case.
const std::set<std::string> kAllowed = {
    "advapi32.dll", "comdlg32.dll", "gdi32.dll",    "imagehlp.dll", "imm32.dll",   "kernel32.dll",
    "msctf.dll",    "msvcrt.dll",   "normaliz.dll", "nsi.dll",      "ole32.dll",   "oleaut32.dll",
    "psapi.dll",    "rpcrt4.dll",   "sechost.dll",  "setupapi.dll", "shell32.dll", "shlwapi.dll",
    "user32.dll",   "wldap32.dll",  "ws2_32.dll"};

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The NUL-terminated name at `rva`, or "" when it does not lie in a section.
std::string nameAt(const std::string& file, const PeHeaders& headers, uint32_t rva) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    uint32_t offset = 0;
    if (!peOffsetOf(bytes, headers, rva, 1, &offset)) return "";
    size_t end = file.find('\0', offset);
    return end == std::string::npos ? "" : file.substr(offset, end - offset);
}

// The names of the libraries in a table of descriptors (ordinary or delayed).
std::vector<std::string> libraries(const std::string& file, const PeHeaders& headers,
                                   uint32_t directory, uint32_t descriptorSize,
                                   uint32_t nameField) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    std::vector<std::string> names;
    PeDataDirectory table = peDataDirectory(bytes, headers, directory);
    if (table.address == 0) return names;
    for (uint32_t rva = table.address;; rva += descriptorSize) {
        uint32_t offset = 0;
        if (!peOffsetOf(bytes, headers, rva, descriptorSize, &offset)) {
            ADD_FAILURE() << "descriptor outside the sections at RVA " << rva;
            break;
        }
        uint32_t nameRva = loadLe32(bytes + offset + nameField);
        if (nameRva == 0) break;
        names.push_back(nameAt(file, headers, nameRva));
    }
    return names;
}

class SetupImports : public ::testing::TestWithParam<const char*> {};

TEST_P(SetupImports, NameOnlyKnownSystemLibraries) {
    std::string file = testing::readWholeFile(GetParam());
    ASSERT_NE(file, "<missing>") << GetParam();
    PeHeaders headers;
    ASSERT_TRUE(readPeHeaders(reinterpret_cast<const uint8_t*>(file.data()),
                              static_cast<uint32_t>(file.size()), &headers));

    std::vector<std::string> imported =
        libraries(file, headers, kPeImportDirectory, kImportDescriptorSize, 12);
    EXPECT_GE(imported.size(), 3u) << "the table was read";
    EXPECT_NE(std::find(imported.begin(), imported.end(), "KERNEL32.dll"), imported.end());
    for (const std::string& name : imported) {
        EXPECT_EQ(kAllowed.count(lower(name)), 1u) << name << " is imported by " << GetParam();
    }
    // None are delay-loaded: the linker's helper would load them by name at
    // first use, out of sight of the code that loads libraries.
    EXPECT_TRUE(libraries(file, headers, kDelayImportDirectory, kDelayDescriptorSize, 4).empty());
}

INSTANTIATE_TEST_SUITE_P(Builds, SetupImports,
                         ::testing::Values(SADDLEBAG_STUB_X86, SADDLEBAG_STUB_X64),
                         [](const auto& test) { return test.index == 0 ? "i686" : "x86_64"; });

}  // namespace
}  // namespace saddlebag
