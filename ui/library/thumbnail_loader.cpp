/*
 * Turns requests for a photo's thumbnail into tasks on a shared thread pool and brings their
 * results back as signals on the loader's own thread. request() and precharger() register one
 * token per photo under etatMutex, then a task reads the settings, renders the picture and posts
 * the outcome. Fast previews take a shorter path of their own, guarded by the catalogue generation
 * instead of a token. Results are checked again when they are delivered, because a token can be
 * cancelled or a generation move on while a task runs. cachesMutex guards the memory caches and is
 * not held together with etatMutex here.
 */
#include "ui/library/thumbnail_loader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileSystemWatcher>
#include <QMetaObject>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "catalog/photo_record.h"
#include "catalog/resources/catalog_resources.h"
#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/preview/faithful_preview.h"
#include "engine/render/reglages_effectifs.h"
#include "ui/library/fichiers_cache.h"
#include "ui/tasks/passage_fils.h"
#include "ui/tasks/priorite_basse.h"
#include "ui/library/thumbnail_loader_p.h"

namespace vantorel {

namespace {

// Set for the lifetime of a FilPrechargement on this thread; PlacesDeDecodage::lock() reads it to
// choose between the foreground and the yielding way of waiting.
thread_local bool tlsChargeurFilPrechargement = false;

// Flipped in the settings hash of an interim picture, so that its hash differs from the one the
// final render is delivered with. A hash of 5 goes out as 2^63 + 5, then the render as 5.
constexpr quint64 kBitProvisoire = quint64(1) << 63;

// Leaves two threads' worth of the machine free but never goes below two: 8 ideal threads give 6,
// while 1 or 2 are first raised to 4 and give 2.
int chargeurThreadsDecodage() { return std::max(QThread::idealThreadCount(), 4) - 2; }

// On the thumbnails pool: fast previews before the requested thumbnails,
// these before the preloads.
constexpr int kPrioriteApercu = 10;
// Preparations of settings are queued one step above this value, see reglagesEnParallele().
constexpr int kPrioriteVignette = 0;
constexpr int kPrioritePrechargement = -10;

// The announcement a task for the path carries; null for a file whose
// reads are not shared.
std::shared_ptr<LecturesPartagees::Annonce> annoncerLecture(const std::shared_ptr<LecturesPartagees>& table,
                                                            const QString& path, LecturesPartagees::Usage usage) {
    if (!LecturesPartagees::partageable(path)) return nullptr;
    return std::make_shared<LecturesPartagees::Annonce>(table, path, usage);
}

// A monotonic clock: retry deadlines are compared with it, and a change of the system time must
// not bring them nearer or push them away.
qint64 chargeurHorlogeStable() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// The settings of a request worked out on another thread of the pool while
// the request decodes its master: for an unedited RAW they are prepared from
// the file, a read of its sensor data as long as the decode. Whichever thread
// comes first takes the work; nobody waits for it once the request is
// cancelled, so a loader's end never waits for a preparation.
struct ThumbnailLoader::ReglagesParalleles {
    // Guards params and lu until etat reaches 2; the request that waits reads them after that.
    std::mutex verrou;
    std::condition_variable fin;
    std::atomic<int> etat{0};  // 0 not taken, 1 taken, 2 done (under verrou)
    bool lu = false;
    engine::DevelopParams params;
};

// Runs at most once per ReglagesParalleles, although both the pool task and the request call it.
// It uses no loader instance, only what it is given, so the pool task may outlive the loader.
void ThumbnailLoader::calculerReglages(ReglagesParalleles& r, const JetonRequete& jeton, qint64 photoId,
                                       const QString& path, const QString& paramsJson) {
    // The exchange from 0 to 1 picks one winner. The loser returns at once without a result, so a
    // caller that needs the settings must still wait for state 2.
    int libre = 0;
    if (!r.etat.compare_exchange_strong(libre, 1)) return;
    engine::DevelopParams params;
    // A cancelled request skips the reading but still goes on to state 2 with lu false, so a
    // waiter is released in that case too.
    const bool lu = !jeton.annule.cancelled() && reglagesPourVignette(photoId, path, paramsJson, &params);
    {
        // State 2 is stored under the mutex together with the result: a waiter that has just
        // tested etat cannot miss the notification between its test and its sleep.
        std::lock_guard<std::mutex> verrou(r.verrou);
        r.params = std::move(params);
        r.lu = lu;
        r.etat.store(2);
    }
    r.fin.notify_all();
}

// Builds a throwaway record holding just what the settings need, so a worker does not have to
// query the catalogue. Returns false when the settings could not be worked out.
bool ThumbnailLoader::reglagesPourVignette(qint64 photoId, const QString& path, const QString& paramsJson,
                                           engine::DevelopParams* out) {
    PhotoRecord photo;
    photo.id = photoId;
    photo.file_path = path.toStdString();
    photo.develop_params = paramsJson.toStdString();
    // The ISO is read from the file's header only for a RAW with untouched settings; other photos
    // keep the record's default and are spared that read.
    if (RawDecoder::isRawFile(photo.file_path.str()) && reglagesDeveloppementVierges(photo.develop_params.str()))
        photo.iso = PreviewPyramid::enteteNatif(path).iso;
    return reglagesPourRendu(photo, out, nullptr);
}

// ---- decode slots ----

bool PlacesDeDecodage::lock(const std::function<bool()>& abandon) {
    // Returns true with a slot taken, to be given back by unlock(), or false with nothing taken.
    // abandon is called with verrou_ held, so it must not call back into this object. It is
    // consulted only when no slot could be taken: a cancelled caller can still obtain a free one.
    std::unique_lock<std::mutex> verrou(verrou_);
    if (tlsChargeurFilPrechargement) {
        for (;;) {
            // A preload takes a slot only while no foreground caller is waiting. With one slot
            // free and one foreground waiter, the preload leaves the slot alone.
            if (attentePremierPlan_ == 0) {
                reveil_.wait_for(verrou, std::chrono::milliseconds(20),
                                 [&] { return libres_ > 0 || attentePremierPlan_ > 0; });
                // Tested again because the wait also ends on its timeout or on the arrival of a
                // foreground waiter.
                if (libres_ > 0 && attentePremierPlan_ == 0) {
                    --libres_;
                    return true;
                }
            }
            if (abandon && abandon()) return false;
            // The pause is made without the mutex so that others can take or return slots
            // meanwhile. It also keeps this loop from spinning when foreground callers wait, since
            // the timed wait above is then skipped.
            verrou.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            verrou.lock();
        }
    }
    // Counted before looking for a slot: from here on preloads give way, even if this caller has
    // to wait for several rounds.
    ++attentePremierPlan_;
    while (libres_ == 0) {
        if (abandon && abandon()) {
            // The count must come down on this exit as well, otherwise preloads would hold back
            // for a waiter that has gone.
            --attentePremierPlan_;
            reveil_.notify_all();
            return false;
        }
        // The timeout bounds how long a cancellation goes unnoticed, as cancelling a token does
        // not signal reveil_.
        reveil_.wait_for(verrou, std::chrono::milliseconds(50));
    }
    --libres_;
    --attentePremierPlan_;
    reveil_.notify_all();
    return true;
}

void PlacesDeDecodage::unlock() {
    {
        std::lock_guard<std::mutex> verrou(verrou_);
        ++libres_;
    }
    // Wakes everyone rather than one thread: a single wake-up could go to a preload that declines
    // the slot in favour of a foreground waiter.
    reveil_.notify_all();
}

// The destructor clears the mark instead of restoring an earlier value, so a thread holds one
// marker at a time.
PlacesDeDecodage::FilPrechargement::FilPrechargement() { tlsChargeurFilPrechargement = true; }
PlacesDeDecodage::FilPrechargement::~FilPrechargement() { tlsChargeurFilPrechargement = false; }
bool PlacesDeDecodage::surFilPrechargement() { return tlsChargeurFilPrechargement; }

// ---- construction ----

ThumbnailLoader::Prive::Prive(int places, const QString& dossier)
    : rendus(65536),
      maitres(98304),
      nbPlaces(std::clamp(places, 1, 8)),
      places(std::clamp(places, 1, 8)),
      pyramide([&] {
          // The pyramid's folder is also the one cheminVignetteRendue() builds its names in, so
          // both kinds of cached files live side by side.
          PreviewPyramid::Config c;
          c.cacheDir = dossier;
          return c;
      }()) {}

// The number of decode slots is brought into 1 to 8: asking for 0 gives 1, asking for 12 gives 8.
// The slots are separate from the thread limits set below.
ThumbnailLoader::ThumbnailLoader(QObject* parent, int placesDecodage, const QString& dossierCache)
    : QObject(parent), d(std::make_unique<Prive>(placesDecodage, dossierCache)) {
    d->decodage = std::make_unique<taches::GroupeTaches>(this, taches::Pool::Vignettes);
    d->decodage->limiter(chargeurThreadsDecodage());
    // Same pool as the renders but a group of its own, so previews can be limited and dropped
    // separately.
    d->apercus = std::make_unique<taches::GroupeTaches>(this, taches::Pool::Vignettes);
    d->apercus->limiter(2);
    d->surveillant = new QFileSystemWatcher(this);
    // A change to a watched file or folder invalidates the looks that depend on it; the connection
    // to this object ends with it.
    connect(d->surveillant, &QFileSystemWatcher::fileChanged, this, &ThumbnailLoader::invaliderLook);
    connect(d->surveillant, &QFileSystemWatcher::directoryChanged, this, &ThumbnailLoader::invaliderLook);
}

// The order matters. The stop flag and the cancelled tokens come first so that running tasks
// finish early, then the queues are emptied, and the groups are destroyed while d still exists,
// because the tasks use it to their last line.
ThumbnailLoader::~ThumbnailLoader() {
    d->arret.store(true);
    {
        std::lock_guard<std::mutex> verrou(d->etatMutex);
        for (const auto& jeton : std::as_const(d->jetons)) jeton->annule.cancel();
    }
    d->decodage->retirerEnAttente();
    d->apercus->retirerEnAttente();
    d->decodage.reset();
    d->apercus.reset();
    // Counterpart of the passage::envoye(d.get()) that ends each task of the two groups, hence
    // placed after both groups are gone.
    passage::recu(d.get());
}

bool ThumbnailLoader::arrete() const { return d->arret.load(); }

// Functions posted by workers arrive here as events. Qt delivers an event on the thread its
// receiver lives in, which is what lets those functions emit signals and call request(). The type
// test is what makes the cast below valid.
bool ThumbnailLoader::event(QEvent* e) {
    passage::recu(e);
    if (e->type() != EvenementFonction::type()) return QObject::event(e);
    static_cast<EvenementFonction*>(e)->fonction();
    return true;
}

qint64 ThumbnailLoader::maintenantMs() const { return d->horloge ? d->horloge() : chargeurHorlogeStable(); }

// The clock and the generator are read by pool threads without a lock, so set them before the
// first request. The clock is also called with etatMutex held and must not call back into the
// loader.
void ThumbnailLoader::definirHorloge(Horloge horloge) { d->horloge = std::move(horloge); }
void ThumbnailLoader::definirGenerateur(Generateur generateur) { d->generateur = std::move(generateur); }

PreviewPyramid& ThumbnailLoader::pyramide() { return d->pyramide; }
const QString& ThumbnailLoader::dossierCache() const { return d->pyramide.cacheDir(); }
int ThumbnailLoader::threadsDecodage() const { return d->decodage->limite(); }

// ---- keys and names ----

QString ThumbnailLoader::renderedKeyFor(qint64 photoId, quint64 paramsHash, int size) {
    // Photo 12 with hash 345 at size 256 gives "12:345:256". The separators keep 1 and 23 from
    // colliding with 12 and 3.
    QString cle;
    cle.reserve(48);
    cle += QString::number(photoId);
    cle += QLatin1Char(':');
    cle += QString::number(paramsHash);
    cle += QLatin1Char(':');
    cle += QString::number(size);
    return cle;
}

// The name is hashed from the path, the file's size and date, the thumbnail size, the settings
// hash and the render version. When one of them changes the name changes, so an outdated file is
// no longer found and needs no explicit invalidation.
QString ThumbnailLoader::cheminVignetteRendue(const QString& dossier, const QString& path, quint64 paramsHash,
                                              int size) {
    const cache::FaitsFichier f = cache::faitsFichier(path);
    QString texte = path;
    texte += QLatin1Char('#') + QString::number(f.taille) + QLatin1Char('#') + f.dateModif + QStringLiteral("#vign") +
             QString::number(size) + QStringLiteral("#ph") + QString::number(paramsHash) + QStringLiteral("#rv") +
             QString::number(kVersionVignette);
    return cache::cheminHache(dossier, texte);
}

QString ThumbnailLoader::cheminVignetteRendue(const QString& path, quint64 paramsHash, int size) const {
    return cheminVignetteRendue(d->pyramide.cacheDir(), path, paramsHash, size);
}

// Tells why no picture came out: 1 when the path is empty or cannot be examined, 2 when it is no
// regular file, cannot be opened or yields no bytes, 3 when it reads normally and so its contents
// are the problem.
int ThumbnailLoader::classerEchec(const QString& path) {
    const QByteArray nom = QFile::encodeName(path);
    struct stat st {};
    if (path.isEmpty() || ::stat(nom.constData(), &st) != 0) return 1;
    if (!S_ISREG(st.st_mode)) return 2;
    // O_NONBLOCK keeps the open from hanging should the path have become a pipe since the stat; it
    // does not affect a regular file.
    const int fd = ::open(nom.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return 2;
    char tampon[4096];
    // One small read is enough: an empty file returns 0 and a read error -1, and both count as
    // unreadable.
    const ssize_t lus = ::read(fd, tampon, sizeof tampon);
    ::close(fd);
    return lus > 0 ? 3 : 2;
}

// Takes etatMutex itself, so code already holding that lock reads the table directly. A photo
// without an entry is at generation 0.
quint64 ThumbnailLoader::generationDependance(qint64 photoId) const {
    std::lock_guard<std::mutex> verrou(d->etatMutex);
    return d->generationsDependance.value(photoId, 0);
}

// ---- memory cache ----

QImage ThumbnailLoader::vignetteEnMemoire(qint64 photoId, quint64 paramsHash, int size) {
    const QString cle = renderedKeyFor(photoId, paramsHash, size);
    std::lock_guard<std::mutex> verrou(d->cachesMutex);
    // Copied while the lock is held: the cache owns the pointer and another thread's insertion
    // could delete it. QImage shares its pixels, so the copy is cheap.
    if (const QImage* image = d->rendus.object(cle)) return *image;
    return {};
}

bool ThumbnailLoader::hasRendered(qint64 photoId, quint64 paramsHash, int size) {
    const QString cle = renderedKeyFor(photoId, paramsHash, size);
    std::lock_guard<std::mutex> verrou(d->cachesMutex);
    // object() rather than contains(): asking for a thumbnail also marks it as recently used,
    // which delays its eviction.
    return d->rendus.object(cle) != nullptr;
}

bool ThumbnailLoader::hasMaster(const QString& path) {
    std::lock_guard<std::mutex> verrou(d->cachesMutex);
    return d->maitres.object(path) != nullptr;
}

void ThumbnailLoader::insererRendu(const QString& key, const QImage& image) {
    // Costs are counted in KiB, at least 1 so that no entry is free. A 256 x 256 picture at 4
    // bytes per pixel costs 256, so the initial capacity of 65536 holds 256 of them.
    const qsizetype cout = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
    std::lock_guard<std::mutex> verrou(d->cachesMutex);
    d->rendus.insert(key, new QImage(image), cout);  // refused (and the key evicted) above the capacity
}

void ThumbnailLoader::definirMemoireVignettesKo(int ko) {
    std::lock_guard<std::mutex> verrou(d->cachesMutex);
    // Lowering the limit evicts entries at once. Zero or a negative value becomes 1 KiB, which
    // leaves room for hardly anything.
    d->rendus.setMaxCost(std::max(1, ko));
}

qint64 ThumbnailLoader::memoireVignettesKo() const {
    std::lock_guard<std::mutex> verrou(d->cachesMutex);
    return d->rendus.totalCost();
}

// ---- requests ----

void ThumbnailLoader::request(qint64 photoId, const QString& path, int size, const QString& paramsJson,
                              std::shared_ptr<const resources::CatalogResources> resources) {
    auto jeton = std::make_shared<JetonRequete>();
    {
        std::lock_guard<std::mutex> verrou(d->etatMutex);
        // A photo has one live task at most. A second request is ignored while an ordinary one is
        // under way, adopts a preload that has started, and replaces one still in the queue, which
        // would otherwise wait at the lowest priority.
        if (d->enCours.contains(photoId)) {
            const auto it = d->jetons.find(photoId);
            if (it == d->jetons.end() || !(*it)->prechargement) return;
            if ((*it)->demarre) {
                (*it)->livrer = true;  // the running preload is adopted
                return;
            }
            (*it)->annule.cancel();
            // The replaced preload may still run: it finds its token cancelled, reports outcome 3
            // and leaves the new entries alone.
            d->jetons.erase(it);
            d->enCours.remove(photoId);
        }
        const auto echec = d->echecs.find(photoId);
        if (echec != d->echecs.end()) {
            const qint64 maintenant = maintenantMs();
            // State 3, a readable file that gave no picture, is not tried again while its record
            // stands. The other states are, once their delay is over.
            const bool reessaye = echec->etat == 1 || echec->etat == 2 || echec->etat == 4;
            if (!reessaye || maintenant < echec->prochainEssaiMs) return;
            // The deadline moves on before the attempt, so that requests repeated on every repaint
            // do not restart it if it is dropped. If it fails, tacheRequete() sets the deadline
            // afresh from that moment.
            echec->prochainEssaiMs = maintenant + attenteApresEchec(echec->echecs + 1);
        }
        d->enCours.insert(photoId);
        // The token records the generations as they are now; delivery compares them with the
        // current ones and drops a result whose inputs have changed meanwhile.
        jeton->ressources = resources;
        jeton->generationRessources = resources ? resources->generation() : 0;
        jeton->generationDependance = d->generationsDependance.value(photoId, 0);
        jeton->taille = size;
        d->jetons.insert(photoId, jeton);
    }
    const quint64 hash = empreinteReglages(paramsJson.toStdString(), resources);
    auto annonce = annoncerLecture(d->lectures, path, LecturesPartagees::Maitre);
    // Started once the token is registered and etatMutex released: the task looks for its token in
    // that table and takes the same lock.
    d->decodage->lancer(
        [this, photoId, path, size, paramsJson, hash, jeton, annonce](const CancelToken&) {
            tacheRequete(photoId, path, size, paramsJson, hash, jeton);
            if (annonce) annonce->finir();
            passage::envoye(d.get());
        },
        kPrioriteVignette);
}

// A generator that has been set replaces the whole render, and then receives neither the JSON nor
// the prepared settings.
QImage ThumbnailLoader::fabriquer(qint64 photoId, const QString& path, int size, const QString& paramsJson,
                                  const engine::DevelopParams& params, const JetonRequete& jeton, QString* reason) {
    if (d->generateur) return d->generateur(photoId, path, size, jeton, reason);
    return generate(photoId, path, size, paramsJson, params, jeton, reason);
}

void ThumbnailLoader::tacheRequete(qint64 photoId, const QString& path, int size, const QString& paramsJson,
                                   quint64 paramsHash, const std::shared_ptr<JetonRequete>& jeton) {
    QString raison;
    engine::DevelopParams params;
    bool lu = false;
    bool abandonne = false;
    // With a preparation under way, the master is decoded here while another thread works on the
    // settings; otherwise the settings are simply read first.
    if (std::shared_ptr<ReglagesParalleles> r = reglagesEnParallele(photoId, path, size, paramsJson, paramsHash, jeton)) {
        linearMaster(path, *jeton);  // kept for generate()
        // Does the work here if no pool thread has begun it, so a busy pool cannot leave this
        // request waiting for a task that is not scheduled.
        calculerReglages(*r, *jeton, photoId, path, paramsJson);  // unless the pool took it
        std::unique_lock<std::mutex> verrou(r->verrou);
        // Waits in slices of 10 ms because neither a cancellation nor the loader's end signals
        // fin.
        while (r->etat.load() != 2 && !arrete() && !jeton->annule.cancelled())
            r->fin.wait_for(verrou, std::chrono::milliseconds(10));
        abandonne = arrete() || jeton->annule.cancelled();
        if (!abandonne) {
            params = std::move(r->params);
            lu = r->lu;
        }
    } else {
        lu = reglagesPourVignette(photoId, path, paramsJson, &params);
    }
    // Giving up is not a failure: no reason is set, so nothing is reported as refused.
    if (!lu && !abandonne) raison = QCoreApplication::translate("ThumbnailLoader", "Réglages du profil Look illisibles");
    engine::lierRessourcesCatalogue(&params, jeton->ressources, photoId, path.toStdString());

    QImage image;
    if (lu && verifierLook(photoId, params, &raison)) {
        // An interim picture from the pyramid when the render will be slow.
        if (!jeton->ressources && !arrete() && !jeton->annule.cancelled()) {
            bool lent;
            {
                std::lock_guard<std::mutex> verrou(d->cachesMutex);
                const MaitreLineaire* m = d->maitres.contains(path) ? d->maitres.object(path) : nullptr;
                // Slow means that neither the finished thumbnail nor a large enough master is in
                // memory. The disk is checked afterwards, outside cachesMutex, so that file access
                // does not hold up other threads.
                lent = !d->rendus.contains(renderedKeyFor(photoId, paramsHash, size)) && (m == nullptr || !m->suffit(size));
            }
            if (lent && !QFile::exists(cheminVignetteRendue(path, paramsHash, size))) {
                const QImage niveau = d->pyramide.cachedLevel(path, size);
                if (!niveau.isNull() && !jeton->annule.cancelled())
                    livrerVignette(photoId, cache::ajusterDans(niveau, size), paramsHash ^ kBitProvisoire, jeton);
            }
        }
        image = fabriquer(photoId, path, size, paramsJson, params, *jeton, &raison);
    }

    int etat = 0;
    // 4 stands for a failure that came with a reason, otherwise the file itself is examined.
    // Cancelled or stopped work stays at 0 and leaves no failure record.
    if (image.isNull() && !jeton->annule.cancelled() && !arrete())
        etat = !raison.isEmpty() ? 4 : classerEchec(path);

    {
        std::lock_guard<std::mutex> verrou(d->etatMutex);
        // After a cancellation, a newer request may have registered its own token for this photo;
        // removing that one would allow a duplicate task.
        const bool sien = d->jetons.value(photoId) == jeton;
        if (sien) d->enCours.remove(photoId);
        // An outcome obtained with outdated settings or by a cancelled task says nothing about the
        // present state, so it neither adds nor clears a failure record.
        if (!jeton->annule.cancelled() && d->generationsDependance.value(photoId, 0) == jeton->generationDependance) {
            if (etat != 0) {
                FicheEchec& fiche = d->echecs[photoId];
                fiche.etat = etat;
                ++fiche.echecs;
                fiche.prochainEssaiMs = (etat == 1 || etat == 2 || etat == 4)
                                            ? maintenantMs() + attenteApresEchec(fiche.echecs)
                                            : 0;
            } else if (!image.isNull()) {
                d->echecs.remove(photoId);
            }
        }
        if (sien) d->jetons.remove(photoId);
    }

    if (image.isNull() || jeton->annule.cancelled()) {
        if (etat != 0 || !raison.isEmpty()) signalerEchec(photoId, etat, raison, jeton);
        return;
    }
    livrerVignette(photoId, image, paramsHash, jeton);
}

std::shared_ptr<ThumbnailLoader::ReglagesParalleles> ThumbnailLoader::reglagesEnParallele(qint64 photoId, const QString& path,
                                                                                int size, const QString& paramsJson,
                                                                                quint64 paramsHash,
                                                                                const std::shared_ptr<JetonRequete>& jeton) {
    // Preparing in parallel pays only when a master must really be decoded for an unedited RAW. A
    // null result sends the caller to the plain sequential reading.
    if (d->generateur || jeton->ressources || arrete() || jeton->annule.cancelled() ||
        !reglagesDeveloppementVierges(paramsJson.toStdString()) || !RawDecoder::isRawFile(path.toStdString()))
        return nullptr;
    {
        std::lock_guard<std::mutex> verrou(d->cachesMutex);
        const MaitreLineaire* m = d->maitres.object(path);
        if (d->rendus.contains(renderedKeyFor(photoId, paramsHash, size)) || (m != nullptr && m->suffit(size)))
            return nullptr;
    }
    if (QFile::exists(cheminVignetteRendue(path, paramsHash, size))) return nullptr;
    auto r = std::make_shared<ReglagesParalleles>();
    // Launched directly on the pool, outside the loader's groups, and without capturing the
    // loader. At priority 1 it passes the waiting requests at 0 but stays behind the previews at
    // 10.
    taches::lancer(
        taches::Pool::Vignettes,
        [r, jeton, photoId, path, paramsJson] { calculerReglages(*r, *jeton, photoId, path, paramsJson); },
        kPrioriteVignette + 1);
    return r;
}

void ThumbnailLoader::signalerEchec(qint64 photoId, int etat, const QString& reason,
                                    const std::shared_ptr<JetonRequete>& jeton) {
    posterSurFil(this, [this, photoId, etat, reason, jeton] {
        // Checked on arrival, since the token may have been cancelled between the posting and this
        // moment.
        if (arrete() || jeton->annule.cancelled()) return;
        {
            std::lock_guard<std::mutex> verrou(d->etatMutex);
            if (d->generationsDependance.value(photoId, 0) != jeton->generationDependance) return;
            if (!reason.isEmpty()) {
                // A refused render: results of other attempts are stale.
                ++d->generationsDependance[photoId];
                // The refused task has already removed its own token, so one found here belongs to
                // a later attempt; it is cancelled and the photo becomes free for a new request.
                if (const auto vivant = d->jetons.value(photoId)) vivant->annule.cancel();
                d->jetons.remove(photoId);
                d->enCours.remove(photoId);
            }
        }
        // Emitted after etatMutex is released: a connected slot may call request() or
        // generationDependance(), which lock it again. A failure in state 4 sends both signals.
        if (etat != 0) emit echecVignette(photoId, etat);
        if (!reason.isEmpty()) emit renduRefuse(photoId, reason);
    });
}

void ThumbnailLoader::livrerVignette(qint64 photoId, const QImage& image, quint64 paramsHash,
                                     const std::shared_ptr<JetonRequete>& jeton) {
    posterSurFil(this, [this, photoId, image, paramsHash, jeton] {
        if (arrete() || jeton->annule.cancelled()) return;
        // Serves interim and final pictures alike. Each test discards a picture whose inputs have
        // moved on since its task was registered.
        if (generationDependance(photoId) != jeton->generationDependance) return;
        if (jeton->ressources && jeton->ressources->generation() != jeton->generationRessources) return;
        emit thumbnailReadyVersionnee(photoId, image, paramsHash, jeton->generationDependance, jeton->taille);
        emit thumbnailReady(photoId, image, paramsHash);
    });
}

// ---- preloads ----

void ThumbnailLoader::signalerPrechargement(qint64 photoId, quint64 ticket, int issue) {
    // Outcomes: 0 rendered now, 1 already available, 2 failed, 3 not carried out or outdated. The
    // signal is posted, not emitted here, which is why precharger() may call this with etatMutex
    // held.
    posterSurFil(this, [this, photoId, ticket, issue] {
        if (!arrete()) emit prechargementFini(photoId, ticket, issue);
    });
}

void ThumbnailLoader::precharger(qint64 photoId, const QString& path, int size, const QString& paramsJson,
                                 std::shared_ptr<const resources::CatalogResources> resources, bool garderEnMemoire,
                                 quint64 ticket) {
    auto jeton = std::make_shared<JetonRequete>();
    {
        std::lock_guard<std::mutex> verrou(d->etatMutex);
        if (d->enCours.contains(photoId)) {
            signalerPrechargement(photoId, ticket, 3);
            return;
        }
        // Unlike request(), a preload does not retry a photo with a failure record, even when its
        // delay has passed.
        if (d->echecs.contains(photoId)) {
            signalerPrechargement(photoId, ticket, 2);
            return;
        }
        d->enCours.insert(photoId);
        jeton->ressources = resources;
        jeton->generationRessources = resources ? resources->generation() : 0;
        jeton->generationDependance = d->generationsDependance.value(photoId, 0);
        jeton->prechargement = true;
        jeton->garderEnMemoire = garderEnMemoire;
        // No picture is delivered for a preload unless request() adopts it and turns this on.
        jeton->livrer = false;
        jeton->taille = size;
        d->jetons.insert(photoId, jeton);
    }
    const quint64 hash = empreinteReglages(paramsJson.toStdString(), resources);
    auto annonce = annoncerLecture(d->lectures, path, LecturesPartagees::Maitre);
    d->decodage->lancer(
        [this, photoId, path, size, paramsJson, hash, jeton, ticket, annonce](const CancelToken&) {
            tachePrechargement(photoId, path, size, paramsJson, hash, jeton, ticket);
            if (annonce) annonce->finir();
            passage::envoye(d.get());
        },
        kPrioritePrechargement);
}

void ThumbnailLoader::tachePrechargement(qint64 photoId, const QString& path, int size, const QString& paramsJson,
                                         quint64 paramsHash, const std::shared_ptr<JetonRequete>& jeton,
                                         quint64 ticket) {
    bool demarre;
    {
        std::lock_guard<std::mutex> verrou(d->etatMutex);
        // Set under the lock request() holds when it decides between adopting and replacing: the
        // preload is seen either as started or as still replaceable, never in between.
        if (!jeton->annule.cancelled() && !arrete()) jeton->demarre = true;
        demarre = jeton->demarre;
    }
    if (!demarre) {
        signalerPrechargement(photoId, ticket, 3);
        return;
    }
    // From here on, decode slots taken on this thread give way to the foreground and the thread
    // runs at low priority; both end with the function.
    PlacesDeDecodage::FilPrechargement marque;
    const taches::PrioriteBasse basse;

    int issue;
    QImage image;
    bool dejaEnMemoire;
    {
        std::lock_guard<std::mutex> verrou(d->cachesMutex);
        // Only the presence is noted: an image is not kept here, so an adopted preload in this
        // case goes through request() further down.
        dejaEnMemoire = d->rendus.object(renderedKeyFor(photoId, paramsHash, size)) != nullptr;
    }
    if (dejaEnMemoire) {
        issue = 1;
    } else if (!jeton->garderEnMemoire && QFile::exists(cheminVignetteRendue(path, paramsHash, size))) {
        // A file on disk is enough unless the caller wants the picture in memory, in which case it
        // is produced all the same.
        issue = 1;
    } else {
        QString raison;
        engine::DevelopParams params;
        const bool lu = reglagesPourVignette(photoId, path, paramsJson, &params);
        engine::lierRessourcesCatalogue(&params, jeton->ressources, photoId, path.toStdString());
        if (lu && verifierLook(photoId, params, &raison))
            image = fabriquer(photoId, path, size, paramsJson, params, *jeton, &raison);
        if (!image.isNull()) {
            issue = 0;
        } else {
            // Not through the virtual call: a worker never reads the
            // object's vtable, which its destructor rewrites while waiting.
            const bool perime = jeton->annule.cancelled() || arrete() ||
                                ThumbnailLoader::generationDependance(photoId) != jeton->generationDependance;
            issue = perime ? 3 : 2;
        }
    }

    bool livrer;
    {
        std::lock_guard<std::mutex> verrou(d->etatMutex);
        // Read under the same lock that frees the photo. A request arriving earlier has been
        // adopted and is seen here; one arriving later finds no entry and starts its own task.
        livrer = jeton->livrer && !jeton->annule.cancelled();
        if (d->jetons.value(photoId) == jeton) {
            d->jetons.remove(photoId);
            d->enCours.remove(photoId);
        }
    }
    if (livrer) {
        if (!image.isNull()) {
            livrerVignette(photoId, image, paramsHash, jeton);
        } else if (!arrete()) {
            // The adopting request is served as a normal request.
            auto ressources = jeton->ressources;
            // Works because the photo's entry was removed above: otherwise request() would take it
            // for a duplicate and return. Posted so that it runs on the loader's thread.
            posterSurFil(this, [this, photoId, path, size, paramsJson, ressources] {
                request(photoId, path, size, paramsJson, ressources);
            });
        }
    }
    signalerPrechargement(photoId, ticket, issue);
}

// ---- fast previews ----

void ThumbnailLoader::demanderApercuRapide(qint64 photoId, const QString& path, int size, quint64 paramsHash,
                                           bool rendus) {
    if (arrete() || path.isEmpty()) return;
    // Taken at the time of the call; after oublierCatalogue() the number differs and the preview
    // is dropped at the next check.
    const quint64 generation = d->generationCatalogue.load();
    auto annonce = annoncerLecture(d->lectures, path, LecturesPartagees::Apercu);
    d->apercus->lancer(
        [this, photoId, path, size, paramsHash, rendus, generation, annonce](const CancelToken&) {
            tacheApercuRapide(photoId, path, size, paramsHash, rendus, generation);
            if (annonce) annonce->finir();
            passage::envoye(d.get());
        },
        kPrioriteApercu);
}

void ThumbnailLoader::tacheApercuRapide(qint64 photoId, const QString& path, int size, quint64 paramsHash,
                                        bool rendus, quint64 generationCatalogue) {
    // Checked after each slow step, so that a change of catalogue quickly frees the two threads
    // allowed for previews.
    auto perime = [&] { return arrete() || d->generationCatalogue.load() != generationCatalogue; };
    if (perime()) return;
    QImage image;
    if (rendus) {
        const QString fichier = cheminVignetteRendue(path, paramsHash, size);
        // Sources go from the most faithful to the least: the rendered file, the pyramid, then the
        // preview taken from the photo file. The first two are tried only when rendus is set.
        cache::lireDuCache(fichier, &image);
        if (perime()) return;
    }
    struct stat st {};
    // A size without a single allocated block, say 5,000,000 bytes and st_blocks 0, means the
    // contents are not on the local disk, as with online-only files of a synchronised folder.
    // Opening it could start a download, so only the rendered file may serve.
    const bool absent = ::stat(QFile::encodeName(path).constData(), &st) == 0 && st.st_size > 0 && st.st_blocks == 0;
    if (image.isNull() && rendus && !absent) {
        image = d->pyramide.cachedLevel(path, size);
        if (perime()) return;
    }
    if (image.isNull() && !absent) {
        image = apercuDuFichier(path, size);
        if (perime()) return;
    }
    // Finding nothing is silent: no failure is recorded or signalled, and the regular thumbnail
    // request remains responsible for that.
    if (image.isNull()) return;
    image = cache::ajusterDans(image, size);
    posterSurFil(this, [this, photoId, image, generationCatalogue, rendus] {
        if (arrete() || d->generationCatalogue.load() != generationCatalogue) return;
        emit apercuRapide(photoId, image, generationCatalogue, rendus);
    });
}

// ---- dropping and forgetting ----

void ThumbnailLoader::jeterDemandesEnAttente() {
    // The queues are emptied before the tokens are cancelled; tasks already running notice their
    // token and then find that the photo's entry is no longer theirs.
    d->decodage->retirerEnAttente();
    d->apercus->retirerEnAttente();
    {
        std::lock_guard<std::mutex> verrou(d->etatMutex);
        for (const auto& jeton : std::as_const(d->jetons)) jeton->annule.cancel();
        d->jetons.clear();
        d->enCours.clear();
    }
    // Emitted without the lock and with the tables empty, so a slot may issue new requests for the
    // same photos straight away.
    emit demandesJetees();
}

quint64 ThumbnailLoader::generationCatalogue() const { return d->generationCatalogue.load(); }

void ThumbnailLoader::oublierCatalogue() {
    // Raised first, so that previews finishing during the cleanup already count as outdated.
    d->generationCatalogue.fetch_add(1);
    d->apercus->retirerEnAttente();
    {
        std::lock_guard<std::mutex> verrou(d->cachesMutex);
        // Renders and failures are filed by photo id, which another catalogue can use for a
        // different photo. The masters are filed by path and stay valid, so they are kept.
        d->rendus.clear();
    }
    // The cache lock has been released by the block above, so the two mutexes are taken one after
    // the other and cannot deadlock.
    std::lock_guard<std::mutex> verrou(d->etatMutex);
    d->echecs.clear();
}

}  // namespace vantorel

#include "moc_thumbnail_loader.cpp"
