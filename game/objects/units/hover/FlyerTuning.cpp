/*
 * Carries speeds and turn rates between a flyer's tuning and the hover tuning, in both directions.
 * Reverse speeds change sign on the way: a velocReverse of 35 becomes a velocMinimum of -35, and
 * is written back as 35.
 */
#include "game/objects/units/hover/FlyerTuning.h"

#include "game/objects/units/hover/HoverTuning.h"

void FlyerTuning::DeriveFrom(const HoverTuning& h) {
    velocMaximum = h.velocForward;
    velocMaximumFly = h.velocForwardFly;
    velocMinimum = -h.velocReverse;
    velocMinimumFly = -h.velocReverseFly;
    omegaSteerMaximum = h.omegaTurn;
    omegaSteerMaximumFly = h.omegaTurnFly;
    // The neutral rate is the midpoint of the other two: a spin of 2 and a turn of 1 give 1.5.
    omegaSteerNeutral = 0.5f * (h.omegaSpin + h.omegaTurn);
    omegaSteerNeutralFly = 0.5f * (h.omegaSpinFly + h.omegaTurnFly);
    omegaSteerMinimum = h.omegaSpin;
    omegaSteerMinimumFly = h.omegaSpinFly;
    omegaPitchMaximum = h.omegaTurn;
    omegaPitchMaximumFly = h.omegaTurnFly;
    omegaPitchNeutral = 0.5f * (h.omegaSpin + h.omegaTurn);
    omegaPitchNeutralFly = 0.5f * (h.omegaSpinFly + h.omegaTurnFly);
    omegaPitchMinimum = h.omegaSpin;
    omegaPitchMinimumFly = h.omegaSpinFly;
    alphaPitch = h.alphaTrack;
    alphaPitchFly = h.alphaTrackFly;
}

// The array is indexed by Key. Neutral values, pitch rates and alphaPitch are not written back, so
// omegaTurn and omegaSpin follow the steer rates alone.
void FlyerTuning::WriteBack(HoverTuning& h, const bool present[]) const {
    if (present[k_velocMaximum]) h.velocForward = velocMaximum;
    if (present[k_velocMaximumFly]) h.velocForwardFly = velocMaximumFly;
    if (present[k_velocMinimum]) h.velocReverse = -velocMinimum;
    if (present[k_velocMinimumFly]) h.velocReverseFly = -velocMinimumFly;
    if (present[k_omegaSteerMaximum]) h.omegaTurn = omegaSteerMaximum;
    if (present[k_omegaSteerMaximumFly]) h.omegaTurnFly = omegaSteerMaximumFly;
    if (present[k_omegaSteerMinimum]) h.omegaSpin = omegaSteerMinimum;
    if (present[k_omegaSteerMinimumFly]) h.omegaSpinFly = omegaSteerMinimumFly;
}
