// The base of the formation controllers: the flock's kind, the spacing and the slot each member
// steers to, rebuilt by every slot computation of the flock's follow task.
#pragma once

#include "engine/core/KedoVector.h"
#include "game/ai/world/formations/Formation.h"
#include "game/app/Team.h"

#include <vector>

class FormationFlock;

class FormationFlockCtrl : public TeamController {
public:
    KEDO_TYPE(FormationFlockCtrl, TeamController)

    FormationFlockCtrl(Team* team, Formation kind);
    ~FormationFlockCtrl() override;
    const char* GetTypeName() const override { return "<Unknown>"; }

    // Tells every member but the leader to wait and drops every queued order.
    void Kill() override;
    // How far a follower may stray from its slot before the flock counts it out of formation.
    virtual float GetOutOfFormationSeparation() const = 0;

    // 6 x the factor x the leader's visual radius.
    float GetFormationSeparation() const;
    void SetFormationSeparationFactor(float factor) { separationFactor = factor; }
    float GetFormationSeparationFactor() const { return separationFactor; }
    // The slot last stored for the member; a member without one is at its slot already (its own
    // position), and no object answers (0, 0, 0).
    KedoVector3 GetMemberPosition(const GameObject* member) const;
    bool HasMemberPosition(const GameObject* member) const;
    void ClearMemberPositions() { positions.clear(); }
    // A member already stored keeps its first slot.
    void StoreMemberPosition(const GameObject* member, const KedoVector3& slot);

    Formation GetFormation() const { return formation; }
    int GetRowWidth() const { return rowWidth; }
    FormationFlock* GetFormationFlock() const;
    GameObject* GetLeader() const;

    // The slot of member i of a formation: a distance a along the side vector and b behind the
    // leader, for spacings sx across and sz behind (offsets are used as they are). False for the
    // kinds that have no slots.
    static bool SlotOffset(Formation kind, int i, int rowWidth, float sx, float sz, const KedoVector3& offset,
                           float& a, float& b);

protected:
    Formation formation;
    float separationFactor = 1.0f;
    int rowWidth = 4;
    // Stored slots by member. A flock has few members and they are all rebuilt every slot
    // computation, so a plain list keeps its room from one to the next and is searched in order.
    struct Slot {
        const GameObject* member;
        KedoVector3 position;
    };
    std::vector<Slot> positions;

private:
    const Slot* FindSlot(const GameObject* member) const {
        for (const Slot& s : positions)
            if (s.member == member) return &s;
        return nullptr;
    }
};
