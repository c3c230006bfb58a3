/*
 * Prints a snapshot of the simulation world's live objects as text. Print writes a header with the
 * count, then passes one line buffer through FormatObject for the terrain and for each registry
 * object. FormatObject only reads the object and lets the registered formatter append its parts.
 */
#include "game/objects/model/ObjectTrace.h"

#include "engine/scene/objects/KedoTransform.h"
#include "game/app/EventTrace.h"
#include "game/app/GameWorlds.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/StatusData.h"

void ObjectTrace::FormatObject(const GameObject& o, char* line, int size) {
    char cls[72] = "-";
    if (const GameObjectClass* c = o.GetClass()) EventTrace::FormatName(c->GetNameCRC(), cls, sizeof cls);
    KedoVector3 vel(0.0f, 0.0f, 0.0f);
    // Every body has a velocity, the generic physics and the kinds' own bodies alike.
    if (const KedoTransform* body = o.GetTransform()) vel = body->GetVelocity();
    // Stands for an object without status data, so the line keeps its fields.
    char status[64] = "hull - shield -";
    if (const StatusData* s = StatusData::Get(&o))
        std::snprintf(status, sizeof status, "hull %.2f shield %.2f", double(s->hull), double(s->shield));
    const KedoVector3& pos = o.GetPosition();
    const int n = std::snprintf(
        line, size_t(size), "  %u %s team %d player %d pos %.2f %.2f %.2f vel %.2f %.2f %.2f %s",
        o.GetSeqNo(), cls, o.GetTeam(), o.GetPlayerIndex(), double(pos.x), double(pos.y), double(pos.z),
        double(vel.x), double(vel.y), double(vel.z), status);
    // snprintf returns the full length even when it cut the text, so parts are added only if the
    // line fitted with room to spare.
    if (sPartsFormatter && n >= 0 && n < size - 1) sPartsFormatter(o, line + n, size - n);
}

void ObjectTrace::Print(std::FILE* out, unsigned int turn) {
    if (!gameSimWorld) {
        std::fprintf(out, "objects %u 0\n", turn);
        return;
    }
    ObjectList& list = gameSimWorld->GetObjectList();
    // The world's terrain is held by the simulation world rather than the registry (it has no
    // sequence number, so it comes first); it is listed like the registry's objects.
    const GameObject* terrain = gameSimWorld->terrain ? gameSimWorld->terrain->AsObject() : nullptr;
    // A terrain that the registry also holds is dropped here, or it would be listed twice.
    if (terrain && (!terrain->IsLive() || list.FindSequence(terrain->GetSeqNo()) == terrain))
        terrain = nullptr;
    // Counted with the same tests as the loop below, so the header matches the lines that follow.
    int count = terrain ? 1 : 0;
    for (auto* node = list.GetFirst(); node; node = node->Next())
        if (node->GetValue()->IsLive()) ++count;
    std::fprintf(out, "objects %u %d\n", turn, count);
    char line[512];
    if (terrain) {
        FormatObject(*terrain, line, sizeof line);
        std::fprintf(out, "%s\n", line);
    }
    for (auto* node = list.GetFirst(); node; node = node->Next()) {
        const GameObject* o = node->GetValue()->AsObject();
        if (!o->IsLive()) continue;
        FormatObject(*o, line, sizeof line);
        std::fprintf(out, "%s\n", line);
    }
}
