// One shot of a described cut-scene: what the camera stands at or moves along, and what it looks
// at. Texts name game objects (by name CRC) or designer paths (case-blind), by kind.
#pragma once

class CinematicShotDesc {
public:
    static constexpr int kTextChars = 32;
    enum Kind : int { kObject = 0, kPath = 1, kTurning = 2 };

    int positionKind = kObject;
    // kObject, kPath, or kTurning: no focus, the camera turns with the position path's points.
    int focusKind = kObject;
    char position[kTextChars] = {};
    // With an object position, the camera's path around that object.
    char positionOffsetPath[kTextChars] = {};
    char focus[kTextChars] = {};
    // With an object focus, the look-at point's path around that object.
    char focusOffsetPath[kTextChars] = {};
};
