// The script calls for cut-scenes.
#include "game/ai/paths/PathList.h"
#include "game/app/EventTrace.h"
#include "game/app/GameWorlds.h"
#include "game/missions/ScriptPoints.h"
#include "game/missions/utility/MissionUtility.h"
#include "game/missions/utility/NameAudit.h"
#include "game/objects/model/GameObject.h"
#include "game/views/player/cinematic/Cinematic.h"
#include "game/views/player/cinematic/ViewCinematic.h"

#include <cstdio>

// The one cut-scene the script calls act on, null until CreateCin. Its id isn't stored with it:
// CreateCin hands out the counter and then raises it, so the current id is sCinematicCount - 1.
Cinematic* MissionUtility::sCinematic = nullptr;

namespace {

Path* FindPath(const char* name) {
    return ScriptPoints::FindPath(name);
}

KedoVector3 Offset(const Vector& v) {
    return KedoVector3(v.x, v.y, v.z);
}

// The cut-scene the event lines follow: its id, name ("-" for one the script built), the shot last
// reported and whether its end is still to be reported.
struct Traced {
    int id = -1;
    char name[Cinematic::kNameChars + 1] = "-";
    // Zero means no shot reported yet; TraceCinematic reports only shots above it.
    int shot = 0;
    bool playing = false;
};
Traced gTraced;

// Clearing the flag makes a second call silent, so each start gets at most one end line.
void TraceEnd() {
    if (!gTraced.playing) return;
    gTraced.playing = false;
    EventTrace::Write("cin", "end %d %s", gTraced.id, gTraced.name);
}

// Closes the cut-scene followed before, so that its end line comes ahead of the new start. A name
// longer than the buffer is cut short.
void TraceStart(int id, const char* name) {
    TraceEnd();
    gTraced = Traced{};
    gTraced.id = id;
    std::snprintf(gTraced.name, sizeof gTraced.name, "%s", name && name[0] ? name : "-");
    gTraced.playing = true;
    EventTrace::Write("cin", "start %d %s", id, gTraced.name);
}

} // namespace

// The trace must run while sCinematic still points at the old cut-scene, to catch a last change of
// shot; TraceEnd then closes it if it was still playing. The object is released, not deleted,
// because the view may go on playing it.
void MissionUtility::DropCinematic() {
    TraceCinematic();
    TraceEnd();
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
    // Asked after Initialize, since the answer is whether the name gave the cut-scene any position
    // nodes.
    if (name) NameAudit::Ask(NameAudit::kCin, name, sCinematic->GetPositionHead() != nullptr);
    sCinematic->Run(disableInputs);
    ViewCinematic::SetInteruptableFlag(skippable);
    TraceStart(id, name);
    return id;
}

// The id passed in is ignored: the current cut-scene runs, and the trace gets its real id. It has
// no name here, so the trace shows "-".
void MissionUtility::RunCin(int, bool disableInputs, bool skippable) {
    if (!sCinematic) return;
    sCinematic->Run(disableInputs);
    ViewCinematic::SetInteruptableFlag(skippable);
    TraceStart(sCinematicCount - 1, nullptr);
}

void MissionUtility::AddCameraShot(int, Target from, Target to, float time, int shot) {
    GameObject* camera = GetPointer(from.handle);
    GameObject* focus = GetPointer(to.handle);
    // A shot on a unit that is gone is left out rather than aimed at the world's origin.
    if (!sCinematic || !camera || !focus) return;
    // Units go in by name CRC rather than by pointer, so the handles need to be live only for this
    // call.
    sCinematic->AddCameraShot(camera->GetNameCRC(), Offset(from.offset), focus->GetNameCRC(),
                              Offset(to.offset), time, shot);
}

void MissionUtility::AddCameraShot(int, const char* path, Target to, int shot) {
    GameObject* focus = GetPointer(to.handle);
    if (!sCinematic || !focus) return;
    // An unknown path name is not caught here; the lookup's result goes straight to the cut-scene.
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
    // -1 marks a stale or unknown id, which a script can tell from the 0 of a current cut-scene
    // that shows no shot.
    if (!sCinematic || id != sCinematicCount - 1) return -1;
    return sCinematic->GetId();
}

// Compares the cut-scene with what was last reported, so it has to be called repeatedly while one
// plays; a shot that comes and goes between two calls leaves no line.
void MissionUtility::TraceCinematic() {
    if (!gTraced.playing || !EventTrace::IsOn()) return;
    if (!sCinematic || !sCinematic->IsRunning()) {
        TraceEnd();
        return;
    }
    const int shot = sCinematic->GetId();
    if (shot > 0 && shot != gTraced.shot) {
        gTraced.shot = shot;
        EventTrace::Write("cin", "shot %d %d", gTraced.id, shot);
    }
}
