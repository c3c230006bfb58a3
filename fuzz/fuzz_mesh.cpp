// The mesh reader over arbitrary bytes: chunks of any size and count, nested anyhow, must be read
// or rejected without reading or writing outside the file, the scratch block or the arrays handed
// on. Everything a loaded tree holds is then walked and read back through the headless device.
#include <cstddef>
#include <cstdint>

#include "engine/core/KedoFile.h"
#include "engine/core/KedoStartup.h"
#include "engine/render/EngineSteps.h"
#include "engine/render/NullVideo.h"
#include "engine/render/T4ObjectContext.h"
#include "engine/scene/mesh/MSH.h"
#include "engine/scene/mesh/ObjectBuildUtils.h"
#include "engine/scene/objects/KedoGeometry.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/objects/KedoSegment.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "host/os/OS.h"

namespace {

// Sums every word of every stream and index so that the sanitizers see each one read.
uint32_t Touch(KedoSegment& segment) {
    uint32_t sum = uint32_t(segment.GetFaceCount()) + uint32_t(segment.GetVertexCount());
    if (const KedoVertexRecord* record = segment.AppLock()) {
        for (const KedoStridedArray& s : record->streams) {
            const auto* words = static_cast<const uint32_t*>(s.data);
            for (int i = 0; words && i < s.count * s.stride; ++i) sum += words[i];
        }
        segment.AppUnlock();
    }
    if (const KedoMaterial* m = segment.GetMaterial()) sum += m->GetAttributes();
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static NullVideo* video = [] {
        RegisterEngineSteps();
        KedoStartup::InitEngine();
        return new (false) NullVideo();
    }();
    static T4ObjectContext context(video, nullptr);

    KedoFile file(nullptr, "rb");
    if (!file.LoadBytesForTests(data, int32_t(size))) return 0;
    KedoObject* root = MSH::Load(file, "fuzz.msh", &context);
    if (!root) return 0;
    context.OnFileLoaded(root);
    ObjectBuildUtils::InitMesh(root);
    uint32_t sum = 0;
    for (KedoBaseNode* node = root->GetFirst(); node; node = node == root ? nullptr : node->GetNext()) {
        const KedoGeometry* g = static_cast<KedoObject*>(node)->GetGeometry();
        const KedoSegmentList* segments = g ? g->GetSegments() : nullptr;
        for (auto* s = segments ? segments->GetFirst() : nullptr; s; s = s->GetNext())
            sum += Touch(*s->GetValue());
    }
    root->Release();
    static volatile uint32_t sink;
    sink = sink + sum;
    return 0;
}
