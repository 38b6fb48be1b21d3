// Player-record updates the server has not yet confirmed, kept in the preference store so none is
// lost to a dead network, a server error or a killed process: the latest value of each column, in
// the order the columns first fell behind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace qv {

class PendingServerUpdates {
 public:
  static constexpr std::string_view KeyPendingUpdates = "QvPendingServerUpdates";

  struct Entry {
    std::string column_name;
    std::string column_value;
    uint64_t sequence = 0;  // this run's number of the latest value (0: read from the store)
  };

  // Records the column's new value (replacing an older one in its place) and stores the list;
  // returns the value's sequence number, which Confirm needs.
  static uint64_t Put(const std::string& column, const std::string& value);
  // The server answered 200 for this value: the column is dropped unless a newer value followed.
  static void Confirm(const std::string& column, uint64_t sequence);
  // Drops a column whose value no longer needs sending (the server's copy was taken instead).
  static void Drop(std::string_view column);
  // Changes a pending column's value in place (no-op when the column is not pending).
  static void Replace(std::string_view column, const std::string& value);
  static void Clear();

  static std::vector<Entry> All();
  static std::optional<Entry> Find(std::string_view column);
  static size_t Count();
  // The dump's list: column names and values (levels shown by their size).
  static nlohmann::ordered_json Dump();
};

}  // namespace qv
