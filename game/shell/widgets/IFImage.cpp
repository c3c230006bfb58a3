/*
 * Turns a texture name into a counted surface and draws a rectangle of it as a 2D quad.
 * IFObject::Init must run before IFImage::Init, which reads the width and height left there to
 * decide whether to take the texture's. Render then works from the stored size and source
 * rectangle.
 */
#include "game/shell/widgets/IFImage.h"

#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "game/views/Draw2DUtil.h"

KedoSurface* IFUseSurface(const char* texture) {
    if (!texture || !texture[0] || !KedoCamera::mVideo) return nullptr;
    SURFACE_CONTEXT context{};
    context.conversion = 1;
    context.flag = 1;
    return KedoCamera::mVideo->UseSurface(texture, context);
}

IFImage::~IFImage() {
    if (mTexture) mTexture->Release();
}

void IFImage::Init(const char* texture, const KedoColorValue& colour, float srcX, float srcY, float srcW,
                   float srcH) {
    if (mTexture) mTexture->Release();
    mTexture = IFUseSurface(texture);
    mColor = colour;
    mSrcX = srcX;
    mSrcY = srcY;
    if (!mTexture) {
        mW = mH = mInitH = 0.0f;
        mSrcW = mSrcH = 0.0f;
        return;
    }
    const float texW = float(mTexture->GetWidth()), texH = float(mTexture->GetHeight());
    // Once replaced, the size is no longer -1, so a later Init with another texture keeps it.
    if (mW == -1.0f) mW = texW;
    if (mH == -1.0f) mH = texH;
    mInitW = mW;
    mInitH = mH;
    // For a texture 32 wide and srcX 8, a srcW of -1 gives 24.
    mSrcW = srcW == -1.0f ? texW - srcX : srcW;
    mSrcH = srcH == -1.0f ? texH - srcY : srcH;
}

void IFImage::Render() {
    if (!mTexture) return;
    const KedoColor c = IFColorBytes(mColor);
    Draw2DUtil::SetColor(c.r, c.g, c.b, c.a);
    // Position to top left corner: x 100 with width 32 starts at 84.
    Draw2DUtil::DrawExt(mTexture, mX - mW * 0.5f, mY - mH * 0.5f, mW, mH, mSrcX, mSrcY, mSrcW, mSrcH);
}
