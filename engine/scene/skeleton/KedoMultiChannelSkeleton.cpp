// Skeletons with several channels and their mix into the primary channel.
#include "engine/scene/skeleton/KedoMultiChannelSkeleton.h"

#include "engine/core/KedoAllocator.h"
#include "engine/core/KedoArray.h"
#include "engine/core/KedoPrefetch.h"

namespace {

// Channel nodes live in the paged memory; before the engine has pointed it anywhere the generic
// allocator serves, as it does for paged arrays.
KedoAllocator* ChannelNodeAllocator() {
    return pagingAllocator ? pagingAllocator : KedoAllocator::GetGenericAllocator();
}

} // namespace

KedoQuaternion InternalPose::OntoItselfInFull(const KedoQuaternion& q) {
    return Interpolate(q, q, 1.0f);
}

void InternalPose::AddOnto(KedoVector3& p, KedoQuaternion& q, const KedoEffectorPose& c, float w) {
    p = p * (1.0f - w) + (p + c.position) * w;
    q = Interpolate(q, q * c.rotation, w);
}

KedoMultiChannelSkeleton::KedoMultiChannelSkeleton(const KedoSkeleton& skeleton)
    : KedoSkeleton(skeleton), mChannels(ChannelNodeAllocator()) {}

KedoMultiChannelSkeleton::KedoMultiChannelSkeleton(const KedoMultiChannelSkeleton& source)
    : KedoSkeleton(source), mChannels(ChannelNodeAllocator()) {
    for (ChannelList::Iterator it(source.mChannels); it; it++) {
        const KedoEffectorChannel& from = *it;
        KedoEffectorChannel* to = OpenChannel(from.GetId());
        if (!to) continue;
        to->SelectAnimation(from.GetAnimation(), from.GetPositionScale());
        to->SetFrame(from.GetPhase());
        const int n = to->GetPoseCount() < from.GetPoseCount() ? to->GetPoseCount() : from.GetPoseCount();
        if (n > 0) {
            const KedoEffectorPose& head = from.GetPose(0);
            if (head.enabled != to->GetPose(0).enabled)
                for (int i = 0; i < to->GetPoseCount(); ++i) to->GetPose(i).enabled = head.enabled;
            if (head.additive != to->GetPose(0).additive)
                for (int i = 0; i < to->GetPoseCount(); ++i) to->GetPose(i).additive = head.additive;
            for (int i = 0; i < to->GetPoseCount(); ++i) to->GetPose(i).weight = head.weight;
        }
        to->SetPlays(from.GetPlays());
        for (int i = 0; i < n; ++i) {
            // An owed pose holds less than the sample the copy has just taken in its place.
            if (from.IsOwed(i)) continue;
            to->GetPose(i).position = from.GetPose(i).position;
            to->GetPose(i).rotation = from.GetPose(i).rotation;
        }
    }
}

// The channel list goes first (each channel frees its poses, each node returns to its allocator),
// then the skeleton.
KedoMultiChannelSkeleton::~KedoMultiChannelSkeleton() = default;

KedoEffectorChannel* KedoMultiChannelSkeleton::OpenChannel(unsigned int id) {
    ChannelList::KedoListNode* node = mChannels.Append(GetPrimaryChannel());
    if (!node) return FindChannel(id);
    node->GetValue().SetId(id);
    return &node->GetValue();
}

KedoEffectorChannel* KedoMultiChannelSkeleton::FindChannel(unsigned int id) const {
    for (ChannelList::Iterator it(mChannels); it; it++)
        if ((*it).GetId() == id) return &*it;
    return nullptr;
}

void KedoMultiChannelSkeleton::MixChannels() {
    KedoEffectorChannel& primary = GetPrimaryChannel();
    if (mRootDeltasRead) MixRootDeltas(primary);
    const uint32_t unread = primary.GetUnread();
    for (int i = 0; i < primary.GetPoseCount(); ++i)
        if (i >= 32 || !(unread >> i & 1u)) primary.GetPose(i).BlendChannels();
}

void KedoMultiChannelSkeleton::MixAndSolvePose() {
    // A blend reads only the channels' poses, and a solve only its own pose and the nodes: solving
    // one pose before blending the next changes neither.
    KedoEffectorChannel& primary = GetPrimaryChannel();
    if (mRootDeltasRead) MixRootDeltas(primary);
    const uint32_t unread = primary.GetUnread();
    for (int i = 0; i < primary.GetPoseCount(); ++i) {
        // The poses lie in a row, but each reaches into blocks that have left the cache since the
        // last step: its pose in the next channel, the one after that and its effector's node.
        // They are asked for a link a step ahead of the blend that reads them.
        const int count = primary.GetPoseCount();
        if (i + 2 < count) {
            const KedoEffectorPose& ahead = primary.GetPose(i + 2);
            KedoPrefetchLines<1>(ahead.next);
            if (ahead.effector) KedoPrefetchLines<3>(ahead.effector->object);
        }
        if (i + 1 < count)
            if (const KedoEffectorPose* next = primary.GetPose(i + 1).next) KedoPrefetchLines<1>(next->next);
        if (i < 32 && (unread >> i & 1u)) continue;
        KedoEffectorPose& pose = primary.GetPose(i);
        pose.BlendChannels();
        SolveOne(pose);
    }
}

void KedoMultiChannelSkeleton::SetRootDeltasRead(bool read) {
    mRootDeltasRead = read;
    if (!read) GetPrimaryChannel().SetRootDeltas(KedoVector3(0.0f, 0.0f, 0.0f), KedoQuaternion());
}

void KedoMultiChannelSkeleton::MixRootDeltas(KedoEffectorChannel& primary) {
    // The root deltas are kept as parts: the weights and modes read now, and each channel's deltas
    // or the step they are owed from, which stays what it is whatever the channel does next.
    if (mRootMix.GetCount() < mChannels.GetCount()) mRootMix.SetCount(mChannels.GetCount());
    int parts = 0;
    for (ChannelList::Iterator it(mChannels); it; it++) {
        const KedoEffectorChannel& channel = *it;
        // The root effector's pose carries the channel's flags and weights for its root motion.
        if (channel.GetPoseCount() == 0) continue;
        const KedoEffectorPose& root = channel.GetPose(0);
        if (!root.enabled) continue;
        RootMixPart& part = mRootMix[parts++];
        part.channel = &channel;
        part.weight = root.weight * root.animationWeight;
        part.additive = root.additive != 0;
        part.step = channel.GetRootStep();
        if (!part.step.animation) {
            part.position = channel.GetRootPositionDelta();
            part.rotation = channel.GetRootRotationDelta();
        }
    }
    mRootMixCount = parts;
    primary.SetRootDeltasFromMix(this);
}

void KedoMultiChannelSkeleton::WorkOutRootMix(KedoVector3& position, KedoQuaternion& rotation) const {
    position = KedoVector3(0.0f, 0.0f, 0.0f);
    rotation = KedoQuaternion();
    for (int i = 0; i < mRootMixCount; ++i) {
        const RootMixPart& part = mRootMix[i];
        KedoVector3 p = part.position;
        KedoQuaternion q = part.rotation;
        if (part.step.animation) part.channel->RootMotion(part.step, p, q);
        const float w = part.weight;
        if (part.additive) {
            position = position * (1.0f - w) + (position + p) * w;
            rotation = Interpolate(rotation, rotation * q, w);
        } else {
            position = position * (1.0f - w) + p * w;
            rotation = Interpolate(rotation, q, w);
        }
    }
}

void KedoMultiChannelSkeleton::SetUnread(uint32_t poses) {
    GetPrimaryChannel().SetUnread(poses);
    for (ChannelList::Iterator it(mChannels); it; it++) (*it).SetUnread(poses);
}
