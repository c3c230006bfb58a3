// The skeleton reader over arbitrary bytes: chunks of any length and effector counts of any size
// must be read or rejected without reading outside the file. A loaded skeleton is then bound to a
// small tree whose node names are those of its first effectors, so that every kind and binding
// rule is solved, copied into a multi-channel skeleton and mixed.
#include <cstddef>
#include <cstdint>

#include "engine/core/KedoFile.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/skeleton/KedoMultiChannelSkeleton.h"
#include "engine/scene/skeleton/KedoSkeleton.h"
#include "fuzz/FuzzDisc.h"

namespace {

// A node named by a CRC as it stands in the file (the text behind it is unknown).
class CrcNode : public KedoObject {
public:
    explicit CrcNode(unsigned int crc) { mNameCRC = crc; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdisc::DropReports();
    fuzzdisc::StartEngine();

    KedoFile file(nullptr, "rb");
    if (!file.LoadBytesForTests(data, int32_t(size))) return 0;
    KedoSkeleton* skeleton = new (false) KedoSkeleton(file, "fuzz.skl");

    // A chain named after the first effectors, each node under the one before: link effectors find
    // parents, except on the root.
    const int named = skeleton->GetEffectorCount() < 8 ? skeleton->GetEffectorCount() : 8;
    KedoObject* root = new (false) CrcNode(named > 0 ? skeleton->GetEffector(0).nameCRC : 0);
    KedoObject* parent = root;
    for (int i = 1; i < named; ++i) {
        KedoObject* node = new (false) CrcNode(skeleton->GetEffector(i).nameCRC);
        node->Attach(parent);
        node->Release();
        parent = node;
    }
    skeleton->AttachObject(root);
    KedoEffectorChannel& primary = skeleton->GetPrimaryChannel();
    for (int p = 0; p < primary.GetPoseCount(); ++p) primary.GetPose(p).position = {0.5f, float(p), 0.25f};
    skeleton->SolvePose();

    KedoMultiChannelSkeleton* mixed = new (false) KedoMultiChannelSkeleton(*skeleton);
    mixed->OpenChannel(1);
    mixed->OpenChannel(2);
    mixed->MixChannels();
    mixed->SolvePose();
    mixed->Release();
    skeleton->Release();
    root->Release();
    return 0;
}
