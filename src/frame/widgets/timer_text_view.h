// A count-down label: shows the time left, once a second, and calls back with its index at the end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/component.h"

namespace qv {

class Label;

class TimerTextView : public Component {
 public:
  using OnEnd = std::function<void(int index)>;

  // Counts down from remainingSec − secSinceTimer; with nothing left it ends at once (empty text).
  void StartTimer(int64_t remainingSec, int64_t secSinceTimer, OnEnd onTimerEnd, bool showTextInUpperCase,
                  const std::string& extraPostFixString);
  void StopTimer();
  void SetText(const std::string& txtStr);
  int64_t secondsLeft() const { return _secondsLeft; }
  bool running() const { return ticking_ != 0; }

  Label* textPro = nullptr;  // its own label when not set
  int index = 0;

  void Awake() override;
  void OnDisable() override;

 private:
  void Tick();
  void End();

  OnEnd _onTimerEnd;
  int64_t _secondsLeft = 0;
  bool _showTextInUpperCase = false;
  std::string _extraPostFixString;
  unsigned long long ticking_ = 0;
};

}  // namespace qv
