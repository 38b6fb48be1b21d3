/*
 * Answers each ad request from the folder as it is at that moment: the route checks the kind,
 * picks one matching PNG by index and sends its bytes. Nothing is cached between requests, so
 * files added or removed later count at once. An unknown kind gets 400, while a missing file or an
 * empty one ends as 204.
 */
#include "server/ad_creatives.h"

#include <httplib.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace qv::server {

namespace {

// The kinds the game asks for and the file names of each (no path from the request ever reaches
// the file system: only these prefixes do).
const char* PrefixOf(const std::string& kind) {
  if (kind == "interstitial") return "interstitial_";
  if (kind == "rewarded") return "video_";
  if (kind == "open") return "app_open";
  if (kind == "banner") return "banner";
  return nullptr;
}

}  // namespace

std::optional<std::filesystem::path> AdCreativeFile(const std::filesystem::path& folder, const std::string& kind, long n) {
  const char* prefix = PrefixOf(kind);
  if (!prefix) return std::nullopt;
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) == 0 && it->path().extension() == ".png" && it->is_regular_file(ec)) files.push_back(it->path());
  }
  if (files.empty()) return std::nullopt;
  // Directory order is unspecified; sorting lets the same n pick the same file while the folder
  // stays unchanged.
  std::sort(files.begin(), files.end());
  const long count = static_cast<long>(files.size());
  // Wraps any n into the list, negative ones too: with 3 files, n = 4 gives index 1, and n = -1
  // gives (-1 + 3) % 3 = 2.
  return files[static_cast<size_t>(((n % count) + count) % count)];
}

void AddAdCreativeRoute(httplib::Server& server, const std::filesystem::path& folder) {
  // The folder is captured by value because the handler outlives this call.
  server.Get("/ads/creative", [folder](const httplib::Request& req, httplib::Response& res) {
    const std::string kind = req.get_param_value("kind");
    if (!PrefixOf(kind)) {
      res.status = 400;
      res.set_content("unknown kind\n", "text/plain");
      return;
    }
    long n = 0;
    try {
      if (req.has_param("n")) n = std::stol(req.get_param_value("n"));
    } catch (...) {
      n = 0;  // a number that does not read: the first creative
    }
    const auto file = AdCreativeFile(folder, kind, n);
    std::string bytes;
    if (file) {
      std::ifstream in(*file, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (bytes.empty()) {
      res.status = 204;  // no fill
      return;
    }
    res.set_content(std::move(bytes), "image/png");
  });
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec))
    spdlog::warn("AdCreatives:Route => {} is not a folder; every ad request answers no fill", folder.string());
}

}  // namespace qv::server
