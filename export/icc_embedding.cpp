/*
 * Embeds an ICC profile in an already encoded image by rebuilding the container around its
 * unchanged pixel data, and reads a profile back. Writing picks an assembler by format; it cuts
 * the original into pieces, adds the profile and queues the result in a detail::Assemblage, which
 * the caller then joins in memory or writes to disk. The caller must refuse unsupported formats
 * first and must drop the assembly when the assembler returns false, because the PNG path can fail
 * after queuing pieces. Reading goes through iccLire, where an empty result stands for both a
 * missing profile and a container that does not parse. The functions share constants but no
 * mutable state.
 */
#include "export/icc_embedding.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <QColorSpace>
#include <QFile>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "export/assemblage_octets.h"
#include "export/ordre_tiff.h"
#include "export/output_names.h"
#include "export/webp_chunks.h"

namespace vantorel::exporter {

namespace {

// The 16 bytes are the 2-byte length field, which counts itself, the 12-byte signature, and the
// piece number and count. The two marker bytes are not part of the length.
constexpr std::size_t kIccJpegMorceau = 65519;  // 65535 - 16 bytes of APP2 header
constexpr uint16_t kTagTiffIcc = 34675;
// Kept just under 2^32 so that file positions still fit the 32-bit offsets of a classic TIFF.
constexpr uint64_t kTiffTailleMax = 0xFFFFFFF0u;
constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
// The signature includes its final NUL, so the length is given explicitly; a view built from the
// bare literal would stop at 11 characters.
constexpr std::string_view kJpegIccEntete("ICC_PROFILE\0", 12);

// Returns false in every case, so that a caller can report and leave in one statement; a null
// `erreur` just drops the message.
bool iccFail(QString* erreur, const char* message) {
    if (erreur != nullptr) *erreur = QString::fromUtf8(message);
    return false;
}

// The conversion to unsigned matters where char is signed: the byte 0xE2 would otherwise read as
// -30 and never equal a marker. There is no bounds check here or in the two readers below, so
// callers test the length first.
uint8_t iccOctet(std::string_view s, std::size_t i) { return uint8_t(s[i]); }

uint32_t iccBe16(std::string_view s, std::size_t i) { return uint32_t(iccOctet(s, i)) << 8 | iccOctet(s, i + 1); }

// Each byte is widened to uint32_t before its shift, since a byte of 0x80 or more shifted left by
// 24 would overflow an int.
uint32_t iccBe32(std::string_view s, std::size_t i) {
    return uint32_t(iccOctet(s, i)) << 24 | uint32_t(iccOctet(s, i + 1)) << 16 | uint32_t(iccOctet(s, i + 2)) << 8 |
           iccOctet(s, i + 3);
}

// Most significant byte first, whatever the machine's own order: 0x0001F400 gives 00 01 F4 00.
std::string iccBe32Octets(uint32_t v) {
    return {char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
}

using detail::OrdreTiff;

// ---- writing -----------------------------------------------------------

bool iccJpegAssembler(std::string_view f, std::string_view profil, detail::Assemblage& sortie, QString* erreur) {
    if (f.size() < 6 || iccOctet(f, 0) != 0xFF || iccOctet(f, 1) != 0xD8) return iccFail(erreur, "JPEG illisible.");
    // Rounded up: a 70000-byte profile needs two pieces, of 65519 and 4481 bytes. An empty profile
    // gives none, so the result then simply loses its old ICC segments.
    const std::size_t pieces = (profil.size() + kIccJpegMorceau - 1) / kIccJpegMorceau;
    // The piece number and the count are one byte each in the APP2 header.
    if (pieces > 255) return iccFail(erreur, "Profil trop volumineux pour un JPEG.");
    std::vector<std::string_view> tete, queue;
    // True while only APP0 and APP1 segments have been seen. Once another marker clears it, a
    // later APP1 goes to `queue` too, so the kept segments hold their relative order: APP0, APP1,
    // DQT, APP1 puts the first two before the new profile and the other two after it.
    bool enTete = true;
    std::size_t pos = 2;
    for (;;) {
        // `pos` never passes the end, because each segment is checked before it is skipped, so the
        // unsigned subtraction cannot wrap. A file that ends before its start-of-scan marker is
        // refused here.
        if (f.size() - pos < 4 || iccOctet(f, pos) != 0xFF) return iccFail(erreur, "JPEG illisible.");
        const uint8_t marqueur = iccOctet(f, pos + 1);
        // Compressed data follows the start of scan and has no segment lengths to walk, so
        // everything from this marker on is copied as one block.
        if (marqueur == 0xDA) break;
        const std::size_t longueur = iccBe16(f, pos + 2);
        if (longueur < 2 || pos + 2 + longueur > f.size()) return iccFail(erreur, "JPEG illisible.");
        const std::string_view segment = f.substr(pos, 2 + longueur);
        // A length of 16 guarantees the signature and both numbering bytes. Other APP2 segments,
        // which carry different signatures, are kept.
        const bool ancienIcc = marqueur == 0xE2 && longueur >= 16 && segment.substr(4, 12) == kJpegIccEntete;
        if (marqueur != 0xE0 && marqueur != 0xE1) enTete = false;
        if (!ancienIcc) (enTete ? tete : queue).push_back(segment);
        pos += 2 + longueur;
    }
    sortie.vue(f.substr(0, 2));
    for (std::string_view s : tete) sortie.vue(s);
    for (std::size_t k = 0; k < pieces; ++k) {
        const std::string_view morceau = profil.substr(k * kIccJpegMorceau, kIccJpegMorceau);
        const std::size_t longueur = morceau.size() + 16;
        std::string entete = {char(0xFF), char(0xE2), char(longueur >> 8), char(longueur & 0xFF)};
        entete.append(kJpegIccEntete);
        // Pieces are numbered from 1, and every piece repeats the total.
        entete += {char(k + 1), char(pieces)};
        sortie.ajouter(std::move(entete));
        sortie.vue(morceau);
    }
    for (std::string_view s : queue) sortie.vue(s);
    sortie.vue(f.substr(pos));
    return true;
}

// The original bytes keep their positions, so offsets stored in the file remain valid. The profile
// and a rewritten copy of IFD0 go at the end, and the header is pointed at the copy; the former
// directory stays in the file, no longer referenced.
bool iccTiffAssembler(std::string_view f, std::string_view profil, detail::Assemblage& sortie, QString* erreur) {
    OrdreTiff ordre;
    uint32_t ifd0 = 0, nombre = 0;
    if (!detail::enteteTiff(f, ordre, ifd0, nombre)) return iccFail(erreur, "TIFF illisible (ou BigTIFF).");
    uint64_t longueur = f.size();
    // TIFF wants offsets on even positions, hence up to two padding bytes. With a 1001-byte file
    // and a 557-byte profile, the profile starts at 1002, ends at 1559, and the new directory
    // starts at 1560.
    const bool pad1 = longueur & 1;
    const uint64_t debutProfil = longueur + pad1;
    const bool pad2 = (debutProfil + profil.size()) & 1;
    const uint64_t nouvelIfd = debutProfil + profil.size() + pad2;

    std::vector<std::string_view> entrees;
    for (uint32_t i = 0; i < nombre; ++i) {
        const std::string_view e = f.substr(ifd0 + 2 + 12 * std::size_t(i), 12);
        // Dropping any existing profile entry leaves the new one as the only entry with this tag.
        if (ordre.u16(e, 0) != kTagTiffIcc) entrees.push_back(e);
    }
    // The 16-bit count of a directory leaves no room for one more entry.
    if (entrees.size() + 1 > 0xFFFF) return iccFail(erreur, "TIFF trop volumineux.");
    std::string entreeIcc;
    ordre.poser16(entreeIcc, kTagTiffIcc);
    // Type 7 is UNDEFINED, plain bytes, so the count that follows is the profile's size in bytes.
    ordre.poser16(entreeIcc, 7);
    ordre.poser32(entreeIcc, uint32_t(profil.size()));
    if (profil.size() <= 4)  // a value of 4 bytes or less sits in the entry itself
        entreeIcc += std::string(profil) + std::string(4 - profil.size(), '\0');
    else
        ordre.poser32(entreeIcc, uint32_t(debutProfil));
    // The vector holds a view of `entreeIcc`, which must therefore stay alive and unmodified until
    // the directory has been built.
    entrees.push_back(entreeIcc);
    // TIFF requires directory entries in ascending tag order.
    std::stable_sort(entrees.begin(), entrees.end(),
                     [&](std::string_view a, std::string_view b) { return ordre.u16(a, 0) < ordre.u16(b, 0); });
    const uint64_t total = nouvelIfd + 2 + 12 * uint64_t(entrees.size()) + 4;
    // The 32-bit conversions above can lose bits only in cases refused here, and nothing has been
    // queued in `sortie` yet.
    if (total > kTiffTailleMax || profil.size() > kTiffTailleMax) return iccFail(erreur, "TIFF trop volumineux.");

    std::string ifd;
    ifd.reserve(2 + 12 * entrees.size() + 4);
    ordre.poser16(ifd, uint32_t(entrees.size()));
    for (std::string_view e : entrees) ifd.append(e);
    // The link to the next directory is carried over, so the following pages of a multi-page file
    // stay reachable.
    ifd.append(f.substr(ifd0 + 2 + 12 * std::size_t(nombre), 4));
    std::string offset;
    ordre.poser32(offset, uint32_t(nouvelIfd));

    // Byte order and magic are kept, the new directory offset replaces bytes 4 to 7, and the rest
    // follows unchanged from byte 8.
    sortie.vue(f.substr(0, 4));
    sortie.ajouter(std::move(offset));
    sortie.vue(f.substr(8));
    if (pad1) sortie.ajouter(std::string(1, '\0'));
    sortie.vue(profil);
    if (pad2) sortie.ajouter(std::string(1, '\0'));
    sortie.ajouter(std::move(ifd));
    return true;
}

bool iccPngAssembler(std::string_view f, std::string_view profil, detail::Assemblage& sortie, QString* erreur) {
    // The signature and a complete IHDR chunk take 8 + 25 = 33 bytes.
    if (f.size() <= 32 || f.substr(0, 8) != kPngSignature || f.substr(12, 4) != "IHDR")
        return iccFail(erreur, "PNG illisible.");
    // The profile name, its terminating NUL, then compression method 0 (deflate). The explicit
    // length keeps both NULs.
    std::string donnees("ICC profile\0\0", 13);
    // The buffer is sized for the worst case; compress2 then replaces `compresse` with the real
    // size, to which the buffer is cut.
    uLongf compresse = compressBound(uLong(profil.size()));
    const std::size_t debut = donnees.size();
    donnees.resize(debut + compresse);
    if (compress2(reinterpret_cast<Bytef*>(donnees.data() + debut), &compresse,
                  reinterpret_cast<const Bytef*>(profil.data()), uLong(profil.size()), 9) != Z_OK)
        return iccFail(erreur, "PNG illisible.");
    donnees.resize(debut + compresse);
    // The length field counts the data alone, while the CRC covers the type and the data but not
    // the length, hence the skip of 4 bytes below.
    std::string chunk = iccBe32Octets(uint32_t(donnees.size())) + "iCCP" + donnees;
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(chunk.data() + 4), uInt(chunk.size() - 4));
    chunk += iccBe32Octets(uint32_t(crc));

    sortie.vue(f.substr(0, 8));
    bool ihdr = false;
    std::size_t pos = 8;
    while (f.size() - pos >= 12) {
        const uint64_t longueur = iccBe32(f, pos);
        // The sum is done in 64 bits or wider, so a huge declared length cannot wrap round and
        // pass.
        if (pos + 12 + longueur > f.size()) return iccFail(erreur, "PNG illisible.");
        const std::string_view type = f.substr(pos + 4, 4);
        // An old profile would be a duplicate, and PNG does not want an sRGB chunk beside iCCP.
        // Other chunks are copied whole, with their own CRC.
        if (type != "iCCP" && type != "sRGB") {
            sortie.vue(f.substr(pos, std::size_t(12 + longueur)));
            // Right after IHDR puts the profile ahead of PLTE and IDAT, as PNG requires. The flag
            // also ensures that `chunk` is moved from only once.
            if (type == "IHDR" && !ihdr) {
                ihdr = true;
                sortie.ajouter(std::move(chunk));
            }
        }
        pos += std::size_t(12 + longueur);
    }
    if (!ihdr) return iccFail(erreur, "PNG illisible.");
    return true;
}

bool iccAssembler(std::string_view f, ExportSettings::Format format, const std::string& profil,
                  detail::Assemblage& sortie, QString* erreur) {
    switch (format) {
        case ExportSettings::Jpeg: return iccJpegAssembler(f, profil, sortie, erreur);
        case ExportSettings::Tiff: return iccTiffAssembler(f, profil, sortie, erreur);
        case ExportSettings::Png: return iccPngAssembler(f, profil, sortie, erreur);
        case ExportSettings::WebP: {
            std::string message;
            if (detail::assemblerProfilIccWebP(f, profil, sortie, &message)) return true;
            if (erreur != nullptr) *erreur = QString::fromStdString(message);
            return false;
        }
        // Sets no message: callers run iccFormatRefuse beforehand, which reports the formats that
        // have no assembler.
        default: return false;
    }
}

// True means refused, the reverse of the assemblers' convention. The range test relies on the
// enum's order, with the formats that can be patched lying from Jpeg up to, but not including,
// Avif.
bool iccFormatRefuse(ExportSettings::Format format, QString* erreur) {
    if (format >= ExportSettings::Jpeg && format < ExportSettings::Avif) return false;
    iccFail(erreur, "En AVIF, le profil ICC n'est écrit que par le module d'encodage, il ne peut pas être ajouté après.");
    return true;
}

// ---- reading -----------------------------------------------------------

QByteArray iccDepuis(std::string_view s) { return QByteArray(s.data(), qsizetype(s.size())); }

QByteArray iccLireJpeg(std::string_view f) {
    if (f.size() < 4 || iccOctet(f, 0) != 0xFF || iccOctet(f, 1) != 0xD8 || f.size() <= 5) return {};
    // Piece number and payload. The views point into `f`, and the bytes are copied only when the
    // profile is joined.
    std::vector<std::pair<uint8_t, std::string_view>> pieces;
    std::size_t pos = 2;
    while (f.size() - pos >= 4 && iccOctet(f, pos) == 0xFF) {
        const uint8_t marqueur = iccOctet(f, pos + 1);
        if (marqueur == 0xD9 || marqueur == 0xDA) break;
        const std::size_t longueur = iccBe16(f, pos + 2);
        if (longueur < 2 || pos + 2 + longueur > f.size()) return {};
        // The payload starts 18 bytes after the marker (2 marker, 2 length, 12 signature, 2
        // numbering) and holds the declared length minus 16.
        if (marqueur == 0xE2 && longueur >= 16 && f.substr(pos + 4, 12) == kJpegIccEntete)
            pieces.emplace_back(iccOctet(f, pos + 16), f.substr(pos + 18, longueur - 16));
        pos += 2 + longueur;
    }
    // Pieces are joined by number, not by their order in the file; equal numbers keep file order.
    std::stable_sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QByteArray profil;
    for (const auto& p : pieces) profil.append(p.second.data(), qsizetype(p.second.size()));
    return profil;
}

QByteArray iccLireTiff(std::string_view f) {
    OrdreTiff ordre;
    uint32_t ifd0 = 0, nombre = 0;
    if (!detail::enteteTiff(f, ordre, ifd0, nombre) || nombre == 0) return {};
    for (uint32_t i = 0; i < nombre; ++i) {
        const std::size_t e = ifd0 + 2 + 12 * std::size_t(i);
        if (ordre.u16(f, e) != kTagTiffIcc) continue;
        const uint32_t compte = ordre.u32(f, e + 4);
        // Up to 4 bytes, the value sits in the offset field itself, mirroring what
        // iccTiffAssembler writes.
        if (compte <= 4) return iccDepuis(f.substr(e + 8, compte));
        const uint32_t offset = ordre.u32(f, e + 8);
        // Added in 64 bits: in 32 bits, offset 0xFFFFFFF0 plus 32 would wrap to 16 and look valid.
        if (uint64_t(offset) + compte > f.size()) return {};
        return iccDepuis(f.substr(offset, compte));
    }
    return {};
}

// The zlib stream inflated, at most kPngProfilMax bytes of it; empty when it
// does not inflate to its end within that bound.
QByteArray iccInflerBorne(std::string_view flux) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return {};
    constexpr qsizetype kPlafond = qsizetype(detail::kPngProfilMax) + 1;  // one byte more tells "too big"
    QByteArray sortie;
    // Starts at 1 MiB and doubles as needed up to 64 MiB, then grows by the single extra byte. A
    // profile of exactly 64 MiB is thus still accepted.
    sortie.resize(1 << 20);
    z.next_out = reinterpret_cast<Bytef*>(sortie.data());
    z.avail_out = uInt(sortie.size());
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(flux.data()));
    std::size_t resteEntree = flux.size();
    bool fini = false;
    for (;;) {
        // zlib counts available input in a 32-bit integer, so a long stream is fed in slices of at
        // most 1 GiB; next_in advances by itself and needs no reset.
        if (z.avail_in == 0 && resteEntree > 0) {
            const std::size_t n = std::min<std::size_t>(resteEntree, 1u << 30);
            z.avail_in = uInt(n);
            resteEntree -= n;
        }
        if (z.avail_out == 0) {
            if (sortie.size() >= kPlafond) break;
            // Resizing can move the buffer, so the output pointer is recomputed from the number of
            // bytes already produced.
            const qsizetype produit = qsizetype(z.total_out);
            sortie.resize(std::min<qsizetype>(sortie.size() * 2, kPlafond));
            z.next_out = reinterpret_cast<Bytef*>(sortie.data() + produit);
            z.avail_out = uInt(sortie.size() - produit);
        }
        const int rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            fini = true;
            break;
        }
        if (rc == Z_BUF_ERROR && z.avail_in == 0 && resteEntree == 0) break;  // the input ends inside the stream
        // Z_BUF_ERROR only means that no progress was possible, and the next turn supplies input
        // or room. Other codes end the loop by break rather than return, so that inflateEnd still
        // releases zlib's state.
        if (rc != Z_OK && rc != Z_BUF_ERROR) break;
    }
    const qsizetype produit = qsizetype(z.total_out);
    inflateEnd(&z);
    if (!fini || produit > detail::kPngProfilMax) return {};
    sortie.resize(produit);
    return sortie;
}

QByteArray iccLirePng(std::string_view f) {
    if (f.size() < 8 || f.substr(0, 8) != kPngSignature) return {};
    std::size_t pos = 8;
    while (f.size() - pos >= 12) {
        const uint64_t longueur = iccBe32(f, pos);
        if (pos + 12 + longueur > f.size()) return {};
        const std::string_view type = f.substr(pos + 4, 4);
        // A profile must come before the image data, so the search can stop here.
        if (type == "IDAT") return {};
        if (type == "iCCP") {
            const std::string_view donnees = f.substr(pos + 8, std::size_t(longueur));
            // After the name come its NUL and one method byte, then the zlib stream. For a chunk
            // written by iccPngAssembler the NUL is at 11 and the stream starts at 13.
            const std::size_t nul = donnees.find('\0');
            if (nul == std::string_view::npos || nul + 1 >= donnees.size()) return {};
            return iccInflerBorne(donnees.substr(nul + 2));
        }
        pos += std::size_t(12 + longueur);
    }
    return {};
}

// The pointer refers to an element of `boites`, so the list must outlive it and stay unchanged; do
// not pass a temporary.
const BoiteIsobmff* iccPremiere(const QList<BoiteIsobmff>& boites, const char* type) {
    for (const BoiteIsobmff& b : boites)
        if (b.type == type) return &b;
    return nullptr;
}

// Finds the profile of the primary image: pitm gives its item number, ipma the property indices
// tied to that item, and ipco the properties those indices select. Profiles attached only to other
// items, such as thumbnails, are not returned.
QByteArray iccLireAvif(const QByteArray& octets) {
    const std::string_view f(octets.constData(), std::size_t(octets.size()));
    const QList<BoiteIsobmff> haut = boitesIsobmff(octets, 0, octets.size());
    const BoiteIsobmff* meta = iccPremiere(haut, "meta");
    if (meta == nullptr || meta->fin - meta->debutCharge < 4) return {};
    // meta starts with 4 bytes of version and flags, which must be skipped before its child boxes.
    const QList<BoiteIsobmff> enfants = boitesIsobmff(octets, meta->debutCharge + 4, meta->fin);

    const BoiteIsobmff* pitm = iccPremiere(enfants, "pitm");
    if (pitm == nullptr || pitm->fin - pitm->debutCharge < 6) return {};
    const std::size_t p = std::size_t(pitm->debutCharge);
    const int64_t taillePitm = pitm->fin - pitm->debutCharge;
    // Version 0 stores a 16-bit item number, later versions a 32-bit one, which needs 8 bytes of
    // payload.
    const uint32_t primaire = iccOctet(f, p) == 0 ? iccBe16(f, p + 4) : (taillePitm >= 8 ? iccBe32(f, p + 4) : 0);

    const BoiteIsobmff* iprp = iccPremiere(enfants, "iprp");
    if (iprp == nullptr) return {};
    const QList<BoiteIsobmff> dansIprp = boitesIsobmff(octets, iprp->debutCharge, iprp->fin);
    const BoiteIsobmff* ipco = iccPremiere(dansIprp, "ipco");
    const QList<BoiteIsobmff> proprietes =
        ipco != nullptr ? boitesIsobmff(octets, ipco->debutCharge, ipco->fin) : QList<BoiteIsobmff>();

    std::vector<uint32_t> indices;
    for (const BoiteIsobmff& ipma : dansIprp) {
        if (ipma.type != "ipma") continue;
        const std::size_t fin = std::size_t(ipma.fin);
        std::size_t pos = std::size_t(ipma.debutCharge);
        if (fin - pos < 8) continue;
        const uint8_t version = iccOctet(f, pos);
        // Bit 0 of the flags selects 16-bit associations instead of 8-bit ones.
        const bool indices16 = (iccOctet(f, pos + 3) & 1) != 0;
        const uint32_t entrees = iccBe32(f, pos + 4);
        pos += 8;
        for (uint32_t e = 0; e < entrees; ++e) {
            const std::size_t tailleItem = version == 0 ? 2 : 4;
            // The declared entry count is not relied on: the loop stops as soon as the box has no
            // room for an item number and its association count.
            if (fin - pos < tailleItem + 1) break;
            const uint32_t item = version == 0 ? iccBe16(f, pos) : iccBe32(f, pos);
            pos += tailleItem;
            const uint8_t associations = iccOctet(f, pos++);
            bool tronque = false;
            for (uint8_t a = 0; a < associations; ++a) {
                const std::size_t taille = indices16 ? 2 : 1;
                if (fin - pos < taille) {
                    tronque = true;
                    break;
                }
                // The top bit marks a property as essential and is not part of the index: 0x83 in
                // 8 bits and 0x8003 in 16 bits both mean property 3.
                const uint32_t index = indices16 ? iccBe16(f, pos) & 0x7FFF : iccOctet(f, pos) & 0x7F;
                pos += taille;
                // Associations of other items are still read, since that is the only way to reach
                // the next entry.
                if (item == primaire) indices.push_back(index);
            }
            if (tronque) break;
        }
    }
    for (uint32_t index : indices) {
        // Indices count from 1, and 0 means no property, hence the subtraction below.
        if (index < 1 || index > uint32_t(proprietes.size())) continue;
        const BoiteIsobmff& colr = proprietes[qsizetype(index - 1)];
        if (colr.type != "colr" || colr.fin - colr.debutCharge < 4) continue;
        // A colr box can also hold coded colour values (nclx) instead of a profile; the search
        // then goes on to the next property.
        if (f.substr(std::size_t(colr.debutCharge), 4) != "prof") continue;
        return iccDepuis(f.substr(std::size_t(colr.debutCharge) + 4, std::size_t(colr.fin - colr.debutCharge - 4)));
    }
    return {};
}

QByteArray iccLire(const QByteArray& octets, ExportSettings::Format format) {
    const std::string_view f(octets.constData(), std::size_t(octets.size()));
    switch (format) {
        case ExportSettings::Jpeg: return iccLireJpeg(f);
        case ExportSettings::Tiff: return iccLireTiff(f);
        case ExportSettings::Png: return iccLirePng(f);
        case ExportSettings::WebP: {
            const std::string profil = profilIccWebP(f);
            return QByteArray(profil.data(), qsizetype(profil.size()));
        }
        case ExportSettings::Avif: return iccLireAvif(octets);
        default: return {};
    }
}

}  // namespace

// The output pointers may each be null, and none is written when the header is refused.
bool lireEnteteTiff(const QByteArray& octets, OrdreOctets* ordre, uint32_t* offsetIfd0, uint32_t* nombreEntrees) {
    OrdreTiff o;
    uint32_t offset = 0, nombre = 0;
    if (!detail::enteteTiff(std::string_view(octets.constData(), std::size_t(octets.size())), o, offset, nombre))
        return false;
    if (ordre != nullptr) *ordre = o.grand ? OrdreOctets::GrandBoutiste : OrdreOctets::PetitBoutiste;
    if (offsetIfd0 != nullptr) *offsetIfd0 = offset;
    if (nombreEntrees != nullptr) *nombreEntrees = nombre;
    return true;
}

QList<BoiteIsobmff> boitesIsobmff(const QByteArray& octets, int64_t debut, int64_t fin) {
    QList<BoiteIsobmff> boites;
    const std::string_view f(octets.constData(), std::size_t(octets.size()));
    fin = std::min<int64_t>(fin, octets.size());
    if (debut < 0 || debut >= fin) return boites;
    int64_t pos = debut;
    while (fin - pos >= 8) {
        uint64_t taille = iccBe32(f, std::size_t(pos));
        int64_t entete = 8;
        // A 32-bit size of 1 announces a 64-bit size after the type, making the header 16 bytes; a
        // size of 0 means the box runs to the end of the range.
        if (taille == 1) {
            if (fin - pos < 16) return {};
            taille = uint64_t(iccBe32(f, std::size_t(pos) + 8)) << 32 | iccBe32(f, std::size_t(pos) + 12);
            entete = 16;
        } else if (taille == 0) {
            taille = uint64_t(fin - pos);
        }
        // Tested while still unsigned, so a size above the int64_t range is refused before
        // conversion. The lower bound also guarantees that the loop advances.
        if (taille < uint64_t(entete) || taille > uint64_t(fin - pos)) return {};
        boites.append({QByteArray(f.data() + pos + 4, 4), pos + entete, pos + int64_t(taille)});
        pos += int64_t(taille);
    }
    return boites;
}

QByteArray detail::profilIccDepuisOctets(const QByteArray& fichier, ExportSettings::Format format) {
    return iccLire(fichier, format);
}

// `sortie` may be null, which only tests whether the profile can be embedded; it is left unchanged
// on failure.
bool detail::incorporerProfilIccOctets(const QByteArray& fichier, ExportSettings::Format format,
                                       const QByteArray& profil, QByteArray* sortie, QString* erreur) {
    if (iccFormatRefuse(format, erreur)) return false;
    const std::string profilChaine(profil.constData(), std::size_t(profil.size()));
    detail::Assemblage assemblage;
    if (!iccAssembler(std::string_view(fichier.constData(), std::size_t(fichier.size())), format, profilChaine,
                      assemblage, erreur))
        return false;
    if (sortie != nullptr) {
        sortie->clear();
        sortie->reserve(qsizetype(assemblage.taille()));
        for (std::string_view m : assemblage.morceaux()) sortie->append(m.data(), qsizetype(m.size()));
    }
    return true;
}

bool incorporerProfilIcc(const QString& chemin, ExportSettings::Format format, const QByteArray& profil,
                         QString* erreur) {
    if (iccFormatRefuse(format, erreur)) return false;
    const std::string fichierLocal = QFile::encodeName(chemin).toStdString();
    std::string contenu;
    if (!detail::lireFichierEntier(fichierLocal, contenu)) return iccFail(erreur, "Fichier exporté illisible.");
    const std::string profilChaine(profil.constData(), std::size_t(profil.size()));
    detail::Assemblage assemblage;
    // The whole new content is assembled before the file is opened for writing, so a refusal up to
    // this point leaves the file intact.
    if (!iccAssembler(contenu, format, profilChaine, assemblage, erreur)) return false;
    if (detail::descripteurTemporaire(fichierLocal) >= 0) {
        // An export's temporary file: rewritten through the descriptor that created it.
        std::string raison;
        if (!detail::reecrireTemporaire(fichierLocal, assemblage.morceaux(), contenu, &raison))
            return iccFail(erreur, ("Écriture du profil dans le fichier impossible : " + raison + ".").c_str());
        return true;
    }
    // O_TRUNC empties the file at once, so a failure after this line loses its former content.
    // Without O_CREAT a file that has disappeared is an error, and O_NOFOLLOW refuses a path whose
    // last component is a symbolic link.
    const int fd = ::open(fichierLocal.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return iccFail(erreur, "Écriture du profil dans le fichier impossible.");
    const bool ecrit = detail::ecrireMorceaux(fd, assemblage.morceaux());
    // close comes first in the test so that the descriptor is released even when the write failed;
    // an error reported by close also counts as a failed write.
    if (::close(fd) != 0 || !ecrit) return iccFail(erreur, "Écriture du profil dans le fichier impossible.");
    return true;
}

QByteArray profilIccIncorpore(const QString& chemin, ExportSettings::Format format) {
    if (format < ExportSettings::Jpeg || format > ExportSettings::Avif) return {};
    std::string contenu;
    if (!detail::lireFichierEntier(QFile::encodeName(chemin).toStdString(), contenu)) return {};
    // Every reader copies what it returns.
    return iccLire(QByteArray::fromRawData(contenu.data(), qsizetype(contenu.size())), format);
}

// Acceptance for AVIF does not mean that incorporerProfilIcc will take the file: that function
// refuses AVIF whatever the profile.
QString refusProfilIccPourFormat(ExportSettings::Format format, const QByteArray& profil) {
    if (format >= ExportSettings::Jpeg && format <= ExportSettings::WebP) return {};
    if (format == ExportSettings::Avif && QColorSpace::fromIccProfile(profil).isValid()) return {};
    return QString::fromUtf8(
        "Ce profil ICC ne peut pas être incorporé en AVIF, le module d'encodage ne le transmet pas. Choisissez JPEG, "
        "PNG, TIFF ou WebP.");
}

}  // namespace vantorel::exporter
