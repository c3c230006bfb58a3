// Each player's aiming overlay: a reticule that glides onto the object the player's controller is
// interested in, animated corner boxes around every enemy within lock-on range with a health bar at
// the chosen target, arrows at the screen edges towards enemies in range but off screen, and, while
// zoomed, a full-screen zoom frame with gauges, weapon icons, the secondary-ammunition count and a
// compass strip. One instance per player, ticked by that player's game camera and drawn by a render
// hook of the cockpit, forward and multiplayer views.
//
// The zoomed state is read inline by the physics update below the views, so the record's fields
// and their plain accessors live in this header; the tick and the drawing are the player views'.
#pragma once

#include <vector>

#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoVector.h"

class GameObject;
class KedoCamera;
class KedoObject;
class KedoSurface;
class Sound;

// One tracked object (also the reticule).
struct CrossHair {
    KedoVector3 position{0.0f, 0.0f, 0.0f}; // world position to mark
    KedoObject* part = nullptr;             // the object or targetable part marked (no reference)
    GameObject* owner = nullptr;            // the game object the part belongs to (one reference)
    float timer = 0.0f; // 0.5 when added, counts to 0 while in range, below 0 while fading out
    float scale = 0.0f;
    float alpha = 0.0f;
    bool isTarget = false;
};

class CrossHairManager {
public:
    static constexpr int kPlayers = 4;
    static constexpr int kHookKey = 999;
    static constexpr int kMaxQuery = 256;

    CrossHairManager() {
        reticle.scale = 2.0f;
        reticle.alpha = 0.5f;
    }
    // Destroy drops the tracked entries before it deletes an instance.
    ~CrossHairManager() = default;
    CrossHairManager(const CrossHairManager&) = delete;
    CrossHairManager& operator=(const CrossHairManager&) = delete;

    // Mission hooks: Create makes the missing instances, loads the five textures and installs the
    // render hook on the player views; Destroy undoes all of it.
    static void Create();
    static void Destroy();
    // Registers Create and Destroy as the mission's PreLoad and PostRun hooks, and the render hook.
    static void Install();
    static void SetActive(bool on) { sActive = on; }
    static bool IsActive() { return sActive; }

    // Plays the zoom sound when the value changes.
    void SetZoomed(bool zoomed);
    bool IsZoomed() const { return zoomed; }
    // Whether player 1 has cross-hairs and looks through them zoomed.
    static bool PlayerOneZoomed() { return sInstance[0] && sInstance[0]->IsZoomed(); }
    // Written by the player's controller every physics tick: the fallback aim and the lock range.
    void SetAim(const KedoMatrix& aim, float range) {
        aimMatrix = aim;
        lockRange = range;
    }
    const KedoMatrix& GetAim() const { return aimMatrix; }
    float GetLockRange() const { return lockRange; }

    // One physics tick for the unit the player's camera follows.
    void Update(GameObject* unit, float dt);
    // Tracks (owner, part) unless it is already tracked.
    void AddObject(GameObject* owner, KedoObject* part, const KedoVector3& position);
    // Drops every tracked entry (releasing the owners) and the reticule's interest.
    void Clear();

    void Render(KedoCamera* camera);
    void RenderZoomInterface(KedoCamera* camera);
    static void RenderCallback(KedoCamera* camera);

    // A world point on the camera's screen; a point at depth 0.1 or less is taken without the
    // division by depth. The depth is returned.
    static float Project(const KedoCamera* camera, const KedoVector3& world, float& sx, float& sy);
    // The target health bar of an object beside (ax, ay) with unit size u; nothing without status
    // data, hull or health left.
    static void DrawHealthBar(const KedoObject* object, float ax, float ay, float u);

    // The record of player 0..3; null for any other index and before Create.
    static CrossHairManager* Instance(int player) {
        return player >= 0 && player < kPlayers ? sInstance[player] : nullptr;
    }

    std::vector<CrossHair> crossHairs;
    // The reticule: its world position, the interest (no reference), the glide timer, its size in
    // pixels as the scale, and its opacity.
    CrossHair reticle;
    Sound* zoomSound = nullptr;
    KedoMatrix aimMatrix;
    float lockRange = 0.0f;
    bool zoomed = false;
    bool showReticle = true;
    float reticleBlendRate = 1.0f;

    static inline CrossHairManager* sInstance[kPlayers] = {};
    static inline bool sActive = true;
    static inline KedoSurface* sTarget = nullptr;
    static inline KedoSurface* sTargetArrow = nullptr;
    static inline KedoSurface* sReticule = nullptr;
    static inline KedoSurface* sZoom = nullptr;
    static inline KedoSurface* sZoomScroll = nullptr;

private:
    // The aim's position and direction: the mean of the unit's direct-fire weapons' muzzles, or
    // the aim matrix's.
    void Aim(GameObject* unit, KedoVector3& position, KedoVector3& direction);
};
