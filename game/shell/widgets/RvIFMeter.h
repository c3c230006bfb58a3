// A level shown as a row of dots, full up to the level and empty after it, centred on the
// object's position (the volume settings use it).
#pragma once

#include "game/shell/widgets/JIFButton.h"

class KedoSurface;

class RvIFMeter : public JIFButton {
public:
    // Pixels from one dot's left edge to the next's, and a dot's side.
    static constexpr float kDotStep = 12.3f;
    static constexpr float kDotSize = 12.0f;

    RvIFMeter() = default;
    // Releases both dot textures.
    ~RvIFMeter() override;

    // Stores the counts and fetches the dot textures; the meter becomes kDotStep x total wide and a
    // dot high, and white.
    void Init(unsigned char filled, unsigned char total);
    void Render() override;
    float GetAlpha() const override { return mColor.a; }
    KedoColorValue GetColor() const override { return mColor; }
    void SetAlpha(float alpha) override { mColor.a = alpha; }
    void SetColor(const KedoColorValue& colour) override { mColor = colour; }

    // Screens change the level directly.
    unsigned char mFilled = 0;
    unsigned char mTotal = 0;
    KedoColorValue mColor{1.0f, 1.0f, 1.0f, 1.0f};
    KedoSurface* mFullDot = nullptr;
    KedoSurface* mEmptyDot = nullptr;
};
