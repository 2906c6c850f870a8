/*
 * Draws contact sheets of the game's art to PNG files and, if asked, writes the sound clips as WAV
 * files. Each sheet is described as JSON for a small scene with a camera, world objects and a
 * label canvas. Render gives that scene an engine of its own, steps it to the sheet's moment,
 * builds a draw list and reads the pixels back. RunGalleryCommand opens one window and renderer
 * for all the sheets, collects them all before drawing the first, and stops at the first failure
 * with exit code 3.
 */
#include "app/gallery.h"
#include <cmath>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <fstream>
#include "platform/anim/skeleton_animation.h"
#include "platform/audio/synth.h"
#include "platform/backend/desktop/desktop_window.h"
#include <stb/stb_image_write.h>  // implemented once in platform/core/stb_libraries.cpp
#include "platform/physics/physics.h"
#include "platform/render/frame_builder.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/scene/engine.h"

namespace pinfall {

struct GalleryCommand {
  CLI::App* cmd = nullptr;
  std::string contentDir;
  std::string out = "docs/gallery";
  // When empty, the frame builder keeps the font of its own settings.
  std::string fontPath;
  std::string soundsDir;  // also every clip of the sound bank as a WAV file here
};

namespace {

using PlainJson = nlohmann::json;
namespace fs = std::filesystem;

// One sheet: world objects and labels in sheet pixels (origin bottom left),
// drawn after `seconds` of game time.
struct Sheet {
  std::string name;
  int width = 0, height = 0;
  // The scale between sheet pixels and world units. It sets both the camera's size and the result
  // of World, so it must be final before the first World call.
  float pixelsPerUnit = 80;
  pf::Color background{0.93f, 0.95f, 0.98f, 1};
  PlainJson objects = PlainJson::array();
  PlainJson labels = PlainJson::array();
  double seconds = 1.0;

  // Converts a sheet pixel to world units, with the middle of the sheet as the origin. On a sheet
  // 720 wide at 90 pixels a unit, x = 90 becomes (90 - 360) / 90 = -3. Width and height must be
  // set first.
  PlainJson World(float px, float py) const {
    return PlainJson::array({(px - float(width) * 0.5f) / pixelsPerUnit, (py - float(height) * 0.5f) / pixelsPerUnit});
  }
  // Places text in sheet pixels, without going through World, because labels hang on the canvas.
  // The list's size at the time of the call goes into the name, which keeps label names distinct.
  void Label(float px, float py, const std::string& text, int size = 15, const char* color = "#3a2440") {
    labels.push_back({{"name", "Label " + std::to_string(labels.size())},
                      {"position", {px, py}},
                      {"components", {{{"type", "Text"}, {"text", text}, {"fontSize", size}, {"color", color}}}}});
  }
  PlainJson Root() const {
    // An orthographic size is half the visible height, so a sheet 900 high at 90 pixels a unit
    // gets 5, and one unit covers exactly 90 pixels of the picture.
    PlainJson cam = {{"name", "Gallery Camera"},
                {"tag", "MainCamera"},
                {"components",
                 {{{"type", "Camera"},
                   {"orthographicSize", float(height) * 0.5f / pixelsPerUnit},
                   {"backgroundColor", {background.r, background.g, background.b, 1}}}}}};
    // The reference resolution equals the picture's size, so canvas positions can be given in
    // picture pixels.
    PlainJson canvas = {{"name", "Gallery Labels"},
                   {"components", {{{"type", "Canvas"}, {"referenceResolution", {width, height}}}}},
                   {"children", labels}};
    PlainJson children = PlainJson::array({cam, canvas});
    for (auto& o : objects) children.push_back(o);
    return {{"name", "Gallery " + name}, {"children", children}};
  }
};

// `name` goes into the title and the file name and is compared with "Hero" below; `data` is the
// skeleton's path in the content.
struct Character {
  const char* name;
  const char* data;
};

// A character per clip and moment. Every copy runs for one second at a time
// scale equal to the moment wanted, so all moments come out of one frame.
Sheet CharacterSheet(const std::string& contentDir, const Character& c, std::string& err) {
  Sheet s;
  s.name = std::string("characters_") + c.name;
  // On failure the sheet comes back with no size and the reason in `err`; the caller has to look
  // at `err` before it renders the sheet.
  pf::SkeletonDataRef d = pf::LoadSkeletonData(contentDir, c.data, &err);
  if (!d) return s;
  const float moments[] = {0, 0.25f, 0.5f, 0.75f, 1};
  const int cols = 5, cell = 104, left = 170, top = 44;
  // `anim` points into the loaded skeleton data, which `d` keeps alive for as long as the rows are
  // used.
  struct Row {
    std::string skin;
    const pf::SkeletonAnimationDef* anim;
  };
  std::vector<Row> rows;
  for (auto& skin : d->skins)
    for (auto& a : d->animations) {
      // The hero's own sword clips show the sword; his "sword" skin only
      // needs the plain clips.
      if (skin != "default" && c.name == std::string("Hero") && a.name.find("sword") != std::string::npos) continue;
      rows.push_back({skin, &a});
    }
  // The width is fixed at 170 + 5 * 104 + 70 = 760; the height grows with the rows, so ten rows
  // make 44 + 1040 + 10 = 1094. Both are needed before the first label or World call.
  s.width = left + cols * cell + 70;
  s.height = top + int(rows.size()) * cell + 10;
  s.pixelsPerUnit = 78;
  s.Label(float(s.width) * 0.5f, float(s.height) - 22, std::string(c.name) + " (" + c.data + "): clips at 0, 1/4, 1/2, 3/4 and the end", 17);
  for (size_t r = 0; r < rows.size(); ++r) {
    // The bottom edge of the row. Y grows upwards, so row 0 lies just under the title: with a
    // height of 1094 it starts at 1094 - 44 - 104 = 946.
    float y0 = float(s.height) - float(top) - float(r + 1) * float(cell);
    s.Label(float(left) * 0.5f, y0 + float(cell) * 0.5f + 8, rows[r].anim->name, 17);
    s.Label(float(left) * 0.5f, y0 + float(cell) * 0.5f - 14,
            "skin " + rows[r].skin + (rows[r].anim->loop ? ", loops" : ", once"), 13, "#6b5a78");
    for (int k = 0; k < cols; ++k) {
      float cx = float(left) + (float(k) + 0.5f) * float(cell);
      // Serves as the time scale below. For a clip of 2 s the second column gets 0.25 * 2 = 0.5,
      // and after the sheet's one second the clip stands at 0.5 s. This holds because `seconds`
      // keeps its default of 1.0 here.
      float t = moments[k] * rows[r].anim->duration;
      if (k == cols - 1 && rows[r].anim->loop) t -= 1e-3f;  // the end of a loop, just before it wraps
      s.objects.push_back({{"name", "Cell " + std::to_string(r) + " " + std::to_string(k)},
                           {"position", s.World(cx, y0 + 14)},
                           {"children", {{{"name", "Skeleton"},
                                          {"components", {{{"type", "SkeletonAnimation"},
                                                           {"skeletonData", c.data},
                                                           {"initialSkin", rows[r].skin},
                                                           {"startingAnimation", rows[r].anim->name},
                                                           {"timeScale", t}}}}}}}});
    }
  }
  return s;
}

PlainJson SpriteObject(const std::string& name, PlainJson pos, const std::string& sprite, float w, float h) {
  // The inner braces round the component's pairs make `components` an array holding one object;
  // without them the pairs would become an object in its place.
  return {{"name", name},
          {"position", pos},
          {"components", {{{"type", "SpriteRenderer"}, {"sprite", sprite}, {"size", {w, h}}}}}};
}

Sheet PropSheet() {
  Sheet s;
  s.name = "props";
  s.width = 720;
  s.height = 900;
  s.pixelsPerUnit = 90;
  s.Label(360, 876, "Props and effects", 20);
  struct P {
    const char* sprite;
    float w, h;
  };
  const P props[] = {{"coin_gold", 0.44f, 0.44f}, {"coin_silver", 0.44f, 0.44f}, {"gem_blue", 0.44f, 0.44f},
                     {"gem_red", 0.44f, 0.44f},   {"chest", 1.0f, 0.8f},        {"sword", 0.8f, 0.3f},
                     {"rock", 1, 1},              {"rock_piece", 0.2f, 0.2f},   {"saw", 1, 1},
                     {"weight", 0.9f, 0.9f},      {"pad", 2, 0.3f},             {"rope_cradle", 1.4f, 0.5f}};
  int i = 0;
  for (auto& p : props) {
    // Four columns, filled row by row, with the row from an integer division: the sword, index 5,
    // is in column 1 and row 1, at 90 + 180 = 270 and 780 - 150 = 630.
    float cx = 90 + float(i % 4) * 180, cy = 780 - float(i / 4) * 150;
    s.objects.push_back(SpriteObject(p.sprite, s.World(cx, cy), p.sprite, p.w, p.h));
    s.Label(cx, cy - 66, p.sprite);
    ++i;
  }
  // A pin of the level template (pulled left: the ring is its handle), a rope
  // and a floor drawn as the levels draw them.
  s.objects.push_back({{"name", "Pin"}, {"instance", "templates/mechanisms/Pin"}, {"position", s.World(200, 330)}, {"scale", {3, 1}}});
  s.Label(200, 290, "pin (pulled left)");
  s.objects.push_back({{"name", "Rope"}, {"position", s.World(440, 380)},
                       {"components", {{{"type", "SpriteRenderer"}, {"sprite", "rope"}, {"size", {0.12, 1.4}}}}}});
  s.Label(440, 300, "rope");
  s.objects.push_back({{"name", "Floor"}, {"tag", "Ground"}, {"layer", "Static"}, {"position", s.World(600, 340)},
                       {"colliders", {{{"shape", "box"}, {"size", {1.6, 0.8}}}}}});
  s.Label(600, 290, "floor / wall");
  const char* looks[] = {"fire", "flame", "sparkle", "smoke", "melt", "toxic", "celebrate"};
  int k = 0;
  for (const char* look : looks) {
    float cx = 60 + float(k) * 100, cy = 150;
    // Looping and starting on awake means that each effect is already running when the picture is
    // taken.
    s.objects.push_back({{"name", std::string("Effect ") + look}, {"position", s.World(cx, cy)},
                         {"components", {{{"type", "ParticleSystem"}, {"look", look}, {"duration", 3}, {"loop", true}, {"playOnAwake", true}}}}});
    s.Label(cx, 60, look);
    ++k;
  }
  // Early enough that the effects, 3 s long, are still in their first cycle.
  s.seconds = 0.8;
  return s;
}

Sheet BackdropSheet() {
  Sheet s;
  s.name = "backgrounds";
  s.width = 720;
  s.height = 460;
  // At this scale a backdrop of 9.5 by 17 units covers 228 by 408 pixels. That fits the columns
  // 230 apart and leaves room for the title above and the names below.
  s.pixelsPerUnit = 24;
  s.Label(360, 440, "Backdrops: levels 1-25, 26-50, 51-75", 18);
  const char* names[] = {"bg/bg1", "bg/bg2", "bg/bg3"};
  for (int i = 0; i < 3; ++i) {
    float cx = 130 + float(i) * 230;
    s.objects.push_back(SpriteObject(names[i], s.World(cx, 218), names[i], 9.5f, 17));
    s.Label(cx, 12, names[i]);
  }
  return s;
}

// Lays out the UI sprites in rows, left to right. They go into `labels` rather than `objects`,
// because images belong on the canvas and are sized in pixels.
Sheet UiSheet() {
  Sheet s;
  s.name = "ui";
  s.width = 720;
  s.height = 1400;
  s.Label(360, 1380, "UI skin", 20);
  struct U {
    const char* sprite;
    float w, h;
  };
  const U items[] = {{"ui/icon_coin", 64, 64},         {"ui/life", 56, 56},          {"ui/life_empty", 56, 56},    {"ui/icon_life", 80, 80},
                     {"ui/done", 48, 48},              {"ui/objective_coin", 64, 64}, {"ui/objective_big_coin", 64, 64},
                     {"ui/objective_goblin", 64, 64},  {"ui/objective_princess", 64, 64}, {"ui/coin_pack", 110, 110},
                     {"ui/btn_plus", 64, 64},          {"ui/btn_setting", 80, 80},    {"ui/btn_close", 70, 70},
                     {"ui/btn_prev", 80, 80},          {"ui/btn_next", 80, 80},       {"ui/btn_home", 80, 80},
                     {"ui/btn_level", 100, 100},       {"ui/btn_level_locked", 100, 100}, {"ui/btn_on", 140, 80},
                     {"ui/btn_off", 140, 80},          {"ui/btn_pause", 80, 80},      {"ui/btn_resume", 200, 80},
                     {"ui/hand", 100, 100},
                     {"ui/btn_play", 220, 90},         {"ui/btn_life", 200, 84},
                     {"ui/btn_buy", 200, 80},          {"ui/btn_buy_life", 200, 80},  {"ui/btn_double_coin", 200, 80},
                     {"ui/btn_replay", 200, 80},       {"ui/btn_skip", 200, 80},      {"ui/btn_restore", 200, 80},
                     {"ui/progress_frame", 220, 30},   {"ui/logo", 230, 124},         {"ui/studio_logo", 100, 100},
                     {"ui/panel_bg", 120, 160},        {"ui/panel_clear", 120, 170},  {"ui/panel_fail", 120, 170}};
  float x = 20, y = 1340, rowH = 0;
  int n = 0;
  for (auto& u : items) {
    // Starts a new row when the sprite and a margin of 20 no longer fit; the 46 leaves room for
    // the names. The seventh sprite would reach 704 + 64 + 20 = 788 of 720, so it moves down to y
    // = 1340 - (80 + 46) = 1214.
    if (x + u.w + 20 > float(s.width)) x = 20, y -= rowH + 46, rowH = 0;
    float cx = x + u.w * 0.5f, cy = y - u.h * 0.5f;
    // The bar is shown with its fill as a child, 10 pixels smaller each way and at 0.6, so that
    // the frame and the filled part can be judged together.
    if (std::string(u.sprite) == "ui/progress_frame") {
      s.labels.push_back({{"name", "Bar"}, {"position", {cx, cy}},
                          {"components", {{{"type", "Image"}, {"sprite", u.sprite}, {"size", {u.w, u.h}}}}},
                          {"children", {{{"name", "Fill"}, {"components", {{{"type", "Image"}, {"sprite", "ui/progress_fill"},
                                                                           {"size", {u.w - 10, u.h - 10}}, {"fillAmount", 0.6}}}}}}}});
    } else {
      s.labels.push_back({{"name", "Ui " + std::to_string(n)}, {"position", {cx, cy}},
                          {"components", {{{"type", "Image"}, {"sprite", u.sprite}, {"size", {u.w, u.h}}}}}});
    }
    // Drops the "ui/" that every name in the list starts with.
    std::string label = std::string(u.sprite).substr(3);
    s.Label(cx, y - u.h - 14, label, 13);
    // A narrow sprite still takes 96 pixels, to give the name under it some room.
    x += std::max(u.w, 96.0f) + 18;
    rowH = std::max(rowH, u.h);
    ++n;
  }
  return s;
}

// Draws one sheet to `<out>/<name>.png` and returns 0, or 3 after printing the reason. The engine
// is local, so no object or clock time carries over from one sheet to the next.
int Render(const GalleryCommand& c, Sheet& sheet, pf::DesktopWindow&, pf::GlRenderer& gl) {
  pf::EngineConfig cfg;
  cfg.contentDir = c.contentDir;
  cfg.screenWidth = sheet.width;
  cfg.screenHeight = sheet.height;
  pf::Engine e(cfg);
  e.log().AddSink([](const std::string& l) { std::cerr << "log: " << l << "\n"; });
  e.physics().SetGravity({0, 0});  // the sheet stands still: nothing falls out of its cell
  std::string err;
  // The sheet goes through text and the engine's own template parser, so a mistake in its JSON
  // comes back as a message here.
  pf::Template t = e.templates().Parse(sheet.Root().dump(), "gallery/" + sheet.name + ".json", &err);
  if (!t) {
    std::cerr << "pinfall: gallery " << sheet.name << ": " << err << "\n";
    return 3;
  }
  // The loop below steps while another 1/60 s still fits into the sheet's time: 60 steps for 1.0
  // s, 48 for 0.8 s. The 1e-9 absorbs the rounding of the summed steps, which could otherwise cost
  // the last one.
  e.Instantiate(t, {0, 0, 0}, 0, nullptr);
  while (e.time() + 1.0 / 60 <= sheet.seconds + 1e-9) e.Step();
  pf::FrameBuilder builder;
  // Set ahead of LoadResources, so the chosen font is in place when the resources are loaded.
  if (!c.fontPath.empty()) builder.mutableSettings().fontPath = c.fontPath;
  builder.LoadResources(c.contentDir, &e.log());
  pf::DrawList list;
  builder.Build(e, sheet.width, sheet.height, list);
  std::vector<uint8_t> px;
  std::string path = c.out + "/" + sheet.name + ".png";
  if (!gl.RenderToPixels(list, builder.atlas(), px, &err)) {
    std::cerr << "pinfall: " << err << "\n";
    return 3;
  }
  // Four bytes a pixel, rows packed without padding. This is also where an output folder that
  // could not be created shows up, since that error is not checked earlier.
  if (!stbi_write_png(path.c_str(), sheet.width, sheet.height, 4, px.data(), sheet.width * 4)) {
    std::cerr << "pinfall: cannot write " << path << "\n";
    return 3;
  }
  std::cout << path << " (" << sheet.width << "x" << sheet.height << ", " << list.drawCalls() << " draw calls)\n";
  return 0;
}

// 16-bit mono WAV files of every clip, to listen to the sound bank.
int WriteSounds(const GalleryCommand& c) {
  pf::SoundBank bank;
  std::string err;
  if (!bank.Load(c.contentDir, &err)) {
    std::cerr << "pinfall: " << err << "\n";
    return 3;
  }
  std::error_code ec;
  // The error code is not looked at; a folder that is missing makes the first file fail below,
  // with its path in the message.
  fs::create_directories(c.soundsDir, ec);
  for (const std::string& name : bank.names()) {
    std::vector<int16_t> pcm = bank.RenderPcm(name);
    // Clip names may hold slashes, which would point into subfolders that do not exist, so "a/b c"
    // is written as "a_b_c.wav".
    std::string file = name;
    for (char& ch : file)
      if (ch == '/' || ch == ' ') ch = '_';
    std::string path = c.soundsDir + "/" + file + ".wav";
    std::ofstream f(path, std::ios::binary);
    // Writes the low byte first by shifting, so the files come out little-endian, as WAV requires,
    // on any host.
    auto u32 = [&](uint32_t v) { f.put(char(v)).put(char(v >> 8)).put(char(v >> 16)).put(char(v >> 24)); };
    auto u16 = [&](uint16_t v) { f.put(char(v)).put(char(v >> 8)); };
    // Two bytes a sample, one channel.
    uint32_t bytes = uint32_t(pcm.size() * 2);
    // The RIFF size leaves out its own first 8 bytes: of the 44-byte header 36 count, so 100
    // samples give 36 + 200 = 236 in a file of 244 bytes. The format chunk is 16 bytes long and
    // starts with 1 for PCM and 1 for mono.
    f.write("RIFF", 4), u32(36 + bytes), f.write("WAVEfmt ", 8), u32(16), u16(1), u16(1);
    // Sample rate, bytes a second, bytes a frame and bits a sample. All four, and `bytes` above,
    // have to change together if the sample format or the channel count does.
    u32(pf::SoundBank::kRate), u32(pf::SoundBank::kRate * 2), u16(2), u16(16);
    f.write("data", 4), u32(bytes);
    for (int16_t s : pcm) u16(uint16_t(s));
    // A stream's failure state sticks, so this one test catches a file that did not open as well
    // as an earlier write that failed.
    if (!f) {
      std::cerr << "pinfall: cannot write " << path << "\n";
      return 3;
    }
    std::cout << path << " (" << double(pcm.size()) / pf::SoundBank::kRate << " s)\n";
  }
  return 0;
}

}  // namespace

std::shared_ptr<GalleryCommand> AddGalleryCommand(CLI::App& app, const std::string& contentDir) {
  auto c = std::make_shared<GalleryCommand>();
  c->contentDir = contentDir;
  // The environment supplies a default that --font replaces during parsing.
  if (const char* f = std::getenv("PINFALL_FONT"); f && *f) c->fontPath = f;
  c->cmd = app.add_subcommand("gallery", "render contact sheets of every character, clip, prop, effect and UI sprite");
  c->cmd->add_option("--content", c->contentDir, "content folder")->check(CLI::ExistingDirectory);
  c->cmd->add_option("--out", c->out, "folder for the PNGs")->capture_default_str();
  c->cmd->add_option("--font", c->fontPath, "TrueType font of the labels");
  c->cmd->add_option("--sounds", c->soundsDir, "also write every sound clip as a WAV file into this folder");
  return c;
}

bool RunGalleryCommand(const GalleryCommand& c, int& exitCode) {
  if (!c.cmd || !*c.cmd) return false;
  // Each early return below leaves this failure code standing; it becomes 0 only after the last
  // sheet and sound.
  exitCode = 3;
  std::error_code ec;
  fs::create_directories(c.out, ec);
  // Declared before the renderer, so that it is destroyed after it and the renderer's clean-up
  // still finds its window.
  pf::DesktopWindow window;
  pf::GlRenderer gl;
  pf::WindowOptions wo;
  wo.visible = false;
  wo.offscreen = true;
  // The window can stay tiny: the picture's size comes from each sheet, not from here.
  wo.width = 64;
  wo.height = 64;
  wo.vsync = false;
  std::string err;
  // Tries to draw without a screen first. If the window or the renderer fails, it is closed and
  // opened again as an ordinary hidden window, and the first reason is kept so that the final
  // message can give both.
  if (!window.Open(wo, &err) || !gl.Init(&err)) {
    std::string first = err;
    // `err` has to be empty again, because the check after CharacterSheet takes any text in it for
    // a failure.
    err.clear();
    wo.offscreen = false;
    window.Close();
    if (!window.Open(wo, &err) || !gl.Init(&err)) {
      std::cerr << "pinfall: cannot draw without a screen: " << first << "; nor with one: " << err << "\n";
      return true;
    }
  }
  std::vector<Sheet> sheets;
  const Character chars[] = {{"Hero", "skeletons/Hero"}, {"Goblin", "skeletons/Goblin"}, {"Princess", "skeletons/Princess"}};
  for (auto& ch : chars) {
    sheets.push_back(CharacterSheet(c.contentDir, ch, err));
    if (!err.empty()) {
      std::cerr << "pinfall: " << err << "\n";
      return true;
    }
  }
  sheets.push_back(PropSheet());
  sheets.push_back(BackdropSheet());
  sheets.push_back(UiSheet());
  // Sheets written before a failure stay on disk; the rest, and the sounds, are skipped.
  for (auto& s : sheets)
    if (Render(c, s, window, gl) != 0) return true;
  if (!c.soundsDir.empty() && WriteSounds(c) != 0) return true;
  exitCode = 0;
  return true;
}

}  // namespace pinfall
