// Checking a parsed template against the registered behaviours.
#include "platform/content/template_parser.h"

namespace pf {

// Walks the finished tree, cloned instances included, since overrides may have changed their
// fields. Fields are read in stored order into one temporary behaviour.
bool TemplateParser::Validate(const TemplateNode& n, const std::string& path) {
  for (auto& entry : n.components) {
    const TypeDesc* d = TypeRegistry::Get().Find(entry.type);
    if (!d) return Fail(Where(path), "unknown behaviour \"" + entry.type + "\"");
    auto tmp = d->make();
    for (auto& f : entry.fields) {
      const FieldDesc* fd = d->FindField(f.name);
      // Set directly, not through Fail, because the field may come from another file than the one
      // being parsed.
      if (!fd) { error = f.file + ": " + Where(path) + ", " + entry.type + ": unknown field \"" + f.name + "\""; return false; }
      if (!fd->read) { error = f.file + ": " + Where(path) + ", " + entry.type + ": field \"" + f.name + "\" cannot be set"; return false; }
      FieldContext c;
      c.scope = f.scope;
      c.library = lib;
      if (!fd->read(*tmp, f.value, c)) {
        error = f.file + ": " + Where(path) + ", " + entry.type + ", field \"" + f.name + "\": " + c.error;
        return false;
      }
    }
    // Runs after all fields are read, as it judges them together. The message names the last
    // field's file, or this file when there are none.
    if (std::string why = d->check ? d->check(*tmp) : ""; !why.empty()) {
      error = (entry.fields.empty() ? file : entry.fields.back().file) + ": " + Where(path) + ", " + entry.type + ": " + why;
      return false;
    }
  }
  for (auto& ch : n.children)
    if (!Validate(*ch, path.empty() ? ch->name : path + "/" + ch->name)) return false;
  return true;
}

}  // namespace pf
