#include "engine/decode/raw/bayer/bayer_mosaic.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/compute/block_cache.h"
#include "engine/compute/colour.h"
#include "engine/compute/image_f32.h"
#include "engine/compute/populated_buffer.h"
#include "engine/decode/raw/raw_guard.h"
#include "engine/decode/raw/sensor_read.h"
#include "engine/decode/raw/bayer/demosaic_menon.h"
#include "engine/decode/raw/bayer/highlight_recovery.h"
#include "engine/decode/raw/bayer/lateral_ca.h"
#include "engine/compute/rgb_lanes.h"
#include "engine/compute/simd.h"
#include "engine/compute/row_pool.h"
#include "engine/compute/diag_export.h"
#include "engine/model/processeurs.h"

namespace vantorel {

namespace {

// The RAW decoder's cap on LibRaw's buffers: large enough for today's
// sensors and pixel-shift composites, small enough to refuse a forged header.
constexpr unsigned kBayerMaxRawMemoryMb = 4096;

constexpr float kBayerRec709To2020[3][3] = {{0.6274039f, 0.32928303f, 0.043313067f},
                                            {0.06909729f, 0.9195404f, 0.011362316f},
                                            {0.01639144f, 0.088013306f, 0.89559525f}};

// What the 16-bit output applies to a camera pixel: the scale to camera
// units, the knee (when a rebuilt highlight asks for it) and the matrix.
struct Sortie16 {
    float versCamera, seuil, pente;
    bool genou;
    float M[3][3];
};

#if ARL_SIMD_X86 && !defined(__clang__)  // clang refuses eight-lane values across its inlined helpers
#define ARL_BAYER_SORTIE_HUIT 1
// The output of n contiguous pixels, eight at a time: lane by lane the
// operations of the four-lane loop, then interleaved and narrowed (data
// movement only; every value is already within 0.5 to 65535.5). Returns how
// many pixels it wrote, a multiple of eight.
__attribute__((target("avx2"))) int sortie16Huit(const float* R, const float* G, const float* B, int n,
                                                const Sortie16& p, uint16_t* o) {
    using engine::simd::F8;
    using engine::simd::select;
    const F8 un = F8{} + 1.0f, zero = F8{} + 0.0f;
    int j = 0;
    for (; j + 8 <= n; j += 8) {
        F8 cam[3];
        std::memcpy(&cam[0], R + j, sizeof(F8));
        std::memcpy(&cam[1], G + j, sizeof(F8));
        std::memcpy(&cam[2], B + j, sizeof(F8));
        for (auto& v : cam) {
            v = v * p.versCamera;
            if (p.genou) v = select<F8>(v > p.seuil, p.seuil + (v - p.seuil) * p.pente, v);
        }
        F8 w[3];
        for (int c = 0; c < 3; ++c) {
            F8 v = p.M[c][0] * cam[0] + p.M[c][1] * cam[1] + p.M[c][2] * cam[2];
            v = select<F8>(v > un, un, v);
            v = select<F8>(v >= zero, v, zero);
            w[c] = v * 65535.0f + 0.5f;
        }
        alignas(32) float t[24];
        engine::simd::rangerRvb<F8>(t, w[0], w[1], w[2]);
        engine::simd::entiers16Avx2(t, o + 3 * j);
    }
    return j;
}
#else
#define ARL_BAYER_SORTIE_HUIT 0
#endif

bool bayerFail(std::string* error, const std::string& message) {
    if (error != nullptr) *error = message;
    return false;
}

// Row passes: up to sixteen participants of at least 256 rows each.
constexpr engine::ParallelOptions kBayerLignes{.maxThreads = 16, .minWorkPerThread = 256};

// A float plane left uninitialised: the demosaic writes every sample, and
// its workers then take the first-touch page faults (and the kernel's page
// clearing) in parallel instead of one thread zero-filling it beforehand.
// Marked for transparent huge pages like the decoder's large buffers.
class BayerPlan {
public:
    BayerPlan() = default;
    // n floats, unspecified: the demosaic writes every one. A block freed by
    // an earlier decode of the same size is reused with its pages mapped.
    explicit BayerPlan(size_t n)
        : data_(static_cast<float*>(engine::pageAlignedAlloc(n * sizeof(float), false))), n_(n) {}
    ~BayerPlan() { engine::pageAlignedFree(data_, n_ * sizeof(float)); }
    BayerPlan(BayerPlan&& o) noexcept : data_(std::exchange(o.data_, nullptr)), n_(std::exchange(o.n_, 0)) {}
    BayerPlan& operator=(BayerPlan&& o) noexcept {
        std::swap(data_, o.data_);
        std::swap(n_, o.n_);
        return *this;
    }
    float* data() { return data_; }
    const float* data() const { return data_; }
    // The block back to the system at once, its pages mostly handed back.
    void demapper() {
        engine::pageAlignedUnmap(std::exchange(data_, nullptr), n_ * sizeof(float));
        n_ = 0;
    }

private:
    float* data_ = nullptr;
    size_t n_ = 0;
};

// The blocks of the steps after the unpack, faulted in while LibRaw
// unpacks: each task takes one block (its fresh pages are populated by the
// participant that runs it); the mosaic's and the planes' blocks are then
// handed to the block cache together, where the mosaic and the demosaic
// take them back, and the output vector is sized in place. A task that
// fails leaves its block to be taken later; nothing is lost but time.
class BayerBlocsPrepares {
public:
    BayerBlocsPrepares(int W, int H, int64_t tailleFichier, const BayerPreparation& preparation) {
        const int64_t n = int64_t(W) * int64_t(H);
        // Only for a size whose blocks the cache can keep at once, and for a
        // file holding at least two bits per sample: a header promising far
        // more than the file holds gets no memory before LibRaw refuses it.
        if (W <= 19 || H <= 19 || n * int64_t(sizeof(float)) < int64_t(engine::kBlocGardableMin) ||
            n * int64_t(sizeof(float)) * 4 > (int64_t(1) << 30) || tailleFichier < n / 4)
            return;
        octets_ = size_t(n) * sizeof(float);
        blocs_ = preparation.planes ? 4 : 1;
        if (preparation.output != nullptr && preparation.output->empty()) {
            sortie_ = preparation.output;
            echantillons_ = size_t(n) * 3;
            try {
                sortie_->reserve(echantillons_);  // mapped here, faulted in by its task
            } catch (const std::bad_alloc&) {
                sortie_ = nullptr;
            }
        }
    }
    ~BayerBlocsPrepares() { rendre(); }
    BayerBlocsPrepares(const BayerBlocsPrepares&) = delete;
    BayerBlocsPrepares& operator=(const BayerBlocsPrepares&) = delete;

    int taches() const { return blocs_ + (sortie_ != nullptr ? 1 : 0); }

    void preparer(int tache) noexcept {
        try {
            if (tache < blocs_)
                bloc_[tache] = engine::pageAlignedAlloc(octets_, false);
            else
                detail::redimensionnerPeuple(*sortie_, echantillons_);
        } catch (...) {
            // The step that needs the block takes it then.
        }
    }

    // Into the block cache, all at once: each allocation above must get a
    // block of its own, not one a sibling task has just returned.
    void rendre() noexcept {
        for (void*& b : bloc_) engine::pageAlignedFree(std::exchange(b, nullptr), octets_);
    }

private:
    size_t octets_ = 0;
    int blocs_ = 0;
    void* bloc_[4] = {};
    std::vector<uint16_t>* sortie_ = nullptr;
    size_t echantillons_ = 0;
};

}  // namespace

struct BayerSamplesInPlace {
    std::shared_ptr<const void> fichier;    // holds the block the rows lie in
    const unsigned short* image = nullptr;  // sensor rows, pas samples apart
    size_t pas = 0;
    int haut = 0, gauche = 0;               // visible area's margins
    float noir[2][2] = {};                  // black by site parity, before the pattern
    std::vector<unsigned> motif;            // repeating black pattern, empty without one
    unsigned motifLignes = 0, motifColonnes = 0;
    // The blacks of whole rows with the pattern, laid out once for rows y
    // modulo lignesNoirs (even, a multiple of the pattern's rows), largeur
    // apart; empty without a pattern, or when too large to keep.
    std::vector<float> noirsLignes;
    unsigned lignesNoirs = 0;
    int largeur = 0;
    float inverse = 0;                      // 1 / (white - black)

    // Lays out noirsLignes for rows of width w, within a bound of floats.
    void poserNoirsLignes(int w) {
        if (motif.empty() || w <= 0) return;
        const unsigned p = motifLignes % 2 == 0 ? motifLignes : 2 * motifLignes;
        if (size_t(p) * size_t(w) > (size_t(1) << 20)) return;
        noirsLignes.resize(size_t(p) * size_t(w));
        for (unsigned r = 0; r < p; ++r) {
            const float* n2 = noir[r & 1];
            const unsigned* l = motif.data() + size_t(r % motifLignes) * motifColonnes;
            float* o = noirsLignes.data() + size_t(r) * size_t(w);
            unsigned k = 0;
            for (int x = 0; x < w; ++x) {
                o[x] = n2[x & 1] + float(l[k]);
                if (++k == motifColonnes) k = 0;
            }
        }
        lignesNoirs = p;
        largeur = w;
    }

    // Row y, columns x0 to x0 + w - 1: the normalised sample (the operations
    // that fill a mosaic's data) times its gain g[x & 1].
    void ligne(int y, int x0, int w, const float g[2], float* dst) const {
        const unsigned short* src = image + (size_t(y) + haut) * pas + gauche;
        const float* n2 = noir[y & 1];
        const unsigned* l = motif.empty() ? nullptr : motif.data() + size_t(unsigned(y) % motifLignes) * motifColonnes;
        // Four samples at a time, lane by lane the operations of the loop
        // below; the blacks of a row with a pattern are laid out first, its
        // column stepped without a division.
        namespace simd = engine::simd;
        using U16x4 = simd::W4;
        const float ga = g[x0 & 1], gb = g[(x0 + 1) & 1];
        const simd::F4 gains = {ga, gb, ga, gb}, zero = simd::splat(0.0f), un = simd::splat(1.0f);
        int x = x0;
        const auto quatre = [&](auto noirs) {
            if (simd::niveau() < simd::Niveau::sse) return;
            for (; x + 4 <= x0 + w; x += 4) {
                U16x4 brut;
                std::memcpy(&brut, src + x, sizeof brut);
                simd::F4 v = (__builtin_convertvector(brut, simd::F4) - noirs(x)) * inverse;
                v = simd::blend(v < zero, zero, v);
                v = simd::blend(un < v, un, v);
                simd::store(dst + (x - x0), v * gains);
            }
        };
        if (l == nullptr) {
            const float a = n2[x0 & 1], b = n2[(x0 + 1) & 1];
            const simd::F4 n = {a, b, a, b};
            quatre([n](int) { return n; });
        } else if (!noirsLignes.empty() && x0 >= 0 && x0 + w <= largeur) {
            const float* noirs = noirsLignes.data() + size_t(unsigned(y) % lignesNoirs) * size_t(largeur);
            quatre([noirs](int c) { return simd::load(noirs + c); });
        } else if (w > 0) {
            thread_local std::vector<float> rang;
            if (rang.size() < size_t(w)) rang.resize(size_t(w));
            unsigned k = unsigned(x0) % motifColonnes;
            for (int i = 0; i < w; ++i) {
                rang[size_t(i)] = n2[(x0 + i) & 1] + float(l[k]);
                if (++k == motifColonnes) k = 0;
            }
            const float* noirs = rang.data();
            quatre([noirs, x0](int c) { return simd::load(noirs + (c - x0)); });
        }
        for (; x < x0 + w; ++x) {
            const float n = l == nullptr ? n2[x & 1] : n2[x & 1] + float(l[unsigned(x) % motifColonnes]);
            dst[x - x0] = std::min(std::max((float(src[x]) - n) * inverse, 0.0f), 1.0f) * g[x & 1];
        }
    }
};

bool gainsBalanceBayer(const float camera[4], const float jour[4], float gains[3]) {
    // Neither as-shot nor known daylight multipliers: LibRaw's road balances
    // such a picture on its own average, this road declines it.
    const bool boitier = detail::balanceDuBoitierUtilisable(camera);
    if (!boitier && !detail::balanceDeJourConnue(jour)) return false;
    const float* mul = boitier ? camera : jour;
    float vert = mul[1] > 0 ? mul[1] : 1.0f;
    if (mul[3] > 0 && std::fabs(mul[3] - vert) > 1e-6f) vert = (vert + mul[3]) / 2;
    const float plusPetit = std::min({mul[0], vert, mul[2]});
    if (!(plusPetit > 0)) return false;
    const float g[3] = {mul[0] / plusPetit, vert / plusPetit, mul[2] / plusPetit};
    if (!std::isfinite(g[0]) || !std::isfinite(g[1]) || !std::isfinite(g[2])) return false;
    std::copy(g, g + 3, gains);
    return true;
}

bool bayerDirectReadApplies(const std::string& path) {
    garde::FluxSurveille flux(path);
    auto raw = std::make_unique<LibRaw>(0);
    raw->imgdata.params.max_raw_memory_mb = kBayerMaxRawMemoryMb;
    if (!flux.valid() || raw->open_datastream(&flux) != LIBRAW_SUCCESS) return false;
    uint64_t debut = 0;
    return LectureCapteurDirecte::applicable(*raw, path, &debut) != 0;
}

std::optional<BayerMosaic> unpackBayerMosaic(const std::string& path, std::string* error,
                                             const BayerPreparation& preparation) {
    garde::FluxAnnulable flux(path, preparation.annulation);
    auto raw = std::make_unique<LibRaw>(0);
    flux.lier(raw.get());
    bool erreurDonnees = false;
    detail::installerRappelDonnees(*raw, &erreurDonnees);
    raw->imgdata.params.max_raw_memory_mb = kBayerMaxRawMemoryMb;
    if (!flux.valid()) {
        bayerFail(error, "ouverture impossible\u00a0: " + detail::messageLibRaw(LIBRAW_IO_ERROR));
        return std::nullopt;
    }
    int rc = raw->open_datastream(&flux);
    if (rc != LIBRAW_SUCCESS) {
        bayerFail(error, "ouverture impossible\u00a0: " + detail::messageLibRaw(rc));
        return std::nullopt;
    }
    const unsigned short* image = nullptr;
    std::shared_ptr<const LectureCapteurDirecte> directe;
    if (preparation.directRead) directe = lireCapteurDirect(*raw, path, true);
    if (directe != nullptr) {
        image = directe->image();
    } else {
        // LibRaw's decoders run on one thread: the pool's other participants
        // meanwhile fault in the blocks of the steps that follow; only for
        // what the header already shows to be a Bayer mosaic (the files this
        // road declines go to LibRaw's, which needs none of them).
        const libraw_iparams_t& id = raw->imgdata.idata;
        const bool bayer = id.filters >= 1000 && (id.colors == 3 || id.colors == 4) && !raw->is_fuji_rotated();
        BayerBlocsPrepares blocs(bayer ? raw->imgdata.sizes.width : 0, raw->imgdata.sizes.height, flux.size(),
                                 preparation);
        flux.remettreAZero();
        flux.compter(true);
        const int taches = 1 + blocs.taches();
        engine::parallelForRows(taches, [&](int a, int b) {
            for (int t = a; t < b; ++t) {
                if (t == 0)
                    rc = raw->unpack();
                else
                    blocs.preparer(t - 1);
            }
        }, {.maxThreads = taches});
        flux.compter(false);
        blocs.rendre();
        if (rc != LIBRAW_SUCCESS) {
            bayerFail(error, "lecture des donnees RAW impossible : " + detail::messageLibRaw(rc));
            return std::nullopt;
        }
        if (erreurDonnees || garde::donneesCapteurAbsentes(*raw, flux.octetsLus())) {
            bayerFail(error, detail::kMessageDonneesIncompletes);
            return std::nullopt;
        }
        image = raw->imgdata.rawdata.raw_image;
    }
    const libraw_data_t& d = raw->imgdata;
    const libraw_image_sizes_t& s = d.sizes;
    if (image == nullptr) {
        bayerFail(error, "voie bayer indisponible : donnees capteur non Bayer 16 bits");
        return std::nullopt;
    }
    if (d.idata.filters == 9) {
        bayerFail(error, "voie bayer indisponible : capteur X-Trans (repli LibRaw)");
        return std::nullopt;
    }
    if (d.idata.filters < 1000) {
        bayerFail(error, "voie bayer indisponible : capteur sans mosaique Bayer");
        return std::nullopt;
    }
    if (d.idata.colors != 3 && d.idata.colors != 4) {
        bayerFail(error, "voie bayer indisponible : nombre de canaux inattendu");
        return std::nullopt;
    }
    for (int i = 0; i < 4 && d.idata.cdesc[i] != 0; ++i) {
        const char c = d.idata.cdesc[i];
        if (c != 'R' && c != 'G' && c != 'B') {
            bayerFail(error, "voie bayer indisponible : filtre couleur non RGB");
            return std::nullopt;
        }
    }
    const int W = s.width, H = s.height;
    if (W <= 19 || H <= 19) {
        bayerFail(error, "voie bayer indisponible : zone visible trop petite");
        return std::nullopt;
    }
    // LibRaw stretches non-square pixels and unrotates 45-degree Fuji
    // sensors; this road does neither, so it leaves them to LibRaw.
    if (std::fabs(s.pixel_aspect - 1.0) > 1e-6) {
        bayerFail(error, "voie bayer indisponible : pixels non carres");
        return std::nullopt;
    }
    if (raw->is_fuji_rotated()) {
        bayerFail(error, "voie bayer indisponible : capteur Fuji a 45 degres");
        return std::nullopt;
    }
    if (d.color.maximum == 0) {
        bayerFail(error, "voie bayer indisponible : niveau blanc inconnu");
        return std::nullopt;
    }
    const size_t pas = s.raw_pitch != 0 ? s.raw_pitch / 2 : s.raw_width;
    if (size_t(s.top_margin) + size_t(H) > s.raw_height || size_t(s.left_margin) + size_t(W) > pas ||
        size_t(s.left_margin) + size_t(W) > s.raw_width) {
        bayerFail(error, "voie bayer indisponible : donnees capteur non Bayer 16 bits");
        return std::nullopt;
    }
    if (garde::finCapteurConstante(*raw, image) || garde::refuserLectureAuDela(path, flux.lecturesAuDela())) {
        bayerFail(error, detail::kMessageFinConstante);
        return std::nullopt;
    }

    BayerMosaic m;
    int couleurRaw[2][2];
    int comptes[3] = {0, 0, 0};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            const int c = raw->fcol(i, j);
            if (c < 0 || c > 3) {
                bayerFail(error, "voie bayer indisponible : motif CFA illisible");
                return std::nullopt;
            }
            couleurRaw[i][j] = c;
            m.cfa[i][j] = c == 3 ? 1u : uint32_t(c);
            ++comptes[m.cfa[i][j]];
        }
    bool periodique = comptes[0] == 1 && comptes[1] == 2 && comptes[2] == 1;
    // The filter word can describe patterns of 8 rows: only a 2 x 2 one is Bayer.
    for (int i = 0; i < 16 && periodique; ++i)
        for (int j = 0; j < 16 && periodique; ++j) periodique = raw->fcol(i, j) == couleurRaw[i & 1][j & 1];
    if (!periodique) {
        bayerFail(error, "voie bayer indisponible : motif CFA non Bayer RGGB");
        return std::nullopt;
    }

    if (!gainsBalanceBayer(d.color.cam_mul, d.color.pre_mul, m.wb)) {
        bayerFail(error, "voie bayer indisponible : balance des blancs illisible");
        return std::nullopt;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m.camToRgb[i][j] = d.color.rgb_cam[i][j] + (j == 1 && d.idata.colors == 4 ? d.color.rgb_cam[i][3] : 0.0f);
    m.flip = s.flip;
    m.width = W;
    m.height = H;

    // Black per site: global + per colour + the repeating pattern.
    const unsigned* cb = d.color.cblack;
    const unsigned motifLignes = cb[4], motifColonnes = cb[5];
    const bool motif = motifLignes != 0 && motifColonnes != 0 && 6 + size_t(motifLignes) * motifColonnes <= LIBRAW_CBLACK_SIZE;
    // The largest raw value first (read only), then one pass writing
    // (raw - black) / range clamped to [0, 1]: the same values as
    // subtracting in one pass and scaling in another, with one write.
    std::atomic<unsigned> plusGrand{0};
    engine::parallelForRows(H, [&](int y0, int y1) {
        unsigned short local = 0;
        for (int y = y0; y < y1; ++y) {
            const unsigned short* src = image + (size_t(y) + s.top_margin) * pas + s.left_margin;
            for (int x = 0; x < W; ++x) local = src[x] > local ? src[x] : local;
        }
        unsigned vu = plusGrand.load(std::memory_order_relaxed);
        while (local > vu && !plusGrand.compare_exchange_weak(vu, local, std::memory_order_relaxed)) {
        }
    }, kBayerLignes);
    double blanc = d.color.maximum;
    const unsigned vu = plusGrand.load();
    if (vu != 0 && vu > 0.75 * double(d.color.maximum) && vu < d.color.maximum) blanc = vu;
    const double etendue = blanc - double(d.color.black);
    if (!(etendue > 0)) {
        bayerFail(error, "voie bayer indisponible : niveaux noir/blanc incoherents");
        return std::nullopt;
    }
    const float inverse = float(1.0 / etendue);
    if (directe != nullptr && preparation.inPlace) {
        auto enPlace = std::make_shared<BayerSamplesInPlace>();
        enPlace->fichier = directe;
        enPlace->image = image;
        enPlace->pas = pas;
        enPlace->haut = s.top_margin;
        enPlace->gauche = s.left_margin;
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) enPlace->noir[i][j] = float(d.color.black + cb[couleurRaw[i][j]]);
        if (motif) {
            enPlace->motif.assign(cb + 6, cb + 6 + size_t(motifLignes) * motifColonnes);
            enPlace->motifLignes = motifLignes;
            enPlace->motifColonnes = motifColonnes;
            enPlace->poserNoirsLignes(W);
        }
        enPlace->inverse = inverse;
        m.inPlace = std::move(enPlace);
        return m;
    }
    {
        const engine::image_detail::SansZeros sansZeros;  // every value is written below
        m.data.resize(size_t(W) * size_t(H));
    }
    engine::parallelForRows(H, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const unsigned short* src = image + (size_t(y) + s.top_margin) * pas + s.left_margin;
            float* out = m.data.data() + size_t(y) * W;
            const float noir[2] = {float(d.color.black + cb[couleurRaw[y & 1][0]]),
                                   float(d.color.black + cb[couleurRaw[y & 1][1]])};
            const unsigned* ligne = motif ? cb + 6 + size_t(y % motifLignes) * motifColonnes : nullptr;
            for (int x = 0; x < W; ++x) {
                const float n = ligne == nullptr ? noir[x & 1] : noir[x & 1] + float(ligne[unsigned(x) % motifColonnes]);
                out[x] = std::min(std::max((float(src[x]) - n) * inverse, 0.0f), 1.0f);
            }
        }
    }, kBayerLignes);
    return m;
}

bool renderBayerMosaicRows(const BayerMosaic& mosaic, const BayerRenderOptions& options,
                           DecodeOptions::Primaries primaries, std::string* error, BayerRowSink& sink) {
    const int W = mosaic.width, H = mosaic.height;
    if (W < 20 || H < 20 || (mosaic.inPlace == nullptr && mosaic.data.size() != size_t(W) * size_t(H))) {
        bayerFail(error, "mosaïque bayer invalide ou trop petite");
        return false;
    }
    const float maxGain = std::max({mosaic.wb[0], mosaic.wb[1], mosaic.wb[2]});
    if (!std::isfinite(maxGain) || maxGain < 1.0f) {
        bayerFail(error, "gains de balance des blancs invalides");
        return false;
    }
    const float echelle = 65535.0f / maxGain;
    const float clip[3] = {mosaic.wb[0] * echelle, mosaic.wb[1] * echelle, mosaic.wb[2] * echelle};
    const size_t n = size_t(W) * size_t(H);

    engine::demosaic::BayerPattern motif;
    if (!engine::demosaic::bayerPatternFromCfa(mosaic.cfa, &motif)) {
        bayerFail(error, "dématriçage Menon impossible : CFA non Bayer RGB");
        return false;
    }
    float gains[2][2];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) gains[i][j] = echelle * mosaic.wb[mosaic.cfa[i][j] % 3];

    // The gained mosaic is written out only for the lateral correction, which
    // works on it in place; otherwise the demosaic applies the gains while it
    // loads each tile (the same products).
    std::vector<float> gagnee;
    if (options.lateralCa) {
        diag::ChronoEtape chrono("decodage.bayer.gains_balance");
        detail::redimensionnerPeuple(gagnee, n);
        engine::parallelForRows(H, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const float* g = gains[y & 1];
                float* dst = gagnee.data() + size_t(y) * W;
                if (mosaic.inPlace != nullptr) {
                    mosaic.inPlace->ligne(y, 0, W, g, dst);
                    continue;
                }
                const float* src = mosaic.data.data() + size_t(y) * W;
                for (int x = 0; x < W; ++x) dst[x] = src[x] * g[x & 1];
            }
        }, kBayerLignes);
    }
    if (options.lateralCa) {
        // Its report is not used: when it declines, the mosaic stays as it was.
        diag::ChronoEtape chrono("decodage.bayer.ac_laterale");
        engine::ops::LateralCaOptions co;
        co.clipRed = clip[0];
        co.clipGreen = clip[1];
        co.clipBlue = clip[2];
        co.centreX = -1;
        co.centreY = -1;
        co.blockSize = 32;
        co.minBlockContrast = 0.002f;
        co.saturationFraction = 0.97f;
        co.darkFraction = 0.002f;
        co.iterations = 4;
        co.prefilter = true;
        co.minShift = 0.1f;
        co.maxShift = 12;
        co.maxTangentialRatio = 0.5f;
        co.minImprovement = 0.05f;
        co.maxHalfDisagreement = 0.35f;
        co.minBlocks = 24;
        co.minOuterGradientFraction = 0.1f;
        co.regularisation = 0.001f;
        co.robustScale = 4;
        co.threads = 0;
        engine::ops::correctLateralCa(engine::ops::mosaicView(gagnee.data(), W, H, motif, W), co);
    }

    BayerPlan plans[3];
    {
        diag::ChronoEtape chrono("decodage.bayer.menon");
        for (auto& p : plans) p = BayerPlan(n);
        engine::demosaic::MenonOptions mo;
        mo.refiningStep = true;
        mo.symmetricClassifier = options.symmetricClassifier;
        mo.tileSize = 256;
        mo.threads = 0;
        const float unite[2][2] = {{1, 1}, {1, 1}};
        // Samples read in place are normalised and gained as the tiles load.
        class EnPlace : public engine::demosaic::detail::MenonSource {
        public:
            EnPlace(const BayerSamplesInPlace& e, const float (*g)[2]) : e_(e), g_(g) {}
            void ligne(int y, int x0, int w, float* dst) const override { e_.ligne(y, x0, w, g_[y & 1], dst); }

        private:
            const BayerSamplesInPlace& e_;
            const float (*g_)[2];
        };
        const int rc =
            mosaic.inPlace != nullptr && !options.lateralCa
                ? engine::demosaic::detail::demosaicMenon2007PlanarSource(EnPlace(*mosaic.inPlace, gains), W, H,
                                                                          motif, mo, plans[0].data(),
                                                                          plans[1].data(), plans[2].data())
                : engine::demosaic::detail::demosaicMenon2007PlanarGains(
                      options.lateralCa ? gagnee.data() : mosaic.data.data(), W, H, motif, mo,
                      options.lateralCa ? unite : gains, plans[0].data(), plans[1].data(), plans[2].data());
        std::vector<float>().swap(gagnee);
        if (rc != 0) {
            bayerFail(error, "dématriçage Menon impossible : mosaïque trop petite");
            return false;
        }
    }
    if (options.apresDematricage) options.apresDematricage();

    bool genou = false;
    if (options.highlightRecovery) {
        diag::ChronoEtape chrono("decodage.bayer.hautes_lumieres");
        engine::ops::HighlightRecoveryOptions ho;
        for (int c = 0; c < 3; ++c) ho.clip[c] = clip[c];
        ho.maskFraction = 0.98f;
        ho.detectFraction = 0.995f;
        ho.statsFraction = 0.98f;
        ho.tileSize = 16;
        ho.fillBlockSize = 8;
        ho.ridge = 0.03f;
        ho.maxSlope = 8.0f;
        ho.capFactor = 4.0f;
        ho.minWeight = 64.0f;
        ho.fillFullyClipped = true;
        ho.threads = 0;
        const auto r = engine::ops::recoverHighlights(
            engine::ops::planarView(plans[0].data(), plans[1].data(), plans[2].data(), W, H, W), ho);
        genou = r.changed;
    }

    float M[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            if (primaries == DecodeOptions::Rec2020) {
                M[i][j] = 0;
                for (int k = 0; k < 3; ++k) M[i][j] += kBayerRec709To2020[i][k] * mosaic.camToRgb[k][j];
            } else {
                M[i][j] = mosaic.camToRgb[i][j];
            }
        }

    diag::ChronoEtape chrono("decodage.bayer.matrice_sortie_16bits");
    const bool transpose = (mosaic.flip & 4) != 0;
    const int OW = transpose ? H : W, OH = transpose ? W : H;
    const float versCamera = maxGain / 65535.0f;
    // The knee brings camera values from 0.95 to 0.95 x maxGain (the most a
    // rebuilt channel can reach relative to the least-gained one) into 0.95
    // to 1; 0.050000012 is the float three steps above 0.05. With gains
    // within 5 % of each other that span is shorter than 0.05 and the slope
    // would exceed 1 (50 with equal gains), blowing every rebuilt highlight
    // and its neighbours to white: the knee never steepens.
    const float k = std::min(0.050000012f / (std::max(0.95f * maxGain, 0.951f) - 0.95f), 1.0f);
    const float* R = plans[0].data();
    const float* G = plans[1].data();
    const float* B = plans[2].data();
    Sortie16 sortie{versCamera, 0.95f, k, genou, {}};
    std::memcpy(sortie.M, M, sizeof M);
    namespace simd = engine::simd;
    const simd::F4 vc = simd::splat(versCamera), seuil = simd::splat(0.95f), pente = simd::splat(k);
    const simd::F4 un = simd::splat(1.0f), zero = simd::splat(0.0f), max16 = simd::splat(65535.0f),
                   demi = simd::splat(0.5f);
    const bool quatreVoies = simd::niveau() >= simd::Niveau::sse;
    if (!sink.begin(OW, OH)) return false;
    // The sink learns of a render that stops after its begin().
    struct Abandon {
        BayerRowSink& sink;
        bool fini = false;
        ~Abandon() {
            if (!fini) sink.abandon();
        }
    } abandon{sink};
    const auto lignesSortie = [&](int i0, int i1) {
        std::vector<uint16_t> tampon;  // rows of a sink that keeps none
        for (int i = i0; i < i1; ++i) {
            uint16_t* o = sink.rowStorage(i);
            if (o == nullptr) {
                tampon.resize(size_t(OW) * 3);
                o = tampon.data();
            }
            auto source = [&](int j) {
                int sr = transpose ? j : i;
                int sc = transpose ? i : j;
                if (mosaic.flip & 2) sr = H - 1 - sr;
                if (mosaic.flip & 1) sc = W - 1 - sc;
                return size_t(sr) * W + size_t(sc);
            };
            int j = 0;
#if ARL_BAYER_SORTIE_HUIT
            if (!transpose && !(mosaic.flip & 1) && simd::niveau() >= simd::Niveau::avx2) {
                const size_t si = source(0);
                j = sortie16Huit(R + si, G + si, B + si, OW, sortie, o);
            }
#endif
            // Four pixels at a time, lane by lane the operations of the
            // scalar tail below.
            for (; quatreVoies && j + 4 <= OW; j += 4) {
                simd::F4 cam[3];
                if (!transpose && !(mosaic.flip & 1)) {
                    const size_t si = source(j);
                    cam[0] = simd::load(R + si);
                    cam[1] = simd::load(G + si);
                    cam[2] = simd::load(B + si);
                } else {
                    for (int q = 0; q < 4; ++q) {
                        const size_t si = source(j + q);
                        cam[0][q] = R[si];
                        cam[1][q] = G[si];
                        cam[2][q] = B[si];
                    }
                }
                for (auto& v : cam) {
                    v = v * vc;
                    if (genou) v = simd::blend(v > seuil, seuil + (v - seuil) * pente, v);
                }
                for (int c = 0; c < 3; ++c) {
                    simd::F4 v = simd::splat(M[c][0]) * cam[0] + simd::splat(M[c][1]) * cam[1] +
                                 simd::splat(M[c][2]) * cam[2];
                    v = simd::blend(v > un, un, v);
                    v = simd::blend(v >= zero, v, zero);
                    const simd::I4 q16 = __builtin_convertvector(v * max16 + demi, simd::I4);
                    for (int q = 0; q < 4; ++q) o[size_t(j + q) * 3 + c] = uint16_t(q16[q]);
                }
            }
            for (; j < OW; ++j) {
                const size_t si = source(j);
                float cam[3] = {R[si] * versCamera, G[si] * versCamera, B[si] * versCamera};
                if (genou)
                    for (float& v : cam)
                        if (v > 0.95f) v = 0.95f + (v - 0.95f) * k;
                for (int c = 0; c < 3; ++c) {
                    float v = M[c][0] * cam[0] + M[c][1] * cam[1] + M[c][2] * cam[2];
                    if (v > 1.0f) v = 1.0f;
                    if (!(v >= 0.0f)) v = 0.0f;
                    o[size_t(j) * 3 + c] = uint16_t(v * 65535.0f + 0.5f);
                }
            }
            sink.row(i, o);
        }
    };
    if (!sink.memoireFraiche() || transpose) {
        engine::parallelForRows(OH, lignesSortie, kBayerLignes);
    } else {
        // Bands of at least 256 rows a participant; plane rows [0, fait) (or
        // [H - fait, H) upside down) are read no more after each.
        const int bande = std::max(512, 256 * std::min(16, engine::processeursDisponibles()));
        float* const plansSortie[3] = {plans[0].data(), plans[1].data(), plans[2].data()};
        for (int a = 0; a < OH; a += bande) {
            const int b = std::min(OH, a + bande);
            engine::parallelForRows(b - a, [&](int i0, int i1) { lignesSortie(a + i0, a + i1); }, kBayerLignes);
            const size_t debut = (mosaic.flip & 2) ? size_t(H - b) * W : 0;
            const size_t fin = (mosaic.flip & 2) ? n : size_t(b) * W;
            for (float* plan : plansSortie) engine::rendrePagesEntieres(plan + debut, plan + fin);
        }
        // Not kept: the next planes would fault their pages in again, while
        // the blocks the engine keeps are whole.
        for (BayerPlan& plan : plans) plan.demapper();
    }
    abandon.fini = true;
    return true;
}

std::optional<ImageBuffer> renderBayerMosaic(const BayerMosaic& mosaic, const BayerRenderOptions& options,
                                             DecodeOptions::Primaries primaries, std::string* error,
                                             std::vector<uint16_t> output) {
    // The rows are written in place in the image.
    class Image : public BayerRowSink {
    public:
        Image(DecodeOptions::Primaries primaries, std::vector<uint16_t>& output) : output_(output) {
            out.colorState =
                primaries == DecodeOptions::Rec2020 ? ImageBuffer::LinearRec2020 : ImageBuffer::LinearSRGB;
        }
        bool begin(int width, int height) override {
            out.width = width;
            out.height = height;
            out.channels = 3;
            if (output_.size() == size_t(width) * size_t(height) * 3)
                out.pixels = std::move(output_);
            else
                detail::redimensionnerPeuple(out.pixels, size_t(width) * size_t(height) * 3);
            return true;
        }
        uint16_t* rowStorage(int y) override { return out.pixels.data() + size_t(y) * size_t(out.width) * 3; }
        void row(int, const uint16_t*) override {}

        ImageBuffer out;

    private:
        std::vector<uint16_t>& output_;
    } image(primaries, output);
    if (!renderBayerMosaicRows(mosaic, options, primaries, error, image)) return std::nullopt;
    return std::move(image.out);
}

namespace {

// The groups of f x f site blocks of a mosaic binned into pixels at least
// `cote` on the long side (see apercuBinneBayer); invalid without a whole
// 2 x 2 block.
struct GroupesBinnes {
    int f = 0, PW = 0, PH = 0;
    int largeur = 0, hauteur = 0;  // upright
    bool valide() const { return f > 0; }
};

GroupesBinnes groupesBinnes(const BayerMosaic& mosaic, int cote) {
    GroupesBinnes g;
    const int W = mosaic.width, H = mosaic.height;
    const int BW = W / 2, BH = H / 2;
    if (BW < 1 || BH < 1 || (mosaic.inPlace == nullptr && mosaic.data.size() != size_t(W) * size_t(H))) return g;
    g.f = std::clamp(std::max(BW, BH) / std::max(cote, 1), 1, std::min(BW, BH));
    g.PW = BW / g.f;
    g.PH = BH / g.f;
    const bool transpose = (mosaic.flip & 4) != 0;
    g.largeur = transpose ? g.PH : g.PW;
    g.hauteur = transpose ? g.PW : g.PH;
    return g;
}

// Bins the mosaic's groups on the row pool: each colour's sites summed (each
// white-balanced and clipped at 1 first when kParSite, else the means then),
// the means through the camera matrix clipped to [0, 1], handed to
// ecrire(index of the upright pixel, rgb).
template <bool kParSite, class Ecrire>
void binnerGroupes(const BayerMosaic& mosaic, const GroupesBinnes& g, const Ecrire& ecrire) {
    const int W = mosaic.width, f = g.f, PW = g.PW, PH = g.PH;
    const int largeur = 2 * f * PW;  // sensor columns read per row
    const bool transpose = (mosaic.flip & 4) != 0;
    const float parSite[3] = {1.0f / float(f * f), 1.0f / float(2 * f * f), 1.0f / float(f * f)};
    engine::parallelForRows(PH, [&](int y0, int y1) {
        std::vector<float> rang(mosaic.inPlace != nullptr ? size_t(largeur) : 0);
        std::vector<float> somme(size_t(PW) * 3);
        const float sansGain[2] = {1.0f, 1.0f};
        for (int py = y0; py < y1; ++py) {
            std::fill(somme.begin(), somme.end(), 0.0f);
            for (int r = 0; r < 2 * f; ++r) {
                const int y = 2 * f * py + r;
                const float* ligne;
                if (mosaic.inPlace != nullptr) {
                    mosaic.inPlace->ligne(y, 0, largeur, sansGain, rang.data());
                    ligne = rang.data();
                } else {
                    ligne = mosaic.data.data() + size_t(y) * size_t(W);
                }
                const uint32_t pair = mosaic.cfa[y & 1][0], impair = mosaic.cfa[y & 1][1];
                const float gp = mosaic.wb[pair], gi = mosaic.wb[impair];
                for (int px = 0; px < PW; ++px) {
                    const float* s = ligne + size_t(2 * f) * size_t(px);
                    float a = 0, b = 0;
                    for (int k = 0; k < f; ++k) {
                        if constexpr (kParSite) {
                            a += std::min(s[2 * k] * gp, 1.0f);
                            b += std::min(s[2 * k + 1] * gi, 1.0f);
                        } else {
                            a += s[2 * k];
                            b += s[2 * k + 1];
                        }
                    }
                    somme[size_t(px) * 3 + pair] += a;
                    somme[size_t(px) * 3 + impair] += b;
                }
            }
            // Each pixel goes straight to its upright place.
            const int sr = (mosaic.flip & 2) ? PH - 1 - py : py;
            for (int px = 0; px < PW; ++px) {
                float cam[3];
                for (int c = 0; c < 3; ++c)
                    cam[c] = kParSite ? somme[size_t(px) * 3 + c] * parSite[c]
                                      : std::min(somme[size_t(px) * 3 + c] * parSite[c] * mosaic.wb[c], 1.0f);
                const int sc = (mosaic.flip & 1) ? PW - 1 - px : px;
                const int i = transpose ? sc : sr, j = transpose ? sr : sc;
                float rgb[3];
                for (int c = 0; c < 3; ++c) {
                    const float v = mosaic.camToRgb[c][0] * cam[0] + mosaic.camToRgb[c][1] * cam[1] +
                                    mosaic.camToRgb[c][2] * cam[2];
                    rgb[c] = std::min(std::max(v, 0.0f), 1.0f);
                }
                ecrire(size_t(i) * size_t(g.largeur) + size_t(j), rgb);
            }
        }
    }, {.maxThreads = 16, .minWorkPerThread = 32});
}

}  // namespace

ImageRgb apercuBinneBayer(const BayerMosaic& mosaic, int cote) {
    ImageRgb image;
    const GroupesBinnes g = groupesBinnes(mosaic, cote);
    if (!g.valide()) return image;
    const uint8_t* kSrgb8 = engine::tableSrgb8DepuisLineaire16();
    image.width = g.largeur;
    image.height = g.hauteur;
    image.bits = 8;
    image.rgb8.resize(size_t(image.width) * size_t(image.height) * 3);
    binnerGroupes<false>(mosaic, g, [&](size_t k, const float* rgb) {
        uint8_t* o = image.rgb8.data() + k * 3;
        for (int c = 0; c < 3; ++c) o[c] = kSrgb8[size_t(rgb[c] * 65535.0f + 0.5f)];
    });
    return image;
}

ImageBuffer maitreBinneBayer(const BayerMosaic& mosaic, int cote) {
    ImageBuffer image;
    const GroupesBinnes g = groupesBinnes(mosaic, cote);
    if (!g.valide()) return image;
    image.width = g.largeur;
    image.height = g.hauteur;
    image.channels = 3;
    image.colorState = ImageBuffer::LinearSRGB;
    image.pixels.resize(size_t(image.width) * size_t(image.height) * 3);
    binnerGroupes<true>(mosaic, g, [&](size_t k, const float* rgb) {
        uint16_t* o = image.pixels.data() + k * 3;
        for (int c = 0; c < 3; ++c) o[c] = uint16_t(rgb[c] * 65535.0f + 0.5f);
    });
    return image;
}

}  // namespace vantorel
