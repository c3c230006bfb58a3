/*
 * Loads the overlay texture and works out the matrix that places it, handing both to the renderer
 * through KedoTextureOverlay::m_Instance, which is tested for null before use. ProcessConfig
 * stores the numbers and loads the texture as soon as its key is read. Update does nothing until a
 * texture is loaded, then builds a new matrix from the sun direction and the running time on each
 * call. Release detaches the texture and restores the defaults, because keys absent from a later
 * block keep their current values.
 */
#include "game/environment/sky/SkyTextureOverlay.h"

#include "engine/config/FScope.h"
#include "engine/core/KedoMatrix.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoTextureOverlay.h"
#include "engine/render/KedoVideo.h"
#include "game/environment/sky/Sky.h"
#include "game/environment/sky/SkyKeys.h"
#include "game/environment/sky/SkyWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// These repeat the initial values in the class and have to change with them. mTime is not reset,
// so the next texture's drift carries on from the same time.
void RestoreDefaults() {
    SkyTextureOverlay::mScale = 100.0f;
    SkyTextureOverlay::mMovementX = SkyTextureOverlay::mMovementZ = 0.0f;
    SkyTextureOverlay::mWaveSpeedX = 1.0f;
    SkyTextureOverlay::mWaveSpeedZ = 1.5f;
    SkyTextureOverlay::mWaveSizeX = SkyTextureOverlay::mWaveSizeZ = 0.0f;
}

} // namespace

void SkyTextureOverlay::SetTexture(const char* name) {
    if (mTexture) mTexture->Release();
    mTexture = nullptr;
    if (name && std::strlen(name) > 1) {
        SkyKeys::CopyName(mTextureName, sizeof mTextureName, name, "overlay texture");
        if (KedoVideo* video = KedoCamera::mVideo)
            mTexture = video->UseSurface(mTextureName, SkyKeys::Context(3, 0));
    }
    KedoTextureOverlay* overlay = KedoTextureOverlay::m_Instance;
    if (overlay) overlay->DriverSetTexture(mTexture);
    if (mTexture && overlay) KedoTextureOverlay::m_Enabled = true;
}

void SkyTextureOverlay::ProcessConfig(FScope* block) {
    while (FScope* key = block->NextFunction()) {
        switch (key->GetNameCRC()) {
        case SkyKeys::Crc("Texture"):
            SetTexture(key->NextArgString());
            break;
        case SkyKeys::Crc("Scale"):
            mScale = key->NextArgFloat();
            break;
        case SkyKeys::Crc("Movement"):
            mMovementX = key->NextArgFloat();
            mMovementZ = key->NextArgFloat();
            break;
        case SkyKeys::Crc("WaveSpeed"):
            mWaveSpeedX = key->NextArgFloat();
            mWaveSpeedZ = key->NextArgFloat();
            break;
        case SkyKeys::Crc("WaveSize"):
            mWaveSizeX = key->NextArgFloat();
            mWaveSizeZ = key->NextArgFloat();
            break;
        default:
            break;
        }
    }
}

void SkyTextureOverlay::Save(SkyWriter& file) {
    if (!mTexture) return;
    file.Print("TextureOverlay()\n{\n");
    file.Print("\tTexture(\"%s\");\n", mTextureName);
    file.Print("\tScale(%f);\n", double(mScale));
    file.Print("\tMovement(%f, %f);\n", double(mMovementX), double(mMovementZ));
    file.Print("\tWaveSpeed(%f, %f);\n", double(mWaveSpeedX), double(mWaveSpeedZ));
    file.Print("\tWaveSize(%f, %f);\n", double(mWaveSizeX), double(mWaveSizeZ));
    file.Print("}\n\n");
}

void SkyTextureOverlay::Update(float step) {
    if (!mTexture) return;
    mTime += step;
    const KedoVector3 d = Sun_Vector;
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    // The world axis least aligned with the sun; with the sun overhead neither test passes.
    KedoVector3 a(0.0f, 0.0f, 1.0f);
    if (ax < ay && ax < az)
        a = KedoVector3(1.0f, 0.0f, 0.0f);
    else if (ay < ax && ay < az)
        a = KedoVector3(0.0f, 1.0f, 0.0f);
    // For a unit d, u is the part of a at right angles to the sun and v is at right angles to
    // both. With d (0, 1, 0) and a (0, 0, 1), r is (-1, 0, 0), u is (0, 0, 1) and v is (1, 0, 0).
    const KedoVector3 r = CrossProduct(a, d);
    const KedoVector3 u = CrossProduct(d, r);
    const KedoVector3 v = CrossProduct(d, u);
    const KedoMatrix p(KedoVector4(v.x, v.y, 0.0f, 0.0f), KedoVector4(u.x, u.y, 0.0f, 0.0f),
                       KedoVector4(d.x, d.y, 0.0f, 0.0f), KedoVector4(0.0f, 0.0f, 0.0f, 0.0f));
    // The floor of 0.1 keeps a zero scale from dividing by zero and a negative one from flipping
    // the texture; the default of 100 gives 0.01.
    const float s = 1.0f / std::max(0.1f, mScale);
    const KedoMatrix scale(KedoVector4(s, 0.0f, 0.0f, 0.0f), KedoVector4(0.0f, s, 0.0f, 0.0f),
                           KedoVector4(0.0f, 0.0f, s, 0.0f), KedoVector4(0.0f, 0.0f, 0.0f, 1.0f));
    KedoMatrix t;
    KedoMatrixMultiply(t, p, scale);
    const float time = mTime;
    // Movement counts texture widths per unit of time: 0.05 reaches a whole width after 20. Both
    // wave speeds drive both axes and only the sizes are per axis. Two sines add up to 2 at most,
    // so a size of 5 sways by no more than 0.1.
    const float tu =
        mMovementX * time +
        0.01f * mWaveSizeX * (std::sin(0.01f * mWaveSpeedX * time) + std::sin(0.01f * mWaveSpeedZ * time));
    const float tv =
        mMovementZ * time +
        0.01f * mWaveSizeZ * (std::cos(0.01f * mWaveSpeedX * time) + std::cos(0.01f * mWaveSpeedZ * time));
    // Set after the multiplication, so the drift is not divided by the scale.
    t.position = KedoVector4(tu, tv, 1.0f, 1.0f);
    if (KedoTextureOverlay* overlay = KedoTextureOverlay::m_Instance) overlay->DriverSetTransform(t);
}

void SkyTextureOverlay::Release() {
    KedoTextureOverlay* overlay = KedoTextureOverlay::m_Instance;
    if (mTexture) {
        // The driver is told to drop the surface before its reference is released.
        if (overlay) overlay->DriverSetTexture(nullptr);
        mTexture->Release();
        mTexture = nullptr;
    }
    if (overlay) KedoTextureOverlay::m_Enabled = false;
    RestoreDefaults();
}
