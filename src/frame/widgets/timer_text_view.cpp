#include "frame/widgets/timer_text_view.h"

#include "platform/core/game_object.h"
#include "platform/time/routine.h"
#include "platform/ui/label.h"
#include "state/app_helper.h"

namespace qv {
namespace {

std::string AsciiUpper(std::string s) {
  // Only ASCII letters change, so multi-byte characters of other languages stay intact.
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

Routine EverySecond(std::function<void()> tick) {
  for (;;) {
    co_await Seconds(1.0);
    tick();
  }
}

}  // namespace

void TimerTextView::Awake() {
  if (!textPro) textPro = gameObject()->GetComponent<Label>();
}

void TimerTextView::SetText(const std::string& txtStr) {
  if (textPro) textPro->SetText(txtStr);
}

void TimerTextView::StartTimer(int64_t remainingSec, int64_t secSinceTimer, OnEnd onTimerEnd,
                               bool showTextInUpperCase, const std::string& extraPostFixString) {
  if (ticking_) StopRoutine(ticking_);
  ticking_ = 0;
  _showTextInUpperCase = showTextInUpperCase;
  _onTimerEnd = std::move(onTimerEnd);
  _extraPostFixString = extraPostFixString;
  // Saturating: stored time stamps far apart must not wrap around.
  int64_t left = 0;
  if (__builtin_sub_overflow(remainingSec, secSinceTimer, &left)) left = secSinceTimer < 0 ? INT64_MAX : 0;
  _secondsLeft = left;
  if (_secondsLeft > 0) {
    Tick();
    if (isActiveAndEnabled()) ticking_ = StartRoutine(EverySecond([this] { Tick(); }));
    return;
  }
  SetText("");
  _secondsLeft = 0;
  OnEnd cb = _onTimerEnd;
  if (cb) cb(index);
}

void TimerTextView::Tick() {
  const int64_t shown = _secondsLeft;
  --_secondsLeft;
  std::string text = AppHelper::GetDaysFormattedTimer(shown, "", "", _extraPostFixString);
  // As the game has it: the flag off shows the text in capitals.
  if (!_showTextInUpperCase) text = AsciiUpper(std::move(text));
  SetText(text);
  if (shown <= 0) End();
}

void TimerTextView::End() {
  StopTimer();
  OnEnd cb = std::move(_onTimerEnd);
  _onTimerEnd = nullptr;
  if (cb) cb(index);
}

void TimerTextView::StopTimer() {
  if (ticking_) StopRoutine(ticking_);
  ticking_ = 0;
  SetText("");
  _secondsLeft = 0;
}

void TimerTextView::OnDisable() { ticking_ = 0; }  // its routines end with it

}  // namespace qv
