/*
 * Writes an 8-bit RGB PSD made of full-canvas RGBA layers and a flattened composite, and holds the
 * helpers that build its metadata blocks. writeRgba8Psd checks the arguments, then
 * psdEcrireDocument assembles the file in its on-disk order. Pixels are split into planes and
 * compressed row by row in parallel; the results stay in PsdPlans while the assembly only refers
 * to them, so the plans must outlive the write. The format puts lengths before data, which is why
 * a layer is compressed before its record is built. Failures return false with a French message,
 * and the disk is touched only by the last step, psdEcrire.
 */
#include "export/psd_writer.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <optional>

#include "engine/compute/row_pool.h"
#include "engine/compute/simd.h"
#include "export/assemblage_octets.h"
#include "export/formater_compte.h"
#include "export/output_names.h"

namespace vantorel::psd {
namespace {

constexpr const char* kPsdDimensionsInvalides = "dimensions PSD invalides (largeur et hauteur > 0 requises)";
constexpr const char* kPsdDimensionsTropGrandes =
    "dimensions trop grandes pour un PSD (max 30000 px ; format PSB requis au-dela)";
constexpr const char* kPsdAucunCalque = "aucun calque à écrire dans le PSD";
constexpr const char* kPsdTropDeCalques = "trop de calques pour un PSD (32767 au plus)";
constexpr const char* kPsdTailleCalque =
    "taille de calque incohérente avec les dimensions (width*height*4 octets attendus)";
constexpr const char* kPsdCreationImpossible =
    "impossible de créer le fichier PSD (disque plein ou dossier en lecture seule ?)";
constexpr const char* kPsdEcritureEchouee = "échec d'écriture du PSD";
constexpr const char* kPsdFinalisationEchouee = "échec de finalisation du fichier PSD";
constexpr const char* kPsdMemoire = "mémoire insuffisante pour écrire le PSD";

// Returns false in every case, so a caller can report and leave in one statement; a null error
// just drops the message.
bool psdFail(std::string* error, std::string message) {
    if (error != nullptr) *error = std::move(message);
    return false;
}

std::string psdTropVolumineux(uint64_t octets, int width, int height, std::size_t calques) {
    char gio[32];
    // to_chars ignores the locale and always writes a point, which the replace below turns into
    // the French comma: 2.5 x 2^30 bytes reads "2,5 Go".
    const auto fin = std::to_chars(gio, gio + sizeof gio, double(octets) / double(1ull << 30),
                                   std::chars_format::fixed, 1);
    std::string taille(gio, fin.ptr);
    std::replace(taille.begin(), taille.end(), '.', ',');
    return "PSD trop volumineux (" + taille + " Go" + " pour " + std::to_string(width) + " \u00D7 " +
           std::to_string(height) + " px et " + formaterCompte(int(calques), "calque") +
           "), un fichier PSD ne peut pas dépasser 2 Go, le format PSB serait requis. Réduisez la taille "
           "d'export.";
}

// Only the low 16 bits are kept, so the caller has to make sure that the value fits.
void psdBe16(std::string& s, uint32_t v) {
    s += char((v >> 8) & 0xFF);
    s += char(v & 0xFF);
}
void psdBe32(std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s += char((v >> (8 * i)) & 0xFF);
}

// First k in [k, fin) with r[k] == r[k + 1], else fin; r[fin] must be readable.
inline std::size_t psdPremierePaire(const uint8_t* r, std::size_t k, std::size_t fin) {
    if (engine::simd::niveau() >= engine::simd::Niveau::sse) {
        while (k + 16 <= fin) {
            // Compares 16 bytes with the 16 that start one further on; the lowest bit set marks
            // the first pair. The second load reads up to r[k + 16], which the loop condition
            // keeps at or before r[fin].
            const unsigned egaux = engine::simd::bitsOctets(engine::simd::chargerOctets(r + k) ==
                                                            engine::simd::chargerOctets(r + k + 1));
            if (egaux != 0) return k + std::size_t(__builtin_ctz(egaux));
            k += 16;
        }
    }
    for (; k < fin; ++k)
        if (r[k] == r[k + 1]) return k;
    return fin;
}

// First k in [k, fin) with r[k] != octet, else fin.
inline std::size_t psdFinRepetition(const uint8_t* r, std::size_t k, std::size_t fin, uint8_t octet) {
    if (engine::simd::niveau() >= engine::simd::Niveau::sse) {
        const engine::simd::B16 v = engine::simd::B16{} + octet;
        while (k + 16 <= fin) {
            // The exclusive or turns the mask of equal bytes into one of differing bytes, so the
            // lowest bit set is where the run ends.
            const unsigned differents = engine::simd::bitsOctets(engine::simd::chargerOctets(r + k) == v) ^ 0xFFFFu;
            if (differents != 0) return k + std::size_t(__builtin_ctz(differents));
            k += 16;
        }
    }
    for (; k < fin; ++k)
        if (r[k] != octet) return k;
    return fin;
}

// Bound of packBitsRow's output: a 1-byte literal before each 2-byte run
// makes 4 bytes of 3 at worst.
inline std::size_t psdBornePackBits(std::size_t n) { return n + n / 2 + 2; }

// Compressed planes of one layer (4 channels) or of the composite (3): row
// counts per channel and the compressed rows of each block of rows, in
// order, kept where they were compressed (written from there).
struct PsdPlans {
    int canaux = 0;
    int hauteur = 0;
    int lignesParBloc = 1;
    // Compressed size of each row, all rows of one channel together, which is the order the file
    // wants them in. 16 bits are enough for a row of 30,000 pixels, whose bound is 45,002 bytes.
    std::vector<uint16_t> comptes;  // [canal * hauteur + y]
    struct Bloc {
        std::array<std::vector<uint8_t>, 4> canal;
    };
    std::vector<Bloc> blocs;

    // Row bytes of channel c over all blocks, without the row counts, which the callers add
    // themselves.
    uint64_t octetsLignes(int c) const {
        uint64_t total = 0;
        for (const Bloc& b : blocs) total += b.canal[std::size_t(c)].size();
        return total;
    }
};

// Compresses height rows of `canaux` planes that remplir(y, plans) produces
// one row at a time, blocks of rows in parallel.
template <class Remplir>
void psdCompresserPlans(PsdPlans& sortie, int width, int height, int canaux, const Remplir& remplir) {
    sortie.canaux = canaux;
    sortie.hauteur = height;
    const std::size_t w = std::size_t(width);
    // About 1 MB of input per block: enough blocks to balance, few pieces to write.
    sortie.lignesParBloc = int(std::clamp<std::size_t>((std::size_t(1) << 20) / (w * std::size_t(canaux)), 1, 4096));
    const int nBlocs = (height + sortie.lignesParBloc - 1) / sortie.lignesParBloc;
    // Counts and blocks get their final size before the parallel part: each task then writes only
    // to elements of its own rows, and no lock is needed.
    sortie.comptes.assign(std::size_t(canaux) * std::size_t(height), 0);
    sortie.blocs.clear();
    sortie.blocs.resize(std::size_t(nBlocs));
    engine::parallelForRows(nBlocs, [&](int b0, int b1) {
        // Scratch memory belongs to one task and is reused from row to row, so remplir must write
        // every byte of the planes it is given. It is also called from several threads at once,
        // for different rows.
        std::vector<uint8_t> lignes(w * std::size_t(canaux));
        std::vector<uint8_t> paquets(psdBornePackBits(w));
        std::array<uint8_t*, 4> plans{};
        for (int c = 0; c < canaux; ++c) plans[std::size_t(c)] = lignes.data() + std::size_t(c) * w;
        for (int b = b0; b < b1; ++b) {
            PsdPlans::Bloc& bloc = sortie.blocs[std::size_t(b)];
            const int y0 = b * sortie.lignesParBloc;
            const int y1 = std::min(height, y0 + sortie.lignesParBloc);
            // Room for rows made of literals only, one header byte per 128 pixels. This is only a
            // reservation: the vector still grows if rows take more.
            for (int c = 0; c < canaux; ++c)
                bloc.canal[std::size_t(c)].reserve(std::size_t(y1 - y0) * (w + w / 128 + 1));
            for (int y = y0; y < y1; ++y) {
                remplir(y, plans);
                for (int c = 0; c < canaux; ++c) {
                    const std::size_t n = packBitsRow(plans[std::size_t(c)], w, paquets.data());
                    sortie.comptes[std::size_t(c) * std::size_t(height) + std::size_t(y)] = uint16_t(n);
                    bloc.canal[std::size_t(c)].insert(bloc.canal[std::size_t(c)].end(), paquets.data(),
                                                      paquets.data() + n);
                }
            }
        }
    });
}

// Refers to the vector's bytes without copying them; the vector must neither change nor go away
// while the view is in use.
std::string_view psdVue(const std::vector<uint8_t>& v) {
    return std::string_view(reinterpret_cast<const char*>(v.data()), v.size());
}

// The local UTC offset (±HHMM) of a local date and time.
std::string psdDecalageLocal(int annee, int mois, int jour, int heure, int minute, int seconde) {
    std::tm tm{};
    tm.tm_year = annee - 1900;
    tm.tm_mon = mois - 1;
    tm.tm_mday = jour;
    tm.tm_hour = heure;
    tm.tm_min = minute;
    tm.tm_sec = seconde;
    // A negative value leaves it to the time zone's rules to decide whether summer time applies on
    // that date.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    std::tm local{};
    long decalage = 0;
    if (localtime_r(&t, &local) != nullptr) decalage = local.tm_gmtoff;
    const char signe = decalage < 0 ? '-' : '+';
    // The sign is taken off first so that the divisions work on a positive number: -12,600 s is
    // 210 minutes and gives "-0330".
    const long minutes = (decalage < 0 ? -decalage : decalage) / 60;
    char texte[8];
    std::snprintf(texte, sizeof texte, "%c%02ld%02ld", signe, (minutes / 60) % 100, minutes % 60);
    return texte;
}

// Builds the XMP packet from the fields that are not empty, each escaped on the way in. dateValide
// is iptcDateTime's verdict, passed in so that the XMP and the IPTC data leave out an unreadable
// date together.
std::string psdXmp(const PsdMetadata& m, bool dateValide) {
    std::string x;
    x += "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
    x += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n";
    x += " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
    x += "  <rdf:Description rdf:about=\"\"\n";
    x += "   xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n";
    x += "   xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n";
    x += "   xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\">\n";
    if (!m.creator.empty())
        x += "   <dc:creator><rdf:Seq><rdf:li>" + xmlEscape(m.creator) + "</rdf:li></rdf:Seq></dc:creator>\n";
    if (!m.copyright.empty())
        x += "   <dc:rights><rdf:Alt><rdf:li xml:lang=\"x-default\">" + xmlEscape(m.copyright) +
             "</rdf:li></rdf:Alt></dc:rights>\n";
    if (!m.title.empty())
        x += "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + xmlEscape(m.title) +
             "</rdf:li></rdf:Alt></dc:title>\n";
    if (!m.description.empty())
        x += "   <dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" + xmlEscape(m.description) +
             "</rdf:li></rdf:Alt></dc:description>\n";
    if (dateValide) {
        x += "   <photoshop:DateCreated>" + xmlEscape(m.dateCreated) + "</photoshop:DateCreated>\n";
        x += "   <xmp:CreateDate>" + xmlEscape(m.dateCreated) + "</xmp:CreateDate>\n";
    }
    x += "  </rdf:Description>\n";
    x += " </rdf:RDF>\n";
    x += "</x:xmpmeta>\n";
    x += "<?xpacket end=\"w\"?>";
    return x;
}

// Builds the image resources section. The resolution is written in every file, the IPTC and XMP
// blocks only when at least one metadata field is filled.
std::string psdRessources(const PsdMetadata& m) {
    std::string blocs;
    std::string resolution;
    for (int axe = 0; axe < 2; ++axe) {
        psdBe32(resolution, 72u << 16);  // 72.0 in 16.16 fixed point
        psdBe16(resolution, 1);          // shown as pixels per inch
        psdBe16(resolution, 1);          // size unit: inches
    }
    appendImageResource(blocs, 1005, resolution);
    const bool metadonnees = !m.creator.empty() || !m.copyright.empty() || !m.dateCreated.empty() ||
                             !m.title.empty() || !m.description.empty();
    if (metadonnees) {
        std::string date, heure;
        // A date without a time is still valid: heure then stays empty, and appendIptcDataset
        // writes nothing for it.
        const bool dateValide = iptcDateTime(m.dateCreated, &date, &heure);
        std::string iptc;
        // The length is given explicitly because the value starts with a zero byte, at which a
        // plain string literal would be taken to end.
        appendIptcDataset(iptc, 0, std::string_view("\x00\x04", 2));
        appendIptcDataset(iptc, 5, m.title);
        if (dateValide) {
            appendIptcDataset(iptc, 55, date);
            appendIptcDataset(iptc, 60, heure);
        }
        appendIptcDataset(iptc, 80, m.creator);
        appendIptcDataset(iptc, 116, m.copyright);
        appendIptcDataset(iptc, 120, m.description);
        appendImageResource(blocs, 1028, iptc);
        appendImageResource(blocs, 1060, psdXmp(m, dateValide));
    }
    // The section starts with its own length, so it can only be put together once the blocks,
    // padding included, are complete.
    std::string section;
    psdBe32(section, uint32_t(blocs.size()));
    return section + blocs;
}

// Appends the image data of one compressed channel: compression 1, the row
// counts, then views of the compressed rows.
void psdCanal(exporter::detail::Assemblage& sortie, const PsdPlans& p, int c, bool avecCode) {
    std::string comptes;
    comptes.reserve(std::size_t(p.hauteur) * 2 + 2);
    // A layer channel carries its own compression code. The composite has a single code for its
    // three channels, written by the caller, which therefore passes false.
    if (avecCode) psdBe16(comptes, 1);
    for (int y = 0; y < p.hauteur; ++y) psdBe16(comptes, p.comptes[std::size_t(c) * std::size_t(p.hauteur) + std::size_t(y)]);
    sortie.ajouter(std::move(comptes));
}
void psdLignes(exporter::detail::Assemblage& sortie, const PsdPlans& p, int c) {
    // One view per block, in row order; p must stay alive and unchanged until the file has been
    // written.
    for (const PsdPlans::Bloc& b : p.blocs) sortie.vue(psdVue(b.canal[std::size_t(c)]));
}

// Through a temporary file of its own beside `path`, written through the
// descriptor that created it and renamed over `path` once on the disk.
bool psdEcrire(const std::string& path, const exporter::detail::Assemblage& fichier, std::string* error) {
    QString raison;
    std::optional<exporter::detail::NomReserve> nom =
        exporter::detail::NomReserve::pourChemin(QFile::decodeName(QByteArray::fromStdString(path)), &raison);
    if (!nom) return psdFail(error, kPsdCreationImpossible);
    // Cleared so that a failure below is not explained by an error left over from an earlier call.
    errno = 0;
    if (!exporter::detail::ecrireMorceaux(nom->descripteur(), fichier.morceaux()))
        return psdFail(error, errno != 0 ? std::string(kPsdEcritureEchouee) + " : " + std::strerror(errno)
                                         : std::string(kPsdEcritureEchouee));
    if (!nom->finaliser(nullptr, &raison)) return psdFail(error, kPsdFinalisationEchouee);
    return true;
}

// Expects what writeRgba8Psd has checked: sides of at least 1, at least one layer, and width x
// height x 4 bytes in each. The pieces are added in file order: header, resources, layers,
// composite.
bool psdEcrireDocument(const std::string& path, int width, int height, const std::vector<PsdLayer>& layers,
                       std::string* error, const PsdMetadata& metadata) {
    const std::size_t w = std::size_t(width);
    exporter::detail::Assemblage fichier;

    // Signature, version 1, six reserved zero bytes, then 3 channels, since the composite has no
    // alpha. Height comes before width; the last two values are 8 bits per channel and RGB mode.
    std::string entete = "8BPS";
    psdBe16(entete, 1);
    entete.append(6, '\0');
    psdBe16(entete, 3);
    psdBe32(entete, uint32_t(height));
    psdBe32(entete, uint32_t(width));
    psdBe16(entete, 8);
    psdBe16(entete, 3);
    psdBe32(entete, 0);  // no colour mode data
    fichier.ajouter(std::move(entete));
    fichier.ajouter(psdRessources(metadata));

    // Layers: each layer's planes compressed while the next waits.
    std::vector<PsdPlans> calques(layers.size());
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const uint8_t* rgba = layers[i].rgba.data();
        // Splits the interleaved pixels into planes, because PSD stores and compresses each
        // channel apart. The order R, G, B, A has to match kIdentifiants below.
        psdCompresserPlans(calques[i], width, height, 4, [&](int y, const std::array<uint8_t*, 4>& plans) {
            const uint8_t* p = rgba + std::size_t(y) * w * 4;
            uint8_t* r = plans[0];
            uint8_t* g = plans[1];
            uint8_t* b = plans[2];
            uint8_t* a = plans[3];
            for (std::size_t x = 0; x < w; ++x) {
                r[x] = p[4 * x];
                g[x] = p[4 * x + 1];
                b[x] = p[4 * x + 2];
                a[x] = p[4 * x + 3];
            }
        });
    }

    std::string enregistrements;
    uint64_t donneesCalques = 0;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        // The layer's rectangle as top, left, bottom, right: each layer covers the whole canvas.
        psdBe32(enregistrements, 0);
        psdBe32(enregistrements, 0);
        psdBe32(enregistrements, uint32_t(height));
        psdBe32(enregistrements, uint32_t(width));
        psdBe16(enregistrements, 4);
        // 0, 1 and 2 are red, green and blue; 0xFFFF is -1 as a signed 16-bit number, the format's
        // identifier for transparency.
        static constexpr uint16_t kIdentifiants[4] = {0, 1, 2, 0xFFFF};
        for (int c = 0; c < 4; ++c) {
            // 2 bytes of compression code, 2 per row count, then the rows. This must stay in step
            // with what psdCanal and psdLignes add for the channel, or a reader will look for the
            // next one in the wrong place.
            const uint64_t longueur = 2 + 2 * uint64_t(height) + calques[i].octetsLignes(c);
            donneesCalques += longueur;
            psdBe16(enregistrements, kIdentifiants[c]);
            psdBe32(enregistrements, uint32_t(std::min<uint64_t>(longueur, 0xFFFFFFFFu)));
        }
        enregistrements += "8BIMnorm";
        enregistrements += char(255);                              // opacity
        enregistrements += '\0';                                   // clipping
        enregistrements += char(layers[i].visible ? 0 : 2);        // flags: bit 1 hides
        enregistrements += '\0';                                   // filler
        // The name is stored behind a single length byte, hence the cut at 255 bytes.
        const std::size_t n = std::min<std::size_t>(layers[i].name.size(), 255);
        // Length byte and name together are padded to a multiple of 4: "Fond" takes 1 + 4 bytes,
        // rounded up to 8, so three zeros follow it.
        const std::size_t nom = (1 + n + 3) / 4 * 4;
        // Size of the rest of the record: the two empty 4-byte lengths below, plus the padded
        // name.
        psdBe32(enregistrements, uint32_t(8 + nom));
        psdBe32(enregistrements, 0);  // no layer mask
        psdBe32(enregistrements, 0);  // no blending ranges
        enregistrements += char(n);
        enregistrements.append(layers[i].name, 0, n);
        enregistrements.append(nom - 1 - n, '\0');
    }
    // The 2 is the layer count. The block must have an even length, so an odd one is declared one
    // byte longer here and receives its zero byte after the channel data.
    const uint64_t infoBrute = 2 + enregistrements.size() + donneesCalques;
    const uint64_t info = infoBrute + (infoBrute & 1);

    // Composite of the visible layers over black; a transparent pixel leaves it
    // as it is, since ((255 - 0) × C + 127) ÷ 255 = C.
    std::vector<const uint8_t*> visibles;
    for (const PsdLayer& l : layers)
        if (l.visible) visibles.push_back(l.rgba.data());
    PsdPlans composite;
    psdCompresserPlans(composite, width, height, 3, [&](int y, const std::array<uint8_t*, 4>& plans) {
        uint8_t* r = plans[0];
        uint8_t* g = plans[1];
        uint8_t* b = plans[2];
        // The planes still hold the previous row compressed by this task, so they are set to black
        // before blending starts.
        std::memset(r, 0, w);
        std::memset(g, 0, w);
        std::memset(b, 0, w);
        for (const uint8_t* source : visibles) {
            const uint8_t* p = source + std::size_t(y) * w * 4;
            for (std::size_t x = 0; x < w; ++x) {
                // Layers are blended in vector order, the first being the lowest; adding 127
                // rounds the division to nearest. Value 200 at alpha 128 over 100 gives (127 x 100
                // + 128 x 200 + 127) / 255 = 150, and alpha 255 gives the source value exactly.
                const uint32_t a = p[4 * x + 3], na = 255 - a;
                r[x] = uint8_t((na * r[x] + a * p[4 * x] + 127) / 255);
                g[x] = uint8_t((na * g[x] + a * p[4 * x + 1] + 127) / 255);
                b[x] = uint8_t((na * b[x] + a * p[4 * x + 2] + 127) / 255);
            }
        }
    });

    uint64_t total = fichier.taille() + 4 + info + 4 + 2 + 6 * uint64_t(height);
    for (int c = 0; c < 3; ++c) total += composite.octetsLignes(c);
    // Checked on the compressed sizes and before psdEcrire, so a refusal here leaves an existing
    // file at path untouched.
    if (total > kPsdMaxFileBytes) return psdFail(error, psdTropVolumineux(total, width, height, layers.size()));

    std::string debut;
    // The outer length also covers two 4-byte fields: the length of the layer block and that of
    // the empty global mask.
    psdBe32(debut, uint32_t(info + 8));
    psdBe32(debut, uint32_t(info));
    psdBe16(debut, uint32_t(layers.size()));
    fichier.ajouter(std::move(debut));
    fichier.ajouter(std::move(enregistrements));
    // The channel data of all layers follows the last record, in the same order of layers and
    // channels as the lengths announced there.
    for (const PsdPlans& p : calques)
        for (int c = 0; c < 4; ++c) {
            psdCanal(fichier, p, c, true);
            psdLignes(fichier, p, c);
        }
    std::string fin;
    if (infoBrute & 1) fin += '\0';
    psdBe32(fin, 0);  // no global layer mask
    psdBe16(fin, 1);  // the composite: PackBits, counts of all red, green, blue rows, then the rows
    fichier.ajouter(std::move(fin));
    // Unlike the layers, the composite puts the counts of its three channels first and the rows
    // after them, so these two loops cannot be merged.
    for (int c = 0; c < 3; ++c) psdCanal(fichier, composite, c, false);
    for (int c = 0; c < 3; ++c) psdLignes(fichier, composite, c);
    return psdEcrire(path, fichier, error);
}

}  // namespace

uint64_t psdWorstCaseSizeBytes(int width, int height, unsigned long layerCount) {
    if (width < 1 || height < 1) return 0;
    const uint64_t w = uint64_t(width), h = uint64_t(height);
    // One plane, counting every row as literals: the pixels, a header byte per 128 of them rounded
    // up, and a 2-byte count. A row of 6000 pixels counts as 6000 + 47 + 2 = 6049 bytes. No pixel
    // is read, so the figure is available before any compression.
    const uint64_t e = h * (w + (w + 127) / 128 + 2);
    return 3 * e + uint64_t(layerCount) * (4 * e + 520) + 4098;
}

// Needs room for psdBornePackBits(length) bytes in out and returns the number written, 0 for an
// empty row. The row 5 5 5 7 8 8 becomes FE 05, 00 07, FF 08: a run of three, a literal of one, a
// run of two.
std::size_t packBitsRow(const uint8_t* row, std::size_t length, uint8_t* out) {
    uint8_t* o = out;
    std::size_t i = 0;
    while (i < length) {
        const uint8_t octet = row[i];
        // The last byte has no neighbour to compare with, so it goes out as a literal of one,
        // whose header is 0.
        if (i + 1 == length) {
            *o++ = 0;
            *o++ = octet;
            break;
        }
        if (row[i + 1] == octet) {
            // The search starts at i + 2 because the first two bytes are known to be equal, and
            // stops at 128, the longest run a header can express: 300 equal bytes give runs of
            // 128, 128 and 44.
            const std::size_t fin = psdFinRepetition(row, i + 2, std::min(length, i + 128), octet);
            *o++ = uint8_t(int(1) - int(fin - i));  // -1 for 2 equal bytes ... -127 for 128
            *o++ = octet;
            i = fin;
        } else {
            // A literal stops before a pair of equal bytes, at 128 bytes, or
            // takes the rest of the row when fewer than two bytes follow.
            const std::size_t limite = std::min(i + 128, length - 1);
            const std::size_t paire = psdPremierePaire(row, i + 1, limite);
            const std::size_t n = paire < limite ? paire - i : std::min<std::size_t>(128, length - i);
            *o++ = uint8_t(n - 1);
            std::memcpy(o, row + i, n);
            o += n;
            i += n;
        }
    }
    return std::size_t(o - out);
}

void packBitsRow(const uint8_t* row, std::size_t length, std::vector<uint8_t>& out) {
    const std::size_t avant = out.size();
    // Grows to the bound, compresses behind what out already held, then cuts back to the bytes
    // really written.
    out.resize(avant + psdBornePackBits(length));
    out.resize(avant + packBitsRow(row, length, out.data() + avant));
}

void appendImageResource(std::string& out, uint16_t id, std::string_view data) {
    if (data.empty()) return;
    out += "8BIM";
    psdBe16(out, id);
    psdBe16(out, 0);  // empty name, padded to an even size
    psdBe32(out, uint32_t(data.size()));
    out.append(data);
    // Data is padded to an even size, but the length written above does not count the padding
    // byte.
    if (data.size() & 1) out += '\0';
}

void appendIptcDataset(std::string& out, uint8_t dataset, std::string_view value) {
    if (value.empty()) return;
    // A length above 32,767 would set the top bit of the 16-bit field, which in IPTC announces an
    // extended length.
    const std::size_t n = std::min<std::size_t>(value.size(), 32767);
    out += char(0x1C);
    out += char(2);
    out += char(dataset);
    psdBe16(out, uint32_t(n));
    out.append(value.substr(0, n));
}

// Takes "YYYY-MM-DD", optionally followed by "T" or a space and "HH:MM:SS". "2024-07-14T18:30:05"
// gives "20240714" and, in a zone two hours ahead of UTC, "183005+0200". An unreadable date
// returns false and leaves *date as it was, whereas *time is emptied in every case.
bool iptcDateTime(const std::string& d, std::string* date, std::string* time) {
    if (time != nullptr) time->clear();
    const auto chiffre = [&](std::size_t i) { return d[i] >= '0' && d[i] <= '9'; };
    // Must come before any use of chiffre, which indexes the string without checking.
    if (d.size() < 10) return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!chiffre(i)) return false;
    if (d[4] != '-' || d[7] != '-') return false;
    if (date != nullptr) *date = d.substr(0, 4) + d.substr(5, 2) + d.substr(8, 2);
    if (d.size() >= 19 && (d[10] == 'T' || d[10] == ' ') && d[13] == ':' && d[16] == ':' && time != nullptr) {
        // One character that is not a digit makes the whole number fall back to defaut. Digits
        // never give a negative value, so -1 can stand for unreadable below.
        const auto nombre = [&](std::size_t i, std::size_t n, int defaut) {
            int v = 0;
            for (std::size_t k = i; k < i + n; ++k) {
                if (!chiffre(k)) return defaut;
                v = v * 10 + (d[k] - '0');
            }
            return v;
        };
        // The offset is that of the local zone at that moment (summer time
        // included); unreadable time digits are written as they are, the
        // offset then being the one at noon.
        const bool heureLisible = nombre(11, 2, -1) >= 0 && nombre(14, 2, -1) >= 0 && nombre(17, 2, -1) >= 0;
        *time = d.substr(11, 2) + d.substr(14, 2) + d.substr(17, 2) +
                psdDecalageLocal(nombre(0, 4, 1970), nombre(5, 2, 1), nombre(8, 2, 1),
                                 heureLisible ? nombre(11, 2, 12) : 12, heureLisible ? nombre(14, 2, 0) : 0,
                                 heureLisible ? nombre(17, 2, 0) : 0);
    }
    return true;
}

std::string xmlEscape(std::string_view text) {
    std::string s;
    s.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        switch (c) {
            case '&': s += "&amp;"; break;
            case '"': s += "&quot;"; break;
            case '\'': s += "&apos;"; break;
            case '<': s += "&lt;"; break;
            case '>': s += "&gt;"; break;
            default:
                // XML 1.0 forbids these control characters even when escaped, so they are dropped.
                // The cast matters where char is signed: the bytes of an accented UTF-8 letter
                // would be negative and be dropped as well.
                if (uint8_t(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
                s += c;
        }
    }
    return s;
}

bool writeRgba8Psd(const std::string& path, int width, int height, const std::vector<PsdLayer>& layers,
                   std::string* error, const PsdMetadata& metadata) {
    if (width < 1 || height < 1) return psdFail(error, kPsdDimensionsInvalides);
    if (width > kPsdMaxDimension || height > kPsdMaxDimension) return psdFail(error, kPsdDimensionsTropGrandes);
    if (layers.empty()) return psdFail(error, kPsdAucunCalque);
    // The layer count is stored in a signed 16-bit field.
    if (layers.size() > kPsdMaxLayers) return psdFail(error, kPsdTropDeCalques);
    // Refuses a hopeless size before the costly compression; psdEcrireDocument checks again with
    // the sizes it obtained.
    const uint64_t estimation = psdWorstCaseSizeBytes(width, height, static_cast<unsigned long>(layers.size()));
    if (estimation > kPsdMaxFileBytes)
        return psdFail(error, psdTropVolumineux(estimation, width, height, layers.size()));
    const std::size_t attendu = std::size_t(width) * std::size_t(height) * 4;
    // The compression reads the pixels without bounds checks, so every buffer must have exactly
    // the expected size, hidden layers included.
    for (const PsdLayer& l : layers)
        if (l.rgba.size() != attendu) return psdFail(error, kPsdTailleCalque);
    // The compressed planes are all held in memory at once, so running out is turned into an
    // ordinary error message here.
    try {
        return psdEcrireDocument(path, width, height, layers, error, metadata);
    } catch (const std::bad_alloc&) {
        return psdFail(error, kPsdMemoire);
    }
}

}  // namespace vantorel::psd
