#include "engine/ops/camera/dcp_profile.h"

#include <sys/stat.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstring>
#include <list>
#include <mutex>

#include "engine/compute/row_pool.h"
#include "engine/model/file_access.h"
#include "engine/ops/camera/dcp_pixel.h"
#include "engine/color/output_primaries.h"

namespace vantorel::engine::dcp {

namespace {

bool dcpFail(std::string* erreur, std::string message) {
    if (erreur != nullptr) *erreur = std::move(message);
    return false;
}

// Reads the TIFF structure in the file's byte order.
struct DcpLecteur {
    const uint8_t* data;
    std::size_t size;
    bool bigEndian;

    uint16_t u16(std::size_t at) const {
        const uint8_t* p = data + at;
        return bigEndian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
    }
    uint32_t u32(std::size_t at) const {
        const uint8_t* p = data + at;
        return bigEndian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                         : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    float f32(std::size_t at) const {
        const uint32_t bits = u32(at);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
};

std::size_t dcpTailleType(uint16_t type) {
    switch (type) {
        case 1: case 2: case 6: case 7: return 1;
        case 3: case 8: return 2;
        case 4: case 9: case 11: return 4;
        case 5: case 10: case 12: return 8;
        default: return 0;
    }
}

struct DcpEntree {
    uint16_t tag, type;
    uint32_t count;
    std::size_t valeur;  // offset of the value in the data
};

std::string dcpTexte(const DcpLecteur& r, const DcpEntree& e) {
    if (e.type != 1 && e.type != 2) return {};
    std::size_t n = e.count;
    while (n > 0 && r.data[e.valeur + n - 1] == 0) --n;
    return std::string(reinterpret_cast<const char*>(r.data + e.valeur), n);
}

// Nine signed rationals, row by row; present only with nine non-zero
// denominators (reading stops at the first zero one).
void dcpMatrice(const DcpLecteur& r, const DcpEntree& e, Mat3d& m, bool& present) {
    m = {};
    present = false;
    if ((e.type != 5 && e.type != 10) || e.count != 9) return;
    for (int i = 0; i < 9; ++i) {
        const int32_t num = static_cast<int32_t>(r.u32(e.valeur + 8 * std::size_t(i)));
        const int32_t den = static_cast<int32_t>(r.u32(e.valeur + 8 * std::size_t(i) + 4));
        if (den == 0) return;
        m[std::size_t(i)] = double(num) / double(den);
    }
    present = true;
}

std::vector<float> dcpFlottants(const DcpLecteur& r, const DcpEntree& e) {
    std::vector<float> v;
    if (e.type != 11) return v;
    v.resize(e.count);  // bounded by the data: the entry lies inside it
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = r.f32(e.valeur + 4 * i);
    return v;
}

bool dcpDims(const DcpLecteur& r, const DcpEntree& e, uint32_t dims[3]) {
    if (e.type != 4 || e.count != 3) return false;
    for (int i = 0; i < 3; ++i) dims[i] = r.u32(e.valeur + 4 * std::size_t(i));
    return true;
}

bool dcpUnEntier(const DcpLecteur& r, const DcpEntree& e, bool shortOk, bool longOk, uint32_t& out) {
    if (e.count != 1) return false;
    if (e.type == 3 && shortOk) {
        out = r.u16(e.valeur);
        return true;
    }
    if (e.type == 4 && longOk) {
        out = r.u32(e.valeur);
        return true;
    }
    return false;
}

void dcpFixerTable(TableHsv& t, const uint32_t dims[3], bool srgb) {
    t.teintes = dims[0];
    t.saturations = dims[1];
    t.valeurs = dims[2];
    t.encodageSrgb = srgb;
    if (!t.valide()) t = TableHsv{};
}

}  // namespace

bool TableHsv::valide() const {
    if (teintes == 0 || saturations < 2) return false;
    uint64_t n = 0;
    // Dimensions come from outside files: count in 64 bits and refuse a wrap.
    if (__builtin_mul_overflow(uint64_t(teintes), uint64_t(saturations), &n) ||
        __builtin_mul_overflow(n, uint64_t(std::max<uint32_t>(valeurs, 1)), &n) ||
        __builtin_mul_overflow(n, uint64_t(3), &n))
        return false;
    return n == donnees.size();
}

bool parse(const uint8_t* data, std::size_t size, DcpProfile* profil, std::string* erreur) {
    if (profil == nullptr) return false;
    *profil = DcpProfile{};
    if (data == nullptr || size < 8) return dcpFail(erreur, "fichier DCP trop court");
    DcpLecteur r{data, size, false};
    if (data[0] == 'I' && data[1] == 'I')
        r.bigEndian = false;
    else if (data[0] == 'M' && data[1] == 'M')
        r.bigEndian = true;
    else
        return dcpFail(erreur, "conteneur TIFF illisible (boutisme inconnu)");
    const uint16_t magic = r.u16(2);
    if (magic != 42 && magic != 0x4352) return dcpFail(erreur, "numero magique inattendu (ni DCP ni TIFF)");
    const uint64_t ifd = r.u32(4);
    if (ifd + 2 > size) return dcpFail(erreur, "offset d'IFD hors du fichier");
    const uint64_t nombre = r.u16(std::size_t(ifd));
    if (ifd + 2 + 12 * nombre > size) return dcpFail(erreur, "table de tags tronquee");

    uint32_t dimsCartes[3] = {0, 0, 0}, dimsLook[3] = {0, 0, 0};
    uint32_t encCartes = 0, encLook = 0;
    // The first entry of a tag wins and later ones are ignored: a directory
    // of 65,535 entries that all name one large table reads it once.
    std::bitset<65536> vus;
    for (uint64_t i = 0; i < nombre; ++i) {
        const std::size_t at = std::size_t(ifd + 2 + 12 * i);
        DcpEntree e{r.u16(at), r.u16(at + 2), r.u32(at + 4), at + 8};
        if (vus.test(e.tag)) continue;
        vus.set(e.tag);
        const uint64_t octets = uint64_t(dcpTailleType(e.type)) * e.count;  // 64 bits: no wrap
        if (octets > 4) e.valeur = r.u32(at + 8);
        if (uint64_t(e.valeur) + octets > size) continue;
        uint32_t v = 0;
        switch (e.tag) {
            case 0xC614: profil->uniqueCameraModel = dcpTexte(r, e); break;
            case 0xC621: dcpMatrice(r, e, profil->colorMatrix1, profil->hasColorMatrix1); break;
            case 0xC622: dcpMatrice(r, e, profil->colorMatrix2, profil->hasColorMatrix2); break;
            case 0xC65A:
                if (dcpUnEntier(r, e, true, false, v)) profil->calibrationIlluminant1 = v;
                break;
            case 0xC65B:
                if (dcpUnEntier(r, e, true, false, v)) profil->calibrationIlluminant2 = v;
                break;
            case 0xC6F8: profil->profileName = dcpTexte(r, e); break;
            case 0xC6F9: dcpDims(r, e, dimsCartes); break;
            case 0xC6FA: profil->hueSatMap1.donnees = dcpFlottants(r, e); break;
            case 0xC6FB: profil->hueSatMap2.donnees = dcpFlottants(r, e); break;
            case 0xC6FC: profil->toneCurve = dcpFlottants(r, e); break;
            case 0xC714: dcpMatrice(r, e, profil->forwardMatrix1, profil->hasForwardMatrix1); break;
            case 0xC715: dcpMatrice(r, e, profil->forwardMatrix2, profil->hasForwardMatrix2); break;
            case 0xC725: dcpDims(r, e, dimsLook); break;
            case 0xC726: profil->lookTable.donnees = dcpFlottants(r, e); break;
            case 0xC7A3:
                if (dcpUnEntier(r, e, false, true, v)) encCartes = v;
                break;
            case 0xC7A4:
                if (dcpUnEntier(r, e, false, true, v)) encLook = v;
                break;
            case 0xC7A5:
                if ((e.type == 5 || e.type == 10) && e.count == 1) {
                    const uint32_t num = r.u32(e.valeur), den = r.u32(e.valeur + 4);
                    if (e.type == 10 && den != 0)
                        profil->baselineExposureOffset = double(int32_t(num)) / double(int32_t(den));
                    else if (den != 0)
                        profil->baselineExposureOffset = double(num) / double(den);
                }
                break;
            case 0xC7A6:
                if (dcpUnEntier(r, e, true, true, v)) profil->defaultBlackRender = v;
                break;
            default: break;
        }
    }
    dcpFixerTable(profil->hueSatMap1, dimsCartes, encCartes == 1);
    dcpFixerTable(profil->hueSatMap2, dimsCartes, encCartes == 1);
    dcpFixerTable(profil->lookTable, dimsLook, encLook == 1);
    if (!profil->hasColorMatrix1 && !profil->hasColorMatrix2)
        return dcpFail(erreur, "profil DCP sans ColorMatrix (tags 0xC621/0xC622 absents)");
    return true;
}

bool load(const std::string& chemin, DcpProfile* profil, std::string* erreur) {
    // The path comes from settings: a FIFO or a device must neither block nor
    // be read without end, so only regular files of bounded size are read.
    std::string octets;
    switch (lireFichierRegulier(chemin, kTailleMaxFichierDcp, octets)) {
        case LectureFichier::ok: break;
        case LectureFichier::tropGrand: return dcpFail(erreur, "fichier DCP trop volumineux : " + chemin);
        case LectureFichier::illisible: return dcpFail(erreur, "fichier DCP introuvable ou illisible : " + chemin);
    }
    return parse(reinterpret_cast<const uint8_t*>(octets.data()), octets.size(), profil, erreur);
}

namespace {

struct DcpEntreeCache {
    std::string chemin;
    int64_t temps;
    int64_t taille;
    std::shared_ptr<const DcpProfile> profil;
};

struct DcpCache {
    std::mutex mutex;
    std::list<DcpEntreeCache> entrees;  // most recently used first
};

DcpCache& dcpCache() {
    static DcpCache cache;
    return cache;
}

constexpr std::size_t kDcpCacheMax = 8;

}  // namespace

std::shared_ptr<const DcpProfile> acquire(const std::string& chemin) {
    if (chemin.empty()) return nullptr;
    struct stat st {};
    const bool identite = ::stat(chemin.c_str(), &st) == 0;
    const int64_t temps = identite ? int64_t(st.st_mtime) : 0;
    const int64_t taille = identite ? int64_t(st.st_size) : 0;
    DcpCache& cache = dcpCache();
    {
        std::lock_guard lock(cache.mutex);
        for (auto it = cache.entrees.begin(); it != cache.entrees.end(); ++it) {
            if (it->chemin != chemin) continue;
            if (it->temps == temps && it->taille == taille) {
                cache.entrees.splice(cache.entrees.begin(), cache.entrees, it);
                return cache.entrees.front().profil;
            }
            cache.entrees.erase(it);
            break;
        }
    }
    std::shared_ptr<const DcpProfile> resultat;
    if (identite) {
        auto p = std::make_shared<DcpProfile>();
        if (load(chemin, p.get(), nullptr)) resultat = std::move(p);
    }
    std::lock_guard lock(cache.mutex);
    cache.entrees.push_front({chemin, temps, taille, resultat});
    while (cache.entrees.size() > kDcpCacheMax) cache.entrees.pop_back();
    return resultat;
}

void clearCache() {
    DcpCache& cache = dcpCache();
    std::lock_guard lock(cache.mutex);
    cache.entrees.clear();
}

double cctFromXy(double x, double y) {
    const double n = (x - 0.332) / (0.1858 - y);
    return 449.0 * n * n * n + 3525.0 * n * n + 6823.3 * n + 5520.33;
}

namespace {

// Calibration temperature of an EXIF light-source code; 0 when it has none.
double dcpTemperatureIlluminant(uint32_t code) {
    static constexpr double k[25] = {0,    5500, 4200, 2850, 5500, 0,    0,    0,    0,    5500, 6000, 7500, 6430,
                                     4870, 3900, 3200, 0,    2850, 4870, 6770, 5500, 6500, 7500, 5000, 3200};
    return code < 25 ? k[code] : 0.0;
}

}  // namespace

double interpolationWeight(const DcpProfile& p, const double neutre[3]) {
    if (!p.hasColorMatrix1 || !p.hasColorMatrix2 || p.calibrationIlluminant1 == 0 || p.calibrationIlluminant2 == 0)
        return p.hasColorMatrix1 ? 0.0 : 1.0;
    const double t1 = dcpTemperatureIlluminant(p.calibrationIlluminant1);
    const double t2 = dcpTemperatureIlluminant(p.calibrationIlluminant2);
    if (!(t1 > 0) || !(t2 > 0) || t1 == t2) return 1.0;
    double w = 0.5;
    for (int i = 0; i < 4; ++i) {
        const Mat3d m = dcpmath::melange(p.colorMatrix1, p.colorMatrix2, w);
        const double det = dcpmath::determinant(m);
        if (!(std::abs(det) >= 1e-12)) break;
        const Mat3d inv = dcpmath::inverse(m, det);
        double xyz[3];
        dcpmath::appliquer(inv, neutre, xyz);
        const double somme = xyz[0] + xyz[1] + xyz[2];
        if (!(somme > 0)) break;
        const double t = std::clamp(cctFromXy(xyz[0] / somme, xyz[1] / somme), std::min(t1, t2), std::max(t1, t2));
        w = std::clamp((1.0 / t - 1.0 / t1) / (1.0 / t2 - 1.0 / t1), 0.0, 1.0);
    }
    return w;
}

void appliquerTableHsv(const TableHsv& table, float intensite, float* rgb) {
    if (!(intensite > 0) || !table.valide()) return;
    if (!std::isfinite(rgb[0]) || !std::isfinite(rgb[1]) || !std::isfinite(rgb[2])) return;
    const pixel::TablePrete t = pixel::preparer(table);
    pixel::appliquer(t, intensite, rgb);
}

}  // namespace vantorel::engine::dcp

namespace vantorel::engine::ops {

namespace {

using dcp::Mat3d;
namespace dcpm = dcp::dcpmath;

constexpr Mat3d kDcpBradfordCone{0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};
constexpr double kDcpD50[3] = {0.96422, 1.0, 0.82521};
constexpr double kDcpD65[3] = {0.3127 / 0.3290, 1.0, 0.3583 / 0.3290};
constexpr Mat3d kDcpXyzD50VersProPhoto{1.3459433, -0.2556075, -0.0511118, -0.5445989, 1.5081673,
                                       0.0205351, 0,          0,          1.2118128};
constexpr Mat3d kDcpProPhotoVersXyzD50{0.7976749, 0.1351917, 0.0313534, 0.2880402, 0.7118741,
                                       0.0000857, 0,         0,         0.82521};
constexpr Mat3d kDcpRec2020VersXyz{0.6369580483012911, 0.14461690358620835, 0.16888097516417208,
                                   0.262700212011267,  0.6779980715188709,  0.05930171646986195,
                                   0,                  0.028072693049087435, 1.0609850577107909};

const Mat3d& dcpXyzVersRec2020() {
    static const Mat3d inv = dcpm::inverse(kDcpRec2020VersXyz, dcpm::determinant(kDcpRec2020VersXyz));
    return inv;
}

Mat3d dcpBradford(const double a[3], const double b[3]) {
    double ca[3], cb[3];
    dcpm::appliquer(kDcpBradfordCone, a, ca);
    dcpm::appliquer(kDcpBradfordCone, b, cb);
    const Mat3d d{cb[0] / ca[0], 0, 0, 0, cb[1] / ca[1], 0, 0, 0, cb[2] / ca[2]};
    const Mat3d inv = dcpm::inverse(kDcpBradfordCone, dcpm::determinant(kDcpBradfordCone));
    return dcpm::mul(inv, dcpm::mul(d, kDcpBradfordCone));
}

// The set-up of the pixel loop; false when a check fails.
struct DcpPrepa {
    std::array<float, 9> pre{}, post{}, direct{};
    const dcp::TableHsv* carte1 = nullptr;
    const dcp::TableHsv* carte2 = nullptr;
    const dcp::TableHsv* look = nullptr;
    float poids = 0;
};

bool dcpPreparer(const CameraProfile& camera, const dcp::DcpProfile& p, bool appliquerLook, DcpPrepa& out) {
    if (camera.dcp.empty() || (!p.hasColorMatrix1 && !p.hasColorMatrix2)) return false;
    double somme = 0;
    for (double c : camera.camToSrgb) somme += std::abs(c);
    if (!(somme >= 1e-9)) return false;
    Mat3d srgbVers2020{};
    for (int i = 0; i < 9; ++i) srgbVers2020[std::size_t(i)] = kMatSrgbToRec2020[std::size_t(i)];
    const Mat3d c = dcpm::mul(srgbVers2020, camera.camToSrgb);
    const double detC = dcpm::determinant(c);
    if (!(std::abs(detC) >= 1e-12)) return false;
    const Mat3d cInv = dcpm::inverse(c, detC);
    double neutre[3];
    for (int i = 0; i < 3; ++i) neutre[i] = camera.wbMul[std::size_t(i)] > 1e-9 ? 1.0 / camera.wbMul[std::size_t(i)] : 1.0;
    const double w = dcp::interpolationWeight(p, neutre);
    Mat3d camVersXyz{};
    if (p.hasForwardMatrix1 || p.hasForwardMatrix2) {
        camVersXyz = p.hasForwardMatrix1 && p.hasForwardMatrix2 ? dcpm::melange(p.forwardMatrix1, p.forwardMatrix2, w)
                     : p.hasForwardMatrix1                     ? p.forwardMatrix1
                                                               : p.forwardMatrix2;
    } else {
        const Mat3d cm = p.hasColorMatrix1 && p.hasColorMatrix2 ? dcpm::melange(p.colorMatrix1, p.colorMatrix2, w)
                         : p.hasColorMatrix1                     ? p.colorMatrix1
                                                                 : p.colorMatrix2;
        const double detCm = dcpm::determinant(cm);
        if (!(std::abs(detCm) >= 1e-12)) return false;
        const Mat3d cmInv = dcpm::inverse(cm, detCm);
        double xyz[3];
        dcpm::appliquer(cmInv, neutre, xyz);
        if (!(xyz[1] > 0)) return false;
        const double blanc[3] = {xyz[0] / xyz[1], 1.0, xyz[2] / xyz[1]};
        const Mat3d diag{neutre[0], 0, 0, 0, neutre[1], 0, 0, 0, neutre[2]};
        camVersXyz = dcpm::mul(dcpBradford(blanc, kDcpD50), dcpm::mul(cmInv, diag));
    }
    const Mat3d pre = dcpm::mul(kDcpXyzD50VersProPhoto, dcpm::mul(camVersXyz, cInv));
    const Mat3d post = dcpm::mul(dcpXyzVersRec2020(), dcpm::mul(dcpBradford(kDcpD50, kDcpD65), kDcpProPhotoVersXyzD50));
    const Mat3d direct = dcpm::mul(post, pre);
    for (std::size_t i = 0; i < 9; ++i) {
        out.pre[i] = float(pre[i]);
        out.post[i] = float(post[i]);
        out.direct[i] = float(direct[i]);
    }
    if (p.hueSatMap1.valide()) out.carte1 = &p.hueSatMap1;
    if (p.hueSatMap2.valide()) out.carte2 = &p.hueSatMap2;
    if (appliquerLook && p.lookTable.valide()) out.look = &p.lookTable;
    out.poids = float(w);
    return true;
}

inline void dcpMatrice3(const std::array<float, 9>& m, const float* in, float* out) {
    out[0] = std::max(m[0] * in[0] + m[1] * in[1] + m[2] * in[2], 0.0f);
    out[1] = std::max(m[3] * in[0] + m[4] * in[1] + m[5] * in[2], 0.0f);
    out[2] = std::max(m[6] * in[0] + m[7] * in[1] + m[8] * in[2], 0.0f);
}

}  // namespace

void applyCameraProfileDcp(ImageF32& image, const CameraProfile& camera, const dcp::DcpProfile& profil,
                           bool appliquerLook) {
    if (image.width <= 0 || image.height <= 0) return;
    DcpPrepa s;
    if (!dcpPreparer(camera, profil, appliquerLook, s)) return;
    // Map 2 alone when map 1 is not valid; map 2 blends in only with a weight.
    // Both maps share their divisions and the lookup is linear in the
    // entries, so the two are blended once here rather than at every pixel.
    dcp::pixel::TablePrete primaire{}, look{};
    dcp::TableHsv melange;
    bool cartes = false;
    if (s.carte1 != nullptr && s.carte2 != nullptr && s.poids > 0) {
        melange = *s.carte1;
        const float w = s.poids;
        for (std::size_t i = 0; i < melange.donnees.size(); ++i)
            melange.donnees[i] = s.carte1->donnees[i] * (1.0f - w) + s.carte2->donnees[i] * w;
        primaire = dcp::pixel::preparer(melange);
        cartes = true;
    } else if (s.carte1 != nullptr || s.carte2 != nullptr) {
        primaire = dcp::pixel::preparer(s.carte1 != nullptr ? *s.carte1 : *s.carte2);
        cartes = true;
    }
    if (s.look != nullptr) look = dcp::pixel::preparer(*s.look);
    const bool tables = cartes || s.look != nullptr;
    const std::size_t w = std::size_t(image.width);
    auto lignes = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float* px = image.row(y);
            for (std::size_t x = 0; x < w; ++x, px += 3) {
                if (!std::isfinite(px[0]) || !std::isfinite(px[1]) || !std::isfinite(px[2])) continue;
                if (!tables) {
                    const float in[3] = {px[0], px[1], px[2]};
                    dcpMatrice3(s.direct, in, px);
                    continue;
                }
                float v[3];
                dcpMatrice3(s.pre, px, v);
                if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) continue;
                if (cartes) dcp::pixel::appliquer(primaire, 1.0f, v);
                if (s.look != nullptr) dcp::pixel::appliquer(look, 1.0f, v);
                dcpMatrice3(s.post, v, px);
            }
        }
    };
    if (image.height == 1)
        lignes(0, 1);
    else
        parallelForRowsImpl(image.height, lignes);
}

}  // namespace vantorel::engine::ops
