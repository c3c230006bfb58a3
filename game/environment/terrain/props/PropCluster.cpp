/*
 * Brings props in and out of one ground cell by view depth. Setup needs the radius that Init
 * stores; it binds the cell and marks the layers for filling. Render then turns the cluster's
 * position into a depth, at which RenderAtDepth fills, draws or releases each layer separately.
 * AddCollisionObjects sees only layers filled this way and caches their colliders until the next
 * visit.
 */
#include "game/environment/terrain/props/PropCluster.h"

#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/scenemanager/KedoSceneManager.h"
#include "game/app/GameWorlds.h"
#include "game/environment/terrain/props/PropGenerator.h"
#include "game/environment/terrain/props/PropObject.h"

#include <algorithm>

KEDO_TYPE_DEFINE(PropCluster);

PropCluster::PropCluster() = default;

PropCluster::~PropCluster() {
    for (Layer& layer : mLayers) ReleaseLayer(layer);
}

void PropCluster::ReleaseLayer(Layer& layer) {
    for (auto it = KedoVisList<PropObject*>::Iterator(layer.props); it; it++) (*it)->Release();
    layer.props.RemoveAll();
    layer.needsFill = 1;
    layer.mayCollide = 0;
    // The collider array still points at the released props; this flag forces a rebuild before it
    // is read again.
    layer.collidersKnown = 0;
    layer.visitedDepth = kNotVisited;
}

void PropCluster::Init(unsigned char id, const KedoSphere& sphere) {
    mId = id;
    mInUse = 0;
    mCell = -1;
    SetObjectMatrix(sphere);
    SetDimensions(KedoVector4(sphere.size, 1.0f));
    mRadius = sphere.radius;
}

// Layers are marked but not emptied here, so a cluster bound elsewhere goes through DeleteObjects
// first.
void PropCluster::Setup(int cell, float x, float z) {
    mCell = cell;
    float y = 0.0f;
    KedoVector3 normal(0.0f, 1.0f, 0.0f);
    PropGenerator::GetYAndNormal(x, z, y, normal);
    KedoMatrix m = GetObjectMatrix();
    m.position = KedoVector4(x, y + 0.4f * mRadius, z, 1.0f);
    SetObjectMatrix(m);
    if (KedoSceneManager* scene = gameVisWorld ? gameVisWorld->GetSceneManager() : nullptr) scene->Add(this);
    mInScene = 1;
    for (Layer& layer : mLayers) layer.needsFill = 1;
}

void PropCluster::DeleteObjects() {
    if (mInScene) {
        if (KedoSceneManager* scene = gameVisWorld ? gameVisWorld->GetSceneManager() : nullptr)
            scene->Remove(this);
    }
    for (Layer& layer : mLayers) ReleaseLayer(layer);
    mCell = -1;
    mInScene = 0;
}

void PropCluster::Render(KedoCamera* camera, const KedoMatrix& world, unsigned int) const {
    if (!camera) return;
    const KedoMatrix eye = camera->GetWorldMatrix();
    // Depth is measured along the view direction: a cluster 300 ahead and 400 aside has depth 300,
    // not 500.
    const KedoVector3 offset = KedoVector3(world.position) - KedoVector3(eye.position);
    RenderAtDepth(camera, DotProduct(offset, eye.front));
}

void PropCluster::RenderAtDepth(KedoCamera* camera, float depth) const {
    // Wholly behind the camera nothing is drawn, but nothing is released either, so turning back
    // finds the props still there.
    if (depth <= -mRadius) return;
    const bool drawing = KedoVideo::Drawing();
    for (int i = 0; i < kLayers; ++i) {
        Layer& layer = mLayers[i];
        const float reach = PropGenerator::GetLayerMaxDist(i);
        // With a reach of 100 and a radius of 90, a layer is filled and drawn below depth 190 and
        // released above 195. In between it keeps its props undrawn, so a camera hovering at the
        // edge does not refill it repeatedly.
        if (depth < reach + mRadius) {
            if (layer.needsFill) {
                PropGenerator::AddObjectsFromClusterIndex(mCell, i, layer.props);
                // A fill that yields no props leaves the mark set, so the next visit asks again.
                if (layer.props.GetCount() != 0) layer.needsFill = 0;
                layer.visitedDepth = kNotVisited;
                layer.mayCollide = 0;
                layer.collidersKnown = 0;
                for (auto it = KedoVisList<PropObject*>::Iterator(layer.props); it; it++)
                    if ((*it)->MayCollide()) layer.mayCollide = 1;
            }
            if (layer.props.GetCount() == 0) continue;
            mInUse = 1;
            // Without drawing, a prop's Render only sets it up within its reach: a layer already
            // visited as near has nothing left to do.
            const float nearest = depth - mRadius;
            // After a visit at 40, a pass at 50 is skipped and one at 30 runs.
            if (!drawing && nearest >= layer.visitedDepth) continue;
            for (auto it = KedoVisList<PropObject*>::Iterator(layer.props); it; it++)
                (*it)->Render(camera, nearest);
            layer.visitedDepth = std::min(layer.visitedDepth, nearest);
            layer.collidersKnown = 0;
        } else if (depth > 1.05f * reach + mRadius) {
            ReleaseLayer(layer);
        }
    }
}

void PropCluster::AddCollisionObjects(TopInList<PropObject*, float>& list, const KedoVector3& centre,
                                      float radius, const KedoVector3& camera) const {
    const KedoVector3& p = GetPosition();
    const float cx = p.x - centre.x, cz = p.z - centre.z;
    const float reach = mRadius + radius;
    // Rejects the whole cluster by ground distance, which relies on its props standing within
    // mRadius of its centre.
    if (cx * cx + cz * cz > reach * reach) return;
    for (Layer& layer : mLayers) {
        if (!layer.mayCollide) continue;
        if (!layer.collidersKnown) FindColliders(layer);
        for (const Collider& c : layer.colliders) {
            const float dx = c.x - centre.x, dz = c.z - centre.z;
            if (dx * dx + dz * dz >= radius * radius) continue;
            const float ex = c.x - camera.x, ez = c.z - camera.z;
            // Negated so that nearer means greater: 3 m from the camera gives -9, 5 m gives -25.
            list.Offer(c.prop, -(ex * ex + ez * ez));
        }
    }
}

void PropCluster::FindColliders(Layer& layer) {
    layer.colliders.clear();
    for (auto it = KedoVisList<PropObject*>::Iterator(layer.props); it; it++) {
        PropObject* prop = *it;
        if (!prop->GetCollisionObject()) continue;
        const KedoVector3& q = prop->GetPos();
        layer.colliders.push_back({prop, q.x, q.z});
    }
    layer.collidersKnown = 1;
}
