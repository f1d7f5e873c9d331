/*
 * Groups the clipping display, the focus display and the EDR switch behind one tool. Clipping and
 * focus calls are forwarded to calques_, with the image now on screen where a computation needs
 * it; EDR calls go to edr_. A toggle asked for by edr_ comes back through basculerEdr, which
 * updates the state and then requests renders. relier supplies the liens_ callbacks this path uses
 * to reach the page.
 */
#include "ui/develop/tools/aides_affichage/outil_aides_affichage.h"

#include <QWidget>

#include "ui/develop/calques_developpement.h"
#include "ui/develop/tools/hote_outils.h"
#include "ui/develop/zoom_toile.h"
#include "ui/develop/controles_edr.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"

namespace vantorel {

OutilAidesAffichage::OutilAidesAffichage(const ContexteOutil& contexte, CalquesDeveloppement& calques,
                                         QObject* parent)
    : OutilDeveloppement(contexte, parent), calques_(calques), edr_(new ControlesEdr(this)) {
    connect(edr_, &ControlesEdr::basculeDemandee, this, &OutilAidesAffichage::basculerEdr);
}

OutilAidesAffichage::~OutilAidesAffichage() = default;

// Without a render scheduler this is a null image, which the calls below then pass on to calques_.
QImage OutilAidesAffichage::imageAffichee() const { return rendus() ? rendus()->image() : QImage(); }

void OutilAidesAffichage::basculerEcretage() {
    calques_.basculerEcretage(imageAffichee());
    // Sends the state read back after the toggle instead of assuming that it flipped.
    emit ecretageChange(calques_.ecretageActif());
}

bool OutilAidesAffichage::ecretageActif() const { return calques_.ecretageActif(); }

void OutilAidesAffichage::lancerEcretage() { calques_.lancerEcretage(imageAffichee()); }

void OutilAidesAffichage::poserFocus(bool actif) { calques_.poserFocus(actif, imageAffichee()); }

bool OutilAidesAffichage::focusActif() const { return calques_.focusActif(); }

void OutilAidesAffichage::lancerFocus() { calques_.lancerFocus(imageAffichee()); }

void OutilAidesAffichage::poserCarteNettete(calques::CarteNettete carte) { calques_.poserCarteNettete(carte); }

void OutilAidesAffichage::poserCoteGeste(ecretage::Cote cote) { calques_.poserCoteGeste(cote); }

const QImage& OutilAidesAffichage::masqueGeste() { return calques_.masqueGeste(imageAffichee()); }

// The switch alone is not enough: with renderVersion 1 this stays false even when edr_ is active.
bool OutilAidesAffichage::edrActif() const { return edr_->actif() && session().params().renderVersion > 1; }

void OutilAidesAffichage::poserControles(QCheckBox* caseEdr, QLabel* note) { edr_->poserControles(caseEdr, note); }

void OutilAidesAffichage::mettreAJourEdr() { edr_->mettreAJour(); }

void OutilAidesAffichage::activerAffichageNatif() {
    edr_->activerAffichageNatif(liens_.fenetre ? liens_.fenetre() : nullptr);
}

void OutilAidesAffichage::basculerEdr(bool actif) {
    // While a synchronisation is reported the request is dropped whole: no state change and no
    // render.
    if (liens_.synchronisation && liens_.synchronisation()) return;
    // The new state is stored and the old EDR outputs dropped before any render is requested, so
    // that neither the controls nor the render start from the former mode.
    edr_->poserActif(actif);
    if (rendus()) rendus()->oublierEdr();
    if (actif) activerAffichageNatif();
    mettreAJourEdr();
    if (liens_.rendre) liens_.rendre();
    // The 1:1 render is requested in addition to the ordinary one, and only while zoomed. Each
    // link is tested before its call because it may not be set.
    if (liens_.zoomHorsRecadrage && liens_.zoomHorsRecadrage() && liens_.demanderPleineResolution)
        liens_.demanderPleineResolution();
}

// ---- Links to the page

void OutilAidesAffichage::relier(const HoteOutils& hote) {
    // The lambdas capture copies of the members they need, not hote itself, so hote may end after
    // this call; the view and zoom objects must outlive the links.
    QWidget* vue = hote.vue;
    // Designated initialisers have to follow the declaration order of the fields. The host's
    // synchronisation callback is called without a test, so it must be set.
    poserLiens({.synchronisation = [synchronisation = hote.synchronisation] { return synchronisation(); },
                .fenetre = [vue] { return vue != nullptr ? vue->window() : nullptr; },
                .rendre = [this] { demanderRenduReglages(); },
                .zoomHorsRecadrage = [zoom = hote.zoom] { return zoom != nullptr && zoom->zoomActive(); },
                .demanderPleineResolution =
                    [this] {
                        // The parameters are read when the callback runs, so the request carries
                        // the settings of that moment.
                        if (rendus() != nullptr) rendus()->demanderRendu(session().params(), RaisonRendu::UnPourUn);
                    }});
}

}  // namespace vantorel

#include "moc_outil_aides_affichage.cpp"
