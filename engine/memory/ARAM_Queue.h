// Transfers between main RAM and auxiliary RAM, posted to the platform's transfer queue from a
// fixed table of 128 records; completion runs the poster's callback at interrupt level. Writes
// into the one protected range (the sample bank) stop the program.
#pragma once

#include <cstdint>

#include "host/audio/ARQ.h"

// What the poster's callback asks of the source buffer once the transfer is done.
enum ARAM_QueueCallbackInfo : int32_t {
    ARAM_KEEP_SOURCE = 0,
    // The source is a main-RAM array made with new uint8_t[]; the queue deletes it.
    ARAM_FREE_SOURCE = 1,
};

// Accepted and not used: every transfer is posted with the platform's high priority.
enum ARAM_Priority : int32_t { ARAM_PRIORITY_LOW = 0, ARAM_PRIORITY_HIGH = 1 };

using ARAM_QueueCallback = ARAM_QueueCallbackInfo (*)(void* info);

class ARAM_Queue {
public:
    static constexpr int kRequestCount = 128;

    struct Request {
        host::audio::arq::Request arq;
        uintptr_t source = 0; // 0: record free
        uintptr_t destination = 0;
        uint32_t length = 0;
        ARAM_QueueCallback callback = nullptr;
        void* info = nullptr;
        uint32_t direction = 0; // 0 main RAM to auxiliary RAM, 1 back
    };

    static Request requests[kRequestCount];
    static uint32_t nextOwner;
    static uint32_t mProtectAddress;
    static uint32_t mProtectSize;

    static void Init();
    // Main RAM (source, a pointer) to auxiliary RAM (destination).
    static void PostRequest(uintptr_t source, uint32_t destination, uint32_t length, ARAM_Priority priority,
                            ARAM_QueueCallback callback, void* info);
    // Auxiliary RAM (source) to main RAM (destination, a pointer).
    static void PostReadRequest(uint32_t source, uintptr_t destination, uint32_t length,
                                ARAM_Priority priority, ARAM_QueueCallback callback, void* info);
    static void ARQCB(host::audio::arq::Request* request);
    // The first call sets the protected range; later calls do nothing.
    static void ProtectRange(uint32_t address, uint32_t size);
};
