#include "game/ai/CmdInfoRecord.h"

#include "game/ai/Path.h"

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
