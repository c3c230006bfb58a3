// Keeps player units inside the playable part of a mission: a unit that enters a turn-around region
// is steered back toward the nearest of the region's interest points (a pitch region also pushes a
// flyer nose-down), and a unit near the terrain's edge is steered back toward the origin. While a
// unit is inside a region a warning text and voice line are given, at most once every 10 seconds.
// The steering replaces the unit's control messages for that physics step.
#pragma once

#include "engine/core/KedoVector.h"

#include <cstdint>

class GameObject;
class MessagePort;
class Region;
class Sound;

class TurnAroundRegionManager {
public:
    static constexpr int kMaxRegions = 30;
    static constexpr int kMaxPoints = 6;
    static constexpr float kWarningInterval = 10.0f;

    struct TurnAroundRegion {
        Region* region = nullptr; // one reference held; null: the slot is free
        KedoVector3 points[kMaxPoints];
        int16_t pointCount = 0;
        bool pitch = false;
    };

    // The slot's index, or -1 for a null region or a full table.
    static int AddRegion(Region* region);
    static int AddPitchRegion(Region* region);
    // Ignored for an index outside the table and for a slot holding 6 points.
    static void AddInterestPoint(int index, const KedoVector3& point);
    static void RemoveRegion(const char* name);
    static void SetMessage(const char* text, const char* sound);
    // The per-step check of a player's unit; true when it was steered.
    static bool UpdateObject(GameObject* unit);
    // Whether a unit at p moving at that velocity is too near the edge of the terrain's extents in
    // metres (min x, max x, min z, max z): within 25, or 0.75 of its horizontal speed when that is more.
    static bool NearTerrainEdge(const KedoVector3& p, const KedoVector3& velocity, const float* extents);
    static void TurnObject(GameObject* unit, const KedoVector3& target);
    // The unit's physics input port; null without a controller or such a port.
    static MessagePort* FindPhysicsPort(const GameObject* unit);
    // The throttle and steer that turn a unit facing `front` (right axis `right`) toward `toTarget`.
    static void TurnControls(const KedoVector3& front, const KedoVector3& right, const KedoVector3& toTarget,
                             float& throttle, float& steer);

    static void Initialize();
    static void Release();

    static TurnAroundRegion mTurnAroundRegion[kMaxRegions];
    static int mNumTurnAroundRegions;
    static char mMessageText[64];
    static Sound* mMessageSound;
    static float mMessageTimer;
};
