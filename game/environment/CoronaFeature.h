// Lens-flare coronas: for every point or directional light that reaches the camera, a halo and
// flare quad at the light's place on the screen and a row of blooms along the line from it through
// the screen centre, as "LensFlare.odf" describes them. The sky file and "corona.enable" switch it.
#pragma once

#include "engine/core/KedoColor.h"

class KedoCamera;
class KedoMaterial;

struct FlareItem {
    float location = 1.0f; // 1 at the light, 0 at the screen centre, negative beyond it
    float scale = 0.1f;
    KedoColor colour{255, 255, 255, 255};
    KedoMaterial* material = nullptr; // counted
};

class CoronaFeature {
public:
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

    // Where an item is centred for a light seen at screen point (sx, sy), the centre at (cx, cy).
    static void ItemCentre(float cx, float cy, float sx, float sy, float location, float& x, float& y);

    static int GetItemCount() { return m_numitems; }
    static const FlareItem& GetItem(int i) { return m_item[i]; }

private:
    static inline FlareItem m_item[kMaxItems] = {};
    static inline int m_numitems = 0;
};
