// A track or wheel of a tread unit: a copy of the mesh node it replaces whose texture turns (wheels)
// or scrolls (tracks) with the ground speed under it, through a texture matrix of its own that it
// puts on its geometry's first material each time it is drawn.
#pragma once

#include "engine/core/KedoMatrix.h"
#include "engine/scene/objects/KedoObject.h"

class KedoMaterial;

class TreadObject : public KedoObject {
public:
    KEDO_TYPE(TreadObject, KedoObject)

    enum Mode { kRotate = 0, kScrollU = 1, kScrollV = 2 };

    // A copy of the node without its children (they move over when the tread takes the node's
    // place), drawn through a new scrolling material on its first segment.
    TreadObject(const KedoObject& node, int mode, float speed);
    // The copy a unit's build makes: the node with its children and every tread field.
    TreadObject(const TreadObject& other);
    ~TreadObject() override;
    TreadObject& operator=(const TreadObject&) = delete;

    KedoUnknown* CreateClone(bool side) override;
    void Render(KedoCamera* camera, const KedoMatrix& world, unsigned int flags) const override;

    // Advances the scroll by a ground speed over dt and sets the texture matrix by the mode.
    void Advance(float dt, float groundSpeed);

    int GetMode() const { return mMode; }
    float GetSpeed() const { return mSpeed; }
    float GetSide() const { return mSide; }
    float GetScroll() const { return mScroll; }
    const KedoMatrix& GetTextureMatrix() const { return mTexture; }

private:
    // The first segment's material, or null.
    KedoMaterial* FirstMaterial() const;

    int mMode;
    float mSpeed;
    mutable KedoMatrix mTexture;
    float mSide = 0.0f;
    float mScroll = 0.0f;
};
