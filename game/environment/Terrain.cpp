#include "game/environment/Terrain.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "engine/core/KedoTime.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/KedoTextureOverlay.h"
#include "engine/scene/objects/KedoTransform.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "game/environment/TerrainCollision.h"
#include "game/environment/WorldGrid.h"
#include "game/objects/GameObjectClass.h"
#include "game/objects/GameObjectDescriptor.h"

KEDO_TYPE_DEFINE(Terrain);

namespace {

// Index of grid cell (x, z) in the 1024 x 1024 zone grids: the offset and masks are fixed, whatever
// the loaded world size.
unsigned ZoneIndex(int x, int z) {
    return ((unsigned(x + 512) & 1023u) << 10) | (unsigned(z + 512) & 1023u);
}

// floor(v) as an integer, without the library call the floor function costs without SSE4.1.
// Beyond 2^24 cells (far outside the largest world, where every cell reads the edge heights) the
// result saturates, and a value that is no number counts as 0: a grid file can make a metre
// almost any number of cells, and the conversion must never leave the integers' range.
int FloorInt(float v) {
    constexpr float kLimit = 16777216.0f;
    if (!(v > -kLimit)) return v != v ? 0 : -(1 << 24);
    if (v >= kLimit) return 1 << 24;
    const int i = int(v);
    return float(i) > v ? i - 1 : i;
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
    body->Release();
    Init(desc);
    SetNameCRC(desc.classFileCrc);
    mWater[0].height = -3.4028235e38f;
    auto* shape = new (true) TerrainCollision(this);
    AttachCollision(shape);
    shape->Release();
    SetExtents(0, 0, 0, 0);
}

Terrain::~Terrain() {
    for (WaterInfo& w : mWater) {
        if (w.texture) w.texture->Release();
        w.texture = nullptr;
    }
    ReleaseZones();
}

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
    const unsigned shift = 6 - 2 * (index & 3) + unsigned(layer);
    return ((mNoGoZones[index >> 2] >> shift) & 1) != 0;
}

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
    return ((mGoZones[index >> 3] >> (7 - (index & 7))) & 1) != 0;
}

void Terrain::SetGoZones(int x, int z, unsigned char on) {
    if (!mGoZones) return;
    const unsigned index = ZoneIndex(x, z);
    const uint8_t mask = uint8_t(0x80u >> (index & 7));
    if (on) {
        mGoZones[index >> 3] |= mask;
        SetNoGoZones(x, z, 1, 0);
    } else {
        mGoZones[index >> 3] &= uint8_t(~mask);
    }
}

bool Terrain::GetHeightAndNormal(float x, float z, float& height, KedoVector3& normal) const {
    const float gx = x * GRIDS_PER_METER, gz = z * GRIDS_PER_METER;
    const int ix = FloorInt(gx), iz = FloorInt(gz);
    const float fx = gx - float(ix), fz = gz - float(iz);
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
    const float inv = 1.0f / std::sqrt(nx * nx + 1.0f + nz * nz);
    normal = KedoVector3(nx * inv, inv, nz * inv);
    height = HEIGHT_GRANULARITY * float(h00) - METERS_PER_GRID * (fx * nx + fz * nz);
    return true;
}

void Terrain::SetExtents(int minX, int minZ, int maxX, int maxZ) {
    const int mask = 2 * WORLD_SIZE - 1;
    // The maxima round up to whole clusters.
    mClusterExtents[0] = ((minX + WORLD_OFFSET) & mask) >> 2;
    mClusterExtents[1] = ((maxX + WORLD_OFFSET + 3) & mask) >> 2;
    mClusterExtents[2] = ((minZ + WORLD_OFFSET) & mask) >> 2;
    mClusterExtents[3] = ((maxZ + WORLD_OFFSET + 3) & mask) >> 2;
    for (int i = 0; i < 4; ++i) {
        mGridExtents[i] = mClusterExtents[i] * 4 - WORLD_OFFSET;
        mMeterExtents[i] = float(mGridExtents[i]) * METERS_PER_GRID;
    }
    SetPosition(KedoVector3((mMeterExtents[0] + mMeterExtents[1]) * 0.5f, 0.0f,
                            (mMeterExtents[2] + mMeterExtents[3]) * 0.5f));
    SetDimensions(KedoVector4((mMeterExtents[1] - mMeterExtents[0]) * 0.5f, 32767.0f * HEIGHT_GRANULARITY,
                              (mMeterExtents[3] - mMeterExtents[2]) * 0.5f, 0.0f));
}

void Terrain::Render(KedoCamera* camera, const KedoMatrix& world, unsigned int) const {
    if (!camera) return;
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
        RenderMeshSolid(camera, x0, z0, x1, z1);
        RenderWaterSolid(camera, x0, z0, x1, z1);
    } else {
        RenderMeshWire(camera, x0, z0, x1, z1);
        RenderWaterWire(camera, x0, z0, x1, z1);
    }
}

void Terrain::RenderWaterSolid(KedoCamera* camera, int x0, int z0, int x1, int z1) const {
    const float time = KedoTime::GetTime();
    for (int slot = 1; slot < kWaterSlots; ++slot) {
        const WaterInfo& w = mWater[slot];
        // Texture coordinates follow the world position: the slot's repeats per cluster, scrolled
        // by its speed over game time.
        mWaterMatrix = KedoMatrix();
        mWaterMatrix(0, 0) = w.scaleU * CLUSTERS_PER_METER;
        mWaterMatrix(2, 1) = w.scaleV * CLUSTERS_PER_METER;
        mWaterMatrix(3, 0) = w.offsetU + w.speedU * time;
        mWaterMatrix(3, 1) = w.offsetV + w.speedV * time;
        const KedoColor colour = SlotColour(w);
        bool statesSet = false;
        for (int x = x0; x < x1; x += 4) {
            for (int z = z0; z < z1; z += 4) {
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

// A ray in grid units with what every cell test of one walk shares: the height step in grid units
// and its inverse, the parameter limit and the start tolerance. The world's scale globals are read
// once here rather than again after every height read.
struct GridRay {
    KedoVector3 P, D;
    float s, k, dk, limit, tolerance;

    GridRay(const KedoVector3& start, const KedoVector3& direction, const float* t)
        : P(start), D(direction), s(HEIGHT_GRANULARITY * GRIDS_PER_METER), k(1.0f / s), dk(D.y * k),
          limit(t ? *t : HUGE_VALF), tolerance(-0.01f * METERS_PER_GRID) {}
};

// Tests the two triangles of cell (x, z) with corner heights h00 (x, z), h10 (x + 1, z), h01
// (x, z + 1) and h11 (x + 1, z + 1).
[[gnu::always_inline]] inline bool CellHit(const GridRay& r, int x, int z, int h00, int h10, int h01, int h11,
                                           float* t, KedoVector3* normal) {
    const float u0 = r.P.x - float(x), w0 = r.P.z - float(z);
    // Both faces hold corner (x, z): the start's height above it in the faces' measure is shared.
    const float above = (r.P.y - float(h00) * r.s) * r.k;

    // One triangle: its normal n in height steps, and whether a hit at local (u, w) is inside it.
    auto face = [&](float nX, float nZ, bool first) {
        const float d = r.D.x * nX + r.dk + r.D.z * nZ;
        if (d >= 0.0f) return false; // along or away from the face: only faces met from above count
        const float dist = u0 * nX + above + w0 * nZ;
        // A start below the face by up to a hundredth of a cell in the face's measure still counts.
        if (dist < r.tolerance) return false;
        const float th = dist / -d;
        if (th >= r.limit) return false;
        const float u = u0 + th * r.D.x, w = w0 + th * r.D.z;
        const bool inside = first ? (w <= u && w >= 0.0f && u <= 1.0f) : (u <= w && u >= 0.0f && w <= 1.0f);
        if (!inside) return false;
        if (t) *t = th;
        if (normal) {
            const float inv = 1.0f / std::sqrt(nX * nX + r.k * r.k + nZ * nZ);
            *normal = KedoVector3(nX * inv, r.k * inv, nZ * inv);
        }
        return true;
    };
    if (face(float(h00 - h10), float(h10 - h11), true)) return true;
    return face(float(h01 - h11), float(h00 - h01), false);
}

// The cell walk of GetIntersection, reading corner heights through `height` (int(int x, int z)).
template <class Height>
[[gnu::always_inline]] inline bool Intersect(const Height& height, const KedoVector3& start,
                                             const KedoVector3& direction, float* t, KedoVector3* normal) {
    const KedoVector3 P(start.x * GRIDS_PER_METER, start.y * GRIDS_PER_METER, start.z * GRIDS_PER_METER);
    const KedoVector3 D(direction.x * GRIDS_PER_METER, direction.y * GRIDS_PER_METER,
                        direction.z * GRIDS_PER_METER);
    int x = FloorInt(P.x), z = FloorInt(P.z);
    const int xEnd = FloorInt(P.x + *t * D.x), zEnd = FloorInt(P.z + *t * D.z);
    int nx = xEnd - x, nz = zEnd - z;
    int stepX = 1, stepZ = 1;
    float ex = (P.x - 0.5f) - float(x), ez = (P.z - 0.5f) - float(z);
    float ax = D.x, az = D.z;
    if (D.x < 0.0f) {
        ex = -ex;
        nx = -nx;
        ax = -D.x;
        stepX = -1;
    }
    if (D.z < 0.0f) {
        ez = -ez;
        nz = -nz;
        az = -D.z;
        stepZ = -1;
    }
    const GridRay ray(P, D, t);
    // The corner heights of the cell under test. Neighbouring cells share an edge: a step keeps the
    // two corners on it and reads only the two across. The steps are forced inline: called, they
    // would keep the walk's state in memory and build their closures on every call of the walk.
    int h00 = height(x, z), h10 = height(x + 1, z);
    int h01 = height(x, z + 1), h11 = height(x + 1, z + 1);
    auto moveX = [&]() __attribute__((always_inline)) {
        x += stepX;
        if (stepX > 0) {
            h00 = h10;
            h01 = h11;
            h10 = height(x + 1, z);
            h11 = height(x + 1, z + 1);
        } else {
            h10 = h00;
            h11 = h01;
            h00 = height(x, z);
            h01 = height(x, z + 1);
        }
    };
    auto moveZ = [&]() __attribute__((always_inline)) {
        z += stepZ;
        if (stepZ > 0) {
            h00 = h01;
            h10 = h11;
            h01 = height(x, z + 1);
            h11 = height(x + 1, z + 1);
        } else {
            h01 = h00;
            h11 = h10;
            h00 = height(x, z);
            h10 = height(x + 1, z);
        }
    };
    // A line walk over the cells: the error term says when the segment crosses into the next row
    // across the minor axis; that cell is tested before the walk moves on along the major axis, so
    // both cells at a crossing are tested in the order the segment meets them. Each major axis has
    // one loop with a single cell test, a crossing's cell being tested on the next pass: most walks
    // test a cell or two, and the walk's code is fetched afresh far more often than it loops.
    auto walk = [&](auto major) __attribute__((always_inline)) {
        constexpr bool xMajor = decltype(major)::value;
        const int n = xMajor ? nx : nz;
        const float aMajor = xMajor ? ax : az, aMinor = xMajor ? az : ax;
        float e = xMajor ? (0.5f - ex) * az - (0.5f - ez) * ax : (0.5f - ez) * ax - (0.5f - ex) * az;
        if (n < 0) return false;
        int i = 0;
        bool crossed = false; // the move across for major step i has been made
        for (;;) {
            if (CellHit(ray, x, z, h00, h10, h01, h11, t, normal)) return true;
            if (!crossed && e > 0.0f) {
                e -= aMajor;
                crossed = true;
                if (xMajor)
                    moveZ();
                else
                    moveX();
                continue;
            }
            if (i == n) return false;
            ++i;
            crossed = false;
            if (xMajor)
                moveX();
            else
                moveZ();
            e += aMinor;
        }
    };
    if (ax > az) return walk(std::true_type());
    return walk(std::false_type());
}

// The walk through the terrain's own height calls, for a terrain without a height table: kept out
// of the table walk's way.
[[gnu::noinline, gnu::cold]] bool IntersectThroughCalls(const Terrain& terrain, const KedoVector3& start,
                                                        const KedoVector3& direction, float* t,
                                                        KedoVector3* normal) {
    return Intersect([&terrain](int x, int z) { return terrain.GetTerY(x, z); }, start, direction, t, normal);
}

} // namespace

bool Terrain::GetIntersection(const KedoVector3& start, const KedoVector3& direction, float* t,
                              KedoVector3* normal) const {
    if (mHeightTable.rows) return Intersect(mHeightTable.GetReader(), start, direction, t, normal);
    return IntersectThroughCalls(*this, start, direction, t, normal);
}

bool Terrain::PointGridIntersection(int x, int z, const KedoVector3& P, const KedoVector3& D, float* t,
                                    KedoVector3* normal) const {
    const int h00 = GetTerY(x, z), h10 = GetTerY(x + 1, z);
    const int h01 = GetTerY(x, z + 1), h11 = GetTerY(x + 1, z + 1);
    return CellHit(GridRay(P, D, t), x, z, h00, h10, h01, h11, t, normal);
}
