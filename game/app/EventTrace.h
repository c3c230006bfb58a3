// Game events as text, one line each at the moment they happen, for headless runs that compare
// what the game did: "event <turn> <kind> <fields>", <turn> being the turn under simulation (0
// while a world loads). Off until an output is given.
#pragma once

#include <cstdio>

class GameEntity;

class EventTrace {
public:
    // Where the lines go; null turns the trace off.
    static void SetOutput(std::FILE* out) { sOut = out; }
    static bool IsOn() { return sOut != nullptr; }
    // Sees every line written (without its newline), for readers that act on what the game prints.
    using LineHook = void (*)(const char* line);
    static void SetLineHook(LineHook hook) { sLineHook = hook; }
    // One line of the given kind; the fields as printf formats them (none when format is null).
    static void Write(const char* kind, const char* format = nullptr, ...)
        __attribute__((format(printf, 2, 3)));

    // The kinds the application core and the object model report.
    static void Build(const GameEntity& object);
    static void Remove(const GameEntity& object);
    static void Explode(const GameEntity* object);
    static void Kill(const GameEntity* killer, const GameEntity* victim);
    // A weapon built a shot: the firing unit's sequence number and the name of the shot's class.
    static void Shot(unsigned int ownerSeq, unsigned int classCrc);
    // A unit's death sequence chose how it dies ("none": it breaks up at once).
    static void Death(const GameEntity* object, const char* kind);
    // A destroyed unit burst into a cluster of debris pieces: its sequence number and the count.
    static void Debris(const GameEntity* object, int pieces);
    // A deflecting unit turned a shot that struck its front into its own: the unit's sequence number
    // and the name of the shot's class.
    static void Deflect(const GameEntity* deflector, const GameEntity* shot);
    // A push power struck an object: the pushing unit's and the object's sequence numbers (once an
    // object per use of the power).
    static void Push(const GameEntity* source, const GameEntity* target);
    // A unit's AI controller took an order: the unit's sequence number and the order's code.
    static void Order(unsigned int seq, int code);

    // The text of a name CRC when the name table has it, else "#" and its eight hex digits.
    static void FormatName(unsigned int crc, char* text, int size);

private:
    static std::FILE* sOut;
    static LineHook sLineHook;
};
