// The canvas's drawing buffer in the browser: the page's size in CSS pixels
// times the screen's device pixel ratio, within a pixel budget. A phone at
// three device pixels per CSS pixel would otherwise fill over three million
// pixels a frame, several times over, and the GPU (or a software renderer)
// pays for each; above the budget the browser scales the picture up, and at
// about 1.6 device pixels per CSS pixel text and lines still look sharp.
#pragma once
#include <algorithm>
#include <cmath>

namespace pf::web {

// The pictures the art is drawn for: 720x1280 pixels.
constexpr double kPixelBudget = 720.0 * 1280.0;

struct CanvasSize {
  int width = 1, height = 1;
};

inline CanvasSize DrawingBufferFor(double cssWidth, double cssHeight, double devicePixelRatio,
                                   double budget = kPixelBudget) {
  double dpr = std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  double w = std::isfinite(cssWidth) ? std::max(0.0, cssWidth) : 0.0;
  double h = std::isfinite(cssHeight) ? std::max(0.0, cssHeight) : 0.0;
  double ratio = dpr;
  double area = w * h;
  if (area > 0 && area * ratio * ratio > budget) ratio = std::sqrt(budget / area);
  // Never coarser than a CSS pixel: a big page on a desktop keeps its detail.
  ratio = std::max(ratio, std::min(1.0, dpr));
  auto px = [](double v) { return std::max(1, int(std::lround(v))); };
  return {px(w * ratio), px(h * ratio)};
}

}  // namespace pf::web
