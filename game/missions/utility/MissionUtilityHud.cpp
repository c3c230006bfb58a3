// The script calls of the objectives and texts, the objective markers, the health bars, the radar,
// the player camera, the field of view, the texture overlay and screen wipes.
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoJournal.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoTextureOverlay.h"
#include "game/ai/paths/PathPoint.h"
#include "game/app/EventTrace.h"
#include "game/app/GameWorlds.h"
#include "game/missions/ScriptPoints.h"
#include "game/missions/utility/MissionUtility.h"
#include "game/missions/utility/NameAudit.h"
#include "game/objects/model/GameObject.h"
#include "game/views/GameCamera.h"
#include "game/views/ScreenTrans.h"
#include "game/views/ViewManager.h"
#include "game/views/player/cinematic/ViewCinematic.h"
#include "game/views/player/hud/HealthBarManager.h"
#include "game/views/player/hud/MapRadar.h"
#include "game/views/player/hud/ObjectiveDisplay.h"

#include <map>
#include <string>

namespace {

// Turns script calls about the player's screen into calls on the objective display, health bars,
// radar, cameras and screen transitions. Scripts name things by handle, path point or part name,
// and these are resolved afresh on each call, so a marker is removed by resolving the same name
// again. A name that resolves to nothing makes the marker calls do nothing. Objectives also pass
// through Add and Trace, which share a map of keys by id so that later event lines can repeat the
// key.
constexpr int kNoTeam = -2;
constexpr float kPi = 3.14159265f;

// The named part of a unit, found by its case-folded name.
KedoObject* PieceOf(int handle, const char* piece) {
    GameObject* unit = MissionUtility::GetPointer(handle);
    if (!unit || !piece) return nullptr;
    // The name is folded to lower case before hashing, so "turret_LEFT" finds a part called
    // "Turret_Left".
    auto* part = static_cast<KedoObject*>(unit->Find(CalcLowerCRC(piece, 0)));
    // The audit hears of misses as well as hits, so this comes before the result is returned. A
    // dead handle or null name has already left and is not reported.
    NameAudit::AskPartOf(unit, piece, part != nullptr);
    return part;
}

} // namespace

namespace {

// The keys of the run's objectives by id, for the event lines.
std::map<int, std::string> gObjectiveKeys;

// The display hands out the id. The key is remembered only while the event trace is on, because
// nothing but the trace lines reads the map.
int Add(const char* key, bool bonus) {
    const int id = ObjectiveDisplay::AddObjective(key, bonus);
    if (!EventTrace::IsOn()) return id;
    gObjectiveKeys[id] = key ? key : "";
    EventTrace::Write(bonus ? "bonus" : "objective", "add %d %s", id, key ? key : "");
    return id;
}

// An objective of either kind completed or failed, when it exists.
void Trace(int id, const char* what) {
    if (!EventTrace::IsOn()) return;
    for (const ObjectiveDisplay::ObjectiveText* o : ObjectiveDisplay::GetObjectives()) {
        if (o->id != id) continue;
        // An objective added while the trace was off has no entry, and the lookup then makes an
        // empty one, so the line is still written but with a blank key.
        EventTrace::Write("objective", "%s %d %s", what, id, gObjectiveKeys[id].c_str());
        return;
    }
}

} // namespace

int MissionUtility::AddObjective(const char* key) {
    return Add(key, false);
}

int MissionUtility::AddBonusObjective(const char* key) {
    return Add(key, true);
}

void MissionUtility::ObjectiveComplete(int id) {
    Trace(id, "complete");
    ObjectiveDisplay::ObjectiveComplete(id);
}

// Completion takes the same route as for a main objective, and the id is not checked for being a
// bonus one. The announcement is a separate text shown for 6 seconds.
void MissionUtility::BonusObjectiveComplete(int id, bool announce) {
    Trace(id, "complete");
    ObjectiveDisplay::ObjectiveComplete(id);
    if (announce) ObjectiveDisplay::DisplayText("interface.general.bonuscomplete", 6.0f, -1.0f, false);
}

void MissionUtility::BonusObjectiveFailed(int id) {
    Trace(id, "fail");
    ObjectiveDisplay::ObjectiveFailed(id);
}

// Writes event lines only: the objectives keep their state. Bonus and completed ones are skipped.
// Trace searches the list again for each id but does not alter it, so calling it inside this loop
// is sound.
void MissionUtility::TraceFailAll() {
    for (const ObjectiveDisplay::ObjectiveText* o : ObjectiveDisplay::GetObjectives())
        if (!o->bonus && !o->completed) Trace(o->id, "fail");
}

void MissionUtility::RemoveObjective(int id) {
    ObjectiveDisplay::RemoveObjective(id);
}

void MissionUtility::DisplayText(const char* key, float displayTime, float loopTime) {
    ObjectiveDisplay::DisplayText(key, displayTime, loopTime, false);
}

void MissionUtility::RemoveText() {
    ObjectiveDisplay::RemoveText();
}

void MissionUtility::Objectify(const char* path, int n, const char* label, bool showArrow, bool showOnScreen,
                               float minDistance, float radius) {
    const PathPoint* point = ScriptPoints::FindPoint(path, n);
    if (!point) return;
    // The display takes the distance before the two flags, unlike the script call. Floats and
    // bools convert to each other silently, so a swapped order would still compile.
    ObjectiveDisplay::Objectify(point->position, label, minDistance, showArrow, showOnScreen, radius,
                                kNoTeam);
}

void MissionUtility::Objectify(int handle, const char* label, bool showArrow, bool showOnScreen,
                               float minDistance) {
    if (GameObject* unit = GetPointer(handle))
        ObjectiveDisplay::Objectify(unit, label, minDistance, showArrow, showOnScreen, kNoTeam);
}

void MissionUtility::ObjectifyPiece(int handle, const char* piece, const char* label, bool showArrow,
                                    bool showOnScreen, float minDistance) {
    if (KedoObject* part = PieceOf(handle, piece))
        ObjectiveDisplay::Objectify(part, label, minDistance, showArrow, showOnScreen, kNoTeam);
}

void MissionUtility::RemoveObjectify(const char* path, int n) {
    // A point marker is identified by its position, so the path and number must lead to the same
    // point that was marked.
    if (const PathPoint* point = ScriptPoints::FindPoint(path, n))
        ObjectiveDisplay::RemoveObjecify(point->position);
}

void MissionUtility::RemoveObjectify(int handle) {
    if (GameObject* unit = GetPointer(handle)) ObjectiveDisplay::RemoveObjecify(unit);
}

void MissionUtility::RemoveObjectifyPiece(int handle, const char* piece) {
    if (KedoObject* part = PieceOf(handle, piece)) ObjectiveDisplay::RemoveObjecify(part);
}

void MissionUtility::AddHealthBar(int handle, const char* label, float depth) {
    GameObject* unit = GetPointer(handle);
    if (!unit) return;
    // The bar is entered once for each view, so it shows in whichever views are in use. The depth
    // comes from the script here, while the screen-top form passes a fixed 300.
    for (int view = 0; view < HealthBarManager::kViews; ++view)
        HealthBarManager::AddBar(view, unit, label, false, true, depth);
}

void MissionUtility::AddScreenTopHealthBar(int handle, const char* label) {
    GameObject* unit = GetPointer(handle);
    if (!unit) return;
    for (int view = 0; view < HealthBarManager::kViews; ++view)
        HealthBarManager::AddBar(view, unit, label, true, true, 300.0f);
}

void MissionUtility::RemoveHealthBar(int handle) {
    GameObject* unit = GetPointer(handle);
    for (int view = 0; view < HealthBarManager::kViews; ++view) HealthBarManager::RemoveBar(view, unit);
}

void MissionUtility::SetMapZoom(float range, float time) {
    MapRadar::SetZoom(range, time);
}

void MissionUtility::SetCameraAngle(float angle) {
    // Only camera record 0 is changed. Without that record the value is dropped, not kept for
    // later.
    if (GameCamera* camera = GameCamera::Instance(0)) camera->angle = angle;
}

void MissionUtility::SetCameraDistance(float distance) {
    if (GameCamera* camera = GameCamera::Instance(0)) camera->distance = distance;
}

void MissionUtility::SetCameraOffset(Vector offset) {
    if (GameCamera* camera = GameCamera::Instance(0))
        camera->offset = KedoVector3(offset.x, offset.y, offset.z);
}

// A cut scene takes the shake for itself and leaves the game camera's record untouched. The shake
// time is the hold plus the fade: 4 and 1.5 give 5.5 seconds.
void MissionUtility::ShakeCamera(float hold, float fade, float strength) {
    if (ViewCinematic::GetCinematic())
        ViewCinematic::Shake(hold, fade, strength);
    else if (GameCamera::Instance(0))
        GameCamera::Shake(hold, fade, strength);
}

void MissionUtility::StopCameraShake(float time) {
    // The choice is made anew at this call, so a shake begun in a cut scene is not faded by a call
    // made after the cut scene has ended.
    if (ViewCinematic::GetCinematic())
        ViewCinematic::FadeoutShake(time);
    else if (GameCamera::Instance(0))
        GameCamera::FadeoutShake(time);
}

void MissionUtility::SetFOV(float degrees) {
    // The camera works in radians: 90 degrees becomes 0.5 times pi, about 1.5708.
    const float radians = degrees / 180.0f * kPi;
    KedoCamera* camera = gameVisWorld ? gameVisWorld->GetCurrentCamera() : nullptr;
    // Recorded whether or not there is a camera, with 0 standing for none, so this must come
    // before the camera test.
    KedoValue::Record(camera ? int(gameVisWorld->GetNameCRC()) : 0, KedoValue::kUnchecked);
    // The camera's own near and far planes are handed back to it, so that only the field of view
    // is changed.
    if (camera) camera->SetZoom(radians, camera->GetNearPlane(), camera->GetFarPlane(), camera->GetZoom());
}

void MissionUtility::SetOverlayEnable(bool on) {
    // With no overlay in existence the request is lost, and must be repeated once there is one.
    if (KedoTextureOverlay::m_Instance) KedoTextureOverlay::m_Enabled = on;
}

void MissionUtility::TransOut(float time, char type) {
    // The transition takes the type first and the time second, the reverse of the script call. A
    // char and a float convert silently, so the compiler would not catch a mix-up.
    ScreenTrans::TransOut(type, time);
}

void MissionUtility::TransIn(float time, char type) {
    ScreenTrans::TransIn(type, time);
}
