/*
 * Wraps the os mapping calls in an object that owns at most one mapping: opening or creating first
 * closes the previous one, and the destructor closes the last.
 */
#include "io/mapped_file.h"

namespace saddlebag {

MappedFile::MappedFile(const char* path, uint32_t size) : mapping_(os::closedMapping()) {
    if (size != 0) create(path, size);
}

bool MappedFile::openExisting(const char* path, bool writable) {
    close();
    return os::mapExisting(path, writable, &mapping_);
}

bool MappedFile::create(const char* path, uint32_t size) {
    close();
    return os::mapNew(path, size, &mapping_);
}

void MappedFile::close() {
    os::unmap(&mapping_);
}

}  // namespace saddlebag
