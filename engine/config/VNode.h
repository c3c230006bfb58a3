// Typed value of the configuration language: what function arguments and variables hold.
//
// A node is empty, an atomic value (integer, float, string), a named variable owning its value
// node, or a pointer to another node (normally a variable) that it does not own. Reading a value
// follows variables and pointers down to the atomic node.
#pragma once

#include <cstddef>
#include <cstdint>

class VNode {
public:
    enum VNodeType : int32_t {
        VT_NONE = 0,
        VT_INTEGER = 1,
        VT_FPOINT = 2,
        VT_STRING = 3,
        VT_VARIABLE = 4,
        VT_POINTER = 5,
    };
    enum VNodeAtomicType : int32_t {
        AT_NONE = 0,
        AT_INTEGER = 1,
        AT_FPOINT = 2,
        AT_STRING = 3,
    };

    // Links followed when reading through variables and pointers. Pointers can form a cycle
    // (x = &x; after x exists), so the walk gives up after this many and reports the node reached.
    static constexpr int kMaxFollow = 64;
    static constexpr unsigned int kStringFormBytes = 256;

    // Storage from the engine's pool of the node's size; null (and no node) when it is out.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    VNode() = default;
    // An atomic copy by the other's atomic type: a copy of a variable or pointer is a plain value.
    VNode(const VNode& other);
    VNode& operator=(const VNode&) = delete;
    ~VNode();

    void SetupInteger(int value);
    void SetupFloat(float value);
    // Keeps a private copy of the text.
    void SetupString(const char* text);
    // The same for text that need not be terminated: up to `length` bytes, ending early at a zero
    // byte.
    void SetupString(const char* text, std::size_t length);
    // Keeps a private copy of the name and takes ownership of `value` (which may be null).
    void SetupVariable(const char* name, VNode* value);
    // `target` is not owned.
    void SetupPointer(VNode* target);
    // Frees what the node owns; the node becomes empty.
    void Clear();

    // The value of the atomic node reached through variables and pointers when its type is the
    // one asked for; otherwise a message and 0, 0.0 or null.
    int GetInteger() const;
    float GetFloat() const;
    const char* GetString() const;
    unsigned int GetStringCrc() const { return crcPending ? MakeStringCrc() : crc; }
    unsigned int GetVariableCrc() const { return crcPending ? MakeStringCrc() : crc; }

    VNodeType GetNodeType() const { return VNodeType(nodeType); }
    VNodeAtomicType GetAtomicType() const { return VNodeAtomicType(atomicType); }
    // Variable only: its name and its value node (null otherwise).
    const char* GetVariableName() const { return nodeType == VT_VARIABLE ? Text() : nullptr; }
    VNode* GetVariableValue() const { return nodeType == VT_VARIABLE ? VariableValue() : nullptr; }
    // Pointer only: the target (null otherwise).
    VNode* GetPointerTarget() const { return nodeType == VT_POINTER ? Target() : nullptr; }

    // The value as text in a static buffer that the next call overwrites.
    const char* StringForm() const;

    // "none", "integer", "floating point", "string"; "unknown" for any other value.
    static const char* GetAtomicString(int atomicType);

private:
    // Texts (strings, variable names) of fewer bytes than these are kept inside the node: nearly
    // every name and string of a configuration file is that short, and a heap block of its own for
    // each, made and freed again with every tree, cost more than reading the text.
    static constexpr std::size_t kInlineStringBytes = 24;
    static constexpr std::size_t kInlineNameBytes = 16;
    // Where a variable keeps its value node: after the space of its name.
    static constexpr std::size_t kVariableValueAt = kInlineNameBytes;

    // The first node that is neither a variable nor a pointer, or the last node reached when the
    // walk gives up or meets a variable without a value.
    const VNode* Resolve() const;

    // The text of a string or the name of a variable.
    const char* Text() const;
    // Gives the node `length` bytes of `text` as its text, inside the node when shorter than
    // `inlineBytes`, and frees what it owned before (the text may be the node's own). The caller
    // sets the node's types and its CRC.
    void TakeText(const char* text, std::size_t length, std::size_t inlineBytes);
    // Frees the text and value of a string or variable node; the fields stay as they are.
    void FreeOwned();
    VNode* Target() const;
    VNode* VariableValue() const;
    void SetVariableValue(VNode* node);

    // A string's CRC, made when first asked for: most strings read are never looked up by it.
    unsigned int MakeStringCrc() const;

    // The types are kept a byte each so that a string's text has the room of the payload.
    uint8_t nodeType = VT_NONE;
    uint8_t atomicType = AT_NONE;
    // The payload holds the address of a heap text instead of the text.
    bool heapText = false;
    // A string whose CRC is not made yet.
    mutable bool crcPending = false;
    mutable uint32_t crc = 0;
    // By type: the integer or float; the pointer's target; the string's text or its address; the
    // variable's name or its address, and at kVariableValueAt its value node (owned). The bytes
    // hold a different type by the node's type, so fields are read and written with memcpy.
    alignas(8) unsigned char payload[kInlineStringBytes] = {};
};
