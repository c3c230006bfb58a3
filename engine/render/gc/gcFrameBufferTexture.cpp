// The half-size capture of the embedded frame buffer.
#include "engine/render/gc/gcFrameBufferTexture.h"

#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "engine/render/gc/gcNativeSurface.h"
#include "host/gx/GX.h"

namespace gx = host::gx;

// Copies the whole frame into one of two half-size textures. Both textures are made together by
// the first capture that finds a usable video mode, and they are remade together when half the
// mode size no longer matches the stored size. A capture locks the chosen texture, lets the
// hardware copy and filter into its memory, then unlocks it and corrects its sampling. Until that
// first capture, the surface getter returns null for either index.
void gcFrameBufferTexture::Create() {
    if (!sInstance) sInstance = new gcFrameBufferTexture();
}

gcFrameBufferTexture::~gcFrameBufferTexture() {
    DestroyTextures();
    if (sInstance == this) sInstance = nullptr;
}

void gcFrameBufferTexture::DestroyTextures() {
    // The two textures are created as a pair, so mFirst alone tells whether there is anything to
    // release.
    if (mFirst) {
        mFirst->Release();
        mFirst = nullptr;
        if (mSecond) mSecond->Release();
        mSecond = nullptr;
    }
    mWidth = mHeight = 0;
}

void gcFrameBufferTexture::DriverCaptureScreen(KedoCamera*, int which, bool intensityAlpha) {
    KedoVideo* video = KedoCamera::mVideo;
    if (!video) return;
    const KedoVideoMode& mode = video->GetVideoMode();
    if (mode.width <= 1 || mode.height <= 1) return;
    const uint32_t width = uint32_t(mode.width);
    const uint32_t height = uint32_t(mode.height);
    const uint32_t halfW = width / 2;
    const uint32_t halfH = height / 2;

    if (halfW != mWidth || halfH != mHeight || !mFirst) {
        DestroyTextures();
        const SURFACE_CONTEXT context{};
        mFirst = new (false) gcNativeSurface(int(halfW), int(halfH), &context, gx::TexFormat::RGB565, false);
        mSecond = new (false) gcNativeSurface(int(halfW), int(halfH), &context, gx::TexFormat::RGB565, false);
        for (gcNativeSurface* s : {mFirst, mSecond}) {
            s->SetWrapMode(0, 0);
            s->SetFilterMode(0, 1);
        }
        mWidth = halfW;
        mHeight = halfH;
    }

    gcNativeSurface* target = which ? mSecond : mFirst;
    const gx::TexFormat format = intensityAlpha ? gx::TexFormat::IA8 : gx::TexFormat::RGB565;
    // The format is set on each capture because the same texture may switch between colour and
    // intensity-alpha. Both formats take 16 bits per texel, so the size in bytes stays the same.
    target->SetFormat(format);

    void* image = target->Lock(0);
    if (!image) return;
    gx::SetTexCopySrc(0, 0, uint16_t(width), uint16_t(height));
    gx::SetTexCopyDst(uint16_t(halfW), uint16_t(halfH), format, true);
    gx::CopyTex(image, false);
    gx::PixModeSync();
    target->Unlock(0);
    // Unlocking sets up a made texture for nearest sampling; the capture is magnified linearly.
    if (gx::TexObj* obj = target->GetColorTexObj())
        gx::InitTexObjLOD(obj, gx::NEAR, gx::LINEAR, 0.0f, 0.0f, 0.0f, false, false, gx::ANISO_1);
    // The copy wrote texture memory behind the texture cache, which could otherwise still serve
    // texels of an earlier capture.
    gx::InvalidateTexAll();
}

KedoSurface* gcFrameBufferTexture::DriverGetSurface(int which) {
    return which == 0 ? mFirst : mSecond;
}
