// The players' game cameras: one record per player 0..3 that chases the unit the player drives.
// Once per physics tick the record is handed the unit and works out where the camera wants to be
// (target position, yaw, pitch and range behind the unit, shaped by the unit class's camera
// settings, the look stick, zoom and first-person modes, the mission's camera areas and a collision
// crop), then moves its current values toward the targets. Once per frame a view copies the
// current values into a renderer camera with a random shake.
//
// The record and everything that needs no object model lives here, below the application core.
// The tick that reads the unit (its frames, its controller's interest, ray tests against the
// physics world, the pad and the profile) lives with the player views above the object model and
// registers itself through Links; without it a tick does nothing.
//
// Angles are radians; π is the float 3.1415927. A front direction (x, y, z) has yaw atan2(x, z); a
// positive pitch turns the view downward.
#pragma once

#include <vector>

#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoVector.h"
#include "game/views/GameCameraArea.h"

class GameEntity;
class GameObject;
class KedoCamera;

// Wraps an angle into [0, 2π), and a difference into [-π, π), each with one correction of 2π.
void CropAngle(float& a);
void CropAngleDiff(float& a);
// A matrix whose up row is exactly the given direction normalised, with the front made square to it.
KedoMatrix NormalMatrix(const KedoVector3& front, const KedoVector3& up, const KedoVector3& position);
// Gives a renderer camera the rotation and position of a matrix and updates its view.
void PlaceCamera(KedoCamera* camera, const KedoMatrix& m);

class GameCamera {
public:
    static constexpr int kPlayers = 4;

    // The record of player 0..3; null for any other index.
    static GameCamera* Instance(int player);

    // ---- The record: other parts of the game read and write these fields directly ----------------
    KedoVector3 offset{0.0f, 2.0f, 0.0f}; // aim point behind and above the unit, in its frame
    float angle = 0.3f;                   // added to the unit's pitch in the chase mode
    float distance = 10.0f;               // range from the aim point
    float eyeRatio = 1.0f;                // how much of the eye point's heading the chase follows
    float yawTension = 3.0f;
    float pitchTension = 10.0f;
    float positionTension = 10.0f;
    float zoom = 1.0f; // written by the player controller
    float yaw = 0.0f, yawRate = 0.0f, yawTarget = 0.0f;
    float heading = 0.0f; // the slewed yaw target of units with direct controls
    float lookYaw = 0.0f;
    float pitch = 0.5f, pitchRate = 0.0f, pitchTarget = 0.5f;
    float lookPitch = 0.0f;
    float range = 20.0f, rangeTarget = 20.0f;
    int id = 0;
    // The mission's camera areas, in the order of its camera file; only player 0's record has any.
    std::vector<GameCameraArea> areas;
    KedoVector3 position{0.0f, 0.0f, 0.0f};       // current aim point
    KedoVector3 targetPosition{0.0f, 0.0f, 0.0f}; // aim point moved toward
    KedoVector3 eyePosition{0.0f, 0.0f, 0.0f};    // where SetupCamera last put the chase camera
    KedoMatrix matrix;
    bool directControls = false; // the unit has OBJECT_FLAG_DIRECTCONTROLS
    bool hasClassCamera = false; // the unit's class gave camera settings; nothing moves otherwise
    bool zoomed = false;         // written by the player controller
    bool snap = true;            // the next step jumps to the targets
    bool firstPerson = false;    // the camera sits at the unit's eye point
    bool toggleHeld = false;     // the camera-toggle button was down at the last tick
    float shakeTime = -1.0f;
    float shakeFade = 0.0f;
    float shakeStrength = 0.0f;

    // ---- Operations -------------------------------------------------------------------------------
    // Takes the camera settings of the unit the player now drives (null: the defaults) and makes
    // the next tick jump to the new targets.
    void SetupCameraData(GameEntity* unit);
    // One physics tick for the unit (through the registered tick).
    void Update(GameObject* unit, float dt);
    // The follow step: moves the current values toward the targets. A negative step counts 0.001.
    void Update(float dt);
    // Places a renderer camera from the current values, with the shake.
    void SetupCamera(KedoCamera* camera);
    // Blends the camera areas into the targets, in file order, for an aim point at position.
    void ApplyAreas(const KedoVector3& position);

    // Shakes: a shorter shake never cuts a longer one; records whose unit gave no camera settings
    // are not shaken.
    void ApplyShake(float hold, float fade, float strength);
    static void Shake(float hold, float fade, float strength);
    // Every record whose camera is closer than radius to the point, weaker with distance.
    static void Shake(const KedoVector3& point, float radius, float hold, float fade, float strength);
    // Every running shake ends within fade seconds.
    static void FadeoutShake(float fade);

    // The mission's hooks: Init reads the camera areas of "<mission>.cam" and makes the "camera."
    // console items; Destroy removes them and forgets the areas.
    static void Init();
    static void Destroy();
    static void ProcessCommand(unsigned int crc);
    // Reads a camera file's areas into player 0's record (after the ones it has); false when the
    // file cannot be read.
    static bool ReadAreas(const char* fileName);

    // What the record needs from the layers above it, registered by the player views and the
    // main loop. Any entry may be null.
    struct Links {
        // One tick for the unit (the follow logic).
        void (*tick)(GameCamera& camera, GameObject* unit, float dt) = nullptr;
        // Whether the simulation world's slot of that player holds a live object.
        bool (*playerLive)(int player) = nullptr;
        // The current mission file name.
        const char* (*missionFile)() = nullptr;
        // The simulation's time scale (1 when not registered).
        float (*timeScale)() = nullptr;
        // Which pad is the player's, for its rumble (the player's own number when not registered).
        int (*padOf)(int player) = nullptr;
    };
    static void SetLinks(const Links& links);
    static const Links& GetLinks();

    // Program-start state of all four records (tests, and a new run).
    static void ResetRecords();

private:
    // Starts or lengthens the shake and rumbles the pad.
    void StartShake(float hold, float fade, float strength);
    void Rumble();
};
