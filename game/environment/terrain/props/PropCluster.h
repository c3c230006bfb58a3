// A scene object that stands for one 128 m cluster cell while the prop generator has bound it
// there: as the camera nears it fills each of the four layers with props and draws them, and it
// drops a layer again once the camera is well beyond that layer's distance.
#pragma once

#include <limits>
#include <vector>

#include "engine/core/KedoList.h"
#include "engine/core/KedoSphere.h"
#include "engine/scene/mesh/KedoEntity.h"
#include "game/environment/terrain/props/TopInList.h"

class PropObject;

class PropCluster : public KedoEntity {
public:
    static unsigned int rtti;
    // Its own id and the plain object's, but not the mesh entity's: nothing may treat it as a mesh.
    bool IsTypeID(unsigned int id) const override { return id == rtti || KedoObject::IsTypeID(id); }
    unsigned int GetTypeID() const override { return rtti; }
    const char* GetTypeName() const override { return "<Unknown>"; }

    static constexpr int kLayers = 4;

    PropCluster();
    ~PropCluster() override;

    void Init(unsigned char id, const KedoSphere& sphere);
    // Binds the cluster to a cell whose centre is (x, z): stands it on the ground and puts it in
    // the scene with every layer to be filled.
    void Setup(int cell, float x, float z);
    // Takes it out of the scene, gives every prop back and unbinds it.
    void DeleteObjects();
    void Render(KedoCamera* camera, const KedoMatrix& world, unsigned int flags) const override;
    // The cluster's work at a view depth: fills, draws or drops each layer. The camera may be null.
    void RenderAtDepth(KedoCamera* camera, float depth) const;
    // Offers the props with collision within `radius` of the centre, keyed by how near the camera.
    void AddCollisionObjects(TopInList<PropObject*, float>& list, const KedoVector3& centre, float radius,
                             const KedoVector3& camera) const;

    unsigned char GetId() const { return mId; }
    int GetCell() const { return mCell; }
    bool IsInUse() const { return mInUse != 0; }
    void SetInUse(bool on) const { mInUse = on ? 1 : 0; }
    float GetRadius() const { return mRadius; }
    bool IsInScene() const { return mInScene != 0; }
    int GetPropCount(int layer) const { return mLayers[layer].props.GetCount(); }
    bool NeedsFill(int layer) const { return mLayers[layer].needsFill != 0; }
    const KedoVisList<PropObject*>& GetProps(int layer) const { return mLayers[layer].props; }

private:
    // A prop with a collision shape and its ground position.
    struct Collider {
        PropObject* prop;
        float x, z;
    };
    // Invariants: every prop of the layer has been rendered at visitedDepth or nearer (infinity
    // when none has), so a walk that draws nothing has no prop to visit at a depth no smaller; while
    // !mayCollide, no prop of the layer MayCollide; while collidersKnown, colliders holds the props
    // whose GetCollisionObject is not null, in list order (a prop gets its shape only when rendered,
    // so every visit forgets them). All start again whenever the list changes.
    static constexpr float kNotVisited = std::numeric_limits<float>::infinity();
    struct Layer {
        unsigned char needsFill = 1;
        unsigned char mayCollide = 0;
        unsigned char collidersKnown = 0;
        float visitedDepth = kNotVisited;
        KedoVisList<PropObject*> props;
        std::vector<Collider> colliders;
    };
    static void FindColliders(Layer& layer);
    static void ReleaseLayer(Layer& layer);

    mutable Layer mLayers[kLayers];
    unsigned char mId = 0;
    int mCell = -1;
    mutable unsigned char mInUse = 0;
    float mRadius = 0.0f;
    unsigned char mInScene = 0;
};
