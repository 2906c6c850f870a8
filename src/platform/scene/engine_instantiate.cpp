// Creating objects from templates: every object of a copy exists, has its
// fields set and its bodies built before any of them is awake.
#include "platform/physics/physics.h"
#include "platform/scene/engine.h"

namespace pf {

namespace {

// Builds the object tree for one copy. The map leads from each template node to its new object,
// which lets fields that refer to a node find the copy. The created list has parents before their
// children, the order in which Awake runs later.
struct Builder {
  Engine& engine;
  std::unordered_map<const TemplateNode*, GameObject*> map;
  std::vector<GameObject*> created;  // tree order

  GameObject* Build(const TemplateNode& n, GameObject* parent, const Template& owner) {
    GameObject* o = engine.CreateObject(n.name, parent);
    o->SetTag(n.tag);
    o->SetLayer(n.layer);
    o->SetActive(n.active);
    o->SetLocalPosition(n.position);
    o->SetLocalRotation(n.rotation);
    o->SetLocalScale(n.scale);
    // The node is remembered because the field pass reads it back, and because Instantiate on a
    // live object copies from it.
    o->SetSourceNode(Template(owner, &n));
    map[&n] = o;
    created.push_back(o);
    for (auto& entry : n.components) {
      const TypeDesc* d = TypeRegistry::Get().Find(entry.type);
      if (!d) continue;  // checked when the file was loaded
      auto c = d->make();
      o->AttachComponent(std::move(c), d->name);
    }
    for (auto& ch : n.children) Build(*ch, o, owner);
    return o;
  }
};

}  // namespace

GameObject* Engine::Instantiate(const Template& t, Vec3 position, float rotation, GameObject* parent) {
  GameObject* o = Instantiate(t, parent, &position, &rotation);
  return o;
}

GameObject* Engine::Instantiate(const Template& t, GameObject* parent) {
  return Instantiate(t, parent, nullptr, nullptr);
}

GameObject* Engine::Instantiate(const Template& t, GameObject* parent, const Vec3* position,
                                const float* rotation) {
  if (!t) return nullptr;
  return InstantiateNodes(t, {t.get()}, parent, position, rotation);
}

GameObject* Engine::InstantiateNodes(const Template& t, const std::vector<const TemplateNode*>& nodes,
                                     GameObject* parent, const Vec3* position, const float* rotation) {
  if (nodes.empty()) return nullptr;
  // The former value is restored afterwards, so a copy made within another does not end the outer
  // one's state early.
  bool outer = instantiating_;
  instantiating_ = true;
  Builder b{*this, {}, {}};
  GameObject* root = nullptr;
  for (const TemplateNode* n : nodes) {
    GameObject* o = b.Build(*n, parent, t);
    if (!root) root = o;
  }
  // The position and rotation replace those of the first node's copy only. Scenes pass null for
  // both and keep the transforms from their file.
  if (position) root->SetPosition(*position);
  if (rotation) root->SetRotation(*rotation);

  // Fields, in file order per component.
  for (auto* o : b.created) {
    const TemplateNode& n = *o->source_;
    size_t ci = 0;
    for (auto& entry : n.components) {
      const TypeDesc* d = TypeRegistry::Get().Find(entry.type);
      if (!d) continue;
      // The index moves on only for entries with a known type, matching the ones Build skipped.
      // For types A, unknown, B, the fields of B go to component 1.
      Component* c = o->components_[ci++].get();
      for (auto& f : entry.fields) {
        const FieldDesc* fd = d->FindField(f.name);
        if (!fd || !fd->read) continue;
        FieldContext ctx;
        ctx.scope = f.scope;
        ctx.objects = &b.map;
        ctx.owner = t;
        ctx.library = templates_.get();
        // A field that cannot be read is logged with its file and object, and the rest of the copy
        // is still completed.
        if (!fd->read(*c, f.value, ctx))
          log_.Write(f.file + ": " + o->PathName() + ", " + entry.type + "." + f.name + ": " + ctx.error);
      }
    }
  }

  // Bodies are built once fields are set, so they can use those values, and before the first
  // Awake.
  physics_->OnObjectsCreated(b.created);
  instantiating_ = outer;

  // Awake, parents before children; inactive objects wake when first activated.
  for (auto* o : b.created) {
    if (!Resolve(o->id_) || o->pendingDestroy_) continue;
    if (!o->activeInHierarchy()) {
      o->awakePending_ = true;
      continue;
    }
    // Goes by index because Awake may add components and grow the list. Any already awake are
    // passed over by AwakeComponent.
    for (size_t i = 0; i < o->components_.size(); ++i) AwakeComponent(o->components_[i].get());
  }
  return root;
}

// An object that came from a template is copied from that template, so changes made to it since
// are not carried over. One created in code passes on its name, tag and layer.
GameObject* Engine::Instantiate(GameObject* original, Vec3 position, float rotation, GameObject* parent) {
  if (!original) return nullptr;
  if (original->source_) return Instantiate(original->source_, position, rotation, parent);
  GameObject* o = CreateObject(original->name(), parent);
  o->SetTag(original->tag());
  o->SetLayer(original->layer());
  o->SetPosition(position);
  o->SetRotation(rotation);
  return o;
}

// Physics learns of the component before its Awake runs. On an inactive object the wake-up is left
// to NotifyActivated.
void Engine::SetUpComponent(Component* c) {
  GameObject& o = c->gameObject();
  physics_->OnComponentAdded(*c);
  if (o.activeInHierarchy()) AwakeComponent(c);
  else o.awakePending_ = true;
}

}  // namespace pf
