#pragma once
// The develop view's deferred build: what its steps share, and what tests observe.

#include <QList>
#include <QPointer>
#include <QSet>

#include "ui/develop/etapes_construction.h"

class QWidget;

namespace vantorel {
class OutilCourbes;
struct PanneauEdition;
}  // namespace vantorel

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

// Under `hote`: the combos hand the focus back to `vue` once used; the
// sections without a stored state start folded; both, for a page made after
// the view's constructor.
void combosRendentLeFocus(QWidget* hote, QWidget* vue);
void replierSectionsSansEtat(QWidget* hote);
void commeAuConstructeur(QWidget* page, QWidget* vue);

// The builders of the colour panel's contents (their widgets then follow
// `avant` in the tab order) and of the curve editor's with the render
// curve's rows, for the deferred build of `vue`'s edit page.
EtapesConstruction contenusCouleur(PanneauEdition& pe, QWidget* vue, QPointer<QWidget> avant);
EtapesConstruction contenusCourbe(PanneauEdition& pe, QWidget* vue, OutilCourbes& outil);

}  // namespace vantorel::construction_differee
