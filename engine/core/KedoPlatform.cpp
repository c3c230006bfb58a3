// Console start-up of the engine core and the case-insensitive string helpers.
#include "engine/core/KedoPlatform.h"

#include "host/dvd/DVD.h"
#include "host/os/OS.h"
#include "host/pad/PAD.h"
#include "host/vi/VI.h"

void KedoPlatformInit() {
    host::os::Init();
    // The console sets its paired-single quantisation registers here for the renderer's and the
    // maths code's quantised loads and stores; the PC converts those formats in plain code.
    host::dvd::Init();
    host::vi::Init();
    host::pad::Init();
}

namespace KedoString {

namespace {
int Fold(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u;
}
} // namespace

int strnicmp(const char* a, const char* b, unsigned int n) {
    if (n == 0) return 0;
    int ca, cb;
    do {
        ca = Fold(*a++);
        cb = Fold(*b++);
    } while (--n > 0 && ca == cb && ca != 0);
    return ca - cb;
}

int strcmpi(const char* a, const char* b) {
    int ca, cb;
    do {
        ca = Fold(*a++);
        cb = Fold(*b++);
    } while (ca == cb && ca != 0);
    return ca - cb;
}

void strupr(char* s) {
    for (; *s; ++s)
        if (*s >= 'a' && *s <= 'z') *s = char(*s - ('a' - 'A'));
}

void strlwr(char* s) {
    for (; *s; ++s)
        if (*s >= 'A' && *s <= 'Z') *s = char(*s + ('a' - 'A'));
}

} // namespace KedoString
