// The house-ad creatives qvserver hands to the game: GET /ads/creative?kind=K&n=N answers one PNG of
// the kind (interstitial, rewarded, open, banner) from the creatives folder, or 204 when it has none
// to give (the game counts that as "no fill").
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace httplib {
class Server;
}

namespace qv::server {

// The file for the kind and index; nothing for an unknown kind or an empty folder.
std::optional<std::filesystem::path> AdCreativeFile(const std::filesystem::path& folder, const std::string& kind, long n);
void AddAdCreativeRoute(httplib::Server& server, const std::filesystem::path& folder);

}  // namespace qv::server
