// meshinfo [--disc DIR] FILE: loads a mesh through the mesh cache, as the game does, on the headless
// video device, and prints what was built:
//
//   mesh FILE
//   before re-centring: position X Y Z rotation X Y Z W dimensions X Y Z W
//   after re-centring: position X Y Z rotation X Y Z W dimensions X Y Z W
//   NAME position X Y Z rotation X Y Z W geometry KIND          one line per node, two blanks of
//     segment PRIMITIVE vertices N faces N material KIND [textures NAME...]     indent per depth
//     light position X Y Z rotation X Y Z W light KIND colour R G B A
//
// A segment's faces are the primitives it draws: triangles of a list, of each strip between the
// strip markers, of the position block of a packed (multi-index) segment. A geometry KIND is none,
// mesh, skin, cloth, constraint, procedural or other. A node without a
// known name prints as #XXXXXXXX (its name CRC). Without --disc, FILE is a host path; with it, a
// disc path or a bare name found anywhere on the disc. Engine messages go to stderr.
// Exit status: 0 loaded, 1 the file did not load, 2 a wrong command line.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/render/EngineSteps.h"
#include "engine/render/NullSegment.h"
#include "engine/render/NullVideo.h"
#include "engine/render/T4ObjectContext.h"
#include "engine/render/gc/gcRenderDescriptor.h"
#include "engine/scene/cloth/KedoClothGeometry.h"
#include "engine/scene/cloth/KedoSkinGeometry.h"
#include "engine/scene/mesh/MeshCache.h"
#include "engine/scene/objects/KedoMeshGeometry.h"
#include "engine/scene/objects/KedoProceduralGeometry.h"
#include "engine/scene/surfaces/KedoLight.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "tools/ToolDisc.h"
#include "tools/ToolNumber.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: meshinfo [--disc DIR] FILE\n");
    return 2;
}

using tooltext::Number;

std::string Placement(const KedoObject& o) {
    const KedoVector3& p = o.GetPosition();
    const KedoQuaternion& q = o.GetRotation();
    return "position " + Number(p.x) + " " + Number(p.y) + " " + Number(p.z) + " rotation " + Number(q.x) +
           " " + Number(q.y) + " " + Number(q.z) + " " + Number(q.w);
}

std::string Dimensions(const KedoObject& o) {
    const KedoVector4& d = o.GetDimensions();
    return "dimensions " + Number(d.x) + " " + Number(d.y) + " " + Number(d.z) + " " + Number(d.w);
}

std::string NameOf(unsigned int crc) {
    if (const char* text = crc ? InvertCRC(crc) : nullptr) return text;
    char hash[16];
    std::snprintf(hash, sizeof hash, "#%08X", crc);
    return hash;
}

// The game's context on the headless device, noting what the tool prints beyond the tree.
class InfoContext : public T4ObjectContext {
public:
    explicit InfoContext(KedoVideo* video) : T4ObjectContext(video, nullptr) {}

    void OnFileLoaded(KedoObject* root) const override {
        before = "before re-centring: " + Placement(*root) + " " + Dimensions(*root);
        T4ObjectContext::OnFileLoaded(root);
        after = "after re-centring: " + Placement(*root) + " " + Dimensions(*root);
    }
    KedoLight* GetLight(const KedoLightDescriptor& desc) const override {
        KedoLight* light = T4ObjectContext::GetLight(desc);
        lights.insert(light);
        return light;
    }
    // Called only for a file that loaded.
    void ParseExtraBlocks(KedoFile& file, int& bytesLeft, KedoObject* root) override {
        loaded = true;
        T4ObjectContext::ParseExtraBlocks(file, bytesLeft, root);
    }

    mutable std::string before, after;
    mutable std::set<const KedoObject*> lights;
    bool loaded = false;
};

const char* GeometryKind(const KedoGeometry* g) {
    if (!g) return "none";
    if (KedoCast<KedoSkinGeometry>(g)) return "skin";
    if (KedoCast<KedoClothGeometry>(g)) return "cloth";
    if (KedoCast<KedoTransformContraintGeometry>(g)) return "constraint";
    if (KedoCast<KedoProceduralGeometry>(g)) return "procedural";
    if (KedoCast<KedoMeshGeometry>(g)) return "mesh";
    return "other";
}

std::string Primitive(int primitive) {
    switch (primitive) {
    case KEDO_PRIM_TRIANGLE_LIST:
        return "list";
    case KEDO_PRIM_TRIANGLE_STRIP:
        return "strip";
    case KEDO_PRIM_GSEG_LIST:
        return "packed-list";
    case KEDO_PRIM_GSEG_STRIP:
        return "packed-strip";
    case 0:
        return "none";
    default:
        return "primitive-" + std::to_string(primitive);
    }
}

const char* LightKind(uint32_t type) {
    switch (type) {
    case KEDO_LIGHT_POINT:
        return "point";
    case KEDO_LIGHT_SPOT:
        return "spot";
    case KEDO_LIGHT_DIRECTIONAL:
        return "directional";
    default:
        return "other";
    }
}

// The primitives the console draws from the segment: a packed segment's index list holds one block
// per attribute, of which the first (positions) counts; strips end where the markers start another.
int DrawnFaces(const NullSegment& segment) {
    const auto primitive = unsigned(segment.GetPrimitive());
    const uint16_t* indices = segment.GetIndices();
    if (!indices) return gcPrimitiveCount(primitive, segment.GetVertexCount());
    int n = segment.GetIndexCount();
    if (gcIsMultiIndex(primitive)) {
        const KedoVertexRecord* record = const_cast<NullSegment&>(segment).AppLock();
        n /= gcMultiIndexBlocks(record ? record->format : 0u);
    }
    if (gxprimitivetype(primitive) != host::gx::TRIANGLESTRIP) return gcPrimitiveCount(primitive, n);
    int faces = 0;
    gcForEachStrip(indices, n, [&](int, int length) { faces += gcPrimitiveCount(primitive, length); });
    return faces;
}

void PrintSegment(const KedoSegment& s, const std::string& indent) {
    // Every segment of this tool's device is a null segment.
    const auto& segment = static_cast<const NullSegment&>(s);
    std::string line = indent + "segment " + Primitive(segment.GetPrimitive()) + " vertices " +
                       std::to_string(segment.GetVertexCount()) + " faces " +
                       std::to_string(DrawnFaces(segment));
    const KedoMaterial* m = segment.GetMaterial();
    line += " material " + (m ? NameOf(m->GetNameCRC()) : std::string("none"));
    std::string textures;
    for (int i = 0; m && i < KedoMaterial::kMaxStages; ++i)
        if (const KedoSurface* surface = m->GetSurface(i)) textures += " " + NameOf(surface->GetNameCRC());
    if (!textures.empty()) line += " textures" + textures;
    std::printf("%s\n", line.c_str());
}

void PrintNode(const KedoObject& o, const InfoContext& context, const std::string& indent) {
    std::string line = indent + NameOf(o.GetNameCRC()) + " " + Placement(o);
    if (context.lights.count(&o)) {
        const KedoLightDescriptor& d = static_cast<const KedoLight&>(o).GetDescriptor();
        line += std::string(" light ") + LightKind(d.type) + " colour " + Number(d.color[0]) + " " +
                Number(d.color[1]) + " " + Number(d.color[2]) + " " + Number(d.color[3]);
    } else {
        line += std::string(" geometry ") + GeometryKind(o.GetGeometry());
    }
    std::printf("%s\n", line.c_str());
    if (const KedoGeometry* g = o.GetGeometry())
        if (const KedoSegmentList* segments = g->GetSegments())
            for (auto* s = segments->GetFirst(); s; s = s->GetNext())
                PrintSegment(*s->GetValue(), indent + "  ");
    for (const KedoObject* child = o.GetChild(); child; child = child->GetSibling())
        PrintNode(*child, context, indent + "  ");
}

} // namespace

int main(int argc, char** argv) {
    const char* disc = nullptr;
    const char* file = nullptr;
    if (!tooldisc::ParseDiscAndFile(argc, argv, disc, file)) return Usage();

    RegisterEngineSteps();
    tooldisc::StartEngine();
    std::string name;
    if (!tooldisc::UseDiscOrHostFile("meshinfo", disc, file, name)) return 1;

    NullVideo* video = new (false) NullVideo();
    int status = 1;
    {
        InfoContext context(video);
        MeshCache cache;
        KedoEntity* entity = cache.UseItem(name.c_str(), &context, 1.0f);
        if (!entity || !context.loaded) {
            std::fprintf(stderr, "meshinfo: %s did not load\n", file);
        } else {
            std::printf("mesh %s\n%s\n%s\n", file, context.before.c_str(), context.after.c_str());
            PrintNode(*entity, context, "");
            status = 0;
        }
        if (entity) entity->Release();
    }
    video->Release();
    return status;
}
