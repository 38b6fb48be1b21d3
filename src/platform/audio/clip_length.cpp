/*
 * Works out a clip's duration from a window at each end of the file, so long files cost no more
 * than short ones. ReadClipLength loads the start and picks the format: WAV needs only that part,
 * while Ogg also needs the end, where the last page holds the total sample position. Anything
 * unrecognized or damaged gives no value, which lets the caller try another way.
 */
#include "platform/audio/clip_length.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <system_error>

namespace qv {
namespace {

constexpr size_t kWindow = 64 * 1024;  // an Ogg page is at most 65307 bytes

// The Le helpers read little-endian numbers byte by byte, so alignment and host byte order do not
// matter. They do not check bounds; callers must have done so.
uint32_t Le32(std::string_view s, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) | static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}
uint16_t Le16(std::string_view s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}
int64_t Le64(std::string_view s, size_t at) {
  return static_cast<int64_t>(static_cast<uint64_t>(Le32(s, at)) | static_cast<uint64_t>(Le32(s, at + 4)) << 32);
}

// Table-driven CRC-32, high bit first, starting at 0 with no final inversion. Common zlib-style
// CRC-32 routines give other results and cannot replace it.
uint32_t OggCrc(std::string_view page) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  uint32_t crc = 0;
  for (size_t i = 0; i < page.size(); ++i) {
    const uint8_t byte = (i >= 22 && i < 26) ? 0 : static_cast<uint8_t>(page[i]);  // the CRC field counts as 0
    crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xff];
  }
  return crc;
}

// The whole page at `at` when it is complete and intact, else an empty view.
std::string_view PageAt(std::string_view buf, size_t at) {
  if (at + 27 > buf.size() || buf.substr(at, 4) != "OggS" || buf[at + 4] != 0) return {};
  const size_t segments = static_cast<uint8_t>(buf[at + 26]);
  if (at + 27 + segments > buf.size()) return {};
  size_t body = 0;
  // Body size is the sum of the segment table: entries 255 and 10 make a page of 27 + 2 + 265 =
  // 294 bytes.
  for (size_t i = 0; i < segments; ++i) body += static_cast<uint8_t>(buf[at + 27 + i]);
  const size_t size = 27 + segments + body;
  if (at + size > buf.size()) return {};
  std::string_view page = buf.substr(at, size);
  // The checksum rejects an "OggS" that merely occurs inside audio data, which the backward scan
  // in OggLength can hit.
  if (OggCrc(page) != Le32(page, 22)) return {};
  return page;
}

}  // namespace

std::optional<double> OggLength(std::string_view head, std::string_view tail) {
  std::string_view first = PageAt(head, 0);
  if (first.empty()) return std::nullopt;
  const uint32_t serial = Le32(first, 14);
  const size_t segments = static_cast<uint8_t>(first[26]);
  // Skips the header and segment table to reach the codec's identification packet. PageAt has
  // checked that the page is at least this long.
  std::string_view packet = first.substr(27 + segments);

  double rate = 0;
  int64_t preSkip = 0;
  if (packet.size() >= 16 && packet[0] == 1 && packet.substr(1, 6) == "vorbis") {
    rate = Le32(packet, 12);
  } else if (packet.size() >= 19 && packet.substr(0, 8) == "OpusHead") {
    rate = 48000;  // Opus granule positions always count 48 kHz samples
    preSkip = Le16(packet, 10);
  } else {
    return std::nullopt;
  }
  if (rate <= 0) return std::nullopt;

  // The last intact page of this stream with a position tells the total sample count.
  for (size_t at = tail.size() >= 27 ? tail.size() - 27 : 0;; --at) {
    if (tail.substr(at, 4) == "OggS") {
      std::string_view page = PageAt(tail, at);
      if (!page.empty() && Le32(page, 14) == serial) {
        const int64_t granule = Le64(page, 6);
        // A position of -1 means no packet ends on this page, so the search goes on to an earlier
        // one.
        if (granule != -1) {
          // For Opus, a position of 480312 with a pre-skip of 312 gives 480000 / 48000 = 10
          // seconds.
          const double seconds = static_cast<double>(granule - preSkip) / rate;
          if (seconds < 0) return std::nullopt;
          return seconds;
        }
      }
    }
    if (at == 0) break;
  }
  return std::nullopt;
}

// Walks the chunks from offset 12. The "fmt " chunk must come before "data", since its byte rate
// turns the data size into seconds; the data itself need not lie within head.
std::optional<double> WavLength(std::string_view head, unsigned long long fileSize) {
  if (head.size() < 12 || head.substr(0, 4) != "RIFF" || head.substr(8, 4) != "WAVE") return std::nullopt;
  uint32_t byteRate = 0;
  for (size_t at = 12; at + 8 <= head.size();) {
    const std::string_view id = head.substr(at, 4);
    const uint32_t size = Le32(head, at + 4);
    if (id == "fmt " && at + 8 + 12 <= head.size()) {
      byteRate = Le32(head, at + 8 + 8);
    } else if (id == "data") {
      if (byteRate == 0) return std::nullopt;
      unsigned long long bytes = size;
      // Limits the stated size to what the file holds: with data at offset 36 in a file of 176444
      // bytes, at most 176400 bytes count, or 1 second at 176400 bytes per second.
      const unsigned long long available = fileSize > at + 8 ? fileSize - at - 8 : 0;
      if (bytes > available) bytes = available;  // streamed or truncated files
      return static_cast<double>(bytes) / byteRate;
    }
    at += 8 + size + (size & 1);
  }
  return std::nullopt;
}

std::optional<double> ReadClipLength(const std::filesystem::path& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string head(std::min<uintmax_t>(size, kWindow), '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  if (!in) return std::nullopt;
  if (head.substr(0, 4) == "RIFF") return WavLength(head, size);
  // Files smaller than the window are read whole both times, so head and tail are then equal.
  std::string tail(std::min<uintmax_t>(size, kWindow + 27), '\0');
  in.seekg(static_cast<std::streamoff>(size - tail.size()));
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  if (!in) return std::nullopt;
  return OggLength(head, tail);
}

}  // namespace qv
