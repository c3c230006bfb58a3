// First step of the engine's start-up (the console libraries the engine needs), and the
// case-insensitive string helpers the console's C library lacks.
#pragma once

void KedoPlatformInit();

// Kept out of the global namespace, where some C libraries declare functions of the same names.
// Only ASCII A-Z and a-z are folded; bytes 128-255 compare and stay as they are.
namespace KedoString {

// Compares at most n characters, stopping after a difference or after the end of `a`; returns the
// last folded character of `a` minus that of `b` (0 when n is 0).
int strnicmp(const char* a, const char* b, unsigned int n);
int strcmpi(const char* a, const char* b);
// In place: a-z to A-Z, and A-Z to a-z.
void strupr(char* s);
void strlwr(char* s);

} // namespace KedoString
