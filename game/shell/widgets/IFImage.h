// An image: a texture, or a rectangle of it, drawn centred on the object's position in its colour.
#pragma once

#include "game/shell/widgets/IFObject.h"

class KedoSurface;

class IFImage : public IFObject {
public:
    IFImage() : IFObject(kImage) {}
    // Releases the texture.
    ~IFImage() override;

    // Fetches the texture (the old one is released). With the texture, a width or height of -1
    // given to IFObject::Init becomes the texture's, and a source width or height of -1 the rest
    // of the texture from the source x or y. A texture that cannot be had leaves an image of size
    // 0 that draws nothing.
    void Init(const char* texture, const KedoColorValue& colour, float srcX, float srcY, float srcW,
              float srcH);
    void Render() override;
    float GetAlpha() const override { return mColor.a; }
    KedoColorValue GetColor() const override { return mColor; }
    void SetAlpha(float alpha) override { mColor.a = alpha; }
    void SetColor(const KedoColorValue& colour) override { mColor = colour; }

    KedoColorValue mColor{1.0f, 1.0f, 1.0f, 1.0f};
    KedoSurface* mTexture = nullptr;
    float mSrcX = 0.0f, mSrcY = 0.0f, mSrcW = 0.0f, mSrcH = 0.0f;
};

// A texture by name from the cameras' video device in the device's default pixel format; null
// without a device or when it cannot be loaded. One reference, the caller's.
KedoSurface* IFUseSurface(const char* texture);
