/*
 * Turns shots into two chains of key nodes, camera places and look-at points, and plays them
 * against a clock. The shot functions append nodes and file a path's speed data under its first
 * node. Run builds the curves for the first run of each chain and has to come before Update can
 * pose the camera. Update advances the clocks, steps a chain when its node is over, turns time
 * into distance, distance into a curve key and the key into a point, then writes the camera. Stop
 * clears the current nodes but keeps the chains, so Run can start again.
 */
#include "game/views/player/cinematic/Cinematic.h"

#include <cmath>
#include <cstdio>

#include "engine/core/KedoAllocator.h"
#include "engine/core/KedoMatrix.h"
#include "engine/render/KedoCamera.h"
#include "game/ai/paths/Path.h"
#include "game/app/GameFeature.h"
#include "game/objects/model/GameObject.h"
#include "game/shell/ShellState.h"
#include "game/views/ScreenTrans.h"
#include "game/views/ViewManager.h"
#include "game/views/player/PlayerViews.h"
#include "game/views/player/cinematic/CinInfo.h"
#include "game/views/player/cinematic/CinPosition.h"
#include "game/views/player/cinematic/CinTarget.h"
#include "game/views/player/cinematic/ViewCinematic.h"
#include "host/os/OS.h"

namespace {

// Travel times and durations below this count as none: such a node is a cut, not a move.
constexpr float kTiny = 0.0001f;
// A debug view that, like the cinematic view, lets a playing scene move the camera.
constexpr int kViewCinematicDebug = 9;

KedoAllocator* VectorPoints() {
    return KedoAllocator::GetVisAllocator(64, int(sizeof(KedoVectorCurve::KedoListNode)));
}
KedoAllocator* FloatPoints() {
    return KedoAllocator::GetVisAllocator(64, int(sizeof(KedoFloatCurve::KedoListNode)));
}

KedoMatrix CameraMatrix(const KedoCamera* camera) {
    if (!camera) return KedoMatrix();
    return KedoMatrix(camera->GetRotation(), camera->GetPosition());
}

KedoVector3 Xyz(const KedoVector4& v) {
    return KedoVector3(v.x, v.y, v.z);
}

float Length(const KedoVector3& v) {
    return std::sqrt(DotProduct(v, v));
}

// The start and end speeds of a speed run's distance segment, by speed kind.
void ProfileSpeeds(int type, float distance, float time, float& start, float& end) {
    // The mean speed scales each profile. With distance 10 and time 4 it is 2.5, so kind 2 starts
    // at rest and ends at 6.25, while kind 3 does the reverse. A zero time gives speed 0 instead
    // of a division by zero.
    const float mean = time > 0.0f ? distance / time : 0.0f;
    switch (type) {
    case 1:
        start = end = mean;
        break;
    case 2:
        start = 0.0f, end = 2.5f * mean;
        break;
    case 3:
        start = 2.5f * mean, end = 0.0f;
        break;
    case 4:
        start = end = 0.0f;
        break;
    case 5:
        start = end = 2.5f * mean;
        break;
    default:
        break;
    }
}

// Kinds 0 and 6 are left out: they have no speed profile and read their distance from the distance
// curve instead.
bool IsSpeedRun(int type) {
    return type >= 1 && type <= 5;
}

// A fixed point carries the break flag, which GetVelocityCurve later reads to bring the motion to
// rest there.
void AppendFloat(KedoFloatCurve& curve, float u, float value, bool fixed) {
    KedoSplinePoint<float> p;
    p.u = u;
    p.value = value;
    p.breakFlag = fixed ? 1 : 0;
    curve.Append(p);
}

} // namespace

Cinematic::Track::Track() : curve(VectorPoints()), arcCurve(FloatPoints()), distanceCurve(FloatPoints()) {}

Cinematic::Cinematic() = default;

Cinematic::~Cinematic() {
    // Deleting a head frees its whole chain, so the nodes in between must not be deleted
    // elsewhere.
    delete position.head;
    delete interest.head;
}

int Cinematic::Release() {
    const int left = refCount > 0 ? --refCount : 0;
    // The object may be gone after this, so only the local count is returned.
    if (left == 0) delete this;
    return left;
}

const PathSpeedData* Cinematic::FindSpeedData(const CinInfo* node) const {
    auto* found = speedData.Find(node);
    return found ? &found->GetValue() : nullptr;
}

void Cinematic::Append(Track& track, CinInfo* node) {
    if (track.head)
        track.head->SetNext(node);
    else
        track.head = node;
}

// The data is found again by the node's address, so it goes under the first node of the run. A
// path that made no nodes passes null and files nothing.
void Cinematic::AddSpeedData(CinInfo* first, const PathSpeedData& data) {
    if (first) speedData.Insert(data, first);
}

void Cinematic::AddCameraShot(unsigned int cameraCRC, const KedoVector3& cameraPoint, unsigned int focusCRC,
                              const KedoVector3& focusPoint, float time, int id) {
    const KedoVector3 zero(0.0f, 0.0f, 0.0f);
    const unsigned int shot = unsigned(id);
    // The whole shot time is travel and the hold is 0, so the camera keeps moving until the next
    // shot begins. Both chains get the same time and stay in step.
    Append(position, cameraCRC
                         ? static_cast<CinInfo*>(new CinTarget(cameraCRC, cameraPoint, time, shot, 0.0f))
                         : new CinPosition(cameraPoint, time, shot, 0.0f, zero));
    Append(interest, focusCRC ? static_cast<CinInfo*>(new CinTarget(focusCRC, focusPoint, time, shot, 0.0f))
                              : new CinPosition(focusPoint, time, shot, 0.0f, zero));
}

CinInfo* Cinematic::AddPathNodes(Track& track, const Path* path, int from, unsigned int crc, int id,
                                 float& total, CinInfo** lastNode) {
    const KedoVector3 zero(0.0f, 0.0f, 0.0f);
    const bool timedByPoints = path->speedType == 0;
    // Used only for nodes on an object: a first point at (10, 0, 0) and a second at (13, 0, 0)
    // give the second node the offset (3, 0, 0).
    const KedoVector3 origin = path->GetPointCount() > 0 ? path->GetPoint(0).position : zero;
    float sum = 0.0f;
    CinInfo* first = nullptr;
    CinInfo* last = nullptr;
    for (int i = from; i < path->GetPointCount(); ++i) {
        const PathPoint& point = path->GetPoint(i);
        // With a speed kind the run is timed as a whole, so its nodes carry no travel time of
        // their own.
        const float travel = timedByPoints ? point.travel : 0.0f;
        sum += point.travel + point.hold;
        CinInfo* node = crc ? static_cast<CinInfo*>(new CinTarget(crc, point.position - origin, travel,
                                                                  unsigned(id), point.hold))
                            : new CinPosition(point.position, travel, unsigned(id), point.hold, zero);
        Append(track, node);
        if (!first) first = node;
        last = node;
    }
    // Points with 2 + 1 and 3 + 0 seconds add up to 6 when the path is timed by its points;
    // otherwise the path's speed value replaces the sum.
    total = timedByPoints ? sum : path->speedValue;
    if (lastNode) *lastNode = last;
    // Distance and last key start at 0 because they are known only once the run's curve exists;
    // GetVelocityCurve fills them in.
    if (first) AddSpeedData(first, PathSpeedData{path->speedType, last, total, 0.0f, 0.0f});
    return first;
}

void Cinematic::AddCameraShot(Path* path, unsigned int focusCRC, const KedoVector3& focusPoint, int id) {
    if (!path) return;
    float total = 0.0f;
    AddPathNodes(position, path, 0, 0, id, total, nullptr);
    const KedoVector3 zero(0.0f, 0.0f, 0.0f);
    // A single node that only holds, for as long as the path takes, so both chains reach the next
    // shot together.
    Append(interest,
           focusCRC ? static_cast<CinInfo*>(new CinTarget(focusCRC, focusPoint, 0.0f, unsigned(id), total))
                    : new CinPosition(focusPoint, 0.0f, unsigned(id), total, zero));
}

void Cinematic::AddCameraShot(Path* cameraPath, Path* focusPath, int id, unsigned int cameraCRC,
                              unsigned int focusCRC) {
    if (!cameraPath || !focusPath) return;
    float cameraTotal = 0.0f, focusTotal = 0.0f;
    CinInfo* cameraLast = nullptr;
    CinInfo* focusLast = nullptr;
    // A path on an object starts from its first point, which only gives the origin of the offsets.
    AddPathNodes(position, cameraPath, cameraCRC ? 1 : 0, cameraCRC, id, cameraTotal, &cameraLast);
    // Both paths are added before the totals are compared, since either side may be the shorter.
    // For paths timed by their points, 6 seconds of camera against 4 of focus adds 2 seconds of
    // hold to the last focus node.
    AddPathNodes(interest, focusPath, focusCRC ? 1 : 0, focusCRC, id, focusTotal, &focusLast);
    // The shorter side holds its last node until the longer one ends. A side that made no node
    // leaves the shots before it alone.
    if (focusTotal > cameraTotal && cameraLast) cameraLast->AppendTime(focusTotal - cameraTotal);
    if (cameraTotal > focusTotal && focusLast) focusLast->AppendTime(cameraTotal - focusTotal);
}

void Cinematic::AddCameraShot(Path* path, int id) {
    if (!path) return;
    const KedoVector3 zero(0.0f, 0.0f, 0.0f);
    const bool timedByPoints = path->speedType == 0;
    float sum = 0.0f;
    CinInfo* firstPosition = nullptr;
    CinInfo* lastPosition = nullptr;
    CinInfo* firstAhead = nullptr;
    CinInfo* lastAhead = nullptr;
    for (int i = 0; i < path->GetPointCount(); ++i) {
        const PathPoint& point = path->GetPoint(i);
        const float travel = timedByPoints ? point.travel : 0.0f;
        sum += point.travel + point.hold;
        auto* node = new CinPosition(point.position, travel, unsigned(id), point.hold, zero);
        node->SetRotation(point.orientation);
        const KedoMatrix m(point.orientation, point.position);
        // The look-at point lies 2 units ahead along the point's front axis. It gives the interest
        // chain one node for each position node, with equal times.
        auto* ahead =
            new CinPosition(point.position + Xyz(m.front) * 2.0f, travel, unsigned(id), point.hold, zero);
        Append(position, node);
        Append(interest, ahead);
        if (!firstPosition) firstPosition = node, firstAhead = ahead;
        lastPosition = node;
        lastAhead = ahead;
    }
    const float total = timedByPoints ? sum : path->speedValue;
    // The position chain keeps the path's own speed kind, so the way the camera moves does not
    // depend on how it turns.
    AddSpeedData(firstPosition, PathSpeedData{path->speedType, lastPosition, total, 0.0f, 0.0f});
    // Kind 6 marks the run as oriented: Update then blends the position nodes' rotations instead
    // of aiming at the look-at points.
    AddSpeedData(firstAhead, PathSpeedData{6, lastAhead, total, 0.0f, 0.0f});
}

float Cinematic::ChainTotal(const CinInfo* head) const {
    float total = 0.0f;
    for (const CinInfo* n = head; n; n = n->GetNext()) {
        const PathSpeedData* data = FindSpeedData(n);
        if (data && data->type != 0 && data->last) {
            total += data->time;
            // Jumps to the run's last node, as the run's time already covers the nodes between. A
            // run of five nodes timed at 8 seconds, followed by a 3-second shot, gives 11.
            n = data->last;
        } else {
            total += n->GetTravel() + n->GetHold();
        }
    }
    return total;
}

// Takes a copy, so distance and last key are right only if the run's curves were calculated before
// this call.
void Cinematic::LoadSpeed(Track& track, CinInfo* node) {
    const PathSpeedData* data = FindSpeedData(node);
    track.speed = data ? *data : PathSpeedData{};
}

// Prepares the distance profile of the node just entered. It reads the arc length at the track's
// key, so both the key and the curves have to be current.
void Cinematic::SetSegment(Track& track) {
    track.keyDistance = track.arcCurve.LerpVal(track.key);
    KedoSplinePoint<float>& a = track.segment[0];
    KedoSplinePoint<float>& b = track.segment[1];
    a = KedoSplinePoint<float>{};
    b = KedoSplinePoint<float>{};
    a.value = track.keyDistance;
    // The segment runs over the time since the run began: from 0 at the starting distance to the
    // run's time at starting plus run distance.
    b.u = track.speed.time;
    b.value = track.keyDistance + track.speed.distance;
    if (IsSpeedRun(track.speed.type)) {
        ProfileSpeeds(track.speed.type, track.speed.distance, track.speed.time, a.outTangent, b.inTangent);
    } else {
        // No segment: the curve's own speeds carry on from the node before.
        track.startSpeed = track.endSpeed;
    }
}

// Builds the curves for one run, from the start node to the last that shares its spline type and
// target CRC, and returns the run's duration. The first key tells the caller which curve key
// belongs to the start node.
float Cinematic::CalculateCurves(Track& track, CinInfo* start, bool isInterest, float& firstKey) {
    track.curve.RemoveAll();
    track.arcCurve.RemoveAll();
    track.distanceCurve.RemoveAll();
    firstKey = 0.0f;
    if (!start) return 0.0f;

    // A change of frame or tracked object ends the run, since offsets from one object cannot share
    // a curve with world positions or another object's offsets.
    CinInfo* last = start;
    while (last->GetNext() && last->GetNext()->GetSplineType() == start->GetSplineType() &&
           last->GetNext()->GetTargetCRC() == start->GetTargetCRC())
        last = last->GetNext();

    const KedoMatrix cam = CameraMatrix(ViewManager::GetActiveCamera());
    const KedoVector3 camPos = Xyz(cam.position);
    GameObject* target = start->GetTarget();
    KedoVector3 p = camPos;
    if (isInterest) {
        // Puts the old look-at point on the camera's present line of sight, at the target's
        // distance, so the view swings to the target from where it points now.
        if (target) lastInterestPoint = camPos + Xyz(cam.front) * Length(target->GetPosition() - camPos);
        p = lastInterestPoint;
    }
    if (target) {
        // Into the target's frame: the curve of a tracked run is made of offsets.
        const KedoMatrix frame(target->GetRotation(), KedoVector3(0.0f, 0.0f, 0.0f));
        // Dot products with the target's axes undo its rotation; ToWorld later applies the
        // opposite step with the target's pose at that time.
        const KedoVector3 d = p - target->GetPosition();
        p = KedoVector3(DotProduct(d, Xyz(frame.right)), DotProduct(d, Xyz(frame.up)),
                        DotProduct(d, Xyz(frame.front)));
    }

    const PathSpeedData* startData = FindSpeedData(start);
    int type = startData ? startData->type : 0;
    float keyIndex = 0.0f;
    // A timed first node needs somewhere to travel from, so the present camera or look-at point
    // becomes key 0 and the nodes start at key 1. A cut or a run with speed data of another kind
    // starts with its own node at key 0.
    if (start->GetTravel() > kTiny && type == 0) {
        KedoSplinePoint<KedoVector3> key;
        key.position = p;
        key.breakFlag = 1;
        track.curve.Append(key);
        keyIndex = 1.0f;
    }
    firstKey = keyIndex;

    KedoVector3 previous = p;
    for (CinInfo* n = start;; n = n->GetNext()) {
        // Tracked runs are curves of offsets, so the finished path moves along with the object.
        const KedoVector3 value = target ? n->GetOffset() : n->GetPosition();
        KedoSplinePoint<KedoVector3> key;
        key.t = keyIndex;
        key.position = value;
        if (const PathSpeedData* data = FindSpeedData(n)) {
            // The kind stays in force for the following nodes without data, so the zero travel
            // times inside a speed run are not taken for cuts below.
            type = data->type;
            key.breakFlag = 1;
        } else {
            // More pieces for longer stretches: 3.2 units give 6 + 1 = 7, and two equal points
            // still get 1.
            key.subdivisions = int(unsigned(2.0f * Length(value - previous)) + 1u);
        }
        if (n->GetTravel() < kTiny && type == 0) {
            // A cut: no points are laid between the previous key and this one, and the curve
            // breaks here.
            key.subdivisions = 0;
            key.breakFlag = 1;
        }
        track.curve.Append(key);
        keyIndex += 1.0f;
        previous = value;
        if (n == last) break;
    }
    track.curve.SetTangents();
    track.curve.CalculateCurve();
    // The order matters: arc lengths are measured on the finished curve, and the velocity curve
    // reads its distances from them.
    GetArcLengthFromPath(track);
    GetVelocityCurve(track, start, last, firstKey);

    // Counts like ChainTotal but stops at the end of this run; UpdateNode takes the result off the
    // curve clock when the next run starts.
    float duration = 0.0f;
    for (CinInfo* n = start;; n = n->GetNext()) {
        const PathSpeedData* data = FindSpeedData(n);
        if (data && data->type != 0 && data->last) {
            duration += data->time;
            while (n != data->last && n != last && n->GetNext()) n = n->GetNext();
        } else {
            duration += n->GetTravel() + n->GetHold();
        }
        if (n == last) break;
    }
    return duration;
}

// Adds up the straight steps between successive curve points, recording the distance reached at
// each key. Points at x = 0, 3 and 7 give 0, 3 and 7. Update reads this table backwards to find
// the key for a distance.
void Cinematic::GetArcLengthFromPath(Track& track) {
    float distance = 0.0f;
    KedoVector3 previous(0.0f, 0.0f, 0.0f);
    bool first = true;
    for (KedoVectorCurve::Iterator it(track.curve); it; it++) {
        const KedoSplinePoint<KedoVector3>& point = *it;
        if (!first) distance += Length(point.position - previous);
        first = false;
        previous = point.position;
        AppendFloat(track.arcCurve, point.t, distance, point.breakFlag != 0);
    }
}

// Builds distance as a function of time for the run. The key counter moves on by one for each
// node, matching the numbering in CalculateCurves.
void Cinematic::GetVelocityCurve(Track& track, CinInfo* start, CinInfo* last, float firstKey) {
    float time = 0.0f;
    float key = firstKey;
    // The extra starting key has no node, so its point at time 0 and distance 0 is added here.
    if (firstKey > kTiny) AppendFloat(track.distanceCurve, 0.0f, 0.0f, true);
    for (CinInfo* n = start; n;) {
        auto* found = speedData.Find(n);
        PathSpeedData* data = found ? &found->GetValue() : nullptr;
        if (!data || data->type == 0) {
            time += n->GetTravel();
            const float distance = track.arcCurve.LerpVal(key);
            AppendFloat(track.distanceCurve, time, distance, n->GetTravel() <= kTiny);
            if (n->GetHold() > kTiny) {
                time += n->GetHold();
                // A second point at the same distance makes the hold: arriving at 2 seconds and
                // distance 5 with a hold of 1 gives (2, 5) and (3, 5).
                AppendFloat(track.distanceCurve, time, distance, true);
            }
            key += 1.0f;
        } else {
            const float dA = track.arcCurve.LerpVal(key);
            AppendFloat(track.distanceCurve, time, dA, true);
            // Steps over the nodes inside the speed run, counting their keys, so that the run adds
            // just its two end points.
            while (n != data->last && n != last && n->GetNext()) {
                n = n->GetNext();
                key += 1.0f;
            }
            time += data->time;
            const float dB = track.arcCurve.LerpVal(key);
            AppendFloat(track.distanceCurve, time, dB, false);
            // Written into the stored data, not a copy: SetSegment needs the distance, and
            // UpdateNode needs the last key to leave the run.
            data->distance = dB - dA;
            data->lastKey = key;
            key += 1.0f;
        }
        if (n == last) break;
        n = n->GetNext();
    }
    track.distanceCurve.SetTangents();
    for (KedoFloatCurve::Iterator it(track.distanceCurve); it; it++) {
        KedoSplinePoint<float>& point = *it;
        // Has to follow SetTangents, which works on the same tangents; zero slopes let the motion
        // start from or stop at these points without overshoot.
        if (point.breakFlag) point.inTangent = point.outTangent = 0.0f;
    }
}

void Cinematic::Run(bool disableInputs) {
    if (disableInputs && PlayerViews::sInputs.disableInputs) PlayerViews::sInputs.disableInputs();
    SimSetCurrentView(VIEW_CINEMATIC);
    ViewCinematic::SetCinematic(this);

    const KedoMatrix cam = CameraMatrix(ViewManager::GetActiveCamera());
    // There is no earlier look-at point yet, so one 50 units ahead of the camera stands in as the
    // place the first interest move starts from.
    lastInterestPoint = Xyz(cam.position) + Xyz(cam.front) * 50.0f;
    // The keys are set here as well: 1 when a starting key was added, otherwise 0.
    position.curveDuration = CalculateCurves(position, position.head, false, position.key);
    interest.curveDuration = CalculateCurves(interest, interest.head, true, interest.key);
    for (Track* track : {&position, &interest}) {
        track->nodeClock = track->nodeEnd = 0.0f;
        track->curveClock = 0.0f;
        track->current = track->head;
    }
    elapsed = 0.0f;
    endTime = 0.0f;
    // With a chain empty, the end time stays 0 and the next Update that gets past its view checks
    // ends the scene.
    if (!position.head || !interest.head) return;

    LoadSpeed(position, position.current);
    if (position.speed.type == 0) {
        position.nodeEnd += position.current->GetTravel() + position.current->GetHold();
        // A timed start turns from the camera's present rotation; a speed run starts directly with
        // its first node's rotation.
        lastRotation = KedoQuaternion(cam);
    } else {
        position.nodeEnd += position.speed.time;
        lastRotation = position.current->GetRotation();
    }
    LoadSpeed(interest, interest.current);
    interest.nodeEnd += interest.speed.type == 0 ? interest.current->GetTravel() + interest.current->GetHold()
                                                 : interest.speed.time;
    for (Track* track : {&position, &interest}) {
        track->endSpeed = 0.0f;
        SetSegment(*track);
    }
    const float a = ChainTotal(position.head), b = ChainTotal(interest.head);
    // The longer chain decides: totals of 12 and 10 seconds end the scene at 12.
    endTime = a > b ? a : b;
}

// Moves on by at most one node in a call. True means that the node entered has no duration, and
// the caller then leaves the camera as it is for this frame.
bool Cinematic::UpdateNode(Track& track, bool isInterest) {
    if (elapsed <= track.nodeEnd) return false;
    if (track.speed.type == 0) {
        // Subtracting the duration instead of resetting carries the overshoot along: a 2-second
        // node left at 2.03 starts the next at 0.03.
        track.nodeClock -= track.current->GetTravel() + track.current->GetHold();
    } else {
        // A speed run is left as a whole, so current node and key jump to its end before the
        // successor is looked up.
        if (track.speed.last) track.current = track.speed.last;
        track.key = track.speed.lastKey;
        track.nodeClock -= track.speed.time;
    }
    CinInfo* next = track.current->GetNext();
    if (!next) return false;
    // The rotation of the node being left is where an oriented shot's next turn begins.
    if (!isInterest) lastRotation = track.current->GetRotation();
    CinInfo* previous = track.current;
    track.current = next;
    track.key += 1.0f;
    LoadSpeed(track, next);
    float duration;
    if (track.speed.type == 0) {
        duration = next->GetTravel() + next->GetHold();
        // A cut has no motion to carry on, so the next segment starts at speed 0.
        if (next->GetTravel() < kTiny) track.endSpeed = 0.0f;
    } else {
        duration = track.speed.time;
    }
    track.nodeEnd += duration;
    if (next->GetSplineType() != previous->GetSplineType() ||
        next->GetTargetCRC() != previous->GetTargetCRC()) {
        // The old run's duration has to come off before the new one replaces it; the remainder is
        // the time already spent in the new run.
        track.curveClock -= track.curveDuration;
        track.curveDuration = CalculateCurves(track, next, isInterest, track.key);
        // Loaded again because CalculateCurves has just filled in the distance and last key that
        // the first copy lacked.
        LoadSpeed(track, next);
    }
    SetSegment(track);
    return duration < kTiny;
}

float Cinematic::TrackDistance(Track& track) {
    if (IsSpeedRun(track.speed.type)) {
        const float T = track.speed.time;
        // A run without time counts as finished, which gives its end distance.
        const float s = T > 0.0f ? track.nodeClock / T : 1.0f;
        const float s2 = s * s, s3 = s2 * s;
        const KedoSplinePoint<float>& a = track.segment[0];
        const KedoSplinePoint<float>& b = track.segment[1];
        // Cubic Hermite blend of the end distances and speeds. Kind 2 with distance 10 over 4
        // seconds has, halfway and from distance 0, reached 0.5 * 10 - 0.125 * 4 * 6.25 = 1.875.
        return (2.0f * s3 - 3.0f * s2 + 1.0f) * a.value + (-2.0f * s3 + 3.0f * s2) * b.value +
               (s3 - 2.0f * s2 + s) * T * a.outTangent + (s3 - s2) * T * b.inTangent;
    }
    // Past the last point the reading leaves the value alone: the run's end is where it stays.
    float d = track.distanceCurve.LerpVal(track.curveClock);
    track.distanceCurve.GetSegmentVelParameters(track.curveClock, track.startSpeed, d, track.endSpeed);
    return d;
}

KedoVector3 Cinematic::ToWorld(CinInfo* node, const KedoVector3& p) {
    if (node->GetSplineType() != 1) return p;
    GameObject* target = node->GetTarget();
    if (!target) return p;
    const KedoMatrix m = target->GetWorldMatrix();
    // Uses the object's pose at this moment, so the camera follows an object that moves during the
    // shot.
    return Xyz(m.position) + Xyz(m.right) * p.x + Xyz(m.up) * p.y + Xyz(m.front) * p.z;
}

bool Cinematic::Update(float dt) {
    if (gShellSettings.mAttractMode) {
        Stop();
        return false;
    }
    const int view = ViewManager::GetCurrentView();
    // While another view is up the scene waits: no clock moves, and true tells the caller that it
    // has not ended.
    if (view != VIEW_CINEMATIC && view != kViewCinematicDebug) return true;
    // A step of more than a second right at the start is dropped, since it would skip that much of
    // the opening.
    if (elapsed < 0.01f && dt > 1.0f) return true;
    if (!position.current || !interest.current) {
        // A scene without shots would hold the view and the inputs until somebody stops it: it ends
        // at once instead, as a skip would end it, and says so once.
        if (elapsed <= endTime + 0.5f) {
            host::os::Report("Cut-scene '%s' has no camera shots: it ends at once\n", name);
            Stop();
        }
        return false;
    }
    elapsed += dt;
    for (Track* track : {&position, &interest}) {
        track->curveClock += dt;
        track->nodeClock += dt;
    }
    // Both results are taken before the test, as joining the calls with || would leave the
    // interest chain behind whenever the position chain returns true.
    const bool a = UpdateNode(position, false);
    const bool b = UpdateNode(interest, true);
    if (a || b) return true;

    const float remaining = endTime - elapsed;
    KedoMatrix m;
    if (remaining >= 0.0f) {
        const float d = TrackDistance(position);
        // Going from distance to key makes the speed independent of key spacing: the curve is read
        // where its arc length equals the distance travelled.
        const float u = position.arcCurve.LerpU(d);
        const KedoVector3 p = ToWorld(position.current, position.curve.LerpVal(u));
        if (interest.speed.type == 6) {
            CinInfo* node = position.current;
            float f;
            if (position.speed.type == 0) {
                const float travel = node->GetTravel();
                // The turn is spread over the travel time and stays complete during the hold: with
                // 2 seconds of travel, 1 second gives 0.5 and 3 seconds give 1.
                f = travel < kTiny ? 1.0f : std::fmin(std::fmax(position.nodeClock / travel, 0.0f), 1.0f);
            } else {
                // Inside a speed run the curve key drives the turn. With track key 0 and curve key
                // 0.3 this is 1.3, so the next node becomes current and the blend is 0.3 of the
                // way from the old node's rotation.
                f = 1.0f + u - position.key;
                if (f > 1.0f) {
                    position.key += 1.0f;
                    f -= 1.0f;
                    if (node->GetNext()) {
                        lastRotation = node->GetRotation();
                        position.current = node = node->GetNext();
                    }
                }
            }
            m = KedoMatrix(Interpolate(lastRotation, node->GetRotation(), f), p);
        } else {
            const float di = TrackDistance(interest);
            const float ui = interest.arcCurve.LerpU(di);
            const KedoVector3 t = ToWorld(interest.current, interest.curve.LerpVal(ui));
            m = DirectionMatrix(t - p, KedoVector3(0.0f, 1.0f, 0.0f), p);
            // Remembered so that a following interest run without a target starts from the point
            // last looked at.
            lastInterestPoint = t;
        }
    }
    // A 10-second scene starts its fade between 8.9 and 9.2 seconds, provided the transition is
    // ready in that window.
    if (remaining > kFadeTime && remaining < 1.1f && ScreenTrans::IsReady())
        ScreenTrans::TransOut(5, kFadeTime);
    // Past the end time no pose is written, so this code leaves the camera at its last one.
    if (remaining >= 0.0f) {
        if (KedoCamera* camera = ViewManager::GetActiveCamera()) {
            camera->SetRotation(KedoQuaternion(m));
            camera->SetPosition(Xyz(m.position));
            camera->UpdatePosition(0.0f);
        }
    }
    // The scene stays up for the fade time after its end: one of 10 seconds stops at the first
    // update past 10.8.
    if (remaining < -kFadeTime) {
        Stop();
        return false;
    }
    return true;
}

void Cinematic::Stop() {
    paused = false;
    // Together with the cleared nodes this makes IsRunning false at once, even when the scene is
    // stopped halfway.
    elapsed = endTime + 1.0f;
    position.current = nullptr;
    interest.current = nullptr;
    SimClearCurrentView(VIEW_CINEMATIC);
    if (PlayerViews::sInputs.enableInputs) PlayerViews::sInputs.enableInputs();
}

bool Cinematic::IsRunning() const {
    // The current node keeps the scene running after the end time, until Stop clears it. A scene
    // that the view has replaced does not count as running.
    return (endTime > elapsed || position.current) && ViewCinematic::GetCinematic() == this;
}

int Cinematic::GetId() const {
    if (!IsRunning() || !position.current) return 0;
    // The id comes from the position chain, whose node can differ from the interest chain's when
    // their times do.
    return int(position.current->GetId());
}
