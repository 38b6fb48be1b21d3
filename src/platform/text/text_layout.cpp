/*
 * Turns mark-up into positioned runs of text. Clusterize splits the parsed spans into clusters and
 * gives each a face, MarkThaiBreaks adds break points inside Thai text, and BreakLines groups the
 * clusters into lines by measured width. LayoutAtSize then joins like clusters into runs, stacks
 * the lines and aligns them, while Layout repeats that at several sizes when auto-size is on. Thai
 * marking has to come before line breaking, which reads its flags. Both measuring and placing
 * split runs with SameRun, so the widths tested are the widths drawn.
 */
#include "platform/text/text_layout.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/text/rich_text.h"
#include "platform/text/utf8.h"

namespace qv {

// Both factors rely on the enum's row-by-row order: MiddleRight is 5, so 5 % 3 = 2 gives 1 across
// and 5 / 3 = 1 gives 0.5 down.
float HorizontalFactor(TextAnchor a) { return static_cast<float>(static_cast<int>(a) % 3) * 0.5f; }
float VerticalFactor(TextAnchor a) { return static_cast<float>(static_cast<int>(a) / 3) * 0.5f; }

namespace {

// One user-perceived character: a base code point with the marks and joiners that ride on it.
struct Cluster {
  std::string text;
  FaceKey face;
  const char* script = "Latn";
  // Index into the `colors` list that Clusterize fills, one entry per span.
  int color = 0;
  char32_t base = 0;
  // Latest code point added; a zero-width joiner here pulls the next character into the cluster.
  char32_t last = 0;
  bool space = false;
  bool breakBefore = false;  // a line may begin here (between two Thai words)
  bool newline = false;
  bool cjk = false;
};

// Kana shares the "Hani" tag with Han, so Japanese text mixing the two can stay in one run.
// Scripts without a test of their own get "Latn".
const char* ScriptOf(char32_t cp, FontSlot slot) {
  if (slot == FontSlot::Emoji) return "Zyyy";
  if (utf8::IsThai(cp)) return "Thai";
  if (utf8::IsHangul(cp)) return "Hang";
  if (utf8::IsHan(cp) || utf8::IsKana(cp) || utf8::IsCjk(cp)) return "Hani";
  if (utf8::IsCyrillic(cp)) return "Cyrl";
  return "Latn";
}

// ASCII other than letters, plus spaces. Setting bit 0x20 folds 'A' to 'a', so one range test
// covers both cases.
bool IsCommon(char32_t cp) {
  return utf8::IsSpace(cp) || (cp < 0x80 && !((cp | 0x20) >= 'a' && (cp | 0x20) <= 'z'));
}

bool IsRegionalIndicator(char32_t cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; }

// Script tags are compared by pointer. That works because a drawn cluster's tag comes from
// ScriptOf or is copied from the cluster before it.
bool SameRun(const Cluster& a, const Cluster& b) {
  return a.face == b.face && a.color == b.color && a.script == b.script;
}

std::vector<Cluster> Clusterize(std::string_view markup, const TextSettings& s, std::vector<Color>& colors) {
  FontLibrary& lib = FontLibrary::Get();
  const auto spans = RichText::Parse(markup, s.color, s.richText);
  bool hasKana = false;
  for (const auto& span : spans)
    for (size_t i = 0; i < span.text.size();)
      if (utf8::IsKana(utf8::Next(span.text, i))) hasKana = true;
  // An explicit locale wins; otherwise kana anywhere in the text marks its Han characters as
  // Japanese, and the library's default decides the rest.
  const CjkFace hanFace = !s.locale.empty() ? lib.CjkFaceForLocale(s.locale)
                          : hasKana         ? CjkFace::JP
                                            : lib.CjkFaceForLocale("");
  FontSlot firstAvailable = FontSlot::None;
  for (FontSlot slot : {FontSlot::Sans, FontSlot::Thai, FontSlot::Cjk, FontSlot::Emoji})
    if (lib.SlotAvailable(slot)) { firstAvailable = slot; break; }

  std::vector<Cluster> out;
  for (const auto& span : spans) {
    const int color = static_cast<int>(colors.size());
    colors.push_back(span.color);
    const std::string_view t = span.text;
    for (size_t i = 0; i < t.size();) {
      const char32_t cp0 = utf8::Next(t, i);
      // Dropping '\r' makes "\r\n" a single line break.
      if (cp0 == '\r') continue;
      const char32_t cp = cp0 == '\t' ? U' ' : cp0;
      if (cp == '\n') {
        Cluster nl;
        nl.newline = true;
        out.push_back(nl);
        continue;
      }
      // A mark joins only a cluster of the same span, since a cluster has one colour.
      Cluster* prev = (!out.empty() && !out.back().newline && out.back().color == color) ? &out.back() : nullptr;
      // A regional indicator takes 4 bytes in UTF-8, so the size test lets a second one complete a
      // flag while a third starts a new cluster.
      const bool joins = prev && (utf8::IsJoiner(cp) || prev->last == 0x200D ||
                                  (IsRegionalIndicator(cp) && IsRegionalIndicator(prev->base) &&
                                   prev->text.size() == 4));
      if (joins) {
        utf8::Append(prev->text, cp);
        prev->last = cp;
        continue;
      }
      Cluster c;
      c.base = c.last = cp;
      c.color = color;
      // A no-break space (French "Parfait !") joins its neighbours: it is no place to wrap.
      c.space = utf8::IsSpace(cp) && cp != 0x00A0 && cp != 0x202F;
      c.cjk = utf8::IsCjk(cp);
      utf8::Append(c.text, cp);
      // Spaces, digits and punctuation stay in the run around them when its font has them.
      const Cluster* before = (!out.empty() && !out.back().newline) ? &out.back() : nullptr;
      // The face is inherited even across a colour change, so "12" after Thai text keeps the Thai
      // font if that has digits.
      if (IsCommon(cp) && before && lib.Provides(before->face.slot, cp)) {
        c.face = before->face;
        c.script = before->script;
      } else {
        // Peeks with a copy of the index; a variation selector found here is still read on the
        // next pass and joins this cluster.
        size_t j = i;
        const char32_t next = j < t.size() ? utf8::Next(t, j) : 0;
        const bool emojiPresentation = next == 0xFE0F || (cp >= 0x1F000 && utf8::IsEmoji(cp));
        FontSlot slot = lib.SlotFor(cp, emojiPresentation);
        if (slot == FontSlot::None) slot = firstAvailable;  // shows the font's missing-glyph box
        if (slot == FontSlot::None) continue;               // no font at all: nothing to draw
        c.face.slot = slot;
        c.face.bold = s.bold;
        if (slot == FontSlot::Cjk)
          c.face.cjk = utf8::IsHangul(cp) ? CjkFace::KR : utf8::IsKana(cp) ? CjkFace::JP : hanFace;
        c.script = ScriptOf(cp, slot);
      }
      out.push_back(std::move(c));
    }
  }
  return out;
}

// Thai writes its words without spaces between them; ICU's Thai dictionary tells where a line may
// break, so a wrapped Thai line never splits a word (or a syllable) in two.
void MarkThaiBreaks(std::vector<Cluster>& cs) {
  // One iterator per thread, as it keeps the text it is working on. If ICU cannot create it, no
  // Thai breaks are marked.
  static thread_local std::unique_ptr<icu::BreakIterator> lines = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createLineInstance(icu::Locale("th"), status));
    if (U_FAILURE(status)) it.reset();
    return it;
  }();
  if (!lines) return;
  for (size_t b = 0; b < cs.size();) {
    if (cs[b].newline || !utf8::IsThai(cs[b].base)) {
      ++b;
      continue;
    }
    icu::UnicodeString text;
    std::vector<int32_t> starts;  // where each cluster of the stretch begins, in UTF-16 units
    size_t e = b;
    for (; e < cs.size() && !cs[e].newline && utf8::IsThai(cs[e].base); ++e) {
      starts.push_back(text.length());
      text.append(icu::UnicodeString::fromUTF8(cs[e].text));
    }
    if (e - b > 1) {
      lines->setText(text);
      for (int32_t p = lines->next(); p != icu::BreakIterator::DONE; p = lines->next()) {
        // A break counts only where a cluster starts. With starts 0, 2, 3 a break at 3 marks the
        // third cluster, while one at 1 falls inside the first and is ignored. The search skips
        // the stretch's own start.
        const auto at = std::lower_bound(starts.begin() + 1, starts.end(), p);
        if (at != starts.end() && *at == p) cs[b + static_cast<size_t>(at - starts.begin())].breakBefore = true;
      }
    }
    b = e;
  }
}

// Decides on breaks that need no space. Hangul syllables are not flagged `cjk`, so Korean words
// wrap at their spaces.
bool BreakBetween(const Cluster& a, const Cluster& b) {
  if (b.breakBefore) return true;
  if (!(a.cjk || b.cjk)) return false;
  if (utf8::IsNoBreakBefore(b.base)) return false;
  // Opening brackets and quotes stay with what follows (Chinese “提示”).
  if (a.base == 0x300C || a.base == 0x300E || a.base == 0xFF08 || a.base == 0x3010 || a.base == '(' ||
      a.base == 0x201C || a.base == 0x2018 || a.base == 0x00AB)
    return false;
  return true;
}

// Width of clusters [b, e), measured as the runs they would be drawn in.
int MeasureRange(const std::vector<Cluster>& cs, size_t b, size_t e, int px) {
  FontLibrary& lib = FontLibrary::Get();
  int w = 0;
  std::string text;
  for (size_t i = b; i < e;) {
    size_t j = i;
    text.clear();
    while (j < e && SameRun(cs[i], cs[j])) text += cs[j++].text;
    w += lib.MeasureRun(cs[i].face, px, cs[i].script, text);
    i = j;
  }
  return w;
}

struct LineRange {
  size_t begin = 0, end = 0;
};

std::vector<LineRange> BreakLines(const std::vector<Cluster>& cs, int px, float maxWidth) {
  std::vector<LineRange> lines;
  const bool wrap = maxWidth > 0;
  // Half a pixel of slack for fractional boxes: a width of 100 fits in 99.6.
  const float limit = maxWidth + 0.5f;
  // A candidate line is measured whole, as it will be drawn: glyph overhangs and kerning make the
  // sum of its words' widths differ from its own.
  auto fits = [&](size_t begin, size_t end) {
    return static_cast<float>(MeasureRange(cs, begin, end, px)) <= limit;
  };
  // Ranges are half-open, and end == begin means the line holds nothing yet.
  LineRange line{0, 0};
  size_t i = 0;
  while (i < cs.size()) {
    if (cs[i].newline) {
      line.end = i;
      lines.push_back(line);
      line = {i + 1, i + 1};
      ++i;
      continue;
    }
    // The next word: content, then its trailing spaces.
    size_t contentEnd = i;
    while (contentEnd < cs.size() && !cs[contentEnd].newline && !cs[contentEnd].space) {
      // The check starts after the first cluster, so a word takes at least one and the outer loop
      // always advances.
      if (contentEnd > i && BreakBetween(cs[contentEnd - 1], cs[contentEnd])) break;
      ++contentEnd;
    }
    size_t wordEnd = contentEnd;
    while (wordEnd < cs.size() && cs[wordEnd].space) ++wordEnd;

    // Only the content is tested, so trailing spaces may hang past the edge without forcing a
    // wrap. The line pushed here keeps its own trailing spaces, which LayoutAtSize trims.
    if (wrap && line.end > line.begin && !fits(line.begin, contentEnd)) {
      lines.push_back(line);
      line = {i, i};
    }
    if (wrap && !fits(line.begin, contentEnd)) {
      // A word wider than the box breaks between characters.
      for (size_t k = i; k < contentEnd; ++k) {
        // A line holding nothing accepts its first cluster however wide, so a very narrow box
        // gives one cluster per line instead of looping.
        if (line.end > line.begin && !fits(line.begin, k + 1)) {
          lines.push_back(line);
          line = {k, k};
        }
        line.end = k + 1;
      }
    }
    line.end = wordEnd;
    i = wordEnd;
  }
  line.end = std::max(line.end, line.begin);
  // Empty text still gives one line, and "a\n" gives two, the second empty.
  if (line.end > line.begin || lines.empty() || (!cs.empty() && cs.back().newline)) lines.push_back(line);
  return lines;
}

}  // namespace

TextLayout TextLayouter::LayoutAtSize(std::string_view markup, const TextSettings& s, int px, float boxWidth,
                                      float boxHeight) {
  FontLibrary& lib = FontLibrary::Get();
  px = std::max(1, px);
  std::vector<Color> colors;
  std::vector<Cluster> cs = Clusterize(markup, s, colors);
  MarkThaiBreaks(cs);
  const float wrapWidth = s.wrap ? boxWidth : 0.f;

  TextLayout out;
  out.fontSize = px;
  FaceMetrics base = lib.Metrics({FontSlot::Sans, s.bold}, px);
  if (base.height() == 0) base = {static_cast<int>(std::lround(px * 1.07f)), static_cast<int>(std::lround(px * 0.29f))};

  int top = 0;
  for (const LineRange& r : BreakLines(cs, px, wrapWidth)) {
    TextLine line;
    // No-break spaces are not flagged `space`, so they stay and count towards the width.
    size_t end = r.end;
    while (end > r.begin && (cs[end - 1].space || cs[end - 1].newline)) --end;  // trailing spaces
    std::string text;
    for (size_t i = r.begin; i < end;) {
      size_t j = i;
      text.clear();
      while (j < end && !cs[j].newline && SameRun(cs[i], cs[j])) text += cs[j++].text;
      if (text.empty()) { ++i; continue; }
      PlacedRun run;
      run.face = cs[i].face;
      run.script = cs[i].script;
      run.text = text;
      run.color = colors[static_cast<size_t>(cs[i].color)];
      // The line's width so far is the pen position; it grows by each run's measured width.
      run.x = line.width;
      run.width = lib.MeasureRun(run.face, px, run.script, run.text);
      line.width += run.width;
      const FaceMetrics m = lib.Metrics(run.face, px);
      line.ascent = std::max(line.ascent, m.ascent);
      line.descent = std::max(line.descent, m.descent);
      line.runs.push_back(std::move(run));
      i = j;
    }
    if (line.runs.empty()) {
      line.ascent = base.ascent;
      line.descent = base.descent;
    }
    line.top = top;
    // Spacing scales the step to the next line, not the last line's own height. Two lines of 20 +
    // 5 at spacing 1.2 put the second at 30 and make the block 55 high.
    top += static_cast<int>(std::lround((line.ascent + line.descent) * s.lineSpacing));
    out.width = std::max(out.width, line.width);
    out.lines.push_back(std::move(line));
  }
  if (!out.lines.empty()) {
    const TextLine& last = out.lines.back();
    out.height = std::max(0, last.top + last.ascent + last.descent);
  }
  const float hf = HorizontalFactor(s.alignment);
  // Needs the final block width, hence a second pass. Lines align within the widest line, not the
  // box: 60 in 100, centred, starts at 20.
  for (TextLine& line : out.lines) line.x = static_cast<int>(std::lround((out.width - line.width) * hf));
  out.fits = (boxWidth <= 0 || out.width <= boxWidth + 0.5f) && (boxHeight <= 0 || out.height <= boxHeight + 0.5f);
  return out;
}

TextLayout TextLayouter::Layout(std::string_view markup, const TextSettings& s, float boxWidth, float boxHeight) {
  if (!s.autoSize) return LayoutAtSize(markup, s, static_cast<int>(std::lround(s.fontSize)), boxWidth, boxHeight);
  // Rounds inwards to whole sizes within the limits. The small epsilon absorbs float error, so
  // 12.0001 gives 12 rather than 13.
  int lo = std::max(1, static_cast<int>(std::ceil(s.minSize - 1e-3f)));
  int hi = std::max(lo, static_cast<int>(std::floor(s.maxSize + 1e-3f)));
  TextLayout best = LayoutAtSize(markup, s, hi, boxWidth, boxHeight);
  if (best.fits) return best;
  TextLayout smallest = LayoutAtSize(markup, s, lo, boxWidth, boxHeight);
  // Even the minimum overflows: it is returned with `fits` false, and the caller has to handle the
  // overflow.
  if (!smallest.fits) return smallest;
  // Largest size that fits: lo fits, hi does not.
  best = std::move(smallest);
  // Halves the gap, assuming that a size fits whenever a larger one does. From 10 and 20, if 15
  // fits and 17 does not, 16 is tried last. `best` always holds the layout for `lo`.
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    TextLayout t = LayoutAtSize(markup, s, mid, boxWidth, boxHeight);
    if (t.fits) {
      lo = mid;
      best = std::move(t);
    } else {
      hi = mid;
    }
  }
  return best;
}

}  // namespace qv
