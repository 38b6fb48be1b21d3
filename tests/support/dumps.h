// Every JSON document a game run dumped on standard output (which carries only dumps), in order.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qv {

inline std::vector<nlohmann::json> Dumps(const std::string& out) {
  std::vector<nlohmann::json> all;
  std::istringstream in(out);
  while ((in >> std::ws).peek() != std::char_traits<char>::eof()) {
    nlohmann::json j;
    try {
      in >> j;
    } catch (const nlohmann::json::exception&) {
      break;
    }
    all.push_back(std::move(j));
  }
  return all;
}

}  // namespace qv
