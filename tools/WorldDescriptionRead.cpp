// The description reader: one row of the statement table per leading word.
#include "tools/DescriptionLineReader.h"
#include "tools/WorldDescription.h"

#include "host/os/HostFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <unordered_map>

namespace worlddesc {
namespace {

// Turns description text into the worlds, classes and sounds of a Disc. The first word of a line
// picks a row of a table, and that row's function takes the other fields one by one through a
// shared cursor, checks them and stores the result. Places become coordinates while reading, so a
// path, region or object has to come before the object that refers to it. Classes and sounds
// gather in the Disc across calls, but the current world and its name lookups last for one call.
// Object classes are checked in a separate pass after all text is read, since a class may be
// declared after its use.
std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Empty pieces are kept, so that callers can refuse them: "a,,b" gives "a", "" and "b", and an
// empty text gives one empty piece.
std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        // For the last piece comma is npos, so the length is huge and substr cuts it at the end of
        // the text.
        out.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) return out;
        start = comma + 1;
    }
}

// The state of reading one text: the current line, the field cursor, the current world and its
// name lookups. The statement functions are free functions that work on these members directly.
// Once something has failed, the typed field readers return empty or zero values, so a function
// may read several fields in a row and test Failed() once before it uses them.
class Reader {
public:
    Reader(const char* tool, const std::string& path, std::istream& in,
           const std::vector<std::string>& folders, Disc& disc)
        : mLines(tool, path.c_str(), in), mPath(path), mFolders(folders), mDisc(disc) {
        mLines.AllowQuotes();
        mLines.NameToolBare();
    }

    bool Run();

    textdesc::LineReader mLines;
    const std::string mPath;
    // Held by reference, as is the Disc, so both must outlive the reader.
    const std::vector<std::string>& mFolders;
    Disc& mDisc;
    // Null until the first "world" line. It points into mDisc.worlds, so adding a world can leave
    // it dangling and it must be set again right after.
    World* mWorld = nullptr;
    size_t mField = 1; // the next field of the current statement

    bool Failed() const { return mLines.Failed(); }
    void Fail(const std::string& message) { mLines.Fail(message); }
    Origin Here() const { return {mPath, mLines.Line()}; }
    bool More() const { return mField < mLines.Count(); }
    // Looks at the next field without taking it, which is how optional words are recognised. At
    // the end of the statement it gives an empty string, which matches no keyword.
    std::string Peek() const { return More() ? mLines.Words()[mField] : std::string(); }

    // Takes the next field and moves the cursor on. The text in `what` completes the message when
    // the statement ends too early, as in "clock" needs the clock.
    std::string Field(const char* what) {
        if (!More()) {
            Fail("\"" + mLines.Words()[0] + "\" needs " + what);
            return {};
        }
        return mLines.Words()[mField++];
    }
    // A name: at most `limit` characters, none of them a quote, a back-slash or a control
    // character; a file's name also holds no blank or slash.
    std::string Name(const char* what, size_t limit = kMaxName, bool file = false) {
        std::string name = Field(what);
        if (Failed()) return {};
        if (name.empty()) {
            Fail(std::string(what) + " is empty");
        } else if (name.size() > limit) {
            Fail(std::string(what) + " \"" + name.substr(0, 40) + "...\" is longer than " +
                 std::to_string(limit) + " characters");
        } else {
            for (char c : name) {
                // Through unsigned char, bytes above 127 count as large values; as a signed char
                // they would be negative and be refused as control characters.
                const auto u = static_cast<unsigned char>(c);
                // The writer puts names between double quotes in its files, where a quote inside
                // the name would end the string early. Names with `file` set also become file
                // names in one flat folder, hence no slash.
                if (u < 32 || c == '"' || c == '\\' || u == 127 || (file && (c == ' ' || c == '/'))) {
                    Fail(std::string(what) + " \"" + name + "\" holds a character it cannot hold");
                    break;
                }
            }
        }
        return name;
    }
    float Number(const char* what) {
        const std::string text = Field(what);
        if (Failed()) return 0.0f;
        float v = 0.0f;
        if (!ParseFloat(text, v)) Fail("\"" + text + "\" is not a number");
        return v;
    }
    // Reads a decimal number from low to high, both included. A value out of range is still
    // returned after the failure, so callers must test Failed() before they use it.
    long long Whole(const char* what, long long low, long long high) {
        const std::string text = Field(what);
        if (Failed()) return 0;
        char* end = nullptr;
        // strtoll reports overflow only through errno and never clears it, so an older ERANGE
        // would otherwise make a good number fail.
        errno = 0;
        const long long v = std::strtoll(text.c_str(), &end, 10);
        // An empty text needs its own test because its end pointer also stands at the terminator.
        // The test of *end refuses trailing text, such as "12x" or "1.5".
        if (text.empty() || *end || errno == ERANGE) {
            Fail("\"" + text + "\" is not a whole number");
        } else if (v < low || v > high) {
            Fail(std::string(what) + " " + text + " is not from " + std::to_string(low) + " to " +
                 std::to_string(high));
        }
        return v;
    }
    // One field holds the whole vector, so "1,2,3" is read but "1,2" and "1,2,3,4" fail on the
    // count, and "1,,3" on its empty middle part.
    Vec Vector(const char* what) {
        const std::string text = Field(what);
        if (Failed()) return {};
        const auto parts = SplitCommas(text);
        Vec v;
        if (parts.size() != 3 || !ParseFloat(parts[0], v.x) || !ParseFloat(parts[1], v.y) ||
            !ParseFloat(parts[2], v.z))
            Fail("\"" + text + "\" is not a vector X,Y,Z");
        return v;
    }
    // A single name is a list of one. An empty piece fails the statement, so "a,,b" and a trailing
    // comma are both refused.
    std::vector<std::string> NameList(const char* what) {
        std::vector<std::string> names;
        const std::string text = Field(what);
        if (Failed()) return names;
        for (const std::string& n : SplitCommas(text)) {
            if (n.empty() || n.size() > kMaxName) {
                Fail(std::string(what) + " \"" + text.substr(0, 40) + "\" holds an empty or over-long name");
                break;
            }
            names.push_back(n);
        }
        return names;
    }
    // The statement has no more fields.
    void End() {
        if (!Failed() && More()) Fail("\"" + Peek() + "\" is not a field of \"" + mLines.Words()[0] + "\"");
    }

    // The whole text must be a finite number: "1e50" overflows to infinity and is refused, as are
    // "inf" and "nan". On failure `out` keeps its value.
    static bool ParseFloat(const std::string& text, float& out) {
        if (text.empty()) return false;
        char* end = nullptr;
        const float v = std::strtof(text.c_str(), &end);
        if (*end || !std::isfinite(v)) return false;
        out = v;
        return true;
    }

    // The current world's names (lower case) and where each was first declared.
    std::unordered_map<std::string, size_t> mPaths, mRegions, mObjects, mCins;

    template <typename T>
    static const T* Find(const std::unordered_map<std::string, size_t>& index, const std::vector<T>& items,
                         const std::string& name) {
        const auto it = index.find(Lower(name));
        return it == index.end() ? nullptr : &items[it->second];
    }
    const Path* FindPath(const std::string& name) const { return Find(mPaths, mWorld->paths, name); }
    const Region* FindRegion(const std::string& name) const { return Find(mRegions, mWorld->regions, name); }
    const Object* FindObject(const std::string& label) const {
        return Find(mObjects, mWorld->objects, label);
    }
    const Cin* FindCin(const std::string& name) const { return Find(mCins, mWorld->cins, name); }

    template <typename T>
    static void Add(std::unordered_map<std::string, size_t>& index, std::vector<T>& items, const T& item,
                    const std::string& name) {
        index.emplace(Lower(name), items.size());
        items.push_back(item);
    }
};

// The template's class file, looked up as TEMPLATE.odf (case ignored) in each folder in turn.
bool FindTemplate(const std::vector<std::string>& folders, const std::string& name, std::string& text) {
    // Folders are listed and compared in lower case because opening by name would depend on case
    // on some systems: template "Tank" finds "TANK.ODF" as well as "tank.odf".
    const std::string wanted = Lower(name) + ".odf";
    for (const std::string& folder : folders) {
        std::error_code ec;
        std::filesystem::directory_iterator it(folder, ec);
        // A folder that cannot be listed is passed over, and the next one may still hold the
        // template.
        if (ec) continue;
        std::vector<std::filesystem::path> found;
        for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            if (Lower(it->path().filename().string()) == wanted) found.push_back(it->path());
        }
        // Two files that differ only in case: the first by name, so every run picks the same.
        std::sort(found.begin(), found.end());
        for (const auto& path : found) {
            std::vector<uint8_t> bytes;
            std::string error;
            // An unreadable match is not the end of the search: the next match is tried, then the
            // next folder. The first readable file wins, so the order of the folders is their
            // priority.
            if (!host::os::ReadHostFile(path.string(), bytes, error)) continue;
            text.assign(bytes.begin(), bytes.end());
            return true;
        }
    }
    return false;
}

void StatementWorld(Reader& r) {
    const std::string name = r.Name("a world's name", kMaxFileName, true);
    r.End();
    if (r.Failed()) return;
    // Worlds from texts read earlier into the same Disc count too. Without the test a second world
    // of that name would overwrite the first one's files when the disc is written.
    for (const World& w : r.mDisc.worlds) {
        if (Lower(w.name) == Lower(name)) {
            r.Fail("world \"" + name + "\" is already described at " + w.origin.file + ":" +
                   std::to_string(w.origin.line));
            return;
        }
    }
    r.mDisc.worlds.emplace_back();
    // Taken after emplace_back, which may have moved all the worlds.
    r.mWorld = &r.mDisc.worlds.back();
    // The old positions belong to the previous world's vectors; kept, they would find wrong items
    // or reach past the end of the new, empty ones.
    r.mPaths.clear();
    r.mRegions.clear();
    r.mObjects.clear();
    r.mCins.clear();
    r.mWorld->name = name;
    r.mWorld->origin = r.Here();
}

void StatementScript(Reader& r) {
    // A repeated line replaces the earlier value. Name() refuses an empty name, so an empty script
    // means that none was given, and the writer then leaves the line out; the same holds for the
    // sky.
    r.mWorld->script = r.Name("a script's name");
    r.End();
}

void StatementTerrain(Reader& r) {
    r.mWorld->terrain = r.Name("a terrain's name", kMaxFileName, true);
    r.End();
}

void StatementSky(Reader& r) {
    r.mWorld->sky = r.Name("a sky's name", kMaxFileName, true);
    r.End();
}

void StatementClock(Reader& r) {
    // The limit is 2147483647, the largest signed 32-bit value; in milliseconds that is about 24.8
    // days.
    r.mWorld->clock = r.Whole("the clock", 0, 0x7FFFFFFF);
    r.End();
}

// Builds the whole declaration and loads its template before looking for an earlier one of the
// same name, so a repeat must also name a template that can be found.
void StatementClass(Reader& r) {
    ClassDecl c;
    c.origin = r.Here();
    c.name = r.Name("a class's name", kMaxPathName, true);
    if (!r.Failed() && r.Field("\"like TEMPLATE\"") != "like")
        r.Fail("\"class NAME\" is followed by \"like TEMPLATE\"");
    c.like = r.Name("a template's name", kMaxPathName, true);
    // The optional fields come in any order, each a word and its value. One given twice keeps the
    // last value.
    while (!r.Failed() && r.More()) {
        const std::string word = r.Field("a field");
        if (word == "parts") {
            c.parts = r.NameList("the parts");
        } else if (word == "weapon") {
            c.weapons = r.NameList("the weapons");
            // The writer numbers the weapons from 1, so this keeps its keys within weaponObj1 to
            // weaponObj9.
            if (c.weapons.size() > 9) r.Fail("a class holds at most 9 weapons");
        } else if (word == "hull") {
            c.hull = r.Number("the hull");
            // Tells a given hull from none, so that without one the template's own hull lines stay
            // in the class file.
            c.hasHull = true;
            if (!r.Failed() && c.hull <= 0.0f) r.Fail("the hull must be above 0");
        } else {
            r.Fail("\"" + word + "\" is not a field of \"class\"");
        }
    }
    if (r.Failed()) return;
    if (!FindTemplate(r.mFolders, c.like, c.templateText)) {
        r.Fail("template \"" + c.like + "\" is not found");
        return;
    }
    // Nothing is overwritten when the name is known: `it` then points at the first declaration,
    // which keeps its spelling and origin.
    auto [it, fresh] = r.mDisc.classes.try_emplace(Lower(c.name), c);
    if (fresh) return;
    const ClassDecl& first = it->second;
    // Order counts: "parts A,B" and "parts B,A" conflict, while "parts a,b" agrees with "parts
    // A,B".
    auto same = [](const std::vector<std::string>& a, const std::vector<std::string>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (Lower(a[i]) != Lower(b[i])) return false;
        return true;
    };
    if (Lower(first.like) != Lower(c.like) || !same(first.parts, c.parts) ||
        !same(first.weapons, c.weapons) || first.hasHull != c.hasHull || first.hull != c.hull)
        r.Fail("class \"" + c.name + "\" conflicts with its declaration at " + first.origin.file + ":" +
               std::to_string(first.origin.line));
}

// Works out the position at once, so the stored object no longer knows which path, region or
// object it was placed by. The class is only noted here; Finish checks that it exists.
void StatementObject(Reader& r) {
    Object o;
    o.origin = r.Here();
    o.label = r.Name("an object's label");
    o.cls = r.Name("an object's class", kMaxPathName, true);
    const std::string place = r.Field("a place (at, on, in or near)");
    if (r.Failed()) return;
    if (place == "at") {
        o.position = r.Vector("a position");
    } else if (place == "on") {
        const std::string name = r.Name("a path's name", kMaxPathName);
        if (r.Failed()) return;
        const Path* path = r.FindPath(name);
        if (!path) return r.Fail("path \"" + name + "\" is not declared before");
        long long n = 0;
        // The point's number is optional, and only a leading digit marks it, so that in "on PATH
        // yaw 90" the word "yaw" is left for the loop below. Without a number the first point, 0,
        // is used; a path of 5 points takes 0 to 4.
        if (r.More() && std::isdigit(static_cast<unsigned char>(r.Peek()[0])))
            n = r.Whole("a point's number", 0, (long long)path->points.size() - 1);
        if (r.Failed()) return;
        o.position = path->points[size_t(n)];
    } else if (place == "in") {
        const std::string name = r.Name("a region's name");
        if (r.Failed()) return;
        const Region* region = r.FindRegion(name);
        if (!region) return r.Fail("region \"" + name + "\" is not declared before");
        o.position = region->position;
    } else if (place == "near") {
        const std::string label = r.Name("an object's label");
        if (r.Failed()) return;
        const Object* other = r.FindObject(label);
        if (!other) return r.Fail("object \"" + label + "\" is not placed before");
        const Vec d = r.Vector("an offset");
        // The offset is added along the world's axes, whatever the other object's yaw: near one at
        // 10,0,5 with offset 2,0,-1 gives 12,0,4. The pointer is used before this object is added,
        // which could move the vector.
        o.position = {other->position.x + d.x, other->position.y + d.y, other->position.z + d.z};
    } else {
        return r.Fail("\"" + place + "\" is not a place (at, on, in or near)");
    }
    while (!r.Failed() && r.More()) {
        const std::string word = r.Field("a field");
        if (word == "yaw") {
            o.yaw = r.Number("the yaw");
        } else if (word == "team") {
            o.team = int(r.Whole("the team", 0, 15));
        } else if (word == "player") {
            o.player = int(r.Whole("the player", 0, 3));
            // Player 0 is a valid player, so the number alone cannot say that none was given.
            o.hasPlayer = true;
        } else if (word == "wave") {
            o.wave = r.Name("a wave's name");
        } else {
            r.Fail("\"" + word + "\" is not a field of \"object\"");
        }
    }
    if (r.Failed()) return;
    // Only a warning: both objects are kept, and a later "near" with this label means the first.
    if (r.FindObject(o.label)) r.mLines.Warn("label \"" + o.label + "\" is placed twice");
    r.Add(r.mObjects, r.mWorld->objects, o, o.label);
}

void StatementPath(Reader& r) {
    Path p;
    p.name = r.Name("a path's name", kMaxPathName);
    if (r.Failed()) return;
    if (r.FindPath(p.name)) return r.Fail("path \"" + p.name + "\" is declared twice");
    // The writer puts a camera path under each cut-scene's name into the world's path text, so the
    // two kinds share one set of names. StatementCin makes the same test for the other order.
    if (r.FindCin(p.name))
        return r.Fail("path \"" + p.name + "\" has the name of a cut-scene, whose camera path it is");
    if (r.Peek() == "type") {
        r.Field("type");
        p.type = int(r.Whole("the path's type", 0, 2));
    }
    if (r.Peek() == "line") {
        r.Field("line");
        const Vec start = r.Vector("a start");
        const Vec step = r.Vector("a step");
        const long long count = r.Whole("the count", 1, kMaxLinePoints);
        // Each point is worked out from the start, so rounding does not build up along the line.
        // Start 0,0,0 with step 10,0,0 and count 3 gives x = 0, 10 and 20; the count includes the
        // start.
        for (long long i = 0; !r.Failed() && i < count; ++i)
            p.points.push_back(
                {start.x + step.x * float(i), start.y + step.y * float(i), start.z + step.z * float(i)});
        r.End();
    } else {
        // Stops at the limit with fields left over, and those leftovers are what the next test
        // reports.
        while (!r.Failed() && r.More() && p.points.size() < size_t(kMaxLinePoints))
            p.points.push_back(r.Vector("a point"));
        if (!r.Failed() && r.More())
            r.Fail("a path holds at most " + std::to_string(kMaxLinePoints) + " points");
    }
    if (r.Failed()) return;
    // A path has at least one point, and "on PATH" relies on it when it takes point 0 without a
    // test.
    if (p.points.empty()) return r.Fail("path \"" + p.name + "\" has no points");
    r.Add(r.mPaths, r.mWorld->paths, p, p.name);
}

void StatementRegion(Reader& r) {
    Region g;
    g.name = r.Name("a region's name");
    const std::string shape = r.Field("a shape (box or sphere)");
    if (r.Failed()) return;
    if (shape == "box") {
        g.position = r.Vector("a centre");
        g.size = r.Vector("a size");
        if (!r.Failed() && (g.size.x < 0.0f || g.size.y < 0.0f || g.size.z < 0.0f))
            r.Fail("a size cannot be below 0");
        // Only a box takes a yaw. After a sphere the word is still there for End() to refuse, as
        // the writer gives spheres no rotation.
        if (!r.Failed() && r.Peek() == "yaw") {
            r.Field("yaw");
            g.yaw = r.Number("the yaw");
        }
    } else if (shape == "sphere") {
        g.sphere = true;
        g.position = r.Vector("a centre");
        g.size.x = r.Number("a radius");
        if (!r.Failed() && g.size.x < 0.0f) r.Fail("a radius cannot be below 0");
    } else {
        return r.Fail("\"" + shape + "\" is not a shape (box or sphere)");
    }
    r.End();
    if (!r.Failed()) r.Add(r.mRegions, r.mWorld->regions, g, g.name);
}

void StatementCin(Reader& r) {
    Cin c;
    c.name = r.Name("a cut-scene's name", kMaxPathName);
    if (r.Failed()) return;
    if (r.FindCin(c.name)) return r.Fail("cut-scene \"" + c.name + "\" is declared twice");
    if (r.FindPath(c.name))
        return r.Fail("cut-scene \"" + c.name + "\" has the name of a path; its camera path takes it");
    c.shots = int(r.Whole("the shots", 1, kMaxShots));
    c.seconds = r.Number("the seconds");
    // Written as "not inside the range", so 0 is refused and exactly 600 is allowed.
    if (!r.Failed() && !(c.seconds > 0.0f && c.seconds <= kMaxSeconds))
        r.Fail("a shot lasts more than 0 and at most " + std::to_string(int(kMaxSeconds)) + " seconds");
    // Without "at" the camera point keeps its default of 0,20,0.
    if (!r.Failed() && r.Peek() == "at") {
        r.Field("at");
        c.at = r.Vector("a position");
    }
    r.End();
    if (!r.Failed()) r.Add(r.mCins, r.mWorld->cins, c, c.name);
}

// The samples (and their files) a sound becomes: an ambience is a left and a right one.
std::vector<std::string> SampleNames(const Sound& s) {
    if (s.kind == Sound::kAmbience) return {Lower(s.name) + "_l", Lower(s.name) + "_r"};
    return {Lower(s.name)};
}

// Sounds are the disc's: a repeat must say the same, and no two may make samples of one name.
void AddSound(Reader& r, const Sound& s) {
    if (r.Failed()) return;
    auto found = r.mDisc.sounds.find(Lower(s.name));
    if (found != r.mDisc.sounds.end()) {
        // The seconds are compared as parsed numbers, so "1" and "1.0" agree. A sound and a music
        // cue of one name differ in kind and conflict here, which matters because both would write
        // the same .wav file.
        if (found->second.kind != s.kind || found->second.seconds != s.seconds)
            r.Fail("sound \"" + s.name + "\" conflicts with its earlier declaration");
        return;
    }
    // Catches clashes between different names: ambience "wind" makes "wind_l" and "wind_r", so a
    // sound named "wind_l" would write the same file. Either order of declaration is caught.
    for (const std::string& mine : SampleNames(s)) {
        for (const auto& [key, other] : r.mDisc.sounds) {
            for (const std::string& theirs : SampleNames(other)) {
                if (mine == theirs) {
                    r.Fail("sound \"" + s.name + "\" makes the sample \"" + mine + "\" that \"" + other.name +
                           "\" makes");
                    return;
                }
            }
        }
    }
    r.mDisc.sounds.emplace(Lower(s.name), s);
}

float Seconds(Reader& r) {
    const float v = r.Number("the seconds");
    if (!r.Failed() && !(v > 0.0f && v <= kMaxSeconds))
        r.Fail("a sound lasts more than 0 and at most " + std::to_string(int(kMaxSeconds)) + " seconds");
    return v;
}

void StatementSound(Reader& r) {
    Sound s;
    s.name = r.Name("a sound's name", kMaxPathName, true);
    s.seconds = Seconds(r);
    if (!r.Failed() && r.Peek() == "vo") {
        r.Field("vo");
        s.kind = Sound::kVoice;
    }
    r.End();
    AddSound(r, s);
}

void StatementMusic(Reader& r) {
    Sound s;
    s.kind = Sound::kMusic;
    s.name = r.Name("a music cue's name", kMaxPathName, true);
    // The length used when the statement gives none.
    s.seconds = 10.0f;
    if (!r.Failed() && r.More()) s.seconds = Seconds(r);
    r.End();
    AddSound(r, s);
}

void StatementAmbience(Reader& r) {
    Sound s;
    s.kind = Sound::kAmbience;
    // Two characters fewer than other sound names, so that with "_l" or "_r" added the sample's
    // name still fits in 31.
    s.name = r.Name("an ambience's name", kMaxPathName - 2, true);
    s.seconds = 4.0f;
    r.End();
    AddSound(r, s);
}

struct Statement {
    const char* word;
    bool inWorld; // only after "world"
    void (*read)(Reader&);
};

// The words are matched exactly, case included. Rows marked true use mWorld without a test of
// their own, so a new statement that touches the world must be marked true as well; the false rows
// either start a world or add to what the disc shares.
constexpr Statement kStatements[] = {
    {"world", false, StatementWorld},       {"script", true, StatementScript},
    {"terrain", true, StatementTerrain},    {"sky", true, StatementSky},
    {"clock", true, StatementClock},        {"class", false, StatementClass},
    {"object", true, StatementObject},      {"path", true, StatementPath},
    {"region", true, StatementRegion},      {"cin", true, StatementCin},
    {"sound", false, StatementSound},       {"music", false, StatementMusic},
    {"ambience", false, StatementAmbience},
};

bool Reader::Run() {
    while (mLines.Next()) {
        const std::string word = mLines.Words()[0];
        const Statement* statement = nullptr;
        for (const Statement& s : kStatements)
            if (word == s.word) statement = &s;
        if (!statement) {
            Fail("unknown word \"" + word + "\"");
            break;
        }
        if (statement->inWorld && !mWorld) {
            Fail("\"" + word + "\" comes before \"world\"");
            break;
        }
        // Word 0 is the statement's own word, so the fields start at 1. The cursor is shared by
        // all statements and has to be set back for each line.
        mField = 1;
        statement->read(*this);
    }
    return !Failed();
}

} // namespace

bool ReadDescription(const char* tool, const std::string& path, const std::string& text,
                     const std::vector<std::string>& classFolders, Disc& disc) {
    std::istringstream in(text);
    // A new reader for each text: a world cannot be continued in another one, and statements that
    // need a world require a "world" line of their own here. The stream is declared first and so
    // outlives the reader that uses it.
    Reader reader(tool, path, in, classFolders, disc);
    return reader.Run();
}

bool Finish(const char* tool, const std::vector<std::string>& classFolders, Disc& disc) {
    for (const World& w : disc.worlds) {
        for (const Object& o : w.objects) {
            const std::string key = Lower(o.cls);
            // Also true for a template added below for an earlier object, so each such template is
            // looked up once.
            if (disc.classes.count(key)) continue;
            // A template named as a class is a class of its own, as the template has it.
            ClassDecl c;
            // Adding the template as a class gives it a class file in the output like any declared
            // class. It has no parts, weapons or hull of its own, so the template's lines stay as
            // they are.
            c.name = c.like = o.cls;
            c.origin = o.origin;
            if (FindTemplate(classFolders, o.cls, c.templateText)) {
                disc.classes.emplace(key, c);
                continue;
            }
            // Stops at the first unknown class and names the line of the object that uses it. No
            // reader exists any more at this point, so the message is built from the stored
            // origin.
            std::fprintf(stderr, "%s %s:%d: class \"%s\" is neither declared nor a template\n", tool,
                         o.origin.file.c_str(), o.origin.line, o.cls.c_str());
            return false;
        }
    }
    return true;
}

} // namespace worlddesc
