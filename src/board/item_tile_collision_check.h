// A tile's overlap probe: counts the tiles of higher floors whose probes overlap it.
#pragma once

#include "platform/core/component.h"

namespace qv {

class ItemTile;

class ItemTileCollisionCheck : public Component {
 public:
  static constexpr const char* kTag = "TileCheckCollision";

  ItemTile* itemTile = nullptr;
  int _countCollision = 0;

  void OnEnable() override { _countCollision = 0; }  // every stay on the floor counts afresh
  void OnTriggerEnter2D(Collider2D& other) override;
  void OnTriggerExit2D(Collider2D& other) override;
};

}  // namespace qv
