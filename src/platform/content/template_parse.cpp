// Parsing one template or scene file into nodes: names, tags, layers,
// transforms, bodies, colliders, components, children, instances of other
// templates and overrides into them.
#include <algorithm>
#include <map>
#include "platform/content/template_parser.h"
#include "platform/physics/layers.h"

namespace pf {

// How deep objects may sit inside each other, counting the objects that
// instances bring in: deeper trees are refused, never walked.
constexpr int kMaxChildDepth = 64;

// Height of the tree, counted no further than limit + 1, which also bounds the recursion. With
// limit 64, a chain of 64 nodes gives 64 and any longer chain gives 65, enough for the caller to
// see that it is too deep.
static int TreeHeight(const TemplateNode& n, int limit) {
  int h = 0;
  if (limit <= 0) return 1;
  for (auto& ch : n.children) h = std::max(h, TreeHeight(*ch, limit - 1));
  return h + 1;
}

// After a clone, field scopes still point at nodes of the shared template. This moves them to the
// matching copies, so references resolve inside the instance; a scope not in the map is left
// alone.
static void RemapScopes(TemplateNode* n, const std::unordered_map<const TemplateNode*, const TemplateNode*>& map) {
  for (auto& entry : n->components)
    for (auto& f : entry.fields) {
      auto it = map.find(f.scope);
      if (it != map.end()) f.scope = it->second;
    }
  for (auto& ch : n->children) RemapScopes(ch.get(), map);
}

// Keeps the first message, so outer callers can fail again without hiding the cause. Returns false
// to allow "return Fail(...)".
bool TemplateParser::Fail(const std::string& where, const std::string& msg) {
  if (error.empty()) error = file + ": " + where + ": " + msg;
  return false;
}

// Stores values as raw JSON; their names and types are checked later, in Validate. Keys that start
// with "//" are skipped as notes.
bool TemplateParser::ReadSpecFields(const Json& j, ComponentSpec& entry, const std::set<std::string>& skip) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (skip.count(it.key()) || it.key().rfind("//", 0) == 0) continue;
    // A later value of the same field replaces the earlier one.
    bool replaced = false;
    // Scope and file change with the value: a reference written in an override resolves from the
    // overriding file's root, and an error names that file.
    for (auto& f : entry.fields)
      if (f.name == it.key()) { f.value = it.value(); f.scope = fileRoot; f.file = file; replaced = true; }
    if (!replaced) entry.fields.push_back({it.key(), it.value(), fileRoot, file});
  }
  return true;
}

// The index counts only components of the same type, since k++ runs only after the type matches:
// in Box, Circle, Box, index 1 of Box is the third entry. The pointer goes into n.components, so
// adding a component can invalidate it.
ComponentSpec* TemplateParser::FindSpec(TemplateNode& n, const std::string& type, int index) {
  int k = 0;
  for (auto& s : n.components)
    if (s.type == type && k++ == index) return &s;
  return nullptr;
}

// Sets only the keys present, leaving other values as they were, which is what lets instances and
// overrides reuse it. The order matters: body and colliders come before components, so an "index"
// can reach the entries they add, and children come before overrides, so an override can reach a
// new child. A failure may leave the node half changed; the caller drops the tree.
bool TemplateParser::ApplyKeys(const Json& j, TemplateNode& n, const std::string& path, bool isInstance) {
  static const std::set<std::string> known = {"name", "tag", "layer", "active", "position", "rotation", "scale",
                                              "body", "colliders", "components", "children", "instance",
                                              "overrides"};
  for (auto it = j.begin(); it != j.end(); ++it)
    if (!known.count(it.key()) && it.key().rfind("//", 0) != 0)
      return Fail(Where(path), "unknown key \"" + it.key() + "\"");
  FieldContext c;
  if (j.contains("name")) {
    if (!j["name"].is_string()) return Fail(Where(path), "\"name\" must be a string");
    n.name = j["name"];
  }
  if (j.contains("tag")) {
    if (!j["tag"].is_string()) return Fail(Where(path), "\"tag\" must be a string");
    n.tag = j["tag"];
  }
  if (j.contains("layer")) {
    if (!j["layer"].is_string()) return Fail(Where(path), "\"layer\" must be a layer name");
    int l = NameToLayer(j["layer"]);
    if (l < 0) return Fail(Where(path), "unknown layer \"" + j["layer"].get<std::string>() + "\"");
    n.layer = l;
  }
  if (j.contains("active")) {
    if (!Codec<bool>::Read(j["active"], n.active, c)) return Fail(Where(path) + ", \"active\"", c.error);
  }
  if (j.contains("position")) {
    if (!Codec<Vec3>::Read(j["position"], n.position, c)) return Fail(Where(path) + ", \"position\"", c.error);
  }
  if (j.contains("rotation")) {
    if (!Codec<float>::Read(j["rotation"], n.rotation, c)) return Fail(Where(path) + ", \"rotation\"", c.error);
  }
  if (j.contains("scale")) {
    Vec3 s{1, 1, 1};
    const Json& sj = j["scale"];
    // A single number scales x and y only: 2 gives (2, 2, 1).
    if (sj.is_number()) {
      float f = 1;
      if (!Codec<float>::Read(sj, f, c)) return Fail(Where(path) + ", \"scale\"", c.error);
      s = {f, f, 1};
    }
    else {
      if (!Codec<Vec3>::Read(sj, s, c)) return Fail(Where(path) + ", \"scale\"", c.error);
      // Two numbers give no depth, so z is set to 1 whatever the codec left there.
      if (sj.size() == 2) s.z = 1;
    }
    n.scale = s;
  }
  if (j.contains("body")) {
    const Json& b = j["body"];
    if (!b.is_object()) return Fail(Where(path) + ", \"body\"", "expected an object");
    // An instance may already carry a body; its entry is then edited, not doubled.
    ComponentSpec* entry = FindSpec(n, "Rigidbody2D", 0);
    if (!entry) { n.components.push_back({"Rigidbody2D", {}}); entry = &n.components.back(); }
    if (b.contains("type")) {
      Json t = b["type"];
      // "type" is stored under the field name bodyType, so it is left out of the copy below.
      // Validate reads fields in order, so this later entry wins over an inherited one.
      entry->fields.push_back({"bodyType", t, fileRoot, file});
    }
    ReadSpecFields(b, *entry, {"type"});
  }
  if (j.contains("colliders")) {
    const Json& cs = j["colliders"];
    if (!cs.is_array()) return Fail(Where(path) + ", \"colliders\"", "expected a list");
    static const std::map<std::string, std::string> shapes = {
        {"box", "BoxCollider2D"}, {"circle", "CircleCollider2D"}, {"polygon", "PolygonCollider2D"},
        {"edge", "EdgeCollider2D"}, {"capsule", "CapsuleCollider2D"}};
    for (auto& cj : cs) {
      if (!cj.is_object() || !cj.contains("shape") || !cj["shape"].is_string())
        return Fail(Where(path) + ", \"colliders\"", "each collider needs a \"shape\" (box, circle, polygon, edge, capsule)");
      auto sh = shapes.find(cj["shape"].get<std::string>());
      if (sh == shapes.end())
        return Fail(Where(path) + ", \"colliders\"", "unknown shape \"" + cj["shape"].get<std::string>() + "\"");
      ComponentSpec entry{sh->second, {}};
      ReadSpecFields(cj, entry, {"shape"});
      n.components.push_back(std::move(entry));
    }
  }
  if (j.contains("components")) {
    const Json& cs = j["components"];
    if (!cs.is_array()) return Fail(Where(path) + ", \"components\"", "expected a list");
    for (auto& cj : cs) {
      if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
        return Fail(Where(path) + ", \"components\"", "each component needs a \"type\"");
      std::string type = cj["type"];
      int index = 0;
      if (cj.contains("index")) {
        if (!cj["index"].is_number_integer()) return Fail(Where(path) + ", " + type, "\"index\" must be a whole number");
        index = cj["index"];
      }
      // In an instance or override, an entry without "index" edits the first component of its
      // type, or adds one if there is none. In a plain object it adds a new one, so two entries of
      // one type give two components.
      ComponentSpec* existing = isInstance || cj.contains("index") ? FindSpec(n, type, index) : nullptr;
      if (existing) {
        ReadSpecFields(cj, *existing, {"type", "index"});
      } else {
        // An index has to hit an existing component; it cannot be used to append.
        if (cj.contains("index")) return Fail(Where(path) + ", " + type, "no such component to override");
        ComponentSpec entry{type, {}};
        ReadSpecFields(cj, entry, {"type"});
        n.components.push_back(std::move(entry));
      }
    }
  }
  if (j.contains("children")) {
    const Json& ch = j["children"];
    if (!ch.is_array()) return Fail(Where(path) + ", \"children\"", "expected a list");
    for (auto& cj : ch) {
      // depth is this object's own, so at 64 a child would be the 65th level.
      if (depth >= kMaxChildDepth)
        return Fail(Where(path) + ", \"children\"", "objects nested more than " + std::to_string(kMaxChildDepth) + " deep");
      auto child = ParseNode(cj, path);
      if (!child) return false;
      // The children list owns the child; parent is a plain back pointer. It stays valid when the
      // unique_ptr holding n is moved, because the node itself does not move.
      child->parent = &n;
      n.children.push_back(std::move(child));
    }
  }
  if (j.contains("overrides")) {
    const Json& ov = j["overrides"];
    if (!ov.is_object()) return Fail(Where(path) + ", \"overrides\"", "expected an object of \"Path\": {...}");
    for (auto it = ov.begin(); it != ov.end(); ++it) {
      TemplateNode* target = const_cast<TemplateNode*>(n.FindPath(it.key()));
      if (!target) return Fail(Where(path) + ", \"overrides\"", "no object at \"" + it.key() + "\"");
      if (!it.value().is_object()) return Fail(Where(path + "/" + it.key()), "an override must be an object");
      // ApplyKeys accepts the "instance" key but does not act on it, so without this test it would
      // be ignored in silence.
      if (it.value().contains("instance")) return Fail(Where(path + "/" + it.key()), "an override cannot be an instance");
      // Passing true makes component entries edit the target's existing ones.
      if (!ApplyKeys(it.value(), *target, path + "/" + it.key(), true)) return false;
    }
  }
  return true;
}

std::unique_ptr<TemplateNode> TemplateParser::ParseNode(const Json& j, const std::string& parentPath,
                                                        std::unique_ptr<TemplateNode> preset) {
  if (!j.is_object()) {
    Fail(Where(parentPath), "an object must be a JSON object, got " + JsonKind(j));
    return nullptr;
  }
  std::string name = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "";
  std::unique_ptr<TemplateNode> n;
  bool isInstance = j.contains("instance");
  if (isInstance) {
    if (!j["instance"].is_string()) { Fail(Where(parentPath + "/" + name), "\"instance\" must be a resource path"); return nullptr; }
    std::string err;
    // The library parses the other file with a parser of its own, so this one's depth and fileRoot
    // are untouched. Its error is wrapped with the place of the instance in this file.
    Template t = lib->Load(j["instance"].get<std::string>(), &err);
    if (!t) { Fail(Where(parentPath.empty() ? name : parentPath + "/" + name), err); return nullptr; }
    std::unordered_map<const TemplateNode*, const TemplateNode*> map;
    // The loaded template is shared through the cache, so the keys below must change a copy.
    n = t->Clone(map);
    RemapScopes(n.get(), map);
    n->parent = nullptr;
    if (preset) { preset->name = n->name; }
  } else {
    n = preset ? std::move(preset) : std::make_unique<TemplateNode>();
    n->file = file;
  }
  // Must be set before ApplyKeys, which stores fileRoot in the fields it reads.
  if (!fileRoot) fileRoot = n.get();
  std::string path = parentPath.empty() ? (name.empty() ? n->name : name) : parentPath + "/" + (name.empty() ? n->name : name);
  // depth is still the parent's here. Under a parent at depth 60, an instance 4 high fits (64) and
  // one 5 high is refused.
  if (isInstance && depth + TreeHeight(*n, kMaxChildDepth) > kMaxChildDepth) {
    Fail(Where(path), "objects nested more than " + std::to_string(kMaxChildDepth) + " deep with this instance");
    return nullptr;
  }
  ++depth;
  bool ok = ApplyKeys(j, *n, path, isInstance);
  --depth;
  if (!ok) return nullptr;
  return n;
}

}  // namespace pf
