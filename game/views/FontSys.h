// The registry of the program's fonts by name. Start-up initialises it with the video device and
// creates the fonts; they live until shutdown.
#pragma once

#include <cstdint>

#include "engine/core/KedoTree.h"

class Font;
class KedoVideo;

class FontSys {
public:
    struct FontItem {
        uint32_t flag; // kept, never read
        Font* font;
    };
    using FontTree = KedoTree<FontItem, unsigned int>;

    // Stores the video device with which fonts make their pages.
    static void Init(KedoVideo* video);
    // Registers a font under `name` (case folded) and reads it from `fileName`. True at once when
    // the name is registered already; false, leaving no entry, when the read fails. The last
    // argument is passed on to Font::Read, which does not use it.
    static bool Create(const char* name, const char* fileName, unsigned int flag, const char* extra);
    // The registered font, or null.
    static Font* GetFont(const char* name);
    static Font* GetFont(unsigned int nameCrc);
    // Removes and destroys every font.
    static void Done();

    // The Japanese build: every font name stands for the one font "japanese", read from
    // "japanese.fff". Set from the command line before the fonts are created.
    static void SetJapanese(bool on) { sJapanese = on; }
    static bool IsJapanese() { return sJapanese; }

    static KedoVideo* videoManager;
    static FontTree* FontList;

private:
    static bool sJapanese;
};
