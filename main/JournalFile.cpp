#include "main/JournalFile.h"

#include "engine/core/KedoJournal.h"
#include "host/os/OS.h"

#include <cstdint>
#include <cstdio>

namespace host::main {
namespace {

// The file both streams share; closed when the last stream goes.
struct Shared {
    std::FILE* file = nullptr;
    bool record = false;
    int users = 0;
};

class TaggedStream : public KedoJournalStream {
public:
    TaggedStream(Shared* shared, uint8_t tag) : mShared(shared), mTag(tag) { ++mShared->users; }
    ~TaggedStream() override {
        if (--mShared->users == 0) {
            std::fclose(mShared->file);
            delete mShared;
        }
    }
    bool IsGood() const override { return mGood; }
    void Write(const void* data, int size) override {
        if (size <= 0) return;
        uint8_t header[5] = {mTag, uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8),
                             uint8_t(size)};
        if (std::fwrite(header, 1, 5, mShared->file) != 5 ||
            std::fwrite(data, 1, size_t(size), mShared->file) != size_t(size)) {
            mGood = false;
        }
    }
    void Read(void* data, int size) override {
        if (size <= 0) return;
        uint8_t header[5];
        size_t got = std::fread(header, 1, 5, mShared->file);
        if (got == 0 && std::feof(mShared->file)) {
            // The recording ends here: the live values stand from now on.
            mGood = false;
            return;
        }
        int recorded = got == 5 ? (header[1] << 24) | (header[2] << 16) | (header[3] << 8) | header[4] : -1;
        if (got != 5 || header[0] != mTag || recorded != size ||
            std::fread(data, 1, size_t(size), mShared->file) != size_t(size)) {
            host::os::Panic("KedoRecord", 249, "Journal out of sync");
        }
    }

private:
    Shared* mShared;
    uint8_t mTag;
    bool mGood = true;
};

} // namespace

bool OpenJournal(const std::string& path, bool record, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), record ? "wb" : "rb");
    if (!file) {
        error = "cannot open journal '" + path + "'";
        return false;
    }
    auto* shared = new Shared{file, record, 0};
    KedoJournal::SetStream(new TaggedStream(shared, 'J'), record);
    KedoValue::SetStream(new TaggedStream(shared, 'V'), record, KedoValue::kUnchecked);
    return true;
}

} // namespace host::main
