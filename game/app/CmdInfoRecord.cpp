/*
 * Keeps orders together with a counted reference on their path, so a stored order can outlive its
 * sender's. Construction, destruction and Clear all go through Assign, the one place here where
 * that count changes. The rest maps order codes to name CRCs and reads a port's head order without
 * removing it.
 */
#include "game/app/CmdInfoRecord.h"

#include "engine/core/KedoCRC.h"
#include "game/ai/paths/Path.h"
#include "game/app/MessagePort.h"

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

const CmdInfoRecord* CmdInfoRecord::Queued(const MessagePort& port) {
    constexpr unsigned int kObjectTag = 0x80;
    const MessagePort::Message* head = port.GetCount() > 0 ? port.GetHead() : nullptr;
    // The value is read as an object pointer only under the object bit and channel 0: tag 0x80
    // passes, 0x81 gives null.
    if (!head || !(head->tag & kObjectTag) || (head->tag & 0x7F) != 0 || head->value == 0) return nullptr;
    return reinterpret_cast<const CmdInfoRecord*>(head->value);
}
