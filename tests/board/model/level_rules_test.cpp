// Each rule of a level template fails on the one fault it is about, and names it.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "board/model/level_rules.h"
#include "board/model/level_template.h"

namespace qv::model {
namespace {

using nlohmann::json;

// A sound level-1 template: floor 1's row y = 0 left free for the tutorial's tiles.
json LevelOne() {
  // The two floors hold 12 and 3 tiles, 15 in all, which divides by three. A case that adds or
  // removes tiles can upset that count as well as the rule it is aimed at.
  return {{"format", 1},
          {"level", 1},
          {"kinds", {1, 2}},
          {"floors",
           {{{"origin", {-2, -1}}, {"offset", {0, 0}}, {"rows", {"XXXX", "XXXX", "XXXX"}}},
            {{"origin", {-2, 1}}, {"offset", {0.5, 0}}, {"rows", {"XXX"}}}}}};
}

// The update swaps whole top-level keys and does not merge into them: a change to "floors" drops
// the floor that was there. The document comes in by value, so the caller's stays as it was.
json With(json doc, const json& change) {
  doc.update(change);
  return doc;
}

// One floor with a single row of tiles starting at x = -3 and no "offset" key. A count of 0 gives
// a row that is an empty string, not a missing row.
json Flat(int level, int count, json kinds) {
  return {{"format", 1}, {"level", level}, {"kinds", kinds}, {"floors", {{{"origin", {-3, -1}}, {"rows", {std::string(static_cast<size_t>(count), 'X')}}}}}};
}

// A JSON string is handed over as raw text, which lets a case feed the parser something that is
// not valid JSON; anything else is dumped first.
std::vector<TemplateIssue> Issues(const json& doc, int level) {
  LevelTemplate t;
  std::vector<TemplateIssue> issues;
  // The level rules need a parsed template, so a failed parse returns its own issues alone.
  if (!ParseLevelTemplate(doc.is_string() ? doc.get<std::string>() : doc.dump(), t, issues)) return issues;
  auto more = CheckLevelTemplate(t, level);
  issues.insert(issues.end(), more.begin(), more.end());
  return issues;
}

TEST(LevelRulesTest, SoundTemplatesPass) {
  EXPECT_TRUE(Issues(LevelOne(), 1).empty());
  // This also shows that a floor may leave out its offset.
  EXPECT_TRUE(Issues(Flat(2, 6, {3, 4}), 2).empty());
}

TEST(LevelRulesTest, EachFaultIsNamedByItsRule) {
  struct Case {
    const char* rule;
    json doc;
    int level;
  };
  json coveredTutorial = LevelOne();
  coveredTutorial["floors"].push_back({{"origin", {-1, 0}}, {"offset", {0, 0}}, {"rows", {"XXX"}}});
  json markedTutorial = LevelOne();
  // Two rows from y = 0 put tiles into the row kept for the tutorial. The floors now hold 12 + 4 =
  // 16 tiles, so other rules may speak up too.
  markedTutorial["floors"][1]["rows"] = {"XXX", "X.."};
  markedTutorial["floors"][1]["origin"] = {-2, 0};
  json oneFloor = LevelOne();
  oneFloor["floors"].erase(1);
  json wide = Flat(2, 12, {1, 2});
  json tall = Flat(2, 3, {1, 2});
  tall["floors"][0]["rows"] = json::array();
  // Only rows 0, 1, 2 and 10 hold a tile: the height has to come from the span of 11 rows, not
  // from the four tiles.
  for (int i = 0; i < 11; ++i) tall["floors"][0]["rows"].push_back(i < 3 ? "X" : (i == 10 ? "X" : "."));
  tall["floors"][0]["rows"][10] = "X";
  tall["floors"][0]["origin"] = {0, -5};
  json offCentre = Flat(2, 3, {1, 2});
  offCentre["floors"][0]["origin"] = {3, 3};
  json floors = Flat(2, 3, {1, 2});
  // Eight floors on top of the one from Flat make nine, with x offsets alternating between 0 and
  // 0.5.
  for (int i = 0; i < 8; ++i) floors["floors"].push_back({{"origin", {-3, -1}}, {"offset", {0.5 * (i % 2), 0}}, {"rows", {"XXX"}}});
  json stars = Flat(2, 6, {1, 2});
  // 25 after 50 breaks the rising order.
  stars["stars"] = {{"thresholds", {0, 50, 25, 75}}};
  // The last number is the level asked for, which may differ from the document's own:
  // "level-number" asks for 2 and gets 3. Two kinds are enough at level 2 but not at 1001. The
  // 1e999 case is raw text because that number overflows a double and could not survive a dump.
  const Case cases[] = {
      {"multiple-of-3", Flat(2, 7, {1, 2}), 2},
      {"unknown-kind", Flat(2, 6, {1, 21}), 2},
      {"unknown-kind", Flat(2, 6, {0, 2}), 2},
      {"repeated-kind", Flat(2, 6, {3, 3}), 2},
      {"too-few-kinds", Flat(2, 6, {1}), 2},
      {"too-few-kinds", Flat(1001, 6, {1, 2}), 1001},
      {"too-many-kinds", Flat(2, 6, json{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 20}), 2},
      {"level1-floors", oneFloor, 1},
      {"level1-tutorial-cells", coveredTutorial, 1},
      {"level1-tutorial-cells", markedTutorial, 1},
      {"too-wide", wide, 2},
      {"too-tall", tall, 2},
      {"off-centre", offCentre, 2},
      {"too-many-floors", floors, 2},
      {"level-number", Flat(3, 6, {1, 2}), 2},
      {"no-tiles", Flat(2, 0, {1, 2}), 2},
      {"stars", stars, 2},
      {"format", json("not json at all"), 2},
      {"format", json("[1, 2]"), 2},
      {"format", With(Flat(2, 6, {1, 2}), {{"format", 2}}), 2},
      {"format", With(Flat(2, 6, {1, 2}), {{"floors", {{{"origin", {0, 0}}, {"rows", {"XXO"}}}}}}), 2},
      {"format", With(Flat(2, 6, {1, 2}), {{"floors", {{{"origin", {0.5, 0}}, {"rows", {"XXX"}}}}}}), 2},
      {"format", json(R"({"format":1,"level":2,"kinds":[1,2],"floors":[{"origin":[0,0],"offset":[1e999,0],"rows":["XXX"]}]})"), 2},
      {"format", json(std::string(200000, '[') ), 2},
  };
  for (const Case& c : cases) {
    const auto issues = Issues(c.doc, c.level);
    // One matching issue is enough, since a faulty template may break several rules at once.
    const bool named = std::any_of(issues.begin(), issues.end(), [&](const TemplateIssue& i) { return i.rule == c.rule; });
    // The cut to 120 characters keeps the case of 200000 brackets from flooding the log.
    EXPECT_TRUE(named) << c.rule << " not reported for " << c.doc.dump().substr(0, 120);
  }
}

}  // namespace
}  // namespace qv::model
