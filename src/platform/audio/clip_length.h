// A sound file's length read from its headers (Ogg Vorbis, Ogg Opus, WAV), without decoding it.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace qv {

// Seconds, or none when the file is missing or not a format this understands.
std::optional<double> ReadClipLength(const std::filesystem::path& file);

// The same on bytes in memory: `head` is the start of the file, `tail` its end (they may be equal).
std::optional<double> OggLength(std::string_view head, std::string_view tail);
std::optional<double> WavLength(std::string_view head, unsigned long long fileSize);

}  // namespace qv
