// The frame every campaign mission's script shares: its state in four groups (bools, floats, object
// handles, integers), registered with SPMission in that order with exactly their counts so that the
// set-up clears them, and its timers, which the set-up leaves alone (each is built stopped at 0).
// A group of count 0 still has an address recorded: a spare element the set-up never reaches.
#pragma once

#include "game/missions/ScriptFeature.h"
#include "game/missions/Timer.h"

constexpr int ScriptFrameSlots(int count) {
    return count > 0 ? count : 1;
}

template <int Bools, int Floats, int Handles, int Ints, int Timers>
class ScriptFrame : public SPMission {
public:
    static_assert(Bools >= 0 && Floats >= 0 && Handles >= 0 && Ints >= 0 && Timers > 0);
    static constexpr int kBools = Bools;
    static constexpr int kFloats = Floats;
    static constexpr int kHandles = Handles;
    static constexpr int kInts = Ints;
    static constexpr int kTimers = Timers;

    // The mission's state, element i of each group named by its kind and i. Left as the memory held
    // it until the set-up clears the four registered groups.
    bool mBools[ScriptFrameSlots(Bools)];
    float mFloats[ScriptFrameSlots(Floats)];
    int mHandles[ScriptFrameSlots(Handles)];
    int mInts[ScriptFrameSlots(Ints)];
    Timer mTimers[Timers];

protected:
    // The stanzas' names for the elements: bool i, float i, handle i, int i, timer i.
    bool& B(int i) { return mBools[i]; }
    float& F(int i) { return mFloats[i]; }
    int& H(int i) { return mHandles[i]; }
    int& I(int i) { return mInts[i]; }
    Timer& T(int i) { return mTimers[i]; }

    ScriptFrame() {
        boolList = mBools;
        boolCount = Bools;
        floatList = mFloats;
        floatCount = Floats;
        handleList = mHandles;
        handleCount = Handles;
        intList = mInts;
        intCount = Ints;
    }
};
