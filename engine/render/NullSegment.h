// The null video device's segment: a plain segment that keeps copies of its vertex streams and
// indices for as long as it lives, so that tools and tests can read a loaded mesh back. It draws
// nothing.
//
// A static segment offers a procedural form of itself (CreateProceduralSegment): a copy, always with
// float positions and normals, whose positions and normals each cloth step rewrites through
// UpdateProceduralVertexData. Only that form takes such updates; asking a static segment is a fault
// in the caller and stops the program, as on the console.
#pragma once

#include <cstdint>

#include "engine/core/KedoSphere.h"
#include "engine/scene/mesh/KedoMeshContext.h"
#include "engine/scene/objects/KedoSegment.h"

class NullSegment : public KedoSegment {
public:
    // Takes a reference on the data's material and copies its streams and indices.
    explicit NullSegment(const KedoSegmenData& data);
    ~NullSegment() override;
    NullSegment(const NullSegment&) = delete;
    NullSegment& operator=(const NullSegment&) = delete;

    // Faces by primitive, counting indices when there are any, else vertices: points n, lines n/2,
    // line strip n-1, triangles n/3, strip and fan n-2; the packed kinds 7 to 9 have none.
    int GetFaceCount() const override;
    int GetVertexCount() const override { return mVertexCount; }
    // Triangle lists only: each index triple (or each three vertices in turn) plus firstVertex.
    int GetFaceTable(KedoFace* faces, unsigned int firstVertex) const override;
    KedoMaterial* GetMaterial() const override { return mMaterial; }
    void AttachMaterial(KedoMaterial* material) override;
    // Scales x, y and z of every position.
    void Scale(float s) override;
    void SetSphere(const KedoSphere& sphere) override { mSphere = sphere; }
    const KedoSphere& GetSphere() const override { return mSphere; }
    // The copies: every stream tightly packed (stride = components).
    KedoVertexRecord* AppLock() override { return &mRecord; }
    void SetVertexData(const KedoVertexRecord& record, int vertexCount, const uint16_t* indices,
                       int indexCount) override;
    // The material's priority at the matrix's position; 0 without a material.
    unsigned int GetRenderPriority(const KedoCamera* camera, const KedoMatrix& matrix) override;
    // A new procedural segment with this one's material, flags, sphere, streams and indices, and a
    // normal stream of zeros when this one has none. One reference, the caller's.
    KedoSegment* CreateProceduralSegment() override;
    // Vertex v takes the position and normal of entry indices[v] of the record's streams, for v
    // below both the index count and the vertex count; an index outside the record's streams leaves
    // its vertex as it was.
    void UpdateProceduralVertexData(KedoCamera* camera, const KedoVertexRecord& record, const int* indices,
                                    int indexCount, const uint16_t*, int) override;

    int GetPrimitive() const { return mPrimitive; }
    int GetIndexCount() const { return mIndexCount; }
    const uint16_t* GetIndices() const { return mIndices; }
    bool IsProcedural() const { return mProcedural; }

private:
    struct ProceduralTag {};
    NullSegment(const NullSegment& source, ProceduralTag);
    void FreeCopies();

    KedoMaterial* mMaterial = nullptr;
    KedoSphere mSphere;
    int mPrimitive;
    int mVertexCount = 0;
    int mIndexCount = 0;
    KedoVertexRecord mRecord = {};
    uint8_t* mCopies = nullptr; // the one block holding both copies
    uint32_t mCopiesBytes = 0;  // its size, which may exceed what the copies take
    uint32_t* mVertices = nullptr;
    uint16_t* mIndices = nullptr;
    bool mProcedural = false;
};
