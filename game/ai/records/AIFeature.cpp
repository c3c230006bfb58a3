/*
 * Registers PostLoad under kHookKey, so the post-load pass restores the standard alliances.
 */
#include "game/ai/records/AIFeature.h"

#include "game/app/GameFeature.h"
#include "game/objects/model/ObjectAffiliation.h"

void AIFeature::Install() {
    GameFeature::PostLoadAdd(kHookKey, PostLoad);
}

void AIFeature::PostLoad() {
    gResetAlliances();
}
