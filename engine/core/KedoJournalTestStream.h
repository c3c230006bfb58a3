// Tests only: a journal stream over a byte vector owned by the test, so the test can read what
// was recorded after the journal has deleted the stream.
#pragma once

#include "engine/core/KedoJournal.h"

#include <cstdint>
#include <cstring>
#include <vector>

class MemoryJournalStream : public KedoJournalStream {
public:
    // Writes append to bytes; reads take from bytes starting at the front.
    explicit MemoryJournalStream(std::vector<uint8_t>* bytes, bool* deleted = nullptr)
        : mBytes(bytes), mDeleted(deleted) {}
    ~MemoryJournalStream() override {
        if (mDeleted) *mDeleted = true;
    }
    bool IsGood() const override { return mGood; }
    void Write(const void* data, int size) override {
        const auto* p = static_cast<const uint8_t*>(data);
        mBytes->insert(mBytes->end(), p, p + size);
    }
    void Read(void* data, int size) override {
        if (mRead + size_t(size) > mBytes->size()) {
            mGood = false;
            return;
        }
        std::memcpy(data, mBytes->data() + mRead, size_t(size));
        mRead += size_t(size);
    }

private:
    std::vector<uint8_t>* mBytes;
    bool* mDeleted;
    size_t mRead = 0;
    bool mGood = true;
};

// The big-endian bytes of a 32-bit value, as the console holds it in memory.
inline std::vector<uint8_t> BigEndian(std::initializer_list<uint32_t> values) {
    std::vector<uint8_t> out;
    for (uint32_t v : values) {
        out.push_back(uint8_t(v >> 24));
        out.push_back(uint8_t(v >> 16));
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
    }
    return out;
}
