/*
 * Reads, writes, names and fingerprints depth maps kept as grayscale PNG files. Reading loads a
 * regular file of bounded size, checks the PNG chunks, inflates the image data and undoes the row
 * filters to reach floats from 0 to 1; writing goes the other way and produces 16-bit samples. The
 * byte-level codec is separate from the file access, so bytes already in memory can be decoded and
 * fingerprinted without a second read. Map fingerprints cover the file's content, photo
 * fingerprints only its size, modification time and path.
 */
#include "engine/model/depth_map.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

namespace vantorel::ai {

namespace {

constexpr uint64_t kDepthFnvBasis = 0xcbf29ce484222325ULL;
constexpr uint64_t kDepthFnvPrime = 0x100000001b3ULL;
constexpr uint32_t kDepthMaxSide = 16384;

uint32_t depthBe32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Common failure exit of the decoder: it empties the result, and its constant false lets callers
// return the call directly. carte must not be null; erreur may be.
bool depthRefuse(CarteProfondeur* carte, std::string* erreur, const char* reason) {
    *carte = CarteProfondeur{};
    if (erreur) *erreur = std::string("carte illisible (") + reason + ") : contenu contrôlé";
    return false;
}

// Inflates into exactly `expected` bytes, growing the buffer as output
// arrives so that a forged header cannot make us reserve memory the data
// does not back.
bool depthInflateExact(const std::string& in, std::size_t expected, std::vector<unsigned char>* out) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    std::size_t inLeft = in.size();
    out->clear();
    constexpr std::size_t step = std::size_t(1) << 20;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        // avail_in is zlib's uInt, often narrower than size_t, so the input is handed over in
        // pieces of at most 1 GiB. next_in needs no reset, as inflate advances it through the
        // contiguous string.
        if (zs.avail_in == 0 && inLeft > 0) {
            const std::size_t piece = std::min<std::size_t>(inLeft, 1u << 30);
            zs.avail_in = uInt(piece);
            inLeft -= piece;
        }
        const std::size_t have = out->size();
        // One byte beyond the expected size lets an over-long stream show itself.
        const std::size_t room = std::min(step, expected + 1 - have);
        // Reached once expected + 1 bytes have come out: the stream is too long, and rc is still
        // Z_OK, so the final test fails. When 100 bytes are expected, the first pass offers room
        // for 101, and a valid stream ends with one unused.
        if (room == 0) break;
        out->resize(have + room);
        zs.next_out = out->data() + have;
        zs.avail_out = uInt(room);
        rc = inflate(&zs, Z_NO_FLUSH);
        out->resize(have + (room - zs.avail_out));
        if (rc == Z_BUF_ERROR && zs.avail_in == 0 && inLeft == 0) break;  // truncated
        if (rc != Z_OK && rc != Z_STREAM_END) break;
    }
    inflateEnd(&zs);
    return rc == Z_STREAM_END && out->size() == expected;
}

// Predicts a byte from its left (a), upper (b) and upper-left (c) neighbours by taking the one
// closest to a + b - c. Ties go to a, then b, an order the PNG filter depends on. For a = 10, b =
// 20, c = 15, p is 15 and c wins with distance 0.
int depthPaeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    if (pb <= pc) return b;
    return c;
}

}  // namespace

// Works in three stages: walk the chunks, inflate their joined data, turn the rows into floats.
// carte is emptied first and filled only at the end, so a refused image leaves no partial values
// in it.
bool lireCarteProfondeurPngOctets(const std::string& octets, CarteProfondeur* carte, std::string* erreur) {
    if (!carte) return false;
    *carte = CarteProfondeur{};
    static constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    const auto* data = reinterpret_cast<const unsigned char*>(octets.data());
    const std::size_t size = octets.size();
    if (size < 8 || std::memcmp(data, signature, 8) != 0) return depthRefuse(carte, erreur, "signature");

    uint32_t width = 0;
    uint32_t height = 0;
    int depth = 0;
    bool haveHeader = false;
    bool sawEnd = false;
    std::string compressed;
    std::size_t at = 8;
    // A chunk takes 12 bytes besides its body: length, type and checksum, 4 each. The length test
    // below keeps at from passing size, so size - at cannot wrap.
    while (size - at >= 12 && !sawEnd) {
        const uint32_t length = depthBe32(data + at);
        if (length > size - at - 12) return depthRefuse(carte, erreur, "bloc tronqué");
        const unsigned char* type = data + at + 4;
        const unsigned char* body = data + at + 8;
        // The checksum covers the type and the body but not the length field. It is tested before
        // the body is used, and chunk types not handled below must pass it too before being
        // skipped.
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), type, 4 + length);
        if (crc != depthBe32(body + length)) return depthRefuse(carte, erreur, "somme de contrôle");
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (length != 13) return depthRefuse(carte, erreur, "en-tête");
            if (body[9] != 0 || body[10] != 0 || body[11] != 0 || body[12] != 0)
                return depthRefuse(carte, erreur, "format");
            if (body[8] != 8 && body[8] != 16) return depthRefuse(carte, erreur, "profondeur");
            width = depthBe32(body);
            height = depthBe32(body + 4);
            if (width < 1 || width > kDepthMaxSide || height < 1 || height > kDepthMaxSide)
                return depthRefuse(carte, erreur, "dimensions");
            depth = body[8];
            haveHeader = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            compressed.append(reinterpret_cast<const char*>(body), length);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            sawEnd = true;
        }
        at += 12 + std::size_t(length);
    }
    if (!sawEnd || !haveHeader) return depthRefuse(carte, erreur, "structure");

    const std::size_t bps = depth == 16 ? 2 : 1;
    const std::size_t rowBytes = std::size_t(width) * bps;
    const std::size_t stride = rowBytes + 1;
    std::vector<unsigned char> raw;
    if (!depthInflateExact(compressed, std::size_t(height) * stride, &raw))
        return depthRefuse(carte, erreur, "données");

    // Undo the row filters in place; the row above the first is zero.
    std::vector<unsigned char> zero(rowBytes, 0);
    // Rows must be restored from top to bottom, since up has to hold finished bytes, not filtered
    // ones. The additions wrap modulo 256, as the filters require.
    for (uint32_t y = 0; y < height; ++y) {
        unsigned char* row = raw.data() + std::size_t(y) * stride;
        const unsigned char filter = row[0];
        unsigned char* cur = row + 1;
        const unsigned char* up = y == 0 ? zero.data() : raw.data() + std::size_t(y - 1) * stride + 1;
        switch (filter) {
        case 0:
            break;
        case 1:
            // Starts at bps because the first sample has no left neighbour. The distance is a
            // whole sample: with 16 bits, high bytes build on high bytes and low bytes on low
            // bytes.
            for (std::size_t i = bps; i < rowBytes; ++i) cur[i] = uint8_t(cur[i] + cur[i - bps]);
            break;
        case 2:
            for (std::size_t i = 0; i < rowBytes; ++i) cur[i] = uint8_t(cur[i] + up[i]);
            break;
        case 3:
            for (std::size_t i = 0; i < rowBytes; ++i) {
                const int left = i >= bps ? cur[i - bps] : 0;
                cur[i] = uint8_t(cur[i] + ((left + up[i]) >> 1));
            }
            break;
        case 4:
            for (std::size_t i = 0; i < rowBytes; ++i) {
                const int left = i >= bps ? cur[i - bps] : 0;
                const int upLeft = i >= bps ? up[i - bps] : 0;
                cur[i] = uint8_t(cur[i] + depthPaeth(left, up[i], upLeft));
            }
            break;
        default:
            return depthRefuse(carte, erreur, "filtre");
        }
    }

    std::vector<float> values(std::size_t(width) * height);
    float* out = values.data();
    for (uint32_t y = 0; y < height; ++y) {
        const unsigned char* cur = raw.data() + std::size_t(y) * stride + 1;
        if (bps == 2) {
            for (uint32_t x = 0; x < width; ++x)
                *out++ = float((unsigned(cur[2 * x]) << 8) | cur[2 * x + 1]) / 65535.0f;
        } else {
            for (uint32_t x = 0; x < width; ++x) *out++ = float(cur[x]) / 255.0f;
        }
    }
    carte->largeur = int32_t(width);
    carte->hauteur = int32_t(height);
    carte->valeurs = std::move(values);
    return true;
}

// An inconsistent map gives the middle depth 0.5. For an even count the upper of the two middle
// values is returned, not their average: 0.1, 0.2, 0.3, 0.4 gives k = 2, so 0.3. The work is done
// on a copy because nth_element reorders its input.
float medianeProfondeur(const CarteProfondeur& carte) {
    if (carte.largeur <= 0 || carte.hauteur <= 0 ||
        carte.valeurs.size() != std::size_t(carte.largeur) * std::size_t(carte.hauteur))
        return 0.5f;
    std::vector<float> copy = carte.valeurs;
    const std::size_t n = copy.size();
    const std::size_t k = std::min(n - 1, n / 2);  // floor((n - 1) / 2 + 1/2)
    // NaN sorts after every number so the order stays strict and weak.
    auto less = [](float a, float b) {
        if (std::isnan(a)) return false;
        if (std::isnan(b)) return true;
        return a < b;
    };
    std::nth_element(copy.begin(), copy.begin() + std::ptrdiff_t(k), copy.end(), less);
    return copy[k];
}

std::string dossierCartesProfondeur(const std::string& catalogue) { return catalogue + ".profondeur"; }

std::string cheminCarteProfondeur(const std::string& catalogue, int64_t idPhoto, const std::string& empreinte) {
    return dossierCartesProfondeur(catalogue) + "/" + std::to_string(idPhoto) + "-" + empreinte + ".png";
}

namespace {

// Opens a regular file for reading without blocking; -1 for anything else
// (missing, FIFO, device, directory, above the size bound).
int depthOuvrirRegulier(const std::string& chemin, struct stat* st) {
    // Type and size are tested on the open descriptor, so they describe the very file that will be
    // read, whatever the name leads to later. On success the caller must close the descriptor and
    // can reuse st.
    const int fd = ::open(chemin.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode) || st->st_size < 0 ||
        uint64_t(st->st_size) > kCarteProfondeurOctetsMax) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// Reads until read() returns 0 instead of relying on st_size, and fills fichier only on success.
// taille and modification come from the fstat made before reading, so they describe the file as it
// was opened.
bool lireFichierCarteProfondeur(const std::string& chemin, FichierCarteProfondeur* fichier) {
    if (!fichier) return false;
    *fichier = FichierCarteProfondeur{};
    struct stat st {};
    const int fd = depthOuvrirRegulier(chemin, &st);
    if (fd < 0) return false;
    std::string bytes;
    // One byte beyond the bound shows a file that grew past it since fstat.
    bytes.resize(std::min<std::size_t>(std::size_t(st.st_size) + 1, kCarteProfondeurOctetsMax + 1));
    std::size_t got = 0;
    bool ok = true;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() > kCarteProfondeurOctetsMax) {
                ok = false;
                break;
            }
            // A 100-byte file starts with room for 101, so its end is seen without growing the
            // buffer. For a file that has grown, the room doubles up to the bound plus one;
            // filling that last byte means the file is too large.
            bytes.resize(std::min(bytes.size() * 2, kCarteProfondeurOctetsMax + 1));
        }
        const ssize_t r = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            ok = false;
            break;
        }
        if (r == 0) break;
        got += std::size_t(r);
    }
    ::close(fd);
    if (!ok) return false;
    bytes.resize(got);
    fichier->octets = std::move(bytes);
    fichier->taille = int64_t(st.st_size);
    fichier->modification = int64_t(st.st_mtim.tv_sec) * 1000000000LL + int64_t(st.st_mtim.tv_nsec);
    return true;
}

bool lireCarteProfondeurPng(const std::string& chemin, CarteProfondeur* carte, std::string* erreur) {
    if (!carte) return false;
    *carte = CarteProfondeur{};
    FichierCarteProfondeur fichier;
    if (!lireFichierCarteProfondeur(chemin, &fichier)) {
        if (erreur) *erreur = "carte introuvable : " + chemin;
        return false;
    }
    return lireCarteProfondeurPngOctets(fichier.octets, carte, erreur);
}

// Each byte is XORed in before the multiplication, and the product wraps at 64 bits. The cast
// matters where char is signed: 0x80 would otherwise be sign-extended and flip the upper bits too.
std::string empreinteCarteProfondeurOctets(const std::string& octets) {
    uint64_t h = kDepthFnvBasis;
    for (const char c : octets) {
        h ^= static_cast<unsigned char>(c);
        h *= kDepthFnvPrime;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

// Gives the same 16 digits as empreinteCarteProfondeurOctets for the same bytes, but holds only 64
// KiB at a time. A failed open or read, or a file above the size bound, gives an empty string, not
// a partial hash.
std::string empreinteCarteProfondeur(const std::string& cheminCarte) {
    struct stat st {};
    const int fd = depthOuvrirRegulier(cheminCarte, &st);
    if (fd < 0) return {};
    uint64_t h = kDepthFnvBasis;
    std::vector<unsigned char> buf(65536);
    uint64_t total = 0;
    for (;;) {
        const ssize_t r = ::read(fd, buf.data(), buf.size());
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            ::close(fd);
            return {};
        }
        if (r == 0) break;
        total += uint64_t(r);
        if (total > kCarteProfondeurOctetsMax) {
            ::close(fd);
            return {};
        }
        for (ssize_t i = 0; i < r; ++i) {
            h ^= buf[std::size_t(i)];
            h *= kDepthFnvPrime;
        }
    }
    ::close(fd);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

namespace {

std::string depthHex(uint64_t h) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

// Feeds the value in as eight bytes, lowest first, so the hash does not depend on the machine's
// byte order.
void depthFnv(uint64_t* h, uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        *h ^= (value >> (8 * i)) & 0xffu;
        *h *= kDepthFnvPrime;
    }
}

void depthPut32(std::string* out, uint32_t v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out->append(b, 4);
}

// start is taken after the length field because the checksum covers only type and body. It is an
// index and not a pointer, since the appends may move the buffer.
void depthChunk(std::string* out, const char* type, const unsigned char* data, std::size_t size) {
    depthPut32(out, uint32_t(size));
    const std::size_t start = out->size();
    out->append(type, 4);
    out->append(reinterpret_cast<const char*>(data), size);
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(out->data() + start),
                            uInt(size + 4));
    depthPut32(out, uint32_t(crc));
}

bool depthToutEcrire(int fd, const std::string& octets) {
    std::size_t fait = 0;
    while (fait < octets.size()) {
        const ssize_t w = ::write(fd, octets.data() + fait, octets.size() - fait);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        fait += std::size_t(w);
    }
    return true;
}

// "a/b.png" gives "a", "b.png" gives "." and "/b.png" gives "/".
std::string depthDossierDe(const std::string& chemin) {
    const std::size_t slash = chemin.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return chemin.substr(0, slash);
}

// Syncing a file does not by itself make its directory entry durable, so the writer calls this
// after creating or renaming a map.
bool depthSyncDossier(const std::string& dossier) {
    const int fd = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool depthEchec(std::string* erreur, std::string message) {
    if (erreur) *erreur = std::move(message);
    return false;
}

}  // namespace

// Identifies a photo without reading its content. The path is hashed as spelled, so the same file
// reached through another path gets another fingerprint. An empty path or a failed stat gives an
// empty string.
std::string empreintePhotoProfondeur(const std::string& cheminOriginal) {
    struct stat st {};
    if (cheminOriginal.empty() || ::stat(cheminOriginal.c_str(), &st) != 0) return {};
    const int64_t ns = int64_t(st.st_mtim.tv_sec) * 1000000000LL + int64_t(st.st_mtim.tv_nsec);
    uint64_t h = kDepthFnvBasis;
    depthFnv(&h, uint64_t(int64_t(st.st_size)));
    depthFnv(&h, uint64_t(ns));
    for (const char c : cheminOriginal) {
        h ^= static_cast<unsigned char>(c);
        h *= kDepthFnvPrime;
    }
    return depthHex(h);
}

std::string encoderCarteProfondeurPng(const CarteProfondeur& carte) {
    if (carte.largeur < 1 || carte.hauteur < 1 ||
        carte.valeurs.size() != std::size_t(carte.largeur) * std::size_t(carte.hauteur))
        return {};
    const std::size_t w = std::size_t(carte.largeur);
    const std::size_t ligne = 2 * w + 1;
    std::vector<unsigned char> filtre(ligne * std::size_t(carte.hauteur));
    for (std::size_t y = 0; y < std::size_t(carte.hauteur); ++y) {
        unsigned char* r = filtre.data() + y * ligne;
        r[0] = 1;  // Sub
        const float* v = carte.valeurs.data() + y * w;
        unsigned prevHi = 0, prevLo = 0;
        for (std::size_t x = 0; x < w; ++x) {
            const float d = v[x];
            // NaN is replaced first because clamp would let it through to lround. A depth of 0.5
            // becomes 32767.5, rounds to 32768 and is split into 0x80 and 0x00.
            const double c = std::isnan(d) ? 0.0 : std::clamp(double(d), 0.0, 1.0);
            const unsigned s = unsigned(std::lround(c * 65535.0));
            const unsigned hi = s >> 8, lo = s & 0xffu;
            // The differences wrap modulo 256, and the decoder's additions wrap back. After
            // 0x0100, the sample 0x00ff is stored as 0xff 0xff; decoding gives 1 + 255 = 0 and 0 +
            // 255 = 255.
            r[1 + 2 * x] = (unsigned char)(hi - prevHi);
            r[2 + 2 * x] = (unsigned char)(lo - prevLo);
            prevHi = hi;
            prevLo = lo;
        }
    }
    // taille goes in as the buffer's capacity and comes out as the compressed size, which the IDAT
    // chunk must use instead of z.size().
    uLongf taille = compressBound(uLong(filtre.size()));
    std::vector<unsigned char> z(taille);
    if (compress2(z.data(), &taille, filtre.data(), uLong(filtre.size()), 6) != Z_OK) return {};

    std::string out("\x89PNG\r\n\x1a\n", 8);
    unsigned char ihdr[13];
    const uint32_t W = uint32_t(carte.largeur), H = uint32_t(carte.hauteur);
    for (int i = 0; i < 4; ++i) {
        ihdr[i] = (unsigned char)(W >> (24 - 8 * i));
        ihdr[4 + i] = (unsigned char)(H >> (24 - 8 * i));
    }
    ihdr[8] = 16;
    ihdr[9] = ihdr[10] = ihdr[11] = ihdr[12] = 0;
    out.reserve(out.size() + 12 * 3 + 13 + taille);
    depthChunk(&out, "IHDR", ihdr, 13);
    depthChunk(&out, "IDAT", z.data(), taille);
    depthChunk(&out, "IEND", nullptr, 0);
    return out;
}

// With exclusif the map is created directly under its final name, and an existing file makes the
// call fail; otherwise a temporary file replaces whatever map is there. Encoding comes before any
// file access, so an invalid map leaves the disk untouched.
bool ecrireCarteProfondeurPng(const std::string& chemin, const CarteProfondeur& carte, std::string* erreur,
                              bool exclusif) {
    if (carte.largeur < 1 || carte.hauteur < 1 ||
        carte.valeurs.size() != std::size_t(carte.largeur) * std::size_t(carte.hauteur))
        return depthEchec(erreur, "carte de profondeur invalide");
    const std::string octets = encoderCarteProfondeurPng(carte);
    if (octets.empty()) return depthEchec(erreur, "compression de la carte impossible");
    const std::string dossier = depthDossierDe(chemin);

    if (exclusif) {
        const int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return depthEchec(erreur, "Création exclusive de la carte impossible");
        struct stat ouvert {}, nomme {};
        bool ok = ::fstat(fd, &ouvert) == 0;
        ok = ok && depthToutEcrire(fd, octets);
        ok = ok && ::fsync(fd) == 0;
        ok = ok && ::lstat(chemin.c_str(), &nomme) == 0;
        // close stands first in the expression so that it runs even when an earlier step failed.
        ok = ::close(fd) == 0 && ok;
        ok = ok && depthSyncDossier(dossier);
        // The same device and inode mean that the name still led to the file just written, not to
        // another put in its place meanwhile.
        ok = ok && ouvert.st_dev == nomme.st_dev && ouvert.st_ino == nomme.st_ino;
        if (!ok) return depthEchec(erreur, "Écriture exclusive de la carte incomplète");
        return true;
    }

    std::error_code ec;
    if (chemin.find('/') != std::string::npos) std::filesystem::create_directories(dossier, ec);
    // Kept beside the target so that the rename stays within one directory and replaces the old
    // map in a single step.
    const std::string temporaire = chemin + ".ecriture";
    const int fd = ::open(temporaire.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return depthEchec(erreur, "écriture impossible : " + temporaire);
    // Synced before the rename, so a crash never leaves a short map under the name.
    bool ok = depthToutEcrire(fd, octets) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) return depthEchec(erreur, "écriture incomplète : " + temporaire);
    if (::rename(temporaire.c_str(), chemin.c_str()) != 0) {
        ::unlink(temporaire.c_str());
        return depthEchec(erreur, "renommage impossible : " + chemin);
    }
    depthSyncDossier(dossier);
    return true;
}

}  // namespace vantorel::ai
