/*
 * Turns a three-sample LinearRaw DNG, from a path or a memory block, into a 16-bit linear image in
 * sRGB or Rec. 2020 primaries, or reads just its metadata. Both pixel entries open a libtiff
 * handle and pass it to one decoder, which checks the layout, levels and matrix before it
 * allocates the pixels, then normalises, optionally halves, colour-converts and orients them.
 * Paths go through one bounded open, while memory goes through callbacks that share a cursor.
 * Handles close by scope, and a failure returns nullopt with a French message when the caller gave
 * a string.
 */
#include "engine/decode/raw/linear_dng.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

namespace vantorel {

namespace {

constexpr uint64_t kTailleMax = uint64_t(4) << 30;   // 4 GiB
// 400 x 2^20 is 419,430,400 pixels. At three floats each the working plane alone then takes about
// 5 GB, so the check has to come before the allocation.
constexpr uint64_t kPixelsMax = uint64_t(400) << 20;  // about 420 MP
constexpr uint16_t kLinearRaw = 34892;

// Stores the message only when the caller passed a string. The callers ignore the result and
// return their own nullopt or -1.
bool echecDngLineaire(std::string* error, const std::string& m) {
    if (error) *error = m;
    return false;
}

// Read cursor over a block that the caller owns. pos may lie past size after a seek, and lireMem
// then reports end of data.
struct Memoire {
    const uint8_t* data;
    uint64_t size;
    uint64_t pos;
};

// Gives a short count at the end instead of failing: with size 100 and pos 90, a request for 20
// copies 10 and leaves pos at 100. The test on pos comes first because size - pos would wrap if
// pos were larger.
tmsize_t lireMem(thandle_t h, void* buf, tmsize_t n) {
    auto* m = static_cast<Memoire*>(h);
    if (n < 0 || m->pos >= m->size) return 0;
    const uint64_t k = std::min<uint64_t>(uint64_t(n), m->size - m->pos);
    std::memcpy(buf, m->data + m->pos, k);
    m->pos += k;
    return tmsize_t(k);
}
tmsize_t ecrireMem(thandle_t, void*, tmsize_t) { return -1; }
// toff_t is unsigned, so a negative offset arrives as a huge number and the sum wraps round to the
// right place: pos 50 with an offset of -10 gives 40. The result is not limited to size.
toff_t chercherMem(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<Memoire*>(h);
    uint64_t base = whence == SEEK_CUR ? m->pos : (whence == SEEK_END ? m->size : 0);
    m->pos = base + off;
    return m->pos;
}
// Nothing to release, as the block stays with the caller.
int fermerMem(thandle_t) { return 0; }
toff_t tailleMem(thandle_t h) { return static_cast<Memoire*>(h)->size; }
// Zero tells libtiff that no mapping exists, so it fetches its data through lireMem.
int projeterMem(thandle_t, void**, toff_t*) { return 0; }
void oublierMem(thandle_t, void*, toff_t) {}

void silence(const char*, const char*, va_list) {}

// Owns an open handle and closes it on every return path; null is accepted. Do not copy it, since
// two destructors would close the same handle.
struct TiffFerme {
    TIFF* t;
    ~TiffFerme() {
        if (t) TIFFClose(t);
    }
};

// Inverse by cofactors, row by row. o must not overlap m, because entries of m are still read
// after o[0] is written. Example: the diagonal 2, 4, 5 has det 40 and c00 20, so o[0] = 0.5.
bool inverse3(const double m[9], double o[9]) {
    const double c00 = m[4] * m[8] - m[5] * m[7], c01 = m[5] * m[6] - m[3] * m[8], c02 = m[3] * m[7] - m[4] * m[6];
    const double det = m[0] * c00 + m[1] * c01 + m[2] * c02;
    // Written as a negated comparison so that a NaN determinant is refused too. o is untouched on
    // failure.
    if (!(std::fabs(det) > 1e-12) || !std::isfinite(det)) return false;
    const double i = 1 / det;
    o[0] = c00 * i;
    o[1] = (m[2] * m[7] - m[1] * m[8]) * i;
    o[2] = (m[1] * m[5] - m[2] * m[4]) * i;
    o[3] = c01 * i;
    o[4] = (m[0] * m[8] - m[2] * m[6]) * i;
    o[5] = (m[2] * m[3] - m[0] * m[5]) * i;
    o[6] = c02 * i;
    o[7] = (m[1] * m[6] - m[0] * m[7]) * i;
    o[8] = (m[0] * m[4] - m[1] * m[3]) * i;
    return true;
}

// o = a x b with rows stored one after the other, so b acts on a vector first and a second. o must
// not overlap either input.
void produit(const double a[9], const double b[9], double o[9]) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) o[3 * r + c] = a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] + a[3 * r + 2] * b[6 + c];
}

// Reads an array tag as doubles, whatever element type libtiff stores. The result is empty for an
// unknown or absent tag, one without a count, more than 64 values or an element size not handled
// below; callers then use their defaults. Values are not tested for being finite here.
std::vector<double> nombresBalise(TIFF* t, uint32_t balise) {
    const TIFFField* f = TIFFFieldWithTag(t, balise);
    if (f == nullptr) return {};
    uint32_t n = 0;
    void* v = nullptr;
    int ok = 0;
    if (TIFFFieldPassCount(f)) {
        // TIFFGetField is variadic and writes through the pointer it is given, so the count
        // variable must have the exact width the field declares: 32 bits for TIFF_VARIABLE2, 16
        // bits otherwise.
        if (TIFFFieldReadCount(f) == TIFF_VARIABLE2) {
            ok = TIFFGetField(t, balise, &n, &v);
        } else {
            uint16_t n16 = 0;
            ok = TIFFGetField(t, balise, &n16, &v);
            n = n16;
        }
    } else {
        return {};
    }
    if (ok != 1 || v == nullptr || n == 0 || n > 64) return {};
    std::vector<double> out(n);
    for (uint32_t i = 0; i < n; ++i) {
        // The switch is on the element size in libtiff's memory, not in the file. Four bytes can
        // be an integer or a float, and rationals arrive as floats, so the data type decides
        // between the two.
        switch (TIFFFieldSetGetSize(f)) {
            case 4:
                out[i] = TIFFFieldDataType(f) == TIFF_LONG ? double(static_cast<uint32_t*>(v)[i])
                                                            : double(static_cast<float*>(v)[i]);
                break;
            case 8: out[i] = static_cast<double*>(v)[i]; break;
            case 2: out[i] = static_cast<uint16_t*>(v)[i]; break;
            default: return {};
        }
    }
    return out;
}

// A rational or floating EXIF value in the form libtiff hands it; 0 when absent.
double scalaire(TIFF* t, uint32_t balise) {
    const TIFFField* f = TIFFFieldWithTag(t, balise);
    // A tag that passes a count would need two output pointers, so it is refused before the
    // single-pointer calls below.
    if (f == nullptr || TIFFFieldPassCount(f)) return 0;
    // The destination must match the size libtiff writes: a double for 8, a float for 4.
    if (TIFFFieldSetGetSize(f) == 8) {
        double d = 0;
        return TIFFGetField(t, balise, &d) == 1 && std::isfinite(d) ? d : 0;
    }
    if (TIFFFieldSetGetSize(f) == 4) {
        float v = 0;
        return TIFFGetField(t, balise, &v) == 1 && std::isfinite(v) ? double(v) : 0;
    }
    return 0;
}

std::optional<ImageBuffer> decoder(TIFF* t, const DecodeOptions& options, std::string* error) {
    uint32_t w = 0, h = 0;
    // TIFFGetField leaves a variable alone when its tag is absent, so these initial values act as
    // defaults: unsigned, contiguous and upright. The zeros for samples, bits and photometric fail
    // the layout test instead.
    uint16_t spp = 0, bps = 0, format = SAMPLEFORMAT_UINT, photo = 0, planar = PLANARCONFIG_CONTIG, orient = 1;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetField(t, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photo);
    TIFFGetField(t, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(t, TIFFTAG_ORIENTATION, &orient);
    const bool flottant = bps == 32 && format == SAMPLEFORMAT_IEEEFP;
    const bool entier = bps == 16 && format == SAMPLEFORMAT_UINT;
    if (photo != kLinearRaw || spp != 3 || planar != PLANARCONFIG_CONTIG || !(flottant || entier)) {
        echecDngLineaire(error, "DNG lineaire non pris en charge (3 echantillons de 16 bits ou flottants attendus)");
        return std::nullopt;
    }
    // The product is taken in 64 bits because 65535 x 65535 is close to the 32-bit limit and the
    // later sizes multiply it further. The side limit also keeps the tile loops and the int32
    // output sizes from overflowing.
    if (w == 0 || h == 0 || w > 65535 || h > 65535 || uint64_t(w) * h > kPixelsMax) {
        echecDngLineaire(error, "DNG lineaire de dimensions invalides");
        return std::nullopt;
    }
    const std::vector<double> blancs = nombresBalise(t, 50717);
    const std::vector<double> noirs = nombresBalise(t, 50714);
    // The first value of each level serves all three channels.
    const double blanc = blancs.empty() ? 65535.0 : blancs[0];
    const double noir = noirs.empty() ? 0.0 : noirs[0];
    // Guarantees a finite, positive divisor for echelle; a NaN level fails here as well.
    if (!(blanc > noir) || !std::isfinite(blanc) || !std::isfinite(noir)) {
        echecDngLineaire(error, "DNG lineaire : niveaux de blanc et de noir incoherents");
        return std::nullopt;
    }
    // Camera RGB to the output space: inverse of ColorMatrix1, each row of
    // the result scaled so that the as-shot neutral maps to the D65 white.
    static constexpr double kXyzVersSrgb[9] = {3.2404542, -1.5371385, -0.4985314, -0.969266, 1.8760108,
                                               0.041556,  0.0556434,  -0.2040259, 1.0572252};
    static constexpr double kXyzVers2020[9] = {1.7166512, -0.3556708, -0.2533663, -0.6666844, 1.6164812,
                                               0.0157685, 0.0176399,  -0.0427706, 0.9421031};
    double camVersXyz[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double matrice[9];
    const double* cible = options.primaries == DecodeOptions::Rec2020 ? kXyzVers2020 : kXyzVersSrgb;
    const std::vector<double> cm = nombresBalise(t, 50721);
    // A DNG colour matrix goes from XYZ to camera, hence the inversion. A matrix with another
    // number of values is treated like an absent one.
    if (cm.size() == 9) {
        if (!inverse3(cm.data(), camVersXyz)) {
            echecDngLineaire(error, "DNG lineaire : matrice de couleur singuliere");
            return std::nullopt;
        }
        std::vector<double> neutre = nombresBalise(t, 50728);
        if (neutre.size() != 3) neutre = {1, 1, 1};
        static constexpr double kBlancD65[3] = {0.95047, 1.0, 1.08883};
        for (int r = 0; r < 3; ++r) {
            const double s = camVersXyz[3 * r] * neutre[0] + camVersXyz[3 * r + 1] * neutre[1] +
                             camVersXyz[3 * r + 2] * neutre[2];
            // A row whose sum is almost zero keeps its inverse values, since dividing by s would
            // blow it up.
            if (!(std::fabs(s) > 1e-12)) continue;
            for (int c = 0; c < 3; ++c) camVersXyz[3 * r + c] *= kBlancD65[r] / s * neutre[c];
        }
        produit(cible, camVersXyz, matrice);
    } else {
        // No matrix: the samples are taken as the output space's already.
        static constexpr double kIdentite[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::copy(kIdentite, kIdentite + 9, matrice);
    }
    const double echelle = 1.0 / (blanc - noir);

    std::vector<float> plan(std::size_t(w) * h * 3);
    const std::size_t parPixel = flottant ? 12 : 6;
    // Maps black to 0 and white to 1. With black 512 and white 4608, a sample of 2560 gives 0.5.
    // Values outside that range are kept, so clamping happens only when the output is written; NaN
    // and infinity become 0 so they cannot spread through the means or the matrix. n counts
    // samples, not pixels.
    const auto convertir = [&](const uint8_t* src, float* dst, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            double v;
            if (flottant) {
                float f;
                // memcpy avoids reading bytes through a float pointer, which the aliasing rules
                // forbid.
                std::memcpy(&f, src + 4 * i, 4);
                v = f;
            } else {
                uint16_t u;
                std::memcpy(&u, src + 2 * i, 2);
                v = u;
            }
            dst[i] = std::isfinite(v) ? float((v - noir) * echelle) : 0.0f;
        }
    };
    if (TIFFIsTiled(t)) {
        uint32_t tw = 0, th = 0;
        TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(t, TIFFTAG_TILELENGTH, &th);
        const tmsize_t taille = TIFFTileSize(t);
        // A tile buffer smaller than its nominal rows would let convertir read past its end, and a
        // zero side would make the loops below endless.
        if (tw == 0 || th == 0 || tw > 65536 || th > 65536 || taille <= 0 ||
            uint64_t(taille) < uint64_t(tw) * th * parPixel) {
            echecDngLineaire(error, "DNG lineaire : tuiles invalides");
            return std::nullopt;
        }
        std::vector<uint8_t> tuile(static_cast<std::size_t>(taille));
        for (uint32_t ty = 0; ty < h; ty += th)
            for (uint32_t tx = 0; tx < w; tx += tw) {
                if (TIFFReadTile(t, tuile.data(), tx, ty, 0, 0) < 0) {
                    echecDngLineaire(error, "DNG lineaire : tuile illisible");
                    return std::nullopt;
                }
                // Edge tiles are stored at full size, but only the part inside the image is
                // copied. For w = 1000 and tw = 256 the last tile starts at 768 and gives 232
                // columns, while its source rows still advance by tw.
                const uint32_t lw = std::min(tw, w - tx), lh = std::min(th, h - ty);
                for (uint32_t y = 0; y < lh; ++y)
                    convertir(tuile.data() + std::size_t(y) * tw * parPixel,
                              plan.data() + (std::size_t(ty + y) * w + tx) * 3, std::size_t(lw) * 3);
            }
    } else {
        const tmsize_t taille = TIFFScanlineSize(t);
        if (taille <= 0 || uint64_t(taille) < uint64_t(w) * parPixel) {
            echecDngLineaire(error, "DNG lineaire : lignes invalides");
            return std::nullopt;
        }
        std::vector<uint8_t> ligne(static_cast<std::size_t>(taille));
        // Rows are read in increasing order, which libtiff needs for compressed strips without
        // random access.
        for (uint32_t y = 0; y < h; ++y) {
            if (TIFFReadScanline(t, ligne.data(), y, 0) < 0) {
                echecDngLineaire(error, "DNG lineaire : ligne illisible");
                return std::nullopt;
            }
            convertir(ligne.data(), plan.data() + std::size_t(y) * w * 3, std::size_t(w) * 3);
        }
    }

    // Half size: 2 x 2 means (a last odd row or column dropped, at least one pixel).
    uint32_t ow = w, oh = h;
    // An image with a side of one pixel keeps its full size. A 5 x 3 image becomes 2 x 1.
    if (options.halfSize && w >= 2 && h >= 2) {
        ow = w / 2;
        oh = h / 2;
        std::vector<float> demi(std::size_t(ow) * oh * 3);
        for (uint32_t y = 0; y < oh; ++y)
            for (uint32_t x = 0; x < ow; ++x)
                for (int c = 0; c < 3; ++c) {
                    const auto at = [&](uint32_t xx, uint32_t yy) { return plan[(std::size_t(yy) * w + xx) * 3 + c]; };
                    demi[(std::size_t(y) * ow + x) * 3 + c] =
                        0.25f * (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1));
                }
        // From here on rows of plan are ow pixels wide, not w. The swap must follow the loops,
        // because at() still reads the full-size plane.
        plan.swap(demi);
    }
    if (orient < 1 || orient > 8) orient = 1;
    // Orientations 5 to 8 exchange the axes, so the output's width is the stored height.
    const bool tourne = orient >= 5;
    ImageBuffer out;
    out.width = int32_t(tourne ? oh : ow);
    out.height = int32_t(tourne ? ow : oh);
    out.channels = 3;
    out.colorState = options.primaries == DecodeOptions::Rec2020 ? ImageBuffer::LinearRec2020
                                                                  : ImageBuffer::LinearSRGB;
    out.pixels.resize(std::size_t(ow) * oh * 3);
    for (uint32_t y = 0; y < oh; ++y)
        for (uint32_t x = 0; x < ow; ++x) {
            // Stored (x, y) to its displayed place.
            uint32_t dx = x, dy = y;
            // Example with ow = 3, oh = 2 and orientation 6: the stored corner (0, 0) goes to (1,
            // 0), the top right of a 2 x 3 output, and (2, 1) goes to (0, 2), the bottom left.
            switch (orient) {
                case 2: dx = ow - 1 - x; break;
                case 3: dx = ow - 1 - x; dy = oh - 1 - y; break;
                case 4: dy = oh - 1 - y; break;
                case 5: dx = y; dy = x; break;
                case 6: dx = oh - 1 - y; dy = x; break;
                case 7: dx = oh - 1 - y; dy = ow - 1 - x; break;
                case 8: dx = y; dy = ow - 1 - x; break;
                default: break;
            }
            const float* p = plan.data() + (std::size_t(y) * ow + x) * 3;
            uint16_t* q = out.pixels.data() + (std::size_t(dy) * out.width + dx) * 3;
            for (int r = 0; r < 3; ++r) {
                const double v = matrice[3 * r] * p[0] + matrice[3 * r + 1] * p[1] + matrice[3 * r + 2] * p[2];
                // Rounds and clamps without any transfer curve: 0.5 gives 32768, and anything from
                // 1 up gives 65535. The v > 0 test sends negatives and NaN to 0, as converting
                // them directly would be undefined.
                q[r] = static_cast<uint16_t>(v > 0 ? std::min(v * 65535.0 + 0.5, 65535.0) : 0.0);
            }
        }
    return out;
}

// The file as a regular file opened without blocking, within the size bound.
int ouvrirBorne(const std::string& path, std::string* error) {
    // O_NONBLOCK keeps a FIFO from stalling the open until a writer appears, and O_NOCTTY keeps a
    // terminal from becoming the controlling one. The type and size are then checked on the
    // descriptor itself, so they describe the file that was really opened. The caller owns the
    // returned descriptor.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > kTailleMax) {
        if (fd >= 0) ::close(fd);
        echecDngLineaire(error, "ouverture impossible : " + path);
        return -1;
    }
    return fd;
}

}  // namespace

std::optional<ImageBuffer> lireDngLineaire(const std::string& path, const DecodeOptions& options, std::string* error) {
    const int fd = ouvrirBorne(path, error);
    if (fd < 0) return std::nullopt;
    // This handler is global to libtiff and stays installed after the return.
    TIFFSetWarningHandler(silence);
    TiffFerme t{TIFFFdOpen(fd, "DNG", "r")};
    // When TIFFFdOpen fails the descriptor still belongs to this function and must be closed here.
    // After a success TIFFClose closes it, so the later paths must not.
    if (t.t == nullptr) {
        ::close(fd);
        echecDngLineaire(error, "DNG illisible : " + path);
        return std::nullopt;
    }
    return decoder(t.t, options, error);
}

std::optional<ImageBuffer> lireDngLineaireMemoire(const uint8_t* data, std::size_t size, const DecodeOptions& options,
                                                  std::string* error) {
    // m must be declared before t: destruction runs in reverse, and libtiff may use the cursor
    // until TIFFClose returns. The block itself must stay valid for the whole call.
    Memoire m{data, size, 0};
    TiffFerme t{TIFFClientOpen("memoire", "rm", &m, lireMem, ecrireMem, chercherMem, fermerMem, tailleMem,
                               projeterMem, oublierMem)};
    if (t.t == nullptr) {
        echecDngLineaire(error, "DNG illisible");
        return std::nullopt;
    }
    return decoder(t.t, options, error);
}

// Reads tags without decoding pixels. It tests only the photometric value and the sample count, so
// a success here does not mean that decoder will accept the bit depth, levels or size.
std::optional<RawMetadata> lireMetadonneesDngLineaire(const std::string& path, std::string* error) {
    const int fd = ouvrirBorne(path, error);
    if (fd < 0) return std::nullopt;
    TiffFerme t{TIFFFdOpen(fd, "DNG", "r")};
    if (t.t == nullptr) {
        ::close(fd);
        echecDngLineaire(error, "DNG illisible : " + path);
        return std::nullopt;
    }
    uint16_t photo = 0, spp = 0, orient = 1;
    uint32_t w = 0, h = 0;
    TIFFGetField(t.t, TIFFTAG_PHOTOMETRIC, &photo);
    TIFFGetField(t.t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    if (photo != kLinearRaw || spp != 3) {
        echecDngLineaire(error, "DNG lineaire non pris en charge");
        return std::nullopt;
    }
    RawMetadata meta;
    TIFFGetField(t.t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t.t, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(t.t, TIFFTAG_ORIENTATION, &orient);
    // Width and height stay in stored order, with the orientation given beside them, whereas
    // decoder returns an image already turned.
    meta.width = int32_t(std::min<uint32_t>(w, 65535));
    meta.height = int32_t(std::min<uint32_t>(h, 65535));
    meta.orientation = (orient >= 1 && orient <= 8) ? orient : 1;
    const char* s = nullptr;
    if (TIFFGetField(t.t, TIFFTAG_MAKE, &s) == 1 && s) meta.make = s;
    if (TIFFGetField(t.t, TIFFTAG_MODEL, &s) == 1 && s) meta.model = s;
    uint64_t exif = 0;
    // This call replaces the current directory, so every tag of the main image has to be read
    // before it. Without a readable EXIF directory the fields below keep their initial values.
    if (TIFFGetField(t.t, TIFFTAG_EXIFIFD, &exif) == 1 && exif != 0 && TIFFReadEXIFDirectory(t.t, exif) == 1) {
        meta.shutter = float(scalaire(t.t, EXIFTAG_EXPOSURETIME));
        meta.aperture = float(scalaire(t.t, EXIFTAG_FNUMBER));
        meta.focalLength = float(scalaire(t.t, EXIFTAG_FOCALLENGTH));
        uint16_t n = 0;
        uint16_t* iso = nullptr;
        // This tag is an array with a 16-bit count; its first entry is kept.
        if (TIFFGetField(t.t, EXIFTAG_ISOSPEEDRATINGS, &n, &iso) == 1 && n > 0 && iso) meta.iso = iso[0];
        if (TIFFGetField(t.t, EXIFTAG_LENSMODEL, &s) == 1 && s) meta.lens = s;
        // Nineteen characters is the length of YYYY:MM:DD HH:MM:SS, which becomes
        // YYYY-MM-DDTHH:MM:SS. The length test also keeps the three indexed writes inside the
        // string.
        if (TIFFGetField(t.t, EXIFTAG_DATETIMEORIGINAL, &s) == 1 && s && std::strlen(s) == 19) {
            std::string v(s);
            v[4] = '-';
            v[7] = '-';
            v[10] = 'T';
            meta.captureTime = v;
        }
    }
    return meta;
}

}  // namespace vantorel
