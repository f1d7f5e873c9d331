/*
 * Produces what the visual index needs for a photo: a fingerprint of its content and the vector of
 * its image. The image comes from the photo's proxy when one is usable and from the decoded file
 * otherwise, then is scaled and cropped to a centred square before it reaches the encoder.
 * AnalyseurVisuel::source packs both operations as callbacks, the fingerprint first, so that the
 * indexing run can skip the costly image work for content it already holds.
 */
#include "people/source_visuelle.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "ai/segmenteur_semantique.h"
#include "engine/compute/colour.h"
#include "engine/proxy/proxy_file.h"
#include "engine/proxy/proxy_store.h"
#include "people/analyse_visages.h"

namespace vantorel::visuel {

namespace {

// Side in pixels of the square given to the encoder; the proxy limit and the reduced size in
// imageDuProxy follow from it.
constexpr int kCoteCarreVisuel = 224;
// A proxy whose short side exceeds this is reduced before the square.
constexpr int kCourtMaxProxyVisuel = 2 * kCoteCarreVisuel;

// Returns false so that a caller can report and leave in one statement; a null `erreur` drops the
// message.
bool sourceVisuelleEchec(std::string* erreur, const std::string& message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

// Three interleaved floats per pixel with no padding, which the index arithmetic in carreCentral
// relies on. The dimensions are tested before the product, and that is computed in size_t so it
// does not overflow an int.
bool planRvbValide(const ai::PlanF32& p) {
    return p.width >= 1 && p.height >= 1 && p.channels == 3 &&
           p.data.size() == std::size_t(p.width) * std::size_t(p.height) * 3;
}

// The proxy file that serves the photo, if any.
std::optional<std::string> proxyDeLaPhoto(const EntreeVisuelle& entree, const proxy::MagasinProxys& proxys) {
    // With the original present, the proxy's path is derived from its current fingerprint and the
    // header must be readable. With the original gone there is nothing to fingerprint, so the
    // proxy is found by photo id. In other states the caller decodes the file.
    switch (proxys.etat(entree.photoId, entree.chemin)) {
    case proxy::EtatProxy::AJour: {
        const std::string chemin = proxys.cheminProxy(entree.photoId, proxy::empreinteOriginal(entree.chemin, nullptr));
        if (proxy::lireEntete(chemin, nullptr)) return chemin;
        return std::nullopt;
    }
    case proxy::EtatProxy::OriginalAbsent:
        if (const auto e = proxys.trouverParId(entree.photoId)) return e->chemin;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// The proxy's image as display sRGB floats, its short side at most about
// 448; nothing when it is unreadable, not RGB or in another colour state.
std::optional<ai::PlanF32> imageDuProxy(const std::string& chemin) {
    proxy::EnteteProxy entete;
    const std::optional<ImageBuffer> image = proxy::lireProxy(chemin, &entete, nullptr);
    if (!image || image->width < 1 || image->height < 1 || image->channels != 3 ||
        image->pixels.size() != std::size_t(image->width) * std::size_t(image->height) * 3)
        return std::nullopt;
    if (image->colorState != ImageBuffer::LinearSRGB && image->colorState != ImageBuffer::DisplaySRGB)
        return std::nullopt;
    ai::PlanF32 plan;
    plan.width = image->width;
    plan.height = image->height;
    plan.channels = 3;
    plan.data.resize(image->pixels.size());
    // Maps the 16-bit range to 0..1, 65535 becoming 1.
    for (std::size_t i = 0; i < plan.data.size(); ++i) plan.data[i] = float(image->pixels[i]) / 65535.0f;
    const int court = std::min(plan.width, plan.height);
    const int long_ = std::max(plan.width, plan.height);
    if (court > kCourtMaxProxyVisuel) {
        // The long side that brings the short one to 448, rounded up: 3000 x 2000 gives 2 * 3000 *
        // 224 / 2000 = 672, hence 672 x 448. The square is then still reduced from twice its side.
        const int cote = int(std::ceil(2.0 * double(long_) * kCoteCarreVisuel / double(court)));
        plan = ai::reduireAuGrandCote(plan, cote);
        if (!planRvbValide(plan)) return std::nullopt;
    }
    // Done after the reduction, so fewer pixels are encoded and a linear proxy is reduced while
    // still linear. Values above 1 are capped first.
    if (image->colorState == ImageBuffer::LinearSRGB)
        for (float& v : plan.data) v = engine::couleur::encodeSrgbF(std::min(v, 1.0f));
    return plan;
}

// The label stored as the image's origin, chosen on the extension alone and in any case: "a.JPG"
// gives "image", a name without extension "apercu".
std::string sourceDuFichier(const std::string& chemin) {
    std::string ext = std::filesystem::path(chemin).extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    // The cast matters: std::tolower is undefined for negative values, which a plain char can hold
    // for non-ASCII bytes.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* image : {"jpg", "png", "tif", "jpeg", "tiff", "heic", "webp", "avif"})
        if (ext == image) return "image";
    return "apercu";
}

// For each output index, the source indices it covers with their weights.
struct PoidsAire {
    std::vector<int> debut;     // first source index of output i
    std::vector<int> nombre;    // how many
    std::vector<double> poids;  // nombre[i] weights from offset[i]
    std::vector<int> offset;
};

// Output cell i covers the source interval from i * r to (i + 1) * r, and each source index weighs
// the length it shares with it. From 5 to 2, r is 2.5: cell 0 takes indices 0, 1, 2 with weights
// 1, 1, 0.5 and cell 1 takes 2, 3, 4 with 0.5, 1, 1. Only the `compte` cells from `premier` on are
// computed.
PoidsAire poidsAire(int source, int sortie, int premier, int compte) {
    PoidsAire p;
    const double r = double(source) / double(sortie);
    for (int i = premier; i < premier + compte; ++i) {
        const double a = i * r, b = (i + 1) * r;
        const int k0 = int(std::floor(a));
        // The bound keeps a product rounded slightly upward from reaching past the last source
        // index.
        const int k1 = std::min(source, int(std::ceil(b)));
        p.debut.push_back(k0);
        p.offset.push_back(int(p.poids.size()));
        p.nombre.push_back(std::max(0, k1 - k0));
        for (int k = k0; k < k1; ++k) p.poids.push_back(std::min(b, double(k + 1)) - std::max(a, double(k)));
    }
    return p;
}

}  // namespace

// An invalid image or size returns an empty plane, which the caller must test for. Otherwise the
// image is scaled so its short side equals `taille` and the middle is cut out, with only the kept
// pixels computed.
ai::PlanF32 carreCentral(const ai::PlanF32& image, int taille) {
    ai::PlanF32 carre;
    if (!planRvbValide(image) || taille < 1) return carre;
    const int w = image.width, h = image.height;
    const double s = double(std::min(w, h));
    // 600 x 400 with a side of 224 gives W = 336 and H = 224, so `gauche` is 56 and `haut` 0. An
    // odd surplus leaves the extra pixel on the right or bottom.
    const int W = std::max(taille, int(std::round(double(taille) * w / s)));
    const int H = std::max(taille, int(std::round(double(taille) * h / s)));
    const int haut = (H - taille) / 2, gauche = (W - taille) / 2;
    carre.width = carre.height = taille;
    carre.channels = 3;
    carre.data.assign(std::size_t(taille) * std::size_t(taille) * 3, 0.0f);
    const float* p = image.data.data();
    // Enlarging: a cell would cover less than one source pixel, so the four nearest are
    // interpolated instead.
    if (s < taille) {
        for (int i = 0; i < taille; ++i) {
            // The half pixels align centres rather than corners. Doubling 112 rows, output row 0
            // falls at -0.25 and is clamped to 0, and row 1 falls at 0.25.
            const double y = std::clamp((i + haut + 0.5) * h / H - 0.5, 0.0, double(h - 1));
            const int y0 = int(std::floor(y)), y1 = std::min(y0 + 1, h - 1);
            const float fy = float(y - y0);
            for (int j = 0; j < taille; ++j) {
                const double x = std::clamp((j + gauche + 0.5) * w / W - 0.5, 0.0, double(w - 1));
                const int x0 = int(std::floor(x)), x1 = std::min(x0 + 1, w - 1);
                const float fx = float(x - x0);
                const float* a = p + (std::size_t(y0) * w + x0) * 3;
                const float* b = p + (std::size_t(y0) * w + x1) * 3;
                const float* c = p + (std::size_t(y1) * w + x0) * 3;
                const float* d = p + (std::size_t(y1) * w + x1) * 3;
                float* o = carre.data.data() + (std::size_t(i) * taille + j) * 3;
                for (int k = 0; k < 3; ++k)
                    o[k] = (a[k] * (1 - fx) + b[k] * fx) * (1 - fy) + (c[k] * (1 - fx) + d[k] * fx) * fy;
            }
        }
        return carre;
    }
    // Area average, separable: the kept columns of each covered source row,
    // then the kept rows.
    const PoidsAire lignes = poidsAire(h, H, haut, taille);
    const PoidsAire colonnes = poidsAire(w, W, gauche, taille);
    const int premiereLigne = lignes.debut.front();
    const int derniereLigne = lignes.debut.back() + lignes.nombre.back();
    // Holds only the source rows that kept cells touch, hence the offset by `premiereLigne` at
    // each access. The sums stay undivided here.
    std::vector<double> horizontal(std::size_t(derniereLigne - premiereLigne) * std::size_t(taille) * 3, 0.0);
    std::vector<double> sommeColonnes(std::size_t(taille), 0.0);
    for (int j = 0; j < taille; ++j)
        for (int n = 0; n < colonnes.nombre[std::size_t(j)]; ++n)
            sommeColonnes[std::size_t(j)] += colonnes.poids[std::size_t(colonnes.offset[std::size_t(j)] + n)];
    for (int y = premiereLigne; y < derniereLigne; ++y) {
        const float* ligne = p + std::size_t(y) * w * 3;
        double* o = horizontal.data() + std::size_t(y - premiereLigne) * taille * 3;
        for (int j = 0; j < taille; ++j) {
            const int k0 = colonnes.debut[std::size_t(j)];
            const double* poids = colonnes.poids.data() + colonnes.offset[std::size_t(j)];
            double r = 0, g = 0, b = 0;
            for (int n = 0; n < colonnes.nombre[std::size_t(j)]; ++n) {
                const float* px = ligne + std::size_t(k0 + n) * 3;
                r += poids[n] * px[0];
                g += poids[n] * px[1];
                b += poids[n] * px[2];
            }
            o[3 * j] = r;
            o[3 * j + 1] = g;
            o[3 * j + 2] = b;
        }
    }
    for (int i = 0; i < taille; ++i) {
        const int k0 = lignes.debut[std::size_t(i)];
        const double* poids = lignes.poids.data() + lignes.offset[std::size_t(i)];
        double sommeLignes = 0;
        for (int n = 0; n < lignes.nombre[std::size_t(i)]; ++n) sommeLignes += poids[n];
        float* o = carre.data.data() + std::size_t(i) * taille * 3;
        for (int j = 0; j < taille; ++j) {
            // The weights are products of a row and a column weight, so their total is the product
            // of the two sums; one division per value then normalises both passes.
            const double total = sommeLignes * sommeColonnes[std::size_t(j)];
            if (!(total > 0)) continue;
            for (int c = 0; c < 3; ++c) {
                double v = 0;
                for (int n = 0; n < lignes.nombre[std::size_t(i)]; ++n)
                    v += poids[n] * horizontal[(std::size_t(k0 + n - premiereLigne) * taille + j) * 3 + c];
                o[3 * j + c] = float(v / total);
            }
        }
    }
    return carre;
}

// An existing original decides alone, even when its fingerprint fails. Otherwise the fingerprint
// recorded with the proxy stands in, so a photo whose file is away keeps its identity. The error
// code makes an unreadable path count as absent instead of throwing. Failure returns an empty
// string.
std::string empreinteVisuelle(const EntreeVisuelle& entree, const proxy::MagasinProxys* proxys, std::string* erreur) {
    std::error_code ec;
    if (std::filesystem::exists(entree.chemin, ec)) return proxy::empreinteOriginal(entree.chemin, erreur);
    if (proxys != nullptr)
        if (const auto e = proxys->trouverParId(entree.photoId)) return e->empreinte;
    sourceVisuelleEchec(erreur, "original introuvable et aucun proxy");
    return {};
}

bool chargerImageVisuelle(const EntreeVisuelle& entree, const proxy::MagasinProxys* proxys, ai::PlanF32* image,
                          std::string* source, std::string* erreur) {
    if (image == nullptr) return sourceVisuelleEchec(erreur, "image nulle");
    std::optional<ai::PlanF32> plan;
    std::string origine = "proxy";
    // A proxy that is missing or unusable is not an error: `plan` stays empty and the file is
    // decoded below.
    if (proxys != nullptr)
        if (const auto chemin = proxyDeLaPhoto(entree, *proxys)) plan = imageDuProxy(*chemin);
    if (!plan) {
        ai::PlanF32 decode;
        if (!people::chargerImagePourVisages(entree.chemin, &decode, erreur)) return false;
        plan = std::move(decode);
        origine = sourceDuFichier(entree.chemin);
    }
    ai::PlanF32 carre = carreCentral(*plan, kCoteCarreVisuel);
    // Catches the empty plane carreCentral returns for an invalid image. `image` and `source` are
    // written only after this test.
    if (!planRvbValide(carre)) return sourceVisuelleEchec(erreur, "image incohérente : " + entree.chemin);
    *image = std::move(carre);
    if (source != nullptr) *source = origine;
    return true;
}

// The callbacks capture `this`, so the analyser must outlive the returned source. A null `proxys_`
// is accepted by both, and the original files then serve alone.
SourceVisuelle AnalyseurVisuel::source() {
    SourceVisuelle s;
    s.empreinte = [this](const EntreeVisuelle& e, std::string* erreur) {
        return empreinteVisuelle(e, proxys_.get(), erreur);
    };
    s.analyser = [this](const EntreeVisuelle& e, std::vector<float>* vecteur, std::string* source,
                        std::string* erreur) {
        ai::PlanF32 carre;
        // `source` is already filled when the encoder runs, so its value means something only if
        // the whole call succeeds.
        if (!chargerImageVisuelle(e, proxys_.get(), &carre, source, erreur)) return false;
        return encodeur_.encoderImage(carre, vecteur, erreur);
    };
    return s;
}

}  // namespace vantorel::visuel
