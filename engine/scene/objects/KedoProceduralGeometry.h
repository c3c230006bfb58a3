// Geometries that wrap another one (usually a static mesh shared with the file's other users) and
// forward drawing and the geometric queries to it, so that per-object state lives in the wrapper
// while the vertex data stays shared.
#pragma once

#include "engine/scene/objects/KedoGeometry.h"

struct KedoGeometryData;

class KedoProceduralGeometry : public KedoGeometry {
public:
    KEDO_TYPE(KedoProceduralGeometry, KedoGeometry)

    // The empty name and no inner geometry.
    KedoProceduralGeometry();
    // Wraps the data's source geometry when its segment list holds at least one segment.
    explicit KedoProceduralGeometry(const KedoGeometryData& data);
    // Same name and inner geometry (one more reference on it).
    KedoProceduralGeometry(const KedoProceduralGeometry& source);
    KedoProceduralGeometry& operator=(const KedoProceduralGeometry&) = delete;
    ~KedoProceduralGeometry() override;

    // A new wrapper on that side around the same inner geometry.
    KedoGeometry* CreateClone(bool side) override;
    // Marks every material of the inner segments as used by a copy.
    void CloneFixUp(const KedoObject& copy, const KedoObject& source) override;
    KedoSegmentList* GetSegments() const override;
    void TotalVertexAndFaceCount(int& faces, int& vertices) const override;
    void FlatFaceArray(const KedoMatrix& m, float* vertices, int strideBytes, int& vertexCount,
                       int maxVertices, KedoFace* faces, int& faceCount, int maxFaces) const override;
    void Scale(float s) override;
    void Render(const KedoObject* object, KedoCamera* camera, const KedoMatrix& world,
                unsigned int flags) const override;

    KedoGeometry* GetInnerGeometry() const { return mGeometry; }

protected:
    KedoGeometry* mGeometry = nullptr;
};

// A procedural geometry that remembers the world matrix it was last drawn with: bones and attachment
// points of a mesh carry one, and skin and cloth read those matrices to place their vertices. A node
// that is not drawn keeps its previous matrix (the identity before its first render).
class KedoTransformContraintGeometry : public KedoProceduralGeometry {
public:
    KEDO_TYPE(KedoTransformContraintGeometry, KedoProceduralGeometry)

    KedoTransformContraintGeometry() = default;
    explicit KedoTransformContraintGeometry(const KedoGeometryData& data) : KedoProceduralGeometry(data) {}
    KedoTransformContraintGeometry(const KedoTransformContraintGeometry& source) = default;

    // A new constraint geometry on that side, sharing the inner geometry, with the matrix copied.
    KedoGeometry* CreateClone(bool side) override;
    // Scales the stored translation, then the inner geometry.
    void Scale(float s) override;
    // Stores world, then renders the inner geometry with the stored matrix.
    void Render(const KedoObject* object, KedoCamera* camera, const KedoMatrix& world,
                unsigned int flags) const override;

    const KedoMatrix& GetMatrix() const { return mMatrix; }

private:
    // Written by the const Render: it is the record of the last draw, not part of the shape.
    mutable KedoMatrix mMatrix;
};
