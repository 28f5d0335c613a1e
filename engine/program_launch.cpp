/*
 * Starts a program with CreateProcessA and, when asked, waits for it to end while still serving
 * the calling thread's window messages.
 */
#include "engine/program_launch.h"

namespace saddlebag {

bool launchProgram(const Text& program, const Text& arguments, bool wait) {
    // Quoted program, one space, the arguments: whole, however long.
    Text line = "\"" + program + "\" " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // The command line must be a writable buffer, hence line.data(). TRUE lets the child inherit
    // inheritable handles.
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return false;
    }
    if (wait) waitForProcess(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

void waitForProcess(HANDLE process) {
    for (;;) {
        DWORD result = MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, 0xFF);
        // Only the message wake-up loops. The process ending, or any other result, returns.
        if (result != WAIT_OBJECT_0 + 1) return;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
            // Checked after each message, so a process that ends while messages are being
            // dispatched is not waited on further.
            if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return;
        }
    }
}

}  // namespace saddlebag
