/*
 * Ranks shadow casters by apparent size and turns the chosen ones into shadow maps. A frame runs
 * from BeginFrame, which picks the light, through Collect or Offer for the casters, to
 * GenerateMaps, which draws them and lists their cameras on the view camera, and ends with
 * EndFrame. Dynamic casters live in a list sorted heaviest first, whose index is also the slot
 * index. Static casters sit in fixed entries that outlast the frame, so their drawing is reused.
 */
#include "game/environment/shadows/ShadowCollector.h"

#include "engine/core/KedoSphere.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoCameraSphere.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoLight.h"

#include <cmath>

ShadowCollector g_ShadowCollector;

void ShadowCollector::ForgetStaticCasters() {
    g_ShadowCollector.ClearStatic();
}

// Depth is measured along the camera's front axis, not as straight distance, and its sign is
// dropped, so a caster behind the camera weighs as much as one equally far in front. Dimensions
// (2, 1, 2) give a radius of 3, which at depth 6 weighs 0.5.
float ShadowDesc::Weigh(const KedoObject* object, const KedoCamera* camera) {
    const KedoVector4& dims = object->GetDimensions();
    const float r = std::sqrt(dims.x * dims.x + dims.y * dims.y + dims.z * dims.z);
    const KedoMatrix eye = camera->GetWorldMatrix();
    const KedoVector3 offset = object->GetWorldPosition() - KedoVector3(eye.position);
    return Weight(r, std::fabs(DotProduct(offset, eye.front)));
}

// The 21 dynamic squares tile an area of 512 by 384 without overlap, which holds just as long as
// these sizes and offsets are changed together. Small slots come in blocks of four: slot 10 has
// group 1 and k 1, so it lies at (192, 256).
ShadowCollector::ShadowCollector() {
    // The heaviest caster takes the one large square, the next four the middle ones, the rest the
    // small ones below; the static slots overlap the large squares and are drawn in a pass of their own.
    mDynamicSlots[0].SetSizes(0, 0, 256, 128);
    const int middle[4][2] = {{256, 0}, {384, 0}, {256, 128}, {384, 128}};
    for (int i = 0; i < 4; ++i) mDynamicSlots[1 + i].SetSizes(middle[i][0], middle[i][1], 128, 64);
    for (int i = 5; i < kDynamicSlots; ++i) {
        const int group = (i - 5) / 4, k = (i - 5) % 4;
        mDynamicSlots[i].SetSizes(128 * group + 64 * (k & 1), 256 + 64 * (k >> 1), 64, 32);
    }
    for (int i = 0; i < kStaticSlots; ++i) {
        mStaticSlots[i].SetSizes(128 * (i & 1), 128 * (i >> 1), 128, 64);
        // The tie between entry and slot is made once here; AddStatic and ClearStatic leave it
        // alone.
        mStatic[i].slot = &mStaticSlots[i];
    }
}

ShadowCollector::~ShadowCollector() {
    SetLight(nullptr, false);
}

// The flag remembers whether this light was counted, so that a light passed in uncounted is not
// released later. A null light is stored as not counted.
void ShadowCollector::SetLight(KedoLight* light, bool counted) {
    if (mLight && mLightCounted) mLight->Release();
    mLight = light;
    mLightCounted = counted && light;
    if (mLightCounted) mLight->AddRef();
}

// With no video device or no directional light the result is null, and GenerateMaps then makes no
// maps.
void ShadowCollector::BeginFrame(KedoCamera*) {
    KedoVideo* video = KedoCamera::mVideo;
    KedoLight* found = nullptr;
    if (video) {
        KedoLight* lights[256];
        const int n = video->GetEnabledLights(lights, 256);
        for (int i = 0; i < n && !found; ++i)
            if (lights[i] && lights[i]->GetType() == KEDO_LIGHT_DIRECTIONAL) found = lights[i];
    }
    SetLight(found, true);
}

void ShadowCollector::BeginFrameWithLight(KedoLight* light) {
    SetLight(light, false);
}

void ShadowCollector::Collect(KedoCamera* camera, KedoObject* object) {
    if (!camera || !object || !ShadowManager::ValidShadowCaster(object)) return;
    // A caster well off screen may still throw its shadow into view: its sphere is taken 6 times over.
    const KedoVector4& dims = object->GetDimensions();
    KedoSphere reach;
    reach = object->GetWorldMatrix();
    reach.size = KedoVector3(dims.x * 6.0f, dims.y * 6.0f, dims.z * 6.0f);
    reach.radius = 6.0f * std::sqrt(dims.x * dims.x + dims.y * dims.y + dims.z * dims.z);
    // A negative result drops the caster before it is weighed or takes a slot.
    if (KedoCameraSphere(reach).VisibilityTest(camera) < 0) return;
    Offer(object, ShadowDesc::Weigh(object, camera), ShadowManager::StaticShadowCaster(object));
}

// A static caster that finds no entry is not lost but competes by weight as a dynamic one. Merging
// has to come before AddDynamic, which does not look for an object already in the list.
void ShadowCollector::Offer(KedoObject* object, float weight, bool isStatic) {
    if (isStatic && AddStatic(object, weight)) return;
    if (mMerge && ReplaceDynamic(object, weight)) return;
    AddDynamic(object, weight);
}

// A caster already held is just marked as used: its weight and its finished drawing stay. New
// casters fill the free entries first, then take over one not offered this frame, searching from
// the end. Weight plays no part, so four used entries refuse even a heavier caster.
bool ShadowCollector::AddStatic(KedoObject* object, float weight) {
    for (int i = 0; i < mStaticCount; ++i) {
        if (mStatic[i].object == object) {
            mStatic[i].used = 1;
            return true;
        }
    }
    int slot = -1;
    if (mStaticCount < kStaticSlots) {
        slot = mStaticCount++;
    } else {
        for (int i = mStaticCount - 1; i >= 0 && slot < 0; --i)
            if (!mStatic[i].used) slot = i;
    }
    if (slot < 0) return false;
    mStatic[slot].object = object;
    mStatic[slot].weight = weight;
    // The slot's texture still shows the previous caster, so it must be drawn again.
    mStatic[slot].rendered = 0;
    mStatic[slot].used = 1;
    return true;
}

// Returns true once the object is found, even if nothing changes, so that Offer does not add it
// twice. A larger weight can only move an entry forward, which is why the shift runs towards the
// front.
bool ShadowCollector::ReplaceDynamic(KedoObject* object, float weight) {
    int at = -1;
    for (int i = 0; i < mDynamicCount && at < 0; ++i)
        if (mDynamic[i].object == object) at = i;
    if (at < 0) return false;
    if (weight <= mDynamic[at].weight) return true;
    while (at > 0 && mDynamic[at - 1].weight < weight) {
        mDynamic[at] = mDynamic[at - 1];
        --at;
    }
    mDynamic[at] = ShadowDesc(object, weight);
    return true;
}

// Keeps the list sorted from heaviest to lightest. The strict comparison places a new caster
// behind those of equal weight, so earlier offers win ties.
bool ShadowCollector::AddDynamic(KedoObject* object, float weight) {
    if (mDynamicCapacity <= 0) return false;
    if (mDynamicCount >= mDynamicCapacity) {
        if (weight <= mDynamic[mDynamicCount - 1].weight) return false;
        // Drops the lightest entry; its place is overwritten by the shift or by the new caster.
        --mDynamicCount;
    }
    int at = mDynamicCount;
    while (at > 0 && mDynamic[at - 1].weight < weight) {
        mDynamic[at] = mDynamic[at - 1];
        --at;
    }
    mDynamic[at] = ShadowDesc(object, weight);
    ++mDynamicCount;
    return true;
}

void ShadowCollector::DrawInto(ShadowManager& slot, KedoObject* object) {
    if (!slot.SetView(mLight, object)) return;
    slot.BeginScene();
    // The render colour is shared by all cameras, so its alpha is set to full before each
    // silhouette.
    KedoCamera::mRenderColor.a = 1.0f;
    object->RenderAll(slot.GetCamera(), object->GetWorldMatrix(), 0);
    slot.EndScene();
}

void ShadowCollector::GenerateMaps(KedoCamera* camera) {
    if (!camera) return;
    // Reset before the early returns, so that a view without shadows doesn't keep the cameras of
    // an earlier one.
    camera->mShadowCameraCount = 0;
    if (mDynamicCount == 0 && mStaticCount == 0) return;
    // Slots are aimed along the sun: without a directional light this frame there are no maps.
    if (!mLight) return;
    // Static slots are listed first, then dynamic ones from the heaviest down, so when the
    // camera's list is full it is the lightest dynamic casters that are left out.
    auto list = [camera](ShadowManager& slot) {
        if (slot.GetCamera() && camera->mShadowCameraCount < KedoCamera::kMaxShadowCameras)
            camera->mShadowCameras[camera->mShadowCameraCount++] = slot.GetCamera();
    };
    bool drew = false;
    for (int i = 0; i < mStaticCount; ++i) {
        StaticShadowDesc& entry = mStatic[i];
        if (!entry.used || entry.rendered || !entry.object) continue;
        DrawInto(*entry.slot, entry.object);
        drew = true;
    }
    // The static squares cover the same area as dynamic slot 0, so their copies must be finished
    // before the dynamic casters are drawn over them.
    if (drew) ShadowManager::platform_synchBuffers();
    for (int i = 0; i < mStaticCount; ++i) {
        StaticShadowDesc& entry = mStatic[i];
        if (!entry.used || !entry.object) continue;
        if (!entry.rendered) {
            entry.slot->platform_finishCopy();
            entry.rendered = 1;
        }
        list(*entry.slot);
    }
    for (int i = 0; i < mDynamicCount; ++i) {
        ShadowManager& slot = mDynamicSlots[i];
        const bool fresh = !slot.HasCamera();
        DrawInto(slot, mDynamic[i].object);
        // A slot whose camera was made just now is synchronised and copied at once, in addition to
        // the shared pass below.
        if (fresh && slot.HasCamera()) {
            ShadowManager::platform_synchBuffers();
            slot.platform_finishCopy();
        }
    }
    if (mDynamicCount > 0) ShadowManager::platform_synchBuffers();
    for (int i = 0; i < mDynamicCount; ++i) {
        mDynamicSlots[i].platform_finishCopy();
        list(mDynamicSlots[i]);
    }
    const KedoRect& pane = camera->GetPane();
    camera->SetViewport(pane.left, pane.top, pane.right, pane.bottom);
}

// Static entries lose their used mark but keep object and drawing, ready for the next frame.
// Merging is switched off too and has to be requested again for each frame.
void ShadowCollector::EndFrame() {
    for (int i = 0; i < kDynamicSlots; ++i) mDynamic[i] = ShadowDesc();
    mDynamicCount = 0;
    for (StaticShadowDesc& entry : mStatic) entry.used = 0;
    mIndex = 0;
    mMerge = 0;
    SetLight(nullptr, false);
}

bool ShadowCollector::ResetList() {
    mIndex = 0;
    return mDynamicCount > 0;
}

// The index stops at the count, so further calls keep returning false. CurrentSlot and
// CurrentObject may be used only after ResetList or this method has returned true.
bool ShadowCollector::NextShadow() {
    if (mIndex < mDynamicCount) ++mIndex;
    return mIndex < mDynamicCount;
}

// The wanted number is kept as given while the capacity is held between 0 and 21: 30 gives 21 and
// -4 gives 0. Shrinking cuts the tail of the sorted list, which is the lightest casters.
void ShadowCollector::SetNumShadows(int n) {
    mWanted = n;
    mDynamicCapacity = n < kDynamicSlots ? n : kDynamicSlots;
    if (mDynamicCapacity < 0) mDynamicCapacity = 0;
    if (mDynamicCount > mDynamicCapacity) mDynamicCount = mDynamicCapacity;
}

void ShadowCollector::ClearStatic() {
    for (StaticShadowDesc& entry : mStatic) {
        entry.object = nullptr;
        entry.weight = 0.0f;
        entry.rendered = 0;
        entry.used = 0;
    }
    mStaticCount = 0;
}
