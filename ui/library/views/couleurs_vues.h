#pragma once
// Fixed marks of the survey and compare views that follow the theme: the
// fallback text, the stars and the pick and reject marks. Interface thread.

#include <QColor>

#include "ui/shell/widgets/theme.h"

namespace vantorel::couleurs_vues {

inline QColor repli() {
    switch (theme::detail::gTheme) {
    case 1: return QColor(0x99, 0x99, 0x99);
    case 2: return QColor(0x5a, 0x5a, 0x5a);
    default: return theme::detail::gJetons.txtdim;
    }
}
inline QColor etoiles() {
    switch (theme::detail::gTheme) {
    case 1: return QColor(0xff, 0xd6, 0x0a);
    case 2: return QColor(0xff, 0xcc, 0x00);
    default: return QColor(0xe4, 0xbe, 0x4c);
    }
}
inline QColor rejet() {
    switch (theme::detail::gTheme) {
    case 1: return QColor(0xff, 0x45, 0x3a);
    case 2: return QColor(0xff, 0x3b, 0x30);
    default: return QColor(0xe0, 0x52, 0x52);
    }
}
inline QColor retenue() {
    switch (theme::detail::gTheme) {
    case 1: return QColor(0x32, 0xd7, 0x4b);
    case 2: return QColor(0x28, 0xcd, 0x41);
    default: return QColor(0x60, 0xb2, 0x5c);
    }
}

}  // namespace vantorel::couleurs_vues
