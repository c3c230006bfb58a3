// The basic console material kinds.
#include "engine/render/gc/gcBasicMaterials.h"

#include "engine/render/KedoCamera.h"
#include "engine/render/gc/gcCamera.h"

KEDO_TYPE_DEFINE(gcNormalMaterial);
KEDO_TYPE_DEFINE(gcInterfaceMaterial);
KEDO_TYPE_DEFINE(gcAdditiveMaterial);
KEDO_TYPE_DEFINE(gcHardEdgedMaterial);
KEDO_TYPE_DEFINE(gcParticleMaterial);
KEDO_TYPE_DEFINE(gcTransparentMaterial);
KEDO_TYPE_DEFINE(gcWireframeMaterial);
KEDO_TYPE_DEFINE(gcFlexibleMaterial);

namespace {

// Texture-stage lists: transform, coordinate, address U and V, colour args and operation, alpha
// args and operation, min, mag and mip filters.
KedoSurfaceStage sModulateClamp[] = {{24, 0}, {11, 0}, {13, 3}, {14, 3}, {2, 2},  {3, 1},  {1, 4},
                                     {5, 2},  {6, 1},  {4, 4},  {17, 2}, {16, 2}, {18, 0}, {}};
// Holds no address or filter entries, unlike the list above, as no texture is sampled.
KedoSurfaceStage sCurrentOnly[] = {{24, 0}, {11, 0}, {2, 2}, {3, 1}, {1, 3}, {5, 2}, {6, 1}, {4, 3}, {}};

// Each list below ends with an empty entry, which has to stay last.
KedoRenderState sNormalOpaque[] = {{16, 0}, {}};
KedoRenderState sNormalFading[] = {{7, 0}, {}};
KedoRenderState sInterface[] = {{1, 1}, {7, 0}, {3, 0}, {38, 0}, {17, 0}, {}};
KedoRenderState sAdditive[] = {{11, 2}, {17, 0}, {38, 0}, {7, 0}, {1, 1}, {18, 0}, {}};
KedoRenderState sHardEdged[] = {{8, 1}, {13, 80}, {14, 5}, {1, 1}, {}};
KedoRenderState sParticle[] = {{8, 0}, {38, 0}, {7, 0}, {1, 1}, {18, 0}, {}};
// The Transparent kind rewrites the value of the first entry before every use, so state 1 must
// stay at index 0 and the value given here is never applied.
KedoRenderState sTransparent[] = {{1, 1}, {7, 0}, {}};
KedoRenderState sWireframe[] = {{38, 0}, {18, 0}, {}};

// A null camera is ignored, so Begin can be called without one.
void Apply(gcCamera* camera, KedoRenderState* list) {
    if (camera) camera->SetRenderStates(list);
}

} // namespace

// ---- Normal -------------------------------------------------------------------------------------

void gcNormalMaterial::Begin(gcCamera*) {
    // Forgets which list is in force, because other kinds may have changed the states since the
    // last Normal run. Nothing is applied yet: the choice needs the item's alpha, known only in
    // SetupRenderState.
    sTransparency = -1;
}

void gcNormalMaterial::SetupRenderState(gcCamera* camera) {
    // The remembered side is static and so shared by all Normal materials, which lets neighbouring
    // items with different textures skip the list. Alphas of 1.0, 0.99, 0.5 and 1.0 after a Begin
    // apply opaque, fading, nothing and opaque; values above 1.0 count as opaque.
    if (gMaterialColorMultiplier.a < 1.0f) {
        if (sTransparency != 1) {
            sTransparency = 1;
            Apply(camera, sNormalFading);
        }
    } else if (sTransparency != 0) {
        sTransparency = 0;
        Apply(camera, sNormalOpaque);
    }
    // Set for every item, even when the render states are skipped, since the textures belong to
    // the single material.
    SetSurfaceStages(camera, sModulateWrap, sModulateWrap);
}

// ---- Interface ----------------------------------------------------------------------------------

void gcInterfaceMaterial::Begin(gcCamera* camera) {
    // Render states are applied once for a run of items; SetupRenderState then changes only the
    // texture stages. Drawing without a Begin would keep the states of the kind before. Additive,
    // HardEdged, Particle and Wireframe work the same way.
    Apply(camera, sInterface);
}

void gcInterfaceMaterial::SetupRenderState(gcCamera* camera) {
    SetSurfaceStages(camera, sModulateClamp, sModulateClamp);
}

// ---- Additive -----------------------------------------------------------------------------------

void gcAdditiveMaterial::Begin(gcCamera* camera) {
    Apply(camera, sAdditive);
}

void gcAdditiveMaterial::SetupRenderState(gcCamera* camera) {
    SetSurfaceStages(camera, sModulateWrap, sModulateWrap);
}

// ---- HardEdged ----------------------------------------------------------------------------------

void gcHardEdgedMaterial::Begin(gcCamera* camera) {
    Apply(camera, sHardEdged);
}

void gcHardEdgedMaterial::SetupRenderState(gcCamera* camera) {
    // With no list for the second texture, a surface in that slot is still handed to stage 1, but
    // the stage just passes the colour on.
    SetSurfaceStages(camera, sModulateWrap, nullptr);
}

// ---- Particle -----------------------------------------------------------------------------------

void gcParticleMaterial::Begin(gcCamera* camera) {
    Apply(camera, sParticle);
}

void gcParticleMaterial::SetupRenderState(gcCamera* camera) {
    SetSurfaceStages(camera, sModulateWrap, nullptr);
}

// ---- Transparent --------------------------------------------------------------------------------

void gcTransparentMaterial::SetupRenderState(gcCamera* camera) {
    // One-sided see-through materials cull back faces; two-sided ones cull nothing.
    sTransparent[0].value = (mAttributes & kMaterialTransparent) ? 3 : 1;
    // Applied per item and not in Begin, because culling depends on this material's own
    // attributes: with the bit set the first value is 3, otherwise 1. The list is shared, so it
    // must be sent before another material rewrites it.
    Apply(camera, sTransparent);
    SetSurfaceStages(camera, sModulateWrap, nullptr);
}

// ---- Wireframe ----------------------------------------------------------------------------------

void gcWireframeMaterial::Begin(gcCamera* camera) {
    Apply(camera, sWireframe);
}

void gcWireframeMaterial::SetupRenderState(gcCamera* camera) {
    SetSurfaceStages(camera, sCurrentOnly, nullptr);
}

// ---- Flexible -----------------------------------------------------------------------------------

void gcFlexibleMaterial::SetupRenderState(gcCamera* camera) {
    // The base class sends whatever lists are attached. With none attached, the render states stay
    // as they were and stage 0 is given no surface.
    if (camera) KedoMaterial::SetRenderStates(camera);
}
