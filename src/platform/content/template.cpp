#include "platform/content/template.h"
#include <cmath>
#include <fstream>
#include <sstream>
#include <set>
#include <cctype>
#include "platform/core/float_text.h"
#include "platform/physics/layers.h"

namespace pf {

double ShortFloat(float f) {
  if (!std::isfinite(f)) return 0;
  return std::strtod(ShortestFloatText(f).c_str(), nullptr);
}

TypeRegistry& TypeRegistry::Get() {
  static TypeRegistry r;
  return r;
}

std::string JsonKind(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return j.get<bool>() ? "true" : "false";
    case Json::value_t::string: return "\"" + j.get<std::string>() + "\"";
    case Json::value_t::array: return "a list";
    case Json::value_t::object: return "an object";
    default: return "the number " + j.dump();
  }
}

static bool ReadFloats(const Json& j, float* out, size_t minN, size_t maxN, FieldContext& c) {
  if (!j.is_array() || j.size() < minN || j.size() > maxN)
    return c.Fail("expected a list of " + std::to_string(minN) + (maxN > minN ? " to " + std::to_string(maxN) : "") +
                  " numbers, got " + JsonKind(j));
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) return c.Fail("expected numbers, got " + JsonKind(j[i]));
    out[i] = j[i].get<float>();
  }
  return true;
}

bool Codec<Vec2>::Read(const Json& j, Vec2& v, FieldContext& c) {
  float f[2] = {0, 0};
  if (!ReadFloats(j, f, 2, 2, c)) return false;
  v = {f[0], f[1]};
  return true;
}
bool Codec<Vec3>::Read(const Json& j, Vec3& v, FieldContext& c) {
  float f[3] = {0, 0, 0};
  if (!ReadFloats(j, f, 2, 3, c)) return false;
  v = {f[0], f[1], f[2]};
  return true;
}
bool Codec<Color>::Read(const Json& j, Color& v, FieldContext& c) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      auto hex = [&](size_t i) { return std::stoi(s.substr(i, 2), nullptr, 16) / 255.0f; };
      for (size_t i = 1; i < s.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return c.Fail("bad colour " + s);
      v = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
      return true;
    }
    return c.Fail("expected a colour like \"#ff8800\" or [r, g, b, a], got " + JsonKind(j));
  }
  float f[4] = {1, 1, 1, 1};
  if (!ReadFloats(j, f, 3, 4, c)) return false;
  v = {f[0], f[1], f[2], f[3]};
  return true;
}

GameObject* FieldContext::ObjectFor(const TemplateNode* n) const {
  if (!objects) return nullptr;
  auto it = objects->find(n);
  return it == objects->end() ? nullptr : it->second;
}

bool ReadRefNode(const Json& j, FieldContext& c, const TemplateNode*& node) {
  if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string())
    return c.Fail("expected a reference {\"ref\": \"Path/To/Object\"}, got " + JsonKind(j));
  std::string path = j["ref"].get<std::string>();
  node = c.scope ? c.scope->FindPath(path) : nullptr;
  if (!node) return c.Fail("no object at \"" + path + "\"");
  return true;
}

Json WriteObjectName(const GameObject* o) {
  if (!o) return nullptr;
  return o->name();
}

bool NodeHasComponent(const TemplateNode* n, const std::function<bool(Component*)>& isT) {
  for (auto& entry : n->components) {
    const TypeDesc* d = TypeRegistry::Get().Find(entry.type);
    if (!d) continue;
    auto tmp = d->make();
    if (isT(tmp.get())) return true;
  }
  return false;
}

bool Codec<Template>::Read(const Json& j, Template& v, FieldContext& c) {
  if (j.is_null()) { v = nullptr; return true; }
  if (j.is_object() && j.contains("template")) {
    if (!j["template"].is_string()) return c.Fail("\"template\" must be a resource path");
    std::string err;
    Template t = c.library ? c.library->Load(j["template"].get<std::string>(), &err) : nullptr;
    if (!t) return c.Fail(err.empty() ? "no template library" : err);
    v = t;
    return true;
  }
  const TemplateNode* n = nullptr;
  if (!ReadRefNode(j, c, n)) return c.Fail(c.error + " (or {\"template\": \"path\"})");
  if (!c.checking()) v = Template(c.owner, n);
  return true;
}

Json Codec<Template>::Write(const Template& v) {
  if (!v) return nullptr;
  return v->name;
}

bool CallOperation(Component& c, const std::string& op, const Json& arg, std::string* error) {
  const TypeDesc* d = TypeRegistry::Get().Find(c.typeName());
  if (!d) {
    if (error) *error = "component type \"" + c.typeName() + "\" is not registered";
    return false;
  }
  auto it = d->operations.find(op);
  if (it == d->operations.end()) {
    if (error) *error = c.typeName() + " has no operation \"" + op + "\"";
    return false;
  }
  return it->second(c, arg, error);
}

Json ComponentFields(const Component& c) {
  Json out = Json::object();
  const TypeDesc* d = TypeRegistry::Get().Find(c.typeName());
  if (!d) return out;
  for (auto& f : d->fields) out[f.name] = f.write(c);
  return out;
}

// ---------------------------------------------------------------------------
// Nodes

std::string TemplateNode::PathFrom(const TemplateNode* root) const {
  std::string p;
  for (const TemplateNode* n = this; n && n != root; n = n->parent)
    p = p.empty() ? n->name : n->name + "/" + p;
  if (root && root->parent == nullptr && !root->name.empty() && this != root && root->name != "")
    p = root->name + "/" + p;
  if (this == root) p = name;
  return p;
}

const TemplateNode* TemplateNode::FindPath(const std::string& path) const {
  const TemplateNode* cur = this;
  size_t start = 0;
  while (cur) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!part.empty() && part != ".") {
      const TemplateNode* next = nullptr;
      for (auto& ch : cur->children)
        if (ch->name == part) { next = ch.get(); break; }
      cur = next;
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return cur;
}

std::unique_ptr<TemplateNode> TemplateNode::Clone(
    std::unordered_map<const TemplateNode*, const TemplateNode*>& map) const {
  auto n = std::make_unique<TemplateNode>();
  n->name = name; n->tag = tag; n->layer = layer; n->active = active;
  n->position = position; n->rotation = rotation; n->scale = scale;
  n->components = components;
  n->file = file;
  map[this] = n.get();
  for (auto& ch : children) {
    auto c = ch->Clone(map);
    c->parent = n.get();
    n->children.push_back(std::move(c));
  }
  return n;
}

static void RemapScopes(TemplateNode* n, const std::unordered_map<const TemplateNode*, const TemplateNode*>& map) {
  for (auto& entry : n->components)
    for (auto& f : entry.fields) {
      auto it = map.find(f.scope);
      if (it != map.end()) f.scope = it->second;
    }
  for (auto& ch : n->children) RemapScopes(ch.get(), map);
}

// ---------------------------------------------------------------------------
// Parsing

namespace {

struct Parser {
  TemplateLibrary* lib;
  std::string file;
  const TemplateNode* fileRoot = nullptr;
  std::string error;

  bool Fail(const std::string& where, const std::string& msg) {
    if (error.empty()) error = file + ": " + where + ": " + msg;
    return false;
  }

  static std::string Where(const std::string& path) { return "object \"" + path + "\""; }

  bool ReadSpecFields(const Json& j, ComponentSpec& entry, const std::set<std::string>& skip) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (skip.count(it.key()) || it.key().rfind("//", 0) == 0) continue;
      // A later value of the same field replaces the earlier one.
      bool replaced = false;
      for (auto& f : entry.fields)
        if (f.name == it.key()) { f.value = it.value(); f.scope = fileRoot; f.file = file; replaced = true; }
      if (!replaced) entry.fields.push_back({it.key(), it.value(), fileRoot, file});
    }
    return true;
  }

  ComponentSpec* FindSpec(TemplateNode& n, const std::string& type, int index) {
    int k = 0;
    for (auto& s : n.components)
      if (s.type == type && k++ == index) return &s;
    return nullptr;
  }

  // Applies the keys a node may carry (also in overrides) onto `n`.
  bool ApplyKeys(const Json& j, TemplateNode& n, const std::string& path, bool isInstance) {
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
      if (sj.is_number()) { float f = sj.get<float>(); s = {f, f, 1}; }
      else {
        if (!Codec<Vec3>::Read(sj, s, c)) return Fail(Where(path) + ", \"scale\"", c.error);
        if (sj.size() == 2) s.z = 1;
      }
      n.scale = s;
    }
    if (j.contains("body")) {
      const Json& b = j["body"];
      if (!b.is_object()) return Fail(Where(path) + ", \"body\"", "expected an object");
      ComponentSpec* entry = FindSpec(n, "Rigidbody2D", 0);
      if (!entry) { n.components.push_back({"Rigidbody2D", {}}); entry = &n.components.back(); }
      if (b.contains("type")) {
        Json t = b["type"];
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
        ComponentSpec* existing = isInstance || cj.contains("index") ? FindSpec(n, type, index) : nullptr;
        if (existing) {
          ReadSpecFields(cj, *existing, {"type", "index"});
        } else {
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
        auto child = ParseNode(cj, path);
        if (!child) return false;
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
        if (it.value().contains("instance")) return Fail(Where(path + "/" + it.key()), "an override cannot be an instance");
        if (!ApplyKeys(it.value(), *target, path + "/" + it.key(), true)) return false;
      }
    }
    return true;
  }

  std::unique_ptr<TemplateNode> ParseNode(const Json& j, const std::string& parentPath,
                                          std::unique_ptr<TemplateNode> preset = nullptr) {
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
      Template t = lib->Load(j["instance"].get<std::string>(), &err);
      if (!t) { Fail(Where(parentPath.empty() ? name : parentPath + "/" + name), err); return nullptr; }
      std::unordered_map<const TemplateNode*, const TemplateNode*> map;
      n = t->Clone(map);
      RemapScopes(n.get(), map);
      n->parent = nullptr;
      if (preset) { preset->name = n->name; }
    } else {
      n = preset ? std::move(preset) : std::make_unique<TemplateNode>();
      n->file = file;
    }
    if (!fileRoot) fileRoot = n.get();
    std::string path = parentPath.empty() ? (name.empty() ? n->name : name) : parentPath + "/" + (name.empty() ? n->name : name);
    if (!ApplyKeys(j, *n, path, isInstance)) return nullptr;
    return n;
  }

  bool Validate(const TemplateNode& n, const std::string& path) {
    for (auto& entry : n.components) {
      const TypeDesc* d = TypeRegistry::Get().Find(entry.type);
      if (!d) return Fail(Where(path), "unknown behaviour \"" + entry.type + "\"");
      auto tmp = d->make();
      for (auto& f : entry.fields) {
        const FieldDesc* fd = d->FindField(f.name);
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
    }
    for (auto& ch : n.children)
      if (!Validate(*ch, path.empty() ? ch->name : path + "/" + ch->name)) return false;
    return true;
  }
};

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream ss;
  ss << f.rdbuf();
  out = ss.str();
  return true;
}

}  // namespace

bool TemplateLibrary::SafeResourcePath(const std::string& p) {
  if (p.empty() || p[0] == '/' || p.find('\\') != std::string::npos || p.find('\0') != std::string::npos)
    return false;
  size_t start = 0;
  while (start <= p.size()) {
    size_t slash = p.find('/', start);
    std::string part = p.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return true;
}

Template TemplateLibrary::ParseJson(const Json& j, const std::string& file, bool scene, std::string* error) {
  Parser p{this, file, nullptr, {}};
  std::unique_ptr<TemplateNode> root;
  if (scene) {
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array()) {
      if (error) *error = file + ": a scene needs \"objects\": [...]";
      return nullptr;
    }
    root = std::make_unique<TemplateNode>();
    root->name = "";
    root->file = file;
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
    if (j.is_object() && j.contains("instance")) {
      root = p.ParseNode(j, "");
    } else {
      p.fileRoot = preset.get();
      root = p.ParseNode(j, "", std::move(preset));
    }
    if (!root) { if (error) *error = p.error; return nullptr; }
    if (root->name.empty()) root->name = file.substr(file.find_last_of('/') + 1);
  }
  if (!p.Validate(*root, scene ? "" : root->name)) {
    if (error) *error = p.error;
    return nullptr;
  }
  return Template(std::shared_ptr<TemplateNode>(std::move(root)));
}

Template TemplateLibrary::Parse(const std::string& text, const std::string& file, std::string* error) {
  Json j = Json::parse(text, nullptr, false, true);
  if (j.is_discarded()) {
    if (error) *error = file + ": not valid JSON";
    return nullptr;
  }
  bool scene = j.is_object() && j.contains("objects");
  return ParseJson(j, file, scene, error);
}

Template TemplateLibrary::LoadFile(const std::string& filePath, std::string* error) {
  std::string text;
  if (!ReadFile(filePath, text)) {
    if (error) *error = filePath + ": cannot read the file";
    return nullptr;
  }
  return Parse(text, filePath, error);
}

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
  if (!ReadFile(file, text)) {
    if (error) *error = "no template \"" + resourcePath + "\" (" + file + " is missing)";
    return nullptr;
  }
  loading_.push_back(resourcePath);
  Template t = Parse(text, file, error);
  loading_.pop_back();
  if (t) cache_[resourcePath] = t;
  return t;
}

Template TemplateLibrary::LoadScene(const std::string& name, std::string* error) {
  std::string rp = "scenes/" + name;
  if (!SafeResourcePath(rp)) {
    if (error) *error = "\"" + name + "\" is not a scene name";
    return nullptr;
  }
  std::string file = dir_ + "/" + rp + ".json";
  std::string text;
  if (!ReadFile(file, text)) {
    if (error) *error = "no scene \"" + name + "\" (" + file + " is missing)";
    return nullptr;
  }
  Json j = Json::parse(text, nullptr, false, true);
  if (j.is_discarded()) {
    if (error) *error = file + ": not valid JSON";
    return nullptr;
  }
  return ParseJson(j, file, true, error);
}

}  // namespace pf
