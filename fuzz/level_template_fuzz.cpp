// Level templates (a designer's file, a damaged asset) through both readers: the engine's and the
// rules model's. Neither crashes; when both accept a file they read the same board; a file the rules
// pass is dealt and played by the bot on the model.
#include <cstdint>
#include <string>

#include "board/level_template.h"
#include "board/model/board_model.h"
#include "board/model/bot_player.h"
#include "board/model/level_rules.h"
#include "board/model/level_template.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::fuzz::Quiet();
  qv::fuzz::Input in(data, size);
  const uint8_t seed = in.Byte();
  const std::string_view text = in.Rest();

  std::string error;
  const auto engine = qv::LevelTemplate::ParseText(text, 0, error);
  qv::fuzz::Check(engine.has_value() || !error.empty(), "the engine refused a template without a reason");
  if (engine) (void)engine->markerCount();

  qv::model::LevelTemplate tpl;
  std::vector<qv::model::TemplateIssue> issues;
  const bool read = qv::model::ParseLevelTemplate(text, tpl, issues);
  qv::fuzz::Check(read == issues.empty(), "the model's reading and its issues disagree");
  if (!read) return 0;

  if (engine) {
    qv::fuzz::Check(engine->level == tpl.level && engine->kinds == tpl.kinds, "the readers disagree on level or kinds");
    qv::fuzz::Check(engine->floors.size() == tpl.floors.size() && engine->markerCount() == tpl.CellCount(),
                    "the readers disagree on the floors");
  }

  const int level = tpl.level;
  if (!qv::model::CheckLevelTemplate(tpl, level).empty()) return 0;
  std::string why;
  const auto layout = qv::model::BoardLayout::Build(tpl, level == 1, &why);
  if (!layout) return 0;
  qv::model::BotOptions options;
  options.helps = seed % 4;
  options.revive = (seed & 0x80) != 0;
  const qv::model::BotGame game = qv::model::PlayBotGame(layout, tpl.kinds, level, seed, options);
  qv::fuzz::Check(game.won == (game.tilesLeft == 0), "the bot's game ended won with tiles left, or lost with none");
  return 0;
}
