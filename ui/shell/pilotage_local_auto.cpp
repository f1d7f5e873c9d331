// The control handler's Auto runs: the start of a pass of the Auto panel,
// the watch that answers once it ends, and the undo of such a pass.
#include "ui/shell/pilotage_local.h"
#include "ui/shell/pilotage_local_arguments.h"

#include "auto/vues/panneau_auto.h"
#include "catalog/catalog.h"
#include "metadata/formulation_comptes.h"
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/widgets/theme.h"

#include <QJsonArray>
#include <QTimer>

namespace vantorel {

using namespace pilotage_arguments;
using controle::Requete;

namespace {

// Calls the panel's undo of its last pass where the panel has one.
template <class P>
bool annulerDernierDe(P& panneau) {
    // The test depends on the template parameter, so a panel type without annulerDernierPassage
    // still compiles. It then yields false, which annulerPassageAuto turns into a refusal.
    if constexpr (requires { panneau.annulerDernierPassage(); })
        return panneau.annulerDernierPassage();
    else
        return false;
}

// The panel's outcome of its current or last pass.
QString resumeAuto(const PanneauAuto& panneau) {
    // The shared pointer keeps this record alive while the text is built, even if the panel
    // replaces it.
    const std::shared_ptr<const EtatPassage> e = panneau.etatDuPassage();
    const QString mode = PanneauAuto::nomMode(panneau.modeCourant());
    if (!e) return mode;
    return PilotageLocal::tr("%1%2: %3 sur %4.")
        .arg(mode, theme::kNbsp,
             compteNomEtAdjectif(e->ecrites, PilotageLocal::tr("photo"), PilotageLocal::tr("modifiée")),
             QString::number(e->total));
}

}  // namespace

bool editingPropose(const PanneauAuto* panneau) {
    // Tests only that a computation is installed; nothing is run here.
    return panneau != nullptr && bool(PanneauAuto::editingEnAttente().calculer);
}

// The window's modeAuto must already exist, since it is dereferenced untested; the panel itself
// may be null, and callers check for that.
PanneauAuto* PilotageLocal::panneauAuto() const { return prive(*fenetre_).modeAuto->panneauAuto; }

QString PilotageLocal::cheminCatalogue() const {
    Catalog* c = catalogue();
    return c != nullptr ? QString::fromStdString(c->catalogPath()) : QString();
}

// Everything that can refuse the request without touching the panel comes before choisirMode. Each
// refusal replies and returns, and the accepted path hands the reply to suivreAuto, so the client
// gets one answer.
void PilotageLocal::runAuto(const Requete& requete, Reponse reponse) {
    PanneauAuto* panneau = panneauAuto();
    Catalog* c = catalogue();
    if (panneau == nullptr || c == nullptr) {
        reponse(false, kAucunCatalogue);
        return;
    }
    // The match is exact: "Culling" with a capital, or a missing argument read as an empty string,
    // ends in the last refusal.
    const QString mode = texteArg(requete.arguments, "mode");
    const QString enCours = QStringLiteral("Un passage Auto est déjà en cours.");
    int m = -1;
    if (mode == QLatin1String("culling") || mode == QLatin1String("retouching")) {
        m = mode == QLatin1String("culling") ? PanneauAuto::Culling : PanneauAuto::Retouching;
    } else if (mode == QLatin1String("editing")) {
        if (!editingPropose(panneau)) {
            reponse(false, QStringLiteral("Le mode editing (recadrage automatique) n'est pas présent dans cette version : "
                                          "utilisez culling ou retouching."));
            return;
        }
        m = PanneauAuto::Editing;
    } else {
        reponse(false, QStringLiteral("« mode » vaut culling, editing ou retouching."));
        return;
    }
    if (panneau->passageEnCours()) {
        reponse(false, enCours);
        return;
    }
    if (c->refuseIfReadOnly(nullptr)) {
        reponse(false, QStringLiteral("Catalogue en lecture seule : l'Auto ne peut rien écrire."));
        return;
    }
    QString erreur;
    const QList<qint64> ids = cibles(requete.arguments, &erreur);
    if (ids.isEmpty()) {
        reponse(false, erreur);
        return;
    }
    // The mode is chosen first: a refused set leaves the panel on it.
    panneau->choisirMode(m);
    // An empty name leaves the panel's set alone. An unknown one is refused before the pass
    // starts, with the sets the panel lists.
    const QString jeu = texteArg(requete.arguments, "preset");
    if (!jeu.isEmpty() && !panneau->choisirJeu(jeu)) {
        const QStringList connus = panneau->jeux();
        reponse(false, QStringLiteral("Jeu de préférences inconnu pour %1 : « %2 ». Connus : %3.")
                           .arg(mode, jeu, connus.isEmpty() ? QStringLiteral("aucun") : connus.join(QStringLiteral(", "))));
        return;
    }
    if (!panneau->appliquerA(ids)) {
        reponse(false, QStringLiteral("Le passage Auto n'a pas pu démarrer."));
        return;
    }
    const QString client = nomClient(requete);
    annoncer(client, tr("Auto %1 sur %2…").arg(mode, compteEtNom(int(ids.size()), tr("photo"))));
    SuiviAuto suivi;
    suivi.panneau = panneau;
    // The three callbacks run from later timer ticks, when the panel may have been destroyed. The
    // guarded pointer turns that into false, an empty text or a null record instead of a dangling
    // access.
    const QPointer<PanneauAuto> garde(panneau);
    suivi.enCours = [garde] { return garde && garde->passageEnCours(); };
    suivi.resume = [garde] { return garde ? resumeAuto(*garde) : QString(); };
    suivi.passe = [garde]() -> std::shared_ptr<const void> { return garde ? garde->etatDuPassage() : nullptr; };
    suivi.mode = mode;
    suivi.client = client;
    // The number of photos targeted, not the number modified; the latter appears only in the
    // summary.
    suivi.photos = int(ids.size());
    suivreAuto(std::move(suivi), std::move(reponse));
}

void PilotageLocal::suivreAuto(SuiviAuto suivi, Reponse reponse) {
    toursAuto_ = 0;
    // As a child of the handler, the timer dies with it, so no tick can run on a destroyed
    // handler.
    auto* minuterie = new QTimer(this);
    minuterie->setInterval(100);
    connect(minuterie, &QTimer::timeout, this, [this, minuterie, suivi = std::move(suivi), reponse]() {
        ++toursAuto_;
        // For a pass that ends 250 ms after the start, the ticks at 100 and 200 ms return here and
        // the one at 300 ms concludes, leaving toursAuto_ at 3. Without an enCours callback the
        // first tick concludes.
        if (suivi.panneau && suivi.enCours && suivi.enCours()) return;
        // Stopped before anything else so that a reply which spins the event loop cannot trigger a
        // second one. The deletion is deferred because this lambda, with its captured reply,
        // belongs to the timer's connection and is still running.
        minuterie->stop();
        minuterie->deleteLater();
        if (!suivi.panneau) {
            reponse(false, QStringLiteral("Le panneau Auto a disparu pendant le passage."));
            return;
        }
        PassageAnnulable passage;
        passage.libelle = tr("Auto %1").arg(suivi.mode);
        passage.client = suivi.client;
        passage.autoPasse = true;
        passage.catalogue = cheminCatalogue();
        // Stored as a weak pointer: the history does not keep the panel's record alive, and once
        // it is released the undo finds nothing to match. The list of writes stays empty, since
        // the panel does the undoing.
        if (suivi.passe) passage.passeAuto = suivi.passe();
        empiler(std::move(passage));
        const QString resume = suivi.resume ? suivi.resume() : QString();
        annoncer(suivi.client, resume);
        reponse(true, QJsonObject{{QStringLiteral("mode"), suivi.mode},
                                  {QStringLiteral("photos"), suivi.photos},
                                  {QStringLiteral("summary"), resume}});
    });
    minuterie->start();
}

// Undoes through the panel rather than from stored texts, and replies once in either case.
void PilotageLocal::annulerPassageAuto(const PassageAnnulable& passage, bool memeCatalogue, const QString& client,
                                       Reponse reponse) {
    PanneauAuto* panneau = panneauAuto();
    // Only while the panel's last pass is still the one the client ran, in
    // this catalogue: a pass run by hand since is not the client's to undo.
    const std::shared_ptr<const void> passe = passage.passeAuto.lock();
    // Identity is compared by address. Holding the locked pointer during the comparison keeps the
    // old record allocated, so a newer record cannot sit at the same address and pass for it.
    const bool dernier = panneau != nullptr && memeCatalogue && passe && !panneau->passageEnCours() &&
                         std::shared_ptr<const void>(panneau->etatDuPassage()) == passe;
    // The short circuit matters: the panel is dereferenced, and its undo attempted, only once
    // dernier has established that it exists and still holds this pass.
    if (!dernier || !annulerDernierDe(*panneau)) {
        reponse(false, QStringLiteral("Le dernier passage Auto ne peut plus être annulé."));
        return;
    }
    // Read after the undo, so the summary reflects the panel's state at that point.
    const QString resume = resumeAuto(*panneau);
    annoncer(client, resume);
    reponse(true, QJsonObject{{QStringLiteral("undone"), passage.libelle}, {QStringLiteral("summary"), resume}});
}

}  // namespace vantorel
