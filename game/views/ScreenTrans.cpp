/*
 * Runs one screen wipe at a time from shared static state. TransOut and TransIn set the mode, the
 * speed and the starting coverage; Update moves the coverage and ends in kCovered or kClear;
 * Render draws the wipe for the current coverage. The two depend on each other: Update stands
 * still until Render has counted mTransDelay down, so a transition moves only while frames are
 * being drawn. Init must load the textures before a wipe is drawn, and Done releases them.
 */
#include "game/views/ScreenTrans.h"

#include <cstdlib>
#include <limits>

#include "engine/core/KedoCRC.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "engine/render/gc/gcSurface.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "game/views/Draw2DUtil.h"

float ScreenTrans::mTimer = 0.0f;
float ScreenTrans::mSpeed = 0.0f;
int ScreenTrans::mMode = ScreenTrans::kClear;
int ScreenTrans::mType = TRANS_FADE;
KedoSurface* ScreenTrans::mBlackTexture = nullptr;
KedoSurface* ScreenTrans::mRingTexture = nullptr;
float ScreenTrans::mRingTextureSize = 0.0f;
int ScreenTrans::mTransDelay = 0;

namespace {

// A negative time would run the coverage the wrong way and never end; it counts as 0.
float Speed(float time) {
    return time > 0.0f ? 1.0f / time : std::numeric_limits<float>::infinity();
}

void ReleaseTexture(KedoSurface*& texture) {
    if (texture) texture->Release();
    texture = nullptr;
}

} // namespace

void ScreenTrans::TransOut(int type, float time) {
    mTransDelay = 3;
    if (time <= 0.0f) {
        // Type, speed and coverage may stay stale here, since Render draws full black in this mode
        // without reading the type.
        mMode = kCovered;
        return;
    }
    mType = type;
    mSpeed = Speed(time);
    mMode = kOut;
    mTimer = 0.0f;
}

void ScreenTrans::TransIn(int type, float time) {
    mTransDelay = 3;
    // For a time of 0 the speed is infinite, so the first positive step drives the coverage below
    // 0 and Update ends in kClear.
    mSpeed = Speed(time);
    mType = type;
    mMode = kIn;
    mTimer = 1.0f;
}

void ScreenTrans::Init() {
    mTransDelay = 0;
    mMode = kCovered;
    // Releasing first lets Init run again without losing the references it still holds; with no
    // video device both pointers stay null.
    ReleaseTexture(mBlackTexture);
    ReleaseTexture(mRingTexture);
    KedoVideo* video = KedoCamera::mVideo;
    if (!video) return;
    SURFACE_CONTEXT context{};
    context.conversion = 3;
    context.flag = 1;
    mBlackTexture = video->UseSurface("wipe_black.tga", context);
    mRingTexture = video->UseSurface("wipe_ring.tga", context);
    if (mRingTexture) {
        // The wrap mode matters because RingSource asks for texels far outside the texture. The
        // type is checked before the cast, as SetWrapMode is called on gcSurface.
        if (mRingTexture->IsTypeID(CalcLowerCRC("gcSurface", 0)))
            static_cast<gcSurface*>(mRingTexture)->SetWrapMode(0, 0);
        mRingTextureSize = float(mRingTexture->GetWidth());
    }
}

void ScreenTrans::Done() {
    ReleaseTexture(mBlackTexture);
    ReleaseTexture(mRingTexture);
}

void ScreenTrans::Update(float dt) {
    if (mMode == kCovered || mMode == kClear || mTransDelay > 0) return;
    // A step of 0 or less moves nothing (and keeps an instant transition from computing 0 x inf).
    if (!(dt > 0.0f)) return;
    if (mMode == kOut) {
        mTimer += dt * mSpeed;
        if (mTimer >= 1.0f) mMode = kCovered;
    } else if (mMode == kIn) {
        mTimer -= dt * mSpeed;
        if (mTimer <= 0.0f) mMode = kClear;
    }
}

void ScreenTrans::RingSource(float coverage, float w, float h, float textureSize, float out[4]) {
    // The window grows with the square of the coverage, so the ring shrinks on the screen. At
    // coverage 0.5 on 640 x 480, s is 1000 and sa is 1333.3, giving a window of 1397.3 x 1064; the
    // offsets keep it centred on the texture.
    const float s = 4000.0f * coverage * coverage;
    const float sa = s * w / h;
    const float c = 0.5f * textureSize;
    out[0] = c - 0.5f * sa - 32.0f;
    out[1] = c - 0.5f * s - 32.0f;
    out[2] = 64.0f + sa;
    out[3] = 64.0f + s;
}

void ScreenTrans::Render(KedoCamera* camera) {
    if (!camera) return;
    // A new scene pass, so that the wipe lies over everything drawn before.
    camera->EndScene();
    camera->BeginScene();
    if (mTransDelay > 0) --mTransDelay;
    if (mMode == kClear) return;
    const KedoRect& pane = camera->GetPane();
    const float x = float(pane.left), y = float(pane.top);
    // The pane's edges are inclusive, so 0 to 639 is 640 wide.
    const float w = float(pane.right - pane.left + 1), h = float(pane.bottom - pane.top + 1);
    if (mMode == kCovered || mTimer > 0.98f) {
        Draw2DUtil::SetColor(255, 255, 255, 255);
        Draw2DUtil::Draw(mBlackTexture, x, y, w, h);
        return;
    }
    // The choice is stored back into mType, so later frames keep drawing the same wipe.
    if (mType == TRANS_RANDOM) mType = std::rand() % 4;
    // The wipe's edges fade in only while the coverage is low.
    const float a = mTimer < 0.3f ? mTimer / 0.3f : 1.0f;
    Draw2DUtil::SetColor(255, 255, 255, uint8_t(255.0f * a));
    switch (mType) {
    case TRANS_FADE:
        // This replaces the edge alpha set above: a fade follows the coverage itself, so 0.5 gives
        // alpha 127.
        Draw2DUtil::SetColor(0, 0, 0, uint8_t(255.0f * mTimer));
        Draw2DUtil::Draw(mBlackTexture, x, y, w, h);
        break;
    case TRANS_RING: {
        float src[4];
        RingSource(mTimer, w, h, mRingTextureSize, src);
        Draw2DUtil::DrawExt(mRingTexture, x, y, w, h, src[0], src[1], src[2], src[3]);
        break;
    }
    case TRANS_SIDEWAYS:
        Draw2DUtil::Draw(mBlackTexture, x, y, w * mTimer, h);
        break;
    case TRANS_CLOSING:
        if (mTimer > 0.0f) {
            // Each band covers half of the closed share: at coverage 0.5 and height 480 it is 120
            // high, leaving 240 open between them.
            const float band = 0.5f * h * mTimer;
            Draw2DUtil::Draw(mBlackTexture, x, y, w, band);
            Draw2DUtil::Draw(mBlackTexture, x, y + h - band, w, band);
        }
        break;
    default:
        break;
    }
}
