// The base of every interface object of the shell's screens: a named rectangle of the 640 x 480
// screen (origin top left, y down) with a visible flag, a colour reached through the virtual
// operations, and the list of effects running on it.
#pragma once

#include "engine/render/KedoRenderItem.h"

class IFEffect;
class JIFScreen;
class KedoCamera;

// One running effect on one object. Records are made by AddEffect and freed once their end has
// been reported (or by RemoveEffect, or with the object); the effect itself is shared and never
// freed by them.
struct IFEffectRecord {
    IFEffect* mEffect = nullptr;
    bool mActive = true;
    JIFScreen* mListener = nullptr;
    IFEffectRecord* mNext = nullptr;
};

class IFObject {
public:
    // The kind bits of mType, which screens search by.
    enum : unsigned short {
        kGroup = 1,
        kText = 2,
        kImage = 4,
        kMesh = 8,
        kMovie = 16,
        kButton = 0x100,
        kSubScreen = 0x200,
        kGlowBox = 0x400,
    };
    static constexpr int kNameChars = 32;

    explicit IFObject(unsigned short type = 0) : mType(type) {}
    IFObject(const IFObject&) = delete;
    IFObject& operator=(const IFObject&) = delete;
    // Frees the effect records (not the effects).
    virtual ~IFObject();

    // Restores the visible flag and the position from their initial copies (not the size).
    virtual void Enter();
    virtual void Exit() {}
    // Runs the effect records; every kind calls it from its own update.
    virtual void Update(float step, float time);
    virtual void Render() = 0;
    virtual float GetAlpha() const = 0;
    virtual KedoColorValue GetColor() const = 0;
    virtual void SetAlpha(float alpha) = 0;
    virtual void SetColor(const KedoColorValue& colour) = 0;
    // The size becomes the initial size times the factors.
    virtual void Scale(float sx, float sy);
    // The position becomes the initial position moved by the offsets.
    virtual void Translate(float dx, float dy);

    // Names the object (at most 31 characters kept) and sets the current and initial visible flag,
    // position and size. A width or height of -1 asks images, texts and movies to take it from
    // their content.
    void Init(const char* name, bool visible, float x, float y, float w, float h);
    unsigned int GetCRC() const { return mCRC; }
    unsigned short GetType() const { return mType; }
    const char* GetName() const { return mName; }

    // Appends an active record of the effect, whose end the listener (or nobody, when null) hears
    // of; the same effect may run several times at once.
    IFEffectRecord* AddEffect(IFEffect* effect, JIFScreen* listener);
    // Unlinks and frees the first record of the effect without telling its listener.
    void RemoveEffect(IFEffect* effect);
    // The records, first added first.
    const IFEffectRecord* GetEffects() const { return mEffects; }

    // The camera the objects draw through; whoever draws a screen of them sets it.
    static inline KedoCamera* sRenderCamera = nullptr;

    unsigned short mType;
    char mName[kNameChars] = "";
    bool mVisible = false;
    float mX = 0.0f, mY = 0.0f, mW = 0.0f, mH = 0.0f;
    bool mInitVisible = false;
    float mInitX = 0.0f, mInitY = 0.0f, mInitW = 0.0f, mInitH = 0.0f;
    IFEffectRecord* mEffects = nullptr;
    unsigned int mCRC = 0;
};

// A colour channel as the 2D drawing service and the fonts take it: the integer part of 255 times
// the channel (clamped to the byte's range).
unsigned char IFColorByte(float channel);
KedoColor IFColorBytes(const KedoColorValue& colour);

// Records the visual world's camera name (0 without one) as an unchecked sync value, as every text
// and mesh does before it is drawn through that camera.
void IFRecordCameraSync();
