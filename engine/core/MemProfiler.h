// The memory profiler's interface: callers name categories, open and close named brackets around
// loads, and ask for reports. This build records nothing, so every operation is empty; it lives
// here, inline, so that the engine's loaders and the platform's start-up reach the same one.
#pragma once

class MemProfiler {
public:
    static void AddType(unsigned, const char*) {}
    static void Start(const char*, unsigned) {}
    static void End() {}
    static void Snapshot(const char*, ...) {}
    static void ReportTypeStatistics() {}
    static void ReportTypeGamecubeVertexBuffer() {}
};
