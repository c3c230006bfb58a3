/*
 * Makes beam classes from class files: each value is copied from the prototype first, and a
 * matching "[Physics]" key then overwrites it, so a key the file leaves out keeps the parent's
 * number.
 */
#include "game/weapons/explosions/BeamClass.h"

#include "engine/core/KedoFile.h"

KEDO_TYPE_DEFINE(BeamClass);

BeamClass gBeam("beam");

BeamClass::BeamClass(const char* name, const BeamClass& prototype, const KedoFile& file)
    : OrdnanceClass(name, prototype, file), mMaximumRange(prototype.mMaximumRange),
      mDamage(prototype.mDamage), mFriendScale(prototype.mFriendScale) {
    file.ReadSectionToken("[Physics]", "maximumRange", " = %f", &mMaximumRange);
    file.ReadSectionToken("[Physics]", "damageValue", " = %f", &mDamage);
    file.ReadSectionToken("[Physics]", "friendScale", " = %f", &mFriendScale);
}

GameObjectClass* BeamClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new BeamClass(name, *this, file);
}
