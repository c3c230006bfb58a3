// A team whose first member leads and whose other members keep a formation around it: the player's
// squad or a computer-driven formation. In offset mode every member has its own offset from the
// leader (x along the formation's side, z behind it).
#pragma once

#include "engine/core/KedoList.h"
#include "engine/core/KedoVector.h"
#include "game/ai/world/formations/Formation.h"
#include "game/app/Team.h"

class FormationFlockCtrl;

class FormationFlock : public Team {
public:
    KEDO_TYPE(FormationFlock, Team)

    // An unnamed team with the player's squad controller or a computer-driven formation's, handed
    // to the team-controller manager.
    FormationFlock(bool player, Formation kind);
    ~FormationFlock() override;
    const char* GetTypeName() const override { return "<Unknown>"; }

    GameObject* GetLeader() const { return GetMember(0); }
    GameObject* GetFormationLeader() const override { return GetLeader(); }
    FormationFlockCtrl* GetFormationController() const;

    // The offset is kept only in offset mode.
    void AddMemberWithOffset(GameObject* obj, const KedoVector3& offset) override;
    // In offset mode the first offset equal to the member's goes with it; a non-member leaves the
    // offsets as they are and answers false.
    bool RemoveMember(GameEntity* obj) override;
    // A member that joined without an offset has none: (0, 0, 0), and setting it does nothing.
    virtual KedoVector3 GetMemberOffset(int i) const;
    virtual void SetMemberOffset(int i, const KedoVector3& offset);

    bool IsOffsetMode() const { return offsetMode; }
    int GetOffsetCount() const { return offsets.GetCount(); }
    // The offsets in member order, for a walk over all of them.
    const KedoSimList<KedoVector3>& GetOffsets() const { return offsets; }

private:
    KedoSimList<KedoVector3>::KedoListNode* OffsetNode(int i) const;

    KedoSimList<KedoVector3> offsets;
    bool offsetMode;
};
