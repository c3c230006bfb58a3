/*
 * Plays music by giving file paths to the disc-stream hardware's queue, each with its own record
 * from the fixed array mTracks. The queue works on those records, so Play, Stop and Flush stop a
 * current stream and empty the queue before mCount goes back to 0 and the records are used again.
 * Queue does not start the stream itself: QueueCallback does so once a track has been queued.
 */
#include "platform/sound/MusicControllerGC.h"

#include <cstdio>

#include "host/audio/DTK.h"
#include "host/dvd/DVD.h"
#include "host/os/OS.h"

namespace dtk = host::audio::dtk;

struct MusicControllerGC::Track : dtk::Track {};

MusicControllerGC* MusicControllerGC::sInstance = nullptr;

namespace {

char trackPath[256];

// A disc is in the drive (no cover open, no missing or wrong disc).
bool CheckDisk() {
    if (!host::dvd::IsMounted()) return false;
    switch (host::dvd::GetDriveStatus()) {
    case host::dvd::kStateNoDisk:
    case host::dvd::kStateCoverOpen:
    case host::dvd::kStateWrongDisk:
    case host::dvd::kStateFatalError:
        return false;
    // Other states, a retry among them, count as a disc present.
    default:
        return true;
    }
}

} // namespace

MusicControllerGC::MusicControllerGC() {
    dtk::Init();
    mTracks = new Track[kTrackCapacity];
    sInstance = this;
}

MusicControllerGC::~MusicControllerGC() {
    // Shutdown comes before the delete, as the stream may still hold pointers to the records.
    dtk::Shutdown();
    delete[] mTracks;
    if (sInstance == this) sInstance = nullptr;
}

const char* MusicControllerGC::GetLastPath() {
    return trackPath;
}

int MusicControllerGC::StreamVolume(float v) {
    int level = int(255.0f * v);
    return level < 0 ? 0 : (level > 255 ? 255 : level);
}

void MusicControllerGC::WaitWhileBusy() {
    while (dtk::GetState() == dtk::kStateBusy) host::os::PollInterrupts();
}

// Starts a stopped stream when its first track is ready; a track added to a running stream leaves
// it alone.
void MusicControllerGC::QueueCallback(uint32_t) {
    if (dtk::GetState() != dtk::kStateRunning) dtk::SetState(dtk::kStateRunning);
}

void MusicControllerGC::Play(const char* name) {
    if (dtk::GetCurrentTrack()) {
        WaitWhileBusy();
        dtk::SetState(dtk::kStateStopped);
        WaitWhileBusy();
        dtk::FlushTracks(nullptr);
        WaitWhileBusy();
    }
    mCount = 0;
    Queue(name);
}

void MusicControllerGC::Queue(const char* name) {
    if (!name || !CheckDisk()) return;
    if (mCount >= mCapacity) {
        host::os::Report("Music: more than %d tracks queued; \"%s\" dropped\n", mCapacity, name);
        return;
    }
    std::snprintf(trackPath, sizeof(trackPath), kTrackFormat, name);
    // A track the hardware refuses leaves mCount as it is, so the next one takes the same record.
    if (dtk::QueueTrack(trackPath, &mTracks[mCount], dtk::kEventTrackQueued, QueueCallback)) ++mCount;
}

void MusicControllerGC::Stop() {
    if (dtk::GetCurrentTrack()) {
        WaitWhileBusy();
        dtk::SetState(dtk::kStateStopped);
        WaitWhileBusy();
        dtk::FlushTracks(nullptr);
        WaitWhileBusy();
    }
    mCount = 0;
}

void MusicControllerGC::Flush() {
    if (dtk::GetCurrentTrack()) {
        WaitWhileBusy();
        dtk::SetState(dtk::kStateStopped);
        // Waits for the stopped state itself, and just with a disc in the drive: without one the
        // state might not be reached and the loop would not end.
        if (CheckDisk())
            while (dtk::GetState() != dtk::kStateStopped) host::os::PollInterrupts();
        dtk::FlushTracks(nullptr);
        if (CheckDisk())
            while (dtk::GetState() != dtk::kStateStopped) host::os::PollInterrupts();
    }
    mCount = 0;
}

void MusicControllerGC::SetLooping(bool loop) {
    dtk::SetRepeatMode(loop ? dtk::kRepeatSingle : dtk::kRepeatNone);
}

bool MusicControllerGC::IsPlaying() {
    return dtk::GetState() != dtk::kStateStopped;
}

void MusicControllerGC::SetVolume(float v) {
    mVolume = v;
    const uint8_t level = uint8_t(StreamVolume(v));
    dtk::SetVolume(level, level);
}
