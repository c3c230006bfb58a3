// The writers of a described disc: each world's file, paths (pthpack's text) and cut-scenes, each
// class's file (and mesh source when it adds parts), and the sound lists with silent samples.
#include "tools/WorldDescription.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace worlddesc {
namespace {

// The keys the loaders know only by their name CRC, as names made to have that CRC.
constexpr const char* kClockStart = "clockStart_cbccbcbccbccccbbcbcccbcccbbbcccbbbbbbbbb";
constexpr const char* kScript = "script_bbbbbccbcbbbbcbcccbcbbbcccbbbcbbbbbbbbbb";
constexpr const char* kBounds = "bounds_bbbccbcbbcbbbcbbcbcbbbcbbcccbbcbbbbbbbbb";
constexpr const char* kPlayerIndex = "playerIndex_bcbbcbcbbbbbcbcccbcbbbbbcbccbccbbbbbbbbb";
constexpr const char* kWave = "wave_cbccccbbcbbcbccbccbcbbcbcbbcbccbbbbbbbbb";
constexpr const char* kPositionKind = "positionkind_bbbbbcbbccccccbbbbccbbbcbbcbbbbcbbbbbbbb";
constexpr const char* kFocusKind = "focuskind_cbccbbccbbcbbcbcccbbbcccbcbbbbccbbbbbbbb";

// The world grid: 1024 cells of 8 m, centred on the origin.
constexpr float kHalfWorld = 4096.0f;
// Silent samples: 8-bit mono at a low rate keeps the bank small.
constexpr uint32_t kSampleRate = 4000;

// A float as the loaders read it back exactly, always with a decimal point.
// The configuration language reads no exponents: what is all but zero (the cosine of a half
// turn) is written as zero, and what is very large in full.
std::string F(float v) {
    if (std::fabs(v) < 1e-6f) v = 0.0f; // and no negative zero
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", double(v));
    if (std::strchr(text, 'e')) {
        std::snprintf(text, sizeof text, "%.6f", double(v));
        size_t n = std::strlen(text);
        while (n > 0 && text[n - 1] == '0') text[--n] = '\0';
    }
    std::string s = text;
    if (s.find('.') == std::string::npos) s += ".0";
    if (s.back() == '.') s += "0";
    return s;
}

std::string V(const Vec& v) {
    return F(v.x) + ", " + F(v.y) + ", " + F(v.z);
}

// A turn about the vertical axis as the world file's rotation (w, x, y, z).
std::string Yaw(float degrees) {
    const double half = double(degrees) * 3.14159265358979323846 / 360.0;
    return F(float(std::cos(half))) + ", 0.0, " + F(float(std::sin(half))) + ", 0.0";
}

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Header(const char* what) {
    return std::string("// ") + what +
           ", written by worldgen from a world description: edit the description.\n";
}

std::string WorldFile(const World& w) {
    std::string out = Header("A synthetic world");
    out += "Version(2);\n";
    out += std::string(kClockStart) + "(" + std::to_string(w.clock) + ");\n";
    out += "saveType(0);\n";
    out += "TeamControllerManager(\"StandardTeamCtrlMgr\");\n";
    if (!w.sky.empty()) out += "skyName(\"" + w.sky + ".sky\");\n";
    out += "terrainName(\"" + w.terrain + ".ter\");\n";
    if (!w.script.empty()) out += std::string(kScript) + "(\"" + w.script + "\");\n";
    out += std::string(kBounds) + "()\n{\n    min(" + F(-kHalfWorld) + ", -256.0, " + F(-kHalfWorld) +
           ");\n    max(" + F(kHalfWorld) + ", 1024.0, " + F(kHalfWorld) + ");\n}\n";
    for (const Region& g : w.regions) {
        out += "Region(\"" + g.name + "\", " + (g.sphere ? "1" : "0") + ")\n{\n";
        out += "    Size(" + (g.sphere ? F(g.size.x) + ", 0.0, 0.0" : V(g.size)) + ");\n";
        out += "    Position(" + V(g.position) + ");\n";
        if (!g.sphere) out += "    Rotation(" + Yaw(g.yaw) + ");\n";
        out += "}\n";
    }
    for (const Object& o : w.objects) {
        out += "Object(\"" + o.label + "\", \"" + o.cls + "\")\n{\n";
        out += "    Team(" + std::to_string(o.team) + ");\n";
        if (o.hasPlayer) out += "    " + std::string(kPlayerIndex) + "(" + std::to_string(o.player) + ");\n";
        if (!o.wave.empty()) out += "    " + std::string(kWave) + "(\"" + o.wave + "\");\n";
        out += "    Position(" + V(o.position) + ");\n";
        out += "    Rotation(" + Yaw(o.yaw) + ");\n";
        out += "}\n";
    }
    return out;
}

// pthpack's text: the world's paths, then each cut-scene's camera path (one point the camera takes
// a shot's length to reach, so every shot lasts that long).
std::string PathText(const World& w) {
    std::string out = "# The paths of world " + w.name + ", written by worldgen.\n";
    for (const Path& p : w.paths) {
        out += "path " + p.name + " " + std::to_string(p.type) + " 0 0\n";
        for (const Vec& v : p.points) out += "point " + F(v.x) + " " + F(v.y) + " " + F(v.z) + "\n";
    }
    for (const Cin& c : w.cins) {
        out += "path " + c.name + " 0 0 0\n";
        out += "point " + F(c.at.x) + " " + F(c.at.y) + " " + F(c.at.z) + " " + F(c.seconds) + " 0\n";
    }
    return out;
}

// The cut-scenes: fixed shots along the camera path, the camera turning with its point.
std::string CinText(const World& w) {
    std::string out = Header("The cut-scenes of a synthetic world");
    for (const Cin& c : w.cins) {
        out += "Cinematic()\n{\n    Name(\"" + c.name + "\");\n";
        for (int i = 0; i < c.shots; ++i)
            out += "    Shot() { Position(\"" + c.name + "\"); " + kPositionKind + "(1); " + kFocusKind +
                   "(2); }\n";
        out += "}\n";
    }
    return out;
}

// A "key = value" line's key, lower case; empty for anything else.
std::string KeyOf(const std::string& line) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, 2, "//") == 0) return {};
    const size_t eq = line.find('=', start);
    if (eq == std::string::npos) return {};
    size_t end = eq;
    while (end > start && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
    return Lower(line.substr(start, end - start));
}

std::string SectionOf(const std::string& line) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] != '[') return {};
    const size_t close = line.find(']', start);
    return close == std::string::npos ? std::string() : Lower(line.substr(start + 1, close - start - 1));
}

// The first hard point a template mounts a weapon on, where the class's weapons go.
std::string HardPoint(const std::string& text) {
    size_t at = 0;
    while ((at = text.find('\n', at)) != std::string::npos) {
        ++at;
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        if (KeyOf(line).rfind("weaponobj", 0) == 0) {
            const size_t q1 = line.find('"'), q2 = q1 == std::string::npos ? q1 : line.find('"', q1 + 1);
            if (q2 != std::string::npos && q2 > q1 + 1) return line.substr(q1 + 1, q2 - q1 - 1);
        }
    }
    return "hp_gun";
}

// The class file: the template's, with the class's mesh, weapons and hull in place of its own.
std::string ClassFile(const ClassDecl& c) {
    struct Put {
        const char* section;
        std::string lines;
        bool done = false;
    };
    std::vector<Put> puts;
    std::vector<std::string> drop;
    if (!c.parts.empty()) {
        puts.push_back({"gameobjectclass", "geometryName = \"" + c.name + ".msh\"\n"});
        drop.push_back("geometryname");
    }
    if (!c.weapons.empty()) {
        const std::string hp = HardPoint("\n" + c.templateText);
        std::string lines;
        for (size_t i = 0; i < c.weapons.size(); ++i)
            lines += "weaponObj" + std::to_string(i + 1) + " = \"" + hp + "\" \"" + c.weapons[i] + "\" " +
                     std::to_string(i) + " 1 0 \"" + hp + "\" \"\" \"\"\n";
        puts.push_back({"weapons", lines});
        drop.push_back("weaponobj");
    }
    if (c.hasHull) {
        puts.push_back({"status", "maxHull = " + F(c.hull) + "\n"});
        drop.push_back("maxhull");
    }
    std::string out = "// Class " + c.name + ", written by worldgen from template " + c.like + ".\n";
    std::string section;
    // The section's own lines, then the class's, then the blank lines before the next section.
    auto close = [&]() {
        size_t blanks = 0;
        while (out.size() >= 2 * (blanks + 1) && out.compare(out.size() - 2 * (blanks + 1), 2, "\n\n") == 0)
            ++blanks;
        out.resize(out.size() - blanks);
        for (Put& p : puts)
            if (!p.done && section == p.section) out += p.lines, p.done = true;
        out.append(blanks, '\n');
    };
    size_t at = 0;
    const std::string& t = c.templateText;
    while (at < t.size()) {
        size_t end = t.find('\n', at);
        if (end == std::string::npos) end = t.size();
        std::string line = t.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (const std::string s = SectionOf(line); !s.empty()) {
            close();
            section = s;
        }
        const std::string key = KeyOf(line);
        bool dropped = false;
        for (const std::string& d : drop)
            if (!key.empty() && key.rfind(d, 0) == 0 && (d != "weaponobj" || section == "weapons"))
                dropped = true;
        if (!dropped) out += line + "\n";
    }
    close();
    for (Put& p : puts) {
        if (p.done) continue;
        section = p.section;
        out += std::string("\n[") +
               (section == "gameobjectclass" ? "GameObjectClass"
                : section == "weapons"       ? "Weapons"
                                             : "Status") +
               "]\n" + p.lines;
    }
    return out;
}

// meshpack's text for a class that adds parts: a body and one small node per part on it.
std::string MeshText(const ClassDecl& c) {
    std::string out = "# Class " + c.name + "'s mesh, written by worldgen: a body and its parts.\n";
    out += "mesh " + c.name + "\nmaterial\n  name " + c.name + "\n  colour 0.6 0.6 0.6 1\nend\n";
    out += "model " + c.name + "\n  segment\n    material 0\n    box 0 1 0 1 1 1\n  end\nend\n";
    for (size_t i = 0; i < c.parts.size(); ++i) {
        out +=
            "model " + c.parts[i] + "\n  parent " + c.name + "\n  position 0 2 " + F(0.5f * float(i)) + "\n";
        out += "  segment\n    material 0\n    box 0 0 0 0.1 0.1 0.1\n  end\nend\n";
    }
    return out;
}

void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char(uint8_t(v >> (8 * i))));
}

// A silent 16-bit mono WAV file of that length.
std::string SilentWav(float seconds) {
    const uint32_t frames = std::max<uint32_t>(1, uint32_t(std::lround(double(seconds) * kSampleRate)));
    const uint32_t bytes = frames * 2;
    std::string out = "RIFF";
    Put32(out, 36 + bytes);
    out += "WAVEfmt ";
    Put32(out, 16);
    Put32(out, 1 | (1u << 16)); // PCM, one channel
    Put32(out, kSampleRate);
    Put32(out, kSampleRate * 2);
    Put32(out, 2 | (16u << 16)); // two bytes a frame, 16 bits a sample
    out += "data";
    Put32(out, bytes);
    out.append(bytes, '\0');
    return out;
}

void SoundFiles(const Disc& disc, Files& files) {
    std::string bank =
        "# The synthetic worlds' sounds (sndbank's list), silent samples written by worldgen.\n";
    std::string script = Header("The synthetic worlds' sounds");
    std::string music = "# The synthetic worlds' music cues: NAME FILE.wav, each encoded as a track.\n";
    bool anyBank = false, anyMusic = false;
    for (const auto& [key, s] : disc.sounds) {
        switch (s.kind) {
        case Sound::kSound:
        case Sound::kVoice:
            bank += s.name + " " + s.name + ".wav pcm8\n";
            script += "sound(\"" + s.name + "\")\n{\n  file(\"" + s.name + "\");\n  category(\"" +
                      (s.kind == Sound::kVoice ? "vo" : "effects") + "\");\n}\n";
            files[s.name + ".wav"] = SilentWav(s.seconds);
            anyBank = true;
            break;
        case Sound::kAmbience:
            for (const char* side : {"_l", "_r"}) {
                bank += s.name + side + " " + s.name + side + ".wav pcm8 loop\n";
                files[s.name + side + ".wav"] = SilentWav(s.seconds);
            }
            anyBank = true;
            break;
        case Sound::kMusic:
            music += s.name + " " + s.name + ".wav\n";
            files[s.name + ".wav"] = SilentWav(s.seconds);
            anyMusic = true;
            break;
        }
    }
    if (anyBank) {
        files["sounds.txt"] = bank;
        files["sounds.ssc"] = script;
    }
    if (anyMusic) files["music.txt"] = music;
}

} // namespace

Files WriteDisc(const Disc& disc) {
    Files files;
    for (const World& w : disc.worlds) {
        files[w.name + ".wld"] = WorldFile(w);
        if (!w.paths.empty() || !w.cins.empty()) files[w.name + ".pth.txt"] = PathText(w);
        if (!w.cins.empty()) files[w.name + ".CIN"] = CinText(w);
    }
    for (const auto& [key, c] : disc.classes) {
        files[c.name + ".odf"] = ClassFile(c);
        if (!c.parts.empty()) files[c.name + ".mesh.txt"] = MeshText(c);
    }
    SoundFiles(disc, files);
    return files;
}

} // namespace worlddesc
