// The segment queries and the outline drawing that every polygon soup shares.
#include "engine/scene/collision/KedoPolySoup.h"

#include "engine/core/KedoIntersect.h"
#include "engine/core/KedoStack.h"
#include "engine/scene/surfaces/KedoRenderState.h"

// Answers segment queries and draws outlines by passing a static callback and a context struct to
// the walks that the concrete soup implements. The callback's return value steers the walk, and
// results come back through the context. Drawing gathers edges in a stack buffer and hands them on
// in batches through hooks shared by all soups.
KEDO_TYPE_DEFINE(KedoPolySoup);

namespace {

// Both pointers start null, so DebugRender returns at once until SetDrawHooks has run.
KedoPolySoup::DrawHooks sDrawHooks;

// The outline drawing's states, closed by the end entry.
const KedoRenderState kRenderStates[] = {{17u, 0}, {41u, 1}, {38u, 0}, {16u, 0}, {}};

// A polygon of fewer than three vertices has no plane; the intersection would read past its indices.
bool HasPlane(int indexCount) {
    return indexCount >= 3;
}

} // namespace

void KedoPolySoup::SetDrawHooks(const DrawHooks& hooks) {
    sDrawHooks = hooks;
}

KedoIntersectStatus KedoPolySoupRayHit::RayTest(void* context, const int* indices, int indexCount,
                                                const float* vertices, int strideBytes) {
    auto* hit = static_cast<KedoPolySoupRayHit*>(context);
    // A skipped polygon answers 1, because 0 would end the walk before a real hit was found.
    if (!HasPlane(indexCount)) return 1;
    float t;
    KedoVector3 normal;
    if (!KedoRayPolygonIntersect(hit->p0, hit->p1, -0.001f, indices, indexCount, vertices, strideBytes, t,
                                 normal))
        return 1;
    hit->t = t;
    return 0;
}

KedoIntersectStatus KedoPolySoupRayHit::RayHit(void* context, const int* indices, int indexCount,
                                               const float* vertices, int strideBytes) {
    auto* hit = static_cast<KedoPolySoupRayHit*>(context);
    if (!HasPlane(indexCount)) return 1;
    float t;
    KedoVector3 normal;
    // The start value 1.1 lets a hit at the far end (t = 1) still count. The strict comparison
    // keeps the earlier polygon on a tie, and t and normal change together so that they describe
    // the same polygon.
    if (KedoRayPolygonIntersect(hit->p0, hit->p1, -0.001f, indices, indexCount, vertices, strideBytes, t,
                                normal) &&
        t < hit->t) {
        hit->t = t;
        hit->normal = normal;
    }
    return 1;
}

float KedoPolySoup::RayTest(const KedoVector3& p0, const KedoVector3& p1) const {
    KedoPolySoupRayHit hit;
    hit.p0 = p0;
    hit.p1 = p1;
    ForAllSectorsRayHit(p0, p1, KedoPolySoupRayHit::RayTest, &hit);
    return hit.t;
}

float KedoPolySoup::RayHit(const KedoVector3& p0, const KedoVector3& p1, KedoVector3& normal) const {
    KedoPolySoupRayHit hit;
    hit.p0 = p0;
    hit.p1 = p1;
    ForAllSectorsRayHit(p0, p1, KedoPolySoupRayHit::RayHit, &hit);
    // Written on a miss too: the caller's normal then becomes (0, 1, 0).
    normal = hit.normal;
    return hit.t;
}

KedoIntersectStatus KedoPolySoupRenderContext::Render(void* context, const int* indices, int indexCount,
                                                      const float* vertices, int strideBytes) {
    auto* c = static_cast<KedoPolySoupRenderContext*>(context);
    const int stride = strideBytes / 4;
    // The closed outline: last to first, then first to second and so on.
    for (int i = 0; i < indexCount; ++i) {
        // Four indices give the edges 3-0, 0-1, 1-2, 2-3. With none the loop body never runs, so
        // indices[-1] is not read.
        const float* from = vertices + (i == 0 ? indices[indexCount - 1] : indices[i - 1]) * stride;
        const float* to = vertices + indices[i] * stride;
        KedoPolySoupLineVertex* line = c->buffer + 2 * c->count;
        line[0] = {from[0], from[1], from[2], c->colour};
        line[1] = {to[0], to[1], to[2], c->colour};
        // Flushing as soon as the buffer fills leaves room for the next line: 1200 edges go out as
        // 1024 here and 176 in DebugRender's last Flush.
        if (++c->count == c->capacity) c->Flush();
    }
    return 1;
}

void KedoPolySoupRenderContext::Flush() {
    if (count > 0 && sDrawHooks.drawLines) sDrawHooks.drawLines(camera, matrix, kRenderStates, buffer, count);
    // Reset even when no hook took the lines, or the next write would run past the buffer.
    count = 0;
}

void KedoPolySoup::DebugRender(const KedoCamera* camera, const KedoMatrix& matrix, KedoColor) const {
    KedoVector3 corner[2];
    if (!sDrawHooks.worldBox || !sDrawHooks.worldBox(camera, corner[0], corner[1])) return;
    // Two vertices per line; the size must match the context's capacity, which decides when Render
    // flushes.
    KedoStack<KedoPolySoupLineVertex> buffer(2 * KedoPolySoupRenderContext::kCapacity);
    KedoPolySoupRenderContext context;
    context.colour = KedoColor(255, 0, 0, 128);
    context.camera = camera;
    context.matrix = matrix;
    context.buffer = buffer;

    // Only the two corners are taken into the soup's space: enough for the views the outlines serve.
    KedoVector3 local[2];
    for (int i = 0; i < 2; ++i) {
        // The dot products undo the placement as long as the matrix axes are perpendicular unit
        // vectors: with the soup at x = 100, a corner at 105 becomes 5.
        const KedoVector3 d = corner[i] - matrix.position;
        local[i] =
            KedoVector3(DotProduct(d, matrix.right), DotProduct(d, matrix.up), DotProduct(d, matrix.front));
    }
    const KedoVector3 grow(50.0f, 50.0f, 50.0f);
    // A rotation can swap the corners' order on an axis, so lower and upper are chosen again for
    // each.
    const KedoVector3 lo(min(local[0].x, local[1].x), min(local[0].y, local[1].y),
                         min(local[0].z, local[1].z));
    const KedoVector3 hi(max(local[0].x, local[1].x), max(local[0].y, local[1].y),
                         max(local[0].z, local[1].z));
    ForAllSectors(lo - grow, hi + grow, KedoPolySoupRenderContext::Render, &context);
    // Sends the last, partly filled batch while the stack buffer still exists.
    context.Flush();
}
