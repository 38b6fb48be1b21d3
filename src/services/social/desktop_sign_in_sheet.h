// DESKTOP STAND-IN: the sign-in sheet of the local social login — a name field, Sign in and
// Cancel, and a line that says plainly that this is not the social network. Answers once: the
// name, or nothing when cancelled (also when the sheet goes with its scene).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/core/component.h"

namespace qv {

class Button;
class Label;

class DesktopSignInSheet : public Component {
 public:
  static constexpr const char* kObjectName = "DesktopSignInSheet";
  static constexpr size_t kMaxNameChars = 32;
  using Answer = std::function<void(std::optional<std::string> name)>;

  // Shows the sheet above everything; false when one is already open.
  static bool Open(Answer answer);
  static bool IsOpen();
  static DesktopSignInSheet* Current();

  // Typing (keyboard, or tests): printable text only, at most kMaxNameChars characters.
  void TypeText(const std::string& utf8);
  void Backspace();
  const std::string& name() const { return _name; }
  void SignIn();
  void Cancel();

  // Wired at build time
  Label* txtName = nullptr;
  Button* btnSignIn = nullptr;
  Button* btnCancel = nullptr;

  void OnDestroy() override;

 private:
  void Finish(std::optional<std::string> name);
  void Refresh();

  std::string _name;
  Answer _answer;
  int _focusToken = 0;
  bool _done = false;
};

}  // namespace qv
