// Tests only: an allocator over the C heap that counts the blocks it has out, so a test sees when
// nodes and pages come back, and that can be capped to make a container run out of storage.
#pragma once

#include "engine/core/KedoAllocator.h"

#include <climits>
#include <cstdlib>

class CountingAllocator : public KedoAllocator {
public:
    // Null once `cap` blocks are out, as a full pool would answer.
    void* malloc(unsigned int size) override {
        if (live >= cap) return nullptr;
        ++live;
        return std::malloc(size);
    }
    void free(void* block) override {
        --live;
        std::free(block);
    }

    int live = 0;
    int cap = INT_MAX;
};
