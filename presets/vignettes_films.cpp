/*
 * Renders film look thumbnails in the background from a reduced copy of the current photo.
 * setSource fixes the photo and its cache key; demander then answers from the cache or queues the
 * missing ids, and lancerSiInactif hands the queue to a low-priority lane. The worker builds or
 * reuses the proxy, renders one id after another and posts each result back to recevoir, which
 * caches and announces it. Changing the source cancels the job and raises the generation, so late
 * results are dropped. The worker shares only the job, the workshop and the postponement time with
 * the renderer.
 */
#include "presets/vignettes_films.h"

#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/compute/voie_serie.h"
#include "engine/model/develop_json.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/render.h"
#include "engine/render/render_cache.h"

namespace vantorel {

namespace {

constexpr uint64_t kBudgetCacheRendu = 50331648;  // 48 MiB of cached stages
// Each thumbnail is inserted at cost 1, so this limit counts images, not bytes.
constexpr int kVignettesGardees = 600;

qint64 maintenantMs() { return QDateTime::currentMSecsSinceEpoch(); }

}  // namespace

// The proxy and render cache, shared by the renderer and its worker.
struct AtelierFilms {
    std::mutex verrou;  // held by a worker for its whole run
    // Weak, so the proxy does not keep the full-size photo in memory. Once that photo is gone,
    // lock() gives null and cannot be mistaken for a new image at the same address.
    std::weak_ptr<const ImageBuffer> sourceProxy;
    std::shared_ptr<ImageBuffer> proxy;
    int grandCoteProxy = 0;
    // Passed to the render cache as the signature of its input; it grows with each proxy built.
    quint64 numeroProxy = 0;
    engine::RenderCache cacheRendu{kBudgetCacheRendu};
    // Cleared when a render is cancelled midway; the next run then empties cacheRendu before using
    // it.
    bool cachePret = true;
    // Atomic so that the count can be read without verrou, which a worker may hold for a long
    // time.
    std::atomic<int> proxysConstruits{0};
};

// One job: a fixed copy of the source and its queue.
struct TravailFilms {
    mutable std::mutex verrou;  // guards file and actif
    std::deque<QString> file;
    // True from the handover to the lane until the run's last locked step. It is set and cleared
    // under verrou, together with the look at the queue.
    bool actif = false;
    CancelToken annule;
    std::shared_ptr<const ImageBuffer> image;
    engine::DevelopParams params;
    float iso = 0;
    qint64 photoId = -1;
    quint64 generation = 0;
    int grandCote = 160;
};

struct VignettesFilms::Etat {
    // One run after another, behind the renders someone waits for.
    engine::VoieSerie voie{engine::VoieSerie::Priorite::Basse};
    SourceApercuFilms source;
    quint64 serieSource = 0;  // serial of source.image
    // Highest serial handed out; it is never reset. If photo A gets 1 and B gets 2, A coming back
    // gets 3, so a key never relies on an address that may be reused.
    quint64 derniereSerie = 0;
    QString cleSource;
    int grandCoteProxy = 160;
    // Stamped on each new job and compared in recevoir.
    quint64 generation = 0;
    std::shared_ptr<TravailFilms> travail;
    std::shared_ptr<AtelierFilms> atelier = std::make_shared<AtelierFilms>();
    QCache<QString, QImage> cache{kVignettesGardees};
    // Keys of failed renders. They are not tried again until purger, but another source or size
    // makes a different key.
    QSet<QString> echecs;
    // Time in epoch milliseconds before which the worker starts no render. It is shared because
    // the worker holds its own reference.
    std::shared_ptr<std::atomic<qint64>> pasAvant = std::make_shared<std::atomic<qint64>>(0);

    QString cleVignette(const QString& id) const { return cleSource + QLatin1Char('|') + id; }
    // The serial an image would have as the source: the current one while it
    // is the image held, else a new one.
    quint64 serieDe(const std::shared_ptr<const ImageBuffer>& image) const {
        return image != nullptr && image == source.image ? serieSource : derniereSerie + 1;
    }
};

VignettesFilms::VignettesFilms(QObject* parent) : QObject(parent), d(std::make_unique<Etat>()) {}

VignettesFilms::~VignettesFilms() {
    // Cancel first, or the wait below would last for the whole queue and any postponement.
    annuler();
    d->voie.attendre();
}

// The exact pixel count matters because proxyDe walks the buffer with raw pointers computed from
// these dimensions.
bool VignettesFilms::imageValide(const ImageBuffer& image) {
    return image.width > 0 && image.height > 0 && image.channels > 0 &&
           image.pixels.size() == size_t(image.width) * size_t(image.height) * size_t(image.channels);
}

// The film and its strength are neutralised, so choosing another film keeps the key and the
// thumbnails. The array only borrows the bytes of json, which must live until the hash is done.
// The length is added to make collisions rarer.
QString VignettesFilms::empreinte(const engine::DevelopParams& params) {
    engine::DevelopParams copie = params;
    copie.filmSim.clut.clear();
    copie.filmSim.strength = 100;
    const std::string json = engine::toJson(copie);
    const QByteArray octets = QByteArray::fromRawData(json.data(), qsizetype(json.size()));
    return QString::number(qHash(octets, 0), 16) + QLatin1Char('-') + QString::number(json.size());
}

// Rounds up to a multiple of 64 within 160 to 768, so small size changes do not rebuild the proxy.
// 100 gives 128, raised to 160; 200 gives 256; 800 gives 832, held at 768.
int VignettesFilms::arrondirGrandCote(int n) {
    int r = n < 2 ? 64 : n + 63;
    r &= ~63;
    if (r < 192) r = 160;
    return std::min(r, 768);
}

// The worker computes this once per run; rendreVignette then puts each film into a copy.
engine::DevelopParams VignettesFilms::parametresDeBase(const engine::DevelopParams& params) {
    engine::DevelopParams base = engine::dragPreviewParams(params);
    base.filmSim.clut.clear();
    base.filmSim.strength = 100;
    return base;
}

ImageBuffer VignettesFilms::proxyDe(const ImageBuffer& source, int grandCote) {
    if (!imageValide(source)) {
        ImageBuffer vide;
        vide.width = 0;
        vide.height = 0;
        vide.channels = 3;
        vide.colorState = ImageBuffer::LinearSRGB;
        return vide;
    }
    const int L = std::clamp(grandCote, 1, 768);
    ImageBuffer image;
    const ImageBuffer* courante = &source;
    // Halves while the long side exceeds twice the target, leaving the rest to the averaging
    // below. With L at 160, a width of 2560 goes to 1280, 640 and 320, then is averaged down to
    // 160.
    while (courante->width > 1 && courante->height > 1 && std::max(courante->width, courante->height) > 2 * L) {
        // The right side is complete before image is replaced, so reading through courante is fine
        // even when it already points to image.
        image = engine::downscaleHalf(*courante);
        courante = &image;
    }
    const int largeur = courante->width, hauteur = courante->height;
    const int grand = std::max(largeur, hauteur);
    // A picture that is already small enough is returned at its own size; nothing is enlarged.
    if (grand <= L) return courante == &source ? source : image;
    // A very long strip could round to 0 on its short side, hence the minimum of 1.
    const int outW = std::max(1, int(std::lround(double(L) / grand * largeur)));
    const int outH = std::max(1, int(std::lround(double(L) / grand * hauteur)));
    ImageBuffer sortie;
    sortie.width = outW;
    sortie.height = outH;
    sortie.channels = courante->channels;
    sortie.colorState = courante->colorState;
    const int c = courante->channels;
    sortie.pixels.resize(size_t(outW) * size_t(outH) * size_t(c));
    std::vector<uint64_t> sommes(static_cast<size_t>(c));
    for (int y = 0; y < outH; ++y) {
        // Each band starts where the previous one ends, so every source row counts once: 5 rows
        // onto 2 give rows 0 to 1 and 2 to 4. The products use 64 bits, and y0 + 1 guarantees at
        // least one row, so n below is never 0.
        const int y0 = int(int64_t(hauteur) * y / outH);
        const int y1 = std::max(int(int64_t(hauteur) * (y + 1) / outH), y0 + 1);
        for (int x = 0; x < outW; ++x) {
            const int x0 = int(int64_t(largeur) * x / outW);
            const int x1 = std::max(int(int64_t(largeur) * (x + 1) / outW), x0 + 1);
            std::fill(sommes.begin(), sommes.end(), 0);
            for (int yy = y0; yy < y1; ++yy) {
                const uint16_t* ligne = courante->pixels.data() + (size_t(yy) * largeur + x0) * c;
                for (int xx = x0; xx < x1; ++xx, ligne += c)
                    for (int k = 0; k < c; ++k) sommes[size_t(k)] += ligne[k];
            }
            const uint64_t n = uint64_t(y1 - y0) * uint64_t(x1 - x0);
            uint16_t* cible = sortie.pixels.data() + (size_t(y) * outW + x) * c;
            // Adding half the count rounds to the nearest: a sum of 7 over 4 pixels gives 9 / 4 =
            // 2 instead of 1.
            for (int k = 0; k < c; ++k) cible[k] = uint16_t((sommes[size_t(k)] + n / 2) / n);
        }
    }
    return sortie;
}

// The id is used directly as the film's clut name. Without a cache the picture is rendered in
// full. A null image stands for failure and for cancellation alike, so the caller must check the
// token to tell them apart.
QImage VignettesFilms::rendreVignette(const ImageBuffer& proxy, const engine::DevelopParams& base, const QString& id,
                                      float iso, engine::RenderCache* cache, quint64 signature,
                                      const CancelToken* annule) {
    if (!imageValide(proxy)) return {};
    engine::DevelopParams reglages = base;
    reglages.filmSim.clut = id.toStdString();
    reglages.filmSim.strength = 100;
    const engine::RenderOutput sortie =
        cache != nullptr
            ? engine::renderCached(proxy, reglages, *cache, signature, annule, iso, nullptr, nullptr)
            : engine::render(proxy, reglages, annule, iso, engine::PrimairesSortie::Srgb, false, nullptr, nullptr);
    if (!sortie.error.empty() || sortie.width <= 0 || sortie.height <= 0 ||
        sortie.rgb.size() != size_t(sortie.width) * size_t(sortie.height) * 3)
        return {};
    if (cancelRequested(annule)) return {};
    QImage image(sortie.width, sortie.height, QImage::Format_RGB888);
    const size_t octetsLigne = size_t(sortie.width) * 3;
    // Copied row by row because QImage aligns its lines to 4 bytes while the render is packed: at
    // width 161, a row has 483 bytes in the render and 484 in the image.
    for (int y = 0; y < sortie.height; ++y)
        std::copy_n(sortie.rgb.data() + octetsLigne * size_t(y), octetsLigne, image.scanLine(y));
    return image;
}

QString VignettesFilms::cleDe(const SourceApercuFilms& source) const {
    return QStringLiteral("%1:%2:%3:%4:%5")
        .arg(source.photoId)
        .arg(d->serieDe(source.image))
        .arg(empreinte(source.params))
        .arg(double(source.iso), 0, 'g', -1)
        .arg(d->grandCoteProxy);
}

bool VignettesFilms::setSource(const SourceApercuFilms& source) {
    if (source.image != nullptr && imageValide(*source.image)) {
        // The key must be computed while d->source still holds the old image, since serieDe
        // compares against it. An equal key leaves the running job and its queue alone.
        const QString cle = cleDe(source);
        if (cle == d->cleSource) return false;
        annuler();
        const quint64 serie = d->serieDe(source.image);
        d->derniereSerie = std::max(d->derniereSerie, serie);
        d->serieSource = serie;
        d->source = source;
        d->cleSource = cle;
        ++d->generation;
        return true;
    }
    // Without a valid image the source is forgotten and the result is true, even if there was none
    // before. Cached thumbnails stay.
    annuler();
    d->source = SourceApercuFilms();
    d->serieSource = 0;
    d->cleSource.clear();
    ++d->generation;
    return true;
}

// A new size changes the key and cancels the job without queuing its ids again, so the caller has
// to ask for them once more. Thumbnails of the former size remain cached under their old key.
void VignettesFilms::setGrandCoteProxy(int pixels) {
    const int n = arrondirGrandCote(pixels);
    if (n == d->grandCoteProxy) return;
    d->grandCoteProxy = n;
    if (d->source.image != nullptr && imageValide(*d->source.image)) {
        annuler();
        d->cleSource = cleDe(d->source);
        ++d->generation;
    }
}

int VignettesFilms::grandCoteProxy() const { return d->grandCoteProxy; }

void VignettesFilms::demander(const QList<QString>& ids) {
    if (d->source.image == nullptr || !imageValide(*d->source.image)) return;
    // The job is created on the first request after a change and copies the source, so the worker
    // never reads d->source.
    if (d->travail == nullptr) {
        auto t = std::make_shared<TravailFilms>();
        t->image = d->source.image;
        t->params = d->source.params;
        t->iso = d->source.iso;
        t->photoId = d->source.photoId;
        t->generation = d->generation;
        t->grandCote = d->grandCoteProxy;
        d->travail = std::move(t);
    }
    QList<QString> manquants;
    for (const QString& id : ids) {
        const QString cle = d->cleVignette(id);
        // A known failure is skipped without a signal.
        if (d->echecs.contains(cle)) continue;
        if (const QImage* image = d->cache.object(cle)) {
            emit vignettePrete(id, *image);
            continue;
        }
        manquants << id;
    }
    if (manquants.isEmpty()) return;
    {
        const std::lock_guard verrou(d->travail->verrou);
        auto& file = d->travail->file;
        // An id already waiting keeps its place; prioriser is what moves it.
        for (const QString& id : manquants)
            if (std::find(file.begin(), file.end(), id) == file.end()) file.push_back(id);
    }
    lancerSiInactif();
}

void VignettesFilms::prioriser(const QList<QString>& ids) {
    if (d->travail == nullptr) return;
    const std::lock_guard verrou(d->travail->verrou);
    auto& file = d->travail->file;
    // Walking backwards while pushing to the front keeps the order of ids: a, b, c, d with c, d
    // requested becomes d, a, b, c and then c, d, a, b. Ids that are not queued are ignored.
    for (auto it = ids.crbegin(); it != ids.crend(); ++it) {
        const auto place = std::find(file.begin(), file.end(), *it);
        if (place == file.end() || place == file.begin()) continue;
        const QString id = *place;
        file.erase(place);
        file.push_front(id);
    }
}

void VignettesFilms::differer(int ms) {
    const qint64 cible = maintenantMs() + std::max(ms, 0);
    qint64 actuel = d->pasAvant->load(std::memory_order_relaxed);
    // The time only moves forward: 100 ms asked for just after 300 ms changes nothing. The loop
    // retries if another thread changed the value in between.
    while (actuel < cible && !d->pasAvant->compare_exchange_weak(actuel, cible, std::memory_order_release,
                                                                   std::memory_order_relaxed)) {
    }
}

void VignettesFilms::annuler() {
    if (d->travail == nullptr) return;
    // The token is set before the queue is emptied, so a worker in mid-render can stop early. It
    // keeps its own reference to the job after the reset, and the new generation makes recevoir
    // refuse results already posted.
    d->travail->annule.cancel();
    {
        const std::lock_guard verrou(d->travail->verrou);
        d->travail->file.clear();
    }
    d->travail.reset();
    ++d->generation;
}

void VignettesFilms::purger() {
    // Cancelling first keeps a late result from entering the emptied cache.
    annuler();
    d->cache.clear();
    d->echecs.clear();
}

bool VignettesFilms::enCours() const {
    if (d->travail == nullptr) return false;
    const std::lock_guard verrou(d->travail->verrou);
    // actif also covers the id being rendered, which has already left the queue.
    return d->travail->actif || !d->travail->file.empty();
}

QList<QString> VignettesFilms::fileEnAttente() const {
    if (d->travail == nullptr) return {};
    const std::lock_guard verrou(d->travail->verrou);
    return QList<QString>(d->travail->file.begin(), d->travail->file.end());
}

quint64 VignettesFilms::generationCourante() const { return d->generation; }

int VignettesFilms::proxysConstruits() const { return d->atelier->proxysConstruits.load(); }

void VignettesFilms::lancerSiInactif() {
    const std::shared_ptr<TravailFilms> travail = d->travail;
    if (travail == nullptr) return;
    {
        const std::lock_guard verrou(travail->verrou);
        // The worker sees the empty queue and clears actif under this same lock. An id just added
        // is therefore either taken by the current run or starts a new one here, never left
        // between the two.
        if (travail->actif || travail->file.empty()) return;
        // Never on the interface thread: the run waits out postponements.
        if (!d->voie.demarrer()) return;
        travail->actif = true;
    }
    const std::shared_ptr<AtelierFilms> atelier = d->atelier;
    const std::shared_ptr<std::atomic<qint64>> pasAvant = d->pasAvant;
    const QPointer<VignettesFilms> moi(this);
    d->voie.confier([travail, atelier, pasAvant, moi] {
        const std::lock_guard verrouAtelier(atelier->verrou);
        // New settings for the same photo and size reuse the proxy. A different photo or size
        // rebuilds it and clears the cached stages, which belong to the old one.
        const bool memeProxy = atelier->proxy != nullptr && atelier->sourceProxy.lock() == travail->image &&
                               atelier->grandCoteProxy == travail->grandCote;
        if (!memeProxy) {
            atelier->proxy = std::make_shared<ImageBuffer>(proxyDe(*travail->image, travail->grandCote));
            atelier->grandCoteProxy = travail->grandCote;
            atelier->sourceProxy = travail->image;
            ++atelier->numeroProxy;
            atelier->proxysConstruits.fetch_add(1);
            atelier->cacheRendu.clear();
        }
        if (!atelier->cachePret) {
            atelier->cacheRendu.clear();
            atelier->cachePret = true;
        }
        const engine::DevelopParams base = parametresDeBase(travail->params);
        for (;;) {
            QString id;
            {
                const std::lock_guard verrou(travail->verrou);
                if (travail->annule.cancelled() || travail->file.empty()) {
                    travail->actif = false;
                    return;
                }
                id = travail->file.front();
                travail->file.pop_front();
            }
            // Sleeps in short slices so that a cancellation or a longer postponement is noticed
            // within about 20 ms.
            while (!travail->annule.cancelled() && maintenantMs() < pasAvant->load(std::memory_order_acquire))
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (travail->annule.cancelled()) {
                const std::lock_guard verrou(travail->verrou);
                travail->file.push_front(id);
                travail->actif = false;
                return;
            }
            QImage image = rendreVignette(*atelier->proxy, base, id, travail->iso, &atelier->cacheRendu,
                                          atelier->numeroProxy, &travail->annule);
            if (travail->annule.cancelled()) {
                // A cancelled render may have left the stages incomplete. This is written while
                // the workshop lock is still held, so the next run is sure to see it.
                atelier->cachePret = false;
                const std::lock_guard verrou(travail->verrou);
                travail->actif = false;
                return;
            }
            // The renderer outlives every run (its destructor waits for the
            // lane); a call posted after it is gone is dropped with it.
            const quint64 generation = travail->generation;
            // Queued, so recevoir runs on the renderer's own thread and can use the cache and the
            // failure set without a lock. Null images are posted too, for it to record the
            // failure.
            QMetaObject::invokeMethod(
                moi.data(), [moi, generation, id, image] {
                    if (moi != nullptr) moi->recevoir(generation, id, image);
                },
                Qt::QueuedConnection);
        }
    });
}

void VignettesFilms::recevoir(quint64 generation, const QString& id, const QImage& image) {
    // The key below is built from the current source, so an older result let through would be
    // stored under the wrong photo or settings.
    if (generation != d->generation) return;
    const QString cle = d->cleVignette(id);
    if (image.isNull()) {
        d->echecs.insert(cle);
        return;
    }
    // QCache takes ownership of the copy and may delete it at once or later, so the signal sends
    // image instead.
    d->cache.insert(cle, new QImage(image), 1);
    emit vignettePrete(id, image);
}

}  // namespace vantorel

#include "moc_vignettes_films.cpp"
