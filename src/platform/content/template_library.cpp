// The template library: resource paths checked, files read once and cached,
// templates that contain themselves refused.
#include "platform/content/template_parser.h"
#include "platform/core/read_file.h"

namespace pf {

namespace {

// Empty when `out` holds the file, else why it cannot be used; `missing`
// tells an absent file from a bad one.
std::string ReadFile(const std::string& path, std::string& out, bool* missing = nullptr) {
  std::string why;
  ReadStatus st = ReadRegularFile(path, kMaxContentBytes, out, why);
  // Written on success as well, so a caller's flag reflects this call.
  if (missing) *missing = st == ReadStatus::Missing;
  return st == ReadStatus::Ok ? std::string() : path + ": " + why;
}

// Parses content text, refusing values nested deeper than the limit before
// anything recursive walks them.
Json ParseText(const std::string& text, const std::string& file, std::string* error) {
  // The scan works on the raw text, before Json::parse builds a tree from it. A refusal returns a
  // discarded value, the same mark a failed parse leaves, so callers only test is_discarded().
  if (JsonNesting(text, kMaxJsonDepth) > kMaxJsonDepth) {
    if (error) *error = file + ": values nested more than " + std::to_string(kMaxJsonDepth) + " deep";
    return Json(Json::value_t::discarded);
  }
  // No callback, no exceptions, comments ignored: bad text comes back as a discarded value instead
  // of a throw.
  Json j = Json::parse(text, nullptr, false, true);
  if (j.is_discarded() && error) *error = file + ": not valid JSON";
  return j;
}

}  // namespace

// Compares whole parts between slashes, so "props/crate" and "a..b" pass while "a//b", "../a" and
// "/a" are refused.
bool TemplateLibrary::SafeResourcePath(const std::string& p) {
  if (p.empty() || p[0] == '/' || p.find('\\') != std::string::npos || p.find('\0') != std::string::npos)
    return false;
  size_t start = 0;
  // The bound includes p.size() to catch a trailing slash: for "a/" start becomes 2, the size, and
  // the part found there is empty.
  while (start <= p.size()) {
    size_t slash = p.find('/', start);
    std::string part = p.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return true;
}

// Builds the whole tree first and validates it afterwards, so a field may refer to an object that
// comes later in the file. On failure it returns null and passes on the parser's first error.
Template TemplateLibrary::ParseJson(const Json& j, const std::string& file, bool scene, std::string* error) {
  TemplateParser p{this, file, nullptr, {}};
  std::unique_ptr<TemplateNode> root;
  if (scene) {
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array()) {
      if (error) *error = file + ": a scene needs \"objects\": [...]";
      return nullptr;
    }
    root = std::make_unique<TemplateNode>();
    root->name = "";
    root->file = file;
    // The unnamed root is the scope for fields written in the scene. It does not raise p.depth, so
    // the scene's own objects are at depth 1.
    p.fileRoot = root.get();
    for (auto& oj : j["objects"]) {
      auto child = p.ParseNode(oj, "");
      if (!child) { if (error) *error = p.error; return nullptr; }
      child->parent = root.get();
      root->children.push_back(std::move(child));
    }
  } else {
    // The root is allocated first so references can resolve from it.
    auto preset = std::make_unique<TemplateNode>();
    // An instance root is a clone made inside ParseNode, so no node can be allocated ahead;
    // fileRoot stays null here and ParseNode sets it to the clone.
    if (j.is_object() && j.contains("instance")) {
      root = p.ParseNode(j, "");
    } else {
      p.fileRoot = preset.get();
      root = p.ParseNode(j, "", std::move(preset));
    }
    if (!root) { if (error) *error = p.error; return nullptr; }
    // "content/props/crate.json" gives "crate.json". Without a slash, npos + 1 wraps to 0 and the
    // whole string is used.
    if (root->name.empty()) root->name = file.substr(file.find_last_of('/') + 1);
  }
  if (!p.Validate(*root, scene ? "" : root->name)) {
    if (error) *error = p.error;
    return nullptr;
  }
  return Template(std::shared_ptr<TemplateNode>(std::move(root)));
}

Template TemplateLibrary::Parse(const std::string& text, const std::string& file, std::string* error) {
  Json j = ParseText(text, file, error);
  if (j.is_discarded()) return nullptr;
  bool scene = j.is_object() && j.contains("objects");
  return ParseJson(j, file, scene, error);
}

// Uses the path as given and bypasses the cache, so each call parses again; templates the file
// instances still go through Load.
Template TemplateLibrary::LoadFile(const std::string& filePath, std::string* error) {
  std::string text;
  if (std::string why = ReadFile(filePath, text); !why.empty()) {
    if (error) *error = why;
    return nullptr;
  }
  return Parse(text, filePath, error);
}

// Re-entered through ParseNode when a template instances another. Failures are not cached, so a
// later call reads the file again.
Template TemplateLibrary::Load(const std::string& resourcePath, std::string* error) {
  if (!SafeResourcePath(resourcePath)) {
    if (error) *error = "\"" + resourcePath + "\" is not a resource path inside the content folder";
    return nullptr;
  }
  auto it = cache_.find(resourcePath);
  if (it != cache_.end()) return it->second;
  for (auto& l : loading_)
    if (l == resourcePath) {
      if (error) *error = "template \"" + resourcePath + "\" contains itself";
      return nullptr;
    }
  std::string file = dir_ + "/" + resourcePath + ".json";
  std::string text;
  bool missing = false;
  if (std::string why = ReadFile(file, text, &missing); !why.empty()) {
    if (error) *error = missing ? "no template \"" + resourcePath + "\" (" + file + " is missing)" : why;
    return nullptr;
  }
  // The stack of paths now being parsed. If A instances B and B instances A, the second Load of A
  // finds it here and stops the recursion. Popping at once lets one template be instanced many
  // times.
  loading_.push_back(resourcePath);
  Template t = Parse(text, file, error);
  loading_.pop_back();
  if (t) cache_[resourcePath] = t;
  return t;
}

Template TemplateLibrary::LoadScene(const std::string& name, std::string* error) {
  // The check runs on the prefixed path, so an empty name is refused too: "scenes/" ends in an
  // empty part.
  std::string rp = "scenes/" + name;
  if (!SafeResourcePath(rp)) {
    if (error) *error = "\"" + name + "\" is not a scene name";
    return nullptr;
  }
  std::string file = dir_ + "/" + rp + ".json";
  std::string text;
  bool missing = false;
  if (std::string why = ReadFile(file, text, &missing); !why.empty()) {
    if (error) *error = missing ? "no scene \"" + name + "\" (" + file + " is missing)" : why;
    return nullptr;
  }
  Json j = ParseText(text, file, error);
  if (j.is_discarded()) return nullptr;
  // Passing true makes a file without "objects" an error, where Parse would read it as a template.
  return ParseJson(j, file, true, error);
}

}  // namespace pf
