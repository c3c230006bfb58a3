// A scripted camera sequence: an in-engine cut-scene that takes the camera from the players, moves
// it along curves through a list of shots and gives control back when the last shot ends.
//
// Every shot appends key nodes to two chains: where the camera is (position) and what it looks at
// (interest). While the scene plays, each run of like nodes (same frame, same tracked object) is
// built into a curve through the keys, an arc-length table and a time-to-distance profile; the
// camera travels by arc length, so its speed is what the shots' times ask for whatever the spacing
// of the keys. Runs made from a path with a speed kind are timed as a whole by the path's speed
// value.
//
// Reference counted: the script runtime holds one reference from construction, the cinematic view
// one while it plays the scene.
#pragma once

#include <cstdint>

#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoSpline.h"
#include "engine/core/KedoTree.h"
#include "engine/core/KedoVector.h"
#include "game/views/player/cinematic/PathSpeedData.h"

class CinInfo;
class CinematicShotDesc;
class KedoCamera;
class Path;

class Cinematic {
public:
    static constexpr int kNameChars = 32;
    // The scene fades out this long before it ends and holds its last pose as long after.
    static constexpr float kFadeTime = 0.8f;

    Cinematic();
    Cinematic(const Cinematic&) = delete;
    Cinematic& operator=(const Cinematic&) = delete;
    ~Cinematic();

    void AddRef() { ++refCount; }
    // Deletes the scene when the count reaches 0; returns the count left.
    int Release();
    int GetRefCount() const { return refCount; }

    // Empties the scene, then adds the shots of the mission's description of that name (when not
    // empty; names compare case-sensitively, the first description of a name wins).
    void Initialize(const char* name);
    const char* GetName() const { return name; }

    // A fixed shot: the camera goes to a place (an object's when its CRC is not 0, plus the point
    // as an offset in its frame) looking at another, taking `time` seconds.
    void AddCameraShot(unsigned int cameraCRC, const KedoVector3& cameraPoint, unsigned int focusCRC,
                       const KedoVector3& focusPoint, float time, int id);
    // The camera along a path, looking at one thing for the whole path.
    void AddCameraShot(Path* path, unsigned int focusCRC, const KedoVector3& focusPoint, int id);
    // The camera along one path, the look-at point along another; a path with a CRC is taken
    // relative to its first point, in that object's frame.
    void AddCameraShot(Path* cameraPath, Path* focusPath, int id, unsigned int cameraCRC,
                       unsigned int focusCRC);
    // The camera along a path, turning with its points' orientations.
    void AddCameraShot(Path* path, int id);
    // Adds the shot of a description.
    void SetupShot(const CinematicShotDesc* shot, int id);

    // Takes the cinematic view and starts playing from the beginning.
    void Run(bool disableInputs);
    // Advances by dt seconds; false once the scene has ended.
    bool Update(float dt);
    void Stop();
    bool IsRunning() const;
    // The id of the shot on screen; 0 when the scene does not play.
    int GetId() const;

    float GetEndTime() const { return endTime; }
    float GetElapsed() const { return elapsed; }
    CinInfo* GetPositionHead() const { return position.head; }
    CinInfo* GetInterestHead() const { return interest.head; }
    const PathSpeedData* FindSpeedData(const CinInfo* node) const;

    // Set by the pause screen while the scene plays under it; the scene does not advance.
    bool paused = false;

private:
    // Everything one chain needs while it plays.
    struct Track {
        Track();
        KedoVectorCurve curve;
        KedoFloatCurve arcCurve;
        KedoFloatCurve distanceCurve;
        PathSpeedData speed;
        CinInfo* head = nullptr;
        CinInfo* current = nullptr;
        float curveDuration = 0.0f;
        float curveClock = 0.0f;
        float nodeEnd = 0.0f;
        float nodeClock = 0.0f;
        float keyDistance = 0.0f;
        float key = 0.0f;
        float startSpeed = 0.0f;
        float endSpeed = 0.0f;
        // The distance-over-time segment of a speed run: (0, distance, speed) to (time, ...).
        KedoSplinePoint<float> segment[2];
    };

    void Append(Track& track, CinInfo* node);
    void AddSpeedData(CinInfo* first, const PathSpeedData& data);
    // The nodes of a path's points from `from` on, appended to a chain; returns the first node made
    // and the path's total time over those points. `origin` is subtracted from every point when
    // `crc` names an object.
    CinInfo* AddPathNodes(Track& track, const Path* path, int from, unsigned int crc, int id, float& total,
                          CinInfo** lastNode);
    float CalculateCurves(Track& track, CinInfo* start, bool isInterest, float& firstKey);
    void GetArcLengthFromPath(Track& track);
    void GetVelocityCurve(Track& track, CinInfo* start, CinInfo* last, float firstKey);
    bool UpdateNode(Track& track, bool isInterest);
    // Loads the node's speed data (type 0 when none) and sets the run's distance segment.
    void LoadSpeed(Track& track, CinInfo* node);
    void SetSegment(Track& track);
    float ChainTotal(const CinInfo* head) const;
    float TrackDistance(Track& track);
    KedoVector3 ToWorld(CinInfo* node, const KedoVector3& p);

    char name[kNameChars] = {};
    KedoVisTree<PathSpeedData, const CinInfo*> speedData;
    Track position;
    Track interest;
    float endTime = 0.0f;
    float elapsed = 0.0f;
    KedoVector3 lastInterestPoint{0.0f, 0.0f, 0.0f};
    KedoQuaternion lastRotation;
    std::uint16_t refCount = 1;
};
