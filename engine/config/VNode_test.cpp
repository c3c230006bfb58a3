/*
 * Checks how a VNode stores text, as a string or as a variable's name, over lengths from empty to
 * 299 characters. The tests fill nodes through the Setup calls, read them back through the getters
 * and compare the hashes with CalcLowerCRC started from 0. Further tests feed a node its own text,
 * change its type and delete the source of a copy, the cases where ownership of the text matters.
 */
#include "engine/config/VNode.h"

#include "engine/core/KedoCRC.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Texts of every length from empty to well past what a node keeps inside itself.
std::string Text(size_t length) {
    std::string text;
    // Letters repeat after Z, so Text(28) ends in "ZAB". They are upper case, so a node that
    // hashed its text without lowering it would fail the CRC checks.
    for (size_t i = 0; i < length; ++i) text += char('A' + i % 26);
    return text;
}

TEST(VNodeText, StringsOfEveryLengthKeepTheirTextAndCrc) {
    for (size_t length = 0; length <= 40; ++length) {
        const std::string text = Text(length);
        VNode node;
        node.SetupString(text.c_str());
        EXPECT_EQ(node.GetNodeType(), VNode::VT_STRING);
        EXPECT_EQ(node.GetAtomicType(), VNode::AT_STRING);
        EXPECT_EQ(std::string(node.GetString()), text) << length;
        EXPECT_EQ(node.GetStringCrc(), CalcLowerCRC(text.c_str(), 0)) << length;
    }
}

TEST(VNodeText, VariableNamesOfEveryLengthKeepNameCrcAndValue) {
    for (size_t length = 1; length <= 40; ++length) {
        const std::string name = Text(length);
        VNode variable;
        // The value is allocated on its own and not deleted here, because the variable takes it
        // over and frees it.
        VNode* value = new VNode;
        ASSERT_NE(value, nullptr);
        value->SetupInteger(int(length));
        variable.SetupVariable(name.c_str(), value);
        EXPECT_EQ(std::string(variable.GetVariableName()), name) << length;
        EXPECT_EQ(variable.GetVariableCrc(), CalcLowerCRC(name.c_str(), 0)) << length;
        EXPECT_EQ(variable.GetVariableValue(), value);
        EXPECT_EQ(variable.GetInteger(), int(length));
        EXPECT_EQ(variable.GetAtomicType(), VNode::AT_INTEGER);
    }
}

TEST(VNodeText, StringFromLengthStopsAtTheLengthOrAZeroByte) {
    VNode node;
    node.SetupString("abcdef", 3);
    EXPECT_STREQ(node.GetString(), "abc");
    EXPECT_EQ(node.GetStringCrc(), CalcLowerCRC("abc", 0));
    const char withZero[] = {'a', 'b', '\0', 'd', 'e'};
    // The length covers all five characters, but the zero at index 2 ends the text, so both text
    // and CRC are those of "ab".
    node.SetupString(withZero, sizeof withZero);
    EXPECT_STREQ(node.GetString(), "ab");
    EXPECT_EQ(node.GetStringCrc(), CalcLowerCRC("ab", 0));
    const std::string longText = Text(300);
    // The source has no zero after its 299th character, so the node has to end the text itself.
    node.SetupString(longText.data(), 299);
    EXPECT_EQ(std::string(node.GetString()), longText.substr(0, 299));
    node.SetupString(nullptr, 5);
    EXPECT_STREQ(node.GetString(), "");
}

TEST(VNodeText, NodeTakesItsOwnTextAgain) {
    for (size_t length : {size_t(5), size_t(60)}) {
        const std::string text = Text(length);
        VNode node;
        node.SetupString(text.c_str());
        // The argument points into the node's own storage, so the old text must not be released
        // before it has been read.
        node.SetupString(node.GetString());
        EXPECT_EQ(std::string(node.GetString()), text);
        // A later part of its own text, overlapping what it had.
        node.SetupString(node.GetString() + 2);
        EXPECT_EQ(std::string(node.GetString()), text.substr(2));

        VNode* value = new VNode;
        ASSERT_NE(value, nullptr);
        value->SetupFloat(2.5f);
        VNode variable;
        variable.SetupVariable(text.c_str(), value);
        // Name and value both come from the variable itself; freeing the old value first would
        // leave it with a deleted node.
        variable.SetupVariable(variable.GetVariableName(), variable.GetVariableValue());
        EXPECT_EQ(std::string(variable.GetVariableName()), text);
        EXPECT_EQ(variable.GetVariableValue(), value);
        EXPECT_EQ(variable.GetFloat(), 2.5f);
        // A variable turned into a string of its own name frees its value (the leak check at
        // exit would see it otherwise) and keeps the text.
        variable.SetupString(variable.GetVariableName());
        EXPECT_EQ(std::string(variable.GetString()), text);
        EXPECT_EQ(variable.GetVariableValue(), nullptr);
    }
}

TEST(VNodeText, ChangingTypeLeavesNoTextOrCrcBehind) {
    VNode node;
    node.SetupString(Text(50).c_str());
    node.SetupInteger(7);
    EXPECT_EQ(node.GetStringCrc(), 0u);
    EXPECT_EQ(node.GetInteger(), 7);
    node.SetupString("Short");
    EXPECT_EQ(node.GetStringCrc(), CalcLowerCRC("short", 0));
    node.SetupFloat(1.0f);
    EXPECT_EQ(node.GetVariableCrc(), 0u);
    node.Clear();
    EXPECT_EQ(node.GetNodeType(), VNode::VT_NONE);
    EXPECT_EQ(node.GetStringCrc(), 0u);
}

TEST(VNodeText, CopiesOwnTheirText) {
    for (size_t length : {size_t(3), size_t(23), size_t(24), size_t(80)}) {
        const std::string text = Text(length);
        VNode* original = new VNode;
        ASSERT_NE(original, nullptr);
        original->SetupString(text.c_str());
        VNode* copy = new VNode(*original);
        ASSERT_NE(copy, nullptr);
        // The original goes first, so a copy that merely shared its text would now read freed
        // memory.
        delete original;
        EXPECT_EQ(std::string(copy->GetString()), text);
        EXPECT_EQ(copy->GetStringCrc(), CalcLowerCRC(text.c_str(), 0));
        delete copy;
    }
}

} // namespace
