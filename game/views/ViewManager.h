// The view manager: which view is current, and drawing the current views each frame.
// (Stand-in: a stack of current views; Process presents an empty frame through the video device.)
#pragma once

#include "engine/core/KedoMatrix.h"

class KedoCamera;
class KedoObject;

class ViewManager {
public:
    static void Init();
    static void Done();
    static void Process();
    static int GetCurrentView();
    // Whether that view is the current one. (Stand-in: views are not built, so none is.)
    static bool IsCurrentView(int) { return false; }
    static void SetActiveCamera(KedoCamera* camera);
    static KedoCamera* GetActiveCamera();
    static void SetInitialActiveObject(unsigned int crc);
    static void SetInitialView(int view);
    static void SetInterfaceVisible(bool visible);
    static bool IsInterfaceVisible();
    // Called once per frame that Process draws; set by the owner of the video device.
    using FrameHook = void (*)();
    static void SetFrameHook(FrameHook hook);
    static void Reset();
};

// Makes a view current over the one before it; clearing it returns to that one.
void SimSetCurrentView(int view);
void SimClearCurrentView(int view);

class ViewCinematic {
public:
    static bool IsSkippable() { return skippable; }
    static void SetSkipFlag(bool on) { skipFlag = on; }
    static bool skippable;
    static bool skipFlag;
    static bool paused;
};

class ViewFree {
public:
    static bool sFollowActiveObject;
};

// The players' game cameras. (Stand-in: the toggle and direct-controls state of each player's
// camera.)
class GameCamera {
public:
    static void SetToggle(int player, bool on) {
        if (player >= 0 && player < 4) toggle[player] = on;
    }
    static bool GetToggle(int player) { return player >= 0 && player < 4 && toggle[player]; }
    // Copied from the viewed unit's OBJECT_FLAG_DIRECTCONTROLS.
    static bool GetDirectControls(int player) { return player >= 0 && player < 4 && directControls[player]; }
    // One step of the chase camera that follows the unit. (Stand-in: the last unit and step are
    // recorded and the steps counted.)
    static void Update(int player, const KedoObject* unit, float dt) {
        if (player < 0 || player >= 4) return;
        updateCount[player] += 1;
        lastUnit[player] = unit;
        lastStep[player] = dt;
    }
    // Starts a shake of the player's camera. (Stand-in: the last shake is recorded.)
    static void ApplyShake(int player, float time, float fadeTime, float strength) {
        if (player < 0 || player >= 4) return;
        shakeTime[player] = time;
        shakeFadeTime[player] = fadeTime;
        shakeStrength[player] = strength;
    }
    // The record of player 0 to 3, null for any other: the zoom the player's unit asks for (1
    // unzoomed), whether the camera is in zoom mode and whether that mode changed since the camera
    // last looked, and the camera's yaw about the world's y axis.
    static GameCamera* Instance(int player) { return player >= 0 && player < 4 ? &records[player] : nullptr; }
    float zoom = 1.0f;
    bool zoomed = false;
    bool zoomChanged = false;
    float yaw = 0.0f;

    static void ResetRecords() {
        for (int p = 0; p < 4; ++p) {
            updateCount[p] = 0;
            lastUnit[p] = nullptr;
            lastStep[p] = shakeTime[p] = shakeFadeTime[p] = shakeStrength[p] = 0.0f;
            records[p] = GameCamera();
        }
    }
    static inline bool toggle[4] = {};
    static inline bool directControls[4] = {};
    static inline int updateCount[4] = {};
    static inline const KedoObject* lastUnit[4] = {};
    static inline float lastStep[4] = {};
    static inline float shakeTime[4] = {};
    static inline float shakeFadeTime[4] = {};
    static inline float shakeStrength[4] = {};
    static GameCamera records[4];
};
inline GameCamera GameCamera::records[4];

// The cross-hair. (Stand-in: its zoomed state, which the physics update reads, and each player's aim
// matrix and lock range as the player's controller last set them.)
class CrossHairManager {
public:
    void SetZoomed(bool on) { mZoomed = on; }
    bool IsZoomed() const { return mZoomed; }
    void SetAim(const KedoMatrix& aim, float lockRange) {
        mAim = aim;
        mLockRange = lockRange;
    }
    const KedoMatrix& GetAim() const { return mAim; }
    float GetLockRange() const { return mLockRange; }
    // Null while there is no cross-hair.
    static inline CrossHairManager* sInstance = nullptr;
    // The cross-hair of player 0 to 3; null for any other.
    static CrossHairManager* Instance(int player) {
        static CrossHairManager players[4];
        return player >= 0 && player < 4 ? &players[player] : nullptr;
    }

private:
    bool mZoomed = false;
    KedoMatrix mAim;
    float mLockRange = 0.0f;
};

// Screen transitions. (Stand-in: whether the picture is showing in, and the last transition out.)
class ScreenTrans {
public:
    static bool IsIn() { return in; }
    static void TransOut(int kind, float seconds) {
        in = false;
        lastKind = kind;
        lastSeconds = seconds;
    }
    static inline bool in = true;
    static inline int lastKind = -1;
    static inline float lastSeconds = 0.0f;
};
