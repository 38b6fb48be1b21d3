/*
 * One receiver serves the whole process; a new Focus replaces it without telling the old one.
 */
#include "platform/input/text_input.h"

namespace qv {
namespace {
TextInput::Receiver g_receiver;
int g_token = 0;
}  // namespace

int TextInput::Focus(Receiver receiver) {
  g_receiver = std::move(receiver);
  ++g_token;
  if (platformTextEntry) platformTextEntry(static_cast<bool>(g_receiver));
  return g_token;
}

void TextInput::Release(int token) {
  // If one field got token 1 and another then took 2, a late Release(1) must leave the second
  // focused.
  if (token != g_token || !g_receiver) return;
  g_receiver = nullptr;
  if (platformTextEntry) platformTextEntry(false);
}

bool TextInput::active() { return static_cast<bool>(g_receiver); }

void TextInput::Deliver(const TextInputEvent& e) {
  if (g_receiver) {
    Receiver r = g_receiver;  // the receiver may release itself
    r(e);
  }
}

}  // namespace qv
