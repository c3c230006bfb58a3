// The shell's widget base: a named rectangle of the 640 x 480 screen with a visibility switch, a
// colour and the effects that animate it. (Stand-in: the plain widget set the HUD needs; the
// shell's screens, focus and input come with the shell.)
#pragma once

#include <memory>
#include <vector>

#include "engine/render/KedoRenderItem.h"
#include "game/shell/IFEffect.h"

class KedoCamera;

class IFObject {
public:
    static constexpr int kNameChars = 32;

    IFObject() = default;
    IFObject(const IFObject&) = delete;
    IFObject& operator=(const IFObject&) = delete;
    virtual ~IFObject();

    virtual void Enter() {}
    virtual void Exit() {}
    // Runs each attached effect with both values and drops those that end.
    virtual void Update(float dt, float t);
    virtual void Render() {}
    virtual float GetAlpha() const { return colour.a; }
    virtual KedoColorValue GetColor() const { return colour; }
    virtual void SetAlpha(float alpha) { colour.a = alpha; }
    virtual void SetColor(const KedoColorValue& c) { colour = c; }
    virtual void Scale(float sx, float sy) {
        width *= sx;
        height *= sy;
    }
    virtual void Translate(float dx, float dy) {
        x += dx;
        y += dy;
    }
    // The widget's kind as bits that screens search by: 1 group, 2 text, 4 image, 0x100 button
    // (a text button is 0x102).
    virtual unsigned short GetType() const { return 0; }

    // Names the widget (at most 31 characters kept) and sets its visibility, position and size,
    // keeping them as the initial values.
    void Init(const char* name, bool visible, float x, float y, float width, float height);
    // Takes the effect; the screen to notify may be null.
    void AddEffect(IFEffect* effect, JIFScreen* screen);
    int EffectCount() const { return int(effects.size()); }
    const char* GetName() const { return name; }

    // The camera the widgets draw through; whoever draws a screen of widgets sets it.
    static inline KedoCamera* sRenderCamera = nullptr;

    char name[kNameChars] = "";
    unsigned int nameCrc = 0; // the shared name CRC of name
    bool visible = false;
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    float initX = 0.0f, initY = 0.0f, initWidth = 0.0f, initHeight = 0.0f;
    KedoColorValue colour{1.0f, 1.0f, 1.0f, 1.0f};

private:
    std::vector<std::unique_ptr<IFEffect>> effects;
};
