// The world's ground as a game object: grid arithmetic, height and normal queries, the ray walk
// over the height grid, the world's extents, the go and no-go zone grids and the water slots.
// Terrain itself is flat and empty (every cell hidden, the default height everywhere); the game
// terrain overrides the data operations with what its terrain file holds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/KedoColor.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoVector.h"
#include "engine/render/KedoTerrain.h"
#include "game/environment/WorldGrid.h"
#include "game/objects/model/GameObject.h"

class KedoCamera;
class KedoSurface;
struct GameObjectDescriptor;

class Terrain : public GameObject {
public:
    KEDO_TYPE(Terrain, GameObject)

    // One water slot: a surface at a height, textured and scrolled.
    struct WaterInfo {
        float height = 0.0f;
        float offsetU = 0.0f, offsetV = 0.0f;
        float speedU = 0.0f, speedV = 0.0f; // texture scroll per second of game time
        float scaleU = 0.0f, scaleV = 0.0f; // texture repeats per cluster
        uint8_t colour[4] = {};             // copied, in this order, as the quads' vertex colour
        KedoSurface* texture = nullptr;     // counted; released with the terrain
    };

    static constexpr int kWaterSlots = 16;
    // Both zone grids cover 1024 x 1024 cells whatever the world size.
    static constexpr std::size_t kNoGoBytes = 262144; // 2 bits a cell
    static constexpr std::size_t kGoBytes = 131072;   // 1 bit a cell

    // Named after the record's class-file name (the game terrain loads its file by that name);
    // extents empty at the origin.
    explicit Terrain(const GameObjectDescriptor& desc);
    ~Terrain() override;
    Terrain(const Terrain&) = delete;
    Terrain& operator=(const Terrain&) = delete;

    const char* GetTypeName() const override { return "<Unknown>"; }
    // Draws the part of the terrain inside the camera's box.
    void Render(KedoCamera* camera, const KedoMatrix& world, unsigned int flags) const override;
    bool IsProcedural() const override { return true; }

    // Data and drawing operations; grid coordinates are centred on the world origin.
    virtual void RenderMeshSolid(KedoCamera*, int, int, int, int) const {}
    virtual void RenderMeshWire(KedoCamera*, int, int, int, int) const {}
    virtual void RenderWaterSolid(KedoCamera* camera, int x0, int z0, int x1, int z1) const;
    virtual void RenderWaterWire(KedoCamera* camera, int x0, int z0, int x1, int z1) const;
    virtual void SetEnvMapInfo(bool, int, KedoTerrainEnvMapCallback) {}
    virtual void SetSpecularInfo(bool, const char*, int, char**) {}
    virtual void EnableDetail(bool) {}
    virtual int GetTerY(int, int) const { return mDefaultHeight; }
    virtual void SetTerY(int, int, int) {}
    virtual KedoColor GetColor(int, int) const { return mDefaultColor; }
    virtual KedoColor GetColor(const KedoVector3&) const { return KedoColor(0, 0, 0, 255); }
    virtual void SetColor(int, int, KedoColor) {}
    virtual int GetWater(int, int) const { return 0; }
    virtual void SetWater(int, int, int) {}
    virtual int GetHidden(int, int) const { return 1; }
    virtual void SetHidden(int, int, int) {}
    virtual int GetFoliage(int, int, int) const { return 0; }
    virtual void SetFoliage(int, int, int, unsigned char) {}
    virtual void GetClusterHeight(int, int, int& low, int& high) const { low = high = mDefaultHeight; }
    virtual void FlushCache() {}
    virtual bool LoadMesh(const char*) { return true; }
    virtual bool DefaultMesh() { return true; }
    virtual bool SaveMesh(const char*) { return true; }
    virtual void SaveMap(const char*) {}
    // Frees both zone grids; the zone accessors then answer false and change nothing.
    virtual void ReleaseZones();
    // Layer 0 or 1 reads that bit; any other layer answers false.
    virtual bool GetNoGoZones(int x, int z, int layer) const;
    // Layer 0, 1 or 2 (both bits); setting layer 1 or 2 clears the cell's go bit.
    virtual void SetNoGoZones(int x, int z, int layer, unsigned char on);
    virtual bool GetGoZones(int x, int z) const;
    // Setting the go bit clears the cell's layer-1 no-go bit.
    virtual void SetGoZones(int x, int z, unsigned char on);

    // The ground's height and unit normal under (x, z) in metres; always true.
    bool GetHeightAndNormal(float x, float z, float& height, KedoVector3& normal) const;
    // Extents in grid coordinates, widened to whole clusters; also places the object at their
    // centre and sizes it to them.
    void SetExtents(int minX, int minZ, int maxX, int maxZ);
    // Walks the cells under start + s * direction for s in [0, *t) from the start; on the first hit
    // writes its parameter to *t and its unit normal to *normal (when given).
    bool GetIntersection(const KedoVector3& start, const KedoVector3& direction, float* t,
                         KedoVector3* normal) const;
    // Tests the two triangles of cell (x, z); start and direction in grid units. Either pointer may
    // be null.
    bool PointGridIntersection(int x, int z, const KedoVector3& start, const KedoVector3& direction, float* t,
                               KedoVector3* normal) const;

    // Hands the terrain its zone grids (kNoGoBytes and kGoBytes, made with new[]); it frees them.
    void AttachZones(uint8_t* noGo, uint8_t* go);
    bool HasZones() const { return mNoGoZones || mGoZones; }

    int GetDefaultHeight() const { return mDefaultHeight; }
    KedoColor GetDefaultColor() const { return mDefaultColor; }
    const WaterInfo& GetWaterInfo(int slot) const { return mWater[slot]; }
    // Extents as min x, max x, min z, max z: clusters (array-indexed), grid (centred), metres.
    const int* GetClusterExtents() const { return mClusterExtents; }
    const int* GetGridExtents() const { return mGridExtents; }
    const float* GetMeterExtents() const { return mMeterExtents; }
    int GetWireFrame() const { return mWireFrame; }
    void SetWireFrame(int on) { mWireFrame = on; }

    // Heights stored as rows of 16-bit steps over the square [low, high] x [low, high] of array
    // indices (grid coordinate + WORLD_OFFSET, wrapped to the world size); vertices outside it read
    // its edge. A terrain whose GetTerY reads such a table (and that GetTerY cannot be overridden)
    // hands it over, so that the height queries and the ray walk read a cell's corners straight from
    // it instead of with a call per corner.
    struct HeightTable {
        int16_t* const* rows = nullptr; // null: heights come from GetTerY
        int low = 0, high = -1;
        // The highest height of each square of kBlock x kBlock indices of the table, from [low, low]
        // on, row by row with blocksPerSide to a row; null when none are kept.
        const int16_t* blockHighs = nullptr;
        int blocksPerSide = 0;
        static constexpr unsigned kBlockShift = 2;
        static constexpr int kBlock = 1 << kBlockShift;

        // Works out the block heights of the table's rows into `store` and points the table at them.
        void KeepBlockHighs(std::vector<int16_t>& store);

        // Reads the table as GetTerY does, with the world grid of the moment it was made.
        struct Reader {
            int16_t* const* rows;
            unsigned mask, low, high;
            int offset;
            // The last index whose successor is the next row or column of the table: neither clamped
            // nor wrapped.
            unsigned last;
            const int16_t* blockHighs;
            unsigned blocksPerSide;

            // An array index clamped onto the table: vertices outside it read its edge.
            unsigned Clamp(unsigned i) const { return i < low ? low : i > high ? high : i; }
            int operator()(int x, int z) const {
                const unsigned ix = Clamp(unsigned(x + offset) & mask);
                const unsigned iz = Clamp(unsigned(z + offset) & mask);
                return rows[iz - low][ix - low];
            }
            // The four corners of cell (x, z), as four reads would give them. A cell inside the
            // table, with neither index wrapping, reads its two rows straight.
            void Corners(int x, int z, int& h00, int& h10, int& h01, int& h11) const {
                const unsigned ix = unsigned(x + offset) & mask;
                const unsigned iz = unsigned(z + offset) & mask;
                if ((ix >= low) & (ix < last) & (iz >= low) & (iz < last)) {
                    const int16_t* near = rows[iz - low] + (ix - low);
                    const int16_t* far = rows[iz + 1 - low] + (ix - low);
                    h00 = near[0];
                    h10 = near[1];
                    h01 = far[0];
                    h11 = far[1];
                    return;
                }
                h00 = (*this)(x, z);
                h10 = (*this)(x + 1, z);
                h01 = (*this)(x, z + 1);
                h11 = (*this)(x + 1, z + 1);
            }
            // A height no vertex (x, z) of [x0, x1] x [z0, z1] (x0 <= x1, z0 <= z1) reads above. False
            // when the table keeps no block heights, when the square wraps round the world, or when it
            // spreads over more than two blocks a side: a ray walk over so many cells is seldom clear.
            bool Highest(int x0, int z0, int x1, int z1, int& highest) const {
                if (!blockHighs) return false;
                const int ix0 = x0 + offset, ix1 = x1 + offset, iz0 = z0 + offset, iz1 = z1 + offset;
                if ((ix0 < 0) | (iz0 < 0) | (unsigned(ix1) > mask) | (unsigned(iz1) > mask)) return false;
                // The reads clamp each index onto the table, which keeps their order: the blocks
                // between the clamped ends hold every vertex read.
                auto block = [this](int i) { return (Clamp(unsigned(i)) - low) >> kBlockShift; };
                const unsigned bx0 = block(ix0), bx1 = block(ix1), bz0 = block(iz0), bz1 = block(iz1);
                if ((bx1 - bx0 > 1) | (bz1 - bz0 > 1)) return false;
                const int16_t* near = blockHighs + bz0 * blocksPerSide;
                const int16_t* far = blockHighs + bz1 * blocksPerSide;
                highest = std::max(std::max(near[bx0], near[bx1]), std::max(far[bx0], far[bx1]));
                return true;
            }
        };
        Reader GetReader() const {
            const unsigned mask = unsigned(WORLD_SIZE - 1);
            const unsigned last = std::min(unsigned(high), mask);
            return {rows,         mask, unsigned(low), unsigned(high),
                    WORLD_OFFSET, last, blockHighs,    unsigned(blocksPerSide)};
        }
    };
    const HeightTable& GetHeightTable() const { return mHeightTable; }
    // Whether GetHidden answers 0 for every cell. A terrain whose GetHidden always does (and cannot
    // be overridden) says so once, and the ray walk then does not ask it of the cell it meets.
    bool HidesNone() const { return mHidesNone; }

protected:
    void SetHeightTable(const HeightTable& table) { mHeightTable = table; }
    void SetHidesNone() { mHidesNone = true; }

private:
    HeightTable mHeightTable;
    bool mHidesNone = false;
    int mDefaultHeight = 0;
    KedoColor mDefaultColor{255, 255, 255, 255};
    mutable KedoMatrix mWaterMatrix; // the water texture's matrix of the slot being drawn
    WaterInfo mWater[kWaterSlots];
    int mWireFrame = 0;
    int mClusterExtents[4] = {};
    int mGridExtents[4] = {};
    float mMeterExtents[4] = {};
    uint8_t* mNoGoZones = nullptr;
    uint8_t* mGoZones = nullptr;
};
