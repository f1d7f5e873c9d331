// The AI previews' stand-in image and the stops of their jobs.

#include "ui/develop/tools/apercus_ia/outil_apercus_ia.h"
#include "ui/develop/histogram_panel.h"
#include "ui/develop/indicateur_chargement.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/toile_textes.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"
#include "ui/develop/tools/hote_outils.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "ui/develop/develop_session.h"

namespace vantorel {

// Keeps the single preview image shared by the AI tools with the key it was made for, and passes
// stop requests to their jobs. Runs register their token and timer, store their result through
// poserApercuDebruitage, and a display asks apercuDebruitagePour whether it may stand in for a
// render. relier supplies the links to the page that the runs rely on.
OutilApercusIA::OutilApercusIA(DevelopSession& session, QObject* parent) : OutilDeveloppement(session, parent) {
    initialiserCalculs();
}

OutilApercusIA::OutilApercusIA(const ContexteOutil& contexte, QObject* parent) : OutilDeveloppement(contexte, parent) {
    initialiserCalculs();
}

OutilApercusIA::~OutilApercusIA() {
    // The runs stop at their next row; their tasks wait for them.
    if (e_.arretDebruitage) e_.arretDebruitage->cancel();
    if (e_.arretDeflou) e_.arretDeflou->cancel();
}

// Replaces whatever preview was there, from either tool. Image, settings, photo generation and
// epoch are set together, since a lookup trusts them as one key.
void OutilApercusIA::poserApercuDebruitage(const QImage& image, const engine::DevelopParams& reglages,
                                           quint64 photoGen, quint64 epoque) {
    apercuDebruitage_ = image;
    reglagesApercuDebruitage_ = reglages;
    photoGenDebruitage_ = photoGen;
    epoqueDebruitage_ = epoque;
}

// All parts of the key must match: a single different setting gives null. The pointer leads to the
// member itself, so a later store or invalidation changes what the caller sees through it.
const QImage* OutilApercusIA::apercuDebruitagePour(quint64 photoGen, quint64 epoque,
                                                   const engine::DevelopParams& reglages) const {
    if (apercuDebruitage_.isNull() || photoGenDebruitage_ != photoGen || epoqueDebruitage_ != epoque ||
        !reglagesApercuDebruitage_ || !(*reglagesApercuDebruitage_ == reglages))
        return nullptr;
    return &apercuDebruitage_;
}

void OutilApercusIA::invaliderApercuDebruitage() {
    apercuDebruitage_ = QImage();
    reglagesApercuDebruitage_.reset();
}

// The tokens only ask: a run still counts as going in `e_` until its last step is received.
// Stopping the timers keeps the elapsed time from being rewritten meanwhile.
void OutilApercusIA::annulerApercus() {
    for (const std::shared_ptr<CancelToken>& a : {arretDebruitage_, arretDeflou_})
        if (a) a->cancel();
    if (minuteurDebruitage_ != nullptr) minuteurDebruitage_->stop();
    if (minuteurDeflou_ != nullptr) minuteurDeflou_->stop();
    invaliderApercuDebruitage();
}

// Unlike annulerApercus, it leaves the timers and the preview alone, and also raises the atomic
// flags of the portrait and preload jobs.
void OutilApercusIA::arreter() {
    for (const std::shared_ptr<CancelToken>& a : {arretDebruitage_, arretDeflou_})
        if (a) a->cancel();
    for (const Annulation& a : {annulationPortrait_, annulationPrechargement_})
        if (a) a->store(true);
}

// ---- Links to the page

void OutilApercusIA::relier(const HoteOutils& hote, PanneauEdition& panneau) {
    QWidget* vue = hote.vue;
    // The functions are copied out of `hote`, which need not outlive this call, but `panneau` is
    // captured by reference and must outlive the links. Designated initialisers have to follow the
    // declaration order of Liens.
    poserLiens({.reglagesEffectifs = hote.reglagesEffectifs,
                .panneau = [&panneau] { return &panneau; },
                .refuserRendu = hote.refuserRendu,
                .modifier = hote.editer,
                .valider = [this](const QString& libelle) { session().commit(libelle); },
                .histogramme =
                    [histogramme = hote.histogramme](const QImage& image) {
                        // The histogram is looked up at each image, and a missing link or panel
                        // simply skips the update.
                        if (HistogramPanel* h = histogramme ? histogramme() : nullptr) h->setImage(image);
                    },
                .bouton = [vue](const QString& nom) { return vue != nullptr ? vue->findChild<QPushButton*>(nom) : nullptr; },
                .montreAvant = hote.montreAvant,
                .avantPret = [avantApres = hote.avantApres] { return !avantApres().image().isNull(); },
                .avancementInstallation =
                    [](QProgressBar* barre, QLabel* info, const QString& libelle, qint64 recus, qint64 total) {
                        IndicateurChargement::poserAvancement(barre, recus, total);
                        if (info != nullptr) info->setText(toile::texteInstallation(libelle, recus, total));
                    },
                .creerLigne = [&panneau](const char* id) { return panneau.creerLigneEdition(id); },
                .synchronisationEnCours = [synchronisation = hote.synchronisation] { return synchronisation(); },
                .basculerAvant = [avantApres = hote.avantApres] { avantApres().basculerAffichage(); }});
}

}  // namespace vantorel

#include "moc_outil_apercus_ia.cpp"
