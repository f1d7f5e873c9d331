// The local masks' mode, selection and presses, and the links to the owner.

#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/masques/composition_masques.h"

#include "ui/develop/calques_developpement.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/rail_outils.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/develop_canvas.h"
#include "ui/develop/zoom_toile.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/detourage/outil_detourage.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/tools/profondeur/outil_profondeur_creative.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/shell/widgets/fondu_surface.h"

#include <QWidget>

namespace vantorel {

// Runs the masks mode as a small set of state fields, and reaches the rest of the develop view
// through the callbacks held in liens_. relier builds those callbacks from the host, then wires
// the composition object. Small wrappers such as rendre, valider and fondu test their callback
// first and fall back to doing nothing or to a neutral value, so they can be called before wiring.
// Mode and pointing changes go out as signals, emitted after the field concerned has been updated.
// Both constructors also subscribe to the session, so that a gradient drag does not outlive the
// settings it was editing.
OutilMasques::OutilMasques(DevelopSession& session, QObject* parent)
    : OutilDeveloppement(session, parent), composition_(new CompositionMasques(*this, this)) {
    relierSession();
}

OutilMasques::OutilMasques(const ContexteOutil& contexte, QObject* parent)
    : OutilDeveloppement(contexte, parent), composition_(new CompositionMasques(*this, this)) {
    relierSession();
}

OutilMasques::~OutilMasques() = default;

// The host's accessors are copied into the callbacks, so hote itself need not outlive this call.
// The view pointer and the reference to panneau are kept, so both must stay alive for as long as
// the callbacks may run.
void OutilMasques::relier(const HoteOutils& hote, PanneauEdition& panneau) {
    QWidget* vue = hote.vue;
    Liens l;
    l.editer = hote.editer;
    l.valider = [this](const QString& libelle) { session().commit(libelle); };
    l.rendre = [this] {
        if (rendus() != nullptr) rendus()->demanderRendu(session().params(), RaisonRendu::Reglage);
    };
    // Sends the same settings as rendre; only the reason differs, which lets the scheduler tell a
    // gesture in progress from a settled change.
    l.apercuGeste = [this] {
        if (rendus() != nullptr) rendus()->demanderRendu(session().params(), RaisonRendu::Geste);
    };
    // Resolved right here, unlike the accessors that are called on each use, so the object must
    // already exist when relier runs.
    l.synchronisation = hote.synchronisation ? &hote.synchronisation() : nullptr;
    // Crop mode forces the fitted rectangle even while zoomed. The zoomed rectangle is rounded to
    // whole pixels, since the mask frame starts from a QRect.
    l.affiche = [zoom = hote.zoom, recadrage = hote.recadrage] {
        if (!zoom->zoomActive() || recadrage().actif()) return zoom->rectAjusteApercu();
        return zoom->zoomDisplayRect().toRect();
    };
    l.recadrageActif = [recadrage = hote.recadrage] { return recadrage().actif(); };
    l.ratioPixels = [vue] { return vue->devicePixelRatioF(); };
    l.fondu = [calques = hote.calques] { return &calques->fonduMaskField(); };
    l.widget = [vue](const QString& nom) { return vue->findChild<QWidget*>(nom); };
    l.section = [&panneau](const QString& id) { return panneau.section(id); };
    l.quitterPourMasque = [correcteur = hote.correcteur, rail = hote.rail] {
        correcteur().poserActif(false);
        rail().quitterRecadrage(true);
    };
    // Puts away the other modes that could compete for the pointer before a gradient is drawn:
    // pointing, the hand, pipettes, designations, crop and the corrector. The resting cursor is
    // restored only if the hand was in use.
    l.quitterPourDegrade = [this, h = hote] {
        annulerPointage();
        if (toile()->outilMain()) {
            toile()->poserOutilMain(false);
            h.curseurRepos();
        }
        h.curseurs().desarmerPipettes();
        if (h.selections().designationArmee()) h.selections().desarmerSegDesignation();
        if (h.detourage().designationActive()) h.detourage().sortirDesignationDetourage();
        h.rail().quitterRecadrage(true);
        h.correcteur().poserActif(false);
    };
    l.couperCorrecteur = [correcteur = hote.correcteur] { correcteur().poserActif(false); };
    l.autreOutilBloque = [h = hote] {
        return h.recadrage().actif() || h.correcteur().actif() || h.remplissage().actif() ||
               h.selections().designationArmee() || h.selections().designationDetourage();
    };
    // Not the same set as autreOutilBloque: a pipette or target tool counts here but not there,
    // and an active remplissage counts there but not here.
    l.autreCurseurArme = [h = hote] {
        return h.recadrage().actif() || h.correcteur().actif() || h.pipettes().uneArmee() ||
               h.pipettes().outilCible() != 0 || h.selections().designationArmee() ||
               h.selections().designationDetourage();
    };
    l.curseurCroix = [vue] {
        vue->setCursor(Qt::CrossCursor);
        vue->setFocus(Qt::OtherFocusReason);
    };
    l.curseurRepos = hote.curseurRepos;
    l.annoncerCurseur = [curseurs = hote.curseurs] { curseurs().annoncer(); };
    l.carteProfondeur = [profondeur = hote.profondeur](std::string* chemin, std::string* empreinte) {
        return profondeur().poserCarteProfondeur(chemin, empreinte);
    };
    l.lireVolumeProfondeur = [creative = hote.profondeurCreative] { creative().lireVolumeDepth(); };
    // The mask a click designation writes follows the list like the folds.
    l.remapper = [selections = hote.selections](const QList<int>& table) { selections().remapperCible(table); };
    // l is moved from here, so every link has to be filled in above this line.
    poserLiens(std::move(l));
    composition().relier(hote, panneau);
}

void OutilMasques::relierSession() {
    // Passing this as the context ends the connection when the tool is destroyed, so the lambda
    // cannot run on a dead object.
    connect(&session(), &DevelopSession::avantEtatAnnulation, this, [this] {
        if (tirageDegradeEnCours()) annulerTirageDegrade(true);
        // A re-placing gradient's saved mask belongs to the settings being replaced.
        etat_.poseSauvegarde.reset();
    });
}

void OutilMasques::basculerMode() {
    if (modeActif_) {
        quitterMode();
        return;
    }
    // Set before the signals, so a directly connected slot already sees the mode as open.
    modeActif_ = true;
    emit modeOuvert();
    emit pageDemandee(QStringLiteral("masks"));
    emit repeindre();
}

void OutilMasques::quitterMode() {
    // Runs while modeActif_ is still true, so slots reacting to the end of pointing see the mode
    // as open. selectionne_ is not cleared here, so the selection is still there if the mode is
    // reopened.
    annulerPointage();
    modeActif_ = false;
    superposition_ = false;
    partie_ = Aucune;
    emit pageDemandee(QStringLiteral("edit"));
    emit repeindre();
}

// The index is checked against the current list because masks can disappear under it: index 2 with
// two masks left is invalid, as is -1, which means no selection. The cast to int keeps -1 from
// being compared as a huge unsigned value.
bool OutilMasques::masqueValideSelectionne() const {
    return modeActif_ && selectionne_ >= 0 && selectionne_ < int(session().params().masks.size());
}

// Returns false and changes nothing when no valid mask is selected.
bool OutilMasques::basculerSuperposition() {
    if (!masqueValideSelectionne()) return false;
    superposition_ = !superposition_;
    return true;
}

void OutilMasques::annulerPointage() {
    if (pointage_ == 0) {
        // Emitted even when nothing was armed, so listeners can resynchronise; pointageTermine and
        // the repaint are kept for a real cancellation.
        emit pointageChange();
        return;
    }
    pointage_ = 0;
    emit pointageChange();
    emit pointageTermine();
    emit repeindre();
}

void OutilMasques::oublierGeste() { partie_ = Aucune; }

void OutilMasques::rendre() const {
    if (liens_.rendre) liens_.rendre();
}

void OutilMasques::valider(const QString& libelle) const {
    if (liens_.valider) liens_.valider(libelle);
}

QWidget* OutilMasques::widget(const QString& nom) const { return liens_.widget ? liens_.widget(nom) : nullptr; }

double OutilMasques::ratioPixels() const { return liens_.ratioPixels ? liens_.ratioPixels() : 1.0; }

FonduSuperposition* OutilMasques::fondu() const { return liens_.fondu ? liens_.fondu() : nullptr; }

// Resets the selection, tool and gesture but leaves modeActif_ as it is, so an open mode stays
// open. No signal is emitted, so any repaint is up to the caller.
void OutilMasques::oublierPhoto() {
    selectionne_ = -1;
    outil_ = 0;
    superposition_ = false;
    glissement_ = 0;
    partie_ = Aucune;
}

}  // namespace vantorel

#include "moc_outil_masques.cpp"
