// A mesh geometry whose vertices are simulated as cloth. The geometry the mesh reader builds holds
// the shared physics and the rest shape; the objects that show the cloth carry copies (CreateClone
// when their object is copied, then CloneFixUp), each with its own particles and one procedural
// segment. Every visible draw of a copy advances it by 1/60 s and then draws the new shape.
//
// Collision spheres ride on bone nodes of the same tree: RemapCollisions (at load) and CloneFixUp (for
// a copy) bind each to the transform-constraint geometry of its node, which records the matrix the
// node was last drawn with.
#pragma once

#include "engine/scene/objects/KedoMeshGeometry.h"
#include "engine/scene/surfaces/KedoRenderState.h"

class KedoClothPhysics;
class KedoTransformContraintGeometry;

class KedoClothGeometry : public KedoMeshGeometry {
public:
    KEDO_TYPE(KedoClothGeometry, KedoMeshGeometry)

    // Every draw is one step of this length, whatever the frame time.
    static constexpr float kStep = 0.016666668f;
    // Nodes are found through scratch lists of this many entries.
    static constexpr int kMaxTreeNodes = 2048;
    // The states every copy's segment material draws with: (11, 2), (1, 1), end.
    static KedoRenderState renderStatesFace[3];

    // The mesh geometry from the data, with a new physics; no particles (it is never drawn).
    explicit KedoClothGeometry(const KedoGeometryData& data);
    // A copy sharing the physics, with particles of its own and one procedural segment made from
    // the source's first segment.
    KedoClothGeometry(const KedoClothGeometry& source);
    KedoClothGeometry& operator=(const KedoClothGeometry&) = delete;
    ~KedoClothGeometry() override;

    // Binds each collision sphere to the node it rides on in the tree of `object`, giving that node
    // a transform-constraint geometry when it has none. False, after a message, when a sphere names
    // a node outside the tree (or the cloth's own node), or the tree is beyond the scratch list.
    bool RemapCollisions(KedoObject* object);

    KedoGeometry* CreateClone(bool side) override;
    // Binds the spheres to the nodes of the copy's tree that stand where the source's bones stand,
    // then restores the rest shape.
    void CloneFixUp(const KedoObject& copy, const KedoObject& source) override;
    // The mesh, then the shared physics (the particles of copies are not scaled).
    void Scale(float s) override;
    // Steps the cloth once and draws it; nothing when the camera rejects it, and nothing for the
    // geometry built from the data, which has no particles.
    void Render(const KedoObject* object, KedoCamera* camera, const KedoMatrix& world,
                unsigned int flags) const override;

    KedoClothPhysics* GetPhysics() const { return mPhysics; }
    // The particle arrays (null in the geometry built from the data). Drawing rewrites them.
    KedoVector4* GetPositions() const { return mPositions; }
    KedoVector4* GetVelocities() const { return mVelocities; }
    KedoVector4* GetNormals() const { return mNormals; }
    int GetCollisionCount() const { return mCollisionCount; }
    // The bone of sphere i, or null while unbound.
    const KedoTransformContraintGeometry* GetCollisionGeometry(int i) const { return mCollisions[i]; }
    // The translation of the world matrix of the last draw.
    const KedoVector4& GetPreviousTranslation() const { return mPreviousTranslation; }

    // Wind velocity in world space; the game sets it, nothing here changes it.
    KedoVector4 mWind{0.0f, 0.0f, 0.0f, 1.0f};

private:
    KedoClothPhysics* mPhysics = nullptr;
    KedoVector4* mPositions = nullptr;
    KedoVector4* mVelocities = nullptr;
    KedoVector4* mNormals = nullptr;
    int mCollisionCount = 0;
    const KedoTransformContraintGeometry** mCollisions = nullptr;
    KedoVector4 mPreviousTranslation{0.0f, 0.0f, 0.0f, 1.0f};
};
