// The prop generator: covers the ground around the camera with grass and small props without
// storing any. Which layers grow where comes from the terrain's foliage map, what each looks like
// from the terrain's ".prp" file, and where each stands from a fixed random table whose read
// position restarts for every cell filled, so a patch of ground looks the same whenever the camera
// returns. A pool of cluster objects follows a wedge of 128 m cells in front of the camera, and up
// to 15 collision proxies sit on the props with collision nearest the camera.
#pragma once

#include "engine/core/KedoList.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoVector.h"

class FScope;
class PropCluster;
class PropCollisionObject;
class PropLayer;
class PropObject;
class Terrain;

class PropGenerator {
public:
    static constexpr int kLayers = 4;
    static constexpr int kLayerMapWidth = 512;
    static constexpr float kLayerCellWidth = 16.0f;
    static constexpr int kClusterMapWidth = 64;
    static constexpr float kClusterCellWidth = 128.0f;
    static constexpr int kMaxClusters = 254;
    static constexpr int kCollisionObjects = 15;
    static constexpr int kNameBytes = 64;
    // Cluster-map bindings: no cluster yet, and nothing grows (never bound).
    static constexpr unsigned char kUnbound = 0;
    static constexpr unsigned char kBarren = 255;

    // (Re)starts for a terrain: the cluster map from its foliage map, the layers from the ".prp"
    // file named after it, and the clusters.
    static void Setup(Terrain* terrain, unsigned char* foliage, const char* name);
    static void Destroy();
    // Once per scene render: binds the cells of the wedge in front of the current camera.
    static void Update();
    // The same for a given camera placement (rows: right, up, front, position).
    static void UpdateView(const KedoMatrix& camera);
    static void ProcessCommand(unsigned int crc);
    static void LoadLayerModels(FScope* scope);
    static void AddObjectsFromClusterIndex(int cell, int layer, KedoVisList<PropObject*>& list);
    static float GetLayerMaxDist(int layer);
    static void GetYAndNormal(float x, float z, float& y, KedoVector3& normal);
    static float GetRand();
    static void CreateClusterObjects();
    static void UpdateCollisionObjects(const KedoMatrix& camera);

    // What the tests and the benchmarks look at.
    static int GetClusterCount();
    static PropCluster* GetCluster(int i);
    static unsigned char GetLayerMask(int cell);
    static unsigned char GetBinding(int cell);
    static PropLayer& GetLayer(int layer);
    static const char* GetFileName();
    static int& Seed();
    static float RandValue(int i);
    static int ActiveCollisionObjects();
    static PropCollisionObject* GetCollisionObject(int i);
    // The cluster cell of a point, or -1 outside the map.
    static int ClusterCellOf(float x, float z);

private:
    static void UnbindAll();
    static void ReadPropFile(const char* name);
};
