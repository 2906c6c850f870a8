/*
 * Draws a finished DrawList with OpenGL ES 2, either into a given framebuffer or into an
 * off-screen texture that is read back as pixels. Init links four shader programs and must succeed
 * before Render does anything. Render brings the atlas texture up to date, sends the frame's
 * vertices, sums the liquid drops into a field texture, then draws the screen commands, with the
 * liquid surface sampling that field. RenderToPixels wraps Render with a target it keeps between
 * calls, and ReadPixels delivers the rows top first. The GL calls need a current context.
 */
#include "platform/render/gl/gl_renderer.h"
#include <GLES2/gl2.h>
#include <algorithm>
#include <cmath>
#include <cstddef>

namespace pf {

namespace {

// Positions arrive in target pixels with y upwards and are mapped to clip space: on a 720 wide
// target x = 180 gives 180 / 720 * 2 - 1 = -0.5.
const char* kVertex = R"(
attribute vec2 a_pos;
attribute vec2 a_uv;
attribute vec4 a_color;
uniform vec2 u_size;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = vec4(a_pos / u_size * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kAtlasFragment = R"(
precision mediump float;
uniform sampler2D u_atlas;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
  // Flat shapes carry u < 0: their colour alone, no texture fetch. Most of a
  // frame is flat, and a software renderer (a browser without a GPU) pays
  // for every filtered fetch.
  if (v_uv.x < 0.0) gl_FragColor = v_color;
  else gl_FragColor = v_color * texture2D(u_atlas, v_uv);
}
)";

// Flat shapes alone: the colour, nothing else. Most of a frame's pixels;
// without a texture coordinate to interpolate or a branch to take, a
// software rasteriser fills them markedly faster than through the atlas's
// shader.
const char* kFlatVertex = R"(
attribute vec2 a_pos;
attribute vec4 a_color;
uniform vec2 u_size;
varying vec4 v_color;
void main() {
  v_color = a_color;
  gl_Position = vec4(a_pos / u_size * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Reads only v_color, so it links with kFlatVertex, which writes no v_uv.
const char* kFlatFragment = R"(
precision mediump float;
varying vec4 v_color;
void main() { gl_FragColor = v_color; }
)";

// A drop's soft disc: added into its liquid's channel of the field.
const char* kBlobFragment = R"(
precision mediump float;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
  float d = 1.0 - dot(v_uv, v_uv);
  if (d <= 0.0) discard;
  gl_FragColor = v_color * (d * d);
}
)";

// Where the summed field passes the threshold there is liquid; just above
// the threshold is its rim. Water darkens with depth and shimmers at the rim;
// lava glows where it is thick and crusts over at its edge.
const char* kSurfaceFragment = R"(
precision mediump float;
uniform sampler2D u_field;
uniform vec2 u_view;  // the target's size (u_size of the vertex stage, at this stage's precision)
uniform float u_time;
uniform float u_threshold;
uniform vec4 u_water[3];
uniform vec4 u_lava[3];
varying vec2 v_uv;
void main() {
  vec2 st = gl_FragCoord.xy / u_view;
  vec4 f = texture2D(u_field, st);
  bool lava = v_uv.x > 0.5;
  float v = lava ? f.g : f.r;
  float t = u_threshold;
  float inside = smoothstep(t - 0.04, t + 0.03, v);
  if (inside <= 0.0) discard;
  float rim = 1.0 - smoothstep(t + 0.03, t + 0.17, v);
  vec2 p = gl_FragCoord.xy * (1280.0 / u_view.y);  // patterns keep their size in any capture
  vec4 c;
  if (lava) {
    float glow = smoothstep(t + 0.2, 1.0, v);
    float n = sin(p.x * 0.045 + u_time * 1.3) * sin(p.y * 0.05 - u_time * 0.9);
    float n2 = sin((p.x + p.y) * 0.03 + u_time * 0.7);
    float heat = clamp(glow * (0.45 + 0.3 * n + 0.25 * n2), 0.0, 1.0);
    c = mix(u_lava[0], u_lava[2], heat);
    c = mix(c, u_lava[1], rim * 0.9);
  } else {
    // The field falls away above the top surface only: that edge gets the light.
    float above = texture2D(u_field, st + vec2(0.0, 6.0 / u_view.y)).r;
    float top = clamp((v - above) * 5.0, 0.0, 1.0);
    float depth = smoothstep(t, 1.0, v);
    c = mix(u_water[0], vec4(u_water[0].rgb * vec3(0.7, 0.78, 0.9), u_water[0].a), depth * 0.8);
    float ripple = 0.85 + 0.15 * sin(u_time * 1.7 + p.x * 0.05);
    c = mix(c, u_water[1], clamp(rim * (0.45 + 0.55 * top) * ripple + top * 0.25 * (1.0 - depth), 0.0, 1.0));
  }
  gl_FragColor = vec4(c.rgb, c.a * inside);
}
)";

// Returns 0 on failure, with the shader already deleted and the log in error if one was given. On
// success the caller owns the shader and must delete it.
GLuint Compile(GLenum type, const char* src, std::string* error) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    if (error) *error = std::string("shader: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Builds a whole program or returns 0, leaving no shader or program behind in either failure path.
// The vertex stage defaults to the one with texture coordinates; the flat program passes its own.
GLuint Link(const char* fragment, std::string* error, const char* vertex = kVertex) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
  if (!vs) return 0;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  // Fixed locations let Render set up the same three attributes for whichever program is bound.
  // They take effect only at link time, so they must come before glLinkProgram. A name the shader
  // lacks, such as a_uv in the flat program, is ignored.
  glBindAttribLocation(p, 0, "a_pos");
  glBindAttribLocation(p, 1, "a_uv");
  glBindAttribLocation(p, 2, "a_color");
  glLinkProgram(p);
  // The shaders are still attached, so GL only marks them here and frees them together with the
  // program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    if (error) *error = std::string("shader program: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// GL reports -1 for a uniform the linker dropped because the shader never reads it; such a colour
// is skipped.
void SetColor(GLint loc, Color c) {
  if (loc >= 0) glUniform4f(loc, c.r, c.g, c.b, c.a);
}

}  // namespace

// Release makes GL calls once Init has succeeded, so the context must still be current when the
// object is destroyed.
GlRenderer::~GlRenderer() { Release(); }

void GlRenderer::Release() {
  // Makes a second call, or one before a successful Init, do nothing.
  if (!ready_) return;
  for (GLuint p : {progAtlas_, progFlat_, progBlobs_, progSurface_})
    if (p) glDeleteProgram(p);
  GLuint buffers[2] = {vbo_, ibo_};
  glDeleteBuffers(2, buffers);
  GLuint textures[3] = {atlasTexture_, fieldTexture_, offColor_};
  glDeleteTextures(3, textures);
  GLuint fbos[2] = {fieldFbo_, offFbo_};
  glDeleteFramebuffers(2, fbos);
  ready_ = false;
}

// Calling it again first releases what an earlier success created. ready_ is set only at the very
// end, so after a failed link Render draws nothing and RenderToPixels returns an error.
bool GlRenderer::Init(std::string* error) {
  Release();
  progAtlas_ = Link(kAtlasFragment, error);
  progFlat_ = Link(kFlatFragment, error, kFlatVertex);
  progBlobs_ = Link(kBlobFragment, error);
  progSurface_ = Link(kSurfaceFragment, error);
  // All four links are tried before this test, and each failure overwrites error, so the text left
  // is that of the last one to fail.
  if (!progAtlas_ || !progFlat_ || !progBlobs_ || !progSurface_) return false;
  flatSize_ = glGetUniformLocation(progFlat_, "u_size");
  atlasSize_ = glGetUniformLocation(progAtlas_, "u_size");
  atlasTex_ = glGetUniformLocation(progAtlas_, "u_atlas");
  blobSize_ = glGetUniformLocation(progBlobs_, "u_size");
  surfSize_ = glGetUniformLocation(progSurface_, "u_size");
  surfField_ = glGetUniformLocation(progSurface_, "u_field");
  surfView_ = glGetUniformLocation(progSurface_, "u_view");
  surfTime_ = glGetUniformLocation(progSurface_, "u_time");
  surfThreshold_ = glGetUniformLocation(progSurface_, "u_threshold");
  // Each array element is looked up by its full name, such as u_water[1], because GLES 2 does not
  // promise that the elements have consecutive locations.
  const char* names[3] = {"[0]", "[1]", "[2]"};
  for (int i = 0; i < 3; ++i) {
    surfWater_[i] = glGetUniformLocation(progSurface_, (std::string("u_water") + names[i]).c_str());
    surfLava_[i] = glGetUniformLocation(progSurface_, (std::string("u_lava") + names[i]).c_str());
  }
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  glGenTextures(1, &atlasTexture_);
  // Zero means nothing has been uploaded yet. The new texture has no storage, so the first upload
  // must go through glTexImage2D and not the partial path.
  atlasVersion_ = 0;
  ready_ = true;
  return true;
}

std::string GlRenderer::description() const {
  auto str = [](GLenum e) {
    const GLubyte* s = glGetString(e);
    // glGetString gives null when it fails, for instance without a current context, and a
    // std::string must not be built from null.
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
  };
  return str(GL_VERSION) + " on " + str(GL_RENDERER);
}

// Compares version numbers to decide between no work, a band of rows and the whole picture. An
// unchanged atlas costs one comparison per frame.
void GlRenderer::UploadAtlas(const Atlas& atlas) {
  if (atlasVersion_ == atlas.version()) return;
  glBindTexture(GL_TEXTURE_2D, atlasTexture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // A picture added in play (picture_cache.h) changes a band of rows: only
  // those go up again (whole rows: GLES 2 has no row length for a part).
  int y0 = 0, y1 = 0;
  if (atlasVersion_ != 0 && atlas.RowsChangedSince(atlasVersion_, y0, y1)) {
    // The range is half open: y0 = 100 and y1 = 140 send 40 rows, starting at row 100. An empty
    // range sends nothing, yet the new version is still recorded below.
    if (y1 > y0)
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, Atlas::kSize, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE,
                      atlas.pixels().data() + size_t(y0) * Atlas::kSize * 4);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, Atlas::kSize, Atlas::kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 atlas.pixels().data());
  }
  // The uploads above touch level 0 only, so the smaller levels must be rebuilt after them or
  // shrunken sprites would keep showing the old pixels.
  glGenerateMipmap(GL_TEXTURE_2D);  // small labels stay smooth
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  atlasVersion_ = atlas.version();
}

// Keeps one field texture and its framebuffer from frame to frame and reallocates the storage only
// when the size changes. It may change the bound framebuffer, so the caller binds its own target
// afterwards.
void GlRenderer::EnsureField(int w, int h) {
  if (fieldFbo_ && fieldW_ == w && fieldH_ == h) return;
  if (!fieldFbo_) {
    glGenFramebuffers(1, &fieldFbo_);
    glGenTextures(1, &fieldTexture_);
  }
  glBindTexture(GL_TEXTURE_2D, fieldTexture_);
  // Allocates without contents; Render clears the field before it adds any drops.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The field can be coarser than the frame, and linear filtering smooths the steps between its
  // texels. The default minifying filter would need mipmaps, which this texture does not have.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // The surface shader also samples a little above each pixel, which runs past 1.0 at the top of
  // the screen; clamping keeps it from wrapping round to the bottom row. GLES 2 also requires
  // clamping for sizes that are not powers of two.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindFramebuffer(GL_FRAMEBUFFER, fieldFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fieldTexture_, 0);
  fieldW_ = w;
  fieldH_ = h;
}

// Draws one frame into fbo and leaves that framebuffer bound. An unready renderer or an empty size
// returns early with the draw count at zero and the target untouched.
void GlRenderer::Render(const DrawList& list, const Atlas& atlas, uint32_t fbo) {
  drawCalls_ = 0;
  if (!ready_ || list.width <= 0 || list.height <= 0) return;
  UploadAtlas(atlas);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // Both buffers are replaced whole each frame. They must stay bound through every draw, because
  // the attribute and index offsets refer to them.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list.vertices.size() * sizeof(Vertex)), list.vertices.data(),
               GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(list.indices.size() * sizeof(uint16_t)), list.indices.data(),
               GL_STREAM_DRAW);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_BLEND);
  glActiveTexture(GL_TEXTURE0);

  auto draw = [&](const DrawCmd& c) {
    // GLES 2 has no base vertex in its draw calls, so the attribute pointers are moved instead.
    // Indices can then stay 16 bit in a long list: with baseVertex 70000, index 5 fetches vertex
    // 70005.
    const size_t stride = sizeof(Vertex);
    // Offsets into the bound buffer: the sum is taken as an integer, since
    // arithmetic on a null pointer is undefined.
    const size_t base = size_t(c.baseVertex) * stride;
    auto at = [base](size_t field) { return reinterpret_cast<const void*>(base + field); };
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, GLsizei(stride), at(offsetof(Vertex, x)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, GLsizei(stride), at(offsetof(Vertex, u)));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride), at(offsetof(Vertex, rgba)));
    // The last argument is a byte offset into the index buffer: firstIndex 300 becomes 600.
    glDrawElements(GL_TRIANGLES, GLsizei(c.indexCount), GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(size_t(c.firstIndex) * sizeof(uint16_t)));
    ++drawCalls_;
  };

  // 1. The liquid field, off-screen.
  bool field = list.HasPass(Pass::LiquidField);
  if (field) {
    // Rounded up and kept at one or more, so a tiny scale still gives a valid texture: 721 pixels
    // at a scale of 0.5 make 361.
    int fw = std::max(1, int(std::ceil(float(list.width) * list.liquidFieldScale)));
    int fh = std::max(1, int(std::ceil(float(list.height) * list.liquidFieldScale)));
    EnsureField(fw, fh);
    glBindFramebuffer(GL_FRAMEBUFFER, fieldFbo_);
    glViewport(0, 0, fw, fh);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // Plain addition merges neighbouring drops. Halfway out from its centre a drop gives (1 -
    // 0.25) squared = 0.5625 of its colour, so two such drops pass 1 and the 8 bit channel stops
    // there. The surface shader reads water from red and lava from green.
    glBlendFunc(GL_ONE, GL_ONE);
    glUseProgram(progBlobs_);
    // This is the frame's size and not the field's: vertices stay in frame pixels, and the smaller
    // viewport does the scaling.
    glUniform2f(blobSize_, float(list.width), float(list.height));
    for (auto& c : list.cmds)
      if (c.pass == Pass::LiquidField && c.indexCount) draw(c);
  }

  // 2. The frame.
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  // The surface shader finds its place in the field from gl_FragCoord, which counts from the
  // framebuffer's corner, so the viewport has to start at 0, 0.
  glViewport(0, 0, list.width, list.height);
  glClearColor(list.clear.r, list.clear.g, list.clear.b, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // Alpha has its own factors so that blending keeps the cleared alpha of 1: a source alpha of
  // 0.25 gives 0.25 + 1 * 0.75 = 1.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Starts on the field's pipeline, so the first screen command with any other one binds its
  // program and uniforms.
  Pipeline bound = Pipeline::Blobs;
  bool blending = true;
  // There is no depth test, so list order decides what lies on top. Sorting by pipeline to save
  // state changes would alter the picture.
  for (auto& c : list.cmds) {
    if (c.pass != Pass::Screen || !c.indexCount) continue;
    // Tracks the GL state and changes it only when a command differs; the starting value matches
    // the glEnable above.
    if (c.blend != blending) {
      blending = c.blend;
      if (blending) glEnable(GL_BLEND);
      else glDisable(GL_BLEND);
    }
    if (c.pipeline != bound) {
      bound = c.pipeline;
      if (bound == Pipeline::LiquidSurface) {
        glUseProgram(progSurface_);
        glBindTexture(GL_TEXTURE_2D, fieldTexture_);
        glUniform1i(surfField_, 0);
        glUniform2f(surfSize_, float(list.width), float(list.height));
        glUniform2f(surfView_, float(list.width), float(list.height));
        glUniform1f(surfTime_, list.time);
        // With a threshold of 0.5 the liquid fades in from 0.46 to 0.53, and its rim fades out
        // from 0.53 to 0.67.
        glUniform1f(surfThreshold_, list.liquidThreshold);
        const Color water[3] = {list.water.body, list.water.edge, list.water.hot};
        const Color lava[3] = {list.lava.body, list.lava.edge, list.lava.hot};
        for (int i = 0; i < 3; ++i) {
          SetColor(surfWater_[i], water[i]);
          SetColor(surfLava_[i], lava[i]);
        }
      } else if (bound == Pipeline::Flat) {
        glUseProgram(progFlat_);
        glUniform2f(flatSize_, float(list.width), float(list.height));
      } else {
        glUseProgram(progAtlas_);
        glBindTexture(GL_TEXTURE_2D, atlasTexture_);
        glUniform1i(atlasTex_, 0);
        glUniform2f(atlasSize_, float(list.width), float(list.height));
      }
    }
    // Without a field pass the field texture holds nothing from this frame, so the surface is left
    // out.
    if (c.pipeline == Pipeline::LiquidSurface && !field) continue;
    draw(c);
  }
  if (!blending) glEnable(GL_BLEND);
}

// Renders at the list's own size and fills rgba. On failure it returns false, leaves rgba as it
// was and explains itself in error if one was given.
bool GlRenderer::RenderToPixels(const DrawList& list, const Atlas& atlas, std::vector<uint8_t>& rgba,
                                std::string* error) {
  if (!ready_) {
    if (error) *error = "the renderer is not set up";
    return false;
  }
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  if (list.width <= 0 || list.height <= 0 || list.width > maxSize || list.height > maxSize) {
    if (error)
      *error = "a picture of " + std::to_string(list.width) + "x" + std::to_string(list.height) +
               " pixels is larger than this GL can draw (" + std::to_string(maxSize) + ")";
    return false;
  }
  // The target is reused while the size stays the same; a new size replaces the texture's storage
  // under the same names.
  if (!offFbo_ || offW_ != list.width || offH_ != list.height) {
    if (!offFbo_) {
      glGenFramebuffers(1, &offFbo_);
      glGenTextures(1, &offColor_);
    }
    glBindTexture(GL_TEXTURE_2D, offColor_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, list.width, list.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, offFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, offColor_, 0);
    offW_ = list.width;
    offH_ = list.height;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, offFbo_);
  // Checked on every call, also when the target is reused, since drawing into an incomplete
  // framebuffer is a GL error.
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    if (error) *error = "the off-screen target cannot be drawn into";
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return false;
  }
  Render(list, atlas, offFbo_);
  ReadPixels(offFbo_, list.width, list.height, rgba);
  return true;
}

// Leaves framebuffer 0 bound, whatever was bound before, so a caller that draws elsewhere must
// bind its target again.
void GlRenderer::ReadPixels(uint32_t fbo, int width, int height, std::vector<uint8_t>& rgba) {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  size_t row = size_t(width) * 4;
  std::vector<uint8_t> flipped(row * size_t(height));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  rgba.resize(flipped.size());
  // With a height of 3, output row 0 comes from GL row 2, row 1 from row 1 and row 2 from row 0.
  for (int y = 0; y < height; ++y)  // GL's rows run from the bottom
    std::copy(flipped.begin() + long(size_t(height - 1 - y) * row), flipped.begin() + long(size_t(height - y) * row),
              rgba.begin() + long(size_t(y) * row));
  // Commands drawn without blending write their own alpha into the target, so the fourth byte of
  // each pixel may be below 255 until this loop.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the frame is opaque
}

}  // namespace pf
