// When a step needs Box2D's continuous collision.
//
// Continuous collision stops a fast body from passing through a thin one
// between two steps. Box2D works it out for every contact of a moving body
// with a still or kinematic one, every step, and a pile of grains resting on
// settled ones pays for it in full: the grains a pile squeezes closer than
// the solver's slop are taken back and solved once more each step. A body
// that moves less than a quarter of its own thinnest part in a step cannot
// pass through anything, so while every awake body is that slow the step
// goes without it.
#pragma once

class b2World;

namespace pf {

// Whether some awake body moves far enough in a step of `dt` to pass
// through a shape: more than a quarter of its own thinnest part, or a
// kinematic body more than a quarter of the thinnest dynamic one's.
bool NeedsContinuous(const b2World& world, float dt);

}  // namespace pf
