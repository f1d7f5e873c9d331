// The work steps of ThumbnailLoader run on its pool threads: making one
// thumbnail, the linear master of a photo file, the embedded preview, the
// read-through of files not stored locally, the OpenMP limit, and the look
// checks with the watching of look files.

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QImageReader>
#include <QTransform>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <vector>

#include "catalog/resources/catalog_resources.h"
#include "engine/proxy/develop_loading.h"
#include "engine/decode/image_file.h"
#include "engine/decode/raw/bayer/bayer_mosaic.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/decode/rendered_image.h"
#include "engine/looks/look_prepare.h"
#include "engine/looks/look_store.h"
#include "engine/model/develop_params.h"
#include "engine/model/file_access.h"
#include "engine/preview/faithful_preview.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/render.h"
#include "ui/library/fichiers_cache.h"
#include "ui/tasks/passage_fils.h"
#include "ui/library/places_lecture_nuage.h"
#include "ui/library/services_vignettes.h"
#include "ui/library/thumbnail_loader_p.h"

namespace vantorel {

namespace {

constexpr const char kGenerationPrefixeLook[] = "look-sha256:";

bool generationLookStocke(const std::string& id) { return id.size() >= 12 && id.compare(0, 12, kGenerationPrefixeLook) == 0; }

// The OpenMP entry points of the runtime already loaded (LibRaw's libgomp).
struct GenerationOpenMp {
    using Poser = void (*)(int);
    using Lire = int (*)();
    Poser poser = nullptr;
    Lire lire = nullptr;
};

const GenerationOpenMp& generationOpenMp() {
    static const GenerationOpenMp omp = [] {
        GenerationOpenMp o;
        o.poser = reinterpret_cast<GenerationOpenMp::Poser>(::dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
        o.lire = reinterpret_cast<GenerationOpenMp::Lire>(::dlsym(RTLD_DEFAULT, "omp_get_max_threads"));
        if (o.poser == nullptr || o.lire == nullptr) o = {};
        return o;
    }();
    return omp;
}

// The slot of PlacesDeDecodage held until the end of the scope.
class GenerationPlace {
public:
    explicit GenerationPlace(PlacesDeDecodage& p) : p_(p) {}
    ~GenerationPlace() { p_.unlock(); }
    GenerationPlace(const GenerationPlace&) = delete;
    GenerationPlace& operator=(const GenerationPlace&) = delete;

private:
    PlacesDeDecodage& p_;
};

class GenerationConstruction {
public:
    explicit GenerationConstruction(PreviewPyramid& p) : p_(p) { p_.constructionCommence(); }
    ~GenerationConstruction() { p_.constructionTerminee(); }
    GenerationConstruction(const GenerationConstruction&) = delete;
    GenerationConstruction& operator=(const GenerationConstruction&) = delete;

private:
    PreviewPyramid& p_;
};

// A Bayer RAW's linear master binned from its sensor blocks, read in place,
// at least `voulu` pixels on the long side: the half-size decode's picture
// without its full-size intermediate. Empty for a file the program's own
// Bayer road declines (LibRaw's half-size decode then serves it). *complet
// tells whether the half-size picture is no larger than `voulu` (it is then
// the master itself, one block a pixel).
std::optional<ImageBuffer> generationMaitreBinne(const std::string& chemin, int voulu,
                                                 const std::function<bool()>& annulation, bool* complet) {
    try {
        const std::optional<BayerMosaic> mosaique =
            unpackBayerMosaic(chemin, nullptr, {.directRead = true, .inPlace = true, .annulation = &annulation});
        if (!mosaique || annulation()) return std::nullopt;
        ImageBuffer image = maitreBinneBayer(*mosaique, voulu);
        if (image.pixels.empty()) return std::nullopt;
        *complet = std::max(mosaique->width, mosaique->height) / 2 <= voulu;
        return image;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The long side a rendered file is read at for the master of thumbnails of
// long side `taille`: the largest DCT reduction of its native long side
// `natif` (0 when unknown) that keeps min(1152, max(taille, 720)), at most 1152.
int generationCoteLecture(int natif, int taille) {
    const int maxi = ThumbnailLoader::kCoteMaitre;
    if (natif <= 0) return maxi;
    const int voulu = std::min(maxi, std::max(taille, ThumbnailLoader::kCoteMaitreMin));
    int diviseur = 1;
    for (const int dv : {8, 4, 2})
        if (natif / dv >= voulu) {
            diviseur = dv;
            break;
        }
    return std::min(maxi, (natif + diviseur - 1) / diviseur);
}

// The linear master of a photo file for thumbnails of long side `taille`:
// the develop view's base picture (loadLinearForDevelop at half size), at
// least min(1152, max(taille, 720)) on the long side where the file allows,
// by the cheapest road that gives that picture: a Bayer RAW binned from its
// sensor blocks (the half-size picture's own values), another RAW, or one
// whose file records no camera white balance (LibRaw balances it from its
// content, the binning does not), decoded at half size and halved; a
// rendered file read at a reduced scale (a JPEG through its DCT scaling); a
// missing original through the develop loader (its proxy). At most 1152
// pixels on the long side.
std::optional<MaitreLineaire> generationDecoderMaitre(const QString& path, int taille, const PreviewPyramid& pyramide,
                                                      LecturesPartagees& lectures,
                                                      const std::function<bool()>& annulation) {
    const int maxi = ThumbnailLoader::kCoteMaitre;
    const int voulu = std::min(maxi, std::max(taille, ThumbnailLoader::kCoteMaitreMin));
    const std::string chemin = path.toStdString();
    std::string erreur;
    std::optional<ImageBuffer> image;
    bool complet = false;
    if (!QFileInfo::exists(path)) {
        image = loadLinearForDevelop(chemin, true, &erreur, DecodeOptions::Auto, false, nullptr);
        complet = true;
    } else if (RawDecoder::isRawFile(chemin)) {
        if (!PreviewPyramid::enteteNatif(path).balanceBoitierAbsente)
            image = generationMaitreBinne(chemin, voulu, annulation, &complet);
        if (!image) {
            if (annulation()) return std::nullopt;
            image = loadLinearForDevelop(chemin, true, &erreur, DecodeOptions::Auto, false, nullptr, annulation);
            if (image) {
                complet = std::max(image->width, image->height) <= voulu;
                while (std::max(image->width, image->height) / 2 >= voulu && !annulation())
                    *image = engine::downscaleHalf(*image);
            }
        }
    } else {
        const int natif = pyramide.nativeLongEdge(path);
        const int cible = generationCoteLecture(natif, taille);
        complet = natif > 0 && natif <= cible;
        auto lireSeul = [&] { return lireImageFichier(chemin, &erreur, cible); };
        std::shared_ptr<const ImageLue> lue;
        if (LecturesPartagees::partageable(path))
            lue = lectures.lire(path, cible, LecturesPartagees::Maitre, lireSeul);
        else if (std::optional<ImageLue> l = lireSeul())
            lue = std::make_shared<const ImageLue>(std::move(*l));
        if (!lue) return std::nullopt;
        auto rendue = interpreterImageRendue(*lue, engine::PrimairesSortie::Srgb, OptionsImageRendue{}, &erreur);
        if (!rendue) return std::nullopt;
        image = std::move(rendue->image);
    }
    if (!image || image->width <= 0 || image->height <= 0 ||
        image->pixels.size() != size_t(image->width) * size_t(image->height) * size_t(image->channels))
        return std::nullopt;
    MaitreLineaire m;
    m.image = std::make_shared<const ImageBuffer>(std::max(image->width, image->height) > maxi
                                                      ? engine::reduireAuGrandCote(*image, maxi)
                                                      : std::move(*image));
    m.complet = complet;
    return m;
}

}  // namespace

// ---- reads shared by a quick preview and a master ----

LecturesPartagees::Annonce::Annonce(std::shared_ptr<LecturesPartagees> table, QString chemin, Usage usage)
    : table_(std::move(table)), chemin_(std::move(chemin)), usage_(usage) {
    std::lock_guard<std::mutex> verrou(table_->verrou_);
    ++table_->annonces_[usage_][chemin_];
}

LecturesPartagees::Annonce::~Annonce() { finir(); }

void LecturesPartagees::Annonce::finir() {
    if (fini_.exchange(true)) return;
    LecturesPartagees& t = *table_;
    std::lock_guard<std::mutex> verrou(t.verrou_);
    const auto it = t.annonces_[usage_].find(chemin_);
    if (it == t.annonces_[usage_].end() || --it.value() > 0) return;
    t.annonces_[usage_].erase(it);
    // Nobody of this use is left to take the reads kept for it.
    const Usage autre = usage_ == Apercu ? Maitre : Apercu;
    t.retirer(chemin_, [autre](const Entree& e) { return e.faitePar == autre && e.octets > 0; });
}

bool LecturesPartagees::partageable(const QString& chemin) {
    return chemin.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) ||
           chemin.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive);
}

bool LecturesPartagees::concerne(const QString& chemin) {
    std::lock_guard<std::mutex> verrou(verrou_);
    return annonces_[Maitre].contains(chemin) || entrees_.contains(chemin);
}

bool LecturesPartagees::utilePourApercu(const QString& chemin, int cote) {
    std::lock_guard<std::mutex> verrou(verrou_);
    const auto it = entrees_.constFind(chemin);
    if (it != entrees_.constEnd())
        for (const Entree& e : it.value())
            if (e.cote == cote) return true;
    return annonces_[Maitre].value(chemin, 0) > 0 && octets_ < kOctetsGardes;
}

// Under verrou_.
void LecturesPartagees::retirer(const QString& chemin, const std::function<bool(const Entree&)>& quoi) {
    const auto it = entrees_.find(chemin);
    if (it == entrees_.end()) return;
    std::vector<Entree>& v = it.value();
    for (auto e = v.begin(); e != v.end();) {
        if (quoi(*e)) {
            octets_ -= e->octets;
            e = v.erase(e);
        } else {
            ++e;
        }
    }
    if (v.empty()) entrees_.erase(it);
}

void LecturesPartagees::publier(const QString& chemin, const std::shared_ptr<Lecture>& lecture, Usage usage) {
    {
        std::lock_guard<std::mutex> verrou(lecture->verrou);
        lecture->prete = true;
    }
    lecture->fin.notify_all();
    const Usage autre = usage == Apercu ? Maitre : Apercu;
    std::lock_guard<std::mutex> verrou(verrou_);
    const auto it = entrees_.find(chemin);
    if (it == entrees_.end()) return;
    for (auto e = it.value().begin(); e != it.value().end(); ++e) {
        if (e->lecture != lecture) continue;
        const int64_t octets = lecture->image ? int64_t(lecture->image->octets.size()) + 1 : 0;
        if (octets > 0 && annonces_[autre].value(chemin, 0) > 0 && octets_ + octets <= kOctetsGardes) {
            e->octets = octets;
            octets_ += octets;
        } else {
            it.value().erase(e);
            if (it.value().empty()) entrees_.erase(it);
        }
        return;
    }
}

std::shared_ptr<const ImageLue> LecturesPartagees::lire(const QString& chemin, int cote, Usage usage,
                                                        const std::function<std::optional<ImageLue>()>& lire) {
    std::shared_ptr<Lecture> lecture;
    bool faire = false;
    {
        std::lock_guard<std::mutex> verrou(verrou_);
        std::vector<Entree>& v = entrees_[chemin];
        for (auto e = v.begin(); e != v.end(); ++e) {
            if (e->cote != cote) continue;
            lecture = e->lecture;
            if (e->faitePar != usage) {  // taken: its other user has it now
                octets_ -= e->octets;
                v.erase(e);
            }
            break;
        }
        if (!lecture) {
            lecture = std::make_shared<Lecture>();
            v.push_back({cote, usage, lecture, 0});
            faire = true;
        } else if (v.empty()) {
            entrees_.remove(chemin);
        }
    }
    if (!faire) {
        std::unique_lock<std::mutex> verrou(lecture->verrou);
        lecture->fin.wait(verrou, [&] { return lecture->prete; });
        if (lecture->image) return lecture->image;
        verrou.unlock();
        std::optional<ImageLue> seule = lire();  // the other's read failed: try alone
        return seule ? std::make_shared<const ImageLue>(std::move(*seule)) : nullptr;
    }
    // Published on every way out, a throw included, so that no waiter stays.
    struct Publication {
        LecturesPartagees& t;
        const QString& chemin;
        const std::shared_ptr<Lecture>& lecture;
        Usage usage;
        ~Publication() { t.publier(chemin, lecture, usage); }
    } publication{*this, chemin, lecture, usage};
    if (std::optional<ImageLue> lue = lire()) lecture->image = std::make_shared<const ImageLue>(std::move(*lue));
    return lecture->image;
}

// ---- OpenMP limit ----

ThumbnailLoader::LimiteOpenMp::LimiteOpenMp(int threads) {
    const GenerationOpenMp& omp = generationOpenMp();
    if (threads <= 0 || omp.poser == nullptr) return;
    aRestaurer_ = omp.lire();
    omp.poser(threads);
}

ThumbnailLoader::LimiteOpenMp::~LimiteOpenMp() {
    if (aRestaurer_ > 0) generationOpenMp().poser(aRestaurer_);
}

bool ThumbnailLoader::LimiteOpenMp::disponible() { return generationOpenMp().poser != nullptr; }

int ThumbnailLoader::LimiteOpenMp::courant() {
    const GenerationOpenMp& omp = generationOpenMp();
    return omp.lire != nullptr ? omp.lire() : 0;
}

// ---- making one thumbnail ----

QImage ThumbnailLoader::generate(qint64 photoId, const QString& path, int size, const QString& paramsJson,
                                 const engine::DevelopParams& params, const JetonRequete& jeton, QString* reason) {
    if (arrete() || jeton.annule.cancelled() || !verifierLook(photoId, params, reason)) return {};

    const quint64 hash = empreinteReglages(paramsJson.toStdString(), params.catalogResources);
    const QString cle = renderedKeyFor(photoId, hash, size);
    const bool garder = !jeton.prechargement || jeton.garderEnMemoire;
    auto generationInchangee = [&] {
        std::lock_guard<std::mutex> verrou(d->etatMutex);
        return d->generationsDependance.value(photoId, 0) == jeton.generationDependance;
    };

    {
        std::lock_guard<std::mutex> verrou(d->cachesMutex);
        if (const QImage* image = d->rendus.object(cle)) {
            if (jeton.annule.cancelled()) return {};
            return generationInchangee() ? *image : QImage();
        }
    }

    const QString fichier = cheminVignetteRendue(path, hash, size);
    QImage surDisque;
    if (cache::lireDuCache(fichier, &surDisque)) {
        std::lock_guard<std::mutex> verrou(d->cachesMutex);
        if (jeton.annule.cancelled() || !generationInchangee()) return {};
        if (garder) d->rendus.insert(cle, new QImage(surDisque), std::max<qsizetype>(1, surDisque.sizeInBytes() / 1024));
        return surDisque;
    }

    const std::shared_ptr<const ImageBuffer> maitre = linearMaster(path, jeton);
    if (arrete() || jeton.annule.cancelled()) return {};

    if (!maitre) {
        if (params.hasCatalogResources || generationLookStocke(params.profilLookId)) {
            if (reason != nullptr)
                *reason = QCoreApplication::translate("ThumbnailLoader",
                                                      "L'original ne peut pas être décodé pour ce profil Look.");
            return {};
        }
        // Neither cached in memory nor written: it shows the photo, not its settings.
        return cache::ajusterDans(d->pyramide.cachedLevel(path, size), size);
    }

    // The develop view's render of the photo: the same settings and ISO over
    // its base (the half-size picture) or a reduction of it. Detail work
    // (sharpening, noise reduction) renders as there over a master at least
    // half that base; over a smaller one it would be stronger than the view
    // shows it once reduced, and is left out as gesture previews leave it.
    const EnteteNatif entete = PreviewPyramid::enteteNatif(path);
    const bool detail = entete.grandCote() <= 0 || 4 * std::max(maitre->width, maitre->height) >= entete.grandCote();
    engine::RenderOutput sortie;
    try {
        sortie = engine::render(*maitre, detail ? params : engine::dragPreviewParams(params), &jeton.annule, entete.iso,
                                engine::PrimairesSortie::Srgb, false, nullptr, nullptr);
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (!sortie.error.empty()) {
        if (reason != nullptr) *reason = localiserDiagnosticLook(sortie.error);
        return {};
    }
    if (sortie.width < 1 || sortie.height < 1 || sortie.rgb.size() != size_t(sortie.width) * size_t(sortie.height) * 3)
        return {};
    if (jeton.annule.cancelled()) return {};
    QImage image = cache::ajusterDans(
        QImage(sortie.rgb.data(), sortie.width, sortie.height, sortie.width * 3, QImage::Format_RGB888).copy(), size);
    if (jeton.annule.cancelled()) return {};
    {
        std::lock_guard<std::mutex> verrou(d->cachesMutex);
        if (!generationInchangee()) return {};
        if (garder) d->rendus.insert(cle, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    }
    const int64_t octets = cache::ecrireJpegAtomique(fichier, image, 90);
    if (octets >= 0) {
        const int64_t total = d->octetsEcritsDepuisBudget.fetch_add(octets) + octets;
        if (total >= kSeuilBudgetVignettes) {
            d->octetsEcritsDepuisBudget.store(0);
            d->pyramide.enforceBudget();
        }
    }
    return image;
}

bool MaitreLineaire::suffit(int taille) const {
    return image != nullptr &&
           (complet || std::max(image->width, image->height) >= std::min(taille, ThumbnailLoader::kCoteMaitre));
}

std::shared_ptr<const ImageBuffer> ThumbnailLoader::linearMaster(const QString& path, const JetonRequete& jeton) {
    auto enCache = [&]() -> std::shared_ptr<const ImageBuffer> {
        std::lock_guard<std::mutex> verrou(d->cachesMutex);
        const MaitreLineaire* m = d->maitres.object(path);
        return m != nullptr && m->suffit(jeton.taille) ? m->image : nullptr;
    };
    if (auto m = enCache()) return m;
    const std::function<bool()> annulation = [this, &jeton] { return arrete() || jeton.annule.cancelled(); };
    if (hydraterFichier(path, false, annulation, PlacesDeLectureNuage::partagees()) == 2) return {};
    if (!d->places.lock(annulation)) return {};
    GenerationPlace place(d->places);
    if (annulation()) return {};
    if (auto m = enCache()) return m;  // decoded by another task meanwhile
    GenerationConstruction construction(d->pyramide);
    // Parallel decodes share the cores: each then runs its OpenMP loops on one thread.
    struct Compte {
        std::atomic<int>& n;
        ~Compte() { --n; }
    } compte{d->decodagesEnCours};
    const int autres = d->decodagesEnCours++;
    std::optional<LimiteOpenMp> limite;
    if (d->nbPlaces > 1 && autres > 0) limite.emplace(1);

    std::optional<MaitreLineaire> maitre =
        generationDecoderMaitre(path, jeton.taille, d->pyramide, *d->lectures, annulation);
    if (!maitre || annulation()) return {};
    const qsizetype octets = qsizetype(maitre->image->pixels.size() * sizeof(uint16_t));
    const qsizetype cout = std::clamp<qsizetype>(octets / 1024, 1, 98304);
    std::lock_guard<std::mutex> verrou(d->cachesMutex);
    d->maitres.insert(path, new MaitreLineaire(*maitre), cout);
    return maitre->image;
}

// ---- embedded previews ----

// The largest JPEG whose own picture serves as a quick preview.
constexpr std::uint64_t kApercuJpegOctetsMax = std::uint64_t(1) << 30;

QImage ThumbnailLoader::apercuIntegre(const QString& path, int size) {
    const std::string chemin = path.toStdString();
    QSize brute;  // the stored size, before the scaled read's rounding
    auto lire = [size, &brute](QImageReader& lecteur) {
        lecteur.setAutoTransform(true);
        brute = lecteur.size();
        if (brute.isValid() && size > 0 && std::max(brute.width(), brute.height()) > size)
            lecteur.setScaledSize(brute.scaled(size, size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
        return lecteur.read();
    };
    QImage image;
    if (RawDecoder::isRawFile(chemin)) {
        int orientation = 1;
        const auto octets = RawDecoder::extractEmbeddedJpeg(chemin, nullptr, &orientation);
        if (!octets) return {};
        QByteArray donnees = QByteArray::fromRawData(reinterpret_cast<const char*>(octets->data()),
                                                     qsizetype(octets->size()));
        QBuffer tampon(&donnees);
        tampon.open(QIODevice::ReadOnly);
        QImageReader lecteur(&tampon, "jpg");
        image = lire(lecteur);
        if (image.isNull()) return {};
        QSize natif = brute;
        if (lecteur.transformation() == QImageIOHandler::TransformationNone) {
            const int degres = orientation == 3 ? 180 : orientation == 6 ? 90 : orientation == 8 ? -90 : 0;
            if (degres != 0) image = image.transformed(QTransform().rotate(degres), Qt::FastTransformation);
            if (degres == 90 || degres == -90) natif.transpose();
        } else if (lecteur.transformation() & QImageIOHandler::TransformationRotate90) {
            natif.transpose();
        }
        // Tiny, or of another shape than the picture: the render shows the photo.
        if (!apercuFidele(natif, PreviewPyramid::enteteNatif(path), size)) return {};
    } else {
        const QString ext = QFileInfo(path).suffix().toLower();
        if (ext != QLatin1String("jpg") && ext != QLatin1String("jpeg")) return {};
        // A regular file only: a FIFO or a device under a photo's name never holds the reader.
        engine::FichierRegulier f = engine::ouvrirFichierRegulier(chemin, kApercuJpegOctetsMax);
        QFile fichier;
        if (!f.ouvert() || !fichier.open(f.liberer(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return {};
        QImageReader lecteur(&fichier);
        image = lire(lecteur);
    }
    return cache::ajusterDans(image, size);
}

QImage ThumbnailLoader::apercuDuFichier(const QString& path, int size) {
    struct stat st {};
    // A regular file only, and its header read only when a master is in view:
    // a FIFO under a photo's name never holds the preview.
    if (LecturesPartagees::partageable(path) && d->lectures->concerne(path) && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        bool maitrePret;
        {
            std::lock_guard<std::mutex> verrou(d->cachesMutex);
            const MaitreLineaire* m = d->maitres.contains(path) ? d->maitres.object(path) : nullptr;
            maitrePret = m != nullptr && m->suffit(size);
        }
        const int cote = generationCoteLecture(d->pyramide.nativeLongEdge(path), size);
        if (!maitrePret && d->lectures->utilePourApercu(path, cote)) {
            // The master's own read, made once for both.
            const std::string chemin = path.toStdString();
            const std::shared_ptr<const ImageLue> lue =
                d->lectures->lire(path, cote, LecturesPartagees::Apercu, [&chemin, cote] {
                    std::string erreur;
                    return lireImageFichier(chemin, &erreur, cote);
                });
            std::vector<uint8_t> rvb = lue ? versRvb8(*lue) : std::vector<uint8_t>();
            if (!rvb.empty())
                return cache::ajusterDans(
                    QImage(rvb.data(), lue->width, lue->height, lue->width * 3, QImage::Format_RGB888).copy(), size);
        }
    }
    return apercuIntegre(path, size);
}

bool ThumbnailLoader::apercuFidele(QSize apercu, const EnteteNatif& entete, int size) {
    constexpr int kCoteMinimal = 256;
    constexpr double kEcartProportions = 1.03;
    if (apercu.width() < 1 || apercu.height() < 1) return false;
    if (std::max(apercu.width(), apercu.height()) < std::min(std::max(size, 1), kCoteMinimal)) return false;
    if (entete.largeur < 1 || entete.hauteur < 1) return true;
    const double rapport = (double(apercu.width()) / apercu.height()) / (double(entete.largeur) / entete.hauteur);
    return rapport <= kEcartProportions && rapport >= 1.0 / kEcartProportions;
}

// ---- files not stored locally ----

int ThumbnailLoader::hydraterFichier(const QString& path, bool premierPlan, const std::function<bool()>& annulation,
                                     PlacesDeLectureNuage& places) {
    const QByteArray nom = QFile::encodeName(path);
    struct stat st {};
    if (::stat(nom.constData(), &st) != 0 || st.st_size <= 0 || int64_t(st.st_blocks) * 512 >= int64_t(st.st_size))
        return 0;
    if (annulation && annulation()) return 2;
    if (!places.entrer(premierPlan, annulation)) return 2;
    int resultat = 1;
    const int fd = ::open(nom.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        resultat = 3;
    } else {
        std::vector<char> tampon(1 << 20);
        for (bool premier = true;; premier = false) {
            if (!premier && annulation && annulation()) {
                resultat = 2;
                break;
            }
            if (::read(fd, tampon.data(), tampon.size()) <= 0) break;
        }
        ::close(fd);
    }
    places.sortir();
    return resultat;
}

// ---- looks ----

QString ThumbnailLoader::cheminRessourcesLook(const QString& dossier) { return dossier + QStringLiteral("/look-resources"); }

bool ThumbnailLoader::verifierLook(qint64 photoId, const engine::DevelopParams& params, QString* reason) {
    const bool lie = params.hasCatalogResources && params.catalogResources != nullptr;
    QStringList fichiers;
    if (lie) {
        for (const std::string& f : params.catalogResources->watchedFiles()) fichiers << QString::fromStdString(f);
        if (!params.resourcesOriginalPath.empty()) fichiers << QString::fromStdString(params.resourcesOriginalPath);
    }
    const std::string& id = params.profilLookId;
    const bool stocke = generationLookStocke(id);
    QString fichierLook;
    if (stocke) {
        const std::filesystem::path racine =
            lie ? std::filesystem::path(cheminRessourcesLook(QString::fromStdString(params.catalogResources->root))
                                            .toStdString())
                : engine::looks::ProfilLookStore::racineParDefaut();
        const engine::looks::ProfilLookStore magasin(racine);
        if (!engine::looks::ProfilLookStore::estId(id)) {
            // Only a store id names a file: anything else is refused, its
            // text never joined to a folder.
            std::string erreur;
            magasin.charger(id, &erreur);
            if (reason != nullptr) *reason = localiserDiagnosticLook(erreur);
            if (!fichiers.isEmpty()) posterSurveillance(photoId, fichiers, QString());
            return false;
        }
        if (!magasin.racine().empty())
            fichierLook = QString::fromStdString((magasin.racine() / (id.substr(12) + ".json")).string());
    }
    if (!fichiers.isEmpty() || !fichierLook.isEmpty()) posterSurveillance(photoId, fichiers, fichierLook);
    if (!lie && !stocke) return true;

    const engine::looks::LookPrepare prep = engine::looks::preparerLook(
        params, engine::looks::ProfilLookStore(engine::looks::ProfilLookStore::racineParDefaut()), nullptr, {});
    if (prep.estUtilisable()) return true;
    if (reason != nullptr) *reason = localiserDiagnosticLook(prep.erreurCourante());
    return false;
}

void ThumbnailLoader::posterSurveillance(qint64 photoId, const QStringList& fichiers, const QString& fichierLook) {
    posterSurFil(this, [this, photoId, fichiers, fichierLook] { enregistrerSurveillance(photoId, fichiers, fichierLook); });
}

void ThumbnailLoader::enregistrerSurveillance(qint64 photoId, const QStringList& fichiers, const QString& fichierLook) {
    if (arrete()) return;
    QFileSystemWatcher* w = d->surveillant;
    for (const QString& f : fichiers) {
        d->dependancesLook[f].insert(photoId);
        const QFileInfo info(f);
        if (info.isDir()) {
            if (!w->directories().contains(f)) w->addPath(f);
        } else if (info.exists() && !w->files().contains(f)) {
            w->addPath(f);
        }
    }
    if (fichierLook.isEmpty()) return;
    d->dependancesLook[fichierLook].insert(photoId);
    if (QFileInfo::exists(fichierLook) && !w->files().contains(fichierLook)) w->addPath(fichierLook);
    // A look file that does not exist yet is noticed through the nearest
    // existing folder above it.
    QString dossier = QFileInfo(fichierLook).absolutePath();
    while (!QFileInfo(dossier).isDir()) {
        const QString parent = QFileInfo(dossier).absolutePath();
        if (parent == dossier) break;
        dossier = parent;
    }
    if (QFileInfo(dossier).isDir() && !w->directories().contains(dossier)) w->addPath(dossier);
}

void ThumbnailLoader::invaliderLook(const QString& path) {
    QFileSystemWatcher* w = d->surveillant;
    QSet<qint64> touchees;
    const QString prefixe = path + QLatin1Char('/');
    for (auto it = d->dependancesLook.cbegin(); it != d->dependancesLook.cend(); ++it) {
        if (it.key() != path && !it.key().startsWith(prefixe)) continue;
        touchees.unite(it.value());
        // A file replaced by a rename leaves the watcher: watch the new one.
        if (QFileInfo::exists(it.key()) && !w->files().contains(it.key()) && !w->directories().contains(it.key()))
            w->addPath(it.key());
    }
    if (touchees.isEmpty()) return;
    {
        std::lock_guard<std::mutex> verrou(d->cachesMutex);
        d->rendus.clear();
    }
    {
        std::lock_guard<std::mutex> verrou(d->etatMutex);
        for (const qint64 id : std::as_const(touchees)) {
            ++d->generationsDependance[id];
            d->echecs.remove(id);
            if (const auto jeton = d->jetons.take(id)) jeton->annule.cancel();
            d->enCours.remove(id);
        }
    }
    QList<qint64> ordre(touchees.cbegin(), touchees.cend());
    std::sort(ordre.begin(), ordre.end());
    for (const qint64 id : std::as_const(ordre)) emit ressourceLookModifiee(id);
}

}  // namespace vantorel
