// One shadow slot: a square of the shared shadow render area that a caster's silhouette is drawn
// into from the sun, with the shadow camera that draws it and the texture it is copied to.
#pragma once

#include "engine/core/KedoVector.h"

class KedoCamera;
class KedoLight;
class KedoObject;

class ShadowManager {
public:
    ShadowManager() = default;
    ShadowManager(int x, int y, int renderSize, int textureSize);
    ShadowManager(const ShadowManager&) = delete;
    ShadowManager& operator=(const ShadowManager&) = delete;
    virtual ~ShadowManager();

    // Moves the slot; a change of either size lets the camera go, to be made again when used.
    void SetSizes(int x, int y, int renderSize, int textureSize);
    // Aims the slot's camera from the light at the caster; false when no camera could be made.
    bool SetView(KedoLight* light, KedoObject* caster);
    void BeginScene();
    void EndScene();
    void platform_finishCopy();
    static void platform_synchBuffers();

    // The world axis an aim along `d` takes as its up hint: the axis of the smallest component.
    static KedoVector3 UpHint(const KedoVector3& d);
    // How far from a caster of radius r the camera stands, and its angle of view.
    static void Framing(float r, float& distance, float& angle);

    // The object tests. The object model registers how a scene object's flags are read; until it
    // does, and for anything that is not a game object, every test answers false.
    using FlagsReader = bool (*)(const KedoObject*, unsigned int& flags);
    static inline FlagsReader sObjectFlags = nullptr;
    static constexpr unsigned int kCastShadow = 0x800;
    static constexpr unsigned int kCastStaticShadow = 0x2000;
    static constexpr unsigned int kReceiveStaticShadow = 0x4000;
    static constexpr unsigned int kReceiveDynamicShadow = 0x8000;
    static bool ValidShadowCaster(const KedoObject* object);
    static bool StaticShadowCaster(const KedoObject* object);
    static bool ReceiveStaticShadows(const KedoObject* object);
    static bool ReceiveDynamicShadows(const KedoObject* object);

    KedoCamera* GetCamera() const { return mCamera; }
    bool HasCamera() const { return mCamera != nullptr; }
    int GetX() const { return mX; }
    int GetY() const { return mY; }
    int GetRenderSize() const { return mRenderSize; }
    int GetTextureSize() const { return mTextureSize; }
    bool IsStatic() const { return mStatic; }

private:
    KedoCamera* mCamera = nullptr; // a shadow camera, counted
    int mRenderSize = 0;
    int mTextureSize = 0;
    int mX = 0;
    int mY = 0;
    bool mStatic = false;
};
