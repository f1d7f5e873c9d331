/*
 * Turns raw pixel rows into a complete PNG in memory. encodePng checks the layout, cuts the image
 * into strips of whole rows and has pngCompresserBande filter and deflate each one on the row
 * pool. A strip reads the shared source and writes its own PngBande, so strips need no locking.
 * Deflate streams cannot simply be laid end to end, so PngLecteurDeflate finds the last block of
 * every strip but the last, and that block is patched so the next strip can follow. The strips are
 * then emitted in order as IDAT chunks between one zlib header and one combined Adler-32.
 */
#include "engine/decode/png_writer.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <utility>

#include "engine/compute/row_pool.h"
#include "engine/compute/simd.h"

namespace vantorel::engine {

namespace {

// Filtered bytes per strip: large enough that restarting the window at
// each strip costs nothing measurable, small enough to give every thread
// several.
constexpr std::size_t kPngStripBytes = std::size_t(1) << 20;

// Stores the message when the caller wants one and returns the empty vector that means failure, so
// a check can report and leave in one statement.
std::vector<uint8_t> pngEchec(std::string* error, const char* message) {
    if (error != nullptr) *error = message;
    return {};
}

// One row as PNG bytes: 8-bit rows as they are, 16-bit rows big-endian in
// `scratch`.
struct PngSource {
    const uint8_t* base;
    std::size_t stride;
    std::size_t rowBytes;
    bool sixteen;

    // With 8-bit samples the result points into the caller's pixels and scratch is untouched. With
    // 16-bit samples it points into scratch, so it lasts only until that buffer is used for
    // another row.
    const uint8_t* row(int y, std::vector<uint8_t>& scratch) const {
        const uint8_t* p = base + stride * std::size_t(y);
        if (!sixteen) return p;
        scratch.resize(rowBytes);
        for (std::size_t i = 0; i + 1 < rowBytes; i += 2) {
            // The sample is loaded as a native uint16_t and split by shifts, so the high byte
            // comes first whatever the machine's byte order; memcpy allows rows that are not
            // aligned to two bytes.
            uint16_t v;
            std::memcpy(&v, p + i, 2);
            scratch[i] = uint8_t(v >> 8);
            scratch[i + 1] = uint8_t(v & 0xFF);
        }
        return scratch.data();
    }
};

// Magnitude of a filtered byte read as signed: 3 weighs 3, 255 (that is -1) weighs 1, and 128
// weighs the most, 128.
inline uint32_t pngPoids(uint8_t v) { return v < 128 ? v : 256u - v; }

using PngS8 = simd::S8;
using PngB8 = simd::B8;

inline PngS8 pngCharger(const uint8_t* p) {
    PngB8 v;
    std::memcpy(&v, p, 8);
    return __builtin_convertvector(v, PngS8);
}

inline void pngRanger(uint8_t* p, PngS8 v) {
    // Masking first keeps the difference modulo 256, which is what a PNG filter stores.
    const PngB8 o = __builtin_convertvector(v & 0xFF, PngB8);
    std::memcpy(p, &o, 8);
}

inline PngS8 pngAbs(PngS8 v) { return v < 0 ? -v : v; }

// |v| as a signed byte, v in 0..255.
inline PngS8 pngPoids8(PngS8 v) {
    const PngS8 w = 256 - v;
    return v < w ? v : w;
}

// The five filters of one row, the one with the least sum of absolute
// (signed) values written to out[0..n] with its type byte; ties go to the
// lower type. prev is the previous raw row (zeros above the first row).
// Eight bytes at a time in 16-bit lanes, the same values as the scalar
// steps of the tail.
void pngFiltrerLigne(const uint8_t* cur, const uint8_t* prev, std::size_t n, int bpp, uint8_t* out,
                     std::array<std::vector<uint8_t>, 5>& cand) {
    // The candidate buffers belong to the caller and keep their capacity from row to row, so only
    // the first row of a strip allocates.
    for (auto& c : cand) c.resize(n + 8);
    uint8_t* const sub = cand[1].data();
    uint8_t* const up = cand[2].data();
    uint8_t* const avg = cand[3].data();
    uint8_t* const pae = cand[4].data();
    std::array<uint64_t, 5> sommes{};
    const std::size_t b = std::min<std::size_t>(std::size_t(bpp), n);
    // The first pixel has no left neighbour, so a and c count as zero: Sub stores the raw byte and
    // Average halves the byte above alone.
    for (std::size_t i = 0; i < b; ++i) {
        sub[i] = cur[i];
        up[i] = uint8_t(cur[i] - prev[i]);
        avg[i] = uint8_t(cur[i] - (prev[i] >> 1));
        pae[i] = uint8_t(cur[i] - prev[i]);  // a = c = 0: the predictor is b
    }
    for (std::size_t i = 0; i < b; ++i) {
        sommes[0] += pngPoids(cur[i]);
        sommes[1] += pngPoids(sub[i]);
        sommes[2] += pngPoids(up[i]);
        sommes[3] += pngPoids(avg[i]);
        sommes[4] += pngPoids(pae[i]);
    }
    std::size_t i = b;
    // Sums in 16-bit lanes over at most 256 steps (256 * 128 fits).
    const bool voies = simd::niveau() >= simd::Niveau::sse;
    while (voies && i + 8 <= n) {
        PngS8 s0{}, s1{}, s2{}, s3{}, s4{};
        for (int pas = 0; pas < 256 && i + 8 <= n; ++pas, i += 8) {
            // The neighbours come from the raw rows, not from filtered output, so no lane depends
            // on another and eight bytes can be handled together.
            const PngS8 x = pngCharger(cur + i), a = pngCharger(cur + i - b), bb = pngCharger(prev + i),
                        c = pngCharger(prev + i - b);
            // Paeth distances with the estimate a + b - c simplified out. For a = 10, bb = 20, c =
            // 12 they are pa = 8, pb = 2, pc = 6, so bb is the predictor. The order of the tests
            // settles ties as PNG requires: left, then above, then upper left.
            const PngS8 pa = pngAbs(bb - c), pb = pngAbs(a - c), pc = pngAbs(a + bb - 2 * c);
            const PngS8 pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? bb : c);
            const PngS8 vs = (x - a) & 0xFF, vu = (x - bb) & 0xFF, va = (x - ((a + bb) >> 1)) & 0xFF,
                        vp = (x - pred) & 0xFF;
            pngRanger(sub + i, vs);
            pngRanger(up + i, vu);
            pngRanger(avg + i, va);
            pngRanger(pae + i, vp);
            s0 += pngPoids8(x);
            s1 += pngPoids8(vs);
            s2 += pngPoids8(vu);
            s3 += pngPoids8(va);
            s4 += pngPoids8(vp);
        }
        const PngS8* s[5] = {&s0, &s1, &s2, &s3, &s4};
        // A lane can reach 256 * 128 = 32768, one more than a signed 16-bit lane shows; reading it
        // as uint16_t recovers the true sum.
        for (int f = 0; f < 5; ++f)
            for (int k = 0; k < 8; ++k) sommes[std::size_t(f)] += uint16_t((*s[f])[k]);
    }
    // Finishes the last bytes of the row, or does everything after the first pixel when the SIMD
    // level is too low.
    for (; i < n; ++i) {
        const int a = cur[i - b], bb = prev[i], c = prev[i - b];
        sub[i] = uint8_t(cur[i] - a);
        up[i] = uint8_t(cur[i] - bb);
        avg[i] = uint8_t(cur[i] - ((a + bb) >> 1));
        const int pa = std::abs(bb - c), pb = std::abs(a - c), pc = std::abs(a + bb - 2 * c);
        const int pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? bb : c);
        pae[i] = uint8_t(cur[i] - pred);
        sommes[0] += pngPoids(cur[i]);
        sommes[1] += pngPoids(sub[i]);
        sommes[2] += pngPoids(up[i]);
        sommes[3] += pngPoids(avg[i]);
        sommes[4] += pngPoids(pae[i]);
    }
    int meilleur = 0;
    for (int f = 1; f < 5; ++f)
        if (sommes[std::size_t(f)] < sommes[std::size_t(meilleur)]) meilleur = f;
    out[0] = uint8_t(meilleur);
    // Type 0 has no candidate buffer, since its bytes are the raw row itself.
    std::memcpy(out + 1, meilleur == 0 ? cur : cand[std::size_t(meilleur)].data(), n);
}

// Rows [y0, y1) filtered into `out` ((y1 - y0) * (rowBytes + 1) bytes).
void pngFiltrerRangees(const PngSource& src, int bpp, int y0, int y1, uint8_t* out) {
    std::vector<uint8_t> zeros(src.rowBytes, 0), a, b;
    std::array<std::vector<uint8_t>, 5> cand;
    // The row above a strip is read again from the source, so a strip never waits for the one
    // before it.
    const uint8_t* prev = y0 > 0 ? src.row(y0 - 1, a) : zeros.data();
    for (int y = y0; y < y1; ++y) {
        // Two buffers alternate because prev may still point into one of them: the row before the
        // strip sits in a, so the first row goes to b, the next to a, and so on.
        std::vector<uint8_t>& tampon = (y - y0) % 2 == 0 ? b : a;
        const uint8_t* cur = src.row(y, tampon);
        pngFiltrerLigne(cur, prev, src.rowBytes, bpp, out + std::size_t(y - y0) * (src.rowBytes + 1), cand);
        prev = cur;
    }
}

// Reads a deflate stream to find where its last block starts and where
// its end-of-block code ends, in bits. libdeflate ends every stream with a
// final block; to join strips, that block's final bit is cleared and an
// empty stored block appended, which leaves the strip on a byte boundary
// as zlib's sync flush does.
class PngLecteurDeflate {
public:
    // `d` must be readable 8 bytes past n.
    PngLecteurDeflate(const uint8_t* d, std::size_t n) : d_(d), bits_(n * 8) {}

    // Walks the blocks from the first, because a block's end is known only by decoding its codes.
    // On success debutDernier is the bit position of the last block's final flag and fin is the
    // bit just after that block. Malformed or truncated data gives false.
    bool dernierBloc(std::size_t& debutDernier, std::size_t& fin) {
        for (;;) {
            const std::size_t debut = pos_;
            const uint32_t entete = lire(3);
            const bool final = (entete & 1) != 0;
            const uint32_t type = entete >> 1;
            if (type == 0) {
                // A stored block's length starts on a byte boundary: bit 35 moves to 40.
                pos_ = (pos_ + 7) & ~std::size_t(7);
                const uint32_t len = lire(16), nlen = lire(16);
                if ((len ^ 0xFFFF) != nlen) return false;
                pos_ += std::size_t(len) * 8;
            } else if (type == 1 || type == 2) {
                if (type == 1 ? !tablesFixes() : !tablesDynamiques()) return false;
                if (!symboles()) return false;
            } else {
                return false;
            }
            // Skipped bits and stored lengths advance pos_ unchecked, so the overrun is caught
            // here, before a block is accepted.
            if (pos_ > bits_) return false;
            if (final) {
                debutDernier = debut;
                fin = pos_;
                return true;
            }
        }
    }

private:
    static constexpr int kBitsMax = 15;
    struct Table {
        std::vector<uint16_t> entree;  // symbol << 4 | length, over kBitsMax bits; 0: no code
        // Builds the canonical Huffman code from the code lengths alone. Lengths {1, 2, 2} give
        // the codes 0, 10 and 11. An incomplete code is accepted; its unused patterns stay 0 and
        // are refused by decoder.
        bool construire(const uint8_t* longueurs, int n) {
            entree.assign(std::size_t(1) << kBitsMax, 0);
            int compte[kBitsMax + 1] = {};
            for (int i = 0; i < n; ++i) compte[longueurs[i]]++;
            // Symbols of length 0 have no code and must not shift the first code of the longer
            // lengths.
            compte[0] = 0;
            int code = 0, suivant[kBitsMax + 1] = {};
            for (int l = 1; l <= kBitsMax; ++l) {
                code = (code + compte[l - 1]) << 1;
                suivant[l] = code;
            }
            for (int s = 0; s < n; ++s) {
                const int l = longueurs[s];
                if (l == 0) continue;
                const int c = suivant[l]++;
                if (c >= (1 << l)) return false;  // over-subscribed
                int r = 0;  // the code bit-reversed: deflate sends it first bit first
                for (int i = 0; i < l; ++i) r |= ((c >> i) & 1) << (l - 1 - i);
                // Every index whose low l bits are the code gets the same entry, so one lookup
                // decodes whatever follows. Code 10 reverses to 01 and fills 1, 5, 9 and so on.
                // Since l is at least 1, a real entry is never 0, even for symbol 0.
                for (int k = r; k < (1 << kBitsMax); k += 1 << l) entree[std::size_t(k)] = uint16_t(s << 4 | l);
            }
            return true;
        }
    };

    // Returns the coming bits with the next one lowest, at least 57 of them after the shift. At
    // pos_ == bits_ the load starts at byte n, which is why the buffer must be readable 8 bytes
    // further.
    uint64_t regarder() const {
        if (pos_ > bits_) return 0;  // past the end: the caller's final check fails
        uint64_t v;
        std::memcpy(&v, d_ + (pos_ >> 3), 8);
        return v >> (pos_ & 7);
    }
    uint32_t lire(int n) {
        const uint32_t v = uint32_t(regarder() & ((uint64_t(1) << n) - 1));
        pos_ += std::size_t(n);
        return v;
    }
    // Returns the next symbol and moves past its code, or -1 past the end or on a pattern without
    // a code.
    int decoder(const Table& t) {
        if (pos_ > bits_) return -1;
        const uint16_t e = t.entree[std::size_t(regarder() & ((1u << kBitsMax) - 1))];
        if (e == 0) return -1;
        pos_ += e & 15;
        return e >> 4;
    }
    // The fixed code lengths of the deflate format. Literal symbols 286 and 287 and distances 30
    // and 31 take part in building the codes, but symboles refuses them in data.
    bool tablesFixes() {
        uint8_t l[288 + 32];
        std::fill(l, l + 144, 8);
        std::fill(l + 144, l + 256, 9);
        std::fill(l + 256, l + 280, 7);
        std::fill(l + 280, l + 288, 8);
        std::fill(l + 288, l + 320, 5);
        return lit_.construire(l, 288) && dist_.construire(l + 288, 32);
    }
    bool tablesDynamiques() {
        static constexpr uint8_t kOrdre[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        // The largest counts, 288 and 32, exactly fill the 320 entries of l.
        const int hlit = int(lire(5)) + 257, hdist = int(lire(5)) + 1, hclen = int(lire(4)) + 4;
        uint8_t lc[19] = {};
        for (int i = 0; i < hclen; ++i) lc[kOrdre[i]] = uint8_t(lire(3));
        Table codes;
        if (!codes.construire(lc, 19)) return false;
        uint8_t l[288 + 32] = {};
        // Both alphabets' lengths form one sequence, so a repeat may run from the literal lengths
        // into the distance lengths; they are split only when the two tables are built.
        for (int i = 0; i < hlit + hdist;) {
            const int s = decoder(codes);
            if (s < 0) return false;
            int fois = 1;
            uint8_t v = uint8_t(s);
            if (s == 16) {
                if (i == 0) return false;
                v = l[i - 1];
                fois = 3 + int(lire(2));
            } else if (s == 17) {
                v = 0;
                fois = 3 + int(lire(3));
            } else if (s == 18) {
                v = 0;
                fois = 11 + int(lire(7));
            }
            // Checked before the fill, so a long repeat cannot write beyond the announced lengths.
            if (i + fois > hlit + hdist) return false;
            std::fill(l + i, l + i + fois, v);
            i += fois;
        }
        return lit_.construire(l, hlit) && dist_.construire(l + hlit, hdist);
    }
    // Steps over the symbols up to the end-of-block code, 256. Nothing is decompressed: literals
    // need no action, and for matches only the number of extra bits matters.
    bool symboles() {
        for (;;) {
            const int s = decoder(lit_);
            if (s < 0) return false;
            if (s < 256) continue;
            if (s == 256) return true;
            if (s > 285) return false;
            // Extra length bits: 265 has (265 - 261) / 4 = 1 and 284 has 5; 257 to 264 and 285
            // have none.
            if (s >= 265 && s < 285) pos_ += std::size_t((s - 261) / 4);
            const int ds = decoder(dist_);
            if (ds < 0 || ds > 29) return false;
            // Extra distance bits: code 4 has 1 and code 29 has 13; codes 0 to 3 have none.
            if (ds >= 4) pos_ += std::size_t((ds - 2) / 2);
        }
    }

    const uint8_t* d_;
    std::size_t bits_;
    std::size_t pos_ = 0;
    Table lit_, dist_;
};

// One strip's deflate blocks at the options' level (libdeflate), joinable:
// all but the last strip end on a byte boundary with no final block.
struct PngBande {
    std::vector<uint8_t> deflate;
    // Adler-32 of this strip's filtered bytes alone, started from 1; with longueur, their count,
    // it is what adler32_combine needs.
    uint32_t adler = 1;
    std::size_t longueur = 0;
    // Stays false on any early exit, including a compressor that could not be allocated, and makes
    // encodePng fail.
    bool ok = false;
};

void pngCompresserBande(const PngSource& src, int bpp, libdeflate_compressor* z, int y0, int y1, bool derniere,
                        PngBande& bande) {
    const std::size_t ligne = src.rowBytes + 1;
    bande.longueur = std::size_t(y1 - y0) * ligne;
    std::vector<uint8_t> filtre(bande.longueur);
    pngFiltrerRangees(src, bpp, y0, y1, filtre.data());
    bande.adler = libdeflate_adler32(1, filtre.data(), filtre.size());

    // Room for the bound, the empty stored block and the scanner's reads.
    bande.deflate.resize(libdeflate_deflate_compress_bound(z, filtre.size()) + 16);
    const std::size_t n = libdeflate_deflate_compress(z, filtre.data(), filtre.size(), bande.deflate.data(),
                                                      bande.deflate.size() - 16);
    // libdeflate returns 0 when the output does not fit.
    if (n == 0) return;
    // The last strip keeps its final bit, which ends the whole deflate stream.
    if (derniere) {
        bande.deflate.resize(n);
        bande.ok = true;
        return;
    }
    // The scanner may load bytes past n, so they are given a known value first.
    std::fill(bande.deflate.begin() + std::ptrdiff_t(n), bande.deflate.end(), uint8_t(0));
    std::size_t debut = 0, fin = 0;
    // Besides a readable stream, the end must fall in the last byte written; otherwise the patch
    // below would be made in the wrong place.
    if (!PngLecteurDeflate(bande.deflate.data(), n).dernierBloc(debut, fin) || (fin + 7) / 8 != n) return;
    uint8_t* d = bande.deflate.data();
    d[debut >> 3] = uint8_t(d[debut >> 3] & ~(1u << (debut & 7)));  // no longer the final block
    // Bits past the end-of-block code cleared: they hold the empty stored
    // block's header (final 0, type 00) and its padding.
    d[fin >> 3] = uint8_t(d[fin >> 3] & ((1u << (fin & 7)) - 1));
    // Bytes holding everything up to the stored block's 3-bit header. With fin = 45 the header
    // fills bits 45 to 47 and 6 bytes suffice; with fin = 46 it spills over and 7 are needed, the
    // seventh being cleared next.
    std::size_t octets = (fin + 3 + 7) / 8;
    if (octets > n) d[octets - 1] = 0;
    // Length 0 and its complement, the body of an empty stored block.
    const uint8_t vide[4] = {0x00, 0x00, 0xFF, 0xFF};
    std::memcpy(d + octets, vide, 4);
    bande.deflate.resize(octets + 4);
    bande.ok = true;
}

void pngMot(std::vector<uint8_t>& out, uint32_t v) {
    const uint8_t o[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    out.insert(out.end(), o, o + 4);
}

// A chunk of `type` made of the concatenated parts.
void pngChunk(std::vector<uint8_t>& out, const char* type, std::initializer_list<std::pair<const uint8_t*, std::size_t>> parts) {
    // The length field counts the data only, while the CRC covers the type and the data, hence
    // debut is taken between the two.
    std::size_t n = 0;
    for (const auto& p : parts) n += p.second;
    pngMot(out, uint32_t(n));
    const std::size_t debut = out.size();
    out.insert(out.end(), type, type + 4);
    for (const auto& p : parts) out.insert(out.end(), p.first, p.first + p.second);
    pngMot(out, libdeflate_crc32(0, out.data() + debut, out.size() - debut));
}

}  // namespace

std::vector<uint8_t> encodePng(const PngPixels& px, const PngOptions& options, std::string* error) {
    if (px.data == nullptr || px.width < 1 || px.height < 1)
        return pngEchec(error, "PNG : image vide");
    if (px.channels < 1 || px.channels > 4 || (px.bitDepth != 8 && px.bitDepth != 16))
        return pngEchec(error, "PNG : format de pixels non pris en charge");
    if (options.level < 0 || options.level > 9)
        return pngEchec(error, "PNG : niveau de compression hors de 0..9");
    // Bytes per whole pixel, 1 to 8: the distance at which the filters look for the left
    // neighbour.
    const int bpp = px.channels * px.bitDepth / 8;
    const std::size_t rowBytes = std::size_t(px.width) * std::size_t(bpp);
    const std::size_t stride = px.stride == 0 ? rowBytes : px.stride;
    if (stride < rowBytes || rowBytes + 1 > std::numeric_limits<uInt>::max())
        return pngEchec(error, "PNG : pas de ligne invalide");
    if (options.iccName.size() > 79)
        return pngEchec(error, "PNG : nom de profil ICC trop long");

    const PngSource src{static_cast<const uint8_t*>(px.data), stride, rowBytes, px.bitDepth == 16};
    // For 8-bit RGB, 4000 wide, a filtered row takes 12001 bytes and a strip holds 87 rows; a
    // height of 3000 then makes 35 strips, the last of 42 rows. A row longer than the target still
    // gets a strip of its own.
    const int lignesBande = int(std::clamp<std::size_t>(kPngStripBytes / (rowBytes + 1), 1, std::size_t(px.height)));
    const int bandes = (px.height + lignesBande - 1) / lignesBande;
    std::vector<PngBande> sortie(static_cast<std::size_t>(bandes));
    parallelForRows(bandes, [&](int b0, int b1) {
        // One compressor per range of strips, reused within it, because a libdeflate compressor
        // must not be used by two threads at once.
        libdeflate_compressor* z = libdeflate_alloc_compressor(options.level);
        if (z == nullptr) return;  // the strips stay !ok
        for (int b = b0; b < b1; ++b) {
            const int y0 = b * lignesBande, y1 = std::min(px.height, y0 + lignesBande);
            pngCompresserBande(src, bpp, z, y0, y1, b == bandes - 1, sortie[std::size_t(b)]);
        }
        libdeflate_free_compressor(z);
    });
    uLong adler = 1;
    std::size_t total = 64;
    for (const PngBande& b : sortie) {
        if (!b.ok) return pngEchec(error, "PNG : échec de la compression");
        // Combining is order-dependent: the strips are taken top to bottom, starting from 1, the
        // checksum of no data.
        adler = adler32_combine(adler, b.adler, z_off_t(b.longueur));
        // The 12 bytes are a chunk's length, type and CRC.
        total += b.deflate.size() + 12;
    }

    std::vector<uint8_t> out;
    out.reserve(total + options.iccProfile.size() + 128);
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.insert(out.end(), kSignature, kSignature + 8);
    {
        // Entry 0 is never read, as channels was checked to be at least 1.
        static constexpr uint8_t kTypes[5] = {0, 0, 4, 2, 6};  // by channels: grey, grey + alpha, RGB, RGBA
        std::vector<uint8_t> ihdr;
        pngMot(ihdr, uint32_t(px.width));
        pngMot(ihdr, uint32_t(px.height));
        ihdr.push_back(uint8_t(px.bitDepth));
        ihdr.push_back(kTypes[px.channels]);
        // Deflate compression, the standard filter method and no interlacing.
        ihdr.insert(ihdr.end(), {0, 0, 0});
        pngChunk(out, "IHDR", {{ihdr.data(), ihdr.size()}});
    }
    // PNG wants the profile and the pixel density before the first IDAT chunk.
    if (!options.iccProfile.empty()) {
        std::vector<uint8_t> iccp(options.iccName.begin(), options.iccName.end());
        if (iccp.empty()) {
            static constexpr char kNom[] = "ICC profile";
            iccp.assign(kNom, kNom + sizeof kNom - 1);
        }
        iccp.insert(iccp.end(), {0, 0});  // name terminator, deflate method
        uLongf n = compressBound(uLong(options.iccProfile.size()));
        const std::size_t debut = iccp.size();
        iccp.resize(debut + n);
        // n goes in as the room available and comes back as the compressed size, to which the
        // buffer is then cut.
        if (compress2(iccp.data() + debut, &n, options.iccProfile.data(), uLong(options.iccProfile.size()), 9) != Z_OK)
            return pngEchec(error, "PNG : échec de la compression du profil");
        iccp.resize(debut + n);
        pngChunk(out, "iCCP", {{iccp.data(), iccp.size()}});
    }
    if (options.dotsPerMeterX > 0 && options.dotsPerMeterY > 0) {
        std::vector<uint8_t> phys;
        pngMot(phys, uint32_t(options.dotsPerMeterX));
        pngMot(phys, uint32_t(options.dotsPerMeterY));
        phys.push_back(1);  // unit: the metre
        pngChunk(out, "pHYs", {{phys.data(), phys.size()}});
    }
    // The zlib header (32 KiB window, the level's class as zlib writes it),
    // then the strips, then the Adler-32 of all the filtered bytes.
    const int classe = options.level < 2 ? 0 : options.level < 6 ? 1 : options.level == 6 ? 2 : 3;
    uint8_t entete[2] = {0x78, uint8_t(classe << 6)};
    // The two header bytes, read as one big-endian number, must be a multiple of 31. Level 6 gives
    // 0x7880 = 30848, remainder 3, so 28 is added and the second byte becomes 0x9C. The outer
    // modulo adds nothing when the remainder is already 0.
    entete[1] = uint8_t(entete[1] + (31 - (entete[0] * 256 + entete[1]) % 31) % 31);
    uint8_t fin[4] = {uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8), uint8_t(adler)};
    for (std::size_t b = 0; b < sortie.size(); ++b) {
        const std::vector<uint8_t>& d = sortie[b].deflate;
        const bool premiere = b == 0, derniere = b + 1 == sortie.size();
        // Decoders join the data of successive IDAT chunks, so each strip can have its own. The
        // zlib header goes only before the first and the checksum only after the last; a single
        // strip gets both.
        pngChunk(out, "IDAT",
                 {{entete, premiere ? 2u : 0u}, {d.data(), d.size()}, {fin, derniere ? 4u : 0u}});
    }
    pngChunk(out, "IEND", {});
    return out;
}

}  // namespace vantorel::engine
