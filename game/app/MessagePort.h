// The one-way mailbox through which a controller drives the behaviour objects of its unit: small
// (channel, value) messages in a fixed-capacity ring. The port holds one reference on every
// object that travels through it until the message is read or flushed.
#pragma once

#include "engine/core/KedoRef.h"

#include <bit>
#include <cstdint>

class KedoObject;
class KedoUnknown;

enum PORT_TYPE : int {
    PORT_CONTROLLER = 0,
    PORT_PHYSICS = 1,
    PORT_WEAPON = 2,
    PORT_TURRET = 3,
    PORT_RECOIL = 5,
};

class MessagePort {
public:
    static constexpr int kDefaultCapacity = 28;

    // A message value: the bits of a float or an unsigned integer, or an object pointer. Wide
    // enough for a host pointer.
    using Value = uintptr_t;

    // Packed: a unit's controls are a run of messages written and read once a turn, and without
    // the padding after the tag they span fewer cache lines.
    struct [[gnu::packed]] Message {
        uint8_t tag; // channel in bits 0-6, object flag in bit 7
        Value value;
    };

    static Value FromFloat(float f) { return std::bit_cast<uint32_t>(f); }
    static float ToFloat(Value v) { return std::bit_cast<float>(uint32_t(v)); }

    MessagePort(KedoUnknown* owner, KedoObject* object, PORT_TYPE type, int capacity);
    MessagePort(const MessagePort&) = delete;
    MessagePort& operator=(const MessagePort&) = delete;
    virtual ~MessagePort();

    // False (and nothing queued, no reference taken) when the port is full. Every unit's controls
    // travel through here each turn, so the plain cases are inline.
    bool Push(unsigned int channel, Value value, bool isObject) {
        if (mCount == mRoom) return false;
        Message* m = mCount == 0 ? (mHead = mBuffer) : Advance(mTail);
        mTail = m;
        m->tag = uint8_t((channel & kChannelMask) | (isObject ? kObjectFlag : 0));
        m->value = value;
        ++mCount;
        return true;
    }
    // An object message whose object was killed while queued pops as 0.
    bool Pop(unsigned int& channel, Value& value) {
        if (mCount == 0) return false;
        const Message* m = mHead;
        const uint8_t tag = m->tag;
        channel = tag & kChannelMask;
        value = (tag & kObjectFlag) ? TakeObject(m->value) : m->value;
        if (--mCount == 0) {
            mHead = mTail = nullptr;
        } else {
            mHead = Advance(mHead);
        }
        return true;
    }
    bool Peek(unsigned int& channel, Value& value) const {
        if (mCount == 0) return false;
        channel = mHead->tag & kChannelMask;
        value = mHead->value;
        return true;
    }
    void Flush();

    // A run of n messages written straight into the ring: the slots right after the last message,
    // when all n fit and the ring does not wrap within them, or null (then push them one at a
    // time). The caller fills every slot in order with Fill or FillObj; the port ends exactly as n
    // pushes would have left it.
    Message* Reserve(int n) {
        const int count = mCount;
        if (mRoom - count < n) return nullptr;
        Message* first = count == 0 ? mBuffer : mTail + 1;
        if (first + n > mEnd) return nullptr;
        if (count == 0) mHead = first;
        mTail = first + (n - 1);
        mCount = count + n;
        return first;
    }
    static void Fill(Message& m, unsigned int channel, Value value) {
        m.tag = uint8_t(channel & kChannelMask);
        m.value = value;
    }
    static void Fill(Message& m, unsigned int channel, float value) { Fill(m, channel, FromFloat(value)); }
    // Takes one reference on a non-null object, as PushObj does.
    static void FillObj(Message& m, unsigned int channel, KedoRef* object) {
        if (!object) return Fill(m, channel, Value(0));
        m.tag = uint8_t((channel & kChannelMask) | kObjectFlag);
        m.value = reinterpret_cast<Value>(object);
        object->AddRef();
    }

    bool Push(unsigned int channel, float value) { return Push(channel, FromFloat(value), false); }
    // Takes one reference on a non-null object only when the push succeeded.
    bool PushObj(unsigned int channel, KedoRef* object) {
        if (!object) return Push(channel, Value(0), false);
        const bool ok = Push(channel, reinterpret_cast<Value>(object), true);
        if (ok) object->AddRef();
        return ok;
    }

    KedoUnknown* GetOwner() const { return mOwner; }
    KedoObject* GetObject() const { return mObject; }
    PORT_TYPE GetType() const { return mType; }
    int GetCount() const { return mCount; }
    int GetCapacity() const { return mCapacity; }
    const Message* GetHead() const { return mHead; }
    const Message* GetTail() const { return mTail; }
    const Message* GetBuffer() const { return mBuffer; }

private:
    static constexpr uint8_t kObjectFlag = 0x80;
    static constexpr uint8_t kChannelMask = 0x7F;

    Message* Advance(Message* m) const { return m + 1 == mEnd ? mBuffer : m + 1; }
    // The value an object message pops as; the port's reference is returned.
    static Value TakeObject(Value object);

    // The fields every push and pop reads come first and the ring right after them: a turn's
    // controls touch the header and the start of the ring, a few adjacent cache lines.
    Message* mBuffer = nullptr;
    // One past the buffer's last slot, and how many messages fit (0 without a buffer): the ring's
    // bounds as the hot paths compare them.
    Message* mEnd = nullptr;
    Message* mHead = nullptr;
    Message* mTail = nullptr;
    int mRoom = 0;
    int mCount = 0;
    PORT_TYPE mType;
    int mCapacity;
    // The ring of a port of up to the default capacity; a larger one is allocated.
    Message mSlots[kDefaultCapacity] = {};
    KedoUnknown* mOwner;
    KedoObject* mObject;
};
