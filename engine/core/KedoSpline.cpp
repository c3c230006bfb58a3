// Tangents, refinement and evaluation of cut-scene curves.
#include "engine/core/KedoSpline.h"

#include <cmath>
#include <limits>

namespace {

// Parameter spans and chords shorter than this count as zero.
constexpr float kMinSpan = 0.0001f;

struct Hermite {
    float h00, h01, h10, h11;
    explicit Hermite(float s) {
        const float s2 = s * s;
        const float s3 = s2 * s;
        h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
        h01 = -2.0f * s3 + 3.0f * s2;
        h10 = s3 - 2.0f * s2 + s;
        h11 = s3 - s2;
    }
};

// The segment (previous, current) containing x, where key gives a point's parameter. The walk starts
// with previous = current = the first point, so x equal to the first parameter yields that empty
// segment; it starts at the hint's segment instead when x is above every parameter ahead of it, as no
// earlier pair can bracket x then. Null when no segment brackets x (the hint stays as it was).
template <class Node, class Hint, class Key>
const Node* FindSegment(const Node* first, float x, Key key, Hint& hint, const Node*& previous) {
    const Node* node = first;
    previous = first;
    float before = -std::numeric_limits<float>::infinity();
    if (hint.node && x > hint.before) {
        node = hint.node;
        previous = hint.previous;
        before = hint.before;
    }
    for (; node; node = node->GetNext()) {
        const float k = key(node->GetValue());
        if (key(previous->GetValue()) <= x && x <= k) {
            hint = Hint{previous, node, before};
            return node;
        }
        if (k > before) before = k;
        previous = node;
    }
    return nullptr;
}

// Calls fn(previous, point, next) on the values of every point that has a neighbour on both sides,
// first to last. A point's neighbours are read after the point before it was handled.
template <class Curve, class Fn>
void ForEachInteriorPoint(Curve& curve, Fn fn) {
    auto* first = curve.GetFirst();
    if (!first) return;
    for (auto* node = first->GetNext(); node && node->GetNext(); node = node->GetNext())
        fn(node->GetPrev()->GetValue(), node->GetValue(), node->GetNext()->GetValue());
}

// How many points CalculateCurve puts ahead of a key: one fewer than its sub-segments.
int TweensBefore(const KedoSplinePoint<KedoVector3>& key) {
    return key.breakFlag || key.subdivisions <= 0 ? 0 : key.subdivisions - 1;
}

// Undoes a refinement that ran out of node storage in the segment (a, b): the points already put
// between a and b, then, going back from a, the points ahead of each earlier key.
void RemoveTweens(KedoVectorCurve& curve, KedoVectorCurve::KedoListNode* a,
                  KedoVectorCurve::KedoListNode* b) {
    while (a->GetNext() != b) curve.Remove(a->GetNext());
    for (auto* key = a; key->GetPrev(); key = key->GetPrev())
        for (int i = TweensBefore(key->GetValue()); i > 0; --i) curve.Remove(key->GetPrev());
}

float Length(const KedoVector3& v) {
    const float squared = DotProduct(v, v);
    return squared > 0.0f ? std::sqrt(squared) : squared;
}

} // namespace

KedoSplinePoint<KedoVector3> KedoSplinePoint<KedoVector3>::GetTweenPoint(float s, float dt,
                                                                         const KedoSplinePoint& next) const {
    const Hermite h(s);
    const float span = next.t - t;
    KedoSplinePoint point;
    point.t = t + dt;
    point.position = position * h.h00 + next.position * h.h01 + outTangent * (h.h10 * span) +
                     next.inTangent * (h.h11 * span);
    return point;
}

void KedoVectorCurve::SetTangents() {
    using Point = KedoSplinePoint<KedoVector3>;
    ForEachInteriorPoint(*this, [](const Point& a, Point& p, const Point& b) {
        const KedoVector3 across = b.position - a.position;
        const float d0 = Length(p.position - a.position);
        const float d1 = Length(b.position - p.position);
        const float chord = Length(across);
        if (chord >= kMinSpan && !p.breakFlag && !b.breakFlag) {
            p.inTangent = across * (d0 / chord);
            p.outTangent = across * (d1 / chord);
        } else {
            p.inTangent = KedoVector3(0.0f, 0.0f, 0.0f);
            p.outTangent = KedoVector3(0.0f, 0.0f, 0.0f);
        }
    });
}

void KedoVectorCurve::CalculateCurve() {
    if (mCalculated) return;
    // The points of a segment go in right behind its first key, so the keys keep their nodes. They
    // change only a's next link and b's previous one, so b's next link still leads to the next key
    // of the start: inserted points are never revisited. Should node storage run out, the curve is
    // left as it was and stays uncalculated.
    KedoListNode* a = GetFirst();
    for (KedoListNode* b = a ? a->GetNext() : nullptr; b; a = b, b = b->GetNext()) {
        const KedoSplinePoint<KedoVector3>& pa = a->GetValue();
        const KedoSplinePoint<KedoVector3>& pb = b->GetValue();
        const int n = pb.subdivisions;
        KedoListNode* at = a;
        for (int i = 1; i <= TweensBefore(pb); ++i) {
            const float s = static_cast<float>(i) / static_cast<float>(n);
            const float dt = static_cast<float>(i) * (pb.t - pa.t) / static_cast<float>(n);
            at = InsertAfter(at, pa.GetTweenPoint(s, dt, pb));
            if (!at) {
                RemoveTweens(*this, a, b);
                return;
            }
        }
    }
    mCalculated = true;
}

KedoVector3 KedoVectorCurve::LerpVal(float t) const {
    const KedoListNode* a;
    const KedoListNode* b = FindSegment(
        GetFirst(), t, [](const KedoSplinePoint<KedoVector3>& p) { return p.t; }, mHints[kByParameter], a);
    if (!b) return GetLast() ? GetLast()->GetValue().position : KedoVector3(0.0f, 0.0f, 0.0f);
    const auto& pa = a->GetValue();
    const auto& pb = b->GetValue();
    if (!(pb.t > pa.t)) return pa.position;
    const float span = pb.t - pa.t;
    const float dt = t - pa.t;
    return {pa.position.x + dt * (pb.position.x - pa.position.x) / span,
            pa.position.y + dt * (pb.position.y - pa.position.y) / span,
            pa.position.z + dt * (pb.position.z - pa.position.z) / span};
}

void KedoFloatCurve::SetTangents() {
    using Point = KedoSplinePoint<float>;
    ForEachInteriorPoint(*this, [](const Point& a, Point& p, const Point& b) {
        const float span = b.u - a.u;
        const float slope = span < kMinSpan ? 0.0f : (b.value - a.value) / span;
        p.inTangent = slope;
        p.outTangent = slope;
    });
}

namespace {

float ParameterOf(const KedoSplinePoint<float>& p) {
    return p.u;
}

} // namespace

float KedoFloatCurve::LerpVal(float u) const {
    const KedoListNode* a;
    const KedoListNode* b = FindSegment(GetFirst(), u, ParameterOf, mHints[kByParameter], a);
    if (!b) return GetLast() ? GetLast()->GetValue().value : 0.0f;
    const auto& pa = a->GetValue();
    const auto& pb = b->GetValue();
    if (!(pb.u > pa.u)) return pa.value;
    return pa.value + (u - pa.u) * (pb.value - pa.value) / (pb.u - pa.u);
}

float KedoFloatCurve::LerpU(float value) const {
    const KedoListNode* a;
    const KedoListNode* b = FindSegment(
        GetFirst(), value, [](const KedoSplinePoint<float>& p) { return p.value; }, mHints[kByValue], a);
    if (!b) return GetLast() ? GetLast()->GetValue().u : 0.0f;
    const auto& pa = a->GetValue();
    const auto& pb = b->GetValue();
    if (pb.value == pa.value) return pa.u;
    return pa.u + (value - pa.value) * (pb.u - pa.u) / (pb.value - pa.value);
}

float KedoFloatCurve::SplineVal(float u) const {
    const KedoListNode* a;
    const KedoListNode* b = FindSegment(GetFirst(), u, ParameterOf, mHints[kByParameter], a);
    if (!b) return GetLast() ? GetLast()->GetValue().value : 0.0f;
    const auto& pa = a->GetValue();
    const auto& pb = b->GetValue();
    if (pb.breakFlag || pb.u <= pa.u) return pa.value;
    const float span = pb.u - pa.u;
    const Hermite h((u - pa.u) / span);
    return h.h00 * pa.value + h.h01 * pb.value + h.h10 * span * pa.outTangent + h.h11 * span * pb.inTangent;
}

void KedoFloatCurve::GetSegmentVelParameters(float u, float startSpeed, float& value, float& endSpeed) const {
    const KedoListNode* a;
    const KedoListNode* b = FindSegment(GetFirst(), u, ParameterOf, mHints[kByParameter], a);
    if (!b) return;
    const auto& pa = a->GetValue();
    const auto& pb = b->GetValue();
    if (pb.breakFlag) {
        value = pa.value;
        endSpeed = 0.0f;
        return;
    }
    const float span = pb.u - pa.u;
    if (!(span > kMinSpan)) {
        value = pb.value;
        endSpeed = 0.0f;
        return;
    }
    // The constant acceleration that covers the segment's change of value in its span when entered at
    // startSpeed: change = v0 span + a span^2 / 2.
    const float accel = 2.0f * ((pb.value - pa.value) - startSpeed * span) / (span * span);
    endSpeed = startSpeed + accel * span;
    if (!(endSpeed > 0.0f)) {
        // Braking would reverse the motion before the segment ends: follow the spline instead.
        endSpeed = pb.inTangent;
        value = SplineVal(u);
        return;
    }
    const float d = u - pa.u;
    value = pa.value + startSpeed * d + 0.5f * accel * (d * d);
}
