/*
 * Opens font faces, decides which one can show a character, and measures and draws runs of text.
 * Requests go through Font, which maps a face and pixel size to one open handle; coverage checks,
 * measuring and drawing sit on top of it and keep their own caches. Emoji come from a bitmap
 * strike of one size, so their widths, metrics and pictures are scaled by the same factor to match
 * the Latin face. The caches hold results for the current font directory, so changing it closes
 * the fonts and empties them all.
 */
#include "platform/text/font_library.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>

#include "platform/core/log.h"
#include "platform/text/utf8.h"

namespace qv {
namespace {

constexpr int kProbePx = 32;

bool FileExists(const std::string& path) {
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fclose(f);
    return true;
  }
  return false;
}

const char* FileName(FontSlot slot, bool bold) {
  switch (slot) {
    case FontSlot::Sans: return bold ? "NotoSans-Bold.ttf" : "NotoSans-Regular.ttf";
    case FontSlot::Thai: return bold ? "NotoSansThai-Bold.ttf" : "NotoSansThai-Regular.ttf";
    case FontSlot::Cjk: return bold ? "NotoSansCJK-Bold.ttc" : "NotoSansCJK-Regular.ttc";
    case FontSlot::Emoji: return "NotoColorEmoji.ttf";
    case FontSlot::None: break;
  }
  return "";
}

// Area-average resampling; colour glyph strikes come in one big size and are shrunk to the text size.
TextImage Resample(const TextImage& src, int w, int h) {
  TextImage out;
  out.width = std::max(1, w);
  out.height = std::max(1, h);
  out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
  const float sx = static_cast<float>(src.width) / out.width;
  const float sy = static_cast<float>(src.height) / out.height;
  for (int y = 0; y < out.height; ++y) {
    // Going from 100 to 25 rows gives sy 4, so output row 2 averages source rows 8 to 11; y0 + 1
    // keeps at least one row when the picture grows.
    const int y0 = static_cast<int>(y * sy);
    const int y1 = std::max(y0 + 1, std::min(src.height, static_cast<int>((y + 1) * sy)));
    for (int x = 0; x < out.width; ++x) {
      const int x0 = static_cast<int>(x * sx);
      const int x1 = std::max(x0 + 1, std::min(src.width, static_cast<int>((x + 1) * sx)));
      // Premultiply while averaging so transparent pixels do not darken the edges.
      float r = 0, g = 0, b = 0, a = 0;
      int n = 0;
      for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx) {
          const uint8_t* p = &src.rgba[(static_cast<size_t>(yy) * src.width + xx) * 4];
          const float pa = p[3] / 255.f;
          r += p[0] * pa; g += p[1] * pa; b += p[2] * pa; a += pa;
          ++n;
        }
      uint8_t* q = &out.rgba[(static_cast<size_t>(y) * out.width + x) * 4];
      // Dividing by the summed alpha undoes the premultiplying, while alpha itself is averaged
      // over all n pixels: one opaque red and one clear pixel give full red at alpha 128. A block
      // with no alpha stays at the zeros from the assign.
      if (a > 0) {
        q[0] = static_cast<uint8_t>(std::lround(r / a));
        q[1] = static_cast<uint8_t>(std::lround(g / a));
        q[2] = static_cast<uint8_t>(std::lround(b / a));
        q[3] = static_cast<uint8_t>(std::lround(255.f * a / n));
      }
    }
  }
  return out;
}

}  // namespace

FontLibrary& FontLibrary::Get() {
  static FontLibrary lib;
  return lib;
}

FontLibrary::FontLibrary() : dir_(std::string(QV_BUILD_RESOURCES_DIR) + "/Fonts") {
  if (TTF_Init() != 0) log::Errorf("FontLibrary:Init => {}", TTF_GetError());
  else ttfReady_ = true;
}

FontLibrary::~FontLibrary() {
  // Fonts have to be closed before TTF_Quit, which runs only if TTF_Init succeeded.
  CloseAll();
  if (ttfReady_) TTF_Quit();
}

void FontLibrary::SetFontDirectory(std::string dir) {
  if (dir == dir_) return;
  CloseAll();
  dir_ = std::move(dir);
}

void FontLibrary::CloseAll() {
  for (auto& [key, font] : fonts_)
    if (font) TTF_CloseFont(font);
  fonts_.clear();
  provides_.clear();
  ClearCaches();
}

// runIndex_ holds iterators into runs_, so the two must be emptied together, along with the byte
// count. Open fonts and coverage answers stay.
void FontLibrary::ClearCaches() {
  widths_.clear();
  runs_.clear();
  runIndex_.clear();
  runBytes_ = 0;
}

std::string FontLibrary::FilePath(const FaceKey& face, bool& fellBack) const {
  fellBack = false;
  std::string path = dir_ + "/" + FileName(face.slot, face.bold);
  if (FileExists(path)) return path;
  // The other weight is better than no text.
  std::string other = dir_ + "/" + FileName(face.slot, !face.bold);
  if (FileExists(other)) {
    fellBack = true;
    return other;
  }
  // With neither weight on disk the wanted path comes back, so the caller's log line can name it.
  return path;
}

TTF_Font* FontLibrary::Font(const FaceKey& face, int px) {
  if (face.slot == FontSlot::None || !ttfReady_) return nullptr;
  // Colour emoji is a bitmap font: one strike serves every size and is scaled when drawn.
  const int size = face.slot == FontSlot::Emoji ? 0 : std::clamp(px, 1, 1024);
  FaceKey k = face;
  // Fields that make no difference to a slot are set to one value, so Sans asked for with JP or KR
  // shares one handle.
  if (k.slot != FontSlot::Cjk) k.cjk = CjkFace::JP;
  if (k.slot == FontSlot::Emoji) k.bold = false;
  // The packed face sits above the low 32 bits and the size within them. Sizes end at 1024, so
  // they cannot meet the all-ones value that marks a face as already reported.
  const uint64_t key = (static_cast<uint64_t>(k.Packed()) << 32) | static_cast<uint32_t>(size);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;

  bool fellBack = false;
  const std::string path = FilePath(k, fellBack);
  // A .ttc file is a collection of faces, so the CjkFace value serves as the index into it and
  // must follow the order in the file.
  const long index = k.slot == FontSlot::Cjk ? static_cast<long>(k.cjk) : 0;
  TTF_Font* font = FileExists(path) ? TTF_OpenFontIndex(path.c_str(), size, index) : nullptr;
  if (!font) {
    // Logged once per face: the key stays in the map as nullptr.
    const uint64_t faceKey = static_cast<uint64_t>(k.Packed()) << 32;
    if (!fonts_.count(faceKey | 0xFFFFFFFFu)) {
      fonts_[faceKey | 0xFFFFFFFFu] = nullptr;
      log::Warnf("FontLibrary:Open => missing font {} ({})", path, TTF_GetError());
    }
  } else {
    if (fellBack) log::Warnf("FontLibrary:Open => {} stands in for the missing weight", path);
    TTF_SetFontDirection(font, TTF_DIRECTION_LTR);
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  }
  fonts_[key] = font;
  return font;
}

TTF_Font* FontLibrary::Probe(FontSlot slot) { return Font({slot, false, CjkFace::JP}, kProbePx); }

bool FontLibrary::SlotAvailable(FontSlot slot) { return Probe(slot) != nullptr; }

bool FontLibrary::Provides(FontSlot slot, char32_t cp) {
  const uint64_t key = (static_cast<uint64_t>(slot) << 32) | cp;
  if (auto it = provides_.find(key); it != provides_.end()) return it->second != 0;
  TTF_Font* font = Probe(slot);
  const bool has = font && TTF_GlyphIsProvided32(font, cp) != 0;
  // A missing font answers no for any character asked, and that answer is kept until CloseAll.
  provides_[key] = has ? 1 : 0;
  return has;
}

FontSlot FontLibrary::SlotFor(char32_t cp, bool emojiPresentation) {
  if (emojiPresentation && Provides(FontSlot::Emoji, cp)) return FontSlot::Emoji;
  // The order is the preference: the first face that has the character wins, so emoji comes last
  // unless emoji presentation was asked for and the emoji face has it.
  for (FontSlot s : {FontSlot::Sans, FontSlot::Thai, FontSlot::Cjk, FontSlot::Emoji})
    if (Provides(s, cp)) return s;
  return FontSlot::None;
}

CjkFace FontLibrary::CjkFaceForLocale(std::string_view locale) const {
  if (locale.empty()) locale = defaultLocale_;
  // Only the locale is lowered before comparing, so the prefixes passed in have to be lower case.
  auto starts = [&](std::string_view p) {
    if (locale.size() < p.size()) return false;
    for (size_t i = 0; i < p.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(locale[i])) != p[i]) return false;
    return true;
  };
  if (starts("ja")) return CjkFace::JP;
  if (starts("ko")) return CjkFace::KR;
  if (starts("zh-hk") || starts("zh_hk")) return CjkFace::HK;
  if (starts("zh-hant") || starts("zh_hant") || starts("zh-tw") || starts("zh_tw")) return CjkFace::TC;
  return CjkFace::SC;
}

float FontLibrary::EmojiScale(int px) {
  // Match the emoji's height to the Latin face's, so mixed lines keep one rhythm.
  TTF_Font* emoji = Font({FontSlot::Emoji}, px);
  if (!emoji) return 1.f;
  const int emojiHeight = std::max(1, TTF_FontHeight(emoji));
  TTF_Font* sans = Font({FontSlot::Sans}, px);
  const float target = sans ? static_cast<float>(TTF_FontHeight(sans)) : px * 1.36f;
  // With an emoji strike 128 pixels high and a Sans face 32 high the factor is 0.25; the max above
  // keeps the divisor from being zero.
  return target / emojiHeight;
}

FaceMetrics FontLibrary::Metrics(const FaceKey& face, int px) {
  TTF_Font* font = Font(face, px);
  if (!font) return {};
  // SDL_ttf gives the descent as a negative number; the sign is turned to make it a distance below
  // the baseline.
  FaceMetrics m{TTF_FontAscent(font), -TTF_FontDescent(font)};
  if (face.slot == FontSlot::Emoji) {
    const float s = EmojiScale(px);
    m.ascent = static_cast<int>(std::lround(m.ascent * s));
    m.descent = static_cast<int>(std::lround(m.descent * s));
  }
  return m;
}

int FontLibrary::MeasureRun(const FaceKey& face, int px, const char* script, const std::string& text) {
  if (text.empty()) return 0;
  std::string key;
  key.reserve(text.size() + 16);
  key.append(std::to_string(face.Packed())).append(":").append(std::to_string(px)).append(":");
  key.append(script).append(":").append(text);
  if (auto it = widths_.find(key); it != widths_.end()) return it->second;
  TTF_Font* font = Font(face, px);
  int w = 0, h = 0;
  if (font) {
    // The script is state on a handle shared between runs, so it has to be set before each
    // measurement.
    TTF_SetFontScriptName(font, script);
    if (TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) w = 0;
    if (face.slot == FontSlot::Emoji) w = static_cast<int>(std::lround(w * EmojiScale(px)));
  }
  if (widths_.size() > 50000) widths_.clear();  // bounded: measurement is cheap to redo
  widths_.emplace(std::move(key), w);
  return w;
}

// Returns nullptr for empty text, a missing font or a failed draw. The picture belongs to the
// cache and may be dropped by a later call that passes the limit or by clearing the caches, so
// callers should not hold on to the pointer.
const TextImage* FontLibrary::RenderRun(const FaceKey& face, int px, const char* script,
                                         const std::string& text) {
  if (text.empty()) return nullptr;
  std::string key;
  key.reserve(text.size() + 16);
  key.append(std::to_string(face.Packed())).append(":").append(std::to_string(px)).append(":");
  key.append(script).append(":").append(text);
  if (auto it = runIndex_.find(key); it != runIndex_.end()) {
    // A hit moves to the front without copying; splice keeps list iterators valid, so the index
    // entry still holds.
    runs_.splice(runs_.begin(), runs_, it->second);
    return &it->second->image;
  }
  TTF_Font* font = Font(face, px);
  if (!font) return nullptr;
  TTF_SetFontScriptName(font, script);
  SDL_Surface* surf = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
  if (!surf) {
    log::Warnf("FontLibrary:RenderRun => {} ({})", text, TTF_GetError());
    return nullptr;
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(surf);
  if (!rgba) return nullptr;
  TextImage img;
  img.width = rgba->w;
  img.height = rgba->h;
  img.rgba.resize(static_cast<size_t>(img.width) * img.height * 4);
  SDL_LockSurface(rgba);
  // Rows are copied one at a time because the surface's pitch may exceed width * 4, while the
  // image is packed without gaps.
  for (int y = 0; y < img.height; ++y)
    std::copy_n(static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                static_cast<size_t>(img.width) * 4, img.rgba.data() + static_cast<size_t>(y) * img.width * 4);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  if (face.slot == FontSlot::Emoji) {
    const float s = EmojiScale(px);
    img = Resample(img, static_cast<int>(std::lround(img.width * s)), static_cast<int>(std::lround(img.height * s)));
  }

  runBytes_ += img.bytes();
  runs_.push_front({key, std::move(img)});
  runIndex_[key] = runs_.begin();
  // Drop the least recently used runs, but never the one just made.
  while (runBytes_ > runLimit_ && runs_.size() > 1) {
    // The byte count and index entry go first, as both are read from the node that pop_back
    // destroys.
    runBytes_ -= runs_.back().image.bytes();
    runIndex_.erase(runs_.back().key);
    runs_.pop_back();
  }
  return &runs_.front().image;
}

}  // namespace qv
