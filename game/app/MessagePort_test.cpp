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
