// The GL side of drawing: uploads a draw list and issues its commands with
// OpenGL ES 2.0 calls only (GLSL ES 1.00 shaders), so the same code runs on
// phones and, through Emscripten, on WebGL 1. Needs a current context.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/render/atlas.h"
#include "platform/render/draw_list.h"

namespace pf {

class GlRenderer {
 public:
  GlRenderer() = default;
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Compiles the shaders and makes the buffers; false with the reason.
  bool Init(std::string* error);
  // Draws `list` into the bound framebuffer `fbo` (0: the window) of
  // list.width x list.height pixels.
  void Render(const DrawList& list, const Atlas& atlas, uint32_t fbo = 0);
  // Renders into an off-screen target and reads it back as RGBA rows from
  // the top; false with the reason.
  bool RenderToPixels(const DrawList& list, const Atlas& atlas, std::vector<uint8_t>& rgba, std::string* error);
  // Reads a drawn framebuffer (0: the window's back buffer, before the swap)
  // as RGBA rows from the top.
  void ReadPixels(uint32_t fbo, int width, int height, std::vector<uint8_t>& rgba);
  int lastDrawCalls() const { return drawCalls_; }
  std::string description() const;  // GL version and renderer

 private:
  void Release();
  void EnsureField(int w, int h);
  void UploadAtlas(const Atlas& atlas);

  bool ready_ = false;
  uint32_t progAtlas_ = 0, progFlat_ = 0, progBlobs_ = 0, progSurface_ = 0;
  int atlasSize_ = -1, atlasTex_ = -1;  // uniform locations
  int flatSize_ = -1;
  int blobSize_ = -1;
  int surfSize_ = -1, surfView_ = -1, surfField_ = -1, surfTime_ = -1, surfThreshold_ = -1;
  int surfWater_[3] = {-1, -1, -1}, surfLava_[3] = {-1, -1, -1};
  uint32_t vbo_ = 0, ibo_ = 0;
  uint32_t atlasTexture_ = 0;
  uint32_t atlasVersion_ = 0;
  uint32_t fieldFbo_ = 0, fieldTexture_ = 0;
  int fieldW_ = 0, fieldH_ = 0;
  uint32_t offFbo_ = 0, offColor_ = 0;
  int offW_ = 0, offH_ = 0;
  int drawCalls_ = 0;
};

}  // namespace pf
