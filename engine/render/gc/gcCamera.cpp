// The console camera.
#include "engine/render/gc/gcCamera.h"

#include <algorithm>

#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/KedoTxLight.h"
#include "engine/render/KedoVideo.h"
#include "engine/render/gc/gcBuffer.h"
#include "engine/render/gc/gcDrawPasses.h"
#include "engine/render/gc/gcLight.h"
#include "engine/render/gc/gcMaterial.h"
#include "engine/render/gc/gcRenderDescriptor.h"
#include "engine/render/gc/gcRenderDescriptorCooky.h"
#include "engine/render/gc/gcRenderState.h"
#include "engine/render/gc/gcTerrainLight.h"
#include "engine/render/gc/gcTextureOverlay.h"
#include "engine/render/gc/gcTextureStages.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "host/os/OS.h"

namespace gx = host::gx;
namespace mtx = host::mtx;

namespace {

// A channel of a colour times 255 times the multiplier's channel, truncated to a byte.
uint8_t ChannelByte(float value, float multiplier) {
    // With a value of 0.25 and a multiplier of 0.5 this is 31.875, which the cast at the end cuts
    // to 31; nothing is rounded up.
    const float v = value * 255.0f * multiplier;
    // The test is written as a negation so that a NaN also ends up here and becomes 0. Casting a
    // NaN or a negative float to a byte would be undefined.
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return uint8_t(v);
}

// Row r of the hardware matrix is column r of the engine's row-vector matrix.
void ToHardware(const KedoMatrix& m, mtx::Mtx out) {
    // Three rows are written, so the engine's fourth column is dropped. Its position row, m(3, r),
    // lands in out[r][3], where the hardware expects the translation.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) out[r][c] = m(c, r);
}

// Console material flags the draw path reads.
constexpr uint32_t kMaterialFlagUnlit = 0x1;
constexpr uint32_t kMaterialFlagReceivesShadows = 0x80;

// A null material counts as lit.
bool IsUnlit(const gcMaterial* m) {
    return m && (m->mFlags & kMaterialFlagUnlit);
}

// Render flags of a descriptor that the draw path reads.
constexpr uint32_t kFlagRcvStaticShadows = 0x8;
constexpr uint32_t kFlagRcvDynShadows = 0x10;
constexpr uint32_t kFlagRcvTerrainLight = 0x20;
constexpr uint32_t kFlagTerrainShadow = 0x40;
constexpr uint32_t kFlagColorAdd = 0x80;
constexpr uint32_t kFlagColorModulate = 0x100;

KedoColor ToColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    KedoColor c;
    c.r = r;
    c.g = g;
    c.b = b;
    c.a = a;
    return c;
}

} // namespace

// The palette starts as identity, so a draw made before SetWorldMatrix still has a valid matrix.
// m_screenview and tex_stage are static, so constructing a camera resets them for every other
// camera too.
gcCamera::gcCamera(int width, int height, float nearPlane, float farPlane, float fov, float zoom)
    : KedoCamera(width, height, nearPlane, farPlane, fov, zoom) {
    for (mtx::Mtx& m : mPalette) mtx::Identity(m);
    mtx::Identity(mHwView);
    mtx::Identity(m_screenview);
    std::fill(std::begin(tex_stage), std::end(tex_stage), nullptr);
    SetZoom(fov, nearPlane, farPlane, zoom);
    // Set after SetZoom, so that whatever projection state that call leaves is forgotten and the
    // first draw loads the projection it needs.
    mProjectionState = kProjectionNone;
    mPosMtxState = 0;
}

// Gives back the reference SetKedoMaterial took. gOldMaterial is static, so this is the current
// material of all cameras and not just of this one; clearing the pointer makes the next
// SetKedoMaterial call Begin again.
gcCamera::~gcCamera() {
    if (gOldMaterial) {
        gOldMaterial->Release();
        gOldMaterial = nullptr;
    }
}

// ---- Lens and view ------------------------------------------------------------------------------

void gcCamera::SetZoom(float fov, float nearPlane, float farPlane, float zoom) {
    KedoCamera::SetZoom(fov, nearPlane, farPlane, zoom);
}

void gcCamera::SetViewport(int left, int top, int right, int bottom) {
    // The base call comes first because the lines below read mPane, not the arguments.
    KedoCamera::SetViewport(left, top, right, bottom);
    // Off-screen parts of a pane are cut: the hardware takes unsigned scissor values.
    const float l = float(std::max(mPane.left, 0));
    const float r = float(std::max(mPane.right, 0));
    // Row 479 maps to 448 and row 240 to about 224.47, so the bottom edge of the virtual screen
    // meets the bottom of the frame buffer exactly.
    const float y0 = 448.0f * float(std::max(mPane.top, 0)) / 479.0f;
    const float y1 = 448.0f * float(std::max(mPane.bottom, 0)) / 479.0f;
    gx::SetViewport(l, y0, r - l, y1 - y0, 0.0f, 1.0f);
    // The pane's right and bottom are inclusive, hence the added one, which the viewport does not
    // have. The full pane 0..639 by 0..479 gives a 639 by 448 viewport but a 640 by 449 scissor.
    // Fractions are cut: a height of 223.53 plus one becomes 224.
    gx::SetScissor(uint32_t(l), uint32_t(y0), uint32_t(r - l + 1.0f), uint32_t(y1 - y0 + 1.0f));
}

// Rebuilds both projections from the pane and the lens. It has to run again after the pane, field
// of view, zoom or a clip plane changes, since the draw path loads these stored matrices and does
// not derive them.
void gcCamera::SetFrustrum() {
    // The screen view is identity and the hardware looks down negative z, so the far distance is
    // negated to make z from 0 to mFar the visible range.
    mtx::Ortho(m_screenprojection, float(mPane.top), float(mPane.bottom), float(mPane.left),
               float(mPane.right), 0.0f, -mFar);
    // The constant turns radians into degrees and the zoom divides the angle: a field of view of 1
    // with zoom 2 gives about 28.65 degrees.
    const float fovy = 57.2957763671875f * mFov / mZoom;
    // Pane edges are inclusive: 0 to 639 is 640 wide.
    const float paneWidth = float(mPane.right - mPane.left + 1);
    const float paneHeight = float(mPane.bottom - mPane.top + 1);
    // With mAspect at 0.75 the two factors cancel, and a 640 by 480 pane gives 640/480.
    const float aspect = 0.75f * paneWidth / (paneHeight * mAspect);
    mtx::Perspective(mHwProjection, fovy, aspect, mNear, mFar);
    // The look-at view mirrors x; so does the projection.
    mHwProjection[0][0] = -mHwProjection[0][0];
    // Both matrices have just changed, so what the hardware holds is stale. The state is cleared
    // before the base call, so that a projection loaded from within that call keeps its own state.
    mProjectionState = kProjectionNone;
    KedoCamera::SetFrustrum();
}

void gcCamera::SetProjectionMatrix() {
    gx::SetProjection(mHwProjection, gx::PERSPECTIVE);
    mProjectionState = kProjectionPerspective;
}

// Aims the look-at from the camera's position at the point one unit along its z axis. The hardware
// view looks down negative z, so x and z come out negated: for an unrotated camera at (1, 2, 3),
// the world point (5, -1, 0) becomes (-4, -3, 3).
void gcBuildViewMatrix(const KedoCamera* camera, mtx::Mtx view) {
    const KedoMatrix w = camera->GetWorldMatrix();
    // The target is a point, with w of 1, so it takes the translation; up is a direction and is
    // just rotated.
    const KedoVector4 target4 = w.TransformVector(KedoVector4(0.0f, 0.0f, 1.0f, 1.0f));
    const KedoVector4 up4 = w.RotateVector(KedoVector4(0.0f, 1.0f, 0.0f, 0.0f));
    const mtx::Vec eye{w.position.x, w.position.y, w.position.z};
    const mtx::Vec target{target4.x, target4.y, target4.z};
    const mtx::Vec up{up4.x, up4.y, up4.z};
    mtx::LookAt(view, &eye, &up, &target);
}

void gcCamera::SetViewMatrix() {
    gcBuildViewMatrix(this, mHwView);
    // The model-view of the next draw depends on the view as well.
    mPosMtxState = 0;
    // The lights are placed with the view, so this needs the new mHwView and must be repeated when
    // the view moves. A shadow-texture camera skips it and leaves the lights as the last view
    // placed them.
    if (!(mFlags & kFlagShadowTexture)) gcLight::Gamecube_SetupLights(mHwView);
}

void gcCamera::SetWorldMatrix(int count, const KedoMatrix** matrices) {
    // A refused call changes nothing: palette, cached matrix and load state stay as they were.
    if (count < 1 || !matrices || !matrices[0]) return;
    if (count > kPaletteSize) {
        host::os::Report("gcCamera::SetWorldMatrix: %d matrices do not fit the palette of %d\n", count,
                         kPaletteSize);
        return;
    }
    const KedoMatrix* m = matrices[0];
    // Static, so it holds the last matrix set through any camera, in the engine's layout.
    CachedLocalToWorldMatrix = m[0];
    // Entries from count upward keep the matrices of earlier calls.
    for (int i = 0; i < count; ++i) ToHardware(m[i], mPalette[i]);
    // The next 3D draw must load its model-view again; LoadMatrices skips the load while this is
    // 1.
    mPosMtxState = 0;
}

KedoMatrix gcGetLocalToWorldMatrix() {
    return gcCamera::CachedLocalToWorldMatrix;
}

// Built afresh from the camera's world matrix instead of mHwView, so it is right even before
// SetViewMatrix has run, and it works for a camera that is not a gcCamera.
KedoMatrix gcGetWorldToViewMatrix(KedoCamera* camera) {
    mtx::Mtx v;
    gcBuildViewMatrix(camera, v);
    KedoMatrix out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) out(r, c) = v[c][r];
    // The 3 by 4 hardware matrix has no fourth row; these values complete the affine matrix.
    out(0, 3) = out(1, 3) = out(2, 3) = 0.0f;
    out(3, 3) = 1.0f;
    return out;
}

void gcCamera::BeginScene() {
    KedoCamera::BeginScene();
    // Ends the material left from the last scene, so the first SetKedoMaterial of this one calls
    // Begin whatever its kind. End comes before Release because the release may destroy the
    // object.
    if (gOldMaterial) {
        gOldMaterial->End(this);
        gOldMaterial->Release();
        gOldMaterial = nullptr;
    }
    SetupGamecubeFog(mNear, mFar);
    gcVTMBeginScene();
}

void gcCamera::EndScene() {
    KedoCamera::EndScene();
    gcVTMEndScene();
}

// ---- Materials and stages -----------------------------------------------------------------------

void gcCamera::SetRenderStates(KedoRenderState* states) {
    // The list, with every state it does not name back at its default.
    ::SetRenderStates(states);
}

// Runs a material's protocol: Begin and End bracket a run of materials with the same id, while
// SetupRenderState runs on every call. Then it loads the colours of both channels. The light mask
// and specular flag it leaves decide the later steps of SetupDraw.
void gcCamera::SetKedoMaterial(KedoMaterial* material, unsigned int formatFlags) {
    gcMaterial* m = KedoCast<gcMaterial>(material);
    // Without a console material the previous one stays current, and the light mask and specular
    // flag keep the values SetupDraw gave them.
    if (!m) return;
    // Ids are compared, not pointers: a second material of the same id continues the run without
    // End or Begin, and gOldMaterial keeps pointing at the first.
    if (gOldMaterial && gOldMaterial->GetMaterialID() != m->GetMaterialID()) {
        gOldMaterial->End(this);
        gOldMaterial->Release();
        gOldMaterial = nullptr;
    }
    if (!gOldMaterial) {
        gOldMaterial = m;
        // The reference keeps the material alive until its End, even if its owner lets go of it in
        // between.
        m->AddRef();
        m->Begin(this);
    }
    m->SetupRenderState(this);

    mLightMask = (formatFlags & KEDO_FORMAT_NORMAL) ? GetActiveLightMask() : 0;
    // Vertex specular colours ask for the second channel even without lights, but the global flag
    // can still turn it off.
    mSpecularOn = (mLightMask || (formatFlags & KEDO_FORMAT_SPECULAR)) ? gSpeculareEnableFlag : 0;

    const bool unlit = IsUnlit(m);
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // An unlit material replaces its own colour with white, so its register colour is the
    // multiplier alone.
    const float* diffuse = unlit ? kWhite : m->mColor;
    const KedoColorValue& mul = gMaterialColorMultiplier;
    _GXSetChanMatColor(gx::COLOR0A0, ToColor(ChannelByte(diffuse[0], mul.r), ChannelByte(diffuse[1], mul.g),
                                             ChannelByte(diffuse[2], mul.b), ChannelByte(diffuse[3], mul.a)));
    // Cleared after SetupRenderState, so the specular pass, the normal matrix and the colour
    // channels that follow in a draw treat it as unlit.
    if (unlit) {
        mLightMask = 0;
        mSpecularOn = 0;
    }
    // Without a lit light, in screen space or for an unlit material, the ambient is white, so it
    // does not darken the material colour.
    const bool white = gcLight::GetLitMask() == 0 || (formatFlags & KEDO_FORMAT_SCREEN) || unlit;
    _GXSetChanAmbColor(gx::COLOR0A0, white ? ToColor(255, 255, 255, 255) : gAmbientColor);
    const float* spec = m->mSecondColor;
    // A black ambient leaves the second channel to the lights' specular part. The second colour
    // ignores the global multiplier.
    _GXSetChanAmbColor(gx::COLOR1A1, ToColor(0, 0, 0, 255));
    _GXSetChanMatColor(gx::COLOR1A1, ToColor(ChannelByte(spec[0], 1.0f), ChannelByte(spec[1], 1.0f),
                                             ChannelByte(spec[2], 1.0f), ChannelByte(spec[3], 1.0f)));
}

void gcCamera::SetTextureStages(int stage, KedoSurface* surface, KedoSurfaceStage* stageDesc,
                                bool skipStates) {
    if (stage < 0 || stage >= gcStageManager::kMaxStages) {
        host::os::Report("gcCamera::SetTextureStages: stage %d out of range\n", stage);
        return;
    }
    gcStageManager& sm = g_stageManager;
    // Stage 0 begins a new set, so a caller must set its stages from 0 upward; setting 0 last
    // would throw the others away.
    if (stage == 0) sm.Reset();
    sm.engineStages = stage + 1;
    // Engine and hardware stages are numbered apart, because a separate alpha texture can take a
    // hardware stage of its own. The link is kept in coords for BindSurface.
    if (sm.hwStages < gcStageManager::kMaxStages) sm.coords[stage].hwStage = uint32_t(sm.hwStages++);
    tex_stage[stage] = surface;
    // A stage without a surface still takes a hardware stage but no texture map, so surfaces on
    // stages 0 and 2 get maps 0 and 1.
    if (surface) BindSurface(stage, surface);
    if (!skipStates) ::SetTextureStages(stage, surface, stageDesc);
}

// Needs coords[stage].hwStage, so SetTextureStages must assign it first.
void gcCamera::BindSurface(int stage, KedoSurface* surface) {
    gcStageManager& sm = g_stageManager;
    const uint32_t map = sm.TakeMap();
    sm.stageMap[sm.coords[stage].hwStage] = map;
    gcVTMUse(surface);
    if (gx::TexObj* obj = gcSurfaceTexObj ? gcSurfaceTexObj(surface, false) : nullptr) {
        // A value from kNoMap upward names no map: the stage records it, but nothing is loaded.
        if (map < gcStageManager::kNoMap) gx::LoadTexObj(obj, gx::TexMapID(map));
    }
    if (gGC_AlphaBlendEnableFlag && gcSurfaceTexObj) {
        if (gx::TexObj* alpha = gcSurfaceTexObj(surface, true)) {
            // The alpha texture needs one more hardware stage and map. When the stages are used up
            // it is left out and the colour texture stays bound.
            if (sm.hwStages < gcStageManager::kMaxStages) {
                const int hw = sm.hwStages++;
                const uint32_t alphaMap = sm.TakeMap();
                sm.stageMap[hw] = alphaMap;
                if (alphaMap < gcStageManager::kNoMap) gx::LoadTexObj(alpha, gx::TexMapID(alphaMap));
            }
        }
    }
}

void gcCamera::SetTextureMatrix(int stage, const KedoMatrix& m) const {
    if (stage < 0 || stage >= gcStageManager::kMaxStages) return;
    const uint32_t slot = g_stageManager.coords[stage].texMatrix;
    // Slots 0 to 9 can be loaded. Slot 10 would address 60, which the hardware library uses for
    // its identity matrix.
    if (slot == gcStageManager::kIdentitySlot || slot >= 10) return;
    mtx::Mtx hw;
    ToHardware(m, hw);
    // A texture matrix takes three rows of matrix memory, starting at 30, so slot 2 begins at row
    // 36. Just the first two rows of the matrix are sent.
    gx::LoadTexMtxImm(hw, slot * 3 + 30, gx::MTX2x4);
}

// ---- Descriptors ------------------------------------------------------------------------------

void gcCamera::Lock(KedoRenderDescriptor& d, bool dynamic) {
    d.camera = this;
    gcLockRenderDescriptor(d, dynamic);
}

void gcCamera::Unlock(KedoRenderDescriptor& d) {
    gcUnlockRenderDescriptor(d);
}

// Loads what changed since the last draw. Screen and 3D draws share PNMTX0, so moving from one to
// the other has to reload both the position matrix and the projection.
void gcCamera::LoadMatrices(bool screen, bool normalMatrix) {
    if (screen) {
        if (mProjectionState != kProjectionScreen) {
            gx::LoadPosMtxImm(m_screenview, gx::PNMTX0);
            gx::SetProjection(m_screenprojection, gx::ORTHOGRAPHIC);
            mProjectionState = kProjectionScreen;
            // The screen view has overwritten PNMTX0, so the next 3D draw must load its model-view
            // even if view and world are unchanged.
            mPosMtxState = 0;
        }
        gx::SetCurrentMtx(gx::PNMTX0);
        return;
    }
    mtx::Mtx modelView;
    // Computed even when the load below is skipped, because the normal matrix is derived from it
    // on every lit draw.
    mtx::Concat(mHwView, mPalette[0], modelView);
    if (mPosMtxState == 0) {
        gx::LoadPosMtxImm(modelView, gx::PNMTX0);
        mPosMtxState = 1;
    }
    if (mProjectionState != kProjectionPerspective) SetProjectionMatrix();
    if (mLightMask && normalMatrix) {
        mtx::Mtx normal;
        // A model-view that cannot be inverted, such as one scaled to zero along an axis, leaves
        // the earlier normal matrix loaded.
        if (mtx::InvXpose(modelView, normal)) gx::LoadNrmMtxImm(normal, gx::PNMTX0);
    }
    gx::SetCurrentMtx(gx::PNMTX0);
}

// Runs after the passes, since the counts at its end must include the stages and coordinates they
// added.
void gcCamera::SetColorChannels(unsigned int format) {
    const bool lit = mLightMask != 0;
    const gx::ColorSrc diffuseSrc = (format & KEDO_FORMAT_DIFFUSE) ? gx::SRC_VTX : gx::SRC_REG;
    const gx::ColorSrc specularSrc = (format & KEDO_FORMAT_SPECULAR) ? gx::SRC_VTX : gx::SRC_REG;
    _GXSetChanCtrl(gx::COLOR0, lit, gx::SRC_REG, diffuseSrc, mLightMask, gx::DF_CLAMP, gx::AF_NONE);
    // Enabled with no lights in its mask, so lights never change the alpha: it is the material
    // alpha times the ambient alpha.
    _GXSetChanCtrl(gx::ALPHA0, lit, gx::SRC_REG, diffuseSrc, 0, gx::DF_NONE, gx::AF_NONE);
    _GXSetChanCtrl(gx::COLOR1, lit, gx::SRC_REG, specularSrc, mLightMask, gx::DF_NONE, gx::AF_SPEC);
    _GXSetChanCtrl(gx::ALPHA1, lit, gx::SRC_REG, specularSrc, 0, gx::DF_NONE, gx::AF_NONE);
    _GXSetNumChans(uint8_t(mSpecularOn ? 2 : 1));
    _GXSetNumTexGens(uint8_t(g_stageManager.texGens));
    // The hardware needs at least one stage, even for an untextured draw that took none.
    _GXSetNumTevStages(uint8_t(std::max(1, g_stageManager.hwStages)));
}

void gcCamera::DeclareDirectAttributes(const KedoRenderDescriptor& d) {
    const uint32_t f = d.format;
    // Attributes left from an earlier draw would otherwise still be expected in the vertex stream.
    // The hardware reads attributes in a fixed order: position, normal, colours, texture
    // coordinates.
    gx::ClearVtxDesc();
    gx::SetVtxDesc(gx::VA_POS, gx::DIRECT);
    if (f & KEDO_FORMAT_POS16)
        gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_POS, gx::POS_XYZ, gx::S16, uint8_t(d.positionShift));
    else
        gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_POS, gx::POS_XYZ, gx::F32, 0);
    if (f & KEDO_FORMAT_NORMAL) {
        // The tangent form replaces the plain normal; its flag counts only together with the
        // normal flag.
        const gx::Attr attr = (f & KEDO_FORMAT_NBT) ? gx::VA_NBT : gx::VA_NRM;
        gx::SetVtxDesc(attr, gx::DIRECT);
        gx::SetVtxAttrFmt(gx::VTXFMT0, attr, (f & KEDO_FORMAT_NBT) ? gx::NRM_NBT : gx::NRM_XYZ, gx::F32, 0);
    }
    if (f & KEDO_FORMAT_DIFFUSE) {
        gx::SetVtxDesc(gx::VA_CLR0, gx::DIRECT);
        gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_CLR0, gx::CLR_RGBA, gx::RGBA8, 0);
    }
    if (f & KEDO_FORMAT_SPECULAR) {
        gx::SetVtxDesc(gx::VA_CLR1, gx::DIRECT);
        gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_CLR1, gx::CLR_RGBA, gx::RGBA8, 0);
    }
    const int sets = KedoFormatTexCount(f);
    const gx::CompType uvType = (f & KEDO_FORMAT_UV16) ? gx::S16 : gx::F32;
    // The shift is the number of fraction bits: with a shift of 8, a raw value of 256 means 1.0.
    // Floats take none.
    const uint8_t uvFrac = (f & KEDO_FORMAT_UV16) ? uint8_t(d.textureShift) : 0;
    // At most two coordinate sets are declared, however many the format counts.
    for (int set = 0; set < 2 && set < sets; ++set) {
        const gx::Attr attr = gx::Attr(gx::VA_TEX0 + set);
        gx::SetVtxDesc(attr, gx::DIRECT);
        gx::SetVtxAttrFmt(gx::VTXFMT0, attr, gx::TEX_ST, uvType, uvFrac);
    }
}

namespace {
void BeginPrimitive(const KedoRenderDescriptor& d) {
    // The hardware count has 16 bits; 65536 would wrap to 0 in the cast below.
    if (d.vertexCount > 65535) {
        host::os::Report("gcCamera: %d vertices are too many for one direct draw\n", d.vertexCount);
        return;
    }
    gx::Begin(gxprimitivetype(d.primitive), gx::VTXFMT0, uint16_t(d.vertexCount));
}
} // namespace

void gcCamera::BeginDirectData(const KedoRenderDescriptor& d) {
    mSavedZEnable = 1;
    // State has to be complete before the primitive opens, as what follows is read as vertex data.
    // Shadows are off here, so no further passes of the geometry are needed.
    SetupDraw(d, (d.format & KEDO_FORMAT_NORMAL) != 0, false);
    DeclareDirectAttributes(d);
    BeginPrimitive(d);
}

// Records just the vertex layout and the primitive. Lights, material and matrices are set by
// Render when the list is drawn, so a list can be replayed with another world matrix.
void gcCamera::BeginDisplayList(const KedoRenderDescriptor& d) {
    auto* c = static_cast<easyRenderDescriptorCooky*>(d.cooky);
    // The old list is let go and the fields cleared first, so the cooky never points at a released
    // buffer.
    gcSetBuffer(c->displayList, nullptr);
    c->displayListAddress = nullptr;
    c->displayListSize = 0;
    auto* list = new gcBuffer(c->dynamic, 0);
    if (!list->GetBuffer()) {
        list->Release();
        host::os::Panic("gcCamera", 1733, "vertex buffer is NULL\n");
    }
    c->displayList = list;
    c->displayListAddress = list->GetBuffer();
    // The list is written to memory past the CPU cache. Cached lines of the buffer must go first,
    // or a later write-back could overwrite the commands.
    host::os::DCInvalidateRange(list->GetBuffer(), kDisplayListBytes);
    gx::BeginDisplayList(list->GetBuffer(), kDisplayListBytes);
    DeclareDirectAttributes(d);
    BeginPrimitive(d);
}

void gcCamera::RestoreDepthAfterDraw(const KedoRenderDescriptor& d) {
    if (d.renderFlags & KedoRenderDescriptor::kFlagIgnoreDepth)
        SetRenderState(kRenderStateZEnable, mSavedZEnable);
}

int gcCamera::SetupDraw(const KedoRenderDescriptor& d, bool normals, bool shadows) {
    const uint32_t flags = d.renderFlags;
    const bool screen = (d.format & KEDO_FORMAT_SCREEN) != 0;
    const unsigned int kind = gcMaterialKindOf(d.material);
    const bool emboss = kind == kMaterialIdEmboss;
    // Set here as well as in SetKedoMaterial, because that returns early when the descriptor has
    // no console material.
    mLightMask = normals ? GetActiveLightMask() : 0;
    mSpecularOn = (mLightMask || (d.format & KEDO_FORMAT_SPECULAR)) ? gSpeculareEnableFlag : 0;

    if (!screen && normals && (flags & kFlagRcvTerrainLight)) {
        gcTerrainLight::Enable(true);
        gcTerrainLight::SetLightColor(mTerrainColor);
        gcTerrainLight::SetupLight(this);
    } else {
        // Turned off explicitly, so a draw without the flag does not inherit the terrain light of
        // the draw before it.
        gcTerrainLight::Enable(false);
    }
    SetKedoMaterial(d.material, d.format);
    if (flags & KedoRenderDescriptor::kFlagIgnoreDepth) {
        // Read after the material's set-up, so a depth state the material chose is the one
        // RestoreDepthAfterDraw puts back.
        mSavedZEnable = GetRenderState(kRenderStateZEnable);
        SetRenderState(kRenderStateZEnable, 0);
    }
    LoadMatrices(screen, !emboss);

    // The passes (gcDrawPasses), in the order they take the stages the material left free.
    if (d.format & KEDO_FORMAT_DIFFUSE) {
        const KedoColorValue& mul = gMaterialColorMultiplier;
        // Vertex colours bypass the register colour that carries the multiplier, so a pass applies
        // it. Without a render flag, a white multiplier sums to 4 and needs none, while an alpha
        // of one half sums to 3.5 and adds one.
        if (flags & (kFlagColorAdd | kFlagColorModulate))
            SetColorPass(mul, (flags & kFlagColorAdd) != 0);
        else if (mul.r + mul.g + mul.b + mul.a < 4.0f)
            SetColorPass(mul, false);
    }
    if (flags & kFlagTerrainShadow) gcTerrainLight::SetupTerrainShadowPass(this);
    if (KedoTxLight::s_enable && !screen) SetTextureLights(this);
    if (mSpecularOn && !emboss && kind != kMaterialIdGloss) SetSpecularPass(this);

    int remaining = 0;
    if (!screen) {
        const gcMaterial* m = KedoCast<gcMaterial>(d.material);
        const bool receive =
            (flags & kFlagRcvDynShadows) || (m && (m->mFlags & kMaterialFlagReceivesShadows));
        // Static shadows count only when the draw does not already receive dynamic ones, through
        // its flag or its material.
        const bool other = (flags & kFlagRcvStaticShadows) && !receive;
        if (shadows && (receive || other)) {
            const int count = std::clamp(mShadowCameraCount, 0, int(kMaxShadowCameras));
            const int passes =
                SetProjShadowPass(this, mShadowCameras, count, (d.format & KEDO_FORMAT_WEIGHTS) != 0, other);
            // With three shadow cameras and one pass placed, two are left for Render's loop. The
            // clamp keeps the result between 0 and count.
            remaining = count - std::clamp(passes, 0, count);
            mShadowOther = other;
        }
        gcTextureOverlay::DriverHook(mPalette[0]);
    }
    SetColorChannels(d.format);
    return remaining;
}

void gcCamera::Render(const KedoRenderDescriptor& d) {
    mSavedZEnable = 1;
    // A direct descriptor without a display list sent its vertices while it was being filled, so
    // nothing is left to draw.
    if ((d.format & KEDO_FORMAT_DIRECT) && !(d.format & KEDO_FORMAT_DISPLAY_LIST)) return;
    if (!d.cooky) return;
    if (!KedoVideo::Drawing()) {
        // The multiplier belongs to a single draw, so it is reset even when drawing is off;
        // otherwise it would tint the next one.
        gMaterialColorMultiplier = KedoColorValue{1.0f, 1.0f, 1.0f, 1.0f};
        return;
    }
    auto* cooky = static_cast<gcRenderDescriptorCooky*>(d.cooky);
    int remaining = SetupDraw(d, (d.format & KEDO_FORMAT_NORMAL) != 0, true);
    cooky->Render(d, this);

    // Shadow cameras that did not fit are drawn in further alpha passes of the same geometry.
    const int count = std::clamp(mShadowCameraCount, 0, int(kMaxShadowCameras));
    while (remaining > 0) {
        g_stageManager.Reset();
        // The cameras already handled come first in the array: with three cameras and two
        // remaining, this starts at index 1.
        const int passes = SetShadowAlphaPass(this, mShadowCameras + (count - remaining), remaining,
                                              (d.format & KEDO_FORMAT_WEIGHTS) != 0, mShadowOther);
        // No progress would make the loop endless, so the shadows left over are dropped.
        if (passes <= 0) break;
        remaining -= std::min(passes, remaining);
        SetColorChannels(d.format);
        cooky->Render(d, this);
    }
    // Cleanup waits for the shadow passes, which draw the same geometry again.
    if (gcMaterial* m = KedoCast<gcMaterial>(d.material)) m->CleanupRenderState(this);
    RestoreDepthAfterDraw(d);
    gMaterialColorMultiplier = KedoColorValue{1.0f, 1.0f, 1.0f, 1.0f};
}
