// A collected shadow caster and its weight: how large it looks from the view camera, so the casters
// that matter most get the slots.
#pragma once

class KedoCamera;
class KedoObject;
class ShadowManager;

struct ShadowDesc {
    KedoObject* object = nullptr; // not counted: collected and dropped within one frame
    float weight = 0.0f;

    ShadowDesc() = default;
    ShadowDesc(KedoObject* caster, float casterWeight) : object(caster), weight(casterWeight) {}
    // The radius of the caster's dimensions over its depth in front of the camera; a caster on the
    // camera's plane weighs 10000 times its radius.
    static float Weigh(const KedoObject* object, const KedoCamera* camera);
    static float Weight(float radius, float depth) {
        return depth > 0.0001f ? radius / depth : 10000.0f * radius;
    }
};

// A static caster keeps its own slot and the texture drawn into it while it keeps being offered.
struct StaticShadowDesc : ShadowDesc {
    ShadowManager* slot = nullptr;
    unsigned char rendered = 0;
    unsigned char used = 0;
};
