// The game's fonts: Noto faces per script, opened per pixel size, and the fallback choice per character.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/text/text_image.h"

struct _TTF_Font;

namespace qv {

// Fonts are tried in this order for every character.
enum class FontSlot : uint8_t { Sans = 0, Thai = 1, Cjk = 2, Emoji = 3, None = 4 };

// Faces of the CJK collection, in the order they sit in the file.
enum class CjkFace : uint8_t { JP = 0, KR = 1, SC = 2, TC = 3, HK = 4 };

// One concrete face: slot, weight, and (for CJK) which face of the collection.
struct FaceKey {
  FontSlot slot = FontSlot::Sans;
  bool bold = false;
  CjkFace cjk = CjkFace::JP;
  bool operator==(const FaceKey&) const = default;
  uint32_t Packed() const {
    return static_cast<uint32_t>(slot) | (bold ? 0x10u : 0u) | (static_cast<uint32_t>(cjk) << 8);
  }
};

// Vertical metrics of a face at a pixel size, in pixels.
struct FaceMetrics {
  int ascent = 0;
  int descent = 0;  // positive, below the baseline
  int height() const { return ascent + descent; }
};

class FontLibrary {
 public:
  // The process-wide library (fonts outlive engines).
  static FontLibrary& Get();
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // Where the font files are; defaults to the build's resources. Changing it drops every cached font.
  void SetFontDirectory(std::string dir);
  const std::string& fontDirectory() const { return dir_; }
  // Locale whose CJK face renders Han characters when a text gives no hint ("ja", "ko", "zh-Hans", …).
  void SetDefaultLocale(std::string locale) { defaultLocale_ = std::move(locale); }
  const std::string& defaultLocale() const { return defaultLocale_; }

  // Fallback: the first slot whose font has the character (Sans, Thai, CJK, emoji);
  // `emojiPresentation` puts the emoji font first. None when no font has it.
  FontSlot SlotFor(char32_t cp, bool emojiPresentation = false);
  bool Provides(FontSlot slot, char32_t cp);
  bool SlotAvailable(FontSlot slot);
  // The CJK face for Han characters under a locale hint (empty: the default locale).
  CjkFace CjkFaceForLocale(std::string_view locale) const;

  // Measuring and rendering one run of text set in one face (shaped with HarfBuzz for `script`,
  // an ISO 15924 tag such as "Thai"). Results are cached; sizes are pixels per em.
  FaceMetrics Metrics(const FaceKey& face, int px);
  int MeasureRun(const FaceKey& face, int px, const char* script, const std::string& text);
  // White glyphs (colour glyphs keep their colours); nullptr for empty text or no font.
  const TextImage* RenderRun(const FaceKey& face, int px, const char* script, const std::string& text);

  // Cache housekeeping
  size_t runCacheBytes() const { return runBytes_; }
  void SetRunCacheLimit(size_t bytes) { runLimit_ = bytes; }
  void ClearCaches();

 private:
  FontLibrary();
  struct OpenFont;
  _TTF_Font* Font(const FaceKey& face, int px);
  _TTF_Font* Probe(FontSlot slot);
  std::string FilePath(const FaceKey& face, bool& fellBack) const;
  float EmojiScale(int px);
  void CloseAll();

  std::string dir_;
  std::string defaultLocale_;
  bool ttfReady_ = false;
  std::unordered_map<uint64_t, _TTF_Font*> fonts_;   // (face, px) -> font; nullptr when missing
  std::unordered_map<uint64_t, uint8_t> provides_;    // (slot, cp) -> 0/1
  std::unordered_map<std::string, int> widths_;
  struct RunEntry {
    std::string key;
    TextImage image;
  };
  std::list<RunEntry> runs_;  // most recently used first
  std::unordered_map<std::string, std::list<RunEntry>::iterator> runIndex_;
  size_t runBytes_ = 0;
  // Enough for every text on a few screens; numbers counting up would otherwise fill a bigger cache
  // with runs never drawn again.
  size_t runLimit_ = 16u << 20;
};

}  // namespace qv
