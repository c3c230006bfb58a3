// The mission's designer paths, read from the world's path file (".PTH"), found by case-folded
// name. The list holds one reference to each of its paths.
//
// The file is little-endian: the magic "PATH", a version (0 to 6) and a path count, then for each
// path a header (a 32-byte name, an id, from version 2 a type, from version 5 a speed type and a
// speed value, then the point count) and its point records (position, a value and a flag word; from
// version 3 the travel time, from 4 the hold time, from 6 an orientation).
#pragma once

#include "engine/core/KedoList.h"

#include <cstddef>
#include <cstdint>

class Path;

class PathList {
public:
    static constexpr unsigned int kMaxVersion = 6;
    static constexpr int kNameBytes = 32;

    PathList() = default;
    ~PathList() { RemoveAll(); }
    PathList(const PathList&) = delete;
    PathList& operator=(const PathList&) = delete;

    // Reads the path file of a world file (see FileName). With clear, the list is emptied first;
    // a path whose name is already listed keeps the listed one. A missing file reads nothing; a
    // file that is not a path file, or is cut short, is reported (what came before the cut is
    // kept). False when anything was wrong with the file.
    bool Load(const char* worldName, bool clear);
    // The same over the bytes of a path file.
    bool LoadBytes(const uint8_t* data, std::size_t size, const char* fileName);
    // The world name cut at its first "." that follows another character (leading dots stay),
    // with ".PTH"; at most 1,024 characters of the name are taken.
    static void FileName(const char* worldName, char* out, std::size_t size);

    // The first listed path of that name (compared case-folded), or null; no reference added.
    Path* Find(const char* name) const;
    Path* FindCRC(unsigned int nameCRC) const;
    void RemoveAll();
    int GetCount() const { return mPaths.GetCount(); }
    // The i-th path in list order (i below the count).
    Path* Get(int i) const;

private:
    KedoSimList<Path*> mPaths;
};
