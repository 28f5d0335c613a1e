/*
 * The POSIX side of the file layer, built on plain descriptors and mmap. mapExisting and mapNew
 * open a descriptor and pass it to mapDescriptor, which owns it from then on. On any failure
 * mapDescriptor closes it through unmap, so a Mapping is either fully open or fully closed.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "io/os_file.h"

namespace saddlebag::os {

FileHandle invalidFile() {
    return -1;
}

FileHandle createForWriting(const char* path) {
    return ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

bool writeAll(FileHandle handle, const void* data, uint32_t count) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (count > 0) {
        // A write may take fewer bytes than asked, so the loop goes on from where it stopped. A
        // signal that interrupts the call before any byte is written is simply retried.
        ssize_t n = ::write(static_cast<int>(handle), p, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        count -= static_cast<uint32_t>(n);
    }
    return true;
}

void closeFile(FileHandle handle) {
    if (handle >= 0) ::close(static_cast<int>(handle));
}

bool removeFile(const char* path) {
    return ::unlink(path) == 0;
}

FileHandle standardOutput() {
    // A duplicate, so that a sink closing its handle leaves the process's own standard output
    // open.
    return ::dup(STDOUT_FILENO);
}

Mapping closedMapping() {
    return Mapping{-1, -1, nullptr, 0};
}

static bool mapDescriptor(int fd, uint32_t size, bool writable, Mapping* out) {
    out->handle = fd;
    out->size = size;
    if (size == 0) {
        // As on Windows, where an empty mapping object cannot be made.
        unmap(out);
        return false;
    }
    int protection = writable ? (PROT_READ | PROT_WRITE) : PROT_READ;
    // MAP_SHARED makes stores through a writable view reach the file itself.
    void* view = ::mmap(nullptr, size, protection, MAP_SHARED, fd, 0);
    if (view != MAP_FAILED) {
        out->view = static_cast<uint8_t*>(view);
        return true;
    }
    unmap(out);
    return false;
}

bool mapExisting(const char* path, bool writable, Mapping* out) {
    *out = closedMapping();
    int fd = ::open(path, (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    // Like the Windows build, only files below 4 GiB can be mapped whole.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > 0xFFFFFFFFLL) {
        ::close(fd);
        return false;
    }
    return mapDescriptor(fd, static_cast<uint32_t>(info.st_size), writable, out);
}

bool mapNew(const char* path, uint32_t size, Mapping* out) {
    *out = closedMapping();
    int fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // Sets the new file's length to exactly size zero-filled bytes before the map covers them.
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        ::close(fd);
        return false;
    }
    return mapDescriptor(fd, size, true, out);
}

void unmap(Mapping* m) {
    // A size of 0 also means no view was made, so munmap never gets a zero length.
    if (m->view != nullptr && m->size != 0) ::munmap(m->view, m->size);
    if (m->handle >= 0) ::close(static_cast<int>(m->handle));
    *m = closedMapping();
}

}  // namespace saddlebag::os
