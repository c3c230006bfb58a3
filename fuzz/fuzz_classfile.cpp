// The class-file scanner over arbitrary bytes: section and key search, formatted scanning, lines
// and binary reads must stay inside the data whatever it holds.
//
// Input: one byte choosing the scan format, a key up to the first newline, then the file.
#include "engine/core/KedoFile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

void ScanWith(const KedoFile& file, uint8_t selector, const char* key) {
    int i1 = 0, i2 = 0, n = 0;
    unsigned int u = 0;
    float f = 0;
    double d = 0;
    long long ll = 0;
    char s1[16], s2[16], c[4];
    switch (selector % 8) {
    case 0:
        file.ReadSectionToken("[default]", key, " = %d", &i1);
        break;
    case 1:
        file.ReadSectionToken("[default]", key, " = %f", &f);
        break;
    case 2:
        file.ReadSectionToken("[default]", key, " = %15s", s1);
        break;
    case 3:
        file.ReadSectionToken("[default]", key, " = %i %x %u", &i1, &u, &u);
        break;
    case 4:
        file.ReadSectionToken("[default]", key, "%*d %n%15[^\n]", &n, s1);
        break;
    case 5:
        file.ReadSectionToken("[default]", key, "%c%3c", c, c + 1);
        break;
    case 6:
        file.ReadSectionToken("[default]", key, " = %lf %lld %2d", &d, &ll, &i2);
        break;
    default:
        file.ReadSectionToken("[default]", key, "%15[a-z]%%%g %15[^]x-]", s1, &f, s2);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t selector = data[0];
    ++data, --size;
    const uint8_t* newline = static_cast<const uint8_t*>(std::memchr(data, '\n', size < 32 ? size : 32));
    const size_t keyLength = newline ? size_t(newline - data) : 0;
    const std::string key(reinterpret_cast<const char*>(data), keyLength);
    if (newline) data += keyLength + 1, size -= keyLength + 1;

    KedoFile file(nullptr, "r");
    if (!file.LoadBytesForTests(data, int32_t(size))) return 0;
    ScanWith(file, selector, key.c_str());

    // The search from wherever the scan left the cursor, and from past the end.
    file.FindToken(key.c_str());
    file.SeekCur(int(selector) - 128);
    file.FindToken(key.c_str());

    file.Rewind();
    char line[64];
    while (file.Gets(line, sizeof(line))) {
    }
    file.Rewind();
    uint8_t words[40];
    while (file.Read32(words, 4, 10) > 0 || file.Read16(words, 2, 3) > 0) {
    }
    return 0;
}
