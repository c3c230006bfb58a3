// Host I/O to a development host over the console's expansion bus. A PC has no such link: device
// enumeration finds nothing and every other call reports failure, so the services that need a
// development host (screenshots sent to it, memory images written by it) stay idle.
#pragma once

#include <cstdint>

namespace host::hio {

// Calls `found` for each development-host device; returns false when enumeration failed.
using EnumCallback = bool (*)(int32_t chan);
bool EnumDevices(EnumCallback found);
using Callback = void (*)();
bool Init(int32_t chan, Callback callback);
bool ReadMailbox(uint32_t* word);
bool WriteMailbox(uint32_t word);
bool Read(uint32_t address, void* buffer, int32_t size);
bool Write(uint32_t address, const void* buffer, int32_t size);
bool ReadStatus(uint32_t* status);

} // namespace host::hio
