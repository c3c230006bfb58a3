// The flight values of a flyer, each named after its "[Physics]" class key: speed bands and turn
// rates in a ground set (scaled by the fly ratio near the ground) and a flight set, the climb
// speeds, the landing and take-off heights and the pitch response. The class reads them; every
// flyer keeps a copy that scripts may change.
#pragma once

// Every value with its prototype default, in the order a flyer keeps them. The defaults marked
// "derived" are replaced, when a class file is read, by values taken from the hover tuning.
// clang-format off
#define KEDO_FLYER_TUNING(X) \
    X(landAltitude, 2.0f) X(takeoffAltitude, 20.0f) \
    X(velocMaximum, 50.0f) X(velocMaximumFly, 50.0f) X(velocNeutral, 0.0f) X(velocNeutralFly, 0.0f) \
    X(velocMinimum, -35.0f) X(velocMinimumFly, -35.0f) X(velocVertical, 2.0f) X(velocVerticalFly, 5.0f) \
    X(omegaSteerMaximum, 1.7f) X(omegaSteerMaximumFly, 1.7f) X(omegaSteerNeutral, 1.7f) \
    X(omegaSteerNeutralFly, 1.7f) X(omegaSteerMinimum, 1.7f) X(omegaSteerMinimumFly, 1.7f) \
    X(omegaPitchMaximum, 1.7f) X(omegaPitchMaximumFly, 1.7f) X(omegaPitchNeutral, 1.7f) \
    X(omegaPitchNeutralFly, 1.7f) X(omegaPitchMinimum, 1.7f) X(omegaPitchMinimumFly, 1.7f) \
    X(alphaPitch, 21.0f) X(alphaPitchFly, 0.0f)
// clang-format on

struct HoverTuning;

struct FlyerTuning {
#define KEDO_FLYER_FIELD(name, value) float name = value;
    KEDO_FLYER_TUNING(KEDO_FLYER_FIELD)
#undef KEDO_FLYER_FIELD
    bool relativePitch = false;

    // The defaults a class file starts from, taken from its hover values before any flyer key is
    // read: the speed bands and turn rates mirror the hover's forward, reverse, spin and turn.
    void DeriveFrom(const HoverTuning& hover);
    // What a flyer key that is present writes back into the hover values, so that the hover's own
    // readers (the AI's top speed, the steering answers) agree with the flyer's bands.
    void WriteBack(HoverTuning& hover, const bool present[]) const;

    enum Key {
#define KEDO_FLYER_ENUM(name, value) k_##name,
        KEDO_FLYER_TUNING(KEDO_FLYER_ENUM)
#undef KEDO_FLYER_ENUM
            kKeyCount
    };
};
