// The animation channel that mission scripts drive on a building or a stationary unit: a request
// (an animation's name CRC, 0 to stop), a rate factor and a play count arrive on input channels 10,
// 11 and 12; at full priority the request is played once, looped or backwards, and whenever the
// channel runs out the class's loop animation takes over.
#pragma once

#include "game/app/ControlChannels.h"
#include "game/app/MessagePort.h"

class KedoAnimation;
class KedoAnimationCache;
class KedoEffectorChannel;
class KedoSkeleton;

class ScriptedAnimation {
public:
    enum : unsigned int {
        kChannelRequest = ControlChannel::kAnimName,
        kChannelRate = ControlChannel::kAnimRate,
        kChannelCount = ControlChannel::kAnimCount
    };
    static constexpr int kNoRequest = -1;
    static constexpr int kStop = 0;

    ScriptedAnimation(KedoAnimation* loop, KedoAnimation* spawn, float rateFactor)
        : loopAnimation(loop), spawnAnimation(spawn), rateFactor(rateFactor) {}

    // Takes a message of the three channels; false for any other channel.
    bool Read(unsigned int channel, MessagePort::Value value);
    // Empties the port, keeping what the three channels carry.
    void ReadPort(MessagePort& port);
    // One step of the channel: at full priority the pending request, then the loop animation when
    // the channel has run out; then the channel advances and the skeleton is solved.
    void Step(KedoSkeleton& skeleton, KedoEffectorChannel& channel, KedoAnimationCache& animations,
              float scale, float dt, bool fullPriority);
    // A new object's first pose: its spawn animation (when it has one) requested and started at
    // once, or the loop animation, shown without advancing.
    void Start(KedoSkeleton& skeleton, KedoEffectorChannel& channel, KedoAnimationCache& animations,
               float scale);

    int request = kNoRequest;
    KedoAnimation* loopAnimation;  // held by the class's animation cache
    KedoAnimation* spawnAnimation; // held by the class's animation cache
    float rateFactor;
    int playCount = 1;

private:
    void HandleRequest(KedoEffectorChannel& channel, KedoAnimationCache& animations, float scale);
    void LoopWhenIdle(KedoEffectorChannel& channel, float scale) const;
};
