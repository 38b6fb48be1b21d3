// The game's state as one JSON object: scene, clocks, frame, object tree and sections the game adds.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace qv {

class Engine;
class GameObject;

// A section of the dump, filled by a game layer (e.g. "board" with the tray); later sections with the
// same name replace earlier ones.
using DumpSection = std::function<nlohmann::ordered_json()>;
void AddDumpSection(const std::string& name, DumpSection fn);
void RemoveDumpSection(const std::string& name);

class StateDump {
 public:
  static nlohmann::ordered_json Build(Engine& engine);
  // {"memory": heap in use and from the system, text-run cache, textures; "frames": how many ran
  // since the last call and their mean work in ms}: changes run to run.
  static nlohmann::ordered_json Stats(Engine& engine);
  // One object and its subtree: name, active flag, screen rectangle (or centre point) while shown.
  static nlohmann::ordered_json Object(Engine& engine, const GameObject& obj);
};

}  // namespace qv
