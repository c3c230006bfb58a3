/*
 * Turns shell events into lines of text. Each event method formats its fields and passes them to
 * Write, which drops them while no output is set and otherwise puts the frame number in front.
 */
#include "game/shell/ShellTrace.h"

#include <cstdarg>

std::FILE* ShellTrace::sOut = nullptr;
int ShellTrace::sFrameOverride = -1;
int (*ShellTrace::sReadCounter)() = nullptr;

int ShellTrace::Frame() {
    if (sFrameOverride >= 0) return sFrameOverride;
    const int reads = sReadCounter ? sReadCounter() : 0;
    // The current frame's read is already counted: 5 reads make frame 4.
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
    // Flushed per line, so a crash does not lose lines still buffered.
    std::fflush(sOut);
}

void ShellTrace::Screen(const char* name) {
    Write("screen %s", name ? name : "none");
}

void ShellTrace::Sound(int id) {
    Write("sound %d", id);
}

void ShellTrace::Keyboard(const char16_t* text, int result) {
    // The keyboard's string holds 23 characters at the most.
    char shown[64];
    size_t n = 0;
    // Leaves a byte for the terminator; null text prints as "".
    for (; text && text[n] && n < sizeof shown - 1; ++n) {
        const char16_t c = text[n];
        shown[n] = c >= 0x20 && c < 0x7F && c != '"' && c != '\\' ? char(c) : '?';
    }
    shown[n] = 0;
    Write("keyboard \"%s\" %d", shown, result);
}

void ShellTrace::Card(int code) {
    Write("card %d", code);
}

void ShellTrace::CardFinish(const char* op, const char* result) {
    Write("card finish %s %s", op, result);
}

void ShellTrace::Transition(const char* name, bool reverse) {
    Write("transition %s %s end", name, reverse ? "rev" : "fwd");
}
