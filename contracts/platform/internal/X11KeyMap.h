#pragma once

#include <cstdint>

namespace platform::Internal {

/// The X keysym of a Qt key code (letters in lower case); 0 when there is none.
std::uint32_t x11Keysym(int qtKey);
/// The X modifier mask (Shift, Control, Mod1 for Alt, Mod4 for Meta) of Qt modifier bits.
std::uint16_t x11Modifiers(int qtModifiers);

} // namespace platform::Internal
