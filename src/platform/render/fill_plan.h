// What a frame's pixels cost to fill, cut down before the GL side draws it.
// On a renderer without a GPU (a phone's browser on a software rasteriser)
// and on many phone GPUs a frame is bound by its fill: every pixel covered,
// and more for a blended one. Both steps keep the picture as it was:
//  - triangles wholly inside a later opaque rectangle (a backdrop over the
//    world, a panel) are never seen, so they are dropped;
//  - long runs of flat triangles (most of a frame) get commands of their own
//    with the flat pipeline, whose fill does no texture work, and long runs
//    of opaque flat triangles (sky, ground, panels) in them are drawn
//    without blending; all in the same order.
#pragma once
#include "platform/render/draw_list.h"

namespace pf {

// Drops the screen's triangles hidden under a later occluder; commands left
// empty go, and the liquid field too when no surface is left to show it.
void HideCovered(DrawList& list);

// Splits the screen's atlas commands into runs: stretches of flat triangles
// (between textured ones) of at least `minFlat` pixels go to the flat
// pipeline, and within them opaque runs of at least `minOpaque` pixels are
// drawn without blending; of each, only the `most` largest. Pixels are
// summed over the triangles (inside the target): a state change is a draw
// call too, worth it only for a large fill.
void SplitRuns(DrawList& list, float minFlat, float minOpaque, int most);

// The pixels a list's screen pass covers, as the sum of its triangles' areas
// inside the target (overlaps count twice): what the fill costs.
struct FillCost {
  double blended = 0, opaque = 0;  // pixels drawn with blending on, off
  double atlas = 0;                // of those, through the atlas's shader (the rest flat or liquid)
  double field = 0;                // pixels of the liquid field (its own, smaller target)
};
FillCost MeasureFill(const DrawList& list);

}  // namespace pf
