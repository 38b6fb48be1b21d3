// quorvel: the game's entry point.
#include <cstdio>

#include "platform/core/engine.h"

int main() {
  qv::Engine engine;
  engine.Step(1.0 / 60);
  std::puts("quorvel");
  return 0;
}
