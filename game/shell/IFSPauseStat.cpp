/*
 * Keeps a single objective group, made on first request and dropped by DisposeObjectives. Pointers
 * to the group must not be kept across that call.
 */
#include "game/shell/IFSPauseStat.h"

namespace {

IFGroup* sObjectiveGroup = nullptr;

} // namespace

void IFSPauseStat::GetTextBoundaries(float& objectiveY, float& objectiveWidth, float& bonusY,
                                     float& bonusWidth) {
    objectiveY = 107.0f;
    objectiveWidth = 575.0f;
    // The bonus texts start at 313: 190 below the objectives' top plus a gap of 16.
    bonusY = 107.0f + 190.0f + 16.0f;
    bonusWidth = 387.0f;
}

IFGroup* IFSPauseStat::GetObjectiveGroup() {
    if (!sObjectiveGroup) {
        sObjectiveGroup = new IFGroup;
        sObjectiveGroup->IFObject::Init("OBJECTIVES", true, 0.0f, 0.0f, 640.0f, 480.0f);
    }
    return sObjectiveGroup;
}

void IFSPauseStat::RemoveObject(IFObject* object) {
    // Does not create the group, so removing before first use does nothing.
    if (sObjectiveGroup) sObjectiveGroup->Remove(object);
}

void IFSPauseStat::DisposeObjectives() {
    if (!sObjectiveGroup) return;
    // The group deletes its children with itself.
    delete sObjectiveGroup;
    // Makes the next GetObjectiveGroup build a new group.
    sObjectiveGroup = nullptr;
}
