// The game's shadow collector: per view it ranks the casters offered by the scene, draws each
// chosen caster's silhouette from the sun into a slot of the shared shadow area, and lists the slot
// cameras on the view camera for the receivers. Static casters keep their slot and drawing across
// frames; dynamic ones are collected and drawn anew every frame.
#pragma once

#include "game/environment/shadows/ShadowDesc.h"
#include "game/environment/shadows/ShadowManager.h"

class KedoLight;

class ShadowCollector {
public:
    static constexpr int kDynamicSlots = 21;
    static constexpr int kStaticSlots = 4;

    ShadowCollector();
    ShadowCollector(const ShadowCollector&) = delete;
    ShadowCollector& operator=(const ShadowCollector&) = delete;
    virtual ~ShadowCollector();

    // Takes the frame's first directional light from the video device.
    void BeginFrame(KedoCamera* camera);
    // The same with a light of the caller's (the tests and the benchmarks), which is not counted.
    void BeginFrameWithLight(KedoLight* light);
    void Collect(KedoCamera* camera, KedoObject* object);
    // Offers a caster of a known weight; the visibility and caster tests are the caller's.
    void Offer(KedoObject* object, float weight, bool isStatic);
    void GenerateMaps(KedoCamera* camera);
    void EndFrame();
    bool ResetList();
    bool NextShadow();
    void SetNumShadows(int n);
    int GetNumShadows() const { return mWanted; }
    // Forgets the static casters (a mission ends: their objects go away with it).
    void ClearStatic();
    // The collector's end of a mission: the static entries hold plain pointers to the mission's
    // objects, so they go when the mission does.
    static void ForgetStaticCasters();

    void SetMerge(bool on) { mMerge = on ? 1 : 0; }
    int GetDynamicCount() const { return mDynamicCount; }
    int GetDynamicCapacity() const { return mDynamicCapacity; }
    const ShadowDesc& GetDynamic(int i) const { return mDynamic[i]; }
    int GetStaticCount() const { return mStaticCount; }
    const StaticShadowDesc& GetStatic(int i) const { return mStatic[i]; }
    ShadowManager& GetDynamicSlot(int i) { return mDynamicSlots[i]; }
    ShadowManager& GetStaticSlot(int i) { return mStaticSlots[i]; }
    KedoLight* GetLight() const { return mLight; }
    // The entry of the list walk.
    ShadowManager& CurrentSlot() { return mDynamicSlots[mIndex]; }
    KedoObject* CurrentObject() const { return mDynamic[mIndex].object; }

private:
    bool AddStatic(KedoObject* object, float weight);
    bool ReplaceDynamic(KedoObject* object, float weight);
    bool AddDynamic(KedoObject* object, float weight);
    void SetLight(KedoLight* light, bool counted);
    void DrawInto(ShadowManager& slot, KedoObject* object);

    ShadowManager mDynamicSlots[kDynamicSlots];
    ShadowDesc mDynamic[kDynamicSlots];
    int mDynamicCount = 0;
    int mDynamicCapacity = kDynamicSlots;
    ShadowManager mStaticSlots[kStaticSlots];
    StaticShadowDesc mStatic[kStaticSlots];
    int mStaticCount = 0;
    int mIndex = 0;
    KedoLight* mLight = nullptr;
    bool mLightCounted = false;
    unsigned char mMerge = 0;
    int mWanted = kDynamicSlots;
};

// The one collector of the game.
extern ShadowCollector g_ShadowCollector;
