// Tests only: a segment kind with a procedural form, an object tree that shows a cloth copy with a
// bone for its collision spheres (made as the mesh reader and an object copy make them), and the
// mesh file's cloth chunk of a sheet.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/cloth/ClothSheet_test.h"
#include "engine/scene/cloth/KedoClothGeometry.h"
#include "engine/scene/cloth/KedoClothPhysics.h"
#include "engine/scene/mesh/MSHBuilder_test.h"
#include "engine/scene/objects/KedoMeshGeometry.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/objects/KedoProceduralGeometry.h"
#include "engine/scene/objects/KedoSegment.h"
#include "engine/scene/surfaces/KedoMaterial.h"

namespace clothtest {

class PlainMaterial : public KedoMaterial {
public:
    PlainMaterial() : KedoMaterial(KedoMaterialDesc{}) {}
    KedoUnknown* CreateClone(bool) override { return nullptr; }
};

// Keeps its vertices as float arrays; its procedural form takes the cloth's updates and records them.
class ClothTestSegment : public KedoSegment {
public:
    explicit ClothTestSegment(int vertices, bool procedural = false)
        : positions(size_t(3 * vertices)), normals(size_t(3 * vertices)), mVertices(vertices),
          mProcedural(procedural) {}
    ~ClothTestSegment() override { AttachObject(&mMaterial, nullptr); }

    KedoSegment* CreateProceduralSegment() override {
        auto* s = new (false) ClothTestSegment(mVertices, true);
        s->positions = positions;
        s->AttachMaterial(mMaterial);
        return s;
    }
    void UpdateProceduralVertexData(KedoCamera* camera, const KedoVertexRecord& record, const int* indices,
                                    int indexCount, const uint16_t* extra, int extraCount) override {
        ++updates;
        lastCamera = camera;
        lastIndices.assign(indices, indices + indexCount);
        lastExtra = extra;
        lastExtraCount = extraCount;
        staticUpdated = staticUpdated || !mProcedural;
        const KedoStridedArray& p = record.streams[KEDO_STREAM_POSITION];
        const KedoStridedArray& n = record.streams[KEDO_STREAM_NORMAL];
        for (int v = 0; v < indexCount && v < mVertices; ++v)
            for (int k = 0; k < 3; ++k) {
                positions[size_t(3 * v + k)] = static_cast<const float*>(p.data)[indices[v] * p.stride + k];
                normals[size_t(3 * v + k)] = static_cast<const float*>(n.data)[indices[v] * n.stride + k];
            }
    }
    int GetVertexCount() const override { return mVertices; }
    KedoMaterial* GetMaterial() const override { return mMaterial; }
    void AttachMaterial(KedoMaterial* material) override { AttachObject(&mMaterial, material); }
    bool IsProcedural() const { return mProcedural; }

    std::vector<float> positions;
    std::vector<float> normals;
    int updates = 0;
    KedoCamera* lastCamera = nullptr;
    std::vector<int> lastIndices;
    const uint16_t* lastExtra = nullptr;
    int lastExtraCount = -1;
    bool staticUpdated = false;

private:
    int mVertices;
    bool mProcedural;
    KedoMaterial* mMaterial = nullptr;
};

// The cloth as the mesh context makes it from the sheet: its mesh has one segment of one vertex per
// render index, at the rest positions, with a material. One reference, the caller's.
inline KedoClothGeometry* MakeClothGeometry(const ClothSheet& sheet) {
    KedoMeshGeometry* mesh = new (false) KedoMeshGeometry("sheet");
    auto* segment = new (false) ClothTestSegment(int(sheet.render.size()));
    for (size_t v = 0; v < sheet.render.size(); ++v)
        for (int k = 0; k < 3; ++k)
            segment->positions[3 * v + size_t(k)] = sheet.positions[size_t(3 * sheet.render[v] + k)];
    auto* material = new (false) PlainMaterial();
    segment->AttachMaterial(material);
    material->Release();
    mesh->AddSegment(segment);
    segment->Release();
    const KedoClothData cloth = sheet.Data();
    KedoGeometryData data{KEDO_MODEL_CLOTH, 0, nullptr, &cloth, mesh};
    auto* geometry = new (false) KedoClothGeometry(data);
    mesh->Release();
    return geometry;
}

// A loaded tree (root, then the cloth node and a bone node, pre-order 0, 1, 2) and its copy, whose
// cloth is the copy's own with the spheres bound to the copy's bone. Sphere object indices in the
// sheet should name the bone (2).
struct ClothRig {
    KedoObject* root = nullptr;
    KedoObject* copy = nullptr;
    KedoClothGeometry* source = nullptr; // the loaded cloth (no particles)
    KedoClothGeometry* cloth = nullptr;  // the copy's
    KedoObject* copyCloth = nullptr;
    KedoObject* copyBone = nullptr;
    bool remapped = false;

    explicit ClothRig(const ClothSheet& sheet) {
        root = new (false) KedoObject("root");
        auto* clothNode = new (false) KedoObject("cloth");
        auto* bone = new (false) KedoObject("bone");
        clothNode->Attach(root);
        bone->Attach(root);
        source = MakeClothGeometry(sheet);
        clothNode->AttachGeometry(source);
        source->Release();
        remapped = source->RemapCollisions(clothNode);
        clothNode->Release();
        bone->Release();
        copy = root->Duplicate(false);
        copyCloth = copy->GetChild();
        copyBone = copyCloth->GetSibling();
        cloth = static_cast<KedoClothGeometry*>(copyCloth->GetGeometry());
    }
    ~ClothRig() {
        copy->Release();
        root->Release();
    }
    ClothRig(const ClothRig&) = delete;
    ClothRig& operator=(const ClothRig&) = delete;

    KedoClothPhysics& Physics() const { return *cloth->GetPhysics(); }
    ClothTestSegment& Segment() const {
        return *static_cast<ClothTestSegment*>(cloth->GetSegments()->GetFirst()->GetValue());
    }
};

// The cloth chunk of a mesh file holding the sheet.
inline std::string ClothChunk(const ClothSheet& s) {
    using namespace mshtest;
    std::string body = U32(uint32_t(s.positions.size() / 3));
    for (float v : s.positions) body += F32(v);
    body += U32(uint32_t(s.fixed.size()));
    for (int v : s.fixed) body += U32(uint32_t(v));
    body += U32(uint32_t(s.triangles.size() / 3));
    for (int v : s.triangles) body += U32(uint32_t(v));
    body += U32(uint32_t(s.render.size()));
    for (int v : s.render) body += U32(uint32_t(v));
    body += U32(uint32_t(s.uvs.size()));
    for (const KedoUV& uv : s.uvs) body += F32(uv.u) + F32(uv.v);
    body += U32(uint32_t(s.edges.size()));
    for (const KedoClothVertexEdge& e : s.edges)
        body += U16(uint16_t(e.particle)) + U16(e.next) + U16(e.twin);
    body += U32(0); // no bend edges
    body += U32(uint32_t(s.volumes.size()));
    for (const KedoClothCollisionVolume& v : s.volumes) {
        body += U32(v.kind) + U32(v.objectIndex) + F32(v.radius) + F32(v.reserved[0]) + F32(v.reserved[1]);
        for (float m : v.matrix) body += F32(m);
    }
    return Chunk("CLTH", body);
}

} // namespace clothtest
