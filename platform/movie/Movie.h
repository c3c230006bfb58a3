// A full-motion video player as the front end's movie widget drives it: set up once, open a movie
// by name, then Draw each frame until IsDone, and close it.
#pragma once

class KedoVideo;
class KedoCamera;

class Movie {
public:
    using AllocFn = void* (*)(unsigned long bytes);
    using FreeFn = void (*)(void* block);
    // The widget's memory functions; both null: the engine heap.
    static AllocFn mAlloc;
    static FreeFn mFree;

    virtual ~Movie() = default;
    virtual int InitSys(KedoVideo* video, KedoCamera* camera) = 0;
    virtual int DoneSys() = 0;
    virtual int Open(const char* name, int flags) = 0;
    virtual int Close() = 0;
    virtual int Draw(unsigned long x, unsigned long y, unsigned long w, unsigned long h, float alpha) = 0;
    virtual int Play() = 0;
    virtual int Stop() = 0;
    virtual int Pause() = 0;
    virtual int SkipFrame() = 0;
    virtual bool IsDone() = 0;
    virtual int SetVolume(float volume) = 0;
    virtual int GetDimensions(unsigned long& width, unsigned long& height) = 0;
    virtual int DecompressFrame() = 0;
    virtual int DrawFrame(unsigned long x, unsigned long y, unsigned long w, unsigned long h,
                          float alpha) = 0;
};
