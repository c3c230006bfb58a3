/*
 * Draws meshes among the 2D objects of a screen and plays skeleton animations on them. Init
 * fetches the mesh and works out its resting place; Draw writes position, rotation and scale into
 * a world matrix and renders through the visual world's camera, or sRenderCamera when there is no
 * such world. The animated kind adds a skeleton and an animation cache, poses the skeleton in
 * Render and then shares the same Draw.
 */
#include "game/shell/widgets/IFMesh.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoTime.h"
#include "engine/render/KedoCamera.h"
#include "engine/scene/animation/KedoAnimation.h"
#include "engine/scene/mesh/KedoEntity.h"
#include "engine/scene/skeleton/KedoSkeleton.h"
#include "game/app/GameWorlds.h"
#include "host/os/OS.h"

#include <string>

namespace {

// The skeleton and animations of a mesh live in the file beside it with the extension ".anm".
std::string AnimationFile(const char* meshFile) {
    std::string name(meshFile ? meshFile : "");
    // Only the last extension is replaced: "figure.msh" gives "figure.anm", and a name without a
    // dot just gains ".anm".
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name + ".anm";
}

} // namespace

KedoVector3 IFMeshOrigin(const KedoObject& root, const char* meshFile) {
    const KedoObject* last = root.GetChild();
    while (last && last->GetSibling()) last = last->GetSibling();
    if (!last) {
        // Nothing to centre on: the mesh keeps its own origin.
        host::os::Report("shell: mesh \"%s\" has no part under its root; placed at its origin\n",
                         meshFile ? meshFile : "");
        return KedoVector3(0.0f, 0.0f, 0.0f);
    }
    // For an unrotated child at (1, 2, 3) this gives (-1, -2, -3), the shift that brings the child
    // back to the origin.
    const KedoMatrix inverse = last->GetObjectMatrix().Inverse();
    return KedoVector3(inverse.position.x, inverse.position.y, inverse.position.z);
}

IFMesh::~IFMesh() {
    if (mMesh) mMesh->Release();
}

void IFMesh::Init(const char* name, const char* meshFile, bool visible, float x, float y, float scale) {
    IFObject::Init(name, visible, x, y, 0.0f, 0.0f);
    if (mMesh) mMesh->Release();
    mMesh = gameVisWorld && meshFile ? gameVisWorld->UseMeshItem(meshFile, nullptr, 1.0f, true) : nullptr;
    mScale = scale;
    mRot = KedoQuaternion(0.0f, 0.0f, 0.0f, 1.0f);
    mPos = KedoVector3(0.0f, 0.0f, 0.0f);
    if (!mMesh) {
        host::os::Report("shell: mesh \"%s\" of \"%s\" cannot be had; it draws nothing\n",
                         meshFile ? meshFile : "", mName);
        return;
    }
    mPos = IFMeshOrigin(*mMesh, meshFile);
    mMesh->SetRotation(mRot);
    mMesh->SetPosition(mPos);
}

void IFMesh::Scale(float sx, float) {
    // mScale is left alone and still applies on top in Draw.
    if (mMesh) mMesh->Scale(sx);
}

void IFMesh::Render() {
    Draw();
}

void IFMesh::Draw() {
    if (!mMesh) return;
    // Recorded before the camera test, so the sync value is written even when there is no camera
    // to draw with.
    IFRecordCameraSync();
    KedoCamera* camera = gameVisWorld ? gameVisWorld->GetCamera() : sRenderCamera;
    if (!camera) return;
    // mPos and mRot can change between draws, as they do when following an object, so they are
    // written to the mesh each time.
    mMesh->SetPosition(mPos);
    mMesh->SetRotation(mRot);
    KedoMatrix world = mMesh->GetWorldMatrix(nullptr);
    // Only the first three rows take the scale; the fourth stays as GetWorldMatrix gave it.
    for (int row = 0; row < 3; ++row) {
        KedoVector4& r = world.Row(row);
        r.x *= mScale;
        r.y *= mScale;
        r.z *= mScale;
        r.w = 0.0f;
    }
    KedoCamera::mRenderColor = mColor;
    // The mesh starts a scene of its own, above what was drawn before.
    camera->EndScene();
    camera->BeginScene();
    mMesh->RenderAll(camera, world, 0);
    // mRenderColor is shared, so a faded mesh must not leave its alpha to whatever is drawn next.
    KedoCamera::mRenderColor.a = 1.0f;
}

IFAnimatedMesh::~IFAnimatedMesh() {
    // This runs before the base destructor, so the skeleton is released ahead of the mesh it is
    // attached to.
    if (mSkeleton) mSkeleton->Release();
}

void IFAnimatedMesh::Init(const char* name, const char* meshFile, bool visible, float x, float y, float scale,
                          bool removeRootMotion) {
    IFMesh::Init(name, meshFile, visible, x, y, scale);
    if (mSkeleton) mSkeleton->Release();
    mSkeleton = nullptr;
    // The current animation comes from the cache, so the pointer is dropped before the cache is
    // flushed. Without a mesh, the object is left with no skeleton and no animations.
    mCurAnim = nullptr;
    mAnims.Flush();
    if (!mMesh) return;
    const std::string file = AnimationFile(meshFile);
    mSkeleton = new (false) KedoSkeleton(file.c_str());
    mSkeleton->AttachObject(mMesh);
    mAnims.LoadAnimations(file.c_str(), true, 0, nullptr);
    if (!removeRootMotion || mSkeleton->GetEffectorCount() == 0) return;
    // The first effector's object serves as the root whose yaw and translation are taken out of
    // each loaded animation.
    KedoObject* root = mSkeleton->GetEffector(0).object;
    for (auto* node = mAnims.GetFirst(); node; node = node->Next())
        node->GetValue()->RemoveRootYawAndTrans(root);
}

void IFAnimatedMesh::SetAnimation(const char* name) {
    // The key is CalcLowerCRC of the name, not the CalcStrCRC used for object names. A null result
    // makes Render skip the posing.
    mCurAnim = mAnims.FindItem(int(CalcLowerCRC(name ? name : "", 0)));
    if (mSkeleton) mSkeleton->GetPrimaryChannel().SelectAnimation(mCurAnim, 1.0f);
}

void IFAnimatedMesh::Render() {
    if (mCurAnim && mSkeleton) {
        // Time advances per draw, not per Update, so a mesh hidden in its group stands still.
        mSkeleton->GetPrimaryChannel().AdvanceTime(KedoTime::GetStep());
        mSkeleton->SolvePose();
    }
    if (mFollow) {
        // This replaces the offset found by IFMeshOrigin. The followed object is not owned and
        // must outlive its use here.
        mPos = mFollow->GetWorldPosition();
        mRot = mFollow->GetRotation();
    }
    Draw();
}
