/*
 * Ties a key node to a game object by name CRC, retrying the lookup from the getters until it
 * succeeds and then keeping that object.
 */
#include "game/views/player/cinematic/CinTarget.h"

#include "engine/core/KedoMatrix.h"
#include "game/app/GameWorlds.h"
#include "game/objects/model/GameObject.h"

CinTarget::CinTarget(unsigned int targetCRC_, const KedoVector3& offset_, float travel_, unsigned int id_,
                     float hold_)
    : CinInfo(offset_, travel_, hold_, id_), targetCRC(targetCRC_) {
    Resolve();
}

CinTarget::~CinTarget() {
    if (target) target->Release();
    target = nullptr;
}

void CinTarget::Resolve() {
    // Once found, the object is kept, so the single AddRef below is matched by the single Release
    // in the destructor.
    if (target || !gameSimWorld) return;
    GameObject* found = gameSimWorld->GetObjectList().FindNameCRC(targetCRC);
    // The player's own unit may be missing from the registry under its name; the slot knows it.
    if (!found) {
        GameObject* player = gameSimWorld->GetPlayer(0);
        if (player && player->GetNameCRC() == targetCRC) found = player;
    }
    if (!found) return;
    found->AddRef();
    target = found;
}

GameObject* CinTarget::GetTarget() {
    Resolve();
    return target;
}

// May resolve the target as a side effect, which also changes what Track reports afterwards.
KedoVector3 CinTarget::GetPosition() {
    Resolve();
    if (!target) return KedoVector3(0.0f, 0.0f, 0.0f);
    const KedoMatrix m(target->GetRotation(), target->GetPosition());
    return KedoVector3(m.position.x, m.position.y, m.position.z);
}
