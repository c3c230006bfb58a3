// A reference-counted disc file for the sound back end: byte-swapping buffered reads of 1-, 2- and
// 4-byte elements through a 4,096-byte window, and asynchronous bulk reads with a completion
// callback.
#pragma once

#include <cstdint>

#include "engine/core/KedoUnknown.h"
#include "host/dvd/DVD.h"

class GCFile : public KedoVisUnknown {
public:
    static constexpr int kWindowSize = 4096;
    using Callback = void (*)(int bytes, void* user);

    // Finds the file by its bare name or path on the disc; null when missing or not openable.
    static GCFile* Open(const char* path);
    ~GCFile() override;

    // position := min(offset, length), never below 0; returns it.
    int SeekSet(int offset);
    // Reads count elements of size 1, 2 or 4 bytes, each stored with its bytes reversed; returns
    // the bytes stored (a partly read last element counts). Other sizes read nothing.
    int Read(void* dest, int size, int count);
    // Reads length bytes from the position (rounded up to 4) into dest, which must hold length
    // rounded up to 32 bytes; the callback gets the bytes read (never more than asked and left in
    // the file) or a negative error, at interrupt level. At the end of the file it gets 0 at once.
    void ReadAsync(void* dest, int length, Callback callback, void* user);
    bool IsBusy() const;
    static bool IsError();

    int GetPosition() const { return position; }
    int GetLength() const { return fileLength; }

    static void GCFileCallback(int32_t result, host::dvd::FileInfo* info);

private:
    GCFile();
    bool FillWindow();

    int32_t position = 0;
    host::dvd::FileInfo fileInfo;
    uint8_t open = 0;
    int32_t fileLength = 0;
    int32_t windowStart = 0;
    int32_t windowLength = 0;
    uint8_t* buffer = nullptr;
    int32_t entry = -1;
    Callback callback = nullptr;
    void* user = nullptr;
    int32_t transferLength = 0;
    int32_t requestedLength = 0;
};
