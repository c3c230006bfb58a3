/*
 * Turns one parsed "Cinematic" scope into a name and a row of shots. ScopeHandler walks the outer
 * entries and hands each shot entry to ReadShot, which walks the entries nested in it. Both choose
 * the field by the CRC of the entry's name, and texts pass through CopyText into fixed-size
 * fields. Entries with other names are skipped without a report.
 */
#include "game/views/player/cinematic/CinematicDesc.h"

#include <cstdio>
#include <cstring>

#include "engine/config/FScope.h"
#include "engine/core/KedoCRC.h"
#include "game/views/player/cinematic/CinematicDescList.h"
#include "host/os/OS.h"

namespace {

constexpr unsigned int kName = CalcLowerCRC("name", 0);
constexpr unsigned int kShot = CalcLowerCRC("shot", 0);
constexpr unsigned int kPosition = CalcLowerCRC("position", 0);
constexpr unsigned int kFocus = CalcLowerCRC("focus", 0);

// Copies a text into a field, cutting what does not fit and saying so.
template <std::size_t N>
void CopyText(char (&out)[N], const char* text, const char* fileName) {
    if (!text) text = "";
    // A text of exactly N characters is already too long, as the terminator needs one: with N =
    // 32, 31 characters fit and 32 are cut to 31.
    if (std::strlen(text) >= N)
        host::os::Report("%s: '%s' is longer than %d characters and is cut\n", fileName ? fileName : "", text,
                         int(N - 1));
    std::snprintf(out, N, "%s", text);
}

void ReadShot(FScope* scope, CinematicShotDesc& shot, const char* fileName) {
    while (FScope* entry = scope->NextFunction()) {
        switch (entry->GetNameCRC()) {
        case kPosition:
            CopyText(shot.position, entry->NextArgString(), fileName);
            break;
        case kFocus:
            CopyText(shot.focus, entry->NextArgString(), fileName);
            break;
        case CinematicDescList::kPositionOffsetPath:
            CopyText(shot.positionOffsetPath, entry->NextArgString(), fileName);
            break;
        case CinematicDescList::kFocusOffsetPath:
            CopyText(shot.focusOffsetPath, entry->NextArgString(), fileName);
            break;
        case CinematicDescList::kPositionKind: {
            const int kind = entry->NextArgInteger();
            // Both path kinds move the camera along the path.
            if (kind == 0) shot.positionKind = CinematicShotDesc::kObject;
            if (kind == 1 || kind == 2) shot.positionKind = CinematicShotDesc::kPath;
            break;
        }
        case CinematicDescList::kFocusKind: {
            const int kind = entry->NextArgInteger();
            // Any other number leaves the kind as it was, so a 2 followed by a 3 stays 2.
            if (kind >= 0 && kind <= 2) shot.focusKind = kind;
            break;
        }
        default:
            break;
        }
    }
}

} // namespace

void CinematicDesc::ScopeHandler(FScope* scope, const char* fileName) {
    while (FScope* entry = scope->NextFunction()) {
        if (entry->GetNameCRC() == kName) {
            CopyText(name, entry->NextArgString(), fileName);
        } else if (entry->GetNameCRC() == kShot) {
            // Appended before it is read, so an empty Shot() { } still counts as a shot with
            // default fields.
            shots.emplace_back();
            ReadShot(entry, shots.back(), fileName);
        }
    }
}
