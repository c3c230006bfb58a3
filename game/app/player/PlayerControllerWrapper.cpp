/*
 * Makes player controllers along two paths that end in one plain function, so a null unit or a
 * player index below 0 gives null on both.
 */
#include "game/app/player/PlayerControllerWrapper.h"

#include "game/app/player/PlayerController.h"
#include "game/objects/model/GameObject.h"

PlayerControllerWrapper gPlayerControllerWrapper;

Controller* BuildPlayerController(GameObject* unit, int playerIndex) {
    if (!unit || playerIndex < 0) return nullptr;
    return new (true) PlayerController(unit, playerIndex);
}

Controller* PlayerControllerWrapper::Build(GameObject* object, const CraftAiParams*) {
    return object ? BuildPlayerController(object, object->GetPlayerIndex()) : nullptr;
}
