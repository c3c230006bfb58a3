/*
 * Owns and measures a chain of key nodes: additions and extra hold time go to its tail, and
 * deleting the head frees every node.
 */
#include "game/views/player/cinematic/CinInfo.h"

CinInfo::CinInfo(const KedoVector3& offset_, float travel_, float hold_, unsigned int id_)
    : offset(offset_), travel(travel_), hold(hold_), id(id_) {}

CinInfo::~CinInfo() {
    // Iterative, so that a long chain does not recurse once per node.
    CinInfo* node = next;
    next = nullptr;
    while (node) {
        CinInfo* following = node->next;
        // Detached first, so that this node's own destructor finds no chain left to walk or
        // delete.
        node->next = nullptr;
        delete node;
        node = following;
    }
}

KedoVector3 CinInfo::GetVelocity() {
    if (!next || hold > 0.00001f) return KedoVector3(0.0f, 0.0f, 0.0f);
    return next->GetPosition() - GetPosition();
}

void CinInfo::SetNext(CinInfo* node) {
    CinInfo* last = this;
    while (last->next) last = last->next;
    last->next = node;
}

void CinInfo::AppendTime(float t) {
    CinInfo* last = this;
    while (last->next) last = last->next;
    last->hold += t;
}
