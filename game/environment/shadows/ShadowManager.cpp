/*
 * Aims a shadow camera from the light at one caster and passes the drawing steps on to it. SetView
 * comes first, as it creates the camera on first use; BeginScene, EndScene and the copy do nothing
 * while there is none. The object tests at the end are independent of any slot and go through the
 * registered flags reader.
 */
#include "game/environment/shadows/ShadowManager.h"

#include "engine/core/KedoMatrix.h"
#include "engine/render/gc/gcShadowCamera.h"
#include "engine/scene/surfaces/KedoLight.h"

#include <cmath>

namespace {

// A null object, an unset reader or a reader that returns false all give false. When `flag`
// combines several bits, one match is enough.
bool HasFlag(const KedoObject* object, unsigned int flag) {
    unsigned int flags = 0;
    return object && ShadowManager::sObjectFlags && ShadowManager::sObjectFlags(object, flags) &&
           (flags & flag);
}

} // namespace

ShadowManager::ShadowManager(int x, int y, int renderSize, int textureSize)
    : mRenderSize(renderSize), mTextureSize(textureSize), mX(x), mY(y) {}

ShadowManager::~ShadowManager() {
    if (mCamera) mCamera->Release();
}

// A move alone keeps the camera, because SetView sets the viewport from the position each time.
// The sizes are fixed when the camera is constructed, so a change needs a new one.
void ShadowManager::SetSizes(int x, int y, int renderSize, int textureSize) {
    mX = x;
    mY = y;
    if (mCamera && renderSize == mRenderSize && textureSize == mTextureSize) return;
    if (mCamera) mCamera->Release();
    mCamera = nullptr;
    mRenderSize = renderSize;
    mTextureSize = textureSize;
}

// The axis of the smallest component is the one furthest from parallel to `d`, so aim and up hint
// never line up. On ties y goes first, then x before z.
KedoVector3 ShadowManager::UpHint(const KedoVector3& d) {
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    if (ay <= ax && ay <= az) return KedoVector3(0.0f, 1.0f, 0.0f);
    if (ay <= ax && az < ay) return KedoVector3(0.0f, 0.0f, 1.0f);
    if (ax < ay && ax <= az) return KedoVector3(1.0f, 0.0f, 0.0f);
    return KedoVector3(0.0f, 0.0f, 1.0f);
}

// The distance is where a sphere of radius r just fills the angle, using the sine of half of it.
// The narrow angle keeps the view nearly parallel.
void ShadowManager::Framing(float r, float& distance, float& angle) {
    angle = 0.01f;
    distance = r / std::sin(0.005f);
    if (distance > 10000.0f) {
        distance = 10000.0f;
        // The ratio is capped at 1 because asin is undefined above it.
        angle = 2.0f * std::asin(r / 10000.0f > 1.0f ? 1.0f : r / 10000.0f);
    }
}

// Dimensions (2, 1, 2) give r = 3.15 with the 5 percent margin, so the eye stands about 630 back
// along the light. The near and far planes, at about 626.85 and 633.15, enclose just the caster's
// sphere.
bool ShadowManager::SetView(KedoLight* light, KedoObject* caster) {
    if (!light || !caster) return false;
    if (!mCamera) {
        if (mRenderSize == 0) mRenderSize = 256;
        if (mTextureSize == 0) mTextureSize = 256;
        mCamera = new (false) gcShadowCamera(mRenderSize, mTextureSize);
        if (!mCamera) return false;
    }
    const KedoVector3 d = light->GetWorldDirection(KedoVector3(0.0f, 0.0f, 1.0f));
    const KedoVector4& dims = caster->GetDimensions();
    const float r = 1.05f * std::sqrt(dims.x * dims.x + dims.y * dims.y + dims.z * dims.z);
    float distance = 0.0f, angle = 0.0f;
    Framing(r, distance, angle);
    const KedoVector3 eye = caster->GetWorldPosition() - d * distance;
    mCamera->SetObjectMatrix(DirectionMatrix(d, UpHint(d), eye));
    mCamera->UpdatePosition(0.0f);
    mCamera->SetZoom(angle, distance - r, distance + r, 1.0f);
    mCamera->SetViewport(mX, mY, mX + mRenderSize, mY + mRenderSize);
    mCamera->SetViewMatrix();
    mStatic = StaticShadowCaster(caster);
    return true;
}

void ShadowManager::BeginScene() {
    if (mCamera) mCamera->BeginScene();
}

void ShadowManager::EndScene() {
    if (mCamera) mCamera->EndScene();
}

void ShadowManager::platform_finishCopy() {
    // The cast holds because SetView is the one place that assigns a camera, and it makes a
    // gcShadowCamera.
    if (mCamera) static_cast<gcShadowCamera*>(mCamera)->FinishCopy();
}

void ShadowManager::platform_synchBuffers() {
    gcShadowCamera::SyncBuffers();
}

bool ShadowManager::ValidShadowCaster(const KedoObject* object) {
    return HasFlag(object, kCastShadow | kCastStaticShadow);
}

bool ShadowManager::StaticShadowCaster(const KedoObject* object) {
    return HasFlag(object, kCastStaticShadow);
}

bool ShadowManager::ReceiveStaticShadows(const KedoObject* object) {
    return HasFlag(object, kReceiveStaticShadow);
}

bool ShadowManager::ReceiveDynamicShadows(const KedoObject* object) {
    return HasFlag(object, kReceiveDynamicShadow);
}
