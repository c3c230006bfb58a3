/*
 * Keeps a copy of an order along with its own reference on the order's path, and turns order codes
 * into name checksums, with 0 for a code that has no name.
 */
#include "game/ai/CmdInfoRecord.h"

#include "engine/core/KedoCRC.h"
#include "game/ai/Path.h"

namespace {

const char* const kNames[CmdInfo::kCodeCount] = {
    "NoCommand", "Stop",         "Wait", "Goto",    "Follow", "Patrol", "AttackTarget",
    "Defend",    "FollowLeader", "Land", "Takeoff", nullptr,  "Cargo",  "Garbage",
};

} // namespace

CmdInfoRecord::CmdInfoRecord(const CmdInfo& cmd) {
    Assign(mCmd, cmd);
}

CmdInfoRecord::~CmdInfoRecord() {
    Clear(mCmd);
}

void CmdInfoRecord::Assign(CmdInfo& kept, const CmdInfo& from) {
    Path* old = kept.path;
    // The new path gains its reference before the old one is released, so assigning an order with
    // the same path cannot free it in between.
    if (from.path) from.path->AddRef();
    kept = from;
    if (old) old->Release();
}

void CmdInfoRecord::Clear(CmdInfo& kept) {
    Assign(kept, CmdInfo{});
}

unsigned int CmdInfoRecord::NameCRC(int code) {
    return code >= 0 && code < CmdInfo::kCodeCount && kNames[code] ? CalcLowerCRC(kNames[code], 0) : 0;
}
