// The cursor tools' rules: the pickers exclude each other and the crop,
// heal and masks modes; the hand excludes them all.

#include "ui/develop/outils_curseur.h"

#include "ui/develop/develop_canvas.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/annotations/outil_annotations.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/shell/widgets/collapsible_section.h"

#include <QWidget>

namespace vantorel {

namespace {

// Keeps the pointer tools of the develop page consistent with one another: switching one on takes
// down the modes that clash with it, then settles the cursor and the repaint. The state lives in
// the tools reached through o_, so outil() works out the current tool afresh from their flags, and
// annoncer() emits that answer. The page's own actions come through liens_, where an absent one is
// skipped. The picker methods flip state and call one another, so a caller that wants something
// off tests its flag first.
enum GardeCurseur { Ciblee = 1, Harmonisation = 2, Negatif = 3 };

}  // namespace

// Copies the pointers, not the tools: they are dereferenced without a null check, so each must be
// set and outlive this object.
OutilsCurseur::OutilsCurseur(const Outils& outils, QObject* parent) : QObject(parent), o_(outils) {}

void OutilsCurseur::poserCurseur(Qt::CursorShape forme) const {
    if (liens_.hote != nullptr) liens_.hote->setCursor(forme);
}

void OutilsCurseur::repeindre() const {
    if (liens_.hote != nullptr) liens_.hote->update();
}

// ---- Which tool owns the pointer

QString OutilsCurseur::outil() const {
    // The order is the priority when several flags are up: a picker armed during crop gives
    // "pipette", not "crop". Masks and annotation modes have no id here and fall through.
    if (o_.pipettes->uneArmee()) return QStringLiteral("pipette");
    if (o_.recadrage->actif()) return QStringLiteral("crop");
    if (o_.correcteur->actif()) return QStringLiteral("heal");
    if (o_.remplissage->actif()) return QStringLiteral("genfill");
    if (o_.toile->outilMain()) return QStringLiteral("hand");
    return QStringLiteral("select");
}

// Reads the flags at the moment of the call, so it belongs after the mode changes it reports.
void OutilsCurseur::annoncer() { emit outilChange(outil()); }

bool OutilsCurseur::pipetteArmee() const {
    // These modes mask an armed picker without disarming it; outil() reads the raw flag instead.
    if (o_.recadrage->actif() || o_.masques->modeActif() || o_.correcteur->actif()) return false;
    return o_.pipettes->uneArmee();
}

bool OutilsCurseur::armesSansPipette() const {
    return o_.recadrage->actif() || o_.correcteur->actif() || o_.selections->designationArmee() ||
           o_.selections->designationDetourage();
}

void OutilsCurseur::curseurRepos() {
    poserCurseur(liens_.zoomeAuDelaAjuste && liens_.zoomeAuDelaAjuste() ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void OutilsCurseur::quitterMain() {
    if (!o_.toile->outilMain()) return;
    o_.toile->poserOutilMain(false);
    curseurRepos();
}

void OutilsCurseur::choisirOutil(const QString& id) {
    if (id == QLatin1String("hand")) {
        desarmerPipettes();
        appeler(liens_.quitterRecadrage);
        if (o_.correcteur->actif()) quitterCorrecteur();
        if (o_.remplissage->actif()) o_.remplissage->sortir();
        if (o_.masques->modeActif()) quitterMasques();
        o_.toile->poserOutilMain(true);
        // Set after the exits above, because disarming a picker sets a resting or arrow cursor of
        // its own.
        poserCurseur(Qt::OpenHandCursor);
        annoncer();
        repeindre();
        return;
    }
    // Lowered before any other choice: with this flag still up, choosing "select" would be
    // announced as "hand".
    o_.toile->poserOutilMain(false);
    if (id == QLatin1String("crop")) {
        if (!o_.recadrage->actif()) appeler(liens_.entrerRecadrage);
        annoncer();
    } else if (id == QLatin1String("heal")) {
        if (!o_.correcteur->actif()) {
            // From generative fill, heal mode is entered directly. ouvrirCorrecteur() follows the
            // heal page's tool, and with that still at 3 it would find the fill active and stay in
            // it.
            if (o_.remplissage->actif())
                entrerCorrecteur();
            else
                ouvrirCorrecteur();
        }
        annoncer();
    } else if (id == QLatin1String("pipette")) {
        if (o_.pipettes->uneArmee()) {
            desarmerPipettes();
            curseurRepos();
            annoncer();
        } else {
            // No annoncer() in this branch: armerPipette() announces by itself.
            armerPipette(o_.pipettes->dernierePipette());
        }
    } else {
        // Masks mode is left as it is here, unlike for the hand.
        desarmerPipettes();
        appeler(liens_.quitterRecadrage);
        if (o_.correcteur->actif()) quitterCorrecteur();
        if (o_.remplissage->actif()) o_.remplissage->sortir();
        curseurRepos();
        annoncer();
    }
    repeindre();
}

// ---- The pickers and the target tool

void OutilsCurseur::armerPipette(const QString& sorte) {
    if (o_.toile->outilMain()) {
        o_.toile->poserOutilMain(false);
        curseurRepos();
    }
    // The calls below flip a picker, so everything must be down first. With "negatif" already
    // armed, asking for it again disarms it here and re-arms it below; without this step the flip
    // would switch it off.
    desarmerPipettes();
    o_.pipettes->poserDernierePipette(sorte);
    if (sorte == QLatin1String("harmonisation"))
        basculerHarmonisation();
    else if (sorte == QLatin1String("negatif"))
        basculerNegatif();
    else if (sorte == QLatin1String("tsl"))
        armerOutilCible(2);
    else
        basculerBlancs();
    // Of the four paths above only basculerBlancs() announces, so the others rely on this call.
    annoncer();
    repeindre();
}

void OutilsCurseur::desarmerPipettes() {
    OutilPipettes& p = *o_.pipettes;
    // Each test matters: an unguarded flip would arm a picker that was off.
    if (p.blancs()) basculerBlancs();
    if (p.ciblee()) basculerCiblee();
    if (p.harmonisation()) basculerHarmonisation();
    if (p.negatif()) basculerNegatif();
    // The target tool has no off call here; handing it its own number again, 2 when 2 is armed, is
    // what drops it.
    if (p.outilCible() != 0) armerOutilCible(p.outilCible());
    o_.masques->annulerPointage();
    o_.selections->desarmerSegDesignation();
}

void OutilsCurseur::basculerBlancs() {
    if (o_.pipettes->basculerBlancs()) {
        appeler(liens_.quitterRecadrage);
        if (o_.masques->modeActif()) quitterMasques();
        if (o_.correcteur->actif()) quitterCorrecteur();
        o_.selections->desarmerSegDesignation();
        poserCurseur(Qt::CrossCursor);
    } else {
        curseurRepos();
    }
    // pipetteArmee() looks at all the pickers, so the loupe stays if another one is still
    // effectively armed.
    if (!pipetteArmee()) o_.pipettes->masquerLoupe();
    annoncer();
    repeindre();
}

// The picker being armed already has its flag up when this runs, so `garde` keeps it from being
// flipped straight back off. The nested flips only disarm, and so do not come back here. White
// balance needs no guard value, as its own flip does not call this.
void OutilsCurseur::desarmerAutresQue(int garde) {
    OutilPipettes& p = *o_.pipettes;
    if (p.blancs()) basculerBlancs();
    if (garde != Ciblee && p.ciblee()) basculerCiblee();
    if (garde != Harmonisation && p.harmonisation()) basculerHarmonisation();
    if (garde != Negatif && p.negatif()) basculerNegatif();
    if (p.outilCible() != 0) armerOutilCible(p.outilCible());
    o_.selections->desarmerSegDesignation();
}

void OutilsCurseur::finirBascule(bool arme, bool armee) {
    // Has to run after the other pickers are disarmed. When harmonisation replaces negatif, the
    // nested basculerNegatif() sets the arrow, and this outer call then puts the cross back.
    poserCurseur(arme || armee ? Qt::CrossCursor : Qt::ArrowCursor);
    if (!pipetteArmee()) o_.pipettes->masquerLoupe();
    repeindre();
}

void OutilsCurseur::basculerCiblee() {
    const bool arme = o_.pipettes->basculerCiblee();
    if (arme) desarmerAutresQue(Ciblee);
    finirBascule(arme, o_.pipettes->ciblee());
}

void OutilsCurseur::basculerHarmonisation() {
    const bool arme = o_.pipettes->basculerHarmonisation();
    if (arme) desarmerAutresQue(Harmonisation);
    finirBascule(arme, o_.pipettes->harmonisation());
}

void OutilsCurseur::basculerNegatif() {
    const bool arme = o_.pipettes->basculerNegatif();
    if (arme) desarmerAutresQue(Negatif);
    finirBascule(arme, o_.pipettes->negatif());
}

void OutilsCurseur::armerOutilCible(int outil) {
    // A non-zero result means a target tool is now armed. Only white balance and the click
    // designation give way here; armerPipette() has already disarmed the other pickers for "tsl".
    if (o_.pipettes->armerOutilCible(outil) != 0) {
        if (o_.pipettes->blancs()) basculerBlancs();
        o_.selections->desarmerSegDesignation();
    }
    poserCurseur(o_.pipettes->outilCible() != 0 ? Qt::CrossCursor : Qt::ArrowCursor);
    repeindre();
}

// ---- The modes the cursor tools leave

void OutilsCurseur::basculerMasques() {
    OutilMasques& m = *o_.masques;
    if (m.modeActif()) {
        quitterMasques();
        return;
    }
    appeler(liens_.quitterRecadrage);
    if (o_.pipettes->blancs()) basculerBlancs();
    // With no mask to work on, the mode flag stays down and only the page is shown.
    if (m.session().params().masks.empty()) {
        if (o_.correcteur->actif()) quitterCorrecteur();
        if (liens_.choisirPage) liens_.choisirPage(QStringLiteral("masks"));
        annoncer();
        repeindre();
        return;
    }
    // The list is known not to be empty at this point, so index 0 exists. The controls are synced
    // after the selection, to show that mask.
    if (!m.selectionValide()) {
        m.selectionner(0);
        m.syncMaskControls();
    }
    m.poserModeActif(true);
    o_.correcteur->poserActif(false);
    if (liens_.choisirPage) liens_.choisirPage(QStringLiteral("masks"));
    repeindre();
}

void OutilsCurseur::quitterMasques() {
    OutilMasques& m = *o_.masques;
    // Unfinished gestures are dropped before the mode ends, so no stroke is still marked in
    // progress afterwards.
    m.annulerTirageDegrade(false);
    m.annulerPoseLineaire();
    m.etat().trait.enCours = false;
    m.etat().pulse = false;
    m.quitterMode();
}

void OutilsCurseur::entrerRecadrage() {
    // Runs first because the code below fills controls of a tool page that may not be made yet.
    appeler(liens_.terminerPages);
    if (o_.toile->outilMain()) quitterMain();
    OutilRecadrage& r = *o_.recadrage;
    // Returning when crop is already active keeps a second call from entering again over the
    // current draft.
    if (!r.session().photo() || r.actif()) return;
    // The other modes' flags only: their own exits would commit or repaint.
    o_.masques->poserModeActif(false);
    o_.correcteur->poserActif(false);
    if (o_.pipettes->blancs()) basculerBlancs();
    o_.selections->desarmerSegDesignation();
    o_.avantApres->poserActif(false);
    o_.avantApres->poserMode(0);
    r.entrer();
    r.majLibellesFormat();
    r.syncCropControlsFromDraft();
    // Both marks take the latest requested render revision: if that is 41, entry and toggle are
    // both 41. Without a scheduler they keep their former values.
    if (r.rendus() != nullptr)
        r.page().serieEntreeRecadrage = r.page().serieBasculeRecadrage = r.rendus()->revisions().demandee;
    annoncer();
    repeindre();
}

void OutilsCurseur::entrerAnnotations() {
    appeler(liens_.terminerPages);
    if (o_.toile->outilMain()) {
        o_.toile->poserOutilMain(false);
        curseurRepos();
    }
    if (!o_.annotations->session().photo()) return;
    appeler(liens_.quitterRecadrage);
    if (o_.correcteur->actif()) quitterCorrecteur();
    if (o_.masques->modeActif()) quitterMasques();
    if (o_.pipettes->blancs()) basculerBlancs();
    o_.selections->desarmerSegDesignation();
    o_.annotations->entrer();
    if (liens_.hote != nullptr)
        if (auto* section = liens_.hote->findChild<CollapsibleSection*>(QStringLiteral("section-annotations"));
            section != nullptr && !section->isExpanded())
            section->setExpanded(true);
    o_.annotations->synchroniserBoutons();
    // Comes after the exits, since dropping the white balance picker sets the resting cursor.
    poserCurseur(Qt::CrossCursor);
    repeindre();
}

void OutilsCurseur::quitterAnnotations(bool enregistrer) {
    // When the tool declines to quit, the cursor and the display stay as they are.
    if (!o_.annotations->quitter(enregistrer)) return;
    curseurRepos();
    repeindre();
}

// Does not leave crop mode itself; ouvrirCorrecteur() does that before calling it.
void OutilsCurseur::entrerCorrecteur() {
    appeler(liens_.terminerPages);
    if (o_.remplissage->actif()) o_.remplissage->sortir();
    if (o_.masques->modeActif()) quitterMasques();
    o_.correcteur->entrer();
    o_.correcteur->syncHealControls();
    annoncer();
}

void OutilsCurseur::quitterCorrecteur() { o_.correcteur->quitter(); }

void OutilsCurseur::ouvrirCorrecteur() {
    appeler(liens_.terminerPages);
    appeler(liens_.quitterRecadrage);
    OutilCorrecteur& c = *o_.correcteur;
    // The heal page's tool decides: generative fill, or heal mode with it.
    if (c.page().outilCorrecteur == 3) {
        if (c.actif()) quitterCorrecteur();
        // Tested first because basculer() is a flip and would close a fill that is already open.
        if (!o_.remplissage->actif()) o_.remplissage->basculer();
        if (liens_.choisirPage) liens_.choisirPage(QStringLiteral("genfill"));
    } else {
        // Carries the page's choice over before entering: with outilCorrecteur at 1, outilRetouche
        // becomes 1.
        c.page().outilRetouche = c.page().outilCorrecteur;
        entrerCorrecteur();
    }
    c.majOutilsCorrecteur();
}

}  // namespace vantorel

#include "moc_outils_curseur.cpp"
