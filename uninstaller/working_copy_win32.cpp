/*
 * Moves the work into a copy of the program so that the original file can be removed. The first
 * process copies its executable into a new folder under the temporary path. It starts that copy
 * with a /RELAY switch carrying an inheritable handle to itself and the write end of a pipe, then
 * blocks reading a 32-bit exit code from the pipe. The copy uses those inherited handle values to
 * find the first program's path, send the code back and wait for the first process to end, then
 * marks itself and its folder for deletion at restart.
 */
#include <windows.h>

#include "uninstaller/working_copy.h"

namespace saddlebag {

namespace {

HANDLE handleFrom(uint64_t value) {
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value));
}

uint64_t valueOf(HANDLE handle) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle));
}

Text hexOf(DWORD value) {
    static const char kDigits[] = "0123456789abcdef";
    Text text;
    // Eight lowercase hex digits, zero-padded: 0x1A gives "0000001a".
    for (int shift = 28; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 15];
    return text;
}

// A folder that did not exist before, under the temporary folder.
Text createPrivateFolder() {
    char temp[MAX_PATH];
    DWORD length = GetTempPathA(MAX_PATH, temp);
    // When the buffer is too small, GetTempPath returns the size it needs, so a result of MAX_PATH
    // or more counts as failure.
    if (length == 0 || length >= MAX_PATH) return Text();
    Text base = Text(temp) + "SaddlebagUninst-" + hexOf(GetCurrentProcessId()) + "-";
    // CreateDirectory fails on an existing folder, so success proves the folder is new; tick count
    // plus attempt gives up to 100 names to try.
    for (DWORD attempt = 0; attempt < 100; ++attempt) {
        Text folder = base + hexOf(GetTickCount() + attempt);
        if (CreateDirectoryA(folder.c_str(), nullptr)) return folder;
    }
    return Text();
}

Text folderOf(const Text& path) {
    size_t slash = path.rfind('\\');
    return slash == Text::npos ? Text() : path.substr(0, slash);
}

}  // namespace

Text ownProgramPath() {
    char path[MAX_PATH * 2];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A length that fills the buffer means the path was cut off, so it counts as failure.
    return length == 0 || length >= sizeof path ? Text() : Text(path, length);
}

bool runWorkingCopy(const UninstallCommand& command, int* exitCode) {
    Text self = ownProgramPath();
    Text folder = createPrivateFolder();
    if (self.empty() || folder.empty()) return false;
    Text copy = folder + "\\Uninst.exe";
    // TRUE makes the copy fail if the target exists; on failure the empty folder is removed again.
    if (!CopyFileA(self.c_str(), copy.c_str(), TRUE)) {
        RemoveDirectoryA(folder.c_str());
        return false;
    }

    HANDLE me = nullptr, codeRead = nullptr, codeWrite = nullptr;
    // Filled field by field: an initializer list is kept as a copy in a data
    // section of its own.
    SECURITY_ATTRIBUTES inheritable = {};
    inheritable.nLength = sizeof inheritable;
    inheritable.bInheritHandle = TRUE;
    // The own-process handle is duplicated as inheritable with only synchronize and limited query
    // rights, enough for the copy to wait on it and read its image name. The pipe's read end is
    // made non-inheritable, so only the write end reaches the child.
    bool ready = DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &me,
                                 SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0) &&
                 CreatePipe(&codeRead, &codeWrite, &inheritable, 0) &&
                 SetHandleInformation(codeRead, HANDLE_FLAG_INHERIT, 0);
    PROCESS_INFORMATION process = {};
    if (ready) {
        Text line = relayCommandLine(copy, command, valueOf(me), valueOf(codeWrite));
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        // Started in its own folder, so that it holds no product folder open.
        ready = CreateProcessA(copy.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr,
                               folder.c_str(), &startup, &process) != 0;
    }
    // The parent closes its write end and its duplicate once the child has inherited them. With
    // the child as the only writer, ReadFile fails instead of blocking if the child ends without
    // writing.
    if (codeWrite != nullptr) CloseHandle(codeWrite);
    if (me != nullptr) CloseHandle(me);
    if (!ready) {
        if (codeRead != nullptr) CloseHandle(codeRead);
        DeleteFileA(copy.c_str());
        RemoveDirectoryA(folder.c_str());
        return false;
    }
    CloseHandle(process.hThread);

    // The copy writes its exit code, then waits for this process to end. A
    // pipe broken without a code means the copy ended early.
    int32_t code = 1603;
    DWORD read = 0;
    // A failed or short read leaves the result as 1603, the failure exit code.
    if (!ReadFile(codeRead, &code, sizeof code, &read, nullptr) || read != sizeof code) code = 1603;
    CloseHandle(codeRead);
    CloseHandle(process.hProcess);
    *exitCode = code;
    return true;
}

Text firstProcessProgram(const UninstallCommand& command) {
    char path[MAX_PATH * 2];
    DWORD length = sizeof path;
    // The handle is the inherited one named in /RELAY; length goes in as the buffer size and comes
    // back as the count of characters written.
    if (!QueryFullProcessImageNameA(handleFrom(command.relayProcess), 0, path, &length))
        return Text();
    return Text(path, length);
}

void reportToFirstProcess(const UninstallCommand& command, int exitCode) {
    int32_t code = exitCode;
    DWORD written = 0;
    // The code is written and the pipe closed before waiting, so the first process can return
    // while the copy waits for it to end.
    WriteFile(handleFrom(command.relayPipe), &code, sizeof code, &written, nullptr);
    CloseHandle(handleFrom(command.relayPipe));
    WaitForSingleObject(handleFrom(command.relayProcess), INFINITE);
    CloseHandle(handleFrom(command.relayProcess));
}

void scheduleOwnRemoval() {
    Text self = ownProgramPath();
    if (self.empty()) return;
    // A null target with MOVEFILE_DELAY_UNTIL_REBOOT marks a path for deletion at restart; the
    // file is marked before its folder, since the folder can only go once it is empty.
    MoveFileExA(self.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    MoveFileExA(folderOf(self).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

}  // namespace saddlebag
