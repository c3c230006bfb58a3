// The one-way mailbox through which a controller drives the behaviour objects of its unit: small
// (channel, value) messages in a fixed-capacity ring. The port holds one reference on every
// object that travels through it until the message is read or flushed.
#pragma once

#include <cstdint>

class KedoObject;
class KedoRef;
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

    struct Message {
        uint8_t tag; // channel in bits 0-6, object flag in bit 7
        Value value;
    };

    static Value FromFloat(float f);
    static float ToFloat(Value v);

    MessagePort(KedoUnknown* owner, KedoObject* object, PORT_TYPE type, int capacity);
    MessagePort(const MessagePort&) = delete;
    MessagePort& operator=(const MessagePort&) = delete;
    virtual ~MessagePort();

    // False (and nothing queued, no reference taken) when the port is full.
    virtual bool Push(unsigned int channel, Value value, bool isObject);
    // An object message whose object was killed while queued pops as 0.
    virtual bool Pop(unsigned int& channel, Value& value);
    virtual bool Peek(unsigned int& channel, Value& value) const;
    virtual void Flush();

    bool Push(unsigned int channel, float value);
    // Takes one reference on a non-null object only when the push succeeded.
    bool PushObj(unsigned int channel, KedoRef* object);

    KedoUnknown* GetOwner() const { return mOwner; }
    KedoObject* GetObject() const { return mObject; }
    PORT_TYPE GetType() const { return mType; }
    int GetCount() const { return mCount; }
    int GetCapacity() const { return mCapacity; }
    const Message* GetHead() const { return mHead; }
    const Message* GetTail() const { return mTail; }
    const Message* GetBuffer() const { return mBuffer; }

private:
    Message* Advance(Message* m) const { return m + 1 == mBuffer + mCapacity ? mBuffer : m + 1; }

    KedoUnknown* mOwner;
    KedoObject* mObject;
    PORT_TYPE mType;
    int mCapacity;
    Message* mBuffer;
    int mCount = 0;
    Message* mHead = nullptr;
    Message* mTail = nullptr;
};
