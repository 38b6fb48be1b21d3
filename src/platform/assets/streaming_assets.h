// The application's built-in read-only data files (assets/StreamingAssets/), read or downloaded.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qv {

class StreamingAssets {
 public:
  using TextCallback = std::function<void(const std::string& text)>;

  // The folder of the data files, or an address ("scheme://...") they are downloaded from.
  // Default: <asset root>/StreamingAssets.
  static void SetLocation(std::string location);
  static std::string Location();

  // Calls back with the file's text: at once for a folder, on a later frame for an address. A file
  // that cannot be read or downloaded (an error status included) gives an empty text, never an
  // error; names that would leave the folder are refused with a log line.
  static void Read(std::string_view fileName, TextCallback callback);
};

inline void ReadStreamingAsset(std::string_view fileName, StreamingAssets::TextCallback callback) {
  StreamingAssets::Read(fileName, std::move(callback));
}

}  // namespace qv
