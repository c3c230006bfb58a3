// The script API's framework calls, handles and queries.
#include "game/missions/utility/MissionUtility.h"
#include "game/missions/utility/NameAudit.h"

#include "engine/core/KedoCRC.h"
#include "game/ai/paths/Path.h"
#include "game/app/Controller.h"
#include "game/app/GameWorlds.h"
#include "game/app/Team.h"
#include "game/missions/ScriptPoints.h"
#include "game/objects/destruction/DestructionData.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/PhysicsManager.h"

#include <cmath>
#include <cstring>

// Static, so it outlives a mission; PreMission sets it back to 1 so that each mission numbers its
// cut-scenes from the same start.
int MissionUtility::sCinematicCount = 1;
bool MissionUtility::gQueueFlag = false;
MissionUtility::GetStatisticsFunction MissionUtility::sGetStatistics = nullptr;
MissionUtility::SetStatisticsFunction MissionUtility::sSetStatistics = nullptr;
MissionUtility::DisableKillsFunction MissionUtility::sDisableKillCount = nullptr;

namespace {

// The counting calls' candidates; shared, so that counting allocates nothing.
KedoObject* gRangeBuffer[MissionUtility::kRangeBuffer];

// Distances use an exact square root: the scripts' thresholds are coarse, and an exact root gives
// the same answer on every machine.
float Distance(const KedoVector3& a, const KedoVector3& b) {
    const KedoVector3 d = a - b;
    return std::sqrt(DotProduct(d, d));
}

// Height is left out: points at (0, 0, 0) and (3, 50, 4) are 5 apart here, while Distance would
// give more than 50.
float HorizontalDistance(const KedoVector3& a, const KedoVector3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The smallest distance from the point to a member of the team.
float NearestMember(const Team* team, const KedoVector3& point) {
    // A missing team, or one without members, leaves this largest float as the answer, so a
    // script's "closer than" test fails instead of passing on a zero.
    float best = MissionUtility::kFarAway;
    if (!team) return best;
    for (int i = 0; i < team->GetMemberCount(); ++i) {
        if (const GameObject* member = team->GetMember(i)) {
            best = std::fmin(best, Distance(member->GetWorldPosition(), point));
        }
    }
    return best;
}

// Measures to the path's points, not to the lines between them: a unit midway between two points
// 100 apart is 50 away, even though it stands on the route.
float NearestPathPoint(const KedoVector3& position, const Path& path) {
    float best = MissionUtility::kFarAway;
    for (int i = 0; i < path.GetPointCount(); ++i) {
        best = std::fmin(best, HorizontalDistance(position, path.GetPoint(i).position));
    }
    return best;
}

// Counts in two steps: the physics manager fills the shared buffer with candidates around the
// centre, then the loop filters them by type, team, class and distance. The buffer holds 128
// candidates before filtering, which also bounds the count, and the next call overwrites it, so
// its contents must not be kept or used across a nested call.
int CountNear(const KedoObject* exclude, const KedoVector3& centre, float radius, int team,
              const char* className) {
    const int n = PhysicsManager::Get()->GetObjectsInRange(exclude, centre, radius, gRangeBuffer,
                                                           MissionUtility::kRangeBuffer);
    // Class names are compared by CRC, computed once before the loop; a null name means any class
    // and skips the comparison.
    const unsigned int classCrc = className ? CalcLowerCRC(className, 0) : 0;
    int count = 0;
    for (int i = 0; i < n; ++i) {
        // The type test must come before the cast, since the range query hands back plain
        // KedoObject pointers.
        if (!gRangeBuffer[i] || !gRangeBuffer[i]->IsTypeID(GameObject::rtti)) continue;
        const auto* candidate = static_cast<const GameObject*>(gRangeBuffer[i]);
        if (candidate == exclude) continue;
        // Team -1 stands for any team, so it cannot be used to count units whose own team is -1.
        if (team != -1 && candidate->GetTeam() != team) continue;
        if (className && (!candidate->GetClass() || candidate->GetClass()->GetNameCRC() != classCrc))
            continue;
        // The range is tested again from the unit's own position, without height and with the edge
        // included: at radius 10 a unit exactly 10 away counts.
        if (HorizontalDistance(centre, candidate->GetWorldPosition()) <= radius) ++count;
    }
    return count;
}

} // namespace

void MissionUtility::MissionFeature::PreMission() {
    sCinematicCount = 1;
}

void MissionUtility::MissionFeature::PostMission() {
    DropCinematic();
}

// Resolves the handle afresh on each call, so callers must test the result and should not keep it
// between turns. An object without physics is treated as no unit, although IsDestroyed still finds
// it.
GameObject* MissionUtility::GetPointer(int handle) {
    if (handle == 0 || !gameSimWorld) return nullptr;
    GameObject* object = gameSimWorld->GetObjectList().FindSequence(unsigned(handle));
    return object && object->GetPhysics() ? object : nullptr;
}

Team* MissionUtility::GetTeamPointer(int team) {
    TeamControllerManager* teams = gameSimWorld ? gameSimWorld->GetTeamControllerManager() : nullptr;
    return teams ? teams->GetTeam(team) : nullptr;
}

Controller* MissionUtility::GetController(const KedoObject* object) {
    KedoUserData* data = object ? object->GetUserData(Controller::kUserDataId) : nullptr;
    return data && data->IsTypeID(Controller::rtti) ? static_cast<Controller*>(data) : nullptr;
}

// Walks the object list and answers the first live object with the label, so among duplicates the
// list order decides. Both outcomes are reported to the name audit.
int MissionUtility::GetHandle(const char* label) {
    if (!gameSimWorld || !label) return 0;
    const unsigned int crc = CalcLowerCRC(label, 0);
    const ObjectList& list = gameSimWorld->GetObjectList();
    for (auto* node = list.GetFirst(); node; node = node->Next()) {
        const GameEntity* object = node->GetValue();
        if (object->IsLive() && object->GetNameCRC() == crc) {
            NameAudit::Ask(NameAudit::kObject, label, true);
            return int(object->GetSeqNo());
        }
    }
    NameAudit::Ask(NameAudit::kObject, label, false);
    return 0;
}

int MissionUtility::GetHandle(const GameObject* object) {
    return object ? int(object->GetSeqNo()) : 0;
}

int MissionUtility::GetPlayerHandle(int player) {
    const GameObject* object = gameSimWorld ? gameSimWorld->GetPlayer(player) : nullptr;
    return GetHandle(object);
}

// Not the opposite of IsAlive: an object still in the list but no longer live is neither destroyed
// nor alive. Team numbers are not considered here, and without a world everything counts as
// destroyed.
bool MissionUtility::IsDestroyed(int handle) {
    return !gameSimWorld || !gameSimWorld->GetObjectList().FindSequence(unsigned(handle));
}

// A unit that resolves decides the answer alone, even when it is dead; only a handle that names no
// unit is tried as a team number.
bool MissionUtility::IsAlive(int handle) {
    if (const GameObject* object = GetPointer(handle)) return object->IsLive();
    return IsFlockAlive(handle);
}

bool MissionUtility::IsFlockAlive(int team) {
    const Team* flock = GetTeamPointer(team);
    if (!flock) return false;
    for (int i = 0; i < flock->GetMemberCount(); ++i) {
        const GameObject* member = flock->GetMember(i);
        if (member && member->IsLive()) return true;
    }
    return false;
}

void MissionUtility::SetTeamNum(int handle, int team) {
    GameObject* object = GetPointer(handle);
    // Only teams 0 to 31 are accepted; any other number leaves the unit on its present team.
    if (object && team >= 0 && team < 32) object->SetTeam(team);
}

int MissionUtility::GetTeamNum(int handle) {
    const GameObject* object = GetPointer(handle);
    return object ? object->GetTeam() : -1;
}

float MissionUtility::GetTime() {
    return gameSimWorld ? gameSimWorld->simTime : 0.0f;
}

float MissionUtility::GetGameClock() {
    uint32_t record[kStatisticsWords] = {};
    float time = 0.0f;
    // The first word of player 0's record holds the bits of a float, so they are copied rather
    // than converted: 0x3F800000 reads as 1.0, where a cast would give 1065353216.
    if (sGetStatistics && sGetStatistics(0, record)) std::memcpy(&time, &record[0], sizeof time);
    return time;
}

Matrix MissionUtility::GetLocation(int handle) {
    Matrix out;
    if (const GameObject* object = GetPointer(handle)) {
        const KedoMatrix m = object->GetWorldMatrix();
        // The flat array runs through the second index first: element 6 is m(1, 2). Convert uses
        // the same mapping, so a location read here and converted back keeps its layout.
        for (int i = 0; i < 16; ++i) out.m[i] = m(i / 4, i % 4);
    }
    return out;
}

Vector MissionUtility::GetPosition(int handle) {
    const GameObject* object = GetPointer(handle);
    if (!object) return {};
    const KedoVector3 p = object->GetWorldPosition();
    return {p.x, p.y, p.z};
}

KedoMatrix MissionUtility::Convert(const Matrix& matrix) {
    KedoMatrix out;
    for (int i = 0; i < 16; ++i) out(i / 4, i % 4) = matrix.m[i];
    return out;
}

// Each argument is tried as a unit first and as a team second, which gives four cases: unit to
// unit, unit to team, team to unit and team to team. A team counts by its nearest member, and
// height is included.
float MissionUtility::GetDistance(int a, int b) {
    const GameObject* objectA = GetPointer(a);
    const GameObject* objectB = GetPointer(b);
    if (objectA && objectB) return Distance(objectA->GetWorldPosition(), objectB->GetWorldPosition());
    if (objectA) return NearestMember(GetTeamPointer(b), objectA->GetWorldPosition());
    const Team* teamA = GetTeamPointer(a);
    if (!teamA) return kFarAway;
    if (objectB) return NearestMember(teamA, objectB->GetWorldPosition());
    const Team* teamB = GetTeamPointer(b);
    float best = kFarAway;
    // The test of teamB sits in the loop condition, so a missing second team runs no turns and
    // leaves kFarAway.
    for (int i = 0; teamB && i < teamA->GetMemberCount(); ++i) {
        if (const GameObject* member = teamA->GetMember(i)) {
            best = std::fmin(best, NearestMember(teamB, member->GetWorldPosition()));
        }
    }
    return best;
}

// Only the first argument may be a team; the second must be a unit, because the part is looked up
// by name inside it.
float MissionUtility::GetDistance(int a, int b, const char* part) {
    const GameObject* objectB = GetPointer(b);
    const auto* node =
        objectB && part ? static_cast<const KedoObject*>(objectB->Find(CalcLowerCRC(part, 0))) : nullptr;
    NameAudit::AskPartOf(objectB, part, node != nullptr);
    if (!node) return kFarAway;
    const KedoVector3 at = node->GetWorldPosition();
    if (const GameObject* objectA = GetPointer(a)) return Distance(objectA->GetWorldPosition(), at);
    return NearestMember(GetTeamPointer(a), at);
}

// Height is ignored here, unlike in the overload that takes a point number: a unit 30 directly
// above a path point is 0 away by this call and 30 by that one.
float MissionUtility::GetDistance(int a, const char* path) {
    const Path* found = ScriptPoints::FindPath(path);
    if (!found) return kFarAway;
    if (const GameObject* object = GetPointer(a)) return NearestPathPoint(object->GetWorldPosition(), *found);
    const Team* team = GetTeamPointer(a);
    float best = kFarAway;
    for (int i = 0; team && i < team->GetMemberCount(); ++i) {
        if (const GameObject* member = team->GetMember(i)) {
            best = std::fmin(best, NearestPathPoint(member->GetWorldPosition(), *found));
        }
    }
    return best;
}

float MissionUtility::GetDistance(int a, const char* path, int n) {
    const PathPoint* point = ScriptPoints::FindPoint(path, n);
    if (!point) return kFarAway;
    if (const GameObject* object = GetPointer(a))
        return Distance(object->GetWorldPosition(), point->position);
    return NearestMember(GetTeamPointer(a), point->position);
}

int MissionUtility::CountUnitsNearPoint(const char* path, int n, float radius, int team,
                                        const char* className) {
    const PathPoint* point = ScriptPoints::FindPoint(path, n);
    // Nothing is excluded around a path point, whereas CountUnitsNearObject leaves out the unit at
    // the centre.
    return point ? CountNear(nullptr, point->position, radius, team, className) : 0;
}

int MissionUtility::CountUnitsNearObject(int handle, float radius, int team, const char* className) {
    const GameObject* object = GetPointer(handle);
    return object ? CountNear(object, object->GetWorldPosition(), radius, team, className) : 0;
}

// One flag serves all scripts and units, so it holds for whatever reads it next until it is set
// again.
void MissionUtility::SetQueueFlag(bool queue) {
    gQueueFlag = queue;
}

bool MissionUtility::GetQueueFlag() {
    return gQueueFlag;
}
