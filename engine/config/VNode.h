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
    unsigned int GetStringCrc() const { return crc; }
    unsigned int GetVariableCrc() const { return crc; }

    VNodeType GetNodeType() const { return nodeType; }
    VNodeAtomicType GetAtomicType() const { return atomicType; }
    // Variable only: its name and its value node (null otherwise).
    const char* GetVariableName() const { return nodeType == VT_VARIABLE ? value.text : nullptr; }
    VNode* GetVariableValue() const { return nodeType == VT_VARIABLE ? variableValue : nullptr; }
    // Pointer only: the target (null otherwise).
    VNode* GetPointerTarget() const { return nodeType == VT_POINTER ? value.target : nullptr; }

    // The value as text in a static buffer that the next call overwrites.
    const char* StringForm() const;

    // "none", "integer", "floating point", "string"; "unknown" for any other value.
    static const char* GetAtomicString(int atomicType);

private:
    // The first node that is neither a variable nor a pointer, or the last node reached when the
    // walk gives up or meets a variable without a value.
    const VNode* Resolve() const;

    VNodeType nodeType = VT_NONE;
    VNodeAtomicType atomicType = AT_NONE;
    union {
        int32_t integer;
        float fpoint;
        char* text; // string and variable name, owned
        VNode* target;
    } value = {0};
    uint32_t crc = 0;
    VNode* variableValue = nullptr; // owned
};
