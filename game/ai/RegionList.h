// A watch on one region for mission scripts: once per step it finds the AI- and player-driven units
// that have newly entered the region and offers them as new members until the next step.
//
// What a list needs of the units lives above this library and is registered (sUnits): the units
// near a point with their handles and positions, whether a handle still names an object, and a
// unit's team.
#pragma once

#include "engine/core/KedoList.h"
#include "engine/core/KedoTree.h"
#include "engine/core/KedoUnknown.h"
#include "engine/core/KedoVector.h"

class RegionList : public KedoUnknown {
public:
    KEDO_TYPE(RegionList, KedoUnknown)

    // Steps after which members whose objects are gone are purged (every 102nd step).
    static constexpr int kPurgeSteps = 100;
    static constexpr int kMaxObjects = 100;

    struct Unit {
        int handle;
        KedoVector3 position;
    };
    struct Units {
        // Up to max AI- or player-driven units within range of the point, leaving out those a local
        // player drives (excludePlayers) and AI units in a group (excludeGrouped); their number.
        int (*near)(const KedoVector3& point, float range, bool excludePlayers, bool excludeGrouped,
                    Unit* out, int max) = nullptr;
        bool (*exists)(int handle) = nullptr;
        // The unit's team; -1 when the handle names nothing.
        int (*team)(int handle) = nullptr;
    };
    static Units sUnits;

    RegionList();
    ~RegionList() override;

    // Starts watching the region of that name id, with empty collections.
    void Watch(unsigned int regionId, bool excludePlayers, bool excludeGrouped);
    void Update();
    int GetNewMemberCount() const { return mNewMembers.GetCount(); }
    // The handle at position i (from 0) of the new members; 0 past the end.
    int GetNewMember(int i) const;
    bool IsMember(int handle) const { return mMembers.Find(handle) != nullptr; }
    // Take units out of this step's new members; they stay members and are not offered again.
    void ExcludeObject(int handle);
    void ExcludeTeam(int team);
    void Release();
    unsigned int GetRegionId() const { return mRegion; }

private:
    void AddNewMember(int handle);
    void Withhold(KedoSimList<int>::KedoListNode* node);

    KedoSimTree<int, int> mMembers;
    KedoSimList<int> mNewMembers;
    unsigned int mRegion = 0;
    int mCounter = 0;
    bool mExcludePlayers = false;
    bool mExcludeGrouped = false;
};
