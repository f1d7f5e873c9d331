/*
 * Turns the loading stages of the photo into the text and indicator shown over the canvas. Stages
 * are published on two tracks, 0 for the preview and 1 for full resolution, and majZone then reads
 * them back with the zoom and before/after state to decide what to show. Completed renders enter
 * through publierEtapeBase and publierEtapeMaster, which record failures. Once installerIndicateur
 * has run, the indicator's tick calls majZone again, so the displayed time advances between
 * stages.
 */
#include "ui/develop/chargement_toile.h"

#include "ui/develop/develop_canvas.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/indicateur_chargement.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/toile_textes.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"
#include "ui/develop/zoom_toile.h"

#include <QCoreApplication>
#include <QWidget>

#include <chrono>

namespace vantorel {

namespace {

// Steady clock, so a change of the system time cannot disturb elapsed times. The value means
// something only as a difference.
qint64 maintenantMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// No-break space, keeping a number and its unit on one line.
const QString kNbspChargement = QStringLiteral("\u00a0");

} // namespace

void ChargementToile::publier(int piste, int etape) {
    if (!toile_.chargement()) return;
    toile_.chargement()->publier(piste, etape);
    majZone();
}

// The preview counts at any zoom, full resolution only when zoomed beyond the fit, since otherwise
// nobody waits for it. Full resolution values below 0 or above 12 also count as running.
bool ChargementToile::enCours() const {
    if (!session_.photo() || !toile_.chargement()) return false;
    if (toile::etapeEnCours(toile_.chargement()->etapeApercu.load())) return true;
    const int pleine = toile_.chargement()->etapePleineRes.load();
    return zoom_.zoomeAuDelaAjuste() && (toile::etapeEnCours(pleine) || pleine < 0 || pleine > 12);
}

void ChargementToile::majZone() {
    QString texte;
    bool nuage = false;
    if (session_.photo() && toile_.chargement()) {
        const int e0 = toile_.chargement()->etapeApercu.load();
        const int e1 = toile_.chargement()->etapePleineRes.load();
        int etape = 0;
        qint64 depuis = 0;
        // The preview stage takes precedence; full resolution is reported only when the preview is
        // at 0 or 8 and the view is zoomed beyond the fit. Each stage brings the time of its own
        // last change.
        if (e0 != 0 && e0 != 8) {
            etape = e0;
            depuis = toile_.chargement()->changementApercuMs.load();
        } else if (e1 != 0 && e1 != 8 && zoom_.zoomeAuDelaAjuste()) {
            etape = e1;
            depuis = toile_.chargement()->changementPleineResMs.load();
        }
        texte = toile::texteEtape(etape, toile_.chargement()->tailleTelechargement.load(), maintenantMs() - depuis);
        nuage = etape == toile::EtapeNuage;
    }
    // A refused before render is waited for no longer.
    const bool attenteAvant = session_.photo() && avantApres_ != nullptr && avantApres_->image().isNull() &&
                              !zoom_.zoomActive() && (avantApres_->actif() || avantApres_->mode() != 0) &&
                              (avantApres_->enCours() || !avantApres_->demande());
    const bool enCoursMaintenant = enCours();
    bool afficher = enCoursMaintenant || attenteAvant;
    const QString modeDemo = indicateur_ != nullptr ? indicateur_->modeDemo() : QString();
    const bool demo = !modeDemo.isEmpty();
    if (demo) {
        afficher = true;
        nuage = modeDemo.startsWith(QStringLiteral("nuage"));
        texte = nuage ? QCoreApplication::translate("vantorel::DevelopView", "téléchargement depuis le cloud (24,6%1Mo)… 4%1s")
                            .arg(kNbspChargement)
                      : QCoreApplication::translate("vantorel::DevelopView", "décodage… 3%1s").arg(kNbspChargement);
    }

    if (indicateur_ != nullptr && afficher) {
        QString montre = texte;
        if (montre.isEmpty())
            montre = attenteAvant
                         ? QCoreApplication::translate("vantorel::DevelopView", "Avant/après%1: calcul de la référence…")
                               .arg(kNbspChargement)
                         : QCoreApplication::translate("vantorel::DevelopView", "Chargement…");
        // The fallback above guarantees a first character to capitalize.
        montre[0] = montre[0].toUpper();
        if (rendus_.image().isNull() && !rendus_.apercuRapide().isNull() && !zoom_.zoomActive())
            montre += QStringLiteral("  \u00b7  ") + QCoreApplication::translate("vantorel::DevelopView", "aperçu en cache");
        const qint64 taille =
            demo ? 24600000 : (toile_.chargement() ? toile_.chargement()->tailleTelechargement.load() : 0);
        indicateur_->montrer(montre, nuage, taille);
    } else if (indicateur_ != nullptr) {
        indicateur_->cacher();
    }
    // After showing or hiding, because a hidden indicator is not placed.
    placerIndicateur();
    // Tested on the loading alone: waiting for the before image keeps the indicator visible but
    // does not need its timer.
    if (!enCoursMaintenant && indicateur_ != nullptr) indicateur_->arreterMinuteur();

    const QString canevas = demo ? QString() : texte;
    // majZone runs on every tick, so the view is repainted only when the canvas text really
    // changes. That text excludes the fallbacks and the demo.
    if (canevas != toile_.texteChargement()) {
        toile_.poserTexteChargement(canevas);
        vue_->update();
    }
}

void ChargementToile::placerIndicateur() {
    if (indicateur_ == nullptr || indicateur_->isHidden()) return;
    indicateur_->placer(dispo_.barreOutils, zoom_.imageZone());
    if (ordonnerSurcouches_) ordonnerSurcouches_();  // the indicator stays over the canvas and its bars
}

void ChargementToile::publierEtapeBase() {
    if (session_.photo() && toile_.chargement()) {
        // Only a load that has not reached its first render speaks for the
        // photo: a late completion must not mark a later load as failed.
        const int e0 = toile_.chargement()->etapeApercu.load();
        if (!rendus_.base() && e0 >= toile::EtapeOuverture && e0 <= toile::EtapeDecodage) {
            // Without a base render, a requested stop is reported as such and anything else as a
            // decoding failure.
            toile_.chargement()->publier(0, toile_.chargement()->arretDemande.load() ? toile::EtapeTelechargementArrete
                                                                                     : toile::EtapeDecodageImpossible);
            majZone();
            rendus_.messageRendu().clear();
        }
    }
    majZone();
}

// Ignores a master that does not belong to the current photo. A missing image is published as a
// failure; a present one resets the track, except while zoomed, when the stage is left alone.
void ChargementToile::publierEtapeMaster() {
    if (session_.photo() && toile_.chargement() && rendus_.maitreDeLaPhoto()) {
        if (!rendus_.maitre().image) {
            toile_.chargement()->publier(1, toile::EtapePleinImpossible);
            majZone();
            rendus_.messageRendu().clear();
        } else if (!zoom_.zoomActive()) {
            toile_.chargement()->publier(1, toile::EtapeAucune);
            majZone();
        }
    }
    majZone();
}

// Builds the indicator on vue_ and wires its signals. The handlers capture this, so the object
// must live as long as the indicator can emit; vue_ as context ends the connections with the view.
void ChargementToile::installerIndicateur(const OutilAvantApres* avantApres, std::function<void()> ordonnerSurcouches) {
    auto* indicateur = new IndicateurChargement(vue_);
    poserOutils(indicateur, avantApres, std::move(ordonnerSurcouches));
    QObject::connect(indicateur, &IndicateurChargement::tic, vue_, [this] { majZone(); });
    QObject::connect(indicateur, &IndicateurChargement::arretDemande, vue_, [this, indicateur] {
        // Marked only if the canvas accepted the stop, so a refused request leaves the indicator
        // unchanged.
        if (toile_.demanderArretChargement()) indicateur->marquerArretDemande();
    });
}

}  // namespace vantorel
