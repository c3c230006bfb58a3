// The mesh file reader's models, geometries and cloth.
//
//   "MODL" container: "MTYP" (u32 model type), "NAME", "PRNT" (parent name), "PARN" (container
//          with the parent's "NAME"), "FLGS" (u32), "TRAN" (40 bytes: scale x, y, z at 0x0, not used;
//          rotation quaternion at 0xC; position at 0x1C), "GEOM". "MTYP", "NAME" and "FLGS" count only
//          when they come before "GEOM".
//   "GEOM" container: "BBOX" (44 bytes: rotation quaternion at 0x0, centre at 0x10, half sizes at
//          0x1C, a float not used at 0x28), "SEGM", "GSEG", "ENVL" (u32 count n <= 256, n u32
//          envelope indices), "CLTH" (after the segments).
//   "CLTH": u32 N, N positions (3 floats); u32 F, F u32 pinned indices; u32 T, T triangles (3 u32);
//          u32 R, R u32 render indices; u32 U, U (u, v) float pairs; u32 E, E half-edges (3 u16:
//          particle, next, twin); u32 B, B bend edges (2 u16); u32 C, C collision volumes of 84 bytes
//          (u32 kind, u32 object index, radius, 2 floats, 4x4 float matrix). Half-edges 2k and 2k + 1
//          are twins, and every half-edge is the next of exactly one other.
#include <cmath>
#include <cstring>

#include "engine/core/KedoAllocator.h"
#include "engine/core/KedoQuaternion.h"
#include "engine/scene/cloth/KedoClothPhysics.h"
#include "engine/scene/mesh/KedoEntity.h"
#include "engine/scene/mesh/MSH.h"
#include "engine/scene/objects/KedoMeshGeometry.h"
#include "engine/scene/objects/KedoProceduralGeometry.h"
#include "host/os/OS.h"

bool MSH::ParseMODL(const Chunk& chunk) {
    uint32_t type = 0, flags = 0;
    unsigned int nameId = 0, parentId = 0;
    char name[kMaxName] = {}, parentName[kMaxName] = {};
    KedoQuaternion rotation;
    KedoVector3 position(0.0f, 0.0f, 0.0f);
    KedoGeometry* geometry = nullptr;
    const bool ok = ForChildren(chunk, [&](const Chunk& c) {
        switch (c.tag) {
        case MSHTag("MTYP"):
            return Read(c, type);
        case MSHTag("NAME"):
            return ReadName(c, name, nameId);
        case MSHTag("PRNT"):
            return ReadName(c, parentName, parentId);
        case MSHTag("PARN"):
            return ForChildren(c, [&](const Chunk& p) {
                if (p.tag != MSHTag("NAME")) return true;
                return ReadName(p, parentName, parentId);
            });
        case MSHTag("FLGS"):
            return Read(c, flags);
        case MSHTag("TRAN"): {
            float v[10];
            if (!ReadWords(c, v, 10)) return false;
            rotation = KedoQuaternion(v[3], v[4], v[5], v[6]);
            position = KedoVector3(v[7], v[8], v[9]);
            return true;
        }
        case MSHTag("GEOM"): {
            KedoGeometry* made = nullptr;
            if (!ParseGEOM(c, name, type, flags, made)) return false;
            if (geometry) geometry->Release();
            geometry = made;
            return true;
        }
        default:
            return true;
        }
    });
    if (!ok) {
        if (geometry) geometry->Release();
        return false;
    }

    // Bones and attachment points remember where they were drawn: their geometry is a constraint.
    if (type == KEDO_MODEL_CONSTRAINT) {
        if (!geometry) {
            geometry = mContext->GetGeometry({KEDO_MODEL_CONSTRAINT, 0, nullptr, nullptr, nullptr});
        } else if (!KedoCast<KedoTransformContraintGeometry>(geometry)) {
            KedoGeometry* wrapper =
                mContext->GetGeometry({KEDO_MODEL_CONSTRAINT, 0, nullptr, nullptr, geometry});
            geometry->Release();
            geometry = wrapper;
        }
    }

    KedoObject* object = mContext->GetObject({type, nameId});
    if (!object) {
        if (geometry) geometry->Release();
        return true;
    }
    object->SetName(nameId ? name : nullptr);
    object->SetRotation(rotation);
    object->SetPosition(position);
    if (geometry) {
        object->AttachGeometry(geometry);
        geometry->Release();
    }
    // A model without a parent looks up name 0: the root, which has no name until the file is read,
    // unless an earlier model without a name comes first in the walk; then it hangs under that one.
    KedoBaseNode* parent = mRoot->Find(parentId);
    if (!parent)
        host::os::Report("Mesh %s: model \"%s\" dropped: its parent \"%s\" is not in the file\n", mName, name,
                         parentName);
    object->Attach(parent);
    object->Release();
    return true;
}

bool MSH::ParseGEOM(const Chunk& chunk, const char* name, uint32_t type, uint32_t flags,
                    KedoGeometry*& geometry) {
    KedoMeshGeometry* mesh = new (false) KedoMeshGeometry(name[0] ? name : nullptr);
    if (!mesh) return Fail(chunk, "no memory for the geometry");
    KedoSphere sphere;
    uint32_t envelopes[kMaxEnvelopes];
    int envelopeCount = 0;
    KedoClothData cloth{};
    void* clothStorage = nullptr;
    bool hasCloth = false;
    const bool ok = ForChildren(chunk, [&](const Chunk& c) {
        switch (c.tag) {
        case MSHTag("BBOX"): {
            float v[10];
            if (!ReadWords(c, v, 10)) return false;
            sphere = KedoMatrix(KedoQuaternion(v[0], v[1], v[2], v[3]), KedoVector3(v[4], v[5], v[6]));
            sphere.size = KedoVector3(v[7], v[8], v[9]);
            sphere.radius = std::sqrt(DotProduct(sphere.size, sphere.size));
            mesh->SetSphere(sphere);
            return true;
        }
        case MSHTag("SEGM"):
        case MSHTag("GSEG"):
            // The cloth arrays were read into the scratch block that every segment starts again at.
            if (hasCloth) return Fail(c, "segment after the geometry's cloth chunk");
            return c.tag == MSHTag("SEGM") ? ParseSEGM(c, *mesh, type, flags)
                                           : ParseGSEG(c, *mesh, type, flags);
        case MSHTag("ENVL"): {
            uint32_t count = 0;
            if (!Read(c, count)) return false;
            if (count > uint32_t(kMaxEnvelopes))
                return Fail(c, "%u envelopes, more than %d", count, kMaxEnvelopes);
            if (!ReadWords(c, envelopes, count)) return false;
            envelopeCount = int(count);
            return true;
        }
        case MSHTag("CLTH"):
            KedoFree(clothStorage);
            clothStorage = nullptr;
            hasCloth = ParseCLTH(c, cloth, clothStorage);
            return hasCloth;
        default:
            return true;
        }
    });
    if (!ok) {
        KedoFree(clothStorage);
        mesh->Release();
        return false;
    }
    if (type == KEDO_MODEL_CLOTH && cloth.particleCount == 0) type = KEDO_MODEL_STATIC_CLOTH;
    geometry = mContext->GetGeometry(
        {type, envelopeCount, envelopeCount ? envelopes : nullptr, hasCloth ? &cloth : nullptr, mesh});
    if (geometry) geometry->SetSphere(sphere);
    KedoFree(clothStorage);
    mesh->Release();
    return true;
}

bool MSH::ParseCLTH(const Chunk& chunk, KedoClothData& cloth, void*& storage) {
    ResetBuffer();
    auto count = [&](int& n) {
        uint32_t v = 0;
        if (!Read(chunk, v)) return false;
        if (v > 0x7FFFFFFFu) return Fail(chunk, "count %u out of range", v);
        n = int(v);
        return true;
    };
    float* positions = nullptr;
    int *fixed = nullptr, *triangles = nullptr, *render = nullptr;
    KedoUV* uvs = nullptr;
    KedoClothVertexEdge* edges = nullptr;
    KedoBendEdge* bends = nullptr;
    KedoClothCollisionVolume* volumes = nullptr;
    int uvCount = 0;
    cloth = KedoClothData{};
    if (!count(cloth.particleCount) || !SetBuffer(chunk, positions, 3 * int64_t(cloth.particleCount)) ||
        !ReadWords(chunk, positions, 3 * int64_t(cloth.particleCount)))
        return false;
    if (!count(cloth.fixedCount) || !SetBuffer(chunk, fixed, cloth.fixedCount) ||
        !ReadWords(chunk, fixed, cloth.fixedCount))
        return false;
    if (!count(cloth.triangleCount) || !SetBuffer(chunk, triangles, 3 * int64_t(cloth.triangleCount)) ||
        !ReadWords(chunk, triangles, 3 * int64_t(cloth.triangleCount)))
        return false;
    if (!count(cloth.renderIndexCount) || !SetBuffer(chunk, render, cloth.renderIndexCount) ||
        !ReadWords(chunk, render, cloth.renderIndexCount))
        return false;
    if (!count(uvCount) || !SetBuffer(chunk, uvs, uvCount) || !ReadWords(chunk, uvs, 2 * int64_t(uvCount)))
        return false;
    if (!count(cloth.edgeCount) || !SetBuffer(chunk, edges, cloth.edgeCount) ||
        !ReadHalves(chunk, edges, 3 * int64_t(cloth.edgeCount)))
        return false;
    if (!count(cloth.bendEdgeCount) || !SetBuffer(chunk, bends, cloth.bendEdgeCount) ||
        !ReadHalves(chunk, bends, 2 * int64_t(cloth.bendEdgeCount)))
        return false;
    if (!count(cloth.volumeCount)) return false;
    if (cloth.volumeCount > 0 && (!SetBuffer(chunk, volumes, cloth.volumeCount) ||
                                  !ReadWords(chunk, volumes, 21 * int64_t(cloth.volumeCount))))
        return false;

    // The cloth trusts every index it is given.
    const uint32_t n = uint32_t(cloth.particleCount);
    auto below = [](const int* values, int64_t count, uint32_t limit) {
        for (int64_t i = 0; i < count; ++i)
            if (uint32_t(values[i]) >= limit) return false;
        return true;
    };
    if (!below(fixed, cloth.fixedCount, n)) return Fail(chunk, "pinned particle index past %u particles", n);
    if (!below(triangles, 3 * int64_t(cloth.triangleCount), n))
        return Fail(chunk, "triangle index past %u particles", n);
    if (!below(render, cloth.renderIndexCount, n)) return Fail(chunk, "render index past %u particles", n);
    if (uvCount != cloth.renderIndexCount)
        return Fail(chunk, "%d UV pairs for %d render indices", uvCount, cloth.renderIndexCount);
    for (int i = 0; i < cloth.edgeCount; ++i)
        if (edges[i].particle < 0 || uint32_t(edges[i].particle) >= n || edges[i].next >= cloth.edgeCount ||
            edges[i].twin >= cloth.edgeCount)
            return Fail(chunk, "half-edge %d links past the cloth", i);
    for (int i = 0; i < cloth.bendEdgeCount; ++i)
        if (bends[i].a >= n || bends[i].b >= n) return Fail(chunk, "bend edge %d past %u particles", i, n);

    // The next segment read reuses the scratch block, so the geometry gets a copy of its own.
    const size_t sizes[8] = {
        size_t(cloth.particleCount) * 12,   size_t(cloth.fixedCount) * 4,  size_t(cloth.triangleCount) * 12,
        size_t(cloth.renderIndexCount) * 4, size_t(uvCount) * 8,           size_t(cloth.edgeCount) * 6,
        size_t(cloth.bendEdgeCount) * 4,    size_t(cloth.volumeCount) * 84};
    const void* from[8] = {positions, fixed, triangles, render, uvs, edges, bends, volumes};
    size_t total = 0;
    for (size_t s : sizes) total += (s + 15) & ~size_t(15);
    storage = total ? KedoMalloc(unsigned(total)) : nullptr;
    if (total && !storage) return Fail(chunk, "no memory for the cloth data");
    void* to[8] = {};
    uint8_t* at = static_cast<uint8_t*>(storage);
    for (int i = 0; i < 8; ++i) {
        to[i] = sizes[i] ? at : nullptr;
        if (sizes[i]) std::memcpy(at, from[i], sizes[i]);
        at += (sizes[i] + 15) & ~size_t(15);
    }
    cloth.positions = static_cast<const float*>(to[0]);
    cloth.fixedIndices = static_cast<const int*>(to[1]);
    cloth.triangles = static_cast<const int*>(to[2]);
    cloth.renderIndices = static_cast<const int*>(to[3]);
    cloth.uvs = static_cast<const KedoUV*>(to[4]);
    cloth.edges = static_cast<const KedoClothVertexEdge*>(to[5]);
    cloth.bendEdges = static_cast<const KedoBendEdge*>(to[6]);
    cloth.volumes = static_cast<const KedoClothCollisionVolume*>(to[7]);
    // The simulation walks the half-edges around each particle and divides by fibre lengths: data
    // whose walks would never close, or that it cannot step safely, is refused here.
    if (const char* fault = KedoClothPhysics::FindFault(cloth)) return Fail(chunk, "%s", fault);
    return true;
}
