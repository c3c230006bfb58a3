// The player profiles over the shell settings' five records.
#include "game/shell/PlayerProfile.h"

#include <cstring>

#include "engine/config/UString.h"
#include "engine/core/KedoCRC.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/shell/BonusManager.h"
#include "game/shell/IFSPauseStat.h"
#include "game/shell/ShellState.h"
#include "game/views/GameCamera.h"
#include "game/views/ViewManager.h"
#include "platform/input/Input.h"
#include "platform/sound/SoundCategory.h"
#include "platform/sound/SoundEngine.h"

namespace {

constexpr int kShellView = 14;

bool ShellViewCurrent() {
    return ViewManager::GetCurrentView() == kShellView;
}

// A mono console forces 0 whatever the profile says. Otherwise a stored 0 is raised to 1, while a
// higher choice such as 2 is kept.
uint8_t ModeForConsole(uint8_t mode) {
    if (PlayerProfile::ConsoleIsMono()) return 0;
    return mode == 0 ? 1 : mode;
}

// Levels run from 0 to 12, so 6 becomes a volume of 0.5. A category that is not found is skipped.
void SetLevel(const char* category, uint8_t level) {
    if (SoundCategory* c = SoundCategory::Find(category)) c->SetActualVolume(float(level) / 12.0f);
}

void ApplyVolumes(uint8_t music, uint8_t effects, uint8_t voice) {
    SetLevel("music", music);
    SetLevel("effects", effects);
    SetLevel("interface", effects);
    SetLevel("vo", voice);
}

void ApplyMode(uint8_t mode) {
    if (SoundEngine::sInstance) SoundEngine::sInstance->SetMode(SoundEngine::PlaybackMode(mode));
}

// High byte first whatever the host's order: 0x1234 is written as 0x12, 0x34.
void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
void Put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
uint16_t Get16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}
// Each byte is widened before its shift; as a plain int, a first byte of 128 or more would be
// shifted into the sign bit.
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// What GetCurProfile hands out while no profile is chosen.
PlayerProfile::tProfile gNoProfile;

} // namespace

// The offsets are those the header asserts for tProfile, so a changed field means changing Encode,
// Decode and the asserts together. Only fields wider than a byte need reordering; the options are
// copied as they are.
void PlayerProfile::Encode(const tProfile& profile, uint8_t out[kRecordBytes]) {
    for (int i = 0; i < kNameChars; ++i) Put16(out + 2 * i, profile.name[i]);
    std::memcpy(out + 22, &profile.gameOpt, 6);
    std::memcpy(out + 28, &profile.soundOpt, 4);
    out[32] = profile.curMission;
    out[33] = profile.curMap;
    for (int m = 0; m < kMissions; ++m) {
        const tMissionStats& s = profile.missions[m];
        // Eight bytes per mission from offset 34: mission 15 starts at 154 and ends at 162, where
        // the reserved block begins.
        uint8_t* p = out + 34 + 8 * m;
        p[0] = s.unlocked;
        p[1] = s.bonus;
        p[2] = s.wonOn;
        p[3] = s.reserved;
        Put16(p + 4, s.plays);
        Put16(p + 6, s.wins);
    }
    std::memcpy(out + 162, profile.reserved, sizeof profile.reserved);
    uint32_t time;
    // The float's bit pattern is moved into an integer so that it can be written high byte first
    // like the counters.
    std::memcpy(&time, &profile.totalTime, 4);
    Put32(out + 276, time);
    Put32(out + 280, profile.totalShots);
    Put32(out + 284, profile.totalSpare);
    Put32(out + 288, profile.totalKills);
    Put32(out + 292, profile.totalBuildings);
    Put32(out + 296, profile.bonusBits);
    Put32(out + 300, profile.crc);
}

// Mirrors Encode field by field and does not check the CRC; that is left to CRCHolds.
void PlayerProfile::Decode(const uint8_t in[kRecordBytes], tProfile& profile) {
    for (int i = 0; i < kNameChars; ++i) profile.name[i] = Get16(in + 2 * i);
    std::memcpy(&profile.gameOpt, in + 22, 6);
    std::memcpy(&profile.soundOpt, in + 28, 4);
    profile.curMission = in[32];
    profile.curMap = in[33];
    for (int m = 0; m < kMissions; ++m) {
        tMissionStats& s = profile.missions[m];
        const uint8_t* p = in + 34 + 8 * m;
        s.unlocked = p[0];
        s.bonus = p[1];
        s.wonOn = p[2];
        s.reserved = p[3];
        s.plays = Get16(p + 4);
        s.wins = Get16(p + 6);
    }
    std::memcpy(profile.reserved, in + 162, sizeof profile.reserved);
    uint32_t time = Get32(in + 276);
    std::memcpy(&profile.totalTime, &time, 4);
    profile.totalShots = Get32(in + 280);
    profile.totalSpare = Get32(in + 284);
    profile.totalKills = Get32(in + 288);
    profile.totalBuildings = Get32(in + 292);
    profile.bonusBits = Get32(in + 296);
    profile.crc = Get32(in + 300);
}

uint32_t PlayerProfile::tProfile::CalcCRC() const {
    uint8_t bytes[kRecordBytes];
    Encode(*this, bytes);
    // Working on the encoded bytes gives the same CRC on hosts of either byte order. The crc field
    // lies past the 300 bytes, so storing the result does not alter it. The leading :: selects the
    // free function, not this method.
    return ::CalcCRC(bytes, kCrcBytes, 0);
}

void PlayerProfile::tGameOpt::ResetToDefault() {
    crossHair = rumble = subtitles = 1;
    wideScreen = 0;
    cameraMode = 0;
    // Outside the shell view the difficulty keeps its value, so a reset during a mission does not
    // change it.
    if (ShellViewCurrent()) difficulty = 2;
}

void PlayerProfile::tGameOpt::ApplySettings() const {
    if (sCrossHairSwitch) sCrossHairSwitch(crossHair != 0);
    if (sSubtitleSwitch) sSubtitleSwitch(subtitles != 0);
    // The camera is touched only in a single-player game, and only if one exists.
    if (!ShellViewCurrent() && !MultiplayerManager::IsEnabled()) {
        if (GameCamera* camera = GameCamera::Instance(0)) camera->firstPerson = cameraMode != 0;
    }
    if (MultiplayerManager::IsEnabled()) {
        // Each match player's own rumble option; the match records keep none yet, so rumble stays
        // as the pads have it.
    } else {
        const int pad = gShellSettings.mMainPad;
        if (pad >= 0 && pad < 4) Input::EnableForce(pad, rumble != 0);
    }
}

void PlayerProfile::tSoundOpt::ResetToDefault() {
    music = gShellSettings.mDefaultVolume[0];
    effects = gShellSettings.mDefaultVolume[1];
    voice = gShellSettings.mDefaultVolume[2];
    mode = PlayerProfile::ConsoleIsMono() ? 0 : 1;
}

// Sets the name, the options and the first mission's unlock; statistics, totals and bonus bits
// stay as they are, and ResetProfile is what zeroes them. A null name gives an empty one. The CRC
// comes last because it covers all of this.
void PlayerProfile::tProfile::InitProfile(const uint16_t* newName) {
    std::memset(name, 0, sizeof name);
    for (int i = 0; newName && i < kNameChars - 1 && newName[i]; ++i) name[i] = newName[i];
    gameOpt.ResetToDefault();
    soundOpt.ResetToDefault();
    missions[0].unlocked = 1;
    StoreCRC();
}

void PlayerProfile::tProfile::ResetProfile() {
    // Also zeroes crc, which marks the slot empty; storing a CRC here would make it count as in
    // use.
    std::memset(this, 0, sizeof *this);
    char16_t text[kNameChars] = {};
    GetLocalizedString(text, kNameChars, "interface.ifsProfile.emptyname");
    for (int i = 0; i < kNameChars - 1; ++i) name[i] = uint16_t(text[i]);
}

void PlayerProfile::tProfile::AddMissionAttempt(bool won, uint8_t bonus, float time, uint32_t shots,
                                                uint32_t spare, uint32_t kills, uint32_t buildings) {
    const int m = curMission;
    // A mission number outside the table skips the mission's statistics, but the totals below
    // still grow.
    if (m < kMissions) {
        tMissionStats& s = missions[m];
        ++s.plays;
        if (won) {
            // The win and the bonus bits must be recorded before the unlock check, which counts
            // objectives of won missions only.
            ++s.wins;
            // Difficulties are single bits (1, 2, 4), so wins on easy and hard add up to 5.
            s.wonOn |= gameOpt.difficulty;
            s.bonus |= bonus;
            // What the bonus objectives earned so far unlock, for the mission status screen's line.
            IFSPauseStat::SetBonusText(BonusManager::UnlockCompletedBonuses(this));
            // Bounded by both the missions listed and the sixteen a profile holds; the last one
            // unlocks nothing.
            if (m + 1 < gSPNumMissions && m + 1 < kMissions) missions[m + 1].unlocked = 1;
        }
    }
    totalTime += time;
    totalShots += shots;
    totalSpare += spare;
    totalKills += kills;
    totalBuildings += buildings;
    // After every change above, including bonus bits set by the unlock check.
    StoreCRC();
}

int PlayerProfile::tProfile::CountCompletedBonuses(int mission) const {
    if (mission < 0 || mission >= kMissions) return 0;
    const uint8_t bits = missions[mission].bonus;
    // Adds up the three objective bits and ignores higher ones: 5 (binary 101) gives 2.
    return (bits & 1) + (bits >> 1 & 1) + (bits >> 2 & 1);
}

int PlayerProfile::tProfile::CountAllCompletedBonuses() const {
    int n = 0;
    for (int m = 0; m < kMissions; ++m)
        if (missions[m].wins > 0) n += CountCompletedBonuses(m);
    return n;
}

bool PlayerProfile::tProfile::IsBonusUnlocked(uint8_t id) const {
    if (id == 0) return false;
    // Ids past the 32 stored bits count as unlocked, which covers 255, the maps' "none". It also
    // keeps the shift below within range.
    if (id > 32) return true;
    return (bonusBits >> (id - 1) & 1) != 0;
}

void PlayerProfile::tProfile::UnlockBonus(uint8_t id) {
    // Leaves the CRC stale, so the caller has to store it, as AddMissionAttempt does.
    if (id >= 1 && id <= 31) bonusBits |= 1u << (id - 1);
}

PlayerProfile::tProfile* PlayerProfile::GetProfile(uint8_t slot) {
    return slot < kSlots ? &gShellSettings.mProfiles[slot] : nullptr;
}

uint8_t PlayerProfile::GetCurProfileIndex() {
    return gShellSettings.mCurProfile;
}

PlayerProfile::tProfile* PlayerProfile::GetCurProfile() {
    const uint8_t slot = gShellSettings.mCurProfile;
    if (slot < kSlots) return &gShellSettings.mProfiles[slot];
    if (slot > kNoSlot) return nullptr;
    // No profile chosen: default options, never a record past the five.
    gNoProfile.ResetProfile();
    gNoProfile.gameOpt.ResetToDefault();
    // Set by hand because the reset above leaves the difficulty at 0 outside the shell view.
    gNoProfile.gameOpt.difficulty = 2;
    gNoProfile.soundOpt.ResetToDefault();
    return &gNoProfile;
}

bool PlayerProfile::SetCurProfile(uint8_t slot) {
    // The current slot is not changed in this case; only the default sound settings are applied.
    if (slot >= kSlots) {
        const uint8_t* levels = gShellSettings.mDefaultVolume;
        ApplyVolumes(levels[0], levels[1], levels[2]);
        ApplyMode(ConsoleIsMono() ? 0 : 1);
        return false;
    }
    gShellSettings.mCurProfile = slot;
    tProfile& p = gShellSettings.mProfiles[slot];
    p.gameOpt.ApplySettings();
    ApplyVolumes(p.soundOpt.music, p.soundOpt.effects, p.soundOpt.voice);
    // Rewritten without a new CRC: the next change stores one.
    p.soundOpt.mode = ModeForConsole(p.soundOpt.mode);
    ApplyMode(p.soundOpt.mode);
    return p.CRCHolds();
}

void PlayerProfile::ResetAllProfiles() {
    for (tProfile& p : gShellSettings.mProfiles) p.ResetProfile();
    gShellSettings.mCurProfile = kNoSlot;
}

void PlayerProfile::PostLoad() {
    // Run for its effects, options and volumes of the loaded slot; the CRC result is ignored.
    SetCurProfile(gShellSettings.mCurProfile);
}
