// The bonus registry: per bonus id (1 to 31), how many completed bonus objectives unlock it, and the
// bonus-material items listed in "Bonus.cfg". A profile holds the unlock bits; the registry unlocks
// what a profile has earned and makes the still-locked text.
#pragma once

#include <cstdint>

class FScope;

class BonusManager {
public:
    static constexpr int kIds = 32;
    static constexpr int kMaxBonusMats = 9;
    static constexpr int kNameChars = 32;
    // Never unlocked by a count of bonus objectives (a profile can complete at most 48).
    static constexpr uint8_t kNeverByCount = 255;
    static constexpr int kBufChars = 128;

    // What a bonus-material item is viewed with.
    enum : uint8_t {
        kKindOther = 0,
        kKindUnitViewer = 1,
        kKindJukebox = 2,
        kKindSketchbook = 3,
        kKindMovie = 4
    };
    struct BonusMat {
        char name[kNameChars];
        uint8_t bonusId; // 255: always available; 0: never
        uint8_t kind;
    };

    // The count that unlocks each id.
    static uint8_t mBonusTable[kIds];
    static BonusMat sBonusMatList[kMaxBonusMats];
    static uint8_t sNumBonusMats;
    static char16_t mBuf[kBufChars];

    // Every id never unlocked by count, no items; then "Bonus.cfg".
    static void Init();
    // Ids 1 to 31 unlock after `count` completed bonus objectives; others are ignored.
    static void RegisterBonus(uint8_t id, uint8_t count);
    // Unlocks, in id order, every id whose count the profile's completed bonus objectives (of won
    // missions) reach and that it has not unlocked yet; returns how many. The caller stores the
    // profile's checksum again. Any profile record with CountAllCompletedBonuses, IsBonusUnlocked
    // and UnlockBonus.
    template <class Profile>
    static uint8_t UnlockCompletedBonuses(Profile* profile) {
        if (!profile) return 0;
        const int completed = profile->CountAllCompletedBonuses();
        uint8_t unlocked = 0;
        for (int id = 1; id < kIds; ++id) {
            if (completed >= mBonusTable[id] && !profile->IsBonusUnlocked(uint8_t(id))) {
                profile->UnlockBonus(uint8_t(id));
                ++unlocked;
            }
        }
        return unlocked;
    }
    // The localised still-locked text with the count the id needs, in mBuf.
    static const char16_t* GetBonusNeededString(uint8_t id);
    // The handler of "Bonus.cfg": one Item("kind", "name") { bonus(id, count); } per item.
    static void BonusMatScopeHandler(FScope* scope);
};
