// The variable tree: items, path walking and creation.
#include "engine/config/VarSys.h"

#include "engine/config/FScope.h"
#include <cstring>
#include <string>

#include "engine/core/KedoAllocator.h"
#include "engine/core/KedoCRC.h"
#include "host/os/OS.h"

KEDO_TYPE_DEFINE(VarSys::VarItem);
KEDO_TYPE_DEFINE(VarSys::VarItemString);
KEDO_TYPE_DEFINE(VarSys::VarItemInteger);
KEDO_TYPE_DEFINE(VarSys::VarItemFloat);
KEDO_TYPE_DEFINE(VarSys::VarItemBinary);
KEDO_TYPE_DEFINE(VarSys::VarItemCmd);
KEDO_TYPE_DEFINE(VarSys::VarScope);

VarSys::VarScope* VarSys::gScope = nullptr;
VarSys::VarScope* VarSys::gLocalizedStrings = nullptr;
// The eight units fill the array and leave no room for a terminator, so GetLocalizedString hands
// out the length 8 with it.
const char16_t VarSys::mNULLString[8] = {u'<', u'<', u'N', u'U', u'L', u'L', u'>', u'>'};
bool VarSys::sysInit = false;
// Starts past zero so that a cache that starts at zero looks its item up at once.
unsigned int VarSys::sTreeVersion = 1;

// ---- Items ------------------------------------------------------------------------------------

VarSys::VarItem::VarItem(const char* name, unsigned int id, unsigned int flags) : mFlags(flags), mId(id) {
    SetName(name);
}

// Every kind copies itself as its own type, so a cloned tree keeps its values.
KedoUnknown* VarSys::VarItem::CreateClone(bool side) {
    return new (side) VarItem(*this);
}
KedoUnknown* VarSys::VarItemString::CreateClone(bool side) {
    return new (side) VarItemString(*this);
}
KedoUnknown* VarSys::VarItemInteger::CreateClone(bool side) {
    return new (side) VarItemInteger(*this);
}
KedoUnknown* VarSys::VarItemFloat::CreateClone(bool side) {
    return new (side) VarItemFloat(*this);
}
KedoUnknown* VarSys::VarItemBinary::CreateClone(bool side) {
    return new (side) VarItemBinary(*this);
}
KedoUnknown* VarSys::VarItemCmd::CreateClone(bool side) {
    return new (side) VarItemCmd(*this);
}
KedoUnknown* VarSys::VarScope::CreateClone(bool side) {
    return new (side) VarScope(*this);
}

VarSys::VarScope* VarSys::VarItem::GetScope() const {
    return KedoCast<VarScope>(GetParent());
}

// Only the scope directly above the item is asked for a handler, not those further up. The call
// comes last because the handler may delete the item, after which no member may be touched.
void VarSys::VarItem::TriggerCallBack() {
    if (!(mFlags & kCallBack)) return;
    VarScope* scope = GetScope();
    if (scope && scope->GetHandler()) scope->GetHandler()(mId);
}

VarSys::VarItemString::VarItemString(const char* name, unsigned int id, unsigned int flags, const char* value)
    : VarItem(name, id, flags), mValue(value) {}

void VarSys::VarItemString::SetString(const char* value) {
    mValue = String(value);
    TriggerCallBack();
}

VarSys::VarItemInteger::VarItemInteger(const char* name, unsigned int id, unsigned int flags, int value)
    : VarItem(name, id, flags), mValue(value) {}

void VarSys::VarItemInteger::SetInteger(int value) {
    // With limits 0 and 10, -3 is stored as 0 and 12 as 10. The trigger runs even when the stored
    // value did not change.
    mValue = value < mMinimum ? mMinimum : value > mMaximum ? mMaximum : value;
    TriggerCallBack();
}

VarSys::VarItemFloat::VarItemFloat(const char* name, unsigned int id, unsigned int flags, float value)
    : VarItem(name, id, flags), mValue(value) {}

void VarSys::VarItemFloat::SetFloat(float value) {
    mValue = value < mMinimum ? mMinimum : value > mMaximum ? mMaximum : value;
    TriggerCallBack();
}

VarSys::VarItemBinary::VarItemBinary(const char* name, unsigned int id, unsigned int flags)
    : VarItem(name, id, flags) {}

// Each copy gets a buffer of its own, since the destructor frees it. The buffer is cut to the
// bytes in use, so spare capacity of the source is not carried over. If memory runs out the copy
// is left empty, with size and capacity 0.
VarSys::VarItemBinary::VarItemBinary(const VarItemBinary& source) : VarItem(source) {
    if (!source.mSize) return;
    mData = static_cast<unsigned char*>(KedoMalloc(source.mSize));
    if (!mData) return;
    std::memcpy(mData, source.mData, source.mSize);
    mCapacity = mSize = source.mSize;
}

VarSys::VarItemBinary::~VarItemBinary() {
    KedoFree(mData);
}

void VarSys::VarItemBinary::SetBinary(unsigned int size, const unsigned char* data) {
    // The old bytes are not needed, so their buffer goes before the new one is requested; `data`
    // must therefore not point into it. After a failure the capacity is 0, which makes the next
    // non-empty value allocate again.
    if (size > mCapacity) {
        KedoFree(mData);
        mData = static_cast<unsigned char*>(KedoMalloc(size));
        mCapacity = mData ? size : 0;
    }
    // A value that fits keeps the buffer: 100 bytes followed by 10 leave capacity 100 and size 10.
    mSize = mData ? size : 0;
    if (mSize) std::memcpy(mData, data, mSize);
    TriggerCallBack();
}

VarSys::VarItem* VarSys::VarScope::FindItem(unsigned int nameCrc) const {
    for (VarItem* item = GetChild(); item; item = item->GetSibling())
        if (item->GetNameCRC() == nameCrc) return item;
    return nullptr;
}

// ---- Paths ------------------------------------------------------------------------------------

namespace {

// The first child of `node` named by `crc`. Only scopes have children, but a walk that went on
// past an item that is not one asks here too and finds nothing.
VarSys::VarItem* FindChild(const VarSys::VarItem* node, unsigned int crc) {
    for (VarSys::VarItem* item = node->GetChild(); item; item = item->GetSibling())
        if (item->GetNameCRC() == crc) return item;
    return nullptr;
}

// One component of a dotted path: [begin, end) and its lower-case CRC; `last` when no dot follows.
struct Component {
    const char* begin;
    const char* end;
    unsigned int crc;
    bool last;
};

// For "console.log" this gives "console" with `last` false; called again one past the dot it gives
// "log" with `last` true. A path ending in a dot yields an empty last component.
Component Next(const char* begin) {
    const char* end = begin;
    while (*end && *end != '.') ++end;
    return {begin, end, CalcLowerCRC(begin, unsigned(end - begin), 0), *end == 0};
}

int Length(const Component& c) {
    return int(c.end - c.begin);
}

} // namespace

// The path is read in place, a component at a time: no copy is needed since every component is
// hashed by its range.
VarSys::VarItem* VarSys::Walk(VarScope* root, const char* path) {
    // An empty path does not give the root: it is looked up as a child with an empty name.
    if (!root || !path) return nullptr;
    VarItem* node = root;
    for (const char* p = path;;) {
        Component c = Next(p);
        VarItem* item = FindChild(node, c.crc);
        if (c.last || !item) return item;
        if (item->GetType() != kScope)
            host::os::Report("Unable to find '%s' since '%.*s' is not a scope\n", path, Length(c), c.begin);
        node = item;
        p = c.end + 1;
    }
}

// Walks all components but the last, making missing scopes, and describes where the last one
// belongs. True does not mean the place is free: callers must look at `existing`. `leaf` points
// into `path`, so the result is usable only while that text lives.
bool VarSys::CreatePath(const char* path, PathResult& result) {
    // Moves before anything is known to change, so a failed call costs cached pointers a new
    // lookup, but no change made here goes uncounted.
    ++sTreeVersion;
    result = PathResult{};
    if (!gScope || !path) return false;
    VarScope* scope = gScope;
    const char* p = path;
    for (Component c = Next(p); !c.last; c = Next(p)) {
        VarItem* item = FindChild(scope, c.crc);
        if (!item) {
            // Names are recorded for messages and listings, so the component gets its own text.
            std::string name(c.begin, c.end);
            VarScope* made = new (false) VarScope(name.c_str(), 0, 0);
            if (!made) return false;
            // The tree's reference has to exist before the creator's own is released, or the scope
            // would be destroyed here.
            made->Attach(scope);
            made->Release();
            item = made;
        } else if (item->GetType() != kScope) {
            host::os::Report("Unable to create '%s' since '%.*s' is not a scope\n", path, Length(c), c.begin);
            // No scope has been made by this call yet: a new one has no children, so everything
            // after it would be new as well. The tree is left as it was.
            return false;
        }
        scope = static_cast<VarScope*>(item);
        p = c.end + 1;
    }
    result.scope = scope;
    result.leaf = p;
    // The id hashes the whole path, while the lookup in the scope hashes the leaf alone.
    result.id = CalcLowerCRC(path, 0);
    result.existing = FindChild(scope, CalcLowerCRC(p, 0));
    if (result.existing)
        host::os::Report("Unable to create '%s' since item '%s' already exists\n", path, result.leaf);
    return true;
}

template <class T, class... Args>
T* VarSys::CreateItem(const char* path, unsigned int flags, bool& made, Args... args) {
    // Set before the first return, since CreateInteger and CreateFloat read it whatever the
    // outcome.
    made = false;
    PathResult at;
    if (!CreatePath(path, at)) return nullptr;
    // Callers use the result at once: an item of the kind asked for serves as it is, anything else
    // is null for them to check.
    if (at.existing) return KedoCast<T>(at.existing);
    T* item = new (false) T(at.leaf, at.id, at.scope->GetFlags() | flags, args...);
    if (!item) return nullptr;
    item->Attach(at.scope);
    item->Release();
    made = true;
    return item;
}

VarSys::VarItemInteger* VarSys::CreateInteger(const char* path, int value, unsigned int flags, int minimum,
                                              int maximum) {
    bool made;
    VarItemInteger* item = CreateItem<VarItemInteger>(path, flags, made, value);
    // An item that was already there keeps its own limits; `made` also implies that `item` is not
    // null.
    if (made) item->SetLimits(minimum, maximum);
    return item;
}

VarSys::VarItemFloat* VarSys::CreateFloat(const char* path, float value, unsigned int flags, float minimum,
                                          float maximum) {
    bool made;
    VarItemFloat* item = CreateItem<VarItemFloat>(path, flags, made, value);
    if (made) item->SetLimits(minimum, maximum);
    return item;
}

VarSys::VarItemString* VarSys::CreateString(const char* path, const char* value, unsigned int flags) {
    bool made;
    return CreateItem<VarItemString>(path, flags, made, value);
}

VarSys::VarItemCmd* VarSys::CreateCmd(const char* path, unsigned int flags) {
    bool made;
    // Without kCallBack a trigger on the command would return before it reached the scope's
    // handler.
    return CreateItem<VarItemCmd>(path, flags | kCallBack, made);
}

void VarSys::RegisterHandler(const char* path, Handler handler, unsigned int flags) {
    // Looked up first, because CreatePath would report an existing scope as an error and move the
    // tree version.
    VarItem* item = Walk(gScope, path);
    if (!item) {
        PathResult at;
        if (!CreatePath(path, at) || at.existing) return;
        // A handler's scope takes only the flags given, not its parent's.
        VarScope* made = new (false) VarScope(at.leaf, at.id, 0);
        if (!made) return;
        made->Attach(at.scope);
        made->Release();
        item = made;
    } else if (item->GetType() != kScope) {
        host::os::Report("Attempt to register handler with an item that wasn't a scope\n");
        return;
    }
    VarScope* scope = static_cast<VarScope*>(item);
    scope->SetHandler(handler);
    // Items already in the scope keep their flags, since they took the scope's only when they were
    // made.
    scope->SetFlags(scope->GetFlags() | flags);
}

VarSys::VarItem* VarSys::FindVarItem(const char* path, bool localised) {
    return Walk(localised ? gLocalizedStrings : gScope, path);
}

bool VarSys::DeleteItem(const char* path) {
    ++sTreeVersion;
    VarItem* item = Walk(gScope, path);
    if (!item) return false;
    item->Detach();
    return true;
}

bool VarSys::GetLocalizedString(const char* key, const char16_t*& text, unsigned int& length) {
    if (VarItemBinary* item = KedoCast<VarItemBinary>(Walk(gLocalizedStrings, key))) {
        // The first two units of a stored text are not part of it.
        unsigned int units = item->GetSize() / 2;
        // A stored text of 10 bytes has 5 units and gives the 3 from the third on. The pointer
        // leads into the item's buffer, so it holds only until that item is changed or destroyed.
        if (units >= 2) {
            text = reinterpret_cast<const char16_t*>(item->GetData()) + 2;
            length = units - 2;
        } else {
            text = mNULLString;
            length = 0;
        }
        return true;
    }
    text = mNULLString;
    length = 8;
    return false;
}

void VarSys::Init() {
    if (sysInit) return;
    ++sTreeVersion;
    // The roots must exist before the file is read, since LoadLocalizationFile adds its texts
    // under gLocalizedStrings and does nothing while that is null.
    gScope = new (false) VarScope("", 0, 0);
    gLocalizedStrings = new (false) VarScope("", 0, 0);
    ProcessConfig("localize.cfg", LoadLocalizationFile, false);
    sysInit = true;
}

void VarSys::Done() {
    ++sTreeVersion;
    if (gScope) gScope->Release();
    if (gLocalizedStrings) gLocalizedStrings->Release();
    // With the roots null, later lookups give null instead of reaching a released tree, and Init
    // can build new ones.
    gScope = gLocalizedStrings = nullptr;
    sysInit = false;
}
