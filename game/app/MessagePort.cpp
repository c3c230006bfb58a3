#include "game/app/MessagePort.h"

#include "engine/core/KedoAllocator.h"
#include "engine/core/KedoRef.h"

#include <bit>
#include <cstdlib>

namespace {
constexpr uint8_t kObjectFlag = 0x80;
constexpr uint8_t kChannelMask = 0x7F;
} // namespace

MessagePort::MessagePort(KedoUnknown* owner, KedoObject* object, PORT_TYPE type, int capacity)
    : mOwner(owner), mObject(object), mType(type), mCapacity(capacity < 1 ? 1 : capacity) {
    mBuffer = static_cast<Message*>(std::calloc(size_t(mCapacity), sizeof(Message)));
}

MessagePort::~MessagePort() {
    Flush();
    std::free(mBuffer);
}

MessagePort::Value MessagePort::FromFloat(float f) {
    return std::bit_cast<uint32_t>(f);
}

float MessagePort::ToFloat(Value v) {
    return std::bit_cast<float>(uint32_t(v));
}

bool MessagePort::Push(unsigned int channel, Value value, bool isObject) {
    if (!mBuffer || mCount == mCapacity) return false;
    if (mCount == 0) {
        mHead = mTail = mBuffer;
    } else {
        mTail = Advance(mTail);
    }
    mTail->tag = uint8_t((channel & kChannelMask) | (isObject ? kObjectFlag : 0));
    mTail->value = value;
    ++mCount;
    return true;
}

bool MessagePort::Push(unsigned int channel, float value) {
    return Push(channel, FromFloat(value), false);
}

bool MessagePort::PushObj(unsigned int channel, KedoRef* object) {
    if (!object) return Push(channel, Value(0), false);
    bool ok = Push(channel, reinterpret_cast<Value>(object), true);
    if (ok) object->AddRef();
    return ok;
}

bool MessagePort::Peek(unsigned int& channel, Value& value) const {
    if (mCount == 0) return false;
    channel = mHead->tag & kChannelMask;
    value = mHead->value;
    return true;
}

bool MessagePort::Pop(unsigned int& channel, Value& value) {
    if (mCount == 0) return false;
    channel = mHead->tag & kChannelMask;
    value = mHead->value;
    if (mHead->tag & kObjectFlag) {
        auto* object = reinterpret_cast<KedoRef*>(mHead->value);
        // A killed object is never handed out.
        if (!object->IsLive()) value = 0;
        object->Release();
    }
    if (--mCount == 0) {
        mHead = mTail = nullptr;
    } else {
        mHead = Advance(mHead);
    }
    return true;
}

void MessagePort::Flush() {
    unsigned int channel;
    Value value;
    while (Pop(channel, value)) {
    }
}
