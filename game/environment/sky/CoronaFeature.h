// Lens-flare coronas: for every point or directional light that reaches the camera, a halo and
// flare quad at the light's place on the screen and a row of blooms along the line from it through
// the screen centre, as "LensFlare.odf" describes them. The sky file and "corona.enable" switch it.
#pragma once

#include "engine/core/KedoColor.h"
#include "engine/core/KedoVector.h"

class KedoCamera;
class KedoLight;
class KedoMaterial;
class KedoObject;

struct FlareItem {
    float location = 1.0f; // 1 at the light, 0 at the screen centre, negative beyond it
    float scale = 0.1f;
    KedoColor colour{255, 255, 255, 255};
    KedoMaterial* material = nullptr; // counted
};

class CoronaFeature {
public:
    // Its key in the phase lists; the console's switch takes its frame step out and puts it back.
    static constexpr int kHookKey = 3;
    static constexpr int kMaxItems = 32;
    static constexpr int kMaxLights = 8;

    // Registers the console scope and reads "LensFlare.odf".
    static void Init();
    static void Cleanup();
    // Reads the items of a lens-flare file; false when it cannot be opened.
    static bool Load(const char* name);
    static void SetEnable(bool on);
    static bool IsEnabled();
    static void Submit(KedoCamera* camera);
    static void Process(unsigned int crc);

    // One item of one light's corona on the screen: its centre, half sizes (the height's sign
    // turned), colour and material.
    struct Quad {
        float x = 0.0f, y = 0.0f, halfWidth = 0.0f, halfHeight = 0.0f;
        KedoColor colour{0, 0, 0, 0};
        KedoMaterial* material = nullptr;
    };
    // The quads of every light that reaches the camera and is seen, the view's followed object left
    // out of the occlusion test; how many were written.
    static int Submit(KedoCamera* camera, const KedoObject* ignored, Quad* quads, int capacity);
    // Where a point or directional light stands in the camera's view space; false for other kinds
    // and for lights behind the camera or outside the side planes.
    static bool ViewPoint(KedoCamera* camera, KedoLight* light, KedoVector3& p);
    static void DrawQuad(KedoCamera* camera, const Quad& q);

    // What the game gives the corona: whether anything lies between two points (the object left out
    // of the test), and the object followed by the view being drawn.
    static inline bool (*sRayTest)(const KedoObject* ignored, const KedoVector3& from,
                                   const KedoVector3& to) = nullptr;
    static inline const KedoObject* (*sIgnored)() = nullptr;

    // Where an item is centred for a light seen at screen point (sx, sy), the centre at (cx, cy).
    static void ItemCentre(float cx, float cy, float sx, float sy, float location, float& x, float& y);

    static int GetItemCount() { return m_numitems; }
    static const FlareItem& GetItem(int i) { return m_item[i]; }

private:
    static inline FlareItem m_item[kMaxItems] = {};
    static inline int m_numitems = 0;
};
