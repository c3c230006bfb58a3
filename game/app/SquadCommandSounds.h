// The sounds units answer squad orders with: five slots (attack, break, hold, regroup, invalid),
// one table for the mission, switched off while a voice line plays so that replies do not talk
// over it.
#pragma once

class Sound;
class SoundController;

class SquadCommandSounds {
public:
    static constexpr int kSlots = 5;
    enum Slot { kAttack = 0, kBreak = 1, kHold = 2, kRegroup = 3, kInvalid = 4 };

    // Makes the table (empty, enabled); nothing when it exists.
    static void Create();
    // Releases the sounds and deletes the table; nothing when there is none.
    static void Destroy();
    static SquadCommandSounds* Get() { return sInstance; }
    // Keeps its own reference; slots outside 0 to 4 are ignored.
    void Set(int slot, Sound* sound);
    Sound* GetSound(int slot) const { return slot >= 0 && slot < kSlots ? mSounds[slot] : nullptr; }
    // Turning the replies off also lets go of the one still playing.
    void Enable(bool on);
    bool IsEnabled() const { return mEnabled; }
    // Starts the slot's sound unpositioned, replacing the reply still playing; nothing while
    // disabled or for an empty slot.
    void Play(int slot);
    // The reply started last (referenced), or null.
    SoundController* GetPlaying() const { return mPlaying; }

private:
    SquadCommandSounds() = default;
    ~SquadCommandSounds();
    static SquadCommandSounds* sInstance;
    void ReleasePlaying();

    Sound* mSounds[kSlots] = {};
    SoundController* mPlaying = nullptr;
    bool mEnabled = true;
};
