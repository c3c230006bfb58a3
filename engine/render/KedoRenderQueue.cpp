// The render-item queue shared by every camera: items taken from a recycled pool, ordered by a
// max-heap of their sort keys and drawn largest key first.
//
// Invariants: between BeginScene and the flush that empties it, the heap holds every item handed
// out; the pool iterator marks the first item not yet handed out this scene. Only one scene is open
// at a time.
#include <memory>

#include "engine/render/KedoCamera.h"
#include "engine/render/KedoTxLight.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/objects/KedoSegment.h"

namespace {

struct Queue {
    std::unique_ptr<KedoCamera::HeapSort> heap;
    KedoRenderItemPurge* pool = nullptr;
    KedoRenderItemPurge::KedoListNode* next = nullptr; // the next free item
    ~Queue() { delete pool; }
};

Queue& Q() {
    static Queue queue;
    return queue;
}

KedoRenderItemPurge& Pool() {
    Queue& q = Q();
    if (!q.pool) {
        q.pool = new KedoRenderItemPurge();
        q.next = q.pool->GetFirst();
    }
    return *q.pool;
}

void AppendFresh(KedoRenderItemPurge& pool, int count) {
    KedoRenderItem item{};
    item.matrix = identityMatrix;
    item.flags = 0;
    for (int i = 0; i < count; ++i) pool.Append(item);
}

} // namespace

KedoRenderItemPurge::KedoRenderItemPurge() : KedoVisList<KedoRenderItem>(32) {
    AppendFresh(*this, kInitialItems);
}

KedoRenderItemPurge::KedoListNode* KedoRenderItemPurge::AllocNext() {
    KedoListNode* last = GetLast();
    AppendFresh(*this, kGrowth);
    return last ? last->GetNext() : GetFirst();
}

void KedoRenderItemPurge::PurgeAll() {
    while (GetCount() > kInitialItems) Remove(GetLast());
}

KedoCamera::HeapSort& KedoCamera::GetSortArray() {
    Queue& q = Q();
    if (!q.heap) q.heap = std::make_unique<HeapSort>(kQueueCapacity, 0xFFFFFFFFu);
    return *q.heap;
}

int KedoCamera::QueuedCount() {
    return GetSortArray().GetCount();
}

KedoRenderItem* KedoCamera::GetRenderItem(unsigned int key) {
    Queue& q = Q();
    KedoRenderItemPurge& pool = Pool();
    if (!q.next) q.next = pool.AllocNext();
    // A scene may queue more than the heap was made for: it doubles rather than write past its end.
    HeapSort& heap = GetSortArray();
    if (heap.GetCount() == heap.GetCapacity()) heap.Grow(heap.GetCapacity() * 2);
    KedoRenderItem* item = &q.next->GetValue();
    heap.Push(item, key);
    item->color = mRenderColor;
    q.next = q.next->GetNext();
    return item;
}

void KedoCamera::RenderItem(const KedoRenderItem& item, unsigned int key) {
    if (!KedoVideo::Drawing()) return;
    if ((key >> 24) != (mCurPriority >> 24)) {
        mCurPriority = key;
        SetCommonRenderStates(key, item);
    }
    if (!item.segment) return;
    if (item.shader) item.shader(this, item);
    gMaterialColorMultiplier = item.color;
    mTerrainColor = item.terrainColor;
    item.segment->Render(this, item);
    gMaterialColorMultiplier = KedoColorValue{1.0f, 1.0f, 1.0f, 1.0f};
}

void KedoCamera::Flush() {
    mCurPriority = 0xFFFFFFFFu;
    Q().next = Pool().GetFirst();
    HeapSort& heap = GetSortArray();
    while (heap.GetCount() > 0) {
        const HeapSort::Entry top = heap.GetTop();
        RenderItem(*top.value, top.key);
        heap.Pop();
    }
}

void KedoCamera::FlushSolid() {
    const unsigned int mask = GetSolidMask();
    HeapSort& heap = GetSortArray();
    while (heap.GetCount() > 0 && (heap.GetTop().key & mask) != 0) {
        const HeapSort::Entry top = heap.GetTop();
        RenderItem(*top.value, top.key);
        heap.Pop();
    }
}

void KedoCamera::BeginScene() {
    mCurPriority = 0xFFFFFFFFu;
    Q().next = Pool().GetFirst();
    GetSortArray().Clear();
    // The lights in view are kept for choosing the lights of what is drawn; a run that draws
    // nothing never chooses.
    if (KedoVideo::Drawing()) KedoTxLight::SetCamera(this);
}

void KedoCamera::FreeAll() {
    Queue& q = Q();
    Pool().PurgeAll();
    q.next = q.pool->GetFirst();
}
