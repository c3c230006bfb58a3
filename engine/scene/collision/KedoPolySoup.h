// Collision meshes: convex polygons over a shared vertex array, walked by box or by segment through a
// sector callback. The soup answers the two segment queries on top of its segment walk and draws the
// outlines of the polygons near a camera. The bounding-box tree (KedoAABB) is the one concrete kind.
#pragma once

#include <vector>

#include "engine/core/KedoColor.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoUnknown.h"
#include "engine/core/KedoVector.h"

class KedoCamera;
class KedoFile;
struct KedoRenderState;

// A sector callback's answer: 0 ends the walk at once, any other value lets it go on.
using KedoIntersectStatus = int;
// One polygon: its vertex indices (indexCount of them) into a float array of vertices strideBytes
// apart (x, y, z first). In a tree the word before the first index is the polygon's id.
using KedoSectorCallback = KedoIntersectStatus (*)(void* context, const int* indices, int indexCount,
                                                   const float* vertices, int strideBytes);

// The input of a build, filled by tools and tests (the game only loads finished trees). faceWords
// holds the number of index words of each face (its id plus its vertex indices); indices holds those
// words face after face.
struct KedoPolySoupBuilder {
    int faceCount = 0;
    int vertexCount = 0;
    int indexCount = 0;
    std::vector<int> faceWords;
    std::vector<int> indices;
    std::vector<KedoVector3> vertices;
};

// One vertex of the outline drawing: position in the soup's space, then colour.
struct KedoPolySoupLineVertex {
    float x, y, z;
    KedoColor color;
};

class KedoPolySoup : public KedoUnknown {
public:
    KEDO_TYPE(KedoPolySoup, KedoUnknown)

    // Reports of a build: (0, total) once, then (1, 0) per step done.
    using Progress = void (*)(int kind, int total);

    // Builds the soup from the builder's faces; a builder that cannot be encoded is reported and
    // leaves the soup as it was.
    virtual void Create___(const KedoPolySoupBuilder& builder, Progress progress) = 0;
    // Reads one block at the file's cursor; false (with a report, the soup unchanged) on a bad one.
    virtual bool Load___(KedoFile& file) = 0;
    virtual void Save___(KedoFile& file) const = 0;
    // A readable dump through the file's Print.
    virtual void DebugSave(KedoFile& file) const = 0;
    // The id of the polygon whose vertex indices start at `indices`.
    virtual int GetPolygonId(const int*) const { return 0; }
    // Calls back every polygon whose region overlaps the box.
    virtual void ForAllSectors(const KedoVector3& min, const KedoVector3& max, KedoSectorCallback callback,
                               void* context) const = 0;
    // Calls back every polygon whose region the segment crosses.
    virtual void ForAllSectorsRayHit(const KedoVector3& p0, const KedoVector3& p1,
                                     KedoSectorCallback callback, void* context) const = 0;
    // The nearest hit's segment parameter (0 at p0, 1 at p1) and its polygon's plane normal (not
    // normalised); 1.1 and (0, 1, 0) for none.
    virtual float RayHit(const KedoVector3& p0, const KedoVector3& p1, KedoVector3& normal) const;
    // The segment parameter of the first polygon met in walk order, not necessarily the nearest;
    // 1.1 for none.
    virtual float RayTest(const KedoVector3& p0, const KedoVector3& p1) const;
    // Outlines of the polygons near the camera, placed by matrix, always in translucent red.
    virtual void DebugRender(const KedoCamera* camera, const KedoMatrix& matrix, KedoColor colour) const;

    // What the outline drawing needs of the renderer, which this library does not link: the camera's
    // world box, and drawing one batch of lines (two vertices each) placed by a matrix under a
    // render-state list. The renderer registers them; without them nothing is drawn.
    struct DrawHooks {
        bool (*worldBox)(const KedoCamera* camera, KedoVector3& min, KedoVector3& max) = nullptr;
        void (*drawLines)(const KedoCamera* camera, const KedoMatrix& world, const KedoRenderState* states,
                          const KedoPolySoupLineVertex* vertices, int lineCount) = nullptr;
    };
    static void SetDrawHooks(const DrawHooks& hooks);
};

// The context of the two segment queries.
struct KedoPolySoupRayHit {
    KedoVector3 p0, p1;
    KedoVector3 normal{0.0f, 1.0f, 0.0f};
    float t = 1.1f;

    // Stores the first hit and ends the walk.
    static KedoIntersectStatus RayTest(void* context, const int* indices, int indexCount,
                                       const float* vertices, int strideBytes);
    // Keeps the nearest hit; the walk goes on.
    static KedoIntersectStatus RayHit(void* context, const int* indices, int indexCount,
                                      const float* vertices, int strideBytes);
};

// The context of the outline drawing: lines gather here and go to the renderer 1024 at a time.
struct KedoPolySoupRenderContext {
    static constexpr int kCapacity = 1024;

    int count = 0;
    int capacity = kCapacity;
    KedoColor colour;
    const KedoCamera* camera = nullptr;
    KedoMatrix matrix;
    KedoPolySoupLineVertex* buffer = nullptr; // two vertices per line

    static KedoIntersectStatus Render(void* context, const int* indices, int indexCount,
                                      const float* vertices, int strideBytes);
    // Hands the gathered lines to the renderer and starts a new batch.
    void Flush();
};
