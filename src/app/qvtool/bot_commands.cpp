// "qvtool bot": the bot plays one level, or sweeps every level into a CSV file and a picture of the
// difficulty curve.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "app/qvtool/commands.h"
#include "board/model/bot_sweep.h"
#include "board/model/level_rules.h"

// Plays levels with the model's bot and reports how hard they are. The parser fills one BotArgs,
// and the subcommand's callback hands it to PlayOne for a single level or to Sweep for a range.
// Sweep collects a row per level, writes the CSV, prints a summary by bands and last lets RunPlot
// draw the picture from that CSV. Results go to stdout, progress and errors to stderr, and a
// non-zero result leaves the callback as an exception carrying the exit code.
extern char** environ;

namespace qv::qvtool {
namespace {

// The initial values double as "not given" marks: level 0 and helps -1 lie outside the ranges the
// options accept, so a user cannot type them.
struct BotArgs {
  std::string dir = DefaultLevelDir();
  int level = 0;
  bool all = false;
  int deals = 20;
  int helps = -1;  // -1: not given
  bool revive = false;
  uint64_t seed = 1;
  int threads = 0;
  int from = 1, to = model::kMaxLevel;
  std::string csv, plot;
  bool showDeal = false;
};

// The switch has no default case; the "?" after it answers for a value outside the enumeration.
const char* SideName(model::EntrySide s) {
  switch (s) {
    case model::EntrySide::Top: return "Top";
    case model::EntrySide::Left: return "Left";
    case model::EntrySide::Right: return "Right";
    case model::EntrySide::Bottom: return "Bottom";
  }
  return "?";
}

int PlayOne(const BotArgs& a) {
  // For a single level, helps not given counts as none, unlike in a sweep.
  const model::BotOptions options{std::max(a.helps, 0), a.revive};
  model::BotSummary s;
  std::string error;
  const std::string path = model::LevelTemplatePath(a.dir, a.level);
  if (!model::PlayLevelFile(path, a.level, a.deals, a.seed, options, s, error)) {
    std::cerr << fmt::format("qvtool bot: level {} cannot be played: {}\n", a.level, error);
    return 1;
  }
  std::cout << fmt::format("level {}: {} deals, seed {}, helps {}, revive {}\n", a.level, s.deals, a.seed, options.helps,
                           options.revive ? "yes" : "no");
  // winRate is a fraction, so 0.25 prints as 25.0 %.
  std::cout << fmt::format("win rate {:.1f} % ({} won)\n", 100.0 * s.winRate, s.wins);
  std::cout << fmt::format("tiles left on a loss {:.1f}\n", s.tilesLeftOnLoss);
  std::cout << fmt::format("helps used {:.2f} a game, revived {:.0f} % of games\n", s.helpsUsed, 100.0 * s.revives);
  if (a.showDeal) {
    // The first deal, as the engine would make it from this seed.
    model::LevelTemplate tpl;
    // PlayLevelFile returns a summary without the deal itself, so the same file is loaded again
    // and one game replayed for its details.
    std::vector<model::TemplateIssue> issues;
    model::LoadLevelTemplate(path, tpl, issues);
    auto layout = model::BoardLayout::Build(tpl, a.level == 1);
    // Deal index 0 with the same seed, level and options as the run above.
    const model::BotGame g = model::PlayBotGame(layout, tpl.kinds, a.level, model::BotDealSeed(a.seed, a.level, 0), options);
    std::string sides, kinds;
    for (auto side : g.sides) sides += std::string(sides.empty() ? "" : " ") + SideName(side);
    for (int k : g.firstKinds) kinds += (kinds.empty() ? "" : " ") + std::to_string(k);
    std::cout << "first deal entry sides: " << sides << "\n";
    std::cout << "first deal kinds: " << kinds << "\n";
    std::cout << fmt::format("first deal result: {} after {} taps, {} tiles left\n", g.won ? "won" : "lost", g.taps, g.tilesLeft);
  }
  return 0;
}

// Runs the plotting script with its arguments as they are (no shell between).
int RunPlot(const std::string& csv, const std::string& png) {
  const std::string script = std::string(QV_ASSETS_DIR) + "/../tools/plot_difficulty.py";
  if (!std::filesystem::exists(script)) {
    std::cerr << "qvtool bot: no plotting script at " << script << "\n";
    return 1;
  }
  // Debian's interpreter first: that is where the tool set-up installs Pillow.
  const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  // These strings own the memory argv points into, so args must not change or go away before the
  // spawn.
  std::vector<std::string> args = {python, script, csv, png};
  std::vector<char*> argv;
  for (auto& s : args) argv.push_back(s.data());
  // The argument list has to end with a null pointer; that is how its length is found.
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Returns an error number directly, 0 for success, and does not set errno. The plain name
  // "python3" is searched for on PATH, while a name with a slash is used as it is.
  if (posix_spawnp(&pid, python.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    std::cerr << "qvtool bot: cannot start python3 for the plot\n";
    return 1;
  }
  int status = 0;
  // WEXITSTATUS means something only after WIFEXITED, so that is tested first. A script killed by
  // a signal counts as a failure too.
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::cerr << "qvtool bot: the plot was not drawn (python3 with Pillow: tools/setup_tools.sh installs it)\n";
    return 1;
  }
  return 0;
}

// Levels that cannot be played do not stop the sweep: they are named on stderr, left out of the
// averages, and turn the final result into 1.
int Sweep(const BotArgs& a) {
  model::SweepOptions o;
  o.firstLevel = std::clamp(a.from, 1, model::kMaxLevel);
  // Without --to, a folder of fewer levels is swept to its last one.
  int last = a.to;
  // Walks down from the top to the highest level that has a file: with levels 1 to 50 in the
  // folder, last ends at 50. Typing the maximum as --to does the same. A gap lower down stays in
  // the range, and the walk stops at firstLevel even if that file is missing.
  if (last == model::kMaxLevel) {
    while (last > o.firstLevel && !std::filesystem::exists(model::LevelTemplatePath(a.dir, last))) --last;
  }
  // A --to below --from is raised to it, so --from 100 --to 50 sweeps level 100 alone.
  o.lastLevel = std::clamp(last, o.firstLevel, model::kMaxLevel);
  o.deals = a.deals;
  o.seed = a.seed;
  o.threads = a.threads;
  // With neither option the helped column gets 3 helps and a revive. Giving either one replaces
  // both defaults: --helps 5 means five helps without a revive, --revive alone means a revive
  // without helps.
  o.helped = a.helps < 0 && !a.revive ? model::BotOptions{3, true} : model::BotOptions{std::max(a.helps, 0), a.revive};
  const bool tty = isatty(STDERR_FILENO) != 0;
  o.progress = [tty](int done, int total) {
    // On a terminal one line is redrawn in place, every ten levels and at the end. Elsewhere a new
    // line is printed when another tenth is reached: of 2730 levels, the first comes at 273, where
    // the quotient goes from 0 to 1.
    if (tty && (done % 10 == 0 || done == total)) {
      std::fprintf(stderr, "\rbot: %d / %d levels", done, total);
      if (done == total) std::fprintf(stderr, "\n");
    } else if (!tty && (done * 10 / total != (done - 1) * 10 / total)) {
      std::fprintf(stderr, "bot: %d / %d levels\n", done, total);
    }
  };
  const auto start = std::chrono::steady_clock::now();
  const std::vector<model::SweepRow> rows = model::SweepLevels(a.dir, o);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  int unreadable = 0;
  for (const auto& r : rows) {
    if (!r.readable) {
      std::cerr << fmt::format("qvtool bot: level {} cannot be played\n", r.level);
      ++unreadable;
    }
  }
  if (!a.csv.empty()) {
    // Written under a temporary name beside the target and renamed when complete, so a failed
    // write leaves an earlier CSV untouched.
    const std::string tmp = a.csv + ".part";
    {
      std::ofstream out(tmp, std::ios::trunc);
      out << "level,tiles,floors,kinds,deals,wins,win_rate,tiles_left_on_loss,helped_wins,helped_win_rate,helps_used\n";
      for (const auto& r : rows) {
        out << fmt::format("{},{},{},{},{},{},{:.3f},{:.1f},{},{:.3f},{:.2f}\n", r.level, r.tiles, r.floors, r.kinds,
                           r.plain.deals, r.plain.wins, r.plain.winRate, r.plain.tilesLeftOnLoss, r.helped.wins,
                           r.helped.winRate, r.helped.helpsUsed);
      }
      // Closed before the test because buffered data may fail to reach the disk only at this
      // point.
      out.close();
      if (!out) {
        std::cerr << "qvtool bot: cannot write " << a.csv << "\n";
        std::filesystem::remove(tmp);
        return 1;
      }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, a.csv, ec);
    if (ec) {
      std::cerr << "qvtool bot: cannot write " << a.csv << ": " << ec.message() << "\n";
      return 1;
    }
  }

  // The curve by chapter bands.
  struct Band {
    // Both ends belong to the band.
    int first, last;
  };
  const Band bands[] = {{1, 10}, {11, 30}, {31, 300}, {301, 900}, {901, 1800}, {1801, 2730}};
  std::cout << fmt::format("{} levels x {} deals, seed {}, in {:.1f} s\n", rows.size(), a.deals, a.seed, seconds);
  std::cout << fmt::format("{:<12} {:>8} {:>8} {:>8} {:>10} {:>10}\n", "levels", "avg win", "min win", "max win",
                           "min helped", "avg tiles");
  for (const auto& b : bands) {
    // Rates lie between 0 and 1, so the minimums start at 1 and the maximum at 0 for the first
    // level to replace them.
    double sum = 0, lo = 1, hi = 0, helpedLo = 1, tiles = 0;
    int n = 0;
    for (const auto& r : rows) {
      if (r.level < b.first || r.level > b.last || !r.readable) continue;
      sum += r.plain.winRate, tiles += r.tiles, ++n;
      lo = std::min(lo, r.plain.winRate), hi = std::max(hi, r.plain.winRate);
      helpedLo = std::min(helpedLo, r.helped.winRate);
    }
    // Skips a band the sweep did not reach, which also keeps the averages from dividing by zero.
    if (n == 0) continue;
    // The average weighs levels equally: two levels at 0.5 and 0.9 give 70.0 %.
    std::cout << fmt::format("{:<12} {:>7.1f}% {:>7.1f}% {:>7.1f}% {:>9.1f}% {:>10.0f}\n", fmt::format("{}-{}", b.first, b.last),
                             100 * sum / n, 100 * lo, 100 * hi, 100 * helpedLo, tiles / n);
  }
  int below20 = 0, helpedBelow90 = 0, early = 0;
  for (const auto& r : rows) {
    if (!r.readable) continue;
    // Adds the comparison's result as 0 or 1. The limits are strict, so a rate of exactly 0.2 is
    // not counted.
    below20 += r.plain.winRate < 0.2;
    helpedBelow90 += r.helped.winRate < 0.9;
    early += r.level <= 10 && r.plain.winRate < 0.95;
  }
  std::cout << fmt::format("levels 1-10 under 95 %: {}; levels under 20 %: {}; helped under 90 %: {}\n", early, below20,
                           helpedBelow90);
  if (!a.plot.empty()) {
    if (a.csv.empty()) {
      std::cerr << "qvtool bot: --plot needs --csv\n";
      return 1;
    }
    if (RunPlot(a.csv, a.plot) != 0) return 1;
  }
  // An unplayable level gives 1 even when the table, CSV and plot were produced.
  return unreadable ? 1 : 0;
}

}  // namespace

void RegisterBotCommands(CLI::App& app) {
  // Shared because parsing happens after this function has returned: the options write into these
  // fields by reference, and the callback's copy of the pointer keeps them alive.
  auto a = std::make_shared<BotArgs>();
  CLI::App* bot = app.add_subcommand("bot", "Play levels on random deals by the game's rules");
  bot->add_option("--level", a->level, "The level to play")->check(CLI::Range(1, model::kMaxLevel));
  bot->add_flag("--all", a->all, "Every level (a sweep)");
  bot->add_option("--deals", a->deals, "Deals per level")->capture_default_str()->check(CLI::Range(1, 100000));
  bot->add_option("--helps", a->helps, "Undo, Hint and Shuffle uses allowed a game (a sweep's helped column: 3)")
      ->check(CLI::Range(0, 1000));
  bot->add_flag("--revive", a->revive, "One revive after the first loss");
  bot->add_option("--seed", a->seed, "Seed of the deals")->capture_default_str();
  bot->add_option("--dir", a->dir, "The folder of Level<N>.json files")->capture_default_str();
  bot->add_option("--csv", a->csv, "Sweep: write every level's figures here");
  bot->add_option("--plot", a->plot, "Sweep: draw the difficulty curve into this PNG");
  bot->add_option("--threads", a->threads, "Sweep: threads (0: every core)")->check(CLI::Range(0, 256));
  bot->add_option("--from", a->from, "Sweep: first level")->check(CLI::Range(1, model::kMaxLevel));
  bot->add_option("--to", a->to, "Sweep: last level")->check(CLI::Range(1, model::kMaxLevel));
  bot->add_flag("--show-deal", a->showDeal, "Also print the first deal's entry sides, kinds and result");
  bot->callback([a] {
    int rc = 0;
    // The two sides are equal when both --level and --all are given or neither is, and both cases
    // are refused.
    if (a->all == (a->level > 0)) {
      std::cerr << "qvtool bot: give either --level N or --all\n";
      rc = 2;
    } else {
      rc = a->all ? Sweep(*a) : PlayOne(*a);
    }
    // The callback has no return value, so the exit code travels out of the parser in this
    // exception; on 0 it simply returns.
    if (rc != 0) throw CLI::RuntimeError(rc);
  });
}

}  // namespace qv::qvtool
