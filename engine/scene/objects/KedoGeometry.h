// What a scene object draws: the interface shared by static meshes, skins, cloth and procedural
// geometries. The base answers as an empty geometry; each kind overrides what it has.
#pragma once

#include <cstdint>

#include "engine/core/KedoList.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoSphere.h"
#include "engine/core/KedoUnknown.h"
#include "engine/core/KedoVector.h"

class KedoCamera;
class KedoObject;
class KedoSegment;
struct KedoFace;
struct KedoRenderItem;
struct KedoVertexRecord;

// Counted segment references in insertion order.
using KedoSegmentList = KedoVisList<KedoSegment*>;

class KedoGeometry : public KedoUnknown {
public:
    KEDO_TYPE(KedoGeometry, KedoUnknown)

    // Runs when the camera draws an item, just before its segment.
    using SegmentShaderFunction = void (*)(KedoCamera*, const KedoRenderItem&);
    // Runs when an item has been filled.
    using ItemCustomParameterCallback = void (*)(KedoCamera*, KedoRenderItem&);

    // Distance of the object being rendered, set by the game around a render call; -1 otherwise.
    // Small geometries far away are not drawn.
    static float sRenderDistance;
    static int maxSegmentFaceSize;
    static int maxSegmentVertexSize;
    static void SetSegmentVertexAndFaceSize(int faces, int vertices);

    KedoGeometry() = default;
    explicit KedoGeometry(const char* name) : KedoUnknown(name) {}

    // Shared: one more reference on this geometry. Kinds with per-object state make real copies.
    KedoGeometry* CreateClone(bool side) override;
    virtual void CloneFixUp(const KedoObject& copy, const KedoObject& source);
    virtual void SetShadowLight(KedoVector3&) {}
    // The segment list, or null when the geometry has none.
    virtual KedoSegmentList* GetSegments() const { return nullptr; }
    virtual void AddSegment(KedoSegment*) {}
    virtual void RemoveSegment(KedoSegment*) {}
    virtual void PackVertexFormat() {}
    // -1 rejected, 0 inside, 1 crossing the view.
    virtual int TrivialRejection(const KedoCamera*, const KedoMatrix&, unsigned int) const { return -1; }
    virtual void TotalVertexAndFaceCount(int& faces, int& vertices) const;
    // Appends the vertices (transformed by m, strideBytes apart) and faces to flat arrays for
    // collision building. vertexCount and faceCount are running totals, kept within the maxima.
    virtual void FlatFaceArray(const KedoMatrix& m, float* vertices, int strideBytes, int& vertexCount,
                               int maxVertices, KedoFace* faces, int& faceCount, int maxFaces) const;
    virtual bool SphereDirty() const { return true; }
    virtual const KedoSphere& GetSphere() const { return identitySphere; }
    virtual void SetSphere(const KedoSphere&) {}
    // Recomputes the sphere from the vertices.
    virtual void SetSphere() {}
    virtual void Scale(float) {}
    // Lowers min and raises max by the corners of the bounding box placed by m; min and max are not
    // reset first.
    virtual void GetExtents(KedoVector3&, KedoVector3&, const KedoMatrix&) const {}
    virtual bool SetLOD(float) { return true; }
    virtual void SetSegmentShaderFunction(SegmentShaderFunction) {}
    virtual SegmentShaderFunction GetSegmentShaderFunction() const { return nullptr; }
    virtual void SetItemCustomParameterCallback(ItemCustomParameterCallback) {}
    virtual ItemCustomParameterCallback GetItemCustomParameterCallback() const { return nullptr; }
    virtual void Render(const KedoObject* object, KedoCamera* camera, const KedoMatrix& world,
                        unsigned int flags) const;
    // Moves every position by m as a point and turns every normal by m as a direction.
    virtual void ApplyTransform(const KedoMatrix& m);

    // Pre-order over the object tree from root: out[count] is each object that has a geometry of the
    // type, null for the others, and count grows by one per object. out needs one entry per object.
    void EnumerateByType(KedoObject* root, int& count, const KedoObject** out, unsigned int typeId) const;

protected:
    // Vertex-format bit of positions compressed to three 16-bit values.
    static constexpr uint32_t kCompressedPositions = 0x1000;
    // Whether the record's positions are three floats a vertex, to be read and written as such.
    static bool HasFloatPositions(const KedoVertexRecord& record);
};
