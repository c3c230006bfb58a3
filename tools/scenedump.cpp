// scenedump [--disc DIR] MESH... [--camera X Y Z YAW PITCH] [--fov F] [--particles N] [--sprites N]:
// loads the meshes on the headless video device with the console's materials, places them in a row
// (10 units apart along x, centred on x = 0, at z = 20), renders the scene once through the scene
// manager for one camera and prints what the render-item queue drew:
//
//   camera X Y Z yaw Y pitch P fov F
//   item PASS KEY OBJECT                 each drawn item in order: pass 1 the opaque items the scene
//                                        flushes first, 2 what was deferred past them (transparent
//                                        keys, transparent objects); the sort key in hex as the
//                                        console material makes it; the item's node name
//   culled OBJECT                        each placed mesh none of whose items was drawn
//   transparent NODE                     each node with an item deferred to pass 2, in drawing order
//
// No textures are loaded: the low bits of a key that name a texture are 0.
//   particles TEXTURE MODE records R vertices V indices I      each particle batch, in drawing order
//   sprites TEXTURE sprites S quads Q                          each sprite batch, farthest first
//
// The camera starts at the origin looking along +z; YAW turns it about y and PITCH about x (degrees).
// --fov is the vertical field of view in degrees (default 60). --particles N adds N particles spread
// over a row in front of the camera to two batches (an alpha-blended and an additive one); --sprites
// N adds N sprites, alternately of two sheets, at growing distances. Without --disc, each MESH is a
// host path; with it, a disc path or a bare name found anywhere on the disc. Engine messages go to
// stderr. Exit status: 0 rendered, 1 a mesh did not load, 2 a wrong command line.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoQuaternion.h"
#include "engine/render/EngineSteps.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoParticleCache.h"
#include "engine/render/KedoSpriteCache.h"
#include "engine/render/NullVideo.h"
#include "engine/render/T4ObjectContext.h"
#include "engine/render/gc/gcMaterial.h"
#include "engine/scene/mesh/KedoEntity.h"
#include "engine/scene/mesh/MeshCache.h"
#include "engine/scene/scenemanager/KedoSceneManager.h"
#include "tools/ToolDisc.h"
#include "tools/ToolMeshContext.h"
#include "tools/ToolNumber.h"

namespace {

using tooltext::Number;

// Batch lines, printed after the items.
std::vector<std::string> gBatches;

void Line(const char* format, const std::string& texture, int a, int b, int c = -1, int d = -1) {
    char text[256];
    std::snprintf(text, sizeof text, format, texture.c_str(), a, b, c, d);
    gBatches.push_back(text);
}

int Usage() {
    std::fprintf(stderr, "usage: scenedump [--disc DIR] MESH... [--camera X Y Z YAW PITCH] [--fov F] "
                         "[--particles N] [--sprites N]\n");
    return 2;
}

bool ParseCount(const char* text, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end || v < 0 || v > 1000000) return false;
    out = int(v);
    return true;
}

std::string NameOf(unsigned int crc) {
    if (const char* text = crc ? InvertCRC(crc) : nullptr) return text;
    char hash[16];
    std::snprintf(hash, sizeof hash, "#%08X", crc);
    return hash;
}

// The topmost placed object above a drawn node.
const KedoObject* PlacedAncestor(const KedoObject* o, const std::set<const KedoObject*>& placed) {
    for (const KedoObject* p = o; p; p = p->GetParent())
        if (placed.count(p)) return p;
    return o;
}

// The keys are the console materials' keys, so the camera answers the console camera's solid mask:
// the scene's opaque flush draws the keys with bit 31 and leaves the rest for later.
class DumpCamera : public KedoCamera {
public:
    DumpCamera(int width, int height, float fov) : KedoCamera(width, height, 1.0f, 1000.0f, fov, 1.0f) {}
    unsigned int GetSolidMask() override { return 0x80000000u; }
    void FlushSolid() override {
        mOpaque = true;
        KedoCamera::FlushSolid();
        mOpaque = false;
    }
    void RenderItem(const KedoRenderItem& item, unsigned int key) override {
        if (item.object) drawn.push_back({mOpaque ? 1 : 2, key, item.object});
        KedoCamera::RenderItem(item, key);
    }
    struct Drawn {
        int pass;
        unsigned int key;
        const KedoObject* object;
    };
    std::vector<Drawn> drawn;

private:
    bool mOpaque = false;
};

class DumpParticleCache : public KedoParticleCache {
public:
    DumpParticleCache(KedoVideo* video, const char* texture, KedoRenderBlendMode mode)
        : KedoParticleCache(video, texture, mode), mTexture(texture) {}
    void Render(KedoCamera* camera) override {
        int records = 0;
        for (const ParticleInfo* r = GetFirst(); r; r = r == GetLast() ? nullptr : &sInfoArray[r->next])
            ++records;
        if (records)
            Line("particles %s %d records %d vertices %d indices %d", mTexture, int(GetBlendMode()), records,
                 GetVertexCount(), GetIndexCount());
        KedoParticleCache::Render(camera);
    }

private:
    std::string mTexture;
};

class DumpSpriteCache : public KedoSpriteCache {
public:
    DumpSpriteCache(KedoVideo* video, const char* texture, float width, float height)
        : KedoSpriteCache(video, texture, width, height), mTexture(texture) {}
    void SetupRendering(KedoCamera*, int sprites, int quads) override {
        Line("sprites %s sprites %d quads %d", mTexture, sprites, quads);
    }

private:
    std::string mTexture;
};

class DumpVideo : public NullVideo {
public:
    KedoMaterial* CreateMaterial(const KedoMaterialDesc& desc) override {
        return gcMaterials::CreateMaterial(desc);
    }
    KedoParticleCache* CreateParticleCache(const char* texture, KedoRenderBlendMode mode) override {
        return new (false) DumpParticleCache(this, texture, mode);
    }
    KedoSpriteCache* CreateSpriteCache(const char* texture, float width, float height) override {
        return new (false) DumpSpriteCache(this, texture, width, height);
    }
};

} // namespace

int main(int argc, char** argv) {
    const char* disc = nullptr;
    std::vector<const char*> meshes;
    float camera[5] = {0, 0, 0, 0, 0};
    float fovDegrees = 60.0f;
    int particles = 0, sprites = 0;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--disc") == 0) {
            if (++i >= argc || disc) return Usage();
            disc = argv[i];
        } else if (std::strcmp(a, "--camera") == 0) {
            if (i + 5 >= argc) return Usage();
            for (float& v : camera)
                if (!tooltext::ParseFloat(argv[++i], v)) return Usage();
        } else if (std::strcmp(a, "--fov") == 0) {
            if (++i >= argc || !tooltext::ParseFloat(argv[i], fovDegrees) || fovDegrees <= 0.0f)
                return Usage();
        } else if (std::strcmp(a, "--particles") == 0) {
            if (++i >= argc || !ParseCount(argv[i], particles)) return Usage();
        } else if (std::strcmp(a, "--sprites") == 0) {
            if (++i >= argc || !ParseCount(argv[i], sprites)) return Usage();
        } else if (a[0] == '-') {
            return Usage();
        } else {
            meshes.push_back(a);
        }
    }
    if (meshes.empty()) return Usage();

    RegisterEngineSteps();
    tooldisc::StartEngine();

    // Everything made is released on every way out: objects, caches, the camera, the device last.
    struct Held {
        DumpVideo* video = nullptr;
        DumpCamera* camera = nullptr;
        std::vector<KedoObject*> objects;
        std::vector<KedoUnknown*> caches;
        ~Held() {
            for (KedoUnknown* c : caches) c->Release();
            for (KedoObject* o : objects) o->Release();
            if (camera) camera->Release();
            if (video) video->Release();
        }
    } held;
    held.video = new (false) DumpVideo();
    MeshCache cache;
    KedoSceneManager scene;
    std::set<const KedoObject*> placed;

    const int count = int(meshes.size());
    for (int i = 0; i < count; ++i) {
        std::string name;
        if (!tooldisc::UseDiscOrHostFile("scenedump", disc, meshes[size_t(i)], name)) return 1;
        tooldisc::MeshLoadContext context(held.video);
        KedoEntity* entity = cache.UseItem(name.c_str(), &context, 1.0f);
        if (!entity || !context.loaded) {
            if (entity) entity->Release();
            std::fprintf(stderr, "scenedump: mesh %s did not load\n", meshes[size_t(i)]);
            return 1;
        }
        KedoObject* copy = entity->Duplicate(false);
        entity->Release();
        if (!copy) return 1;
        held.objects.push_back(copy);
        copy->SetPosition(KedoVector3(10.0f * (float(i) - float(count - 1) / 2.0f), 0.0f, 20.0f));
        scene.Add(copy);
        placed.insert(copy);
    }

    constexpr float kDegrees = 3.14159265f / 180.0f;
    held.camera = new (false) DumpCamera(640, 480, fovDegrees * kDegrees);
    DumpCamera* cam = held.camera;
    const KedoMatrix turn = PitchYawRollMatrix(camera[4] * kDegrees, camera[3] * kDegrees, 0.0f,
                                               KedoVector3(camera[0], camera[1], camera[2]));
    cam->SetObjectMatrix(turn);
    cam->UpdatePosition(0.0f);
    std::printf("camera %s %s %s yaw %s pitch %s fov %s\n", Number(camera[0]).c_str(),
                Number(camera[1]).c_str(), Number(camera[2]).c_str(), Number(camera[3]).c_str(),
                Number(camera[4]).c_str(), Number(fovDegrees).c_str());

    // Particles: a row across the view, alternately to the blended and the additive batch.
    if (particles > 0) {
        KedoParticleCache* spark = KedoParticleCache::GetCache(held.video, "spark", KEDO_BLEND_ALPHA);
        KedoParticleCache* glow = KedoParticleCache::GetCache(held.video, "glow", KEDO_BLEND_ADDITIVE);
        held.caches.push_back(spark);
        held.caches.push_back(glow);
        const KedoColor white{255, 255, 255, 255};
        for (int i = 0; i < particles; ++i) {
            const KedoVector3 p = cam->GetWorldPosition(KedoVector3(float(i % 21) - 10.0f, 0.0f, 30.0f));
            (i % 2 ? glow : spark)->AddParticle(cam, p, white, 1.0f, 0.1f * float(i));
        }
    }
    // Sprites: in front of the camera at growing distances, alternately of two sheets.
    KedoSpriteCache* sheets[2] = {};
    if (sprites > 0) {
        sheets[0] = KedoSpriteCache::GetCache(held.video, "soldier", 1.0f, 2.0f);
        sheets[1] = KedoSpriteCache::GetCache(held.video, "tree", 4.0f, 8.0f);
        for (KedoSpriteCache* s : sheets)
            if (s) held.caches.push_back(s);
        for (int i = 0; i < sprites && sheets[0] && sheets[1]; ++i) {
            const float distance = 20.0f + float(i);
            KedoMatrix at = cam->GetWorldMatrix();
            const KedoVector3 p = cam->GetWorldPosition(KedoVector3(0.0f, 0.0f, distance));
            at.position = KedoVector4(p.x, p.y, p.z, 1.0f);
            sheets[i % 2]->Add(cam, at, uint8_t(0), distance, 1.0f);
        }
    }

    cam->BeginScene();
    scene.Render(cam, held.video);
    cam->EndScene();
    KedoParticleCache::RenderAllDistortion(cam);
    KedoParticleCache::RenderAll(cam);

    std::set<const KedoObject*> seen, deferredSet;
    std::vector<const KedoObject*> deferred;
    for (const DumpCamera::Drawn& d : cam->drawn) {
        seen.insert(PlacedAncestor(d.object, placed));
        if (d.pass > 1 && deferredSet.insert(d.object).second) deferred.push_back(d.object);
        char key[16];
        std::snprintf(key, sizeof key, "%08X", d.key);
        std::printf("item %d %s %s\n", d.pass, key, NameOf(d.object->GetNameCRC()).c_str());
    }
    for (const KedoObject* o : held.objects)
        if (!seen.count(o)) std::printf("culled %s\n", NameOf(o->GetNameCRC()).c_str());
    for (const KedoObject* o : deferred) std::printf("transparent %s\n", NameOf(o->GetNameCRC()).c_str());
    for (const std::string& line : gBatches) std::printf("%s\n", line.c_str());
    return 0;
}
