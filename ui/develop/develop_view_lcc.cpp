// Flat field from a reference frame, revealed defects turned into heal spots,
// and the film base of a negative.

#include "ui/develop/develop_view.h"
#include "ui/develop/etat_lcc.h"

#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/ops/geometry/geometry.h"
#include "engine/ops/retouch/heal.h"
#include "metadata/formulation_comptes.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/carte_defauts.h"
#include "ui/develop/tools/pipettes/echantillonnage.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"
#include "ui/presets/film_sim_panel.h"

namespace vantorel {

namespace {

constexpr int kDefautsRetenus = 40;

// A heal spot at (x, y) of the base with the given radius, its source picked
// on the base when there is one.
engine::HealSpot retouche(const ImageBuffer* base, double x, double y, double rayon) {
    engine::HealSpot s;
    s.mode = 1;
    s.cx = x;
    s.cy = y;
    s.radius = std::clamp(rayon, 0.001, 0.25);
    s.feather = 0.5;
    s.opacity = 100;
    s.seed = 0;
    s.render = 2;
    s.dx = 2.5 * s.radius;
    s.dy = 0;
    if (base != nullptr) engine::ops::autoPickHealSource(*base, s, 0, &s.dx, &s.dy);
    return s;
}

DevelopView::LccFitResult ajusterCadre(const std::shared_ptr<ImageBuffer>& base, const QString& nom) {
    DevelopView::LccFitResult r;
    r.nomFichier = nom;
    const engine::ImageF32 image = versImageF32(*base);
    std::string erreur;
    if (!engine::ops::lccFit(image, &r.correction, &erreur)) {
        r.erreur = QString::fromStdString(erreur);
        return r;
    }
    r.poussieres = engine::ops::lccDetectDust(image, r.correction, 16, 0.04);
    r.ok = true;
    return r;
}

}  // namespace

EtatLcc& DevelopView::etatLcc() const {
    if (!etatLcc_) {
        auto* vue = const_cast<DevelopView*>(this);
        etatLcc_ = new EtatLcc(vue);
        connect(&etatLcc_->surveillant, &QFutureWatcherBase::finished, vue,
                [vue] { vue->recevoirAjustementLcc(vue->etatLcc_->surveillant.result()); });
    }
    return *etatLcc_;
}

void DevelopView::poserEtiquetteLcc(const QString& texte, bool ajouter) {
    QLabel* etiquette = etatLcc().etat;
    if (etiquette == nullptr) return;
    etiquette->setText(ajouter ? etiquette->text() + texte : texte);
}

void DevelopView::openLccDialog() {
    QDialog* dialogue = etatLcc().dialogue;
    if (dialogue == nullptr) return;
    dialogue->show();
    dialogue->raise();
    dialogue->activateWindow();
}

void DevelopView::fitLccFromCurrent() {
    EtatLcc& e = etatLcc();
    if (e.ajustementEnCours) return;
    if (!session_.photo()) {
        poserEtiquetteLcc(tr("Aucune photo ouverte."), false);
        return;
    }
    const std::shared_ptr<ImageBuffer> base = rendus_->base();
    if (!base || base->width < 1 || base->height < 1 || base->channels < 1) {
        poserEtiquetteLcc(tr("Image pas encore décodée\u00a0: attendez la fin du chargement puis recommencez."), false);
        return;
    }
    poserEtiquetteLcc(tr("Ajustement du cadre de référence en cours…"), false);
    e.ajustementEnCours = true;
    if (e.memoriser != nullptr) {
        e.memoriser->setEnabled(false);
        e.memoriser->setText(tr("Ajustement…"));
    }
    const QString nom = QFileInfo(QString::fromStdString(session_.photo()->file_path.str())).fileName();
    e.surveillant.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [base, nom] { return ajusterCadre(base, nom); }));
}

void DevelopView::recevoirAjustementLcc(const LccFitResult& r) {
    EtatLcc& e = etatLcc();
    e.ajustementEnCours = false;
    if (e.memoriser != nullptr) {
        e.memoriser->setEnabled(true);
        e.memoriser->setText(tr("Mémoriser"));
    }
    if (r.ok) {
        engine::LccCorrection cadre = r.correction;
        cadre.refName = r.nomFichier.toStdString();
        e.cadre = std::move(cadre);
        e.poussieresCadre = r.poussieres;
        updateLccInfo();
        rendus_->messageRendu() = tr("Cadre LCC mémorisé (%1)").arg(r.nomFichier);
    } else {
        rendus_->messageRendu() = tr("Cadre LCC refusé\u00a0: %1").arg(r.erreur);
        poserEtiquetteLcc(tr("Cadre refusé\u00a0: %1").arg(r.erreur), false);
    }
    update();
}

void DevelopView::applyStoredLcc() {
    if (!session_.photo()) return;
    EtatLcc& e = etatLcc();
    if (!e.cadre) {
        poserEtiquetteLcc(tr("Rien à appliquer\u00a0: mémorisez d'abord un cadre de référence (ouvrez la photo de la "
                             "plaque diffusante, puis «\u00a0Mémoriser\u00a0»)."),
                          false);
        return;
    }
    engine::LccCorrection& lcc = session_.params().lcc;
    lcc.coefR = e.cadre->coefR;
    lcc.coefG = e.cadre->coefG;
    lcc.coefB = e.cadre->coefB;
    lcc.refName = e.cadre->refName;
    lcc.enabled = true;
    syncSlidersFromParams();
    scheduleRender();
    onParamsCommitted(tr("LCC"));
    updateLccInfo();
    poserEtiquetteLcc(tr(" Correction appliquée à cette photo."), true);
}

void DevelopView::clearLcc() {
    if (!session_.photo()) return;
    engine::LccCorrection& lcc = session_.params().lcc;
    if (lcc == engine::LccCorrection()) {
        poserEtiquetteLcc(tr("Aucune correction LCC sur cette photo\u00a0: rien à retirer."), false);
        return;
    }
    lcc = engine::LccCorrection();
    syncSlidersFromParams();
    scheduleRender();
    onParamsCommitted(tr("LCC"));
    updateLccInfo();
    poserEtiquetteLcc(tr(" Correction retirée de cette photo."), true);
}

void DevelopView::ajouterRetouches(const std::vector<engine::HealSpot>& spots, const QString& label) {
    std::vector<engine::HealSpot>& heals = session_.params().heals;
    const int premier = int(heals.size());
    heals.insert(heals.end(), spots.begin(), spots.end());
    correcteur_->selectionner(premier);
    correcteur_->reloadHealList();
    correcteur_->syncHealControls();
    if (!synchronisationControles_) {
        collectParamsFromSliders();
        session_.paramsApercu().reset();
        if (panneau_ != nullptr && panneau_->film.films != nullptr) panneau_->film.films->differerVignettes(1500);
        scheduleRender();
        scheduleDragPreview();
    }
    onParamsCommitted(label);
}

void DevelopView::proposeLccDust() {
    if (!session_.photo()) return;
    const EtatLcc& e = etatLcc();
    if (!e.cadre) {
        poserEtiquetteLcc(tr("Aucun cadre mémorisé\u00a0: les poussières se détectent sur le cadre de référence, "
                             "mémorisez-le d'abord."),
                          false);
        return;
    }
    if (e.poussieresCadre.empty()) {
        poserEtiquetteLcc(tr("Aucune poussière détectée sur ce cadre de référence\u00a0: rien à proposer au correcteur."),
                          false);
        return;
    }
    const std::shared_ptr<ImageBuffer> base = rendus_->base();
    std::vector<engine::HealSpot> spots;
    for (const engine::ops::PoussiereLcc& p : e.poussieresCadre) spots.push_back(retouche(base.get(), p.x, p.y, p.rayon));
    ajouterRetouches(spots, tr("Poussières (LCC)"));
    const int n = int(spots.size());
    rendus_->messageRendu() = tr("%1 %2 au correcteur").arg(compteEtNom(n, tr("poussière")), accorderAdjectif(n, tr("proposée")));
    poserEtiquetteLcc(tr("%1 %2 au correcteur\u00a0: ouvrez l'outil Correcteur pour les ajuster.")
                          .arg(compteEtNom(n, tr("poussière")), accorderAdjectif(n, tr("ajoutée"))),
                      false);
    update();
}

bool DevelopView::spotDepuisComposante(const ComposanteDefaut& c, const QSize& carte, const QRectF& zone,
                                       engine::HealSpot* spot) const {
    if (c.sommeR <= 0 || carte.width() < 1 || carte.height() < 1) return false;
    const std::shared_ptr<ImageBuffer>& base = rendus_->base();
    const int wb = base ? base->width : carte.width();
    const int hb = base ? base->height : carte.height();
    const engine::DevelopParams::Geometry geometrie = effectiveRenderParams().geometry;
    // A map pixel (its centre) to the base, normalised.
    auto versBase = [&](double px, double py, double* x, double* y) {
        const double u = zone.x() + (px + 0.5) / carte.width() * zone.width();
        const double v = zone.y() + (py + 0.5) / carte.height() * zone.height();
        *x = *y = std::numeric_limits<double>::quiet_NaN();
        return engine::ops::pointTrameDepuisRendu(geometrie, wb, hb, u, v, x, y);
    };
    const double mx = c.sommeXR / c.sommeR;
    const double my = c.sommeYR / c.sommeR;
    double x = 0, y = 0;
    if (!versBase(mx, my, &x, &y)) return false;
    // The radius through the same mapping: the base distance to a map point
    // one radius away.
    const double rayonCarte = 1.6 * std::sqrt(double(c.pixels) / M_PI);
    double x2 = 0, y2 = 0;
    engine::ops::pointTrameDepuisRendu(geometrie, wb, hb, zone.x() + (mx + rayonCarte + 0.5) / carte.width() * zone.width(),
                                       zone.y() + (my + 0.5) / carte.height() * zone.height(), &x2, &y2);
    double rayon = rayonCarte / carte.width() * zone.width();
    if (std::isfinite(x2) && std::isfinite(y2)) rayon = std::hypot((x2 - x) * wb, (y2 - y) * hb) / wb;
    *spot = retouche(base.get(), x, y, rayon);
    return true;
}

void DevelopView::proposeRevealedDefects() {
    if (!session_.photo()) return;
    const QImage& carte = toile_.masqueDefauts();
    if (!calques_->defautsActifs() || carte.isNull()) {
        rendus_->messageRendu() =
            tr("Cochez d'abord «\u00a0" "Afficher les défauts\u00a0»\u00a0: le bouton retouche ce que la révélation montre.");
        update();
        return;
    }
    if (carte.width() <= 3 || carte.height() <= 3) return;
    const std::vector<ComposanteDefaut> composantes = composantesDefauts(carte);
    if (composantes.empty()) {
        rendus_->messageRendu() = tr("Aucun défaut révélé au seuil courant\u00a0: rien à retoucher.");
        update();
        return;
    }
    // The map is computed from the whole displayed picture.
    const QRectF zone(0, 0, 1, 1);
    std::vector<engine::HealSpot> spots;
    for (size_t i = 0; i < composantes.size() && i < size_t(kDefautsRetenus); ++i) {
        engine::HealSpot s;
        if (spotDepuisComposante(composantes[i], carte.size(), zone, &s)) spots.push_back(s);
    }
    if (spots.empty()) {
        rendus_->messageRendu() = tr("Aucun défaut révélé au seuil courant\u00a0: rien à retoucher.");
        update();
        return;
    }
    ajouterRetouches(spots, tr("Défauts révélés"));
    const int n = int(spots.size());
    QString texte = tr("%1 %2 au correcteur").arg(compteEtNom(n, tr("défaut")), accorderAdjectif(n, tr("ajouté")));
    if (composantes.size() > size_t(kDefautsRetenus))
        texte += tr(" (les %1 plus marqués sur %2 révélés)").arg(kDefautsRetenus).arg(composantes.size());
    rendus_->messageRendu() = texte;
    update();
}

void DevelopView::pickNegativeBaseAt(const QPointF& p) {
    const std::shared_ptr<ImageBuffer> base = rendus_->base();
    if (!session_.photo() || !base) return;
    double x = 0, y = 0;
    if (!pointBaseSousEcran(p, &x, &y)) return;
    double rgb[3];
    if (!echantillonnerSource(*base, session_.params(), x, y, false, rgb)) return;
    // A black or non-finite base cannot divide the negative.
    for (const double v : rgb)
        if (!std::isfinite(v) || v <= 0.0) return;
    engine::NegativeConversion& n = session_.params().negative;
    n.baseR = rgb[0];
    n.baseG = rgb[1];
    n.baseB = rgb[2];
    if (n.mode == 0) n.mode = 1;
    if (pipettes_->negatif()) toggleNegativePicker();
    syncSlidersFromParams();
    scheduleRender();
    onParamsCommitted(tr("Négatif"));
    update();
}

}  // namespace vantorel
