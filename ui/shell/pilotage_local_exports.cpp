// The control handler's export tasks and preview renders.
#include "ui/shell/pilotage_local.h"
#include "ui/shell/pilotage_local_arguments.h"

#include "automation/develop_vocabulary.h"
#include "automation/preset_resolution.h"
#include "export/recipes_export.h"
#include "catalog/catalog.h"
#include "engine/compute/row_pool.h"
#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"
#include "metadata/formulation_comptes.h"
#include "ui/develop/develop_session.h"
#include "ui/library/library_model.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/commands/command_registry.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_espace_bibliotheque.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/widgets/theme.h"

#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QPixmap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTimer>

#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <optional>
#include <set>
#include <system_error>
#include <unordered_map>
#include <vector>


namespace vantorel {

using controle::Requete;
using namespace pilotage_arguments;

// ---- export tasks

namespace {

// An assistant's export yields the processor to the interface thread, which
// answers its status requests meanwhile: the worker thread runs at nice 10
// (a tenth of the interface's weight; the thread's own setting on Linux), and
// so do the row workers it spreads its rows over, its own, which start with
// its setting. An unprivileged thread cannot lower its nice value again: the
// pool's thread keeps it until the pool retires it, idle.
class ExportEnRetrait {
public:
    // Changes the calling thread, so it is built inside the worker's job, never on the interface
    // thread. The nice value is set before the row pool is created, because new threads start with
    // their creator's value.
    ExportEnRetrait() {
        constexpr int kGentillesse = 10;
        const id_t fil = id_t(::gettid());
        // getpriority may return -1 as a real nice value, so only errno, cleared just before,
        // tells a failure from a result. A thread already at 10 or above is left as it is.
        errno = 0;
        const int actuelle = ::getpriority(PRIO_PROCESS, fil);
        if (errno == 0 && actuelle < kGentillesse) ::setpriority(PRIO_PROCESS, fil, kGentillesse);
        try {
            // One processor is left out of the pool, with at least one row thread: 8 available
            // give 7, 2 give 1, and 1 also gives 1.
            lignes_.emplace(std::max(engine::processeursDisponibles(), 2) - 1);
            // Reached only when the pool exists. If creating it throws, portee_ stays empty and no
            // scope is installed.
            portee_.emplace(*lignes_);
        } catch (const std::system_error&) {
            // No thread to be had: the process's row pool.
        }
    }

private:
    // Declared before portee_: members are destroyed in reverse order, so the scope ends while the
    // pool it refers to still exists.
    std::optional<engine::RowPool> lignes_;
    std::optional<engine::ScopedRowPool> portee_;
};

}  // namespace

// Runs on the worker, one photo at a time, while the interface thread may call etatTache on the
// same task. The result list is shared under tache.verrou, and the count of finished photos is
// atomic.
void PilotageLocal::executerTache(TacheExport& tache, const std::vector<PhotoRecord>& photos,
                                  const exporter::ExportRecipe& recette, bool ecraser, const Exporteur& exporteur) {
    for (const PhotoRecord& photo : photos) {
        // Stops between two photos. The same token also goes to the exporter, so a cancellation
        // can end the photo being rendered.
        if (tache.annulation.cancelled()) return;
        const QList<exporter::ExportRecipe> recettes{recette};
        const QList<exporter::ExportResult> sortie = exporteur(photo, recettes, tache.dossierSortie, ecraser, &tache.annulation);
        bool interrompue = false;
        {
            // Taken only once the exporter has returned: a status request waits for a few appends,
            // never for a whole render.
            QMutexLocker verrou(&tache.verrou);
            for (const exporter::ExportResult& r : sortie) {
                // A failure seen after a cancellation is taken as its effect and not listed as an
                // error. A file that was written is still recorded, even when the cancellation
                // came during its render.
                if (r.ok || !tache.annulation.cancelled())
                    tache.resultats.append(ResultatTache{r.ok, r.outputPath, r.error});
                else
                    interrompue = true;
            }
            // Counts photos handled, not files written: a photo that failed by itself counts too.
            // One cut short does not, which lets etatTache tell a stopped task from a complete
            // one.
            if (!interrompue) tache.faits.fetch_add(1);
        }
        if (interrompue) return;
    }
}

// Builds the JSON description that the export, status and cancel replies share. It may be called
// at any moment of the task's life.
QJsonObject PilotageLocal::etatTache(const TacheExport& t) const {
    // Read once so that "done" and "remaining" agree: with 7 photos and 3 done, remaining is 4
    // even if the worker finishes another one meanwhile. The file list is read afterwards and may
    // already be one photo ahead.
    const int faits = t.faits.load();
    const bool termine = t.termine.load();
    QJsonArray fichiers;
    QJsonArray erreurs;
    {
        QMutexLocker verrou(&t.verrou);
        for (const ResultatTache& r : t.resultats) {
            if (r.ok)
                fichiers.append(r.chemin);
            else
                erreurs.append(r.erreur);
        }
    }
    QString etat;
    // A cancellation that came too late does not count: cancelled with 5 of 5 done and finished,
    // the task reads "done"; with 3 of 5 it reads "cancelled". Until termine is set, a cancelled
    // task reads "cancelling".
    const bool annulee = t.annulation.cancelled() && !(termine && faits >= t.total);
    if (annulee)
        etat = termine ? QStringLiteral("cancelled") : QStringLiteral("cancelling");
    else if (!termine)
        etat = QStringLiteral("running");
    else
        etat = fichiers.isEmpty() ? QStringLiteral("failed") : QStringLiteral("done");
    QJsonObject o{{QStringLiteral("task_id"), t.id},
                  {QStringLiteral("recipe"), t.recette},
                  {QStringLiteral("output_dir"), t.dossierSortie},
                  {QStringLiteral("total"), t.total},
                  {QStringLiteral("done"), faits},
                  {QStringLiteral("remaining"), std::max(0, t.total - faits)},
                  {QStringLiteral("state"), etat},
                  {QStringLiteral("files"), fichiers},
                  {QStringLiteral("errors"), erreurs},
                  {QStringLiteral("started_at"), t.debut.toString(Qt::ISODate)}};
    // These two keys are present only when their times mean something, so a client can test for
    // them. The time annuleeA is set by exportCancel before it cancels the token.
    if (annulee) o.insert(QStringLiteral("cancelled_at"), t.annuleeA.toString(Qt::ISODate));
    if (termine) o.insert(QStringLiteral("finished_at"), t.fin.toString(Qt::ISODate));
    return o;
}

// Completion step of the job that exportPhotos launches, run after executerTache has returned. It
// closes the task first, then announces it, then answers those who wait, so every reply sent from
// here shows a final state.
void PilotageLocal::terminerTache(const std::shared_ptr<TacheExport>& tache) {
    // Set before termine: etatTache reads fin as soon as termine is true.
    tache->fin = QDateTime::currentDateTime();
    tache->termine.store(true);
    int n = 0;
    {
        QMutexLocker verrou(&tache->verrou);
        for (const ResultatTache& r : tache->resultats) n += r.ok ? 1 : 0;
    }
    const QString message = tr("%1 %2.").arg(compteEtNom(n, tr("fichier")), accorderAdjectif(n, tr("exporté")));
    // The same rule as in etatTache, where termine is now known to be true: a cancellation that
    // stopped no photo is announced as an ordinary export.
    const bool annulee = tache->annulation.cancelled() && tache->faits.load() < tache->total;
    annoncer(tache->client, annulee ? tr("Export annulé%1: %2").arg(theme::kNbsp, message) : message);
    // Taken out of the task before being called, so it runs from here once at most and its
    // captures are released. If exportPhotos has already replied, the call does nothing.
    if (std::function<void()> repondre = std::exchange(tache->repondre, nullptr)) repondre();
    // Emptying the list also breaks a cycle: the waiters added by exportCancel hold shared
    // pointers to the tasks that store them.
    const QList<std::function<void()>> attentes = std::exchange(tache->attentes, {});
    for (const std::function<void()>& a : attentes) a();
}

// Null for an unknown id, and also for an old task that exportPhotos has dropped from the list.
// Callers must handle both alike.
std::shared_ptr<PilotageLocal::TacheExport> PilotageLocal::tacheParId(const QString& id) const {
    for (const std::shared_ptr<TacheExport>& t : tachesExport_)
        if (t->id == id) return t;
    return nullptr;
}

// Checks everything first, then records a task, launches it on the worker and replies once. A
// refused request returns before any task exists.
void PilotageLocal::exportPhotos(const Requete& requete, Reponse reponse) {
    Catalog* c = catalogue();
    if (c == nullptr) {
        reponse(false, kAucunCatalogue);
        return;
    }
    const QJsonObject& a = requete.arguments;
    const QString dossier = texteArg(a, "output_dir");
    QString erreur;
    if (!cheminPermis(dossier, requete, &erreur, true)) {
        reponse(false, erreur);
        return;
    }
    const QList<qint64> ids = cibles(a, &erreur);
    if (ids.isEmpty()) {
        reponse(false, erreur);
        return;
    }
    exporter::ExportRecipe recette;
    if (!controle::trouverRecette(texteArg(a, "recipe"), &recette, &erreur)) {
        reponse(false, erreur);
        return;
    }
    // The recipe's subfolder is where the files land: it answers to the
    // same rule as the output folder.
    const QString destination = QDir::cleanPath(dossier + QLatin1Char('/') + recette.subfolder);
    // The path is already normalised here: with output folder /a/b and subfolder ../c, the folder
    // judged is /a/c, which the first check did not see.
    if (!cheminPermis(destination, requete, &erreur, true)) {
        reponse(false, erreur);
        return;
    }
    const QString sortie = QDir::cleanPath(dossier);
    // Created only after the photos, the recipe and both paths were accepted, so that a request
    // refused for one of them makes no folder here.
    if (!QDir().mkpath(sortie)) {
        reponse(false, QStringLiteral("Dossier de sortie impossible à créer : %1").arg(sortie));
        return;
    }
    // The catalogue's answer is indexed by id, then read back in the order of the request, so the
    // export order does not depend on the query's. Ids without a record are skipped and do not
    // count in the total.
    std::unordered_map<std::int64_t, PhotoRecord> trouvees;
    for (PhotoRecord& r : c->photosByIds(std::vector<std::int64_t>(ids.begin(), ids.end())))
        trouvees.emplace(r.id, std::move(r));
    std::vector<PhotoRecord> photos;
    for (qint64 id : ids) {
        const auto it = trouvees.find(id);
        if (it != trouvees.end()) photos.push_back(it->second);
    }
    const bool ecraser = boolArg(a, "overwrite", false);
    // Out-of-range waits are brought back rather than refused: 900 becomes 300, -5 becomes 0, and
    // 0 means reply at once.
    const int attente = int(std::clamp<qint64>(entierArg(a.value(QLatin1String("wait_seconds")), 0), 0, 300));
    derniereAttente_ = attente;

    auto tache = std::make_shared<TacheExport>();
    tache->id = QStringLiteral("export-%1").arg(++compteurExports_);
    tache->client = nomClient(requete);
    tache->recette = recette.name;
    tache->dossierSortie = sortie;
    // The total is the number of records found, not of ids asked for: the state and "remaining"
    // are measured against it.
    tache->total = int(photos.size());
    tache->debut = QDateTime::currentDateTime();
    // The list runs from oldest to newest. Pruning starts at the front and stops at the first
    // unfinished task, so a long export there can keep more than 20 entries.
    tachesExport_.append(tache);
    while (tachesExport_.size() > 20 && tachesExport_.first()->termine.load()) tachesExport_.removeFirst();

    // One reply: at once, at the end of the wait or at the end of the task.
    auto repondu = std::make_shared<bool>(false);
    // Weak because the task stores this closure in its repondre field: a shared pointer would make
    // the task own itself until that field is cleared.
    std::weak_ptr<TacheExport> faible = tache;
    auto repondre = [this, faible, repondu, reponse] {
        const std::shared_ptr<TacheExport> t = faible.lock();
        // Both the timer and terminerTache may call this; the shared flag lets only the first one
        // reply.
        if (*repondu || !t) return;
        *repondu = true;
        reponse(true, etatTache(*t));
    };
    // Stored before the launch, so that the completion step finds it however short the export is.
    tache->repondre = repondre;
    // Copied here, so the worker uses its own copy and not the member. An empty one falls back on
    // the program's own export function.
    Exporteur exporteur = exporteur_;
    if (!exporteur)
        exporteur = [](const PhotoRecord& photo, const QList<exporter::ExportRecipe>& recettes, const QString& vers,
                       bool remplacer, const CancelToken* annulation) {
            return exporter::exportPhotoRecipes(photo, recettes, vers, remplacer, false, annulation, nullptr);
        };
    // Both closures own the task, which therefore lives until its completion step has run.
    // ExportEnRetrait is built in the job itself, so that the worker thread is the one it lowers.
    travaux_->lancer(
        [tache, photos = std::move(photos), recette, ecraser, exporteur](const CancelToken&) {
            const ExportEnRetrait retrait;
            executerTache(*tache, photos, recette, ecraser, exporteur);
        },
        [this, tache] { terminerTache(tache); });
    // Without a wait, the reply carries the state just after launch and the client follows the
    // task by its id. With one, the first of the timer and the end of the task replies. Having
    // this as its context, the timer does not fire once the handler is destroyed.
    if (attente < 1)
        repondre();
    else
        QTimer::singleShot(attente * 1000, this, repondre);
}

// Replies at once, running task or not. Without a task_id it describes every task still in the
// list, oldest first.
void PilotageLocal::exportStatus(const Requete& requete, Reponse reponse) {
    const QString id = texteArg(requete.arguments, "task_id");
    if (!id.isEmpty()) {
        const std::shared_ptr<TacheExport> t = tacheParId(id);
        if (!t) {
            reponse(false, QStringLiteral("Tâche d'export inconnue : « %1 » (voir get_status, champ exports).").arg(id));
            return;
        }
        reponse(true, etatTache(*t));
        return;
    }
    QJsonArray taches;
    for (const std::shared_ptr<TacheExport>& t : tachesExport_) taches.append(etatTache(*t));
    reponse(true, QJsonObject{{QStringLiteral("count"), int(taches.size())}, {QStringLiteral("tasks"), taches}});
}

// Asks the chosen tasks to stop, then replies when the last one has ended, or after 30 seconds.
// Without a task_id it takes all the unfinished ones; with none running, the reply is an empty
// list.
void PilotageLocal::exportCancel(const Requete& requete, Reponse reponse) {
    const QString id = texteArg(requete.arguments, "task_id");
    QList<std::shared_ptr<TacheExport>> choisies;
    if (!id.isEmpty()) {
        const std::shared_ptr<TacheExport> t = tacheParId(id);
        if (!t) {
            reponse(false, QStringLiteral("Tâche d'export inconnue : « %1 » (voir get_status, champ exports).").arg(id));
            return;
        }
        choisies << t;
    } else {
        for (const std::shared_ptr<TacheExport>& t : tachesExport_)
            if (!t->termine.load()) choisies << t;
    }
    QList<std::shared_ptr<TacheExport>> enCours;
    for (const std::shared_ptr<TacheExport>& t : choisies) {
        // A finished task named by its id is not cancelled, but it remains in choisies and the
        // reply still gives its state.
        if (t->termine.load()) continue;
        // A second request on a task already stopping keeps the first cancellation time, and still
        // waits for its end.
        if (!t->annulation.cancelled()) {
            t->annuleeA = QDateTime::currentDateTime();
            t->annulation.cancel();
        }
        enCours << t;
    }
    auto repondu = std::make_shared<bool>(false);
    // Holds the chosen tasks themselves, so the reply can describe them even if the list has
    // dropped them since. A single task is returned as it is when an id was given, otherwise as a
    // counted list.
    auto repondre = [this, choisies, id, repondu, reponse] {
        if (*repondu) return;
        *repondu = true;
        if (!id.isEmpty()) {
            reponse(true, etatTache(*choisies.first()));
            return;
        }
        QJsonArray taches;
        for (const std::shared_ptr<TacheExport>& t : choisies) taches.append(etatTache(*t));
        reponse(true, QJsonObject{{QStringLiteral("count"), int(choisies.size())}, {QStringLiteral("tasks"), taches}});
    };
    if (enCours.isEmpty()) {
        repondre();
        return;
    }
    // One countdown for all the tasks: with three running, each end takes one off and the third
    // replies. terminerTache sets termine before calling these, so the last task is already final
    // in that reply.
    auto restantes = std::make_shared<int>(int(enCours.size()));
    for (const std::shared_ptr<TacheExport>& t : enCours)
        t->attentes.append([restantes, repondre] {
            if (--*restantes == 0) repondre();
        });
    // A photo that is slow to stop does not hold the client longer: the reply then shows
    // "cancelling" for tasks not yet ended, and the later countdown finds the flag already set.
    QTimer::singleShot(30000, this, repondre);
}

// ---- preview renders

exporter::ExportRecipe PilotageLocal::recetteApercu(int taille) {
    // Built in code rather than looked up among the recipes, so a preview does not depend on them.
    // Only the edge length varies, within the range that renderPreview has checked.
    exporter::ExportRecipe recette;
    recette.name = QStringLiteral("Aperçu du pilotage");
    recette.enabled = true;
    recette.settings.format = exporter::ExportSettings::Png;
    recette.settings.quality = 90;
    recette.settings.depth = 8;
    recette.settings.resizeMode = 1;
    recette.settings.resizeEdge = taille;
    return recette;
}

QString PilotageLocal::dossierApercus() { return controle::dossierSupport() + QStringLiteral("/apercus"); }

namespace {

// The previews' folder, ours and closed to others: created 0700, or an
// existing real folder of this user put back to 0700.
bool preparerApercus(const QString& dossier) {
    if (!controle::preparerDossierSupport()) return false;
    const QByteArray nom = QFile::encodeName(dossier);
    // An existing entry is not yet a failure: the checks below decide whether it can be used.
    if (::mkdir(nom.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    // lstat does not follow links, so a symbolic link in the folder's place fails the directory
    // test instead of leading elsewhere.
    if (::lstat(nom.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    return (st.st_mode & 0777) == 0700 || ::chmod(nom.constData(), 0700) == 0;
}

// Keeps the newest preview folders; only real folders of the previews' own
// names are removed, links are left alone.
void elaguerApercus(const QString& dossier, int gardes) {
    // The shape of the names that renderPreview makes: date, time, milliseconds, photo id, then
    // the six characters filled in by mkdtemp. Changing the template there without this pattern
    // would leave the new folders out of the pruning.
    static const QRegularExpression kNom(QStringLiteral("^\\d{8}-\\d{6}-\\d{3}-\\d+-[A-Za-z0-9]{6}$"));
    QStringList noms;
    for (const QString& nom : QDir(dossier).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden)) {
        if (!kNom.match(nom).hasMatch()) continue;
        struct stat st {};
        if (::lstat(QFile::encodeName(dossier + QLatin1Char('/') + nom).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        noms << nom;
    }
    // The name starts with its time, of a fixed width.
    std::sort(noms.begin(), noms.end(), std::greater<QString>());
    // Newest first after the sort, so the index is the number kept: with gardes at 3 and five
    // folders, those at 3 and 4 go. With fewer folders than gardes the loop does not run.
    for (qsizetype i = gardes; i < noms.size(); ++i) QDir(dossier + QLatin1Char('/') + noms[i]).removeRecursively();
}

}  // namespace

// Renders one photo to a PNG in a new folder and replies with its path and size. The arguments are
// checked on the calling thread; the render then goes to the worker, and the reply comes from the
// completion step.
void PilotageLocal::renderPreview(const Requete& requete, Reponse reponse) {
    MainWindow::Private& p = prive(*fenetre_);
    Catalog* c = catalogue();
    if (c == nullptr) {
        reponse(false, kAucunCatalogue);
        return;
    }
    const QJsonObject& a = requete.arguments;
    const QString aucune = QStringLiteral("Aucune photo à rendre : passez « photo_id » (voir list_photos).");
    std::optional<PhotoRecord> photo;
    const QJsonValue idValeur = a.value(QLatin1String("photo_id"));
    // An explicit photo_id is final: if it is invalid or unknown, the request fails rather than
    // falling back on the open or selected photo. A JSON null counts as absent.
    if (!idValeur.isUndefined() && !idValeur.isNull()) {
        const qint64 id = entierArg(idValeur, -1);
        if (id >= 0) photo = c->photoById(id);
    } else if (const DevelopSession* session = p.sessionDeveloppement();
               session != nullptr && p.pageStack != nullptr &&
               p.pageStack->currentIndex() == MainWindow::PageDeveloppement && session->idPhoto()) {
        // Used only while the develop page is the one displayed; a session left open behind
        // another page gives way to the library's selection.
        photo = c->photoById(*session->idPhoto());
    } else {
        const QList<PhotoRecord> choisies = fenetre_->espaceBibliotheque().selectedRecords();
        if (!choisies.isEmpty()) photo = c->photoById(choisies.first().id);
    }
    if (!photo) {
        reponse(false, aucune);
        return;
    }
    qint64 taille = 1024;
    const QJsonValue tailleValeur = a.value(QLatin1String("size"));
    if (!tailleValeur.isUndefined() && !tailleValeur.isNull()) {
        // An unreadable size becomes -1 and is refused by the range test, unlike the export's
        // wait, which is clamped.
        taille = entierArg(tailleValeur, -1);
        if (taille < 128 || taille > 2048) {
            reponse(false, QStringLiteral("« size » va de 128 à 2048 pixels."));
            return;
        }
    }
    // A missing value, or one that is not an object, gives an empty object here, and the photo is
    // rendered with its stored settings.
    const QJsonObject reglages = a.value(QLatin1String("settings")).toObject();
    if (!reglages.isEmpty()) {
        const std::string actuel = photo->develop_params.str();
        QJsonObject partiel;
        engine::DevelopParams fusion;
        QString erreur;
        if (!controle::platsVersPartiel(reglages, actuel, false, &partiel, &erreur) ||
            !controle::fusionnerReglages(actuel, partiel, &fusion, &erreur)) {
            reponse(false, erreur);
            return;
        }
        // Only the local copy of the record changes: the trial settings reach the render and are
        // not written to the catalogue here.
        photo->develop_params = engine::toJson(fusion);
    }
    const exporter::ExportRecipe recette = recetteApercu(int(taille));
    // One folder of its own per preview, made by mkdtemp in our closed folder.
    const QString parent = dossierApercus();
    // mkdtemp writes the final name into this buffer, in place of the six X. It must therefore be
    // modifiable, and dossier is decoded from it only after the call.
    QByteArray modele = QFile::encodeName(parent + QLatin1Char('/') +
                                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) +
                                          QStringLiteral("-%1-XXXXXX").arg(photo->id));
    // The order matters: mkdtemp needs the parent folder, and is not tried when the parent could
    // not be prepared.
    if (!preparerApercus(parent) || ::mkdtemp(modele.data()) == nullptr) {
        reponse(false, QStringLiteral("Dossier temporaire impossible à créer : %1").arg(parent));
        return;
    }
    const QString dossier = QFile::decodeName(modele);
    // The render, the picture's size from its PNG header and the pruning of
    // older previews all run on the worker: the interface thread only replies.
    struct Rendu {
        QList<exporter::ExportResult> resultats;
        QSize taille;
    };
    // Shared by the two closures below: the job fills it, then the completion step reads it.
    auto rendu = std::make_shared<Rendu>();
    const qint64 id = photo->id;
    Exporteur exporteur = exporteur_;
    if (!exporteur)
        exporteur = [](const PhotoRecord& photo, const QList<exporter::ExportRecipe>& recettes, const QString& vers,
                       bool remplacer, const CancelToken* annulation) {
            return exporter::exportPhotoRecipes(photo, recettes, vers, remplacer, false, annulation, nullptr);
        };
    travaux_->lancer(
        [rendu, record = *photo, recette, dossier, parent, exporteur](const CancelToken& jeton) {
            rendu->resultats = exporteur(record, QList<exporter::ExportRecipe>{recette}, dossier, true, &jeton);
            if (!rendu->resultats.isEmpty() && rendu->resultats.first().ok)
                rendu->taille = QImageReader(rendu->resultats.first().outputPath).size();
            // Done after the render, and also when it failed, so the new folder is itself counted
            // among those kept.
            elaguerApercus(parent, kApercusGardes);
        },
        [rendu, reponse, id] {
            const QList<exporter::ExportResult>& resultats = rendu->resultats;
            if (!resultats.isEmpty() && resultats.first().ok) {
                // If the file's size cannot be read, the reply still succeeds and gives 0 by 0.
                const QSize taille = rendu->taille.isValid() ? rendu->taille : QSize(0, 0);
                reponse(true, QJsonObject{{QStringLiteral("photo_id"), id},
                                          {QStringLiteral("path"), resultats.first().outputPath},
                                          {QStringLiteral("width"), taille.width()},
                                          {QStringLiteral("height"), taille.height()}});
            } else {
                // An exporter that returns nothing has no error text to pass on, so a message of
                // its own stands in for it.
                reponse(false, QStringLiteral("Rendu impossible%1: %2")
                                   .arg(theme::kNbsp, resultats.isEmpty() ? QStringLiteral("aucun résultat.")
                                                                          : resultats.first().error));
            }
        });
}

}  // namespace vantorel
