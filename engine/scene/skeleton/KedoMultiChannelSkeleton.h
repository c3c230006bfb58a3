// A skeleton with further channels under ids the game chooses (walk, turn, idle, death, ...), each
// playing its own animation; MixChannels blends them, in opening order and with per-effector
// weights, into the primary channel's poses and root deltas, which SolvePose then applies.
//
// Channels live until the skeleton is destroyed; there is no operation to close one. Each opened
// channel's poses are linked into the primary poses' chains (KedoEffectorPose::next).
#pragma once

#include "engine/core/KedoList.h"
#include "engine/scene/skeleton/KedoSkeleton.h"

using ChannelList = KedoList<KedoEffectorChannel>;

class KedoMultiChannelSkeleton : public KedoSkeleton {
public:
    // The skeleton copy with no channels open.
    explicit KedoMultiChannelSkeleton(const KedoSkeleton& skeleton);
    // The skeleton copy, then each of the source's channels reopened in order with its animation,
    // phase, flags, weight, plays and poses.
    KedoMultiChannelSkeleton(const KedoMultiChannelSkeleton& source);
    ~KedoMultiChannelSkeleton() override;

    // Appends a channel, a copy of the primary channel, under the id; opening an id twice gives two
    // channels. When no list node can be had, the first channel already open with the id (or null).
    KedoEffectorChannel* OpenChannel(unsigned int id);
    // The first channel in opening order with the id, or null.
    KedoEffectorChannel* FindChannel(unsigned int id) const;
    // Blends the channels' root deltas into the primary channel's (worked out when first read,
    // from what the mix keeps of the channels; skipped while they are not read, see below), then
    // every primary pose from its chain, the unread ones left out.
    void MixChannels();
    // MixChannels then SolvePose, in one pass over the poses: each pose is solved as soon as it is
    // blended, while it is at hand. The same nodes end up the same as with the two calls.
    void MixAndSolvePose();
    // Whether anything reads the primary channel's root deltas (yes unless told). A user that
    // moves its body by physics rather than by the animation's root motion says no: the mixes then
    // keep nothing for them, and they read as zero motion until the next mix that is read.
    void SetRootDeltasRead(bool read);
    // Marks the poses (bit i for effector i, below 32) whose nodes only the picture reads, while
    // none is made, in the primary channel and every channel (KedoEffectorChannel::SetUnread):
    // they are then not sampled, blended or solved. Clearing a bit brings the channels' poses up to
    // date at once; the primary pose and the node follow at the next mix and solve.
    void SetUnread(uint32_t poses);
    uint32_t GetUnread() const { return GetPrimaryChannel().GetUnread(); }

    const ChannelList& GetChannels() const { return mChannels; }

private:
    friend class KedoEffectorChannel;
    // What the last mix read of one enabled channel for the root deltas: its weight and mode, and
    // its deltas, or the step they are still owed from.
    struct RootMixPart {
        const KedoEffectorChannel* channel;
        float weight;
        bool additive;
        KedoEffectorChannel::RootStep step;
        KedoVector3 position;
        KedoQuaternion rotation;
    };
    // The mix's part for the root deltas.
    void MixRootDeltas(KedoEffectorChannel& primary);
    // The primary channel's deltas from the last mix's parts, blended as MixChannels defines them.
    void WorkOutRootMix(KedoVector3& position, KedoQuaternion& rotation) const;

    ChannelList mChannels;
    KedoArray<RootMixPart> mRootMix;
    int mRootMixCount = 0;
    bool mRootDeltasRead = true;
};
