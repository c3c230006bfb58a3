/*
 * Sets up a widget's name and rectangle and runs the effects it owns, deleting each one when its
 * Step returns false.
 */
#include "game/shell/IFObject.h"

#include <cstdio>

#include "engine/core/KedoCRC.h"
#include "game/shell/IFEffect.h"

IFObject::~IFObject() = default;

void IFObject::Init(const char* widgetName, bool isVisible, float px, float py, float w, float h) {
    std::snprintf(name, sizeof name, "%s", widgetName ? widgetName : "");
    // Taken from the stored name, so a longer name is known by the CRC of its first 31 characters.
    nameCrc = CalcStrCRC(name, 0);
    visible = isVisible;
    x = initX = px;
    y = initY = py;
    width = initWidth = w;
    height = initHeight = h;
}

void IFObject::AddEffect(IFEffect* effect, JIFScreen*) {
    if (effect) effects.emplace_back(effect);
}

void IFObject::Update(float dt, float t) {
    for (size_t i = 0; i < effects.size();) {
        // Erasing moves the next effect into slot i, so i advances only when the effect stays.
        if (effects[i]->Step(*this, dt, t))
            ++i;
        else
            effects.erase(effects.begin() + std::ptrdiff_t(i));
    }
}
