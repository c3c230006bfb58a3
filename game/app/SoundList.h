// The registry of sounds started on behalf of the game: every controller gets a numeric handle so
// that mission scripts can ask later whether it still plays or stop it, and so that all of them
// can be dropped together when a mission ends. Handles are never reused within a run.
#pragma once

#include "engine/core/KedoTree.h"

class SoundController;

class SoundList : public KedoTree<SoundController*, unsigned int> {
public:
    SoundList();
    ~SoundList() override;

    // Stores the controller under the next handle (the caller's reference passes to the list) and
    // returns that handle; 0 (nothing stored, the reference stays the caller's) when the handle is
    // taken or the tree has no room.
    unsigned int Add(SoundController* controller);
    // The controller, or null.
    SoundController* FindSequence(unsigned int handle) const;
    // Releases every controller; the handle counter goes on.
    void RemoveAll();

    unsigned int GetNextHandle() const { return mNextHandle; }

    // Plays the named sound once, flat (an interface sound, not placed in the world), and files its
    // controller in the visual world's list; nothing when the sound engine has no such sound.
    static void PlayInterfaceSound(const char* name);

private:
    unsigned int mNextHandle = 1;
};
