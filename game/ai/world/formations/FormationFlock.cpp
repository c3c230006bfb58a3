/*
 * Ties a team to its formation controller and, in offset mode, keeps a list of offsets beside the
 * member list. The constructor picks the controller and registers the flock with the world, if
 * there is one. Offsets are looked up by member index, so index 0 is the leader's entry.
 */
#include "game/ai/world/formations/FormationFlock.h"

#include "game/ai/world/formations/AIFormationCtrl.h"
#include "game/ai/world/formations/PlayerFormationCtrl.h"
#include "game/app/GameWorlds.h"
#include "game/objects/model/GameObject.h"

KEDO_TYPE_DEFINE(FormationFlock);

FormationFlock::FormationFlock(bool player, Formation kind)
    : Team(nullptr), offsetMode(kind == FORMATION_OFFSETS) {
    FormationFlockCtrl* controller =
        player ? static_cast<FormationFlockCtrl*>(new (true) PlayerFormationCtrl(this, kind))
               : new (true) AIFormationCtrl(this, kind);
    if (controller) {
        AttachUserData(controller); // the flock holds the only reference
        controller->Release();
    }
    if (gameSimWorld) gameSimWorld->TeamControlAdd(this);
}

FormationFlock::~FormationFlock() {
    offsets.RemoveAll();
}

FormationFlockCtrl* FormationFlock::GetFormationController() const {
    // The cast is unchecked and relies on the constructor attaching only controllers derived from
    // FormationFlockCtrl.
    return static_cast<FormationFlockCtrl*>(GetController());
}

void FormationFlock::AddMemberWithOffset(GameObject* obj, const KedoVector3& offset) {
    if (offsetMode && obj) offsets.Append(offset);
    Team::AddMember(obj);
}

bool FormationFlock::RemoveMember(GameEntity* obj) {
    // The index has to be found while the object is still a member, so this comes before the base
    // class removes it. A negative index, for a non-member, skips the offset search.
    const int index = GetMemberIndex(obj);
    if (offsetMode && index >= 0 && index < offsets.GetCount()) {
        const KedoVector3 mine = GetMemberOffset(index);
        for (auto* node = offsets.GetFirst(); node; node = node->GetNext()) {
            const KedoVector3& o = node->GetValue();
            if (o.x == mine.x && o.y == mine.y && o.z == mine.z) {
                offsets.Remove(node);
                break;
            }
        }
    }
    return Team::RemoveMember(obj);
}

// Walks from the head, so a lookup takes i steps. A negative index or one past the end gives null,
// which the getter turns into a zero offset and the setter ignores.
KedoSimList<KedoVector3>::KedoListNode* FormationFlock::OffsetNode(int i) const {
    if (i < 0) return nullptr;
    auto* node = offsets.GetFirst();
    for (; node && i > 0; --i) node = node->GetNext();
    return node;
}

KedoVector3 FormationFlock::GetMemberOffset(int i) const {
    const auto* node = OffsetNode(i);
    return node ? node->GetValue() : KedoVector3(0.0f, 0.0f, 0.0f);
}

void FormationFlock::SetMemberOffset(int i, const KedoVector3& offset) {
    if (auto* node = OffsetNode(i)) node->GetValue() = offset;
}
