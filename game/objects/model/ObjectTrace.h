// The live objects of the simulation as text, one line each, for headless runs that compare what
// the game built and where it stands.
#pragma once

#include <cstdio>

class GameObject;

class ObjectTrace {
public:
    // "objects <turn> <count>", then one line per live object in ascending sequence number (the
    // world terrain, which has none, first):
    // "  <seq> <class> team <t> player <p> pos <x> <y> <z> vel <vx> <vy> <vz> hull <h> shield <s>",
    // followed by what the parts formatter adds for the object's parts.
    static void Print(std::FILE* out, unsigned int turn);
    // One object's line without its ending.
    static void FormatObject(const GameObject& object, char* line, int size);

    // Writes the text of an object's parts (at most size bytes, terminated) and returns its length.
    // The parts' behaviours live above the object model, which registers them here.
    using PartsFormatter = int (*)(const GameObject& object, char* out, int size);
    static void SetPartsFormatter(PartsFormatter formatter) { sPartsFormatter = formatter; }

private:
    static inline PartsFormatter sPartsFormatter = nullptr;
};
