// Writing a file whole or not at all, with every error seen: a full disk never leaves half a file
// that looks complete.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qv {

// Writes `bytes` to a temporary file beside `path`, syncs it and renames it over `path`. A path that
// exists and is not a regular file (a device such as /dev/stdout, a pipe) is written in place.
// A new file gets the permission bits `mode`. False with `why` when any step fails; a temporary
// file is then removed.
bool WriteFileWhole(const std::filesystem::path& path, std::string_view bytes, std::string* why, int mode = 0644);

}  // namespace qv
