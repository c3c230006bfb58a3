// The script API's region, alliance, pick-up and utility calls: each forwards to one service.
#include "game/missions/utility/MissionUtility.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoRand.h"
#include "game/ai/Region.h"
#include "game/ai/RegionList.h"
#include "game/ai/RegionLists.h"
#include "game/ai/paths/PathPoint.h"
#include "game/app/Team.h"
#include "game/missions/ScriptFeature.h"
#include "game/missions/ScriptPoints.h"
#include "game/missions/TurnAroundRegionManager.h"
#include "game/multiplayer/PowerupManager.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/ObjectAffiliation.h"
#include "game/views/player/hud/ObjectiveDisplay.h"
#include "host/os/OS.h"
#include "platform/sound/SoundQueue.h"

#include <cmath>
#include <cstdint>

namespace {

// The pick-up kinds the script API places.
constexpr PowerupType kHealthBox = PowerupType(0);
constexpr PowerupType kAmmoBox = PowerupType(2);
constexpr PowerupType kFlyerHealthBox = PowerupType(9);
constexpr PowerupType kFlyerAmmoBox = PowerupType(10);
constexpr PowerupType kMiniHealthBox = PowerupType(15);
// The moving multiplayer pick-ups by kind 1 to 5; other kinds take the first.
constexpr PowerupType kMovingKinds[5] = {PowerupType(3), PowerupType(11), PowerupType(12), PowerupType(13),
                                         PowerupType(14)};

// Places a box that stays at point n of the path, since no path is handed to Add. The result is 0
// when the point is not found, so scripts can test it.
unsigned int AddBox(PowerupType type, const char* path, int n, float respawn) {
    const PathPoint* point = ScriptPoints::FindPoint(path, n);
    return point ? PowerupManager::Add(type, point->position, respawn, nullptr, 1.0f) : 0;
}

// The ambience ends with the mission; the voice queue plays on.
void EndAmbience() {
    ScriptFeature::ClearAmbientStreams();
    // The queue may not have been made, in which case only the streams need clearing.
    if (ScriptFeature::mAmbientQueue) ScriptFeature::mAmbientQueue->Flush();
}

// The mask is replaced and not added to. A region made a pick-up region and then a drop-off region
// ends with mask 4, not 6.
void SetRegionType(const char* name, unsigned int mask) {
    if (Region* region = name ? ScriptPoints::FindRegion(name) : nullptr) region->typeMask = mask;
}

// A negative index means the region was not added, so there is nothing to attach points to. Null
// paths are skipped wherever they stand in the list, and of each path only its first point is
// used.
void AddInterestPoints(int index, const char* const (&paths)[5]) {
    if (index < 0) return;
    for (const char* path : paths)
        if (const PathPoint* point = path ? ScriptPoints::FindPoint(path, 0) : nullptr)
            TurnAroundRegionManager::AddInterestPoint(index, point->position);
}

} // namespace

void MissionUtility::AddTurnAroundRegion(const char* region, const char* p1, const char* p2, const char* p3,
                                         const char* p4, const char* p5) {
    // A null or unknown region name ends the call before anything is added.
    Region* found = region ? ScriptPoints::FindRegion(region) : nullptr;
    if (found) AddInterestPoints(TurnAroundRegionManager::AddRegion(found), {p1, p2, p3, p4, p5});
}

void MissionUtility::AddPitchRegion(const char* region, const char* p1, const char* p2, const char* p3,
                                    const char* p4, const char* p5) {
    Region* found = region ? ScriptPoints::FindRegion(region) : nullptr;
    if (found) AddInterestPoints(TurnAroundRegionManager::AddPitchRegion(found), {p1, p2, p3, p4, p5});
}

void MissionUtility::RemoveTurnAroundRegion(const char* region) {
    TurnAroundRegionManager::RemoveRegion(region);
}

void MissionUtility::SetTurnAroundMessage(const char* text, const char* sound) {
    TurnAroundRegionManager::SetMessage(text, sound);
}

// The handle is tried as a unit and then as a team. A team counts as inside as soon as one member
// is, and an empty team never does.
bool MissionUtility::IsInsideRegion(int handle, const char* name) {
    const Region* region = name ? ScriptPoints::FindRegion(name) : nullptr;
    if (!region) return false;
    if (const GameObject* unit = GetPointer(handle)) return region->Inside(unit->GetWorldPosition());
    const Team* team = GetTeamPointer(handle);
    if (!team) return false;
    for (int i = 0; i < team->GetMemberCount(); ++i) {
        const GameObject* member = team->GetMember(i);
        // A member slot can be null and is then passed over.
        if (member && region->Inside(member->GetWorldPosition())) return true;
    }
    return false;
}

int MissionUtility::CreateRegionList(const char* region, bool excludePlayers, bool excludeGrouped) {
    ScriptPoints::FindRegion(region);
    return RegionLists::CreateRegionList(region, excludePlayers, excludeGrouped);
}

void MissionUtility::DestroyRegionList(int id) {
    RegionLists::DestroyRegionList(id);
}

// -1 means there is no such list, which keeps it apart from 0, a list without new members.
int MissionUtility::GetRegionNewMemberCount(int id) {
    const RegionList* list = RegionLists::GetRegionList(id);
    return list ? list->GetNewMemberCount() : -1;
}

// -1 stands for a missing list here as well. The index is passed on unchecked, so callers should
// keep it below GetRegionNewMemberCount.
int MissionUtility::GetRegionNewMember(int id, int i) {
    const RegionList* list = RegionLists::GetRegionList(id);
    return list ? list->GetNewMember(i) : -1;
}

void MissionUtility::ExcludeObject(int id, int handle) {
    if (RegionList* list = RegionLists::GetRegionList(id)) list->ExcludeObject(handle);
}

void MissionUtility::ExcludeTeam(int id, int team) {
    if (RegionList* list = RegionLists::GetRegionList(id)) list->ExcludeTeam(team);
}

void MissionUtility::CreatePickUpRegion(const char* region) {
    // The type is one bit of the region's mask, 2 here and 4 for drop-off.
    SetRegionType(region, 2);
}

void MissionUtility::CreateDropOffRegion(const char* region) {
    SetRegionType(region, 4);
}

void MissionUtility::SetAlliance(int a, int b) {
    gSetAlliance(a, b);
}

void MissionUtility::SetEnemies(int a, int b) {
    gSetEnemies(a, b);
}

void MissionUtility::SetNeutral(int a, int b) {
    gSetNeutral(a, b);
}

void MissionUtility::SetAllianceOneWay(int a, int b) {
    gSetAllianceOneWay(a, b);
}

void MissionUtility::SetEnemiesOneWay(int a, int b) {
    gSetEnemiesOneWay(a, b);
}

void MissionUtility::SetNeutralOneWay(int a, int b) {
    gSetNeutralOneWay(a, b);
}

unsigned int MissionUtility::AddHealthBox(const char* path, int n, float respawn) {
    return AddBox(kHealthBox, path, n, respawn);
}

unsigned int MissionUtility::AddAmmoBox(const char* path, int n, float respawn) {
    return AddBox(kAmmoBox, path, n, respawn);
}

unsigned int MissionUtility::AddFlyerHealthBox(const char* path, int n, float respawn) {
    return AddBox(kFlyerHealthBox, path, n, respawn);
}

unsigned int MissionUtility::AddFlyerAmmoBox(const char* path, int n, float respawn) {
    return AddBox(kFlyerAmmoBox, path, n, respawn);
}

unsigned int MissionUtility::AddMiniHealthBox(const char* path, int n, float respawn) {
    return AddBox(kMiniHealthBox, path, n, respawn);
}

// The place comes from the unit itself and not from a path point. A handle that names no unit
// gives 0, like a box that could not be placed.
unsigned int MissionUtility::DropHealthBox(int handle) {
    const GameObject* unit = GetPointer(handle);
    return unit ? PowerupManager::Drop(kHealthBox, unit) : 0;
}

unsigned int MissionUtility::DropAmmoBox(int handle) {
    const GameObject* unit = GetPointer(handle);
    return unit ? PowerupManager::Drop(kAmmoBox, unit) : 0;
}

bool MissionUtility::IsPowerupAlive(unsigned int handle) {
    return PowerupManager::IsAlive(handle);
}

// Starts the item at the first point of the path and passes the path itself to Add, which the
// fixed boxes do not. The result is 0 when the path is unknown or has no first point.
int MissionUtility::MPSpawnPointItemOnPath(const char* name, float value, int respawn, int kind) {
    Path* path = ScriptPoints::FindPath(name);
    const PathPoint* first = path ? ScriptPoints::FindPoint(name, 0) : nullptr;
    if (!first) return 0;
    // Kinds count from 1 and the table from 0, so kind 3 takes entry 2, which is PowerupType 12.
    // Kinds such as 0 or 6 fall back to entry 0, PowerupType 3.
    const PowerupType type = kind >= 1 && kind <= 5 ? kMovingKinds[kind - 1] : kMovingKinds[0];
    return int(PowerupManager::Add(type, first->position, float(respawn), path, value));
}

// Both stay null until the program installs them, and the calls below then do everything except
// make the request.
MissionUtility::RequestFunction MissionUtility::sRequestSuccess = nullptr;
MissionUtility::RequestFunction MissionUtility::sRequestFailure = nullptr;

void MissionUtility::MissionSuccess() {
    EndAmbience();
    if (sRequestSuccess) sRequestSuccess();
}

// The request comes last, so code behind it already finds the ambience stopped and the regular
// objectives failed.
void MissionUtility::MissionFailure() {
    EndAmbience();
    TraceFailAll();
    ObjectiveDisplay::FailAllRegularObjectives();
    if (sRequestFailure) sRequestFailure();
}

// Draws a whole number with both ends included. For 1 to 6 the span is 6, so a draw of 0.5 gives 1
// + 3 = 4, and a draw of exactly 1 gives 7, which is held to 6. For -3 to -1 a draw of 0.9 gives
// about -0.3, rounded down to -1 where cutting toward 0 would give 0.
int MissionUtility::GetRandomInt(int lo, int hi) {
    // In single precision as the scripts' ranges were always drawn, but rounded down rather than
    // toward 0, so that a range below 0 never yields a value above it (for lo >= 0 both agree), and
    // held within the range: the generator's draw can reach exactly 1.
    const float r = KedoRandFloat();
    // Worked out in 64 bits, since hi + 1 would overflow an int at its largest value and a wide
    // range can exceed what an int holds.
    const float span = float(int64_t(hi) + 1 - int64_t(lo));
    const double value = std::floor(double(float(lo) + span * r));
    // The bounds are sorted, so that a call with lo above hi still gets a value between the two. A
    // double holds every int exactly, so the clamp also keeps the final cast in range when single
    // precision has rounded a large value past the end.
    const double low = double(lo < hi ? lo : hi);
    const double high = double(lo < hi ? hi : lo);
    return int(std::fmax(low, std::fmin(high, value)));
}

// The draw can reach 1, so hi itself can be returned. With lo above hi the result still lies
// between them.
float MissionUtility::GetRandomFloat(float lo, float hi) {
    return lo + (hi - lo) * KedoRandFloat();
}

// A null name is hashed as an empty string.
int MissionUtility::GetCRC(const char* name) {
    return int(CalcStrCRC(name ? name : "", 0));
}

// Gives the CRC of the unit's class name, which scripts can compare with GetCRC of that name. The
// result is 0 when there is no unit or it has no class.
int MissionUtility::GetODF(int handle) {
    const GameObject* unit = GetPointer(handle);
    const GameObjectClass* cls = unit ? unit->GetClass() : nullptr;
    return cls ? int(cls->GetNameCRC()) : 0;
}

void MissionUtility::PreloadConfig(const char* name) {
    if (name) GameObjectClass::Find(name);
}

void MissionUtility::DebugLog(const char* text) {
    // The text is passed as an argument and not as the format, so a percent sign in it is printed
    // as it stands.
    host::os::Report("%s", text ? text : "");
}
