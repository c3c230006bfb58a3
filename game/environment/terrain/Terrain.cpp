/*
 * Answers height, normal and ray queries on a height grid, keeps go and no-go bits for its cells,
 * and draws water over the ground. Queries read the height table when it has rows and fall back to
 * GetTerY otherwise. Positions in metres are scaled by the shared world grid constants, so those
 * must be set before SetExtents derives the cluster, grid and metre extents from them. Render cuts
 * the camera's box to those extents and hands the same cluster-aligned range to the mesh and water
 * passes.
 */
#include "game/environment/terrain/Terrain.h"

#include <cmath>
#include <cstring>

#include "engine/core/KedoTime.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/KedoTextureOverlay.h"
#include "engine/scene/objects/KedoTransform.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "game/environment/WorldGrid.h"
#include "game/environment/terrain/TerrainCollision.h"
#include "game/environment/terrain/TerrainWalk.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/GameObjectDescriptor.h"

KEDO_TYPE_DEFINE(Terrain);

namespace {

// Index of grid cell (x, z) in the 1024 x 1024 zone grids: the offset and masks are fixed, whatever
// the loaded world size.
unsigned ZoneIndex(int x, int z) {
    // x fills the high ten bits and z the low ten, so neighbours in z share a byte. Cell (0, 0)
    // gives 512 * 1024 + 512 = 524800, and x = -513 wraps to 1023.
    return ((unsigned(x + 512) & 1023u) << 10) | (unsigned(z + 512) & 1023u);
}

// Blended, depth-tested, unlit quads in the vertex colour.
KedoRenderState sWaterStates[] = {{1, 1}, {16, 1}, {10, 5}, {11, 6}, {17, 0}, {38, 0}, {}};

KedoColor SlotColour(const Terrain::WaterInfo& w) {
    return KedoColor(w.colour[0], w.colour[1], w.colour[2], w.colour[3]);
}

} // namespace

Terrain::Terrain(const GameObjectDescriptor& desc) : GameObject(nullptr) {
    // A bare body that rays and queries consider but that never moves.
    auto* body = new (true) KedoTransform(this);
    body->SetFlags(KedoTransform::kCollidable);
    AttachTransform(body);
    // Gives up the reference from creation; the attachment holds the body from here on. The
    // collision shape below follows the same pattern.
    body->Release();
    Init(desc);
    SetNameCRC(desc.classFileCrc);
    // Slot 0 stands for no water, so its surface lies at the lowest float, below any ground.
    mWater[0].height = -3.4028235e38f;
    auto* shape = new (true) TerrainCollision(this);
    AttachCollision(shape);
    shape->Release();
    // With a world offset of 512 all four cluster extents come to 128: an empty area at the origin
    // until real extents are set.
    SetExtents(0, 0, 0, 0);
}

Terrain::~Terrain() {
    for (WaterInfo& w : mWater) {
        if (w.texture) w.texture->Release();
        w.texture = nullptr;
    }
    ReleaseZones();
}

// Takes ownership: both arrays must come from new[] and must not be the ones already attached,
// which are freed first. The fixed 1024 x 1024 grid needs 262144 bytes for no-go (two bits a cell)
// and 131072 for go (one bit a cell). Either may be null, and its queries then answer false.
void Terrain::AttachZones(uint8_t* noGo, uint8_t* go) {
    ReleaseZones();
    mNoGoZones = noGo;
    mGoZones = go;
}

void Terrain::ReleaseZones() {
    delete[] mNoGoZones;
    delete[] mGoZones;
    // Cleared so that a late zone query finds no grid instead of freed memory.
    mNoGoZones = nullptr;
    mGoZones = nullptr;
}

bool Terrain::GetNoGoZones(int x, int z, int layer) const {
    if (!mNoGoZones || layer < 0 || layer > 1) return false;
    const unsigned index = ZoneIndex(x, z);
    // Four cells share a byte, the first in the top two bits, with layer 0 in the lower bit of
    // each pair. For index & 3 = 1 and layer 1 the shift is 6 - 2 + 1 = 5.
    const unsigned shift = 6 - 2 * (index & 3) + unsigned(layer);
    return ((mNoGoZones[index >> 2] >> shift) & 1) != 0;
}

// Here layer 2 means both layers at once, whereas GetNoGoZones accepts only 0 and 1. Other layers
// change nothing.
void Terrain::SetNoGoZones(int x, int z, int layer, unsigned char on) {
    if (!mNoGoZones) return;
    unsigned bits;
    switch (layer) {
    case 0:
        bits = 1;
        break;
    case 1:
        bits = 2;
        break;
    case 2:
        bits = 3;
        break;
    default:
        return;
    }
    const unsigned index = ZoneIndex(x, z);
    // For index & 3 = 1 and both layers this is 3 << 4 = 0x30.
    const uint8_t mask = uint8_t(bits << (6 - 2 * (index & 3)));
    if (on) {
        mNoGoZones[index >> 2] |= mask;
        // A cell is never both a go cell and a layer-1 no-go cell.
        if (layer != 0) SetGoZones(x, z, 0);
    } else {
        mNoGoZones[index >> 2] &= uint8_t(~mask);
    }
}

bool Terrain::GetGoZones(int x, int z) const {
    if (!mGoZones) return false;
    const unsigned index = ZoneIndex(x, z);
    // Eight cells share a byte, the first in the top bit: index & 7 = 2 reads bit 5, the 0x20 that
    // SetGoZones writes.
    return ((mGoZones[index >> 3] >> (7 - (index & 7))) & 1) != 0;
}

void Terrain::SetGoZones(int x, int z, unsigned char on) {
    if (!mGoZones) return;
    const unsigned index = ZoneIndex(x, z);
    const uint8_t mask = uint8_t(0x80u >> (index & 7));
    if (on) {
        mGoZones[index >> 3] |= mask;
        // Drops only the layer-1 bit; a layer-0 bit may stay beside a go bit. The two setters call
        // each other only to clear, and clearing calls nothing back, so the exchange ends after
        // one step.
        SetNoGoZones(x, z, 1, 0);
    } else {
        mGoZones[index >> 3] &= uint8_t(~mask);
    }
}

// Records the highest sample of each square block of the table. The table keeps a bare pointer
// into the store, so the store must outlive it and must not be resized meanwhile. With no rows or
// reversed bounds the pointer stays null and the store empty.
void Terrain::HeightTable::KeepBlockHighs(std::vector<int16_t>& store) {
    blockHighs = nullptr;
    blocksPerSide = 0;
    store.clear();
    if (!rows || high < low) return;
    // Both bounds are inclusive: 497 to 526 gives 30 samples a side. The block count rounds up so
    // that a partial last block has its own entry.
    const int n = high - low + 1;
    const int side = (n + kBlock - 1) >> kBlockShift;
    store.assign(std::size_t(side) * std::size_t(side), INT16_MIN);
    for (int z = 0; z < n; ++z) {
        int16_t* blocks = store.data() + std::size_t(z >> kBlockShift) * std::size_t(side);
        const int16_t* row = rows[z];
        for (int x = 0; x < n; ++x) blocks[x >> kBlockShift] = std::max(blocks[x >> kBlockShift], row[x]);
    }
    // Taken only after assign, which may move the store's memory.
    blockHighs = store.data();
    blocksPerSide = side;
}

bool Terrain::GetHeightAndNormal(float x, float z, float& height, KedoVector3& normal) const {
    // A runaway body far beyond the world reads the height at the grid's saturated edge.
    const float gx = TerrainWalk::ClampToGrid(x * GRIDS_PER_METER);
    const float gz = TerrainWalk::ClampToGrid(z * GRIDS_PER_METER);
    const int ix = TerrainWalk::FloorInt(gx), iz = TerrainWalk::FloorInt(gz);
    const float fx = gx - float(ix), fz = gz - float(iz);
    // Turns a difference in height steps into a slope: 0.5 m steps on 2 m cells give 0.5 * 0.5 =
    // 0.25 per step.
    const float s = HEIGHT_GRANULARITY * GRIDS_PER_METER;
    const HeightTable::Reader table = mHeightTable.GetReader();
    auto corner = [this, &table](int cx, int cz) { return table.rows ? table(cx, cz) : GetTerY(cx, cz); };
    const int h00 = corner(ix, iz);
    const int h11 = corner(ix + 1, iz + 1);
    float nx, nz;
    // Each cell splits along its (0,0)-(1,1) diagonal; the diagonal belongs to the lower-right half.
    if (fx >= fz) {
        const int h10 = corner(ix + 1, iz);
        nx = s * float(h00 - h10);
        nz = s * float(h10 - h11);
    } else {
        const int h01 = corner(ix, iz + 1);
        nx = s * float(h01 - h11);
        nz = s * float(h00 - h01);
    }
    // The plane's normal is (nx, 1, nz) before scaling; nx and nz stay unscaled because the height
    // below needs them as slopes.
    const float inv = 1.0f / std::sqrt(nx * nx + 1.0f + nz * nz);
    normal = KedoVector3(nx * inv, inv, nz * inv);
    // Follows the plane from corner (0,0). With 2 m cells, 0.5 m steps, h00 = 1515, h10 = 1516, fx
    // = 0.5 and fz = 0, nx is -0.25 and the height is 757.5 + 0.25 = 757.75.
    height = HEIGHT_GRANULARITY * float(h00) - METERS_PER_GRID * (fx * nx + fz * nz);
    return true;
}

void Terrain::SetExtents(int minX, int minZ, int maxX, int maxZ) {
    // Twice the world size, so that a maximum on the far edge does not wrap to zero: in a
    // 1024-cell world 512 + 512 + 3 = 1027 stays 1027 and gives cluster 256. The mask needs a
    // world size that is a power of two.
    const int mask = 2 * WORLD_SIZE - 1;
    // The maxima round up to whole clusters.
    mClusterExtents[0] = ((minX + WORLD_OFFSET) & mask) >> 2;
    // Arguments come as both minima, then both maxima, but are stored as min x, max x, min z, max
    // z. With an offset of 512, x from -15 to 15 gives clusters 124 and 132, hence cells -16 to
    // 16.
    mClusterExtents[1] = ((maxX + WORLD_OFFSET + 3) & mask) >> 2;
    mClusterExtents[2] = ((minZ + WORLD_OFFSET) & mask) >> 2;
    mClusterExtents[3] = ((maxZ + WORLD_OFFSET + 3) & mask) >> 2;
    for (int i = 0; i < 4; ++i) {
        mGridExtents[i] = mClusterExtents[i] * 4 - WORLD_OFFSET;
        mMeterExtents[i] = float(mGridExtents[i]) * METERS_PER_GRID;
    }
    SetPosition(KedoVector3((mMeterExtents[0] + mMeterExtents[1]) * 0.5f, 0.0f,
                            (mMeterExtents[2] + mMeterExtents[3]) * 0.5f));
    // Half sizes about the centre set above. 32767 is the largest 16-bit height, so with 0.5 m
    // steps the box reaches 16383.5 m up and down.
    SetDimensions(KedoVector4((mMeterExtents[1] - mMeterExtents[0]) * 0.5f, 32767.0f * HEIGHT_GRANULARITY,
                              (mMeterExtents[3] - mMeterExtents[2]) * 0.5f, 0.0f));
}

void Terrain::Render(KedoCamera* camera, const KedoMatrix& world, unsigned int) const {
    if (!camera) return;
    // A camera box that lies beside the terrain ends with its maximum at or below its minimum
    // after rounding, and the water loops then draw nothing.
    const float minX = std::fmax(camera->GetBoxMin().x, mMeterExtents[0]);
    const float maxX = std::fmin(camera->GetBoxMax().x, mMeterExtents[1]);
    const float minZ = std::fmax(camera->GetBoxMin().z, mMeterExtents[2]);
    const float maxZ = std::fmin(camera->GetBoxMax().z, mMeterExtents[3]);
    // Whole clusters: minima down, maxima up to multiples of 4 cells.
    const int x0 = int(std::floor(minX * GRIDS_PER_METER)) & ~3;
    const int z0 = int(std::floor(minZ * GRIDS_PER_METER)) & ~3;
    const int x1 = (int(std::ceil(maxX * GRIDS_PER_METER)) + 3) & ~3;
    const int z1 = (int(std::ceil(maxZ * GRIDS_PER_METER)) + 3) & ~3;
    const KedoMatrix* matrices = &world;
    camera->SetWorldMatrix(1, &matrices);
    if (mWireFrame == 0) {
        // The ground goes first: water is blended over it and depth-tested against it.
        RenderMeshSolid(camera, x0, z0, x1, z1);
        RenderWaterSolid(camera, x0, z0, x1, z1);
    } else {
        RenderMeshWire(camera, x0, z0, x1, z1);
        RenderWaterWire(camera, x0, z0, x1, z1);
    }
}

void Terrain::RenderWaterSolid(KedoCamera* camera, int x0, int z0, int x1, int z1) const {
    const float time = KedoTime::GetTime();
    // One pass per slot lets all its clusters share one setting of states and texture, made only
    // once a cluster of that slot turns up. Slot 0, no water, is left out.
    for (int slot = 1; slot < kWaterSlots; ++slot) {
        const WaterInfo& w = mWater[slot];
        // Texture coordinates follow the world position: the slot's repeats per cluster, scrolled
        // by its speed over game time.
        mWaterMatrix = KedoMatrix();
        // World x feeds u and world z feeds v, with the offset in the last row. At 8 m per cluster
        // a scale of 1 repeats the texture every 8 m.
        mWaterMatrix(0, 0) = w.scaleU * CLUSTERS_PER_METER;
        mWaterMatrix(2, 1) = w.scaleV * CLUSTERS_PER_METER;
        mWaterMatrix(3, 0) = w.offsetU + w.speedU * time;
        mWaterMatrix(3, 1) = w.offsetV + w.speedV * time;
        const KedoColor colour = SlotColour(w);
        bool statesSet = false;
        for (int x = x0; x < x1; x += 4) {
            for (int z = z0; z < z1; z += 4) {
                // The cell at the cluster's minimum corner decides for all 4 x 4 cells.
                if (GetWater(x, z) != slot) continue;
                if (!statesSet) {
                    camera->SetRenderStates(sWaterStates);
                    camera->SetTextureStages(0, w.texture, nullptr, false);
                    statesSet = true;
                }
                const float ax = float(x) * METERS_PER_GRID, bx = float(x + 4) * METERS_PER_GRID;
                const float az = float(z) * METERS_PER_GRID, bz = float(z + 4) * METERS_PER_GRID;
                KedoRenderDescriptor d(camera);
                d.format = KEDO_FORMAT_DIFFUSE;
                d.renderFlags = 1;
                d.primitive = KedoRenderDescriptor::kTriangleFan;
                d.vertexCount = 4;
                // Vertices may be written only between Lock and Unlock, and the draw follows
                // Unlock. The four corners run round the quad's edge, as a fan needs.
                camera->Lock(d, true);
                d.vertexRecord.PutColouredVertex(0, ax, w.height, az, colour);
                d.vertexRecord.PutColouredVertex(1, bx, w.height, az, colour);
                d.vertexRecord.PutColouredVertex(2, bx, w.height, bz, colour);
                d.vertexRecord.PutColouredVertex(3, ax, w.height, bz, colour);
                camera->Unlock(d);
                camera->Render(d);
            }
        }
    }
}

void Terrain::RenderWaterWire(KedoCamera* camera, int x0, int z0, int x1, int z1) const {
    for (int x = x0; x < x1; x += 4) {
        for (int z = z0; z < z1; z += 4) {
            const int slot = GetWater(x, z);
            // The slot indexes mWater directly here, so values outside the array must be turned
            // away; the solid pass only compares slots.
            if (slot <= 0 || slot >= kWaterSlots) continue;
            const WaterInfo& w = mWater[slot];
            const KedoColor colour = SlotColour(w);
            const KedoVector3 a(float(x) * METERS_PER_GRID, w.height, float(z) * METERS_PER_GRID);
            const KedoVector3 b(float(x + 4) * METERS_PER_GRID, w.height, float(z) * METERS_PER_GRID);
            const KedoVector3 c(float(x + 4) * METERS_PER_GRID, w.height, float(z + 4) * METERS_PER_GRID);
            const KedoVector3 e(float(x) * METERS_PER_GRID, w.height, float(z + 4) * METERS_PER_GRID);
            WorldLine(camera, colour, a, b);
            WorldLine(camera, colour, b, c);
            WorldLine(camera, colour, c, e);
            WorldLine(camera, colour, e, a);
        }
    }
}

namespace {

// The walk through the terrain's own height calls, for a terrain without a height table: kept out
// of the table walk's way.
[[gnu::noinline, gnu::cold]] bool IntersectThroughCalls(const Terrain& terrain, const KedoVector3& start,
                                                        const KedoVector3& direction, float* t,
                                                        KedoVector3* normal) {
    return TerrainWalk::Intersect([&terrain](int x, int z) { return terrain.GetTerY(x, z); }, start,
                                  direction, t, normal);
}

} // namespace

bool Terrain::GetIntersection(const KedoVector3& start, const KedoVector3& direction, float* t,
                              KedoVector3* normal) const {
    // Reading the table directly spares a virtual GetTerY call for each corner the walk visits.
    if (mHeightTable.rows)
        return TerrainWalk::Intersect(mHeightTable.GetReader(), start, direction, t, normal);
    return IntersectThroughCalls(*this, start, direction, t, normal);
}

// Tests the ray against the single cell (x, z) without walking the grid. Heights come through
// GetTerY, so it also works without a height table; CellHit expects the corners in the order h00,
// h10, h01, h11.
bool Terrain::PointGridIntersection(int x, int z, const KedoVector3& P, const KedoVector3& D, float* t,
                                    KedoVector3* normal) const {
    const int h00 = GetTerY(x, z), h10 = GetTerY(x + 1, z);
    const int h01 = GetTerY(x, z + 1), h11 = GetTerY(x + 1, z + 1);
    return TerrainWalk::CellHit(TerrainWalk::GridRay(P, D, t), x, z, h00, h10, h01, h11, t, normal);
}
