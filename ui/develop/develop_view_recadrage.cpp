// Crop mode and its frame: entering and leaving (with the cropped display at
// once), quarter turns and mirrors of the draft, the ratio lock and its
// labels, the frame limit, and the mappings between the canvas, the output
// frame and the source that the canvas and the guides use.

#include "ui/develop/develop_view.h"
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

#include "engine/model/geometry_turn.h"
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

namespace {

using Geometrie = engine::DevelopParams::Geometry;

}  // namespace

void DevelopView::lierOutilRecadrage() {
    OutilRecadrage::Liens liens;
    liens.versSource = [this](const QPointF& p, double* sx, double* sy) { return pointEcranVersSource(p, sx, sy); };
    liens.sortir = [this](bool valider) { leaveCropMode(valider); };
    liens.versEcran = [this](double sx, double sy, QPointF* sortie) { return pointSourceVersEcran(sx, sy, sortie); };
    liens.cadre = [this] { return cadreRecadrage(); };
    liens.entrer = [this] { enterCropMode(); };
    liens.synchronisationVue = [this] { return synchronisationControles_; };
    liens.ressources = [this] { return ressourcesLiees(); };
    liens.transitionPrete = [this] { terminerTransitionGeometrieSiPrete(); };
    recadrage_->poserLiens(std::move(liens));
    connect(recadrage_, &OutilRecadrage::curseurDemande, this, [this](Qt::CursorShape forme) { setCursor(forme); });
    connect(recadrage_, &OutilRecadrage::vueARepeindre, this, qOverload<>(&QWidget::update));
    connect(recadrage_, &OutilRecadrage::pivotDemande, this, &DevelopView::rotateCrop);
    connect(recadrage_, &OutilRecadrage::miroirDemande, this, &DevelopView::flipCropAxis);
}

void DevelopView::syncCropControlsFromDraft() { recadrage_->syncCropControlsFromDraft(); }

void DevelopView::enterCropMode() {
    terminerPagesOutils();
    if (toile_.outilMain()) quitterModeMain();
    if (!session_.photo() || recadrage_->actif()) return;
    // The other modes' flags only: their own exits would commit or repaint.
    masques_->poserModeActif(false);
    correcteur_->poserActif(false);
    if (pipettes_->blancs()) toggleWbPicker();
    desarmerSegDesignation();
    avantApres_->poserActif(false);
    avantApres_->poserMode(0);
    recadrage_->entrer();
    recadrage_->majLibellesFormat();
    syncCropControlsFromDraft();
    recadrage_->page().serieEntreeRecadrage = recadrage_->page().serieBasculeRecadrage = rendus_->revisions().demandee;
    announceCursorTool();
    update();
}

void DevelopView::leaveCropMode(bool valider) {
    if (!recadrage_->actif()) return;
    PanneauEdition& pe = *panneau_;
    pe.outilEnAttente.clear();
    ++pe.demandesOutil;
    if (valider) {
        recadrage_->poserRedressementEnAttente();
        recadrage_->validerGesteGeometrie(tr("Recadrage"));
    } else {
        recadrage_->arreterRedressementEnAttente();
    }
    recadrage_->quitter(false);
    recadrage_->terminerOutils();
    if (auto* b = findChild<QAbstractButton*>(QStringLiteral("cropRedresserBtn")); b != nullptr) b->setChecked(false);
    recadrage_->page().guideSaisi = -1;

    // The displayed render is the uncropped crop-mode image: crop it now
    // rather than wait for the next render.
    QImage& affichee = rendus_->image();
    if (!affichee.isNull() && rendus_->revisions().affichee >= recadrage_->page().serieEntreeRecadrage) {
        const Geometrie& g = session_.params().geometry;
        const double l = std::clamp(g.cropLeft, 0.0, 1.0), t = std::clamp(g.cropTop, 0.0, 1.0);
        const double r = std::clamp(g.cropRight, l, 1.0), b = std::clamp(g.cropBottom, t, 1.0);
        if ((l > 0.0 || t > 0.0 || r < 1.0 || b < 1.0) && l < r && t < b) {
            const int W = affichee.width(), H = affichee.height();
            const QRect cadre = QRect(int(std::lround(l * W)), int(std::lround(t * H)),
                                      std::max(int(std::lround((r - l) * W)), 1),
                                      std::max(int(std::lround((b - t) * H)), 1))
                                    .intersected(affichee.rect());
            if (cadre.isValid() && cadre != affichee.rect()) {
                affichee = affichee.copy(cadre);
                rendus_->apercuRapide() = QImage();
                emit displayImageChanged(affichee);
                if (disposition_->histogramme != nullptr) disposition_->histogramme->setImage(affichee);
            }
        }
    }
    selectToolUi(QStringLiteral("edit"));
    scheduleRender();
    recadrage_->page().serieBasculeRecadrage = rendus_->revisions().demandee;
    announceCursorTool();
    update();
}

void DevelopView::rotateCrop(int quarts) {
    if (!recadrage_->actif()) enterCropMode();
    if (!recadrage_->actif()) return;
    tournerGeometrieQuartDeTour(&recadrage_->brouillon(), quarts);
    ControlesRecadrage& pg = recadrage_->page();
    // A format ratio follows the frame's orientation by itself.
    if (pg.rapportVerrouille && pg.rapportFige > 0.0 && quarts % 2 != 0) pg.rapportFige = 1.0 / pg.rapportFige;
    recadrage_->majEtatVerrouRapport();
    recadrage_->majRatioActuelLabel();
    recadrage_->majLibellesFormat();
    recadrage_->limiterCadreSiDemande();
    syncCropControlsFromDraft();
    recadrage_->validerGesteGeometrie(quarts < 0 ? tr("Pivoter à gauche") : tr("Pivoter à droite"));
    scheduleRender();
    scheduleDragPreview();
    update();
}

void DevelopView::flipCropAxis(bool vertical) {
    if (!recadrage_->actif()) enterCropMode();
    if (!recadrage_->actif()) return;
    retournerGeometrie(&recadrage_->brouillon(), vertical);
    syncCropControlsFromDraft();
    recadrage_->validerGesteGeometrie(vertical ? tr("Retourner verticalement") : tr("Retourner horizontalement"));
    scheduleRender();
    scheduleDragPreview();
    update();
}

QRect DevelopView::imageTargetRect(const QSize& taille) const {
    QRect zone = zoneLibre();
    zone.setWidth(std::max(zone.width(), 1));
    zone.setHeight(std::max(zone.height(), 1));
    const QSize s = taille.scaled(zone.size(), Qt::KeepAspectRatio);
    return {zone.left() + (zone.width() - s.width()) / 2, zone.top() + (zone.height() - s.height()) / 2, s.width(),
            s.height()};
}

bool DevelopView::pointEcranVersSource(const QPointF& p, double* sx, double* sy) const {
    const QRect cible = imageTargetRect(recadrage_->tailleRepereRecadrage());
    if (cible.isEmpty()) return false;
    const double u = (p.x() - cible.left()) / cible.width();
    const double v = (p.y() - cible.top()) / cible.height();
    const QSizeF t = recadrage_->tailleOrienteeCadre();
    return engine::ops::pointSourceDepuisSortie(recadrage_->brouillon(), t.width(), t.height(), u, v, sx, sy);
}

bool DevelopView::pointSourceVersEcran(double sx, double sy, QPointF* sortie) const {
    const QRect cible = imageTargetRect(recadrage_->tailleRepereRecadrage());
    if (cible.isEmpty()) return false;
    const QSizeF t = recadrage_->tailleOrienteeCadre();
    double u = 0.0, v = 0.0;
    if (!engine::ops::pointSortieDepuisSource(recadrage_->brouillon(), t.width(), t.height(), sx, sy, &u, &v))
        return false;
    if (sortie != nullptr) *sortie = QPointF(u * cible.width() + cible.left(), v * cible.height() + cible.top());
    return true;
}

}  // namespace vantorel
