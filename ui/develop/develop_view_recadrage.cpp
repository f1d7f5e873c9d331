// The crop tool's links to the view, crop mode entered and left with the
// view's other modes and pages, the turns and mirrors the window asks for,
// and the mappings between the canvas and the source that the canvas and
// the guides use.

#include "ui/develop/develop_view.h"
#include "ui/develop/rail_outils.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/render_scheduler.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

#include "engine/ops/geometry/geometry.h"
#include "ui/develop/histogram_panel.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

// The tool reaches the view only through these callbacks and two signals. Each callback reads the
// view when called, so the tool gets the current frame, width or pixel ratio. They capture the
// view itself, which must therefore outlive any call made through them.
void DevelopView::lierOutilRecadrage() {
    OutilRecadrage::Liens liens;
    liens.sortir = [this](bool valider) { leaveCropMode(valider); };
    liens.cadre = [this] { return cadreRecadrage(); };
    liens.entrer = [this] { enterCropMode(); };
    liens.synchronisationVue = [this] { return synchronisationControles_; };
    liens.ressources = [this] { return ressourcesLiees(); };
    liens.transitionPrete = [this] { terminerTransitionGeometrieSiPrete(); };
    liens.ratioPixels = [this] { return devicePixelRatioF(); };
    liens.rectImage = [this](QSize taille) { return imageTargetRect(taille); };
    liens.largeurVue = [this] { return width(); };
    recadrage_->poserLiens(std::move(liens));
    connect(recadrage_, &OutilRecadrage::curseurDemande, this, [this](Qt::CursorShape forme) { setCursor(forme); });
    // QWidget::update has several overloads; qOverload picks the one without arguments, which
    // repaints the whole view.
    connect(recadrage_, &OutilRecadrage::vueARepeindre, this, qOverload<>(&QWidget::update));
}

void DevelopView::enterCropMode() { outilsCurseur().entrerRecadrage(); }

void DevelopView::leaveCropMode(bool valider) { rail_->quitterRecadrage(valider); }

void DevelopView::rotateCrop(int quarts) { recadrage_->rotateCrop(quarts); }

void DevelopView::flipCropAxis(bool vertical) { recadrage_->flipCropAxis(vertical); }

// Fits an image of size `taille` into the free zone, keeping its proportions and centring it. A
// 3000 by 1500 image in a 1000 by 800 zone becomes 1000 by 500, placed 150 below the top of the
// zone. Smaller images are scaled up in the same way.
QRect DevelopView::imageTargetRect(const QSize& taille) const {
    QRect zone = zoneLibre();
    // A zone squeezed to nothing by the panels is taken as one pixel, so the scaling never gets a
    // zero or negative side.
    zone.setWidth(std::max(zone.width(), 1));
    zone.setHeight(std::max(zone.height(), 1));
    const QSize s = taille.scaled(zone.size(), Qt::KeepAspectRatio);
    return {zone.left() + (zone.width() - s.width()) / 2, zone.top() + (zone.height() - s.height()) / 2, s.width(),
            s.height()};
}

}  // namespace vantorel
