// The ".prp" prop file reader over arbitrary bytes, in the text or the pre-parsed form: the input
// is "fuzz.prp", read by the prop generator started on a flat terrain whose every foliage cell
// grows all four layers; one cluster then fills, draws and drops each layer, and everything is
// destroyed again. Every prop must be back in its pool afterwards.
#include "engine/render/KedoCamera.h"
#include "engine/render/NullVideo.h"
#include "fuzz/FuzzDisc.h"
#include "game/environment/terrain/Terrain.h"
#include "game/environment/terrain/props/PropCluster.h"
#include "game/environment/terrain/props/PropGenerator.h"
#include "game/environment/terrain/props/PropObjectGrass.h"
#include "game/environment/terrain/props/PropObjectMesh.h"
#include "game/objects/model/GameObjectDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Level ground at height 0 everywhere.
class FlatTerrain : public Terrain {
public:
    FlatTerrain() : Terrain(GameObjectDescriptor("fuzz.ter")) {}
    int GetTerY(int, int) const override { return 0; }
    int GetHidden(int, int) const override { return 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdisc::DropReports();
    fuzzdisc::StartEngine();
    static const bool mounted = fuzzdisc::MountFiles({{"fuzz.prp", {}}});
    static NullVideo* video = new (false) NullVideo;
    static KedoCamera* camera = new (false) KedoCamera(640, 480, 1.0f, 1000.0f, 1.5707964f, 1.0f);
    static FlatTerrain* terrain = new (true) FlatTerrain;
    static std::vector<unsigned char> foliage(131072, 0xFF);
    (void)video;
    (void)camera;
    if (!mounted || !fuzzdisc::SetFile("fuzz.prp", data, size)) return 0;
    PropGenerator::Setup(terrain, foliage.data(), "fuzz.ter");
    KedoMatrix eye;
    eye.position = KedoVector4(64.0f, 10.0f, 64.0f, 1.0f);
    PropGenerator::UpdateView(eye);
    if (PropCluster* cluster = PropGenerator::GetCluster(PropGenerator::GetBinding(32 * 64 + 32) - 1)) {
        cluster->RenderAtDepth(nullptr, 10.0f);
        PropGenerator::UpdateView(eye);
        cluster->RenderAtDepth(nullptr, 1.0e6f);
    }
    PropGenerator::Destroy();
    if (PropObjectGrass::FreeCount() != PropObjectGrass::kPoolSize ||
        PropObjectMesh::FreeCount() != PropObjectMesh::kPoolSize)
        __builtin_trap();
    return 0;
}
