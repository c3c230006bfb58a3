/*
 * Holds the shared grid constants and recomputes them as one set. The initial values equal what
 * ResetWorldGrid restores, so readers get a consistent grid before any call.
 */
#include "game/environment/WorldGrid.h"

int WORLD_SIZE = 1024;
int WORLD_OFFSET = 512;
int WORLD_CLUSTERS = 256;
float METERS_PER_GRID = 8.0f;
float GRIDS_PER_METER = 0.125f;
float HEIGHT_GRANULARITY = 0.1f;
float REV_HEIGHT_GRANULARITY = 10.0f;
float GRIDS_PER_HEIGHT = 0.0125f;
float METERS_PER_CLUSTER = 32.0f;
float CLUSTERS_PER_METER = 0.03125f;

void SetWorldGrid(int worldSize, float metersPerGrid, float heightGranularity) {
    HEIGHT_GRANULARITY = heightGranularity;
    METERS_PER_GRID = metersPerGrid;
    REV_HEIGHT_GRANULARITY = 1.0f / HEIGHT_GRANULARITY;
    WORLD_SIZE = worldSize;
    WORLD_OFFSET = WORLD_SIZE >> 1;
    WORLD_CLUSTERS = WORLD_SIZE >> 2;
    // Reciprocals follow the values they divide by, which must not be zero: 8 m cells give 0.125
    // here.
    GRIDS_PER_METER = 1.0f / METERS_PER_GRID;
    METERS_PER_CLUSTER = 4.0f * METERS_PER_GRID;
    GRIDS_PER_HEIGHT = GRIDS_PER_METER * HEIGHT_GRANULARITY;
    CLUSTERS_PER_METER = 1.0f / METERS_PER_CLUSTER;
}

void ResetWorldGrid() {
    SetWorldGrid(1024, 8.0f, 0.1f);
}
