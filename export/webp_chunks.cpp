/*
 * Edits WebP files at chunk level: the RIFF container is split into views, and a new one is
 * written around the untouched compressed picture. Both rewrites run the same path: webpLireVues
 * parses, webpDimensions finds the picture size, RebuildWebP collects chunks in write order, and
 * terminer computes the header and flags and emits pieces into an Assemblage. Most of this works
 * on views, so the source bytes, the new payloads and the parsed list must stay alive and
 * unchanged until the pieces are joined or written. A profile goes into bytes in memory, while
 * EXIF and XMP go into a file on disk.
 */
#include "export/webp_chunks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/model/file_access.h"
#include "export/assemblage_octets.h"
#include "export/output_names.h"

namespace vantorel::exporter {

namespace {

constexpr char kWebpIllisible[] = "WebP illisible : ";
// The RIFF size field cannot describe more.
constexpr uint64_t kWebpTailleMax = 0xFFFFFFF0u;

// Returns false so that a caller can store the message and leave in one statement; a null erreur
// just drops the text.
bool webpFail(std::string* erreur, std::string message) {
    if (erreur != nullptr) *erreur = std::move(message);
    return false;
}

// The caller must have checked that four bytes exist at i. Going through uint8_t keeps a byte
// above 0x7F from being sign-extended into the higher bits.
uint32_t webpLe32(std::string_view s, std::size_t i) {
    return uint32_t(uint8_t(s[i])) | uint32_t(uint8_t(s[i + 1])) << 8 | uint32_t(uint8_t(s[i + 2])) << 16 |
           uint32_t(uint8_t(s[i + 3])) << 24;
}

// Lowest byte first, whatever the machine's byte order: 300 (0x12C) gives 2C 01 00 00.
std::string webpLe32Octets(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = char((v >> (8 * i)) & 0xFF);
    return s;
}

// One chunk seen in the source bytes: where its 8-byte header starts.
struct VueChunkWebP {
    // Both views point into the parsed bytes and dangle once those are freed or changed.
    std::string_view fourcc;
    std::string_view donnees;
    std::size_t entete = 0;
};

// On failure vues may hold the chunks read before the fault, so callers must look at the result
// first.
bool webpLireVues(std::string_view octets, std::vector<VueChunkWebP>& vues, std::string* erreur) {
    vues.clear();
    if (octets.size() < 12 || octets.substr(0, 4) != "RIFF" || octets.substr(8, 4) != "WEBP")
        return webpFail(erreur, std::string(kWebpIllisible) + "en-tete RIFF/WEBP absent");
    // The RIFF size leaves out its own 8-byte header. The sum is made in 64 bits because a size
    // field near 0xFFFFFFFF would wrap in 32.
    const uint64_t fin = uint64_t(webpLe32(octets, 4)) + 8;
    if (octets.size() < fin) return webpFail(erreur, std::string(kWebpIllisible) + "taille RIFF plus grande que le fichier");
    uint64_t pos = 12;
    // Fewer than 8 bytes left before fin cannot hold a chunk header and are ignored.
    while (pos + 8 <= fin) {
        const uint64_t longueur = webpLe32(octets, std::size_t(pos) + 4);
        // The padding byte is left out of this test, so a last chunk of odd length is accepted
        // even when its padding is absent.
        if (pos + 8 + longueur > fin) return webpFail(erreur, std::string(kWebpIllisible) + "chunk tronque");
        vues.push_back({octets.substr(std::size_t(pos), 4), octets.substr(std::size_t(pos) + 8, std::size_t(longueur)),
                        std::size_t(pos)});
        // Chunks start at even offsets: a 5-byte payload at 12 ends at 25, and the next header is
        // at 26.
        pos += 8 + longueur + (longueur & 1);
    }
    if (vues.empty()) return webpFail(erreur, std::string(kWebpIllisible) + "aucun chunk");
    return true;
}

// A template so that the same code reads views and owning ChunkWebP copies. The first picture
// chunk decides: if its header is bad the call fails without trying later ones, and the sizes keep
// their old values.
template <typename Chunk>
bool webpDimensions(const std::vector<Chunk>& chunks, int& largeur, int& hauteur, std::string* erreur) {
    for (const Chunk& c : chunks) {
        const std::string_view cc(c.fourcc);
        const std::string_view d(c.donnees);
        if (cc == "VP8 ") {
            if (d.size() < 10 || uint8_t(d[3]) != 0x9D || uint8_t(d[4]) != 0x01 || uint8_t(d[5]) != 0x2A)
                return webpFail(erreur, std::string(kWebpIllisible) + "trame VP8 sans code de depart");
            // The low 14 bits are the size and the top two a scaling hint, which is masked off.
            // Bytes 20 03 give 800.
            largeur = int((uint8_t(d[6]) | uint8_t(d[7]) << 8) & 0x3FFF);
            hauteur = int((uint8_t(d[8]) | uint8_t(d[9]) << 8) & 0x3FFF);
            return true;
        }
        if (cc == "VP8L") {
            if (d.size() < 5 || uint8_t(d[0]) != 0x2F)
                return webpFail(erreur, std::string(kWebpIllisible) + "trame VP8L sans signature");
            const uint32_t b1 = uint8_t(d[1]), b2 = uint8_t(d[2]), b3 = uint8_t(d[3]), b4 = uint8_t(d[4]);
            // Width and height are packed as two 14-bit numbers, each one less than the size. For
            // 800 x 600 the bytes are 1F C3 95 and a low nibble of 0: 0x31F + 1 = 800, and 3 +
            // 0x95 * 4 + 1 = 600.
            largeur = int(1 + (b1 | (b2 & 0x3F) << 8));
            hauteur = int(1 + (b2 >> 6 | b3 << 2 | (b4 & 0x0F) << 10));
            return true;
        }
    }
    return webpFail(erreur, std::string(kWebpIllisible) + "aucun chunk image (ni VP8 ni VP8L)");
}

// The alpha bit follows the 28 bits of width and height, hence bit 4 of the fifth byte. A payload
// too short to hold it counts as opaque.
bool webpVp8lAvecAlpha(std::string_view d) { return d.size() > 4 && (uint8_t(d[4]) & 0x10) != 0; }

// The file being rebuilt: chunks in write order, then the container.
class RebuildWebP {
public:
    explicit RebuildWebP(std::string_view source) : source_(source) {}

    // A chunk of the source, copied whole.
    void garder(const VueChunkWebP& c) { entrees_.push_back({c.fourcc, c.donnees, true, c.entete}); }
    // A new chunk; the payload must outlive the output.
    void nouveau(std::string_view fourcc, std::string_view donnees) { entrees_.push_back({fourcc, donnees, false, 0}); }

    // Every flag comes from the chunks actually written, so a dropped chunk
    // never leaves its flag behind; the canvas is that of a kept VP8X, else
    // the picture size. The output's views point into the source and the
    // new payloads.
    bool terminer(const VueChunkWebP* vp8xGarde, int largeur, int hauteur, detail::Assemblage& sortie,
                  std::string* erreur) const {
        // Counts what follows the RIFF size field. With one 25-byte VP8L chunk: 22 + 8 + 25 + 1 =
        // 56, for a file of 64 bytes.
        uint64_t octets = 4 + 18;  // "WEBP" and the VP8X chunk
        uint8_t drapeaux = 0;
        for (const Entree& e : entrees_) {
            octets += 8 + e.donnees.size() + (e.donnees.size() & 1);
            if (e.fourcc == "ICCP") drapeaux |= 0x20;
            // Lossy pictures carry alpha in a separate ALPH chunk, lossless ones inside their own
            // stream, so both places are checked.
            if (e.fourcc == "ALPH" || (e.fourcc == "VP8L" && webpVp8lAvecAlpha(e.donnees))) drapeaux |= 0x10;
            if (e.fourcc == "EXIF") drapeaux |= 0x08;
            if (e.fourcc == "XMP ") drapeaux |= 0x04;
            if (e.fourcc == "ANIM" || e.fourcc == "ANMF") drapeaux |= 0x02;
        }
        // Tested before anything is added to sortie, and it makes the narrowing to 32 bits below
        // lossless.
        if (octets > kWebpTailleMax) return webpFail(erreur, "WebP trop volumineux");
        std::string vp8x(10, '\0');
        vp8x[0] = char(drapeaux);
        if (vp8xGarde != nullptr && vp8xGarde->donnees.size() >= 10) {
            // Bytes 4 to 9 are the canvas width and height. The old flags in byte 0 are not
            // carried over.
            vp8x.replace(4, 6, vp8xGarde->donnees.substr(4, 6));
        } else {
            // The canvas is stored as size minus one on 24 bits: 800 becomes 1F 03 00. A size of 0
            // is stored as 0, since subtracting would wrap.
            const uint32_t l = uint32_t(largeur > 0 ? largeur - 1 : 0), h = uint32_t(hauteur > 0 ? hauteur - 1 : 0);
            for (int i = 0; i < 3; ++i) {
                vp8x[4 + i] = char((l >> (8 * i)) & 0xFF);
                vp8x[7 + i] = char((h >> (8 * i)) & 0xFF);
            }
        }
        std::string tete = "RIFF" + webpLe32Octets(uint32_t(octets)) + "WEBP";
        ecrireChunkWebP(tete, "VP8X", vp8x);
        sortie.ajouter(std::move(tete));
        for (const Entree& e : entrees_) {
            if (e.source) {
                // Header and payload are adjacent in the source, so one view covers both.
                sortie.vue(source_.substr(e.entete, 8 + e.donnees.size()));
            } else {
                sortie.ajouter(std::string(e.fourcc) + webpLe32Octets(uint32_t(e.donnees.size())));
                sortie.vue(e.donnees);
            }
            // Written separately even for source chunks, because the source may end without its
            // last padding byte.
            if (e.donnees.size() & 1) sortie.ajouter(std::string(1, '\0'));
        }
        return true;
    }

private:
    struct Entree {
        std::string_view fourcc;
        std::string_view donnees;
        bool source;
        // Meaningful only when source is true; new chunks have no place in the source.
        std::size_t entete;
    };
    std::string_view source_;
    std::vector<Entree> entrees_;
};

bool webpEstImage(std::string_view cc) { return cc == "VP8 " || cc == "VP8L"; }

// The metadata rewrite's chunk order; false with the reading message.
bool webpAssemblerMetadonnees(std::string_view source, const std::string& xmp, const std::string& exif,
                              RebuildWebP& rebuild, const VueChunkWebP*& vp8x, int& largeur, int& hauteur,
                              std::vector<VueChunkWebP>& vues, std::string* erreur) {
    // vues belongs to the caller because vp8x will point into it; it must not be resized while
    // that pointer is in use.
    if (!webpLireVues(source, vues, erreur) || !webpDimensions(vues, largeur, hauteur, erreur)) return false;
    vp8x = nullptr;
    for (const VueChunkWebP& c : vues)
        if (c.fourcc == "VP8X") vp8x = &c;
    // The outer loop sets the order of kinds, the inner one keeps file order among chunks of the
    // same kind.
    for (const char* kind : {"ICCP", "ANIM", "ANMF", "ALPH"})
        for (const VueChunkWebP& c : vues)
            if (c.fourcc == kind) rebuild.garder(c);
    // Chunks of kinds not named here are carried over. VP8X is skipped because terminer writes a
    // fresh one, and old EXIF and XMP are skipped even when only one of them is being replaced.
    for (const VueChunkWebP& c : vues) {
        const std::string_view cc = c.fourcc;
        if (cc == "VP8X" || cc == "EXIF" || cc == "XMP " || webpEstImage(cc) || cc == "ICCP" || cc == "ANIM" ||
            cc == "ANMF" || cc == "ALPH")
            continue;
        rebuild.garder(c);
    }
    for (const VueChunkWebP& c : vues)
        if (webpEstImage(c.fourcc)) rebuild.garder(c);
    if (!exif.empty()) rebuild.nouveau("EXIF", exif);
    if (!xmp.empty()) rebuild.nouveau("XMP ", xmp);
    return true;
}

}  // namespace

// fourcc must have at least 4 bytes: a longer one is cut, but a shorter one would shift the size
// field. The size written excludes the padding, so 3 bytes of payload take 12 in all with a size
// of 3.
void ecrireChunkWebP(std::string& sortie, std::string_view fourcc, std::string_view donnees) {
    sortie.append(fourcc.substr(0, 4));
    sortie += webpLe32Octets(uint32_t(donnees.size()));
    sortie.append(donnees);
    if (donnees.size() & 1) sortie.push_back('\0');
}

// Copies each chunk, so the result does not depend on octets staying alive. On failure chunks is
// empty.
bool lireChunksWebP(std::string_view octets, std::vector<ChunkWebP>& chunks, std::string* erreur) {
    std::vector<VueChunkWebP> vues;
    chunks.clear();
    if (!webpLireVues(octets, vues, erreur)) return false;
    chunks.reserve(vues.size());
    for (const VueChunkWebP& v : vues) chunks.push_back({std::string(v.fourcc), std::string(v.donnees)});
    return true;
}

bool dimensionsWebP(const std::vector<ChunkWebP>& chunks, int& largeur, int& hauteur, std::string* erreur) {
    return webpDimensions(chunks, largeur, hauteur, erreur);
}

bool estUnWebP(const std::string& chemin) {
    char entete[12];
    std::size_t n = 0;
    // An export's temporary file is read through the descriptor already held for it; pread leaves
    // that descriptor's position alone.
    if (const int tenu = detail::descripteurTemporaire(chemin); tenu >= 0) {
        const ssize_t lu = ::pread(tenu, entete, sizeof entete, 0);
        n = lu > 0 ? std::size_t(lu) : 0;
    } else {
        const engine::FichierRegulier f = engine::ouvrirFichierRegulier(chemin, UINT64_MAX);
        if (!f.ouvert()) return false;
        const ssize_t lu = ::pread(f.descripteur(), entete, sizeof entete, 0);
        n = lu > 0 ? std::size_t(lu) : 0;
    }
    // The count comes first, so a short or failed read never compares unset bytes.
    return n == 12 && std::memcmp(entete, "RIFF", 4) == 0 && std::memcmp(entete + 8, "WEBP", 4) == 0;
}

std::string profilIccWebP(std::string_view donnees) {
    std::vector<VueChunkWebP> vues;
    if (!webpLireVues(donnees, vues, nullptr)) return {};
    for (const VueChunkWebP& c : vues)
        if (c.fourcc == "ICCP") return std::string(c.donnees);
    return {};
}

bool detail::assemblerProfilIccWebP(std::string_view donnees, const std::string& profil, Assemblage& sortie,
                                    std::string* erreur) {
    // Refused before parsing, since an empty ICCP chunk would still raise the profile flag.
    if (profil.empty()) return webpFail(erreur, "profil ICC vide");
    std::vector<VueChunkWebP> vues;
    int largeur = 0, hauteur = 0;
    if (!webpLireVues(donnees, vues, erreur) || !webpDimensions(vues, largeur, hauteur, erreur)) return false;
    const VueChunkWebP* vp8x = nullptr;
    for (const VueChunkWebP& c : vues) {
        if (c.fourcc == "VP8X") vp8x = &c;
        if (c.fourcc == "ANIM" || c.fourcc == "ANMF") return webpFail(erreur, "WebP anime, profil ICC non pose");
    }
    RebuildWebP rebuild(donnees);
    // The new profile goes first, right after VP8X, as the format wants it ahead of the picture
    // data. Any old ICCP is skipped below, so only one remains.
    rebuild.nouveau("ICCP", profil);
    for (const VueChunkWebP& c : vues)
        if (c.fourcc == "ALPH") rebuild.garder(c);
    for (const VueChunkWebP& c : vues) {
        const std::string_view cc = c.fourcc;
        if (cc == "VP8X" || cc == "ICCP" || cc == "ALPH" || webpEstImage(cc) || cc == "EXIF" || cc == "XMP ") continue;
        rebuild.garder(c);
    }
    // The entry ending in * means either picture kind; the other two names end in F and a space,
    // so the fourth character tells them apart.
    for (const char* kind : {"VP8*", "EXIF", "XMP "})
        for (const VueChunkWebP& c : vues)
            if (kind[3] == '*' ? webpEstImage(c.fourcc) : c.fourcc == kind) rebuild.garder(c);
    return rebuild.terminer(vp8x, largeur, hauteur, sortie, erreur);
}

bool poserProfilIccWebP(std::string& donnees, const std::string& profil, std::string* erreur) {
    detail::Assemblage sortie;
    if (!detail::assemblerProfilIccWebP(donnees, profil, sortie, erreur)) return false;
    // The pieces still point into donnees, so they are joined before it is replaced; sortie must
    // not be read afterwards.
    donnees = sortie.enChaine();
    return true;
}

bool injecterMetadonneesWebP(const std::string& chemin, const std::string& xmp, const std::string& exif,
                             std::string* erreur) {
    if (xmp.empty() && exif.empty()) return true;
    std::string source;
    // The whole file is held in memory until the end, because the output pieces are views of it.
    // Overwriting the file on disk therefore cannot disturb them.
    if (!detail::lireFichierEntier(chemin, source) || source.empty())
        return webpFail(erreur, std::string(kWebpIllisible) + "fichier vide ou introuvable");
    RebuildWebP rebuild(source);
    std::vector<VueChunkWebP> vues;
    const VueChunkWebP* vp8x = nullptr;
    int largeur = 0, hauteur = 0;
    if (!webpAssemblerMetadonnees(source, xmp, exif, rebuild, vp8x, largeur, hauteur, vues, erreur)) return false;
    detail::Assemblage sortie;
    if (!rebuild.terminer(vp8x, largeur, hauteur, sortie, erreur)) return false;

    if (detail::descripteurTemporaire(chemin) >= 0) {
        // An export's temporary file: rewritten through the descriptor that created it.
        std::string raison;
        if (!detail::reecrireTemporaire(chemin, sortie.morceaux(), source, &raison))
            return webpFail(erreur, "ecriture interrompue : " + raison);
        return true;
    }
    // Placed beside the target so that the rename stays on one file system and swaps the file in a
    // single step.
    const std::string temporaire = chemin + ".webpmeta";
    ::unlink(temporaire.c_str());
    const int fd = ::open(temporaire.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return webpFail(erreur, "ecriture impossible (" + temporaire + ")");
    const bool ecrit = detail::ecrireMorceaux(fd, sortie.morceaux());
    // close runs first so the descriptor is released even after a failed write; its own result
    // counts because some write errors only show up there.
    if (::close(fd) != 0 || !ecrit) {
        ::unlink(temporaire.c_str());
        return webpFail(erreur, "ecriture interrompue (" + temporaire + ")");
    }
    if (std::rename(temporaire.c_str(), chemin.c_str()) != 0) {
        // Copied before unlink, which may change errno.
        const std::string message = std::strerror(errno);
        ::unlink(temporaire.c_str());
        return webpFail(erreur, "remplacement du fichier impossible : " + message);
    }
    return true;
}

}  // namespace vantorel::exporter
