// The object side of the game camera: one physics tick of a player's record for the unit the player
// drives (controls and camera toggle, look offsets, first-person, zoomed and chase modes, the
// camera areas and the collision crop of the range), then the follow step. Registered into the
// record by the player views, which live above the object model.
#pragma once

#include "engine/core/KedoMatrix.h"

class GameCamera;
class GameObject;

class GameCameraFollow {
public:
    // One tick of the record for the unit.
    static void Update(GameCamera& camera, GameObject* unit, float dt);
    // Derives the targets from a target matrix, blends the camera areas in and crops the range.
    static void SetTargetMatrix(GameCamera& camera, const KedoMatrix& target, GameObject* unit);
    // Shortens the target range so that the camera does not sit behind a wall: four rays from the
    // corners of a small box around the aim point, backward along the view.
    static void CheckAngles(GameCamera& camera, GameObject* unit);
};
