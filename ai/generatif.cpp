/*
 * Prepares a masked diffusion fill with plain arithmetic: it places a square window around the
 * mask, lists the timesteps, computes the noise schedule and seeded noise, resamples planes and
 * softens masks. The functions share no mutable state; what one needs from another goes through
 * its arguments. Resampling builds one table of weights per axis, then filters rows before
 * columns. Bad input is reported by a false return, an empty list, a zero plane or an untouched
 * mask, depending on the function.
 */
#include "ai/generatif.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "ai/model_catalogue.h"

namespace vantorel::ai {

namespace {

// Returns false so that a caller can store its message and fail in one return statement; a null
// pointer just drops the message.
bool generatifEchec(std::string* erreur, const std::string& message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

// The taps of one axis: for each output pixel its first source pixel, its
// count and its normalised weights, laid end to end.
struct NoyauLanczos {
    std::vector<int> premier, nombre, debut;
    std::vector<float> poids;
};

double lanczos3(double x) {
    // The quotient below would be 0/0 at the centre, where the limit is 1.
    if (x == 0.0) return 1.0;
    if (std::abs(x) >= 3.0) return 0.0;
    const double px = std::numbers::pi * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// Maps n source pixels to m output pixels. When shrinking, c widens the filter by the ratio so
// that skipped pixels still count; when enlarging it stays 1. For n = 4, m = 2, output 0 is
// centred at 0.5 and its raw range -6 to 7 is cut to 0 to 3, four taps.
NoyauLanczos noyauLanczos(int n, int m) {
    NoyauLanczos k;
    k.premier.resize(m);
    k.nombre.resize(m);
    k.debut.resize(m);
    const double q = static_cast<double>(n) / m;
    const double c = std::max(q, 1.0);
    std::vector<double> w;
    for (int i = 0; i < m; ++i) {
        // Pixel centres lie at half positions, hence the two 0.5 shifts; without them the enlarged
        // or reduced image would drift by a fraction of a pixel.
        const double f = (i + 0.5) * q - 0.5;
        const int j0 = std::max(static_cast<int>(std::floor(f - 3.0 * c)), 0);
        const int j1 = std::min(static_cast<int>(std::ceil(f + 3.0 * c)), n - 1);
        w.clear();
        double somme = 0;
        for (int j = j0; j <= j1; ++j) {
            w.push_back(lanczos3((j - f) / c));
            somme += w.back();
        }
        k.premier[i] = j0;
        k.nombre[i] = static_cast<int>(w.size());
        k.debut[i] = static_cast<int>(k.poids.size());
        // Dividing by the sum keeps a flat area at its value, also at the borders where taps were
        // cut.
        for (double x : w) k.poids.push_back(static_cast<float>(somme != 0.0 ? x / somme : x));
    }
    return k;
}

// The signs are tested first, since a negative size cast to size_t would turn into a huge count.
bool planCoherent(const PlanF32& p) {
    return p.width > 0 && p.height > 0 && p.channels > 0 &&
           p.data.size() == static_cast<size_t>(p.width) * p.height * p.channels;
}

}  // namespace

std::vector<double> alphasCumulesGeneratif() {
    std::vector<double> a(1000);
    double produit = 1.0;
    for (int k = 0; k < 1000; ++k) {
        // b is the square root of beta, linear in k; the next fma forms 1 - b * b with a single
        // rounding. The first entry is therefore about 1 - 0.00085 = 0.99915.
        const double b = std::fma(static_cast<double>(k), 8.047022224905578e-05, 0.0291547594742265);
        produit *= std::fma(-b, b, 1.0);
        a[k] = produit;
    }
    return a;
}

std::vector<float> bruitGeneratif(uint32_t graine) {
    std::vector<float> v(kValeursBruitGeneratif);
    std::mt19937 gen(graine);
    const double deuxPi = 2.0 * std::numbers::pi;
    for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
        // The two draws are separate statements because their order decides the values: swapping
        // them would change the noise of every seed.
        const double a = gen();
        const double b = gen();
        // Adding 1 above and dividing by 2^32 + 1 keeps u1 strictly between 0 and 1, so the
        // logarithm is finite even for a draw of 0.
        const double u1 = (a + 1.0) / 4294967297.0;
        const double u2 = b * 0x1p-32;
        const double r = std::sqrt(-2.0 * std::log(u1));
        const double t = deuxPi * u2;
        v[i] = static_cast<float>(r * std::cos(t));
        v[i + 1] = static_cast<float>(r * std::sin(t));
    }
    return v;
}

void reechantillonnerLanczos(const PlanF32& source, int largeur, int hauteur, PlanF32* dest) {
    if (dest == nullptr) return;
    const int c = source.channels;
    // The result is built apart and moved at the end, so dest may be the source plane itself.
    // Values are not clamped: the negative lobes of the filter can overshoot the source's range
    // near sharp edges.
    PlanF32 r;
    r.width = std::max(largeur, 0);
    r.height = std::max(hauteur, 0);
    r.channels = c;
    r.data.assign(static_cast<size_t>(r.width) * r.height * std::max(c, 0), 0.0f);
    if (!planCoherent(source) || largeur < 1 || hauteur < 1) {
        *dest = std::move(r);
        return;
    }
    const int w0 = source.width, h0 = source.height;
    // Horizontal: every source row to the new width.
    const NoyauLanczos kx = noyauLanczos(w0, largeur);
    std::vector<float> inter(static_cast<size_t>(largeur) * h0 * c);
    const size_t ligneSource = static_cast<size_t>(w0) * c, ligneInter = static_cast<size_t>(largeur) * c;
    for (int y = 0; y < h0; ++y) {
        const float* s = source.data.data() + y * ligneSource;
        float* d = inter.data() + y * ligneInter;
        for (int i = 0; i < largeur; ++i) {
            const float* w = kx.poids.data() + kx.debut[i];
            const float* p = s + static_cast<size_t>(kx.premier[i]) * c;
            const int n = kx.nombre[i];
            // Same sums as the general branch, with the three channels gathered in one walk over
            // the taps.
            if (c == 3) {
                float a0 = 0, a1 = 0, a2 = 0;
                for (int t = 0; t < n; ++t) {
                    a0 += w[t] * p[3 * t];
                    a1 += w[t] * p[3 * t + 1];
                    a2 += w[t] * p[3 * t + 2];
                }
                d[3 * i] = a0;
                d[3 * i + 1] = a1;
                d[3 * i + 2] = a2;
            } else {
                for (int k = 0; k < c; ++k) {
                    float a = 0;
                    for (int t = 0; t < n; ++t) a += w[t] * p[static_cast<size_t>(t) * c + k];
                    d[static_cast<size_t>(i) * c + k] = a;
                }
            }
        }
    }
    // Vertical: each output row a weighted sum of whole intermediate rows.
    const NoyauLanczos ky = noyauLanczos(h0, hauteur);
    for (int j = 0; j < hauteur; ++j) {
        float* __restrict d = r.data.data() + j * ligneInter;
        const float* w = ky.poids.data() + ky.debut[j];
        for (int t = 0; t < ky.nombre[j]; ++t) {
            const float* __restrict s = inter.data() + static_cast<size_t>(ky.premier[j] + t) * ligneInter;
            const float p = w[t];
            // Accumulates into r.data, which relies on the zeros assigned at the start.
            for (size_t x = 0; x < ligneInter; ++x) d[x] += p * s[x];
        }
    }
    *dest = std::move(r);
}

void flouterMasque(std::vector<float>* masque, int largeur, int hauteur, float sigma) {
    // Written as !(sigma > 0) so that a NaN sigma also leaves the mask unchanged.
    if (masque == nullptr || !(sigma > 0) || largeur < 1 || hauteur < 1 ||
        masque->size() != static_cast<size_t>(largeur) * hauteur)
        return;
    // Three sigmas on each side hold nearly all of the Gaussian's weight: sigma 3 gives r = 9 and
    // 19 taps.
    const int r = std::max(static_cast<int>(std::ceil(3.0 * sigma)), 1);
    std::vector<double> wd(2 * r + 1);
    double somme = 0;
    for (int k = -r; k <= r; ++k) {
        wd[k + r] = std::exp(-static_cast<double>(k) * k / (2.0 * static_cast<double>(sigma) * sigma));
        somme += wd[k + r];
    }
    std::vector<float> w(wd.size());
    for (size_t i = 0; i < w.size(); ++i) w[i] = static_cast<float>(wd[i] / somme);
    std::vector<float>& m = *masque;
    std::vector<float> t(m.size());
    for (int y = 0; y < hauteur; ++y) {
        const float* s = m.data() + static_cast<size_t>(y) * largeur;
        float* d = t.data() + static_cast<size_t>(y) * largeur;
        for (int x = 0; x < largeur; ++x) {
            float a = 0;
            for (int k = -r; k <= r; ++k) a += w[k + r] * s[std::clamp(x + k, 0, largeur - 1)];
            d[x] = a;
        }
    }
    // The horizontal result is complete in t by now, so the mask can be cleared and reused as the
    // accumulator of the vertical pass.
    std::fill(m.begin(), m.end(), 0.0f);
    for (int k = -r; k <= r; ++k)
        for (int y = 0; y < hauteur; ++y) {
            const float* __restrict s = t.data() + static_cast<size_t>(std::clamp(y + k, 0, hauteur - 1)) * largeur;
            float* __restrict d = m.data() + static_cast<size_t>(y) * largeur;
            const float p = w[k + r];
            for (int x = 0; x < largeur; ++x) d[x] += p * s[x];
        }
    for (float& v : m)
        if (v < 0.0009765625f) v = 0.0f;
}

// Fields other than the three copied here, such as the seed or the margin, keep the caller's
// values.
bool parametresGeneratifDuCatalogue(ParametresGeneratif* parametres) {
    const ModelInfo* info = infoDuModele(kModeleGeneratifDenoiseur);
    if (parametres == nullptr || info == nullptr) return false;
    parametres->cpuSeulement = info->cpuSeulement;
    parametres->mlProgram = info->mlProgram;
    parametres->unites = info->unitesCoreML;
    return true;
}

CheminsGeneratif cheminsGeneratifDuMagasin(const ModelStore& store) {
    // Positional initialisation: the order must stay that of the fields in CheminsGeneratif.
    return {store.chemin(kModeleGeneratifEncodeur), store.chemin(kModeleGeneratifDenoiseur),
            store.chemin(kModeleGeneratifDecodeur)};
}

std::vector<ModelId> modelesGeneratifManquants(const ModelStore& store) {
    return store.manquants({kModeleGeneratifEncodeur, kModeleGeneratifDenoiseur, kModeleGeneratifDecodeur});
}

bool fenetreDuMasque(const PlanF32& masque, const ParametresGeneratif& parametres, FenetreGeneratif* fenetre,
                     std::string* erreur) {
    if (fenetre == nullptr) return generatifEchec(erreur, "fenetre nulle");
    const int64_t largeur = masque.width;
    const int64_t hauteur = masque.height;
    if (masque.channels != 1 || largeur <= 0 || hauteur <= 0 ||
        masque.data.size() != static_cast<size_t>(largeur * hauteur))
        return generatifEchec(erreur, "masque incoherent : un plan a un canal est attendu");

    // Inclusive bounds, started inverted so that the first hit sets them; xmax still at -1 after
    // the scan means that no pixel reached 0.5.
    int64_t xmin = largeur, xmax = -1, ymin = hauteur, ymax = -1;
    for (int64_t y = 0; y < hauteur; ++y) {
        const float* ligne = masque.data.data() + y * largeur;
        int64_t premier = -1, dernier = -1;
        for (int64_t x = 0; x < largeur; ++x)
            if (ligne[x] >= 0.5f) {
                if (premier < 0) premier = x;
                dernier = x;
            }
        if (premier < 0) continue;
        xmin = std::min(xmin, premier);
        xmax = std::max(xmax, dernier);
        ymin = std::min(ymin, y);
        ymax = y;
    }
    if (xmax < 0) return generatifEchec(erreur, "masque vide : aucun pixel a remplir");

    const int64_t w = xmax - xmin + 1;
    const int64_t h = ymax - ymin + 1;
    const int64_t e = std::max(w, h);
    // Rounding to six decimals removes the float error of the margin, and the 1e-9 below absorbs
    // that of the product. A 100-pixel mask with margin 0.6f gives 220; the raw float, slightly
    // above 0.6, would give 221.
    const double m = std::round(std::max(static_cast<double>(parametres.marge), 0.0) * 1e6) / 1e6;
    int64_t cote = static_cast<int64_t>(std::ceil(static_cast<double>(e) * (1.0 + 2.0 * m) - 1e-9));
    cote = std::max<int64_t>(cote, parametres.coteMinimal);
    // The square cannot exceed the image's shorter side, which may cut the margin or override the
    // least side. A mask 600 wide in a 1000 x 400 image gets 400 and is refused, with the window
    // record untouched.
    cote = std::min(cote, std::min(largeur, hauteur));
    if (cote < e)
        return generatifEchec(erreur, "le masque (" + std::to_string(w) + " x " + std::to_string(h) +
                                          " px) ne tient pas dans une fenetre unique de " + std::to_string(cote) +
                                          " px : le remplissage generatif ne se tuile pas");
    // Centres the window on the mask, then slides it back inside the image; as cote is at least
    // the mask's larger side, the mask stays covered. With cote 220, columns 300 to 399 give 350 -
    // 110 = 240, while columns 10 to 109 give -50, moved to 0.
    const auto place = [cote](int64_t mini, int64_t maxi, int64_t etendue) {
        const double c = std::round(static_cast<double>(mini + maxi + 1) / 2.0 - static_cast<double>(cote) / 2.0);
        return static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(c), 0, etendue - cote));
    };
    fenetre->x = place(xmin, xmax, largeur);
    fenetre->y = place(ymin, ymax, hauteur);
    fenetre->cote = static_cast<int>(cote);
    return true;
}

std::vector<int> pasDeTempsGeneratif(int pas, float force, int* ecart) {
    if (pas <= 0) {
        if (ecart != nullptr) *ecart = 0;
        return {};
    }
    const int espacement = 1000 / pas;
    if (ecart != nullptr) *ecart = espacement;
    // In double the product is exact, so its truncation is that of the
    // value asked for, not of a float rounded up to the next integer.
    const double produit = static_cast<double>(force) * pas;
    // Clamping happens in double because converting an out-of-range value to int is undefined.
    // Positive infinity keeps all steps; NaN and negative infinity keep none.
    const int garde = std::isfinite(produit) ? static_cast<int>(std::clamp(produit, -1.0, static_cast<double>(pas)))
                                             : (produit > 0 ? pas : 0);
    std::vector<int> liste;
    if (garde <= 0) return liste;
    liste.reserve(static_cast<size_t>(garde));
    for (int i = garde - 1; i >= 0; --i) liste.push_back(i * espacement);
    return liste;
}

}  // namespace vantorel::ai
