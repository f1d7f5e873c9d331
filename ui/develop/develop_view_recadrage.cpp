// Crop mode and its frame: entering and leaving (with the cropped display at
// once), quarter turns and mirrors of the draft, the ratio lock and its
// labels, the frame limit, and the mappings between the canvas, the output
// frame and the source that the canvas and the guides use.

#include "ui/develop/develop_view.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/etat_geometrie.h"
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
#include "ui/develop/tools/outil_correcteur.h"
#include "ui/develop/tools/outil_masques.h"
#include "ui/develop/tools/outil_pipettes.h"
#include "ui/develop/tools/outil_recadrage.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

using Geometrie = engine::DevelopParams::Geometry;

// The "Aspect" combo's formats: ratio (width over height) and the texts in
// landscape and portrait; index 0 is "Libre".
struct Format {
    double rapport;
    const char* paysage;
    const char* portrait;
};
constexpr Format kFormats[5] = {
    {0.0, "", ""}, {1.5, "3:2", "2:3"}, {4.0 / 3.0, "4:3", "3:4"}, {16.0 / 9.0, "16:9", "9:16"}, {1.0, "1:1", "1:1"},
};

}  // namespace

void DevelopView::lierOutilRecadrage() {
    geometrie_ = std::make_unique<EtatGeometrie>();
    connecterAnalysesGeometrie();
    OutilRecadrage::Liens liens;
    liens.versSource = [this](const QPointF& p, double* sx, double* sy) { return pointEcranVersSource(p, sx, sy); };
    liens.tailleOrientee = [this] { return tailleOrienteeCadre(); };
    liens.sortir = [this](bool valider) { leaveCropMode(valider); };
    liens.guideSous = [this](const QPointF& p, int* extremite) { return guideSousPointeur(p, extremite); };
    liens.ajouterGuide = [this](const QPointF& a, const QPointF& b) { ajouterGuideUpright(a, b); };
    liens.recalculerGuide = [this](bool valider) { recalculerUprightGuide(valider); };
    liens.cadre = [this] { return cadreRecadrage(); };
    liens.repere = [this] { return QSizeF(tailleRepereRecadrage()); };
    liens.rapport = [this] { return lockedCropRatio(); };
    liens.superpositionSuivante = [this] { cycleCropOverlay(); };
    liens.formatSuivant = [this] { cyclerFormatRecadrage(); };
    liens.reinitialiser = [this] { reinitialiserGeometrie(); };
    liens.segmentRegle = [this](const QPointF& a, const QPointF& b) { applyRulerSegment(a, b); };
    recadrage_->poserLiens(std::move(liens));
    connect(recadrage_, &OutilRecadrage::pivotDemande, this, &DevelopView::rotateCrop);
    connect(recadrage_, &OutilRecadrage::miroirDemande, this, &DevelopView::flipCropAxis);
    connect(recadrage_, &OutilRecadrage::cadreLimite, this, &DevelopView::majRatioActuelLabel);
    connect(recadrage_, &OutilRecadrage::cadreDeplace, this, &DevelopView::majRatioActuelLabel);
}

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
    majLibellesFormat();
    syncCropControlsFromDraft();
    pages_->serieEntreeRecadrage = pages_->serieBasculeRecadrage = rendus_->revisions().demandee;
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
        validerGesteGeometrie(tr("Recadrage"));
    } else {
        recadrage_->arreterRedressementEnAttente();
    }
    recadrage_->quitter(false);
    recadrage_->terminerOutils();
    if (auto* b = findChild<QAbstractButton*>(QStringLiteral("cropRedresserBtn")); b != nullptr) b->setChecked(false);
    pages_->guideSaisi = -1;

    // The displayed render is the uncropped crop-mode image: crop it now
    // rather than wait for the next render.
    QImage& affichee = rendus_->image();
    if (!affichee.isNull() && rendus_->revisions().affichee >= pages_->serieEntreeRecadrage) {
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
    pages_->serieBasculeRecadrage = rendus_->revisions().demandee;
    announceCursorTool();
    update();
}

void DevelopView::rotateCrop(int quarts) {
    if (!recadrage_->actif()) enterCropMode();
    if (!recadrage_->actif()) return;
    tournerGeometrieQuartDeTour(&recadrage_->brouillon(), quarts);
    PagesOutils& pg = *pages_;
    // A format ratio follows the frame's orientation by itself.
    if (pg.rapportVerrouille && pg.rapportFige > 0.0 && quarts % 2 != 0) pg.rapportFige = 1.0 / pg.rapportFige;
    majEtatVerrouRapport();
    majRatioActuelLabel();
    majLibellesFormat();
    limiterCadreSiDemande();
    syncCropControlsFromDraft();
    validerGesteGeometrie(quarts < 0 ? tr("Pivoter à gauche") : tr("Pivoter à droite"));
    scheduleRender();
    scheduleDragPreview();
    update();
}

void DevelopView::flipCropAxis(bool vertical) {
    if (!recadrage_->actif()) enterCropMode();
    if (!recadrage_->actif()) return;
    retournerGeometrie(&recadrage_->brouillon(), vertical);
    syncCropControlsFromDraft();
    validerGesteGeometrie(vertical ? tr("Retourner verticalement") : tr("Retourner horizontalement"));
    scheduleRender();
    scheduleDragPreview();
    update();
}

void DevelopView::limiterCadreSiDemande() { recadrage_->limiterCadreSiDemande(); }

double DevelopView::lockedCropRatio() const {
    const PagesOutils& pg = *pages_;
    if (pg.choixRapport >= 1 && pg.choixRapport <= 4) {
        const double r = kFormats[pg.choixRapport].rapport;
        return cadrePortrait() ? 1.0 / r : r;
    }
    return pg.rapportVerrouille && pg.rapportFige > 0.0 ? pg.rapportFige : 0.0;
}

void DevelopView::majEtatVerrouRapport() {
    PagesOutils& pg = *pages_;
    if (pg.boutonVerrou == nullptr) return;
    {
        const QSignalBlocker bloque(pg.boutonVerrou);
        pg.boutonVerrou->setChecked(pg.rapportVerrouille);
    }
    if (pg.rapportVerrouille) {
        const double r = lockedCropRatio();
        pg.boutonVerrou->setToolTip(r > 0.0 ? tr("Rapport figé%1: %2. Cliquez pour le libérer.")
                                                  .arg(theme::kNbsp, pg.boutonVerrou->locale().toString(r, 'f', 2))
                                            : tr("Rapport figé. Cliquez pour le libérer."));
        majRatioActuelLabel();
    } else {
        pg.boutonVerrou->setToolTip(tr("Fige les proportions du cadre quand vous tirez les poignées."));
    }
}

void DevelopView::majRatioActuelLabel() {
    PagesOutils& pg = *pages_;
    if (pg.infoRapport == nullptr) return;
    const QLocale locale = pg.infoRapport->locale();
    const QSize repere = tailleRepereRecadrage();
    const Geometrie& g = recadrage_->brouillon();
    const double bas = (g.cropBottom - g.cropTop) * repere.height();
    const double actuel = bas > 0.0 ? (g.cropRight - g.cropLeft) * repere.width() / bas : 0.0;
    const QString premiere =
        actuel > 0.0 ? tr("Rapport actuel%1: %2%1: 1").arg(theme::kNbsp, locale.toString(actuel, 'f', 2)) : QString();
    if (!pg.rapportVerrouille) {
        pg.infoRapport->setText(premiere);
        return;
    }
    const double fige = lockedCropRatio();
    const QString seconde =
        fige > 0.0 ? tr("rapport figé%1: %2").arg(theme::kNbsp, locale.toString(fige, 'f', 2)) : tr("rapport figé");
    pg.infoRapport->setText(premiere.isEmpty() ? seconde : premiere + QStringLiteral(" · ") + seconde);
}

void DevelopView::majLibellesFormat() {
    QComboBox* combo = pages_->comboRapport;
    if (combo == nullptr) return;
    const bool portrait = cadrePortrait();
    for (int i = 1; i <= 3 && i < combo->count(); ++i) {
        const QString texte = QLatin1String(portrait ? kFormats[i].portrait : kFormats[i].paysage);
        if (combo->itemText(i) != texte) combo->setItemText(i, texte);
    }
}

QSizeF DevelopView::tailleOrienteeCadre() const {
    QSizeF s(3, 2);
    const bool impair = (recadrage_->brouillon().quarterTurns & 1) != 0;
    // The record's size stands in until the base image is decoded.
    if (session_.photo() && session_.photo()->width > 0 && session_.photo()->height > 0) {
        s = QSizeF(session_.photo()->width, session_.photo()->height);
        if (impair) s.transpose();
    }
    if (!rendus_->image().isNull()) s = rendus_->image().size();
    if (const auto& base = rendus_->base(); base && base->width > 0 && base->height > 0) {
        s = QSizeF(base->width, base->height);
        if (impair) s.transpose();
    }
    return s;
}

QSize DevelopView::tailleRepereRecadrage() const {
    const QSizeF t = tailleOrienteeCadre();
    const QSize affichee = rendus_->image().isNull() ? QSize() : rendus_->image().size();
    if (!(t.width() > 0.0) || !(t.height() > 0.0)) return affichee.isValid() ? affichee : QSize(3, 2);
    if (affichee.isValid() && !affichee.isEmpty()) {
        const double dw = affichee.width(), dh = affichee.height();
        if (std::abs(t.width() / t.height() - dw / dh) <= (dw / dh) * 1.5 / std::min(dw, dh)) return affichee;
    }
    return {std::max(int(std::lround(t.width())), 1), std::max(int(std::lround(t.height())), 1)};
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
    const QRect cible = imageTargetRect(tailleRepereRecadrage());
    if (cible.isEmpty()) return false;
    const double u = (p.x() - cible.left()) / cible.width();
    const double v = (p.y() - cible.top()) / cible.height();
    const QSizeF t = tailleOrienteeCadre();
    return engine::ops::pointSourceDepuisSortie(recadrage_->brouillon(), t.width(), t.height(), u, v, sx, sy);
}

bool DevelopView::pointSourceVersEcran(double sx, double sy, QPointF* sortie) const {
    const QRect cible = imageTargetRect(tailleRepereRecadrage());
    if (cible.isEmpty()) return false;
    const QSizeF t = tailleOrienteeCadre();
    double u = 0.0, v = 0.0;
    if (!engine::ops::pointSortieDepuisSource(recadrage_->brouillon(), t.width(), t.height(), sx, sy, &u, &v))
        return false;
    if (sortie != nullptr) *sortie = QPointF(u * cible.width() + cible.left(), v * cible.height() + cible.top());
    return true;
}

}  // namespace vantorel
