// The console's movie player over the movie codec library: opens "Data/Interface/movies/<name>.bik",
// decodes frame by frame with looping, pause, stop and volume, and follows the disc rules (a
// fatal, missing, wrong or unreadable disc stops the movie; an open cover pauses it until closed).
//
// States: -1 closed or failed, 0 opened, 1 playing, 2 paused, 3 stopped.
#pragma once

#include "host/movie/Movie.h"
#include "platform/movie/Movie.h"

class MovieGC_bink : public Movie {
public:
    static constexpr int kClosed = -1;
    static constexpr int kOpened = 0;
    static constexpr int kPlaying = 1;
    static constexpr int kPaused = 2;
    static constexpr int kStopped = 3;

    static KedoCamera* mCamera;

    MovieGC_bink() = default;
    ~MovieGC_bink() override;
    MovieGC_bink(const MovieGC_bink&) = delete;
    MovieGC_bink& operator=(const MovieGC_bink&) = delete;

    int InitSys(KedoVideo* video, KedoCamera* camera) override;
    int DoneSys() override { return 0; }
    int Open(const char* name, int flags) override;
    int Close() override;
    int Draw(unsigned long x, unsigned long y, unsigned long w, unsigned long h, float alpha) override;
    int Play() override;
    int Stop() override;
    int Pause() override;
    int SkipFrame() override;
    bool IsDone() override { return mState == kStopped || mState == kClosed; }
    int SetVolume(float volume) override;
    int GetDimensions(unsigned long& width, unsigned long& height) override;
    int DecompressFrame() override;
    int DrawFrame(unsigned long, unsigned long, unsigned long, unsigned long, float) override { return 0; }

    int GetState() const { return mState; }
    host::movie::Movie* GetHandle() const { return mHandle; }

protected:
    int mState = kClosed;
    host::movie::Movie* mHandle = nullptr;
    bool mLoop = false;
    bool mPausedByCover = false;
};

// Decodes each frame into a 5-6-5 texture and draws it as a screen quad.
struct RAD3DIMAGE;
class MovieGC_binkTex : public MovieGC_bink {
public:
    ~MovieGC_binkTex() override;
    int Open(const char* name, int flags) override;
    int Close() override;
    int DecompressFrame() override;
    int DrawFrame(unsigned long x, unsigned long y, unsigned long w, unsigned long h, float alpha) override;

    RAD3DIMAGE* GetImage() const { return mImage; }

private:
    RAD3DIMAGE* mImage = nullptr;
};
