// The save file's image: building it and judging one read back.
#include "game/shell/SaveImage.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "engine/core/KedoCRC.h"

namespace SaveImage {
namespace {

// The profile block's size, written into the image and demanded by Check, so an intact file with a
// different block size is refused.
constexpr uint32_t kBlockWord = kBlockBytes;
constexpr int kMaxMissionRows = PlayerProfile::kMissions;
constexpr int kMaxMapRows = 30;

// Stores the highest byte first on any host: 0x01020304 becomes 01 02 03 04.
void Put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
// Each byte is widened to unsigned before its shift, so one of 0x80 or more cannot run into an
// int's sign bit.
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Keeps each character's low byte and leaves the line's last byte untouched, so the line stays
// terminated thanks to Build's memset. Null text gives an empty line.
void PutLine(uint8_t* out, const char16_t* text) {
    for (uint32_t i = 0; text && i < kLineBytes - 1 && text[i]; ++i) out[i] = uint8_t(text[i]);
}

void Copy(uint8_t* out, const uint8_t* part, uint32_t bytes) {
    if (part) std::memcpy(out, part, bytes);
}

} // namespace

void Build(uint8_t* out, const char16_t* gameLine, const char16_t* comment, const Art& art,
           const PlayerProfile::tProfile (&profiles)[PlayerProfile::kSlots]) {
    std::memset(out, 0, kImageBytes);
    PutLine(out + kGameLineOffset, gameLine);
    PutLine(out + kCommentOffset, comment);
    Copy(out + kBannerOffset, art.banner, kBannerBytes);
    for (int i = 0; i < kIcons; ++i) Copy(out + kIconOffset + i * kIconBytes, art.icons[i], kIconBytes);
    Copy(out + kPaletteOffset, art.palette, kPaletteBytes);
    Put32(out + kBlockWordOffset, kBlockWord);
    for (int s = 0; s < PlayerProfile::kSlots; ++s)
        PlayerProfile::Encode(profiles[s], out + kProfilesOffset + s * PlayerProfile::kRecordBytes);
    // Comes last, because the CRC covers every byte before it.
    Put32(out + kImageBytes - 4, CalcCRC(out, kImageBytes - 4, 0));
}

const char* VerdictText(Verdict verdict) {
    switch (verdict) {
    case Verdict::Loads:
        return "loads";
    case Verdict::WrongLength:
        return "wrong length";
    case Verdict::BadCrc:
        return "bad CRC";
    case Verdict::WrongBlockWord:
        return "wrong block word";
    }
    return "?";
}

uint32_t StoredCrc(const uint8_t* bytes, std::size_t size) {
    return size >= 4 ? Get32(bytes + size - 4) : 0;
}

uint32_t BlockWord(const uint8_t* bytes, std::size_t size) {
    return size >= kBlockWordOffset + 4 ? Get32(bytes + kBlockWordOffset) : 0;
}

// The length is judged first, since the other checks read at fixed offsets. The CRC precedes the
// block word, so WrongBlockWord means an undamaged file with another layout.
Verdict Check(const uint8_t* bytes, std::size_t size) {
    if (!bytes || size != kImageBytes) return Verdict::WrongLength;
    if (StoredCrc(bytes, size) != CalcCRC(bytes, kImageBytes - 4, 0)) return Verdict::BadCrc;
    if (BlockWord(bytes, size) != kBlockWord) return Verdict::WrongBlockWord;
    return Verdict::Loads;
}

// Checks nothing itself: the image must hold kImageBytes bytes.
void ReadProfiles(const uint8_t* image, PlayerProfile::tProfile (&profiles)[PlayerProfile::kSlots]) {
    for (int s = 0; s < PlayerProfile::kSlots; ++s)
        PlayerProfile::Decode(image + kProfilesOffset + s * PlayerProfile::kRecordBytes, profiles[s]);
}

// Brings values that would index outside the game's tables back into range and returns how many it
// changed.
int MendProfile(PlayerProfile::tProfile& p, int slot, int missions, int maps,
                void (*report)(int slot, const char* field, int was, int now)) {
    int mended = 0;
    auto mend = [&](const char* field, auto& value, int now) {
        // Reports before assigning, while the old value is still there.
        if (report) report(slot, field, int(value), now);
        value = static_cast<std::remove_reference_t<decltype(value)>>(now);
        ++mended;
    };
    const uint16_t* end = std::find(p.name, p.name + PlayerProfile::kNameChars, uint16_t(0));
    // A name without a terminator loses its last character to one.
    if (end == p.name + PlayerProfile::kNameChars) mend("name", p.name[PlayerProfile::kNameChars - 1], 0);
    if (!p.InUse()) return mended;

    const int missionRows = std::clamp(missions, 0, kMaxMissionRows);
    const int mapRows = std::clamp(maps, 0, kMaxMapRows);
    // Row 0 is left alone even when there are no rows, so it does not count as mended on each
    // load.
    if (p.curMission >= missionRows && p.curMission != 0) mend("mission", p.curMission, 0);
    if (p.curMap >= mapRows && p.curMap != 0) mend("map", p.curMap, 0);
    const uint8_t d = p.gameOpt.difficulty;
    if (d != 1 && d != 2 && d != 4) mend("difficulty", p.gameOpt.difficulty, 2);
    if (p.soundOpt.music > 12) mend("music", p.soundOpt.music, 12);
    if (p.soundOpt.effects > 12) mend("effects", p.soundOpt.effects, 12);
    if (p.soundOpt.voice > 12) mend("voice", p.soundOpt.voice, 12);
    if (p.soundOpt.mode > 3) mend("mode", p.soundOpt.mode, 1);
    // Keeps the low three bits: 9 becomes 1.
    for (PlayerProfile::tMissionStats& m : p.missions)
        if (m.bonus > 7) mend("bonus", m.bonus, m.bonus & 7);
    // The changed fields no longer match the record's CRC, so it is stored anew.
    if (mended) p.StoreCRC();
    return mended;
}

} // namespace SaveImage
