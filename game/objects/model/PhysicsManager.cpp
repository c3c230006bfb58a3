/*
 * Advances the physical objects of a world in whole fixed ticks and keeps them findable by object
 * and by place. Each registered object gets one record, held in a walk list, a map from object to
 * list node, a grid and an index; registering and unregistering must keep the four in agreement.
 * Update turns frame time into ticks, ages debris and wrecks, then walks the list. For each record
 * UpdateRecord decides from camera distance and view whether it moves now, and SubStep applies
 * dynamics and contacts and files the new place in the grid that the ray and range queries read.
 */
#include "game/objects/model/PhysicsManager.h"

#include <cmath>

#include "engine/core/KedoJournal.h"
#include "engine/core/KedoPrefetch.h"
#include "engine/core/KedoQuaternion.h"
#include "engine/render/KedoCamera.h"
#include "engine/scene/collision/KedoCollision.h"
#include "engine/scene/objects/KedoTransform.h"
#include "engine/scene/scenemanager/TreeGrid.h"
#include "game/ai/RestrictionMap.h"
#include "game/app/Controller.h"
#include "game/app/GameWorlds.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/objects/destruction/ChunkCluster.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/PhysicsContacts.h"
#include "game/objects/model/PhysicsManagerIndex.h"
#include "game/objects/model/PhysicsManagerObject.h"
#include "game/objects/model/PhysicsQueries.h"
#include "game/views/ViewManager.h"
#include "host/os/OS.h"

// While set, every object gets full priority and moves in one step covering all its ticks, players
// included, and the player step check is not called.
bool gFixedDtFlag = false;
// Seconds simulated by the latest Update, a whole multiple of kFixedStep; zero when the frame did
// not complete a tick.
float gCineractiveUpdateTime = 0.0f;
// Records actually stepped, not records registered: frozen, distant and still waiting ones are
// left out.
int gNumPhysicsObjects = 0;

// Optional hook, called with a player's object before the dynamics of each of its sub-steps.
PhysicsManager::PlayerStepCheck PhysicsManager::sPlayerStepCheck = nullptr;
// Optional hook; while it is null, the view counts as not zoomed.
PhysicsManager::ZoomQuery PhysicsManager::sPlayerOneZoomed = nullptr;
// Priority of the record being considered: 2 is full rate, 1 reduced, 0 skipped unless important.
// UpdateRecord sets it before it decides whether to step, so it can also belong to a record that
// did not move.
int PhysicsManager::sCurrentPrio = 2;

void PhysicsManager::StepWorld(float dt) {
    Get()->Update(dt);
}

namespace {

// What the object's own rays pass through: a shot its firer's object (none once the firer is gone),
// anything else itself.
KedoObject* IgnoredBy(GameObject* object) {
    // Both tests must hold, the point shape and the ordnance body; a point-shaped object with
    // another body still ignores itself. The firer is looked up by sequence number, so no pointer
    // to it has to outlive it.
    const KedoCollision* shape = object->GetCollision();
    if (shape && shape->GetNameCRC() == PhysicsManager::kShapePoint) {
        static const unsigned int ordnance = CalcLowerCRC("OrdnancePhysics", 0);
        Physics* body = object->GetPhysics();
        if (body && body->IsTypeID(ordnance))
            return gameSimWorld ? gameSimWorld->GetObjectList().FindSequence(body->GetOwnerSeq()) : nullptr;
    }
    return object;
}

// Returns -1 for whatever is not a GameObject. An index of zero or more therefore proves the type,
// which the static_casts in SubStep rely on.
int PlayerIndexOf(const KedoObject* o) {
    return o->IsTypeID(GameObject::rtti) ? static_cast<const GameObject*>(o)->GetPlayerIndex() : -1;
}

} // namespace

// Grid and index cover the same square, from -kWorldHalfSize to +kWorldHalfSize in x and z; the
// grid takes its two corners, the index its start and full width. The new manager also joins the
// chain that TeamChanged walks.
PhysicsManager::PhysicsManager()
    : mTreeGrid(new TreeGrid(KedoVector3(-kWorldHalfSize, 0.0f, -kWorldHalfSize),
                             KedoVector3(kWorldHalfSize, 0.0f, kWorldHalfSize), kMinCellSize, kMaxRecords)),
      mIndex(new PhysicsManagerIndex(-kWorldHalfSize, 2.0f * kWorldHalfSize)) {
    mNextManager = sManagers;
    sManagers = this;
    GameObject::sTeamChanged = &PhysicsManager::TeamChanged;
}

PhysicsManager::~PhysicsManager() {
    // Leaves the chain first, so a team change raised while the objects are being killed no longer
    // reaches this manager.
    PhysicsManager** link = &sManagers;
    while (*link != this) link = &(*link)->mNextManager;
    *link = mNextManager;
    // Must come before the grid and the index are deleted, because Unregister calls both for each
    // record.
    RemoveAll();
    // RemoveAll leaves the sinking wrecks alone, so their references are given back here; they are
    // released without being killed.
    while (auto* n = mSinking.GetFirst()) {
        n->GetValue().hulk->Release();
        mSinking.Remove(n);
    }
    delete mIndex;
    delete mTreeGrid;
}

// The hook is static and does not say which world the object is in, so every manager is asked;
// those without a record for it do nothing.
void PhysicsManager::TeamChanged(GameObject* object) {
    for (PhysicsManager* m = sManagers; m; m = m->mNextManager)
        if (PhysicsManagerObject* record = m->Find(object)) record->TeamChanged();
}

// Tries the record used last, then the map. A hit in the map does not refresh the cache; Add,
// Readd, CheckInitialCollision and Presimulate set it, and Unregister clears it when its record
// goes.
PhysicsManagerObject* PhysicsManager::Find(const KedoObject* object) const {
    // An object has one record at most, so the cache answers as the list would.
    if (lastObj && lastObj->GetObject() == object) return lastObj;
    const auto found = mByObject.find(object);
    return found != mByObject.end() ? found->second->GetValue() : nullptr;
}

// Registers an object and returns false, with nothing left behind, when it is null, has no
// transform, is already known, or storage or grid ids run out. The grid id is taken first and
// handed back if the list fails.
bool PhysicsManager::Add(GameObject* object) {
    if (!object || !object->GetTransform()) return false;
    if (Find(object)) {
        host::os::Report("Physics: object %u added twice; the second is ignored\n", object->GetSeqNo());
        return false;
    }
    auto* record = new (true) PhysicsManagerObject(object);
    if (!record) return false;
    record->important = false;
    // A record without an id cannot be filed, and a list the grid cannot reach would be corrupted.
    if (!mTreeGrid->SetId(record)) {
        // Said once a world: in a full world every shot fired would say it again.
        if (!mFullReported)
            host::os::Report("Physics: no free grid id (%d objects); object %u is not added, nor any other "
                             "while the world is full\n",
                             int(kMaxRecords), object->GetSeqNo());
        mFullReported = true;
        record->Release();
        return false;
    }
    record->ignoreObject = IgnoredBy(object);
    const bool player = object->GetPlayerIndex() >= 0;
    // Players go to the back, so they are stepped after the other objects have moved. The rest go
    // to the front, where a walk already under way does not meet them until the next Update.
    auto* node = player ? mObjects.Append(record) : mObjects.Prepend(record);
    if (!node) {
        host::os::Report("Physics: out of list storage; object %u is not added\n", object->GetSeqNo());
        mTreeGrid->ReleaseId(record);
        record->Release();
        return false;
    }
    // Only the simulation world's manager hears when a body turns collidable, which takes a shot
    // set aside back; another keeps every record in lane 0.
    if (this == Get()) mTreeGrid->SetLane(record, PhysicsQueries::GridLane(object));
    mTreeGrid->Add(record, object->GetPosition(), record->gridRadius);
    mIndex->Add(record);
    // The map holds the list node, not the record, so removal needs no search through the list.
    // Find has already ruled out an existing entry.
    mByObject.emplace(object, node);
    lastObj = record;
    return true;
}

// Undoes Add in all four structures. The record is read from the node before the node is removed,
// and its release comes last because the map, grid and index steps still need it. With kill set
// the record is also killed; Remove passes false, RemoveAll and the walk over dead objects pass
// true.
void PhysicsManager::Unregister(KedoList<PhysicsManagerObject*>::KedoListNode* node, bool kill) {
    PhysicsManagerObject* record = node->GetValue();
    mObjects.Remove(node);
    mByObject.erase(record->GetObject());
    mTreeGrid->ReleaseId(record);
    mIndex->Remove(record);
    if (lastObj == record) lastObj = nullptr;
    if (kill) record->Kill();
    record->Release();
}

bool PhysicsManager::Remove(KedoObject* object) {
    const auto found = mByObject.find(object);
    if (found == mByObject.end()) return false;
    Unregister(found->second, false);
    return true;
}

// Starts an object's record afresh without giving up its grid id, list node or map entry. An
// object that has no record is simply added; one that has lost its transform ends up unregistered,
// because Add refuses it.
bool PhysicsManager::Readd(GameObject* object) {
    const auto found = mByObject.find(object);
    PhysicsManagerObject* record = found != mByObject.end() ? found->second->GetValue() : nullptr;
    // What a new record would not carry over, and a player's place at the back of the list, take the
    // long way.
    if (!record || !object->GetTransform() || object->GetPlayerIndex() >= 0 || record->children.GetCount() ||
        record->controllers.GetCount() || record->GetSnapTarget()) {
        Remove(object);
        return Add(object);
    }
    // As a new record would start: measured from the present shape, no ticks gathered, neither
    // important nor frozen, at the front of the list and of its cell.
    record->Measure();
    record->important = false;
    record->frozen = false;
    // Ticks gathered before the re-add are dropped; otherwise the first step would also cover time
    // from before it.
    record->tickCounter = 0;
    record->ignoreObject = IgnoredBy(object);
    mObjects.MoveToFront(found->second);
    // Measure has told the index of the new radii, and the object's move told it of the position;
    // the lane, which decides whether the index lists the record at all, is told here.
    if (this == Get()) {
        mTreeGrid->SetLane(record, PhysicsQueries::GridLane(object));
        mIndex->Place(record);
    }
    mTreeGrid->Add(record, object->GetPosition(), record->gridRadius);
    lastObj = record;
    return true;
}

// Reports once until RemoveAll clears the flag, so a body that runs away in step after step does
// not flood the output. An object that is no GameObject, or whose class has no name, is shown as a
// question mark.
void PhysicsManager::ReportRunaway(const KedoObject* object, float travel) {
    if (mRunawayReported) return;
    mRunawayReported = true;
    const GameObject* unit = KedoCast<GameObject>(object);
    const GameObjectClass* cls = unit ? unit->GetClass() : nullptr;
    host::os::Report("Class %s: a body moved %g m in one step, farther than the world is wide; such "
                     "steps are taken whole (is a number of its class file far too large?)\n",
                     cls && cls->GetName() ? cls->GetName() : "?", double(travel));
}

// Empties the world: records are killed and dropped, then debris, then standing wrecks. Each loop
// takes the first entry again, so it holds no position that a removal could invalidate. Both
// report flags and the unspent time are reset as well.
void PhysicsManager::RemoveAll() {
    while (auto* n = mObjects.GetFirst()) Unregister(n, true);
    while (auto* n = mChunks.GetFirst()) {
        n->GetValue()->Kill();
        n->GetValue()->Release();
        mChunks.Remove(n);
    }
    while (auto* n = mHulks.GetFirst()) {
        n->GetValue()->Kill();
        n->GetValue()->Release();
        mHulks.Remove(n);
    }
    lastObj = nullptr;
    mRunawayReported = false;
    mFullReported = false;
    mAccumulator = 0.0f;
}

namespace {

// Reference-counted entries of a record's controller and child lists.
template <class T>
void Attach(KedoVisList<T*>& list, T* item) {
    // A null item is ignored. The same item may be attached twice; it then holds two references
    // and needs two detaches.
    if (!item) return;
    item->AddRef();
    list.Append(item);
}

template <class T>
void Detach(KedoVisList<T*>& list, T* item) {
    // Drops the first match only, and returns at once because the node it stands on is gone. An
    // item that is not in the list is left untouched, its count too.
    for (auto* n = list.GetFirst(); n; n = n->GetNext()) {
        if (n->GetValue() != item) continue;
        list.Remove(n);
        item->Release();
        return;
    }
}

} // namespace

// Returns true even when the object has no record and nothing was attached.
bool PhysicsManager::AddControl(Controller* controller, KedoObject* object) {
    if (PhysicsManagerObject* record = Find(object)) Attach(record->controllers, controller);
    return true;
}

// The result tells whether the object has a record, not whether the controller was attached to it.
bool PhysicsManager::RemoveControl(Controller* controller, KedoObject* object) {
    PhysicsManagerObject* record = Find(object);
    if (record) Detach(record->controllers, controller);
    return record != nullptr;
}

bool PhysicsManager::AddChild(KedoObject* child, KedoObject* object) {
    if (PhysicsManagerObject* record = Find(object)) Attach(record->children, child);
    return true;
}

bool PhysicsManager::RemoveChild(KedoObject* child, KedoObject* object) {
    PhysicsManagerObject* record = Find(object);
    if (record) Detach(record->children, child);
    return record != nullptr;
}

// From the next sub-step on, the object is placed so that its last child coincides with the
// target. A null target ends this.
bool PhysicsManager::SnapOnto(KedoObject* object, KedoObject* target) {
    PhysicsManagerObject* record = Find(object);
    if (!record) return false;
    record->SetSnapTarget(target);
    return true;
}

void PhysicsManager::SetFrozenFlag(KedoObject* object, bool frozen) {
    if (PhysicsManagerObject* record = Find(object)) record->frozen = frozen;
}

bool PhysicsManager::GetFrozenFlag(const KedoObject* object) const {
    const PhysicsManagerObject* record = Find(object);
    // An object without a record counts as frozen, since no step here moves it.
    return record ? record->frozen : true;
}

// Important objects beyond the 1000 unit limit are still stepped, at the reduced rate, instead of
// being skipped.
void PhysicsManager::SetImportantFlag(KedoObject* object, bool important) {
    if (PhysicsManagerObject* record = Find(object)) record->important = important;
}

bool PhysicsManager::GetImportantFlag(const KedoObject* object) const {
    const PhysicsManagerObject* record = Find(object);
    return record && record->important;
}

// Places an object directly, without contacts. The record is out of the grid while the object
// moves and is filed again at the new position. An object without a record is not moved at all.
void PhysicsManager::PhysicsMove(KedoObject* object, const KedoMatrix& matrix) {
    PhysicsManagerObject* record = Find(object);
    if (!record) return;
    mTreeGrid->Remove(record);
    object->SetRotation(KedoQuaternion(matrix));
    object->SetPosition(matrix.position);
    mTreeGrid->Add(record, object->GetPosition(), record->gridRadius);
}

void PhysicsManager::HulkAdd(GameObject* hulk) {
    if (!hulk) return;
    // The list keeps its own reference, given back when the wreck dies, finishes sinking or the
    // world is emptied.
    hulk->AddRef();
    mHulks.Append(hulk);
}

void PhysicsManager::ChunkAdd(ChunkCluster* cluster) {
    if (!cluster) return;
    cluster->AddRef();
    mChunks.Append(cluster);
}

void PhysicsManager::UpdateChunks(float step) {
    mWreckTime += step;
    for (auto* n = mChunks.GetFirst(); n;) {
        // Read before the update, since removing n may free it; the hulk loops do the same.
        auto* next = n->GetNext();
        ChunkCluster* cluster = n->GetValue();
        if (!cluster->Update(step)) {
            cluster->Release();
            // A removal lowers the count at once, so later clusters in the same pass may already
            // escape the extra ageing.
            mChunks.Remove(n);
        } else if (mChunks.GetCount() > kManyChunkClusters) {
            // Too much debris about: each cluster's time runs out three times as fast.
            cluster->ReduceVisibilityTimer(2.0f * step);
        }
        n = next;
    }
}

void PhysicsManager::UpdateHulks(float step) {
    for (auto* n = mHulks.GetFirst(); n;) {
        auto* next = n->GetNext();
        if (!n->GetValue()->IsLive()) {
            n->GetValue()->Release();
            mHulks.Remove(n);
        }
        n = next;
    }
    // Wrecks killed elsewhere leave both lists before the count is compared with the limit, so a
    // dead one never causes a standing one to sink.
    for (auto* n = mSinking.GetFirst(); n;) {
        auto* next = n->GetNext();
        if (!n->GetValue().hulk->IsLive()) {
            n->GetValue().hulk->Release();
            mSinking.Remove(n);
        }
        n = next;
    }
    const KedoCamera* camera = gameVisWorld ? gameVisWorld->GetCurrentCamera() : nullptr;
    KedoValue::Record(camera ? gameVisWorld->GetNameCRC() : 0u, KedoValue::kUnchecked);
    // Without a camera there is no farthest wreck: none starts sinking, those sinking go on.
    if (camera) {
        const KedoVector3 eye = camera->GetWorldPosition();
        while (mHulks.GetCount() > kMaxStandingHulks) {
            KedoVisList<GameObject*>::KedoListNode* farthest = nullptr;
            float best = 0.0f;
            for (auto* n = mHulks.GetFirst(); n; n = n->GetNext()) {
                const KedoVector3 d = n->GetValue()->GetWorldPosition() - eye;
                // The squared distance is enough to compare, and saves a root for each wreck.
                const float distance = DotProduct(d, d);
                if (distance > best) {
                    best = distance;
                    farthest = n;
                }
            }
            // All at the camera itself: the first goes.
            if (!farthest) farthest = mHulks.GetFirst();
            GameObject* hulk = farthest->GetValue();
            // The wreck's reference passes from one list to the other, so there is no AddRef or
            // Release. The depth is twice its height: a wreck 3 units high sinks about 6 units
            // before it is killed.
            mSinking.Append(HulkContainer{hulk, 2.0f * hulk->GetDimensions().y});
            mHulks.Remove(farthest);
        }
    }
    for (auto* n = mSinking.GetFirst(); n;) {
        auto* next = n->GetNext();
        HulkContainer& c = n->GetValue();
        c.depth -= kSinkSpeed * step;
        KedoVector3 p = c.hulk->GetPosition();
        p.y -= kSinkSpeed * step;
        c.hulk->SetPosition(p);
        if (c.depth < 0.0f) {
            c.hulk->Kill();
            c.hulk->Release();
            mSinking.Remove(n);
        }
        n = next;
    }
}

// Runs the ticks that have become due. The order is fixed: debris and wrecks first, which need no
// registered objects, then the camera data that UpdateRecord reads, then the walk. Without a
// camera no object is stepped, and those ticks are not made up later.
void PhysicsManager::Update(float dt) {
    // A step that is not a number would stop the clock for good.
    if (!std::isfinite(dt)) return;
    mAccumulator += dt;
    // Truncation leaves the part tick in the accumulator. Frames of 2.5 ticks each give 2, then 3:
    // the half left by the first completes a tick in the second.
    const int ticks = int(mAccumulator / kFixedStep);
    if (ticks <= 0) {
        gCineractiveUpdateTime = 0.0f;
        return;
    }
    const float step = float(ticks) * kFixedStep;
    mAccumulator -= step;
    gCineractiveUpdateTime = step;
    UpdateChunks(step);
    UpdateHulks(step);
    if (mObjects.GetCount() == 0) return;
    gNumPhysicsObjects = 0;

    const KedoCamera* camera = gameVisWorld ? gameVisWorld->GetCurrentCamera() : nullptr;
    KedoValue::Record(camera ? gameVisWorld->GetNameCRC() : 0u, KedoValue::kUnchecked);
    if (!camera) return;
    const KedoMatrix view(camera->GetRotation(), camera->GetPosition());
    mCameraPos = camera->GetPosition();
    // The apex lies 50 units behind the camera, so objects beside it or just behind it keep full
    // priority. The two side normals, front plus or minus 0.7 right, open a wedge of about 55
    // degrees to either side of the view direction.
    mApex = mCameraPos - view.front * 50.0f;
    mSide1 = Normalize(view.front + view.right * 0.7f);
    mSide2 = Normalize(view.front - view.right * 0.7f);
    // Looking through a zoomed cross-hair brings far objects to full priority sooner.
    mZoomBonus = sPlayerOneZoomed && sPlayerOneZoomed() ? 400.0f : 0.0f;

    // The next node is held across the step, so that a record removed meanwhile (a collision, a
    // death) cannot leave the walk on freed storage; a removed node ends the walk.
    auto* node = mObjects.GetFirst();
    if (node) node->AddRef();
    while (node) {
        auto* next = node->IsLive() ? node->GetNext() : nullptr;
        if (next) {
            next->AddRef();
            // What the records ahead will read is asked for while this record is stepped, a link of
            // the chain a step: the list node four on, the record three on, the object (its header,
            // place, turn and what follows) and the link of its first controller two on, and the
            // next object's controller and body (the rigid body's state every step reads), each
            // found through what was asked for a step before. Those nodes are all in the list now.
            const auto* n2 = next->GetNext();
            const auto* n3 = n2 ? n2->GetNext() : nullptr;
            if (n3) {
                KedoPrefetchLines<1>(n3->GetNext());
                KedoPrefetchLines<3>(n3->GetValue());
            }
            if (n2) {
                KedoPrefetchLines<4>(n2->GetValue()->GetObject());
                KedoPrefetchLines<1>(n2->GetValue()->controllers.GetFirst());
            }
            const PhysicsManagerObject* ahead = next->GetValue();
            KedoPrefetchLines<4>(ahead->GetObject()->GetTransform());
            if (const auto* controller = ahead->controllers.GetFirst())
                KedoPrefetchLines<2>(controller->GetValue());
        }
        // The following node was fetched and referenced above, so a record that unregisters itself
        // here does not end the walk.
        if (node->IsLive()) UpdateRecord(node, ticks, step);
        node->Release();
        node = next;
    }
}

// Decides whether a record moves now and over how much time. Dead objects are unregistered even
// when frozen. Frozen or inactive ones return before ticks are counted, so they do not leap ahead
// when they resume.
void PhysicsManager::UpdateRecord(KedoList<PhysicsManagerObject*>::KedoListNode* node, int ticks, float) {
    PhysicsManagerObject* record = node->GetValue();
    KedoObject* o = record->GetObject();
    const int player = PlayerIndexOf(o);
    if (!o->IsLive()) {
        Unregister(node, true);
        return;
    }
    if (record->frozen) return;
    const KedoTransform* body = o->GetTransform();
    // An inactive body is still stepped if it has children, because SubStep moves those too.
    if ((!body || !body->IsActive()) && record->children.GetCount() == 0) return;

    int priority = 2;
    // Players, multiplayer games and fixed-step mode keep priority 2 whatever the distance.
    if (player < 0 && !MultiplayerManager::IsEnabled() && !gFixedDtFlag) {
        const KedoVector3& pos = o->GetPosition();
        const float dx = pos.x - mCameraPos.x, dz = pos.z - mCameraPos.z;
        const float d2 = dx * dx + dz * dz;
        // Longer objects keep full rate farther out. With a length of 10 the limit is 650 units;
        // zoomed it is 1050, but the 1000 unit cut above it is tested first. At 900 units such an
        // object is reduced unzoomed, yet gets full rate zoomed if it is inside the wedge.
        const float reduced = 5.0f * o->GetDimensions().z + 600.0f + mZoomBonus;
        if (d2 > 1000000.0f)
            priority = 0;
        else if (d2 > reduced * reduced)
            priority = 1;
        else if (DotProduct(pos - mApex, mSide1) < 0.0f || DotProduct(pos - mApex, mSide2) < 0.0f)
            priority = 1;
    }
    sCurrentPrio = priority;
    // Returns before counting, so time spent far away is lost rather than made up in one large
    // step on return.
    if (priority == 0 && !record->important) return;
    record->tickCounter += ticks;
    // Reduced records wait for three ticks. With one tick per Update the counter reads 1, 2, 3,
    // and the third Update moves the object once by three ticks.
    if (priority != 2 && record->tickCounter <= 2) return;

    gNumPhysicsObjects += 1;
    KedoVector3 lastGood = o->GetPosition();
    // A player takes each tick as its own step, so 3 due ticks mean three sub-steps of kFixedStep.
    // Others take one step as long as all their gathered ticks.
    const bool perTick = !gFixedDtFlag && player >= 0;
    const int count = perTick ? ticks : 1;
    const float length = perTick ? kFixedStep : float(record->tickCounter) * kFixedStep;

    // A controller or a collision may unregister the object; this reference keeps the record alive
    // until the last sub-step is over.
    record->AddRef();
    // Controllers run once, before any movement, with the whole gathered time, even when a
    // player's movement is then split into ticks. The counter may be cleared only after this loop.
    for (auto* n = record->controllers.GetFirst(); n; n = n->GetNext())
        if (n->GetValue()->IsLive()) n->GetValue()->Update(float(record->tickCounter) * kFixedStep);
    record->tickCounter = 0;
    for (int i = 0; i < count && o->IsLive(); ++i) SubStep(record, player, length, lastGood);
    record->Release();
}

// Moves one object by t seconds. The object can die in the contacts, so it is tested again before
// it is filed in the grid and before its children move. lastGood is shared by all sub-steps of one
// UpdateRecord call.
void PhysicsManager::SubStep(PhysicsManagerObject* record, int player, float t, KedoVector3& lastGood) {
    KedoObject* o = record->GetObject();
    const bool local = player >= 0;
    if (!gFixedDtFlag && local && sPlayerStepCheck) sPlayerStepCheck(static_cast<GameObject*>(o));
    if (KedoTransform* body = o->GetTransform()) body->ApplyDynamics(t);

    if (KedoObject* target = record->GetSnapTarget()) {
        if (target->IsLive()) {
            const KedoObject* last = o->GetChild();
            while (last && last->GetSibling()) last = last->GetSibling();
            // Solves for the object's matrix that puts its last child on the target. Without
            // rotation, a child at offset (0, 2, 0) and a target at (10, 5, 0) place the object at
            // (10, 3, 0). An object without children stays where it is.
            if (last) o->SetObjectMatrix(last->GetObjectMatrix().Inverse() * target->GetWorldMatrix());
        } else {
            // A dead target is forgotten, and the object moves freely from then on.
            record->SetSnapTarget(nullptr);
        }
    }
    PhysicsContacts::UpdateObject(o, record->ignoreObject, t, record);
    if (o->IsLive()) mTreeGrid->Add(record, o->GetPosition(), record->gridRadius);

    if (o->IsLive()) {
        // All children get their dynamics before the first gets its kinematics, so no child is
        // moved while another still waits for its dynamics.
        for (auto* n = record->children.GetFirst(); n; n = n->GetNext()) {
            KedoObject* child = n->GetValue();
            if (child->IsLive() && child->GetTransform()) child->GetTransform()->ApplyDynamics(t);
        }
        for (auto* n = record->children.GetFirst(); n; n = n->GetNext()) {
            KedoObject* child = n->GetValue();
            if (child->IsLive() && child->GetTransform()) child->GetTransform()->ApplyKinematics(t);
        }
    }
    if (local) {
        const KedoVector3 pos = o->GetPosition();
        // A player that has entered a restricted cell returns to its last allowed position and
        // rebounds at a fifth of its speed: 50 forward becomes 10 backward. Otherwise the place
        // just reached becomes the new fallback.
        if (RestrictionMap::GetCellRestriction(pos.x, pos.z)) {
            o->SetPosition(lastGood);
            if (KedoTransform* body = o->GetTransform()) body->SetVelocity(body->GetVelocity() * -0.2f);
        } else {
            lastGood = pos;
        }
        // Comes after the restriction test, so the camera follows the position the player really
        // keeps.
        if (GameCamera* camera = GameCamera::Instance(player)) camera->Update(static_cast<GameObject*>(o), t);
    }
}

float PhysicsManager::RayHit(const KedoObject* ignore, KedoObject** hit, const KedoVector3& start,
                             const KedoVector3& end, KedoVector3& normal) const {
    return PhysicsQueries::RayHit(*mIndex, *mTreeGrid, ignore, hit, start, end, normal);
}

bool PhysicsManager::RayTest(const KedoObject* ignore, const KedoVector3& start,
                             const KedoVector3& end) const {
    return PhysicsQueries::RayTest(*mTreeGrid, ignore, start, end);
}

int PhysicsManager::GetObjectsInRange(const KedoObject* excluded, const KedoVector3& centre, float radius,
                                      KedoObject** out, int capacity) const {
    return PhysicsQueries::GetObjectsInRange(*mIndex, *mTreeGrid, excluded, centre, radius, out, capacity);
}

int PhysicsManager::GetOrdnanceInRange(const KedoObject* excluded, const KedoVector3& centre, float radius,
                                       KedoObject** out, int capacity) const {
    return PhysicsQueries::GetOrdnanceInRange(*mTreeGrid, excluded, centre, radius, out, capacity);
}

bool PhysicsManager::CheckInitialCollision(GameObject* shot, KedoObject* firer) {
    // Makes the shot's record the cached one for the lookups that follow; for a shot without a
    // record the cache is emptied and Find falls back to the map.
    lastObj = Find(shot);
    return PhysicsQueries::CheckInitialCollision(*this, shot, firer);
}

// Runs the object ahead by the given seconds on its own, outside the tick clock. The result is
// true in either case, so it does not tell whether anything moved.
bool PhysicsManager::Presimulate(GameObject* object, float seconds) {
    PhysicsManagerObject* record = Find(object);
    // Meant for an object just added; one without a record is not moved at all.
    if (!record) return true;
    lastObj = record;
    PhysicsQueries::Presimulate(object, seconds, record);
    return true;
}
