#include "game/objects/units/structures/ScriptedAnimation.h"

#include "engine/scene/animation/KedoAnimation.h"
#include "engine/scene/animation/KedoAnimationCache.h"
#include "engine/scene/skeleton/KedoEffectorChannel.h"
#include "engine/scene/skeleton/KedoSkeleton.h"

bool ScriptedAnimation::Read(unsigned int channel, MessagePort::Value value) {
    switch (channel) {
    case kChannelRequest:
        request = int(unsigned(value));
        return true;
    case kChannelRate:
        rateFactor = MessagePort::ToFloat(value);
        return true;
    case kChannelCount:
        playCount = int(unsigned(value));
        return true;
    default:
        return false;
    }
}

void ScriptedAnimation::ReadPort(MessagePort& port) {
    unsigned int channel;
    MessagePort::Value value;
    while (port.Pop(channel, value)) Read(channel, value);
}

void ScriptedAnimation::HandleRequest(KedoEffectorChannel& channel, KedoAnimationCache& animations,
                                      float scale) {
    if (request == kNoRequest) return;
    if (request == kStop) {
        channel.SetPlays(0);
    } else {
        // A name the class does not hold leaves the channel without an animation.
        KedoAnimation* animation = animations.FindItem(request);
        channel.SelectAnimation(animation, scale);
        if (animation) {
            // A count of -1 is the channel's unlimited plays.
            channel.SetPlays(unsigned(playCount));
            channel.SetRate(rateFactor * animation->GetRate());
            // Played backwards it starts from its end.
            if (rateFactor < 0.0f) channel.SetFrame(KedoEffectorChannel::kLastPhase);
        }
    }
    request = kNoRequest;
}

void ScriptedAnimation::LoopWhenIdle(KedoEffectorChannel& channel, float scale) const {
    if (!loopAnimation) return;
    // Selecting leaves the play count alone: a fresh channel loops, one whose request ran out holds
    // the loop's first frame until the next request.
    if (!channel.GetAnimation() || channel.GetPlays() == 0) channel.SelectAnimation(loopAnimation, scale);
}

void ScriptedAnimation::Step(KedoSkeleton& skeleton, KedoEffectorChannel& channel,
                             KedoAnimationCache& animations, float scale, float dt, bool fullPriority) {
    if (!fullPriority) return;
    HandleRequest(channel, animations, scale);
    LoopWhenIdle(channel, scale);
    if (!channel.GetAnimation()) return;
    channel.AdvanceTime(dt);
    skeleton.SolvePose();
}

void ScriptedAnimation::Start(KedoSkeleton& skeleton, KedoEffectorChannel& channel,
                              KedoAnimationCache& animations, float scale) {
    if (spawnAnimation) request = int(spawnAnimation->GetNameCRC());
    HandleRequest(channel, animations, scale);
    LoopWhenIdle(channel, scale);
    if (!channel.GetAnimation()) return;
    channel.AdvanceTime(0.0f);
    skeleton.SolvePose();
}
