// Private to the template loader: the parser that turns one file's JSON
// into template nodes (template_parse.cpp) and checks every field against the
// registered behaviours (template_validate.cpp).
#pragma once
#include <memory>
#include <set>
#include <string>
#include "platform/content/template.h"

namespace pf {

struct TemplateParser {
  TemplateLibrary* lib;
  std::string file;
  const TemplateNode* fileRoot = nullptr;
  std::string error;  // the first problem, "file: where: what"
  int depth = 0;      // of the object being parsed; the file's root is 1

  bool Fail(const std::string& where, const std::string& msg);
  static std::string Where(const std::string& path) { return "object \"" + path + "\""; }

  // One object of the file (and its children, instances and overrides).
  std::unique_ptr<TemplateNode> ParseNode(const Json& j, const std::string& parentPath,
                                          std::unique_ptr<TemplateNode> preset = nullptr);
  // Applies the keys a node may carry (also in overrides) onto `n`.
  bool ApplyKeys(const Json& j, TemplateNode& n, const std::string& path, bool isInstance);
  bool ReadSpecFields(const Json& j, ComponentSpec& entry, const std::set<std::string>& skip);
  ComponentSpec* FindSpec(TemplateNode& n, const std::string& type, int index);

  // Every behaviour known and every field readable, read once into a
  // throw-away behaviour so a bad value is reported at load, not at play.
  bool Validate(const TemplateNode& n, const std::string& path);
};

}  // namespace pf
