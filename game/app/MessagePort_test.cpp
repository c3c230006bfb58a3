#include "game/app/MessagePort.h"

#include "engine/core/KedoStartup.h"
#include "engine/core/KedoUnknown.h"

#include <gtest/gtest.h>

namespace {

class Thing : public KedoUnknown {};

class MessagePortTest : public testing::Test {
protected:
    void SetUp() override { KedoStartup::InitEngine(); }
};

} // namespace

TEST_F(MessagePortTest, KeepsTheFirst28AndDropsTheRest) {
    MessagePort port(nullptr, nullptr, PORT_PHYSICS, MessagePort::kDefaultCapacity);
    for (unsigned i = 0; i < 28; ++i) EXPECT_TRUE(port.Push(i % 128, MessagePort::Value(i), false));
    EXPECT_FALSE(port.Push(5, MessagePort::Value(999), false));
    auto* obj = new (true) Thing;
    EXPECT_FALSE(port.PushObj(13, obj)); // a full port takes no reference
    EXPECT_EQ(obj->GetRefCount(), 1);
    obj->Release();
    unsigned ch = 0;
    MessagePort::Value v = 0;
    for (unsigned i = 0; i < 28; ++i) {
        ASSERT_TRUE(port.Pop(ch, v));
        EXPECT_EQ(v, i);
    }
    EXPECT_FALSE(port.Pop(ch, v));
}

TEST_F(MessagePortTest, ACapacityOfOneReusesTheStart) {
    MessagePort port(nullptr, nullptr, PORT_WEAPON, 1);
    unsigned ch = 0;
    MessagePort::Value v = 0;
    ASSERT_TRUE(port.Push(3, 0.5f));
    EXPECT_EQ(port.GetHead(), port.GetBuffer());
    ASSERT_TRUE(port.Pop(ch, v));
    EXPECT_EQ(ch, 3u);
    EXPECT_FLOAT_EQ(MessagePort::ToFloat(v), 0.5f);
    EXPECT_EQ(port.GetHead(), nullptr);
    EXPECT_EQ(port.GetTail(), nullptr);
    ASSERT_TRUE(port.Push(4, MessagePort::Value(1), false));
    EXPECT_EQ(port.GetTail(), port.GetBuffer());
}

TEST_F(MessagePortTest, WrapsAroundTheEndOfTheBuffer) {
    MessagePort port(nullptr, nullptr, PORT_TURRET, 3);
    unsigned ch = 0;
    MessagePort::Value v = 0;
    for (unsigned i = 1; i <= 3; ++i) ASSERT_TRUE(port.Push(i, MessagePort::Value(i), false));
    ASSERT_TRUE(port.Pop(ch, v));
    EXPECT_EQ(v, 1u);
    ASSERT_TRUE(port.Push(4, MessagePort::Value(4), false));
    EXPECT_EQ(port.GetTail(), port.GetBuffer()); // the tail wrapped to the start
    for (unsigned want = 2; want <= 4; ++want) {
        ASSERT_TRUE(port.Pop(ch, v));
        EXPECT_EQ(ch, want);
        EXPECT_EQ(v, want);
    }
    EXPECT_EQ(port.GetCount(), 0);
}

TEST_F(MessagePortTest, AKilledObjectPopsAsZeroAndItsReferenceReturns) {
    MessagePort port(nullptr, nullptr, PORT_CONTROLLER, 28);
    auto* obj = new (true) Thing;
    ASSERT_TRUE(port.PushObj(13, obj));
    EXPECT_EQ(obj->GetRefCount(), 2);
    obj->Kill();
    unsigned ch = 0;
    MessagePort::Value v = 123;
    ASSERT_TRUE(port.Pop(ch, v));
    EXPECT_EQ(ch, 13u);
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(obj->GetRefCount(), 1);
    obj->Release();
}

TEST_F(MessagePortTest, ALiveObjectPopsAsItself) {
    MessagePort port(nullptr, nullptr, PORT_CONTROLLER, 28);
    auto* obj = new (true) Thing;
    ASSERT_TRUE(port.PushObj(0, obj));
    unsigned ch = 0;
    MessagePort::Value v = 0;
    ASSERT_TRUE(port.Peek(ch, v));
    ASSERT_TRUE(port.Peek(ch, v)); // peeking twice shows the same message
    EXPECT_EQ(v, reinterpret_cast<MessagePort::Value>(obj));
    EXPECT_EQ(obj->GetRefCount(), 2);
    ASSERT_TRUE(port.Pop(ch, v));
    EXPECT_EQ(v, reinterpret_cast<MessagePort::Value>(obj));
    EXPECT_FALSE(port.Pop(ch, v));
    EXPECT_EQ(obj->GetRefCount(), 1);
    obj->Release();
}

TEST_F(MessagePortTest, FlushAndDestructionReleaseQueuedObjects) {
    auto* a = new (true) Thing;
    auto* b = new (true) Thing;
    {
        MessagePort port(nullptr, nullptr, PORT_PHYSICS, 28);
        port.PushObj(13, a);
        port.PushObj(13, b);
        port.PushObj(13, a);
        port.Push(0, 1.0f);
        EXPECT_EQ(a->GetRefCount(), 3);
        port.Flush();
        EXPECT_EQ(a->GetRefCount(), 1);
        EXPECT_EQ(b->GetRefCount(), 1);
        EXPECT_EQ(port.GetCount(), 0);
        port.Flush(); // empty: nothing
        port.PushObj(13, b);
    } // the destructor flushes
    EXPECT_EQ(b->GetRefCount(), 1);
    EXPECT_TRUE(MessagePort(nullptr, nullptr, PORT_PHYSICS, 28).PushObj(1, nullptr)); // null travels as 0
    a->Release();
    b->Release();
}

// A run written through Reserve leaves the port as the same messages pushed one at a time: same
// slots, count, order and references. Reserve refuses a run that would wrap or not fit, and the
// caller then pushes.
TEST_F(MessagePortTest, AReservedRunMatchesSinglePushes) {
    struct Case {
        int capacity;
        int pushed; // messages queued before the run
        int popped; // of those, read again (moves the head on)
        int run;
        bool reserved;
    };
    const Case cases[] = {
        {28, 0, 0, 9, true},                         // empty: the run starts at the buffer
        {28, 5, 5, 9, true},                         // drained: the run starts at the buffer again
        {28, 3, 1, 5, true},                         // behind queued messages
        {28, 10, 0, 18, true},                       // fills the port to its last slot exactly
        {28, 10, 0, 19, false},                      // one more than fits
        {8, 6, 4, 2, true},                          // ends on the last slot
        {8, 6, 4, 3, false},                         // would wrap to the start
        {8, 8, 2, 1, false},                         // the tail is the last slot: the next slot is the start
        {1, 0, 0, 1, true},     {1, 1, 0, 1, false}, // full
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.capacity << " " << c.pushed << " " << c.popped << " " << c.run);
        auto* obj = new (true) Thing;
        MessagePort ran(nullptr, nullptr, PORT_WEAPON, c.capacity);
        MessagePort single(nullptr, nullptr, PORT_WEAPON, c.capacity);
        unsigned ch = 0;
        MessagePort::Value v = 0;
        for (MessagePort* port : {&ran, &single}) {
            for (int i = 0; i < c.pushed; ++i) port->Push(1, MessagePort::Value(100 + i), false);
            for (int i = 0; i < c.popped; ++i) port->Pop(ch, v);
        }
        // The run: a float, plain values, and the object last.
        const auto value = [](int i) { return MessagePort::Value(7 * i + 1); };
        MessagePort::Message* m = ran.Reserve(c.run);
        EXPECT_EQ(m != nullptr, c.reserved);
        if (m) {
            MessagePort::Fill(m[0], 0, 0.25f);
            for (int i = 1; i + 1 < c.run; ++i) MessagePort::Fill(m[i], unsigned(i), value(i));
            if (c.run > 1) MessagePort::FillObj(m[c.run - 1], 13, obj);
        }
        // Where the run was refused, the same messages are pushed to both ports.
        MessagePort* const pushed[2] = {&single, &ran};
        for (int p = 0; p < (m ? 1 : 2); ++p) {
            MessagePort* port = pushed[p];
            port->Push(0, 0.25f);
            for (int i = 1; i + 1 < c.run; ++i) port->Push(unsigned(i), value(i), false);
            if (c.run > 1) port->PushObj(13, obj);
        }
        ASSERT_EQ(ran.GetCount(), single.GetCount());
        EXPECT_EQ(ran.GetHead() - ran.GetBuffer(), single.GetHead() - single.GetBuffer());
        EXPECT_EQ(ran.GetTail() - ran.GetBuffer(), single.GetTail() - single.GetBuffer());
        unsigned ch2 = 0;
        MessagePort::Value v2 = 0;
        while (single.Pop(ch2, v2)) {
            ASSERT_TRUE(ran.Pop(ch, v));
            EXPECT_EQ(ch, ch2);
            EXPECT_EQ(v, v2);
        }
        EXPECT_FALSE(ran.Pop(ch, v));
        EXPECT_EQ(obj->GetRefCount(), 1); // every reference taken came back with the pops
        obj->Release();
    }
}

// Small ports keep their ring in the port and larger ones allocate it; either way a full port
// refuses, the ring wraps from its last slot to its first in order, and a run reserved behind a
// message ends exactly on the last slot.
TEST_F(MessagePortTest, FillsWrapsAndReservesUpToTheLastSlotAtEveryCapacity) {
    for (int capacity : {2, MessagePort::kDefaultCapacity - 1, MessagePort::kDefaultCapacity,
                         MessagePort::kDefaultCapacity + 1, 64}) {
        SCOPED_TRACE(capacity);
        MessagePort port(nullptr, nullptr, PORT_PHYSICS, capacity);
        ASSERT_EQ(port.GetCapacity(), capacity);
        unsigned ch = 0;
        MessagePort::Value v = 0;
        for (int i = 0; i < capacity; ++i)
            ASSERT_TRUE(port.Push(unsigned(i % 128), MessagePort::Value(i), false));
        EXPECT_FALSE(port.Push(1, MessagePort::Value(999), false));
        EXPECT_EQ(port.GetTail() - port.GetBuffer(), capacity - 1);
        EXPECT_EQ(port.Reserve(1), nullptr);

        // Read all but the last, then wrap: the next message goes to the first slot.
        for (int i = 0; i + 1 < capacity; ++i) ASSERT_TRUE(port.Pop(ch, v));
        ASSERT_TRUE(port.Push(2, MessagePort::Value(1000), false));
        EXPECT_EQ(port.GetTail(), port.GetBuffer());
        ASSERT_TRUE(port.Pop(ch, v));
        EXPECT_EQ(v, MessagePort::Value(capacity - 1));
        ASSERT_TRUE(port.Pop(ch, v));
        EXPECT_EQ(ch, 2u);
        EXPECT_EQ(v, 1000u);

        // An empty port starts over at the first slot; a run behind one message ends on the last.
        ASSERT_TRUE(port.Push(3, MessagePort::Value(7), false));
        MessagePort::Message* m = port.Reserve(capacity - 1);
        ASSERT_NE(m, nullptr);
        for (int i = 0; i + 1 < capacity; ++i) MessagePort::Fill(m[i], 4, MessagePort::Value(50 + i));
        EXPECT_EQ(port.GetTail() - port.GetBuffer(), capacity - 1);
        EXPECT_EQ(port.GetCount(), capacity);
        ASSERT_TRUE(port.Pop(ch, v));
        EXPECT_EQ(v, 7u);
        for (int i = 0; i + 1 < capacity; ++i) {
            ASSERT_TRUE(port.Pop(ch, v));
            EXPECT_EQ(ch, 4u);
            EXPECT_EQ(v, MessagePort::Value(50 + i));
        }
        EXPECT_FALSE(port.Pop(ch, v));
    }
}
