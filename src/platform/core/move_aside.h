// Keeps a damaged file for later study: renamed beside itself with a UTC stamp, never deleted.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <system_error>

namespace qv {

// Renames `file` to "<file>.corrupt-<YYYYmmdd-HHMMSS>[-n]" (a free name) and moves each existing
// "<file><suffix>" along with it. The new path, or none with `ec` telling why the rename failed.
std::optional<std::filesystem::path> MoveFileAside(const std::filesystem::path& file, std::error_code& ec,
                                                   std::initializer_list<const char*> sideSuffixes = {});

}  // namespace qv
