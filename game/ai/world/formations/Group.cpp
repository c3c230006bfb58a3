/*
 * Construction gives the team a controller held through its user data, then adds the team to the
 * world's teams, if any.
 */
#include "game/ai/world/formations/Group.h"

#include "game/ai/world/formations/GroupController.h"
#include "game/app/GameWorlds.h"

KEDO_TYPE_DEFINE(Group);

Group::Group(const char* name) : Team(name) {
    auto* controller = new (true) GroupController(this);
    if (controller) {
        AttachUserData(controller); // the group holds the reference
        controller->Release();
    }
    if (gameSimWorld) gameSimWorld->TeamControlAdd(this);
}
