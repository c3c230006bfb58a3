/*
 * Reads one sound key into an entry and makes sound objects from it. The constructor works in
 * layers: the parent's values first, then the key's own line, then the two override companions.
 * Instance picks the kind of object from the result, testing for a sound before it looks at the
 * point count.
 */
#include "game/objects/sounds/SoundClass.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/sounds/EmptySoundObject.h"
#include "game/objects/sounds/PositionedSoundObject.h"
#include "game/objects/sounds/RegularSoundObject.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundEngine.h"

#include <cstdio>

KEDO_TYPE_DEFINE(SoundClass);

SoundClass::SoundClass(const char* name, SoundClass* parent, const char* key, const KedoFile& file)
    : KedoVisUnknown(name) {
    if (parent) {
        mSound = parent->mSound;
        // The shared sound needs a reference for this entry too, as each entry's destructor
        // releases one.
        if (mSound) mSound->AddRef();
        mPointCount = parent->mPointCount;
        mValue = parent->mValue;
        mPointNameCount = parent->mPointNameCount;
        for (int i = 0; i < kMaxPoints; ++i) mPointNames[i] = parent->mPointNames[i];
    }
    char sound[kSoundNameSize] = "";
    float value = 0.0f;
    char points[kMaxPoints][kPointNameSize] = {};
    // The number of fields read decides all that follows. For "engine" 2.5 "a" "b" it is 4, which
    // gives a point count of 3 and 2 names. The widths 127 and 63 leave room for the terminator in
    // buffers of 128 and 64, so they must change along with the size constants.
    const int read = file.ReadSectionToken(
        "[Physics]", key, " = \"%127[^\"]\" %f \"%63[^\"]\" \"%63[^\"]\" \"%63[^\"]\" \"%63[^\"]\"", sound,
        &value, points[0], points[1], points[2], points[3]);
    if (read >= 1) {
        if (mSound) mSound->Release();
        mSound = SoundEngine::GetSound(sound, false, true);
        mPointCount = read - 1;
        mValue = read >= 2 ? value : 0.0f;
        mPointNameCount = read >= 2 ? read - 2 : 0;
        // Slots past the names read are set to 0, so a line with fewer names than the parent's
        // leaves none of the parent's behind.
        for (int i = 0; i < kMaxPoints; ++i)
            mPointNames[i] = i < mPointNameCount ? CalcStrCRC(points[i], 0) : 0;
    }
    char companion[96];
    std::snprintf(companion, sizeof companion, "%sRangeOverride", key);
    file.ReadSectionToken("[Physics]", companion, " = %f", &mRangeOverride);
    std::snprintf(companion, sizeof companion, "%sVolumeOverride", key);
    file.ReadSectionToken("[Physics]", companion, " = %f", &mVolumeOverride);
}

SoundClass::~SoundClass() {
    if (mSound) mSound->Release();
}

SoundObject* SoundClass::Instance(const GameObjectClass& cls, KedoObject* owner) {
    SoundObject* object;
    if (!mSound)
        object = new EmptySoundObject(this);
    else if (mPointCount > 0)
        object = new PositionedSoundObject(this, cls);
    else
        object = new RegularSoundObject(this, owner);
    object->SetNameCRC(GetNameCRC());
    return object;
}
