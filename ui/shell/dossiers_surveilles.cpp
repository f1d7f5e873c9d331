/*
 * Finds new image files in the watched folders and hands them to the import in batches, one folder
 * at a time. Directory changes and a timer both lead to verifierMaintenant(), whose background
 * scan returns to traiterBalayage(). There a file goes from candidate to ready once its size and
 * date have held still long enough, and tenterRemettre() passes a folder's ready files to
 * lancerImport. importTermine() reports what was imported, and conclureLot() records it in a JSON
 * memory beside the catalogue, so that unchanged files are not offered again.
 */
#include "ui/shell/dossiers_surveilles.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSettings>
#include <QTimer>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "engine/decode/raw/raw_decoder.h"
#include "engine/model/file_access.h"
#include "import/develop_defaults.h"
#include "import/import_formats.h"
#include "import/import_request.h"
#include "metadata/formulation_comptes.h"
#include "ui/tasks/taches.h"

namespace vantorel {

namespace {

// The memory file is ours; a bound keeps a stray huge file out.
constexpr qint64 kTailleMemoireMax = 256ll * 1024 * 1024;

// The character after the prefix must be a slash: /a/photos holds /a/photos/x.jpg and
// /a/photos/b/y.jpg, but not /a/photos2/x.jpg nor itself. The size test comes first and keeps at()
// within the string.
bool appartientAuDossier(const QString& fichier, const QString& dossier) {
    return fichier.size() > dossier.size() && fichier.startsWith(dossier) && fichier.at(dossier.size()) == '/';
}

qint64 maintenantMs() { return QDateTime::currentMSecsSinceEpoch(); }

// Asked of Qt once and kept. The scan reaches this from its background task, and the language
// makes the first initialization of a local static thread-safe.
const QList<QByteArray>& formatsLecteur() {
    static const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    return formats;
}

}  // namespace

DossiersSurveilles::DossiersSurveilles(QString cheminCatalogue, QObject* parent)
    : SurveillanceDossiers(parent), cheminCatalogue_(std::move(cheminCatalogue)) {}

// The flag goes up first so that nothing new starts, and the task is released here, while the
// other members still exist, rather than during their destruction.
DossiersSurveilles::~DossiersSurveilles() {
    arret_ = true;
    if (minuterieBalayage_ != nullptr) minuterieBalayage_->stop();
    balayage_.reset();  // waits for a scan still running
}

// Runs once, and not at all after arreter(). Settings and memory are loaded before the first scan,
// which needs the folder list and must recognize files already handled; balayage_ must exist
// before verifierMaintenant() uses it.
void DossiersSurveilles::demarrer() {
    if (demarre_ || arret_) return;
    demarre_ = true;
    chargerReglages();
    chargerMemoire();
    // Starts with no path: traiterBalayage() adds the folders once a scan has found them.
    observateurDossiers_ = new QFileSystemWatcher(this);
    connect(observateurDossiers_, &QFileSystemWatcher::directoryChanged, this, &DossiersSurveilles::verifierMaintenant);
    minuterieBalayage_ = new QTimer(this);
    minuterieBalayage_->setInterval(cadenceMs_);
    connect(minuterieBalayage_, &QTimer::timeout, this, &DossiersSurveilles::verifierMaintenant);
    minuterieBalayage_->start();
    balayage_ = std::make_unique<taches::DerniereTache>(this, taches::Pool::Requetes);
    verifierMaintenant();
    emit etatsChange();
}

// Pointers are set to null before the objects go, since the other methods test them. A scan still
// running ends normally, but its result is dropped because arret_ is set.
void DossiersSurveilles::arreter() {
    arret_ = true;
    delete std::exchange(minuterieBalayage_, nullptr);
    delete std::exchange(observateurDossiers_, nullptr);
}

// One scan runs at a time. A call made during a scan is dropped, not queued; the next timer tick
// looks again.
void DossiersSurveilles::verifierMaintenant() {
    if (arret_ || !demarre_ || suspenduGlobalement_ || balayageEnVol_) return;
    QVector<std::pair<QString, bool>> paires;
    for (const Reglage& r : reglages_)
        if (r.actif) paires.push_back({r.chemin, r.recursif});
    // With no active folder there is nothing to scan, but a batch already handed over still has to
    // be concluded.
    if (paires.isEmpty()) {
        tenterRemettre();
        return;
    }
    const int generation = ++generation_;
    balayageEnVol_ = true;
    balayage_->lancer(
        [paires](const CancelToken&) {
            // The task works on its own copy of the paths and touches no member, so the folder
            // list can change while it runs.
            QVector<ResultatDossier> resultats;
            for (const auto& [chemin, recursif] : paires) resultats.push_back(balayerDossier(chemin, recursif));
            return resultats;
        },
        [this, generation](const QVector<ResultatDossier>& resultats) {
            // Cleared before the result is judged: if it stayed set for a dropped result, no later
            // scan could start.
            balayageEnVol_ = false;
            if (generation == generation_ && !arret_) traiterBalayage(resultats);
        });
}

// The refusals come first because the later tests look at the name's type: "._IMG.CR2" ends like a
// RAW file and must be turned down before isRawFile() is asked. "photo" and "photo." have no
// suffix and are refused too.
bool DossiersSurveilles::estEligible(const QString& nom) {
    const QString bas = nom.toLower();
    for (const char* s : {".part", ".tmp", ".crdownload", ".download"})
        if (bas.endsWith(QLatin1String(s))) return false;
    if (nom.startsWith(QLatin1String("._"))) return false;
    const int point = bas.lastIndexOf('.');
    const QString suffixe = point < 0 ? QString() : bas.mid(point + 1);
    if (suffixe.isEmpty()) return false;
    if (RawDecoder::isRawFile(nom.toStdString())) return true;
    return formats::statutImageRendue(suffixe, formatsLecteur()) == 0;
}

namespace {

// The eligibility of a name, by its lower-cased suffix for the common case
// (the test asks the decoders and the image readers).
class Eligibilite {
public:
    // The answer is kept per suffix, so a folder of a thousand .JPG and .jpg files asks the
    // decoders once. This holds because the temporary endings refused by estEligible() are
    // themselves whole last suffixes.
    bool operator()(const QString& nom) {
        const int point = nom.lastIndexOf('.');
        // These names bypass the table: "._a.jpg" would otherwise store a refusal under "jpg" and
        // shut out the real JPEG files that follow.
        if (point < 0 || nom.startsWith(QLatin1String("._"))) return DossiersSurveilles::estEligible(nom);
        const QString suffixe = nom.mid(point + 1).toLower();
        auto it = parSuffixe_.constFind(suffixe);
        if (it == parSuffixe_.constEnd()) it = parSuffixe_.insert(suffixe, DossiersSurveilles::estEligible(nom));
        return it.value();
    }

private:
    QHash<QString, bool> parSuffixe_;
};

// Lists one directory: its regular files (links to files followed) and, for
// a walk, its subdirectories (never through a link); hidden entries skipped.
void listerRepertoire(const QString& dossier, Eligibilite& eligible, QVector<DossiersSurveilles::EmpreinteFichier>& sortie,
                      QStringList* sousRepertoires, bool* tenuUnFichier) {
    const QByteArray chemin = QFile::encodeName(dossier);
    DIR* d = ::opendir(chemin.constData());
    if (d == nullptr) return;
    const int fd = ::dirfd(d);
    while (const dirent* e = ::readdir(d)) {
        // This also drops "." and "..", without which a walk would go round in circles or climb
        // out of the folder.
        if (e->d_name[0] == '.') continue;
        struct stat st {};
        // The type given by readdir saves a stat. Some file systems leave it unknown, and such
        // entries go on to fstatat below.
        const bool dossierSur = e->d_type == DT_DIR;
        if (dossierSur) {
            if (sousRepertoires) *sousRepertoires << dossier + '/' + QFile::decodeName(e->d_name);
            continue;
        }
        // With flags at 0 a link is followed, so size and date are those of its target. A dangling
        // link, or a file removed since it was listed, fails here and is skipped.
        if (::fstatat(fd, e->d_name, &st, 0) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            // A link to a folder is not followed; an unknown type is read.
            struct stat l {};
            // The second look does not follow links: a real folder of unknown type passes, a link
            // to a folder does not. That keeps the walk free of loops.
            if (sousRepertoires && ::fstatat(fd, e->d_name, &l, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(l.st_mode))
                *sousRepertoires << dossier + '/' + QFile::decodeName(e->d_name);
            continue;
        }
        if (!S_ISREG(st.st_mode)) continue;
        // Set before the eligibility test, so a subfolder holding other kinds of files is still
        // reported for watching.
        if (tenuUnFichier) *tenuUnFichier = true;
        const QString nom = QFile::decodeName(e->d_name);
        if (!eligible(nom)) continue;
        // Seconds and nanoseconds become milliseconds: 12 s and 345678901 ns give 12000 + 345 =
        // 12345.
        const qint64 mtime = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        sortie.push_back({dossier + '/' + nom, qint64(st.st_size), mtime});
    }
    ::closedir(d);
}

}  // namespace

// A missing folder is flagged rather than returned as an empty list, because traiterBalayage()
// reports it as an error. The path is returned as received, since it is the key of the folder's
// state and ready list.
DossiersSurveilles::ResultatDossier DossiersSurveilles::balayerDossier(const QString& chemin, bool recursif) {
    ResultatDossier r;
    r.chemin = chemin;
    r.recursif = recursif;
    if (!QDir(chemin).exists()) {
        r.introuvable = true;
        return r;
    }
    const QString racine = QDir(chemin).absolutePath();
    Eligibilite eligible;
    if (!recursif) {
        listerRepertoire(racine, eligible, r.empreintes, nullptr, nullptr);
        std::sort(r.empreintes.begin(), r.empreintes.end(),
                  [](const EmpreinteFichier& a, const EmpreinteFichier& b) { return a.chemin < b.chemin; });
        return r;
    }
    // An explicit stack replaces recursion: listerRepertoire() adds subfolders to the end and the
    // next turn takes the last one.
    QStringList aVisiter{racine};
    while (!aVisiter.isEmpty()) {
        const QString dossier = aVisiter.takeLast();
        bool tenu = false;
        listerRepertoire(dossier, eligible, r.empreintes, &aVisiter, &tenu);
        // Subfolders without a regular file are left out, which limits the number of watched
        // paths. A first file arriving in one is found by the timer's scan.
        if (tenu) r.sousDossiers.push_back(dossier);
    }
    return r;
}

// Creates the state on first use, which is why the const readers go through constFind instead.
DossiersSurveilles::EtatInterne& DossiersSurveilles::etatDe(const QString& dossier) {
    return etatsInternes_[dossier];
}

void DossiersSurveilles::traiterBalayage(const QVector<ResultatDossier>& resultats) {
    const qint64 maintenant = maintenantMs();
    bool change = false;
    QSet<QString> surveilles;
    if (observateurDossiers_ != nullptr) {
        // The watched paths are fetched once, so surveiller() can skip known folders without
        // asking the watcher for each.
        const QStringList d = observateurDossiers_->directories();
        surveilles = QSet<QString>(d.begin(), d.end());
    }
    auto surveiller = [this, &surveilles](const QString& dossier) {
        if (observateurDossiers_ == nullptr || surveilles.contains(dossier)) return;
        observateurDossiers_->addPath(dossier);
        surveilles.insert(dossier);
    };
    for (const ResultatDossier& r : resultats) {
        EtatInterne& etat = etatDe(r.chemin);
        if (r.introuvable) {
            // The error is set and signalled on the change to missing, not again at each scan
            // while the disk is away.
            if (!etat.introuvable) {
                etat.introuvable = true;
                etat.derniereErreur = tr("dossier introuvable (disque déconnecté\u00a0?)");
                change = true;
            }
            // Candidates are forgotten so that their waiting time starts afresh when the folder
            // comes back.
            for (auto it = candidats_.begin(); it != candidats_.end();)
                it = appartientAuDossier(it.key(), r.chemin) ? candidats_.erase(it) : std::next(it);
            // Taken off the watcher so that surveiller() adds the folder again on its return.
            if (observateurDossiers_ != nullptr) observateurDossiers_->removePath(r.chemin);
            continue;
        }
        if (etat.introuvable) {
            etat.introuvable = false;
            change = true;
        }
        surveiller(r.chemin);
        for (const QString& s : r.sousDossiers) surveiller(s);

        QSet<QString> lot;
        // Files of the batch under way are not in the memory yet; without this set they would
        // become candidates again during their own import.
        if (lotEnCours_)
            for (const EmpreinteFichier& f : fichiersDuLot_) lot.insert(f.chemin);
        // Worked out before the loop adds candidates. If there were none, nothing can have
        // vanished, and neither the set of seen paths nor the clean-up below is needed.
        const bool candidatsDuDossier = std::any_of(candidats_.keyBegin(), candidats_.keyEnd(), [&r](const QString& c) {
            return appartientAuDossier(c, r.chemin);
        });
        QSet<QString> vus;
        QVector<EmpreinteFichier> stables;
        for (const EmpreinteFichier& f : r.empreintes) {
            if (candidatsDuDossier) vus.insert(f.chemin);
            if (dejaTraite(f) || lot.contains(f.chemin)) continue;
            auto it = candidats_.find(f.chemin);
            if (it == candidats_.end()) {
                candidats_.insert(f.chemin, Candidat{f, maintenant});
                continue;
            }
            // With a delay of 2000 ms, a file first seen at 0 and unchanged waits at 1500 and is
            // ready at 2500. If its size changed at 1500, the count restarts there and at 2500 it
            // still waits. In the waiting case the candidate is left alone, so its first time
            // stands.
            switch (stabilite(it->empreinte, it->depuis, f, maintenant, stabiliteMs_)) {
            case 1:
                *it = Candidat{f, maintenant};
                break;
            case 0:
                stables.push_back(f);
                candidats_.erase(it);
                break;
            default:
                break;
            }
        }
        // Candidates of this folder that the scan no longer met were deleted or renamed, and are
        // dropped.
        if (candidatsDuDossier)
            for (auto it = candidats_.begin(); it != candidats_.end();)
                it = appartientAuDossier(it.key(), r.chemin) && !vus.contains(it.key()) ? candidats_.erase(it)
                                                                                        : std::next(it);
        for (const EmpreinteFichier& f : stables) {
            // A ready file is not in the memory, so later scans make it a candidate again; this
            // test keeps it from being listed twice. Where watched folders overlap, the file stays
            // with the folder that claimed it first.
            if (dossierDuPret_.contains(f.chemin)) continue;
            fichiersPrets_[r.chemin].push_back(f);
            dossierDuPret_.insert(f.chemin, r.chemin);
        }
    }
    // Sent after the loop, so one scan gives at most one such signal here, however many folders
    // changed.
    if (change) emit etatsChange();
    tenterRemettre();
}

// Hands over at most one batch per call, and none while another is under way. What cannot leave
// now stays in the ready lists for a later call.
void DossiersSurveilles::tenterRemettre() {
    if (arret_ || suspenduGlobalement_) return;
    if (lotEnCours_) {
        if (estOccupe && estOccupe()) return;
        // The import is no longer busy, so the batch is closed even if importTermine() never came;
        // its files then count as not confirmed.
        conclureLot();
    }
    // Asked again because conclureLot() emits signals, and a receiver may have started other work.
    if (estOccupe && estOccupe()) return;
    if (!lancerImport) return;
    for (const Reglage& reglage : reglages_) {
        if (!reglage.actif) continue;
        const auto e = etatsInternes_.constFind(reglage.chemin);
        // The ready files of a missing folder are kept until a scan finds the folder again.
        if (e != etatsInternes_.constEnd() && e->introuvable) continue;
        const auto p = fichiersPrets_.find(reglage.chemin);
        if (p == fichiersPrets_.end() || p->isEmpty()) continue;
        QVector<EmpreinteFichier> lot = std::move(*p);
        fichiersPrets_.erase(p);
        QStringList fichiers;
        for (const EmpreinteFichier& f : lot) {
            fichiers << f.chemin;
            dossierDuPret_.remove(f.chemin);
        }
        // The batch is fully described before the signal and the launch: if the import ended
        // within lancerImport, importTermine() would already need this state.
        lotEnCours_ = true;
        lotConfirme_ = false;
        confirmesDuLot_.clear();
        dossierDuLot_ = reglage.chemin;
        fichiersDuLot_ = std::move(lot);
        emit etatsChange();
        const ImportOptions options = optionsPourLot(reglage, fichiers);
        lancerImport(options);
        // One folder per batch, since the options (destination, keywords, preset) belong to the
        // folder. The order of the settings decides which goes first.
        return;
    }
}

void DossiersSurveilles::importTermine(const QStringList& importes) {
    // The end of an import that was not started from here is ignored.
    if (!lotEnCours_) return;
    lotConfirme_ = true;
    confirmesDuLot_ = QSet<QString>(importes.begin(), importes.end());
    // During a suspension the confirmed paths are just kept; after it, tenterRemettre() concludes
    // the batch with them.
    if (!arret_ && !suspenduGlobalement_) conclureLot();
}

// Sorts the batch three ways: confirmed files go into the memory, unconfirmed ones return to the
// ready list, and those whose count of offers reaches kOffresMax go into the memory as well. A
// file given up this way is not offered again until its fingerprint changes.
void DossiersSurveilles::conclureLot() {
    int importes = 0;
    int abandonnes = 0;
    QVector<EmpreinteFichier> aReoffrir;
    // Inserting replaces an older fingerprint of the same path and gives it a new rank. The count
    // of offers is removed, so a later version of the file starts from zero.
    auto memoriser = [this](const EmpreinteFichier& f) {
        memoire_.insert(f.chemin, EntreeMemoire{f, rangMemoire_++});
        offres_.remove(f.chemin);
    };
    for (const EmpreinteFichier& f : fichiersDuLot_) {
        if (lotConfirme_ && confirmesDuLot_.contains(f.chemin)) {
            memoriser(f);
            ++importes;
        } else if (++offres_[f.chemin] >= kOffresMax) {
            memoriser(f);
            ++abandonnes;
        } else {
            aReoffrir.push_back(f);
        }
    }
    // A batch that only goes back to the ready list leaves the memory as it was, so nothing is
    // written.
    if (importes > 0 || abandonnes > 0) sauverMemoire();
    EtatInterne& etat = etatDe(dossierDuLot_);
    etat.importes += importes;
    if (abandonnes > 0)
        etat.derniereErreur = QObject::tr("%1 non %2").arg(compteEtNom(abandonnes, QObject::tr("fichier")),
                                                           accorderAdjectif(abandonnes, QObject::tr("importé")));
    else if (importes > 0)
        etat.derniereErreur.clear();
    // The files the import did not confirm wait for the next hand-over.
    QVector<EmpreinteFichier>& prets = fichiersPrets_[dossierDuLot_];
    for (const EmpreinteFichier& f : aReoffrir)
        if (!dossierDuPret_.contains(f.chemin)) {
            prets.push_back(f);
            dossierDuPret_.insert(f.chemin, dossierDuLot_);
        }
    // The folder's name is put aside for the message and the batch state cleared before the
    // signals, so a receiver that calls back finds no batch under way.
    const QString dossier = std::exchange(dossierDuLot_, QString());
    lotEnCours_ = false;
    lotConfirme_ = false;
    confirmesDuLot_.clear();
    fichiersDuLot_.clear();
    if (importes > 0) emit messageBarreEtat(texteLotImporte(importes, QFileInfo(dossier).fileName()));
    emit etatsChange();
}

// The absolute path identifies a folder: adding one already listed replaces its settings in place
// and keeps its position.
void DossiersSurveilles::ajouterDossier(const Reglage& reglage) {
    if (reglage.chemin.isEmpty()) return;
    Reglage copie = reglage;
    copie.chemin = QFileInfo(reglage.chemin).absoluteFilePath();
    auto it = std::find_if(reglages_.begin(), reglages_.end(),
                           [&copie](const Reglage& r) { return r.chemin == copie.chemin; });
    if (it != reglages_.end())
        *it = copie;
    else
        reglages_.push_back(copie);
    sauverReglages();
    emit reglagesChange();
    if (demarre_) verifierMaintenant();
}

// The path is made absolute as in ajouterDossier(), or it would not match. The memory is left
// alone, so files already handled are not imported again if the folder is added back.
void DossiersSurveilles::retirerDossier(const QString& chemin) {
    const QString absolu = QFileInfo(chemin).absoluteFilePath();
    const auto n = reglages_.removeIf([&absolu](const Reglage& r) { return r.chemin == absolu; });
    if (n == 0) return;
    etatsInternes_.remove(absolu);
    for (auto it = candidats_.begin(); it != candidats_.end();)
        it = appartientAuDossier(it.key(), absolu) ? candidats_.erase(it) : std::next(it);
    // All ready lists are searched, because a file under this folder may have been claimed by
    // another watched folder that overlaps it. If that folder still covers the file, a later scan
    // finds it again.
    for (auto p = fichiersPrets_.begin(); p != fichiersPrets_.end(); ++p) {
        QVector<EmpreinteFichier>& v = p.value();
        v.erase(std::remove_if(v.begin(), v.end(),
                               [this, &absolu](const EmpreinteFichier& f) {
                                   if (!appartientAuDossier(f.chemin, absolu)) return false;
                                   // The index by path must lose the file together with the list;
                                   // a leftover entry would bar it from ever becoming ready again.
                                   dossierDuPret_.remove(f.chemin);
                                   return true;
                               }),
                v.end());
    }
    if (observateurDossiers_ != nullptr) observateurDossiers_->removePath(absolu);
    sauverReglages();
    emit reglagesChange();
    emit etatsChange();
}

// The timer keeps running during a suspension, but verifierMaintenant() and tenterRemettre()
// return at once. Candidates and ready files are kept, and resuming scans without waiting for the
// next tick.
void DossiersSurveilles::setSuspenduGlobalement(bool suspendu) {
    if (suspendu == suspenduGlobalement_) return;
    suspenduGlobalement_ = suspendu;
    emit etatsChange();
    if (!suspendu && demarre_) verifierMaintenant();
}

// The two values treat zero or less differently: the interval keeps its current value, the delay
// goes back to 2000 ms. A running timer takes the new interval at once; before demarrer() it is
// stored for later.
void DossiersSurveilles::setCadence(int intervalleMs, int stabiliteMs) {
    if (intervalleMs > 0) {
        cadenceMs_ = intervalleMs;
        if (minuterieBalayage_ != nullptr) minuterieBalayage_->setInterval(intervalleMs);
    }
    stabiliteMs_ = stabiliteMs <= 0 ? 2000 : stabiliteMs;
}

QVector<DossiersSurveilles::EtatDossier> DossiersSurveilles::etats() const {
    QVector<EtatDossier> liste;
    for (const Reglage& r : reglages_) {
        EtatDossier e;
        e.chemin = r.chemin;
        e.actif = r.actif;
        const auto it = etatsInternes_.constFind(r.chemin);
        if (it != etatsInternes_.constEnd()) {
            e.introuvable = it->introuvable;
            e.importes = it->importes;
            e.derniereErreur = it->derniereErreur;
        }
        const auto p = fichiersPrets_.constFind(r.chemin);
        e.enAttente = p == fichiersPrets_.constEnd() ? 0 : int(p->size());
        e.importEnCours = lotEnCours_ && dossierDuLot_ == r.chemin;
        liste.push_back(e);
    }
    return liste;
}

// The order of the tests sets the priority: a folder switched off reads "suspendu" even if it is
// also missing, and a running import hides the count of earlier ones.
QString DossiersSurveilles::texteEtat(const EtatDossier& e) {
    if (!e.actif) return QObject::tr("suspendu");
    if (e.introuvable) return QObject::tr("suspendu (dossier introuvable)");
    if (e.importEnCours) return QObject::tr("import en cours");
    if (e.importes >= 1)
        return QObject::tr("%1 %2").arg(compteEtNom(e.importes, QObject::tr("fichier")),
                                        accorderAdjectif(e.importes, QObject::tr("importé")));
    return QObject::tr("en attente");
}

// The three values are filled in by a single arg() call, so a folder whose name contains "%1" is
// shown as it is.
QString DossiersSurveilles::texteLotImporte(int n, const QString& nomDossier) {
    return QObject::tr("Dossiers surveillés\u00a0: %1 %2 de «\u00a0%3\u00a0».")
        .arg(compteEtNom(n, QObject::tr("fichier")), accorderAdjectif(n, QObject::tr("importé")), nomDossier);
}

// Returns 1 if the file changed, 2 if it is unchanged but too recent, 0 if it is stable. The limit
// is inclusive: exactly delai milliseconds are enough.
int DossiersSurveilles::stabilite(const EmpreinteFichier& avant, qint64 tAvant, const EmpreinteFichier& maintenant,
                                  qint64 tMaintenant, qint64 delai) {
    if (avant.taille != maintenant.taille || avant.mtime != maintenant.mtime) return 1;
    return tMaintenant - tAvant < delai ? 2 : 0;
}

// A path contains slashes, which QSettings takes as group separators; its hash gives one flat key
// of fixed length. Because the path is made absolute first, a relative path to the same catalogue
// gives the same key, while a moved catalogue gets another.
QString DossiersSurveilles::clePour(const QString& cheminCatalogue) {
    const QByteArray empreinte = QCryptographicHash::hash(QFileInfo(cheminCatalogue).absoluteFilePath().toUtf8(),
                                                          QCryptographicHash::Sha1);
    return QStringLiteral("surveillance/") + QString::fromLatin1(empreinte.toHex());
}

QString DossiersSurveilles::cheminMemoire() const { return cheminCatalogue_ + QStringLiteral(".surveillance.json"); }

// The path alone is not enough: a file replaced under the same name has another fingerprint and
// can be imported again.
bool DossiersSurveilles::dejaTraite(const EmpreinteFichier& f) const {
    const auto it = memoire_.constFind(f.chemin);
    return it != memoire_.constEnd() && it->empreinte == f;
}

ImportOptions DossiersSurveilles::optionsPourLot(const Reglage& reglage, const QStringList& fichiers) const {
    ImportOptions o;
    o.sourceFolder = reglage.chemin;
    o.files = fichiers;
    o.copyFiles = reglage.copier;
    o.destination = reglage.destination;
    o.organizeByDate = true;
    o.presetParamsJson = reglage.presetJson;
    o.keywords = reglage.motsCles;
    o.copyright = reglage.droits;
    o.creator = reglage.auteur;
    // These last five values are asked for at each hand-over, so a batch takes the import defaults
    // in force at that moment, not those of the day the folder was added.
    o.versionRendu = versionRenduPourNouveauxImports();
    o.dematricage = dematricagePourNouveauxImports();
    o.exposition = expositionPourNouveauxImports();
    o.profilLook = profilLookPourNouveauxImports();
    o.correctionsObjectif = correctionsObjectifPourNouveauxImports();
    return o;
}

// Entries without a path are skipped. A missing key takes its default: active, not recursive, not
// copied. The key names must match those of sauverReglages().
void DossiersSurveilles::chargerReglages() {
    reglages_.clear();
    if (cheminCatalogue_.isEmpty()) return;
    QSettings s;
    const QVariantList liste = s.value(clePour(cheminCatalogue_) + QStringLiteral("/dossiers")).toList();
    for (const QVariant& v : liste) {
        const QVariantMap m = v.toMap();
        Reglage r;
        r.chemin = m.value(QStringLiteral("chemin")).toString();
        if (r.chemin.isEmpty()) continue;
        r.actif = m.value(QStringLiteral("actif"), true).toBool();
        r.recursif = m.value(QStringLiteral("recursif"), false).toBool();
        r.copier = m.value(QStringLiteral("copier"), false).toBool();
        r.destination = m.value(QStringLiteral("destination")).toString();
        r.motsCles = m.value(QStringLiteral("motsCles")).toStringList();
        r.auteur = m.value(QStringLiteral("auteur")).toString();
        r.droits = m.value(QStringLiteral("droits")).toString();
        r.presetNom = m.value(QStringLiteral("presetNom")).toString();
        r.presetJson = m.value(QStringLiteral("presetJson")).toString();
        reglages_.push_back(r);
    }
}

// Writes the whole list each time, so a folder taken out of reglages_ also leaves the stored
// settings.
void DossiersSurveilles::sauverReglages() const {
    if (cheminCatalogue_.isEmpty()) return;
    QVariantList liste;
    for (const Reglage& r : reglages_) {
        QVariantMap m;
        m.insert(QStringLiteral("chemin"), r.chemin);
        m.insert(QStringLiteral("actif"), r.actif);
        m.insert(QStringLiteral("recursif"), r.recursif);
        m.insert(QStringLiteral("copier"), r.copier);
        m.insert(QStringLiteral("destination"), r.destination);
        m.insert(QStringLiteral("motsCles"), r.motsCles);
        m.insert(QStringLiteral("auteur"), r.auteur);
        m.insert(QStringLiteral("droits"), r.droits);
        m.insert(QStringLiteral("presetNom"), r.presetNom);
        m.insert(QStringLiteral("presetJson"), r.presetJson);
        liste.push_back(m);
    }
    QSettings s;
    s.setValue(clePour(cheminCatalogue_) + QStringLiteral("/dossiers"), liste);
}

void DossiersSurveilles::chargerMemoire() {
    memoire_.clear();
    rangMemoire_ = 0;
    // Opened once without blocking and read from the descriptor checked: a
    // FIFO or an oversized file at the name reads as no memory at once.
    std::string octets;
    if (engine::lireFichierRegulier(QFile::encodeName(cheminMemoire()).toStdString(), std::size_t(kTailleMemoireMax),
                                    octets) != engine::LectureFichier::ok)
        return;
    // The bytes are parsed without being copied, so octets must stay alive until fromJson()
    // returns. Text that is not valid JSON gives no object, and the memory stays empty.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(octets.data(), qsizetype(octets.size())));
    if (!doc.isObject()) return;
    for (const QJsonValue& v : doc.object().value(QStringLiteral("fichiers")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString chemin = o.value(QStringLiteral("chemin")).toString();
        if (chemin.isEmpty()) continue;
        // JSON numbers pass through a double, which holds whole numbers exactly up to 2^53. Dates
        // in milliseconds stay far below that, so the fingerprint compares equal after a reload.
        const EmpreinteFichier e{chemin, qint64(o.value(QStringLiteral("taille")).toDouble()),
                                 qint64(o.value(QStringLiteral("mtime")).toDouble())};
        memoire_.insert(chemin, EntreeMemoire{e, rangMemoire_++});
    }
}

// Entries are written by rank and ranked again in file order on loading, so their order survives a
// restart. The pointers refer into memoire_, which this method does not change.
void DossiersSurveilles::sauverMemoire() const {
    QVector<const EntreeMemoire*> ordre;
    ordre.reserve(memoire_.size());
    for (const EntreeMemoire& e : memoire_) ordre.push_back(&e);
    std::sort(ordre.begin(), ordre.end(), [](const EntreeMemoire* a, const EntreeMemoire* b) { return a->rang < b->rang; });
    QJsonArray fichiers;
    for (const EntreeMemoire* e : ordre)
        fichiers.append(QJsonObject{{QStringLiteral("chemin"), e->empreinte.chemin},
                                    {QStringLiteral("taille"), e->empreinte.taille},
                                    {QStringLiteral("mtime"), e->empreinte.mtime}});
    QJsonObject racine;
    racine.insert(QStringLiteral("version"), 1);
    racine.insert(QStringLiteral("fichiers"), fichiers);
    // QSaveFile writes to a temporary file and replaces the old one at commit(), so an interrupted
    // save leaves the previous memory whole. If opening fails, the entries remain in memoire_ and
    // the next save writes them all.
    QSaveFile f(cheminMemoire());
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write(QJsonDocument(racine).toJson(QJsonDocument::Compact));
    f.commit();
}

}  // namespace vantorel

#include "moc_dossiers_surveilles.cpp"
