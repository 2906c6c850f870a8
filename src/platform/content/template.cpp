// Templates as data: the behaviour type registry, the field codecs and the
// node tree with its paths and copies.
#include "platform/content/template.h"
#include <cctype>
#include <cmath>
#include "platform/core/float_text.h"

namespace pf {

// Goes through decimal text because widening the float directly would keep its binary rounding
// error in the JSON. JSON has no infinity or NaN, so those become 0.
double ShortFloat(float f) {
  if (!std::isfinite(f)) return 0;
  return std::strtod(ShortestFloatText(f).c_str(), nullptr);
}

// Built on the first call, so it is ready even for code that registers types during static
// initialisation.
TypeRegistry& TypeRegistry::Get() {
  static TypeRegistry r;
  return r;
}

// Worded to follow "got" in a message: simple values are shown, lists and objects only named.
std::string JsonKind(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return j.get<bool>() ? "true" : "false";
    case Json::value_t::string: {
      // Appended rather than "\"" + s + "\"": GCC 12 sees a false overlap in
      // that chain of temporaries (-Wrestrict) once it is inlined.
      std::string out = "\"";
      out += j.get_ref<const std::string&>();
      out += '"';
      return out;
    }
    case Json::value_t::array: return "a list";
    case Json::value_t::object: return "an object";
    default: return "the number " + j.dump();
  }
}

// `out` needs room for maxN numbers. Entries the list does not reach keep the caller's defaults,
// and a failure may leave some already overwritten, so the callers read into a local array.
static bool ReadFloats(const Json& j, float* out, size_t minN, size_t maxN, FieldContext& c) {
  if (!j.is_array() || j.size() < minN || j.size() > maxN)
    return c.Fail("expected a list of " + std::to_string(minN) + (maxN > minN ? " to " + std::to_string(maxN) : "") +
                  " numbers, got " + JsonKind(j));
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) return c.Fail("expected numbers, got " + JsonKind(j[i]));
    out[i] = j[i].get<float>();
    // Tested after the conversion: 1e39 is a finite double but infinite as a float.
    if (!std::isfinite(out[i])) return c.Fail("expected numbers within a float's range, got " + j[i].dump());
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
  // z may be left out and stays 0: [1, 2] reads as (1, 2, 0).
  if (!ReadFloats(j, f, 2, 3, c)) return false;
  v = {f[0], f[1], f[2]};
  return true;
}
bool Codec<Color>::Read(const Json& j, Color& v, FieldContext& c) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      auto hex = [&](size_t i) { return std::stoi(s.substr(i, 2), nullptr, 16) / 255.0f; };
      // Every digit is checked before `hex` runs, because stoi throws on text without digits and
      // accepts signs and spaces. "#ff8800" then gives 1, 136/255 (about 0.53), 0 and an alpha of
      // 1.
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

// Null while a file is only being checked, and for a node that has no entry in the map.
GameObject* FieldContext::ObjectFor(const TemplateNode* n) const {
  if (!objects) return nullptr;
  auto it = objects->find(n);
  return it == objects->end() ? nullptr : it->second;
}

bool ReadRefNode(const Json& j, FieldContext& c, const TemplateNode*& node) {
  // The order matters: indexing a const object by a missing key is undefined, so `contains` comes
  // first.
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

// A spec holds only a type name, so a throwaway component of each registered type is made for
// `isT` to test, usually by dynamic_cast; derived types therefore match too. Unregistered types
// are skipped.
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
    // Loaded even while only checking, so a missing or broken template file is reported at that
    // point.
    Template t = c.library ? c.library->Load(j["template"].get<std::string>(), &err) : nullptr;
    if (!t) return c.Fail(err.empty() ? "no template library" : err);
    v = t;
    return true;
  }
  const TemplateNode* n = nullptr;
  if (!ReadRefNode(j, c, n)) return c.Fail(c.error + " (or {\"template\": \"path\"})");
  // Shares ownership with the whole tree while pointing at one node in it, so the tree lives as
  // long as this template does. A check stops at finding the node and leaves `v` alone.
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
  // The registered function checks the argument itself, so false can also mean an argument of the
  // wrong type.
  return it->second(c, arg, error);
}

Json ComponentFields(const Component& c) {
  Json out = Json::object();
  const TypeDesc* d = TypeRegistry::Get().Find(c.typeName());
  if (!d) return out;
  // Read-only fields are included: they have a writer but no reader.
  for (auto& f : d->fields) out[f.name] = f.write(c);
  return out;
}

// ---------------------------------------------------------------------------
// Nodes

std::string TemplateNode::PathFrom(const TemplateNode* root) const {
  // Built from this node upwards, putting each parent's name in front and stopping before `root`.
  // A null root walks to the top and includes its name.
  std::string p;
  for (const TemplateNode* n = this; n && n != root; n = n->parent)
    p = p.empty() ? n->name : n->name + "/" + p;
  // A named root that tops its tree goes in front as well: Pin under Walls under Level gives
  // "Level/Walls/Pin". When `root` is itself a subtree, the result is only "Walls/Pin".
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
    // Empty and "." parts stay on the current node, so "" and "." return this node and "a//b"
    // equals "a/b". The path starts at the children, without this node's own name.
    if (!part.empty() && part != ".") {
      const TemplateNode* next = nullptr;
      // Among children of the same name the first wins; with no match `cur` becomes null, which
      // ends the loop and is returned.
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
  // The copied fields keep `scope` pointers into the source tree; `map` gives the new node for
  // each old one, so a caller can translate them.
  n->components = components;
  n->file = file;
  map[this] = n.get();
  for (auto& ch : children) {
    auto c = ch->Clone(map);
    // Each parent links its own children, so the node returned to the outermost caller has a null
    // parent.
    c->parent = n.get();
    n->children.push_back(std::move(c));
  }
  return n;
}

}  // namespace pf
