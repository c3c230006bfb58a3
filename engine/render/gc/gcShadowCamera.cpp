// The shadow camera.
#include "engine/render/gc/gcShadowCamera.h"

#include <algorithm>
#include <cstring>

#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/KedoVideo.h"
#include "engine/render/gc/gcNativeSurface.h"
#include "engine/render/gc/gcRenderDescriptorCooky.h"
#include "engine/render/gc/gcRenderState.h"
#include "host/gx/TexFormat.h"
#include "host/os/OS.h"

namespace gx = host::gx;
namespace mtx = host::mtx;

KEDO_TYPE_DEFINE(gcShadowCamera);

namespace {
constexpr float kShadowNear = 0.5f;
constexpr float kShadowFar = 1000.0f;
constexpr float kShadowFov = 0.01f;
constexpr float kShadowZoom = 1.0f;
constexpr int kMaxTextureSize = 1024;
constexpr float kRadiansToDegrees = 57.2957763671875f;

uint16_t ToU16(int v) {
    return uint16_t(std::clamp(v, 0, 0xFFFF));
}
} // namespace

gcShadowCamera::gcShadowCamera(int size, int textureSize)
    : gcCamera(size + 1, size + 1, kShadowNear, kShadowFar, kShadowFov, kShadowZoom),
      mRenderSize(ToU16(size)), mTextureSize(ToU16(textureSize)) {
    mFlags |= kFlagShadowTexture;
    mtx::Identity(mMapMatrix);
    // The copy writes textureSize x textureSize texels into the image: only sizes a texture can
    // have get one.
    if (textureSize < 1 || textureSize > kMaxTextureSize) {
        host::os::Report("gcShadowCamera: texture size %d is outside 1 to %d; no shadow map\n", textureSize,
                         kMaxTextureSize);
        return;
    }
    SURFACE_CONTEXT context;
    mTexture = new (false) gcNativeSurface(textureSize, textureSize, &context, gx::TexFormat::I8, false);
    if (!mTexture) return;
    // Until the first copy the map is black: nothing is shadowed.
    if (void* image = mTexture->Lock(0)) std::memset(image, 0, mTexture->GetImageBytes());
    mTexture->Unlock(0);
    mTexture->SetWrapMode(0, 0);
}

gcShadowCamera::~gcShadowCamera() {
    if (mTexture) mTexture->Release();
    mTexture = nullptr;
}

KedoSurface* gcShadowCamera::GetTexture() const {
    return mTexture;
}

void gcShadowCamera::SetZoom(float fov, float nearPlane, float farPlane, float zoom) {
    KedoCamera::SetZoom(fov, nearPlane, farPlane, zoom);
}

void gcShadowCamera::SetViewport(int left, int top, int right, int bottom) {
    KedoCamera::SetViewport(left, top, right, bottom);
    const int l = std::max(mPane.left, 0), t = std::max(mPane.top, 0);
    const int w = std::max(mPane.right - l, 0), h = std::max(mPane.bottom - t, 0);
    gx::SetViewport(float(l), float(t), float(w), float(h), 0.0f, 1.0f);
    gx::SetScissor(uint32_t(l), uint32_t(t), uint32_t(w), uint32_t(h));
}

void gcShadowCamera::BeginScene() {
    // No lighting: the silhouettes are flat colours.
    for (uint32_t channel :
         {uint32_t(gx::COLOR0), uint32_t(gx::COLOR1), uint32_t(gx::ALPHA0), uint32_t(gx::ALPHA1)})
        _GXSetChanCtrl(channel, false, gx::SRC_REG, gx::SRC_REG, 0, gx::DF_NONE, gx::AF_NONE);
    // One stage of black with the constant alpha, no texturing.
    _GXSetNumTexGens(0);
    _GXSetNumTevStages(1);
    gx::SetTevOrder(gx::TEVSTAGE0, gx::TEXCOORD_NULL, gx::TEXMAP_NULL, gx::COLOR_NULL);
    gx::SetTevKColorSel(gx::TEVSTAGE0, gx::TEV_KCSEL_1);
    gx::SetTevKAlphaSel(gx::TEVSTAGE0, gx::TEV_KASEL_1);
    gx::SetTevColorIn(gx::TEVSTAGE0, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO);
    gx::SetTevColorOp(gx::TEVSTAGE0, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
    gx::SetTevAlphaIn(gx::TEVSTAGE0, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_KONST);
    gx::SetTevAlphaOp(gx::TEVSTAGE0, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
    SetRenderState(kRenderStateZWrite, 0);
    SetRenderState(kRenderStateZEnable, 0);
    SetRenderState(kRenderStateAlphaBlend, 0);

    // The viewport area in screen pixels becomes black.
    const KedoRect& r = mPane;
    mtx::Mtx identity;
    mtx::Identity(identity);
    gx::LoadPosMtxImm(identity, gx::PNMTX0);
    gx::SetCurrentMtx(gx::PNMTX0);
    mtx::Mtx44 ortho;
    mtx::Ortho(ortho, float(r.top), float(r.bottom), float(r.left), float(r.right), 1.0f, -1.0f);
    gx::SetProjection(ortho, gx::ORTHOGRAPHIC);
    mOrthoLoaded = true;
    gx::ClearVtxDesc();
    gx::SetVtxDesc(gx::VA_POS, gx::DIRECT);
    gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_POS, gx::POS_XY, gx::U16, 0);
    gx::Begin(gx::QUADS, gx::VTXFMT0, 4);
    gx::Position2u16(ToU16(r.left), ToU16(r.top));
    gx::Position2u16(ToU16(r.right + 1), ToU16(r.top));
    gx::Position2u16(ToU16(r.right + 1), ToU16(r.bottom + 1));
    gx::Position2u16(ToU16(r.left), ToU16(r.bottom + 1));
    gx::End();

    // Everything drawn from here on is white and depth-tested.
    SetRenderState(kRenderStateZWrite, 1);
    SetRenderState(kRenderStateZFunc, 4);
    SetRenderState(kRenderStateZEnable, 1);
    gx::SetTevColorIn(gx::TEVSTAGE0, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_KONST);
}

void gcShadowCamera::Render(const KedoRenderDescriptor& d) {
    // A border of black always stays around the map, so receivers clamped outside the light's
    // view get no shadow.
    const KedoRect& r = mPane;
    const int l = std::max(r.left, 0) + kBorder, t = std::max(r.top, 0) + kBorder;
    const int w = std::max(r.right - std::max(r.left, 0) - 2 * kBorder, 0);
    const int h = std::max(r.bottom - std::max(r.top, 0) - 2 * kBorder, 0);
    gx::SetScissor(uint32_t(l), uint32_t(t), uint32_t(w), uint32_t(h));
    if (!d.cooky || (d.renderFlags & 0x1) || !KedoVideo::Drawing()) return;

    mtx::Mtx modelView;
    mtx::Concat(GetHardwareView(), GetPaletteEntry(0), modelView);
    gx::LoadPosMtxImm(modelView, gx::PNMTX0);
    gx::SetCurrentMtx(gx::PNMTX0);
    SetProjectionMatrix();
    mOrthoLoaded = false;
    mtx::Mtx normal;
    if (mtx::InvXpose(modelView, normal)) gx::LoadNrmMtxImm(normal, gx::PNMTX0);
    static_cast<gcRenderDescriptorCooky*>(d.cooky)->Render(d, this);
}

void gcShadowCamera::EndScene() {
    gcCamera::EndScene();
    const KedoRect& r = mPane;
    void* image = mTexture && KedoVideo::Drawing() ? mTexture->Lock(0) : nullptr;
    if (image) {
        const int l = std::max(r.left, 0), t = std::max(r.top, 0);
        int w = std::max(r.right - l, 0), h = std::max(r.bottom - t, 0);
        // A render area wider than the texture is halved on the way. The copy writes as many
        // texels as the (halved) source holds, so a source that would still not fit the texture
        // is cut.
        const int size = mTextureSize;
        const bool halve = w > size;
        w = std::min(w, halve ? 2 * size : size);
        h = std::min(h, halve ? 2 * size : size);
        gx::SetTexCopySrc(ToU16(l), ToU16(t), ToU16(w), ToU16(h));
        gx::SetTexCopyDst(mTextureSize, mTextureSize, gx::TexFormat::CopyG8, halve);
        gx::CopyTex(image, true);
    }

    // The texture projection of the light's view, matching the projection the casters were drawn
    // with: the same angle, and s mirrored like the projection's x, since the look-at view mirrors
    // x. Clip space [-1, 1] lands on [0, 1], top row at t = 0.
    const float paneWidth = float(r.right - r.left + 1);
    const float paneHeight = float(r.bottom - r.top + 1);
    const float aspect = 0.75f * paneWidth / (paneHeight * mAspect);
    mtx::Mtx projection;
    mtx::LightPerspective(projection, mFov / mZoom * kRadiansToDegrees, aspect, -0.5f, -0.5f, 0.5f, 0.5f);
    mtx::Concat(projection, GetHardwareView(), mMapMatrix);
}

int gcShadowCamera::SetMapMatrix(int stage) {
    if (stage < 0 || stage >= gcStageManager::kMaxStages) return -1;
    const int id = kMapMatrixBase + 3 * stage;
    gx::LoadTexMtxImm(mMapMatrix, uint32_t(id), gx::MTX3x4);
    return id;
}

void gcShadowCamera::FinishCopy() {
    if (mTexture) mTexture->Unlock(0);
}

void gcShadowCamera::SyncBuffers() {
    gx::PixModeSync();
    gx::InvalidateTexAll();
}
