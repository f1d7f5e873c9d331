/*
 * Turns a TIFF-structured camera profile into a DcpProfile and keeps recent results in a
 * process-wide cache. acquire looks the path up and on a miss calls load, which reads the file and
 * hands its bytes to parse. parse checks the header and the directory's extent, then gives each
 * known tag to a small reader that checks type and count. Tables get their dimensions only after
 * the loop, because data and dimensions come under separate tags. A value of the wrong type leaves
 * its field empty or at its default, while a broken header or the lack of both colour matrices
 * fails the parse.
 */
#include "engine/decode/dcp_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <bitset>
#include <cstring>
#include <list>
#include <mutex>

#include "engine/model/file_access.h"

namespace vantorel::engine::dcp {

namespace {

// Returns false so that a caller can report and leave in one statement; with a null erreur the
// message is dropped.
bool dcpFail(std::string* erreur, std::string message) {
    if (erreur != nullptr) *erreur = std::move(message);
    return false;
}

// Reads the TIFF structure in the file's byte order.
struct DcpLecteur {
    // Borrowed bytes, which must outlive the reader. The accessors check no bounds: the caller
    // proves that the offset and the width read lie inside size.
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

// Bytes per element of a TIFF field type. An unknown type gives 0, so its entry passes the extent
// check with no bytes, and the readers then turn it away by its type.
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

// Drops the zero bytes at the end: a count of 5 holding "abc" and two zeros gives three
// characters, and a value of zeros only gives an empty string.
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
        // The elements read so far stay in m, so callers must go by present and not by the matrix.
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
    // On a mismatch dims keeps its zeros from parse, which makes the table invalid in
    // dcpFixerTable.
    if (e.type != 4 || e.count != 3) return false;
    for (int i = 0; i < 3; ++i) dims[i] = r.u32(e.valeur + 4 * std::size_t(i));
    return true;
}

// Reads a single SHORT or LONG, as the tag permits. out is untouched on failure, so the caller's
// default stands.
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

// Joins the dimensions to floats already stored in t.donnees. If the two disagree, the whole table
// is emptied, so later code sees either a consistent table or none.
void dcpFixerTable(TableHsv& t, const uint32_t dims[3], bool srgb) {
    t.teintes = dims[0];
    t.saturations = dims[1];
    t.valeurs = dims[2];
    t.encodageSrgb = srgb;
    if (!t.valide()) t = TableHsv{};
}

}  // namespace

// True when donnees holds exactly three floats per grid node. A valeurs of 0 counts as one plane:
// 90 hues, 30 saturations and 0 values need 90 * 30 * 1 * 3 = 8100 floats.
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
    // Held in 64 bits so that the sums below cannot wrap, even for an offset near 2^32.
    const uint64_t ifd = r.u32(4);
    if (ifd + 2 > size) return dcpFail(erreur, "offset d'IFD hors du fichier");
    const uint64_t nombre = r.u16(std::size_t(ifd));
    // A directory is a 2-byte count and 12 bytes per entry: three entries at offset 8 need 8 + 2 +
    // 36 = 46 bytes.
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
        // Marked before the extent check, so a first entry that is skipped below still shuts out
        // later ones of the same tag.
        vus.set(e.tag);
        const uint64_t octets = uint64_t(dcpTailleType(e.type)) * e.count;  // 64 bits: no wrap
        // A value of up to four bytes sits in the entry itself; a longer one is replaced there by
        // its offset. One SHORT takes 2 bytes and is read in place, nine rationals take 72 and are
        // read elsewhere.
        if (octets > 4) e.valeur = r.u32(at + 8);
        // An entry that reaches past the data is passed over without failing the profile. The
        // readers rely on this check, since they test no bounds themselves.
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
                    // Type 10 is the signed rational: its bits must be reinterpreted as int32_t,
                    // or an offset of -1/2 would come out as a large positive number.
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
    // Both hue and saturation maps share one set of dimensions and one encoding; the look table
    // has its own.
    dcpFixerTable(profil->hueSatMap1, dimsCartes, encCartes == 1);
    dcpFixerTable(profil->hueSatMap2, dimsCartes, encCartes == 1);
    dcpFixerTable(profil->lookTable, dimsLook, encLook == 1);
    // One of the two matrices is enough. On this failure profil keeps what was read, so callers
    // must go by the result.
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

// Returns the parsed profile for a path, or null when it cannot be loaded. Failures are cached as
// null entries too, so a bad file is not parsed again until its time or size changes or its entry
// leaves the cache.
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
                // splice relinks the node at the front without copying it, which keeps the list in
                // order of use.
                cache.entrees.splice(cache.entrees.begin(), cache.entrees, it);
                return cache.entrees.front().profil;
            }
            // The file has changed since this entry was made; the old profile lives on for callers
            // that still hold it.
            cache.entrees.erase(it);
            break;
        }
    }
    std::shared_ptr<const DcpProfile> resultat;
    // The mutex is not held during the load, so a slow file does not block lookups of other paths.
    if (identite) {
        auto p = std::make_shared<DcpProfile>();
        if (load(chemin, p.get(), nullptr)) resultat = std::move(p);
    }
    std::lock_guard lock(cache.mutex);
    cache.entrees.push_front({chemin, temps, taille, resultat});
    while (cache.entrees.size() > kDcpCacheMax) cache.entrees.pop_back();
    return resultat;
}

// Profiles already handed out stay valid, because callers share their ownership.
void clearCache() {
    DcpCache& cache = dcpCache();
    std::lock_guard lock(cache.mutex);
    cache.entrees.clear();
}

}  // namespace vantorel::engine::dcp
