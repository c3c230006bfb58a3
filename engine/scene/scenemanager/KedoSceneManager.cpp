// The scene manager: entries, their filing in the grid, the per-frame update, and the two queries a
// view makes (drawing and shadow collection).
#include "engine/scene/scenemanager/KedoSceneManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoPrefetch.h"
#include "engine/core/KedoSphere.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoCameraSphere.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/scenemanager/SceneHooks.h"
#include "engine/scene/scenemanager/SceneVisibilityTester.h"
#include "host/os/OS.h"

KEDO_TYPE_DEFINE(SceneManagerObject);

namespace {

// Particle emitters are game objects; their type id is the name CRC, which needs no game code.
constexpr unsigned int kParticleEmitterType = CalcLowerCRC("ParticleEmitterObject", 0);
constexpr float kRenderMargin = 50.0f;

uintptr_t KeyOf(const KedoObject* object) {
    return reinterpret_cast<uintptr_t>(object);
}

void Forget(std::vector<SceneManagerObject*>& list, const SceneManagerObject* entry) {
    if (auto it = std::find(list.begin(), list.end(), entry); it != list.end()) list.erase(it);
}

bool KeyBefore(const SceneManagerObject* entry, uintptr_t key) {
    return KeyOf(entry->GetObject()) < key;
}

// The grid radius is the larger of the X and Z half sizes: height plays no part in the grid.
float GridRadius(const KedoObject& object) {
    const KedoVector4& d = object.GetDimensions();
    return std::max(d.x, d.z);
}

// Grows an X/Z box from point a by b, c and d; Y stays 0.
void ViewBox(const KedoCamera& camera, float ahead, float aside, KedoVector3& min, KedoVector3& max) {
    const KedoMatrix m = camera.GetObjectMatrix();
    const float far = camera.GetFarPlane();
    const KedoVector3 p = m.position;
    const KedoVector3 half = KedoVector3(m.up) * (far * 0.5f);
    const KedoVector3 forward = p + KedoVector3(m.front) * (far * ahead);
    const KedoVector3 side = KedoVector3(m.right) * (far * aside);
    const KedoVector3 points[4] = {p + half, p - half, forward + side, forward - side};
    min = KedoVector3(points[0].x, 0.0f, points[0].z);
    max = min;
    for (int i = 1; i < 4; ++i) {
        min.x = std::min(min.x, points[i].x);
        min.z = std::min(min.z, points[i].z);
        max.x = std::max(max.x, points[i].x);
        max.z = std::max(max.z, points[i].z);
    }
}

struct RenderQuery {
    const SceneVisibilityTester* visibility;
    KedoCamera* camera;
    KedoVideo* video;
    std::vector<KedoObject*>* transparent;
    SceneGameHooks* game;
    bool drawing;
    // The terrain is drawn after the opaque pass; the last one met wins.
    KedoObject* terrain = nullptr;
    unsigned int terrainFlags = 0;
};

unsigned int RenderFlags(SceneGameHooks& game, const KedoObject* object, int visibility) {
    unsigned int flags = visibility != 0 ? KEDO_RENDERFLAG_CLIP : 0;
    if (game.ReceiveStaticShadows(object)) flags |= KEDO_RENDERFLAG_RCV_STATIC_SHADOWS;
    if (game.ReceiveDynamicShadows(object)) flags |= KEDO_RENDERFLAG_RCV_DYN_SHADOWS;
    if (game.ReceiveTerrainLight(object)) flags |= KEDO_RENDERFLAG_RCV_TERRAIN_LIGHT;
    if (game.ReceiveTerrainShadow(object)) flags |= KEDO_RENDERFLAG_RCV_TERRAIN_SHADOW;
    return flags;
}

bool RenderEntry(const TreeGridObject* filed, void* context) {
    RenderQuery& q = *static_cast<RenderQuery*>(context);
    const auto* entry = static_cast<const SceneManagerObject*>(filed);
    // The walk goes on to the next entry of the cell: its object (header, place and what says whether
    // it only draws) is asked for while this one is tested.
    if (const auto* next = static_cast<const SceneManagerObject*>(entry->GetNext()))
        KedoPrefetchLines<3>(next->GetObject());
    KedoObject* object = entry->GetObject();
    // Without drawing, an object all of whose walk only draws leaves nothing for the game to read:
    // not even its visibility is needed, in either pass. The terrain is held back to be walked last,
    // so it is always taken.
    if (!q.drawing && object->SubtreeOnlyDraws() && !q.game->IsTerrain(object)) return true;

    const int visibility = q.visibility->Test(object->GetVisTestSphere(nullptr));
    if (visibility < 0) return true;
    if (entry->IsTransparent()) {
        q.transparent->push_back(object);
        return true;
    }

    if (q.video && q.drawing) {
        // The lights are chosen by the object's own box, not its world one.
        KedoSphere lit;
        lit = object->GetObjectMatrix();
        const KedoVector4& d = object->GetDimensions();
        lit.size = KedoVector3(d.x, d.y, d.z);
        lit.radius = std::sqrt(DotProduct(lit.size, lit.size));
        q.video->SetActiveLights(lit);
    }

    // The receiving flags only choose how a drawn object is lit and shadowed; without drawing no
    // object reads more than the clip bit, so the game is not asked for them.
    const unsigned int flags =
        q.drawing ? RenderFlags(*q.game, object, visibility) : (visibility != 0 ? KEDO_RENDERFLAG_CLIP : 0);
    if (q.game->IsTerrain(object)) {
        q.terrain = object;
        q.terrainFlags = flags;
    } else {
        object->RenderAll(q.camera, object->GetWorldMatrix(nullptr), flags);
    }
    q.game->AddObjectRenderProfile(object);
    return true;
}

struct ShadowQuery {
    KedoCamera* camera;
    ShadowCollector* collector;
    SceneGameHooks* game;
};

bool CollectEntry(const TreeGridObject* filed, void* context) {
    ShadowQuery& q = *static_cast<ShadowQuery*>(context);
    q.game->Collect(q.collector, q.camera, static_cast<const SceneManagerObject*>(filed)->GetObject());
    return true;
}

} // namespace

SceneManagerObject::SceneManagerObject(KedoObject* object, bool emitter)
    : mObject(object), mTransparent(emitter), mOrderFree(emitter) {
    mObject->AddRef();
}

SceneManagerObject::~SceneManagerObject() {
    mObject->Release();
}

KedoSceneManager::KedoSceneManager(bool, int, int)
    : mGrid(KedoVector3(-kGridExtent, 0.0f, -kGridExtent), KedoVector3(kGridExtent, 0.0f, kGridExtent),
            kGridMinCellSize, kGridIds) {}

KedoSceneManager::~KedoSceneManager() {
    RemoveAll();
}

SceneManagerObject* KedoSceneManager::Find(const KedoObject* object) const {
    EntryTree::KedoTreeNode* node = mEntries.Find(KeyOf(object));
    return node ? node->GetValue() : nullptr;
}

bool KedoSceneManager::Add(KedoObject* object) {
    if (!object) return false;
    // A second entry would be filed and drawn but never found again, so never removed.
    if (Find(object)) return true;

    auto* entry = new (false) SceneManagerObject(object, object->IsTypeID(kParticleEmitterType));
    if (!entry) return false;
    // Without an id the entry could neither be filed nor released again.
    if (!mGrid.SetId(entry)) {
        const char* name = object->GetName();
        host::os::Report("KedoSceneManager: all %d grid ids are taken, \"%s\" is not added to the scene\n",
                         int(mGrid.GetCapacity()), name ? name : "");
        entry->Release();
        return false;
    }
    File(entry, object->GetVisTestPos(), GridRadius(*object));
    if (!mEntries.Insert(entry, KeyOf(object))) {
        mGrid.ReleaseId(entry);
        entry->Release();
        return false;
    }
    mInKeyOrder.insert(std::lower_bound(mInKeyOrder.begin(), mInKeyOrder.end(), KeyOf(object), KeyBefore),
                       entry);
    mAddedSinceUpdate.push_back(entry);
    return true;
}

void KedoSceneManager::File(SceneManagerObject* entry, const KedoVector3& position, float radius) {
    entry->mFiledPosition = position;
    entry->mFiledRadius = radius;
    entry->mParked = false;
    mGrid.Add(entry, position, radius);
}

void KedoSceneManager::RemoveNode(EntryTree::KedoTreeNode* node) {
    SceneManagerObject* entry = node->GetValue();
    mInKeyOrder.erase(
        std::lower_bound(mInKeyOrder.begin(), mInKeyOrder.end(), KeyOf(entry->GetObject()), KeyBefore));
    // An entry parked by the last update, or added since it, is in that list.
    if (entry->mParked) Forget(mParked, entry);
    if (!entry->mRefiled) Forget(mAddedSinceUpdate, entry);
    mGrid.Remove(entry);
    mGrid.ReleaseId(entry);
    // Out of the tree before the entry lets go of the object, whose destruction may call back here.
    mEntries.Remove(node);
    entry->Release();
}

bool KedoSceneManager::Remove(KedoObject* object) {
    EntryTree::KedoTreeNode* node = mEntries.Find(KeyOf(object));
    if (!node) return false;
    RemoveNode(node);
    return true;
}

void KedoSceneManager::RemoveAll() {
    while (EntryTree::KedoTreeNode* root = mEntries.GetRoot()) RemoveNode(root);
}

bool KedoSceneManager::SetObjectTransparent(KedoObject* object, bool transparent) {
    SceneManagerObject* entry = Find(object);
    if (!entry) return false;
    entry->SetTransparent(transparent);
    return true;
}

void KedoSceneManager::Update(float) {
    const bool drawing = KedoVideo::Drawing();
    SceneGameHooks& game = GetSceneGameHooks();
    mParked.clear();
    // Taken before any entry is asked, so that a change made while the walk goes on counts too.
    mParkedKindChanges = KedoObject::GetKindChanges();
    // Dead objects are dropped after the walk, each found again by its key: dropping one may
    // destroy it, and its destruction may take others out of the scene.
    KedoTempList<KedoObject*> dead;
    const size_t count = mInKeyOrder.size();
    for (size_t i = 0; i < count; ++i) {
        SceneManagerObject* entry = mInKeyOrder[i];
        // This is the turn's first walk over every object: the entry eight ahead and the object
        // four ahead (its header, place and turn) are asked for while this one is worked on.
        if (i + 8 < count) KedoPrefetchLines<1>(mInKeyOrder[i + 8]);
        if (i + 4 < count) KedoPrefetchLines<3>(mInKeyOrder[i + 4]->GetObject());
        KedoObject* object = entry->GetObject();
        entry->mRefiled = false;
        if (!object->IsLive()) {
            dead.Append(object);
        } else if (object->IsProcedural()) {
            const KedoVector3 position = object->GetVisTestPos();
            const float radius = GridRadius(*object);
            if (!drawing && entry->IsOrderFree()) {
                // The cell is a function of these two: one that kept them keeps its cell.
                if ((position.x != entry->mFiledPosition.x) | (position.y != entry->mFiledPosition.y) |
                    (position.z != entry->mFiledPosition.z) | (radius != entry->mFiledRadius)) {
                    entry->mFiledPosition = position;
                    entry->mFiledRadius = radius;
                    if (mGrid.CellOf(position, radius) != entry->GetCell())
                        mGrid.Add(entry, position, radius);
                }
                continue;
            }
            entry->mRefiled = true;
            // The terrain is always walked; an entry is asked whether it is the terrain once, as
            // it is parked.
            if (!drawing && object->SubtreeOnlyDraws() && (entry->mParked || !game.IsTerrain(object))) {
                entry->mFiledPosition = position;
                entry->mFiledRadius = radius;
                if (!entry->mParked) {
                    mGrid.Remove(entry);
                    entry->mParked = true;
                }
                mParked.push_back(entry);
                continue;
            }
            // Filing a filed entry again moves it, to the front of its list even in the same cell.
            File(entry, position, radius);
        }
    }
    for (KedoTempList<KedoObject*>::Iterator it(dead); it; it++) Remove(*it);
    dead.RemoveAll();
    mAddedSinceUpdate.clear();
}

bool KedoSceneManager::ParkedEntryWakes() const {
    // Every parked entry's object only drew when it was parked, and that answer is kept until
    // something forgets it.
    if (KedoObject::GetKindChanges() == mParkedKindChanges) return false;
    for (const SceneManagerObject* entry : mParked)
        if (!entry->GetObject()->SubtreeOnlyDraws()) return true;
    return false;
}

void KedoSceneManager::Unpark() {
    for (SceneManagerObject* entry : mInKeyOrder)
        if (entry->mRefiled) File(entry, entry->mFiledPosition, entry->mFiledRadius);
    for (SceneManagerObject* entry : mAddedSinceUpdate)
        File(entry, entry->mFiledPosition, entry->mFiledRadius);
    mParked.clear();
}

void KedoSceneManager::GetRenderBox(const KedoCamera& camera, KedoVector3& min, KedoVector3& max) {
    ViewBox(camera, 1.1f, 0.6f, min, max);
    min.x -= kRenderMargin;
    min.z -= kRenderMargin;
    max.x += kRenderMargin;
    max.z += kRenderMargin;
}

void KedoSceneManager::GetShadowBox(const KedoCamera& camera, KedoVector3& min, KedoVector3& max) {
    ViewBox(camera, 1.0f, 0.5f, min, max);
}

bool KedoSceneManager::Render(KedoCamera* camera, KedoVideo* video) {
    if (!camera) return true;
    SceneGameHooks& game = GetSceneGameHooks();
    SceneRenderHooks& renderer = GetSceneRenderHooks();
    game.PropGeneratorUpdate();
    sRenderTransparentState = false;
    const bool drawing = KedoVideo::Drawing();
    if (!mParked.empty() && (drawing || ParkedEntryWakes())) Unpark();

    // Opaque pass: what the query meets is drawn or queued, the terrain held back, the transparent
    // objects listed.
    const SceneVisibilityTester visibility(camera);
    RenderQuery query{&visibility, camera, video, &mTransparent, &game, drawing};
    KedoVector3 min, max;
    GetRenderBox(*camera, min, max);
    mGrid.Walk(min, max, [&query](const TreeGridObject* filed) { return RenderEntry(filed, &query); });
    game.PropSoldierManagerRender(camera);
    camera->FlushSolid();
    if (query.terrain)
        query.terrain->RenderAll(camera, query.terrain->GetWorldMatrix(nullptr), query.terrainFlags);
    renderer.SpriteCacheRenderAll(camera);
    if (camera->NeedScreenCapture()) renderer.DriverCaptureScreen(camera, 1, false);
    camera->Flush();

    if (game.GetCurrentView() != kViewWithoutShadows) {
        if (game.ResetList()) {
            do {
                const SceneShadow shadow = game.GetShadow();
                game.ShadowRenderHack(camera, shadow.shadowCamera, shadow.object, shadow.light);
            } while (game.NextShadow());
        }
        camera->EndScene();
        camera->BeginScene();
    }

    // Transparent pass, in the order the query met them: no light selection, no shadow or terrain
    // flags.
    sRenderTransparentState = true;
    for (const KedoObject* object : mTransparent)
        object->RenderAll(camera, object->GetObjectMatrix(), KEDO_RENDERFLAG_CLIP);
    mTransparent.clear();
    return true;
}

bool KedoSceneManager::CollectShadows(KedoCamera* camera, KedoVideo*, ShadowCollector* collector) {
    SceneGameHooks& game = GetSceneGameHooks();
    if (!camera || game.GetNumShadows(collector) <= 0) return true;
    if (!mParked.empty()) Unpark();
    ShadowQuery query{camera, collector, &game};
    KedoVector3 min, max;
    GetShadowBox(*camera, min, max);
    mGrid.Get(min, max, CollectEntry, &query);
    return true;
}
