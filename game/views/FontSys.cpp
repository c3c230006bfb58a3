/*
 * Keeps the fonts in one tree, keyed by the CRC of their lower-cased names. Init comes before
 * Create, because each font builds its pages with the stored video device. The first Create makes
 * the tree and Done drops it, after which fonts can be created anew. In Japanese mode names are
 * replaced on the way in, so every lookup leads to one entry.
 */
#include "game/views/FontSys.h"

#include "engine/core/KedoAllocator.h"
#include "engine/core/KedoCRC.h"
#include "game/views/Font.h"

KedoVideo* FontSys::videoManager = nullptr;
FontSys::FontTree* FontSys::FontList = nullptr;
bool FontSys::sJapanese = false;

namespace {

constexpr const char* kJapaneseName = "japanese";
constexpr const char* kJapaneseFile = "japanese.fff";

} // namespace

void FontSys::Init(KedoVideo* video) {
    videoManager = video;
}

bool FontSys::Create(const char* name, const char* fileName, unsigned int flag, const char* extra) {
    if (sJapanese) {
        name = kJapaneseName;
        fileName = kJapaneseFile;
    }
    if (!name || !fileName) return false;
    if (!FontList) FontList = new FontTree(KedoAllocator::GetGenericAllocator());
    const unsigned int crc = CalcLowerCRC(name, 0);
    if (FontList->Find(crc)) return true;
    Font* font = new Font;
    FontTree::KedoTreeNode* node = FontList->Insert(FontItem{flag, font}, crc);
    if (!node) {
        delete font;
        return false;
    }
    if (!font->Read(fileName, videoManager, extra)) {
        // The entry goes before the font does, so the tree keeps no dangling pointer and the name
        // can be tried again.
        FontList->Remove(node);
        delete font;
        return false;
    }
    return true;
}

Font* FontSys::GetFont(const char* name) {
    if (sJapanese) name = kJapaneseName;
    return name ? GetFont(CalcLowerCRC(name, 0)) : nullptr;
}

Font* FontSys::GetFont(unsigned int nameCrc) {
    if (sJapanese) nameCrc = CalcLowerCRC(kJapaneseName, 0);
    if (!FontList) return nullptr;
    FontTree::KedoTreeNode* node = FontList->Find(nameCrc);
    return node ? node->GetValue().font : nullptr;
}

void FontSys::Done() {
    if (!FontList) return;
    for (FontTree::Iterator it(*FontList); it; it++) delete (*it).font;
    FontList->RemoveAll();
    delete FontList;
    FontList = nullptr;
}
