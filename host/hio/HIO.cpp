// Host I/O with no development host attached.
#include "host/hio/HIO.h"

namespace host::hio {

bool EnumDevices(EnumCallback) {
    return true; // enumeration works; it simply finds no device
}

bool Init(int32_t, Callback) {
    return false;
}

bool ReadMailbox(uint32_t*) {
    return false;
}

bool WriteMailbox(uint32_t) {
    return false;
}

bool Read(uint32_t, void*, int32_t) {
    return false;
}

bool Write(uint32_t, const void*, int32_t) {
    return false;
}

bool ReadStatus(uint32_t*) {
    return false;
}

} // namespace host::hio
