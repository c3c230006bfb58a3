// Parsing animpack's text form: the top level and the skeleton block.

#include "tools/AnimDescriptionParser.h"

namespace animdesc {

Skeleton ParseSkeleton(LineReader& r) {
    Skeleton s;
    if (r.Count() > 1) {
        s.tag = r.Word(1);
        if (s.tag != "SKEL" && s.tag != "SKL2") r.Fail("a skeleton's chunk is \"SKEL\" or \"SKL2\"");
    }
    while (r.BlockLine()) {
        if (r.Word(0) != "effector") {
            r.Fail("unknown skeleton word \"" + r.Word(0) + "\"");
            break;
        }
        Effector e;
        e.name = r.Word(1);
        const std::string kind = r.Word(2);
        e.kind = kind == "free" ? 0 : kind == "single" ? 1 : kind == "double" ? 2 : r.Uint(2);
        // Values come as name and number pairs in any order, and those left out stay 0. In
        // "effector hand double upper 0.3 lower 0.25" the bend is 0.
        for (size_t i = 3; i < r.Count() && !r.Failed(); i += 2) {
            const std::string key = r.Word(i);
            const float v = r.Float(i + 1);
            if (key == "upper")
                e.upper = v;
            else if (key == "lower")
                e.lower = v;
            else if (key == "bend")
                e.bend = v;
            else
                r.Fail("unknown effector value \"" + key + "\"");
        }
        s.effectors.push_back(e);
    }
    return s;
}

// The block parsers read their lines from this same reader, so each must use up its block before
// the loop takes the next top-level word. On false, the description may hold the part read so far.
bool Parse(const char* path, std::istream& in, Description& d) {
    LineReader r("animpack", path, in);
    while (r.Next()) {
        const std::string w = r.Word(0);
        if (w == "skeleton") {
            // The size before the push is the index the new skeleton will get, so the item must be
            // added first. Skeleton, animation, skeleton gives the indices 0, 0 and 1, and items
            // alone keeps the order across kinds.
            d.items.push_back({Item::kSkeleton, d.skeletons.size()});
            d.skeletons.push_back(ParseSkeleton(r));
        } else if (w == "animation") {
            d.items.push_back({Item::kAnimation, d.animations.size()});
            d.animations.push_back(ParseAnimation(r));
        } else if (w == "blend") {
            d.items.push_back({Item::kBlend, d.blends.size()});
            d.blends.push_back(ParseBlend(r));
        } else if (w == "chunk") {
            d.items.push_back({Item::kRaw, d.raw.size()});
            d.raw.push_back(r.Raw());
        } else {
            r.Fail("unknown word \"" + w + "\"");
        }
    }
    return !r.Failed();
}

} // namespace animdesc
