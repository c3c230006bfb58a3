// The fast loader: on a development unit it dumps the whole program state after a mission load as
// a compressed memory image (through the host link) and later restores it from the disc instead
// of loading the mission.
//
// A PC can neither write an image (there is no development host on the link) nor restore one
// (the image is console RAM and registers), so here Dump applies its refusal rules and stops at
// the idle host link, and Load always takes the no-image path: with an image on the disc it only
// checks the image's blocks and reports that it loads the mission normally.
#pragma once

#include <cstdint>

class FastLoad {
public:
    static constexpr int kMaxSaveState = 32768;
    // Checksum errors after which a load gives up instead of reading the image again.
    static constexpr int kMaxLoadRestarts = 3;

    static bool bDoDump;
    static int dumpFile;
    static uint32_t dumpOffset;
    static char* saveStateBuffer;
    static int saveStateSize;

    static void Dump(char* name);
    static void Load(char* name);
    // Records a caller's block to carry across a reload; more than 32,768 bytes stops the program.
    static void SetSaveState(char* buffer, int size);

    // The host link: nothing is sent while no development host is attached. -1 when not sent.
    static int USB_Write(int slot, void* data, int size);
    static void USB_Close(int slot);

    // The sound back end's and the video device's preparation for a later dump, run on the
    // no-image path; registered by those devices (none: nothing runs).
    using Hook = void (*)();
    static void SetPrepDumpHooks(Hook sound, Hook video);

    static void ResetForTests();
};
