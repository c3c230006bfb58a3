// The localised texts: "localize.cfg" read into the second tree. Each text is stored as 16-bit
// units, written in the file as hexadecimal pieces of four digits per unit, least significant digit
// first.
#include <cstring>

#include "engine/config/FScope.h"
#include "engine/config/VarSys.h"
#include "engine/core/KedoCRC.h"
#include "host/os/OS.h"

namespace {

// The file's keywords are known by the CRCs of their names.
constexpr unsigned int kStringsScope = 0x536B6FC1u;
constexpr unsigned int kGroup = 0xA658D5D6u;
constexpr unsigned int kText = 0x59CD7465u;
constexpr unsigned int kSize = 0x362FA3AAu;  // "size"
constexpr unsigned int kValue = 0x729BA3E0u; // "value"

// A text holds fewer than this many hexadecimal digits: 511 units at most.
constexpr int kMaxDigits = 2048;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void LoadText(FScope* scope, VarSys::VarScope* target) {
    const char* key = scope->NextArgString();
    char digits[kMaxDigits];
    int expected = -1; // digits the last "size" announced; -1 before any, or after a bad one
    int have = 0;
    bool sized = false;
    while (FScope* part = scope->NextFunction()) {
        unsigned int crc = part->GetNameCRC();
        if (crc == kSize) {
            // Each "size" starts the text again.
            int bytes = part->NextArgInteger();
            sized = true;
            have = 0;
            expected = bytes >= 0 && bytes < kMaxDigits / 2 ? bytes * 2 : -1;
            if (expected < 0)
                host::os::Report("Localized text '%s' has a size of %d bytes; it is skipped\n", key, bytes);
        } else if (crc == kValue && expected >= 0) {
            // Pieces are joined until the announced number of digits is reached; what is beyond
            // it is not part of the text.
            const char* piece = part->NextArgString();
            int take = int(std::strlen(piece));
            if (take > expected - have) take = expected - have;
            std::memcpy(digits + have, piece, size_t(take));
            have += take;
        }
    }
    if (expected < 0) {
        if (!sized) host::os::Report("Localized text '%s' has no size; it is skipped\n", key);
        return;
    }
    if (have < expected) {
        host::os::Report("Localized text '%s' has %d of its %d digits; it is skipped\n", key, have, expected);
        return;
    }

    char16_t units[kMaxDigits / 4];
    int count = expected / 4;
    for (int i = 0; i < count; ++i) {
        int value = 0;
        for (int d = 0; d < 4; ++d) {
            char c = digits[i * 4 + d];
            int digit = HexDigit(c);
            if (digit < 0) {
                host::os::Report(
                    "Invalid hexadecimal character 0x%02X in localized text '%s'; it is skipped\n",
                    unsigned(static_cast<unsigned char>(c)), key);
                return;
            }
            value |= digit << (4 * d);
        }
        units[i] = char16_t(value);
    }

    VarSys::VarItemBinary* text =
        new (false) VarSys::VarItemBinary(key, CalcLowerCRC(key, target->GetNameCRC()), 0);
    if (!text) return;
    text->SetBinary(unsigned(count) * 2, reinterpret_cast<const unsigned char*>(units));
    text->Attach(target);
    text->Release();
}

} // namespace

void VarSys::LoadLocalizationFile(FScope* scope) {
    if (scope->GetNameCRC() == kStringsScope && gLocalizedStrings)
        LoadLocalizationScope(scope, gLocalizedStrings);
}

void VarSys::LoadLocalizationScope(FScope* scope, VarScope* target) {
    while (FScope* child = scope->NextFunction()) {
        unsigned int crc = child->GetNameCRC();
        if (crc == kGroup) {
            const char* name = child->NextArgString();
            VarScope* group = new (false) VarScope(name, CalcLowerCRC(name, target->GetNameCRC()), 0);
            if (!group) continue;
            group->Attach(target);
            group->Release();
            LoadLocalizationScope(child, group);
        } else if (crc == kText) {
            LoadText(child, target);
        }
    }
}
