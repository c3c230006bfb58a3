// An order kept by a controller: a copy of the order that holds its own reference on the path.
// Queued orders travel through the controller's port as these records; the port's reference is the
// only one.
#pragma once

#include "engine/core/KedoUnknown.h"
#include "game/app/CmdInfo.h"

class MessagePort;

class CmdInfoRecord : public KedoSimUnknown {
public:
    explicit CmdInfoRecord(const CmdInfo& cmd);
    ~CmdInfoRecord() override;
    const CmdInfo& Get() const { return mCmd; }

    // Assigns an order to a kept one: the new path gains its reference before the old one loses
    // its own, so assigning the same path keeps it alive.
    static void Assign(CmdInfo& kept, const CmdInfo& from);
    // Drops the kept order's path reference and empties it.
    static void Clear(CmdInfo& kept);
    // The CRC of an order code's lower-cased name; 0 for a code without a name.
    static unsigned int NameCRC(int code);
    // The order at the head of a controller's port, or null when the port holds none there.
    static const CmdInfoRecord* Queued(const MessagePort& port);

private:
    CmdInfo mCmd;
};
