#include "game/app/MessagePort.h"

#include "engine/core/KedoAllocator.h"
#include "engine/core/KedoRef.h"

#include <cstdlib>

MessagePort::MessagePort(KedoUnknown* owner, KedoObject* object, PORT_TYPE type, int capacity)
    : mOwner(owner), mObject(object), mType(type), mCapacity(capacity < 1 ? 1 : capacity) {
    mBuffer = static_cast<Message*>(std::calloc(size_t(mCapacity), sizeof(Message)));
}

MessagePort::~MessagePort() {
    Flush();
    std::free(mBuffer);
}

int MessagePort::PushAll(const Message* messages, int count) {
    const int room = mBuffer ? mCapacity - mCount : 0;
    const int n = count < room ? count : room;
    for (int i = 0; i < n; ++i) {
        if (mCount == 0) {
            mHead = mTail = mBuffer;
        } else {
            mTail = Advance(mTail);
        }
        *mTail = messages[i];
        ++mCount;
        if (messages[i].tag & kObjectFlag) reinterpret_cast<KedoRef*>(messages[i].value)->AddRef();
    }
    return n < 0 ? 0 : n;
}

MessagePort::Value MessagePort::TakeObject(Value value) {
    auto* object = reinterpret_cast<KedoRef*>(value);
    // A killed object is never handed out.
    const Value out = object->IsLive() ? value : 0;
    object->Release();
    return out;
}

void MessagePort::Flush() {
    unsigned int channel;
    Value value;
    while (Pop(channel, value)) {
    }
}
