// Host I/O to a development host over the console's expansion bus. A PC has no such link: device
// enumeration finds nothing and every other call reports failure, so the services that need a
// development host (screenshots sent to it, memory images written by it) stay idle. Tests attach
// a fake host (HIOTestHost.h) through SetLink to play the host's side.
#pragma once

#include <cstdint>

namespace host::hio {

// Calls `found` for each development-host device; returns false when enumeration failed.
using EnumCallback = bool (*)(int32_t chan);
bool EnumDevices(EnumCallback found);
// Mailbox interrupt callback: runs at interrupt level when the host has written the mailbox.
using Callback = void (*)();
bool Init(int32_t chan, Callback callback);
bool ReadMailbox(uint32_t* word);
bool WriteMailbox(uint32_t word);
// The host's shared memory at `address`; false when the host did not accept the transfer.
bool Read(uint32_t address, void* buffer, int32_t size);
bool Write(uint32_t address, const void* buffer, int32_t size);
bool ReadStatus(uint32_t* status);

// The other end of the link, when one is attached.
class Link {
public:
    virtual ~Link() = default;
    virtual bool EnumDevices(EnumCallback found) = 0;
    virtual bool Init(int32_t chan, Callback callback) = 0;
    virtual bool ReadMailbox(uint32_t* word) = 0;
    virtual bool WriteMailbox(uint32_t word) = 0;
    virtual bool Read(uint32_t address, void* buffer, int32_t size) = 0;
    virtual bool Write(uint32_t address, const void* buffer, int32_t size) = 0;
    virtual bool ReadStatus(uint32_t* status) = 0;
};
// Attaches a link (null: none, the PC's state); returns the previous one.
Link* SetLink(Link* link);

} // namespace host::hio
