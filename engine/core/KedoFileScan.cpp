// Text scanning over a KedoFile's buffer: lines, section and key search, and the scanf family's
// conversions. The buffer has no terminator, so every step checks the cursor against the size.
#include "engine/core/KedoFile.h"

#include "host/dvd/DVD.h"
#include "host/os/OS.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The C locale's character classes, on byte values (never on a sign-extended char).
bool IsSpace(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}
bool IsAlpha(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAlnum(int c) {
    return IsAlpha(c) || IsDigit(c);
}
int ToLower(int c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

int DigitValue(int c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

// The bytes from the cursor, read one at a time with one byte of look-ahead: Peek is "read a
// byte and push it back", Take is "read a byte and keep it".
class Input {
public:
    Input(const uint8_t* data, int32_t size, int32_t cursor) : mData(data), mSize(size), mPos(cursor) {}
    int Peek() const { return mPos < mSize ? mData[mPos] : -1; }
    void Take() {
        if (mPos < mSize) ++mPos;
    }
    int32_t Pos() const { return mPos; }
    const uint8_t* At(int32_t pos) const { return mData + pos; }
    void SkipSpace() {
        while (IsSpace(Peek())) Take();
    }

private:
    const uint8_t* mData;
    int32_t mSize;
    int32_t mPos;
};

enum class Length { None, Char, Short, Long, LongLong, LongDouble, Max, Size, PtrDiff };

enum class Outcome { Ok, MatchFail, InputFail };

void StoreSigned(va_list* ap, Length length, long long v) {
    switch (length) {
    case Length::Char:
        *va_arg(*ap, signed char*) = static_cast<signed char>(v);
        break;
    case Length::Short:
        *va_arg(*ap, short*) = static_cast<short>(v);
        break;
    case Length::Long:
        *va_arg(*ap, long*) = static_cast<long>(v);
        break;
    case Length::LongLong:
        *va_arg(*ap, long long*) = v;
        break;
    case Length::Max:
        *va_arg(*ap, intmax_t*) = static_cast<intmax_t>(v);
        break;
    case Length::Size:
        *va_arg(*ap, size_t*) = static_cast<size_t>(v);
        break;
    case Length::PtrDiff:
        *va_arg(*ap, ptrdiff_t*) = static_cast<ptrdiff_t>(v);
        break;
    default:
        *va_arg(*ap, int*) = static_cast<int>(v);
        break;
    }
}

void StoreUnsigned(va_list* ap, Length length, unsigned long long v) {
    switch (length) {
    case Length::Char:
        *va_arg(*ap, unsigned char*) = static_cast<unsigned char>(v);
        break;
    case Length::Short:
        *va_arg(*ap, unsigned short*) = static_cast<unsigned short>(v);
        break;
    case Length::Long:
        *va_arg(*ap, unsigned long*) = static_cast<unsigned long>(v);
        break;
    case Length::LongLong:
        *va_arg(*ap, unsigned long long*) = v;
        break;
    case Length::Max:
        *va_arg(*ap, uintmax_t*) = static_cast<uintmax_t>(v);
        break;
    case Length::Size:
        *va_arg(*ap, size_t*) = static_cast<size_t>(v);
        break;
    case Length::PtrDiff:
        *va_arg(*ap, ptrdiff_t*) = static_cast<ptrdiff_t>(v);
        break;
    default:
        *va_arg(*ap, unsigned int*) = static_cast<unsigned int>(v);
        break;
    }
}

// An integer of the given base (0: decimal, octal after "0", hexadecimal after "0x"), at most
// width bytes. Saturates as strtoll/strtoull do. The caller has skipped white space.
Outcome ScanInteger(Input& in, int base, int width, bool isSigned, long long* sv, unsigned long long* uv) {
    int used = 0;
    bool negative = false;
    int c = in.Peek();
    if (c < 0) return Outcome::InputFail;
    if ((c == '+' || c == '-') && used < width) {
        negative = c == '-';
        in.Take();
        ++used;
    }
    int digits = 0;
    if ((base == 0 || base == 16) && used < width && in.Peek() == '0') {
        in.Take();
        ++used;
        digits = 1;
        if (used < width && (in.Peek() == 'x' || in.Peek() == 'X')) {
            in.Take();
            ++used;
            digits = 0; // "0x" alone is not a number
            base = 16;
        } else if (base == 0) {
            base = 8;
        }
    }
    if (base == 0) base = 10;
    unsigned long long magnitude = 0;
    bool overflow = false;
    while (used < width) {
        const int d = DigitValue(in.Peek());
        if (d >= base) break;
        if (magnitude > (ULLONG_MAX - static_cast<unsigned>(d)) / static_cast<unsigned>(base))
            overflow = true;
        else
            magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        in.Take();
        ++used;
        ++digits;
    }
    if (digits == 0) return Outcome::MatchFail;
    if (isSigned) {
        if (negative)
            *sv = overflow || magnitude > static_cast<unsigned long long>(LLONG_MAX) + 1
                      ? LLONG_MIN
                      : static_cast<long long>(0ull - magnitude);
        else
            *sv = overflow || magnitude > static_cast<unsigned long long>(LLONG_MAX)
                      ? LLONG_MAX
                      : static_cast<long long>(magnitude);
    } else {
        if (overflow) magnitude = ULLONG_MAX;
        *uv = negative && !overflow ? 0ull - magnitude : magnitude;
    }
    return Outcome::Ok;
}

// Takes bytes matching text case-insensitively, as far as they match and the width allows.
// Returns how many matched.
int TakeWord(Input& in, const char* text, int& used, int width) {
    int n = 0;
    while (text[n] && used < width && ToLower(in.Peek()) == text[n]) {
        in.Take();
        ++used;
        ++n;
    }
    return n;
}

// Whether the bytes from the cursor spell text case-insensitively within the width (look only).
bool LooksLike(const Input& in, int32_t limit, const char* text, int used, int width) {
    const size_t n = std::strlen(text);
    if (static_cast<int64_t>(used) + static_cast<int64_t>(n) > width) return false;
    if (in.Pos() + static_cast<int64_t>(n) > limit) return false;
    const uint8_t* p = in.At(in.Pos());
    for (size_t i = 0; i < n; ++i)
        if (ToLower(p[i]) != text[i]) return false;
    return true;
}

int TakeDigits(Input& in, int& used, int width, bool hex) {
    int n = 0;
    while (used < width && (hex ? DigitValue(in.Peek()) < 16 : IsDigit(in.Peek()))) {
        in.Take();
        ++used;
        ++n;
    }
    return n;
}

// A floating-point number as strtod reads it (decimal, hexadecimal, inf, nan), at most width
// bytes. Bytes taken by a sequence that then fails to complete ("1e" followed by a letter) stay
// taken, as with one byte of push-back.
Outcome ScanFloat(Input& in, int32_t limit, int width, Length length, va_list* ap, bool store) {
    if (in.Peek() < 0) return Outcome::InputFail;
    const int32_t begin = in.Pos();
    int used = 0;
    if ((in.Peek() == '+' || in.Peek() == '-') && used < width) {
        in.Take();
        ++used;
    }
    bool ok = false;
    if (ToLower(in.Peek()) == 'i') {
        ok = TakeWord(in, "inf", used, width) == 3;
        if (ok && LooksLike(in, limit, "inity", used, width)) TakeWord(in, "inity", used, width);
    } else if (ToLower(in.Peek()) == 'n') {
        ok = TakeWord(in, "nan", used, width) == 3;
        if (ok && in.Peek() == '(' && used < width) {
            // "nan(chars)" only when the closing parenthesis is there.
            int32_t p = in.Pos() + 1;
            int span = 1;
            while (p < limit && used + span < width && (IsAlnum(*in.At(p)) || *in.At(p) == '_')) ++p, ++span;
            if (p < limit && used + span < width && *in.At(p) == ')')
                for (int i = 0; i <= span; ++i) in.Take(), ++used;
        }
    } else {
        bool hex = false;
        int mantissa = 0;
        if (in.Peek() == '0' && used < width) {
            in.Take();
            ++used;
            mantissa = 1;
            if (used < width && ToLower(in.Peek()) == 'x') {
                in.Take();
                ++used;
                hex = true;
                mantissa = 0;
            }
        }
        mantissa += TakeDigits(in, used, width, hex);
        if (in.Peek() == '.' && used < width) {
            in.Take();
            ++used;
            mantissa += TakeDigits(in, used, width, hex);
        }
        ok = mantissa > 0;
        const int mark = hex ? 'p' : 'e';
        if (ok && used < width && ToLower(in.Peek()) == mark) {
            in.Take();
            ++used;
            if ((in.Peek() == '+' || in.Peek() == '-') && used < width) {
                in.Take();
                ++used;
            }
            ok = TakeDigits(in, used, width, false) > 0;
        }
    }
    if (!ok) return Outcome::MatchFail;
    if (!store) return Outcome::Ok;

    // strtod needs a terminated copy of exactly the bytes taken.
    const size_t n = static_cast<size_t>(in.Pos() - begin);
    char small[128];
    std::string big;
    char* text = small;
    if (n >= sizeof(small)) {
        big.assign(reinterpret_cast<const char*>(in.At(begin)), n);
        text = big.data();
    } else {
        std::memcpy(small, in.At(begin), n);
        small[n] = '\0';
    }
    switch (length) {
    case Length::Long:
        *va_arg(*ap, double*) = std::strtod(text, nullptr);
        break;
    case Length::LongDouble:
        *va_arg(*ap, long double*) = std::strtold(text, nullptr);
        break;
    default:
        *va_arg(*ap, float*) = std::strtof(text, nullptr);
        break;
    }
    return Outcome::Ok;
}

// A scan set "[...]": parsed from the format into a table of 256 flags. Returns the format past
// the closing "]", or null when the set is not closed.
const char* ParseScanSet(const char* f, bool set[256]) {
    bool negate = false;
    if (*f == '^') {
        negate = true;
        ++f;
    }
    bool member[256] = {};
    const char* first = f;
    while (*f && (*f != ']' || f == first)) {
        const int lo = static_cast<uint8_t>(*f);
        if (f[1] == '-' && f[2] && f[2] != ']') {
            const int hi = static_cast<uint8_t>(f[2]);
            for (int c = lo; c <= hi; ++c) member[c] = true;
            f += 3;
        } else {
            member[lo] = true;
            ++f;
        }
    }
    if (*f != ']') return nullptr;
    for (int c = 0; c < 256; ++c) set[c] = member[c] != negate;
    return f + 1;
}

} // namespace

char* KedoFile::Gets(char* buf, int n) const {
    if (!buf || n <= 0) return nullptr;
    if (!data || cursor >= size) {
        Getc(); // the message when there is no data
        return nullptr;
    }
    int stored = 0;
    while (stored < n - 1) {
        const int c = Getc();
        if (c < 0 || c == '\n') break;
        buf[stored++] = static_cast<char>(c);
    }
    buf[stored] = '\0';
    // Something was read, so a last line without a newline is returned like any other.
    return buf;
}

namespace {
// Keys of the line index: a line's first byte, or one of the hashes of its leading word.
constexpr int kLineKeys = 256 + 1024;
} // namespace

struct KedoFile::LineIndex {
    // Line starts (the first byte, and every byte after a run of line ends) ordered by their key,
    // then by position; those of key k are starts[first[k]] to starts[first[k + 1]].
    int32_t first[kLineKeys + 1] = {};
    std::vector<int32_t> starts;
};

namespace {

// The key of the text at `at` (ending at `end`): for text that starts with a letter or a digit, a
// hash of its leading run of letters and digits, lower-cased; otherwise its first byte. A token
// found at a line start has the key of that line: the run of the token's own letters and digits
// is the line's whole run, since the byte after it, in the token or after the match, is neither.
// Keys that collide only cost a comparison more.
int LineKey(const uint8_t* at, const uint8_t* end) {
    if (at >= end || !IsAlnum(*at)) return at < end ? *at : 0;
    uint32_t h = 2166136261u;
    for (; at < end && IsAlnum(*at); ++at) h = (h ^ uint32_t(ToLower(*at))) * 16777619u;
    return 256 + int(h % uint32_t(kLineKeys - 256));
}

} // namespace

const KedoFile::LineIndex& KedoFile::Lines() const {
    if (lines) return *lines;
    lines = new LineIndex;
    auto isEnd = [](uint8_t c) { return c == '\n' || c == '\r'; };
    auto isStart = [&](int32_t at) { return at == 0 || (isEnd(data[at - 1]) && !isEnd(data[at])); };
    const uint8_t* end = data + size;
    std::vector<int32_t> keys;
    std::vector<int32_t>& count = keys; // the counts first, then where each key's next start goes
    count.assign(kLineKeys + 1, 0);
    std::vector<std::pair<int32_t, int32_t>> found; // start, key
    for (int32_t at = 0; at < size; ++at)
        if (isStart(at)) found.emplace_back(at, LineKey(data + at, end));
    for (const auto& [at, key] : found) ++count[std::size_t(key) + 1];
    for (int k = 0; k < kLineKeys; ++k) lines->first[k + 1] = lines->first[k] + count[std::size_t(k) + 1];
    lines->starts.resize(std::size_t(lines->first[kLineKeys]));
    std::copy(lines->first, lines->first + kLineKeys, count.begin());
    for (const auto& [at, key] : found) lines->starts[std::size_t(count[std::size_t(key)]++)] = at;
    return *lines;
}

void KedoFile::DropLines() const {
    delete lines;
    lines = nullptr;
}

int KedoFile::FindToken(const char* token) const {
    if (!data) {
        Getc();
        return 0;
    }
    if (!token) return 0;
    const int32_t start = cursor;
    const size_t length = std::strlen(token);

    auto matchesAt = [&](int32_t at) {
        if (static_cast<int64_t>(at) + static_cast<int64_t>(length) > size) return false;
        for (size_t i = 0; i < length; ++i)
            if (ToLower(data[at + i]) != ToLower(static_cast<uint8_t>(token[i]))) return false;
        const int64_t after = static_cast<int64_t>(at) + static_cast<int64_t>(length);
        return after >= size || !IsAlnum(data[after]);
    };
    auto nextLine = [&](int32_t at) {
        while (at < size && data[at] != '\n' && data[at] != '\r') ++at;
        while (at < size && (data[at] == '\n' || data[at] == '\r')) ++at;
        return at;
    };

    // From the cursor (maybe mid-line) to the end, then from the top back to the cursor; only
    // line starts are candidates after the first, and leading spaces are not skipped.
    if (length > 0) {
        const LineIndex& index = Lines();
        const auto* text = reinterpret_cast<const uint8_t*>(token);
        const int key = LineKey(text, text + length);
        const int32_t* begin = index.starts.data() + index.first[key];
        const int32_t* end = index.starts.data() + index.first[key + 1];
        auto found = [&](int32_t at) {
            cursor = static_cast<int32_t>(at + length);
            return 1;
        };
        if (start < size && matchesAt(start)) return found(start);
        for (const int32_t* at = std::upper_bound(begin, end, start); at < end; ++at)
            if (matchesAt(*at)) return found(*at);
        if (start > size) return 0;
        for (const int32_t* at = begin; at < end && *at < start; ++at)
            if (matchesAt(*at)) return found(*at);
        cursor = start;
        return 0;
    }
    for (int32_t at = start; at < size; at = nextLine(at)) {
        if (matchesAt(at)) {
            cursor = static_cast<int32_t>(at + length);
            return 1;
        }
    }
    if (start > size) return 0;
    for (int32_t at = 0; at < start; at = nextLine(at)) {
        if (matchesAt(at)) {
            cursor = static_cast<int32_t>(at + length);
            return 1;
        }
    }
    cursor = start;
    return 0;
}

namespace {

// The floating-point variables a scan format stores into, in order: float or double.
struct FloatTarget {
    void* at;
    bool isDouble;
};

int FloatTargets(const char* format, va_list args, FloatTarget* out, int most) {
    va_list ap;
    va_copy(ap, args);
    int count = 0;
    for (const char* f = format; f && *f; ++f) {
        if (*f != '%') continue;
        if (*++f == '%') continue;
        const bool suppressed = *f == '*';
        if (suppressed) ++f;
        while (*f >= '0' && *f <= '9') ++f;
        int longs = 0;
        bool longDouble = false;
        while (*f == 'h' || *f == 'l' || *f == 'L' || *f == 'z' || *f == 'j' || *f == 't') {
            longs += *f == 'l';
            longDouble |= *f == 'L';
            ++f;
        }
        if (!*f) break;
        if (*f == '[') {
            // A set may hold ']' first.
            if (*++f == '^') ++f;
            if (*f == ']') ++f;
            while (*f && *f != ']') ++f;
            if (!*f) break;
        }
        if (suppressed) continue;
        void* target = va_arg(ap, void*);
        const bool isFloat = std::strchr("fFeEgGaA", *f) != nullptr;
        if (isFloat && !longDouble && count < most) out[count++] = {target, longs > 0};
    }
    va_end(ap);
    return count;
}

} // namespace

int KedoFile::ReadSectionToken(const char* section, const char* key, const char* format, ...) const {
    Rewind();
    if (!FindToken(section)) return 0;
    if (!FindToken(key)) return 0;
    va_list args;
    va_start(args, format);
    // The floats' values before the scan, to put back any the scan makes no finite number: a
    // class's speed or hull of "nan" would spread through every sum it enters.
    constexpr int kMost = 16;
    FloatTarget targets[kMost];
    double before[kMost];
    const int floats = FloatTargets(format, args, targets, kMost);
    for (int i = 0; i < floats; ++i)
        before[i] =
            targets[i].isDouble ? *static_cast<double*>(targets[i].at) : *static_cast<float*>(targets[i].at);
    const int result = Vscanf(format, args);
    va_end(args);
    for (int i = 0; i < floats; ++i) {
        const double now =
            targets[i].isDouble ? *static_cast<double*>(targets[i].at) : *static_cast<float*>(targets[i].at);
        if (std::isfinite(now)) continue;
        if (targets[i].isDouble)
            *static_cast<double*>(targets[i].at) = before[i];
        else
            *static_cast<float*>(targets[i].at) = float(before[i]);
        const char* file = entry >= 0 ? host::dvd::EntryName(entry) : nullptr;
        host::os::Report("%s: %s %s: a value is not a finite number; it keeps %g\n",
                         file && *file ? file : "text", section, key, before[i]);
    }
    return result;
}

int KedoFile::Vscanf(const char* format, va_list args) const {
    if (!data) {
        Getc();
        return -1;
    }
    if (!format) return 0;
    va_list ap;
    va_copy(ap, args);
    // A cursor past the end reads as the end.
    Input in(data, size, cursor < size ? cursor : size);
    const int32_t start = in.Pos();
    int assigned = 0;
    bool converted = false;
    Outcome outcome = Outcome::Ok;

    for (const char* f = format; *f && outcome == Outcome::Ok;) {
        const int fc = static_cast<uint8_t>(*f);
        if (IsSpace(fc)) {
            while (IsSpace(static_cast<uint8_t>(*f))) ++f;
            in.SkipSpace();
            continue;
        }
        if (fc != '%' || f[1] == '%') {
            if (fc == '%') {
                ++f; // "%%" matches one "%" after optional white space
                in.SkipSpace();
            }
            const int c = in.Peek();
            if (c < 0)
                outcome = Outcome::InputFail;
            else if (c != static_cast<uint8_t>(*f))
                outcome = Outcome::MatchFail;
            else
                in.Take(), ++f;
            continue;
        }

        ++f;
        bool store = true;
        if (*f == '*') {
            store = false;
            ++f;
        }
        int width = 0;
        bool hasWidth = false;
        while (IsDigit(static_cast<uint8_t>(*f))) {
            hasWidth = true;
            if (width < 100000000) width = width * 10 + (*f - '0');
            ++f;
        }
        if (!hasWidth || width == 0) width = INT32_MAX;
        Length length = Length::None;
        switch (*f) {
        case 'h':
            length = f[1] == 'h' ? Length::Char : Length::Short;
            f += f[1] == 'h' ? 2 : 1;
            break;
        case 'l':
            length = f[1] == 'l' ? Length::LongLong : Length::Long;
            f += f[1] == 'l' ? 2 : 1;
            break;
        case 'q':
            length = Length::LongLong, ++f;
            break;
        case 'L':
            length = Length::LongDouble, ++f;
            break;
        case 'j':
            length = Length::Max, ++f;
            break;
        case 'z':
            length = Length::Size, ++f;
            break;
        case 't':
            length = Length::PtrDiff, ++f;
            break;
        default:
            break;
        }
        const char conversion = *f;
        if (!conversion) break; // a format cut short ends the scan
        ++f;

        switch (conversion) {
        case 'd':
        case 'i':
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            in.SkipSpace();
            const int base = conversion == 'd' || conversion == 'u' ? 10
                             : conversion == 'i'                    ? 0
                             : conversion == 'o'                    ? 8
                                                                    : 16;
            const bool isSigned = conversion == 'd' || conversion == 'i';
            long long sv = 0;
            unsigned long long uv = 0;
            outcome = ScanInteger(in, base, width, isSigned, &sv, &uv);
            if (outcome != Outcome::Ok) break;
            converted = true;
            if (!store) break;
            if (isSigned)
                StoreSigned(&ap, length, sv);
            else
                StoreUnsigned(&ap, length, uv);
            ++assigned;
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            in.SkipSpace();
            outcome = ScanFloat(in, size, width, length, &ap, store);
            if (outcome != Outcome::Ok) break;
            converted = true;
            if (store) ++assigned;
            break;
        case 's': {
            in.SkipSpace();
            if (in.Peek() < 0) {
                outcome = Outcome::InputFail;
                break;
            }
            char* out = store ? va_arg(ap, char*) : nullptr;
            for (int n = 0; n < width && in.Peek() >= 0 && !IsSpace(in.Peek()); ++n) {
                if (out) *out++ = static_cast<char>(in.Peek());
                in.Take();
            }
            if (out) *out = '\0';
            converted = true;
            if (store) ++assigned;
            break;
        }
        case 'c': {
            if (width == INT32_MAX) width = 1;
            if (in.Peek() < 0) {
                outcome = Outcome::InputFail;
                break;
            }
            char* out = store ? va_arg(ap, char*) : nullptr;
            int n = 0;
            for (; n < width && in.Peek() >= 0; ++n) {
                if (out) *out++ = static_cast<char>(in.Peek());
                in.Take();
            }
            if (n < width) {
                outcome = Outcome::InputFail; // the data ended inside the field
                break;
            }
            converted = true;
            if (store) ++assigned;
            break;
        }
        case '[': {
            bool set[256];
            const char* next = ParseScanSet(f, set);
            if (!next) {
                outcome = Outcome::MatchFail; // a set without "]" matches nothing
                break;
            }
            f = next;
            if (in.Peek() < 0) {
                outcome = Outcome::InputFail;
                break;
            }
            char* out = store ? va_arg(ap, char*) : nullptr;
            int n = 0;
            for (; n < width && in.Peek() >= 0 && set[in.Peek()]; ++n) {
                if (out) *out++ = static_cast<char>(in.Peek());
                in.Take();
            }
            if (n == 0) {
                outcome = Outcome::MatchFail;
                break;
            }
            if (out) *out = '\0';
            converted = true;
            if (store) ++assigned;
            break;
        }
        case 'n':
            if (store) StoreSigned(&ap, length, in.Pos() - start);
            break;
        default:
            outcome = Outcome::MatchFail; // not a conversion of the scanf family
            break;
        }
    }
    va_end(ap);
    cursor = in.Pos() > cursor ? in.Pos() : cursor;
    if (outcome == Outcome::InputFail && !converted) return -1;
    return assigned;
}
