// Curves for cut-scenes: vector curves of key positions over a parameter (time), refined once with
// cubic Hermite points between keys, and float curves (a value over a parameter) for arc length, speed
// and time remapping.
//
// Every evaluation finds its segment the same way: walking from the first point with the previous point
// starting as the first point itself, the segment is the first (previous, current) pair whose
// parameters bracket x. When none does (x past the last point, and also x before the first), the
// evaluation gives the last point's value.
//
// Playback reads a curve at parameters that mostly grow a little each frame, so each kind of lookup
// remembers the segment it found last and the largest parameter of the points ahead of it. A lookup
// whose x is above that largest parameter cannot be bracketed by an earlier pair, so it walks on from
// the remembered segment and finds the very pair the walk from the first point finds; any other x
// (the parameter went back) walks from the first point. Adding or removing points through the curve
// forgets the remembered segments; a point's parameter must not be edited in place once the curve
// has been read (its tangents and flags may be).
#pragma once

#include <cstdint>
#include <limits>

#include "engine/core/KedoList.h"
#include "engine/core/KedoVector.h"

template <class T>
struct KedoSplinePoint;

template <>
struct KedoSplinePoint<KedoVector3> {
    float t = 0.0f; // ascending along the curve
    KedoVector3 position{0.0f, 0.0f, 0.0f};
    KedoVector3 inTangent{0.0f, 0.0f, 0.0f};
    KedoVector3 outTangent{0.0f, 0.0f, 0.0f};
    int subdivisions = 0;       // sub-segments CalculateCurve cuts the segment ending here into
    std::uint8_t breakFlag = 0; // set: the segment ending here is neither subdivided nor smoothed

    // The Hermite point a fraction s of the way to next, with parameter t + dt; its tangents and
    // subdivision count are 0 and its break flag clear.
    KedoSplinePoint GetTweenPoint(float s, float dt, const KedoSplinePoint& next) const;
};

template <>
struct KedoSplinePoint<float> {
    float u = 0.0f; // ascending along the curve
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
    std::uint8_t breakFlag = 0; // set: the segment ending here holds the previous value
};

// The list of a curve's points with the segments its lookups found last; every change of the list
// through it forgets them.
template <class T>
class KedoCurveList : public KedoList<T> {
public:
    using Base = KedoList<T>;
    using typename Base::KedoListNode;

    explicit KedoCurveList(KedoAllocator* nodeAllocator) : Base(nodeAllocator) {}

    KedoListNode* Append(const T& value) {
        Forget();
        return Base::Append(value);
    }
    KedoListNode* InsertAfter(KedoListNode* after, const T& value) {
        Forget();
        return Base::InsertAfter(after, value);
    }
    KedoListNode* Prepend(const T& value) {
        Forget();
        return Base::Prepend(value);
    }
    void Remove(KedoListNode* node) {
        Forget();
        Base::Remove(node);
    }
    void RemoveAll() {
        Forget();
        Base::RemoveAll();
    }

protected:
    // Where a lookup of one kind ended: the segment (previous, node) and the largest parameter of the
    // points ahead of node (NaN parameters never bracket anything and are left out).
    struct Hint {
        const KedoListNode* previous = nullptr;
        const KedoListNode* node = nullptr;
        float before = -std::numeric_limits<float>::infinity();
    };
    // The lookups by a point's parameter, and the inverse lookups by its value.
    enum HintKind { kByParameter, kByValue, kHintKinds };
    void Forget() {
        for (Hint& hint : mHints) hint = Hint{};
    }

    mutable Hint mHints[kHintKinds];
};

class KedoVectorCurve : public KedoCurveList<KedoSplinePoint<KedoVector3>> {
public:
    explicit KedoVectorCurve(KedoAllocator* nodeAllocator) : KedoCurveList(nodeAllocator) {}

    // Gives every interior point tangents along the chord between its neighbours, the in-tangent as
    // long as the side before the point and the out-tangent as long as the side after it; 0 next to a
    // break or where the neighbours (nearly) coincide. The end points keep theirs.
    void SetTangents();
    // Inserts each key's subdivisions once, between the key nodes; later calls do nothing. Call
    // SetTangents first. Out of node storage, the curve keeps only its keys and stays uncalculated.
    void CalculateCurve();
    bool IsCalculated() const { return mCalculated; }

    // Linear interpolation of the position at parameter t; (0, 0, 0) for an empty curve.
    KedoVector3 LerpVal(float t) const;

private:
    bool mCalculated = false;
};

class KedoFloatCurve : public KedoCurveList<KedoSplinePoint<float>> {
public:
    explicit KedoFloatCurve(KedoAllocator* nodeAllocator) : KedoCurveList(nodeAllocator) {}

    // Both tangents of every interior point become the slope between its neighbours (0 where they
    // nearly coincide). The end points keep theirs.
    void SetTangents();

    // Linear interpolation of the value at u; 0 for an empty curve.
    float LerpVal(float u) const;
    // The inverse: u at which the value is reached, from the first pair of points whose values
    // bracket it; the last point's u when none does.
    float LerpU(float value) const;
    // Hermite interpolation of the value at u; a segment ending in a break holds its start value.
    float SplineVal(float u) const;
    // A constant-acceleration reading of the segment containing u, entered at startSpeed: the value
    // reached at u and the speed at the segment's end. Nothing is written when u is in no segment.
    void GetSegmentVelParameters(float u, float startSpeed, float& value, float& endSpeed) const;
};
