// Named memory-profiler brackets around loads. The platform's profiler records nothing, so the
// brackets are empty here, where the engine's loaders can reach them.
#pragma once

class MemProfiler {
public:
    static void Start(const char*, unsigned) {}
    static void End() {}
};
