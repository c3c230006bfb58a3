// Synthetic worlds described in text: what worldgen reads and writes. A description is one statement
// a line ('#' starts a comment outside quotes, fields are separated by blanks, quotes keep blanks in
// a field, vectors are X,Y,Z):
//
//   world NAME                      starts a world; what follows belongs to it
//   script TEXT                     the mission script's name
//   terrain NAME | sky NAME | clock MS
//   class NAME like TEMPLATE [parts P,...] [weapon W,...] [hull H]
//   object LABEL CLASS PLACE [yaw DEG] [team T] [player P] [wave WAVE]
//       PLACE: at X,Y,Z | on PATH [N] | in REGION | near LABEL DX,DY,DZ
//   path NAME [type T] X,Y,Z ...  |  path NAME [type T] line X,Y,Z DX,DY,DZ COUNT
//   region NAME box X,Y,Z SX,SY,SZ [yaw DEG] | region NAME sphere X,Y,Z R  (SX,SY,SZ: half sizes)
//   cin NAME SHOTS SECONDS [at X,Y,Z]
//   sound NAME SECONDS [vo] | music NAME [SECONDS] | ambience NAME
//
// Classes and sounds are the disc's, shared by every world; a repeat must agree with the first
// (names compare without case). Each statement is one row of the reader's table.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace worlddesc {

struct Vec {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    bool operator==(const Vec&) const = default;
};

// Where a statement was written, for messages about it found later.
struct Origin {
    std::string file;
    int line = 0;
};

struct ClassDecl {
    std::string name, like;
    std::vector<std::string> parts, weapons;
    bool hasHull = false;
    float hull = 0.0f;
    std::string templateText; // the template's class file
    Origin origin;
};

struct Object {
    std::string label, cls;
    Vec position;
    float yaw = 0.0f;
    int team = 0;
    bool hasPlayer = false;
    int player = 0;
    std::string wave;
    Origin origin;
};

struct Path {
    std::string name;
    int type = 0;
    std::vector<Vec> points;
};

struct Region {
    std::string name;
    bool sphere = false;
    Vec position, size; // a sphere's radius is size.x
    float yaw = 0.0f;
};

struct Cin {
    std::string name;
    int shots = 1;
    float seconds = 1.0f;
    Vec at{0.0f, 20.0f, 0.0f};
};

struct World {
    std::string name, script, terrain = "campaign", sky;
    long long clock = 0;
    std::vector<Object> objects;
    std::vector<Path> paths;
    std::vector<Region> regions;
    std::vector<Cin> cins;
    Origin origin;
};

struct Sound {
    enum Kind { kSound, kVoice, kMusic, kAmbience };
    std::string name;
    Kind kind = kSound;
    float seconds = 1.0f;
};

struct Disc {
    std::vector<World> worlds;
    // By lower-case name, so that output is in one order whatever the input's.
    std::map<std::string, ClassDecl> classes;
    std::map<std::string, Sound> sounds;
};

// Limits that keep a description's output a sensible size.
constexpr size_t kMaxFileName = 27;   // a world's name with ".wld" fits the mission's name
constexpr size_t kMaxPathName = 31;   // the path file's and the cut-scene file's names
constexpr size_t kMaxName = 63;       // labels, classes, regions, sounds and the rest
constexpr int kMaxLinePoints = 1000;  // points of one "line" path
constexpr int kMaxShots = 100;        // shots of one cut-scene
constexpr float kMaxSeconds = 600.0f; // a sound's or a shot's length

// Reads description files into disc; classes' templates are looked up in the folders. False after
// the first error's message ("TOOL FILE:LINE: MESSAGE" on stderr; exit code 2 is the caller's),
// or with unreadable true when a file could not be read ("TOOL: <why>", exit code 1). Warnings are
// printed as they are found.
bool ReadDescription(const char* tool, const std::string& path, const std::string& text,
                     const std::vector<std::string>& classFolders, Disc& disc);
// Checks what only the whole disc shows (every object's class is declared or a template); false
// after a message.
bool Finish(const char* tool, const std::vector<std::string>& classFolders, Disc& disc);

// The files a disc becomes: name relative to the output folder, and content.
using Files = std::map<std::string, std::string>;
Files WriteDisc(const Disc& disc);

} // namespace worlddesc
