/*
 * Keeps four lists of images, one per state, and acts as one widget over them. Movement, colour,
 * alpha, Enter and Exit go to all the lists, so an image is already in place when its state comes
 * up, while Update, Render and the getters use only the list mState selects. The button owns the
 * images through raw pointers.
 */
#include "game/shell/widgets/JIFImageButton.h"

#include "game/shell/widgets/IFEffect.h"
#include "game/shell/widgets/IFImage.h"
#include "host/os/OS.h"

JIFImageButton::~JIFImageButton() {
    ForAll([](IFImage* image) { delete image; });
}

bool JIFImageButton::AddImage(int state, const char* texture, const KedoColorValue& colour, float srcX,
                              float srcY, float srcW, float srcH) {
    if (state < 0 || state > 3) {
        host::os::Report("shell: image button \"%s\" has no state %d; image \"%s\" not added\n", mName, state,
                         texture ? texture : "");
        return false;
    }
    auto* image = new IFImage;
    // The image copies the button's rectangle as it is now, so the button must be placed before
    // images are added.
    image->IFObject::Init(texture, true, mX, mY, mW, mH);
    image->Init(texture, colour, srcX, srcY, srcW, srcH);
    mImages[state].push_back(image);
    return true;
}

void JIFImageButton::Enter() {
    ForAll([](IFImage* image) { image->Enter(); });
}

void JIFImageButton::Exit() {
    ForAll([](IFImage* image) { image->Exit(); });
}

void JIFImageButton::Translate(float dx, float dy) {
    ForAll([=](IFImage* image) { image->Translate(dx, dy); });
}

void JIFImageButton::Scale(float sx, float sy) {
    ForAll([=](IFImage* image) { image->Scale(sx, sy); });
}

void JIFImageButton::SetColor(const KedoColorValue& colour) {
    ForAll([&](IFImage* image) { image->SetColor(colour); });
}

void JIFImageButton::SetAlpha(float alpha) {
    ForAll([=](IFImage* image) { image->SetAlpha(alpha); });
}

KedoColorValue JIFImageButton::GetColor() const {
    return Current().empty() ? KedoColorValue{1.0f, 1.0f, 1.0f, 1.0f} : Current().front()->GetColor();
}

float JIFImageButton::GetAlpha() const {
    return Current().empty() ? 1.0f : Current().front()->GetAlpha();
}

void JIFImageButton::Update(float step, float time) {
    for (IFImage* image : Current()) image->Update(step, time);
}

void JIFImageButton::Render() {
    for (IFImage* image : Current()) image->Render();
}

// Current() still means the state being left, so mState has to be assigned last: going from 2 to
// 0, the blink comes off the images in mImages[2].
void JIFImageButton::SetState(int state) {
    if (state == kNormal) {
        for (IFImage* image : Current()) image->RemoveEffect(&EFFECT_Blink);
    } else if (state == kHighlighted) {
        for (IFImage* image : mImages[kHighlighted]) image->AddEffect(&EFFECT_Blink, nullptr);
    }
    mState = state;
}
