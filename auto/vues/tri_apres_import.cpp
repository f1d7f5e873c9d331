/*
 * Runs the sort of a finished import as one background task. lancer copies all its inputs into a
 * task record, and the worker opens its own store, runs a quick pass, then an optional eye pass,
 * and turns the last result into lists of ids. The two threads share one ArretAnalyse, through
 * which a stop reaches the analyser while it is published. The fil flag belongs to the object's
 * own thread: it rises at launch and falls either in the end callback or in attendreFil.
 */
#include "auto/vues/tri_apres_import.h"

#include <QFile>
#include <QMetaType>

#include <set>
#include <unordered_set>

#include "ai/model_store.h"
#include "auto/tri/candidats.h"
#include "auto/tri/magasin_tri.h"
#include "auto/vues/arret_analyse.h"
#include "ui/tasks/taches.h"

namespace vantorel {

namespace {

// What the worker reads, copied at launch, so that a setter called during the run changes nothing
// in it. The stop state is shared so that it lives as long as either side holds it; objet is
// borrowed and serves to emit signals.
struct TacheTriImport {
    TriApresImport* objet = nullptr;
    std::shared_ptr<ArretAnalyse> arret;
    std::vector<tri::PhotoATrier> photos;
    QString cheminMagasin;
    std::string racineModeles;
    QString dossierCache;
    TriApresImport::Chargeur chargeur;
    TriApresImport::Detecteur detecteur;
};

}  // namespace

TriApresImport::TriApresImport(QObject* parent)
    : QObject(parent), tache(std::make_unique<taches::DerniereTache>(this, taches::Pool::Vignettes)) {
    // The lists of ids cross threads in queued signal deliveries, which need the type known to the
    // meta-object system under this name.
    qRegisterMetaType<QList<qint64>>("QList<qint64>");
}

TriApresImport::~TriApresImport() { attendreFil(); }

// The stop is asked before the wait, otherwise the wait would last for the whole analysis. fil is
// lowered here without counting on the end callback, so a new run can start on return.
void TriApresImport::attendreFil() {
    if (!fil) return;
    if (arret) arret->arreter();
    tache->attendre();
    fil = false;
}

bool TriApresImport::lancer(const QString& cheminCatalogue, std::vector<tri::PhotoATrier> photos) {
    if (fil || photos.empty()) return false;
    // A fresh stop state for each run: an earlier stop cannot carry over, and its address
    // identifies the run in the end callback.
    arret = std::make_shared<ArretAnalyse>();
    TacheTriImport t;
    t.objet = this;
    t.arret = arret;
    t.photos = std::move(photos);
    t.cheminMagasin = tri::MagasinTri::cheminPourCatalogue(cheminCatalogue);
    t.racineModeles =
        racineModeles.isEmpty() ? ai::ModelStore::racineParDefaut() : QFile::encodeName(racineModeles).toStdString();
    t.dossierCache = dossierCache;
    t.chargeur = chargeurRemplacant;
    t.detecteur = detecteurRemplacant;
    // The object outlives the work (its destructor waits for it), which
    // emits the object's signals from its own thread.
    tache->lancer(
        [t = std::move(t)](const CancelToken&) {
            TriApresImport* objet = t.objet;
            ArretAnalyse& arret = *t.arret;
            const int n = int(t.photos.size());
            // Both lists stay empty when the store does not open or the run is stopped; termine is
            // still emitted, with sansAvis equal to n.
            QList<qint64> retenues;
            QList<qint64> rejetees;
            {
                tri::MagasinTri magasin;
                if (magasin.ouvrir(t.cheminMagasin)) {
                    const std::set<tri::PaireGardee> gardees = magasin.gardees();
                    tri::AnalyseurTri analyseur(magasin);
                    analyseur.dossierCache = t.dossierCache;
                    if (t.chargeur) analyseur.chargeur = t.chargeur;
                    // From here a stop can reach the analyser itself; one asked earlier is caught
                    // by the test of demande below.
                    arret.publier(&analyseur);
                    auto progression = [objet](int32_t faites, int32_t total) { emit objet->progression(faites, total); };
                    tri::BilanTri bilan;
                    if (!arret.demande.load()) {
                        emit objet->phaseChangee(TriApresImport::tr("Tri rapide"));
                        bilan = analyserSousArret(analyseur, arret, t.photos, progression);
                    }
                    if (!arret.demande.load()) {
                        QList<qint64> premiers;
                        for (const tri::Candidat& c : tri::proposerCandidats(t.photos, bilan.analyses, gardees))
                            if (c.rejetRecommande) premiers << c.photoId;
                        emit objet->premierPassage(premiers);
                        emit objet->phaseChangee(TriApresImport::tr("Analyse des yeux"));
                        bool detecteur = false;
                        // A replacement detector wins over the model files. With neither, or if
                        // the model fails to load, the eye pass is skipped and the quick pass's
                        // result is the final one.
                        if (t.detecteur) {
                            analyseur.detecteur = t.detecteur;
                            detecteur = true;
                        } else if (!t.racineModeles.empty()) {
                            detecteur = analyseur.chargerModeleReperes(t.racineModeles);
                        }
                        if (detecteur && !arret.demande.load())
                            bilan = analyserSousArret(analyseur, arret, t.photos, progression);
                    }
                    // Withdrawn before the block ends and destroys the analyser, so that a later
                    // stop finds no dangling pointer.
                    arret.publier(nullptr);
                    // A stop leaves no opinion at all: the photos it cut
                    // short and the quick pass's proposals are not final.
                    if (!arret.demande.load() && !bilan.annule) {
                        const std::vector<tri::Candidat> finals =
                            tri::proposerCandidats(t.photos, bilan.analyses, gardees);
                        std::unordered_set<qint64> candidats;
                        std::unordered_set<qint64> recommandes;
                        for (const tri::Candidat& c : finals) {
                            candidats.insert(c.photoId);
                            if (c.rejetRecommande) recommandes.insert(c.photoId);
                        }
                        std::unordered_set<qint64> valides;
                        for (const tri::AnalysePhoto& a : bilan.analyses)
                            if (a.valide) valides.insert(a.photoId);
                        // A recommended rejection goes to rejetees, a valid analysis that is no
                        // candidate to retenues. A candidate without a recommendation and an
                        // unreadable photo go to neither list.
                        for (const tri::PhotoATrier& p : t.photos) {
                            if (recommandes.count(p.id) != 0)
                                rejetees << p.id;
                            else if (valides.count(p.id) != 0 && candidats.count(p.id) == 0)
                                retenues << p.id;
                        }
                    }
                }
            }
            // With 10 photos, 2 recommended, 1 other candidate and 1 unreadable, 6 are kept and 10
            // - 6 - 2 = 2 have no opinion.
            const int sansAvis = n - int(retenues.size()) - int(rejetees.size());
            emit objet->termine(int(retenues.size()), int(rejetees.size()), sansAvis, retenues, rejetees);
        },
        [this, run = arret] {
            // Compared so that the late end of an earlier run does not lower the flag of the run
            // that replaced it.
            if (run == arret) fil = false;
        });
    fil = true;
    return true;
}

}  // namespace vantorel

#include "moc_tri_apres_import.cpp"
