/*
 * Checks the names of data files and turns pictures into PNG files. WritePng takes its bytes from
 * EncodePng, which collects the encoder's output in a string. The target is opened only once those
 * bytes exist, so a picture that cannot be encoded leaves an older file untouched.
 */
#include "platform/capture/screen_capture.h"
#include <filesystem>
#include <fstream>
#include <system_error>

#include <stb/stb_image_write.h>  // implemented once in platform/core/stb_libraries.cpp

namespace fs = std::filesystem;

namespace pf {

namespace {

// `context` is the string EncodePng passes in; appending works however many pieces arrive.
void AppendPngBytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
}

}  // namespace

bool SafeDataFileName(const std::string& name) {
  if (name.empty() || name[0] == '/') return false;
  for (char c : name)
    if (c == '\\' || c == ':' || c == '\0') return false;
  size_t start = 0;
  while (true) {
    size_t slash = name.find('/', start);
    std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // "shots/a.png" splits into "shots" and "a.png" and passes; "a//b" and "a/" each give an empty
    // part and fail.
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

std::string EncodePng(const Picture& p) {
  std::string out;
  // Widened before multiplying, so large sizes do not overflow an int.
  if (p.width <= 0 || p.height <= 0 || p.rgba.size() != size_t(p.width) * size_t(p.height) * 4) return out;
  stbi_write_png_to_func(AppendPngBytes, &out, p.width, p.height, 4, p.rgba.data(), p.width * 4);
  return out;
}

bool WritePng(const std::string& path, const Picture& p, std::string* error) {
  // Tested before any folder is created, and to give a mismatch its own message.
  if (p.width <= 0 || p.height <= 0 || p.rgba.size() != size_t(p.width) * size_t(p.height) * 4) {
    if (error) *error = "the picture's size does not match its pixels";
    return false;
  }
  std::error_code ec;
  fs::path target(path);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  if (ec) {
    if (error) *error = "cannot create " + target.parent_path().string() + ": " + ec.message();
    return false;
  }
  std::string bytes = EncodePng(p);
  if (bytes.empty()) {
    if (error) *error = "cannot encode a picture of " + std::to_string(p.width) + "x" + std::to_string(p.height);
    return false;
  }
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), std::streamsize(bytes.size()));
  f.close();
  // Tested after closing, since buffered bytes may only be written then; a failed open shows up
  // here too.
  if (!f) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace pf
