// Decides which top-level scene objects are drawn for a camera and which are offered as shadow
// casters. The visual world owns one manager; it adds every top-level object that is to be seen,
// removes it again, updates the manager once a frame, and asks it to collect shadows and to render
// in each view.
//
// Each object is kept twice: as an entry filed in a ground-plane grid for the per-camera box query,
// and in a tree keyed by the object's address for lookup. Every entry holds one reference on its
// object, so a killed object stays allocated until the next Update drops it. A frame draws in two
// passes: an opaque pass over what the grid query meets, and a transparent pass over the transparent
// objects that query met, in the order met. The transparent list is empty between renders.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/KedoList.h"
#include "engine/core/KedoTree.h"
#include "engine/core/KedoUnknown.h"
#include "engine/core/KedoVector.h"
#include "engine/scene/scenemanager/TreeGrid.h"

class KedoCamera;
class KedoObject;
class KedoVideo;
class ShadowCollector;

// The grid entry of one object. Storage from the visual pools.
class SceneManagerObject : public TreeGridObject {
public:
    KEDO_TYPE(SceneManagerObject, TreeGridObject)

    // Takes a reference on the object. An emitter's entry starts transparent, and its place in the
    // walk is free (IsOrderFree).
    SceneManagerObject(KedoObject* object, bool emitter);
    // Drops it.
    ~SceneManagerObject() override;
    SceneManagerObject(const SceneManagerObject&) = delete;
    SceneManagerObject& operator=(const SceneManagerObject&) = delete;

    KedoObject* GetObject() const { return mObject; }
    bool IsTransparent() const { return mTransparent; }
    void SetTransparent(bool transparent) { mTransparent = transparent; }
    // The object is a particle emitter, whose walk without drawing touches nothing but the emitter
    // itself: where it comes in the walk does not matter then, only whether the walk meets it.
    bool IsOrderFree() const { return mOrderFree; }
    // Without drawing, a procedural object that only draws is taken out of the grid by the update
    // instead of being filed again (KedoSceneManager::Update).
    bool IsParked() const { return mParked; }

private:
    friend class KedoSceneManager;

    KedoObject* mObject;
    bool mTransparent;
    bool mOrderFree;
    bool mParked = false;
    // The last update filed the entry again (or parked it) in its turn of the key order.
    bool mRefiled = false;
    // What the entry was last filed with by Add or Update (or would have been, while parked).
    KedoVector3 mFiledPosition{0.0f, 0.0f, 0.0f};
    float mFiledRadius = 0.0f;
};

// Render flags handed to RenderAll besides the clip bit (the object's sphere crosses a plane).
constexpr unsigned int KEDO_RENDERFLAG_CLIP = 0x1;
constexpr unsigned int KEDO_RENDERFLAG_RCV_STATIC_SHADOWS = 0x8;
constexpr unsigned int KEDO_RENDERFLAG_RCV_DYN_SHADOWS = 0x10;
constexpr unsigned int KEDO_RENDERFLAG_RCV_TERRAIN_LIGHT = 0x20;
constexpr unsigned int KEDO_RENDERFLAG_RCV_TERRAIN_SHADOW = 0x40;

class KedoSceneManager : public KedoUnknown {
public:
    // The grid: the square from (-4000, -4000) to (4000, 4000), cells down to 100 and 5000 ids, so at
    // most 5000 objects at a time.
    static constexpr float kGridExtent = 4000.0f;
    static constexpr float kGridMinCellSize = 100.0f;
    static constexpr short kGridIds = 5000;
    // The view drawn without shadows and without a scene break before the transparent pass.
    static constexpr int kViewWithoutShadows = 9;

    // False from the start of Render until its transparent pass begins; particle emitters draw only
    // while it is true.
    static inline bool sRenderTransparentState = true;
    // Set by the view renderer around its shadow collection; never written here.
    static inline bool sRenderShadowState = false;

    // The flag and the two sizes are accepted for the visual world's sake and have no effect.
    KedoSceneManager(bool flag = false, int size0 = 32, int size1 = 8192);
    ~KedoSceneManager() override;
    KedoSceneManager(const KedoSceneManager&) = delete;
    KedoSceneManager& operator=(const KedoSceneManager&) = delete;

    // Makes the object's entry and files it; particle emitters start transparent. An object already
    // in the scene keeps its entry (true). False, with a message, when the grid has no id left.
    bool Add(KedoObject* object);
    // False when the object has no entry; else unfiles it and drops the entry's reference.
    bool Remove(KedoObject* object);
    void RemoveAll();
    // False when the object has no entry.
    bool SetObjectTransparent(KedoObject* object, bool transparent);
    // Once a frame: re-files the objects that move and drops those no longer live. The step is not
    // used.
    //
    // Each procedural object is filed again at the front of its cell, in the order of the entry tree,
    // so that the walk meets them in an order that their addresses decide. Filing one object again
    // never changes the order of the others, so without drawing an object whose place in the walk
    // is free (SceneManagerObject::IsOrderFree) is filed again only when it changes cell: the walk
    // meets every other object in the same order, and it in the same cells. A run that starts
    // drawing again has its emitters in drawing order from its next update.
    //
    // Without drawing, a procedural object (not an emitter, not the terrain) whose every node only
    // draws is passed over by the walk wherever it is filed, and taking it out of its cell changes
    // no one else's order: it is parked, out of the grid, until it does more than draw. The update
    // files it again in its turn of the key order, which is where filing every entry would have put
    // it. One that starts doing more between an update and a render, or a render that draws or
    // collects shadows, first has the grid put back as the last update and the additions since would
    // have left it (Unpark).
    void Update(float);
    void CleanDead() {}
    // Draws the scene for the camera. Always true.
    bool Render(KedoCamera* camera, KedoVideo* video);
    // Offers every object filed near the camera to the collector. Always true.
    bool CollectShadows(KedoCamera* camera, KedoVideo* video, ShadowCollector* collector);

    int GetCount() const { return mEntries.GetCount(); }
    // The object's entry, or null.
    SceneManagerObject* Find(const KedoObject* object) const;
    const TreeGrid& GetGrid() const { return mGrid; }

    // The X/Z box a camera's query covers (Y is left 0): for drawing, 1.1 far ahead and 0.6 far
    // aside with 50 of margin; for shadows, far ahead and half far aside.
    static void GetRenderBox(const KedoCamera& camera, KedoVector3& min, KedoVector3& max);
    static void GetShadowBox(const KedoCamera& camera, KedoVector3& min, KedoVector3& max);

private:
    // Keyed by the whole address: a 32-bit key would let two objects collide on a 64-bit host.
    using EntryTree = KedoVisTree<SceneManagerObject*, uintptr_t>;

    void RemoveNode(EntryTree::KedoTreeNode* node);
    // Files the entry as Add or Update does, keeping what it was filed with.
    void File(SceneManagerObject* entry, const KedoVector3& position, float radius);
    // Whether a parked entry's object now does more than draw.
    bool ParkedEntryWakes() const;
    // Puts every parked entry back: the entries the last update filed again are filed again in key
    // order with what they were filed with then, and those added since in the order they came. Each
    // cell's list ends as if nothing had been parked.
    void Unpark();

    EntryTree mEntries;
    // The same entries in the tree's order (by key), for the update's walk over them all.
    std::vector<SceneManagerObject*> mInKeyOrder;
    // The entries parked by the last update, and the entries added since it, in the order they came.
    std::vector<SceneManagerObject*> mParked;
    std::vector<SceneManagerObject*> mAddedSinceUpdate;
    // KedoObject::GetKindChanges as the last update began.
    uint32_t mParkedKindChanges = 0;
    // The transparent objects the opaque pass met, in that order; no references held. The storage
    // is kept from frame to frame, so that listing a hundred emitters a frame allocates nothing.
    std::vector<KedoObject*> mTransparent;
    TreeGrid mGrid;
};
