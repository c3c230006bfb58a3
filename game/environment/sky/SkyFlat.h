// The flat cloud layer: a textured sheet above the camera out to the far distance, rising or
// falling with the square of the distance, faded towards its rim and scrolled with game time.
// Settings from the sky file's "FlatInfo" block; its colour is skyInfo's flatColor.
#pragma once

#include "engine/core/KedoMatrix.h"

class FScope;
class KedoCamera;
class KedoMaterial;
class KedoSurface;
class SkyWriter;

struct SkyFlatInfo {
    char texture[32];
    KedoSurface* surface;
    KedoMaterial* material;
    float height[2]; // near (at the camera), far (at the far distance)
    int modulate;    // 0: blended over the sky, else added
    float textureSpeed[2];
    float tileSize;
};

extern SkyFlatInfo skyFlatInfo;

class SkyFlat {
public:
    static void Init();
    static void Build();
    // Nothing when the view is narrower or shorter than one 128-unit cell.
    static void Submit(KedoCamera* camera);
    static void Close();

    // The grid's half sizes in cells across (A) and along (B) the view for a far distance and the
    // view's half-width there.
    static void GridSize(float far, float halfWidth, int& across, int& along);
    // The texture transform for a camera position at a game time.
    static KedoMatrix TextureMatrix(float cameraX, float cameraZ, float time);
    static const KedoMatrix& GetTextureMatrix();
};

void ProcessFlatInfo(FScope* key);
void SaveFlatInfo(SkyWriter& file);
