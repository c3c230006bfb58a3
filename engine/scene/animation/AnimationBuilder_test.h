// Tests only: animations built in memory from per-frame key functions, for the channel and mixing
// tests.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/KedoCRC.h"
#include "engine/scene/animation/KedoAnimation.h"

namespace animtest {

struct Bone {
    const char* name;
    std::function<KedoVector3(int)> position = [](int) { return KedoVector3(0.0f, 0.0f, 0.0f); };
    std::function<KedoQuaternion(int)> rotation = [](int) { return KedoQuaternion(); };
};

// A cycle of frameCount frames at rate frames per second, one key per frame 0..frameCount for each
// bone. One reference, the caller's.
inline KedoAnimation* Make(int frameCount, float rate, const std::vector<Bone>& bones) {
    KedoAnimation* a = new (false) KedoAnimation("test");
    a->SetFrameCount(frameCount);
    a->SetRate(rate);
    a->SetCount(int(bones.size()));
    std::vector<KedoFullKeyFrame> keys(size_t(frameCount) + 1);
    for (size_t b = 0; b < bones.size(); ++b) {
        for (int f = 0; f <= frameCount; ++f)
            keys[size_t(f)] = {f, bones[b].position(f), bones[b].rotation(f)};
        KedoKeyFrameSet& set = (*a)[int(b)];
        set.CopyKeyFrameFromSource(0, frameCount, keys.data(), int(keys.size()), keys.data(),
                                   int(keys.size()));
        set.nameCRC = CalcLowerCRC(bones[b].name, 0);
    }
    return a;
}

} // namespace animtest
