#pragma once
// Every entry name the installer looks up. Structured names use one backslash
// as separator and plain decimal numbers counted from 0; no other file spells a
// key by hand.
#include <cstdint>

namespace saddlebag {

namespace keys {
constexpr char kProductName[] = "ProductName";
constexpr char kCompanyName[] = "CompanyName";
constexpr char kProductVersion[] = "ProductVersion";
constexpr char kProductPath[] = "ProductPath";
constexpr char kAddedFolder[] = "AddedFolder";
constexpr char kFlags[] = "flags";
constexpr char kUninstaller[] = "uninst.exe";
constexpr char kUninstallerPreamble[] = "UEBefore";
constexpr char kLicense[] = "EULA";
constexpr char kLogo[] = "Logo.bmp";
constexpr char kAddedMenu[] = "AddedMenu";
constexpr char kUserMenu[] = "UserMenu";
constexpr char kSolidBlock[] = "~";
constexpr char kFileContentSuffix[] = ".f";
constexpr int kWizardDialogId = 201;
}  // namespace keys

// A formatted entry name held in a small fixed buffer.
class EntryKey {
public:
    const char* c_str() const { return text_; }
    uint32_t length() const { return length_; }

    EntryKey& text(const char* s);
    EntryKey& number(int32_t n);

private:
    static constexpr uint32_t kCapacity = 64;
    char text_[kCapacity] = {};
    uint32_t length_ = 0;
};

EntryKey componentFlagsKey(int component);                       // "%d\flags"
EntryKey componentNameKey(int component);                        // "%d\name"
EntryKey componentDescriptionKey(int component);                 // "%d\descr"
EntryKey actionRecordKey(int component, int action);             // "%d\%d"
EntryKey actionFileKey(int component, int action);               // "%d\%d" + ".f"
EntryKey languageNameKey(int language);                          // "l\%d\name"
EntryKey languageIdKey(int language);                            // "l\%d\id"
EntryKey languageMessageKey(int language, int message);          // "l\%d\_%d"
EntryKey controlTextKey(int language, int dialog, int control);  // "l\%d\%d.%d"

}  // namespace saddlebag
