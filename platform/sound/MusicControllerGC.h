// The console music player: tracks streamed from the disc's audio-stream hardware.
#pragma once

#include <cstdint>

#include "platform/sound/MusicController.h"

class MusicControllerGC : public MusicController {
public:
    static constexpr int kTrackCapacity = 16;
    static constexpr const char* kTrackFormat = "data/sounds/gcmusic/%s.adp";

    static MusicControllerGC* sInstance;

    MusicControllerGC();
    ~MusicControllerGC() override;

    void Play(const char* name) override;
    // Beyond the 16 records since the last Play, Stop or Flush the track is dropped (reported).
    void Queue(const char* name) override;
    void Stop() override;
    void Flush() override;
    void SetLooping(bool loop) override;
    bool IsPlaying() override;
    void SetVolume(float v) override;

    int GetQueuedCount() const { return mCount; }
    // The path of the last queued track.
    static const char* GetLastPath();
    // The stream volume (0..255) for a volume.
    static int StreamVolume(float v);

private:
    struct Track;
    static void QueueCallback(uint32_t event);
    void WaitWhileBusy();

    int mCapacity = kTrackCapacity;
    int mCount = 0;
    Track* mTracks;
};
