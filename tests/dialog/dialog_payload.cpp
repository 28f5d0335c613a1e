/*
 * Builds the installers the dialog tests use. An English and a German table of control texts and
 * messages are made once and shared. The constructor turns a Product's settings and each
 * language's texts into entries of an InstallerPayload, and optional settings add nothing when
 * they are empty. Further helpers add a file by its destination, write the payload behind the x64
 * stub and draw a 24-bit bitmap logo.
 */
#include "tests/dialog/dialog_payload.h"

#include <utility>

#include "payload/entry_keys.h"
#include "tests/support/action_records.h"
#include "tests/support/words.h"

namespace saddlebag::testing {

const Language& english() {
    // A function-local static: it is built on the first call and shared by reference afterwards.
    // Controls are keyed by control id and messages by string number, and their ${ProductName}
    // stays in the text as written.
    static const Language language{0,
                                   "English",
                                   "1033",
                                   {{1, "Install"},
                                    {2, "Cancel"},
                                    {5, "I accept"},
                                    {222, "Destination folder of ${ProductName}:"},
                                    {224, "Program group:"},
                                    {226, "Components to install:"},
                                    {228, "Overall progress:"},
                                    {231, "Pick the components to install."},
                                    {238, "Language:"},
                                    {239, "Please read the licence agreement of ${ProductName}."}},
                                   {{4, "${ProductName} has been installed."},
                                    {5, "Pick a destination folder"},
                                    {6, "Installing ${ProductName}"},
                                    {7, "Required: %s    Available: %s"}}};
    return language;
}

const Language& german() {
    // Holds fewer controls and messages than the English table: 226, 228, 231, 239 and message 5
    // are absent.
    static const Language language{
        1,
        "Deutsch",
        "1031",
        {{1, "Installieren"},
         {2, "Abbrechen"},
         {5, "Ich stimme zu"},
         {222, "Zielordner von ${ProductName}:"},
         {224, "Programmgruppe:"},
         {238, "Sprache:"}},
        {{4, "Fertig."}, {6, "Installiere"}, {7, "Benoetigt: %s    Frei: %s"}}};
    return language;
}

Payload::Payload(const Product& product, const std::vector<Language>& languages) {
    // Name, version "1.0", destination, flags and added menu are always entered, while company,
    // user menu, added folder and licence are entered only when they are non-empty.
    entry(keys::kProductName, product.name);
    if (!product.company.empty()) entry(keys::kCompanyName, product.company);
    entry(keys::kProductVersion, "1.0");
    entry(keys::kProductPath, product.destination);
    entry(keys::kFlags, word(product.flags));
    entry(keys::kAddedMenu, product.addedMenu);
    if (!product.userMenu.empty()) entry(keys::kUserMenu, product.userMenu);
    if (!product.addedFolder.empty()) entry(keys::kAddedFolder, product.addedFolder);
    if (!product.license.empty()) entry(keys::kLicense, product.license);
    // The logo and uninstaller go in through data() rather than entry(), and the uninstaller is a
    // fixed byte string.
    if (!product.logo.empty()) data(keys::kLogo, product.logo);
    if (product.uninstaller) data(keys::kUninstaller, "MZ uninstaller stand-in");
    for (const Language& language : languages) {
        // Every key carries the language's number. Control texts sit under the wizard dialog's id,
        // so each language names the same controls.
        entry(languageNameKey(language.number).c_str(), language.name);
        entry(languageIdKey(language.number).c_str(), language.id);
        for (const auto& text : language.controls)
            entry(controlTextKey(language.number, keys::kWizardDialogId, text.first).c_str(),
                  text.second);
        for (const auto& text : language.messages)
            entry(languageMessageKey(language.number, text.first).c_str(), text.second);
    }
}

void Payload::file(int n, int m, const std::string& destination, std::string content) {
    // fileRecord builds the record from the destination, and the content is moved through to the
    // base class's file().
    file(n, m, fileRecord(destination), std::move(content));
}

std::string Payload::write(const std::string& path) const {
    // Binds the plain write to the x64 stub.
    return write(SADDLEBAG_STUB_X64, path);
}

std::string exampleLogo(int32_t width, int32_t height) {
    // BMP rows are padded to a multiple of four bytes. Width 5 gives (120 + 31) / 32 · 4 = 16
    // bytes: 15 of pixels and 1 of padding. Width 156 gives 468, with no padding.
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * 24 + 31) / 32 * 4;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
    // 54 bytes cover the 14-byte file header and the 40-byte info header. Zero filling leaves
    // compression, the unused fields and the row padding at zero.
    std::string file(54 + imageBytes, '\0');
    file[0] = 'B';
    file[1] = 'M';
    // File size at 2, pixel offset at 10, header size at 14, width at 18 and height at 22. A
    // positive height means the rows are stored bottom-up.
    putWord(file, 2, static_cast<uint32_t>(file.size()));
    putWord(file, 10, 54);
    putWord(file, 14, 40);
    putWord(file, 18, static_cast<uint32_t>(width));
    putWord(file, 22, static_cast<uint32_t>(height));
    // Planes at 26 and bits per pixel at 28 are 16-bit fields, so only their low bytes are set.
    file[26] = 1;
    file[28] = 24;
    putWord(file, 34, imageBytes);
    for (int32_t y = 0; y < height; ++y) {
        // Rows are stored bottom-up; fy runs from the top.
        double fy = (height - 1 - y + 0.5) / height;
        for (int32_t x = 0; x < width; ++x) {
            // Pixel centres, 0 at the left edge to 1 at the right.
            double fx = (x + 0.5) / width;
            // A dark-to-light leather gradient, a bag shape in the middle.
            double shade = 0.55 + 0.45 * fy;
            int r = static_cast<int>(120 * shade), g = static_cast<int>(78 * shade),
                b = static_cast<int>(40 * shade);
            double bx = (fx - 0.5) / 0.32, by = (fy - 0.55) / 0.14;
            // A fourth-power superellipse, a rounded rectangle centred at (0.5, 0.55) with
            // half-width 0.32 and half-height 0.14.
            bool bag = bx * bx * bx * bx + by * by * by * by <= 1.0;
            double hx = (fx - 0.5) / 0.2, hy = (fy - 0.41) / 0.08;
            double ring = hx * hx + hy * hy;
            // The upper half of an elliptical ring centred at (0.5, 0.41), between the levels 0.55
            // and 1 of the ellipse with radii 0.2 and 0.08.
            bool handle = fy < 0.41 && ring <= 1.0 && ring >= 0.55;
            bool buckle = fx > 0.45 && fx < 0.55 && fy > 0.5 && fy < 0.57;
            // The buckle is tested first, so it is drawn over the bag.
            if (buckle) {
                r = 222, g = 172, b = 48;
            } else if (bag || handle) {
                r = 214, g = 170, b = 118;
            }
            size_t at = 54 + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) * 3;
            // Each pixel is written blue, green, red, the byte order of 24-bit BMP.
            file[at] = static_cast<char>(b);
            file[at + 1] = static_cast<char>(g);
            file[at + 2] = static_cast<char>(r);
        }
    }
    return file;
}

}  // namespace saddlebag::testing
