// Static geometry built by the mesh reader: a list of segments with one bounding sphere. It is
// shared by every copy of an object (CreateClone hands out itself).
#pragma once

#include "engine/render/KedoCameraSphere.h"
#include "engine/scene/objects/KedoGeometry.h"

struct KedoGeometryData;

class KedoMeshGeometry : public KedoGeometry {
public:
    KEDO_TYPE(KedoMeshGeometry, KedoGeometry)

    explicit KedoMeshGeometry(const char* name = nullptr);
    // Lends the segments of the data's source geometry, when there is one.
    explicit KedoMeshGeometry(const KedoGeometryData& data);
    // Name, sphere, functions, dirty flag and distance parameter; the segments are shared.
    KedoMeshGeometry(const KedoMeshGeometry& source);
    KedoMeshGeometry& operator=(const KedoMeshGeometry&) = delete;
    ~KedoMeshGeometry() override;

    KedoGeometry* CreateClone(bool side) override;
    KedoSegmentList* GetSegments() const override;
    // Appends with a reference; the sphere stays as it is.
    void AddSegment(KedoSegment* segment) override;
    // Marks the sphere dirty, then drops the first node holding segment, if any.
    void RemoveSegment(KedoSegment* segment) override;
    // 0 unless flag 1 (crossing a frustum plane) is set; then the camera test of the sphere placed by
    // world, negative as it is, else its bit 0.
    int TrivialRejection(const KedoCamera* camera, const KedoMatrix& world,
                         unsigned int flags) const override;
    // Adds every segment's counts (the totals are not reset).
    void TotalVertexAndFaceCount(int& faces, int& vertices) const override;
    void FlatFaceArray(const KedoMatrix& m, float* vertices, int strideBytes, int& vertexCount,
                       int maxVertices, KedoFace* faces, int& faceCount, int maxFaces) const override;
    bool SphereDirty() const override { return mSphereDirty; }
    const KedoSphere& GetSphere() const override { return mSphere; }
    void SetSphere(const KedoSphere& sphere) override;
    void SetSphere() override;
    void Scale(float s) override;
    void GetExtents(KedoVector3& min, KedoVector3& max, const KedoMatrix& m) const override;
    void SetSegmentShaderFunction(SegmentShaderFunction function) override { mShader = function; }
    SegmentShaderFunction GetSegmentShaderFunction() const override { return mShader; }
    void SetItemCustomParameterCallback(ItemCustomParameterCallback callback) override {
        mCallback = callback;
    }
    ItemCustomParameterCallback GetItemCustomParameterCallback() const override { return mCallback; }
    void Render(const KedoObject* object, KedoCamera* camera, const KedoMatrix& world,
                unsigned int flags) const override;

    // The default segment shader: the camera draws the item with the item's matrix.
    static void DefualtRenderRenderFnt(KedoCamera* camera, const KedoRenderItem& item);

    float GetDistanceParameter() const { return mDistance; }

private:
    KedoCameraSphere mSphere;
    // Mutable so that the const queries can hand out the list the interface asks for.
    mutable KedoSegmentList mSegments;
    bool mSphereDirty = true;
    SegmentShaderFunction mShader = DefualtRenderRenderFnt;
    ItemCustomParameterCallback mCallback = nullptr;
    float mDistance = 100000.0f;
};
