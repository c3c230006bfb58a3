// The five player profiles: a name, game and sound options, progress through the campaign with
// per-mission statistics, totals over all play and the bonus unlock bits. The records live in the
// shell settings; on the memory card each is 304 bytes, big-endian, with a CRC of its first 300
// bytes (0 marks an empty slot). Whoever changes a profile stores its CRC again.
#pragma once

#include <cstddef>
#include <cstdint>

class PlayerProfile {
public:
    static constexpr int kSlots = 5;
    static constexpr uint8_t kNoSlot = 5;
    static constexpr int kMissions = 16;
    static constexpr int kNameChars = 11; // ten characters and the terminator
    static constexpr int kRecordBytes = 304;
    static constexpr int kCrcBytes = 300;

    struct tGameOpt {
        uint8_t crossHair;
        uint8_t rumble;
        uint8_t subtitles;
        uint8_t wideScreen; // 0 for 4:3, anything else 16:9
        uint8_t difficulty; // 1 easy, 2 medium, 4 hard
        uint8_t cameraMode; // 0 forward, anything else cockpit
        // Cross-hair, rumble and subtitles on, 4:3, forward camera; difficulty 2 in the shell.
        void ResetToDefault();
        // Cross-hair, subtitles, aspect ratio, camera mode and rumble into the game.
        void ApplySettings() const;
    };
    struct tSoundOpt {
        uint8_t music;   // levels 0 to 12
        uint8_t effects; // also the interface sounds
        uint8_t voice;
        uint8_t mode; // 0 mono, 1 and above the sound engine's other modes
        void ResetToDefault();
    };
    struct tMissionStats {
        uint8_t unlocked;
        uint8_t bonus; // bits 0 to 2: bonus objectives completed
        uint8_t wonOn; // the difficulties won on, OR-ed
        uint8_t reserved;
        uint16_t plays;
        uint16_t wins;
    };

    struct tProfile {
        uint16_t name[kNameChars];
        tGameOpt gameOpt;
        tSoundOpt soundOpt;
        uint8_t curMission; // row of the campaign mission table
        uint8_t curMap;     // row of the multiplayer map table
        tMissionStats missions[kMissions];
        uint8_t reserved[114];
        float totalTime;
        uint32_t totalShots;
        uint32_t totalSpare; // the statistics record's third counter
        uint32_t totalKills;
        uint32_t totalBuildings;
        uint32_t bonusBits; // bit n - 1: bonus id n unlocked
        uint32_t crc;       // 0: empty slot

        // A fresh profile under `name` (at most ten characters are kept).
        void InitProfile(const uint16_t* name);
        // All 0 but the empty-slot name.
        void ResetProfile();
        // One finished attempt of the current mission, from the player's statistics record
        // (time, shots, the third counter, kills, buildings).
        template <class Statistics>
        void UpdateMissionStats(const Statistics& stats, bool won, uint8_t bonus) {
            AddMissionAttempt(won, bonus, stats.time, uint32_t(stats.shots), uint32_t(stats.spare),
                              uint32_t(stats.kills), uint32_t(stats.structureKills));
        }
        void AddMissionAttempt(bool won, uint8_t bonus, float time, uint32_t shots, uint32_t spare,
                               uint32_t kills, uint32_t buildings);
        int CountAllCompletedBonuses() const;
        int CountCompletedBonuses(int mission) const;
        bool IsBonusUnlocked(uint8_t id) const;
        void UnlockBonus(uint8_t id);
        // CalcCRC (seed 0) of the record's first 300 bytes in its card form.
        uint32_t CalcCRC() const;
        void StoreCRC() { crc = CalcCRC(); }
        bool CRCHolds() const { return crc == CalcCRC(); }
        bool InUse() const { return crc != 0; }
    };

    // The card form: 304 big-endian bytes.
    static void Encode(const tProfile& profile, uint8_t out[kRecordBytes]);
    static void Decode(const uint8_t in[kRecordBytes], tProfile& profile);

    static tProfile* GetProfile(uint8_t slot);
    static uint8_t GetCurProfileIndex();
    // The current profile; while none is chosen a record of default options (read by the attract
    // demo and others without a test), null for an index above 5.
    static tProfile* GetCurProfile();
    // Makes a slot current and applies its options; true when its CRC holds. Slot 5 or above only
    // applies the default volumes.
    static bool SetCurProfile(uint8_t slot);
    static void ResetAllProfiles();
    static void PostLoad();

    // The game-option switches that live above the shell (the cross-hair and the subtitles), set
    // by the game's start-up; a null one is skipped.
    static void SetOptionSwitches(void (*crossHair)(bool on), void (*subtitles)(bool on)) {
        sCrossHairSwitch = crossHair;
        sSubtitleSwitch = subtitles;
    }

    // Whether the console's sound is set to mono. (Stand-in for the console setting: false unless
    // set.)
    static bool ConsoleIsMono() { return sConsoleMono; }
    static void SetConsoleMono(bool mono) { sConsoleMono = mono; }

private:
    static inline bool sConsoleMono = false;
    static inline void (*sCrossHairSwitch)(bool) = nullptr;
    static inline void (*sSubtitleSwitch)(bool) = nullptr;
};

static_assert(sizeof(PlayerProfile::tGameOpt) == 6);
static_assert(sizeof(PlayerProfile::tSoundOpt) == 4);
static_assert(sizeof(PlayerProfile::tMissionStats) == 8);
static_assert(sizeof(PlayerProfile::tProfile) == PlayerProfile::kRecordBytes);
static_assert(offsetof(PlayerProfile::tProfile, gameOpt) == 22);
static_assert(offsetof(PlayerProfile::tProfile, soundOpt) == 28);
static_assert(offsetof(PlayerProfile::tProfile, curMission) == 32);
static_assert(offsetof(PlayerProfile::tProfile, missions) == 34);
static_assert(offsetof(PlayerProfile::tProfile, reserved) == 162);
static_assert(offsetof(PlayerProfile::tProfile, totalTime) == 276);
static_assert(offsetof(PlayerProfile::tProfile, bonusBits) == 296);
static_assert(offsetof(PlayerProfile::tProfile, crc) == 300);
