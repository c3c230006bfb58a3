// Cut-scenes from the mission's descriptions.
#include <cstdio>

#include "engine/core/KedoCRC.h"
#include "game/ai/paths/Path.h"
#include "game/ai/paths/PathList.h"
#include "game/app/GameWorlds.h"
#include "game/views/player/cinematic/CinInfo.h"
#include "game/views/player/cinematic/Cinematic.h"
#include "game/views/player/cinematic/CinematicDescList.h"

// Clears the scene before looking the name up, so an empty or unknown name leaves it without nodes
// and with an end time of 0.
void Cinematic::Initialize(const char* name_) {
    std::snprintf(name, sizeof name, "%s", name_ ? name_ : "");
    speedData.RemoveAll();
    delete position.head;
    delete interest.head;
    position.head = interest.head = nullptr;
    // These may point into the chains just deleted, so they are cleared together with the heads.
    position.current = interest.current = nullptr;
    endTime = elapsed = 0.0f;
    paused = false;
    if (!name_ || !name_[0]) return;
    const CinematicDesc* desc = CinematicDescList::Mission().Find(name_);
    if (!desc) return;
    // Counts every shot, including those that add no nodes, so a node's id is the place of its
    // shot in the description, from 1.
    int id = 1;
    for (const CinematicShotDesc& shot : desc->shots) SetupShot(&shot, id++);
}

void Cinematic::SetupShot(const CinematicShotDesc* shot, int id) {
    if (!shot) return;
    // An object standing still for as long as the other side of the shot moves: a path whose first
    // point is the origin of the offsets and whose second point is the object itself.
    Path* still = new (true) Path(0u, 0u, 0, 0, 0.0f);
    // Travel and hold are both 0, so the still side brings no time of its own to the shot.
    const PathPoint origin(KedoVector3(0.0f, 0.0f, 0.0f), 0.0f, 0u, 0.0f, 0.0f, KedoQuaternion());
    still->Append(origin);
    still->Append(origin);

    const PathList* paths = gameSimWorld ? &gameSimWorld->GetPathList() : nullptr;
    // Gives null for an empty text, an unknown path or a missing world alike.
    auto find = [paths](const char* text) -> Path* { return paths && text[0] ? paths->Find(text) : nullptr; };
    const unsigned int positionCRC = CalcStrCRC(shot->position, 0);
    const unsigned int focusCRC = CalcStrCRC(shot->focus, 0);
    if (shot->positionKind == CinematicShotDesc::kPath) {
        switch (shot->focusKind) {
        case CinematicShotDesc::kPath:
            AddCameraShot(find(shot->position), find(shot->focus), id, 0, 0);
            break;
        case CinematicShotDesc::kTurning:
            AddCameraShot(find(shot->position), id);
            break;
        default: {
            Path* focusPath = find(shot->focusOffsetPath);
            // Only the offset path has a stand-still fallback. A missing position path is passed
            // on as null, and the shot then adds nothing.
            AddCameraShot(find(shot->position), focusPath ? focusPath : still, id, 0, focusCRC);
            break;
        }
        }
    } else if (shot->focusKind == CinematicShotDesc::kPath) {
        Path* cameraPath = find(shot->positionOffsetPath);
        AddCameraShot(cameraPath ? cameraPath : still, find(shot->focus), id, positionCRC, 0);
    } else if (shot->focusKind == CinematicShotDesc::kObject) {
        Path* cameraPath = find(shot->positionOffsetPath);
        Path* focusPath = find(shot->focusOffsetPath);
        if (cameraPath)
            AddCameraShot(cameraPath, focusPath ? focusPath : still, id, positionCRC, focusCRC);
        else if (focusPath)
            AddCameraShot(still, focusPath, id, positionCRC, focusCRC);
    }
    // Given up last, as the calls above may still use it.
    still->Release();
}
