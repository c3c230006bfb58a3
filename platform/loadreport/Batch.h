// Brackets a load (a mission's or the front end's) so that the video device, the animation loader
// and the file reader can batch their work, when the development setting "doBatch" asks for it.
#pragma once

class Batch {
public:
    static bool didInit;
    static bool doBatch;

    // The first call reads "doBatch" from the development configuration (default 0).
    static void Begin(const char* name);
    static void End();
    static void Reset();
};
