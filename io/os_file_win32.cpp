/*
 * The Windows side of the file layer, built on Win32 file handles and file-mapping objects.
 * mapExisting and mapNew open the file and pass it to mapHandle. mapHandle makes the mapping
 * object and a view over exactly size bytes, and when either step fails it closes everything
 * through unmap.
 */
#include <windows.h>

#include "io/os_file.h"

namespace saddlebag::os {

FileHandle invalidFile() {
    return INVALID_HANDLE_VALUE;
}

FileHandle createForWriting(const char* path) {
    // CREATE_ALWAYS truncates a file that is already there.
    return CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
}

bool writeAll(FileHandle handle, const void* data, uint32_t count) {
    DWORD written = 0;
    // A single WriteFile call: a short count is reported as failure, not continued as the POSIX
    // build does.
    return WriteFile(handle, data, count, &written, nullptr) && written == count;
}

void closeFile(FileHandle handle) {
    if (isValid(handle)) CloseHandle(handle);
}

bool removeFile(const char* path) {
    return DeleteFileA(path) != 0;
}

FileHandle standardOutput() {
    return GetStdHandle(STD_OUTPUT_HANDLE);
}

Mapping closedMapping() {
    return Mapping{INVALID_HANDLE_VALUE, nullptr, nullptr, 0};
}

static bool mapHandle(HANDLE file, uint32_t size, bool writable, Mapping* out) {
    out->handle = file;
    out->size = size;
    // The high size word is 0 and the low one is size, so the mapping covers exactly size bytes.
    // For mapNew this also extends the new file to that length.
    out->mapping = CreateFileMappingA(file, nullptr, writable ? PAGE_READWRITE : PAGE_READONLY, 0,
                                      size, nullptr);
    if (out->mapping != nullptr) {
        DWORD access = writable ? (FILE_MAP_READ | FILE_MAP_WRITE) : FILE_MAP_READ;
        out->view = static_cast<uint8_t*>(MapViewOfFile(out->mapping, access, 0, 0, size));
    }
    // view is still null from closedMapping when no mapping object was made, so this one test
    // covers both failures.
    if (out->view != nullptr) return true;
    unmap(out);
    return false;
}

bool mapExisting(const char* path, bool writable, Mapping* out) {
    *out = closedMapping();
    DWORD access = writable ? (GENERIC_READ | GENERIC_WRITE) : GENERIC_READ;
    HANDLE file = CreateFileA(path, access, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    return mapHandle(file, GetFileSize(file, nullptr), writable, out);
}

bool mapNew(const char* path, uint32_t size, Mapping* out) {
    *out = closedMapping();
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    return mapHandle(file, size, true, out);
}

void unmap(Mapping* m) {
    // Mapping handle, then the view, then the file: the view keeps the mapping
    // object alive, so this order is safe.
    if (m->mapping != nullptr) CloseHandle(m->mapping);
    if (m->view != nullptr) UnmapViewOfFile(m->view);
    if (isValid(m->handle)) CloseHandle(m->handle);
    *m = closedMapping();
}

}  // namespace saddlebag::os
