#pragma once
// One whole file mapped into memory: read-only for the payload, or created with
// an exact size and filled through the view.
#include <cstdint>

#include "io/os_file.h"

namespace saddlebag {

class MappedFile {
public:
    MappedFile() : mapping_(os::closedMapping()) {}
    // Creates `path` with exactly `size` bytes, but only when `size` is not 0:
    // with size 0 the object stays closed and no file is made.
    MappedFile(const char* path, uint32_t size);
    ~MappedFile() { close(); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool openExisting(const char* path, bool writable);
    bool create(const char* path, uint32_t size);
    void close();

    bool isOpen() const { return mapping_.view != nullptr; }
    uint8_t* view() const { return mapping_.view; }
    uint32_t size() const { return mapping_.size; }

private:
    os::Mapping mapping_;
};

}  // namespace saddlebag
