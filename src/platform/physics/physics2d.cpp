#include "platform/physics/physics2d.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/render/renderer2d.h"

namespace qv {
namespace {
// Enter/exit handlers may show or move more areas; they are settled in the same step up to this many
// rounds, so two handlers that keep moving each other cannot hang the frame.
constexpr int kMaxRounds = 8;
constexpr float kDefaultCellSize = 2.f;

void EraseOne(std::vector<Collider2D*>& v, Collider2D* c) {
  auto it = std::find(v.begin(), v.end(), c);
  if (it == v.end()) return;
  *it = v.back();
  v.pop_back();
}

bool IsFinite(const Rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h);
}
}  // namespace

Physics2D::Physics2D() : hash_(kDefaultCellSize) {}

Physics2D::~Physics2D() {
  if (screenRectProvider_)
    if (Engine* e = Engine::Current()) e->renderer().RemoveScreenRectProvider(screenRectProvider_);
  for (Collider2D* c : shown_) {
    c->shown_ = false;
    c->partners_.clear();
    c->cells_ = {};
  }
}

// Areas

void Physics2D::Show(Collider2D& c) {
  if (c.shown_) return;
  if (!screenRectProvider_) InstallScreenRects();
  c.shown_ = true;
  c.partners_.clear();
  c.cells_ = {};
  c.allIndex_ = shown_.size();
  shown_.push_back(&c);
  c.gameObject()->SetTransformListener([this](GameObject& o) { ObjectMoved(o); });
  MarkStale(c, true);
}

void Physics2D::MarkStale(Collider2D& c, bool bounds) {
  if (bounds) c.boundsStale_ = true;
  c.pairsStale_ = true;
  if (!c.queued_) {
    c.queued_ = true;
    pending_.emplace_back(&c);
  }
}

void Physics2D::ObjectMoved(GameObject& obj) {
  for (const auto& comp : obj.components())
    if (auto* c = dynamic_cast<Collider2D*>(comp.get()); c && c->shown_) MarkStale(*c, true);
}

void Physics2D::Unlist(Collider2D& c) {
  c.shown_ = false;
  if (c.cells_.filed) hash_.Remove(&c, c.cells_);
  c.cells_ = {};
  Collider2D* last = shown_.back();
  shown_[c.allIndex_] = last;
  last->allIndex_ = c.allIndex_;
  shown_.pop_back();
  // The object stops reporting moves once none of its areas is shown.
  GameObject* obj = c.gameObject();
  bool anyShown = false;
  for (const auto& comp : obj->components())
    if (auto* other = dynamic_cast<Collider2D*>(comp.get()); other && other->shown_) anyShown = true;
  if (!anyShown) obj->SetTransformListener(nullptr);
}

void Physics2D::Hide(Collider2D& c) {
  if (!c.shown_) return;
  Unlist(c);
  // Each overlap ends now, while both areas still exist; partners are told even when c is dying.
  std::vector<Collider2D*> partners;
  partners.swap(c.partners_);
  for (Collider2D* p : partners) {
    EraseOne(p->partners_, &c);
    notices_.push_back({false, &c, p});
  }
  Deliver();
}

void Physics2D::Forget(Collider2D& c) {
  if (!c.shown_) return;
  Unlist(c);
  for (Collider2D* p : c.partners_) EraseOne(p->partners_, &c);
  c.partners_.clear();
}

// Objects whose touch area is all they show still have a place on screen (taps by name use it).
void Physics2D::InstallScreenRects() {
  screenRectProvider_ = Engine::Get().renderer().AddScreenRectProvider([](const GameObject& obj) {
    std::optional<Rect> out;
    for (const auto& comp : obj.components()) {
      const auto* c = dynamic_cast<const Collider2D*>(comp.get());
      if (!c || !c->shown() || !c->touchable()) continue;
      const Rect r = Engine::Get().renderer().LocalRectToScreen(Affine2D{}, c->ComputeBounds());
      if (!out) {
        out = r;
      } else {
        const float x0 = std::min(out->x, r.x), y0 = std::min(out->y, r.y);
        out = Rect{x0, y0, std::max(out->xMax(), r.xMax()) - x0, std::max(out->yMax(), r.yMax()) - y0};
      }
    }
    return out;
  });
}

// Step

void Physics2D::RefreshBounds() {
  for (const auto& ref : pending_) {
    Collider2D* c = ref.get();
    if (!c || !c->shown_ || !c->boundsStale_) continue;
    c->boundsStale_ = false;
    c->bounds_ = c->WorldArea();  // reading the transform re-arms the object's move notice
    Refile(*c);
  }
}

void Physics2D::Refile(Collider2D& c) {
  SpatialHash::CellRange range;
  if (IsFinite(c.bounds_)) {
    range = hash_.RangeOf(c.bounds_);
  } else if (!c.warnedBadArea_) {
    c.warnedBadArea_ = true;
    log::Warnf("Physics2D:Refile => the area of '{}' is not finite; it overlaps nothing",
               c.gameObject()->Path());
  }
  if (range == c.cells_) return;
  if (c.cells_.filed) hash_.Remove(&c, c.cells_);
  c.cells_ = range;
  if (range.filed) hash_.Insert(&c, range);
}

void Physics2D::Step() {
  for (int round = 0; round < kMaxRounds && !pending_.empty(); ++round) {
    RefreshBounds();
    ++round_;
    work_.swap(pending_);
    for (const auto& ref : work_) {
      Collider2D* c = ref.get();
      if (!c) continue;
      c->queued_ = false;
      if (c->shown_ && c->pairsStale_) UpdatePairs(*c);
    }
    work_.clear();
    Deliver();
  }
  if (!pending_.empty())
    log::Warnf("Physics2D:Step => {} areas still moving after {} rounds; settled next frame",
               pending_.size(), kMaxRounds);
}

void Physics2D::Gather(const Collider2D& c, std::vector<Collider2D*>& out) {
  out.clear();
  if (!c.cells_.filed) return;
  if (c.cells_.large) {
    out = shown_;
  } else {
    hash_.Candidates(c.cells_, out);
  }
}

void Physics2D::UpdatePairs(Collider2D& c) {
  c.pairsStale_ = false;
  ++pairUpdates_;
  const unsigned oldMark = ++stamp_, keepMark = ++stamp_;
  // Every bounds of this round is final before the first area is worked out, so a pair with an area
  // already worked out this round is settled: its side kept or ended it.
  c.decidedRound_ = round_;
  for (Collider2D* p : c.partners_) p->partnerStamp_ = p->decidedRound_ == round_ ? keepMark : oldMark;

  enters_.clear();
  exits_.clear();
  if (c.isTrigger_) {
    Gather(c, candidates_);
    for (Collider2D* o : candidates_) {
      if (o == &c || o->decidedRound_ == round_ || !o->shown_ || !o->isTrigger_ || !o->cells_.filed) continue;
      if (o->gameObject() == c.gameObject()) continue;  // areas of one object never overlap
      if (!c.bounds_.Overlaps(o->bounds_)) continue;
      if (o->partnerStamp_ == oldMark) {
        o->partnerStamp_ = keepMark;
      } else {
        enters_.push_back(o);
      }
    }
  }
  for (Collider2D* p : c.partners_)
    if (p->partnerStamp_ == oldMark) exits_.push_back(p);

  for (Collider2D* p : exits_) {
    Unpair(c, *p);
    notices_.push_back({false, &c, p});
  }
  for (Collider2D* o : enters_) {
    c.partners_.push_back(o);
    o->partners_.push_back(&c);
    notices_.push_back({true, &c, o});
  }
}

void Physics2D::Unpair(Collider2D& a, Collider2D& b) {
  EraseOne(a.partners_, &b);
  EraseOne(b.partners_, &a);
}

// Notices are collected first and then delivered in order; a handler that hides an area adds its
// exits to the same run, so every receiver sees each enter matched by one exit.
void Physics2D::Deliver() {
  if (delivering_) return;
  delivering_ = true;
  for (size_t i = 0; i < notices_.size(); ++i) {
    const Notice n = notices_[i];
    if (Collider2D* a = n.a.get(); a && n.b.get()) Tell(*a, *n.b.get(), n.enter);
    if (Collider2D* b = n.b.get(); b && n.a.get()) Tell(*b, *n.a.get(), n.enter);
  }
  notices_.clear();
  delivering_ = false;
}

void Physics2D::Tell(Collider2D& self, Collider2D& other, bool enter) {
  GameObject* obj = self.gameObject();
  // By index: a handler may add components. Disabled components are told too, so counts stay whole.
  for (size_t i = 0; i < obj->components().size(); ++i) {
    Component* comp = obj->components()[i].get();
    if (comp->destroyed()) continue;
    if (enter) {
      comp->OnTriggerEnter2D(other);
    } else {
      comp->OnTriggerExit2D(other);
    }
  }
}

// Queries

void Physics2D::OverlapPoint(Vec2 world, std::vector<Collider2D*>& out) {
  RefreshBounds();
  out.clear();
  if (!std::isfinite(world.x) || !std::isfinite(world.y)) return;
  hash_.Candidates(hash_.RangeOf({world.x, world.y, 0, 0}), out);
  out.erase(std::remove_if(out.begin(), out.end(),
                           [&](Collider2D* c) { return !c->shown_ || !c->bounds_.Contains(world); }),
            out.end());
}

std::vector<Collider2D*> Physics2D::OverlapPoint(Vec2 world) {
  std::vector<Collider2D*> out;
  OverlapPoint(world, out);
  return out;
}

std::vector<Collider2D*> Physics2D::OverlapArea(const Rect& world) {
  RefreshBounds();
  std::vector<Collider2D*> out;
  if (!IsFinite(world)) return out;
  const SpatialHash::CellRange range = hash_.RangeOf(world);
  if (range.large) {
    out = shown_;
  } else {
    hash_.Candidates(range, out);
  }
  out.erase(std::remove_if(out.begin(), out.end(),
                           [&](Collider2D* c) { return !c->cells_.filed || !c->bounds_.Overlaps(world); }),
            out.end());
  return out;
}

void Physics2D::SetCellSize(float size) {
  if (!(size > 0) || !std::isfinite(size)) {
    log::Warnf("Physics2D:SetCellSize => {} is not a usable cell size; kept {}", size, hash_.cellSize());
    return;
  }
  hash_ = SpatialHash(size);
  for (Collider2D* c : shown_) {
    c->cells_ = {};
    Refile(*c);
  }
}

}  // namespace qv
