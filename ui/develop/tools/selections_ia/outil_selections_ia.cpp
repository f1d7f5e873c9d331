// The AI selections' designation, cut-out, zone view and status timers.

#include "ui/develop/tools/selections_ia/outil_selections_ia.h"

#include <QLabel>
#include <QTimer>

#include "engine/decode/carte_flou.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/rail_outils.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/detourage/designation_detourage.h"
#include "ui/develop/tools/detourage/outil_detourage.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/paysage/outil_paysage.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/tools/profondeur/outil_profondeur_creative.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ui/tasks/taches.h"

namespace vantorel {

OutilSelectionsIA::OutilSelectionsIA(DevelopSession& session, QObject* parent) : OutilDeveloppement(session, parent) {
    construireMinuteurs();
}

OutilSelectionsIA::OutilSelectionsIA(const ContexteOutil& contexte, QObject* parent)
    : OutilDeveloppement(contexte, parent) {
    construireMinuteurs();
}

// Shared by both constructors. The state objects are created here, so masquesIA() and modelesIA(),
// which dereference them unchecked, are valid from construction on. The timers are only prepared,
// not started.
void OutilSelectionsIA::construireMinuteurs() {
    masquesIA_ = std::make_unique<EtatMasquesIA>();
    modelesIA_ = std::make_unique<EtatModelesIA>();
    minuteurVisage_ = new QTimer(this);
    minuteurVisage_->setInterval(1000);
    connect(minuteurVisage_, &QTimer::timeout, this, [this] {
        // Counted before the refresh, so that the status line is built from the new number of
        // seconds.
        ++ticsVisage_;
        majEtatMasqueVisage();
    });
    minuteurSemantique_ = new QTimer(this);
    minuteurSemantique_->setInterval(1000);
    connect(minuteurSemantique_, &QTimer::timeout, this, [this] {
        ++ticsSemantique_;
        majEtatSelectionSemantique();
    });
}

// Defined here rather than in the header, where the types behind the unique_ptr members are only
// forward-declared; deleting them needs the complete types this file includes.
OutilSelectionsIA::~OutilSelectionsIA() = default;

// Turns the host's accessors into Liens. The lambdas copy the accessor functions and call them at
// each use, so no tool is fetched while linking and the host structure need not outlive this call.
void OutilSelectionsIA::relier(const HoteOutils& hote) {
    QWidget* vue = hote.vue;
    Liens l;
    l.racine = vue;
    l.fondu = hote.calques != nullptr ? &hote.calques->fonduZone() : nullptr;
    l.synchronisation = [synchronisation = hote.synchronisation] { return synchronisation(); };
    l.recadrageActif = [recadrage = hote.recadrage] { return recadrage().actif(); };
    l.correcteurActif = [correcteur = hote.correcteur] { return correcteur().actif(); };
    // Null in two cases: no map path is expected for the photo, or the loaded map fails
    // carteFlouValide. Callers need only test the pointer. chargerCarte below does not make that
    // check and returns what the loader gave.
    l.carteProfondeur = [profondeur = hote.profondeur]() -> std::shared_ptr<const engine::ops::CarteFlou> {
        const QString chemin = profondeur().cheminCarteFlouAttendu();
        if (chemin.isEmpty()) return nullptr;
        std::shared_ptr<const engine::ops::CarteFlou> carte =
            profondeur().chargerCarteProfondeurUi(chemin.toUtf8().toStdString());
        return engine::ops::carteFlouValide(carte.get()) ? carte : nullptr;
    };
    l.chargerCarte = [profondeur = hote.profondeur](const std::string& chemin) {
        return profondeur().chargerCarteProfondeurUi(chemin);
    };
    l.poserCarte = [profondeur = hote.profondeur](std::string* chemin, std::string* empreinte) {
        return profondeur().poserCarteProfondeur(chemin, empreinte);
    };
    l.curseursPaysage = [paysage = hote.paysage] { return paysage().scene().curseurs; };
    l.affiche = [masques = hote.masques] { return masques().afficheMasques(); };
    l.cibleMasques = [masques = hote.masques] { return masques().maskTargetRect(); };
    l.versRepereMasques = [masques = hote.masques](const QPointF& p) { return masques().versRepereMasques(p); };
    // The order matters: editer() runs before the commit, and the creative depth state is
    // refreshed once the commit is done.
    l.valider = [this, editer = hote.editer, creative = hote.profondeurCreative](const QString& libelle) {
        editer();
        session().commit(libelle);
        creative().majEtatProfondeurCreative();
    };
    // profondeurFaite may return null, which counts as no model held.
    l.modelesTenusAilleurs = [profondeurFaite = hote.profondeurFaite] {
        const OutilProfondeur* profondeur = profondeurFaite();
        return profondeur != nullptr && profondeur->estimateur != nullptr;
    };
    l.libererModelesAilleurs = [detourage = hote.detourage, profondeurFaite = hote.profondeurFaite] {
        // Goes through designationSiCreee, whose null result is tested, so releasing memory does
        // not depend on a cut-out designation existing.
        if (detourage().designationSiCreee() != nullptr) detourage().designationSiCreee()->poserSegmenteur(nullptr);
        if (OutilProfondeur* profondeur = profondeurFaite()) profondeur->estimateur.reset();
    };
    l.terminerConstruction = hote.terminerConstruction;
    // Copies the whole host because it needs several of its accessors. The heal tool is left only
    // when it is active; the other exits are requested unconditionally.
    l.quitterModes = [h = hote] {
        h.curseurs().quitterMain();
        h.curseurs().desarmerPipettes();
        h.rail().quitterRecadrage(true);
        if (h.correcteur().actif()) h.curseurs().quitterCorrecteur();
        h.masques().annulerTirageDegrade(false);
        h.masques().annulerPointage();
    };
    l.annoncerCurseur = [curseurs = hote.curseurs] { curseurs().annoncer(); };
    l.cadreMasques = [masques = hote.masques] {
        QRect r;
        masques().repereMasquesVersEcran(masques().afficheMasques(), &r);
        return r;
    };
    l.poserMasqueSelection = [masques = hote.masques](int index, const engine::ops::RasterMaskData& raster) {
        return masques().poserMasqueSelection(index, raster);
    };
    l.ajouterMasque = [masques = hote.masques](const QString& nom, const engine::ops::RasterMaskData& raster,
                                               bool inverse) {
        return masques().ajouterMasqueRaster(nom, raster, inverse);
    };
    l.detourerAuPoint = [detourage = hote.detourage](const QPointF& p) { detourage().detourerAuPoint(p); };
    poserLiens(std::move(l));
    // Connected before the test on the view, so an expired overlay is retired even with no view
    // attached. The false argument asks for the fade rather than an immediate hide.
    connect(this, &OutilSelectionsIA::zoneExpiree, this, [this] { retirerZone(false); });
    if (vue == nullptr) return;
    // The view is the context of this connection and the next, so both end with it and the
    // captured pointer is not used after its destruction.
    connect(this, &OutilSelectionsIA::repeindre, vue, qOverload<>(&QWidget::update));
    connect(this, &OutilSelectionsIA::zoneRetiree, vue, [vue, detourage = hote.detourage](bool montree) {
        // An active cut-out designation with a current zone is redrawn even if no overlay was
        // showing; otherwise the view repaints only when something visible went away. The first
        // test also guards the dereference of designationSiCreee().
        if (detourage().designationActive() && detourage().designationSiCreee()->zoneCourante())
            detourage().majDesignationDetourage();
        else if (montree)
            vue->update();
    });
}

void OutilSelectionsIA::desarmerDesignation() {
    if (!designationArmee_) return;
    // Cleared before the signal, so slots already see the designation as disarmed and a nested
    // call returns at once.
    designationArmee_ = false;
    emit designationDesarmee();
}

// The segmenter is kept, so the next selection has to encode its image again but can reuse the
// model. occupee and arret are untouched, as they describe a task that may still be running.
void OutilSelectionsIA::oublierDesignation() {
    designation_.encodage.reset();
    designation_.clics.clear();
    designation_.masque = -1;
    designation_.decodageEnAttente = false;
}

// Assigning an empty QImage drops this reference to the pixels; the encoded image is freed once no
// other owner shares it.
void OutilSelectionsIA::oublierDetourage() {
    detourageImageEncodee_.reset();
    masqueDesignation_ = QImage();
}

void OutilSelectionsIA::montrerZone(const QImage& calque, const QString& nom, bool maintenue) {
    if (minuteurZone_ == nullptr) {
        minuteurZone_ = new QTimer(this);
        minuteurZone_->setSingleShot(true);
        connect(minuteurZone_, &QTimer::timeout, this, [this] {
            // Tested again at expiry, so a timeout never retires an overlay that has become
            // maintained.
            if (!zoneMaintenue_) emit zoneExpiree();
        });
    }
    zoneMaintenue_ = maintenue;
    imageZone_ = calque;
    texteZone_ = nom;
    zoneVisible_ = true;
    if (maintenue)
        minuteurZone_->stop();
    else
        minuteurZone_->start(kDelaiZoneMs);
}

void OutilSelectionsIA::relancerZone() {
    // An overlay shown at 0 ms and relaunched at 1000 ms expires at 2400 ms instead of 1400. A
    // hidden or maintained overlay is left alone, as is the case before any first show, when the
    // timer does not exist.
    if (zoneVisible_ && !zoneMaintenue_ && minuteurZone_ != nullptr) minuteurZone_->start(kDelaiZoneMs);
}

// Clears the maintained flag too, so that it does not carry over to a later overlay. Image and
// text stay for the fade; masquerZone is the variant that drops them at once.
void OutilSelectionsIA::cacherZone() {
    if (minuteurZone_ != nullptr) minuteurZone_->stop();
    zoneVisible_ = false;
    zoneMaintenue_ = false;
}

void OutilSelectionsIA::masquerZone() {
    cacherZone();
    imageZone_ = QImage();
    texteZone_.clear();
}

void OutilSelectionsIA::arreterSelections() {
    minuteurVisage_->stop();
    // The status labels are null until they are built, and a photo may change before that.
    if (etatMasqueVisage_ != nullptr) etatMasqueVisage_->hide();
    if (etatSelectionSemantique_ != nullptr) etatSelectionSemantique_->hide();
}

}  // namespace vantorel

#include "moc_outil_selections_ia.cpp"
