// The script calls for cut-scenes.
#include "game/ai/paths/PathList.h"
#include "game/app/GameWorlds.h"
#include "game/missions/utility/MissionUtility.h"
#include "game/objects/model/GameObject.h"
#include "game/views/player/cinematic/Cinematic.h"
#include "game/views/player/cinematic/ViewCinematic.h"

Cinematic* MissionUtility::sCinematic = nullptr;

namespace {

Path* FindPath(const char* name) {
    return gameSimWorld && name ? gameSimWorld->GetPathList().Find(name) : nullptr;
}

KedoVector3 Offset(const Vector& v) {
    return KedoVector3(v.x, v.y, v.z);
}

} // namespace

void MissionUtility::DropCinematic() {
    Cinematic* old = sCinematic;
    sCinematic = nullptr;
    if (old) old->Release();
}

int MissionUtility::CreateCin() {
    DropCinematic();
    sCinematic = new Cinematic;
    return sCinematicCount++;
}

int MissionUtility::RunCin(const char* name, bool disableInputs, bool skippable) {
    const int id = CreateCin();
    sCinematic->Initialize(name);
    sCinematic->Run(disableInputs);
    ViewCinematic::SetInteruptableFlag(skippable);
    return id;
}

void MissionUtility::RunCin(int, bool disableInputs, bool skippable) {
    if (!sCinematic) return;
    sCinematic->Run(disableInputs);
    ViewCinematic::SetInteruptableFlag(skippable);
}

void MissionUtility::AddCameraShot(int, Target from, Target to, float time, int shot) {
    GameObject* camera = GetPointer(from.handle);
    GameObject* focus = GetPointer(to.handle);
    // A shot on a unit that is gone is left out rather than aimed at the world's origin.
    if (!sCinematic || !camera || !focus) return;
    sCinematic->AddCameraShot(camera->GetNameCRC(), Offset(from.offset), focus->GetNameCRC(),
                              Offset(to.offset), time, shot);
}

void MissionUtility::AddCameraShot(int, const char* path, Target to, int shot) {
    GameObject* focus = GetPointer(to.handle);
    if (!sCinematic || !focus) return;
    sCinematic->AddCameraShot(FindPath(path), focus->GetNameCRC(), Offset(to.offset), shot);
}

void MissionUtility::AddCameraShot(int, const char* cameraPath, const char* targetPath, int shot) {
    if (!sCinematic) return;
    sCinematic->AddCameraShot(FindPath(cameraPath), FindPath(targetPath), shot, 0, 0);
}

void MissionUtility::StopCin(int) {
    if (sCinematic) sCinematic->Stop();
}

bool MissionUtility::IsCinRunning(int id) {
    return sCinematic && id == sCinematicCount - 1 && sCinematic->IsRunning();
}

int MissionUtility::GetCinId(int id) {
    if (!sCinematic || id != sCinematicCount - 1) return -1;
    return sCinematic->GetId();
}
