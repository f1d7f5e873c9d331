#include "engine/proxy/proxy_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <libdeflate.h>

#include "engine/compute/large_buffer.h"
#include "engine/compute/row_pool.h"
#include "engine/model/file_access.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

namespace vantorel::proxy {

namespace {

using nlohmann::json;

constexpr const char* kNonRvb = "tampon vide ou non RVB";
constexpr const char* kTropGrande = "image trop grande pour un aperçu (16384 pixels au plus par côté)";
constexpr const char* kDisquePlein = "écriture de l'aperçu impossible (disque plein ?)";
constexpr const char* kNonReconnu = "fichier d'aperçu non reconnu";
constexpr const char* kVersion = "version d'aperçu non prise en charge";
constexpr const char* kIncoherent = "en-tête d'aperçu incohérent";
constexpr const char* kTronque = "aperçu tronqué";
constexpr const char* kIllisible = "en-tête d'aperçu illisible";
constexpr const char* kCorrompu = "aperçu corrompu (décompression)";

constexpr int kMaxBandes = 8;
constexpr int32_t kLongueurEnteteMax = 65536;
// Deflate turns at most 1,032 bytes out of one byte of compressed data (a
// 258-byte match coded in two bits): a band declaring more is refused unread.
constexpr uint64_t kRapportDeflateMax = 1032;

bool pxEchec(std::string* erreur, const std::string& message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

std::nullopt_t pxRien(std::string* erreur, const std::string& message) {
    if (erreur != nullptr) *erreur = message;
    return std::nullopt;
}

void pxPoserI32(std::vector<uint8_t>& out, int32_t v) {
    const uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(u >> (8 * i)));
}

uint32_t pxLireU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

const char* pxNomEtat(ImageBuffer::ColorState e) {
    switch (e) {
        case ImageBuffer::DisplaySRGB: return "DisplaySRGB";
        case ImageBuffer::LinearRec2020: return "LinearRec2020";
        default: return "LinearSRGB";
    }
}

// Median edge prediction from the left sample a, the one above b and the
// one above-left c (samples of one channel are 3 apart).
inline uint16_t pxMedian(uint16_t a, uint16_t b, uint16_t c) {
    const uint16_t mx = std::max(a, b), mn = std::min(a, b);
    if (c >= mx) return mn;
    if (c <= mn) return mx;
    return uint16_t(a + b - c);
}

inline uint16_t pxPlier(uint16_t v, uint16_t p) {
    const uint16_t u = uint16_t(v - p);
    return uint16_t((u << 1) ^ ((u & 0x8000u) ? 0xFFFFu : 0u));
}

inline uint16_t pxDeplier(uint16_t z, uint16_t p) { return uint16_t(p + ((z >> 1) ^ (0u - (z & 1u)))); }

// Codes rows [y0, y1) into the compressed band (4-byte big-endian length,
// then a zlib stream at level 6).
std::vector<uint8_t> pxCoderBande(const ImageBuffer& image, int y0, int y1) {
    const size_t S = size_t(image.width) * 3;
    const size_t rs = size_t(y1 - y0) * S;
    const size_t brut = 2 * rs;
    if (brut == 0) return std::vector<uint8_t>(4, 0);
    std::vector<uint8_t> plans(brut);
    uint8_t* haut = plans.data();
    uint8_t* bas = plans.data() + rs;
    for (int y = y0; y < y1; ++y) {
        const uint16_t* cur = image.pixels.data() + size_t(y) * S;
        uint8_t* h = haut + size_t(y - y0) * S;
        uint8_t* l = bas + size_t(y - y0) * S;
        auto poser = [&](size_t x, uint16_t z) {
            h[x] = uint8_t(z >> 8);
            l[x] = uint8_t(z);
        };
        if (y == y0) {
            for (size_t x = 0; x < 3; ++x) poser(x, pxPlier(cur[x], 0));
            for (size_t x = 3; x < S; ++x) poser(x, pxPlier(cur[x], cur[x - 3]));
        } else {
            const uint16_t* up = cur - S;
            for (size_t x = 0; x < 3; ++x) poser(x, pxPlier(cur[x], up[x]));
            for (size_t x = 3; x < S; ++x) poser(x, pxPlier(cur[x], pxMedian(cur[x - 3], up[x], up[x - 3])));
        }
    }
    // libdeflate's level 6: the same zlib stream format, at twice zlib's speed.
    libdeflate_compressor* z = libdeflate_alloc_compressor(6);
    if (z == nullptr) return {};
    std::vector<uint8_t> out(4 + libdeflate_zlib_compress_bound(z, brut));
    out[0] = uint8_t(brut >> 24);
    out[1] = uint8_t(brut >> 16);
    out[2] = uint8_t(brut >> 8);
    out[3] = uint8_t(brut);
    const size_t taille = libdeflate_zlib_compress(z, plans.data(), brut, out.data() + 4, out.size() - 4);
    libdeflate_free_compressor(z);
    if (taille == 0) return {};
    out.resize(4 + taille);
    return out;
}

// Decodes one band into rows [y0, y0 + rows) of pixels; false when the
// stream does not inflate to exactly the planes of those rows. The band's own
// rows are its only large buffer: the two planes inflate into them in one
// call, their rows are then interleaved in place (the high and the low bytes
// of row r side by side where row r lies) by following the cycles of that
// permutation with one row beside, and each row is rebuilt beside and copied
// over its own two plane rows.
bool pxDecoderBande(libdeflate_decompressor* inflateur, const uint8_t* comp, size_t c, int32_t largeur, int y0,
                    int rows, uint16_t* pixels) {
    const size_t S = size_t(largeur) * 3;
    const size_t rs = size_t(rows) * S;
    uint8_t* const bande = reinterpret_cast<uint8_t*>(pixels + size_t(y0) * S);
    // Without an output count the stream must fill the planes exactly, its
    // checksum verified.
    if (libdeflate_zlib_decompress(inflateur, comp + 4, c - 4, bande, 2 * rs, nullptr) != LIBDEFLATE_SUCCESS)
        return false;
    // Plane row k (high rows 0..rows-1, then low rows) goes to slot 2k for a
    // high row, 2(k - rows) + 1 for a low one; slot j takes the plane row
    // j / 2 when j is even, rows + j / 2 when odd.
    const size_t lignesPlans = 2 * size_t(rows);
    std::vector<uint8_t> place(lignesPlans, 0);
    std::vector<uint8_t> tenue(S);
    auto source = [&](size_t j) { return (j & 1) ? size_t(rows) + j / 2 : j / 2; };
    auto ligneDe = [&](size_t j) { return bande + j * S; };
    for (size_t debut = 0; debut < lignesPlans; ++debut) {
        if (place[debut] || source(debut) == debut) continue;
        std::memcpy(tenue.data(), ligneDe(debut), S);
        size_t j = debut;
        for (size_t s = source(j); s != debut; j = s, s = source(j)) {
            std::memcpy(ligneDe(j), ligneDe(s), S);
            place[j] = 1;
        }
        std::memcpy(ligneDe(j), tenue.data(), S);
        place[j] = 1;
    }
    std::vector<uint16_t> ligne(S);
    for (int r = 0; r < rows; ++r) {
        const uint8_t* h = bande + 2 * size_t(r) * S;
        const uint8_t* l = h + S;
        auto zz = [&](size_t x) { return uint16_t(h[x] << 8 | l[x]); };
        uint16_t* cur = ligne.data();
        // The three channels' left samples are carried in registers, not
        // read back from the row just stored.
        if (r == 0) {
            uint16_t a0 = pxDeplier(zz(0), 0), a1 = pxDeplier(zz(1), 0), a2 = pxDeplier(zz(2), 0);
            cur[0] = a0, cur[1] = a1, cur[2] = a2;
            for (size_t x = 3; x < S; x += 3) {
                a0 = pxDeplier(zz(x), a0);
                a1 = pxDeplier(zz(x + 1), a1);
                a2 = pxDeplier(zz(x + 2), a2);
                cur[x] = a0, cur[x + 1] = a1, cur[x + 2] = a2;
            }
        } else {
            const uint16_t* up = pixels + size_t(y0 + r - 1) * S;
            uint16_t a0 = pxDeplier(zz(0), up[0]), a1 = pxDeplier(zz(1), up[1]), a2 = pxDeplier(zz(2), up[2]);
            cur[0] = a0, cur[1] = a1, cur[2] = a2;
            for (size_t x = 3; x < S; x += 3) {
                a0 = pxDeplier(zz(x), pxMedian(a0, up[x], up[x - 3]));
                a1 = pxDeplier(zz(x + 1), pxMedian(a1, up[x + 1], up[x - 2]));
                a2 = pxDeplier(zz(x + 2), pxMedian(a2, up[x + 2], up[x - 1]));
                cur[x] = a0, cur[x + 1] = a1, cur[x + 2] = a2;
            }
        }
        std::memcpy(pixels + size_t(y0 + r) * S, cur, S * sizeof(uint16_t));
    }
    return true;
}

// QJsonValue::toInt: an integral number within int32, else the default.
int32_t pxEntier(const json& o, const char* cle, int32_t defaut) {
    const auto it = o.find(cle);
    if (it == o.end()) return defaut;
    double v = 0;
    if (it->is_number_unsigned()) {
        const uint64_t u = it->get<uint64_t>();
        return u <= uint64_t(std::numeric_limits<int32_t>::max()) ? int32_t(u) : defaut;
    }
    if (it->is_number_integer()) {
        const int64_t i = it->get<int64_t>();
        return i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max() ? int32_t(i)
                                                                                                     : defaut;
    }
    if (!it->is_number_float()) return defaut;
    v = it->get<double>();
    if (!std::isfinite(v) || v != std::trunc(v) || v < double(std::numeric_limits<int32_t>::min()) ||
        v > double(std::numeric_limits<int32_t>::max()))
        return defaut;
    return int32_t(v);
}

std::string pxTexte(const json& o, const char* cle) {
    const auto it = o.find(cle);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A decimal 64-bit integer with an optional sign and nothing else; -1 otherwise.
int64_t pxIdentifiant(const std::string& t) {
    size_t i = 0;
    bool negatif = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negatif = t[i++] == '-';
    if (i == t.size()) return -1;
    uint64_t v = 0;
    const uint64_t limite = negatif ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                    : uint64_t(std::numeric_limits<int64_t>::max());
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return -1;
        const uint64_t d = uint64_t(t[i] - '0');
        if (v > (limite - d) / 10) return -1;
        v = v * 10 + d;
    }
    return negatif ? int64_t(0 - v) : int64_t(v);
}

// Reads magic, container version, length and JSON header; *fin receives the
// offset just past the header.
std::optional<EnteteProxy> pxLireEntete(const uint8_t* p, size_t n, size_t* fin, std::string* erreur) {
    if (n < 4 || std::memcmp(p, "ARPX", 4) != 0) return pxRien(erreur, kNonReconnu);
    if (n < 12 || pxLireU32(p + 4) != 1) return pxRien(erreur, kVersion);
    const int32_t L = int32_t(pxLireU32(p + 8));
    if (L < 1 || L > kLongueurEnteteMax) return pxRien(erreur, kIncoherent);
    if (n - 12 < size_t(L)) return pxRien(erreur, kTronque);
    const json o = json::parse(p + 12, p + 12 + L, nullptr, false);
    if (o.is_discarded() || !o.is_object()) return pxRien(erreur, kIllisible);

    EnteteProxy e;
    e.versionFormat = pxEntier(o, "versionFormat", 0);
    e.versionRecette = pxEntier(o, "versionRecette", 0);
    const auto id = o.find("photoId");
    e.photoId = id != o.end() && id->is_string() ? pxIdentifiant(id->get<std::string>()) : -1;
    e.empreinte = pxTexte(o, "empreinte");
    e.cheminOriginal = pxTexte(o, "cheminOriginal");
    e.largeur = pxEntier(o, "largeur", 0);
    e.hauteur = pxEntier(o, "hauteur", 0);
    e.canaux = pxEntier(o, "canaux", 0);
    e.largeurOrigine = pxEntier(o, "largeurOrigine", 0);
    e.hauteurOrigine = pxEntier(o, "hauteurOrigine", 0);
    e.orientation = pxEntier(o, "orientation", 1);
    e.versionRendu = pxEntier(o, "versionRendu", 0);
    e.construitLe = pxTexte(o, "construitLe");
    const std::string etat = pxTexte(o, "etatCouleur");
    bool etatConnu = true;
    if (etat == "LinearSRGB") e.etatCouleur = ImageBuffer::LinearSRGB;
    else if (etat == "DisplaySRGB") e.etatCouleur = ImageBuffer::DisplaySRGB;
    else if (etat == "LinearRec2020") e.etatCouleur = ImageBuffer::LinearRec2020;
    else etatConnu = false;
    if (!etatConnu || pxTexte(o, "codec") != kCodecProxy || e.canaux != 3 || e.largeur < 1 ||
        e.largeur > kCoteMaxProxy || e.hauteur < 1 || e.hauteur > kCoteMaxProxy)
        return pxRien(erreur, kIncoherent);
    *fin = 12 + size_t(L);
    return e;
}

// The largest proxy file read whole: a 16384 x 16384 picture's planes.
constexpr std::uint64_t kPxFichierMax = std::uint64_t(4) << 30;

// The whole file, or nothing with "aperçu illisible (%1)". `limite` > 0
// reads at most that many bytes.
std::optional<std::vector<uint8_t>> pxLireFichier(const std::string& chemin, size_t limite, std::string* erreur) {
    auto illisible = [&](int code) {
        return pxRien(erreur, std::string("aperçu illisible (") + std::strerror(code) + ")");
    };
    // A regular file only: a FIFO or a device under a proxy's name is
    // refused at once. Read whole, it is at most the largest proxy.
    std::string raison;
    engine::FichierRegulier f =
        engine::ouvrirFichierRegulier(chemin, limite > 0 ? UINT64_MAX : kPxFichierMax, nullptr, &raison);
    if (!f.ouvert()) return pxRien(erreur, "aperçu illisible (" + raison + ")");
    const int fd = f.liberer();
    size_t voulu = size_t(f.taille());
    if (limite > 0) voulu = std::min(voulu, limite);
    std::vector<uint8_t> octets(voulu);
    size_t lu = 0;
    while (lu < voulu) {
        const ssize_t r = ::read(fd, octets.data() + lu, voulu - lu);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            const int code = errno;
            ::close(fd);
            return illisible(code);
        }
        if (r == 0) break;
        lu += size_t(r);
    }
    ::close(fd);
    octets.resize(lu);
    return octets;
}

}  // namespace

namespace detail {

std::vector<uint8_t> coderProxy(const EnteteProxy& entete, const ImageBuffer& image, std::string* erreur) {
    if (image.width <= 0 || image.height <= 0 || image.channels != 3 ||
        image.pixels.size() != size_t(image.width) * size_t(image.height) * 3) {
        pxEchec(erreur, kNonRvb);
        return {};
    }
    // The readers refuse larger sides: such a file could never be read back.
    if (image.width > kCoteMaxProxy || image.height > kCoteMaxProxy) {
        pxEchec(erreur, kTropGrande);
        return {};
    }
    json o = json::object();
    o["versionFormat"] = 1;
    o["versionRecette"] = entete.versionRecette;
    o["photoId"] = std::to_string(entete.photoId);
    o["empreinte"] = entete.empreinte;
    o["cheminOriginal"] = entete.cheminOriginal;
    o["largeur"] = image.width;
    o["hauteur"] = image.height;
    o["canaux"] = image.channels;
    o["etatCouleur"] = pxNomEtat(image.colorState);
    o["largeurOrigine"] = entete.largeurOrigine;
    o["hauteurOrigine"] = entete.hauteurOrigine;
    o["orientation"] = entete.orientation;
    o["versionRendu"] = entete.versionRendu;
    o["construitLe"] = entete.construitLe;
    o["codec"] = kCodecProxy;
    const std::string texte = o.dump(-1, ' ', false, json::error_handler_t::replace);
    if (texte.size() > size_t(kLongueurEnteteMax)) {
        pxEchec(erreur, kIncoherent);
        return {};
    }

    const int H = image.height;
    const int B = std::min(H, kMaxBandes);
    const int pas = (H + B - 1) / B;
    std::vector<std::vector<uint8_t>> bandes(static_cast<size_t>(B));
    engine::parallelForRows(
        B,
        [&](int i0, int i1) {
            for (int i = i0; i < i1; ++i) {
                const int y0 = std::min(i * pas, H);
                const int y1 = std::min(y0 + pas, H);
                bandes[size_t(i)] = pxCoderBande(image, y0, y1);
            }
        },
        {.maxThreads = kMaxBandes});

    size_t total = 16 + texte.size();
    for (const auto& b : bandes) {
        if (b.empty()) {
            pxEchec(erreur, kDisquePlein);
            return {};
        }
        total += 12 + b.size();
    }
    std::vector<uint8_t> out;
    out.reserve(total);
    for (const char m : {'A', 'R', 'P', 'X'}) out.push_back(uint8_t(m));
    pxPoserI32(out, 1);
    pxPoserI32(out, int32_t(texte.size()));
    out.insert(out.end(), texte.begin(), texte.end());
    pxPoserI32(out, B);
    for (int i = 0; i < B; ++i) {
        const int y0 = std::min(i * pas, H);
        const int y1 = std::min(y0 + pas, H);
        pxPoserI32(out, y0);
        pxPoserI32(out, y1 - y0);
        pxPoserI32(out, int32_t(bandes[size_t(i)].size()));
        out.insert(out.end(), bandes[size_t(i)].begin(), bandes[size_t(i)].end());
    }
    return out;
}

std::optional<EnteteProxy> lireEnteteOctets(const uint8_t* octets, size_t taille, std::string* erreur) {
    size_t fin = 0;
    return pxLireEntete(octets, taille, &fin, erreur);
}

std::optional<ImageBuffer> lireProxyOctets(const uint8_t* p, size_t n, EnteteProxy* entete, std::string* erreur) {
    size_t pos = 0;
    auto e = pxLireEntete(p, n, &pos, erreur);
    if (!e) return std::nullopt;
    if (n - pos < 4) return pxRien(erreur, kTronque);
    const int32_t B = int32_t(pxLireU32(p + pos));
    pos += 4;
    if (B <= 0 || B > e->hauteur) return pxRien(erreur, kTronque);

    struct Bande {
        uint32_t y0, rows;
        const uint8_t* comp;
        size_t c;
    };
    std::vector<Bande> bandes;
    bandes.reserve(size_t(std::min<int64_t>(B, int64_t((n - pos) / 12) + 1)));
    uint64_t attendu = 0;
    for (int32_t i = 0; i < B; ++i) {
        if (n - pos < 12) return pxRien(erreur, kTronque);
        const uint32_t y0 = pxLireU32(p + pos), rows = pxLireU32(p + pos + 4), c = pxLireU32(p + pos + 8);
        pos += 12;
        if (y0 != attendu || uint64_t(y0) + rows > uint64_t(e->hauteur) || c > n || n - pos < c)
            return pxRien(erreur, kTronque);
        bandes.push_back({y0, rows, p + pos, c});
        pos += c;
        attendu = uint64_t(y0) + rows;
    }
    if (attendu != uint64_t(e->hauteur)) return pxRien(erreur, kTronque);

    // Every band must declare exactly its planes, and no more than its
    // compressed bytes can inflate to, before the image is allocated.
    const uint64_t S = uint64_t(e->largeur) * 3;
    for (const Bande& b : bandes) {
        if (b.rows == 0) continue;
        if (b.c < 4) return pxRien(erreur, kCorrompu);
        const uint64_t declare = uint64_t(b.comp[0]) << 24 | uint64_t(b.comp[1]) << 16 |
                                 uint64_t(b.comp[2]) << 8 | uint64_t(b.comp[3]);
        if (declare != 2 * uint64_t(b.rows) * S || declare > uint64_t(b.c - 4) * kRapportDeflateMax)
            return pxRien(erreur, kCorrompu);
    }

    ImageBuffer image;
    image.width = e->largeur;
    image.height = e->hauteur;
    image.channels = 3;
    image.colorState = e->etatCouleur;
    vantorel::detail::redimensionnerGrand(image.pixels, size_t(S) * size_t(e->hauteur));
    std::atomic<bool> echec{false};
    engine::parallelForRows(
        int(bandes.size()),
        [&](int i0, int i1) {
            libdeflate_decompressor* inflateur = libdeflate_alloc_decompressor();
            if (inflateur == nullptr) {
                echec.store(true);
                return;
            }
            for (int i = i0; i < i1; ++i) {
                const Bande& b = bandes[size_t(i)];
                if (b.rows == 0 || echec.load(std::memory_order_relaxed)) continue;
                if (!pxDecoderBande(inflateur, b.comp, b.c, e->largeur, int(b.y0), int(b.rows),
                                    image.pixels.data()))
                    echec.store(true);
            }
            libdeflate_free_decompressor(inflateur);
        },
        {.maxThreads = kMaxBandes});
    if (echec.load()) return pxRien(erreur, kCorrompu);
    if (entete != nullptr) *entete = *e;
    return image;
}

}  // namespace detail

bool ecrireProxy(const std::string& chemin, const EnteteProxy& entete, const ImageBuffer& image,
                 std::string* erreur) {
    const std::vector<uint8_t> octets = detail::coderProxy(entete, image, erreur);
    if (octets.empty()) return false;
    // The store folder may be reachable by others: never write through a
    // link planted at the proxy's name, and create the folder closed to them.
    std::string raison;
    switch (engine::remplacerFichier(chemin, octets.data(), octets.size(), &raison)) {
        case engine::EcritureFichier::ok: return true;
        case engine::EcritureFichier::creationImpossible:
            return pxEchec(erreur, "écriture de l'aperçu impossible (" + raison + ")");
        case engine::EcritureFichier::ecritureImpossible: break;
    }
    return pxEchec(erreur, kDisquePlein);
}

std::optional<EnteteProxy> lireEntete(const std::string& chemin, std::string* erreur) {
    const auto octets = pxLireFichier(chemin, 12 + size_t(kLongueurEnteteMax), erreur);
    if (!octets) return std::nullopt;
    auto e = detail::lireEnteteOctets(octets->data(), octets->size(), erreur);
    if (e) e->chemin = chemin;
    return e;
}

std::optional<ImageBuffer> lireProxy(const std::string& chemin, EnteteProxy* entete, std::string* erreur) {
    const auto octets = pxLireFichier(chemin, 0, erreur);
    if (!octets) return std::nullopt;
    EnteteProxy e;
    auto image = detail::lireProxyOctets(octets->data(), octets->size(), &e, erreur);
    if (!image) return std::nullopt;
    e.chemin = chemin;
    if (entete != nullptr) *entete = std::move(e);
    return image;
}

}  // namespace vantorel::proxy
