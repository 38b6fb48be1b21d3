// Localisation tables (a shipped file a translator edited, a damaged download): reading, finding,
// filling positional arguments, colour mark-up and laying the text out in the game's fonts.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "platform/core/safe_json.h"
#include "platform/l10n/locale_list.h"
#include "platform/l10n/string_table.h"
#include "platform/text/rich_text.h"
#include "platform/text/text_layout.h"
#include "platform/text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::fuzz::Quiet();
  qv::fuzz::Input in(data, size);
  const uint8_t mode = in.Byte();
  const std::string_view text = in.Rest();

  if (mode % 4 == 3) {  // the locale list
    for (const qv::LocaleInfo& l : qv::LocaleList::Parse(text, "fuzz")) {
      qv::fuzz::Check(!l.code.empty(), "a locale without a code");
      (void)qv::LocaleList::IndexOf(qv::LocaleList::BuiltIn(), l.code);
    }
    return 0;
  }

  const std::optional<qv::StringTable> table = qv::StringTable::Parse(text, "fuzz");
  // Every entry of the texts table, or the whole input as one pattern when it is no table.
  std::vector<std::string> patterns;
  if (table) {
    // The keys as the file lists them (the table itself only answers lookups).
    const nlohmann::json doc = qv::SafeJson::Parse(text, "fuzz keys");
    if (doc.is_object() && doc.contains("Texts") && doc["Texts"].is_object())
      for (const auto& [key, value] : doc["Texts"].items()) {
        if (patterns.size() >= 24) break;
        if (auto p = table->Find("Texts", key)) patterns.push_back(*p);
        else qv::fuzz::Check(!value.is_string(), "a text entry of the file is missing from the table");
      }
  } else {
    patterns.emplace_back(text.substr(0, 512));
  }
  const std::vector<std::string> args{"12", "<color=red>", "{1}", std::string(text.substr(0, 8))};
  for (const std::string& pattern : patterns) {
    const std::string filled = qv::StringTable::Format(pattern, args);
    const std::vector<qv::TextSpan> spans = qv::RichText::Parse(filled, qv::Color::White());
    std::string joined;
    for (const qv::TextSpan& s : spans) joined += s.text;
    qv::fuzz::Check(joined == qv::RichText::Strip(filled), "parsed and stripped mark-up disagree");
    for (size_t i = 0; i < filled.size();) {
      const size_t before = i;
      (void)qv::utf8::Next(filled, i);
      qv::fuzz::Check(i > before && i <= filled.size(), "UTF-8 reading did not advance");
    }
    if (mode & 1) {  // on screen: wrapped in a label's box, shrunk to fit when auto-size is on
      qv::TextSettings settings;
      settings.autoSize = (mode & 2) != 0;
      settings.locale = (mode & 4) ? "ja" : "th";
      const qv::TextLayout layout = qv::TextLayouter::Layout(filled.substr(0, 400), settings, 600, 200);
      qv::fuzz::Check(layout.width >= 0 && layout.height >= 0, "a layout of negative size");
    }
  }
  return 0;
}
