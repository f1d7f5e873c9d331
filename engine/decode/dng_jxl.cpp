/*
 * Turns a DNG whose raw image is stored as JPEG XL tiles into an in-memory copy with the same
 * image uncompressed, which LibRaw then opens. reecrireDngJxl reads the file, picks the largest
 * matching IFD, decodes its tiles in parallel into space appended after the original bytes, halves
 * the result if asked, and last of all patches the tags in place. Levels and opcode polynomials
 * are applied to the samples on the way, so the tags that describe them are neutralised. Refusals
 * travel as exceptions up to ouvrirDngJxlBoitier, which turns them into false and a message.
 */
#include "engine/decode/dng_jxl.h"

#include <jxl/decode.h>
#include <libraw/libraw.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <exception>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

#include "engine/compute/colour.h"
#include "engine/compute/row_pool.h"
#include "engine/model/file_access.h"

namespace vantorel::engine::ops {

namespace {

constexpr uint64_t kDngJxlFichierMax = 536870912;        // 512 MiB read
constexpr uint64_t kDngJxlSortieMax = 1073741824;        // 1 GiB rewritten
constexpr uint64_t kDngJxlPixelsMax = 128000000;
constexpr uint32_t kDngJxlEntreesMax = 4096;
// IFD0 and its SubIFDs together: every IFD visited costs its entries plus one.
constexpr uint64_t kDngJxlEntreesTotalesMax = 65536;
// LibRaw opens nothing with a side under 22 pixels: smaller halves stay whole.
constexpr uint32_t kDngJxlDemiCoteMin = 22;
// Limits the values read from one tag, and so the vector lireValeursTag allocates for a count
// taken from the file.
constexpr uint32_t kDngJxlValeursMax = 1000000;
constexpr uint32_t kDngJxlTuileMax = 4096;
constexpr uint32_t kDngJxlOpcodesMax = 32;
// The tag number given to the opcode list once its polynomials are in the samples, so that a
// reader does not find the list and apply it a second time.
constexpr uint16_t kDngJxlTagRenumerote = 65000;
// Tiles decoded at once: their decoders' budgets and buffers within 512 MiB.
constexpr uint64_t kDngJxlMemoireParallele = 536870912;
constexpr std::size_t kDngJxlPostesMax = 64;

[[noreturn]] void dngJxlEchec(const char* message) { throw std::runtime_error(message); }

uint16_t dngJxlLire16(std::span<const uint8_t> f, uint64_t pos, bool be) {
    // The first test keeps the subtraction from wrapping. In a 10-byte file, position 8 can be
    // read and position 9 is refused.
    if (pos > f.size() || f.size() - pos < 2) dngJxlEchec("borne");
    const uint8_t* p = f.data() + pos;
    return be ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}

uint32_t dngJxlLire32(std::span<const uint8_t> f, uint64_t pos, bool be) {
    if (pos > f.size() || f.size() - pos < 4) dngJxlEchec("borne");
    const uint8_t* p = f.data() + pos;
    return be ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
              : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
}

void dngJxlEcrire16(std::span<uint8_t> f, uint64_t pos, bool be, uint16_t v) {
    if (pos > f.size() || f.size() - pos < 2) dngJxlEchec("borne ecriture memoire");
    uint8_t* p = f.data() + pos;
    if (be) {
        p[0] = uint8_t(v >> 8);
        p[1] = uint8_t(v);
    } else {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
    }
}

void dngJxlEcrire32(std::span<uint8_t> f, uint64_t pos, bool be, uint32_t v) {
    if (pos > f.size() || f.size() - pos < 4) dngJxlEchec("borne ecriture memoire");
    uint8_t* p = f.data() + pos;
    // Runs from the high byte down: i = 0 goes to p[0] in big-endian order and to p[3] in
    // little-endian order.
    for (int i = 0; i < 4; ++i) p[be ? i : 3 - i] = uint8_t(v >> (24 - 8 * i));
}

// Opcode lists are big-endian whatever the file's order.
struct DngJxlLecteurBE {
    // Neither accessor checks bounds; dngJxlLireOpcodes compares the remaining bytes with what it
    // needs before each group of reads.
    const uint8_t* p;
    uint64_t n;
    uint32_t u32(uint64_t pos) const {
        return uint32_t(p[pos]) << 24 | uint32_t(p[pos + 1]) << 16 | uint32_t(p[pos + 2]) << 8 |
               p[pos + 3];
    }
    double f64(uint64_t pos) const {
        uint64_t bits = 0;
        // Building the number by shifts makes the result independent of the host's byte order;
        // memcpy then reinterprets the bits as a double.
        for (int i = 0; i < 8; ++i) bits = bits << 8 | p[pos + i];
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
};

std::optional<uint32_t> dngJxlPremiere(std::span<const uint8_t> f, bool be, const IfdDng& ifd,
                                       uint16_t tag) {
    // An absent tag and an empty one both give nullopt. A tag that is neither SHORT nor LONG makes
    // lireValeursTag throw, which refuses the whole file rather than this IFD alone.
    auto it = ifd.find(tag);
    if (it == ifd.end()) return std::nullopt;
    const std::vector<uint32_t> v = lireValeursTag(f, be, it->second);
    if (v.empty()) return std::nullopt;
    return v[0];
}

std::vector<OpcodePolynome> dngJxlLireOpcodes(std::span<const uint8_t> f, const EntreeIfd& e) {
    // This check covers the complete list, and from here on pos never passes r.n, so the
    // differences r.n - pos below cannot wrap.
    const uint64_t taille = uint64_t(tailleTypeTiff(e.type)) * e.compte;
    if (e.position > f.size() || f.size() - e.position < taille) dngJxlEchec("borne");
    const DngJxlLecteurBE r{f.data() + e.position, taille};
    if (taille < 4) dngJxlEchec("opcode tronque");
    const uint32_t nombre = r.u32(0);
    if (nombre > kDngJxlOpcodesMax) dngJxlEchec("opcodes");
    std::vector<OpcodePolynome> liste;
    uint64_t pos = 4;
    for (uint32_t i = 0; i < nombre; ++i) {
        if (r.n - pos < 16) dngJxlEchec("opcode tronque");
        const uint32_t id = r.u32(pos);
        // The 16-byte header holds the id first and the parameter size last; the two words between
        // them are not read.
        const uint64_t tailleParams = r.u32(pos + 12);
        pos += 16;
        // Only polynomial opcodes (id 8) are applied by dngJxlPoserTuile. Any other one refuses
        // the file, since skipping it would silently change the picture.
        if (id != 8 || tailleParams > r.n - pos) dngJxlEchec("opcode non pris en charge");
        if (tailleParams < 36) dngJxlEchec("opcode tronque");
        OpcodePolynome op;
        op.top = r.u32(pos);
        op.left = r.u32(pos + 4);
        op.bottom = r.u32(pos + 8);
        op.right = r.u32(pos + 12);
        op.plane = r.u32(pos + 16);
        op.planes = r.u32(pos + 20);
        op.rowPitch = r.u32(pos + 24);
        op.colPitch = r.u32(pos + 28);
        const uint32_t degre = r.u32(pos + 32);
        if (degre > 8) dngJxlEchec("degre");
        // Nine 32-bit words, then degree + 1 doubles: degree 2 needs exactly 36 + 24 = 60 bytes.
        // The degree is bounded first, so degre + 1 cannot overflow.
        if (tailleParams != 36 + 8 * uint64_t(degre + 1)) dngJxlEchec("zone opcode");
        for (uint32_t k = 0; k <= degre; ++k) {
            const double c = r.f64(pos + 36 + 8 * k);
            if (!std::isfinite(c)) dngJxlEchec("coefficient");
            op.coefficients.push_back(c);
        }
        // Only areas that touch every row and column are accepted, because dngJxlPoserTuile tests
        // the rectangle and never looks at the pitches.
        if (op.rowPitch != 1 || op.colPitch != 1) dngJxlEchec("zone opcode");
        liste.push_back(std::move(op));
        pos += tailleParams;
    }
    return liste;
}

// Black and white per channel on the 0 to 65535 scale; the defaults hold when the tags are absent.
// noirMoyen, the mean of the three blacks, sets the range of every channel, while each channel
// subtracts its own black.
struct DngJxlNiveaux {
    double blanc[3] = {65535, 65535, 65535};
    double noir[3] = {0, 0, 0};
    double noirMoyen = 0;
};

DngJxlNiveaux dngJxlLireNiveaux(std::span<const uint8_t> f, bool be, const IfdDng& ifd) {
    // These tags carry a linearisation table, black deltas per row or column and the other two
    // opcode lists. The rewrite applies none of them, so a file that has one is refused instead of
    // being rendered wrongly.
    for (uint16_t tag : {uint16_t(50712), uint16_t(50715), uint16_t(50716), uint16_t(51008),
                         uint16_t(51022)})
        if (ifd.count(tag)) dngJxlEchec("DNG avec niveaux/opcodes additionnels non couverts");
    // A repeat pattern larger than 1 x 1 would need a black that depends on the pixel's position;
    // only one value per channel is kept here.
    if (auto it = ifd.find(50713); it != ifd.end()) {
        const std::vector<uint32_t> dim = lireValeursTag(f, be, it->second);
        if (dim != std::vector<uint32_t>{1, 1}) dngJxlEchec("Motif noir DNG non couvert");
    }
    DngJxlNiveaux n;
    if (auto it = ifd.find(50714); it != ifd.end()) {
        const EntreeIfd& e = it->second;
        // Type 5 is RATIONAL, two 32-bit words per value. The copy later resets these levels as
        // 0/1 pairs in the same place, which relies on this type and count having been checked.
        if (e.type != 5 || (e.compte != 1 && e.compte != 3)) dngJxlEchec("Niveau noir DNG non couvert");
        for (uint32_t i = 0; i < e.compte; ++i) {
            const uint32_t num = dngJxlLire32(f, e.position + 8 * i, be);
            const uint32_t den = dngJxlLire32(f, e.position + 8 * i + 4, be);
            if (den == 0) dngJxlEchec("Niveau noir DNG invalide");
            n.noir[i] = double(num) / double(den);
        }
        if (e.compte == 1) n.noir[1] = n.noir[2] = n.noir[0];
    }
    if (auto it = ifd.find(50717); it != ifd.end()) {
        if (it->second.compte != 1 && it->second.compte != 3) dngJxlEchec("Blanc DNG invalide");
        const std::vector<uint32_t> b = lireValeursTag(f, be, it->second);
        for (int c = 0; c < 3; ++c) n.blanc[c] = double(b[b.size() == 1 ? 0 : c]);
    }
    n.noirMoyen = (n.noir[0] + n.noir[1] + n.noir[2]) / 3.0;
    // The strict comparison keeps every range positive, so the division in dngJxlPoserTuile never
    // meets zero.
    for (double b : n.blanc)
        if (!(b > n.noirMoyen) || b > 65535) dngJxlEchec("Plage DNG invalide");
    return n;
}

// libjxl's memory for one tile: 288 bytes a pixel, at most 256 MiB in all.
std::size_t dngJxlBudgetTuile(uint32_t tw, uint32_t tl) {
    // A 256 x 256 tile gets 18 MiB plus the fixed 2 MiB, so 20 MiB. The cap and the fixed part add
    // up to exactly 256 MiB.
    return std::min<std::size_t>(std::size_t(288) * tw * tl, 266338304) + 2097152;
}

struct DngJxlDecodeurLibere {
    void operator()(JxlDecoder* d) const { JxlDecoderDestroy(d); }
};

struct DngJxlTuileDecodee {
    uint32_t largeur = 0, hauteur = 0;
    bool lineaire = false;
};

// Decodes one codestream into `pixels` (3 floats per pixel, rows packed).
DngJxlTuileDecodee dngJxlDecoderTuile(const uint8_t* octets, std::size_t taille, uint32_t tw,
                                      uint32_t tl, std::vector<float>& pixels) {
    // Declared before the decoder so that it is destroyed after it: JxlDecoderDestroy still
    // returns its blocks through this budget.
    BudgetJxl budget;
    budget.limite = dngJxlBudgetTuile(tw, tl);
    const JxlMemoryManager gestion{&budget, &allouerBudgetJxl, &libererBudgetJxl};
    std::unique_ptr<JxlDecoder, DngJxlDecodeurLibere> dec(JxlDecoderCreate(&gestion));
    if (!dec) dngJxlEchec("creation JXL");
    JxlDecoder* d = dec.get();
    if (JxlDecoderSubscribeEvents(d, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE) !=
            JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(d, octets, taille) != JXL_DEC_SUCCESS)
        dngJxlEchec("creation JXL");
    // The whole codestream has been handed over, so nothing will follow. A status asking for more
    // input lands in the last branch below and refuses the tile.
    JxlDecoderCloseInput(d);

    const JxlPixelFormat format{3, JXL_TYPE_FLOAT, JXL_NATIVE_ENDIAN, 0};
    JxlBasicInfo info{};
    DngJxlTuileDecodee t;
    bool complet = false;
    for (;;) {
        const JxlDecoderStatus s = JxlDecoderProcessInput(d);
        if (s == JXL_DEC_BASIC_INFO) {
            // A codestream may be smaller than the nominal tile, as at the right and bottom edges,
            // but not larger. The 16-bit integer requirement matches the scale of 65535 used for
            // the levels.
            if (JxlDecoderGetBasicInfo(d, &info) != JXL_DEC_SUCCESS || info.xsize > tw ||
                info.ysize > tl || info.num_color_channels != 3 || info.num_extra_channels > 1 ||
                info.have_animation || info.orientation != JXL_ORIENT_IDENTITY ||
                info.bits_per_sample != 16 || info.exponent_bits_per_sample != 0)
                dngJxlEchec("en-tete JXL");
            t.largeur = info.xsize;
            t.hauteur = info.ysize;
        } else if (s == JXL_DEC_COLOR_ENCODING) {
            if (info.uses_original_profile) continue;  // samples as coded, no conversion
            JxlColorEncoding enc{};
            if (JxlDecoderGetColorAsEncodedProfile(d, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL, &enc) !=
                JXL_DEC_SUCCESS)
                dngJxlEchec("profil JXL non enumere");
            // Samples not kept in their original profile are converted by the decoder on output.
            // That is accepted only for known primaries with D65 and the sRGB curve, because the
            // same curve has to be put back afterwards.
            const bool primaires = enc.primaries == JXL_PRIMARIES_SRGB ||
                                   enc.primaries == JXL_PRIMARIES_2100 || enc.primaries == JXL_PRIMARIES_P3;
            if (!primaires || enc.white_point != JXL_WHITE_POINT_D65 ||
                enc.transfer_function != JXL_TRANSFER_FUNCTION_SRGB) {
                char texte[160];
                std::snprintf(texte, sizeof texte,
                              "encodage JXL non couvert primaires=%d blanc=%d transfert=%d gamma=%.6f",
                              int(enc.primaries), int(enc.white_point), int(enc.transfer_function),
                              enc.gamma);
                throw std::runtime_error(texte);
            }
            enc.transfer_function = JXL_TRANSFER_FUNCTION_LINEAR;
            if (JxlDecoderSetPreferredColorProfile(d, &enc) != JXL_DEC_SUCCESS)
                dngJxlEchec("sortie lineaire JXL");
            // Tells dngJxlPoserTuile that these samples are linear, so it encodes them again
            // before applying levels meant for the coded values.
            t.lineaire = true;
        } else if (s == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            std::size_t requis = 0;
            // Twelve bytes a pixel, three floats. Any other size would mean that the rows are not
            // packed the way dngJxlPoserTuile indexes them.
            if (JxlDecoderImageOutBufferSize(d, &format, &requis) != JXL_DEC_SUCCESS ||
                requis != std::size_t(t.largeur) * t.hauteur * 12)
                dngJxlEchec("taille sortie JXL");
            // The vector comes from the caller and serves one tile after another, so its storage
            // is reused when the next tile is no larger.
            pixels.resize(std::size_t(t.largeur) * t.hauteur * 3);
            if (JxlDecoderSetImageOutBuffer(d, &format, pixels.data(), requis) != JXL_DEC_SUCCESS)
                dngJxlEchec("buffer JXL");
        } else if (s == JXL_DEC_FULL_IMAGE) {
            complet = true;
        } else if (s == JXL_DEC_SUCCESS) {
            // Success without a full image would leave the pixels unset, or still holding the
            // previous tile's samples.
            if (!complet) dngJxlEchec("JXL incomplet");
            JxlDecoderReleaseInput(d);
            return t;
        } else {
            throw std::runtime_error("decodage JXL " + std::to_string(int(s)));
        }
    }
}

double dngJxlEncodeSrgb(double s) {
    // The curve is mirrored around zero, so a sample slightly below black keeps its sign until the
    // levels and polynomials have been applied.
    const double a = std::fabs(s);
    const double e = couleur::encodeSrgb(a);
    return s < 0 ? -e : e;
}

// Where the decoded image goes: one tile as wide and as tall as the image,
// a layout that every LibRaw version reads row after row.
struct DngJxlSortie {
    // Byte offset of the first decoded row in the rewritten buffer, which is the size of the file
    // as read.
    uint64_t base = 0;
    uint32_t largeur = 0, hauteur = 0;
};

// Normalises one decoded tile with the levels, runs the polynomials that concern it and stores
// 16-bit samples in the file's byte order at the tile's place in the image. Tiles cover disjoint
// rectangles, so several threads may call this on the same buffer.
void dngJxlPoserTuile(std::span<uint8_t> f, bool be, const DngJxlSortie& sortie,
                      const std::vector<float>& pixels, const DngJxlTuileDecodee& t, uint32_t x0,
                      uint32_t y0, const DngJxlNiveaux& n, const std::vector<const OpcodePolynome*>& ops) {
    // Crops the padding of edge tiles: in an image 1000 wide with tiles of 256, the tile at x0 =
    // 768 keeps 232 columns. The inner min prevents the subtraction from wrapping.
    const uint32_t largeurUtile = std::min(t.largeur, sortie.largeur - std::min(x0, sortie.largeur));
    const uint32_t hauteurUtile = std::min(t.hauteur, sortie.hauteur - std::min(y0, sortie.hauteur));
    double plage[3], noir[3];
    for (int c = 0; c < 3; ++c) {
        plage[c] = n.blanc[c] - n.noirMoyen;
        noir[c] = n.noir[c];
    }
    const uint64_t pasLigne = uint64_t(sortie.largeur) * 6;
    // Checked once for the last row to be written; the loops below write through raw pointers
    // without further tests.
    if (sortie.base + (uint64_t(y0) + hauteurUtile) * pasLigne > f.size())
        dngJxlEchec("borne ecriture memoire");
    if (ops.empty() && !t.lineaire) {
        // The common tile: levels only, one pass over the row's samples.
        const uint32_t n3 = largeurUtile * 3;
        for (uint32_t y = 0; y < hauteurUtile; ++y) {
            const float* src = pixels.data() + std::size_t(y) * t.largeur * 3;
            uint8_t* dst = f.data() + sortie.base + (uint64_t(y0) + y) * pasLigne + uint64_t(x0) * 6;
            bool fini = true;
            for (uint32_t i = 0; i < n3; ++i) {
                const int c = int(i % 3);
                // With black 1000 and white 61000 in all channels, a sample of 0.5 gives (32767.5
                // - 1000) / 60000, about 0.529.
                const double v = (65535.0 * double(src[i]) - noir[c]) / plage[c];
                // A non-finite value is only remembered here and refuses the tile at the end of
                // its row, which keeps the throw out of the inner loop.
                fini = fini && std::isfinite(v);
                const uint16_t q = uint16_t(std::clamp(v, 0.0, 1.0) * 65535.0 + 0.5);
                dst[2 * i + (be ? 1 : 0)] = uint8_t(q);
                dst[2 * i + (be ? 0 : 1)] = uint8_t(q >> 8);
            }
            if (!fini) dngJxlEchec("pixel non fini");
        }
        return;
    }
    for (uint32_t y = 0; y < hauteurUtile; ++y) {
        const float* src = pixels.data() + std::size_t(y) * t.largeur * 3;
        uint8_t* dst = f.data() + sortie.base + (uint64_t(y0) + y) * pasLigne + uint64_t(x0) * 6;
        // Opcode areas are given in coordinates of the whole image, not of the tile.
        const uint32_t ligne = y0 + y;
        for (uint32_t x = 0; x < largeurUtile; ++x) {
            const uint32_t colonne = x0 + x;
            for (int c = 0; c < 3; ++c) {
                double s = src[3 * x + c];
                if (t.lineaire) s = dngJxlEncodeSrgb(s);
                double v = (65535.0 * s - noir[c]) / plage[c];
                // Opcodes run in file order, each on the result of the one before, and values may
                // leave 0 to 1 in between: clamping comes only at the end.
                for (const OpcodePolynome* op : ops) {
                    // Top and left are inside the area, bottom and right outside. The plane sum is
                    // made in 64 bits so that a huge count cannot wrap.
                    if (ligne < op->top || ligne >= op->bottom || colonne < op->left ||
                        colonne >= op->right || uint32_t(c) < op->plane ||
                        uint64_t(c) >= uint64_t(op->plane) + op->planes)
                        continue;
                    double r = 0;
                    // Evaluates from the highest coefficient down. For coefficients 0, 0.5, 0.5
                    // and v = 0.5: r goes 0.5, then 0.75, then 0.375.
                    for (std::size_t k = op->coefficients.size(); k-- > 0;) r = r * v + op->coefficients[k];
                    v = r;
                }
                if (!std::isfinite(v)) dngJxlEchec("pixel non fini");
                // Non-negative: adding one half and truncating rounds halves up.
                const uint16_t q = uint16_t(std::clamp(v, 0.0, 1.0) * 65535.0 + 0.5);
                uint8_t* o = dst + 6 * x + 2 * c;
                if (be) {
                    o[0] = uint8_t(q >> 8);
                    o[1] = uint8_t(q);
                } else {
                    o[0] = uint8_t(q);
                    o[1] = uint8_t(q >> 8);
                }
            }
        }
    }
}

// A 1-count LONG in the entry's own value field.
void dngJxlPoserLong(std::span<uint8_t> f, bool be, const EntreeIfd& e, uint32_t valeur) {
    // Writes type, count and value at their places in the 12-byte entry. A former array of values
    // stays in the file, but nothing points to it any more.
    dngJxlEcrire16(f, e.positionEntree + 2, be, 4);
    dngJxlEcrire32(f, e.positionEntree + 4, be, 1);
    dngJxlEcrire32(f, e.positionEntree + 8, be, valeur);
}

// Value `i` of a SHORT or LONG entry, written in place with the entry's type.
void dngJxlPoserValeur(std::span<uint8_t> f, bool be, const EntreeIfd& e, uint32_t i, uint32_t v) {
    // A SHORT cannot hold more than 65535, so larger values saturate instead of losing their high
    // bits.
    if (e.type == 3) dngJxlEcrire16(f, e.position + 2 * uint64_t(i), be, uint16_t(std::min<uint32_t>(v, 65535)));
    else dngJxlEcrire32(f, e.position + 4 * uint64_t(i), be, v);
}

// A geometry entry of the image made half as large: each value halved,
// rounding down for origins and up for the ends of the areas whose
// positions `finArrondie` marks (index modulo 4). SHORT, LONG and RATIONAL
// entries are rewritten in place; entries of other types are left.
void dngJxlDiviserGeometrie(std::span<uint8_t> f, bool be, const EntreeIfd& e, bool finArrondie) {
    if (e.compte > kDngJxlValeursMax) dngJxlEchec("type/compte");
    if (e.type == 3 || e.type == 4) {
        const std::vector<uint32_t> v = lireValeursTag(f, be, e);
        for (uint32_t i = 0; i < e.compte; ++i) {
            // For areas stored as top, left, bottom, right, indices 2 and 3 are the ends. A value
            // of 5 becomes 2 as an origin and 3 as an end, so the halved area still covers every
            // source pixel.
            const bool fin = finArrondie && i % 4 >= 2;
            dngJxlPoserValeur(f, be, e, i, fin ? uint32_t((uint64_t(v[i]) + 1) / 2) : v[i] / 2);
        }
    } else if (e.type == 5) {
        for (uint32_t i = 0; i < e.compte; ++i) {
            const uint64_t pos = e.position + 8 * uint64_t(i);
            const uint32_t num = dngJxlLire32(f, pos, be), den = dngJxlLire32(f, pos + 4, be);
            // Doubling the denominator halves the fraction exactly: 7/2 becomes 7/4. Only when the
            // doubled value would not fit in 32 bits is the numerator halved instead, rounding
            // down.
            if (den <= 0x7FFFFFFFu) dngJxlEcrire32(f, pos + 4, be, den * 2);
            else dngJxlEcrire32(f, pos, be, num / 2);
        }
    }
}

// Halves the decoded image in place, each pixel the rounded mean of the
// (up to) four samples it covers; the half image starts where the whole one
// did. Reading pixel (2i, 2j) never reads before the place of (i, j), which
// comes after every place already written.
void dngJxlDemiTaille(std::span<uint8_t> f, bool be, uint64_t base, uint32_t largeur, uint32_t hauteur) {
    // Odd sides round up: 5 columns give 3, the last one averaging a single source column.
    const uint32_t l2 = (largeur + 1) / 2, h2 = (hauteur + 1) / 2;
    if (base + uint64_t(largeur) * hauteur * 6 > f.size()) dngJxlEchec("borne ecriture memoire");
    uint8_t* p = f.data() + base;
    auto lire = [&](uint64_t i) { return be ? uint32_t(p[i] << 8 | p[i + 1]) : uint32_t(p[i + 1] << 8 | p[i]); };
    for (uint32_t j = 0; j < h2; ++j) {
        const uint32_t ny = std::min(2u, hauteur - 2 * j);
        for (uint32_t i = 0; i < l2; ++i) {
            const uint32_t nx = std::min(2u, largeur - 2 * i);
            uint32_t somme[3] = {0, 0, 0};
            for (uint32_t dy = 0; dy < ny; ++dy)
                for (uint32_t dx = 0; dx < nx; ++dx) {
                    // Offsets on the reading side use the full width, those on the writing side
                    // the halved width l2. All sources of a pixel are summed before it is written,
                    // since the two places can overlap.
                    const uint64_t o = ((uint64_t(2 * j + dy)) * largeur + 2 * i + dx) * 6;
                    for (int c = 0; c < 3; ++c) somme[c] += lire(o + 2 * c);
                }
            const uint32_t n = nx * ny;
            const uint64_t o = (uint64_t(j) * l2 + i) * 6;
            for (int c = 0; c < 3; ++c) {
                // Adding n / 2 rounds to nearest: samples 1, 2, 2, 2 sum to 7, and (7 + 2) / 4
                // gives 2.
                const uint32_t q = (somme[c] + n / 2) / n;
                p[o + 2 * c + (be ? 1 : 0)] = uint8_t(q);
                p[o + 2 * c + (be ? 0 : 1)] = uint8_t(q >> 8);
            }
        }
    }
}

}  // namespace

// Memory callback for libjxl that refuses, with null, any request that would pass the budget. The
// size is kept in 8 bytes in front of the returned address, because the matching free receives
// only the address.
void* allouerBudgetJxl(void* opaque, std::size_t taille) {
    auto* b = static_cast<BudgetJxl*>(opaque);
    // Written as subtractions from the limit so that neither sum can overflow; enUsage counts the
    // requested bytes without the 8-byte prefix.
    if (taille > b->limite || b->enUsage > b->limite - taille || taille > SIZE_MAX - 8) return nullptr;
    auto* bloc = static_cast<uint8_t*>(std::malloc(taille + 8));
    if (bloc == nullptr) return nullptr;
    const uint64_t t = taille;
    std::memcpy(bloc, &t, 8);
    b->enUsage += taille;
    return bloc + 8;
}

void libererBudgetJxl(void* opaque, void* adresse) {
    if (adresse == nullptr) return;
    // Steps back to the prefix written by allouerBudgetJxl, so only addresses that came from it
    // may be passed in.
    auto* bloc = static_cast<uint8_t*>(adresse) - 8;
    uint64_t t = 0;
    std::memcpy(&t, bloc, 8);
    static_cast<BudgetJxl*>(opaque)->enUsage -= std::size_t(t);
    std::free(bloc);
}

void* reserverPagesDng(std::size_t octets) {
    // mmap rejects a length of zero; libererPagesDng makes the same substitution so that both
    // lengths agree.
    if (octets == 0) octets = 1;
    // Reserves address space only: a page takes memory when it is first touched, and reads as
    // zeros until written.
    void* p = mmap(nullptr, octets, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(p, octets, MADV_HUGEPAGE);  // fewer page faults over hundreds of MiB
#endif
    return p;
}

void rendrePagesDng(void* adresse, std::size_t debut, std::size_t fin) {
    const auto page = std::size_t(sysconf(_SC_PAGESIZE));
    // Rounds the start up, so the page holding the last bytes in use survives: with 4096-byte
    // pages, 5000 becomes 8192. The end is not rounded, and the kernel drops its whole last page,
    // so nothing in use may follow fin. The offsets assume that adresse itself is page-aligned.
    const std::size_t d = (debut + page - 1) / page * page;
    if (adresse != nullptr && fin > d) madvise(static_cast<uint8_t*>(adresse) + d, fin - d, MADV_DONTNEED);
}

void libererPagesDng(void* adresse, std::size_t octets) {
    if (adresse != nullptr) munmap(adresse, octets == 0 ? 1 : octets);
}

uint32_t tailleTypeTiff(uint16_t type) {
    switch (type) {
        case 3: case 8: return 2;
        case 4: case 9: case 11: return 4;
        case 5: case 10: case 12: return 8;
        default: return 1;  // BYTE, ASCII, SBYTE, UNDEFINED and unknown codes
    }
}

// Reads one directory into a map from tag to entry and checks that every value lies inside the
// file, so later reads start from a verified position. The link to a next IFD is not followed.
IfdDng lireIfd(std::span<const uint8_t> f, bool be, uint64_t position) {
    const uint16_t nombre = dngJxlLire16(f, position, be);
    if (nombre > kDngJxlEntreesMax) dngJxlEchec("IFD trop grand");
    IfdDng ifd;
    for (uint32_t i = 0; i < nombre; ++i) {
        const uint64_t pos = position + 2 + 12 * uint64_t(i);
        if (pos > f.size() || f.size() - pos < 12) dngJxlEchec("borne");
        EntreeIfd e;
        e.tag = dngJxlLire16(f, pos, be);
        e.type = dngJxlLire16(f, pos + 2, be);
        e.compte = dngJxlLire32(f, pos + 4, be);
        e.positionEntree = pos;
        const uint64_t taille = uint64_t(tailleTypeTiff(e.type)) * e.compte;
        if (taille > f.size()) dngJxlEchec("champ trop grand");
        // Up to 4 bytes sit in the entry itself, more are reached through an offset: two SHORTs
        // are inline, the three of an RGB bit depth are not.
        if (taille > 4) {
            e.position = dngJxlLire32(f, pos + 8, be);
            if (e.position + taille > f.size()) dngJxlEchec("champ hors fichier");
        } else {
            e.position = pos + 8;
        }
        // If a tag occurs twice, emplace keeps the first entry.
        ifd.emplace(e.tag, e);
    }
    return ifd;
}

std::vector<uint32_t> lireValeursTag(std::span<const uint8_t> f, bool be, const EntreeIfd& e) {
    if ((e.type != 3 && e.type != 4) || e.compte > kDngJxlValeursMax) dngJxlEchec("type/compte");
    const uint32_t pas = e.type == 3 ? 2 : 4;
    // Dividing the remaining bytes by the value size avoids a product that could overflow, and the
    // check comes before the vector is allocated.
    if (e.position > f.size() || (f.size() - e.position) / pas < e.compte) dngJxlEchec("borne");
    std::vector<uint32_t> v(e.compte);
    for (uint32_t i = 0; i < e.compte; ++i)
        v[i] = pas == 2 ? dngJxlLire16(f, e.position + 2 * uint64_t(i), be)
                        : dngJxlLire32(f, e.position + 4 * uint64_t(i), be);
    return v;
}

TamponDng reecrireDngJxl(const std::string& chemin, bool demiTaille) {
    TamponDng f;
    {
        // A regular file within the bound only: a FIFO or a device is refused at once.
        const engine::FichierRegulier fr = engine::ouvrirFichierRegulier(chemin, kDngJxlFichierMax);
        // Eight bytes is the smallest possible TIFF header: byte order, magic number and the
        // offset of IFD0.
        if (!fr.ouvert() || fr.taille() < 8) dngJxlEchec("taille");
        // Room for the largest rewrite: only the pages written are used.
        f.reserve(kDngJxlSortieMax);
        f.resize(std::size_t(fr.taille()));
        for (std::size_t lu = 0; lu < f.size();) {
            // A read may return fewer bytes than asked, hence the loop. Zero bytes means that the
            // file became shorter since its size was taken; it is refused, as the loop would
            // otherwise not end.
            const ssize_t n = ::read(fr.descripteur(), f.data() + lu, f.size() - lu);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) dngJxlEchec("lecture");
            lu += std::size_t(n);
        }
    }
    // Everything below this offset is the file as read, everything from it on is decoded samples.
    // It therefore bounds the tile sources and is also the base of the output.
    const uint64_t tailleOrigine = f.size();
    bool be;
    if (f[0] == 'I' && f[1] == 'I') be = false;
    else if (f[0] == 'M' && f[1] == 'M') be = true;
    else dngJxlEchec("endian");
    if (dngJxlLire16(f, 2, be) != 42) dngJxlEchec("TIFF classique requis");
    // Candidates: IFD0, then its SubIFDs, each IFD read once whatever the
    // number of references to it, and only the best kept.
    std::set<uint64_t> vus;
    uint64_t entreesLues = 0;
    std::optional<IfdDng> choisi;
    uint64_t aireChoisie = 0;
    // Reads the IFD at a position, keeps it if it is the best candidate so far and returns it, or
    // nullopt if that position was already visited. The running total bounds the work a file full
    // of references can cause.
    auto examiner = [&](uint64_t position) -> std::optional<IfdDng> {
        if (!vus.insert(position).second) return std::nullopt;
        entreesLues += uint64_t(dngJxlLire16(f, position, be)) + 1;
        if (entreesLues > kDngJxlEntreesTotalesMax) dngJxlEchec("IFD trop nombreux");
        IfdDng ifd = lireIfd(f, be, position);
        // Compression 52546 is JPEG XL, photometric 34892 is linear raw, and tag 277 is the number
        // of samples per pixel. Previews and other images fail one of these.
        if (dngJxlPremiere(f, be, ifd, 259) == 52546u && dngJxlPremiere(f, be, ifd, 262) == 34892u &&
            dngJxlPremiere(f, be, ifd, 277) == 3u) {
            const uint64_t aire = uint64_t(dngJxlPremiere(f, be, ifd, 256).value_or(0)) *
                                  dngJxlPremiere(f, be, ifd, 257).value_or(0);
            // Of two candidates with equal area, the first one visited stays.
            if (!choisi || aire > aireChoisie) {
                aireChoisie = aire;
                choisi = ifd;
            }
        }
        return ifd;
    };
    // The dereference is valid because no position has been visited yet, so the first call cannot
    // return nullopt.
    const IfdDng ifd0 = *examiner(dngJxlLire32(f, 4, be));
    if (auto it = ifd0.find(330); it != ifd0.end())
        for (uint32_t pos : lireValeursTag(f, be, it->second)) examiner(pos);
    if (!choisi || aireChoisie > kDngJxlPixelsMax) dngJxlEchec("RAW lineaire JXL absent ou trop grand");
    const IfdDng ifd = std::move(*choisi);

    // A required tag that is missing makes at() throw out_of_range, which becomes an ordinary
    // refusal in ouvrirDngJxlBoitier; the same holds for the lookups below.
    if (lireValeursTag(f, be, ifd.at(258)) != std::vector<uint32_t>{16, 16, 16}) dngJxlEchec("16 bits RGB requis");
    const uint32_t tw = lireValeursTag(f, be, ifd.at(322)).at(0);
    const uint32_t tl = lireValeursTag(f, be, ifd.at(323)).at(0);
    if (tw < 1 || tw > kDngJxlTuileMax || tl < 1 || tl > kDngJxlTuileMax) dngJxlEchec("taille tuile");
    const uint32_t largeur = lireValeursTag(f, be, ifd.at(256)).at(0);
    const uint32_t hauteur = lireValeursTag(f, be, ifd.at(257)).at(0);
    const uint64_t colonnes = (uint64_t(largeur) + tw - 1) / tw;
    const uint64_t rangees = (uint64_t(hauteur) + tl - 1) / tl;
    const EntreeIfd& entreeOffsets = ifd.at(324);
    const EntreeIfd& entreeComptes = ifd.at(325);
    const std::vector<uint32_t> offsets = lireValeursTag(f, be, entreeOffsets);
    const std::vector<uint32_t> comptes = lireValeursTag(f, be, entreeComptes);
    // Partial tiles count as whole ones: 1000 pixels in tiles of 256 make 4 columns. The tile
    // index is later turned into a position with colonnes, so both arrays must match the grid
    // exactly.
    if (colonnes * rangees != offsets.size() || comptes.size() != offsets.size()) dngJxlEchec("compte tuiles");

    const DngJxlNiveaux niveaux = dngJxlLireNiveaux(f, be, ifd);
    std::vector<OpcodePolynome> opcodes;
    if (auto it = ifd.find(51009); it != ifd.end()) opcodes = dngJxlLireOpcodes(f, it->second);

    // The grid of decoded tiles would take this much; the single-tile layout
    // below never takes more.
    const uint64_t octetsTuile = uint64_t(tw) * tl * 6;
    if (tailleOrigine + offsets.size() * octetsTuile > kDngJxlSortieMax) dngJxlEchec("limite memoire DNG");
    DngJxlSortie sortie{tailleOrigine, largeur, hauteur};
    if (!offsets.empty() && (entreeOffsets.type != 4 || entreeComptes.type != 4)) {
        // Refused once the first tile is known to decode, as in turn.
        std::vector<float> pixels;
        if (uint64_t(offsets[0]) + comptes[0] > tailleOrigine) dngJxlEchec("tuile hors fichier");
        dngJxlDecoderTuile(f.data() + offsets[0], comptes[0], tw, tl, pixels);
        dngJxlEchec("offsets LONG requis");
    }
    f.resize(tailleOrigine + uint64_t(largeur) * hauteur * 6);
    // Tiles decode side by side, each into its own place; the decoders' budgets
    // and float buffers together stay under kDngJxlMemoireParallele. A tile
    // lies in the file as read, never in the samples being written. The
    // refusal reported is that of the first failing tile, whatever the order
    // the tiles ran in.
    const uint64_t parDecodeur = dngJxlBudgetTuile(tw, tl) + uint64_t(tw) * tl * 12;
    // For 256 x 256 tiles one decoder counts for 21757952 bytes, so 24 run at once; for 4096 x
    // 4096 tiles only one does. There are never more workers than tiles.
    const int postes = int(std::clamp<uint64_t>(kDngJxlMemoireParallele / parDecodeur, 1,
                                                std::min<std::size_t>(offsets.size(), kDngJxlPostesMax)));
    // The number of tiles stands for "no failure yet".
    std::atomic<std::size_t> premierEchec{offsets.size()};
    // One slot per worker, so errors are stored without a lock.
    std::vector<std::pair<std::size_t, std::exception_ptr>> echecs(std::size_t(postes), {offsets.size(), nullptr});
    parallelForRows(postes, [&](int p0, int p1) {
        for (int poste = p0; poste < p1; ++poste) {
            std::vector<float> pixels;
            std::vector<const OpcodePolynome*> opsTuile;
            // Each worker takes every postes-th tile: with 24 workers, number 3 handles 3, 27, 51
            // and so on. Tiles after a known failure are skipped while earlier ones still run,
            // which is how the lowest failing index is found.
            for (std::size_t i = std::size_t(poste); i < offsets.size() && i < premierEchec.load(); i += postes) {
                try {
                    if (uint64_t(offsets[i]) + comptes[i] > tailleOrigine) dngJxlEchec("tuile hors fichier");
                    const DngJxlTuileDecodee t =
                        dngJxlDecoderTuile(f.data() + offsets[i], comptes[i], tw, tl, pixels);
                    const uint32_t x0 = uint32_t(i % colonnes) * tw;
                    const uint32_t y0 = uint32_t(i / colonnes) * tl;
                    opsTuile.clear();
                    // Keeps, in order, the opcodes whose area meets this tile. When none does,
                    // dngJxlPoserTuile can take its short path.
                    for (const OpcodePolynome& op : opcodes)
                        if (op.top < uint64_t(y0) + tl && op.bottom > y0 && op.left < uint64_t(x0) + tw &&
                            op.right > x0)
                            opsTuile.push_back(&op);
                    dngJxlPoserTuile(f, be, sortie, pixels, t, x0, y0, niveaux, opsTuile);
                } catch (...) {
                    // Stored rather than allowed to escape from the worker. Since a worker goes
                    // through its tiles in ascending order, its first failure is also its lowest.
                    echecs[std::size_t(poste)] = {i, std::current_exception()};
                    std::size_t vu = premierEchec.load();
                    // Lowers the shared minimum. A failed exchange reloads vu, and the loop ends
                    // without writing once another worker has recorded a smaller index.
                    while (i < vu && !premierEchec.compare_exchange_weak(vu, i)) {
                    }
                    break;
                }
            }
        }
    });
    for (const auto& [indice, echec] : echecs)
        if (indice == premierEchec.load() && echec) std::rethrow_exception(echec);

    // Half size: the copy describes an image half as large, its geometry
    // tags halved with it.
    uint32_t largeurSortie = largeur, hauteurSortie = hauteur;
    // The limit applies to the halved sides: 43 pixels give 22 and are halved, 42 would give 21
    // and the image stays whole.
    if (demiTaille && (largeur + 1) / 2 >= kDngJxlDemiCoteMin && (hauteur + 1) / 2 >= kDngJxlDemiCoteMin) {
        dngJxlDemiTaille(f, be, sortie.base, largeur, hauteur);
        largeurSortie = (largeur + 1) / 2;
        hauteurSortie = (hauteur + 1) / 2;
        // Taken before the resize, since the pages to give back lie between the new end and this
        // old one.
        const std::size_t tailleEntiere = f.size();
        f.resize(tailleOrigine + uint64_t(largeurSortie) * hauteurSortie * 6);
        rendrePagesDng(f.data(), f.size(), tailleEntiere);
        dngJxlPoserValeur(f, be, ifd.at(256), 0, largeurSortie);
        dngJxlPoserValeur(f, be, ifd.at(257), 0, hauteurSortie);
        // Origin and size of the default crop round down throughout; only the active and masked
        // areas (50829, 50830) are rectangles whose ends round up.
        for (uint16_t tag : {uint16_t(50719), uint16_t(50720), uint16_t(50829), uint16_t(50830)})
            if (auto it = ifd.find(tag); it != ifd.end())
                dngJxlDiviserGeometrie(f, be, it->second, tag == 50829 || tag == 50830);
    }

    // Describe the copy: one uncompressed tile covering the image.
    const uint64_t octetsSortie = uint64_t(largeurSortie) * hauteurSortie * 6;
    // Offsets and byte counts in classic TIFF are 32-bit, so a copy beyond that range could not be
    // described.
    if (sortie.base > std::numeric_limits<uint32_t>::max() || octetsSortie > std::numeric_limits<uint32_t>::max())
        dngJxlEchec("limite memoire DNG");
    // These four entries become single LONGs whatever they were before. The old offsets and counts
    // were read into vectors earlier and are not needed any more.
    dngJxlPoserLong(f, be, ifd.at(322), largeurSortie);
    dngJxlPoserLong(f, be, ifd.at(323), hauteurSortie);
    dngJxlPoserLong(f, be, entreeOffsets, uint32_t(sortie.base));
    dngJxlPoserLong(f, be, entreeComptes, uint32_t(octetsSortie));

    // Black has already been subtracted from the samples. Left as it was, LibRaw would subtract it
    // again, so every value becomes 0/1, and white below becomes the full 65535.
    if (auto it = ifd.find(50714); it != ifd.end())
        for (uint32_t i = 0; i < it->second.compte; ++i) {
            dngJxlEcrire32(f, it->second.position + 8 * uint64_t(i), be, 0);
            dngJxlEcrire32(f, it->second.position + 8 * uint64_t(i) + 4, be, 1);
        }
    if (auto it = ifd.find(50717); it != ifd.end())
        for (uint32_t i = 0; i < it->second.compte; ++i) {
            if (it->second.type == 3) dngJxlEcrire16(f, it->second.position + 2 * uint64_t(i), be, 65535);
            else dngJxlEcrire32(f, it->second.position + 4 * uint64_t(i), be, 65535);
        }
    // Value 1 means uncompressed, written with whichever of the two integer types the entry
    // already had.
    const EntreeIfd& compression = ifd.at(259);
    if (compression.type == 3) dngJxlEcrire16(f, compression.position, be, 1);
    else dngJxlEcrire32(f, compression.position, be, 1);
    if (auto it = ifd.find(51009); it != ifd.end())
        dngJxlEcrire16(f, it->second.positionEntree, be, kDngJxlTagRenumerote);
    // DNGVersion, and DNGBackwardVersion with it: a reader must not be
    // asked for a later version than the file now claims.
    for (uint16_t tag : {uint16_t(50706), uint16_t(50707)})
        if (auto it = ifd0.find(tag); it != ifd0.end()) {
            const uint8_t version[4] = {1, 4, 0, 0};
            if (it->second.position > f.size() || f.size() - it->second.position < 4)
                dngJxlEchec("borne ecriture memoire");
            std::memcpy(f.data() + it->second.position, version, 4);
        }
    return f;
}

bool ouvrirDngJxlBoitier(LibRaw& raw, const std::string& chemin, TamponDng& tampon,
                         std::string* erreur, bool demiTaille) {
    try {
        TamponDng copie = reecrireDngJxl(chemin, demiTaille);
        // Done only once the rewrite has succeeded, so a file refused before this point leaves the
        // caller's LibRaw object as it was.
        raw.recycle();
        // LibRaw reads from this memory without copying it, so the caller must keep tampon alive
        // for as long as raw is used.
        const int rc = raw.open_buffer(copie.data(), copie.size());
        if (rc != LIBRAW_SUCCESS) throw std::runtime_error(libraw_strerror(rc));
        tampon = std::move(copie);  // the bytes LibRaw reads do not move
        return true;
    } catch (const std::exception& e) {
        if (erreur != nullptr) *erreur = e.what();
        return false;
    }
}

}  // namespace vantorel::engine::ops
