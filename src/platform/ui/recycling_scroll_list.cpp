/*
 * Shows a long list with a small pool of cell objects, moving each to a new row as its old one
 * leaves the view. Refresh does the work: it sizes the content for all rows, finds the window of
 * rows for the scroll offset, frees cells outside it, and then places and binds cells for rows
 * that have none. Update runs the scrolling first, so the window follows this frame's offset. A
 * cell's index ties it to its row, and -1 marks it free. The source is asked for count, length and
 * margins anew each time.
 */
#include "platform/ui/recycling_scroll_list.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace qv {

void RecyclingScrollList::SetDataSource(RecyclingListSource* source) {
  source_ = source;
  ReloadData();
}

void RecyclingScrollList::ReloadData() {
  // With every index cleared, Refresh finds no row already shown and binds the whole window again.
  for (Cell& c : cells_) {
    if (c.index >= 0 && source_)
      if (GameObject* go = c.object.get()) source_->RecycleCell(go, c.index);
    c.index = -1;
  }
  Refresh();
}

float RecyclingScrollList::stride() const {
  if (!source_) return 0;
  const ListMargins m = source_->Margins();
  // Distance from one row's start to the next. With margins of 5 above and below, cells of 80 and
  // spacing 10 it is 100; with a top margin of 20, the cell of row 2 then starts at 225.
  return m.rowBefore + std::max(0.f, source_->CellLength()) + m.rowAfter + m.spacing;
}

float RecyclingScrollList::CellTop(int index) const {
  if (!source_) return 0;
  const ListMargins m = source_->Margins();
  return m.top + static_cast<float>(index) * stride() + m.rowBefore;
}

int RecyclingScrollList::cellLimit() const {
  if (!source_ || !viewport()) return 0;
  const int count = std::max(0, source_->CellCount());
  const float s = stride();
  if (s <= 0) return std::min(count, 1);
  // The extra cell covers a row cut off at each end. A viewport of 500 with a stride of 100 gives
  // 5 + 1 = 6; the small subtraction keeps rounding noise just above 5 from adding another.
  const int fit = static_cast<int>(std::ceil(viewport()->rect().h / s - 1e-4f)) + 1;
  return std::min(count, std::max(1, fit));
}

void RecyclingScrollList::JumpToIndex(int index, bool includeRowMargin) {
  if (!source_) return;
  const int count = source_->CellCount();
  if (count <= 0) return;
  index = std::clamp(index, 0, count - 1);
  Refresh();  // the content's height must be right before the offset is clamped
  StopMovement();
  SetScrollOffset({0, CellTop(index) - (includeRowMargin ? source_->Margins().rowBefore : 0)});
  Refresh();
}

GameObject* RecyclingScrollList::CellAt(int index) const {
  // The check for a non-negative index keeps a search for -1 from returning a free cell.
  for (const Cell& c : cells_)
    if (c.index == index && index >= 0) return c.object.get();
  return nullptr;
}

std::vector<int> RecyclingScrollList::shownIndices() const {
  std::vector<int> out;
  for (const Cell& c : cells_)
    if (c.index >= 0 && c.object.alive()) out.push_back(c.index);
  std::sort(out.begin(), out.end());
  return out;
}

void RecyclingScrollList::Update(float dt) {
  ScrollRect::Update(dt);
  Refresh();
}

void RecyclingScrollList::Refresh() {
  RectTransform* contentRt = content();
  if (!source_ || !contentRt || !viewport()) return;
  // Cells destroyed elsewhere go first, so their rows count as missing and get a new object.
  cells_.erase(std::remove_if(cells_.begin(), cells_.end(), [](const Cell& c) { return !c.object.alive(); }),
               cells_.end());
  const int count = std::max(0, source_->CellCount());
  const float cellLen = std::max(0.f, source_->CellLength());
  const ListMargins m = source_->Margins();
  const float s = stride();

  const float rowLen = m.rowBefore + cellLen + m.rowAfter;
  // Spacing lies only between rows, so it is counted once less than the rows, unlike in stride().
  const float height = m.top + m.bottom + rowLen * static_cast<float>(count) +
                       m.spacing * static_cast<float>(std::max(0, count - 1));
  contentRt->SetSizeWithCurrentAnchors(1, height);
  if (count != lastCount_) {
    lastCount_ = count;
    SetScrollOffset(scrollOffset());  // a shorter list may leave the old offset past the end
  }

  const int limit = cellLimit();
  const float offset = scrollOffset().y;
  int first = s > 0 ? static_cast<int>(std::floor((offset - m.top) / s)) : 0;
  // Stopping at count - limit keeps the window full at the end and within the rows: 20 rows and 6
  // cells give a first row of at most 14.
  first = std::clamp(first, 0, std::max(0, count - limit));
  const int last = first + limit;  // one past

  // Cells whose row left the window are free for the rows that entered it.
  for (Cell& c : cells_)
    if (c.index >= 0 && (c.index < first || c.index >= last)) {
      // The source is told while the index still names the old row.
      if (GameObject* go = c.object.get()) source_->RecycleCell(go, c.index);
      c.index = -1;
    }
  // The window shrank (fewer rows, taller cells): drop the cells it no longer needs.
  while (static_cast<int>(cells_.size()) > limit) {
    auto it = std::find_if(cells_.begin(), cells_.end(), [](const Cell& c) { return c.index < 0; });
    if (it == cells_.end()) break;
    GameObject::Destroy(it->object.get());
    cells_.erase(it);
  }

  for (int row = first; row < last; ++row) {
    // Rows that stay in the window keep their cell untouched, without another bind.
    if (CellAt(row)) continue;
    auto it = std::find_if(cells_.begin(), cells_.end(), [](const Cell& c) { return c.index < 0; });
    if (it == cells_.end()) {
      GameObject* made = source_->MakeCell(contentRt->gameObject());
      if (!made) {
        log::Error("RecyclingScrollList:Refresh => the data source made no cell");
        return;
      }
      if (made->parent() != contentRt->gameObject()) made->SetParent(contentRt->gameObject());
      if (!made->GetComponent<RectTransform>()) made->AddComponent<RectTransform>();
      cells_.push_back({made, -1});
      it = cells_.end() - 1;
    }
    it->index = row;
    GameObject* go = it->object.get();
    go->SetActive(true);
    RectLayout l;
    l.anchorMin = {0, 1};
    l.anchorMax = {1, 1};
    l.pivot = {0.5f, 1};
    l.sizeDelta = {0, cellLen};
    l.anchoredPosition = {0, -CellTop(row)};
    go->GetComponent<RectTransform>()->SetLayout(l);
    source_->BindCell(go, row);
  }
  // Hiding waits until now so that a cell reused in this pass is not switched off and on again.
  for (Cell& c : cells_)
    if (c.index < 0)
      if (GameObject* go = c.object.get()) go->SetActive(false);
}

}  // namespace qv
