// Loading the console terrain from its file. Every count, size and offset of the file is checked
// against the bytes held before it is used; a malformed file leaves the terrain not Ok with a
// message, never a half-read grid.
#include "engine/render/gc/terrainfile/gcTerrainObj.h"

#include <cstring>
#include <memory>

#include "engine/core/KedoFile.h"
#include "engine/render/KedoVideo.h"
#include "engine/render/gc/gcNativeSurface.h"
#include "engine/render/gc/gcTerrainLight.h"
#include "engine/render/gc/gcVTM.h"
#include "engine/render/gc/terrainfile/gcTerrainRender.h"
#include "host/gx/TexFormat.h"
#include "host/os/Endian.h"
#include "host/os/OS.h"

KEDO_TYPE_DEFINE(gcTerrainObj);

bool gcTerrainObj::sLodIndices = false;

namespace {

constexpr uint32_t kMinVersion = 3;

// A 32-byte name field that may lack its terminator keeps all 32 bytes.
void CopyName(char (&out)[gcTerrainObj::kNameBytes + 1], const uint8_t* field) {
    std::memcpy(out, field, gcTerrainObj::kNameBytes);
    out[gcTerrainObj::kNameBytes] = '\0';
}

bool Need(std::size_t size, std::size_t offset, uint64_t count) {
    return offset <= size && count <= size - offset;
}

// Room for every layer, whatever the file holds.
constexpr std::size_t kLayerRoom =
    std::size_t(gcTerrainObj::kFoliageBytes) + gcTerrainObj::kNoGoBytes + gcTerrainObj::kGoBytes;

// The layer buffer of the last terrain released, taken by the next one loaded: a world loaded
// again, or a reader run over many files, reuses it instead of mapping fresh memory each time.
std::unique_ptr<uint8_t[]> sSpareLayers;

} // namespace

std::string gcTerrainObj::FileName(const char* name) {
    std::string file = name ? name : "";
    // The last three characters give way to the terrain file's extension.
    if (file.size() >= 3) file.resize(file.size() - 3);
    return file + "gxw";
}

int32_t gcTerrainObj::MapSize(int32_t n) {
    int32_t m = 2;
    while (m < n) m *= 2;
    return m;
}

gcTerrainObj::gcTerrainObj(KedoVideo* video, const char* name)
    : KedoTerrain("Preview Terrain"), mVideo(video) {
    const std::string file = FileName(name);
    // The file is read into a buffer kept for the next terrain: a world's terrain file is over
    // half a megabyte, and each load would otherwise map and fault in fresh memory for it.
    static KedoFile::Block buffer;
    const int32_t size = KedoFile::ReadWhole(file.c_str(), buffer);
    if (size < 0) {
        Fail("cannot open terrain file \"" + file + "\"");
        return;
    }
    Load(buffer.bytes, std::size_t(size));
}

gcTerrainObj::gcTerrainObj(KedoVideo* video, const uint8_t* bytes, std::size_t size)
    : KedoTerrain("Preview Terrain"), mVideo(video) {
    Load(bytes, size);
}

namespace {

// Buffers of the patch cache held by this terrain's leaves go back to nobody, so that no buffer
// points at a freed node.
void DropBuffers(_QTreeNode* node) {
    if (!node) return;
    if (node->vertexBuffer >= 0 && node->vertexBuffer < terrainrender::kVertexBuffers &&
        terrainrender::tvb[node->vertexBuffer].owner == node)
        terrainrender::tvb[node->vertexBuffer].owner = nullptr;
    for (_QTreeNode* child : node->children) DropBuffers(child);
}

void ReleaseSurface(KedoSurface*& surface) {
    if (surface) surface->Release();
    surface = nullptr;
}

} // namespace

gcTerrainObj::~gcTerrainObj() {
    if (mOk) gcTerrainLight::Release();
    if (!sSpareLayers) sSpareLayers = std::move(mLayers);
    for (int i = 0; i < kTiles; ++i) {
        if (mTileTextures[i]) mTileTextures[i]->Release();
        if (mDetailTextures[i]) mDetailTextures[i]->Release();
        ReleaseSurface(mSpecularMasks[i]);
    }
    ReleaseSurface(mSpecularTexture);
    ReleaseSurface(mEnvMapSurface);
    ReleaseSurface(mGreyRamp);
    DropBuffers(mRoot);
    QTerrain_RFree(mRoot);
    if (mColorMap) mColorMap->Release();
    if (mLightMap) mLightMap->Release();
    for (gcNativeSurface* map : mAlphaMaps)
        if (map) map->Release();
}

bool gcTerrainObj::Fail(const std::string& message) {
    mOk = false;
    mError = message;
    host::os::Report("%s\n", message.c_str());
    return false;
}

void gcTerrainObj::Load(const uint8_t* bytes, std::size_t size) {
    std::size_t offset = kHeaderBytes;
    if (!ReadHeader(bytes, size) || !ReadBody(bytes, size, offset)) return;
    TerrainGetExtents(mExtentMin, mExtentMax, mRoot);
    FetchTextures();
    TEVMAN_Init();
    mOk = true;
    mEnvMapEnabled = false;
    mEnvMapIndex = -1;
    mEnvMapCallback = nullptr;
    mSpecularEnabled = false;
    mDetailEnabled = true;
    gcTerrainLight::Initialize(mVideo, this);
}

bool gcTerrainObj::ReadHeader(const uint8_t* bytes, std::size_t size) {
    if (!bytes || size < std::size_t(kHeaderBytes))
        return Fail("terrain file too short for its " + std::to_string(kHeaderBytes) + "-byte header (" +
                    std::to_string(size) + " bytes)");
    mVersion = host::os::LoadBE32(bytes + 4);
    // An old version cannot be drawn; the video device drops a terrain that is not Ok.
    if (mVersion < kMinVersion) return Fail("Unsupported Gamecube Terrain Version");
    mSamples = int32_t(host::os::LoadBE32(bytes + 12));
    if (mSamples < kMinSamples || mSamples > kMaxSamples)
        return Fail("terrain grid of " + std::to_string(mSamples) + " samples per side (2 to " +
                    std::to_string(kMaxSamples) + ")");
    mMapSize = MapSize(mSamples);

    KedoHeightMap& map = mHeightMap;
    map.minX = int32_t(host::os::LoadBE32(bytes + 28));
    map.minZ = int32_t(host::os::LoadBE32(bytes + 36));
    map.maxX = int32_t(host::os::LoadBE32(bytes + 32));
    map.maxZ = int32_t(host::os::LoadBE32(bytes + 40));
    map.worldSize = int32_t(host::os::LoadBE32(bytes + 8));
    map.foliagePresent = int32_t(host::os::LoadBE32(bytes + 16));
    map.metersPerGrid = host::os::LoadBEFloat(bytes + 20);
    map.heightGranularity = host::os::LoadBEFloat(bytes + 24);
    for (int i = 0; i < kTiles; ++i) {
        map.tileScales[i] = host::os::LoadBEFloat(bytes + 64 + 4 * i);
        CopyName(mTileNames[i], bytes + 128 + kNameBytes * i);
        CopyName(mDetailNames[i], bytes + 640 + kNameBytes * i);
    }
    // Blend weights: the textured tiles in order, three to an alpha map.
    int k = 0;
    for (int i = 0; i < kTiles; ++i) {
        if (mTileNames[i][0]) {
            mAlphaLut[i] = k / 3 + 1;
            mAlphaSwap[i] = k % 3 + 1;
            ++k;
        } else {
            mAlphaLut[i] = 0;
            mAlphaSwap[i] = 0;
        }
    }
    return true;
}

gcNativeSurface* gcTerrainObj::ReadMap(const uint8_t* bytes, std::size_t size, std::size_t& offset,
                                       int32_t side, bool mipmapped, uint32_t flags, const char* what) {
    const uint32_t count = host::gx::TexBufferSize(uint16_t(side), uint16_t(side), host::gx::TexFormat::CMPR,
                                                   mipmapped, mipmapped ? 10 : 0);
    if (!Need(size, offset, count)) {
        Fail(std::string("terrain file ends inside its ") + what);
        return nullptr;
    }
    SURFACE_CONTEXT context;
    context.conversion = flags;
    auto* surface = new (false) gcNativeSurface(side, side, &context, host::gx::TexFormat::CMPR, mipmapped);
    auto* image = surface ? static_cast<uint8_t*>(surface->Lock(0)) : nullptr;
    if (!image || surface->GetImageBytes() < count) {
        if (surface) surface->Release();
        Fail(std::string("no texture memory for the terrain's ") + what);
        return nullptr;
    }
    std::memcpy(image, bytes + offset, count);
    surface->Unlock(0);
    offset += count;
    return surface;
}

bool gcTerrainObj::ReadBody(const uint8_t* bytes, std::size_t size, std::size_t& offset) {
    const std::size_t n = std::size_t(mSamples);
    const std::size_t cells = n * n;

    // Heights, signed 16-bit big-endian, row (z) by row.
    if (!Need(size, offset, uint64_t(cells) * 2)) return Fail("terrain file ends inside its height grid");
    mHeights.resize(cells);
    for (std::size_t i = 0; i < cells; ++i) mHeights[i] = int16_t(host::os::LoadBE16(bytes + offset + 2 * i));
    offset += cells * 2;
    mHeightRows.resize(n);
    for (std::size_t z = 0; z < n; ++z) mHeightRows[z] = &mHeights[z * n];

    // Section words are not used: stepping over them keeps the reader in step.
    auto section = [&](const char* before) {
        if (!Need(size, offset, 4)) return Fail(std::string("terrain file ends before its ") + before);
        offset += 4;
        return true;
    };
    if (!section("normal indices")) return false;
    if (!Need(size, offset, cells)) return Fail("terrain file ends inside its normal indices");
    mNormals.assign(bytes + offset, bytes + offset + cells);
    offset += cells;
    mNormalRows.resize(n);
    for (std::size_t z = 0; z < n; ++z) mNormalRows[z] = &mNormals[z * n];

    if (!section("colour map")) return false;
    if (!(mColorMap = ReadMap(bytes, size, offset, mMapSize, true, 3, "colour map"))) return false;
    if (!section("light map")) return false;
    if (!(mLightMap = ReadMap(bytes, size, offset, mMapSize / 2, false, 1, "light map"))) return false;
    if (!section("alpha maps")) return false;
    if (!Need(size, offset, 4)) return Fail("terrain file ends before its alpha-map count");
    mAlphaMapCount = host::os::LoadBE32(bytes + offset);
    offset += 4;
    // Only two alpha maps have a place in the terrain; surplus ones are stepped over.
    const uint32_t mapBytes =
        host::gx::TexBufferSize(uint16_t(mMapSize), uint16_t(mMapSize), host::gx::TexFormat::CMPR, true, 10);
    if (!Need(size, offset, uint64_t(mAlphaMapCount) * mapBytes))
        return Fail("terrain file ends inside its " + std::to_string(mAlphaMapCount) + " alpha maps");
    for (uint32_t i = 0; i < mAlphaMapCount; ++i) {
        if (i < uint32_t(kAlphaMaps)) {
            if (!(mAlphaMaps[i] = ReadMap(bytes, size, offset, mMapSize, true, 3, "alpha map"))) return false;
        } else {
            offset += mapBytes;
        }
    }
    if (mAlphaMapCount > uint32_t(kAlphaMaps))
        host::os::Report("terrain file has %u alpha maps, only the first %d are used\n", mAlphaMapCount,
                         kAlphaMaps);
    if (!section("layers")) return false;

    // The layers follow one another: each is checked for its own message, then all are copied at
    // once into one buffer.
    const std::size_t layers = offset;
    auto layer = [&](uint32_t count, const char* what) {
        if (!Need(size, offset, count)) return Fail(std::string("terrain file ends inside its ") + what);
        offset += count;
        return true;
    };
    const bool foliage = mHeightMap.foliagePresent != 0;
    if (foliage && !layer(kFoliageBytes, "foliage layer")) return false;
    if (!layer(kNoGoBytes, "no-go layer") || !layer(kGoBytes, "go layer")) return false;
    mLayers = sSpareLayers ? std::move(sSpareLayers) : std::make_unique_for_overwrite<uint8_t[]>(kLayerRoom);
    std::memcpy(mLayers.get(), bytes + layers, offset - layers);

    TerrainGrid grid;
    grid.n = mSamples;
    grid.heights = mHeights.data();
    grid.metersPerGrid = mHeightMap.metersPerGrid;
    grid.heightGranularity = mHeightMap.heightGranularity;
    grid.lodIndices = sLodIndices;
    std::string error;
    const TerrainTreeResult tree = Terrain_LoadQuadTree(bytes, size, offset, grid, error);
    if (!tree.ok) return Fail(error);
    mRoot = tree.node;

    KedoHeightMap& map = mHeightMap;
    map.samples = mSamples;
    map.heightRows = mHeightRows.data();
    map.heights = mHeights.data();
    map.foliage = foliage ? mLayers.get() : nullptr;
    map.noGoZones = mLayers.get() + (foliage ? kFoliageBytes : 0);
    map.goZones = map.noGoZones + kNoGoBytes;
    return true;
}

void gcTerrainObj::FetchTextures() {
    if (!mVideo) return;
    SURFACE_CONTEXT context;
    context.conversion = 3;
    // The tile textures stay resident: the pager leaves them alone.
    gcVTMBeginExclude();
    for (int i = 0; i < kTiles; ++i) {
        if (mTileNames[i][0]) mTileTextures[i] = mVideo->UseSurface(mTileNames[i], context);
        if (mDetailNames[i][0]) mDetailTextures[i] = mVideo->UseSurface(mDetailNames[i], context);
    }
    gcVTMEndExclude();
    // The distance ramp must not repeat: clamped in s and t.
    if ((mGreyRamp = GrayRampSurface::GetSurface(mVideo)))
        if (gcSurface* ramp = KedoCast<gcSurface>(mGreyRamp)) ramp->SetWrapMode(0, 0);
}

KedoColor gcTerrainObj::GetColor(const KedoVector3& position) const {
    return gcTerrainLight::GetTerrainColor(position);
}

void gcTerrainObj::SetEnvMapInfo(KedoVideo*, bool enable, int index, KedoTerrainEnvMapCallback callback) {
    mEnvMapEnabled = enable;
    mEnvMapIndex = enable ? index : -1;
    mEnvMapCallback = enable ? callback : nullptr;
    ReleaseSurface(mEnvMapSurface);
    if (mEnvMapIndex >= 0) {
        // The picture the callback renders for the camera; kept for an environment pass.
        SURFACE_CONTEXT context;
        mEnvMapSurface = new (false) gcNativeSurface(128, 128, &context, host::gx::TexFormat::RGB565, false);
    }
}

void gcTerrainObj::SetSpecularInfo(KedoVideo* video, bool enable, const char* texture, int count,
                                   char** masks) {
    mSpecularEnabled = enable;
    if (!video) video = mVideo;
    ReleaseSurface(mSpecularTexture);
    if (video && texture && texture[0]) {
        SURFACE_CONTEXT context;
        context.conversion = 1;
        mSpecularTexture = video->UseSurface(texture, context);
        if (gcSurface* s = KedoCast<gcSurface>(mSpecularTexture)) s->SetWrapMode(0, 0);
    }
    if (!masks || !video) return;
    const int tiles = count < kTiles ? count : kTiles;
    for (int i = 0; i < tiles; ++i) {
        if (!masks[i] || !masks[i][0]) continue;
        SURFACE_CONTEXT context;
        context.conversion = 3;
        KedoSurface* mask = video->UseSurface(masks[i], context);
        if (gcSurface* s = KedoCast<gcSurface>(mask)) s->SetWrapMode(1, 1);
        ReleaseSurface(mSpecularMasks[i]);
        mSpecularMasks[i] = mask;
    }
}
