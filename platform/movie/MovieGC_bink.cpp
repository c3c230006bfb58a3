// The movie player: codec handle, state, looping and the disc rules; the texture variant's frame
// image and blit.
#include "platform/movie/MovieGC_bink.h"

#include <cstdio>

#include "engine/render/KedoCamera.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "host/dvd/DVD.h"
#include "host/os/OS.h"
#include "platform/movie/RAD3DImage.h"

Movie::AllocFn Movie::mAlloc = nullptr;
Movie::FreeFn Movie::mFree = nullptr;
KedoCamera* MovieGC_bink::mCamera = nullptr;

namespace {

// Looks up mAlloc at each call, so the pointer must stay non-null for as long as InitSys has this
// function installed. The same holds for CodecFree and mFree.
void* CodecAlloc(uint32_t bytes) {
    return Movie::mAlloc(bytes);
}

void CodecFree(void* block) {
    Movie::mFree(block);
}

} // namespace

// Closes the codec handle directly, because a virtual Close called from here would no longer reach
// a derived class.
MovieGC_bink::~MovieGC_bink() {
    if (mHandle) host::movie::Close(mHandle);
}

// The camera is static, so the latest InitSync call sets it for every player. The widget's memory
// functions are used only as a pair; with either one missing the codec gets null for both.
int MovieGC_bink::InitSys(KedoVideo*, KedoCamera* camera) {
    mCamera = camera;
    if (mAlloc && mFree)
        host::movie::SetMemory(CodecAlloc, CodecFree);
    else
        host::movie::SetMemory(nullptr, nullptr);
    return 0;
}

int MovieGC_bink::Open(const char* name, int flags) {
    // Opening over an open movie would lose its handle.
    if (mHandle) Close();
    char path[1024];
    int n = std::snprintf(path, sizeof path, "Data/Interface/movies/%s.bik", name ? name : "");
    // snprintf returns the length the full path would need, so a result of 1024 or more means it
    // was cut short and must not be opened.
    if (!name || n < 0 || size_t(n) >= sizeof path) {
        host::os::Report("movie: no usable movie name\n");
        mState = kClosed;
        return mState;
    }
    const uint32_t track = 0;
    host::movie::SetSoundTrack(1, &track);
    mHandle = host::movie::Open(path, 0);
    if (mHandle) {
        // Bit 0 of flags asks for looping.
        mLoop = (flags & 1) != 0;
        mState = kOpened;
        mPausedByCover = false;
    } else {
        mState = kClosed;
    }
    return mState;
}

int MovieGC_bink::Close() {
    if (mHandle) host::movie::Close(mHandle);
    mHandle = nullptr;
    mState = kClosed;
    return mState;
}

int MovieGC_bink::Play() {
    // Without a movie there is nothing to play: the state stays closed, so IsDone stays true.
    if (!mHandle) return mState;
    if (mState == kPaused) host::movie::Pause(mHandle, 0);
    mState = kPlaying;
    return mState;
}

int MovieGC_bink::Stop() {
    if (mHandle) mState = kStopped;
    return mState;
}

int MovieGC_bink::Pause() {
    if (!mHandle) return mState;
    host::movie::Pause(mHandle, 1);
    mState = kPaused;
    return mState;
}

int MovieGC_bink::SkipFrame() {
    if (mHandle) host::movie::NextFrame(mHandle);
    return 0;
}

int MovieGC_bink::SetVolume(float volume) {
    // Full volume 1.0 becomes 32768 and 0.5 becomes 16384.
    if (mHandle) host::movie::SetVolume(mHandle, 0, int32_t(volume * 32768.0f));
    return 0;
}

int MovieGC_bink::GetDimensions(unsigned long& width, unsigned long& height) {
    if (!mHandle) return -1;
    width = host::movie::Width(mHandle);
    height = host::movie::Height(mHandle);
    return 0;
}

int MovieGC_bink::DecompressFrame() {
    return mHandle ? host::movie::DoFrame(mHandle) : -1;
}

// Runs once per displayed frame. The drive is checked first, so a disc error stops the movie
// before the codec is asked for more data.
int MovieGC_bink::Draw(unsigned long x, unsigned long y, unsigned long w, unsigned long h, float alpha) {
    switch (host::dvd::GetDriveStatus()) {
    case host::dvd::kStateFatalError:
    case host::dvd::kStateNoDisk:
    case host::dvd::kStateWrongDisk:
    case host::dvd::kStateRetry:
        Stop();
        return mState;
    case host::dvd::kStateCoverOpen:
        // The flag makes the pause happen once, however many frames the cover stays open, and
        // tells a later Draw to call Play.
        if (!mPausedByCover) {
            mPausedByCover = true;
            Pause();
        }
        return mState;
    default:
        break;
    }
    if (mPausedByCover) {
        mPausedByCover = false;
        Play();
    }
    if (mCamera) {
        KedoRenderState defaults[1] = {};
        mCamera->SetRenderStates(defaults);
    }
    if (mState == kPlaying) {
        // Blocks the caller until the codec says the frame is due, which keeps playback at the
        // movie's own pace.
        while (host::movie::Wait(mHandle) != 0) {
        }
        // Both calls are virtual: the texture player copies the decoded frame into its image in
        // the first and draws it in the second.
        DecompressFrame();
        DrawFrame(x, y, w, h, alpha);
        // Tested after drawing, so the last frame is still shown: at frame 300 of 300 the movie
        // stops without advancing. A looping movie skips the test and goes on to NextFrame.
        if (!mLoop && host::movie::FrameNum(mHandle) >= host::movie::Frames(mHandle)) {
            Stop();
            return mState;
        }
        host::movie::NextFrame(mHandle);
    } else if (mState == kPaused) {
        // No decoding or advancing while paused; the image already held is drawn again.
        DrawFrame(x, y, w, h, alpha);
    }
    return mState;
}

MovieGC_binkTex::~MovieGC_binkTex() {
    Close_RAD_3D_image(mImage, mFree);
}

int MovieGC_binkTex::Open(const char* name, int flags) {
    // The base class calls the virtual Close when a movie is already open, so the old image goes
    // along with the old handle.
    if (MovieGC_bink::Open(name, flags) != kOpened) return mState;
    Close_RAD_3D_image(mImage, mFree);
    mImage = Open_RAD_3D_image(nullptr, host::movie::Width(mHandle), host::movie::Height(mHandle),
                               kRADImageRGB565, mAlloc);
    if (!mImage) {
        host::os::Report("movie: no memory for the frame image of '%s'\n", name);
        // Without an image nothing could be drawn, so the movie is closed again and IsDone reports
        // true.
        MovieGC_bink::Close();
        return kClosed;
    }
    return mState;
}

int MovieGC_binkTex::Close() {
    Close_RAD_3D_image(mImage, mFree);
    // Cleared so that DrawFrame skips drawing and the destructor does not pass on a freed image.
    mImage = nullptr;
    return MovieGC_bink::Close();
}

int MovieGC_binkTex::DecompressFrame() {
    int result = MovieGC_bink::DecompressFrame();
    void* pixels = nullptr;
    uint32_t pitch = 0;
    uint32_t type = 0;
    // If the lock fails the copy is skipped, but the codec's own result is still returned.
    if (mHandle && Lock_RAD_3D_image(mImage, &pixels, &pitch, &type)) {
        host::movie::CopyToBuffer(mHandle, pixels, pitch, mImage->height, 0, 0, host::movie::kCopy565Texture);
        Unlock_RAD_3D_image(mImage);
    }
    return result;
}

int MovieGC_binkTex::DrawFrame(unsigned long x, unsigned long y, unsigned long w, unsigned long h,
                               float alpha) {
    if (!mImage) return 0;
    Start_RAD_3D_frame();
    Blit_RAD_3D_image(mImage, float(x), float(y), float(w), float(h), alpha);
    End_RAD_3D_frame();
    return 0;
}
