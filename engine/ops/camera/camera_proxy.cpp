/*
 * Reduces one photo to a small grid on which the sensor data and the camera's embedded JPEG can be
 * compared cell by cell. The sensor pass comes first: it sets the grid size and clears the whole
 * proxy, then averages black-corrected samples into linear Rec. 2020 and flags near-saturated
 * cells. The JPEG pass fills the same grid from the preview, linearised and converted to the same
 * space, and counts almost grey cells. Apart from the grid, the DRO functions read one Sony
 * maker-note mode, either through a LibRaw callback or by walking the TIFF directories.
 */
#include "engine/ops/camera/camera_proxy.h"

#include <sys/stat.h>

#include <libraw/libraw.h>

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <ext/stdio_filebuf.h>
#include <fstream>
#include <istream>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "engine/ops/camera/camera_profile_fit.h"
#include "engine/compute/colour.h"
#include "engine/compute/row_pool.h"
#include "engine/model/file_access.h"

namespace vantorel::engine::ops {

namespace proxy_detail {

// Number of cells along the longer side; the shorter side follows the aspect ratio.
constexpr int kCellulesProxy = 96;
constexpr const char* kProxyIncomplet = "Proxy Bayer incomplet";
constexpr const char* kCapteurNonPris = "Données capteur non prises en charge par la préparation v13";

// sRGB to Rec. 2020, linear.
constexpr double kSrgbVersRec2020Proxy[9] = {0.6274039149284363,   0.3292830288410187,  0.04331306740641594,
                                             0.06909728795289993,  0.9195404052734375,  0.011362316086888313,
                                             0.016391439363360405, 0.08801330626010895, 0.8955952525138855};

// Largest preview the JPEG pass decodes, and the reader's allocation limit
// (MB) that lets such a preview through as 32-bit pixels.
constexpr double kPixelsApercuMax = 128000000.0;
// At 4 bytes per pixel, 128 million pixels need 512,000,000 bytes, about 488 MB of 1024 × 1024
// bytes, which stays under this limit.
constexpr int kLimiteAllocationApercuMo = 512;

// Cell bounds floor(n·k/cells) for k = 0 … cells.
std::vector<int> bornesCellules(int n, int cellules) {
    std::vector<int> b(static_cast<std::size_t>(cellules) + 1);
    // Neighbouring cells share a bound, so every pixel falls in exactly one cell: 10 pixels over 4
    // cells give 0, 2, 5, 7, 10. The product is widened to 64 bits before the division.
    for (int k = 0; k <= cellules; ++k) b[k] = static_cast<int>(static_cast<long long>(n) * k / cellules);
    return b;
}

// Per cell and colour: normalised values summed as doubles, or, on the
// integer road, clamped samples less their black summed as integers.
struct SommeProxy {
    double s[3] = {0, 0, 0};
    unsigned long long e[3] = {0, 0, 0};
    long long n[3] = {0, 0, 0};
    bool sature = false;
};

void leverIncomplet() { throw std::runtime_error(kProxyIncomplet); }

// Turns one finished row of sums into Rec. 2020 cells: mean per colour, white-balance gain, then
// the matrix W.
void deposerCellules(const std::vector<SommeProxy>& ligne, int cy, double inverse, const Rvb& mul,
                     const std::array<double, 9>& W, ProxyBoitier& proxy) {
    for (int cx = 0; cx < proxy.nx; ++cx) {
        const SommeProxy& c = ligne[cx];
        // Without a sample of each colour there is no mean to form, which happens when cells are
        // too small for the mosaic. The pass is given up rather than leaving a hole.
        if (c.n[0] == 0 || c.n[1] == 0 || c.n[2] == 0) leverIncomplet();
        Rvb v;
        // A row fills either s or e and leaves the other at 0, so one formula serves both roads.
        // The integer sum is divided by the range only here, once per cell.
        for (int k = 0; k < 3; ++k) v[k] = (c.s[k] + double(c.e[k]) * inverse) / double(c.n[k]) * mul[k];
        const std::size_t i = static_cast<std::size_t>(cx) + static_cast<std::size_t>(proxy.nx) * cy;
        proxy.capteur[i] = {W[0] * v[0] + W[1] * v[1] + W[2] * v[2], W[3] * v[0] + W[4] * v[1] + W[5] * v[2],
                            W[6] * v[0] + W[7] * v[1] + W[8] * v[2]};
        proxy.sature[i] = c.sature ? 1 : 0;
    }
}

double decoderSrgbProxy(int octet) {
    const double u = octet / 255.0;
    return couleur::decodeSrgb(u);
}

// The limit belongs to the whole process, so it is raised once, and never lowered: 0 means no
// limit in Qt, and a larger value stays.
void leverLimiteApercu() {
    static std::once_flag fait;
    std::call_once(fait, [] {
        const int actuelle = QImageReader::allocationLimit();
        if (actuelle != 0 && actuelle < kLimiteAllocationApercuMo) QImageReader::setAllocationLimit(kLimiteAllocationApercuMo);
    });
}

}  // namespace proxy_detail

using namespace proxy_detail;

// A 6000 × 4000 frame gives 96 × 64 cells and a portrait one 64 × 96. A very narrow frame still
// gets one cell across. The longer side must be above zero, as it is the divisor.
void grilleProxyBoitier(int largeur, int hauteur, int& nx, int& ny) {
    const double l = std::max(largeur, hauteur);
    nx = std::max(1, static_cast<int>(std::round(kCellulesProxy * double(largeur) / l)));
    ny = std::max(1, static_cast<int>(std::round(kCellulesProxy * double(hauteur) / l)));
}

// Averages the crop into cells and returns the level, as a fraction of the range, at which the
// sensor appears to clip. Samples come from lue when given, otherwise from LibRaw's unpacked
// mosaic or its three- or four-channel image. Unsupported layouts throw before proxy is touched.
double passeCapteurBoitier(LibRaw& raw, const CadreCapteur& cadre, const Rvb& mul, const std::array<double, 9>& W,
                           ProxyBoitier& proxy, const unsigned short* lue) {
    const libraw_data_t& d = raw.imgdata;
    const auto& sz = d.sizes;
    const unsigned filtres = d.idata.filters;
    const unsigned short* brut = lue != nullptr ? lue : d.rawdata.raw_image;
    const bool mosaique = brut != nullptr && (filtres > 999 || (filtres == 9 && d.idata.colors == 3));
    const int echantillons =
        lue != nullptr ? 0 : d.rawdata.color4_image != nullptr ? 4 : d.rawdata.color3_image != nullptr ? 3 : 0;
    if (!mosaique && echantillons == 0) throw std::runtime_error(kCapteurNonPris);
    const long long x0 = cadre.x0, y0 = cadre.y0, w = cadre.largeur, h = cadre.hauteur;
    // The crop is relative to the visible area, and the margins are added to test it against the
    // full raw frame as well. The pointer arithmetic below relies on both tests.
    if (w <= 0 || h <= 0 || x0 < 0 || y0 < 0 || x0 + w > sz.width || y0 + h > sz.height ||
        sz.top_margin + y0 + h > sz.raw_height || sz.left_margin + x0 + w > sz.raw_width)
        throw std::runtime_error(kCapteurNonPris);
    const double noir = d.color.black;
    // The range is measured from the common black only; the per-colour blacks are subtracted from
    // samples but do not change the divisor.
    const double plage = double(d.color.maximum) - noir;
    if (!(plage > 0)) throw std::runtime_error(kCapteurNonPris);
    // LibRaw's pitch is in bytes and may include padding, hence the halving to samples. Rows of
    // lue are taken as raw_width samples with no padding.
    const std::size_t pas =
        mosaique && lue == nullptr && sz.raw_pitch >= 2u * sz.raw_width ? sz.raw_pitch / 2 : sz.raw_width;

    const unsigned* cb = d.color.cblack;
    const unsigned motifH = cb[4], motifL = cb[5];
    // The pattern's values start at index 6 of cblack, so this cap keeps the highest index used at
    // 4100.
    const bool motif = motifH != 0 && motifL != 0 && std::size_t(motifH) * motifL <= 4095;

    // Site colours repeat every 8 rows and 2 columns (Bayer) or 6 and 6
    // (X-Trans): a 24 × 6 table covers both. The second green counts as green.
    int couleurs[24][6] = {};
    if (mosaique)
        for (int r = 0; r < 24; ++r)
            for (int c = 0; c < 6; ++c) {
                // Colours are asked for in visible-area coordinates, which is why the loops index
                // these tables with row and not with the raw row that includes the margin.
                const int k = raw.fcol(r, c);
                couleurs[r][c] = k == 3 ? 1 : std::clamp(k, 0, 2);
            }
    // Black of each colour index (0 … 3) before the pattern term.
    double noirs[4];
    for (int c = 0; c < 4; ++c) noirs[c] = noir + cb[c];
    // Site colour index as the decoder reports it, for cblack (3 kept apart).
    int indices[24][6] = {};
    if (mosaique)
        for (int r = 0; r < 24; ++r)
            for (int c = 0; c < 6; ++c) indices[r][c] = std::clamp(raw.fcol(r, c), 0, 3);

    // Integer road for whole levels without a black pattern: per site, the
    // black, black + range, and the smallest value over black whose
    // normalised value reaches 0.99 (as the double road computes it).
    struct Seuils {
        unsigned noir = 0, blanc = 0, sature = 0;
        int k = 0;
    };
    Seuils seuils[24][6];
    const double inverse = 1.0 / plage;
    bool entier = mosaique && !motif;
    // The highest level must fit in 32 bits, since the thresholds below are stored as unsigned.
    for (int c = 0; c < 4; ++c) entier = entier && noirs[c] + plage <= 4294967295.0;
    if (entier)
        for (int r = 0; r < 24; ++r)
            for (int c = 0; c < 6; ++c) {
                Seuils& q = seuils[r][c];
                q.noir = static_cast<unsigned>(noirs[indices[r][c]]);
                q.blanc = q.noir + static_cast<unsigned>(plage);
                q.k = couleurs[r][c];
                // Starts a little below the estimate and climbs using the same double expression
                // as the other road, so both flag the same samples. For a range of 15360 it starts
                // at 15204 and stops at 15207, as 15206 / 15360 is still under 0.99.
                q.sature = static_cast<unsigned>(std::max(0.0, std::floor(0.99 * plage) - 2));
                while (q.sature <= static_cast<unsigned>(plage) && !(double(q.sature) * inverse >= 0.99)) ++q.sature;
            }

    int nx = 0, ny = 0;
    grilleProxyBoitier(cadre.largeur, cadre.hauteur, nx, ny);
    // Any preview cells already in the proxy are dropped here, so the JPEG pass has to run after
    // this one; it also depends on the nx and ny set below.
    proxy = ProxyBoitier{};
    proxy.nx = nx;
    proxy.ny = ny;
    proxy.capteur.assign(std::size_t(nx) * ny, Rvb{0, 0, 0});
    proxy.sature.assign(std::size_t(nx) * ny, 0);
    const std::vector<int> bx = bornesCellules(cadre.largeur, nx), by = bornesCellules(cadre.hauteur, ny);
    // Rows of cells are independent: each range sums its cells in the same
    // order as one thread would, and the largest sample is a maximum.
    std::mutex verrouPlusGrand;
    unsigned plusGrandTotal = 0;
    // The row sums and the running maximum are local to each range. Threads share only the proxy,
    // where they write different cells, and the maximum merged at the end.
    const auto rangees = [&](int cyDebut, int cyFin) {
        unsigned plusGrand = 0;
        std::vector<SommeProxy> ligne(static_cast<std::size_t>(nx));
        for (int cy = cyDebut; cy < cyFin; ++cy) {
            std::fill(ligne.begin(), ligne.end(), SommeProxy{});
            for (int ry = by[cy]; ry < by[cy + 1]; ++ry) {
                // The visible row selects colours and pattern; the raw row, with the top margin
                // added, locates the data.
                const int row = int(y0) + ry;
                const std::size_t brute = std::size_t(row) + sz.top_margin;
                if (mosaique) {
                    const unsigned short* ligneBrute = brut + brute * pas + sz.left_margin;
                    const int* couleursLigne = couleurs[row % 24];
                    const int* indicesLigne = indices[row % 24];
                    const unsigned* motifLigne = motif ? cb + 6 + (row % motifH) * motifL : nullptr;
                    if (entier) {
                        // Integer road: (v − n)/(max − black) clamped to [0, 1] is
                        // (clamp(v, n, n + plage) − n)/plage, summed exactly.
                        const Seuils* sl = seuils[row % 24];
                        for (int cx = 0; cx < nx; ++cx) {
                            SommeProxy& s = ligne[cx];
                            const int debut = int(x0) + bx[cx], n = bx[cx + 1] - bx[cx];
                            const unsigned short* p = ligneBrute + debut;
                            // Six accumulators, one per column phase, kept in registers.
                            Seuils q[6];
                            // Thresholds are rotated to the cell's first column: with debut 10,
                            // q[0] takes phase 4, q[1] phase 5 and q[2] phase 0. Index j % 6 then
                            // stays aligned through the cell.
                            for (int u = 0; u < 6; ++u) q[u] = sl[(debut + u) % 6];
                            unsigned long long a[6] = {0, 0, 0, 0, 0, 0};
                            unsigned haut = plusGrand;
                            bool sature = false;
                            int j = 0;
                            for (; j + 6 <= n; j += 6) {
                                for (int u = 0; u < 6; ++u) {
                                    const unsigned v = p[j + u];
                                    haut = std::max(haut, v);
                                    // Clamping comes before the subtraction because the values are
                                    // unsigned and a sample under black would wrap. With black 512
                                    // and range 15360, 500 gives 0 and 16000 gives 15360.
                                    const unsigned t = std::min(std::max(v, q[u].noir), q[u].blanc) - q[u].noir;
                                    a[u] += t;
                                    sature |= t >= q[u].sature;
                                }
                            }
                            // The main loop stops at a multiple of 6, so the leftover samples
                            // continue with phase 0.
                            for (; j < n; ++j) {
                                const int u = j % 6;
                                const unsigned v = p[j];
                                haut = std::max(haut, v);
                                const unsigned t = std::min(std::max(v, q[u].noir), q[u].blanc) - q[u].noir;
                                a[u] += t;
                                sature |= t >= q[u].sature;
                            }
                            for (int u = 0; u < 6; ++u) {
                                s.e[q[u].k] += a[u];
                                // Counts are derived instead of stepped: 62 columns give 11
                                // samples to phases 0 and 1 and 10 to the other four. Phases of
                                // the same colour add into the same entry.
                                s.n[q[u].k] += n / 6 + (u < n % 6 ? 1 : 0);
                            }
                            plusGrand = haut;
                            s.sature |= sature;
                        }
                        continue;
                    }
                    // Each colour's values are summed in column order, as one
                    // sample at a time would; the pattern's column is stepped,
                    // not divided for.
                    double noirsPhase[6];
                    for (int u = 0; u < 6; ++u) noirsPhase[u] = noirs[indicesLigne[u]];
                    // Colours alternating along the row (Bayer): the two of a
                    // row each in a register of its own, their chains overlapping.
                    bool alterne = couleursLigne[0] != couleursLigne[1];
                    // The two-register path needs all six phases to follow the same two-colour
                    // alternation; a row with any other order takes the general loop.
                    for (int u = 2; u < 6; ++u) alterne = alterne && couleursLigne[u] == couleursLigne[u % 2];
                    for (int cx = 0; cx < nx; ++cx) {
                        SommeProxy& s = ligne[cx];
                        const int debut = int(x0) + bx[cx], fin = int(x0) + bx[cx + 1];
                        int m6 = debut % 6;
                        unsigned mc = motifLigne != nullptr ? unsigned(debut) % motifL : 0;
                        unsigned haut = plusGrand;
                        bool sature = false;
                        // Each call also advances the colour phase and the pattern column, so it
                        // must be called once per column, from left to right. A skipped or
                        // repeated call would pair later samples with the wrong black.
                        const auto normalise = [&](int col) {
                            const unsigned v = ligneBrute[col];
                            double n = noirsPhase[m6];
                            if (motifLigne != nullptr) {
                                n += motifLigne[mc];
                                if (++mc == motifL) mc = 0;
                            }
                            m6 = m6 == 5 ? 0 : m6 + 1;
                            const double t = std::clamp((double(v) - n) * inverse, 0.0, 1.0);
                            haut = std::max(haut, v);
                            sature |= t >= 0.99;
                            return t;
                        };
                        int col = debut;
                        if (alterne) {
                            // k0 is the colour of the cell's first column, whichever phase that
                            // is, and k1 that of the next.
                            const int k0 = couleursLigne[m6], k1 = couleursLigne[m6 == 5 ? 0 : m6 + 1];
                            // Both sums are held apart until the end of the cell. This is correct
                            // only because alterne ensures k0 and k1 differ; with equal colours
                            // the second write-back would erase the first.
                            double a0 = s.s[k0], a1 = s.s[k1];
                            for (; col + 2 <= fin; col += 2) {
                                a0 += normalise(col);
                                a1 += normalise(col + 1);
                            }
                            if (col < fin) a0 += normalise(col++);
                            const int n = fin - debut;
                            s.s[k0] = a0;
                            s.s[k1] = a1;
                            // With an odd width the first colour has the extra sample: 7 columns
                            // count as 4 and 3.
                            s.n[k0] += (n + 1) / 2;
                            s.n[k1] += n / 2;
                        } else {
                            for (; col < fin; ++col) {
                                const int k = couleursLigne[m6];
                                s.s[k] += normalise(col);
                                ++s.n[k];
                            }
                        }
                        plusGrand = haut;
                        s.sature |= sature;
                    }
                } else {
                    for (int cx = 0; cx < nx; ++cx) {
                        SommeProxy& s = ligne[cx];
                        for (int rx = bx[cx]; rx < bx[cx + 1]; ++rx) {
                            // These images hold full pixels, so the index counts pixels and uses
                            // raw_width, not the mosaic step.
                            const std::size_t i = brute * sz.raw_width + std::size_t(int(x0) + rx) + sz.left_margin;
                            const unsigned short* p = echantillons == 4 ? d.rawdata.color4_image[i] : d.rawdata.color3_image[i];
                            // Every pixel supplies all three colours, so no cell can lack one. A
                            // fourth channel is not read.
                            for (int k = 0; k < 3; ++k) {
                                const double t = std::clamp((double(p[k]) - noirs[k]) * inverse, 0.0, 1.0);
                                plusGrand = std::max<unsigned>(plusGrand, p[k]);
                                s.s[k] += t;
                                ++s.n[k];
                                s.sature |= t >= 0.99;
                            }
                        }
                    }
                }
            }
            // The cells are written out while ligne still holds this row's sums; the next turn of
            // the loop clears them.
            deposerCellules(ligne, cy, inverse, mul, W, proxy);
        }
        // The lock is taken once per range, not per sample, so it costs little.
        const std::lock_guard<std::mutex> verrou(verrouPlusGrand);
        plusGrandTotal = std::max(plusGrandTotal, plusGrand);
    };
    ParallelOptions options;
    // The work estimate for one row of cells is its height, rounded up by one, times the crop
    // width.
    options.workPerRow = std::int64_t(by[1] - by[0] + 1) * cadre.largeur;
    options.minWorkPerThread = 1 << 16;
    {
        // The pass runs whole, as a preparation is kept once made.
        const ScopedRowCancel sansAnnulation(nullptr);
        parallelForRows(ny, rangees, options);
    }
    const double o = plusGrandTotal, blanc = d.color.maximum;
    // A largest sample between three quarters of the white level and the level itself is taken as
    // the real clipping point. With black 512, white 16383 and a peak of 15000 the result is 14488
    // / 15871, about 0.913. A darker photo, or one that reaches white, gives 1.
    return (o > 0.75 * blanc && o < blanc) ? (o - noir) / plage : 1.0;
}

// Returns false with an empty jpeg when the preview cannot be used, leaving the sensor cells as
// they are. The grid size must already be set. The largeur and hauteur serve only to compare
// aspect ratios.
bool passeJpegBoitier(const std::uint8_t* octets, std::size_t taille, int largeur, int hauteur, ProxyBoitier& proxy) {
    proxy.jpeg.clear();
    proxy.monochromes = 0;
    if (octets == nullptr || taille == 0 || taille > std::size_t(INT32_MAX) || largeur <= 0 || hauteur <= 0 ||
        proxy.nx <= 0 || proxy.ny <= 0)
        return false;
    try {
        leverLimiteApercu();
        // The array refers to the caller's bytes without copying them, so octets must stay valid
        // until this function returns.
        const QByteArray donnees = QByteArray::fromRawData(reinterpret_cast<const char*>(octets), qsizetype(taille));
        QBuffer tampon;
        tampon.setData(donnees);
        if (!tampon.open(QIODevice::ReadOnly)) return false;
        // The format is named and detection switched off, so other image types in the thumbnail
        // are not decoded.
        QImageReader lecteur(&tampon, "JPG");
        lecteur.setAutoDetectImageFormat(false);
        // Automatic rotation would turn the preview away from the sensor's grid, and cells with
        // the same index would no longer show the same part of the scene.
        lecteur.setAutoTransform(false);
        // The size is read from the header, so an oversized or mismatched preview is refused
        // before its pixels are decoded.
        const QSize dim = lecteur.size();
        if (!dim.isValid() || dim.width() <= 0 || dim.height() <= 0) return false;
        if (double(dim.width()) * double(dim.height()) > kPixelsApercuMax) return false;
        // A different aspect ratio means a different crop. Against a 6000 × 4000 frame, 1616 ×
        // 1080 is off by 0.25 % and passes, while 1920 × 1080 is off by 18.5 % and is refused.
        const double rapport = (double(dim.width()) / dim.height()) / (double(largeur) / hauteur);
        if (!(std::fabs(rapport - 1.0) <= 0.02)) return false;
        QImage image = lecteur.read();
        if (image.isNull()) return false;
        if (image.isGrayscale()) image = image.convertToFormat(QImage::Format_RGB32);
        // An untagged preview is taken as sRGB; one carrying its own profile is really converted
        // on the next line.
        if (!image.colorSpace().isValid()) image.setColorSpace(QColorSpace(QColorSpace::SRgb));
        image.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
        // The conversion fixes the 32-bit layout that the scan lines are cast to below.
        image = image.convertToFormat(QImage::Format_RGB32);
        if (image.isNull()) return false;

        // Averaging has to be done in linear light, and with 8-bit channels a table of 256 entries
        // replaces a decode per pixel.
        double lineaire[256];
        for (int i = 0; i < 256; ++i) lineaire[i] = decoderSrgbProxy(i);
        const int wj = image.width(), hj = image.height(), nx = proxy.nx, ny = proxy.ny;
        // Column spans of each cell with their pixel weights.
        struct Portee {
            int debut = 0, fin = 0;  // pixels [debut, fin)
            std::vector<double> poids;
        };
        // Splits an axis into equal spans with fractional ends. For 10 pixels and 4 cells, cell 1
        // covers 2.5 to 5: pixels 2, 3 and 4 with weights 0.5, 1 and 1. Unlike the sensor cells, a
        // border pixel may therefore count in two cells.
        auto portees = [](int pixels, int cellules) {
            std::vector<Portee> r(static_cast<std::size_t>(cellules));
            for (int c = 0; c < cellules; ++c) {
                const double a = double(c) * pixels / cellules, b = double(c + 1) * pixels / cellules;
                Portee& p = r[c];
                p.debut = std::max(0, static_cast<int>(std::floor(a)));
                p.fin = std::min(pixels, static_cast<int>(std::ceil(b)));
                for (int x = p.debut; x < p.fin; ++x)
                    p.poids.push_back(std::max(0.0, std::min(double(x) + 1, b) - std::max(double(x), a)));
            }
            return r;
        };
        const std::vector<Portee> px = portees(wj, nx), py = portees(hj, ny);
        std::vector<Rvb> cellules(std::size_t(nx) * ny, Rvb{0, 0, 0});
        int monochromes = 0;
        std::vector<std::array<double, 4>> sommes(static_cast<std::size_t>(nx));
        for (int cy = 0; cy < ny; ++cy) {
            std::fill(sommes.begin(), sommes.end(), std::array<double, 4>{0, 0, 0, 0});
            const Portee& ly = py[cy];
            for (int y = ly.debut; y < ly.fin; ++y) {
                const double wy = ly.poids[y - ly.debut];
                const QRgb* s = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int cx = 0; cx < nx; ++cx) {
                    const Portee& lx = px[cx];
                    // Columns are weighted first and the row weight applied afterwards, so a
                    // pixel's weight is the area it shares with the cell.
                    double r = 0, g = 0, b = 0, p = 0;
                    for (int x = lx.debut; x < lx.fin; ++x) {
                        const double wx = lx.poids[x - lx.debut];
                        const QRgb q = s[x];
                        r += wx * lineaire[qRed(q)];
                        g += wx * lineaire[qGreen(q)];
                        b += wx * lineaire[qBlue(q)];
                        p += wx;
                    }
                    auto& t = sommes[cx];
                    t[0] += wy * r;
                    t[1] += wy * g;
                    t[2] += wy * b;
                    t[3] += wy * p;
                }
            }
            for (int cx = 0; cx < nx; ++cx) {
                const auto& t = sommes[cx];
                const double m[3] = {t[3] > 0 ? t[0] / t[3] : 0, t[3] > 0 ? t[1] / t[3] : 0, t[3] > 0 ? t[2] / t[3] : 0};
                // The spread is tested in linear sRGB before the matrix. apercuMonochrome reads
                // this count to recognise a black-and-white preview.
                if (std::max({m[0], m[1], m[2]}) - std::min({m[0], m[1], m[2]}) < 0.002) ++monochromes;
                const double* S = kSrgbVersRec2020Proxy;
                cellules[std::size_t(cx) + std::size_t(nx) * cy] = {S[0] * m[0] + S[1] * m[1] + S[2] * m[2],
                                                                    S[3] * m[0] + S[4] * m[1] + S[5] * m[2],
                                                                    S[6] * m[0] + S[7] * m[1] + S[8] * m[2]};
            }
        }
        // The cells are handed over only when all are complete, so jpeg is never seen half filled.
        proxy.jpeg = std::move(cellules);
        proxy.monochromes = monochromes;
        return true;
    } catch (const std::bad_alloc&) {
        // Running out of memory is treated like an unusable preview; other exceptions pass to the
        // caller.
        proxy.jpeg.clear();
        proxy.monochromes = 0;
        return false;
    }
}

// Takes the preview from LibRaw and hands it to the other overload. The fields are cleared first
// because the early returns here do not reach that overload's own clearing.
bool passeJpegBoitier(LibRaw& raw, int largeur, int hauteur, ProxyBoitier& proxy) {
    proxy.jpeg.clear();
    proxy.monochromes = 0;
    if (raw.unpack_thumb() != LIBRAW_SUCCESS) return false;
    const libraw_thumbnail_t& t = raw.imgdata.thumbnail;
    if (t.tformat != LIBRAW_THUMBNAIL_JPEG || t.thumb == nullptr || t.tlength == 0) return false;
    return passeJpegBoitier(reinterpret_cast<const std::uint8_t*>(t.thumb), t.tlength, largeur, hauteur, proxy);
}

bool apercuMonochrome(const ProxyBoitier& proxy) {
    const long long n = static_cast<long long>(proxy.nx) * proxy.ny;
    // One cell in a thousand may show colour: a 96 × 64 grid of 6144 cells needs 6138 grey ones.
    // Grids under 1000 cells allow no exception, and an empty preview is never monochrome.
    return !proxy.jpeg.empty() && proxy.monochromes >= n - n / 1000;
}

// LibRaw calls this for the tags it meets while parsing. The context points to an int that must
// start negative: the first accepted value stays, and later tags are ignored.
void rappelDroSony(void* context, int tag, int type, int count, unsigned order, void* stream, long long /*base*/) {
    if (context == nullptr || stream == nullptr) return;
    int& mode = *static_cast<int*>(context);
    // Only the low 16 bits identify the tag here. Types 3 and 4 are the 16-bit and 32-bit TIFF
    // integers.
    if ((tag & 0xFFFF) != 0xB025 || (type != 3 && type != 4) || count != 1 || mode >= 0) return;
    auto* flux = static_cast<LibRaw_abstract_datastream*>(stream);
    const INT64 position = flux->tell();
    unsigned char o[4] = {0, 0, 0, 0};
    const int n = type == 3 ? 2 : 4;
    if (flux->read(o, 1, n) == n) {
        const bool petit = order == 0x4949;
        std::uint32_t v = 0;
        if (n == 2)
            v = petit ? std::uint32_t(o[0] | o[1] << 8) : std::uint32_t(o[0] << 8 | o[1]);
        else
            v = petit ? std::uint32_t(o[0]) | std::uint32_t(o[1]) << 8 | std::uint32_t(o[2]) << 16 | std::uint32_t(o[3]) << 24
                      : std::uint32_t(o[0]) << 24 | std::uint32_t(o[1]) << 16 | std::uint32_t(o[2]) << 8 | std::uint32_t(o[3]);
        if (v < 24) mode = static_cast<int>(v);
    }
    // The parser goes on reading from the same stream, so its position is restored even when the
    // read fails or the value is refused.
    flux->seek(position, SEEK_SET);
}

// Follows the first directory to the Exif directory (34665), then the maker note (37500), then tag
// 0xB025. Returns -1 as soon as a link is missing or malformed, otherwise a mode from 0 to 23.
int lireDroSony(std::istream& flux, std::uint64_t taille) {
    if (taille <= 7) return -1;
    ContexteTiff ctx;
    ctx.flux = &flux;
    ctx.taille = taille;
    unsigned char tete[8];
    if (!lireOctetsTiff(ctx, 0, tete, 8)) return -1;
    // The byte-order marks must be settled before any directory is read, as every later number
    // depends on them.
    if (tete[0] == 'I' && tete[1] == 'I' && tete[2] == 42 && tete[3] == 0) {
        ctx.petitBout16 = ctx.petitBout32 = true;
    } else if (tete[0] == 'M' && tete[1] == 'M' && tete[2] == 0 && tete[3] == 42) {
        ctx.petitBout16 = ctx.petitBout32 = false;
    } else {
        return -1;
    }
    const std::uint32_t ifd0 = ctx.petitBout32 ? std::uint32_t(tete[4]) | std::uint32_t(tete[5]) << 8 |
                                                     std::uint32_t(tete[6]) << 16 | std::uint32_t(tete[7]) << 24
                                               : std::uint32_t(tete[4]) << 24 | std::uint32_t(tete[5]) << 16 |
                                                     std::uint32_t(tete[6]) << 8 | std::uint32_t(tete[7]);
    const auto exif = trouverEntreeIfd(ctx, ifd0, 34665, taille);
    if (!exif || exif->type != 4 || exif->nombre != 1) return -1;
    const auto note = trouverEntreeIfd(ctx, exif->valeur, 37500, taille);
    // The sum is made in 64 bits, so a large offset plus length cannot wrap and appear to lie
    // inside the file.
    if (!note || note->nombre < 2 || note->nombre > 16777216u || std::uint64_t(note->valeur) + note->nombre > taille)
        return -1;
    const std::uint64_t debutNote = note->valeur, finNote = debutNote + note->nombre;
    unsigned char entete[12] = {};
    const std::size_t lus = std::min<std::uint32_t>(note->nombre, 12);
    if (!lireOctetsTiff(ctx, debutNote, entete, lus)) return -1;
    // A note opening with SONY has a 12-byte header before its directory; otherwise the directory
    // starts at once.
    const bool sony = lus >= 12 && entete[0] == 'S' && entete[1] == 'O' && entete[2] == 'N' && entete[3] == 'Y';
    // The search is bounded by the end of the note rather than of the file, so a false entry count
    // cannot lead it into other data.
    const auto dro = trouverEntreeIfd(ctx, debutNote + (sony ? 12 : 0), 0xB025, finNote);
    if (!dro || dro->nombre != 1 || (dro->type != 3 && dro->type != 4) || dro->valeur >= 24) return -1;
    return static_cast<int>(dro->valeur);
}

// The largest raw file whose maker note is looked at.
constexpr std::uint64_t kTailleBrutMax = std::uint64_t(4) << 30;

int lireDroSony(const std::string& chemin) {
    // A regular file only, opened once without blocking: a FIFO named like a
    // photo is refused at once, and the file read is the file checked.
    FichierRegulier ouvert = ouvrirFichierRegulier(chemin, kTailleBrutMax);
    if (!ouvert.ouvert() || ouvert.taille() == 0) return -1;
    const std::uint64_t taille = ouvert.taille();
    // The descriptor passes from ouvert to the stream buffer, which closes it when it goes out of
    // scope.
    __gnu_cxx::stdio_filebuf<char> tampon(ouvert.liberer(), std::ios::in | std::ios::binary);
    std::istream f(&tampon);
    return lireDroSony(f, taille);
}

// Modes 0, 4 to 7, 13 to 15, anything from 24 up and the -1 of a failed read all count as
// inactive.
bool droSonyActif(int mode) {
    return (mode >= 1 && mode <= 3) || (mode >= 8 && mode <= 12) || (mode >= 16 && mode <= 23);
}

}  // namespace vantorel::engine::ops
