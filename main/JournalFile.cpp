/*
 * Records a run's input and sync values into one file and plays them back. OpenJournal writes or
 * checks the header and gives the engine two TaggedStreams over one Shared; BindJournalMission
 * later fills in or compares the header, once the first mission is known. Each record is a tag
 * byte, a four-byte big-endian length and the data. Both streams move the same file position, so
 * playback must ask for records in exactly the order they were written. When the recording runs
 * out, both streams turn bad and the run goes on with live values.
 */
#include "main/JournalFile.h"

#include "engine/core/KedoJournal.h"
#include "host/os/OS.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

namespace host::main {
namespace {

constexpr char kMagic[4] = {'K', 'J', 'N', 'L'};
constexpr size_t kMissionBytes = 32;

// The file both streams share; closed when the last stream goes.
struct Shared {
    std::FILE* file = nullptr;
    bool record = false;
    // Counted up by each stream's constructor and down by its destructor; the one that brings it
    // to zero closes the file and deletes this object.
    int users = 0;
    std::string path;
    JournalHeader header; // playback: as read; recording: as written
    // Set by the first BindJournalMission whether or not it succeeds; later calls then return true
    // without looking at the header.
    bool bound = false;
    // Set by whichever stream meets the end first; the other sees it at its next Read and stops
    // without touching the file.
    bool ended = false;
    bool quitMarked = false; // recording: the host's quit is marked in the file
};

// A record of this tag and no bytes marks where the recording's host asked to quit. The frames
// after it run the way out of the mission, which a replay that goes on longer does not take: for
// such a replay the recording ends at the mark; a replay that quits there too reads on.
constexpr uint8_t kQuitTag = 'Q';

// The journal opened last, or null when there is none. The streams own the object; this pointer
// only lets BindJournalMission find it.
Shared* gShared = nullptr;
unsigned int gTurn = 0;

class TaggedStream : public KedoJournalStream {
public:
    TaggedStream(Shared* shared, uint8_t tag) : mShared(shared), mTag(tag) { ++mShared->users; }
    ~TaggedStream() override {
        if (--mShared->users == 0) {
            std::fclose(mShared->file);
            // Cleared only while it still names this journal: a newer OpenJournal may already have
            // put its own there, and that one must stay.
            if (gShared == mShared) gShared = nullptr;
            delete mShared;
        }
    }
    bool IsGood() const override { return mGood; }
    void Write(const void* data, int size) override {
        if (size <= 0) return;
        // The mark goes in front of the first record written after the quit request. The flag is
        // shared, so whichever stream writes first sets the mark and the other does not repeat it.
        if (!mShared->quitMarked && host::os::QuitRequested()) {
            mShared->quitMarked = true;
            const uint8_t mark[5] = {kQuitTag, 0, 0, 0, 0};
            if (std::fwrite(mark, 1, 5, mShared->file) != 5) mGood = false;
        }
        // A size of 300 is 0x12C, so its length bytes are 0, 0, 1, 0x2C.
        uint8_t header[5] = {mTag, uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8),
                             uint8_t(size)};
        if (std::fwrite(header, 1, 5, mShared->file) != 5 ||
            std::fwrite(data, 1, size_t(size), mShared->file) != size_t(size)) {
            mGood = false;
        }
    }
    void Read(void* data, int size) override {
        if (size <= 0 || !mGood) return;
        // Where one stream found the recording's end, the other's records end too.
        if (mShared->ended) {
            mGood = false;
            return;
        }
        uint8_t header[5];
        size_t got = std::fread(header, 1, 5, mShared->file);
        // A header cut short gives -1, which can match neither the quit mark's length of 0 nor a
        // requested size.
        int recorded = got == 5 ? (header[1] << 24) | (header[2] << 16) | (header[3] << 8) | header[4] : -1;
        bool quitMark = got == 5 && header[0] == kQuitTag && recorded == 0;
        // This replay is quitting as well, so the mark is skipped and the header behind it, which
        // belongs to the record being asked for, is read in its place.
        if (quitMark && host::os::QuitRequested()) {
            got = std::fread(header, 1, 5, mShared->file);
            recorded = got == 5 ? (header[1] << 24) | (header[2] << 16) | (header[3] << 8) | header[4] : -1;
            quitMark = false;
        }
        if (!quitMark) {
            // A different tag or length means the replay has left the recorded order, for instance
            // a 'V' request meeting a 'J' record. Reading on would hand one stream's bytes to the
            // other, so the run stops.
            if (got == 5 && (header[0] != mTag || recorded != size))
                host::os::Panic("KedoRecord", 249, "Journal out of sync");
            if (got == 5 && std::fread(data, 1, size_t(size), mShared->file) == size_t(size)) return;
            // A short read at the end of the file is the normal end of a recording, whether
            // between records or inside one. Any other short read is an error and must not pass
            // for an end.
            if (!std::feof(mShared->file)) host::os::Panic("KedoRecord", 249, "Journal out of sync");
        }
        // The recording ends here: at its host's quit, or inside a record that a crash cut short.
        // The live values stand from now on.
        mGood = false;
        if (!mShared->ended) {
            mShared->ended = true;
            std::fprintf(stderr, "game: journal '%s' ends at turn %u; the run goes on with live input\n",
                         mShared->path.c_str(), gTurn);
        }
    }

private:
    Shared* mShared;
    uint8_t mTag;
    bool mGood = true;
};

// Storing byte by byte keeps the file the same on any machine: 0x12345678 becomes 12 34 56 78.
void Put32(uint8_t* out, uint32_t v) {
    out[0] = uint8_t(v >> 24);
    out[1] = uint8_t(v >> 16);
    out[2] = uint8_t(v >> 8);
    out[3] = uint8_t(v);
}

// The casts come before the shifts because a byte of 0x80 or more, moved up 24 bits, would not fit
// a signed int.
uint32_t Get32(const uint8_t* in) {
    return uint32_t(in[0]) << 24 | uint32_t(in[1]) << 16 | uint32_t(in[2]) << 8 | in[3];
}

std::string Describe(const JournalHeader& header) {
    char hash[16];
    std::snprintf(hash, sizeof hash, "%08x", header.worldHash);
    return "'" + header.mission + "' (world hash " + hash + ")";
}

} // namespace

void EncodeJournalHeader(const JournalHeader& header, uint8_t out[kJournalHeaderSize]) {
    std::memset(out, 0, kJournalHeaderSize);
    std::memcpy(out, kMagic, 4);
    Put32(out + 4, kJournalVersion);
    // At most 31 bytes are copied over the zeroed field, so its last byte stays zero and
    // DecodeJournalHeader finds an end. A 40-character name keeps its first 31.
    std::memcpy(out + 8, header.mission.data(), std::min(header.mission.size(), kMissionBytes - 1));
    Put32(out + 40, header.worldHash);
}

// Checks the size before comparing any byte, so a short or empty buffer is not read past its end.
// header is changed only when everything has passed.
bool DecodeJournalHeader(const uint8_t* bytes, size_t size, JournalHeader& header, std::string& error) {
    if (size < size_t(kJournalHeaderSize) || std::memcmp(bytes, kMagic, 4) != 0) {
        error = "not a journal file (no \"KJNL\" header)";
        return false;
    }
    uint32_t version = Get32(bytes + 4);
    if (version != kJournalVersion) {
        error = "journal version " + std::to_string(version) + "; this program reads version " +
                std::to_string(kJournalVersion);
        return false;
    }
    const char* name = reinterpret_cast<const char*>(bytes + 8);
    const size_t length = strnlen(name, kMissionBytes);
    if (length == kMissionBytes) {
        error = "the journal's mission name has no end";
        return false;
    }
    header.mission.assign(name, length);
    header.worldHash = Get32(bytes + 40);
    return true;
}

// The XOR comes before the multiplication, which wraps modulo 2^32 by design. No bytes give the
// starting value, so a null pointer is fine with size 0.
uint32_t HashWorld(const uint8_t* bytes, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 16777619u;
    return h;
}

bool OpenJournal(const std::string& path, bool record, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), record ? "wb" : "rb");
    if (!file) {
        error = "cannot open journal '" + path + "': " + std::strerror(errno);
        return false;
    }
    // A folder opens for reading on this system; only reading it fails.
    struct stat info {};
    if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        error = "journal '" + path + "' is a folder, not a file";
        std::fclose(file);
        return false;
    }
    uint8_t bytes[kJournalHeaderSize];
    JournalHeader header;
    if (record) {
        // The mission is still unknown, so this header has an empty name and hash 0. It holds the
        // first 44 bytes free for BindJournalMission to overwrite without moving the records.
        EncodeJournalHeader(header, bytes);
        if (std::fwrite(bytes, 1, sizeof bytes, file) != sizeof bytes) {
            error = "cannot write journal '" + path + "'";
            std::fclose(file);
            return false;
        }
    } else {
        size_t got = std::fread(bytes, 1, sizeof bytes, file);
        if (!DecodeJournalHeader(bytes, got, header, error)) {
            error = "journal '" + path + "': " + error;
            std::fclose(file);
            return false;
        }
    }
    // The user count starts at 0 because the two stream constructors below raise it to 2.
    auto* shared = new Shared{file, record, 0, path, header, false, false};
    gShared = shared;
    gTurn = 0;
    // The two tags must differ from each other and from kQuitTag, since the tag is how Read tells
    // the records apart.
    KedoJournal::SetStream(new TaggedStream(shared, 'J'), record);
    KedoValue::SetStream(new TaggedStream(shared, 'V'), record, KedoValue::kUnchecked);
    return true;
}

bool BindJournalMission(const std::string& mission, uint32_t worldHash, std::string& error) {
    Shared* s = gShared;
    if (!s || s->bound) return true;
    s->bound = true;
    JournalHeader run{mission, worldHash};
    if (s->record) {
        uint8_t bytes[kJournalHeaderSize];
        EncodeJournalHeader(run, bytes);
        // Records may already follow the header, so the position is kept and restored; otherwise
        // the next record would overwrite the ones just behind the header.
        long end = std::ftell(s->file);
        if (std::fseek(s->file, 0, SEEK_SET) != 0 ||
            std::fwrite(bytes, 1, sizeof bytes, s->file) != sizeof bytes ||
            std::fseek(s->file, end, SEEK_SET) != 0) {
            error = "cannot write the header of journal '" + s->path + "'";
            return false;
        }
        s->header = run;
        return true;
    }
    // Cut to 31 characters as the recorded name was, so that a longer name still matches its own
    // recording.
    if (run.mission.size() >= kMissionBytes) run.mission.resize(kMissionBytes - 1);
    // Disc names ignore letter case.
    if (strcasecmp(run.mission.c_str(), s->header.mission.c_str()) != 0 ||
        run.worldHash != s->header.worldHash) {
        error = "journal '" + s->path + "' was recorded on mission " + Describe(s->header) +
                ", not on this run's " + Describe(run) + "; it cannot be replayed";
        return false;
    }
    return true;
}

// The turn only goes into the message Read prints at the recording's end; playback does not depend
// on it.
void SetJournalTurn(unsigned int turn) {
    gTurn = turn;
}

} // namespace host::main
