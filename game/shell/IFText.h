// A text widget: the localised text of a key in a font, colour and alignment, wrapped at the
// widget's width; its height is the wrapped lines' height.
#pragma once

#include "engine/config/UString.h"
#include "game/shell/IFObject.h"

class Font;

class IFText : public IFObject {
public:
    static constexpr int kMaxLines = 16;

    // alignment: 0 starts the text at x, 1 centres it on x, 2 ends it at x. A negative height at
    // Init makes the widget measure itself from its text.
    void Init(const char* font, const KedoColorValue& colour, int alignment, int wrap, const char* key);
    // The localised text of the key at a scale, wrapped at the widget's width.
    void SetText(const char* key, float scale);
    // A 16-bit text at a scale, cut to the buffer, wrapped as above.
    void SetText(const char16_t* text, float scale);
    void Render() override;
    unsigned short GetType() const override { return 2; }

    int GetLineCount() const { return lineCount; }
    const char16_t* GetLine(int i) const { return lines[i]; }
    float GetScale() const { return scale; }
    Font* GetFont() const { return font; }

    Font* font = nullptr;
    int alignment = 0;

private:
    void Wrap();

    char16_t text[kLocalizedWorkUnits + 1] = {};
    const char16_t* lines[kMaxLines] = {};
    int lineCount = 0;
    float scale = 1.0f;
};
