/*
 * Joins a primary JPEG and a gain map JPEG into one file described by XMP, ISO and MPF segments,
 * and reads such a file back. ecrireGainMapDansJpeg encodes the map and replaces a file on disk,
 * assemblerConteneur works on byte arrays, and both leave the layout to
 * detail::assemblerConteneurVues. The map's final size must be known first, because it is written
 * into the primary's XMP, whose own size then fixes the MPF offsets. analyserConteneur follows the
 * MPF index to the map and relies on the byte positions that gmBlocIso writes.
 */
#include "export/gain_map.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

#include "export/assemblage_octets.h"
#include "export/output_names.h"

namespace vantorel::exporter::gainmap {

namespace {

using exporter::detail::Assemblage;

// The explicit lengths of these constants keep the zero bytes, which a view built from a plain C
// string would cut off. Here 27 characters and the terminator make 28.
constexpr std::string_view kUrnIso{"urn:iso:std:iso:ts:21496:-1\0", 28};
constexpr std::string_view kEspaceXmp{"http://ns.adobe.com/xap/1.0/\0", 29};
constexpr std::string_view kMpf{"MPF\0", 4};
constexpr std::string_view kOrdreMm{"MM\0\x2A", 4};
constexpr std::string_view kOrdreIi{"II\x2A\0", 4};
constexpr const char* kEnteteXpacket = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>";
constexpr const char* kFinXpacket = "<?xpacket end=\"w\"?>";
// Whole MPF segment: 2 bytes of marker, 2 of length, 4 of "MPF\0", 8 of byte order and directory
// offset, 2 of entry count, 36 for three entries, 4 for the next directory and 32 for two image
// records, 90 in all.
constexpr std::size_t kTailleMpf = 90;

// Returns false in every case, so a caller can report and leave in one statement; error may be
// null.
bool gmEchec(QString* error, const QString& message) {
    if (error) *error = message;
    return false;
}

// The cast matters where char is signed: the byte 0xFF would otherwise compare as -1. No bounds
// are checked here or in the readers built on it, so callers test the size first.
unsigned gmOctet(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }
uint32_t gm16(std::string_view s, std::size_t i) { return (gmOctet(s, i) << 8) | gmOctet(s, i + 1); }
uint32_t gm32(std::string_view s, std::size_t i, bool grand = true) {
    if (grand) return (uint32_t(gmOctet(s, i)) << 24) | (gmOctet(s, i + 1) << 16) | (gmOctet(s, i + 2) << 8) | gmOctet(s, i + 3);
    return (uint32_t(gmOctet(s, i + 3)) << 24) | (gmOctet(s, i + 2) << 16) | (gmOctet(s, i + 1) << 8) | gmOctet(s, i);
}
uint32_t gm16o(std::string_view s, std::size_t i, bool grand) {
    return grand ? gm16(s, i) : (gmOctet(s, i + 1) << 8) | gmOctet(s, i);
}

void gmPoser16(std::string& s, uint32_t v) {
    s += char((v >> 8) & 0xFF);
    s += char(v & 0xFF);
}
void gmPoser32(std::string& s, uint32_t v) {
    for (int d : {24, 16, 8, 0}) s += char((v >> d) & 0xFF);
}

// Fractions over 65536, numerators rounded half away from zero.
uint32_t gmFractionNonSignee(float v) {
    // Written as a negation so that NaN gives 0 too, like zero and negative values. 2.5 gives
    // 163840; from 65536 upwards the numerator stays at its maximum.
    if (!(v > 0)) return 0;
    const double n = std::round(double(v) * 65536.0);
    return n >= 4294967295.0 ? 4294967295u : uint32_t(n);
}
int32_t gmFractionSignee(float v) {
    if (std::isnan(v)) return 0;
    const double n = std::round(double(v) * 65536.0);
    // The limits are tested before the cast, which would be undefined outside the int32_t range.
    // -1.5 gives -98304.
    if (n <= -2147483648.0) return INT32_MIN;
    if (n >= 2147483647.0) return INT32_MAX;
    return int32_t(n);
}

bool gmEstJpeg(std::string_view s) { return s.size() > 4 && gmOctet(s, 0) == 0xFF && gmOctet(s, 1) == 0xD8; }

// One marker gmSegment; false when the payload cannot fit one.
bool gmSegment(unsigned marqueur, std::string_view charge, std::string& out) {
    // The length field has 16 bits and counts itself but not the marker, so a payload may hold at
    // most 65533 bytes. Ten bytes of payload give a length of 12 and a segment of 14.
    if (charge.size() + 2 > 0xFFFF) return false;
    out.clear();
    out.reserve(charge.size() + 4);
    out += '\xFF';
    out += char(marqueur);
    gmPoser16(out, uint32_t(charge.size() + 2));
    out.append(charge);
    return true;
}

// After SOI and the leading JFIF and Exif segments.
std::size_t gmPointInsertion(std::string_view j) {
    // Position 2 is just after SOI. A JFIF segment with length 16 moves it to 20; the first
    // segment of another kind, or a malformed length, ends the search where it stands.
    std::size_t p = 2;
    while (p + 4 <= j.size()) {
        if (gmOctet(j, p) != 0xFF) break;
        const std::size_t l = gm16(j, p + 2);
        if (l < 2 || p + 2 + l > j.size()) break;
        const unsigned m = gmOctet(j, p + 1);
        // XMP uses the same APP1 marker as Exif, so the identifier decides. The size test keeps
        // the comparison inside the payload.
        const bool exif = m == 0xE1 && l - 2 >= 6 && j.substr(p + 4, 6) == std::string_view("Exif\0\0", 6);
        if (m != 0xE0 && !exif) break;
        p += 2 + l;
    }
    return p;
}

// The header segments of the JPEG in [debut, fin): each with its marker,
// the position of its payload and the payload's size.
void gmParcourirSegments(std::string_view f, std::size_t debut, std::size_t fin,
                       const std::function<void(unsigned, std::size_t, std::size_t, std::size_t)>& visite) {
    // The callback's second argument is the start of the segment itself, at its 0xFF byte. Since a
    // segment is visited only when it lies wholly before fin, callbacks may read their n payload
    // bytes without further checks.
    std::size_t p = debut + 2;
    while (p + 1 < fin && gmOctet(f, p) == 0xFF) {
        const unsigned m = gmOctet(f, p + 1);
        // EOI or SOS ends the headers; after SOS comes compressed data that has no segment
        // structure.
        if (m == 0xD9 || m == 0xDA) break;
        // These markers stand alone without a length field, so only their two bytes are skipped.
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
            p += 2;
            continue;
        }
        if (p + 4 > fin) break;
        const std::size_t l = gm16(f, p + 2);
        if (l < 2 || p + 2 + l > fin) break;
        visite(m, p, p + 4, l - 2);
        p += 2 + l;
        if (fin - p < 4) break;
    }
}

bool gmCommencePar(std::string_view s, std::size_t at, std::size_t n, std::string_view prefixe) {
    // n is the payload size; testing it first stops a prefix from matching bytes that belong to
    // the next segment.
    return n >= prefixe.size() && s.substr(at, prefixe.size()) == prefixe;
}

// Nine significant digits are enough to restore a float exactly, and QString::number writes a
// decimal point whatever the locale.
std::string gmNombreXmp(float v) { return QString::number(double(v), 'g', 9).toStdString(); }

std::string paquetCarte(const Metadonnees& m) {
    std::string s = kEnteteXpacket;
    s += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description rdf:about=\"\" xmlns:hdrgm=\"http://ns.adobe.com/hdr-gain-map/1.0/\" hdrgm:Version=\"1.0\"";
    const std::pair<const char*, float> valeurs[] = {
        {"GainMapMin", m.gainMapMin},         {"GainMapMax", m.gainMapMax}, {"Gamma", m.gamma},
        {"OffsetSDR", m.offsetSdr},           {"OffsetHDR", m.offsetHdr},   {"HDRCapacityMin", m.hdrCapacityMin},
        {"HDRCapacityMax", m.hdrCapacityMax},
    };
    for (const auto& [nom, v] : valeurs) s += std::string(" hdrgm:") + nom + "=\"" + gmNombreXmp(v) + "\"";
    s += std::string(" hdrgm:BaseRenditionIsHDR=\"") + (m.baseRenditionIsHdr ? "True" : "False") + "\"/>";
    s += "</rdf:RDF></x:xmpmeta>";
    s += kFinXpacket;
    return s;
}

// The container directory: the primary, then the gain map of `longueur` bytes.
std::string gmRepertoire(std::size_t longueur) {
    return "<Container:Directory><rdf:Seq><rdf:li rdf:parseType=\"Resource\"><Container:Item Item:Semantic=\"Primary\" "
           "Item:Mime=\"image/jpeg\"/></rdf:li><rdf:li rdf:parseType=\"Resource\"><Container:Item "
           "Item:Semantic=\"GainMap\" Item:Mime=\"image/jpeg\" Item:Length=\"" +
           std::to_string(longueur) + "\"/></rdf:li></rdf:Seq></Container:Directory>";
}

constexpr const char* kEspacesConteneur =
    "xmlns:Container=\"http://ns.google.com/photos/1.0/container/\" "
    "xmlns:Item=\"http://ns.google.com/photos/1.0/container/item/\" "
    "xmlns:hdrgm=\"http://ns.adobe.com/hdr-gain-map/1.0/\" hdrgm:Version=\"1.0\"";

// Used when the primary has no XMP of its own; otherwise paquetAugmente puts the same directory
// into the existing packet.
std::string paquetPrimaire(std::size_t longueurCarte) {
    std::string s = kEnteteXpacket;
    s += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description rdf:about=\"\" ";
    s += kEspacesConteneur;
    s += ">" + gmRepertoire(longueurCarte) + "</rdf:Description></rdf:RDF></x:xmpmeta>";
    s += kFinXpacket;
    return s;
}

// The photo's own packet with the directory as one more description of the
// same resource (right after the rdf:RDF start tag), its namespaces declared
// on it. Padding before the packet's end gives way when the gmSegment would
// overflow. Nothing when the packet has no rdf:RDF element or cannot fit.
std::optional<std::string> paquetAugmente(std::string_view paquet, std::size_t longueurCarte, QString* error) {
    const std::size_t rdf = paquet.find("<rdf:RDF");
    // Starts after the 8 characters of "<rdf:RDF" and looks for the tag's closing bracket. Quoted
    // attribute values are skipped because they may contain a ">" themselves.
    std::size_t fin = rdf == std::string_view::npos ? rdf : rdf + 8;
    char guillemet = 0;
    for (; fin != std::string_view::npos && fin < paquet.size(); ++fin) {
        const char c = paquet[fin];
        if (guillemet != 0) {
            if (c == guillemet) guillemet = 0;
        } else if (c == '"' || c == '\'') {
            guillemet = c;
        } else if (c == '>') {
            break;
        }
    }
    // A self-closing rdf:RDF has no content in which to insert the description, so it is refused
    // like a missing or unfinished tag.
    if (fin == std::string_view::npos || fin >= paquet.size() || paquet[fin - 1] == '/') {
        gmEchec(error, QStringLiteral("Gain map : paquet XMP de l'image illisible."));
        return std::nullopt;
    }
    const std::string description =
        std::string("<rdf:Description rdf:about=\"\" xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" ") +
        kEspacesConteneur + ">" + gmRepertoire(longueurCarte) + "</rdf:Description>";
    std::string s;
    s.reserve(paquet.size() + description.size());
    s.append(paquet.substr(0, fin + 1)).append(description).append(paquet.substr(fin + 1));
    // Largest packet that gmSegment accepts after the XMP prefix: 65535 - 2 - 29 = 65504 bytes.
    const std::size_t place = 0xFFFF - 2 - kEspaceXmp.size();
    if (s.size() > place) {
        const std::size_t finPaquet = s.rfind("<?xpacket end");
        std::size_t blanc = finPaquet;
        while (blanc != std::string::npos && blanc > 0 &&
               (s[blanc - 1] == ' ' || s[blanc - 1] == '\n' || s[blanc - 1] == '\r' || s[blanc - 1] == '\t'))
            --blanc;
        // Removes no more padding than needed: a packet of 65600 bytes with 2000 blanks loses 96
        // of them. With too little padding the next test still fails.
        if (finPaquet != std::string::npos) s.erase(blanc, std::min(finPaquet - blanc, s.size() - place));
    }
    if (s.size() > place) {
        gmEchec(error, QStringLiteral("Gain map : paquet XMP de l'image trop long pour y ajouter la gain map."));
        return std::nullopt;
    }
    return s;
}

// The first XMP APP1 among the header segments: gmSegment position and size.
bool gmSegmentXmp(std::string_view j, std::size_t* position, std::size_t* taille) {
    // The walk cannot be stopped from the callback, so this flag keeps later XMP segments from
    // replacing the first. The size stored includes the 4 bytes of marker and length; without a
    // match both outputs stay untouched.
    bool trouve = false;
    gmParcourirSegments(j, 0, j.size(), [&](unsigned m, std::size_t debut, std::size_t charge, std::size_t n) {
        if (!trouve && m == 0xE1 && gmCommencePar(j, charge, n, kEspaceXmp)) {
            trouve = true;
            *position = debut;
            *taille = n + 4;
        }
    });
    return trouve;
}

// After the identifier come 5 bytes, two capacity fractions and five value fractions of 8 bytes
// each: 5 + 16 + 40 = 61, the minimum that analyserConteneur asks for. Any change of order must be
// made there as well.
std::string gmBlocIso(const Metadonnees& m) {
    std::string b(kUrnIso);
    b += std::string("\0\0\0\0\x02", 5);
    // The base image's capacity comes first, the alternative's second. With an SDR base the pair
    // is 0 and hdrCapacityMax; hdrCapacityMin is not stored in this block.
    gmPoser32(b, gmFractionNonSignee(m.baseRenditionIsHdr ? m.hdrCapacityMax : 0.0f));
    gmPoser32(b, 65536);
    gmPoser32(b, gmFractionNonSignee(m.baseRenditionIsHdr ? 0.0f : m.hdrCapacityMax));
    gmPoser32(b, 65536);
    for (int i = 0; i < 5; ++i) {
        const float v = i == 0 ? m.gainMapMin : i == 1 ? m.gainMapMax : i == 2 ? m.gamma : i == 3 ? m.offsetSdr : m.offsetHdr;
        // Gamma alone is unsigned. A negative numerator is stored in two's complement, so -1.5
        // becomes 0xFFFE8000 over 65536.
        gmPoser32(b, i == 2 ? gmFractionNonSignee(v) : uint32_t(gmFractionSignee(v)));
        gmPoser32(b, 65536);
    }
    return b;
}

double gmFractionLue(std::string_view s, std::size_t i, bool signee) {
    const uint32_t num = gm32(s, i), den = gm32(s, i + 4);
    // A zero denominator in the file reads as 0 instead of dividing by it.
    if (den == 0) return 0;
    return (signee ? double(int32_t(num)) : double(num)) / double(den);
}

}  // namespace

namespace detail {

// Settles all sizes before handing the first piece to sortie, so a failure leaves sortie as it
// was. The pieces must be added in the order assumed by the size arithmetic.
bool assemblerConteneurVues(std::string_view primaire, std::string_view carte, const Metadonnees& m,
                            Assemblage& sortie, QString* error) {
    if (!gmEstJpeg(primaire) || !gmEstJpeg(carte))
        return gmEchec(error, QStringLiteral("Gain map : l'une des deux images n'est pas un JPEG valide."));
    const QString incoherent = QStringLiteral("Gain map : index MPF incohérent.");
    // The gain map with its XMP and ISO metadata.
    std::string xmpCarte, isoCarte;
    if (!gmSegment(0xE1, std::string(kEspaceXmp) + paquetCarte(m), xmpCarte) || !gmSegment(0xE2, gmBlocIso(m), isoCarte))
        return gmEchec(error, incoherent);
    const std::size_t pc = gmPointInsertion(carte);
    // Final size of the gain map. It is needed before the primary's packet is built, since its
    // digits are part of that packet's text and so of its length.
    const std::size_t g = carte.size() + xmpCarte.size() + isoCarte.size();

    // The primary: its own packet takes the directory, or one is added.
    std::size_t q = 0, lq = 0;
    std::string xmpPrimaire;
    if (gmSegmentXmp(primaire, &q, &lq)) {
        // The segment size lq includes marker, length field and XMP prefix; taking them off leaves
        // the packet alone.
        const auto paquet = paquetAugmente(primaire.substr(q + 4 + kEspaceXmp.size(), lq - 4 - kEspaceXmp.size()), g, error);
        if (!paquet) return false;
        if (!gmSegment(0xE1, std::string(kEspaceXmp) + *paquet, xmpPrimaire)) return gmEchec(error, incoherent);
    } else {
        // Nothing is replaced in this case: q is an insertion point and lq stays 0, so the sums
        // and cuts below serve both cases.
        q = gmPointInsertion(primaire);
        lq = 0;
        if (!gmSegment(0xE1, std::string(kEspaceXmp) + paquetPrimaire(g), xmpPrimaire)) return gmEchec(error, incoherent);
    }
    std::string versionIso;
    // The result can be ignored, as 28 + 4 bytes of payload fit in any segment.
    gmSegment(0xE2, std::string(kUrnIso) + std::string(4, '\0'), versionIso);

    // Size of the finished primary: the old XMP segment goes out, the new one, the ISO version
    // segment and the MPF segment come in.
    const uint64_t s = uint64_t(primaire.size()) - lq + xmpPrimaire.size() + versionIso.size() + kTailleMpf;
    // Position of the MPF byte order mark, 8 bytes into its segment after marker, length and
    // "MPF\0". MPF offsets count from there and not from the start of the file.
    const uint64_t entete = uint64_t(q) + xmpPrimaire.size() + versionIso.size() + 8;
    // The map starts right behind the primary, at s. With s = 500000 and entete = 10000 the offset
    // is 490000, and analyserConteneur adds the two again.
    const uint64_t d = s - entete;
    // The MPF fields have 32 bits; larger sizes are refused instead of being truncated by the
    // casts below.
    if (s > UINT32_MAX || g > UINT32_MAX) return gmEchec(error, incoherent);
    std::string mpf = "\xFF\xE2";
    // The length leaves out the marker's two bytes: 90 - 2 = 88.
    gmPoser16(mpf, 88);
    mpf.append(kMpf).append(kOrdreMm);
    // The directory follows the 8 bytes of byte order and offset, and holds three entries of 12
    // bytes.
    gmPoser32(mpf, 8);
    gmPoser16(mpf, 3);
    gmPoser16(mpf, 0xB000), gmPoser16(mpf, 7), gmPoser32(mpf, 4), mpf += "0100";
    gmPoser16(mpf, 0xB001), gmPoser16(mpf, 4), gmPoser32(mpf, 1), gmPoser32(mpf, 2);
    // Two records of 16 bytes do not fit in the entry's value field, so it holds their offset: 8 +
    // 2 + 36 + 4 = 50.
    gmPoser16(mpf, 0xB002), gmPoser16(mpf, 7), gmPoser32(mpf, 32), gmPoser32(mpf, 50);
    gmPoser32(mpf, 0);
    // Record of the primary, with its size s and offset 0; the next line is the map's record, with
    // g and d.
    gmPoser32(mpf, 0x00030000), gmPoser32(mpf, uint32_t(s)), gmPoser32(mpf, 0), gmPoser32(mpf, 0);
    gmPoser32(mpf, 0), gmPoser32(mpf, uint32_t(g)), gmPoser32(mpf, uint32_t(d)), gmPoser32(mpf, 0);
    // kTailleMpf was already counted in s, so a segment of another size would make each offset
    // wrong.
    if (mpf.size() != kTailleMpf) return gmEchec(error, incoherent);

    // The three new segments take the place of the old XMP segment, bytes q to q + lq, or go in at
    // q when there was none.
    sortie.vue(primaire.substr(0, q));
    sortie.ajouter(std::move(xmpPrimaire));
    sortie.ajouter(std::move(versionIso));
    sortie.ajouter(std::move(mpf));
    sortie.vue(primaire.substr(q + lq));
    sortie.vue(carte.substr(0, pc));
    sortie.ajouter(std::move(xmpCarte));
    sortie.ajouter(std::move(isoCarte));
    sortie.vue(carte.substr(pc));
    return true;
}

}  // namespace detail

bool assemblerConteneur(const QByteArray& primary, const QByteArray& gainMapJpeg, const Metadonnees& metadonnees,
                        QByteArray* out, QString* error) {
    if (out == nullptr) return false;
    // Cleared first, so out is empty after a failure.
    out->clear();
    Assemblage pieces;
    if (!detail::assemblerConteneurVues(std::string_view(primary.constData(), std::size_t(primary.size())),
                                        std::string_view(gainMapJpeg.constData(), std::size_t(gainMapJpeg.size())),
                                        metadonnees, pieces, error))
        return false;
    out->reserve(qsizetype(pieces.taille()));
    for (std::string_view m : pieces.morceaux()) out->append(m.data(), qsizetype(m.size()));
    return true;
}

bool ecrireGainMapDansJpeg(const QString& path, const QImage& gainMap, const Metadonnees& metadonnees, int quality,
                           QString* error) {
    const std::string chemin = QFile::encodeName(path).toStdString();
    // The whole primary stays in memory: it is a source of the pieces and also the content put
    // back if rewriting a temporary file fails.
    std::string primaire;
    if (!exporter::detail::lireFichierEntier(chemin, primaire))
        return gmEchec(error, QStringLiteral("Gain map : lecture impossible de %1.").arg(path));
    QByteArray carte;
    {
        QBuffer tampon(&carte);
        tampon.open(QIODevice::WriteOnly);
        QImageWriter ecrivain(&tampon, "jpeg");
        // A quality outside the range is brought to its nearest end: 0 gives 1, 250 gives 100.
        ecrivain.setQuality(std::clamp(quality, 1, 100));
        // The map is stored as a single-channel JPEG; an image already in that format is used
        // without conversion.
        const QImage gris =
            gainMap.format() == QImage::Format_Grayscale8 ? gainMap : gainMap.convertToFormat(QImage::Format_Grayscale8);
        if (!ecrivain.write(gris))
            return gmEchec(error,
                           QStringLiteral("Gain map : encodage JPEG de la carte impossible (%1).").arg(ecrivain.errorString()));
    }
    Assemblage pieces;
    if (!detail::assemblerConteneurVues(primaire, std::string_view(carte.constData(), std::size_t(carte.size())),
                                        metadonnees, pieces, error))
        return false;
    // A new file beside the old one, renamed over it: a failed write never
    // leaves a damaged JPEG.
    const QString reecriture = QStringLiteral("Gain map : réécriture impossible de %1.").arg(path);
    if (exporter::detail::descripteurTemporaire(chemin) >= 0) {
        // An export's temporary file: rewritten through the descriptor that
        // created it, the plain JPEG put back on failure.
        std::string raison;
        if (!exporter::detail::reecrireTemporaire(chemin, pieces.morceaux(), primaire, &raison))
            return gmEchec(error, QStringLiteral("Gain map : réécriture impossible de %1 (%2).")
                                      .arg(path, QString::fromLocal8Bit(raison.c_str())));
        return true;
    }
    // Placed in the same directory so that the rename stays within one file system and replaces
    // the JPEG in one step.
    const std::string temporaire = chemin + ".gainmap-tmp";
    ::unlink(temporaire.c_str());
    // O_EXCL makes the open fail if the name exists again after the unlink, so nothing already
    // there is written into.
    const int fd = ::open(temporaire.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return gmEchec(error, reecriture);
    const bool ecrit = exporter::detail::ecrireMorceaux(fd, pieces.morceaux());
    // The order counts: close runs first in every case, so the descriptor is released even after a
    // failed write, and the rename is reached only when both write and close succeeded.
    if (::close(fd) != 0 || !ecrit || std::rename(temporaire.c_str(), chemin.c_str()) != 0) {
        ::unlink(temporaire.c_str());
        return gmEchec(error, reecriture);
    }
    return true;
}

// info is reset first and filled along the way, so after a failure it still shows what had been
// found. Success requires a readable MPF index and two images that decode; the XMP and ISO
// findings are only reported.
bool analyserConteneur(const QByteArray& file, InfoConteneur* info, QString* error) {
    if (info == nullptr) return false;
    *info = InfoConteneur{};
    const std::string_view f(file.constData(), std::size_t(file.size()));
    if (!gmEstJpeg(f)) return gmEchec(error, QStringLiteral("Le fichier n'est pas un JPEG."));
    const QString sansIndex = QStringLiteral("Index MPF absent ou illisible : pas de gain map liée.");
    if (f.size() == 5) return gmEchec(error, sansIndex);

    bool entreesLues = false;
    uint64_t entete = 0, taille1 = 0, taille2 = 0, offset2 = 0;
    gmParcourirSegments(f, 0, f.size(), [&](unsigned m, std::size_t, std::size_t charge, std::size_t n) {
        if (m == 0xE1 && gmCommencePar(f, charge, n, kEspaceXmp)) {
            const std::string_view paquet = f.substr(charge, n);
            if (paquet.find("Container:Directory") != std::string_view::npos ||
                paquet.find("GContainer") != std::string_view::npos)
                info->repertoireXmp = true;
        } else if (m == 0xE2 && gmCommencePar(f, charge, n, kMpf)) {
            info->indexMpf = true;
            // Base of the MPF offsets, the same position as entete in assemblerConteneurVues. Sums
            // are kept in 64 bits so that 32-bit values from the file cannot wrap past the bounds
            // checks.
            const uint64_t h = charge + kMpf.size();
            if (h + 8 > f.size()) return;
            const std::string_view ordre = f.substr(std::size_t(h), 4);
            // Both byte orders are accepted, although the writer here produces only "MM". Leaving
            // the callback skips this segment, not the rest of the walk.
            if (ordre != kOrdreMm && ordre != kOrdreIi) return;
            const bool grand = ordre == kOrdreMm;
            const uint64_t ifd = h + gm32(f, std::size_t(h) + 4, grand);
            if (ifd + 2 > f.size()) return;
            const uint32_t nombre = gm16o(f, std::size_t(ifd), grand);
            uint64_t offsetEntrees = 0, images = 0;
            for (uint32_t i = 0; i < nombre; ++i) {
                const uint64_t e = ifd + 2 + 12 * uint64_t(i);
                // The entry count comes from the file and may be too large, so the loop ends at
                // the last entry that fits.
                if (e + 12 > f.size()) break;
                const uint32_t tag = gm16o(f, std::size_t(e), grand);
                const uint32_t valeur = gm32(f, std::size_t(e) + 8, grand);
                if (tag == 0xB002) offsetEntrees = valeur;
                if (tag == 0xB001) images = valeur;
            }
            // Both records, 32 bytes in all, must lie within the file before they are read. The
            // second starts 16 bytes after the first, which puts its size at 20 and its offset at
            // 24.
            if (images > 1 && offsetEntrees != 0 && h + offsetEntrees + 32 <= f.size()) {
                const std::size_t e1 = std::size_t(h + offsetEntrees);
                taille1 = gm32(f, e1 + 4, grand);
                taille2 = gm32(f, e1 + 20, grand);
                offset2 = gm32(f, e1 + 24, grand);
                entete = h;
                entreesLues = true;
            }
        } else if (m == 0xE2 && gmCommencePar(f, charge, n, kUrnIso)) {
            info->isoPrimaire = true;
        }
    });
    if (!entreesLues) return gmEchec(error, sansIndex);
    const uint64_t position = entete + offset2;
    // Offset 0 denotes the first image, so it cannot locate a gain map. The end is checked too,
    // since substr would silently shorten the view.
    if (offset2 == 0 || position + taille2 > f.size())
        return gmEchec(error, QStringLiteral("Offsets MPF hors du fichier (gain map introuvable)."));
    const std::string_view carte = f.substr(std::size_t(position), std::size_t(taille2));
    if (!gmEstJpeg(carte))
        return gmEchec(error, QStringLiteral("La donnée pointée par l'index MPF n'est pas un JPEG."));
    info->taillePrimaire = int64_t(taille1);
    info->positionGainMap = int64_t(position);
    info->tailleGainMap = int64_t(taille2);

    // Positions are now relative to the map. The metadata values come from its ISO block alone;
    // its XMP only sets a flag.
    gmParcourirSegments(carte, 0, carte.size(), [&](unsigned m, std::size_t, std::size_t charge, std::size_t n) {
        if (m == 0xE1 && gmCommencePar(carte, charge, n, kEspaceXmp)) {
            if (carte.substr(charge, n).find("hdrgm:") != std::string_view::npos) info->xmpGainMap = true;
        } else if (m == 0xE2 && gmCommencePar(carte, charge, n, kUrnIso)) {
            const std::size_t b = charge + kUrnIso.size();
            // Needs the 61 bytes written by gmBlocIso after the identifier. A block with the low
            // bit of its fifth byte set is left unread, and isoGainMap then stays false. The
            // subtraction cannot wrap, as the prefix has just matched.
            if (n - kUrnIso.size() < 61 || (gmOctet(carte, b + 4) & 1) != 0) return;
            const double base = gmFractionLue(carte, b + 5, false), alternative = gmFractionLue(carte, b + 13, false);
            Metadonnees& md = info->metadonnees;
            md.gainMapMin = float(gmFractionLue(carte, b + 21, true));
            md.gainMapMax = float(gmFractionLue(carte, b + 29, true));
            md.gamma = float(gmFractionLue(carte, b + 37, false));
            md.offsetSdr = float(gmFractionLue(carte, b + 45, true));
            md.offsetHdr = float(gmFractionLue(carte, b + 53, true));
            // Undoes the ordering of gmBlocIso: capacities 0 and 2 mean an SDR base with a maximum
            // of 2, while 2 and 0 mean an HDR base with the same maximum.
            md.baseRenditionIsHdr = base > alternative;
            md.hdrCapacityMax = float(std::max(base, alternative));
            md.hdrCapacityMin = 0;
            info->isoGainMap = true;
        }
    });

    // Decodes just the primary when the index gives a plausible size, otherwise the whole file.
    const qsizetype tailleLue = taille1 > 0 && taille1 <= f.size() ? qsizetype(taille1) : file.size();
    // fromRawData does not copy, so these arrays may be used only while file lives.
    const QImage primaire = QImage::fromData(QByteArray::fromRawData(file.constData(), tailleLue));
    const QImage gm = QImage::fromData(QByteArray::fromRawData(carte.data(), qsizetype(carte.size())));
    if (primaire.isNull() || gm.isNull())
        return gmEchec(error, QStringLiteral("Une des deux images du conteneur ne se décode pas."));
    info->largeurPrimaire = primaire.width();
    info->hauteurPrimaire = primaire.height();
    info->largeurGainMap = gm.width();
    info->hauteurGainMap = gm.height();
    return true;
}

}  // namespace vantorel::exporter::gainmap
