// fontpack: writes a font file (".fff", of the kind "FONT" or "BORK") from a metrics list and the
// glyph images it names. The format of the list is in the usage text below.
// Exit status 0 on success, 1 with a message on stderr otherwise (nothing is left at OUT), 2 for a
// command line it cannot take.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/os/HostFile.h"
#include "tools/DescriptionLineReader.h"
#include "tools/gctpack_image.h"

namespace {

// Turns a text list of glyphs, with the PNG sheets it names, into the bytes of one font file. Data
// moves one way: main reads the options, ParseList fills a FontList, the options are laid over it,
// Scale and Embolden rework the glyphs, Check tests the final numbers and Build serialises them.
// Build narrows its values to bytes without looking, so it may run only after Check has passed.
// The output is written as the last step, so a failure before it leaves no file behind.
const char kUsage[] =
    "usage: fontpack LIST OUT.fff [--kind FONT|BORK] [--height N] [--scale N] [--bold]\n"
    "\n"
    "LIST is a text file of lines ('#' starts a comment):\n"
    "  kind FONT|BORK      the file's kind (default FONT: at most 255 glyphs with 8-bit codes;\n"
    "                      BORK holds up to 65535 glyphs with 16-bit codes)\n"
    "  height N            the line height in pixels (0 to 255; required)\n"
    "  header A B          the two further header bytes (default 0 0)\n"
    "  image FILE.png      the glyph sheet that later 'sheet' glyphs cut from (relative to LIST)\n"
    "  glyph CODE ADVANCE  a glyph without image (a space)\n"
    "  glyph CODE ADVANCE LEFT TOP sheet X Y W H\n"
    "                      the W x H rectangle at (X, Y) of the sheet; a pixel's coverage is its\n"
    "                      grey level (the mean of red, green and blue) times its alpha / 255\n"
    "  glyph CODE ADVANCE LEFT TOP bits W ROW...\n"
    "                      one ROW per pixel row from the top, each a hexadecimal number whose bit\n"
    "                      W - 1 is the leftmost of W pixels; a set bit is full coverage\n"
    "CODE is a decimal number, 0x and hexadecimal digits, or one character in single quotes (not a\n"
    "space or '#', which take their numbers 32 and 35).\n"
    "ADVANCE is the pixels the pen moves after the glyph; LEFT and TOP place the image's top-left\n"
    "corner from the pen (the box runs to LEFT + W, TOP + H). Glyphs are written in list order.\n"
    "\n"
    "Options: --kind and --height override the list's; --scale N (1 to 8) makes every pixel N x N\n"
    "and multiplies advances, offsets and the height; --bold widens each image by one pixel, each\n"
    "pixel also covering its right neighbour, and adds 1 to the advance.\n";

// Returns the exit status, so that a caller can print the help and leave with one statement.
int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// The metrics stay 32 bits wide although the file stores bytes: a value that is too large must
// survive until Check can report it. A width of 0 marks a glyph without image.
struct Glyph {
    uint32_t code = 0;
    uint32_t advance = 0;
    uint32_t left = 0;
    uint32_t top = 0;
    int width = 0;
    int height = 0;
    // Row by row from the top, one byte per pixel. Scale, Embolden and Build index or copy it by
    // width and height, so its size must change together with them.
    std::vector<uint8_t> coverage; // width x height
};

struct FontList {
    bool wide = false;
    // -1 means that no height line has been read; 0 is a valid height.
    long height = -1;
    uint32_t header[2] = {0, 0};
    std::vector<Glyph> glyphs;
};

// Accepts a quoted character or a number up to 0xFFFF. The quoted form must be exactly three
// bytes, so a character that takes several bytes in the list's encoding has to be given by number.
bool ParseCode(const std::string& word, uint32_t& code) {
    if (word.size() == 3 && word.front() == '\'' && word.back() == '\'') {
        // Going through unsigned char keeps bytes above 0x7F positive; where char is signed, 0xE9
        // would otherwise become 0xFFFFFFE9.
        code = static_cast<unsigned char>(word[1]);
        return true;
    }
    char* end = nullptr;
    const unsigned long v = std::strtoul(word.c_str(), &end, 0);
    // An empty word needs its own test, because strtoul stops at its terminator and would report a
    // clean 0.
    if (word.empty() || *end || v > 0xFFFF) return false;
    code = uint32_t(v);
    return true;
}

// Fail only notes the error and the code runs on, so whatever follows a Fail must cope with the
// bad value. The result is decided after the loop by Failed.
bool ParseList(const std::string& path, FontList& list) {
    std::string text;
    if (!textdesc::ReadText("fontpack", path, text)) return false;
    std::istringstream stream(text);
    textdesc::LineReader in("fontpack", path.c_str(), stream);
    // Image names are joined to the list's own folder, so the result does not depend on the
    // working directory. An absolute image path replaces the folder.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    gctpack::Image sheet;
    bool haveSheet = false;
    while (in.Next()) {
        const std::string key = in.Word(0);
        if (key == "kind") {
            const std::string kind = in.Word(1);
            if (kind != "FONT" && kind != "BORK") in.Fail("the kind is FONT or BORK, not \"" + kind + "\"");
            list.wide = kind == "BORK";
        } else if (key == "height") {
            list.height = long(in.Uint(1));
        } else if (key == "header") {
            list.header[0] = in.Uint(1);
            list.header[1] = in.Uint(2);
        } else if (key == "image") {
            std::string error;
            const std::string file = (folder / in.Word(1)).string();
            if (!gctpack::ReadPng(file, sheet, error)) in.Fail(error);
            haveSheet = true;
        } else if (key == "glyph") {
            Glyph g;
            if (!ParseCode(in.Word(1), g.code)) in.Fail("\"" + in.Word(1) + "\" is no character code");
            g.advance = in.Uint(2);
            // The count includes the keyword, so three words are a glyph with only a code and an
            // advance; more must describe an image.
            if (in.Count() > 3) {
                g.left = in.Uint(3);
                g.top = in.Uint(4);
                const std::string form = in.Word(5);
                if (form == "sheet") {
                    const uint32_t x = in.Uint(6), y = in.Uint(7), w = in.Uint(8), h = in.Uint(9);
                    if (!haveSheet) {
                        // The sums are made in 64 bits because x + w could wrap in 32: 4294967295
                        // + 2 would give 1 and pass as inside the sheet.
                        in.Fail("a sheet glyph before any image line");
                    } else if (uint64_t(x) + w > sheet.width || uint64_t(y) + h > sheet.height || w > 255 ||
                               h > 255) {
                        in.Fail("the rectangle runs outside the sheet");
                    } else {
                        g.width = int(w);
                        g.height = int(h);
                        for (uint32_t r = 0; r < h; ++r) {
                            for (uint32_t c = 0; c < w; ++c) {
                                const uint8_t* p = sheet.At(x + c, y + r);
                                const uint32_t grey = (uint32_t(p[0]) + p[1] + p[2]) / 3;
                                // Integer division rounds down. White at alpha 128 gives 255 * 128
                                // / 255 = 128, and an opaque grey of 90 stays 90.
                                g.coverage.push_back(uint8_t(grey * p[3] / 255));
                            }
                        }
                    }
                } else if (form == "bits") {
                    const uint32_t w = in.Uint(6);
                    if (w < 1 || w > 32) in.Fail("a bits glyph is 1 to 32 pixels wide");
                    g.width = int(w);
                    // The Failed test also keeps a width outside 1 to 32 from reaching the shifts
                    // below.
                    for (size_t i = 7; i < in.Count() && !in.Failed(); ++i) {
                        char* end = nullptr;
                        const std::string word = in.Word(i);
                        const unsigned long row = std::strtoul(word.c_str(), &end, 16);
                        // Bits above the width are an error and are not cut off: 1F in a glyph 4
                        // wide leaves 1 after the shift. At width 32 the shift is skipped, since
                        // unsigned long may itself have 32 bits and shifting by the full width is
                        // undefined.
                        if (*end || word.empty() || row > 0xFFFFFFFFul || (w < 32 && row >> w))
                            in.Fail("row \"" + word + "\" is no " + std::to_string(w) +
                                    "-bit hexadecimal number");
                        // The highest bit goes first, because it is the leftmost pixel: row 5 at
                        // width 3 gives 255, 0, 255.
                        for (int c = int(w) - 1; c >= 0; --c) g.coverage.push_back((row >> c) & 1 ? 255 : 0);
                        // Counts the rows as they are added, which keeps the coverage at width x
                        // height bytes.
                        ++g.height;
                    }
                } else {
                    in.Fail("a glyph image is \"sheet\" or \"bits\", not \"" + form + "\"");
                }
            }
            list.glyphs.push_back(std::move(g));
        } else {
            in.Fail("unknown line \"" + key + "\"");
        }
    }
    if (in.Failed()) return false;
    // This runs before main applies the options, so --height replaces a height line but does not
    // stand in for a missing one.
    if (list.height < 0) {
        std::fprintf(stderr, "fontpack: %s: no height line\n", path.c_str());
        return false;
    }
    return true;
}

// Repeats pixels without smoothing: output pixel (r, c) copies source pixel (r / n, c / n), so at
// n = 2 output columns 2 and 3 both read source column 1. A glyph without image passes through
// with empty coverage and still gets its advance multiplied.
void Scale(Glyph& g, int n) {
    std::vector<uint8_t> out(size_t(g.width) * size_t(n) * size_t(g.height) * size_t(n));
    for (int r = 0; r < g.height * n; ++r)
        for (int c = 0; c < g.width * n; ++c)
            out[size_t(r) * size_t(g.width * n) + size_t(c)] =
                g.coverage[size_t(r / n) * size_t(g.width) + size_t(c / n)];
    g.coverage = std::move(out);
    g.width *= n;
    g.height *= n;
    g.advance *= uint32_t(n);
    g.left *= uint32_t(n);
    g.top *= uint32_t(n);
}

void Embolden(Glyph& g) {
    // Done before the early return, so that spaces widen along with the letters.
    g.advance += 1;
    if (g.width == 0) return;
    const int w = g.width + 1;
    std::vector<uint8_t> out(size_t(w) * size_t(g.height), 0);
    for (int r = 0; r < g.height; ++r) {
        for (int c = 0; c < w; ++c) {
            const uint8_t here = c < g.width ? g.coverage[size_t(r * g.width + c)] : 0;
            // Taking the larger of a pixel and its left neighbour spreads ink one pixel to the
            // right without exceeding 255. The row FF 00 becomes FF FF 00; the added last column
            // has only a left neighbour, the first column none.
            const uint8_t left = c > 0 ? g.coverage[size_t(r * g.width + c - 1)] : 0;
            out[size_t(r * w + c)] = here > left ? here : left;
        }
    }
    g.coverage = std::move(out);
    g.width = w;
}

// Every value must fit its field; a glyph image must fit a 128 x 128 page beside its free column
// and row.
bool Check(const FontList& list, std::string& error) {
    // The glyph count is stored in one byte for FONT and in two for BORK.
    const size_t limit = list.wide ? 0xFFFF : 0xFF;
    if (list.glyphs.size() > limit) {
        error = std::to_string(list.glyphs.size()) + " glyphs, more than the kind holds (" +
                std::to_string(limit) + ")";
        return false;
    }
    // The height can be a product by now: 200 in the list with --scale 2 arrives here as 400.
    if (list.height > 255 || list.header[0] > 255 || list.header[1] > 255) {
        error = "the height and the header bytes are 0 to 255";
        return false;
    }
    for (const Glyph& g : list.glyphs) {
        const std::string which = "glyph " + std::to_string(g.code);
        if (!list.wide && g.code > 0xFF) {
            error = which + ": a FONT file holds 8-bit codes only";
            return false;
        }
        if (g.width > 125 || g.height > 125) {
            error = which + " is " + std::to_string(g.width) + " x " + std::to_string(g.height) +
                    ", larger than a page holds (125 x 125)";
            return false;
        }
        // The file stores the right and bottom edges, so the sums must fit a byte, not just the
        // offsets: left 250 with width 8 ends at 258 and is refused.
        if (g.advance > 255 || g.left + uint32_t(g.width) > 255 || g.top + uint32_t(g.height) > 255) {
            error = which + ": its advance and box must be 0 to 255";
            return false;
        }
    }
    return true;
}

// Writes the header, then all glyph records, then all bitmaps in the same order. A FONT header
// takes 8 bytes and a record 6; with 16-bit counts and codes, BORK takes 9 and 7. In a FONT file
// of three glyphs the bitmaps therefore start at 8 + 3 * 6 = 26.
std::vector<uint8_t> Build(const FontList& list) {
    const char* magic = list.wide ? "BORK" : "FONT";
    std::vector<uint8_t> out(magic, magic + 4);
    const size_t n = list.glyphs.size();
    // Counts and codes go low byte first.
    out.push_back(uint8_t(n & 0xFF));
    if (list.wide) out.push_back(uint8_t(n >> 8));
    out.push_back(uint8_t(list.height));
    out.push_back(uint8_t(list.header[0]));
    out.push_back(uint8_t(list.header[1]));
    for (const Glyph& g : list.glyphs) {
        out.push_back(uint8_t(g.code & 0xFF));
        if (list.wide) out.push_back(uint8_t(g.code >> 8));
        out.push_back(uint8_t(g.advance));
        // A glyph without image has only its advance.
        const bool image = g.width > 0;
        out.push_back(uint8_t(image ? g.left : 0));
        out.push_back(uint8_t(image ? g.top : 0));
        out.push_back(uint8_t(image ? g.left + uint32_t(g.width) : 0));
        out.push_back(uint8_t(image ? g.top + uint32_t(g.height) : 0));
    }
    for (const Glyph& g : list.glyphs) {
        // A glyph without image still writes its size as two zeros, so that bitmaps and records
        // stay in step.
        out.push_back(uint8_t(g.width));
        out.push_back(uint8_t(g.width > 0 ? g.height : 0));
        if (g.width > 0) out.insert(out.end(), g.coverage.begin(), g.coverage.end());
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    std::string listPath, outPath, kind;
    // A height of -1 means the option was not given.
    long height = -1, scale = 1;
    bool bold = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        // An option that is the last word has no value; it falls through to the "--" test below
        // and ends in the usage text.
        if (arg == "--kind" && hasValue) {
            kind = argv[++i];
            if (kind != "FONT" && kind != "BORK") {
                std::fprintf(stderr, "fontpack: the kind is FONT or BORK\n");
                return Usage();
            }
        } else if ((arg == "--height" || arg == "--scale") && hasValue) {
            char* end = nullptr;
            const long v = std::strtol(argv[++i], &end, 10);
            const long most = arg == "--height" ? 255 : 8;
            const long least = arg == "--height" ? 0 : 1;
            if (*end || !*argv[i] || v < least || v > most) {
                std::fprintf(stderr, "fontpack: %s takes %ld to %ld\n", arg.c_str(), least, most);
                return Usage();
            }
            (arg == "--height" ? height : scale) = v;
        } else if (arg == "--bold") {
            bold = true;
        } else if (arg.rfind("--", 0) == 0) {
            return Usage();
        } else if (listPath.empty()) {
            listPath = arg;
        } else if (outPath.empty()) {
            outPath = arg;
        } else {
            return Usage();
        }
    }
    if (listPath.empty() || outPath.empty()) return Usage();

    FontList list;
    if (!ParseList(listPath, list)) return 1;
    if (!kind.empty()) list.wide = kind == "BORK";
    // A height from the command line is final and is not scaled, while the list's is: 11 at
    // --scale 2 becomes 22.
    list.height = height >= 0 ? height : list.height * scale;
    for (Glyph& g : list.glyphs) {
        // Scaling comes first, so bold adds one output pixel whatever the scale: a glyph 2 wide at
        // scale 2 becomes 5 wide, not 6.
        if (scale > 1) Scale(g, int(scale));
        if (bold) Embolden(g);
    }
    std::string error;
    // Must follow the overrides and the scaling, since the kind sets the limits and scaling can
    // push values past them.
    if (!Check(list, error)) {
        std::fprintf(stderr, "fontpack: %s: %s\n", listPath.c_str(), error.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes = Build(list);
    if (!host::os::WriteHostFile(outPath, bytes.data(), bytes.size(), error)) {
        std::fprintf(stderr, "fontpack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
