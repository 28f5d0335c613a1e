/*
 * Runs the uninstaller's modal dialog on the calling thread: it asks, runs the undo steps with a
 * progress bar, then shows the final message. A DialogState on runUninstallDialog's stack goes
 * through DialogBoxParam and is kept in the dialog's DWLP_USER slot. WM_INITDIALOG fills in texts
 * and icon. IDYES calls removeAll, which runs runUndoPlan synchronously while onProgress pumps
 * messages. The dialog ends with the state's exit code, which stays kExitCancelled until removeAll
 * replaces it.
 */
#include <windows.h>
#include <commctrl.h>

#include "uninstaller/uninstall_dialog.h"
#include "uninstaller/uninstall_resources.h"

namespace saddlebag {

namespace {

// The message pump inside onProgress can dispatch commands while steps run; working makes them
// ignored. finished lets IDOK close only once results are shown.
struct DialogState {
    const UninstallDialogInput* input;
    HWND window = nullptr;
    bool working = false;
    bool finished = false;
    int exitCode = kExitCancelled;
};

void show(HWND dialog, int id, bool visible) {
    ShowWindow(GetDlgItem(dialog, id), visible ? SW_SHOW : SW_HIDE);
}

// Keeps the window painted and movable while the steps run on this thread.
void pumpMessages(HWND dialog) {
    MSG message;
    // Drains pending messages without blocking; IsDialogMessage gives the dialog its keyboard
    // handling, such as Tab and Enter.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (!IsDialogMessageA(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}

void onProgress(void* context, size_t done, size_t total) {
    auto* state = static_cast<DialogState*>(context);
    // Scales to the 0 to 100 range set in removeAll: 3 of 12 gives 25. Zero steps counts as
    // complete.
    int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
    SendDlgItemMessageA(state->window, IDC_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
    pumpMessages(state->window);
}

void removeAll(DialogState& state) {
    HWND dialog = state.window;
    const UninstallDialogInput& input = *state.input;
    // Set first, so that clicks dispatched by the pump during the steps are ignored.
    state.working = true;
    show(dialog, IDYES, false);
    show(dialog, IDNO, false);
    show(dialog, IDC_NOTE, false);
    show(dialog, IDC_PROGRESS, true);
    SetDlgItemTextA(dialog, IDC_MESSAGE, fillIn(input.texts->removing, input.productName).c_str());
    SendDlgItemMessageA(dialog, IDC_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, 100));

    input.operations->setProgressHandler(onProgress, &state);
    std::vector<UndoResult> results = runUndoPlan(*input.steps, *input.operations);
    // Cleared after the run, so no later progress call reaches this dialog.
    input.operations->setProgressHandler(nullptr, nullptr);
    state.exitCode = exitCodeFor(results);

    Text message = finalMessage(*input.texts, input.productName, results, input.digestMissing);
    // Only the summary line, up to the first CR LF, goes into the message control; without a CR
    // LF, npos makes substr take the whole text.
    size_t firstLineEnd = message.find("\r\n");
    SetDlgItemTextA(dialog, IDC_MESSAGE, message.substr(0, firstLineEnd).c_str());
    // Raises the edit control's text limit, so a long list of subjects is not cut off at the
    // default.
    SendDlgItemMessageA(dialog, IDC_RESULTS, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
    SetDlgItemTextA(dialog, IDC_RESULTS, message.c_str());
    show(dialog, IDC_PROGRESS, false);
    show(dialog, IDC_RESULTS, true);
    show(dialog, IDOK, true);
    // OK becomes the default button, so Enter now closes.
    SendMessageA(dialog, DM_SETDEFID, IDOK, 0);
    SetFocus(GetDlgItem(dialog, IDOK));
    state.working = false;
    state.finished = true;
}

INT_PTR CALLBACK dialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before WM_INITDIALOG find DWLP_USER still zero, so state can be null
    // here; the command and close branches check for that.
    auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG: {
            state = reinterpret_cast<DialogState*>(lParam);
            SetWindowLongPtrA(dialog, DWLP_USER, lParam);
            state->window = dialog;
            const UninstallDialogInput& input = *state->input;
            SetWindowTextA(dialog, input.texts->caption);
            SetDlgItemTextA(dialog, IDC_MESSAGE,
                            fillIn(input.texts->confirm, input.productName).c_str());
            SetDlgItemTextA(dialog, IDC_NOTE, input.note.c_str());
            SetDlgItemTextA(dialog, IDYES, input.texts->yes);
            SetDlgItemTextA(dialog, IDNO, input.texts->no);
            SetDlgItemTextA(dialog, IDOK, input.texts->close);
            HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_UNINSTALL));
            SendDlgItemMessageA(dialog, IDC_PRODUCT_ICON, STM_SETICON,
                                reinterpret_cast<WPARAM>(icon), 0);
            SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
            // Yes is the default button, so Enter starts the removal.
            SendMessageA(dialog, DM_SETDEFID, IDYES, 0);
            SetForegroundWindow(dialog);
            return TRUE;
        }
        case WM_COMMAND:
            // While steps run, every command, Cancel and Escape included, is swallowed, so the
            // dialog cannot end midway.
            if (state == nullptr || state->working) return TRUE;
            switch (LOWORD(wParam)) {
                case IDYES:
                    // After the run, IDYES is ignored, so the steps never run twice.
                    if (!state->finished) removeAll(*state);
                    return TRUE;
                case IDOK:
                    // Enter asks nothing before the question is answered.
                    if (state->finished) EndDialog(dialog, state->exitCode);
                    return TRUE;
                case IDNO:
                case IDCANCEL:
                    // Before the steps this is "no" (1602); afterwards it closes.
                    EndDialog(dialog, state->exitCode);
                    return TRUE;
                default:
                    return FALSE;
            }
        case WM_CLOSE:
            // Closing from the title bar follows the same rule as Cancel.
            if (state != nullptr && !state->working) EndDialog(dialog, state->exitCode);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

int runUninstallDialog(const UninstallDialogInput& input) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    DialogState state;
    state.input = &input;
    INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_UNINSTALL),
                                     nullptr, dialogProcedure, reinterpret_cast<LPARAM>(&state));
    // DialogBoxParam returns -1 when the dialog cannot be created; that becomes kExitFailed.
    return result < 0 ? kExitFailed : static_cast<int>(result);
}

}  // namespace saddlebag
