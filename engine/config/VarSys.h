// The variable system: a global tree of named, typed variables and commands under dotted paths
// ("console.log", "view.set.cockpit"). Each path component is a scope; a scope may carry a handler
// that is called with an item's id when the item is triggered. A second tree of the same kind holds
// the localised texts read from "localize.cfg".
//
// Path components are matched by the CRC of their lower-cased text, so in any letter case. An
// item's id is the CRC of its whole lower-cased path: the value its scope's handler receives.
#pragma once

#include "engine/config/String.h"
#include "engine/core/KedoNode.h"

class FScope;

class VarSys {
public:
    // Item flags. Other bits are carried and not interpreted here.
    static constexpr unsigned int kCallBack = 1; // triggering calls the scope's handler
    static constexpr unsigned int kHidden = 2;   // left out of console listings

    // Type codes, as GetType gives them.
    enum Type : int { kNone = 0, kString = 1, kInteger = 2, kFloat = 3, kBinary = 4, kCmd = 5, kScope = 6 };

    using Handler = void (*)(unsigned int id);

    class VarScope;

    class VarItem : public KedoNode<VarItem> {
    public:
        KEDO_TYPE(VarItem, KedoNode<VarItem>)

        VarItem(const char* name, unsigned int id, unsigned int flags);
        VarItem(const VarItem& source) = default;
        KedoUnknown* CreateClone(bool side) override;

        virtual int GetType() const { return kNone; }

        unsigned int GetFlags() const { return mFlags; }
        void SetFlags(unsigned int flags) { mFlags = flags; }
        unsigned int GetId() const { return mId; }
        // The scope the item is attached to, or null.
        VarScope* GetScope() const;

        // With flag kCallBack set and a handler on the item's scope, calls it with the item's id.
        // The handler may delete the item.
        void TriggerCallBack();

    protected:
        unsigned int mFlags;
        unsigned int mId;
    };

    class VarItemString : public VarItem {
    public:
        KEDO_TYPE(VarItemString, VarItem)
        VarItemString(const char* name, unsigned int id, unsigned int flags, const char* value);
        VarItemString(const VarItemString& source) = default;
        KedoUnknown* CreateClone(bool side) override;
        int GetType() const override { return kString; }

        const String& GetString() const { return mValue; }
        // Stores the text and triggers.
        void SetString(const char* value);

    private:
        String mValue;
    };

    class VarItemInteger : public VarItem {
    public:
        KEDO_TYPE(VarItemInteger, VarItem)
        VarItemInteger(const char* name, unsigned int id, unsigned int flags, int value);
        VarItemInteger(const VarItemInteger& source) = default;
        KedoUnknown* CreateClone(bool side) override;
        int GetType() const override { return kInteger; }

        int GetInteger() const { return mValue; }
        int GetMinimum() const { return mMinimum; }
        int GetMaximum() const { return mMaximum; }
        void SetLimits(int minimum, int maximum) { mMinimum = minimum, mMaximum = maximum; }
        // Stores the value clamped to the limits and triggers.
        void SetInteger(int value);

    private:
        int mValue;
        int mMinimum = -2147483647 - 1;
        int mMaximum = 2147483647;
    };

    class VarItemFloat : public VarItem {
    public:
        KEDO_TYPE(VarItemFloat, VarItem)
        VarItemFloat(const char* name, unsigned int id, unsigned int flags, float value);
        VarItemFloat(const VarItemFloat& source) = default;
        KedoUnknown* CreateClone(bool side) override;
        int GetType() const override { return kFloat; }

        float GetFloat() const { return mValue; }
        float GetMinimum() const { return mMinimum; }
        float GetMaximum() const { return mMaximum; }
        void SetLimits(float minimum, float maximum) { mMinimum = minimum, mMaximum = maximum; }
        // Stores the value clamped to the limits and triggers.
        void SetFloat(float value);

    private:
        float mValue;
        float mMinimum = -3.40282347e38f;
        float mMaximum = 3.40282347e38f;
    };

    class VarItemBinary : public VarItem {
    public:
        KEDO_TYPE(VarItemBinary, VarItem)
        VarItemBinary(const char* name, unsigned int id, unsigned int flags);
        VarItemBinary(const VarItemBinary& source);
        VarItemBinary& operator=(const VarItemBinary&) = delete;
        ~VarItemBinary() override;
        KedoUnknown* CreateClone(bool side) override;
        int GetType() const override { return kBinary; }

        unsigned int GetCapacity() const { return mCapacity; }
        unsigned int GetSize() const { return mSize; }
        const unsigned char* GetData() const { return mData; }
        // Copies the bytes (growing the buffer when they do not fit) and triggers. When a larger
        // buffer cannot be had the value is left empty.
        void SetBinary(unsigned int size, const unsigned char* data);

    private:
        unsigned int mCapacity = 0;
        unsigned int mSize = 0;
        unsigned char* mData = nullptr;
    };

    class VarItemCmd : public VarItem {
    public:
        KEDO_TYPE(VarItemCmd, VarItem)
        using VarItem::VarItem;
        VarItemCmd(const VarItemCmd& source) = default;
        KedoUnknown* CreateClone(bool side) override;
        int GetType() const override { return kCmd; }
    };

    class VarScope : public VarItem {
    public:
        KEDO_TYPE(VarScope, VarItem)
        using VarItem::VarItem;
        VarScope(const VarScope& source) = default;
        KedoUnknown* CreateClone(bool side) override;
        int GetType() const override { return kScope; }

        Handler GetHandler() const { return mHandler; }
        void SetHandler(Handler handler) { mHandler = handler; }
        // The first child, in creation order, whose name CRC is `nameCrc`.
        VarItem* FindItem(unsigned int nameCrc) const;

    private:
        Handler mHandler = nullptr;
    };

    // Roots of the variable tree and of the localised texts: scopes with an empty name.
    static VarScope* gScope;
    static VarScope* gLocalizedStrings;
    // What a missing localised text gives: the 8 units "<<NULL>>", not terminated.
    static const char16_t mNULLString[8];
    static bool sysInit;
    static unsigned int sTreeVersion;

    // Makes both roots and loads "localize.cfg" when the disc has it. Does nothing when running.
    static void Init();
    // Destroys both trees (items held elsewhere survive, detached).
    static void Done();

    // Make the item at the path, creating the scopes on the way. The value is stored as given, not
    // clamped. The item takes its scope's flags ORed with `flags` (and kCallBack for a command).
    // When the path already names an item of the same kind, that item is returned unchanged; when
    // it names another kind, or a component on the way is not a scope, the result is null (with a
    // message), so callers check it.
    static VarItemInteger* CreateInteger(const char* path, int value, unsigned int flags, int minimum,
                                         int maximum);
    static VarItemFloat* CreateFloat(const char* path, float value, unsigned int flags, float minimum,
                                     float maximum);
    static VarItemString* CreateString(const char* path, const char* value, unsigned int flags);
    static VarItemCmd* CreateCmd(const char* path, unsigned int flags);

    // Sets the handler of the scope at the path (made with the scopes on the way when missing, its
    // id the path's CRC) and ORs `flags` into its flags. Nothing happens when the path names an item
    // that is not a scope.
    static void RegisterHandler(const char* path, Handler handler, unsigned int flags);

    // The item at the path in the variable tree, or in the localised texts; null when missing.
    static VarItem* FindVarItem(const char* path, bool localised = false);
    // Moves on whenever the variable tree may have gained or lost an item (a make, a delete, a
    // handler's scope, start and shut-down). An item found by path stays the one that path names
    // while the count stands, so a caller that reads a variable often may keep the pointer and
    // look it up again only when the count has moved.
    static unsigned int GetTreeVersion() { return sTreeVersion; }
    // Detaches the item at the path (destroying it and everything under it unless held elsewhere);
    // false when not found.
    static bool DeleteItem(const char* path);

    // The localised text of `key` (not terminated) and its length in units: true when found;
    // otherwise mNULLString and 8.
    static bool GetLocalizedString(const char* key, const char16_t*& text, unsigned int& length);

    // The "localize.cfg" handler of ProcessConfig, and the loader of one scope of it into `target`.
    static void LoadLocalizationFile(FScope* scope);
    static void LoadLocalizationScope(FScope* scope, VarScope* target);

private:
    // What CreatePath found: the scope to create in and the leaf name, or the item already there.
    struct PathResult {
        VarScope* scope = nullptr;
        const char* leaf = nullptr;
        VarItem* existing = nullptr;
        unsigned int id = 0;
    };
    static bool CreatePath(const char* path, PathResult& result);
    static VarItem* Walk(VarScope* root, const char* path);
    template <class T, class... Args>
    static T* CreateItem(const char* path, unsigned int flags, bool& made, Args... args);
};
