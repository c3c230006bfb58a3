#include "game/missions/utility/NameAudit.h"

#include "engine/core/KedoCRC.h"
#include "game/app/EventTrace.h"
#include "game/app/GameFeature.h"
#include "game/app/GameWorlds.h"
#include "game/app/ObjectList.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kKindNames[NameAudit::kKinds] = {
    "object", "path", "point", "region", "cin", "sound", "music", "ambience", "class", "wave", "part", "sky"};

struct Entry {
    uint64_t key = 0;
    std::string name; // as first asked
    int load = 0;
    unsigned int turn = 0;
    bool asked = false;
    bool found = false;
};

// Names by kind and lower-case CRC in an open-addressed table of entry numbers (0: empty), so
// that asking again for a known name costs its CRC and a probe or two.
struct Table {
    std::vector<Entry> entries{Entry{}}; // entry 0 stands for none
    std::vector<uint32_t> slots = std::vector<uint32_t>(1024, 0);
    std::vector<uint32_t> order; // entries in the order first asked
    int load = 0;
    // Scripts ask with the same literal again and again: the entry last found for a kind and a
    // text address, taken when the text still reads the same.
    struct Recent {
        const char* text = nullptr;
        uint32_t kind = 0;
        uint32_t entry = 0;
    };
    Recent recent[1024];

    static uint64_t Key(NameAudit::Kind kind, unsigned int crc) { return (uint64_t(kind) << 32) | crc; }

    Entry& Find(uint64_t key) {
        size_t mask = slots.size() - 1;
        size_t i = size_t((key * 0x9E3779B97F4A7C15ull) >> 40) & mask;
        for (;; i = (i + 1) & mask) {
            const uint32_t at = slots[i];
            if (at == 0) break;
            if (entries[at].key == key) return entries[at];
        }
        if ((entries.size() + 1) * 2 > slots.size()) {
            Grow();
            return Find(key);
        }
        slots[i] = uint32_t(entries.size());
        entries.push_back(Entry{});
        entries.back().key = key;
        return entries.back();
    }
    void Grow() {
        std::vector<uint32_t> old(slots.size() * 2, 0);
        old.swap(slots);
        const size_t mask = slots.size() - 1;
        for (uint32_t e = 1; e < entries.size(); ++e) {
            size_t i = size_t((entries[e].key * 0x9E3779B97F4A7C15ull) >> 40) & mask;
            while (slots[i] != 0) i = (i + 1) & mask;
            slots[i] = e;
        }
    }
};

Table* gTable = nullptr;

// A name asked: its first ask is kept (the text made only then), and whether it was ever found.
template <class MakeName>
void Note(Entry& e, bool found, MakeName makeName) {
    if (!e.asked) {
        e.asked = true;
        makeName(e.name);
        e.load = gTable->load;
        e.turn = gameSimWorld ? gameSimWorld->turnNumber : 0u;
        gTable->order.push_back(uint32_t(&e - gTable->entries.data()));
    }
    e.found = e.found || found;
}

void LoadHook() {
    NameAudit::NewLoad();
}

} // namespace

void NameAudit::Start() {
    delete gTable;
    gTable = new Table;
    sOn = true;
    ObjectList::sAddHook = [](unsigned int crc) { NameAudit::Present(kObject, crc); };
    static bool hooked = false;
    if (!hooked) {
        GameFeature::PreLoadAdd(INT_MIN + 2, LoadHook);
        hooked = true;
    }
}

void NameAudit::Stop() {
    sOn = false;
    ObjectList::sAddHook = nullptr;
    delete gTable;
    gTable = nullptr;
}

void NameAudit::Record(Kind kind, const char* name, bool found) {
    if (!name) name = "";
    Table::Recent& recent = gTable->recent[((uintptr_t(name) >> 3) ^ (uintptr_t(kind) * 37)) & 1023];
    if (recent.text == name && recent.kind == uint32_t(kind) && recent.entry != 0) {
        Entry& known = gTable->entries[recent.entry];
        if (std::strcmp(known.name.c_str(), name) == 0) {
            known.found = known.found || found;
            return;
        }
    }
    Entry& e = gTable->Find(Table::Key(kind, CalcLowerCRC(name, 0)));
    Note(e, found, [name](std::string& text) { text = name; });
    recent = Table::Recent{name, uint32_t(kind), uint32_t(&e - gTable->entries.data())};
}

// Two-part names are found by their parts' CRCs; their text is made once, when first asked.
void NameAudit::AskPoint(const char* path, int n, bool found) {
    if (!sOn) return;
    if (!path) path = "";
    Entry& e = gTable->Find(Table::Key(kPoint, CalcLowerCRC(path, 0) ^ (unsigned(n) * 0x9E3779B1u)));
    Note(e, found, [path, n](std::string& text) { text = std::string(path) + ":" + std::to_string(n); });
}

void NameAudit::AskPart(const char* cls, const char* part, bool found) {
    if (!sOn) return;
    if (!cls) cls = "";
    if (!part) part = "";
    Entry& e = gTable->Find(Table::Key(kPart, CalcLowerCRC(cls, 0) ^ (CalcLowerCRC(part, 0) * 0x9E3779B1u)));
    Note(e, found, [cls, part](std::string& text) { text = std::string(cls) + ":" + part; });
}

void NameAudit::AskPartOf(const GameObject* unit, const char* part, bool found) {
    if (!sOn || !unit || !part) return;
    char cls[72] = "-";
    if (const GameObjectClass* c = unit->GetClass()) EventTrace::FormatName(c->GetNameCRC(), cls, sizeof cls);
    AskPart(cls, part, found);
}

void NameAudit::Present(Kind kind, unsigned int crc) {
    if (sOn) gTable->Find(Table::Key(kind, crc)).found = true;
}

void NameAudit::NewLoad() {
    if (sOn) ++gTable->load;
}

int NameAudit::Report(std::FILE* out) {
    int missing = 0;
    if (gTable) {
        for (uint32_t at : gTable->order) {
            const Entry& e = gTable->entries[at];
            if (e.found) continue;
            ++missing;
            std::fprintf(out, "audit missing %s %s first %d:%u\n", kKindNames[e.key >> 32], e.name.c_str(),
                         e.load, e.turn);
        }
    }
    std::fprintf(out, "audit end %d\n", missing);
    return missing;
}
