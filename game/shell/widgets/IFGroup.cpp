/*
 * Holds a list of owned child objects and forwards calls down it, so that nested groups form a
 * tree. A call on the outer group reaches the leaves through the children's virtual methods. Both
 * searches end in the free function IFFindObject, which calls back into a nested group's
 * FindObject.
 */
#include "game/shell/widgets/IFGroup.h"

#include <algorithm>

#include "engine/core/KedoCRC.h"

IFObject* IFFindObject(const std::vector<IFObject*>& objects, unsigned int crc, unsigned short mask,
                       bool exact) {
    for (IFObject* object : objects) {
        const unsigned short type = object->GetType();
        // The object is tested before its children, so a matching group wins over its contents. A
        // type of 0x101 fits mask 1 when not exact and fails it when exact.
        if (object->GetCRC() == crc && (exact ? type == mask : (type & mask) != 0)) return object;
        // The cast relies on the kGroup bit being set only in objects that really are an IFGroup.
        if (type & IFObject::kGroup) {
            if (IFObject* found = static_cast<const IFGroup*>(object)->FindObject(crc, mask, exact))
                return found;
        }
    }
    return nullptr;
}

IFGroup::~IFGroup() {
    for (IFObject* child : mChildren) delete child;
}

void IFGroup::Done() {
    for (IFObject* child : mChildren) delete child;
    mChildren.clear();
}

void IFGroup::Enter() {
    for (IFObject* child : mChildren) child->Enter();
}

void IFGroup::Exit() {
    for (IFObject* child : mChildren) child->Exit();
}

void IFGroup::Update(float step, float time) {
    IFObject::Update(step, time);
    // A child's update must not add to or remove from this list, since that would invalidate the
    // loop's iterators.
    for (IFObject* child : mChildren) child->Update(step, time);
}

void IFGroup::Render() {
    for (IFObject* child : mChildren)
        if (child->mVisible) child->Render();
}

void IFGroup::SetAlpha(float alpha) {
    mColor.a = alpha;
    for (IFObject* child : mChildren) child->SetAlpha(alpha);
}

void IFGroup::SetColor(const KedoColorValue& colour) {
    mColor = colour;
    for (IFObject* child : mChildren) child->SetColor(colour);
}

void IFGroup::Scale(float sx, float sy) {
    for (IFObject* child : mChildren) child->Scale(sx, sy);
}

void IFGroup::Translate(float dx, float dy) {
    for (IFObject* child : mChildren) child->Translate(dx, dy);
}

IFObject* IFGroup::FindObject(const char* name, unsigned short mask, bool exact) const {
    return IFFindObject(mChildren, CalcStrCRC(name ? name : "", 0), mask, exact);
}

IFObject* IFGroup::FindObject(unsigned int crc, unsigned short mask, bool exact) const {
    return IFFindObject(mChildren, crc, mask, exact);
}

bool IFGroup::Remove(IFObject* child) {
    // Only the first match is unlinked; the caller then owns the child.
    auto it = std::find(mChildren.begin(), mChildren.end(), child);
    if (it == mChildren.end()) return false;
    mChildren.erase(it);
    return true;
}
