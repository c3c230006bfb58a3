// A button drawn as a set of images per state; highlighted, its images blink.
#pragma once

#include <vector>

#include "game/shell/widgets/JIFButton.h"

class IFImage;

class JIFImageButton : public JIFButton {
public:
    JIFImageButton() : JIFButton(kButton | kImage) {}
    // Deletes every image.
    ~JIFImageButton() override;

    // Appends to the state's list an image of the texture placed over the button (named after the
    // texture). False, with a message, for a state outside 0 to 3.
    bool AddImage(int state, const char* texture, const KedoColorValue& colour, float srcX, float srcY,
                  float srcW, float srcH);

    // Passed to every image of every state.
    void Enter() override;
    void Exit() override;
    void Translate(float dx, float dy) override;
    void Scale(float sx, float sy) override;
    void SetColor(const KedoColorValue& colour) override;
    void SetAlpha(float alpha) override;
    // Those of the current state's first image (opaque white when it has none).
    KedoColorValue GetColor() const override;
    float GetAlpha() const override;
    // The current state's images only, all in order.
    void Update(float step, float time) override;
    void Render() override;
    // Leaving for state 0 stops the blink of the images of the state left; state 2 starts it on
    // state 2's images.
    void SetState(int state) override;

    std::vector<IFImage*> mImages[4];

private:
    const std::vector<IFImage*>& Current() const { return mImages[mState >= 0 && mState < 4 ? mState : 0]; }
    template <class Fn>
    void ForAll(Fn fn) {
        for (auto& list : mImages)
            for (IFImage* image : list) fn(image);
    }
};
