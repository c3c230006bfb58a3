// A mesh whose vertices are bound to bones (envelopes). The bones are nodes of the same object tree
// that carry a transform-constraint geometry; each draw builds a matrix palette from the matrices the
// bones were last drawn with and the inverses of their placements at load time, and the segments are
// drawn with that palette.
#pragma once

#include <cstdint>

#include "engine/scene/objects/KedoProceduralGeometry.h"

struct KedoGeometryData;
struct KedoVertexRecord;

// The load-time inverse placement of each bone, shared by a skin and every copy of it.
class KedoBasePoseMatrixArray : public KedoUnknown {
public:
    explicit KedoBasePoseMatrixArray(int count);
    ~KedoBasePoseMatrixArray() override;
    KedoBasePoseMatrixArray(const KedoBasePoseMatrixArray&) = delete;
    KedoBasePoseMatrixArray& operator=(const KedoBasePoseMatrixArray&) = delete;

    KedoMatrix* GetMatrices() const { return mMatrices; }

private:
    KedoMatrix* mMatrices;
};

class KedoSkinGeometry : public KedoTransformContraintGeometry {
public:
    KEDO_TYPE(KedoSkinGeometry, KedoTransformContraintGeometry)

    // The camera's palette holds this many matrices; a skin with more bones cannot be drawn.
    static constexpr int kMaxPalette = 64;
    // Bones are found through a scratch list of this many tree entries.
    static constexpr int kMaxTreeNodes = 2048;

    // Wraps the data's source geometry and keeps its envelope indices until RemapEnvelops.
    explicit KedoSkinGeometry(const KedoGeometryData& data);
    ~KedoSkinGeometry() override;
    KedoSkinGeometry& operator=(const KedoSkinGeometry&) = delete;

    // Binds every envelope to its bone in the tree of `object` (the node holding this skin) and
    // records the inverse of the bone's placement in the object's frame, so that bones at their load
    // placement draw the skin where its object stands. False, after a message, when the skin cannot
    // be drawn safely: too many envelopes for the palette, a tree beyond the scratch list, an index
    // that names no bone, or a list out of the tree's pre-order (copies find their bones by walking
    // the tree in that order, so any other order would leave them without bones).
    bool RemapEnvelops(KedoObject* object);

    // A copy sharing the inner geometry and the base pose, without envelopes until CloneFixUp.
    KedoGeometry* CreateClone(bool side) override;
    // Binds the copy's envelopes to the bones of the copy's tree.
    void CloneFixUp(const KedoObject& copy, const KedoObject& source) override;
    // Scales the shared base pose's translations, then the matrix and the inner geometry.
    void Scale(float s) override;
    // Rebuilds the palette from the bones, then draws the inner geometry.
    void Render(const KedoObject* object, KedoCamera* camera, const KedoMatrix& world,
                unsigned int flags) const override;

    // The segment shader of skinned segments: hands the item's skin palette to the camera.
    static void SetMatrixPalette(KedoCamera* camera, const KedoRenderItem& item);

    // The skinned positions of vertexCount vertices of the record (float positions and blend
    // records): s = w0 (p M[i0]) + w1 (p M[i1]) + w2 (p M[i2]) + w3 (p M[i3]), w3 = 1 - (w0 + w1 + w2).
    // An influence whose index lies past the palette adds nothing; without blend records the
    // positions are copied.
    static void SkinPositions(const KedoMatrix* palette, int paletteCount, const KedoVertexRecord& record,
                              int vertexCount, KedoVector3* out);

    int GetEnvelopeCount() const { return mEnvelopeCount; }
    const KedoMatrix* GetPalette() const { return mPalette; }
    // The bone of envelope i, or null while unbound.
    const KedoTransformContraintGeometry* GetEnvelope(int i) const { return mEnvelopes[i]; }
    const KedoBasePoseMatrixArray* GetBasePose() const { return mBasePose; }

private:
    KedoSkinGeometry(const KedoSkinGeometry& source);

    int mEnvelopeCount = 0;
    // Rewritten by every draw.
    KedoMatrix* mPalette = nullptr;
    KedoBasePoseMatrixArray* mBasePose = nullptr;
    // The tree indices read from the file, until RemapEnvelops turns them into bones.
    uint32_t* mEnvelopeIndices = nullptr;
    const KedoTransformContraintGeometry** mEnvelopes = nullptr;
};
