#pragma once
// The develop view's render road without the widget: identities of image
// buffers and the signatures the render caches key on, the zoom tile's
// rectangles, the acceptance rules of results, the neighbour master store,
// and the engine entry points the view's jobs call (a seam that tests fill
// with slow, failing or cancellable renders).

#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QRectF>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "catalog/photo_record.h"
#include "engine/compute/image_rgb.h"
#include "engine/compute/render_types.h"
#include "engine/model/cancel_token.h"
#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"
#include "engine/render/render_hdr.h"
#include "ui/tasks/taches.h"

namespace vantorel::engine {
struct RenderCache;
struct CacheContexteTuile;
struct ContexteTuile;
}  // namespace vantorel::engine

namespace vantorel::rendu {

// A number drawn from the one process-wide sequence that image identities
// and tile signatures share; never 0, never given twice. Any thread.
uint64_t nouvelleIdentite();

// The identity of a buffer: one number for its whole life, which no other
// buffer ever receives, even one allocated later at the same address. 0 for
// null. Any thread.
uint64_t identiteImage(const std::shared_ptr<const ImageBuffer>& image);

// True when `reference` still designates `image` (same object, alive).
bool designe(const std::weak_ptr<const ImageBuffer>& reference, const std::shared_ptr<const ImageBuffer>& image);

// Signatures of zoom tiles: one per (image identity, margin box), drawn from
// the shared sequence, so two boxes or two images never share one, nor a
// tile and a reduced base. Used from one thread.
class SignaturesTuiles {
public:
    uint64_t signature(uint64_t identite, int x0, int y0, int x1, int y1);
    int taille() const { return int(table_.size()); }

private:
    std::map<std::array<int64_t, 5>, uint64_t> table_;
};

// The demosaic a full-resolution master is decoded with.
struct CleDematricage {
    DecodeOptions::Demosaic methode = DecodeOptions::Auto;
    bool correctionCa = false;
    bool operator==(const CleDematricage&) const = default;
};
// From the record's demosaic text ("menon-ca" asks for the lateral correction).
CleDematricage cleDematricage(const engine::DevelopParams& params);

// Crop fractions of the settings, ordered and clamped to 0..1.
struct FractionsRecadrage {
    double gauche = 0, haut = 0, droite = 1, bas = 1;
};
FractionsRecadrage fractionsRecadrage(const engine::DevelopParams::Geometry& g);

// The visible part of the zoomed image as a tile of the full-resolution
// master: the rectangle in master pixels, the margin box (48 pixels around,
// clipped to the master) and the rectangle normalised to the crop box.
struct TuileCalculee {
    bool valide = false;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;      // crop box in master pixels
    int ax0 = 0, ay0 = 0, tw = 0, th = 0;    // tile in master pixels
    int mx0 = 0, my0 = 0, mx1 = 0, my1 = 0;  // margin box
    std::array<double, 4> rect{};            // x, y, width, height in the crop box, 0..1
};
inline constexpr int kMargeTuilePx = 48;
// affiche: where the zoomed (cropped) image is drawn; zone: the image zone;
// both in widget coordinates. Not valid when they do not overlap or the
// master is empty.
TuileCalculee calculerTuile(const QRectF& affiche, const QRectF& zone, const FractionsRecadrage& recadrage,
                            int largeurMaitre, int hauteurMaitre);

// The settings of a tile: `base` (zoomTilePreviewParams of the settings) with
// the heal spots of `source` mapped into the margin box.
engine::DevelopParams reglagesTuileAvecRetouches(engine::DevelopParams base, const engine::DevelopParams& source,
                                                 const TuileCalculee& tuile, int largeurMaitre, int hauteurMaitre);

// Settings equal to the defaults apart from the geometry group.
engine::DevelopParams sansGeometrie(engine::DevelopParams params);

// Whether a finished tile replaces the displayed one.
bool accepterTuile(uint64_t revision, bool fidele, uint64_t revisionAffichee, bool fideleAffichee, bool tuileAffichee);

// Whether a finished render may replace the displayed image.
inline bool revisionAffichable(uint64_t revision, uint64_t revisionAffichee, uint64_t revisionMinimale) {
    return revision >= revisionAffichee && revision >= revisionMinimale;
}

// The part of a rendered margin box that is the tile itself.
QImage extraireTuile(const QImage& rendu, int ox, int oy, int tw, int th);

// A render result as a picture that owns its bytes; null on error or when
// the bytes do not make width x height x 3.
QImage imageDepuisRendu(const engine::RenderOutput& sortie);
// The same picture, adopting the render's bytes instead of copying them: its
// rows are width x 3 bytes apart. The render is left without bytes.
QImage imageDepuisRendu(engine::RenderOutput&& sortie);

// A cancel flag that the view raises through its atomic (store true) and the
// engine polls as a token: both views of one object.
std::shared_ptr<std::atomic<bool>> nouveauDrapeau();
// The token of a flag made by nouveauDrapeau; null for null.
const CancelToken* jetonDe(const std::shared_ptr<std::atomic<bool>>& drapeau);
// Raises a flag (release order) when it exists.
void lever(const std::shared_ptr<std::atomic<bool>>& drapeau);

// Runs a job's body; memory exhaustion (the engine throws std::bad_alloc
// when a working image cannot be allocated) gives `echec` instead of an
// exception rethrown on the view's thread.
template <class F, class R>
R sansEpuisement(F&& corps, R echec) {
    try {
        return corps();
    } catch (const std::bad_alloc&) {
        return echec;
    }
}

// The process's one thread that writes preview levels (neighbour prefetch,
// stores of displayed previews): the task library's preview writes pool.
// Those writes scale images through Qt, whose smooth scaling waits for work
// it hands to the global pool: run from global pool threads that are all
// busy (or blocked waiting for each other), it would wait forever.
constexpr taches::Pool poolEcritureApercus() { return taches::Pool::EcrituresApercus; }

// A status text that ends with "…" belongs to work still running.
bool texteEnCours(const QString& texte);

// What the view's jobs call of the engine. The defaults call the engine;
// tests install slower, failing or counting ones.
struct MoteurRendu {
    std::function<engine::RenderOutput(const ImageBuffer&, const engine::DevelopParams&, const CancelToken*, float)>
        rendre;
    std::function<engine::RenderOutputHdr(const ImageBuffer&, const engine::DevelopParams&, float, const CancelToken*,
                                          float)>
        rendreHdr;
    std::function<engine::RenderOutput(const ImageBuffer&, const engine::DevelopParams&, engine::RenderCache&, uint64_t,
                                       float)>
        rendreCache;
    std::function<engine::RenderOutput(const ImageBuffer&, const engine::DevelopParams&, const engine::ContexteTuile&,
                                       engine::RenderCache&, uint64_t, const CancelToken*, float)>
        rendreTuile;
    // The quick preview: path, settings text, long side, cache folder, error
    // out, resources, photo id, their generation out (apercuFideleEnCache).
    std::function<ImageRgb(const std::string&, const std::string&, int, const std::string&, std::string*,
                           std::shared_ptr<const resources::CatalogResources>, long long, unsigned long long*)>
        apercuFidele;
    // path, half size, demosaic; nothing on failure.
    std::function<std::optional<ImageBuffer>(const std::string&, bool, const CleDematricage&)> decoder;
    // The picture the file holds itself, shown when nothing is cached: path,
    // long side (apercuDuFichier). Unset: none.
    std::function<QImage(const std::string&, int)> apercuFichier;

    static std::shared_ptr<const MoteurRendu> parDefaut();
    // The one the next jobs take; null restores the default. Tests only.
    static void installer(std::shared_ptr<const MoteurRendu> moteur);
    static std::shared_ptr<const MoteurRendu> courant();
};

// The picture a photo file holds itself, upright, for the first moments of
// an opening: a RAW file's embedded JPEG preview, a JPEG file read at the
// smallest of the scales 1, 1/2, 1/4 and 1/8 whose long side still reaches
// `cote` (libjpeg scales while it decodes). Null for other files, a RAW file
// without a JPEG preview, a preview under 256 px and a file that does not
// read. Any thread.
QImage apercuDuFichier(const std::string& chemin, int cote);

// A decoded master that a store may hold: samples for its whole size.
bool maitreValide(const ImageBuffer* image);

// A half-size render of a stored master and what it was rendered with: the
// settings, the ISO, the resources' generation (0 without resources) and the
// engine entry points. An opening that asks for exactly that render shows it
// instead of rendering again.
struct RenduGarde {
    QImage image;
    std::weak_ptr<const ImageBuffer> base;
    engine::DevelopParams reglages;
    float iso = 0;
    quint64 generationRessources = 0;
    std::weak_ptr<const MoteurRendu> moteur;
};

// The generation of the resources bound to `reglages`, 0 without any. Any
// thread.
quint64 generationRessources(const engine::DevelopParams& reglages);

// The store of decoded half-size masters, the three most recently used, and
// the last kept render of each, shared by the view, its base loads and its
// prefetch jobs. Any thread. The two operations take any store with these
// four members; a master replaced or dropped takes its render with it.
template <class Magasin>
std::shared_ptr<ImageBuffer> lireMagasin(Magasin& etat, const QString& chemin) {
    QMutexLocker lock(&etat.verrou);
    auto it = etat.masters.constFind(chemin);
    if (it == etat.masters.constEnd()) return {};
    etat.ordre.removeAll(chemin);
    etat.ordre.append(chemin);
    return it.value();
}

inline constexpr int kCapaciteMagasin = 3;

template <class Magasin>
void insererMagasin(Magasin& etat, const QString& chemin, std::shared_ptr<ImageBuffer> image) {
    if (!maitreValide(image.get())) return;
    QMutexLocker lock(&etat.verrou);
    etat.ordre.removeAll(chemin);
    etat.ordre.append(chemin);
    etat.masters.insert(chemin, std::move(image));
    etat.rendus.remove(chemin);
    while (etat.ordre.size() > kCapaciteMagasin) {
        const QString sorti = etat.ordre.takeFirst();
        etat.masters.remove(sorti);
        etat.rendus.remove(sorti);
    }
}

struct MagasinMaitres {
    QMutex verrou;
    QHash<QString, std::shared_ptr<ImageBuffer>> masters;
    QList<QString> ordre;  // least to most recently used
    QHash<QString, RenduGarde> rendus;

    static std::shared_ptr<ImageBuffer> lire(const std::shared_ptr<MagasinMaitres>& etat, const QString& chemin) {
        return etat ? lireMagasin(*etat, chemin) : nullptr;
    }
    static void inserer(const std::shared_ptr<MagasinMaitres>& etat, const QString& chemin,
                        std::shared_ptr<ImageBuffer> image) {
        if (etat) insererMagasin(*etat, chemin, std::move(image));
    }
    // Keeps `rendu` as the render of `chemin` when the store's master of
    // that path is the buffer it was rendered from; otherwise nothing.
    static void garderRendu(const std::shared_ptr<MagasinMaitres>& etat, const QString& chemin, RenduGarde rendu);
    // The kept render of `chemin` made from `base` with exactly `reglages`,
    // `iso` and `moteur`, under the resources' current generation; null
    // when there is none.
    static QImage renduGarde(const std::shared_ptr<MagasinMaitres>& etat, const QString& chemin,
                             const std::shared_ptr<const ImageBuffer>& base, const engine::DevelopParams& reglages,
                             float iso, const std::shared_ptr<const MoteurRendu>& moteur);
};

// A neighbour of the open photo for the prefetch: its path and the settings
// its faithful previews are read with.
struct VoisinPrefetch {
    QString chemin;
    std::string reglagesJson;
    std::shared_ptr<const resources::CatalogResources> ressources;
    int64_t photoId = -1;
    float iso = 0;
    // The record's lens names and the preferred demosaic, which the view adds
    // when it opens the photo (DevelopSession::completerOuverture).
    std::string appareilMarque, appareilModele, objectif;
    float focale = 0, ouverture = 0;
    std::string dematricage;
};
// The settings of a neighbour as its faithful previews read them: its stored
// text, or the effective settings of a blank one, with what the view's
// opening adds, bound to the resources; nothing when the text does not read.
std::optional<engine::DevelopParams> reglagesVoisin(const VoisinPrefetch& voisin);

}  // namespace vantorel::rendu
