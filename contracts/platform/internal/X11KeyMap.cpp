/*
 * Qt key codes and modifier bits are translated into the X keysyms and modifier masks an X grab
 * needs. Letters, Latin-1 keys and function keys are computed; other keys come from a lookup
 * table.
 */
#include "X11KeyMap.h"

#include <Qt>

namespace platform::Internal {

namespace {

struct KeyPair {
    int qt;
    std::uint32_t keysym;
};

const KeyPair kSpecialKeys[] = {
    {Qt::Key_Escape, 0xff1b},     {Qt::Key_Tab, 0xff09},      {Qt::Key_Backspace, 0xff08},
    {Qt::Key_Return, 0xff0d},     {Qt::Key_Enter, 0xff8d},    {Qt::Key_Insert, 0xff63},
    {Qt::Key_Delete, 0xffff},     {Qt::Key_Pause, 0xff13},    {Qt::Key_Print, 0xff61},
    {Qt::Key_Home, 0xff50},       {Qt::Key_End, 0xff57},      {Qt::Key_Left, 0xff51},
    {Qt::Key_Up, 0xff52},         {Qt::Key_Right, 0xff53},    {Qt::Key_Down, 0xff54},
    {Qt::Key_PageUp, 0xff55},     {Qt::Key_PageDown, 0xff56}, {Qt::Key_Menu, 0xff67},
    {Qt::Key_ScrollLock, 0xff14}, {Qt::Key_NumLock, 0xff7f},  {Qt::Key_CapsLock, 0xffe5},
};

} // namespace

std::uint32_t x11Keysym(int qtKey) {
    // Letters are tested before the Latin-1 range, which contains them, so Qt's upper-case codes
    // become lower-case keysyms.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return std::uint32_t(qtKey - Qt::Key_A + 'a');
    // Latin-1 keys share their code with the keysym.
    if (qtKey >= 0x20 && qtKey <= 0xff)
        return std::uint32_t(qtKey);
    // Function keys map to consecutive keysyms: F3, for example, gives the F1 value plus 2.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return std::uint32_t(0xffbe + (qtKey - Qt::Key_F1));
    for (const KeyPair& pair : kSpecialKeys) {
        if (pair.qt == qtKey)
            return pair.keysym;
    }
    // Any key outside these ranges and the table yields 0, which XcbHotkey::grab treats as a
    // failure.
    return 0;
}

std::uint16_t x11Modifiers(int qtModifiers) {
    // Ctrl+Alt, for example, gives 0x0c.
    std::uint16_t mask = 0;
    if (qtModifiers & Qt::ShiftModifier)
        mask |= 1 << 0;
    if (qtModifiers & Qt::ControlModifier)
        mask |= 1 << 2;
    if (qtModifiers & Qt::AltModifier)
        mask |= 1 << 3;
    if (qtModifiers & Qt::MetaModifier)
        mask |= 1 << 6;
    return mask;
}

} // namespace platform::Internal
