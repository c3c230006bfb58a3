/*
 * Turns game events into single text lines, written to one shared output and then handed to an
 * optional hook. The event methods reduce objects to sequence numbers and class names and pass
 * these to Write, which adds the turn and the kind. With no output set nothing is written and the
 * hook is not called either. A missing object is reported as number 0.
 */
#include "game/app/EventTrace.h"

#include "engine/core/KedoCRC.h"
#include "game/app/GameWorlds.h"
#include "game/entity/GameEntity.h"

#include <cstdarg>

std::FILE* EventTrace::sOut = nullptr;
EventTrace::LineHook EventTrace::sLineHook = nullptr;

void EventTrace::Write(const char* kind, const char* format, ...) {
    if (!sOut) return;
    // A new world starts its turns from 0, so the loading of a world reports turn 0.
    char line[512];
    int n =
        std::snprintf(line, sizeof line, "event %u %s", gameSimWorld ? gameSimWorld->turnNumber : 0u, kind);
    // The space overwrites the terminator, and vsnprintf writes a new one. For "event 42 kill", n
    // is 13: the space lands at 13 and the fields start at 14. At n = 510 one byte is left, just
    // enough for the terminator. Longer fields are cut off, but the newline is added separately
    // and survives.
    if (format && n >= 0 && size_t(n) + 1 < sizeof line) {
        line[n++] = ' ';
        va_list args;
        va_start(args, format);
        std::vsnprintf(line + n, sizeof line - size_t(n), format, args);
        va_end(args);
    }
    std::fprintf(sOut, "%s\n", line);
    if (sLineHook) sLineHook(line);
}

void EventTrace::FormatName(unsigned int crc, char* text, int size) {
    // A CRC without known text needs ten bytes, terminator included; a smaller buffer gets a
    // shortened text.
    if (const char* name = InvertCRC(crc))
        std::snprintf(text, size_t(size), "%s", name);
    else
        std::snprintf(text, size_t(size), "#%08X", crc);
}

void EventTrace::Build(const GameEntity& object) {
    // Write tests the output too; testing here first spares the name lookup while the trace is
    // off.
    if (!sOut) return;
    // The dash stands for an object without a class record, so the line keeps its number of
    // fields.
    char cls[72] = "-";
    if (const KedoUnknown* c = object.GetClassRecord()) FormatName(c->GetNameCRC(), cls, sizeof cls);
    Write("build", "%u %s team %d", object.GetSeqNo(), cls, object.GetTeam());
}

void EventTrace::Remove(const GameEntity& object) {
    Write("remove", "%u", object.GetSeqNo());
}

void EventTrace::Explode(const GameEntity* object) {
    Write("explode", "%u", object ? object->GetSeqNo() : 0u);
}

void EventTrace::Death(const GameEntity* object, const char* kind) {
    Write("death", "%u %s", object ? object->GetSeqNo() : 0u, kind ? kind : "none");
}

void EventTrace::Debris(const GameEntity* object, int pieces) {
    Write("debris", "%u %d", object ? object->GetSeqNo() : 0u, pieces);
}

void EventTrace::Kill(const GameEntity* killer, const GameEntity* victim) {
    Write("kill", "%u %u", killer ? killer->GetSeqNo() : 0u, victim ? victim->GetSeqNo() : 0u);
}

void EventTrace::Deflect(const GameEntity* deflector, const GameEntity* shot) {
    if (!sOut) return;
    // Shots have no sequence number: they are told by their class, as the shot event does.
    char cls[72] = "-";
    // A null shot and a shot without a class record both leave the dash.
    if (const KedoUnknown* c = shot ? shot->GetClassRecord() : nullptr)
        FormatName(c->GetNameCRC(), cls, sizeof cls);
    Write("deflect", "%u %s", deflector ? deflector->GetSeqNo() : 0u, cls);
}

void EventTrace::Push(const GameEntity* source, const GameEntity* target) {
    Write("push", "%u %u", source ? source->GetSeqNo() : 0u, target ? target->GetSeqNo() : 0u);
}

void EventTrace::Order(unsigned int seq, int code) {
    if (IsOn()) Write("order", "%u %d", seq, code);
}

void EventTrace::Shot(unsigned int ownerSeq, unsigned int classCrc) {
    if (!IsOn()) return;
    char name[64];
    FormatName(classCrc, name, sizeof name);
    Write("shot", "%u %s", ownerSeq, name);
}
