/*
 * Builds a PlayerController bound to the object's player index, or returns null for no object or a
 * negative index.
 */
#include "game/app/PlayerControllerWrapper.h"

#include "game/app/PlayerController.h"
#include "game/objects/GameObject.h"

PlayerControllerWrapper gPlayerControllerWrapper;

Controller* PlayerControllerWrapper::Build(GameObject* object, CraftClass*) {
    if (!object || object->GetPlayerIndex() < 0) return nullptr;
    return new (true) PlayerController(object, object->GetPlayerIndex());
}
