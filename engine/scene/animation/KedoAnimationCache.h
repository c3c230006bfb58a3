// The animations of one object kind, loaded by cycle name from an animation file and kept by the
// cycle name's CRC. The cache holds one reference on each animation; channels play them without
// references of their own, so an animation lives as long as its cache entry.
#pragma once

#include "engine/core/KedoCache.h"
#include "engine/scene/animation/KedoAnimation.h"

class KedoFile;

class KedoAnimationCache : public KedoBaseCache<KedoAnimation> {
public:
    // Room in the scratch block LoadAnimations lists a whole file's cycles in.
    static constexpr int kMaxDirectoryCycles = 16384;

    KedoAnimationCache() : KedoBaseCache<KedoAnimation>("KedoAnimationCache") {}

    // Loads every cycle of the file whose name CRC is not among the excluded ones. The bool has no
    // effect.
    void LoadAnimations(const char* fileName, bool, int excludedCount, const unsigned int* excluded);
    // The case-folded name CRCs of the file's cycles in file order, excluded ones left out, at most
    // maxCount cycles examined; returns how many were written. 0 when the file cannot be opened or
    // has no cycle table.
    int LoadAnimationsDirectory(const char* fileName, unsigned int* crcs, int maxCount, int excludedCount,
                                const unsigned int* excluded) const;
    // Loads the listed cycles: each becomes (or replaces the data of) the animation of its name,
    // with its keys and the blend weights the file gives it. A cycle whose keys cannot be sampled
    // (no key on its first frame for some bone, a frame range that is negative or too long) is
    // left out with a message; a key-frame chunk that does not fit the file loads nothing.
    void LoadAnimations(const char* fileName, int count, const unsigned int* crcs);

    // The same over an already open file; fileName is for messages and the memory bracket.
    void LoadAnimations(const KedoFile& file, const char* fileName, bool, int excludedCount,
                        const unsigned int* excluded);
    int LoadAnimationsDirectory(const KedoFile& file, unsigned int* crcs, int maxCount, int excludedCount,
                                const unsigned int* excluded) const;
    void LoadAnimations(const KedoFile& file, const char* fileName, int count, const unsigned int* crcs);
};
