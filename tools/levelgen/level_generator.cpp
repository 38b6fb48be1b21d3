// qvlevelgen: writes the 2730 level templates. Every level is a figure stacked into floors, sized by
// the difficulty curve and given as many kinds as the bot says keep it on the curve. Deterministic:
// the same program writes the same files, whatever the number of threads.
//
//   qvlevelgen --out assets/Resources/Prefabs/Levels [--from N --to M] [--threads T] [--report FILE]
//   qvlevelgen --check ...   compares instead of writing: exit 1 naming every file that differs
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "board/model/board_model.h"
#include "board/model/bot_player.h"
#include "board/model/level_rules.h"
#include "board/model/level_set_check.h"
#include "board/model/level_template.h"
#include "shapes.h"

namespace qv::levelgen {
namespace {

using model::BoardLayout;
using model::BotOptions;
using model::LevelTemplate;

constexpr int kLevels = model::kMaxLevel;
constexpr int kChapter = 30;
constexpr uint64_t kTuneSeed = 0x51A7E5EEDull;  // tuning deals, apart from the bot's default seed
constexpr int kTuneDeals = 100;
constexpr double kHelpedTarget = 0.99;          // three helps and a revive
// No level is aimed below this: twenty deals of a sweep must never see one under 20 %.
constexpr double kLowestTarget = 0.6;

uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// A small deterministic random source of the generator's own.
struct GenRandom {
  uint64_t state;
  explicit GenRandom(uint64_t seed) : state(Mix(seed)) {}
  uint64_t Next() { return state = Mix(state); }
  int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(n)); }
};

// ---- The curve ---------------------------------------------------------------------------------

struct LevelPlan {
  int level = 0;
  int figure = 0;
  int tiles = 0;      // wanted tile count
  int floors = 0;
  double target = 0;  // wanted win rate without helps
  int minKinds = 2;
  int kinds = 3;      // wanted kinds
  bool breather = false;
};

bool IsBreather(int p) { return p % 5 == 4 && p != 29; }

double TargetWinRate(int level) {
  if (level <= 10) return 1.0;
  const int c = (level - 1) / kChapter, p = (level - 1) % kChapter;
  const double g = c / 90.0;
  const double base = c == 0 ? 0.92 : 0.86 - 0.20 * std::pow(g, 0.8);
  // Each chapter opens easy and closes hard; every fifth level is a breather.
  const double top = c == 0 ? 0.06 : 0.12, bottom = c == 0 ? 0.08 : 0.14;
  double t = base + top - (top + bottom) * p / 29.0;
  if (IsBreather(p)) t = base + 0.14;
  return std::clamp(t, kLowestTarget, 0.99);
}

int WantedTiles(int level) {
  if (level <= 10) return 18 + 3 * ((level - 2) / 2);
  const int c = (level - 1) / kChapter, p = (level - 1) % kChapter;
  const double g = c / 90.0;
  double n = c == 0 ? 30 + 30.0 * p / 29.0 : 54 + 110 * std::pow(g, 0.8);
  if (c > 0) n *= 0.85 + 0.30 * p / 29.0;
  if (IsBreather(p)) n *= 0.8;
  return std::max(12, static_cast<int>(std::lround(n / 3.0)) * 3);
}

int WantedFloors(int level) {
  const int c = (level - 1) / kChapter, p = (level - 1) % kChapter;
  if (c == 0) return p < 15 ? 2 : 3;
  int f = 3 + static_cast<int>(std::lround(4.0 * std::pow(c / 90.0, 0.8))) + (p >= 20 ? 1 : 0) - (IsBreather(p) ? 1 : 0);
  return std::clamp(f, 2, model::kMaxFloors);
}

// The kinds the curve wants; the bot moves the level a few kinds either side of it.
int WantedKinds(int level) {
  if (level <= 10) return 3;
  const int c = (level - 1) / kChapter, p = (level - 1) % kChapter;
  if (c == 0) return 4 + 3 * p / 29;
  double k = 6 + 9 * std::pow(c / 90.0, 0.7) + 2.0 * p / 29.0;
  if (IsBreather(p)) k -= 1;
  return std::clamp(static_cast<int>(std::lround(k)), model::MinKindsForLevel(level), model::kKindCount);
}

struct Board;
Board ChooseBoard(const Figure& fig, int tiles, int floors);
bool Drawable(const Figure& fig, int tiles, int floors);

std::vector<LevelPlan> PlanLevels() {
  const auto& figures = Figures();
  std::vector<LevelPlan> plans(kLevels + 1);
  std::vector<int> recent;
  for (int level = 2; level <= kLevels; ++level) {
    GenRandom rng(static_cast<uint64_t>(level) * 7919u);
    int fig = 0;
    for (int tries = 0; tries < 100; ++tries) {
      fig = rng.Below(static_cast<int>(figures.size()));
      // No figure twice within five levels, and small boards only get figures that read small.
      if (std::find(recent.begin(), recent.end(), fig) != recent.end()) continue;
      const auto& f = figures[static_cast<size_t>(fig)];
      if (level <= 10 && f.minW * f.minH > 30) continue;
      if (level <= 60 && (f.minW > 7 || f.minH > 7)) continue;
      if (!Drawable(f, WantedTiles(level), WantedFloors(level))) continue;
      break;
    }
    recent.push_back(fig);
    if (recent.size() > 5) recent.erase(recent.begin());
    LevelPlan& p = plans[static_cast<size_t>(level)];
    p.level = level;
    p.figure = fig;
    p.tiles = WantedTiles(level);
    p.floors = WantedFloors(level);
    p.target = TargetWinRate(level);
    p.minKinds = model::MinKindsForLevel(level);
    p.kinds = WantedKinds(level);
    p.breather = IsBreather((level - 1) % kChapter);
  }
  return plans;
}

// ---- Building floors ---------------------------------------------------------------------------

struct Floor {
  std::set<std::pair<int, int>> cells;
  double ox = 0, oy = 0;
};

// The next floor on top of `below`, half a cell (or a quarter) off so that every tile covers
// parts of two or four tiles below.
Floor StackOn(const Floor& below, Stacking stacking, int k) {
  Floor up;
  auto step = [](double o, double d) { return o == 0 ? d : -d; };
  bool shiftX = true, shiftY = true;
  double d = 0.5;
  if (stacking == Stacking::Terrace) {
    shiftX = k % 2 == 1;
    shiftY = !shiftX;
  }
  if (stacking == Stacking::Echo) d = 0.25;
  const double dx = shiftX ? step(below.ox, d) : 0, dy = shiftY ? step(below.oy, d) : 0;
  up.ox = below.ox + dx;
  up.oy = below.oy + dy;
  if (below.cells.empty()) return up;
  int x0 = 1 << 20, x1 = -(1 << 20), y0 = x0, y1 = x1;
  for (const auto& [x, y] : below.cells) {
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  auto has = [&](int x, int y) { return below.cells.count({x, y}) != 0; };
  for (int y = y0 - 1; y <= y1 + 1; ++y) {
    for (int x = x0 - 1; x <= x1 + 1; ++x) {
      bool keep = false;
      if (stacking == Stacking::Echo) {
        keep = has(x, y);
      } else {
        // The lower cells this one lies over along each shifted axis.
        const int ax = dx > 0 ? x + 1 : x - 1, ay = dy > 0 ? y + 1 : y - 1;
        keep = has(x, y) && (!shiftX || has(ax, y)) && (!shiftY || has(x, ay)) && (!(shiftX && shiftY) || has(ax, ay));
      }
      if (keep) up.cells.insert({x, y});
    }
  }
  return up;
}

int Total(const std::vector<Floor>& floors) {
  int n = 0;
  for (const auto& f : floors) n += static_cast<int>(f.cells.size());
  return n;
}

// Takes `remove` (1 or 2) tiles, or 4 for 1, from the highest floor that can give them while
// keeping its mirror symmetry about the board's axis `axis2` (twice the axis' x position).
bool FixToTriples(std::vector<Floor>& floors, int axis2) {
  for (int guard = 0; guard < 8 && Total(floors) % 3 != 0; ++guard) {
    const int r = Total(floors) % 3;
    bool done = false;
    for (size_t fi = floors.size(); fi-- > 0 && !done;) {
      Floor& f = floors[fi];
      // A floor below the top keeps at least a few tiles; only the top one may go.
      if (fi + 1 < floors.size() && f.cells.size() <= 4) continue;
      // Mirror of cell x on this floor: position x + ox mirrored is axis2 - x - ox.
      const double m2 = axis2 - 2 * f.ox;
      const bool integral = std::fabs(m2 - std::round(m2)) < 1e-9;
      std::vector<std::pair<int, int>> singles;
      std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> pairs;
      for (const auto& c : f.cells) {
        const int mx = integral ? static_cast<int>(std::lround(m2)) - c.first : c.first;
        if (!integral || mx == c.first) singles.push_back(c);
        else if (mx > c.first && f.cells.count({mx, c.second})) pairs.push_back({c, {mx, c.second}});
      }
      // The topmost candidates first: the figure loses a tile where the eye notices least.
      auto higher = [](const auto& a, const auto& b) { return a.second > b.second || (a.second == b.second && a.first < b.first); };
      std::sort(singles.begin(), singles.end(), higher);
      std::sort(pairs.begin(), pairs.end(), [&](const auto& a, const auto& b) { return higher(a.first, b.first); });
      if (r == 1 && !singles.empty()) {
        f.cells.erase(singles.front());
        done = true;
      } else if (r == 2 && !pairs.empty()) {
        f.cells.erase(pairs.front().first);
        f.cells.erase(pairs.front().second);
        done = true;
      } else if (r == 2 && singles.size() >= 2) {
        f.cells.erase(singles[0]);
        f.cells.erase(singles[1]);
        done = true;
      } else if (r == 1 && pairs.size() >= 2) {
        for (int i = 0; i < 2; ++i) {
          f.cells.erase(pairs[static_cast<size_t>(i)].first);
          f.cells.erase(pairs[static_cast<size_t>(i)].second);
        }
        done = true;
      }
    }
    while (!floors.empty() && floors.back().cells.empty()) floors.pop_back();
    if (!done) return false;
  }
  return Total(floors) % 3 == 0;
}

struct Board {
  std::vector<Floor> floors;
  int w = 0, h = 0;
};

Board BuildBoard(const Figure& fig, int w, int h, int floorCount) {
  Board b;
  b.w = w;
  b.h = h;
  const auto rows = Rasterise(fig, w, h);
  // Centred on the origin: the middle column and row at 0 (or half a cell left and below).
  const int ox = -(w - 1) / 2, oy = -(h - 1) / 2;
  Floor base;
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      if (rows[static_cast<size_t>(r)][static_cast<size_t>(c)] == 'X') base.cells.insert({ox + c, oy + (h - 1 - r)});
    }
  }
  b.floors.push_back(base);
  for (int k = 1; k < floorCount; ++k) {
    Floor up = StackOn(b.floors.back(), fig.stacking, k);
    if (up.cells.empty()) break;
    b.floors.push_back(std::move(up));
  }
  FixToTriples(b.floors, 2 * ox + (w - 1));
  return b;
}

LevelTemplate ToTemplate(const Board& b, int level, const std::string& shape, const std::vector<int>& kinds) {
  LevelTemplate t;
  t.level = level;
  t.shape = shape;
  t.kinds = kinds;
  const int n = Total(b.floors);
  t.stars.timeA = static_cast<float>(5 + n / 50);
  for (const auto& f : b.floors) {
    model::FloorTemplate ft;
    ft.offsetX = f.ox;
    ft.offsetY = f.oy;
    if (!f.cells.empty()) {
      int x0 = 1 << 20, x1 = -(1 << 20), y0 = x0, y1 = x1;
      for (const auto& [x, y] : f.cells) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
      ft.originX = x0;
      ft.originY = y0;
      for (int y = y1; y >= y0; --y) {
        std::string row;
        for (int x = x0; x <= x1; ++x) row += f.cells.count({x, y}) ? 'X' : '.';
        ft.rows.push_back(row);
      }
      for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
          if (f.cells.count({x, y})) ft.cells.emplace_back(x, y);
        }
      }
    }
    t.floors.push_back(std::move(ft));
  }
  return t;
}

// Level 1 is drawn by hand: a little chest, a lid row on top, and the tutorial's three tiles
// (which the engine adds) in the gap of the lid's lower row.
LevelTemplate LevelOne() {
  Board b;
  Floor base, lid;
  for (int y = -1; y <= 1; ++y) {
    for (int x = -2; x <= 1; ++x) base.cells.insert({x, y});
  }
  lid.ox = 0.5;
  for (int x = -2; x <= 0; ++x) lid.cells.insert({x, 1});
  b.floors = {base, lid};
  return ToTemplate(b, 1, "treasure chest", {1, 2});
}

std::string Num(double v) {
  if (v == std::floor(v)) return fmt::format("{}", static_cast<long>(v));
  return fmt::format("{}", v);
}

std::string ToJson(const LevelTemplate& t) {
  std::string s = "{\n";
  s += "  \"format\": 1,\n";
  s += fmt::format("  \"level\": {},\n", t.level);
  s += fmt::format("  \"shape\": \"{}\",\n", t.shape);
  s += "  \"kinds\": [";
  for (size_t i = 0; i < t.kinds.size(); ++i) s += (i ? ", " : "") + std::to_string(t.kinds[i]);
  s += "],\n";
  s += fmt::format("  \"stars\": {{ \"timeA\": {}, \"thresholds\": [{}, {}, {}, {}] }},\n", Num(t.stars.timeA),
                   Num(t.stars.thresholds[0]), Num(t.stars.thresholds[1]), Num(t.stars.thresholds[2]),
                   Num(t.stars.thresholds[3]));
  s += "  \"floors\": [\n";
  for (size_t f = 0; f < t.floors.size(); ++f) {
    const auto& fl = t.floors[f];
    s += fmt::format("    {{ \"origin\": [{}, {}], \"offset\": [{}, {}],\n      \"rows\": [\n", fl.originX, fl.originY,
                     Num(fl.offsetX), Num(fl.offsetY));
    for (size_t r = 0; r < fl.rows.size(); ++r) {
      s += fmt::format("        \"{}\"{}\n", fl.rows[r], r + 1 < fl.rows.size() ? "," : "");
    }
    s += fmt::format("      ] }}{}\n", f + 1 < t.floors.size() ? "," : "");
  }
  s += "  ]\n}\n";
  return s;
}

// ---- Sizing and tuning -------------------------------------------------------------------------

// The best board of the figure near the wanted size: every grid the figure reads well on is tried.
Board ChooseBoard(const Figure& fig, int tiles, int floors) {
  Board best;
  double bestScore = 1e9;
  for (int f = floors; f >= 2 && bestScore > 0.5; --f) {
    for (int w = fig.minW; w <= static_cast<int>(model::kMaxBoardWidthCells) - (fig.stacking == Stacking::Echo ? 1 : 0); ++w) {
      for (int h = fig.minH; h <= static_cast<int>(model::kMaxBoardHeightCells) - (fig.stacking == Stacking::Echo ? 1 : 0); ++h) {
        const double aspectMiss = std::fabs(std::log((static_cast<double>(h) / w) / fig.aspect));
        if (aspectMiss > 0.45) continue;
        Board b = BuildBoard(fig, w, h, f);
        if (static_cast<int>(b.floors.size()) < f) continue;
        const int n = Total(b.floors);
        if (n == 0 || n % 3 != 0) continue;
        const double score = std::fabs(n - tiles) / static_cast<double>(tiles) + 0.15 * aspectMiss +
                             0.08 * (floors - f);
        if (score < bestScore) {
          bestScore = score;
          best = std::move(b);
        }
      }
    }
  }
  return best;
}

bool Drawable(const Figure& fig, int tiles, int floors) { return !ChooseBoard(fig, tiles, floors).floors.empty(); }

struct Tuned {
  LevelTemplate tpl;
  double rate = 0, helped = 0;
  std::string note;
};

std::vector<int> KindOrder(int level) {
  std::vector<int> order;
  for (int k = 1; k <= model::kKindCount; ++k) order.push_back(k);
  GenRandom rng(static_cast<uint64_t>(level) * 104729u + 17);
  for (size_t i = order.size(); i-- > 1;) std::swap(order[i], order[static_cast<size_t>(rng.Below(static_cast<int>(i) + 1))]);
  return order;
}

// Helped games are measured on more deals: the aim is a near-certain win.
double Rate(const LevelTemplate& t, int level, const BotOptions& o) {
  auto layout = BoardLayout::Build(t, level == 1);
  const int deals = o.helps > 0 ? 2 * kTuneDeals : kTuneDeals;
  return model::PlayBotDeals(layout, t.kinds, level, deals, kTuneSeed, o).winRate;
}

Tuned TuneLevel(const LevelPlan& plan) {
  // A figure that cannot be drawn at this size gives way to the next one.
  size_t figIndex = static_cast<size_t>(plan.figure);
  for (size_t i = 0; i < Figures().size(); ++i) {
    if (!ChooseBoard(Figures()[figIndex], plan.tiles, plan.floors).floors.empty()) break;
    figIndex = (figIndex + 1) % Figures().size();
  }
  const auto& fig = Figures()[figIndex];
  const std::vector<int> order = KindOrder(plan.level);
  const BotOptions helped{3, true};
  const int spread = plan.level <= 10 ? 1 : 3;
  const int kLo = std::max(plan.minKinds, plan.kinds - spread);
  Tuned best;
  double bestMiss = 1e9;
  int tiles = plan.tiles, floors = plan.floors;
  std::set<std::pair<int, int>> tried;
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (!tried.insert({tiles, floors}).second) break;
    const Board board = ChooseBoard(fig, tiles, floors);
    if (board.floors.empty()) break;
    LevelTemplate t = ToTemplate(board, plan.level, fig.name, {});
    const int n = t.CellCount();
    const int kHi = std::max(kLo, std::min({model::kKindCount, plan.kinds + spread, std::max(kLo, n / 3)}));
    auto withKinds = [&](int k) {
      t.kinds.assign(order.begin(), order.begin() + k);
      return t;
    };
    // The most kinds that keep the win rate on the curve.
    int a = kLo, b = kHi;
    const double rateLo = Rate(withKinds(kLo), plan.level, {});
    if (rateLo >= plan.target) {
      while (a < b) {
        const int mid = (a + b + 1) / 2;
        if (Rate(withKinds(mid), plan.level, {}) >= plan.target) a = mid;
        else b = mid - 1;
      }
    }
    int pick = a;
    double pickRate = Rate(withKinds(pick), plan.level, {});
    double helpedRate = Rate(withKinds(pick), plan.level, helped);
    while ((helpedRate < kHelpedTarget || pickRate < kLowestTarget - 0.03) && pick > plan.minKinds) {
      --pick;
      pickRate = Rate(withKinds(pick), plan.level, {});
      helpedRate = Rate(withKinds(pick), plan.level, helped);
    }
    const double miss = std::fabs(plan.target - pickRate) * (pickRate < plan.target ? 2 : 1) +
                        4 * std::max(0.0, kHelpedTarget - helpedRate) + 0.02 * std::abs(pick - plan.kinds);
    if (miss < bestMiss) {
      bestMiss = miss;
      best = {withKinds(pick), pickRate, helpedRate, fmt::format("attempt {}", attempt)};
    }
    if (pickRate < plan.target - 0.02 || pickRate < kLowestTarget - 0.03 || helpedRate < kHelpedTarget) {
      // Too hard even with the fewest kinds: fewer floors, then fewer tiles.
      if (floors > 2) --floors;
      else tiles = std::max(12, tiles * 4 / 5);
    } else if (pick == kHi && pickRate > plan.target + 0.06 && plan.level > 10) {
      // Too easy even with the most kinds: stack higher.
      if (floors < model::kMaxFloors) ++floors;
      else tiles = tiles * 11 / 10;
    } else {
      break;
    }
  }
  return best;
}

}  // namespace
}  // namespace qv::levelgen

int main(int argc, char** argv) {
  using namespace qv::levelgen;
  std::string out = "assets/Resources/Prefabs/Levels", report;
  bool check = false;
  int from = 1, to = kLevels;
  int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "qvlevelgen: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    try {
      if (a == "--out") out = next();
      else if (a == "--from") from = std::stoi(next());
      else if (a == "--to") to = std::stoi(next());
      else if (a == "--threads") threads = std::max(1, std::stoi(next()));
      else if (a == "--report") report = next();
      else if (a == "--check") check = true;
      else {
        std::fprintf(stderr, "usage: qvlevelgen [--out DIR] [--from N] [--to M] [--threads T] [--report FILE.csv] [--check]\n");
        return 2;
      }
    } catch (const std::exception&) {
      std::fprintf(stderr, "qvlevelgen: %s needs a number\n", a.c_str());
      return 2;
    }
  }
  from = std::clamp(from, 1, kLevels);
  to = std::clamp(to, from, kLevels);
  std::error_code ec;
  if (!check) std::filesystem::create_directories(out, ec);
  if (ec) {
    std::fprintf(stderr, "qvlevelgen: cannot make %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }

  const std::vector<LevelPlan> plans = PlanLevels();
  std::vector<Tuned> results(static_cast<size_t>(to + 1));
  std::atomic<int> nextLevel{from}, done{0};
  std::mutex printLock;
  auto work = [&] {
    for (int level; (level = nextLevel++) <= to;) {
      Tuned t;
      if (level == 1) {
        t.tpl = LevelOne();
        t.rate = Rate(t.tpl, 1, {});
        t.helped = Rate(t.tpl, 1, {3, true});
      } else {
        t = TuneLevel(plans[static_cast<size_t>(level)]);
      }
      results[static_cast<size_t>(level)] = std::move(t);
      const int d = ++done;
      if (d % 50 == 0 || d == to - from + 1) {
        std::lock_guard lock(printLock);
        std::fprintf(stderr, "\rqvlevelgen: %d / %d levels", d, to - from + 1);
      }
    }
  };
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) pool.emplace_back(work);
  for (auto& th : pool) th.join();
  std::fprintf(stderr, "\n");

  // Two neighbours that came out alike (small boards of similar figures): the later one takes
  // another figure.
  for (int level = std::max(from + 1, 2); level <= to; ++level) {
    LevelPlan plan = plans[static_cast<size_t>(level)];
    for (int tries = 1; tries < 8 && qv::model::SameLayout(results[static_cast<size_t>(level - 1)].tpl,
                                                           results[static_cast<size_t>(level)].tpl);
         ++tries) {
      plan.figure = (plan.figure + 5) % static_cast<int>(Figures().size());
      results[static_cast<size_t>(level)] = TuneLevel(plan);
    }
  }

  int failures = 0;
  std::ofstream csv;
  if (!report.empty()) {
    csv.open(report);
    csv << "level,shape,tiles,floors,kinds,target,win_rate,helped_rate\n";
  }
  for (int level = from; level <= to; ++level) {
    const Tuned& t = results[static_cast<size_t>(level)];
    const auto issues = qv::model::CheckLevelTemplate(t.tpl, level);
    for (const auto& i : issues) {
      std::fprintf(stderr, "qvlevelgen: Level%d breaks %s: %s\n", level, i.rule.c_str(), i.message.c_str());
      ++failures;
    }
    const std::string path = qv::model::LevelTemplatePath(out, level);
    if (check) {
      std::ifstream in(path, std::ios::binary);
      const std::string have((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (have != ToJson(t.tpl)) {
        std::fprintf(stderr, "qvlevelgen: %s differs from what the generator makes\n", path.c_str());
        ++failures;
      }
      continue;
    }
    // Written beside and moved over, so an interrupted run never leaves half a level.
    const std::string part = path + ".part";
    std::ofstream f(part, std::ios::binary | std::ios::trunc);
    f << ToJson(t.tpl);
    f.close();
    std::error_code moved;
    if (f) std::filesystem::rename(part, path, moved);
    if (!f || moved) {
      std::fprintf(stderr, "qvlevelgen: cannot write %s\n", path.c_str());
      std::filesystem::remove(part, moved);
      return 1;
    }
    if (!report.empty()) {
      csv << fmt::format("{},{},{},{},{},{:.2f},{:.2f},{:.2f}\n", level, t.tpl.shape, t.tpl.CellCount(), t.tpl.floors.size(),
                         t.tpl.kinds.size(), level == 1 ? 1.0 : plans[static_cast<size_t>(level)].target, t.rate, t.helped);
    }
  }
  if (!report.empty()) {
    csv.close();
    if (!csv) std::fprintf(stderr, "qvlevelgen: cannot write %s\n", report.c_str());
  }
  return failures ? 1 : 0;
}
