// The collision block reader over arbitrary bytes: a block must be read or refused without reading or
// writing outside the file or the arrays it makes. What a loaded tree holds is then walked by box and
// by segment, so that every leaf and every vertex it names is touched.
#include <cstddef>
#include <cstdint>

#include "engine/core/KedoFile.h"
#include "engine/core/KedoStartup.h"
#include "engine/scene/collision/KedoAABB.h"

namespace {

// Reads every index and every vertex each polygon names.
KedoIntersectStatus Touch(void* context, const int* indices, int count, const float* vertices, int stride) {
    auto* sum = static_cast<float*>(context);
    for (int i = 0; i < count; ++i) *sum += vertices[indices[i] * (stride / 4)];
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        KedoStartup::RegisterStep(KedoStartup::kCollision, InternalAABB::Startup);
        KedoStartup::InitEngine();
        return true;
    }();
    (void)started;

    KedoFile file(nullptr, "rb");
    if (!file.LoadBytesForTests(data, int32_t(size))) return 0;
    KedoAABB soup;
    if (!soup.Load___(file)) return 0;
    float sum = 0.0f;
    const KedoVector3 scale = soup.GetScale();
    const KedoVector3 far(scale.x * 200.0f, scale.y * 200.0f, scale.z * 200.0f);
    soup.ForAllSectors(far * -1.0f, far, Touch, &sum);
    soup.ForAllSectorsRayHit(far * -1.0f, far, Touch, &sum);
    KedoVector3 normal;
    soup.RayHit(KedoVector3(-far.x, far.y, 0.0f), KedoVector3(far.x, -far.y, 0.0f), normal);
    soup.CalcNodeCount();
    static volatile float sink;
    sink = sink + sum;
    return 0;
}
