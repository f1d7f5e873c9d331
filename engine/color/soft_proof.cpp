/*
 * Simulates on an sRGB display how a picture would look through a target profile, and marks the
 * colours that profile cannot reproduce. construire builds the transform and, when the alert is
 * requested, a table with one bit for each 8-bit RGB colour; both are then only read. appliquer
 * converts a picture row by row on the pool, greying the marked colours and counting their pixels,
 * and horsGamut looks up a single colour. cle digests the options so that an equal proof can be
 * recognised, and capacitePapier decides whether paper simulation is possible.
 */
#include "engine/color/soft_proof.h"

#include <openssl/evp.h>

#include <QColorSpace>
#include <QByteArray>

#include <atomic>
#include <cstring>
#include <mutex>

#include "engine/color/lcms_support.h"
#include "engine/compute/row_pool.h"

namespace vantorel {

namespace {

constexpr const char* kCibleIllisible = "Le profil cible est illisible, l'épreuve ne peut pas être construite.";
constexpr const char* kEpreuveImpossible =
    "L'épreuve vers ce profil n'a pas pu être construite (profil incomplet ou corrompu).";
constexpr const char* kGamutImpossible = "Le contrôle de gamut de ce profil n'a pas pu être construit.";
// One table row covers all green and blue values for one red, so 256 rows make the 16,777,216
// colours. Being a multiple of 64, it also gives each row its own whole words.
constexpr int kCouleursParRangee = 65536;

// Rows of `longueur` samples: up to eight participants of at least 32,768
// samples each.
engine::ParallelOptions seOptionsRangees(int64_t longueur) {
    return {.maxThreads = 8, .minWorkPerThread = 32768, .workPerRow = longueur};
}

// The gamut alarm writes (65535, 0, 0): a Lab value no sRGB colour reaches.
void seCodesAlarme() {
    // Little CMS keeps these codes per context, here the default one shared by the whole process,
    // so they are written once and before the gamut transform runs.
    static std::once_flag once;
    std::call_once(once, [] {
        cmsUInt16Number codes[cmsMAXCHANNELS] = {0};
        codes[0] = 65535;
        cmsSetAlarmCodes(codes);
    });
}

// Returns null so that a caller can refuse in one statement; the half-built object is then
// released by its shared_ptr.
std::shared_ptr<const EpreuvageEcran> seRefus(std::string* erreur, const char* message) {
    if (erreur != nullptr) *erreur = message;
    return nullptr;
}

}  // namespace

EpreuvageEcran::~EpreuvageEcran() {
    // The pointer is still null when construction stopped before the transform was created.
    if (transformation_ != nullptr) cmsDeleteTransform(transformation_);
}

EpreuvageEcran::CapacitePapier EpreuvageEcran::capacitePapier(const std::vector<uint8_t>& profil) {
    const lcms::Profil p = lcms::ouvrir(profil);
    if (!p) return {false, "Profil illisible, la simulation du papier est impossible."};
    // The tests run from the most general to the most specific, and the first to fail supplies the
    // reason shown.
    if (cmsGetDeviceClass(p.get()) != cmsSigOutputClass)
        return {false,
                "Ce profil décrit un écran ou un espace de travail. Il ne porte ni papier ni encre à simuler."};
    if (!cmsIsTag(p.get(), cmsSigMediaWhitePointTag))
        return {false, "Ce profil ne porte pas le point blanc de son papier. La simulation du papier est impossible."};
    if (cmsIsTag(p.get(), cmsSigMediaBlackPointTag)) return {true, {}};
    cmsCIEXYZ noir{};
    // Without a black point tag the black is estimated from the profile. A result at or near zero
    // luminance counts as no ink black at all.
    if (cmsDetectBlackPoint(&noir, p.get(), INTENT_RELATIVE_COLORIMETRIC, 0) && noir.Y > 0.0001) return {true, {}};
    return {false, "Ce profil ne porte pas le point noir de son encre. La simulation du papier est impossible."};
}

std::vector<uint8_t> EpreuvageEcran::profilPredefini(Predefini choix) {
    QColorSpace::NamedColorSpace nom;
    switch (choix) {
        case Srgb: {
            const lcms::Profil p(cmsCreate_sRGBProfile());
            return p ? lcms::octets(p.get()) : std::vector<uint8_t>{};
        }
        case DisplayP3: nom = QColorSpace::DisplayP3; break;
        case AdobeRgb: nom = QColorSpace::AdobeRgb; break;
        case ProPhotoRgb: nom = QColorSpace::ProPhotoRgb; break;
        default: return {};
    }
    // Cases that reach this line have set nom; sRGB and unknown values have already returned.
    const QByteArray icc = QColorSpace(nom).iccProfile();
    return std::vector<uint8_t>(icc.begin(), icc.end());
}

std::string EpreuvageEcran::cle(const Options& options) {
    const char lettres[3] = {options.intention != 0 ? 'r' : 'p', options.alerteGamut ? 'g' : '-',
                             options.simulerPapier ? 's' : '-'};
    // The digest covers the profile bytes followed by the three letters, for example "pg-" for
    // perceptual with the gamut alert and no paper. SHA-1 yields 20 bytes, hence 40 hex digits.
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok = ctx != nullptr && EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr) == 1 &&
                    EVP_DigestUpdate(ctx, options.profil.data(), options.profil.size()) == 1 &&
                    EVP_DigestUpdate(ctx, lettres, 3) == 1 && EVP_DigestFinal_ex(ctx, md, &len) == 1;
    // Reached on success and failure alike; freeing a null context does nothing. A failed digest
    // gives an empty key.
    EVP_MD_CTX_free(ctx);
    if (!ok) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        out += kHex[md[i] >> 4];
        out += kHex[md[i] & 15];
    }
    return out;
}

std::shared_ptr<const EpreuvageEcran> EpreuvageEcran::construire(const Options& options, std::string* erreur) {
    std::shared_ptr<EpreuvageEcran> e(new EpreuvageEcran());
    e->options_ = options;
    // Paper simulation the profile cannot support is dropped without an error. The stored options
    // are corrected before the key is computed, so the key describes the proof actually built.
    e->papierSimule_ = options.simulerPapier && capacitePapier(options.profil).possible;
    e->options_.simulerPapier = e->papierSimule_;
    e->cle_ = cle(e->options_);

    const lcms::Profil srgb(cmsCreate_sRGBProfile());
    const lcms::Profil cible = lcms::ouvrir(options.profil);
    if (!srgb || !cible) return seRefus(erreur, kCibleIllisible);

    const cmsUInt32Number intention =
        options.intention != 0 ? INTENT_RELATIVE_COLORIMETRIC : INTENT_PERCEPTUAL;
    // Black point compensation goes with value 1 only; other non-zero intentions are relative
    // colorimetric without it.
    const bool bpc = options.intention == ColorTransform::RelativeCompensee;
    if (e->papierSimule_) {
        // The absolute colorimetric proofing intent keeps the paper's tint and the ink's real
        // black visible on screen. cmsFLAGS_NOCACHE leaves the one-pixel cache out of a transform
        // that appliquer runs on several threads.
        e->transformation_ = cmsCreateProofingTransform(
            srgb.get(), TYPE_RGB_8, srgb.get(), TYPE_RGB_8, cible.get(), intention, INTENT_ABSOLUTE_COLORIMETRIC,
            cmsFLAGS_SOFTPROOFING | cmsFLAGS_NOCACHE | (bpc ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0));
    } else {
        // The print with its paper white mapped to display white.
        cmsHPROFILE chaine[4] = {srgb.get(), cible.get(), cible.get(), srgb.get()};
        // Each entry governs the step that arrives at the profile of the same index. The first two
        // follow the chosen intention into the print; the last two come back relative
        // colorimetric, with the print's black compensated to the display's.
        cmsBool compensations[4] = {bpc, bpc, false, true};
        cmsUInt32Number intentions[4] = {intention, intention, INTENT_RELATIVE_COLORIMETRIC,
                                         INTENT_RELATIVE_COLORIMETRIC};
        // A negative argument reads the current adaptation state without changing it.
        const cmsFloat64Number adaptation = cmsSetAdaptationState(-1);
        cmsFloat64Number adaptations[4] = {adaptation, adaptation, adaptation, adaptation};
        e->transformation_ = cmsCreateExtendedTransform(cmsGetProfileContextID(srgb.get()), 4, chaine, compensations,
                                                        intentions, adaptations, nullptr, 0, TYPE_RGB_8, TYPE_RGB_8,
                                                        cmsFLAGS_NOCACHE);
    }
    if (e->transformation_ == nullptr) return seRefus(erreur, kEpreuveImpossible);

    if (options.alerteGamut) {
        seCodesAlarme();
        const lcms::Profil srgbNeuf(cmsCreate_sRGBProfile());
        const lcms::Profil lab(cmsCreateLab4Profile(nullptr));
        const lcms::Profil cibleCopie = lcms::ouvrir(options.profil);
        lcms::Transformation controle;
        if (srgbNeuf && lab && cibleCopie)
            controle.reset(cmsCreateProofingTransform(
                srgbNeuf.get(), TYPE_RGB_8, lab.get(), TYPE_Lab_16, cibleCopie.get(), intention,
                INTENT_RELATIVE_COLORIMETRIC,
                cmsFLAGS_GAMUTCHECK | cmsFLAGS_SOFTPROOFING | cmsFLAGS_NOCACHE |
                    (bpc ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0)));
        if (!controle) return seRefus(erreur, kGamutImpossible);
        // 262,144 words of 64 bits hold one bit per colour, 2 MiB in all, cleared so that only
        // alarms need writing.
        e->tableHorsGamut_.assign(262144, 0);
        uint64_t* table = e->tableHorsGamut_.data();
        void* t = controle.get();
        engine::parallelForRows(256, [&](int r0, int r1) {
            // The buffers live inside the band function, so participants share only the transform
            // and the table.
            std::vector<uint8_t> entree(size_t(kCouleursParRangee) * 3);
            std::vector<uint16_t> sortie(size_t(kCouleursParRangee) * 3);
            for (int r = r0; r < r1; ++r) {
                for (int i = 0; i < kCouleursParRangee; ++i) {
                    entree[size_t(i) * 3] = uint8_t(r);
                    // The index carries green in its high byte and blue in its low byte: i =
                    // 0x1234 gives green 0x12 and blue 0x34.
                    entree[size_t(i) * 3 + 1] = uint8_t(i >> 8);
                    entree[size_t(i) * 3 + 2] = uint8_t(i);
                }
                cmsDoTransform(t, entree.data(), sortie.data(), kCouleursParRangee);
                // Each red value owns 1,024 words, so no two participants touch the same word and
                // the plain |= needs no lock.
                uint64_t* mots = table + size_t(r) * (kCouleursParRangee / 64);
                for (int i = 0; i < kCouleursParRangee; ++i) {
                    const uint16_t* lab16 = sortie.data() + size_t(i) * 3;
                    if (lab16[0] == 65535 && lab16[1] == 0 && lab16[2] == 0) mots[i >> 6] |= uint64_t(1) << (i & 63);
                }
            }
        }, seOptionsRangees(kCouleursParRangee));
    }
    return e;
}

bool EpreuvageEcran::horsGamut(uint8_t r, uint8_t g, uint8_t b) const {
    // The table is empty when the alert was not requested, and no colour is then reported.
    if (tableHorsGamut_.empty()) return false;
    // Colour (1, 2, 3) is index 0x010203 = 66,051, found in word 1,032 at bit 3. The table's
    // construction and appliquer use this same layout.
    const uint32_t i = uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    return (tableHorsGamut_[i >> 6] >> (i & 63)) & 1;
}

ImageRgb EpreuvageEcran::appliquer(const ImageRgb& image, long long* horsGamut) const {
    // The count is cleared before the early return, so a null picture leaves 0 rather than an old
    // value.
    if (horsGamut != nullptr) *horsGamut = 0;
    if (image.isNull() || transformation_ == nullptr) return {};
    const size_t n = size_t(image.width) * size_t(image.height);
    const std::vector<uint8_t>* source = &image.rgb8;
    std::vector<uint8_t> copie8;
    if (image.bits == 16) {
        copie8.resize(n * 3);
        // Rounds 16 bits to the nearest of 8, as 257 maps 255 onto 65,535: 32,767 gives 127 and
        // 32,768 gives 128. The step of 4 skips the unused fourth channel.
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c) copie8[i * 3 + c] = uint8_t((uint32_t(image.rgbx16[i * 4 + c]) + 128) / 257);
        source = &copie8;
    }
    ImageRgb out;
    out.width = image.width;
    out.height = image.height;
    out.bits = 8;
    out.dotsPerMeterX = image.dotsPerMeterX;
    out.dotsPerMeterY = image.dotsPerMeterY;
    out.rgb8.resize(n * 3);
    const size_t ligne = size_t(image.width) * 3;
    const uint64_t* table = tableHorsGamut_.empty() ? nullptr : tableHorsGamut_.data();
    std::atomic<long long> total{0};
    engine::parallelForRows(image.height, [&](int y0, int y1) {
        // Photographs repeat colours: a per-thread cache of the colours
        // already proofed (result and gamut bit) sends only the others
        // through the transform. Entry: colour in bits 0-23, proofed colour
        // in 24-47, out of gamut in 48, valid in 63.
        constexpr int kBitsCache = 13;
        // Without this bit a cleared entry would look like a stored answer for black, whose colour
        // value is 0.
        constexpr uint64_t kValide = uint64_t(1) << 63;
        std::vector<uint64_t> cache(size_t(1) << kBitsCache, 0);
        std::vector<uint8_t> manquesEntree(ligne), manquesSortie(ligne);
        std::vector<int> manquesX(size_t(image.width));
        long long compte = 0;
        for (int y = y0; y < y1; ++y) {
            const uint8_t* in = source->data() + size_t(y) * ligne;
            uint8_t* o = out.rgb8.data() + size_t(y) * ligne;
            int manques = 0;
            for (int x = 0; x < image.width; ++x) {
                const uint8_t* p = in + size_t(x) * 3;
                const uint32_t c = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                // The multiplication wraps at 32 bits and its top 13 bits pick one of 8,192
                // entries. Different colours can share an entry, so the test below compares the
                // whole colour, and a later colour simply replaces the earlier one.
                const uint64_t e = cache[(c * 0x9E3779B1u) >> (32 - kBitsCache)];
                if ((e & (kValide | 0xFFFFFFu)) == (kValide | c)) {
                    uint8_t* q = o + size_t(x) * 3;
                    q[0] = uint8_t(e >> 40);
                    q[1] = uint8_t(e >> 32);
                    q[2] = uint8_t(e >> 24);
                    compte += static_cast<long long>((e >> 48) & 1);
                } else {
                    // Missed colours are packed together with their column. A colour new to the
                    // cache may be listed several times in one row, since entries are filled only
                    // after the transform; the list still never exceeds one row.
                    std::memcpy(&manquesEntree[size_t(manques) * 3], p, 3);
                    manquesX[size_t(manques++)] = x;
                }
            }
            if (manques == 0) continue;
            cmsDoTransform(transformation_, manquesEntree.data(), manquesSortie.data(), cmsUInt32Number(manques));
            for (int k = 0; k < manques; ++k) {
                const uint8_t* p = &manquesEntree[size_t(k) * 3];
                uint8_t* r = &manquesSortie[size_t(k) * 3];
                const uint32_t c = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                const bool hors = table != nullptr && ((table[c >> 6] >> (c & 63)) & 1);
                // The grey replaces the proofed colour before it is cached, so later hits return
                // the grey as well, and bit 48 lets them be counted. The total is therefore of
                // pixels, not of distinct colours.
                if (hors) r[0] = r[1] = r[2] = 128;
                compte += hors;
                std::memcpy(o + size_t(manquesX[size_t(k)]) * 3, r, 3);
                cache[(c * 0x9E3779B1u) >> (32 - kBitsCache)] = kValide | uint64_t(hors) << 48 | uint64_t(r[0]) << 40 |
                                                                uint64_t(r[1]) << 32 | uint64_t(r[2]) << 24 | c;
            }
        }
        // Each band adds its own count once at the end, which keeps the atomic out of the pixel
        // loops.
        total += compte;
    }, seOptionsRangees(image.width));
    if (horsGamut != nullptr) *horsGamut = total.load();
    return out;
}

}  // namespace vantorel
