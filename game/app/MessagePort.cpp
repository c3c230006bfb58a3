/*
 * Sets up a port's ring and empties it with its references returned; pushing and popping are
 * inline in the header.
 */
#include "game/app/MessagePort.h"

#include "engine/core/KedoAllocator.h"
#include "engine/core/KedoRef.h"

#include <cstdlib>

MessagePort::MessagePort(KedoUnknown* owner, KedoObject* object, PORT_TYPE type, int capacity)
    : mType(type), mCapacity(capacity < 1 ? 1 : capacity), mOwner(owner), mObject(object) {
    mBuffer = mCapacity <= kDefaultCapacity
                  ? mSlots
                  : static_cast<Message*>(std::calloc(size_t(mCapacity), sizeof(Message)));
    // If the allocation fails, mRoom stays 0 and pushes are refused.
    if (mBuffer) {
        mEnd = mBuffer + mCapacity;
        mRoom = mCapacity;
    }
}

MessagePort::~MessagePort() {
    Flush();
    if (mBuffer != mSlots) std::free(mBuffer);
}

MessagePort::Value MessagePort::TakeObject(Value value) {
    auto* object = reinterpret_cast<KedoRef*>(value);
    // A killed object is never handed out.
    const Value out = object->IsLive() ? value : 0;
    // Released after the live test, since this may be the last reference.
    object->Release();
    return out;
}

void MessagePort::Flush() {
    unsigned int channel;
    Value value;
    // Popping, rather than zeroing the count, returns each queued object's reference.
    while (Pop(channel, value)) {
    }
}
