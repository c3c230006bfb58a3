// An image widget: a texture, or a texel rectangle of it, drawn over the widget's rectangle.
#pragma once

#include "game/shell/IFObject.h"

class KedoSurface;

class IFImage : public IFObject {
public:
    ~IFImage() override;
    // Coordinates (0, 0, -1, -1) take the whole texture.
    void Init(const char* texture, const KedoColorValue& colour, float u0, float v0, float u1, float v1);
    void Render() override;
    unsigned short GetType() const override { return 4; }

    KedoSurface* surface = nullptr;
    float texels[4] = {0.0f, 0.0f, -1.0f, -1.0f};
};
