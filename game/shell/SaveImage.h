// The save file's image: the card's file-list lines, banner, icons and palette, the profile block
// and a CRC of everything before it, all multi-byte values big-endian. Saves made by either side
// load on the other, so every offset here is fixed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/shell/PlayerProfile.h"

namespace SaveImage {

constexpr uint32_t kLineBytes = 32;
constexpr uint32_t kGameLineOffset = 0;
constexpr uint32_t kCommentOffset = 32;
constexpr uint32_t kBannerOffset = 64;
constexpr uint32_t kBannerBytes = 6144; // 96 x 32 RGB5A3
constexpr uint32_t kIconOffset = 6208;
constexpr uint32_t kIconBytes = 1024; // 32 x 32, 8-bit indexed
constexpr int kIcons = 8;
constexpr uint32_t kPaletteOffset = 14400;
constexpr uint32_t kPaletteBytes = 512;
constexpr uint32_t kBlockWordOffset = 14912;
constexpr uint32_t kProfilesOffset = 14916;
constexpr uint32_t kBlockBytes = PlayerProfile::kSlots * PlayerProfile::kRecordBytes; // 1520
constexpr uint32_t kUsedBytes = kProfilesOffset + kBlockBytes + 4;                    // 16440
// The image fills whole 8 KiB sectors, the only sector size the save accepts.
constexpr uint32_t kSectorBytes = 8192;
constexpr uint32_t kImageBytes = (kUsedBytes + kSectorBytes - 1) / kSectorBytes * kSectorBytes; // 24576

// The pictures the card shows beside the file; a null part leaves its bytes 0.
struct Art {
    const uint8_t* banner = nullptr;   // kBannerBytes
    const uint8_t* icons[kIcons] = {}; // kIconBytes each
    const uint8_t* palette = nullptr;  // kPaletteBytes
};

// Writes the whole image (kImageBytes) into `out`: the two lines (each 16-bit character as one
// byte, cut at 31), the art, the block word 1520, the five profiles and the CRC.
void Build(uint8_t* out, const char16_t* gameLine, const char16_t* comment, const Art& art,
           const PlayerProfile::tProfile (&profiles)[PlayerProfile::kSlots]);

enum class Verdict { Loads, WrongLength, BadCrc, WrongBlockWord };
const char* VerdictText(Verdict verdict);
// Whether a file read from the card is a save that loads: its length, its CRC, its block word.
Verdict Check(const uint8_t* bytes, std::size_t size);
uint32_t StoredCrc(const uint8_t* bytes, std::size_t size);
uint32_t BlockWord(const uint8_t* bytes, std::size_t size);
// The five records of an image as stored, unchecked.
void ReadProfiles(const uint8_t* image, PlayerProfile::tProfile (&profiles)[PlayerProfile::kSlots]);

// A loaded profile is outside input: a record in use gets every field the game indexes or
// branches on brought into range (name ended within 11, else cut at 10; campaign row below 16 and
// `missions`, map row below 30 and `maps`, else 0; difficulty 1, 2 or 4, else 2; volume levels at
// most 12; playback mode at most 3, else 1; bonus-objective bits 0 to 2), and its CRC stored again
// when anything changed. Each mend is reported through `report` (slot and field); returns how many.
int MendProfile(PlayerProfile::tProfile& profile, int slot, int missions, int maps,
                void (*report)(int slot, const char* field, int was, int now));

} // namespace SaveImage
