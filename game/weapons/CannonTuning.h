// A cannon's rhythm and spread as its class file sets them. The class holds one and each cannon
// copies it, so that a cannon can change its own (a power-up's fire delay) without touching the
// class.
#pragma once

struct CannonTuning {
    float fireDelay = 0.5f;
    float fireDelayVar = 0.0f;
    int salvoCount = 1;
    float salvoInit = 0.0f;
    float salvoInitVar = 0.0f;
    float salvoDelay = 0.0f;
    float salvoDelayVar = 0.0f;
    float varianceYaw = 0.0f;
    float variancePitch = 0.0f;
};
