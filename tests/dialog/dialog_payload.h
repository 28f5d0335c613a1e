#pragma once
// Installers for the dialog tests and the screenshots: product settings and
// two languages with the texts of dialog 201 ahead of the components and
// records of a shared test payload, written behind the win64 setup.exe.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/action_records.h"
#include "tests/support/installer_payload.h"

namespace saddlebag::testing {

// Settings flags: bit 1 lets the destination be changed, bit 2 the program
// group.
constexpr uint32_t kBothChangeable = 6;
constexpr uint32_t kBothFixed = 0;

struct Product {
    std::string name = "Saddle Dialog";
    std::string company = "Saddle Co";
    std::string destination;
    uint32_t flags = kBothChangeable;
    std::string license;  // no entry when empty
    std::string logo;     // no entry when empty
    std::string addedMenu = "${ProductName}";
    std::string userMenu;  // no entry when empty
    std::string addedFolder;
    bool uninstaller = true;
};

struct Language {
    int number;
    std::string name;
    std::string id;
    std::vector<std::pair<int, std::string>> controls;  // control id, text
    std::vector<std::pair<int, std::string>> messages;  // string number, text
};

// English (language 0, 1033) and German (language 1, 1031).
const Language& english();
const Language& german();

class Payload : public InstallerPayload {
public:
    explicit Payload(const Product& product,
                     const std::vector<Language>& languages = {english(), german()});

    using InstallerPayload::file;
    // A plain file record installing `content` to `destination`.
    void file(int n, int m, const std::string& destination, std::string content);
    using InstallerPayload::write;
    // Behind the win64 setup.exe.
    std::string write(const std::string& path) const;
};

// A 24-bit bottom-up bitmap file of `width` × `height`: a leather-coloured
// banner with a lighter bag in it.
std::string exampleLogo(int32_t width, int32_t height);

}  // namespace saddlebag::testing
