// The heat haze: a band of shimmering air across the view at a fixed distance, the previous frame
// distorted through a scrolling bump map. The sky file decides whether a mission has it.
#pragma once

#include "engine/core/KedoVector.h"

class KedoCamera;
class KedoMaterial;
class KedoMatrix;

class HeatHazeManager {
public:
    static constexpr int kColumns = 6;
    static constexpr int kRows = 3;
    static constexpr int kVertices = kColumns * kRows;
    static constexpr int kIndices = (kColumns - 1) * 4 * 3;

    // One vertex of the curtain.
    struct Vertex {
        KedoVector3 position;
        unsigned char alpha;
        float u, v;
    };

    static void Initialize();
    static void Update(float step);
    static void Release();
    static void Render(KedoCamera* camera);
    static void Enable(bool on) { sEnabled = on; }

    // The curtain for a camera placement, at `halfWidth` either side of the view at the distance.
    static void BuildCurtain(const KedoMatrix& camera, float halfWidth, Vertex (&vertices)[kVertices],
                             unsigned short (&indices)[kIndices]);
    static const float* GetTexcoord() { return m_texcoord; }

    static inline bool sEnabled = false;
    static inline KedoMaterial* m_material = nullptr;
    static inline float m_distance = 600.0f;
    static inline float m_texcoord[3] = {0.0f, 0.5f, 1.0f};
};
