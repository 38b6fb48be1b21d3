// Keyboard text for the one text field that has the focus: typed text, Backspace, Enter, Escape.
// The window backend delivers the keys; headless runs have none (tests call Deliver).
#pragma once

#include <functional>
#include <string>

namespace qv {

struct TextInputEvent {
  enum class Kind { Text, Backspace, Enter, Escape };
  Kind kind = Kind::Text;
  std::string text;  // UTF-8, for Kind::Text
};

class TextInput {
 public:
  using Receiver = std::function<void(const TextInputEvent&)>;
  // The focused field; an empty receiver ends text entry. Returns a token for Release.
  static int Focus(Receiver receiver);
  // Ends text entry when `token` still holds the focus.
  static void Release(int token);
  static bool active();
  static void Deliver(const TextInputEvent& e);
  // The backend's switch for the platform's text entry (on-screen keyboard, IME). Empty: none.
  static inline std::function<void(bool on)> platformTextEntry;
};

}  // namespace qv
