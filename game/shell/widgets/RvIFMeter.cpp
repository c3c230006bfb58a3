/*
 * Draws a level as a row of equal dots from two textures that Init fetches and the destructor
 * releases. Render reads the counts afresh, so a changed level shows at the next draw.
 */
#include "game/shell/widgets/RvIFMeter.h"

#include "engine/scene/surfaces/KedoSurface.h"
#include "game/shell/widgets/IFImage.h"
#include "game/views/Draw2DUtil.h"

namespace {

void Drop(KedoSurface*& surface) {
    if (surface) surface->Release();
    surface = nullptr;
}

} // namespace

RvIFMeter::~RvIFMeter() {
    Drop(mFullDot);
    Drop(mEmptyDot);
}

void RvIFMeter::Init(unsigned char filled, unsigned char total) {
    mFilled = filled;
    mTotal = total;
    Drop(mFullDot);
    Drop(mEmptyDot);
    mFullDot = IFUseSurface("volume_pica.tga");
    mEmptyDot = IFUseSurface("volume_dot.tga");
    // The width counts a full step for the last dot too: 10 dots make 123 pixels, starting 61.5
    // left of mX.
    mW = mInitW = kDotStep * float(total);
    mH = mInitH = kDotSize;
    mColor = KedoColorValue{1.0f, 1.0f, 1.0f, 1.0f};
}

void RvIFMeter::Render() {
    const KedoColor c = IFColorBytes(mColor);
    Draw2DUtil::SetColor(c.r, c.g, c.b, c.a);
    const float left = mX - mW * 0.5f, top = mY - kDotSize * 0.5f;
    for (int i = 0; i < mTotal; ++i)
        Draw2DUtil::Draw(i < mFilled ? mFullDot : mEmptyDot, left + kDotStep * float(i), top, kDotSize,
                         kDotSize);
}
