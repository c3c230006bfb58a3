/*
 * Draws a framed panel in layers and keeps its textures. Init fetches the textures before Render
 * can show them, Update moves the bright band, and Render draws the glow layers first and the
 * border over them. Children are drawn inside the glow pass, so a box without glow shows its
 * border alone. The scan-line textures and material are static, held by a count of initialised
 * boxes that Init raises and Done lowers. Colour and blending live in Draw2DUtil and outlast each
 * draw, so each pass sets what it needs.
 */
#include "game/shell/widgets/RvIFGlowBox.h"

#include "engine/core/KedoRand.h"
#include "engine/render/CreateMaterial.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "game/shell/widgets/IFImage.h"
#include "game/views/Draw2DUtil.h"

namespace {

template <class T>
void Drop(T*& item) {
    if (item) item->Release();
    item = nullptr;
}

// A scrolling material (kind 3) over the fine scan lines.
constexpr uint32_t kScanlineAttributes = 0xF0000320u;

// The border sheet: four 16 x 16 corners, the edges stretched from the 2-pixel strip between them.
struct BorderPiece {
    float x, y, w, h;     // from the left, top, right and bottom edges as below
    float sx, sy, sw, sh; // source rectangle
};

} // namespace

const char* RvIFGlowBoxBorder(unsigned char style) {
    switch (style) {
    case 0:
        return "thick_border.tga";
    case 1:
        return "med_border.tga";
    case 2:
        return "thin_border.tga";
    default:
        return "fine_border.tga";
    }
}

RvIFGlowBox::RvIFGlowBox() : IFGroup(kGlowBox | kGroup) {
    mScanPos = 480.0f * KedoRandFloat();
    mScanSpeed = KedoRandNormal(48.0f, 4.0f);
}

RvIFGlowBox::~RvIFGlowBox() {
    // In a destructor the virtual call stays in this class, so this Done runs even for a derived
    // box.
    Done();
}

void RvIFGlowBox::Init(const char* name, bool visible, float x, float y, float w, float h,
                       unsigned char style, bool glow) {
    IFObject::Init(name, visible, x, y, w, h);
    Drop(mBackground);
    Drop(mBorder);
    mBackground = IFUseSurface("bgn_60.tga");
    mBorder = IFUseSurface(RvIFGlowBoxBorder(style));
    mGlow = glow;
    // Init may run again on a live box: its own textures were just replaced, but it must not be
    // counted twice, or the count would never return to 0.
    if (mCounted) return;
    mCounted = true;
    if (mMatCounter++ == 0) {
        mScanlineSurfS = IFUseSurface("interlace2.tga");
        mScanlineMat = CreateMaterial("ScanlineScrollingMat", mScanlineSurfS, nullptr, nullptr, nullptr,
                                      AttribData(kScanlineAttributes));
        mScanlineSurfL = IFUseSurface("interlace.tga");
    }
}

void RvIFGlowBox::Done() {
    Drop(mBackground);
    Drop(mBorder);
    // Counted once, released once: Done and the destructor may both run.
    if (mCounted) {
        mCounted = false;
        if (--mMatCounter == 0) {
            Drop(mScanlineSurfS);
            Drop(mScanlineMat);
            Drop(mScanlineSurfL);
        }
    }
    IFGroup::Done();
}

void RvIFGlowBox::Update(float step, float time) {
    mScanPos += step * mScanSpeed;
    if (mScanPos > 480.0f) mScanPos = 0.0f;
    IFGroup::Update(step, time);
}

void RvIFGlowBox::Render() {
    const float left = mX - mW * 0.5f, top = mY - mH * 0.5f;
    const float right = mX + mW * 0.5f, bottom = mY + mH * 0.5f;
    // The glow layers stay white and take just the alpha of mColor; its red, green and blue tint
    // the border only.
    if (mGlow) RenderGlow(left, top, right, bottom, IFColorByte(mColor.a));
    RenderBorder(left, top, right, bottom);
}

void RvIFGlowBox::RenderGlow(float left, float top, float right, float bottom, unsigned char alpha) {
    Draw2DUtil::SetColor(255, 255, 255, alpha);
    Draw2DUtil::Draw(mBackground, left - 4.0f, top - 2.0f, mW + 8.0f, mH + 4.0f);
    IFGroup::Render();
    // The children drawn in between may have left another colour in Draw2DUtil.
    Draw2DUtil::SetColor(255, 255, 255, alpha);
    // The scan lines repeat once per height of their texture.
    const float linesHeight = mScanlineSurfS ? float(mScanlineSurfS->GetHeight()) : 0.0f;
    // Guards the division against a missing or empty texture. With mH 60 and a texture 4 high, v
    // runs from 0 to 64 / 4 = 16.
    if (linesHeight > 0.0f)
        Draw2DUtil::DrawExtended(mScanlineMat, left - 4.0f, top - 2.0f, right + 4.0f, bottom + 2.0f, 0.0f,
                                 0.0f, 1.0f, (mH + 4.0f) / linesHeight);
    const float bandTop = mScanPos, bandBottom = mScanPos + kBandHeight;
    const float boxTop = top - 2.0f, boxBottom = bottom + 2.0f;
    if (!(bandBottom > boxTop && bandTop < boxBottom) || !mScanlineSurfL) return;
    const float texH = float(mScanlineSurfL->GetHeight()), texW = float(mScanlineSurfL->GetWidth());
    Draw2DUtil::SetGlow();
    // Screen height and texture rows are cut by the same share, so the band slides in unsquashed.
    // With boxTop 100, mScanPos 90 and a texture 32 high, p is 6 and the source is the last 12
    // rows, from row 20.
    if (bandTop < boxTop) {
        // Only the band's part below the box's top.
        const float p = bandBottom - boxTop;
        Draw2DUtil::DrawExt(mScanlineSurfL, left - 4.0f, boxTop, mW + 8.0f, p, 0.0f,
                            texH - p * texH / kBandHeight, texW, p * texH / kBandHeight);
    } else if (bandBottom > boxBottom) {
        // Only the band's part above the box's bottom.
        const float q = boxBottom - bandTop;
        Draw2DUtil::DrawExt(mScanlineSurfL, left - 4.0f, bandTop, mW + 8.0f, q, 0.0f, 0.0f, texW,
                            q * texH / kBandHeight);
    } else {
        Draw2DUtil::DrawExt(mScanlineSurfL, left - 4.0f, bandTop, mW + 8.0f, kBandHeight, 0.0f, 0.0f, texW,
                            texH);
    }
    // Additive blending would otherwise stay on for the border and later quads.
    Draw2DUtil::SetNormal();
}

void RvIFGlowBox::RenderBorder(float l, float t, float r, float b) {
    const KedoColor c = IFColorBytes(mColor);
    Draw2DUtil::SetColor(c.r, c.g, c.b, c.a);
    const float w = mW, h = mH;
    // Each piece reaches 12 pixels outside the box and 4 inside. With l 270 and r 370 the top edge
    // spans 274 to 366, just where the corners end and begin. Edges need w and h above 8, because
    // DrawExt takes a size of 0 or less as the whole surface's.
    const BorderPiece pieces[] = {
        {l + 4.0f, t - 12.0f, w - 8.0f, 16.0f, 15.0f, 0.0f, 2.0f, 16.0f}, // top edge
        {l + 4.0f, b - 4.0f, w - 8.0f, 16.0f, 15.0f, 16.0f, 2.0f, 16.0f}, // bottom edge
        {l - 12.0f, t + 4.0f, 16.0f, h - 8.0f, 0.0f, 15.0f, 16.0f, 2.0f}, // left edge
        {r - 4.0f, t + 4.0f, 16.0f, h - 8.0f, 16.0f, 15.0f, 16.0f, 2.0f}, // right edge
        {l - 12.0f, t - 12.0f, 16.0f, 16.0f, 0.0f, 0.0f, 16.0f, 16.0f},   // top left
        {r - 4.0f, t - 12.0f, 16.0f, 16.0f, 16.0f, 0.0f, 16.0f, 16.0f},   // top right
        {l - 12.0f, b - 4.0f, 16.0f, 16.0f, 0.0f, 16.0f, 16.0f, 16.0f},   // bottom left
        {r - 4.0f, b - 4.0f, 16.0f, 16.0f, 16.0f, 16.0f, 16.0f, 16.0f},   // bottom right
    };
    for (const BorderPiece& p : pieces)
        Draw2DUtil::DrawExt(mBorder, p.x, p.y, p.w, p.h, p.sx, p.sy, p.sw, p.sh);
}
