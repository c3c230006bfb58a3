// The engine's music player: tracks played by name, queued, looped, faded and stopped. The base
// plays nothing; the console player streams tracks from the disc-stream hardware.
#pragma once

class MusicController {
public:
    MusicController() = default;
    MusicController(const MusicController&) = delete;
    MusicController& operator=(const MusicController&) = delete;
    virtual ~MusicController() = default;

    virtual void Play(const char*) {}
    virtual void Queue(const char*) {}
    virtual void Stop() {}
    virtual void Flush() { Stop(); }
    virtual void SetLooping(bool) {}
    // Fades the "music" category to 0 over the frames; Update stops the music when the fade is over.
    virtual void FadeOut(int frames);
    virtual bool IsPlaying() { return true; }
    virtual void Update();
    virtual void SetVolume(float v) { mVolume = v; }
    virtual float GetVolume() { return mVolume; }

    bool IsFadingOut() const { return mFadingOut; }

protected:
    float mVolume = 1.0f;
    bool mFadingOut = false;
};
