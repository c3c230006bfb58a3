// 16-bit text: the text shown to the player. Arrays of char16_t units ending with a 0 unit. The
// helpers that take a `const char* key` use the key's localised text where a text is expected.
#pragma once

#include <cstdarg>

// Units a key's localised text is copied through by the key forms of u_strcpy, u_strcat and
// u_sprintf, terminator included; longer texts are cut there.
inline constexpr unsigned int kLocalizedWorkUnits = 320;

unsigned int u_strlen(const char16_t* s);
char16_t* u_strcpy(char16_t* dst, const char16_t* src);
// Copies until n units are copied or the terminator is; no terminator is added when n runs out.
char16_t* u_strncpy(char16_t* dst, const char16_t* src, long n);
char16_t* u_strcat(char16_t* dst, const char16_t* src);
// The difference of the first differing units, 0 when equal.
int u_strcmp(const char16_t* a, const char16_t* b);
// 16 to 8 bits keeping the low byte of each unit, and 8 to 16 bits widening each byte (0-255).
char* w2scpy(char* dst, const char16_t* src);
char16_t* s2wcpy(char16_t* dst, const char* src);

// The localised text of `key` ("<<NULL>>" when missing), terminated. The first form writes the whole
// text, so `dst` must hold the longest text the key can have; the second writes at most
// `capacity` units, terminator included.
void GetLocalizedString(char16_t* dst, const char* key);
void GetLocalizedString(char16_t* dst, unsigned int capacity, const char* key);
char16_t* u_strcpy(char16_t* dst, const char* key);
char16_t* u_strcat(char16_t* dst, const char* key);

// The formatter: "%d" int, "%f" double as "%.2f", "%c" one unit from an int, "%s" a 16-bit text;
// a "%" before any other unit writes that unit. No widths, precisions or flags. At most n units
// are written; a terminator follows when fewer than n were. Returns the units written.
int u_vsnprintf(char16_t* dst, long n, const char16_t* format, va_list args);

// Unbounded: `dst` must hold whatever the format produces.
int u_sprintf(char16_t* dst, const char16_t* format, ...);
int u_sprintf(char16_t* dst, const char* key, ...);
// Bounded: at most size - 1 units and always a terminator (nothing at all for size 0).
int u_snprintf(char16_t* dst, long size, const char16_t* format, ...);
int u_snprintf(char16_t* dst, long size, const char* key, ...);
