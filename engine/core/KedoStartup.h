// One-time start-up of the engine, run on the first use of a service that needs it (the first
// recorded name CRC, usually from a static initialiser, so the engine is up before main).
#pragma once

class KedoStartup {
public:
    // Steps of libraries above the core, which the core cannot link: they register themselves and
    // run in this fixed order after the core's own steps.
    enum Slot {
        kSurfaces = 4,    // surface loaders
        kMeshLoaders = 5, // mesh loaders
        kVideo = 6,       // registry of video-driver constructors
        kObjects = 7,     // allocator of scene objects
        kCollision = 8,   // allocator of collision trees
    };
    static constexpr int kFirstSlot = kSurfaces;
    static constexpr int kLastSlot = kCollision;

    // Set before the first step runs.
    static bool startup_called;

    // Runs the steps once, in order: platform, scratch stack, name CRCs, then the registered slots.
    // A call from inside a step returns at once.
    static void InitEngine();

    // One step per slot; registering the same step again does nothing. A step whose turn has passed
    // (the engine already up, or start-up beyond its slot) runs at once: the registered steps do not
    // depend on each other.
    static void RegisterStep(int slot, void (*step)());

    // Called with a step's number (1 to 8) just before that step runs, so that tests and start-up
    // diagnostics can see which steps ran and in what order. Null (the default) for none.
    using TraceHook = void (*)(int step);
    static void SetTraceHook(TraceHook hook);
};
