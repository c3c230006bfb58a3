// Host I/O: with no link attached no development host exists.
#include "host/hio/HIO.h"

namespace host::hio {

namespace {
Link* gLink = nullptr;
}

Link* SetLink(Link* link) {
    Link* old = gLink;
    gLink = link;
    return old;
}

bool EnumDevices(EnumCallback found) {
    if (gLink) return gLink->EnumDevices(found);
    return true; // enumeration works; it simply finds no device
}

bool Init(int32_t chan, Callback callback) {
    return gLink ? gLink->Init(chan, callback) : false;
}

bool ReadMailbox(uint32_t* word) {
    return gLink ? gLink->ReadMailbox(word) : false;
}

bool WriteMailbox(uint32_t word) {
    return gLink ? gLink->WriteMailbox(word) : false;
}

bool Read(uint32_t address, void* buffer, int32_t size) {
    return gLink ? gLink->Read(address, buffer, size) : false;
}

bool Write(uint32_t address, const void* buffer, int32_t size) {
    return gLink ? gLink->Write(address, buffer, size) : false;
}

bool ReadStatus(uint32_t* status) {
    return gLink ? gLink->ReadStatus(status) : false;
}

} // namespace host::hio
