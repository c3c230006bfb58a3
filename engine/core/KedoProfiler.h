// Section profiler: code brackets named sections with Start and End; once per reporting interval
// each section's share of the elapsed time and its entries per frame become its report text.
// Sections opened inside others follow their parent in the list, labelled with one dash per level.
#pragma once

#include <cstdint>

#include "engine/core/KedoList.h"

struct KedoProfilerData {
    double start = 0.0;       // seconds, of the current entry
    double accumulated = 0.0; // seconds in the current period
    unsigned int crc = 0;     // lower-case CRC of the name
    char label[128] = {};     // nesting dashes and the name
    uint16_t entries = 0;     // in the current period
    char report[256] = {};    // "share% (calls per frame)"
    KedoProfilerData* parent = nullptr;
};

class KedoProfiler {
public:
    // The section's record, made on first use.
    static KedoProfilerData* GetData(const char* name);
    static void Start(const char* name);
    static void End(const char* name);
    // Once a frame. The first call only starts the first period.
    static void Update(double interval);
    // Drops every record (between missions); the open sections and the period stay.
    static void Flush();

    // Records in report order. Each record lives in its list node, so it keeps its address (its
    // children point at it) for as long as it is listed.
    static const KedoList<KedoProfilerData>& GetList();

    static KedoProfilerData* mParent;
    static int mNumOpen;
    static double mStartTime;
    static int mFrameCount;
};
