/*
 * Spreads foliage props around the camera with a fixed set of clusters, and puts collision proxies
 * on props near it. Setup reduces the foliage nibbles to one layer mask per cluster cell, reads
 * the layers and makes the clusters. UpdateView then binds clusters to foliage cells in view and
 * places the proxies, while AddObjectsFromClusterIndex fills a cell's list of props from a number
 * sequence that restarts per cell and layer. The state sits in file-level variables, so there is
 * one generator at a time; Update does nothing until Setup has had both a terrain and a foliage
 * map.
 */
#include "game/environment/terrain/props/PropGenerator.h"

#include "engine/config/FScope.h"
#include "engine/config/VarSys.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/core/KedoJournal.h"
#include "engine/render/KedoCamera.h"
#include "game/app/GameWorlds.h"
#include "game/environment/terrain/Terrain.h"
#include "game/environment/terrain/props/PropCluster.h"
#include "game/environment/terrain/props/PropCollisionObject.h"
#include "game/environment/terrain/props/PropLayer.h"
#include "game/environment/terrain/props/PropObject.h"
#include "game/environment/terrain/props/PropObjectGrass.h"
#include "game/environment/terrain/props/PropObjectMesh.h"
#include "game/environment/terrain/props/TopInList.h"
#include "game/objects/model/PhysicsManager.h"
#include "host/os/OS.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Where props stand within their cells. The read position restarts at cell + layer for every
// layer of a cell that is filled; the last nine entries are 0.
const float kRandValues[256] = {
    0.288184f, 0.826782f, 0.788031f, 0.086964f, 0.348232f, 0.932606f, 0.583775f, 0.466924f, 0.283573f,
    0.335178f, 0.550459f, 0.799192f, 0.471793f, 0.188310f, 0.550167f, 0.930244f, 0.913197f, 0.546082f,
    0.971571f, 0.770928f, 0.308585f, 0.212846f, 0.984527f, 0.490780f, 0.235941f, 0.853562f, 0.588075f,
    0.207304f, 0.497953f, 0.568710f, 0.612807f, 0.280756f, 0.911645f, 0.038354f, 0.727075f, 0.572000f,
    0.489753f, 0.976734f, 0.630783f, 0.991756f, 0.424789f, 0.518314f, 0.166107f, 0.182456f, 0.766929f,
    0.858422f, 0.234551f, 0.144676f, 0.716109f, 0.704002f, 0.544019f, 0.165712f, 0.132041f, 0.988430f,
    0.297327f, 0.280508f, 0.378757f, 0.144282f, 0.689227f, 0.269672f, 0.296705f, 0.133286f, 0.963623f,
    0.843028f, 0.935357f, 0.978290f, 0.094275f, 0.948032f, 0.199097f, 0.349310f, 0.906079f, 0.982316f,
    0.614197f, 0.693770f, 0.438587f, 0.784280f, 0.435057f, 0.201366f, 0.663191f, 0.631940f, 0.206317f,
    0.289890f, 0.159411f, 0.738416f, 0.508457f, 0.771630f, 0.476175f, 0.859804f, 0.101605f, 0.066554f,
    0.136363f, 0.634632f, 0.456801f, 0.425670f, 0.690375f, 0.107124f, 0.176861f, 0.465362f, 0.776995f,
    0.118880f, 0.263385f, 0.433950f, 0.786623f, 0.152012f, 0.928277f, 0.955306f, 0.961243f, 0.661176f,
    0.579281f, 0.965110f, 0.395383f, 0.961188f, 0.586701f, 0.002818f, 0.190675f, 0.224016f, 0.231881f,
    0.738446f, 0.391791f, 0.815356f, 0.797445f, 0.635610f, 0.145675f, 0.877416f, 0.559617f, 0.178982f,
    0.653351f, 0.290004f, 0.864637f, 0.410994f, 0.512835f, 0.563712f, 0.664057f, 0.682686f, 0.669599f,
    0.928108f, 0.109173f, 0.239626f, 0.056763f, 0.358040f, 0.226545f, 0.900630f, 0.494295f, 0.931780f,
    0.176749f, 0.450210f, 0.223731f, 0.329520f, 0.471145f, 0.133294f, 0.935119f, 0.415004f, 0.524901f,
    0.160570f, 0.211755f, 0.996232f, 0.077665f, 0.743814f, 0.151303f, 0.257076f, 0.441885f, 0.536850f,
    0.768739f, 0.217376f, 0.757337f, 0.648670f, 0.456063f, 0.935372f, 0.048341f, 0.293674f, 0.358939f,
    0.842744f, 0.811281f, 0.892726f, 0.076023f, 0.507876f, 0.961613f, 0.500674f, 0.606547f, 0.217616f,
    0.835273f, 0.301710f, 0.533679f, 0.640444f, 0.008261f, 0.342554f, 0.074891f, 0.444968f, 0.890945f,
    0.506470f, 0.052263f, 0.103956f, 0.435709f, 0.923890f, 0.290051f, 0.470400f, 0.823289f, 0.437118f,
    0.067295f, 0.512428f, 0.753845f, 0.674634f, 0.747259f, 0.055192f, 0.110001f, 0.410966f, 0.727831f,
    0.916548f, 0.559405f, 0.898466f, 0.481843f, 0.506672f, 0.242665f, 0.108590f, 0.118863f, 0.670876f,
    0.572069f, 0.143866f, 0.721067f, 0.616840f, 0.705185f, 0.987078f, 0.728135f, 0.123764f, 0.555229f,
    0.430610f, 0.584163f, 0.136288f, 0.033113f, 0.254366f, 0.444799f, 0.679052f, 0.383061f, 0.331690f,
    0.830555f, 0.874616f, 0.339409f, 0.960630f, 0.606263f, 0.033316f, 0.737549f, 0.681730f, 0.238035f,
    0.721680f, 0.084617f, 0.585358f, 0.609583f, 0.000000f, 0.000000f, 0.000000f, 0.000000f, 0.000000f,
    0.000000f, 0.000000f, 0.000000f, 0.000000f,
};

constexpr unsigned int kUpdateCmd = 0xF47A74D3u; // "foliage.update"
constexpr float kSearchRadius = 250.0f;

Terrain* gTerrain = nullptr;
// Borrowed from the caller of Setup, neither copied nor freed here, so it must outlive the
// generator's use of it. Bit n of a nibble means that layer n grows in that foliage cell.
unsigned char* gLayerMap = nullptr;
// The binding is a cluster's id (its index plus one), kUnbound for a cell with foliage but no
// cluster, or kBarren for a cell without foliage. Cells are numbered z * 64 + x, whereas the
// foliage map has x as its row.
unsigned char* gClusterMap = nullptr; // per cell: layer mask, binding
PropCluster** gClusters = nullptr;
int gClusterCount = 0;
PropLayer gLayers[PropGenerator::kLayers];
int gSeed = 0;
char gName[PropGenerator::kNameBytes] = {};
KedoVector3 gLastPos{0.0f, 0.0f, 0.0f};
KedoVector3 gLastView{0.0f, 0.0f, 0.0f};
bool gHaveLast = false;
// Made once by MakeProxies and kept through Destroy, so a later Setup uses the same objects again.
PropCollisionObject* gProxies[PropGenerator::kCollisionObjects] = {};
// What each proxy was last placed with (the prop's matrix) and where that put it. A proxy placed on
// a prop of the same shape and matrix again, and not moved since, would come out the same: it is
// left as it is.
struct Placement {
    // While this is false the next Place runs the proxy's Setup whatever the other fields hold.
    bool known = false;
    KedoMatrix from;
    KedoQuaternion rotation;
    KedoVector3 position;
};
Placement gPlaced[PropGenerator::kCollisionObjects];

// An exact comparison: values that are equal but differ in their bytes, such as 0 and -0, count as
// different, which costs no more than a repeated placement.
bool SameBytes(const void* a, const void* b, std::size_t n) {
    return std::memcmp(a, b, n) == 0;
}

// Places the proxy on the prop unless that would change nothing.
void Place(PropCollisionObject* proxy, PropObject* prop, Placement& last) {
    const KedoMatrix& from = prop->GetMatrix();
    if (last.known && proxy->IsInUse() && proxy->GetCollision() == prop->GetCollisionObject() &&
        SameBytes(&last.from, &from, sizeof from) &&
        SameBytes(&last.rotation, &proxy->GetRotation(), sizeof last.rotation) &&
        SameBytes(&last.position, &proxy->GetPosition(), sizeof last.position))
        return;
    proxy->Setup(prop);
    last.known = true;
    last.from = from;
    // Read back from the proxy rather than worked out from the matrix, so the next comparison
    // notices if anything has moved the proxy since.
    last.rotation = proxy->GetRotation();
    last.position = proxy->GetPosition();
}
TopInList<PropObject*, float>* gCandidates = nullptr;

// Answers the layer bits of one foliage cell; without a map, or outside it, that is 0, meaning no
// layer. Even lz sits in the low nibble and odd lz in the high one: cell (3, 5) is the high nibble
// of byte 3 * 256 + 2 = 770.
int FoliageNibble(int lx, int lz) {
    if (!gLayerMap || lx < 0 || lz < 0 || lx >= PropGenerator::kLayerMapWidth ||
        lz >= PropGenerator::kLayerMapWidth)
        return 0;
    const unsigned char byte = gLayerMap[lx * 256 + (lz >> 1)];
    return (lz & 1) ? byte >> 4 : byte & 15;
}

void MakeProxies() {
    // The proxies are made together, so the first one stands for them all.
    if (gProxies[0]) return;
    for (PropCollisionObject*& proxy : gProxies) proxy = new (true) PropCollisionObject;
}

// Being in use is taken to mean being filed in physics, so this has to run before Clear, which
// resets that mark and would leave the proxy behind in physics.
void RemoveProxy(PropCollisionObject* proxy) {
    if (!proxy || !proxy->IsInUse()) return;
    if (PhysicsManager* physics = PhysicsManager::Get()) physics->Remove(proxy);
}

void ReleaseClusters() {
    while (gClusterCount > 0) {
        PropCluster* cluster = gClusters[--gClusterCount];
        // The props go back to their pools before the cluster that lists them is released.
        cluster->DeleteObjects();
        cluster->Release();
    }
    delete[] gClusters;
    gClusters = nullptr;
}

// The file-name part of a path with ".prp"; false when it does not fit the name field.
bool FormName(const char* path, char (&out)[PropGenerator::kNameBytes]) {
    char drive[8], dir[256], base[256], ext[64];
    SplitPath(path, drive, dir, base, ext);
    // The suffix takes four characters and the terminator one, so the longest base name that fits
    // is sizeof out - 5. A longer one is refused rather than cut, and the name is left empty.
    if (std::strlen(base) + 4 >= sizeof out) {
        host::os::Report(
            "props: terrain name '%s' is too long for a prop file name (at most %d characters)\n", base,
            int(sizeof out) - 5);
        out[0] = 0;
        return false;
    }
    const std::size_t n = std::strlen(base);
    std::memcpy(out, base, n);
    std::memcpy(out + n, ".prp", 5);
    return true;
}

} // namespace

// The seed moves on before the read: with the seed at 7 the value is entry 8, and entry 7 is
// passed over.
float PropGenerator::GetRand() {
    // Wraps past the highest int instead of overflowing: only the low byte picks the entry.
    gSeed = int(unsigned(gSeed) + 1u);
    return kRandValues[gSeed & 255];
}

// Handed out by reference, so a caller can set the position from which GetRand goes on.
int& PropGenerator::Seed() {
    return gSeed;
}

// Reads an entry without moving the seed. The mask wraps any index into the table: 256 gives entry
// 0 and -1 gives entry 255.
float PropGenerator::RandValue(int i) {
    return kRandValues[i & 255];
}

int PropGenerator::GetClusterCount() {
    return gClusterCount;
}

PropCluster* PropGenerator::GetCluster(int i) {
    return i >= 0 && i < gClusterCount ? gClusters[i] : nullptr;
}

// The cell is not range-checked here or in GetBinding, so the -1 that ClusterCellOf gives for
// points off the map must be caught by the caller.
unsigned char PropGenerator::GetLayerMask(int cell) {
    return gClusterMap ? gClusterMap[2 * cell] : 0;
}

unsigned char PropGenerator::GetBinding(int cell) {
    return gClusterMap ? gClusterMap[2 * cell + 1] : kBarren;
}

PropLayer& PropGenerator::GetLayer(int layer) {
    return gLayers[layer];
}

const char* PropGenerator::GetFileName() {
    return gName;
}

PropCollisionObject* PropGenerator::GetCollisionObject(int i) {
    return gProxies[i];
}

int PropGenerator::ActiveCollisionObjects() {
    int n = 0;
    for (PropCollisionObject* proxy : gProxies) n += proxy && proxy->IsInUse();
    return n;
}

float PropGenerator::GetLayerMaxDist(int layer) {
    return layer >= 0 && layer < kLayers ? gLayers[layer].mMaxDist : 0.0f;
}

// Without a terrain both outputs keep the values they came in with, so the caller should set them
// beforehand.
void PropGenerator::GetYAndNormal(float x, float z, float& y, KedoVector3& normal) {
    if (gTerrain) gTerrain->GetHeightAndNormal(x, z, y, normal);
}

// Cell coordinates count from the map's corner while the world's origin is its middle: point (0,
// 0) has cx = cz = 32 and so cell 32 * 64 + 32 = 2080. Points off the map give -1.
int PropGenerator::ClusterCellOf(float x, float z) {
    // Truncated toward 0: a point just below the map's low edge still falls in cell 0.
    const int cx = int(x * (1.0f / kClusterCellWidth) + float(kClusterMapWidth / 2));
    const int cz = int(z * (1.0f / kClusterCellWidth) + float(kClusterMapWidth / 2));
    if (cx < 0 || cz < 0 || cx >= kClusterMapWidth || cz >= kClusterMapWidth) return -1;
    return cz * kClusterMapWidth + cx;
}

void PropGenerator::Destroy() {
    delete[] gClusterMap;
    gClusterMap = nullptr;
    // Clusters go before the layers and the pools, because their props refer to the layers' models
    // and occupy slots in the pools.
    ReleaseClusters();
    for (PropLayer& layer : gLayers) layer.Clear();
    PropObject::ClearObjectCaches();
    for (PropCollisionObject* proxy : gProxies) {
        RemoveProxy(proxy);
        if (proxy) proxy->Clear();
    }
    for (Placement& placed : gPlaced) placed.known = false;
    gTerrain = nullptr;
    gLayerMap = nullptr;
    gHaveLast = false;
    if (VarSys::gScope) VarSys::DeleteItem("foliage");
}

// Tries the name formed from the path first, then the one formed from the terrain object's own
// name. gName keeps the last name tried, which is the one the update command reads again.
void PropGenerator::ReadPropFile(const char* name) {
    if (!FormName(name, gName)) return;
    if (ProcessConfig(gName, LoadLayerModels, false)) return;
    // The terrain object's own name, when it has a recorded text; otherwise there is no second try.
    const char* own = gTerrain ? InvertStrID(gTerrain->GetNameCRC()) : nullptr;
    char second[kNameBytes];
    // A second name equal to the first would only repeat the lookup that has just failed.
    if (own && FormName(own, second) && std::strcmp(second, gName) != 0) {
        std::memcpy(gName, second, sizeof gName);
        ProcessConfig(gName, LoadLayerModels, false);
    }
}

void PropGenerator::Setup(Terrain* terrain, unsigned char* foliage, const char* name) {
    // Clearing first lets Setup be called again for another terrain without leftovers from the
    // last one.
    Destroy();
    MakeProxies();
    if (VarSys::gScope) {
        VarSys::RegisterHandler("foliage", ProcessCommand, VarSys::kCallBack);
        VarSys::CreateCmd("foliage.update", 0);
    }
    gTerrain = terrain;
    // Leaving here or at the foliage test keeps gClusterMap null, and the update methods take that
    // as nothing to do.
    if (!terrain) return;
    gLayerMap = foliage;
    if (!foliage) return;
    // Set before the prop file is read, so that these are starting values which the file's layers
    // can replace.
    for (PropLayer& layer : gLayers) {
        layer.mSpacing = 1;
        layer.mPerCell = 1;
        layer.mMaxDist = 1.0f;
    }
    gClusterMap = new unsigned char[2 * kClusterMapWidth * kClusterMapWidth];
    // A cluster cell covers eight rows of eight nibbles, four bytes of each row, and both nibbles
    // of every byte. A word holds the bytes of two cells: the eight rows of a band of cells are
    // merged a word at a time, then each cell's four bytes, then the two halves.
    constexpr int kRowBytes = kLayerMapWidth / 2;
    constexpr int kRowsPerCell = kLayerMapWidth / kClusterMapWidth;
    static_assert(kRowsPerCell == 8 && kRowBytes == 4 * kClusterMapWidth);
    auto row = [](const unsigned char* p) {
        uint64_t word;
        // Copied rather than read through a cast pointer, as the foliage bytes need not be aligned
        // for a word. Byte order does not matter, since the merge is bitwise and the result is
        // copied back to bytes.
        std::memcpy(&word, p, 8);
        return word;
    };
    // Folds four merged bytes into one mask of layers. Bytes 0x10, 0x02, 0 and 0 merge to 0x12,
    // whose halves 2 and 1 give 3: layers 0 and 1 occur in the cell.
    auto cellMask = [](const unsigned char* b) {
        const unsigned bytes = unsigned(b[0]) | b[1] | b[2] | b[3];
        return int((bytes & 15) | (bytes >> 4));
    };
    for (int cx = 0; cx < kClusterMapWidth; ++cx) {
        const unsigned char* rows = foliage + cx * kRowsPerCell * kRowBytes;
        for (int at = 0; at < kRowBytes; at += 8) {
            const unsigned char* p = rows + at;
            const uint64_t merged = row(p) | row(p + kRowBytes) | row(p + 2 * kRowBytes) |
                                    row(p + 3 * kRowBytes) | row(p + 4 * kRowBytes) | row(p + 5 * kRowBytes) |
                                    row(p + 6 * kRowBytes) | row(p + 7 * kRowBytes);
            unsigned char band[8];
            std::memcpy(band, &merged, 8);
            for (int half = 0; half < 2; ++half) {
                const int mask = cellMask(band + 4 * half);
                // Four bytes along a row make one cell in z: at = 8 with half = 1 is cell z 3,
                // hence index 3 * 64 + cx.
                const int cell = (at / 4 + half) * kClusterMapWidth + cx;
                gClusterMap[2 * cell] = (unsigned char)mask;
                gClusterMap[2 * cell + 1] = mask ? kUnbound : kBarren;
            }
        }
    }
    gName[0] = 0;
    if (name) ReadPropFile(name);
    CreateClusterObjects();
}

void PropGenerator::LoadLayerModels(FScope* scope) {
    if (scope->GetNameCRC() != CalcLowerCRC("Layer", 0)) return;
    const int number = scope->NextArgInteger();
    if (number < 0 || number >= kLayers) {
        host::os::Report("props: layer %d is outside 0 to %d; ignored\n", number, kLayers - 1);
        return;
    }
    PropLayer& layer = gLayers[number];
    // Emptied first, so a layer number that comes up twice in the file starts over instead of
    // adding to the earlier block.
    layer.Clear();
    layer.Load(scope);
}

void PropGenerator::CreateClusterObjects() {
    // Enough clusters for a square of cells 600 m wide plus three cells of margin. A cell width of
    // 100 would give 9 x 9 = 81 before the cap. Ids are stored in one byte beside kUnbound and
    // kBarren, so the cap must keep them clear of those two values.
    int n = int((3.0f + 600.0f / kClusterCellWidth) * (3.0f + 600.0f / kClusterCellWidth));
    if (n > kMaxClusters) n = kMaxClusters;
    KedoSphere sphere;
    // 0.6 of a cell to each side reaches a little past the cell's own half width. The radius comes
    // to sqrt(3) * 0.6, about 1.04 cell widths.
    sphere.size = KedoVector3(0.6f * kClusterCellWidth, 0.6f * kClusterCellWidth, 0.6f * kClusterCellWidth);
    sphere.radius = std::sqrt(DotProduct(sphere.size, sphere.size));
    gClusters = new PropCluster*[n];
    for (int i = 0; i < n; ++i) {
        gClusters[i] = new (false) PropCluster;
        gClusters[i]->Init((unsigned char)(i + 1), sphere);
    }
    gClusterCount = n;
}

// Gives the cells back as well as the clusters: a cell still marked with an id would be skipped by
// UpdateView and stay bare.
void PropGenerator::UnbindAll() {
    for (int i = 0; i < gClusterCount; ++i) {
        PropCluster* cluster = gClusters[i];
        if (cluster->GetCell() >= 0) {
            gClusterMap[2 * cluster->GetCell() + 1] = kUnbound;
            cluster->DeleteObjects();
        }
        cluster->SetInUse(false);
    }
}

void PropGenerator::ProcessCommand(unsigned int crc) {
    if (crc != kUpdateCmd || !gClusterMap) return;
    // Props must be gone before the layers drop the models they were made from. The next
    // UpdateView binds the clusters again.
    UnbindAll();
    for (PropLayer& layer : gLayers) layer.Clear();
    if (gName[0]) ProcessConfig(gName, LoadLayerModels, false);
}

void PropGenerator::Update() {
    if (!gLayerMap || !gClusterMap) return;
    KedoCamera* camera = gameVisWorld ? gameVisWorld->GetCurrentCamera() : nullptr;
    // Recorded before the camera test, with 0 standing for no camera, so both outcomes leave an
    // entry.
    KedoValue::Record(camera ? gameVisWorld->GetNameCRC() : 0u, KedoValue::kUnchecked);
    if (!camera) return;
    UpdateView(camera->GetWorldMatrix());
}

void PropGenerator::UpdateView(const KedoMatrix& m) {
    if (!gLayerMap || !gClusterMap) return;
    const KedoVector3 p = m.position;
    // The sweep uses just x and z of these sums. With a level camera up adds nothing to them and
    // front leads; looking straight down, front has no x or z and up takes its place.
    const KedoVector3 a = KedoVector3(m.front) + KedoVector3(m.up);
    const KedoVector3 b = KedoVector3(m.right) - KedoVector3(m.up);
    // On the first call the last view is made equal to this one, so it does not count as a jump.
    if (!gHaveLast) {
        gLastView = a;
        gLastPos = p;
        gHaveLast = true;
    }
    const KedoVector3 moved = p - gLastPos;
    // A jump of more than 200 m (40000 is its square) or a sharp turn frees all clusters at once.
    // For unit axes the product is 2 when nothing turned and 1 + cos of the angle for a turn about
    // up, so 0.7 is passed at about 107 degrees.
    if (DotProduct(moved, moved) > 40000.0f || DotProduct(gLastView, a) < 0.7f) UnbindAll();
    gLastView = a;
    gLastPos = p;

    const float w = kClusterCellWidth;
    const float step = 0.8f * w;
    const float baseX = p.x - a.x * w, baseZ = p.z - a.z * w;
    // Samples a wedge that starts one cell width behind the camera and widens with t, near rows
    // first, so near cells get their clusters first. The step of 0.8 keeps neighbouring samples
    // closer than a cell is wide.
    for (float t = 0.0f; t < 2.0f * w + 600.0f; t += step) {
        for (float s = -(t + w); s <= t + w; s += step) {
            const float x = baseX + a.x * t + b.x * s;
            const float z = baseZ + a.z * t + b.z * s;
            const int cell = ClusterCellOf(x, z);
            if (cell < 0 || gClusterMap[2 * cell] == 0 || gClusterMap[2 * cell + 1] != kUnbound) continue;
            PropCluster* chosen = nullptr;
            float best = -1.0f;
            // The first pass considers clusters not marked in use, the second any cluster; both
            // take the one farthest from the camera on the ground. Squared distances are enough
            // for the comparison.
            for (int pass = 0; pass < 2 && !chosen; ++pass) {
                for (int i = 0; i < gClusterCount; ++i) {
                    PropCluster* c = gClusters[i];
                    if (pass == 0 && c->IsInUse()) continue;
                    const KedoVector3& q = c->GetPosition();
                    const float d = (q.x - p.x) * (q.x - p.x) + (q.z - p.z) * (q.z - p.z);
                    if (!chosen || d > best) {
                        chosen = c;
                        best = d;
                    }
                }
            }
            // The second pass accepts any cluster, so none is found only when there are no
            // clusters at all.
            if (!chosen) return;
            if (chosen->GetCell() >= 0) {
                // The cell that loses its cluster is marked free, so this sweep or a later one can
                // bind it again.
                gClusterMap[2 * chosen->GetCell() + 1] = kUnbound;
                chosen->DeleteObjects();
            }
            // Marked so that the first pass does not take this cluster away again for another cell
            // of the same sweep.
            chosen->SetInUse(true);
            const int cx = cell % kClusterMapWidth, cz = cell / kClusterMapWidth;
            // The middle of the cell, undoing ClusterCellOf: for cell 2080 both coordinates are
            // half a cell width.
            chosen->Setup(cell, w * (float(cx) + 0.5f - 32.0f), w * (float(cz) + 0.5f - 32.0f));
            gClusterMap[2 * cell + 1] = chosen->GetId();
        }
    }
    UpdateCollisionObjects(m);
    // Marks start afresh here, so the next sweep sees as in use just the clusters marked between
    // the two calls.
    for (int i = 0; i < gClusterCount; ++i) gClusters[i]->SetInUse(false);
}

void PropGenerator::AddObjectsFromClusterIndex(int cell, int layer, KedoVisList<PropObject*>& list) {
    if (!gClusterMap || cell < 0 || cell >= kClusterMapWidth * kClusterMapWidth || layer < 0 ||
        layer >= kLayers)
        return;
    if (!(gClusterMap[2 * cell] & (1 << layer))) return;
    // A fixed start makes a refilled cell come out as before. Cell 2080 with layer 0 first reads
    // entry 2081 & 255 = 33. The loop order below is part of this: changing it would deal the
    // numbers to other foliage cells.
    gSeed = cell + layer;
    const int cz = cell / kClusterMapWidth, cx = cell - kClusterMapWidth * cz;
    PropLayer& props = gLayers[layer];
    for (int lz = 8 * cz; lz < 8 * cz + 8; ++lz) {
        for (int lx = 8 * cx; lx < 8 * cx + 8; ++lx) {
            if (!(FoliageNibble(lx, lz) & (1 << layer))) continue;
            for (int k = 0; k < props.mPerCell; ++k)
                if (PropObject* prop = props.CreateObject(lx, lz, kLayerMapWidth / 2, kLayerCellWidth)) {
                    // A prop the list cannot take is given back here, or its pool slot would stay
                    // taken with nobody holding it.
                    if (!list.Append(prop)) prop->Release();
                }
        }
    }
}

void PropGenerator::UpdateCollisionObjects(const KedoMatrix& m) {
    // Made once and reused. The loop below empties it on each call, so no pointers to props stay
    // in it after they are given back.
    if (!gCandidates) gCandidates = new TopInList<PropObject*, float>(kCollisionObjects);
    const KedoVector3 p = m.position;
    // The search centre lies 187.5 m ahead, so the 250 m radius reaches 437.5 m in front of the
    // camera and 62.5 m behind it.
    const KedoVector3 centre = p + KedoVector3(m.front) * (0.75f * kSearchRadius);
    for (int i = 0; i < gClusterCount; ++i)
        if (gClusters[i]->GetCell() >= 0)
            gClusters[i]->AddCollisionObjects(*gCandidates, centre, kSearchRadius, p);
    // Each placed proxy is filed afresh, as if taken out and added again, but keeps its physics record:
    // most stay on or near the props they sat on.
    PhysicsManager* physics = PhysicsManager::Get();
    int next = 0;
    PropObject* prop = nullptr;
    while (gCandidates->PopLast(prop)) {
        PropCollisionObject* proxy = gProxies[next++];
        if (!proxy) continue;
        // Read before Place, which marks the proxy in use; afterwards a new proxy could not be
        // told from one already filed, and would be readded instead of added.
        const bool filed = proxy->IsInUse();
        Place(proxy, prop, gPlaced[next - 1]);
        if (filed)
            physics->Readd(proxy);
        else
            physics->Add(proxy);
    }
    // Proxies not placed again this time leave physics and are cleared, so none claims to be in
    // physics when it is not.
    for (; next < kCollisionObjects; ++next)
        if (PropCollisionObject* proxy = gProxies[next]) {
            RemoveProxy(proxy);
            proxy->Clear();
            gPlaced[next].known = false;
        }
}

// Destroy calls this after releasing the clusters, so their props are already back in these pools.
void PropObject::ClearObjectCaches() {
    PropObjectGrass::ClearCache();
    PropObjectMesh::ClearCache();
}
