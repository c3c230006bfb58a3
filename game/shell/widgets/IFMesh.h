// 3D meshes on a screen: a mesh placed in the camera's space by its own position, rotation and
// scale (not by the object's x and y), drawn as a scene of its own above what was drawn before;
// and an animated mesh that plays one of its mesh file's animations through a skeleton.
#pragma once

#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoVector.h"
#include "engine/scene/animation/KedoAnimationCache.h"
#include "game/shell/widgets/IFObject.h"

class KedoAnimation;
class KedoEntity;
class KedoObject;
class KedoSkeleton;

class IFMesh : public IFObject {
public:
    IFMesh() : IFObject(kMesh) {}
    // Releases the mesh.
    ~IFMesh() override;

    // Places the object (size 0 x 0) and fetches the mesh (shared). The mesh is moved so that the
    // origin of the last child under its root sits at the object's origin; a mesh with no child
    // there stays at its own origin, with a message.
    void Init(const char* name, const char* meshFile, bool visible, float x, float y, float scale);
    void Render() override;
    float GetAlpha() const override { return mColor.a; }
    KedoColorValue GetColor() const override { return mColor; }
    void SetAlpha(float alpha) override { mColor.a = alpha; }
    void SetColor(const KedoColorValue& colour) override { mColor = colour; }
    // Scales the mesh by sx (sy is not used); the object's size does not change.
    void Scale(float sx, float sy) override;
    // Meshes are placed by mPos only.
    void Translate(float, float) override {}

    KedoEntity* mMesh = nullptr;
    KedoVector3 mPos{0.0f, 0.0f, 0.0f};
    KedoQuaternion mRot{0.0f, 0.0f, 0.0f, 1.0f};
    KedoColorValue mColor{1.0f, 1.0f, 1.0f, 1.0f};
    float mScale = 1.0f;

protected:
    // Draws the mesh at mPos and mRot with mScale.
    void Draw();
};

// Where a mesh goes so that the origin of the last child under its root sits at the origin: the
// translation of that child's inverse placement. A root without a child stays at the origin, said
// in a message naming the mesh.
KedoVector3 IFMeshOrigin(const KedoObject& root, const char* meshFile);

class IFAnimatedMesh : public IFMesh {
public:
    // Releases the skeleton.
    ~IFAnimatedMesh() override;

    // As IFMesh's, then a skeleton from the mesh file bound to the mesh and the file's animations;
    // with removeRootMotion (and a skeleton with effectors) every animation plays in place.
    void Init(const char* name, const char* meshFile, bool visible, float x, float y, float scale,
              bool removeRootMotion);
    // Plays the animation of that name from its start (none when the file has no such animation).
    void SetAnimation(const char* name);
    // Advances the animation by the frame step and poses the skeleton; a followed object gives
    // the position and rotation; then the mesh is drawn.
    void Render() override;

    KedoAnimation* mCurAnim = nullptr;
    KedoSkeleton* mSkeleton = nullptr;
    KedoAnimationCache mAnims;
    KedoObject* mFollow = nullptr;
};
