// The factory of player controllers, registered in the ControllerLoader as "PlayerController": a
// unit class builds the controller of a unit that a local player drives through it by name, without
// linking the player's code.
#pragma once

#include "game/app/Controller.h"

class PlayerControllerWrapper : public ControllerWrapper {
public:
    static constexpr const char* kName = "PlayerController";

    PlayerControllerWrapper() : ControllerWrapper(kName) {}
    // A player controller for the object's player index, or null for an object no player drives.
    Controller* Build(GameObject* object, const CraftAiParams* ai) override;
};

// The one registered at start-up.
extern PlayerControllerWrapper gPlayerControllerWrapper;

// The same as a plain function, for a unit builder that takes a factory hook: a new controller for
// the player (one reference for the caller), or null for an index below 0.
Controller* BuildPlayerController(GameObject* unit, int playerIndex);
