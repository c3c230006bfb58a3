// Debug drawing through the camera: coloured line lists without texture or lighting.
#include "engine/render/KedoDebugDraw.h"

#include <cstring>

#include "engine/core/KedoSphere.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/scene/collision/KedoPolySoup.h"
#include "engine/scene/surfaces/KedoRenderState.h"

namespace {

// The boxes' render states, closed by the end entry.
KedoRenderState sBoxStates[] = {{16, 0}, {38, 0}, {10, 2}, {11, 1}, {3, 1}, {7, 1}, {}};

// The cameras draw through non-const operations; the debug entry points take them as const.
KedoCamera* Drawing(const KedoCamera* camera) {
    // Casting const away is valid only while the camera object itself was not created const.
    return const_cast<KedoCamera*>(camera);
}

// Draws a box as 12 separate lines: 24 indices, two per edge, into 8 shared corners. The corners
// are in the box's own space, and the world matrix places them.
void DrawBox(const KedoCamera* constCamera, const KedoMatrix& drawing, const KedoVector3 (&corners)[8],
             const uint16_t (&edges)[24], KedoColor colour) {
    KedoCamera* camera = Drawing(constCamera);
    const KedoMatrix* world = &drawing;
    camera->SetWorldMatrix(1, &world);
    KedoRenderDescriptor d(camera);
    d.format = KEDO_FORMAT_DIFFUSE;
    d.renderFlags = 1;
    d.primitive = KedoRenderDescriptor::kLines;
    d.vertexCount = 8;
    d.indexCount = 24;
    // Lock comes before any write, since the vertex record and index pointer are used only between
    // Lock and Unlock.
    camera->Lock(d, true);
    for (int i = 0; i < 8; ++i)
        d.vertexRecord.PutColouredVertex(i, corners[i].x, corners[i].y, corners[i].z, colour);
    // The index pointer may be null after Lock, and then the edge copy is skipped.
    if (d.indices) std::memcpy(d.indices, edges, sizeof edges);
    camera->Unlock(d);
    camera->SetRenderStates(sBoxStates);
    camera->SetTextureStages(0, nullptr, nullptr, false);
    camera->Render(d);
}

// Without a camera it returns false and leaves min and max untouched. Otherwise they receive the
// camera's world box, which follows the camera's last position update.
bool SoupWorldBox(const KedoCamera* camera, KedoVector3& min, KedoVector3& max) {
    if (!camera) return false;
    min = camera->GetBoxMin();
    max = camera->GetBoxMax();
    return true;
}

// Each line has two vertices of its own and no indices, so 3 lines lock 6 vertices and vertices 2i
// and 2i + 1 form line i. A null camera or an empty list returns before any camera state is
// changed.
void DrawSoupLines(const KedoCamera* constCamera, const KedoMatrix& placed, const KedoRenderState* states,
                   const KedoPolySoupLineVertex* vertices, int lineCount) {
    if (!constCamera || lineCount <= 0) return;
    KedoCamera* camera = Drawing(constCamera);
    const KedoMatrix* world = &placed;
    camera->SetWorldMatrix(1, &world);
    camera->SetRenderStates(const_cast<KedoRenderState*>(states));
    camera->SetTextureStages(0, nullptr, nullptr, false);
    KedoRenderDescriptor d(camera);
    d.format = KEDO_FORMAT_DIFFUSE;
    d.renderFlags = 1;
    d.primitive = KedoRenderDescriptor::kLines;
    d.vertexCount = 2 * lineCount;
    camera->Lock(d, true);
    for (int i = 0; i < 2 * lineCount; ++i)
        d.vertexRecord.PutColouredVertex(i, vertices[i].x, vertices[i].y, vertices[i].z, vertices[i].color);
    camera->Unlock(d);
    camera->Render(d);
}

} // namespace

// The drawing functions are local to this file, so the libraries below the renderer reach them
// only through these two registrations.
void InstallDebugDrawing() {
    KedoSphere::SetDebugDrawer(DrawBox);
    KedoPolySoup::DrawHooks hooks;
    hooks.worldBox = SoupWorldBox;
    hooks.drawLines = DrawSoupLines;
    KedoPolySoup::SetDrawHooks(hooks);
}
