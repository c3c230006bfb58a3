/*
 * Forwards formatted text to one user-folder file handle; Close clears the member before handing
 * the handle on, so the destructor's later call finds null and does nothing.
 */
#include "game/environment/sky/SkyWriter.h"

#include "host/dvd/UserFolder.h"

#include <cstdarg>

SkyWriter::SkyWriter(const char* path) : mFile(host::dvd::OpenUserFile(path)) {}

SkyWriter::~SkyWriter() {
    Close();
}

int SkyWriter::Print(const char* format, ...) {
    if (!mFile) return 0;
    va_list args;
    va_start(args, format);
    const int n = std::vfprintf(mFile, format, args);
    va_end(args);
    return n;
}

bool SkyWriter::Close() {
    if (!mFile) return false;
    std::FILE* file = mFile;
    mFile = nullptr;
    return host::dvd::CloseUserFile(file);
}
