// Object templates: C++ builders registered by name, and JSON node trees under Resources/Prefabs/.
//
// A JSON template is one node:
//   {"name": "Popup", "active": true, "tag": "Untagged", "layer": 0,
//    "position": [x, y, z], "scale": [x, y], "rotation": degrees,
//    "components": [{"type": "SpriteRenderer", ...fields read by its factory...}],
//    "children": [ ...nodes... ]}
// Every field is optional. Components are made by the factory registered for their "type".
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qv {

class GameObject;

class ComponentFactory {
 public:
  // Adds the component described by `data` to the object (reading its own fields).
  using MakeFn = std::function<void(GameObject& obj, const nlohmann::json& data)>;

  static void Register(const std::string& type, MakeFn fn);
  static void Unregister(const std::string& type);
  static bool Has(const std::string& type);
  // False (with a log line) for an unknown type or a factory that failed.
  static bool Create(const std::string& type, GameObject& obj, const nlohmann::json& data);
};

class Templates {
 public:
  // Builds the object tree under `parent` (nullptr: a root of the current scene); returns its root.
  using BuildFn = std::function<GameObject*(GameObject* parent)>;

  // Template names are relative to Prefabs/ ("Level12", "Popups/WinPopup"); a leading "Prefabs/"
  // is accepted and dropped.
  static void Register(const std::string& name, BuildFn fn);
  static void Unregister(const std::string& name);
  static bool IsRegistered(std::string_view name);

  // The registered builder when there is one, else Resources/Prefabs/<name>.json; nullptr with a
  // log line when neither exists or the file is malformed (nothing is left half-built).
  static GameObject* Instantiate(std::string_view name, GameObject* parent = nullptr);
  // Builds a node tree from JSON already in memory; `source` names it in log lines.
  static GameObject* InstantiateJson(const nlohmann::json& node, GameObject* parent, std::string_view source);
};

}  // namespace qv
