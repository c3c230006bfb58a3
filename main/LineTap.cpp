#include "main/LineTap.h"

#include <new>
#include <string>

namespace host::main {
namespace {

struct Tap {
    std::FILE* to = nullptr;
    LineReader reader = nullptr;
    std::string line; // the unfinished line so far
};

ssize_t TapWrite(void* cookie, const char* data, size_t size) {
    Tap& tap = *static_cast<Tap*>(cookie);
    const size_t written = std::fwrite(data, 1, size, tap.to);
    std::fflush(tap.to);
    // The reader sees what was written, as far as it went.
    for (size_t i = 0; i < written; ++i) {
        if (data[i] != '\n') {
            tap.line += data[i];
            continue;
        }
        tap.reader(tap.line.c_str());
        tap.line.clear();
    }
    return written == size ? ssize_t(size) : -1;
}

int TapClose(void* cookie) {
    Tap* tap = static_cast<Tap*>(cookie);
    if (!tap->line.empty()) tap->reader(tap->line.c_str());
    const int flushed = std::fflush(tap->to);
    delete tap;
    return flushed == 0 ? 0 : EOF;
}

} // namespace

std::FILE* OpenLineTap(std::FILE* to, LineReader reader) {
    if (!to || !reader) return nullptr;
    Tap* tap = new (std::nothrow) Tap{to, reader, {}};
    if (!tap) return nullptr;
    cookie_io_functions_t io{};
    io.write = TapWrite;
    io.close = TapClose;
    std::FILE* stream = fopencookie(tap, "w", io);
    if (!stream) {
        delete tap;
        return nullptr;
    }
    // Unbuffered: each write reaches the stream beneath (and the reader) inside the call that made it.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

} // namespace host::main
