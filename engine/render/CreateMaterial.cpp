// Materials from attribute words.
#include "engine/render/CreateMaterial.h"

#include "engine/core/KedoCRC.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "host/os/OS.h"

namespace {

// Class names of the kinds by kind number; kind 0 is decided by its bits, null is a normal material.
const char* const kKindNames[] = {
    nullptr,
    "AdditiveMaterial",
    "LightmapMaterial",
    "ScrollingMaterial",
    "GlossMaterial",
    "GlossMaterial",
    nullptr,
    "AnimatedMaterial",
    nullptr,
    nullptr,
    "WaterMaterial",
    "DetailedMaterial",
    "Scrolling2VMaterial",
    "RotatingMaterial",
    "AdditiveRotatingMaterial",
    "PlanarReflectiveMaterial",
    "AdditiveScrollingMaterial",
    "AdditiveScrolling2VMaterial",
    "CurvedReflectiveMaterial",
    "NormalMapFadeMaterial",
    "NormalMapInvFadeMaterial",
    "IceReflectionMaterial",
    "IceRefractionMaterial",
    "EmbossMaterial",
    "WireframeMaterial",
    "EnergyMaterial",
};

// The low bits matter only for kind 0: 0x14 gives the hard-edged class, while 0x0704 is kind 7 and
// gives the animated one whatever its low bits say.
const char* KindName(AttribData attributes) {
    const int kind = attributes.Kind();
    if (kind == 0) {
        // Hard edges win over transparency.
        if (attributes.value & 0x10) return "HardEdgedMaterial";
        if (attributes.value & (0x04 | 0x08)) return "TransparentMaterial";
        return "NormalMaterial";
    }
    // The kind is a full byte and can reach 255, so it is checked against the table's length.
    // Kinds past the end, and those with a null entry such as 6, fall back to the normal material.
    if (kind < int(sizeof kKindNames / sizeof kKindNames[0]) && kKindNames[kind]) return kKindNames[kind];
    return "NormalMaterial";
}

} // namespace

KedoMaterial* CreateMaterial(const char*, KedoSurface* s0, KedoSurface* s1, KedoSurface* s2, KedoSurface* s3,
                             AttribData attributes) {
    KedoVideo* video = KedoCamera::mVideo;
    if (!video) {
        host::os::Report("CreateMaterial: no video device\n");
        return nullptr;
    }
    // The device gets an id computed from the class name, so the spelling in the table decides
    // which material is made.
    KedoMaterialDesc desc = {CalcStrID(KindName(attributes), 0), attributes.value, 0, {}};
    KedoMaterial* material = video->CreateMaterial(desc);
    if (!material) return nullptr;
    material->AttachSurface(s0, 0);
    // Each surface keeps its own stage: when s1 is null, s2 still goes on stage 2.
    if (s1) material->AttachSurface(s1, 1);
    if (s2) material->AttachSurface(s2, 2);
    if (s3) material->AttachSurface(s3, 3);
    return material;
}
