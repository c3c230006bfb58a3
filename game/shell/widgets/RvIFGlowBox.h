// The framed panel behind buttons, message boxes and the on-screen keyboard, also the highlight
// cursor: a border of four stretched corners, and when glowing a background, its children, a
// layer of scan lines and a bright band sweeping down the screen. The scan-line textures and
// material are shared by every glow box and live while at least one is initialised.
#pragma once

#include "game/shell/widgets/IFGroup.h"

class KedoMaterial;
class KedoSurface;

class RvIFGlowBox : public IFGroup {
public:
    // The band's height in pixels.
    static constexpr float kBandHeight = 16.0f;

    // White, no textures, glow off; the band starts at a random height and sweeps at a random
    // speed about 48 pixels a second, so boxes sweep out of step.
    RvIFGlowBox();
    // Done.
    ~RvIFGlowBox() override;

    // Places the box by its centre and fetches its background and the border of the style (0
    // thick, 1 medium, 2 thin, any other fine); the first box initialised makes the scan-line
    // resources.
    void Init(const char* name, bool visible, float x, float y, float w, float h, unsigned char style,
              bool glow);
    using IFGroup::Init;
    // The band moves down by step x speed, starting again at the top below 480; then the group's.
    void Update(float step, float time) override;
    void Render() override;
    // Releases the box's textures, the scan-line resources with the last box, then the children.
    // A box done already (or never initialised) releases nothing further.
    void Done() override;

    bool mGlow = false;
    KedoSurface* mBackground = nullptr;
    KedoSurface* mBorder = nullptr;
    float mScanPos = 0.0f;
    float mScanSpeed = 0.0f;

    static inline int mMatCounter = 0;
    static inline KedoSurface* mScanlineSurfS = nullptr;
    static inline KedoMaterial* mScanlineMat = nullptr;
    static inline KedoSurface* mScanlineSurfL = nullptr;

private:
    void RenderGlow(float left, float top, float right, float bottom, unsigned char alpha);
    void RenderBorder(float left, float top, float right, float bottom);
    // Whether this box is counted in mMatCounter.
    bool mCounted = false;
};

// The border texture of a style.
const char* RvIFGlowBoxBorder(unsigned char style);
