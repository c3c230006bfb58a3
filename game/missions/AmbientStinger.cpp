/*
 * When a stinger starts to play it puts an AmbientDelay holding itself on the ambient queue, so
 * the sound and its wait keep queueing each other.
 */
#include "game/missions/AmbientStinger.h"

#include "engine/core/KedoRand.h"
#include "game/missions/AmbientDelay.h"
#include "game/missions/ScriptFeature.h"

MissionUtility::AmbientStinger::AmbientStinger(Sound* sound_, int lower, int upper)
    : Item(sound_, 1.0f, 0.0f, 0.0f), mLower(lower), mUpper(upper) {}

int MissionUtility::AmbientStinger::DrawWait() const {
    // Bounds 10 and 20 with a draw of 0.55 give 15.5, cut to 15.
    return int(float(mLower) + float(mUpper - mLower) * KedoRandFloat());
}

void MissionUtility::AmbientStinger::OnPlay() {
    SoundQueue* queue = ScriptFeature::mAmbientQueue;
    if (!queue) return;
    auto* delay = new AmbientDelay(DrawWait(), this);
    if (!delay) return;
    queue->Add(delay);
    delay->Release();
}
