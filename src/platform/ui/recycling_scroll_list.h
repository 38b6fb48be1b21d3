// A vertical scroll list of many same-height cells that keeps only the cells that can show, plus one,
// and re-binds them to new rows as they scroll out of view.
#pragma once

#include <vector>

#include "platform/core/handle.h"
#include "platform/ui/scroll_rect.h"

namespace qv {

struct ListMargins {
  float top = 0;        // before the first row
  float bottom = 0;     // after the last row
  float spacing = 0;    // between rows
  float rowBefore = 0;  // inside every row, above its cell
  float rowAfter = 0;   // inside every row, below its cell
};

// What the list shows; usually the screen that owns the list.
class RecyclingListSource {
 public:
  virtual ~RecyclingListSource() = default;
  virtual int CellCount() = 0;
  // Height of every cell, canvas units.
  virtual float CellLength() = 0;
  virtual ListMargins Margins() { return {}; }
  // A new cell object under `content`; the list places and sizes it.
  virtual GameObject* MakeCell(GameObject* content) = 0;
  // Shows row `index` in `cell` (a new cell, or one that scrolled out of view).
  virtual void BindCell(GameObject* cell, int index) = 0;
  // The cell stops showing row `index`; it will be bound again or hidden.
  virtual void RecycleCell(GameObject* /*cell*/, int /*index*/) {}
};

class RecyclingScrollList : public ScrollRect {
 public:
  // The source must outlive the list or be unset first.
  void SetDataSource(RecyclingListSource* source);
  RecyclingListSource* dataSource() const { return source_; }
  // The count or the rows changed: every shown cell is bound again.
  void ReloadData();
  // Scrolls so that the cell of row `index` stands at the top edge of the viewport (as far as the
  // ends allow); with `includeRowMargin` the row's upper margin stands there instead.
  void JumpToIndex(int index, bool includeRowMargin = false);
  // Where the cell of row `index` starts, measured down from the content's top.
  float CellTop(int index) const;

  // Cells
  // Cells that can show at once plus one (never more than the rows).
  int cellLimit() const;
  // Cell objects that exist now (shown or waiting).
  int cellObjectCount() const { return static_cast<int>(cells_.size()); }
  // The cell showing row `index`, or nullptr.
  GameObject* CellAt(int index) const;
  // The rows shown now, in order.
  std::vector<int> shownIndices() const;

  void Update(float dt) override;
  // Places and binds the cells for the current scroll position (Update does it every frame).
  void Refresh();

 private:
  struct Cell {
    WeakRef<GameObject> object;
    int index = -1;  // -1: not showing a row
  };
  float stride() const;

  RecyclingListSource* source_ = nullptr;
  std::vector<Cell> cells_;
  int lastCount_ = -1;
};

}  // namespace qv
