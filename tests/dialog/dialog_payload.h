#pragma once
// Installers for the dialog tests and the screenshots: product settings, two
// languages with the texts of dialog 201, components and their records,
// written behind the win64 setup.exe.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/action_record.h"
#include "payload/payload_writer.h"

namespace saddlebag::testing {

std::string word(uint32_t v);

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

ActionRecord fileRecord(const std::string& destination);
ActionRecord runRecord(const std::string& program, const std::string& arguments);
ActionRecord shortcutRecord(const std::string& file, const std::string& target);

class Payload {
public:
    explicit Payload(const Product& product,
                     const std::vector<Language>& languages = {english(), german()});

    // Component n; flags bit 0 lists it, bit 1 selects it.
    void component(int n, const std::string& name, const std::string& description, uint32_t flags);
    void record(int n, int m, const ActionRecord& record);
    // A file record installing `content` to `destination`.
    void file(int n, int m, const std::string& destination, std::string content);
    // Any other entry.
    void entry(const std::string& name, std::string content);
    std::string write(const std::string& path) const;

private:
    PayloadWriter writer_;
};

// A 24-bit bottom-up bitmap file of `width` × `height`: a leather-coloured
// banner with a lighter bag in it.
std::string exampleLogo(int32_t width, int32_t height);

}  // namespace saddlebag::testing
