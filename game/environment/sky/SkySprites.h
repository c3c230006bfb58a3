// Sky sprites: up to 64 textured patches of the sky sphere (moons, planets, nebulae), each placed
// by azimuth and elevation with an angular size and a roll about its centre, tessellated at one
// cell per pi/16 so that large ones follow the sphere's curve. Settings from the sky file's
// "SpritesInfo" block; reset before every sky file.
#pragma once

#include <cstdint>

#include "engine/core/KedoColor.h"
#include "engine/core/KedoMatrix.h"

class FScope;
class KedoCamera;
class KedoMaterial;
class SkyWriter;

struct SKY_SPRITE {
    char texture[32]; // empty or "NULL": untextured
    int32_t modulate; // 0: blended, else added
    KedoColor color;
    float size[2];     // width, height in radians; used only when both are positive
    float position[2]; // azimuth (from +z towards +x), elevation; radians
    float rotation;    // radians, about the centre direction
};

struct SkySpritesInfo {
    static constexpr int kSprites = 64;
    int32_t count; // sprites with a positive size found by the last Build
    SKY_SPRITE sprites[kSprites];
};

struct VisibleSprite {
    KedoMaterial* material;
    int32_t columns;
    int32_t rows;
};

extern SkySpritesInfo skySpritesInfo;
extern VisibleSprite visibleSprite[SkySpritesInfo::kSprites];

class SkySprites {
public:
    static void Init();
    static void Build();
    static void Submit(KedoCamera* camera);
    static void Close();
    // Vertices along an angle: one cell per pi/16, plus one; a full turn at most.
    static int Divisions(float angle);
};

// Rows of the rotation by roll about z, then pitch about x, then yaw about y, with the position.
KedoMatrix RollPitchYawMatrix(float roll, float pitch, float yaw, const KedoVector3& position);

void ProcessSpritesInfo(FScope* key);
void SaveSpritesInfo(SkyWriter& file);
