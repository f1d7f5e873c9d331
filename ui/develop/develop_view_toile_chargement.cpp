// Loading stages of the develop view: what the loading indicator
// (indicateur_chargement.h) and the canvas's loading text show of the stages
// the background jobs publish, the relay of final status texts, render
// refusals, and the texts of model downloads.

#include "ui/develop/develop_view.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/indicateur_chargement.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/develop_view_toile_textes.h"
#include "ui/develop/tools/apercus_ia/outil_apercus_ia.h"

#include "presets/rgb_diagnostics.h"
#include "ui/shell/widgets/barres_progression.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"

#include <QAbstractButton>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace vantorel {

namespace {

// Milliseconds on the monotonic clock: only a difference between two readings has meaning, and a
// change of the system's time doesn't disturb it.
qint64 maintenantMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A no-break space, so that a number and its unit stay on one line.
const QString kNbspChargement = QStringLiteral("\u00a0");

} // namespace

QString DevelopView::libelleEtapeChargement(int etape) {
    return toile::libelleEtape(etape);
}

// Track 0 carries the preview's stages and track 1 the full resolution's. The indicator is
// refreshed right after each publication.
void DevelopView::publierChargement(int piste, int etape) {
    if (!toile_.chargement()) return;
    toile_.chargement()->publier(piste, etape);
    majZoneChargement();
}

void DevelopView::armerMinuteurChargement() {
    if (indicateur_ != nullptr) indicateur_->armerMinuteur();
}

// A running preview stage is enough by itself. The full resolution's counts only when zoomed
// beyond the fit, and there a value outside 0 to 12, such as -1 or 13, counts as running too.
bool DevelopView::chargementEnCours() const {
    if (!session_.photo() || !toile_.chargement()) return false;
    if (toile::etapeEnCours(toile_.chargement()->etapeApercu.load())) return true;
    const int pleine = toile_.chargement()->etapePleineRes.load();
    return zoomeAuDelaAjuste() && (toile::etapeEnCours(pleine) || pleine < 0 || pleine > 12);
}

// Works out the stage text from the published atomics, then brings the indicator, its timer and
// the canvas's text in line with it. It can be called again at any time: the canvas is repainted
// only if its text changes.
void DevelopView::majZoneChargement() {
    QString texte;
    bool nuage = false;
    if (session_.photo() && toile_.chargement()) {
        const int e0 = toile_.chargement()->etapeApercu.load();
        const int e1 = toile_.chargement()->etapePleineRes.load();
        int etape = 0;
        qint64 depuis = 0;
        // The preview's stage goes first; at 0 or 8 it gives way to the full resolution's, if
        // zoomed beyond the fit. With e0 = 8 and e1 = 5, etape is 5 when zoomed so and stays 0
        // otherwise.
        if (e0 != 0 && e0 != 8) {
            etape = e0;
            depuis = toile_.chargement()->changementApercuMs.load();
        } else if (e1 != 0 && e1 != 8 && zoomeAuDelaAjuste()) {
            etape = e1;
            depuis = toile_.chargement()->changementPleineResMs.load();
        }
        texte = toile::texteEtape(etape, toile_.chargement()->tailleTelechargement.load(), maintenantMs() - depuis);
        nuage = etape == toile::EtapeNuage;
    }
    // A refused before render is waited for no longer.
    const bool attenteAvant = session_.photo() && avantApres_->image().isNull() && !zoomActive() &&
                              (avantApres_->actif() || avantApres_->mode() != 0) &&
                              (avantApres_->enCours() || !avantApres_->demande());
    const bool enCours = chargementEnCours();
    // Waiting for the before picture shows the indicator without any stage running, so enCours
    // stays separate: the timer is stopped on enCours alone.
    bool afficher = enCours || attenteAvant;
    const QString modeDemo = indicateur_ != nullptr ? indicateur_->modeDemo() : QString();
    const bool demo = !modeDemo.isEmpty();
    if (demo) {
        afficher = true;
        nuage = modeDemo.startsWith(QStringLiteral("nuage"));
        texte = nuage ? tr("téléchargement depuis le cloud (24,6%1Mo)… 4%1s").arg(kNbspChargement)
                      : tr("décodage… 3%1s").arg(kNbspChargement);
    }

    if (indicateur_ != nullptr && afficher) {
        // A copy: the fallback, the capital and the suffix are for the indicator, while texte goes
        // to the canvas as it is. The fallback also gives montre[0] a character to change when no
        // stage has a text.
        QString montre = texte;
        if (montre.isEmpty())
            montre = attenteAvant ? tr("Avant/après%1: calcul de la référence…").arg(kNbspChargement) : tr("Chargement…");
        montre[0] = montre[0].toUpper();
        if (rendus_->image().isNull() && !rendus_->apercuRapide().isNull() && !zoomActive())
            montre += QStringLiteral("  \u00b7  ") + tr("aperçu en cache");
        const qint64 taille =
            demo ? 24600000 : (toile_.chargement() ? toile_.chargement()->tailleTelechargement.load() : 0);
        indicateur_->montrer(montre, nuage, taille);
    } else if (indicateur_ != nullptr) {
        indicateur_->cacher();
    }
    // After the showing or hiding above, because placing does nothing for a hidden indicator.
    placerIndicateurChargement();
    if (!enCours && indicateur_ != nullptr) indicateur_->arreterMinuteur();

    // The demo's sample text stays in the indicator. The canvas's own text is emptied once, and
    // the test keeps later calls from repainting.
    if (demo) {
        if (!toile_.texteChargement().isEmpty()) {
            toile_.poserTexteChargement(QString());
            update();
        }
    } else if (texte != toile_.texteChargement()) {
        toile_.poserTexteChargement(texte);
        update();
    }
}

void DevelopView::placerIndicateurChargement() {
    if (indicateur_ == nullptr || indicateur_->isHidden()) return;
    indicateur_->placer(disposition_->barreOutils, imageZone());
    ordonnerSurcouches();  // the indicator stays over the canvas and its bars
}

// Called while the canvas paints, so the signal waits for the event loop, with its own copy of the
// text. A text is recorded before it is filtered: one ending in "…" or an empty one is noted but
// not sent, and a final text seen again after an empty one is sent again.
void DevelopView::relayerStatut() {
    if (rendus_->messageRendu() == toile_.dernierStatutRelaye()) return;
    toile_.poserDernierStatutRelaye(rendus_->messageRendu());
    if (rendus_->messageRendu().isEmpty() || rendus_->messageRendu().endsWith(QStringLiteral("…"))) return;
    const QString texte = rendus_->messageRendu();
    QTimer::singleShot(0, this, [this, texte] { emit messageModeAuto(texte); });
}

// Drops the previews, the before picture, the full resolution and the tile, so that none outlives
// the refusal. The message is set before update(), and the paint that follows relays it.
void DevelopView::afficherRefusRendu(const std::string& raison) {
    rendus_->refuser();
    apercusIA_->annulerApercus();

    avantApres_->poserImage(QImage());
    toile_.effacerPleineRes();
    toile_.effacerTuile();
    toile_.invaliderPleineRes();
    avantApres_->poserActif(false);

    rendus_->messageRendu() = tr("Rendu indisponible\u00a0: %1").arg(QString::fromStdString(presets::localiserDiagnosticRgb(raison)));
    emit displayImageChanged(QImage());
    update();
}

QString DevelopView::texteInstallation(const QString& libelle, qint64 recus, qint64 total) {
    return toile::texteInstallation(libelle, recus, total);
}

void DevelopView::poserAvancementInstallation(QProgressBar* barre, qint64 recus, qint64 total) {
    if (!barre) return;
    // Scaled to thousandths in 64 bits, so byte counts never have to fit the bar's int: 300 of
    // 1200 gives 250. The range is set first because a bar ignores a value outside its range.
    // Without a known total, the range 0 to 0 makes it a busy bar.
    if (total > 0) {
        barre->setRange(0, 1000);
        barre->setValue(int(std::clamp<qint64>(recus * 1000 / total, 0, 1000)));
    } else {
        barre->setRange(0, 0);
    }
    barre->setAccessibleName(texteInstallation(QString(), recus, total));
}

void DevelopView::peindreRondCalculBouton(QAbstractButton* bouton) { indicateur_->peindreRondCalcul(bouton); }

bool DevelopView::minuteurChargementActifPourTest() const { return indicateur_->minuteurActif(); }

void DevelopView::intervalleMinuteurChargementPourTest(int ms) { indicateur_->poserIntervalleMinuteur(ms); }

void DevelopView::demanderArretChargement() {
    if (!toile_.chargement()) return;
    // Only a request: the stage doesn't change here. publierEtapeBase() reads the flag when the
    // load ends without a base, and then publishes a stopped download rather than a failed
    // decoding.
    toile_.chargement()->arretDemande.store(true);
    indicateur_->marquerArretDemande();
}

void DevelopView::publierEtapeBase() {
    if (session_.photo() && toile_.chargement()) {
        // Only a load that has not reached its first render speaks for the
        // photo: a late completion must not mark a later load as failed.
        const int e0 = toile_.chargement()->etapeApercu.load();
        if (!rendus_->base() && e0 >= toile::EtapeOuverture && e0 <= toile::EtapeDecodage) {
            toile_.chargement()->publier(0, toile_.chargement()->arretDemande.load() ? toile::EtapeTelechargementArrete
                                                                             : toile::EtapeDecodageImpossible);
            majZoneChargement();
            rendus_->messageRendu().clear();
        }
    }
    majZoneChargement();
}

// Acts only on a master that belongs to the current photo. Without an image, track 1 is marked as
// failed; with one, the stage is cleared if the view is fitted and left as published if it is
// zoomed.
void DevelopView::publierEtapeMaster() {
    if (session_.photo() && toile_.chargement() && rendus_->maitreDeLaPhoto()) {
        if (!rendus_->maitre().image) {
            toile_.chargement()->publier(1, toile::EtapePleinImpossible);
            majZoneChargement();
            rendus_->messageRendu().clear();
        } else if (!zoomActive()) {
            toile_.chargement()->publier(1, toile::EtapeAucune);
            majZoneChargement();
        }
    }
    majZoneChargement();
}

} // namespace vantorel
