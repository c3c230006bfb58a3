// The console material base, its sort key and shared render states, and the kind factory.
#include "engine/render/gc/gcMaterial.h"

#include "engine/render/KedoCamera.h"
#include "engine/render/gc/gcAnimatedMaterial.h"
#include "engine/render/gc/gcBasicMaterials.h"
#include "engine/render/gc/gcCamera.h"
#include "engine/render/gc/gcEffectMaterials.h"
#include "engine/render/gc/gcEnvMapMaterials.h"
#include "engine/render/gc/gcMultiTextureMaterials.h"
#include "engine/render/gc/gcScrollingMaterials.h"
#include "engine/render/gc/gcSurface.h"
#include "host/mtx/MTX.h"

KEDO_TYPE_DEFINE(gcMaterial);

namespace {

// Row 0 must stay Normal, the fallback of FindKind, and materialID picks the class in
// CreateMaterial. The array is sized by kKindCount: a row too many does not compile, but a row too
// few leaves a zeroed one at the end, which key 0 would then find instead of Normal.
constexpr gcMaterialKind kKinds[gcMaterials::kKindCount] = {
    {"NormalMaterial", 0, 1, 4},
    {"InterfaceMaterial", 0xA9AAAE1E, 2, 8},
    {"AdditiveMaterial", 0xC19F3A92, 3, 12},
    {"HardEdgedMaterial", 0x42C60DC5, 4, 2},
    {"ParticleMaterial", 0xABDFDF42, 5, 15},
    {"TransparentMaterial", 0xD665CA09, 6, 17},
    {"LightmapMaterial", 0x3AFB379F, 7, 18},
    {"SplatMaterial", 0x1CC3D89E, 8, 50},
    {"RotatingMaterial", 0x3DC8E6A7, 9, 10},
    {"AdditiveRotatingMaterial", 0xBC7623E8, 10, 12},
    {"ScrollingMaterial", 0xDF9E3D7C, 11, 10},
    {"Scrolling2VMaterial", 0xEB4FE4D2, 12, 10},
    {"AdditiveScrollingMaterial", 0x0C968F25, 13, 10},
    {"AdditiveScrolling2VMaterial", 0xDE6E797E, 14, 10},
    {"AnimatedMaterial", 0x14778953, 15, 10},
    {"DetailedMaterial", 0xA83FA7A2, 16, 10},
    {"PlanarReflectiveMaterial", 0x87653926, 17, 20},
    {"CurvedReflectiveMaterial", 0x555731BF, 18, 20},
    {"NormalMapFadeMaterial", 0xA02F8DFD, 19, 20},
    {"NormalMapInvFadeMaterial", 0xE5D0907D, 20, 20},
    {"IceReflectionMaterial", 0x28E5B0B6, 21, 20},
    {"IceRefractionMaterial", 0xE7933D96, 22, 200},
    {"EmbossMaterial", 0x9B25D68B, 23, 20},
    {"HeatMaterial", 0xF1891D9C, 24, 20},
    {"WaterMaterial", 0x946CA5D5, 25, 20},
    {"GlossMaterial", 0xA98F8D29, 26, 20},
    {"WireframeMaterial", 0x77825A3B, 27, 20},
    {"EnergyMaterial", 0x987191F2, 28, 200},
    {"FlexibleMaterial", 0x5C786763, 0, 20},
};

// The shared lists: A opaque, B two-sided see-through, C hard-edged.
KedoRenderState sOpaque[] = {{1, 3}, {16, 0}, {}};
KedoRenderState sTwoSided[] = {{1, 1}, {7, 0}, {}};
// Like the other lists it is handed over without a length, so the empty last entry must stay.
KedoRenderState sAlphaTest[] = {{8, 1}, {13, 96}, {14, 5}, {}};

// The low bits of a key hold the texture's sort number; a larger number would spill into the
// depth or the sort id above it.
constexpr uint32_t kDepthKeyTextureMask = 0x3F;
constexpr uint32_t kSolidKeyTextureMask = 0xFFFF;

} // namespace

// Solid keys have bit 31 set, the sort id from bit 16 and the texture number below: sort id 4 with
// texture 5 gives 0x80040005. See-through keys have the hard-edged flag in bit 30, the depth in
// bits 6 to 21 and the texture in bits 0 to 5. Depth 50 with a far plane of 200 gives q = 16383,
// so with texture 5 the key is 0xFFFC5, or 0x400FFFC5 when hard-edged.
unsigned int gcMaterial::GetPrio(const KedoCamera* camera, const KedoVector3& position) {
    uint32_t t = 0;
    if (KedoSurface* s = mSurfaces[0]; s && s->IsTypeID(gcSurface::rtti))
        t = static_cast<gcSurface*>(s)->GetSortId();

    // With a render colour alpha below 1 even a solid material is keyed by depth.
    if (!IsTransparent() && KedoCamera::mRenderColor.a >= 1.0f)
        return 0x80000000u | (GetSortId() << 16) | (t & kSolidKeyTextureMask);

    float d = 0.0001f;
    if (camera) {
        host::mtx::Mtx view;
        gcBuildViewMatrix(camera, view);
        // The view looks down -z: the depth in front of the camera is -z.
        const float z =
            view[2][0] * position.x + view[2][1] * position.y + view[2][2] * position.z + view[2][3];
        d = -z / camera->GetFarPlane();
    }
    // A depth that is no number (a far distance of 0) counts as the nearest.
    if (!(d > 0.0001f)) d = 0.0001f;
    // Keeps q at 65528 or less, so that it fits 16 bits and q << 6 stays clear of bit 30.
    if (d > 0.9999f) d = 0.9999f;
    const uint32_t q = uint32_t(65535.0f * d);
    uint32_t key = (t & kDepthKeyTextureMask) | (q << 6);
    if (mAttributes & kMaterialHardEdged) key |= 0x40000000u;
    return key;
}

void gcMaterial::DefaultRenderStateSetup(KedoCamera* camera) {
    if (!camera) return;
    // Hard-edged is tested first, so it wins over the see-through bits.
    if (mAttributes & kMaterialHardEdged) {
        camera->SetRenderStates(sAlphaTest);
        return;
    }
    // A multiplier alpha below 1 sends an opaque material on to the two-sided list. The bits are
    // tested beside IsTransparent because a kind may override that method.
    if (!IsTransparent() && gMaterialColorMultiplier.a >= 1.0f &&
        !(mAttributes & (kMaterialTransparent | kMaterialTransparent2Side))) {
        camera->SetRenderStates(sOpaque);
        return;
    }
    // Bit 0x4 decides alone here: 0x8 gets the two-sided list, while 0x4 and 0xC change nothing.
    if (!(mAttributes & kMaterialTransparent)) {
        camera->SetRenderStates(sTwoSided);
        return;
    }
    // One-sided see-through: the states in force stay.
}

KedoSurfaceStage gcMaterial::sModulateWrap[] = {{24, 0}, {11, 0}, {13, 1}, {14, 1}, {2, 2},  {3, 1},  {1, 4},
                                                {5, 2},  {6, 1},  {4, 4},  {17, 2}, {16, 2}, {18, 2}, {}};

void gcMaterial::SetSurfaceStages(gcCamera* camera, KedoSurfaceStage* first, KedoSurfaceStage* second) {
    if (!camera) return;
    camera->SetTextureStages(0, mSurfaces[0], first, false);
    // The stage after the last one used is switched off, so that a texture left there by an
    // earlier draw takes no part.
    if (KedoSurface* s1 = mSurfaces[1]) {
        camera->SetTextureStages(1, s1, second, false);
        camera->SetTextureStages(2, nullptr, nullptr, false);
    } else {
        camera->SetTextureStages(1, nullptr, nullptr, false);
    }
}

KedoMaterialDesc gcMaterial::CloneDesc() const {
    // The name word doubles as the kind key. All slots count, empty ones included, so surfaces
    // keep their positions; the pointers are copied without taking references here.
    KedoMaterialDesc desc = {mNameCRC, mAttributes, kMaxStages, {}};
    for (int i = 0; i < kMaxStages; ++i) desc.surfaces[i] = mSurfaces[i];
    return desc;
}

namespace gcMaterials {

const gcMaterialKind* GetKinds() {
    return kKinds;
}

const gcMaterialKind& FindKind(uint32_t key) {
    // Normal's own key is not compared: it is the default.
    for (int i = 1; i < kKindCount; ++i)
        if (int32_t(kKinds[i].key) == int32_t(key)) return kKinds[i];
    // An unknown key is no error: callers get a valid row for any key.
    return kKinds[0];
}

KedoMaterial* CreateMaterial(const KedoMaterialDesc& desc) {
    const gcMaterialKind& kind = FindKind(desc.kind);
    // IDs without a case, Normal's among them, go on to the families; a family's null passes the
    // ID to the next, and what none of them makes ends as Normal.
    switch (kind.materialID) {
    case gcInterfaceMaterial::kMaterialID:
        return new (false) gcInterfaceMaterial(desc);
    case gcAdditiveMaterial::kMaterialID:
        return new (false) gcAdditiveMaterial(desc);
    case gcHardEdgedMaterial::kMaterialID:
        return new (false) gcHardEdgedMaterial(desc);
    case gcParticleMaterial::kMaterialID:
        return new (false) gcParticleMaterial(desc);
    case gcTransparentMaterial::kMaterialID:
        return new (false) gcTransparentMaterial(desc);
    case gcAnimatedMaterial::kMaterialID:
        return new (false) gcAnimatedMaterial(desc);
    case gcWireframeMaterial::kMaterialID:
        return new (false) gcWireframeMaterial(desc);
    case gcFlexibleMaterial::kMaterialID:
        return new (false) gcFlexibleMaterial(desc);
    default:
        break;
    }
    // The families of kinds with textures of their own.
    if (KedoMaterial* m = CreateScrollingMaterial(desc, kind.materialID)) return m;
    if (KedoMaterial* m = CreateMultiTextureMaterial(desc, kind.materialID)) return m;
    if (KedoMaterial* m = CreateEnvMapMaterial(desc, kind.materialID)) return m;
    if (KedoMaterial* m = CreateEffectMaterial(desc, kind.materialID)) return m;
    return new (false) gcNormalMaterial(desc);
}

} // namespace gcMaterials
