/*
 * Lays text out when it is set and only draws the result later. Both SetText forms fill the
 * buffer, Wrap splits it into line pointers, and the height follows from the line count. The font
 * and width must be in place before the text, because changing them afterwards does not wrap it
 * again.
 */
#include "game/shell/IFText.h"

#include <algorithm>

#include "game/views/DrawTextUtil.h"
#include "game/views/Font.h"
#include "game/views/FontSys.h"

void IFText::Init(const char* fontName, const KedoColorValue& c, int align, int, const char* key) {
    font = fontName ? FontSys::GetFont(fontName) : nullptr;
    colour = c;
    alignment = align;
    SetText(key, 1.0f);
}

void IFText::SetText(const char* key, float s) {
    scale = s;
    GetLocalizedString(text, kLocalizedWorkUnits + 1, key ? key : "");
    Wrap();
    const float lineHeight = font ? float(font->height) : 0.0f;
    // Replaces any earlier height: two lines of a font 20 high at scale 0.5 give 20. Without a
    // font it is 0.
    height = float(lineCount) * scale * lineHeight;
}

void IFText::SetText(const char16_t* source, float s) {
    scale = s;
    unsigned int n = 0;
    // A null source leaves an empty text, and the limit keeps one unit free for the closing zero.
    for (; source && source[n] && n < kLocalizedWorkUnits; ++n) text[n] = source[n];
    text[n] = 0;
    Wrap();
    const float lineHeight = font ? float(font->height) : 0.0f;
    height = float(lineCount) * scale * lineHeight;
}

void IFText::Wrap() {
    // Empty text still counts as one line. Text beyond kMaxLines lines is not drawn.
    lineCount = 0;
    char16_t* line = text;
    while (line && lineCount < kMaxLines) {
        // The font measures unscaled, so the width is divided by the scale: 300 at scale 0.5
        // allows 600.
        lines[lineCount++] = line;
        // A width of 0 or less, or no font, keeps the text on one line.
        line = font && width > 0.0f ? font->SplitStringDB(line, int(width / scale)) : nullptr;
    }
}

void IFText::Render() {
    if (!visible || !sRenderCamera) return;
    DrawTextUtil::SetFont(font);
    const auto byte = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    DrawTextUtil::SetColor({byte(colour.r), byte(colour.g), byte(colour.b), byte(colour.a)});
    // Any alignment other than 1 or 2 is drawn like 0.
    const char align = alignment == 1 ? 0 : alignment == 2 ? 1 : -1;
    const float lineHeight = font ? float(font->height) * scale : 0.0f;
    for (int i = 0; i < lineCount; ++i) {
        unsigned int count = 0;
        while (lines[i][count]) ++count;
        DrawTextUtil::DrawDB(sRenderCamera, lines[i], count, x, y + float(i) * lineHeight, align, 1.0f,
                             scale);
    }
}
