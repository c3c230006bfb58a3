// The nine-pose grid a hover craft's fins follow: key k of every key-frame set of the class's
// "animFin" animation is one pose, k = 3 × row + column, rows full reverse / neutral / full forward
// throttle, columns full negative / neutral / full positive steer; key 4 is the neutral pose. Here:
// sampling the grid at a throttle and steer, and rebasing animations on the neutral pose so that
// they can be laid over a looping animation.
//
// Rebasing works on copies: the class's animation cache keeps its animations as loaded, since the
// same animation may also be played by name or chosen again by another key.
#pragma once

#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoVector.h"

class KedoAnimation;
class KedoKeyFrameSet;

class HoverPoseGrid {
public:
    static constexpr int kGridKeys = 9;
    static constexpr int kNeutralKey = 4;

    // Whether the set carries the whole grid (nine keys of each kind).
    static bool HasGrid(const KedoKeyFrameSet& set);
    // Key k decoded: its position within the set's box and its rotation.
    static KedoVector3 DecodePosition(const KedoKeyFrameSet& set, int k);
    static KedoQuaternion DecodeRotation(const KedoKeyFrameSet& set, int k);

    // The keys blended at a smoothed throttle and steer: the throttle row key (1 reverse, 7
    // forward), the steer key (3 or 5) and the corner key between them, with the weights a
    // (|throttle|) and b (|steer|).
    struct Keys {
        int ia, ib, ic;
        float a, b;
    };
    static Keys GridKeys(float throttle, float steer);
    // The grid pose of one set; the set must carry the whole grid.
    static void Sample(const KedoKeyFrameSet& set, float throttle, float steer, KedoVector3& position,
                       KedoQuaternion& rotation);

    // A copy with its own keys: sets, timing and events.
    static KedoAnimation* Copy(const KedoAnimation& source);
    // Keys 0 .. count - 1 of the set become offsets from the given pose: positions p - p0, with the
    // quantisation box recomputed over them, rotations conj(q0) × q.
    static void Rebase(KedoKeyFrameSet& set, const KedoVector3& p0, const KedoQuaternion& q0, int count);

    // A copy of move with every set i rebased on the neutral key of set i of fin. Null, after a
    // message naming the class, when fin does not carry the grid for every set of move.
    static KedoAnimation* RebaseMove(const KedoAnimation& move, const KedoAnimation& fin,
                                     const char* className);
    // A copy of fin with the grid keys of every set rebased on its own neutral key, which becomes
    // the identity. Null, after a message naming the class, when a set lacks the grid.
    static KedoAnimation* RebaseFin(const KedoAnimation& fin, const char* className);
};
