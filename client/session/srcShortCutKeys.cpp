#include "client/session/srcShortCutKeys.h"

std::array<TShortCut, ShortCutKeyCount> ShortCutKeys {};

namespace {

constexpr TShortCut vkDelete = 0x2E;
constexpr TShortCut vkF1 = 0x70;

constexpr TShortCut vkF(int n) {
    return static_cast<TShortCut>(vkF1 + n - 1);
}
constexpr TShortCut vkChar(char c) {
    return static_cast<TShortCut>(c);
}

} // namespace

void InitShortCutKeys() {
    ShortCutKeys[0] = vkF(12);
    for (int i = 1; i <= 9; ++i) {
        ShortCutKeys[i] = scAlt | vkChar(static_cast<char>('0' + i));
    }
    ShortCutKeys[10] = scAlt | vkChar('0');
    ShortCutKeys[11] = scCtrl | vkF(2);
    ShortCutKeys[12] = vkF(2);
    ShortCutKeys[13] = vkF(3);
    ShortCutKeys[14] = vkF(4);
    ShortCutKeys[15] = vkF(5);
    ShortCutKeys[16] = scCtrl | vkChar('R');
    ShortCutKeys[17] = scCtrl | vkChar('N');
    ShortCutKeys[18] = vkDelete;
    ShortCutKeys[19] = vkF(2);
    ShortCutKeys[20] = scCtrl | vkChar('S');
    ShortCutKeys[21] = scCtrl | vkChar('S');
    ShortCutKeys[22] = vkF(2);
    ShortCutKeys[23] = vkDelete;
    ShortCutKeys[24] = vkF(4);
    ShortCutKeys[25] = vkF(2);
    ShortCutKeys[26] = vkF(3);
}

TShortCut ShortCutOfKey(int key, Qt::KeyboardModifiers modifiers) {
    TShortCut code = 0;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        code = static_cast<TShortCut>(vkF1 + (key - Qt::Key_F1));
    } else if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) {
        code = static_cast<TShortCut>(key); // Qt and the virtual keys agree on these
    } else if (key == Qt::Key_Delete) {
        code = vkDelete;
    } else {
        return 0;
    }
    if (modifiers & Qt::ShiftModifier) {
        code |= scShift;
    }
    if (modifiers & Qt::ControlModifier) {
        code |= scCtrl;
    }
    if (modifiers & Qt::AltModifier) {
        code |= scAlt;
    }
    return code;
}
