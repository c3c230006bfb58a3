// Skinned meshes: binding envelopes to bones, the per-draw palette, and skinning on the CPU.
#include "engine/scene/cloth/KedoSkinGeometry.h"

#include <new>

#include "engine/core/KedoAllocator.h"
#include "engine/core/KedoStack.h"
#include "engine/render/KedoCamera.h"
#include "engine/scene/mesh/KedoMeshContext.h"
#include "engine/scene/objects/KedoMeshGeometry.h"
#include "engine/scene/objects/KedoObject.h"
#include "host/os/OS.h"

KEDO_TYPE_DEFINE(KedoSkinGeometry);

namespace {

KedoMatrix* NewMatrices(int count) {
    auto* matrices = static_cast<KedoMatrix*>(KedoMalloc(unsigned(count) * unsigned(sizeof(KedoMatrix))));
    if (matrices)
        for (int i = 0; i < count; ++i) ::new (static_cast<void*>(matrices + i)) KedoMatrix();
    return matrices;
}

int CountNodes(const KedoObject* node) {
    int count = 1;
    for (const KedoObject* child = node->GetChild(); child; child = child->GetSibling())
        count += CountNodes(child);
    return count;
}

bool IsAncestor(const KedoObject& ancestor, const KedoObject& node) {
    for (const KedoObject* p = node.GetParent(); p; p = p->GetParent())
        if (p == &ancestor) return true;
    return false;
}

// The bone's placement in the skinned object's frame. The world query stops at the object only when
// it is an ancestor of the bone; bones are usually its siblings, and their plain world placement
// would bake the object's own placement at load time (the file's bounding box, moved away again
// when the entity is re-centred) into every palette entry, drawing the whole skin off its place.
KedoMatrix PlacementRelativeTo(const KedoObject& bone, const KedoObject& object) {
    if (IsAncestor(object, bone)) return bone.GetWorldMatrix(&object);
    return bone.GetWorldMatrix() * object.GetWorldMatrix().Inverse();
}

const char* NameText(const KedoObject* object) {
    const char* name = object ? object->GetName() : nullptr;
    return name ? name : "?";
}

} // namespace

KedoBasePoseMatrixArray::KedoBasePoseMatrixArray(int count) : mMatrices(NewMatrices(count)) {}

KedoBasePoseMatrixArray::~KedoBasePoseMatrixArray() {
    KedoFree(mMatrices);
}

KedoSkinGeometry::KedoSkinGeometry(const KedoGeometryData& data) : KedoTransformContraintGeometry(data) {
    if (mGeometry) mGeometry->SetSegmentShaderFunction(SetMatrixPalette);
    const int n = data.envelopes ? data.envelopeCount : 0;
    if (n <= 0) return;
    mPalette = NewMatrices(n);
    mEnvelopeIndices = static_cast<uint32_t*>(KedoMalloc(unsigned(n) * 4u));
    mEnvelopes = static_cast<const KedoTransformContraintGeometry**>(
        KedoMalloc(unsigned(n) * unsigned(sizeof(*mEnvelopes))));
    mBasePose = new (false) KedoBasePoseMatrixArray(n);
    if (!mPalette || !mEnvelopeIndices || !mEnvelopes || !mBasePose || !mBasePose->GetMatrices()) {
        host::os::Report("KedoSkinGeometry: no memory for %d envelopes\n", n);
        return;
    }
    for (int i = 0; i < n; ++i) {
        mEnvelopeIndices[i] = data.envelopes[i];
        mEnvelopes[i] = nullptr;
    }
    mEnvelopeCount = n;
}

KedoSkinGeometry::KedoSkinGeometry(const KedoSkinGeometry& source)
    : KedoTransformContraintGeometry(source), mBasePose(source.mBasePose) {
    if (mBasePose) mBasePose->AddRef();
    if (mGeometry) mGeometry->SetSegmentShaderFunction(SetMatrixPalette);
}

KedoSkinGeometry::~KedoSkinGeometry() {
    if (mBasePose) mBasePose->Release();
    KedoFree(mPalette);
    KedoFree(mEnvelopes);
    KedoFree(mEnvelopeIndices);
}

bool KedoSkinGeometry::RemapEnvelops(KedoObject* object) {
    if (mEnvelopeCount == 0) return true;
    const char* name = NameText(object);
    if (!object || !mEnvelopeIndices) {
        host::os::Report("Skin %s: envelopes without their indices\n", name);
        return false;
    }
    // The console's palette has room for kMaxPalette matrices; vertices naming entries past it would
    // be drawn with whatever lies beyond.
    if (mEnvelopeCount > kMaxPalette) {
        host::os::Report("Skin %s: %d envelopes, more than the palette's %d\n", name, mEnvelopeCount,
                         kMaxPalette);
        return false;
    }
    KedoObject* root = static_cast<KedoObject*>(object->GetRoot());
    const int nodes = CountNodes(root);
    if (nodes > kMaxTreeNodes) {
        host::os::Report("Skin %s: a tree of %d nodes, more than %d\n", name, nodes, kMaxTreeNodes);
        return false;
    }
    KedoStack<const KedoObject*> list(kMaxTreeNodes);
    int count = 0;
    EnumerateByType(root, count, list, KedoTransformContraintGeometry::rtti);

    int64_t previous = -1;
    KedoMatrix* const basePose = mBasePose->GetMatrices();
    for (int i = 0; i < mEnvelopeCount; ++i) {
        const uint32_t index = mEnvelopeIndices[i];
        if (index >= uint32_t(count)) {
            host::os::Report("Skin %s: envelope %d names node %u of a tree of %d\n", name, i, index, count);
            return false;
        }
        const KedoObject* bone = list[int(index)];
        if (!bone) {
            host::os::Report("Skin %s: envelope %d names node %u, which is not a bone\n", name, i, index);
            return false;
        }
        if (int64_t(index) <= previous) {
            host::os::Report("Skin %s: envelope %d (node %u) is not after the one before it in the tree\n",
                             name, i, index);
            return false;
        }
        previous = index;
        mEnvelopes[i] = static_cast<const KedoTransformContraintGeometry*>(bone->GetGeometry());
        basePose[i] = PlacementRelativeTo(*bone, *object).Inverse();
    }
    return true;
}

KedoGeometry* KedoSkinGeometry::CreateClone(bool side) {
    return new (side) KedoSkinGeometry(*this);
}

namespace {

// Walks the two trees in step, a node and then its children in order; envelope k of the source is
// looked for only after envelope k - 1 was found, which is why the load insists on tree order.
void MatchEnvelopes(const KedoObject& copy, const KedoObject& source, const KedoSkinGeometry& from,
                    const KedoTransformContraintGeometry** envelopes, int& k) {
    if (k < from.GetEnvelopeCount() && from.GetEnvelope(k) && source.GetGeometry() == from.GetEnvelope(k)) {
        envelopes[k] = KedoCast<KedoTransformContraintGeometry>(copy.GetGeometry());
        ++k;
    }
    const KedoObject* c = copy.GetChild();
    const KedoObject* s = source.GetChild();
    for (; c && s; c = c->GetSibling(), s = s->GetSibling()) MatchEnvelopes(*c, *s, from, envelopes, k);
}

} // namespace

void KedoSkinGeometry::CloneFixUp(const KedoObject& copy, const KedoObject& source) {
    KedoProceduralGeometry::CloneFixUp(copy, source);
    const KedoSkinGeometry* from = KedoCast<KedoSkinGeometry>(source.GetGeometry());
    if (!from) return;

    KedoFree(mPalette);
    KedoFree(mEnvelopes);
    mPalette = nullptr;
    mEnvelopes = nullptr;
    mEnvelopeCount = 0;
    const int n = from->mEnvelopeCount;
    if (n == 0) return;
    mPalette = NewMatrices(n);
    mEnvelopes = static_cast<const KedoTransformContraintGeometry**>(
        KedoMalloc(unsigned(n) * unsigned(sizeof(*mEnvelopes))));
    if (!mPalette || !mEnvelopes) {
        host::os::Report("KedoSkinGeometry: no memory for %d envelopes of a copy\n", n);
        return;
    }
    for (int i = 0; i < n; ++i) mEnvelopes[i] = nullptr;
    mEnvelopeCount = n;

    // The walk starts from the highest pair of ancestors that both trees have at the same height.
    // Starting from each tree's own root would pair unrelated nodes whenever one of the two trees
    // hangs lower in a larger tree than the other (a copy attached under a world object, or a
    // source still attached to one).
    const KedoObject* c = &copy;
    const KedoObject* s = &source;
    while (c->GetParent() && s->GetParent()) {
        c = c->GetParent();
        s = s->GetParent();
    }
    int k = 0;
    MatchEnvelopes(*c, *s, *from, mEnvelopes, k);
}

void KedoSkinGeometry::Scale(float s) {
    if (mBasePose && mBasePose->GetMatrices()) {
        KedoMatrix* basePose = mBasePose->GetMatrices();
        for (int i = 0; i < mEnvelopeCount; ++i) {
            KedoVector4& p = basePose[i].position;
            p = KedoVector4(p.x * s, p.y * s, p.z * s, 1.0f);
        }
    }
    KedoTransformContraintGeometry::Scale(s);
}

void KedoSkinGeometry::Render(const KedoObject* object, KedoCamera* camera, const KedoMatrix& world,
                              unsigned int flags) const {
    const int r = mGeometry ? mGeometry->TrivialRejection(camera, world, flags) : -1;
    if (r < 0) return;
    // An envelope left without a bone (a copy whose tree lacks it) keeps its previous entry rather
    // than reading through a null bone.
    const KedoMatrix* basePose = mBasePose ? mBasePose->GetMatrices() : nullptr;
    for (int i = 0; i < mEnvelopeCount; ++i)
        if (mEnvelopes[i]) KedoMatrixMultiply(mPalette[i], basePose[i], mEnvelopes[i]->GetMatrix());
    KedoProceduralGeometry::Render(object, camera, world, unsigned(r));
}

void KedoSkinGeometry::SetMatrixPalette(KedoCamera* camera, const KedoRenderItem& item) {
    const KedoSkinGeometry* skin =
        item.object ? KedoCast<KedoSkinGeometry>(item.object->GetGeometry()) : nullptr;
    if (!skin) {
        // The shared segments drawn for an object that is not a skin: its own matrix places them.
        KedoMeshGeometry::DefualtRenderRenderFnt(camera, item);
        return;
    }
    const KedoMatrix* palette = skin->mPalette;
    camera->SetWorldMatrix(skin->mEnvelopeCount < kMaxPalette ? skin->mEnvelopeCount : kMaxPalette, &palette);
}

void KedoSkinGeometry::SkinPositions(const KedoMatrix* palette, int paletteCount,
                                     const KedoVertexRecord& record, int vertexCount, KedoVector3* out) {
    const KedoStridedArray& positions = record.streams[KEDO_STREAM_POSITION];
    const KedoStridedArray& blends = record.streams[KEDO_STREAM_WEIGHTS];
    if (!positions.data || vertexCount <= 0) return;
    const auto* p = static_cast<const float*>(positions.data);
    if (!blends.data) {
        for (int v = 0; v < vertexCount; ++v, p += positions.stride) out[v] = KedoVector3(p[0], p[1], p[2]);
        return;
    }
    const auto* b = static_cast<const uint8_t*>(blends.data);
    const int blendStride = blends.stride * 4;
    for (int v = 0; v < vertexCount; ++v, p += positions.stride, b += blendStride) {
        const auto* blend = reinterpret_cast<const KedoWeight*>(b);
        const float w[4] = {blend->weight[0], blend->weight[1], blend->weight[2],
                            1.0f - (blend->weight[0] + blend->weight[1] + blend->weight[2])};
        KedoVector3 s(0.0f, 0.0f, 0.0f);
        for (int k = 0; k < 4; ++k) {
            const int i = blend->index[k];
            if (i >= paletteCount) continue;
            const KedoMatrix& m = palette[i];
            const KedoVector3 t(p[0] * m.right.x + p[1] * m.up.x + p[2] * m.front.x + m.position.x,
                                p[0] * m.right.y + p[1] * m.up.y + p[2] * m.front.y + m.position.y,
                                p[0] * m.right.z + p[1] * m.up.z + p[2] * m.front.z + m.position.z);
            s = s + t * w[k];
        }
        out[v] = s;
    }
}
