/*
 * Clears the shared pointer on destruction, unless another controller has replaced it.
 */
#include "board/board_controller.h"

namespace qv {

BoardController::~BoardController() {
  if (instance_ == this) instance_ = nullptr;
}

}  // namespace qv
