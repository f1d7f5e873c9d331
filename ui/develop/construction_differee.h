#pragma once
// The develop view's deferred build: what its steps share, and what tests observe.

#include <QList>
#include <QSet>

class QWidget;

namespace vantorel::construction_differee {

// On the masks page's host while its build waits: the widget the page's own
// follow in the tab order.
inline constexpr const char* kProprieteAvantPage = "arlAvantMasques";

// The widgets in the tab order of `hotePage`'s window when its deferred build
// starts; empty when it is built at once.
QSet<QWidget*> ordreTabulationAvant(QWidget* hotePage);
// Puts the page's widgets made since back where a build at once puts them.
void replacerDansOrdreTabulation(QWidget* hotePage, const QSet<QWidget*>& existants);

// The widgets in the tab order of `fenetre`.
QSet<QWidget*> ordreTabulation(QWidget* fenetre);
// The widgets under `hotes` that are not in `existants` go after `avant` (or
// the widget before it that Tab reaches), in their order; nothing when
// `avant` left their window.
void replacerApres(QWidget* avant, const QList<QWidget*>& hotes, const QSet<QWidget*>& existants);

}  // namespace vantorel::construction_differee
