/*
 * Looks a label key up in a fixed table and picks one of its three shades by the theme number at
 * the time of the call, so a colour kept by a caller goes stale when the theme changes.
 */
#include "ui/shell/widgets/couleurs_etiquettes.h"

#include "ui/shell/widgets/theme.h"

#include <algorithm>
#include <iterator>

namespace vantorel {

QColor couleurEtiquette(const QString& cle) {
    struct Etiquette {
        const char* cle;
        QRgb classique, studioSombre, studioClair;
    };
    static constexpr Etiquette kEtiquettes[] = {
        {"red", qRgb(210, 75, 75), qRgb(255, 69, 58), qRgb(255, 59, 48)},
        {"yellow", qRgb(214, 184, 78), qRgb(255, 214, 10), qRgb(255, 204, 0)},
        {"green", qRgb(96, 176, 108), qRgb(50, 215, 75), qRgb(40, 205, 65)},
        {"blue", qRgb(84, 140, 210), qRgb(10, 132, 255), qRgb(0, 122, 255)},
        {"purple", qRgb(150, 110, 200), qRgb(191, 90, 242), qRgb(175, 82, 222)},
    };
    const auto it = std::find_if(std::begin(kEtiquettes), std::end(kEtiquettes),
                                 [&](const Etiquette& e) { return cle == QLatin1String(e.cle); });
    if (it == std::end(kEtiquettes)) return theme::detail::gJetons.txtdim;
    // Any number other than 1 or 2 falls back to the classic shade: "red" under theme 0 gives
    // (210, 75, 75).
    switch (theme::detail::gTheme) {
    case 1:
        return QColor(it->studioSombre);
    case 2:
        return QColor(it->studioClair);
    default:
        return QColor(it->classique);
    }
}

}  // namespace vantorel
