// Skeleton files, binding effectors to an object tree, and the solve pass.
//
// Skeleton file (every word little-endian, read with KedoFile's Read32; a tag is four characters in
// file order):
//   8 bytes at 0x0: tag "HEDR", u32 length of the header's contents; the contents are sub-chunks,
//                   each a tag, a u32 length and that many bytes. Tags other than "SKEL" and "SKL2"
//                   are skipped (animation chunks may share the file); nothing after the first
//                   effector chunk is read.
//   "SKEL" / "SKL2" 4 bytes at 0x0: u32 effector count n; then n records of 20 bytes:
//                   u32 name CRC at 0x0, u32 kind at 0x4 (0 free, 1 single link, 2 double link;
//                   any other value reads as free), f32 bend factor at 0x8, f32 upper link length
//                   at 0xC, f32 lower link length at 0x10 (offset z, x, y in that order).
// The tag chooses the binding rule of AttachObject: version 0 for "SKEL", 1 for "SKL2".
//
// Every length and count is checked against the header and the file: a chunk that runs past its
// container, or an effector count that its chunk cannot hold, rejects the file.
#include "engine/scene/skeleton/KedoSkeleton.h"

#include <cstdint>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/scene/objects/KedoObject.h"
#include "host/os/Endian.h"
#include "host/os/OS.h"

KEDO_TYPE_DEFINE(KedoSkeleton);

namespace {

constexpr uint32_t Tag(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}

constexpr int kRecordBytes = 20;

bool ReadWord(const KedoFile& file, uint32_t& value) {
    uint8_t bytes[4];
    if (file.Read32(bytes, 4, 1) != 1) return false;
    value = host::os::LoadBE32(bytes); // Read32 left the console's byte order
    return true;
}

float ReadFloat(const KedoFile& file) {
    uint8_t bytes[4] = {};
    file.Read32(bytes, 4, 1);
    return host::os::LoadBEFloat(bytes);
}

unsigned int PrimaryChannelId() {
    return CalcStrID("primaryChannel", 0);
}

} // namespace

KedoSkeleton::KedoSkeleton(const char* fileName) : mPrimaryChannel(PrimaryChannelId()) {
    KedoFile file(fileName, "rb");
    Load(file, fileName);
}

KedoSkeleton::KedoSkeleton(const KedoFile& file, const char* fileName) : mPrimaryChannel(PrimaryChannelId()) {
    Load(file, fileName);
}

KedoSkeleton::KedoSkeleton(const KedoSkeleton& other)
    : KedoUnknown(), mVersion(other.mVersion), mPrimaryChannel(other.mPrimaryChannel.GetId()) {
    const int n = other.GetEffectorCount();
    mEffectors.SetCount(n);
    mPrimaryChannel.GetPoses().SetCount(mEffectors.GetCount());
    for (int i = 0; i < mEffectors.GetCount(); ++i) {
        mEffectors[i] = other.mEffectors[i];
        const KedoEffectorPose& from = other.mPrimaryChannel.GetPose(i);
        KedoEffectorPose& to = mPrimaryChannel.GetPose(i);
        to.enabled = from.enabled;
        to.additive = from.additive;
        to.position = from.position;
        to.rotation = from.rotation;
        to.effector = &mEffectors[i];
        to.freeFlag = mEffectors[i].kind == KedoSkeletonEndEffectorNode::kFree ? 1 : 0;
    }
}

KedoSkeleton::~KedoSkeleton() = default;

void KedoSkeleton::Load(const KedoFile& file, const char* fileName) {
    const char* name = fileName ? fileName : "(unnamed)";
    if (file.GetEntry() < 0) {
        host::os::Report("Skeleton %s: cannot open the file\n", name);
        return;
    }
    uint32_t tag = 0, length = 0;
    if (!ReadWord(file, tag) || !ReadWord(file, length) || tag != Tag("HEDR")) {
        host::os::Report("Skeleton %s: not a skeleton file (no \"HEDR\" chunk)\n", name);
        return;
    }
    if (int64_t(length) > int64_t(file.Size()) - file.Tell()) {
        host::os::Report("Skeleton %s: header of %u bytes runs past the end of the file\n", name, length);
        return;
    }

    uint32_t remaining = length;
    while (remaining != 0) {
        uint32_t chunkTag = 0, chunkLength = 0;
        if (remaining < 8 || !ReadWord(file, chunkTag) || !ReadWord(file, chunkLength) ||
            chunkLength > remaining - 8) {
            host::os::Report("Skeleton %s: a chunk runs past the end of the header\n", name);
            return;
        }
        remaining -= 8 + chunkLength;
        if (chunkTag == Tag("SKEL") || chunkTag == Tag("SKL2")) {
            uint32_t count = 0;
            if (chunkLength < 4 || !ReadWord(file, count) ||
                int64_t(count) * kRecordBytes > int64_t(chunkLength) - 4) {
                host::os::Report("Skeleton %s: %u effectors do not fit their chunk of %u bytes\n", name,
                                 count, chunkLength);
                return;
            }
            mVersion = chunkTag == Tag("SKL2") ? 1 : 0;
            mEffectors.SetCount(int(count));
            mPrimaryChannel.GetPoses().SetCount(mEffectors.GetCount());
            for (int i = 0; i < mEffectors.GetCount(); ++i) {
                KedoSkeletonEndEffectorNode& e = mEffectors[i];
                uint32_t kind = 0;
                ReadWord(file, e.nameCRC);
                ReadWord(file, kind);
                e.offset.z = ReadFloat(file);
                e.offset.x = ReadFloat(file);
                e.offset.y = ReadFloat(file);
                e.kind = kind <= KedoSkeletonEndEffectorNode::kDoubleLink ? int(kind) : 0;
                KedoEffectorPose& pose = mPrimaryChannel.GetPose(i);
                pose.effector = &e;
                pose.freeFlag = e.kind == KedoSkeletonEndEffectorNode::kFree ? 1 : 0;
            }
            return;
        }
        file.SeekCur(int(chunkLength));
    }
    host::os::Report("Skeleton %s: no effector chunk\n", name);
}

// Pre-order from root: a node, then each child's whole subtree in sibling order. A node binds the
// first effector of its name: an "SKL2" effector binds to the node itself; an "SKEL" link effector
// (single or double) to the node's parent, the joint that turns, and a free one to the node. A later
// match overwrites an earlier one.
void KedoSkeleton::AttachObject(KedoObject* root) {
    KedoObject* node = root;
    while (node) {
        if (KedoSkeletonEndEffectorNode* e = FindEffectorByNameCRC(node->GetNameCRC())) {
            if (mVersion == 1 || e->kind == KedoSkeletonEndEffectorNode::kFree)
                e->object = node;
            else if (e->kind == KedoSkeletonEndEffectorNode::kSingleLink ||
                     e->kind == KedoSkeletonEndEffectorNode::kDoubleLink)
                e->object = node->GetParent();
        }
        if (node->GetChild()) {
            node = node->GetChild();
            continue;
        }
        while (node != root && !node->GetSibling()) node = node->GetParent();
        node = node == root ? nullptr : node->GetSibling();
    }
}

KedoSkeletonEndEffectorNode* KedoSkeleton::FindEffectorByNameCRC(unsigned int crc) const {
    for (int i = 0; i < mEffectors.GetCount(); ++i)
        if (mEffectors[i].nameCRC == crc) return &mEffectors[i];
    return nullptr;
}

void KedoSkeleton::SolvePose() {
    const uint32_t unread = mPrimaryChannel.GetUnread();
    for (int i = 0; i < mPrimaryChannel.GetPoseCount(); ++i)
        if (i >= 32 || !(unread >> i & 1u)) SolveOne(mPrimaryChannel.GetPose(i));
}
