// Works setup.exe's dialog from another process, for the dialog tests under
// wine: finds the dialog, reads its controls and acts on them as a user
// would. Each argument group is one command; every command prints one line
// (line breaks in a text as \r and \n). It hands list-view and tree-view
// structures to the dialog's process in its own layout, so it is built for
// the bitness of the setup.exe it works.
//
//   wait                  wait for the dialog: "found" (exit code 2 if it never comes)
//   none                  "none" when no dialog is open, else "open"
//   caption               the dialog's caption
//   text ID               text of control ID (WM_GETTEXT)
//   visible ID            1 when control ID has WS_VISIBLE, else 0
//   enabled ID            1 or 0
//   readonly ID           1 when the edit control ID is read-only
//   rect ID               left top right bottom in the dialog's client area
//   click ID              presses a visible, enabled button: "clicked" or "refused"
//   settext ID TEXT       sets the text (an edit then notifies its dialog)
//   combocount ID, combosel ID, comboitem ID N, combodata ID N
//   comboselect ID N      selects entry N as the user would (CBN_SELCHANGE follows)
//   rows, rowtext N, checked N (state image), check N 0|1, selectrow N, columnwidth
//   scrollbar             the width of a vertical scroll bar
//   progress ID           position of a progress bar
//   logo                  1 when control 206 holds a bitmap
//   window                the dialog's window rectangle on the screen
//   paint                 has the dialog and its controls painted now
//   browse NAME           waits until the folder browser the dialog opened has
//                         selected the folder shown as NAME (leading spaces
//                         left out), then presses OK
//   msgbox                waits for the final message box, prints "caption|text",
//                         presses its OK button
//   message               the same for a message box shown instead of the
//                         dialog (a damaged installer), of any process
//   gone                  waits until the dialog has ended: "gone"
//   waitvisible ID        waits until control ID is visible: 1, or 0 when it never is
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kLanguageList = 236;
constexpr int kComponentList = 225;
constexpr int kLogo = 206;
constexpr DWORD kPollMs = 100;
constexpr int kPatience = 600;  // polls: one minute

HWND wizard = nullptr;

std::string utf8(const wchar_t* text) {
    int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(length > 0 ? length : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], length, nullptr, nullptr);
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::wstring wide(const char* text) {
    int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring out(static_cast<size_t>(length > 0 ? length : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, &out[0], length);
    out.resize(wcslen(out.c_str()));
    return out;
}

bool isDialogClass(HWND window) {
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    return std::strcmp(name, "#32770") == 0;
}

BOOL CALLBACK findWizard(HWND window, LPARAM result) {
    if (isDialogClass(window) && GetDlgItem(window, kLanguageList) != nullptr &&
        GetDlgItem(window, kComponentList) != nullptr) {
        *reinterpret_cast<HWND*>(result) = window;
        return FALSE;
    }
    return TRUE;
}

HWND currentWizard() {
    HWND found = nullptr;
    EnumWindows(findWizard, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Another dialog of the wizard's process that is not the wizard: the folder
// browser or the final message box. Without a wizard, one of any process.
struct OtherDialog {
    DWORD process;  // 0: any
    HWND found;
};

BOOL CALLBACK findOtherDialog(HWND window, LPARAM result) {
    auto* other = reinterpret_cast<OtherDialog*>(result);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if ((other->process == 0 || process == other->process) && window != wizard &&
        isDialogClass(window) && IsWindowVisible(window)) {
        other->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND waitForOtherDialog() {
    OtherDialog other{0, nullptr};
    if (wizard != nullptr) GetWindowThreadProcessId(wizard, &other.process);
    for (int i = 0; i < kPatience && other.found == nullptr; ++i) {
        EnumWindows(findOtherDialog, reinterpret_cast<LPARAM>(&other));
        if (other.found == nullptr) Sleep(kPollMs);
    }
    return other.found;
}

HWND item(int id) {
    return GetDlgItem(wizard, id);
}

std::string windowText(HWND window) {
    wchar_t text[4096] = {};
    SendMessageW(window, WM_GETTEXT, sizeof text / sizeof text[0], reinterpret_cast<LPARAM>(text));
    return utf8(text);
}

LONG_PTR style(int id) {
    return GetWindowLongPtrA(item(id), GWL_STYLE);
}

// Memory in the dialog's process for the list-view messages that carry a
// pointer.
class RemoteBuffer {
public:
    explicit RemoteBuffer(size_t size) : size_(size) {
        DWORD id = 0;
        GetWindowThreadProcessId(wizard, &id);
        process_ =
            OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, id);
        address_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
    }
    ~RemoteBuffer() {
        VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
        CloseHandle(process_);
    }
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;
    void write(size_t offset, const void* data, size_t size) {
        WriteProcessMemory(process_, static_cast<char*>(address_) + offset, data, size, nullptr);
    }
    void read(size_t offset, void* data, size_t size) {
        ReadProcessMemory(process_, static_cast<char*>(address_) + offset, data, size, nullptr);
    }
    char* at(size_t offset) const { return static_cast<char*>(address_) + offset; }
    LPARAM address() const { return reinterpret_cast<LPARAM>(address_); }

private:
    size_t size_;
    HANDLE process_ = nullptr;
    void* address_ = nullptr;
};

void setRowState(int row, UINT state, UINT mask) {
    LVITEMA change{};
    change.state = state;
    change.stateMask = mask;
    RemoteBuffer remote(sizeof change);
    remote.write(0, &change, sizeof change);
    SendMessageA(item(kComponentList), LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                 remote.address());
}

std::string rowText(int row) {
    const size_t textOffset = sizeof(LVITEMA);
    RemoteBuffer remote(textOffset + 260);
    LVITEMA request{};
    request.iSubItem = 0;
    request.pszText = remote.at(textOffset);
    request.cchTextMax = 260;
    remote.write(0, &request, sizeof request);
    SendMessageA(item(kComponentList), LVM_GETITEMTEXTA, static_cast<WPARAM>(row),
                 remote.address());
    char text[261] = {};
    remote.read(textOffset, text, 260);
    return text;
}

// One line per command: line breaks inside a text are written as \r and \n.
// The text of the folder selected in a browser's tree.
std::string selectedTreeItem(HWND tree) {
    auto selected = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (selected == nullptr) return std::string();
    const size_t textOffset = sizeof(TVITEMW);
    RemoteBuffer remote(textOffset + 260 * sizeof(wchar_t));
    TVITEMW request{};
    request.mask = TVIF_TEXT;
    request.hItem = selected;
    request.pszText = reinterpret_cast<wchar_t*>(remote.at(textOffset));
    request.cchTextMax = 260;
    remote.write(0, &request, sizeof request);
    SendMessageW(tree, TVM_GETITEMW, 0, remote.address());
    wchar_t text[261] = {};
    remote.read(textOffset, text, 260 * sizeof(wchar_t));
    // A drive without a volume label is shown as " (C:)".
    std::string shown = utf8(text);
    size_t first = shown.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : shown.substr(first);
}

// "caption|text" of the message box `box`, whose OK button is then pressed.
std::string answerMessageBox(HWND box) {
    std::string text;
    // The icon comes first, as a static control without text.
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        char name[32] = {};
        GetClassNameA(child, name, sizeof name);
        if (lstrcmpiA(name, "Static") == 0 && text.empty()) text = windowText(child);
    }
    std::string answer = windowText(box) + "|" + text;
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return answer;
}

void print(const std::string& text) {
    std::string line;
    for (char c : text) {
        if (c == '\r') {
            line += "\\r";
        } else if (c == '\n') {
            line += "\\n";
        } else {
            line += c;
        }
    }
    std::printf("%s\n", line.c_str());
}

void print(long long value) {
    std::printf("%lld\n", value);
}

int number(const char* text) {
    return std::atoi(text);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string command = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };

        if (command == "none") {
            print(currentWizard() == nullptr ? "none" : "open");
            continue;
        }
        if (command == "message") {
            HWND box = waitForOtherDialog();
            print(box != nullptr ? answerMessageBox(box) : "no message box");
            std::fflush(stdout);
            continue;
        }
        if (command != "wait" && command != "gone" && wizard == nullptr) wizard = currentWizard();
        if (command == "wait") {
            for (int n = 0; n < kPatience && (wizard = currentWizard()) == nullptr; ++n)
                Sleep(kPollMs);
            print(wizard != nullptr ? "found" : "missing");
            if (wizard == nullptr) return 2;
        } else if (command == "gone") {
            int n = 0;
            while (n++ < kPatience && currentWizard() != nullptr) Sleep(kPollMs);
            print(currentWizard() == nullptr ? "gone" : "open");
        } else if (command == "waitvisible") {
            int id = number(next());
            int n = 0;
            while (n++ < kPatience && wizard != nullptr && (style(id) & WS_VISIBLE) == 0)
                Sleep(kPollMs);
            print(wizard != nullptr && (style(id) & WS_VISIBLE) != 0 ? 1 : 0);
        } else if (wizard == nullptr) {
            print("no dialog");
            return 2;
        } else if (command == "caption") {
            print(windowText(wizard));
        } else if (command == "text") {
            print(windowText(item(number(next()))));
        } else if (command == "visible") {
            print((style(number(next())) & WS_VISIBLE) != 0 ? 1 : 0);
        } else if (command == "enabled") {
            print(IsWindowEnabled(item(number(next()))) ? 1 : 0);
        } else if (command == "readonly") {
            print((style(number(next())) & ES_READONLY) != 0 ? 1 : 0);
        } else if (command == "rect") {
            RECT r;
            GetWindowRect(item(number(next())), &r);
            MapWindowPoints(nullptr, wizard, reinterpret_cast<POINT*>(&r), 2);
            std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
        } else if (command == "click") {
            int id = number(next());
            HWND button = item(id);
            if (button != nullptr && (style(id) & WS_VISIBLE) != 0 && IsWindowEnabled(button)) {
                // Posted: OK runs the whole installation inside its handler.
                PostMessageA(wizard, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                             reinterpret_cast<LPARAM>(button));
                print("clicked");
            } else {
                print("refused");
            }
        } else if (command == "settext") {
            int id = number(next());
            std::wstring text = wide(next());
            SendMessageW(item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
            print("set");
        } else if (command == "combocount") {
            print(SendMessageA(item(number(next())), CB_GETCOUNT, 0, 0));
        } else if (command == "combosel") {
            print(SendMessageA(item(number(next())), CB_GETCURSEL, 0, 0));
        } else if (command == "comboitem") {
            HWND combo = item(number(next()));
            WPARAM index = static_cast<WPARAM>(number(next()));
            wchar_t text[1024] = {};
            // Across processes only the wide form carries the text back.
            if (SendMessageW(combo, CB_GETLBTEXTLEN, index, 0) < 1024)
                SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
            print(utf8(text));
        } else if (command == "combodata") {
            HWND combo = item(number(next()));
            print(SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(number(next())), 0));
        } else if (command == "comboselect") {
            int id = number(next());
            SendMessageA(item(id), CB_SETCURSEL, static_cast<WPARAM>(number(next())), 0);
            SendMessageA(wizard, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(item(id)));
            print("selected");
        } else if (command == "rows") {
            print(SendMessageA(item(kComponentList), LVM_GETITEMCOUNT, 0, 0));
        } else if (command == "rowtext") {
            print(rowText(number(next())));
        } else if (command == "checked") {
            print(SendMessageA(item(kComponentList), LVM_GETITEMSTATE,
                               static_cast<WPARAM>(number(next())), LVIS_STATEIMAGEMASK) >>
                  12);
        } else if (command == "check") {
            int row = number(next());
            UINT image = number(next()) != 0 ? 2 : 1;
            setRowState(row, INDEXTOSTATEIMAGEMASK(image), LVIS_STATEIMAGEMASK);
            print("checked");
        } else if (command == "selectrow") {
            setRowState(number(next()), LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            print("selected");
        } else if (command == "columnwidth") {
            print(SendMessageA(item(kComponentList), LVM_GETCOLUMNWIDTH, 0, 0));
        } else if (command == "scrollbar") {
            print(GetSystemMetrics(SM_CXVSCROLL));
        } else if (command == "progress") {
            print(SendMessageA(item(number(next())), PBM_GETPOS, 0, 0));
        } else if (command == "logo") {
            print(SendMessageA(item(kLogo), STM_GETIMAGE, IMAGE_BITMAP, 0) != 0 ? 1 : 0);
        } else if (command == "window") {
            RECT r;
            GetWindowRect(wizard, &r);
            std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
        } else if (command == "paint") {
            RedrawWindow(wizard, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
            print("painted");
        } else if (command == "browse") {
            std::string name = next();
            HWND browser = waitForOtherDialog();
            HWND tree = FindWindowExA(browser, nullptr, "SysTreeView32", nullptr);
            // The browser moves to its start folder after it has appeared.
            std::string selected;
            for (int n = 0; n < kPatience && tree != nullptr; ++n) {
                selected = selectedTreeItem(tree);
                if (selected == name) break;
                Sleep(kPollMs);
            }
            if (selected == name) {
                PostMessageA(browser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                print("pressed");
            } else {
                print("selected " + selected);
            }
        } else if (command == "defid") {
            LRESULT id = SendMessageA(wizard, DM_GETDEFID, 0, 0);
            print(HIWORD(id) == DC_HASDEFID ? static_cast<int>(LOWORD(id)) : 0);
        } else if (command == "enter") {
            // Enter as the dialog's message loop sees it, in the control
            // with the id given: the dialog manager presses the default
            // button unless the control wants the key itself.
            HWND control = item(number(next()));
            PostMessageA(control, WM_KEYDOWN, VK_RETURN, 0x001C0001);
            PostMessageA(control, WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC01C0001u));
            print("pressed");
        } else if (command == "msgbox") {
            HWND box = waitForOtherDialog();
            print(box != nullptr ? answerMessageBox(box) : "no message box");
        } else {
            print("unknown command " + command);
            return 3;
        }
        std::fflush(stdout);
    }
    return 0;
}
