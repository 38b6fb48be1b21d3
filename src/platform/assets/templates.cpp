/*
 * Creates object trees by template name, from a registered builder function or else from a JSON
 * file under Prefabs/. A JSON tree is checked as a whole before BuildNode makes its first object,
 * and BuildNode relies on that check when it reads fields. Components are made through
 * ComponentFactory, which looks up a maker by type name. Makers and builders therefore have to be
 * registered before the templates that need them are instantiated.
 */
#include "platform/assets/templates.h"

#include <exception>
#include <map>

#include "platform/assets/asset_paths.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/safe_json.h"

namespace qv {
namespace {

using json = nlohmann::json;

// std::less<> lets the map be searched with a string_view without building a string; the
// function-local static is ready for registrations made during static initialisation.
std::map<std::string, ComponentFactory::MakeFn, std::less<>>& Factories() {
  static std::map<std::string, ComponentFactory::MakeFn, std::less<>> m;
  return m;
}
std::map<std::string, Templates::BuildFn, std::less<>>& Builders() {
  static std::map<std::string, Templates::BuildFn, std::less<>> m;
  return m;
}

// Makes "Prefabs/Popups/X" and "Popups/X" the same key, so callers may use either form. substr
// cuts off at the end of the text, so names shorter than the prefix are fine.
std::string_view CanonicalName(std::string_view name) {
  constexpr std::string_view prefix = "Prefabs/";
  if (name.substr(0, prefix.size()) == prefix) name.remove_prefix(prefix.size());
  return name;
}

// Element i of an array as a number, or the default when it is absent or not a number.
float Elem(const json& arr, size_t i, float def) {
  return (i < arr.size() && arr[i].is_number()) ? arr[i].get<float>() : def;
}

// Checks a node's shape before anything is built, so a bad file never leaves half a tree behind.
bool ValidNode(const json& node, std::string& why, int depth = 0) {
  // Limits the recursion here and, since only checked trees are built, in BuildNode too. The comma
  // expression sets the reason and returns false.
  if (depth > 64) return why = "nodes nested too deeply", false;
  if (!node.is_object()) return why = "a node is not an object", false;
  // A missing field is fine and keeps its default; one that is present with another type, null
  // included, rejects the whole tree.
  auto wrongType = [&](const char* key, bool ok) {
    if (node.contains(key) && !ok) why = std::string("field '") + key + "' has the wrong type";
    return node.contains(key) && !ok;
  };
  if (wrongType("name", node.value("name", json()).is_string())) return false;
  if (wrongType("active", node.value("active", json()).is_boolean())) return false;
  if (wrongType("tag", node.value("tag", json()).is_string())) return false;
  if (wrongType("layer", node.value("layer", json()).is_number_integer())) return false;
  if (wrongType("rotation", node.value("rotation", json()).is_number())) return false;
  if (wrongType("position", node.value("position", json()).is_array())) return false;
  if (wrongType("scale", node.value("scale", json()).is_array())) return false;
  if (wrongType("components", node.value("components", json()).is_array())) return false;
  if (wrongType("children", node.value("children", json()).is_array())) return false;
  if (node.contains("components")) {
    // Checked here because BuildNode reads "type" as a string without testing it.
    for (const auto& c : node["components"]) {
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
        return why = "a component has no \"type\"", false;
    }
  }
  if (node.contains("children")) {
    for (const auto& ch : node["children"])
      if (!ValidNode(ch, why, depth + 1)) return false;
  }
  return true;
}

// Builds one node inactive, then its children, then its components, and only then applies its own
// active flag, so components wake up with their whole subtree in place (as they find children by name).
GameObject* BuildNode(const json& node, GameObject* parent, std::string_view source) {
  GameObject* obj = GameObject::Create(node.value("name", std::string("GameObject")), parent);
  obj->SetActive(false);
  if (node.contains("tag")) obj->SetTag(node["tag"].get<std::string>());
  if (node.contains("layer")) obj->SetLayer(node["layer"].get<int>());
  if (node.contains("position")) {
    const json& p = node["position"];
    // Missing or non-numeric entries become 0, so [10, 20] gives z = 0.
    obj->SetLocalPosition(Vec3{Elem(p, 0, 0), Elem(p, 1, 0), Elem(p, 2, 0)});
  }
  if (node.contains("scale")) {
    const json& s = node["scale"];
    const float sx = Elem(s, 0, 1);
    // A single number scales both axes: [2] gives 2 by 2, [2, 3] gives 2 by 3, and an empty array
    // leaves the scale at 1.
    obj->SetLocalScale(Vec2{sx, Elem(s, 1, sx)});
  }
  if (node.contains("rotation")) obj->SetLocalRotation(node["rotation"].get<float>());
  if (node.contains("children"))
    for (const auto& ch : node["children"]) BuildNode(ch, obj, source);
  if (node.contains("components")) {
    for (const auto& c : node["components"]) {
      const std::string type = c["type"].get<std::string>();
      // A component that can't be made costs only itself; the object, its children and its other
      // components stay. The maker gets the component's whole JSON, so its settings sit beside
      // "type".
      if (!ComponentFactory::Create(type, *obj, c))
        log::Warnf("Templates:Instantiate => '{}': component '{}' of '{}' skipped", source, type, obj->name());
    }
  }
  obj->SetActive(node.value("active", true));
  return obj;
}

}  // namespace

// ComponentFactory

void ComponentFactory::Register(const std::string& type, MakeFn fn) { Factories()[type] = std::move(fn); }
void ComponentFactory::Unregister(const std::string& type) { Factories().erase(type); }
bool ComponentFactory::Has(const std::string& type) { return Factories().count(type) > 0; }

// Returns false for an unknown type or a maker that threw a std::exception, so one bad component
// doesn't stop the tree. Whatever the maker did to the object before throwing is not undone.
bool ComponentFactory::Create(const std::string& type, GameObject& obj, const json& data) {
  auto it = Factories().find(type);
  if (it == Factories().end()) {
    log::Warnf("ComponentFactory:Create => unknown component type '{}'", type);
    return false;
  }
  try {
    it->second(obj, data);
  } catch (const std::exception& e) {
    log::Errorf("ComponentFactory:Create => '{}' failed: {}", type, e.what());
    return false;
  }
  return true;
}

// Templates

void Templates::Register(const std::string& name, BuildFn fn) {
  // Registering a name again replaces the earlier builder.
  Builders()[std::string(CanonicalName(name))] = std::move(fn);
}
void Templates::Unregister(const std::string& name) {
  // Looks up first and erases by iterator, since erasing by key would need a std::string here.
  auto it = Builders().find(CanonicalName(name));
  if (it != Builders().end()) Builders().erase(it);
}
bool Templates::IsRegistered(std::string_view name) { return Builders().count(CanonicalName(name)) > 0; }

GameObject* Templates::Instantiate(std::string_view name, GameObject* parent) {
  const std::string_view canonical = CanonicalName(name);
  // A registered builder takes priority over a file of the same name. If it returns null, that is
  // the result, and the file isn't tried.
  if (auto it = Builders().find(canonical); it != Builders().end()) {
    GameObject* root = it->second(parent);
    if (!root) log::Errorf("Templates:Instantiate => builder '{}' made nothing", canonical);
    return root;
  }
  // The prefix is put back for the disk: "Popups/X" is looked up as "Prefabs/Popups/X" with .json
  // added.
  const std::string assetName = "Prefabs/" + std::string(canonical);
  auto path = Assets::ResolveTemplatePath(assetName);
  if (!path) {
    log::Errorf("Templates:Instantiate => no template '{}'", canonical);
    return nullptr;
  }
  auto text = Assets::ReadFile(*path);
  if (!text) {
    log::Errorf("Templates:Instantiate => cannot read '{}'", path->string());
    return nullptr;
  }
  json node = SafeJson::Parse<json>(*text, path->string());
  if (node.is_discarded()) {
    log::Errorf("Templates:Instantiate => '{}' is not valid JSON", path->string());
    return nullptr;
  }
  return InstantiateJson(node, parent, assetName);
}

GameObject* Templates::InstantiateJson(const json& node, GameObject* parent, std::string_view source) {
  std::string why;
  // Nothing has been created yet at this point, so a malformed tree leaves the parent untouched.
  if (!ValidNode(node, why)) {
    log::Errorf("Templates:Instantiate => '{}' is malformed: {}", source, why);
    return nullptr;
  }
  return BuildNode(node, parent, source);
}

}  // namespace qv
