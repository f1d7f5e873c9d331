#pragma once
// The settings key of an action's custom shortcut under "raccourcis/": its
// object name, else its text with every "&" removed (not trimmed); empty for
// no action. The window reads these keys, the preferences' shortcut page
// writes them.

#include <QAction>
#include <QString>

namespace vantorel {

inline QString cleRaccourci(const QAction* action) {
    if (action == nullptr) return {};
    if (!action->objectName().isEmpty()) return action->objectName();
    QString texte = action->text();
    texte.remove(QLatin1Char('&'));
    return texte;
}

} // namespace vantorel
