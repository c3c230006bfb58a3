// The world grid: the process-wide constants that turn world positions into terrain cells. Every
// loaded terrain overwrites them from its file; the AI grid, the map radar, decals, the sky and the
// props read them.
#pragma once

extern int WORLD_SIZE;               // grid side in cells
extern int WORLD_OFFSET;             // WORLD_SIZE / 2: grid coordinate + offset = array index
extern int WORLD_CLUSTERS;           // WORLD_SIZE / 4
extern float METERS_PER_GRID;        // metres per cell edge
extern float GRIDS_PER_METER;        // 1 / METERS_PER_GRID
extern float HEIGHT_GRANULARITY;     // metres per height step
extern float REV_HEIGHT_GRANULARITY; // 1 / HEIGHT_GRANULARITY
extern float GRIDS_PER_HEIGHT;       // GRIDS_PER_METER * HEIGHT_GRANULARITY
extern float METERS_PER_CLUSTER;     // 4 * METERS_PER_GRID
extern float CLUSTERS_PER_METER;     // 1 / METERS_PER_CLUSTER

// Sets every constant from a world size, a cell size and a height step, the derived ones included.
void SetWorldGrid(int worldSize, float metersPerGrid, float heightGranularity);
// Back to the defaults: 1024 cells of 8 m, height steps of 0.1 m.
void ResetWorldGrid();
