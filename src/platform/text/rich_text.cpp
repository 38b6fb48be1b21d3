/*
 * Turns colour mark-up into flat coloured spans. Parse walks the text once, asks MatchTag about
 * each '<', and keeps the open colours on a stack whose top colours the text being gathered.
 * MatchTag hands the value to ParseColor, which reads hex digits or looks the name up in a table.
 * Strip runs the same parser and joins the span texts, so both agree on what counts as a tag.
 */
#include "platform/text/rich_text.h"

#include <cctype>

namespace qv {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct NamedColor {
  std::string_view name;
  unsigned rgba;
};
// Packed as 0xRRGGBBAA, all opaque; ParseColor compares names without regard to case.
constexpr NamedColor kNamed[] = {
    {"aqua", 0x00ffffff},    {"black", 0x000000ff},  {"blue", 0x0000ffff},
    {"brown", 0xa52a2aff},   {"cyan", 0x00ffffff},   {"darkblue", 0x0000a0ff},
    {"fuchsia", 0xff00ffff}, {"green", 0x008000ff},  {"grey", 0x808080ff},
    {"gray", 0x808080ff},    {"lightblue", 0xadd8e6ff}, {"lime", 0x00ff00ff},
    {"magenta", 0xff00ffff}, {"maroon", 0x800000ff}, {"navy", 0x000080ff},
    {"olive", 0x808000ff},   {"orange", 0xffa500ff}, {"purple", 0x800080ff},
    {"red", 0xff0000ff},     {"silver", 0xc0c0c0ff}, {"teal", 0x008080ff},
    {"white", 0xffffffff},   {"yellow", 0xffff00ff},
};

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Recognises a tag starting at s[i] == '<'. Returns its length, or 0 when it is not a colour tag.
size_t MatchTag(std::string_view s, size_t i, bool& closing, Color& color) {
  // The first '>' ends the candidate. In "<a <color=red>" the first '<' yields the body "a
  // <color=red", which matches nothing, and the second '<' is then tried on its own.
  const size_t end = s.find('>', i);
  if (end == std::string_view::npos) return 0;
  const std::string_view body = s.substr(i + 1, end - i - 1);
  if (EqualsNoCase(body, "/color")) {
    closing = true;
    return end - i + 1;
  }
  if (body.size() > 6 && EqualsNoCase(body.substr(0, 6), "color=")) {
    if (auto c = RichText::ParseColor(body.substr(6))) {
      closing = false;
      color = *c;
      return end - i + 1;
    }
  }
  return 0;
}

}  // namespace

std::optional<Color> RichText::ParseColor(std::string_view v) {
  // Quotes are dropped only as a matching pair; the size test keeps a lone quote from counting as
  // both ends.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  if (v.empty()) return std::nullopt;
  if (v[0] == '#') {
    const std::string_view hex = v.substr(1);
    for (char ch : hex)
      if (HexDigit(ch) < 0) return std::nullopt;
    auto at = [&](size_t k) { return HexDigit(hex[k]); };
    switch (hex.size()) {
      case 3:
      case 4: {
        float ch[4] = {1, 1, 1, 1};
        // A short digit stands for itself doubled: 8 becomes 8 * 17 = 136, the same as 0x88.
        // Without a fourth digit alpha stays 1.
        for (size_t k = 0; k < hex.size(); ++k) ch[k] = (at(k) * 17) / 255.f;
        return Color{ch[0], ch[1], ch[2], ch[3]};
      }
      case 6:
      case 8: {
        float ch[4] = {1, 1, 1, 1};
        for (size_t k = 0; k < hex.size() / 2; ++k) ch[k] = (at(2 * k) * 16 + at(2 * k + 1)) / 255.f;
        return Color{ch[0], ch[1], ch[2], ch[3]};
      }
      default:
        return std::nullopt;
    }
  }
  for (const auto& n : kNamed)
    if (EqualsNoCase(v, n.name)) return Color::FromRGBA(n.rgba);
  return std::nullopt;
}

std::vector<TextSpan> RichText::Parse(std::string_view s, Color base, bool rich) {
  std::vector<TextSpan> out;
  if (!rich) {
    if (!s.empty()) out.push_back({std::string(s), base, false});
    return out;
  }
  std::vector<Color> stack;
  std::string cur;
  // Must run before the stack changes, because the pending text takes its colour from the current
  // top. Neighbours merge only when both colour and `tagged` match.
  auto flush = [&] {
    if (cur.empty()) return;
    const bool tagged = !stack.empty();
    const Color c = tagged ? stack.back() : base;
    if (!out.empty() && out.back().color == c && out.back().tagged == tagged) out.back().text += cur;
    else out.push_back({cur, c, tagged});
    cur.clear();
  };
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '<') {
      bool closing = false;
      Color c;
      const size_t len = MatchTag(s, i, closing, c);
      // A closing tag with an empty stack falls through, so its '<' is copied as text and the scan
      // goes on one byte later.
      if (len > 0 && (!closing || !stack.empty())) {
        flush();
        if (closing) stack.pop_back();
        else stack.push_back(c);
        i += len;
        continue;
      }
    }
    cur += s[i++];
  }
  // Emits the tail, including text under a tag that was left open.
  flush();
  return out;
}

std::string RichText::Strip(std::string_view markup) {
  std::string out;
  // The base colour is irrelevant here, since only the text is kept.
  for (const auto& span : Parse(markup, Color::White())) out += span.text;
  return out;
}

}  // namespace qv
