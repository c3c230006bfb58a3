// A movie on a screen: the console's player opened on entering and closed on leaving, drawn
// centred on the object's position.
#pragma once

#include "game/shell/widgets/IFObject.h"

class Movie;

class IFMovie : public IFObject {
public:
    static constexpr int kFileChars = 64;

    IFMovie() : IFObject(kMovie) {}
    // Gives the player back: the last movie object that owns one shuts the player system down.
    ~IFMovie() override;

    // Makes the object's player, once (the first player made sets the player system up), and
    // keeps the file (at most 63 characters) and loop mode. The flag is not used.
    void Init(const char* file, int loop, bool flag);
    // Opens and plays the movie; a width or height still -1 becomes the movie's. Visibility and
    // position are not restored.
    void Enter() override;
    void Exit() override;
    void Render() override;
    float GetAlpha() const override { return mColor.a; }
    KedoColorValue GetColor() const override { return mColor; }
    void SetAlpha(float alpha) override { mColor.a = alpha; }
    void SetColor(const KedoColorValue& colour) override { mColor = colour; }

    KedoColorValue mColor{1.0f, 1.0f, 1.0f, 1.0f};
    Movie* mPlayer = nullptr;
    char mFile[kFileChars] = "";
    int mLoop = 0;

    // Movie objects that own a player.
    static inline int sMovieCounter = 0;
    // Makes the players; tests put in their own.
    static inline Movie* (*sMakePlayer)() = nullptr;
};
