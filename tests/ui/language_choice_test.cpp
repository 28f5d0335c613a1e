// The start language chosen from the payload's "l\n\id" entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "payload/entry_keys.h"
#include "payload/payload_writer.h"
#include "tests/support/temp_dir.h"
#include "ui/language_choice.h"

namespace saddlebag {
namespace {

// One language in a test payload: its name entry is always written, and its id entry only when
// `id` is not null.
struct Language {
    const char* name;
    const char* id;  // null: no id entry
};

// `found` is the expected language number for the system id, or -1 when none matches; `start` is
// the number startLanguageNumber should pick.
struct ChoiceCase {
    const char* what;
    std::vector<Language> languages;
    uint16_t systemId;
    int32_t found;  // findLanguageNumber for the system's id
    int32_t start;
};

TEST(StartLanguage, SystemThenUsEnglishThenFirst) {
    // Order traced by the cases: an exact system id wins; otherwise an id of 1033 (British 2057
    // finds English at number 1); otherwise language 0. A language without an id stops the search,
    // so English after the gap is never seen. Ids match only as plain decimal text, so "01033" and
    // "0x409" never equal 1033, and 65535 still matches.
    const ChoiceCase cases[] = {
        {"German system", {{"English", "1033"}, {"Deutsch", "1031"}}, 1031, 1, 1},
        {"US system", {{"English", "1033"}, {"Deutsch", "1031"}}, 1033, 0, 0},
        {"British system falls back to 1033",
         {{"Deutsch", "1031"}, {"English", "1033"}},
         2057,
         -1,
         1},
        {"neither: language 0", {{"Francais", "1036"}, {"Deutsch", "1031"}}, 2057, -1, 0},
        {"search stops at a gap",
         {{"Deutsch", "1031"}, {"Nameless", nullptr}, {"English", "1033"}},
         1033,
         -1,
         0},
        {"leading zero never matches", {{"English", "01033"}, {"Deutsch", "1031"}}, 1033, -1, 0},
        {"hexadecimal never matches", {{"Deutsch", "1031"}, {"English", "0x409"}}, 1033, -1, 0},
        {"no languages", {}, 1033, -1, 0},
        {"largest identifier", {{"A", "1031"}, {"B", "65535"}}, 65535, 1, 1},
    };
    for (const ChoiceCase& c : cases) {
        // A fresh directory per case keeps each payload file apart.
        testing::TempDir dir;
        PayloadWriter writer;
        writer.addBytes("ProductName", "P");
        for (size_t n = 0; n < c.languages.size(); ++n) {
            int language = static_cast<int>(n);
            writer.addBytes(languageNameKey(language).c_str(), c.languages[n].name);
            // Skipping the id entry for a null id is what produces the gap in the numbering.
            if (c.languages[n].id != nullptr)
                writer.addBytes(languageIdKey(language).c_str(), c.languages[n].id);
        }
        std::string path = dir.file("setup.exe");
        writer.writeWithImage("MZ", path);
        PayloadArchive payload(path.c_str());
        ASSERT_TRUE(payload.isOpen()) << c.what;
        EXPECT_EQ(findLanguageNumber(payload, c.systemId), c.found) << c.what;
        EXPECT_EQ(startLanguageNumber(payload, c.systemId), c.start) << c.what;
    }
}

}  // namespace
}  // namespace saddlebag
