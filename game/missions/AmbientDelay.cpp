/*
 * Takes a reference to its stinger for as long as it lives and, when played, adds the stinger to
 * the ambient queue if both exist.
 */
#include "game/missions/AmbientDelay.h"

#include "game/missions/AmbientStinger.h"
#include "game/missions/ScriptFeature.h"

MissionUtility::AmbientDelay::AmbientDelay(int count, AmbientStinger* stinger)
    : Delay(count), mStinger(stinger) {
    if (mStinger) mStinger->AddRef();
}

MissionUtility::AmbientDelay::~AmbientDelay() {
    if (mStinger) mStinger->Release();
}

void MissionUtility::AmbientDelay::Play() {
    if (mStinger && ScriptFeature::mAmbientQueue) ScriptFeature::mAmbientQueue->Add(mStinger);
}
