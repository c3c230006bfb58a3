// Test doubles for the scene-object tests: a camera that records what the scene queues and draws, a
// segment over plain float arrays, and reference maths written straight from the definitions.
#pragma once

#include <cmath>
#include <deque>
#include <vector>

#include "engine/render/KedoCamera.h"
#include "engine/scene/mesh/KedoMeshContext.h"
#include "engine/scene/objects/KedoSegment.h"

// Records the items handed out and drawn; its frustum is set by the test.
class FakeCamera : public KedoCamera {
public:
    struct Drawn {
        KedoRenderItem item;
        unsigned int key;
    };

    FakeCamera() : KedoCamera(640, 480, 1.0f, 1000.0f, 1.0f, 1.0f) {}

    KedoRenderItem* GetRenderItem(unsigned int key) override {
        queued.emplace_back();
        queued.back().color = mRenderColor;
        keys.push_back(key);
        return &queued.back();
    }
    void RenderItem(const KedoRenderItem& item, unsigned int key) override { drawn.push_back({item, key}); }
    void SetWorldMatrix(int count, const KedoMatrix** matrices) override {
        worldCount = count;
        worldMatrix = matrices[0];
    }

    // A 90-degree frustum looking along +z from the origin, between near and far.
    void SetSquareFrustum(float nearZ, float farZ) {
        const float k = 1.0f / std::sqrt(2.0f);
        auto set = [&](int i, float x, float y, float z, float d) {
            KedoPlane p = mPlanes[i];
            p.x = x;
            p.y = y;
            p.z = z;
            p.d = d;
            SetPlane(i, p);
        };
        set(kLeft, k, 0.0f, k, 0.0f);
        set(kRight, -k, 0.0f, k, 0.0f);
        set(kBottom, 0.0f, k, k, 0.0f);
        set(kTop, 0.0f, -k, k, 0.0f);
        set(kFar, 0.0f, 0.0f, -1.0f, farZ);
        set(kNear, 0.0f, 0.0f, 1.0f, -nearZ);
    }
    void SetView(const KedoMatrix& view) { mView = view; }

    std::deque<KedoRenderItem> queued;
    std::vector<unsigned int> keys;
    std::vector<Drawn> drawn;
    int worldCount = 0;
    const KedoMatrix* worldMatrix = nullptr;
};

// A segment over its own arrays: positions (three floats, `strideWords` apart) and optional normals;
// faces are the triangles (i, i+1, i+2) of its vertices.
class FakeSegment : public KedoSegment {
public:
    FakeSegment(std::vector<float> positions, int faces, unsigned int key = 0, int strideWords = 3)
        : mPositions(std::move(positions)), mFaces(faces), mKey(key) {
        mRecord.vertexSize = strideWords;
        mRecord.format = 0;
        mVertices = int(mPositions.size()) / strideWords;
        mRecord.streams[KEDO_STREAM_POSITION] = {mPositions.data(), strideWords, 3, mVertices};
    }
    void SetNormals(std::vector<float> normals) {
        mNormals = std::move(normals);
        mRecord.streams[KEDO_STREAM_NORMAL] = {mNormals.data(), 3, 3, mVertices};
    }
    // Marks the positions as compressed, as a packed static mesh has them.
    void Compress() { mRecord.format |= 0x1000; }

    int GetFaceCount() const override { return mFaces; }
    int GetVertexCount() const override { return mVertices; }
    int GetFaceTable(KedoFace* out, unsigned int first) const override {
        if (!writesFaces) return 0;
        for (int i = 0; i < mFaces; ++i) out[i] = {{first + i, first + i + 1, first + i + 2}};
        return mFaces;
    }
    KedoMaterial* GetMaterial() const override { return material; }
    void Scale(float s) override { scaledBy.push_back(s); }
    KedoVertexRecord* AppLock() override {
        ++locks;
        return &mRecord;
    }
    void AppUnlock() override { ++unlocks; }
    unsigned int GetRenderPriority(const KedoCamera*, const KedoMatrix&) override {
        ++priorityCalls;
        return mKey;
    }

    const float* Positions() const { return mPositions.data(); }
    const float* Normals() const { return mNormals.data(); }

    KedoMaterial* material = nullptr;
    // False for a segment that counts faces but writes none, as the console's strips do.
    bool writesFaces = true;
    std::vector<float> scaledBy;
    int locks = 0, unlocks = 0, priorityCalls = 0;

private:
    std::vector<float> mPositions;
    std::vector<float> mNormals;
    int mFaces;
    unsigned int mKey;
    int mVertices;
    KedoVertexRecord mRecord{};
};

// Reference maths in double precision, from the definitions rather than the engine's routines.
struct Ref3 {
    double x, y, z;
};
inline Ref3 RefCross(const Ref3& a, const Ref3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The active rotation of v by the unit quaternion q: v + 2w(u x v) + 2u x (u x v), u = (x, y, z).
inline Ref3 RefRotate(const KedoQuaternion& q, const Ref3& v) {
    const Ref3 u{q.x, q.y, q.z};
    const Ref3 t = RefCross(u, v);
    const Ref3 tt = RefCross(u, t);
    return {v.x + 2.0 * q.w * t.x + 2.0 * tt.x, v.y + 2.0 * q.w * t.y + 2.0 * tt.y,
            v.z + 2.0 * q.w * t.z + 2.0 * tt.z};
}
