// The level-play host of tests, tools and `quorvel --level-file` is the board scene itself: the
// scene "LevelPlay" builds the same GameBoardManager, playing LevelToPlay().
#pragma once

#include "board/game_board_manager.h"

namespace qv {

using LevelPlayScene = GameBoardManager;

}  // namespace qv
