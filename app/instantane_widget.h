#pragma once
// The single-widget snapshot of proof runs: builds one named widget, shows it,
// waits 3 s for it to settle (the survey and compare proofs only until their
// previews have arrived), saves its picture as PNG and quits. Interface
// thread only, with a QApplication styled for the session.

#include <QString>

#include <memory>
#include <ostream>

class QWidget;

namespace vantorel::demarrage {

// The widget of a snapshot name, parentless and not shown yet; null for a
// name whose widget this build does not have. Names are case-sensitive.
std::unique_ptr<QWidget> construireWidgetInstantane(const QString& nom);

// Saves `widget`'s picture (a menu popped up at the screen origin) to `png`
// in the PNG format, through a temporary file renamed at the end.
bool enregistrerInstantane(QWidget& widget, const QString& png);

// The whole snapshot; returns the exit code: 2 with a message for a missing
// path or an unknown name, 1 when the picture cannot be saved (the path is
// named on `err`), else the event loop's result (0).
int executerInstantaneWidget(const QString& nom, const QString& png, std::ostream& err);

}  // namespace vantorel::demarrage
