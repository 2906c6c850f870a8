// Screen capture: a renderer hands the engine the pixels of a frame, and the
// engine writes them as a PNG file in the game's data folder. Headless runs
// have no renderer; a capture then writes nothing and says so in the log.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pf {

// An RGBA picture, 8 bits a channel, rows from the top.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes
};

// Supplied by a backend that draws. The engine asks once a frame has been
// drawn, for the frame at `factor` times the screen's width and height.
class ScreenCapture {
 public:
  virtual ~ScreenCapture() = default;
  // False, with the reason, when the frame cannot be read.
  virtual bool ReadFrame(int factor, Picture& out, std::string* error) = 0;
};

// A capture the game asked for, written at the end of the frame.
struct CaptureRequest {
  std::string file;  // relative to the data folder
  int factor = 1;
};

// True when `name` names a file inside the data folder: relative, no "." or
// ".." parts, no empty parts, no backslashes, colons or NUL bytes.
bool SafeDataFileName(const std::string& name);

// Larger factors would ask the renderer for pictures of hundreds of megabytes.
constexpr int kMaxCaptureFactor = 8;

// The PNG bytes of a picture, compressed (a phone's screenshot is a few
// hundred kilobytes, not the 13 MB of its raw pixels); empty when the
// picture's size does not match its pixels.
std::string EncodePng(const Picture& p);
// Writes `p` to `path`, creating missing folders; false with the reason.
bool WritePng(const std::string& path, const Picture& p, std::string* error);

}  // namespace pf
