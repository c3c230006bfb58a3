#include "game/shell/ShellTrace.h"

#include <cstdarg>

std::FILE* ShellTrace::sOut = nullptr;
int ShellTrace::sFrameOverride = -1;
int (*ShellTrace::sReadCounter)() = nullptr;

int ShellTrace::Frame() {
    if (sFrameOverride >= 0) return sFrameOverride;
    const int reads = sReadCounter ? sReadCounter() : 0;
    return reads > 0 ? reads - 1 : 0;
}

void ShellTrace::Write(const char* format, ...) {
    if (!sOut) return;
    std::fprintf(sOut, "shell %d ", Frame());
    va_list args;
    va_start(args, format);
    std::vfprintf(sOut, format, args);
    va_end(args);
    std::fputc('\n', sOut);
    std::fflush(sOut);
}

void ShellTrace::Screen(const char* name) {
    Write("screen %s", name ? name : "none");
}

void ShellTrace::Sound(int id) {
    Write("sound %d", id);
}

void ShellTrace::Card(int code) {
    Write("card %d", code);
}

void ShellTrace::CardFinish(const char* op, const char* result) {
    Write("card finish %s %s", op, result);
}
