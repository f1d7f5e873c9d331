/*
 * Supplies what the render jobs share: identities for cached images, tile geometry, conversion to
 * QImage, cancel flags, a replaceable set of engine calls and the reuse of kept renders. For a
 * tile, calculerTuile finds the master box with its margin, reglagesTuileAvecRetouches moves the
 * heals into it, and extraireTuile cuts the margin off the rendered image. Image identities and
 * tile signatures come from one counter that starts at 1, which leaves 0 for no image. The
 * identity table, the installed engine and the store of masters are each guarded by their own
 * mutex.
 */
#include "ui/develop/develop_view_rendu_outils.h"

#include <QImageReader>
#include <QMutexLocker>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <type_traits>

#include "catalog/photo_record.h"
#include "catalog/resources/catalog_resources.h"
#include "ui/develop/develop_session.h"
#include "engine/model/demosaic_names.h"
#include "engine/model/develop_json.h"
#include "engine/preview/faithful_preview.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/proxy/develop_loading.h"
#include "engine/render/render.h"
#include "engine/render/reglages_effectifs.h"
#include "engine/render/render_cache.h"
#include "engine/render/zoom_tiles.h"
#include "ui/tasks/taches.h"

namespace vantorel::rendu {

namespace {

std::atomic<uint64_t> g_sequenceIdentites{0};

// The identities handed out, by owner. An entry's weak reference keeps the
// control block allocated, so no later buffer can share its owner while the
// entry lives; expired entries are swept as the table grows.
struct RegistreIdentites {
    std::mutex verrou;
    // Ordering by owner, not by address, keeps a key's place unchanged after its buffer is freed,
    // so expired entries can stay in the map until a sweep.
    std::map<std::weak_ptr<const ImageBuffer>, uint64_t, std::owner_less<std::weak_ptr<const ImageBuffer>>> table;
    size_t seuilBalayage = 64;
};

RegistreIdentites& registreIdentites() {
    static RegistreIdentites r;
    return r;
}

std::mutex g_verrouMoteur;
std::shared_ptr<const MoteurRendu> g_moteur;

}  // namespace

uint64_t nouvelleIdentite() {
    // The addition makes the first number 1. Relaxed order is enough, as callers need distinct
    // numbers and nothing else is published through the counter.
    return g_sequenceIdentites.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Returns the same number for a buffer as long as it lives, and 0 for null. Caches can compare it
// where an address would not do, since a freed address may be used again.
uint64_t identiteImage(const std::shared_ptr<const ImageBuffer>& image) {
    if (!image) return 0;
    RegistreIdentites& r = registreIdentites();
    std::lock_guard<std::mutex> lock(r.verrou);
    const std::weak_ptr<const ImageBuffer> cle(image);
    auto it = r.table.find(cle);
    if (it != r.table.end()) return it->second;
    // The threshold follows the survivors, so that a large live table is not swept at each
    // insertion: 50 live entries set it to 100, 10 leave it at 64.
    if (r.table.size() >= r.seuilBalayage) {
        for (auto i = r.table.begin(); i != r.table.end();) i = i->first.expired() ? r.table.erase(i) : std::next(i);
        r.seuilBalayage = std::max<size_t>(64, r.table.size() * 2);
    }
    const uint64_t id = nouvelleIdentite();
    r.table.emplace(cle, id);
    return id;
}

// Two pointers designate the same buffer when neither owner orders before the other. An expired
// reference matches nothing, even if a new image sits at the old address.
bool designe(const std::weak_ptr<const ImageBuffer>& reference, const std::shared_ptr<const ImageBuffer>& image) {
    if (!image || reference.expired()) return false;
    return !reference.owner_before(image) && !image.owner_before(reference);
}

// Gives one number per image and box, the same on each request until the table is cleared; after
// that a box gets a new number, which costs a cache miss but cannot match an old one.
uint64_t SignaturesTuiles::signature(uint64_t identite, int x0, int y0, int x1, int y1) {
    const std::array<int64_t, 5> cle{int64_t(identite), x0, y0, x1, y1};
    auto it = table_.find(cle);
    if (it != table_.end()) return it->second;
    // Boxes of images that are gone are never asked again: start afresh when
    // the table grows large (the sequence never repeats a number).
    if (table_.size() >= 4096) table_.clear();
    const uint64_t s = nouvelleIdentite();
    table_.emplace(cle, s);
    return s;
}

CleDematricage cleDematricage(const engine::DevelopParams& params) {
    return {engine::demosaicFromString(params.demosaic), engine::demosaicLateralCa(params.demosaic)};
}

// The edges may be given in either order and beyond the picture: left 0.8 and right -0.1 become 0
// and 0.8.
FractionsRecadrage fractionsRecadrage(const engine::DevelopParams::Geometry& g) {
    auto borne = [](double v) { return v < 0 ? 0.0 : (v > 1 ? 1.0 : v); };
    FractionsRecadrage f;
    f.gauche = borne(std::min(g.cropLeft, g.cropRight));
    f.droite = borne(std::max(g.cropLeft, g.cropRight));
    f.haut = borne(std::min(g.cropTop, g.cropBottom));
    f.bas = borne(std::max(g.cropTop, g.cropBottom));
    return f;
}

namespace {

// One axis of the crop box: [v0, v1) in pixels, at least min(n, 16) wide.
void boiteAxe(double debut, double fin, int n, bool recadre, int& v0, int& v1) {
    if (!recadre) {
        v0 = 0;
        v1 = n;
        return;
    }
    // Widens a narrow crop to m pixels without leaving the axis. For n = 1000, a crop from 0.2 to
    // 0.2 gives a = b = 200, then b = 216. A crop from 0.995 to 1 gives 995 and 1000, and a is
    // moved back to 984.
    int a = int(std::lround(debut * n));
    int b = int(std::lround(fin * n));
    const int m = std::min(n, 16);
    if (std::min(n, a + m) > b) b = a + m;
    b = std::min(b, n);
    a = a < 0 ? 0 : std::min(b - m, a);
    v0 = a;
    v1 = b;
}

// One axis of the tile inside the crop box: [t0, t1).
void tuileAxe(double u, double uw, int c, int& t0, int& t1) {
    // Rounds outward, so that pixels seen in part are included: u = 0.25, uw = 0.5 and c = 1001
    // give 250 to 751. The clamp needs c to be at least 1, which calculerTuile checks first.
    t0 = std::clamp(int(std::floor(u * c)), 0, c - 1);
    const int f = int(std::ceil((u + uw) * c));
    // Keeps the tile at least one pixel wide.
    t1 = t0 < f ? std::min(c, f) : t0 + 1;
}

}  // namespace

// Works in three frames: the widget, the crop box that is displayed in it, and the master. The
// visible part is first a fraction of the displayed picture, then pixels of the crop box, then
// pixels of the master.
TuileCalculee calculerTuile(const QRectF& affiche, const QRectF& zone, const FractionsRecadrage& rc, int largeurMaitre,
                            int hauteurMaitre) {
    TuileCalculee t;
    const QRectF v = affiche.intersected(zone);
    // Written as a negation so that a NaN size is refused along with zero and negative ones.
    if (!(v.width() > 0 && v.height() > 0 && affiche.width() > 0 && affiche.height() > 0)) return t;
    if (largeurMaitre < 1 || hauteurMaitre < 1) return t;
    const int W = largeurMaitre, H = hauteurMaitre;
    const bool recadre = rc.gauche > 0 || rc.haut > 0 || rc.droite < 1 || rc.bas < 1;
    boiteAxe(rc.gauche, rc.droite, W, recadre, t.x0, t.x1);
    boiteAxe(rc.haut, rc.bas, H, recadre, t.y0, t.y1);
    const int cw = t.x1 - t.x0, ch = t.y1 - t.y0;
    if (cw < 1 || ch < 1) return t;
    const double u = (v.x() - affiche.x()) / affiche.width();
    const double vv = (v.y() - affiche.y()) / affiche.height();
    const double uw = v.width() / affiche.width();
    const double vh = v.height() / affiche.height();
    int tx0, tx1, ty0, ty1;
    tuileAxe(u, uw, cw, tx0, tx1);
    tuileAxe(vv, vh, ch, ty0, ty1);
    t.ax0 = t.x0 + tx0;
    t.ay0 = t.y0 + ty0;
    t.tw = tx1 - tx0;
    t.th = ty1 - ty0;
    // The margin may reach past the crop into the rest of the master, where there are real pixels,
    // and stops at the master's edges.
    t.mx0 = std::max(t.ax0 - kMargeTuilePx, 0);
    t.my0 = std::max(t.ay0 - kMargeTuilePx, 0);
    t.mx1 = std::min(t.x0 + tx1 + kMargeTuilePx, W);
    t.my1 = std::min(t.y0 + ty1 + kMargeTuilePx, H);
    // Taken from the rounded pixels, not from the visible area, so that the tile is drawn exactly
    // where its pixels belong. As fractions of the crop box, it does not depend on the zoom.
    t.rect = {double(tx0) / cw, double(ty0) / ch, double(t.tw) / cw, double(t.th) / ch};
    // Set last: each early return leaves the flag at its default, and the caller must test it
    // before using the box.
    t.valide = true;
    return t;
}

// Adds the source's heals to the given settings, rewritten for the tile's box as if that box were
// the whole picture. Heals outside the box are kept, with coordinates below 0 or above 1.
engine::DevelopParams reglagesTuileAvecRetouches(engine::DevelopParams base, const engine::DevelopParams& source,
                                                 const TuileCalculee& t, int W, int H) {
    const double mw = t.mx1 - t.mx0, mh = t.my1 - t.my0;
    if (!(mw > 0 && mh > 0)) return base;
    // Radius and offsets are scaled by the width alone. With W = 6000, mw = 1500 and mx0 = 2400, k
    // is 4: a centre at 0.5 moves to (3000 - 2400) / 1500 = 0.4, and a radius of 0.01 becomes
    // 0.04, still 60 pixels.
    const double k = double(W) / mw;
    for (engine::HealSpot spot : source.heals) {
        auto placer = [&](double& x, double& y) {
            x = (x * W - t.mx0) / mw;
            y = (y * H - t.my0) / mh;
        };
        placer(spot.cx, spot.cy);
        spot.radius *= k;
        spot.dx *= k;
        spot.dy *= k;
        for (engine::HealStrokePoint& p : spot.stroke) placer(p.x, p.y);
        base.heals.push_back(std::move(spot));
    }
    return base;
}

// Clears the crop too: the tile's box already accounts for it, and applying it again would crop
// the tile.
engine::DevelopParams sansGeometrie(engine::DevelopParams params) {
    params.geometry = engine::DevelopParams::Geometry{};
    return params;
}

// A newer revision wins whatever its quality, and an older one loses. At the same revision a fast
// tile may not cover an exact one, so a late plain tile cannot undo a refinement.
bool accepterTuile(uint64_t revision, bool fidele, uint64_t revisionAffichee, bool fideleAffichee, bool tuileAffichee) {
    if (revision > revisionAffichee) return true;
    if (revision < revisionAffichee) return false;
    return fidele || !fideleAffichee || !tuileAffichee;
}

QImage extraireTuile(const QImage& rendu, int ox, int oy, int tw, int th) {
    if (rendu.isNull()) return {};
    const int w = rendu.width(), h = rendu.height();
    const int x = std::clamp(ox, 0, std::max(w - 1, 0));
    const int y = std::clamp(oy, 0, std::max(h - 1, 0));
    // The copy owns its pixels, so the larger render with its margin can be freed. The size is
    // limited to that of the render.
    return rendu.copy(x, y, std::min(w, tw), std::min(h, th));
}

QImage imageDepuisRendu(const engine::RenderOutput& sortie) {
    if (!sortie.error.empty() || sortie.width < 1 || sortie.height < 1) return {};
    const size_t attendu = size_t(sortie.width) * size_t(sortie.height) * 3;
    // A buffer of another size would make the row copy read past its end, so it yields a null
    // image.
    if (sortie.rgb.size() != attendu) return {};
    QImage image(sortie.width, sortie.height, QImage::Format_RGB888);
    if (image.isNull()) return {};
    // Rows are copied one by one because QImage pads its own to 4 bytes: at width 5 the source row
    // has 15 bytes and the image row 16.
    const size_t ligne = size_t(sortie.width) * 3;
    for (int y = 0; y < sortie.height; ++y)
        std::copy_n(sortie.rgb.data() + ligne * size_t(y), ligne, image.scanLine(y));
    return image;
}

// Takes over the bytes instead of copying them. The checks come before the move, so a refused
// output keeps its contents.
QImage imageDepuisRendu(engine::RenderOutput&& sortie) {
    if (!sortie.error.empty() || sortie.width < 1 || sortie.height < 1) return {};
    const size_t attendu = size_t(sortie.width) * size_t(sortie.height) * 3;
    if (sortie.rgb.size() != attendu) return {};
    auto* octets = new engine::OctetsRendu(std::move(sortie.rgb));
    sortie.rgb = engine::OctetsRendu();
    // The row length is passed explicitly because the engine's rows are packed, without QImage's
    // usual padding. The cleanup function frees the bytes when the last image sharing them goes.
    QImage image(
        octets->data(), sortie.width, sortie.height, qsizetype(sortie.width) * 3, QImage::Format_RGB888,
        [](void* o) { delete static_cast<engine::OctetsRendu*>(o); }, octets);
    if (image.isNull()) delete octets;  // refused: Qt keeps no cleanup
    return image;
}

// The token's only member is its atomic, so a token and its flag are one
// object seen through two pointer-interconvertible types.
static_assert(std::is_standard_layout_v<CancelToken>);
static_assert(sizeof(CancelToken) == sizeof(std::atomic<bool>));

std::shared_ptr<std::atomic<bool>> nouveauDrapeau() {
    auto jeton = std::make_shared<CancelToken>();
    auto* drapeau = reinterpret_cast<std::atomic<bool>*>(jeton.get());
    // The pointer shares ownership of the whole token while pointing at its flag, so the token
    // lives as long as someone holds the flag.
    return std::shared_ptr<std::atomic<bool>>(std::move(jeton), drapeau);
}

// The inverse view, meant only for flags made by nouveauDrapeau. The result owns nothing: the
// caller must keep the flag alive while the token is read. A null flag gives a null token.
const CancelToken* jetonDe(const std::shared_ptr<std::atomic<bool>>& drapeau) {
    return reinterpret_cast<const CancelToken*>(drapeau.get());
}

void lever(const std::shared_ptr<std::atomic<bool>>& drapeau) {
    if (drapeau) drapeau->store(true, std::memory_order_release);
}


// Recognises a status text still in progress by its final ellipsis character; three separate dots
// do not match.
bool texteEnCours(const QString& texte) {
    return texte.endsWith(QChar(0x2026));
}

// Built once, at the first call. Each entry fixes the engine options that the jobs do not choose,
// such as sRGB output, so that callers and replacement engines deal with a shorter signature.
std::shared_ptr<const MoteurRendu> MoteurRendu::parDefaut() {
    static const std::shared_ptr<const MoteurRendu> moteur = [] {
        auto m = std::make_shared<MoteurRendu>();
        m->rendre = [](const ImageBuffer& b, const engine::DevelopParams& p, const CancelToken* c, float iso) {
            return engine::render(b, p, c, iso, engine::PrimairesSortie::Srgb, false, nullptr, nullptr);
        };
        m->rendreHdr = [](const ImageBuffer& b, const engine::DevelopParams& p, float marge, const CancelToken* c,
                          float iso) {
            return engine::renderHdr(b, p, marge, c, iso, engine::PrimairesSortie::Srgb, false);
        };
        m->rendreCache = [](const ImageBuffer& b, const engine::DevelopParams& p, engine::RenderCache& cache,
                            uint64_t signature, float iso) {
            return engine::renderCached(b, p, cache, signature, nullptr, iso, nullptr, nullptr);
        };
        m->rendreTuile = [](const ImageBuffer& b, const engine::DevelopParams& p, const engine::ContexteTuile& ctx,
                            engine::RenderCache& cache, uint64_t signature, const CancelToken* c, float iso) {
            return engine::renderTuile(b, p, ctx, cache, signature, c, iso, nullptr, nullptr);
        };
        m->apercuFidele = [](const std::string& chemin, const std::string& reglages, int taille,
                             const std::string& dossier, std::string* erreur,
                             std::shared_ptr<const resources::CatalogResources> ressources, long long id,
                             unsigned long long* generation) {
            return apercuFideleEnCache(chemin, reglages, taille, dossier, erreur, std::move(ressources), id,
                                       generation);
        };
        m->decoder = [](const std::string& chemin, bool demiTaille, const CleDematricage& cle) {
            return loadLinearForDevelop(chemin, demiTaille, nullptr, cle.methode, cle.correctionCa, nullptr);
        };
        m->apercuFichier = &apercuDuFichier;
        return std::shared_ptr<const MoteurRendu>(std::move(m));
    }();
    return moteur;
}

// Affects later calls of courant() only; a job that already holds an engine keeps it alive and
// finishes with it. Installing null brings the default back.
void MoteurRendu::installer(std::shared_ptr<const MoteurRendu> moteur) {
    std::lock_guard<std::mutex> lock(g_verrouMoteur);
    g_moteur = std::move(moteur);
}

std::shared_ptr<const MoteurRendu> MoteurRendu::courant() {
    std::lock_guard<std::mutex> lock(g_verrouMoteur);
    return g_moteur ? g_moteur : parDefaut();
}

// Gives a quick first picture without developing the photo: for a raw file its embedded preview or
// a binned read of the sensor, otherwise a reduced JPEG. Other formats, failures and results under
// 256 pixels on the long side give a null image; the rest comes out as RGB888.
QImage apercuDuFichier(const std::string& chemin, int cote) {
    constexpr int kCoteMinimal = 256;
    QImage image;
    if (RawDecoder::isRawFile(chemin)) {
        ImageRgb integre = embeddedPreviewToImageRgb(chemin);
        // No embedded preview worth showing: the sensor's own binned picture.
        if (integre.isNull() || integre.bits != 8 || std::max(integre.width, integre.height) < kCoteMinimal) {
            std::optional<ImageRgb> bins = RawDecoder::quickDisplay(chemin, cote);
            if (!bins) return {};
            integre = std::move(*bins);
        }
        image = QImage(integre.width, integre.height, QImage::Format_RGB888);
        const size_t ligne = size_t(integre.width) * 3;
        for (int y = 0; y < integre.height; ++y)
            std::copy_n(integre.rgb8.data() + ligne * size_t(y), ligne, image.scanLine(y));
    } else {
        QImageReader lecteur(QString::fromStdString(chemin));
        if (lecteur.format() != "jpeg") return {};
        const QSize taille = lecteur.size();
        if (taille.isEmpty()) return {};
        // Picks the largest reduction that keeps the long side at or above the requested one, up
        // to 8. For 6000 pixels and a request of 1000, halves give 3000 and quarters 1500, but
        // eighths only 750, so the divisor is 4.
        int diviseur = 1;
        while (diviseur < 8 && std::max(taille.width(), taille.height()) / (2 * diviseur) >= cote) diviseur *= 2;
        // libjpeg's scaled size: rounded up.
        lecteur.setScaledSize(QSize((taille.width() + diviseur - 1) / diviseur, (taille.height() + diviseur - 1) / diviseur));
        lecteur.setAutoTransform(true);
        image = lecteur.read();
    }
    if (image.isNull() || std::max(image.width(), image.height()) < kCoteMinimal) return {};
    return image.format() == QImage::Format_RGB888 ? image : image.convertToFormat(QImage::Format_RGB888);
}

// Checks that the pixel count agrees with the dimensions before code indexes the buffer by them.
// The factors are widened first, so that a large picture does not overflow an int.
bool maitreValide(const ImageBuffer* image) {
    return image != nullptr && image->width >= 1 && image->height >= 1 && image->channels >= 1 &&
           image->pixels.size() == size_t(image->width) * size_t(image->height) * size_t(image->channels);
}

quint64 generationRessources(const engine::DevelopParams& reglages) {
    return reglages.catalogResources ? reglages.catalogResources->generation() : 0;
}

// A render is kept only while the store still holds the very master it was made from. The test and
// the insertion share one lock, so the master cannot be swapped in between.
void MagasinMaitres::garderRendu(const std::shared_ptr<MagasinMaitres>& etat, const QString& chemin,
                                 RenduGarde rendu) {
    if (!etat || rendu.image.isNull()) return;
    QMutexLocker lock(&etat->verrou);
    auto it = etat->masters.constFind(chemin);
    if (it == etat->masters.constEnd() || !designe(rendu.base, it.value())) return;
    etat->rendus.insert(chemin, std::move(rendu));
}

// Returns the kept picture only if the base, engine, ISO, settings and resources all match those
// it was made with; any difference gives a null image.
QImage MagasinMaitres::renduGarde(const std::shared_ptr<MagasinMaitres>& etat, const QString& chemin,
                                  const std::shared_ptr<const ImageBuffer>& base,
                                  const engine::DevelopParams& reglages, float iso,
                                  const std::shared_ptr<const MoteurRendu>& moteur) {
    if (!etat || !base || !moteur) return {};
    RenduGarde garde;
    {
        // The entry is copied under the lock and compared after its release, so other threads do
        // not wait for the comparison.
        QMutexLocker lock(&etat->verrou);
        auto it = etat->rendus.constFind(chemin);
        if (it == etat->rendus.constEnd()) return {};
        garde = it.value();
    }
    // If the engine has been freed this is null, which cannot equal the non-null one asked for.
    const std::shared_ptr<const MoteurRendu> sonMoteur = garde.moteur.lock();
    if (!designe(garde.base, base) || sonMoteur != moteur || garde.iso != iso || !(garde.reglages == reglages))
        return {};
    // The resources' generation last: it looks at their files again.
    if (garde.generationRessources != generationRessources(reglages)) return {};
    return garde.image;
}

// Rebuilds a record from the fields the prefetch carries, then derives the settings from it. The
// steps run in order: read the stored settings, complete them for opening, and bind the catalogue
// resources last. Settings that cannot be read give no value, so the caller can pass over that
// neighbour.
std::optional<engine::DevelopParams> reglagesVoisin(const VoisinPrefetch& voisin) {
    PhotoRecord photo;
    photo.id = voisin.photoId;
    photo.file_path = voisin.chemin.toStdString();
    photo.iso = voisin.iso;
    photo.develop_params = voisin.reglagesJson;
    photo.camera_make = voisin.appareilMarque;
    photo.camera_model = voisin.appareilModele;
    photo.lens = voisin.objectif;
    photo.focal_len = voisin.focale;
    photo.aperture = voisin.ouverture;
    engine::DevelopParams params;
    if (!reglagesPourRendu(photo, &params, nullptr)) return std::nullopt;
    DevelopSession::completerOuverture(&params, photo, voisin.dematricage);
    engine::lierRessourcesCatalogue(&params, voisin.ressources, voisin.photoId, voisin.chemin.toStdString());
    return params;
}

}  // namespace vantorel::rendu
