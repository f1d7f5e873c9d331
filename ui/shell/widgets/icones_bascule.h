#pragma once
// Icons of the window's toggle buttons, chosen by the button's object name
// and the current theme: a system symbol in the studio themes, a thin vector
// drawing in the classic one. The appearance refresh sets them again on the
// buttons it finds by name. Interface thread only.

#include <QIcon>
#include <QString>
#include <QStringList>

namespace vantorel::theme {

// The icon of the toggle named `nomObjet` ("topPanel", "topSearchToggle",
// "appearanceTheme", "volet.reglages", "volet.dossiers", "volet.sourcesGaleries"
// and any other name, which gets the default pictogram).
QIcon iconeDeBascule(const QString& nomObjet);

// The names whose buttons the appearance refresh gives their icon again.
const QStringList& nomsDesBascules();

} // namespace vantorel::theme
