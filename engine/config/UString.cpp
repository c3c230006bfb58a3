// 16-bit text helpers and the 16-bit formatter.
#include "engine/config/UString.h"

#include <cstdio>
#include <cstring>

#include "engine/config/VarSys.h"

unsigned int u_strlen(const char16_t* s) {
    unsigned int n = 0;
    while (s[n]) ++n;
    return n;
}

char16_t* u_strcpy(char16_t* dst, const char16_t* src) {
    char16_t* out = dst;
    while ((*out++ = *src++) != 0) {
    }
    return dst;
}

char16_t* u_strncpy(char16_t* dst, const char16_t* src, long n) {
    for (long i = 0; i < n; ++i)
        if ((dst[i] = src[i]) == 0) break;
    return dst;
}

char16_t* u_strcat(char16_t* dst, const char16_t* src) {
    // `dst` must already be terminated, since its own length decides where the copy starts.
    u_strcpy(dst + u_strlen(dst), src);
    return dst;
}

int u_strcmp(const char16_t* a, const char16_t* b) {
    while (*a && *a == *b) ++a, ++b;
    // Both units widen to int before the subtraction, so the result cannot wrap; when `a` ends
    // first it is 0 minus the unit of `b`.
    return int(*a) - int(*b);
}

char* w2scpy(char* dst, const char16_t* src) {
    char* out = dst;
    while ((*out++ = char(*src++ & 0xFF)) != 0) {
    }
    return dst;
}

char16_t* s2wcpy(char16_t* dst, const char* src) {
    char16_t* out = dst;
    // Without the unsigned cast a byte such as 0xE9 would widen to 0xFFE9 where char is signed.
    while ((*out++ = char16_t(static_cast<unsigned char>(*src++))) != 0) {
    }
    return dst;
}

void GetLocalizedString(char16_t* dst, const char* key) {
    const char16_t* text;
    unsigned int length;
    VarSys::GetLocalizedString(key, text, length);
    // The length counts units, hence the scaling to bytes; it covers no terminator, so that is
    // written separately.
    std::memcpy(dst, text, length * sizeof(char16_t));
    dst[length] = 0;
}

void GetLocalizedString(char16_t* dst, unsigned int capacity, const char* key) {
    // Has to come first: with a capacity of 0, capacity - 1 below would wrap to the largest
    // unsigned value and the cut would never apply.
    if (!capacity) return;
    const char16_t* text;
    unsigned int length;
    VarSys::GetLocalizedString(key, text, length);
    if (length > capacity - 1) length = capacity - 1;
    std::memcpy(dst, text, length * sizeof(char16_t));
    dst[length] = 0;
}

char16_t* u_strcpy(char16_t* dst, const char* key) {
    char16_t work[kLocalizedWorkUnits];
    GetLocalizedString(work, kLocalizedWorkUnits, key);
    return u_strcpy(dst, work);
}

char16_t* u_strcat(char16_t* dst, const char* key) {
    char16_t work[kLocalizedWorkUnits];
    GetLocalizedString(work, kLocalizedWorkUnits, key);
    return u_strcat(dst, work);
}

int u_vsnprintf(char16_t* dst, long n, const char16_t* format, va_list args) {
    long count = 0;
    // Numbers are printed by the C library into 8-bit text and widened. 512 bytes hold the
    // longest double in "%.2f".
    char number[512];
    auto putNarrow = [&](const char* s) {
        // Stops at n, so a number can be cut in the middle of its digits.
        for (; *s && count < n; ++s) dst[count++] = char16_t(static_cast<unsigned char>(*s));
    };
    while (*format && count < n) {
        if (*format != u'%') {
            dst[count++] = *format++;
            continue;
        }
        char16_t what = format[1];
        // A "%" that ends the format has nothing after it to write; stepping past both units
        // would leave the text.
        if (!what) break;
        format += 2;
        switch (what) {
        case u'd':
            std::snprintf(number, sizeof number, "%d", va_arg(args, int));
            putNarrow(number);
            break;
        case u'f':
            std::snprintf(number, sizeof number, "%.2f", va_arg(args, double));
            putNarrow(number);
            break;
        case u'c':
            // The loop condition has already shown that one unit fits. A char16_t passed through
            // the ellipsis is promoted to int, hence the type read here.
            dst[count++] = char16_t(va_arg(args, int) & 0xFFFF);
            break;
        case u's':
            // The argument is taken even when it is null, which writes nothing, so later
            // conversions still read their own arguments.
            if (const char16_t* s = va_arg(args, const char16_t*))
                while (*s && count < n) dst[count++] = *s++;
            break;
        default:
            // Takes no argument: "%%" gives "%", and "%5d" gives "5d", its "d" being copied as
            // ordinary text.
            dst[count++] = what;
            break;
        }
    }
    if (count < n) dst[count] = 0;
    return int(count);
}

namespace {

int BoundedFormat(char16_t* dst, long size, const char16_t* format, va_list args) {
    if (size <= 0) return 0;
    // Holding back one unit keeps count at size - 1 or less, so the terminator below has a place.
    // It is written here because u_vsnprintf adds none when it fills its n: with size 5, n is 4,
    // and "Long" is closed by dst[4] = 0.
    int count = u_vsnprintf(dst, size - 1, format, args);
    dst[count] = 0;
    return count;
}

} // namespace

int u_sprintf(char16_t* dst, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    int count = u_vsnprintf(dst, 2147483647, format, args);
    va_end(args);
    return count;
}

int u_sprintf(char16_t* dst, const char* key, ...) {
    char16_t format[kLocalizedWorkUnits];
    // Only the format is limited to 319 units; the output can grow longer once the arguments are
    // put in.
    GetLocalizedString(format, kLocalizedWorkUnits, key);
    va_list args;
    va_start(args, key);
    int count = u_vsnprintf(dst, 2147483647, format, args);
    va_end(args);
    return count;
}

int u_snprintf(char16_t* dst, long size, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    int count = BoundedFormat(dst, size, format, args);
    va_end(args);
    return count;
}

int u_snprintf(char16_t* dst, long size, const char* key, ...) {
    char16_t format[kLocalizedWorkUnits];
    GetLocalizedString(format, kLocalizedWorkUnits, key);
    va_list args;
    va_start(args, key);
    int count = BoundedFormat(dst, size, format, args);
    va_end(args);
    return count;
}
