// Keyframe clips and their players on the game clock: sampling between keys, completion notices,
// looping, destroy-on-finish, bounding-box riders, the animator player, the linker and bad clips.
#include <gtest/gtest.h>

#include "frame/anim/animation_objects_linker.h"
#include "frame/anim/animator_clip_creator.h"
#include "frame/anim/clip_animator.h"
#include "frame/anim/clip_data.h"
#include "frame/anim/clip_rig.h"
#include "frame/anim/skeleton_bounding_box_attacher.h"
#include "frame/anim/skeleton_clip_creator.h"
#include "frame_fixture.h"
#include "platform/assets/templates.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/image.h"

namespace qv {
namespace {

using frametest::FrameTest;
using ACC = AnimationClipCreator;

constexpr const char* kTinyClip = R"({
 "format": "qvclip", "version": 1, "name": "tiny", "size": [100, 100], "skins": ["default"],
 "parts": [
  {"name": "root", "parent": null, "image": null},
  {"name": "arm", "parent": "root", "image": "Images/UI/white", "position": [10, 0], "rotation": 90},
  {"name": "hand", "parent": "arm", "image": "Images/UI/white", "position": [20, 0], "scale": [2, 2]}
 ],
 "tracks": [
  {"part": "arm", "property": "position", "keys": [
    {"time": 0, "value": [0, 0], "ease": "linear"}, {"time": 1, "value": [100, 50], "ease": "step"},
    {"time": 2, "value": [0, 0]}]},
  {"part": "arm", "property": "alpha", "keys": [
    {"time": 0, "value": 0, "ease": "in_quad"}, {"time": 1, "value": 1, "ease": "no_such_ease"}, {"time": 2, "value": 0}]},
  {"part": "hand", "property": "image", "keys": [
    {"time": 0, "value": "Images/UI/white"}, {"time": 1.5, "value": "Images/UI/dim"}]},
  {"part": "nobody", "property": "alpha", "keys": [{"time": 0, "value": 1}]},
  {"part": "arm", "property": "colour", "keys": [{"time": 0, "value": 1}]}
 ],
 "sequences": [{"name": "a", "start": 0, "end": 1, "loop": false}, {"name": "b", "start": 1, "end": 2, "loop": true}],
 "boxes": [{"name": "tip", "part": "hand", "rect": [5, 0, 10, 10]}]
})";

TEST(ClipDataTest, SamplesBetweenKeysWithTheEaseOfTheEarlierKey) {
  std::string error;
  auto clip = ClipData::Parse(kTinyClip, &error);
  ASSERT_NE(clip, nullptr) << error;
  EXPECT_EQ(clip->tracks.size(), 3u);  // the unknown part and property are dropped
  std::vector<ClipPose> p;
  clip->SampleLocal(-1, p);
  EXPECT_EQ(p[1].position, (Vec2{0, 0}));  // before the first key: the first value
  clip->SampleLocal(0.5, p);
  EXPECT_NEAR(p[1].position.x, 50, 1e-3);  // linear
  EXPECT_NEAR(p[1].alpha, 0.25f, 1e-4);    // in_quad
  clip->SampleLocal(1.5, p);
  EXPECT_EQ(p[1].position, (Vec2{100, 50}));  // step holds until the next key
  EXPECT_NEAR(p[1].alpha, 0.5f, 1e-4);        // an unknown ease reads as linear
  EXPECT_EQ(p[2].image, "Images/UI/dim");
  clip->SampleLocal(1.49, p);
  EXPECT_EQ(p[2].image, "Images/UI/white");  // images hold key k's value
  clip->SampleLocal(9, p);
  EXPECT_EQ(p[1].position, (Vec2{0, 0}));  // after the last: the last value

  // World placement: scaled and turned by the parent, alpha multiplied.
  clip->SampleWorld(0, p);
  EXPECT_NEAR(p[2].position.x, 0, 1e-3);
  EXPECT_NEAR(p[2].position.y, 20, 1e-3);  // the arm is turned 90°: its x is the world y
  EXPECT_NEAR(p[2].rotation, 90, 1e-4);
  EXPECT_EQ(p[2].scale, (Vec2{2, 2}));
  EXPECT_NEAR(ClipData::PartPointToClip(p[2], {5, 0}).y, 30, 1e-3);
  EXPECT_EQ(clip->FindSequence("b")->duration(), 1);
  EXPECT_EQ(clip->FindSequence("zzz"), nullptr);
}

TEST(ClipDataTest, MalformedDocumentsAreRefused) {
  for (const char* bad : {"", "not json", "[1,2]", R"({"format":"qvclip","version":2,"parts":[{"name":"root"}]})",
                          R"({"format":"other","version":1,"parts":[{"name":"root"}]})",
                          R"({"format":"qvclip","version":1,"parts":[]})",
                          R"({"format":"qvclip","version":1,"parts":[{"name":"root"},{"name":"x","parent":"y"}]})",
                          R"({"format":"qvclip","version":1,"parts":[{"name":"root"},{"name":"x"}]})"}) {
    std::string error;
    EXPECT_EQ(ClipData::Parse(bad, &error), nullptr) << bad;
    EXPECT_FALSE(error.empty());
  }
  // Odd numbers inside a good document: skipped, not fatal.
  std::string deep(5000, '[');
  EXPECT_EQ(ClipData::Parse(deep, nullptr), nullptr);
  auto clip = ClipData::Parse(R"({"format":"qvclip","version":1,"parts":[{"name":"root","position":["x",0],"alpha":1e308}],
    "sequences":[{"name":"s","start":2,"end":1},{"name":"t","start":0,"end":1}]})", nullptr);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->sequences.size(), 1u);
  EXPECT_EQ(clip->parts[0].position, (Vec2{0, 0}));
  EXPECT_FLOAT_EQ(clip->parts[0].alpha, 1);  // too big for a float: the default stays
}

class ClipPlayerTest : public FrameTest {
 protected:
  SkeletonClipCreator* Player(const std::string& asset, const std::string& seq = "", bool loop = true,
                              bool ui = false, GameObject* parent = nullptr) {
    GameObject* go = ui ? Box("player_" + asset, parent, {0, 0}, {300, 300})->gameObject()
                        : GameObject::Create("player_" + asset, parent);
    auto* p = go->AddComponent<SkeletonClipCreator>();
    p->AssetName = asset;
    p->FullPath = "Resources/Animations/";
    p->SeqName = seq;
    p->Loop = loop;
    return p;
  }
};

TEST_F(ClipPlayerTest, LoopingSequenceCallsBackAtTheEndOfEveryLoop) {
  SkeletonClipCreator* p = Player("loader");
  int loops = 0, starts = 0;
  p->OnAnimStartCBs.push_back([&] { ++starts; });
  p->PlayClipSeq(0, "", false, [&] { ++loops; });  // empty: "default"
  EXPECT_EQ(p->GetCurrentClipName(), "default");
  EXPECT_EQ(starts, 1);
  EXPECT_FLOAT_EQ(p->GetAnimationDuration(""), 1.0f);
  h->Advance(0.95);
  EXPECT_EQ(loops, 0);
  h->Advance(0.1);
  EXPECT_EQ(loops, 1);
  h->Advance(2.0);
  EXPECT_EQ(loops, 3);
  EXPECT_TRUE(p->GetAnimationClip()->isPlaying());
  p->RemoveCallback();
  h->Advance(1.0);
  EXPECT_EQ(loops, 3);
}

TEST_F(ClipPlayerTest, OnceSequenceCompletesOnceAndCanDestroyItsPlayer) {
  SkeletonClipCreator* p = Player("velkin_effect", "", false);
  int done = 0;
  p->PlayClipSeq(0, "default", true, [&] { ++done; });
  GameObject* obj = p->gameObject();
  WeakRef<GameObject> weak(obj);
  h->Advance(0.35);
  EXPECT_EQ(done, 0);
  h->Advance(0.1);
  EXPECT_EQ(done, 1);
  h->Frames(1);
  EXPECT_FALSE(weak.alive());  // destroyed on finish
}

TEST_F(ClipPlayerTest, DestroyClipActionAndPlayInLoop) {
  SkeletonClipCreator* p = Player("velkin_effect", "", false);
  int done = 0;
  p->PlayClipSeq(ACC::ActionDestroyClip, "default", false, [&] { ++done; });
  h->Advance(0.5);
  h->Frames(1);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(p->GetAnimationClipObj(), nullptr);
  EXPECT_TRUE(p->gameObject()->activeSelf());  // only the animation object goes
  // The next play makes it again; play-in-loop loops although Loop is off.
  p->PlayClipSeq(ACC::ActionPlayInLoop, "default", false, [&] { ++done; });
  EXPECT_NE(p->GetAnimationClipObj(), nullptr);
  h->Advance(0.85);
  EXPECT_EQ(done, 3);
}

TEST_F(ClipPlayerTest, MotionIsInterpolatedTheSameAtAnyFrameRate) {
  SkeletonClipCreator* p = Player("chest_stars", "idle");
  h->Frames(1);  // its start loads and plays "idle"
  ClipRig* rig = p->GetAnimationClip();
  ASSERT_NE(rig, nullptr);
  GameObject* chest = p->GetAnimationClipObj()->Find("closed");
  ASSERT_NE(chest, nullptr);
  h->Advance(0.25);
  const double t = rig->sequenceTime();
  const Vec2 scaleAt = chest->localScale();
  EXPECT_NE(scaleAt, (Vec2{1, 1}));  // between keys, not stuck on one
  // The same time reached with other steps gives the same pose.
  rig->Play("idle", true);
  for (int i = 0; i < 7; ++i) h->engine().Step(t / 7);
  EXPECT_NEAR(rig->sequenceTime(), t, 1e-6);
  EXPECT_NEAR(chest->localScale().x, scaleAt.x, 1e-4);
  EXPECT_NEAR(chest->localScale().y, scaleAt.y, 1e-4);
  // World clips draw sprites on the player's layer; a layer change moves them all.
  p->ChangeAnimationLayer("Popup", 7);
  for (auto* s : p->GetAnimationClipObj()->GetComponentsInChildren<SpriteRenderer>(true)) {
    EXPECT_EQ(s->sortingLayerName, "Popup");
    EXPECT_EQ(s->sortingOrder, 7);
  }
}

TEST_F(ClipPlayerTest, UiClipDrawsImagesInPartOrder) {
  SkeletonClipCreator* p = Player("loader", "default", true, true);
  h->Frames(2);
  GameObject* obj = p->GetAnimationClipObj();
  ASSERT_NE(obj, nullptr);
  EXPECT_TRUE(p->GetAnimationClip()->isUi());
  const auto images = obj->GetComponentsInChildren<Image>(true);
  EXPECT_EQ(images.size(), 8u);
  EXPECT_EQ(obj->child(0)->name(), "dot_0");
  EXPECT_FALSE(images[0]->raycastTarget);  // decorations take no touches
}

TEST_F(ClipPlayerTest, MissingOrMalformedClipPlaysNothingAndTheFlowGoesOn) {
  log::ClearRecent();
  SkeletonClipCreator* p = Player("no_such_clip", "", false);
  int done = 0;
  p->PlayClipSeq(0, "open", false, [&] { ++done; });
  EXPECT_EQ(done, 1);  // a play that would have ended ends at once
  EXPECT_EQ(p->GetAnimationClipObj(), nullptr);
  EXPECT_EQ(p->GetAnimationDuration("open"), 0);
  p->PlayClipSeq(0, "open", false, [&] { ++done; });
  EXPECT_EQ(done, 2);
  int lines = 0;
  for (const auto& l : log::Recent()) lines += l.find("ClipData:Load => no clip") != std::string::npos;
  EXPECT_EQ(lines, 1);
  // A looping play of a missing clip never ends, so its callback does not run.
  p->PlayClipSeq(ACC::ActionPlayInLoop, "idle", false, [&] { ++done; });
  EXPECT_EQ(done, 2);
  // An unknown sequence of a good clip: duration 0, the flow goes on.
  SkeletonClipCreator* chest = Player("chest_stars", "", false);
  chest->PlayClipSeq(0, "no_such_sequence", false, [&] { ++done; });
  EXPECT_EQ(done, 3);
  EXPECT_EQ(chest->GetAnimationDuration("no_such_sequence"), 0);
  EXPECT_FLOAT_EQ(chest->GetAnimationDuration("open"), 1.6f);
  // Destroy-on-finish of a missing clip still removes the player.
  SkeletonClipCreator* spark = Player("no_such_clip");
  WeakRef<GameObject> weak(spark->gameObject());
  spark->PlayClipSeq(0, "default", true, nullptr);
  h->Frames(1);
  EXPECT_FALSE(weak.alive());
  // An unsafe asset name is refused.
  SkeletonClipCreator* odd = Player("../../etc");
  odd->PlayClipSeq(0, "x", false, nullptr);
  EXPECT_EQ(odd->GetAnimationClipObj(), nullptr);
}

TEST_F(ClipPlayerTest, BoundingBoxAttachersCarryOneObjectEach) {
  SkeletonClipCreator* p = Player("chest_stars", "", false, true);
  GameObject* host = p->gameObject();
  std::vector<SkeletonBoundingBoxAttacher*> attachers;
  for (const char* slot : {"coin", "undo", "hint", "shuffle", "extra"}) {
    auto* a = host->AddComponent<SkeletonBoundingBoxAttacher>();
    a->SlotName = slot;
    attachers.push_back(a);
  }
  std::vector<GameObject*> texts;
  for (int i = 0; i < 4; ++i) texts.push_back(Box("txtReward" + std::to_string(i), nullptr, {0, 0}, {50, 50})->gameObject());
  h->Frames(1);
  p->PlayClipSeq(0, "open", false, nullptr);
  p->AttacheToBoundingBoxes(texts, nullptr, 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(texts[i]->parent(), attachers[i]->follower()) << i;
    EXPECT_TRUE(attachers[i]->bound());
    EXPECT_EQ(attachers[i]->follower()->parent(), p->GetAnimationClipObj());
  }
  EXPECT_EQ(attachers[4]->follower()->childCount(), 0u);  // more attachers than objects: stays empty
  // The rewards fly out of the chest: the riders move with their boxes.
  const Vec3 before = texts[0]->position();
  h->Advance(1.2);
  EXPECT_NE(texts[0]->position(), before);
  const Vec3 coin = texts[0]->position(), hint = texts[2]->position();
  EXPECT_NE(coin, hint);
  attachers[0]->DetacheFromBoundingBox(texts[0], true);
  EXPECT_EQ(texts[0]->parent(), sceneRoot());
}

class AnimatorPlayerTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    Templates::Register("Animations/wheel_frame/wheel_frame", [](GameObject* parent) {
      GameObject* root = GameObject::Create("wheel_frame", parent);
      root->AddComponent<ClipAnimator>()->SetClip("Animations/wheel_frame/wheel_frame_SkeletonData");
      GameObject* slot = GameObject::Create("slot", root);
      auto* linker = root->AddComponent<AnimationObjectsLinker>();
      linker->linkedObjects = {slot};
      linker->Awake();
      return root;
    });
  }
  void TearDown() override {
    Templates::Unregister("Animations/wheel_frame/wheel_frame");
    FrameTest::TearDown();
  }
  AnimatorClipCreator* Player(const std::string& asset) {
    GameObject* go = GameObject::Create("wheelPlayer");
    auto* p = go->AddComponent<AnimatorClipCreator>();
    p->AssetName = asset;
    p->FullPath = "Resources/Prefabs/Animations/";
    p->_playOnLoad = true;
    p->Loop = false;
    return p;
  }
};

TEST_F(AnimatorPlayerTest, StartsOnTheNextActiveFrameAndCompletesAfterTheClipLength) {
  AnimatorClipCreator* p = Player("wheel_frame");
  int done = 0;
  p->PlayClipSeq(0, "spin_tap", false, [&] { ++done; });
  ASSERT_NE(p->animator(), nullptr);
  EXPECT_EQ(p->GetCurrentClipName(), "");  // not before the next frame
  h->Frames(1);
  EXPECT_EQ(p->GetCurrentClipName(), "spin_tap");
  EXPECT_FLOAT_EQ(p->GetAnimationDuration("spin_tap"), 0.6f);
  EXPECT_EQ(p->GetAnimationDuration("nope"), 0);
  h->Advance(0.55);
  EXPECT_EQ(done, 0);
  h->Advance(0.1);
  EXPECT_EQ(done, 1);
  // Hidden: the play waits until the player is active again.
  p->gameObject()->SetActive(false);
  p->PlayClipSeq(0, "win", false, [&] { ++done; });
  h->Advance(2);
  EXPECT_EQ(done, 1);
  p->gameObject()->SetActive(true);
  h->Advance(0.7);
  EXPECT_EQ(done, 2);
  // The linker of the template.
  AnimationObjectsLinker* linker = p->AnimationLinker();
  ASSERT_NE(linker, nullptr);
  GameObject* coin = GameObject::Create("coin");
  GameObject* keep = GameObject::Create("keep");
  coin->SetParent(keep);
  linker->MoveToParent(0, coin, false);
  EXPECT_EQ(coin->parent(), linker->GetLinkedObjectAtIdx(0));
  linker->RemoveFromParent(0, coin, false);
  EXPECT_EQ(coin->parent(), keep);
  EXPECT_EQ(linker->GetLinkedObjectAtIdx(5), nullptr);
  EXPECT_EQ(linker->GetLinkedObjectAtIdx(-1), nullptr);
  linker->MoveToParent(9, coin, false);  // out of range: nothing
  EXPECT_EQ(coin->parent(), keep);
}

TEST_F(AnimatorPlayerTest, MissingTemplateNothingPlaysTheFlowGoesOn) {
  AnimatorClipCreator* p = Player("no_such_template");
  int done = 0;
  p->PlayClipSeq(0, "spin_tap", false, [&] { ++done; });
  EXPECT_EQ(done, 1);
  EXPECT_EQ(p->GetAnimationClipObj(), nullptr);
  EXPECT_EQ(p->GetAnimationDuration("spin_tap"), 0);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(ClipPlayerTest, APlayBeforeTheFirstLoadKeepsItsOwnSequenceAndCallback) {
  // The player would play "idle" on load; the first request made before its start wins.
  SkeletonClipCreator* p = Player("chest_stars", "idle", false);
  int opened = 0;
  p->PlayClipSeq(0, "open", false, [&] { ++opened; });
  EXPECT_EQ(p->GetCurrentClipName(), "open");
  h->Advance(1.7);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(p->GetCurrentClipName(), "open");
}

}  // namespace
}  // namespace qv
