// The radar in the lower right of each player's view: a disc of the mission's map image turning
// with the camera's heading, nearby units as triangles pointing the way they face, buildings as
// outlines of their footprint, pulsing rings and rim arrows for the objective markers, and a ring
// over it all.
#pragma once

#include "engine/core/KedoColor.h"
#include "engine/core/KedoVector.h"
#include "engine/scene/surfaces/KedoRenderState.h"

class GameObject;
class KedoCamera;
class KedoMaterial;
class KedoObject;
class KedoSphere;
class KedoSurface;

class MapRadar {
public:
    static constexpr int kHookKey = 3542;
    static constexpr int kRenderKey = 4;
    static constexpr int kMaxCircles = 32;
    static constexpr int kMaxArrows = 64;
    static constexpr int kMaxObjects = 256;
    static constexpr int kNameChars = 64;

    struct ObjectiveData {
        float screenX, screenY;
        float dirX, dirY;
        float size;
        KedoColor color;
    };

    static void Install();
    static void Init();
    static void Done();
    static void Update(float dt);
    static void SetVisible(bool visible);
    static bool IsVisible() { return sVisible; }
    static void SetZoom(float zoomOutRange, float time);
    static void Render(KedoCamera* camera);
    static void RenderMap(KedoCamera* camera);
    static void RenderObjectives(KedoCamera* camera);
    static void RenderObjects(KedoCamera* camera);
    static void GetObjectify(KedoObject* object, const KedoVector3& position, float radius);
    static void PreventTeleport(GameObject* object, KedoSphere* sphere);
    // The map image's name for a terrain name: its file name without folder and extension, with
    // ".tga"; false when that does not fit the name's 64 bytes.
    static bool MapName(const char* terrainName, char (&out)[kNameChars]);
    // A world point on the radar.
    static void ToScreen(const KedoVector3& world, float& x, float& y);

    static inline bool sVisible = false;
    static inline KedoMaterial* sMaterial = nullptr;
    static inline KedoSurface* sRingTexture = nullptr;
    static inline KedoSurface* sCircleTexture = nullptr;
    static inline KedoSurface* sArrowTexture = nullptr;
    static inline int sWidth = 0;
    // Whether the terrain's map picture was found: without it a single-player radar has no ground
    // to show and leaves its disc out rather than drawing it blank.
    static inline bool sHasMap = false;
    static inline float sZoomRange = 10.0f;
    static inline float sNormalZoom = 600.0f;
    static inline float sZoomOutZoom = 600.0f;
    static inline float sZoomTimer = 0.0f;
    static inline KedoVector3 sFront{0.0f, 0.0f, 0.0f};
    static inline KedoVector3 sRight{0.0f, 0.0f, 0.0f};
    static inline KedoVector3 sPosit{0.0f, 0.0f, 0.0f};
    static inline float sSize = 0.0f;
    static inline float sScale = 0.0f;
    static inline float sCenterX = 0.0f;
    static inline float sCenterY = 0.0f;
    static inline ObjectiveData sCircleItem[kMaxCircles];
    static inline int sCircleCount = 0;
    static inline ObjectiveData sArrowItem[kMaxArrows];
    static inline int sArrowCount = 0;

    static KedoRenderState renderStates[9];
    static KedoSurfaceStage surfaceStages[14];
    static KedoSurfaceStage surfaceStagesCircle[12];

private:
    static void DrawPulses(KedoCamera* camera, KedoSurface* texture, const ObjectiveData* items, int count,
                           bool arrows);
};
