#pragma once
// Changing the style sheet of a polished widget makes Qt re-polish its whole
// subtree at once, hidden descendants included: on a page of a thousand
// widgets that is a quarter of a second per sheet. This stores a new sheet
// on such a widget and re-polishes the widget alone; its descendants keep
// their rules until the caller re-polishes them (the visible ones at once,
// the hidden ones later). Interface thread only.

class QString;
class QWidget;

namespace vantorel::theme::detail {

// True when the widget is polished and already styled by a sheet, the case
// where a change would walk its subtree.
bool feuilleParcourraitDescendants(const QWidget* widget);

// Stores `feuille` as the widget's sheet, forgets the parsed copy Qt keeps
// of the former one for the widget's descendants, and re-polishes the
// widget itself (with a style change event and a repaint).
void poserFeuilleSansParcours(QWidget* widget, const QString& feuille);

} // namespace vantorel::theme::detail
