#pragma once
// The few file operations that differ between Windows and the POSIX hosts.
// MappedFile and FileSink are written once on top of these; the matching
// os_file_win32.cpp or os_file_posix.cpp is chosen at build time.
#include <cstdint>

namespace saddlebag::os {

#ifdef _WIN32
using FileHandle = void*;  // HANDLE
#else
using FileHandle = intptr_t;  // file descriptor
#endif

FileHandle invalidFile();
#ifdef _WIN32
// Windows hands out both null and INVALID_HANDLE_VALUE as "no file".
inline bool isValid(FileHandle handle) {
    return handle != invalidFile() && handle != nullptr;
}
#else
inline bool isValid(FileHandle handle) {
    return handle >= 0;
}
#endif

// Creates or truncates `path` for writing; others may read it meanwhile.
FileHandle createForWriting(const char* path);
// One write of `count` bytes; true when all of them were written.
bool writeAll(FileHandle handle, const void* data, uint32_t count);
void closeFile(FileHandle handle);
bool removeFile(const char* path);

// Standard output as a writable handle (host tools write `-` there).
FileHandle standardOutput();

// A whole file mapped into memory. `mapping` is the Windows mapping object and
// unused on POSIX.
struct Mapping {
    FileHandle handle;
    FileHandle mapping;
    uint8_t* view;
    uint32_t size;
};

// Opens an existing file and maps all of it (read-only unless `writable`).
// On failure everything opened is closed again and false is returned.
bool mapExisting(const char* path, bool writable, Mapping* out);
// Creates (or replaces) `path` with exactly `size` bytes, mapped for writing.
bool mapNew(const char* path, uint32_t size, Mapping* out);
// Unmaps and closes whatever `mapping` holds and resets it to the closed state.
void unmap(Mapping* mapping);
Mapping closedMapping();

}  // namespace saddlebag::os
