// Templates: stored object trees loaded from the JSON files under content/,
// and the registry of component types and their editable fields.
#pragma once
#include <cmath>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>
#include "platform/core/math.h"
#include "platform/core/trace.h"
#include "platform/scene/game_object.h"

namespace pf {

struct TemplateNode;
class TemplateLibrary;

// A template is shared and immutable; a template may be a subtree of a file.
using Template = std::shared_ptr<const TemplateNode>;

struct FieldValue {
  std::string name;
  Json value;
  const TemplateNode* scope = nullptr;  // references resolve from here
  std::string file;                     // where it was written, for messages
};

struct ComponentSpec {
  std::string type;
  std::vector<FieldValue> fields;  // in file order; later entries win
};

struct TemplateNode {
  std::string name;
  std::string tag = "Untagged";
  int layer = 0;
  bool active = true;
  Vec3 position{};
  float rotation = 0;
  Vec3 scale{1, 1, 1};
  std::vector<ComponentSpec> components;
  std::vector<std::unique_ptr<TemplateNode>> children;
  TemplateNode* parent = nullptr;
  std::string file;  // for messages

  std::string PathFrom(const TemplateNode* root) const;
  const TemplateNode* FindPath(const std::string& path) const;
  std::unique_ptr<TemplateNode> Clone(std::unordered_map<const TemplateNode*, const TemplateNode*>& map) const;
};

// ---------------------------------------------------------------------------
// Field reading and writing.

struct FieldContext {
  const TemplateNode* scope = nullptr;
  // Node -> created object; null while a file is only being checked.
  const std::unordered_map<const TemplateNode*, GameObject*>* objects = nullptr;
  Template owner;  // keeps the tree alive for templates that point into it
  TemplateLibrary* library = nullptr;
  std::string error;
  bool checking() const { return objects == nullptr; }
  bool Fail(std::string msg) { error = std::move(msg); return false; }
  GameObject* ObjectFor(const TemplateNode* n) const;
};

std::string JsonKind(const Json& j);

template <class F, class = void> struct Codec;  // Read(json, F&, ctx) / Write(F) -> json

template <> struct Codec<bool> {
  static bool Read(const Json& j, bool& v, FieldContext& c) {
    if (!j.is_boolean()) return c.Fail("expected true or false, got " + JsonKind(j));
    v = j.get<bool>(); return true;
  }
  static Json Write(bool v) { return v; }
};
template <> struct Codec<int32_t> {
  static bool Read(const Json& j, int32_t& v, FieldContext& c) {
    if (!j.is_number_integer()) return c.Fail("expected a whole number, got " + JsonKind(j));
    auto x = j.get<int64_t>();
    if (x < INT32_MIN || x > INT32_MAX) return c.Fail("number out of range");
    v = int32_t(x); return true;
  }
  static Json Write(int32_t v) { return v; }
};
// Floats are written in their shortest form (0.05, not 0.05000000074505806).
double ShortFloat(float f);

template <> struct Codec<float> {
  static bool Read(const Json& j, float& v, FieldContext& c) {
    if (!j.is_number()) return c.Fail("expected a number, got " + JsonKind(j));
    v = j.get<float>();
    // Past a float's range it would turn infinite and reach the physics.
    if (!std::isfinite(v)) return c.Fail("expected a number within a float's range, got " + j.dump());
    return true;
  }
  static Json Write(float v) { return ShortFloat(v); }
};
template <> struct Codec<std::string> {
  static bool Read(const Json& j, std::string& v, FieldContext& c) {
    if (!j.is_string()) return c.Fail("expected a string, got " + JsonKind(j));
    v = j.get<std::string>(); return true;
  }
  static Json Write(const std::string& v) { return v; }
};
template <> struct Codec<Vec2> {
  static bool Read(const Json& j, Vec2& v, FieldContext& c);
  static Json Write(Vec2 v) { return Json::array({ShortFloat(v.x), ShortFloat(v.y)}); }
};
template <> struct Codec<Vec3> {
  static bool Read(const Json& j, Vec3& v, FieldContext& c);
  static Json Write(Vec3 v) { return Json::array({ShortFloat(v.x), ShortFloat(v.y), ShortFloat(v.z)}); }
};
template <> struct Codec<Color> {
  static bool Read(const Json& j, Color& v, FieldContext& c);
  static Json Write(Color v) { return Json::array({ShortFloat(v.r), ShortFloat(v.g), ShortFloat(v.b), ShortFloat(v.a)}); }
};

// Enumerations: written as the value's name when the type has names, read
// from a name or a number.
template <class E> struct EnumNames { static constexpr const char* const* names = nullptr; static constexpr int count = 0; };
template <class E> struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static bool Read(const Json& j, E& v, FieldContext& c) {
    if (j.is_number_integer()) { v = E(j.get<int>()); return true; }
    if (j.is_string()) {
      for (int i = 0; i < EnumNames<E>::count; ++i)
        if (j.get<std::string>() == EnumNames<E>::names[i]) { v = E(i); return true; }
      return c.Fail("unknown value \"" + j.get<std::string>() + "\"");
    }
    return c.Fail("expected a name or a number, got " + JsonKind(j));
  }
  static Json Write(E v) {
    int i = int(v);
    if (i >= 0 && i < EnumNames<E>::count) return EnumNames<E>::names[i];
    return i;
  }
};

// {"ref": "Path/To/Object"} relative to the file (or template) the field is
// written in; "" or "." is that root itself.
bool ReadRefNode(const Json& j, FieldContext& c, const TemplateNode*& node);
Json WriteObjectName(const GameObject* o);

template <> struct Codec<ObjRef> {
  static bool Read(const Json& j, ObjRef& v, FieldContext& c) {
    if (j.is_null()) { v = nullptr; return true; }
    const TemplateNode* n = nullptr;
    if (!ReadRefNode(j, c, n)) return false;
    if (!c.checking()) v = c.ObjectFor(n);
    return true;
  }
  static Json Write(const ObjRef& v) { return WriteObjectName(v.get()); }
};

bool NodeHasComponent(const TemplateNode* n, const std::function<bool(Component*)>& isT);

template <class T> struct Codec<Ref<T>> {
  static bool Read(const Json& j, Ref<T>& v, FieldContext& c) {
    if (j.is_null()) { v = nullptr; return true; }
    const TemplateNode* n = nullptr;
    if (!ReadRefNode(j, c, n)) return false;
    if (c.checking()) {
      if (!NodeHasComponent(n, [](Component* x) { return dynamic_cast<T*>(x) != nullptr; }))
        return c.Fail("object \"" + n->name + "\" has no " + GameObject::TypeNameOf<T>());
      return true;
    }
    GameObject* o = c.ObjectFor(n);
    v = o ? o->GetComponent<T>() : nullptr;
    return true;
  }
  static Json Write(const Ref<T>& v) { return WriteObjectName(v ? &v->gameObject() : nullptr); }
};

// {"template": "props/Smoke"} loads a template file; {"ref": "Child"} uses an
// object of this file as the template.
template <> struct Codec<Template> {
  static bool Read(const Json& j, Template& v, FieldContext& c);
  static Json Write(const Template& v);
};

template <class X> struct Codec<std::vector<X>> {
  static bool Read(const Json& j, std::vector<X>& v, FieldContext& c) {
    if (!j.is_array()) return c.Fail("expected a list, got " + JsonKind(j));
    std::vector<X> out(j.size());
    for (size_t i = 0; i < j.size(); ++i)
      if (!Codec<X>::Read(j[i], out[i], c)) return c.Fail("item " + std::to_string(i) + ": " + c.error);
    v = std::move(out);
    return true;
  }
  static Json Write(const std::vector<X>& v) {
    Json a = Json::array();
    for (auto& x : v) a.push_back(Codec<X>::Write(x));
    return a;
  }
};
template <class X, size_t N> struct Codec<std::array<X, N>> {
  static bool Read(const Json& j, std::array<X, N>& v, FieldContext& c) {
    if (!j.is_array() || j.size() > N)
      return c.Fail("expected a list of at most " + std::to_string(N) + " items, got " + JsonKind(j));
    for (size_t i = 0; i < j.size(); ++i)
      if (!Codec<X>::Read(j[i], v[i], c)) return c.Fail("item " + std::to_string(i) + ": " + c.error);
    return true;
  }
  static Json Write(const std::array<X, N>& v) {
    Json a = Json::array();
    for (auto& x : v) a.push_back(Codec<X>::Write(x));
    return a;
  }
};

// ---------------------------------------------------------------------------
// The registry of component types.

struct FieldDesc {
  std::string name;
  std::function<bool(Component&, const Json&, FieldContext&)> read;
  std::function<Json(const Component&)> write;
};

// An operation that controls of a scene can be bound to by name, with an
// optional argument (null, a number or a string).
using OperationFn = std::function<bool(Component&, const Json& arg, std::string* error)>;

struct TypeDesc {
  std::string name;
  std::function<std::unique_ptr<Component>()> make;
  std::vector<FieldDesc> fields;  // declaration order
  std::map<std::string, OperationFn> operations;
  // What is wrong with a component's values taken together (a collider with
  // no area), naming the field; empty when they are sound. Content is
  // checked with it when it loads.
  std::function<std::string(const Component&)> check;
  const FieldDesc* FindField(const std::string& n) const {
    for (auto& f : fields) if (f.name == n) return &f;
    return nullptr;
  }
};

template <class T> class TypeBuilder {
 public:
  explicit TypeBuilder(TypeDesc& d) : d_(d) {}
  template <class F, class C> TypeBuilder& Field(const std::string& name, F C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    d_.fields.push_back(FieldDesc{
        name,
        [member](Component& c, const Json& j, FieldContext& ctx) {
          return Codec<F>::Read(j, static_cast<T&>(c).*member, ctx);
        },
        [member](const Component& c) { return Json(Codec<F>::Write(static_cast<const T&>(c).*member)); }});
    return *this;
  }
  // Operations that buttons and other controls may call by name.
  TypeBuilder& Operation(const std::string& name, void (T::*fn)()) {
    d_.operations[name] = [fn](Component& c, const Json&, std::string*) { (static_cast<T&>(c).*fn)(); return true; };
    return *this;
  }
  TypeBuilder& Operation(const std::string& name, void (T::*fn)(int32_t)) {
    d_.operations[name] = [fn, name](Component& c, const Json& a, std::string* err) {
      if (!a.is_number_integer()) {
        if (err) *err = name + " takes a whole number";
        return false;
      }
      (static_cast<T&>(c).*fn)(a.get<int32_t>());
      return true;
    };
    return *this;
  }
  TypeBuilder& Operation(const std::string& name, void (T::*fn)(const std::string&)) {
    d_.operations[name] = [fn, name](Component& c, const Json& a, std::string* err) {
      if (!a.is_string()) {
        if (err) *err = name + " takes a string";
        return false;
      }
      (static_cast<T&>(c).*fn)(a.get<std::string>());
      return true;
    };
    return *this;
  }
  TypeBuilder& Check(std::function<std::string(const T&)> fn) {
    d_.check = [fn](const Component& c) { return fn(static_cast<const T&>(c)); };
    return *this;
  }
  // A field shown in snapshots but not settable from content.
  template <class Getter> TypeBuilder& ReadOnly(const std::string& name, Getter g) {
    d_.fields.push_back(FieldDesc{name, nullptr, [g](const Component& c) {
      return Json(g(static_cast<const T&>(c))); }});
    return *this;
  }

 private:
  TypeDesc& d_;
};

class TypeRegistry {
 public:
  static TypeRegistry& Get();
  template <class T> TypeBuilder<T> Register(const std::string& name) {
    auto& d = types_[name];
    d.name = name;
    d.fields.clear();
    d.check = nullptr;
    d.make = [] { return std::unique_ptr<Component>(new T()); };
    detail::TypeName<T>::name = name;
    return TypeBuilder<T>(d);
  }
  const TypeDesc* Find(const std::string& name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : &it->second;
  }
  const std::map<std::string, TypeDesc>& types() const { return types_; }

 private:
  std::map<std::string, TypeDesc> types_;
};

// Calls operation `op` of component `c` (looked up by its registered type).
bool CallOperation(Component& c, const std::string& op, const Json& arg, std::string* error);

// Raw JSON values (button arguments).
template <> struct Codec<Json> {
  static bool Read(const Json& j, Json& v, FieldContext&) { v = j; return true; }
  static Json Write(const Json& v) { return v; }
};

// Every component's editable fields as JSON, by field name.
Json ComponentFields(const Component& c);

// ---------------------------------------------------------------------------
// Loading files.

class TemplateLibrary {
 public:
  explicit TemplateLibrary(std::string contentDir) : dir_(std::move(contentDir)) {}
  // "levels/Level 7" -> <content>/levels/Level 7.json (cached).
  Template Load(const std::string& resourcePath, std::string* error);
  // A file given by path (fixtures); not cached.
  Template LoadFile(const std::string& filePath, std::string* error);
  // A scene: <content>/scenes/<name>.json; a root whose children are the scene's objects.
  Template LoadScene(const std::string& name, std::string* error);
  // Parses a template from text (tests). `file` names it in messages.
  Template Parse(const std::string& text, const std::string& file, std::string* error);
  const std::string& contentDir() const { return dir_; }
  void ClearCache() { cache_.clear(); }
  // Serves `t` for `resourcePath` from now on (a level file given on the
  // command line stands in for a level).
  void Put(const std::string& resourcePath, Template t) { cache_[resourcePath] = std::move(t); }

  // True when a resource path stays inside the content folder.
  static bool SafeResourcePath(const std::string& p);

 private:
  Template ParseJson(const Json& j, const std::string& file, bool scene, std::string* error);
  std::string dir_;
  std::map<std::string, Template> cache_;
  std::vector<std::string> loading_;  // cycle guard
};

}  // namespace pf
