/*
 * Tracks which units have entered one region, using two collections: the members already known and
 * the new members of the current step. Update first turns the last step's new members into
 * members, then asks sUnits.near for units around each chained shape and offers those that Inside
 * confirms. Leaving the region does not end membership, so a unit that walks out and back is not
 * offered again.
 */
#include "game/ai/RegionList.h"

#include "game/ai/Region.h"

KEDO_TYPE_DEFINE(RegionList);

RegionList::Units RegionList::sUnits;

RegionList::RegionList() = default;

RegionList::~RegionList() {
    Release();
}

void RegionList::Watch(unsigned int regionId, bool excludePlayers, bool excludeGrouped) {
    Release();
    mRegion = regionId;
    mExcludePlayers = excludePlayers;
    mExcludeGrouped = excludeGrouped;
    mCounter = 0;
}

int RegionList::GetNewMember(int i) const {
    auto* n = mNewMembers.GetFirst();
    while (n && i-- > 0) n = n->GetNext();
    return n && i < 0 ? n->GetValue() : 0;
}

void RegionList::AddNewMember(int handle) {
    // Two chained shapes may both hold a unit: it is offered once.
    for (auto* n = mNewMembers.GetFirst(); n; n = n->GetNext())
        if (n->GetValue() == handle) return;
    mNewMembers.Append(handle);
}

void RegionList::Update() {
    // The counter is compared before it is incremented: step 102 sees 101 and purges, then
    // counting restarts from 0.
    if (mCounter++ > kPurgeSteps) {
        for (auto* n = mMembers.GetFirst(); n;) {
            // Fetched first, since the current node may be removed.
            auto* following = n->Next();
            if (!sUnits.exists || !sUnits.exists(n->GetKey())) mMembers.Remove(n);
            n = following;
        }
        mCounter = 0;
    }
    // This must come before the search below, or last step's units would be offered again.
    for (auto* n = mNewMembers.GetFirst(); n; n = n->GetNext())
        if (!mMembers.Find(n->GetValue())) mMembers.Insert(n->GetValue(), n->GetValue());
    mNewMembers.RemoveAll();

    // Looked up afresh each step, so the region may appear after the watch began and no pointer
    // outlives it.
    Region* region = mRegion ? Region::GetRegion(mRegion) : nullptr;
    if (!region || !sUnits.near) return;
    for (const Region* shape = region; shape; shape = shape->next) {
        float range = shape->size.x;
        if (shape->size.y > range) range = shape->size.y;
        if (shape->size.z > range) range = shape->size.z;
        Unit units[kMaxObjects];
        const int n = sUnits.near(shape->centre, range, mExcludePlayers, mExcludeGrouped, units, kMaxObjects);
        for (int i = 0; i < n && i < kMaxObjects; ++i) {
            if (mMembers.Find(units[i].handle)) continue;
            if (shape->Inside(units[i].position)) AddNewMember(units[i].handle);
        }
    }
}

void RegionList::Withhold(KedoSimList<int>::KedoListNode* node) {
    // Kept as a member, so that it is not offered again in later steps.
    const int handle = node->GetValue();
    if (!mMembers.Find(handle)) mMembers.Insert(handle, handle);
    mNewMembers.Remove(node);
}

void RegionList::ExcludeObject(int handle) {
    for (auto* n = mNewMembers.GetFirst(); n;) {
        auto* following = n->GetNext();
        if (n->GetValue() == handle) Withhold(n);
        n = following;
    }
}

void RegionList::ExcludeTeam(int team) {
    for (auto* n = mNewMembers.GetFirst(); n;) {
        auto* following = n->GetNext();
        if (sUnits.team && sUnits.team(n->GetValue()) == team) Withhold(n);
        n = following;
    }
}

// Empties the watch and drops no reference; with region id 0, Update finds nothing until Watch is
// called again.
void RegionList::Release() {
    mMembers.RemoveAll();
    mNewMembers.RemoveAll();
    mRegion = 0;
}
