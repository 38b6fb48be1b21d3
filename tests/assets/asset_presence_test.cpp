// Every asset the game asks for by name is there, every picture loads, every sound decodes and every
// animation clip parses and names pictures that exist.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "platform/assets/asset_paths.h"
#include "platform/audio/clip_length.h"
#include "platform/audio/sdl_mixer_audio.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Theme folders are the lower-cased theme names, in their enumeration order.
const std::vector<std::string> kThemes = {"fruits", "chinese", "animals", "beach", "aqua", "cars", "toys", "fashion"};

// File names without folder or extension: "btn_tap" is looked up as Sounds/btn_tap.ogg. A name
// added here makes the presence test demand its file.
const std::vector<std::string> kSounds = {
    "bg_music",         "btn_tap",           "btn_tap_close",     "popup_appear",       "popup_appear_reward",
    "popup_appear_win", "popup_appear_lose", "home_scene_appear", "level_appear",       "bottom_bar_appear",
    "coins_added",      "chest_stars_open",  "wheel_spinning",    "wheel_win",          "win_star_appear",
    "tile_tap",         "tile_move_to_slot", "tile_move_to_slot_finish", "tile_match_3", "tile_all_matched",
    "tile_slot_full"};

// What a clip must offer. Sequences are a minimum, so a clip may have more of them, in any order;
// boxes must match exactly, order included.
struct ClipNeeds {
  std::vector<std::string> sequences;
  std::vector<std::string> boxes;  // in attacher order
};

// Must stay above kClips, which copies it while being built: variables at this level in one file
// are initialised in the order they are defined.
const std::vector<std::string> kHelpSequences = {"locked", "normal", "coins", "ad",
                                                 "normal_highlight", "coins_highlight", "ad_highlight"};
// The key is the clip's folder, the start of its file name and its inner "name": btn_undo is read
// from Animations/btn_undo/btn_undo_SkeletonData.json. Clips with empty box lists must have no
// boxes at all.
const std::map<std::string, ClipNeeds> kClips = {
    {"btn_undo", {kHelpSequences, {"coin_price", "unlock_level"}}},
    {"btn_hint", {kHelpSequences, {"coin_price", "unlock_level"}}},
    {"btn_shuffle", {kHelpSequences, {"coin_price", "unlock_level"}}},
    {"chest_stars", {{"idle", "open"}, {"coin", "undo", "hint", "shuffle"}}},
    {"wheel_frame", {{"idle", "spin_tap", "win"}, {}}},
    {"loader", {{"default"}, {}}},
    {"win_stars", {{"default"}, {}}},
    {"velkin_effect", {{"default"}, {}}},
    {"tutorial_hand", {{"default"}, {}}},
    {"fireworks", {{"default"}, {}}},
    {"confetti", {{"default"}, {}}},
};

fs::path Res() { return Assets::ResourcesDir(); }

std::string Join(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += "\n  " + s;
  return out;
}

// The pictures the game code loads by name ("Images/..."), plus whatever the art tool lists.
std::vector<std::string> ImageNames() {
  // The fixed part comes to 188 names: 20 tiles, a background and a selection picture for each of
  // 8 themes make 176, then 9 icons and 3 coin piles. Names carry no extension; the presence test
  // adds it.
  std::vector<std::string> names;
  for (const auto& theme : kThemes) {
    for (int kind = 1; kind <= 20; ++kind) names.push_back("Images/Themes/" + theme + "/" + std::to_string(kind));
    names.push_back("Images/Themes/" + theme + "/bg");
    names.push_back("Images/Popups/ThemeSelect/theme_" + theme);
  }
  for (const char* icon : {"icon_coin", "icon_undo", "icon_hint", "icon_shuffle", "icon_coins_pile_1", "icon_coins_pile_2",
                           "icon_coins_pile_3", "icon_coins_pile_4", "icon_coins_pile_5"}) {
    names.push_back(std::string("Images/Common/") + icon);
  }
  for (int i = 1; i <= 3; ++i) names.push_back("Images/Popups/BuyResult/coin_pile_" + std::to_string(i));

  // If the list cannot be opened, the loop does not run and only the fixed names are checked.
  std::ifstream listed(Assets::Root().parent_path() / "tools" / "qvart" / "image_names.txt");
  for (std::string line; std::getline(listed, line);) {
    // Carriage returns go first, so that spaces before a Windows line ending are then at the end
    // and get trimmed too.
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line.size() > 4 && line.ends_with(".png")) line.resize(line.size() - 4);
    // Both spellings end up the same: "Common/icon_coin.png" and "Images/Common/icon_coin" each
    // give "Images/Common/icon_coin".
    names.push_back(line.starts_with("Images/") ? line : "Images/" + line);
  }
  return names;
}

// The extension includes its dot and must match in case. A missing folder gives an empty list
// instead of an exception, which callers turn into a failure by asserting that the list is not
// empty.
std::vector<fs::path> FilesUnder(const fs::path& dir, const std::string& ext) {
  std::vector<fs::path> out;
  if (!fs::is_directory(dir)) return out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file() && e.path().extension() == ext) out.push_back(e.path());
  }
  // Directory order is unspecified; sorting keeps failure lists the same from run to run.
  std::sort(out.begin(), out.end());
  return out;
}

// Collects the missing files of all three kinds before failing, so one run shows the complete
// list.
TEST(AssetPresence, EveryNamedAssetExists) {
  std::vector<std::string> missing;
  for (const auto& name : ImageNames()) {
    if (!fs::is_regular_file(Res() / (name + ".png"))) missing.push_back(name + ".png");
  }
  for (const auto& name : kSounds) {
    if (!fs::is_regular_file(Res() / "Sounds" / (name + ".ogg"))) missing.push_back("Sounds/" + name + ".ogg");
  }
  for (const auto& [name, needs] : kClips) {
    const auto file = Res() / "Animations" / name / (name + "_SkeletonData.json");
    if (!fs::is_regular_file(file)) missing.push_back(fs::relative(file, Res()).string());
  }
  EXPECT_TRUE(missing.empty()) << missing.size() << " missing:" << Join(missing);
}

TEST(AssetPresence, EveryPictureLoads) {
  const auto files = FilesUnder(Res() / "Images", ".png");
  ASSERT_FALSE(files.empty());
  std::vector<std::string> bad;
  for (const auto& f : files) {
    SDL_Surface* s = IMG_Load(f.c_str());
    // The null test comes first, since the size checks read through the pointer. The error text is
    // taken before anything else calls into SDL.
    if (!s || s->w <= 0 || s->h <= 0) bad.push_back(f.string() + ": " + IMG_GetError());
    if (s) SDL_FreeSurface(s);
  }
  EXPECT_TRUE(bad.empty()) << Join(bad);
}

TEST(AssetPresence, EverySoundDecodesToItsLength) {
  // Has to be set before the device is opened. The dummy driver lets the test run on machines
  // without sound hardware.
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto audio = SdlMixerAudio::Open();
  ASSERT_NE(audio, nullptr) << "the dummy audio device did not open";
  const auto files = FilesUnder(Res() / "Sounds", ".ogg");
  ASSERT_FALSE(files.empty());
  for (const auto& f : files) {
    SCOPED_TRACE(f.filename().string());
    const auto decoded = audio->DecodedLength(f);
    const auto stated = ReadClipLength(f);
    // These two stop the test rather than carry on, because the lines below dereference both
    // values.
    ASSERT_TRUE(decoded.has_value());
    ASSERT_TRUE(stated.has_value());
    EXPECT_GT(*decoded, 0.02);
    // Resampling to the device rate may drop the converter's last partial block (tens of ms).
    EXPECT_NEAR(*decoded, *stated, 0.05) << "decoded " << *decoded << " s, stated " << *stated << " s";
    // The background music must last at least a minute, while other sounds may last at most 3.5
    // seconds.
    if (f.stem() == "bg_music") {
      EXPECT_GE(*decoded, 60.0);
    } else {
      EXPECT_LE(*decoded, 3.5);
    }
  }
  // The audio object is released by hand so that it is gone before the subsystem shuts down; left
  // to the end of the scope, it would be destroyed afterwards.
  audio.reset();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Pictures a clip names: part pictures and the frames of image tracks.
std::set<std::string> PicturesOf(const nlohmann::json& clip) {
  // A set, so a picture used by several parts or keys is checked once per clip. The at() calls
  // throw when a required field is absent, which fails the calling test.
  std::set<std::string> out;
  for (const auto& p : clip.at("parts")) {
    if (p.contains("image") && p.at("image").is_string()) out.insert(p.at("image").get<std::string>());
  }
  for (const auto& t : clip.at("tracks")) {
    // Only image tracks hold picture names in their keys; reading other tracks' values as strings
    // could throw.
    if (t.at("property") != "image") continue;
    for (const auto& k : t.at("keys")) out.insert(k.at("value").get<std::string>());
  }
  return out;
}

TEST(AssetPresence, EveryClipParsesWithItsSequencesBoxesAndPictures) {
  const auto files = FilesUnder(Res() / "Animations", ".json");
  ASSERT_FALSE(files.empty());
  for (const auto& f : files) {
    SCOPED_TRACE(f.filename().string());
    std::ifstream in(f);
    // With exceptions off, bad JSON gives a discarded value, so the next line can fail under the
    // file's name from the trace.
    const auto clip = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(clip.is_discarded()) << "not JSON";
    ASSERT_EQ(clip.value("format", ""), "qvclip");
    ASSERT_EQ(clip.value("version", 0), 1);
    const std::string name = clip.value("name", "");
    // Ties the inner name to the file name, since that inner name picks the entry in kClips below.
    EXPECT_EQ(f.filename().string(), name + "_SkeletonData.json");

    for (const auto& pic : PicturesOf(clip)) {
      EXPECT_TRUE(pic.starts_with("Images/") && fs::is_regular_file(Res() / (pic + ".png"))) << "picture " << pic;
    }
    std::map<std::string, double> durations;
    for (const auto& s : clip.at("sequences")) {
      // Keeps only each sequence's length: start 0.5 and end 2.0 give 1.5.
      durations[s.at("name").get<std::string>()] = s.at("end").get<double>() - s.at("start").get<double>();
    }
    std::vector<std::string> boxes;
    for (const auto& b : clip.at("boxes")) boxes.push_back(b.at("name").get<std::string>());

    const auto needs = kClips.find(name);
    // Clips without an entry have already passed the format, name and picture checks by this
    // point.
    if (needs == kClips.end()) continue;  // an extra clip only has to be sound
    for (const auto& seq : needs->second.sequences) {
      // A missing sequence counts as length 0, so one comparison catches both an absent sequence
      // and one that ends no later than it starts.
      EXPECT_GT(durations.count(seq) ? durations[seq] : 0.0, 0.0) << "sequence " << seq;
    }
    // Comparing the vectors also checks order, so swapping "coin_price" and "unlock_level" fails
    // even though both are there.
    EXPECT_EQ(boxes, needs->second.boxes);
  }
}

}  // namespace
}  // namespace qv
