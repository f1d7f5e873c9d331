/*
 * Reads JPEG bytes into a small upright sRGB image, spending as little decoding as the requested
 * size allows. The public readers obtain the bytes from a file, a RAW's preview or memory, then
 * lireJpegReduit decodes them at a scale in eighths and finirLecture does the final reduction, the
 * turning and the colour conversion, in that order. Errors inside libjpeg leave by longjmp to a
 * single cleanup point, while the functions around it report through a null result and an optional
 * message. The only shared state is a conversion table built on first use.
 */
#include "auto/tri/lecture_reduite.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QSize>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <jpeglib.h>

#include "engine/compute/colour.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/decode/rendered_image.h"
#include "engine/model/file_access.h"
#include "engine/proxy/develop_loading.h"

namespace vantorel::tri {

namespace {

// As the shared decoder bounds a JPEG: pixels per byte of entropy-coded data
// and libjpeg's own whole-image buffers.
constexpr uint64_t kPixelsParOctet = 2048;
constexpr long kMemoireMax = 1L << 30;

// pub must stay the first member: libjpeg hands back a pointer to it, and sortieJpeg casts that
// pointer to the whole structure.
struct ErreurJpeg {
    jpeg_error_mgr pub;
    std::jmp_buf saut;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires error_exit not to return. The message is formatted into the structure first,
// because the setjmp branch destroys the decoder before reporting it.
void sortieJpeg(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<ErreurJpeg*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    std::longjmp(e->saut, 1);
}

void silenceJpeg(j_common_ptr, int) {}

// The EXIF orientation code (1 to 8) of a JPEG's header as Qt's reader
// gives it; 0 when it says nothing.
int orientationExif(const uint8_t* octets, size_t taille) {
    // fromRawData does not copy, so the caller's bytes must outlive the reader; both are gone when
    // this function returns.
    QByteArray donnees = QByteArray::fromRawData(reinterpret_cast<const char*>(octets), qsizetype(taille));
    QBuffer tampon(&donnees);
    if (!tampon.open(QIODevice::ReadOnly)) return 0;
    QImageReader lecteur(&tampon, "jpeg");
    switch (lecteur.transformation()) {
    // A file without an orientation tag also reports TransformationNone and gives 1. finirLecture
    // treats 0 and 1 alike, as nothing to turn.
    case QImageIOHandler::TransformationNone: return 1;
    case QImageIOHandler::TransformationMirror: return 2;
    case QImageIOHandler::TransformationRotate180: return 3;
    case QImageIOHandler::TransformationFlip: return 4;
    case QImageIOHandler::TransformationFlipAndRotate90: return 5;
    case QImageIOHandler::TransformationRotate90: return 6;
    case QImageIOHandler::TransformationMirrorAndRotate90: return 7;
    case QImageIOHandler::TransformationRotate270: return 8;
    }
    return 0;
}

// Linear 16-bit to display sRGB 8-bit, as the shared decoder's previews.
const std::vector<uint8_t>& tableVersSrgb8() {
    // One entry for each 16-bit value, so a uint16_t sample can index it without a bounds check.
    // The static initialiser runs once even when several threads arrive together.
    static const std::vector<uint8_t> table = [] {
        std::vector<uint8_t> t(65536);
        for (int i = 0; i < 65536; ++i) {
            const double y = engine::couleur::encodeSrgb(i / 65535.0);
            t[size_t(i)] = uint8_t(std::round(std::clamp(y, 0.0, 1.0) * 255.0));
        }
        return t;
    }();
    return table;
}

// Up to three source positions per output position and their coverage
// weights (summing to 1), of m sources over n <= m outputs.
struct Prises {
    std::vector<int> premier;
    std::vector<float> poids;  // 3 per output, unused ones 0
};

// Needs m >= 3 and a ratio of at most 2, so that an output touches no more than three sources.
// Near the end the first position is pulled back to m - 3 and the weights shift with it, which
// keeps three reads in range. For 5 sources over 3 outputs the step is 1.667: output 0 starts at 0
// with weights 0.6, 0.4, 0; output 1 at 1 with 0.2, 0.6, 0.2; output 2 covers sources 3 and 4 but
// starts at 2 with 0, 0.4, 0.6.
Prises prisesSurface(int m, int n) {
    Prises p;
    p.premier.resize(size_t(n));
    p.poids.assign(size_t(n) * 3, 0.0f);
    const double pas = double(m) / double(n);
    for (int i = 0; i < n; ++i) {
        const double a = i * pas, b = std::min(double(m), (i + 1) * pas);
        const int debut = std::min(m - 1, int(std::floor(a)));
        p.premier[size_t(i)] = std::min(debut, std::max(0, m - 3));
        double somme = 0;
        double w[3] = {0, 0, 0};
        for (int s = debut; s < std::min(m, debut + 3); ++s) {
            // Length of the overlap between the output's span and source s; the clamp to 0 drops
            // sources the span does not reach.
            const double c = std::max(0.0, std::min(b, double(s + 1)) - std::max(a, double(s)));
            w[s - p.premier[size_t(i)]] += c;
            somme += c;
        }
        for (int k = 0; k < 3; ++k) p.poids[size_t(i) * 3 + size_t(k)] = somme > 0 ? float(w[k] / somme) : 0.0f;
    }
    return p;
}

// One source row of CH channels, as floats, filtered across to nw outputs.
template <int CH>
void filtrerLigne(const float* __restrict a0, const Prises& px, int nw, float* __restrict d) {
    const int* premier = px.premier.data();
    const float* poids = px.poids.data();
    for (int x = 0; x < nw; ++x) {
        const float* a = a0 + size_t(premier[x]) * CH;
        const float w0 = poids[size_t(x) * 3], w1 = poids[size_t(x) * 3 + 1], w2 = poids[size_t(x) * 3 + 2];
        for (int c = 0; c < CH; ++c)
            d[size_t(x) * CH + size_t(c)] = w0 * a[c] + w1 * a[CH + c] + w2 * a[2 * CH + c];
    }
}

void versFlottants(const uint8_t* __restrict src, size_t n, float* __restrict d) {
    for (size_t i = 0; i < n; ++i) d[i] = float(src[i]);
}

// Three filtered rows weighed down into one output row.
void combinerLignes(const float* __restrict l0, const float* __restrict l1, const float* __restrict l2, float w0,
                    float w1, float w2, size_t n, uint8_t* __restrict d) {
    // Means of bytes: 0 to 255 but for rounding in the last place.
    for (size_t i = 0; i < n; ++i) d[i] = uint8_t(std::min(w0 * l0[i] + w1 * l1[i] + w2 * l2[i] + 0.5f, 255.0f));
}

// Filters across first, then down, keeping only three filtered rows. Source row sy lives in slot
// sy % 3, so three consecutive rows never collide and a row shared by two outputs is filtered
// once. Going from 5 rows to 3, output 1 reuses row 1 and puts row 3 in the slot of row 0; output
// 2 reuses row 3 and filters only row 4.
template <int CH>
void reduireAires(ImageLue& image, int nw, int nh) {
    const int w = image.width, h = image.height;
    const Prises px = prisesSurface(w, nw), py = prisesSurface(h, nh);
    const size_t n = size_t(nw) * CH;
    std::vector<float> horizontale(n * 3, 0.0f), source(size_t(w) * CH);
    std::vector<uint8_t> out(n * size_t(nh));
    int lignesFaites[3] = {-1, -1, -1};
    for (int y = 0; y < nh; ++y) {
        const int y0 = py.premier[size_t(y)];
        const float* lignes[3];
        for (int k = 0; k < 3; ++k) {
            const int sy = y0 + k;
            float* hz = horizontale.data() + size_t(sy % 3) * n;
            lignes[k] = hz;
            // lignesFaites holds the source row present in each slot; a row of zero weight is not
            // worth filtering.
            if (py.poids[size_t(y) * 3 + size_t(k)] == 0.0f || lignesFaites[sy % 3] == sy) continue;
            versFlottants(image.octets.data() + size_t(sy) * size_t(w) * CH, source.size(), source.data());
            filtrerLigne<CH>(source.data(), px, nw, hz);
            lignesFaites[sy % 3] = sy;
        }
        // A row of zero weight adds nothing (its slot holds finite values).
        combinerLignes(lignes[0], lignes[1], lignes[2], py.poids[size_t(y) * 3], py.poids[size_t(y) * 3 + 1],
                       py.poids[size_t(y) * 3 + 2], n, out.data() + size_t(y) * n);
    }
    image.octets = std::move(out);
    image.width = nw;
    image.height = nh;
}

// The 8-bit picture reduced to nw x nh by area averaging (each output the
// mean of the source area it covers), for reductions of at most 2 to 1 a
// side, as the DCT scale leaves them; larger ones go through Qt's.
void reduire(ImageLue& image, int nw, int nh) {
    const int w = image.width, h = image.height, ch = int(image.modele);
    // The area filter reads three sources per output, so tiny pictures and steeper reductions take
    // the other road. The latter arise when the long side exceeds 16 times the target: 20000
    // pixels at 1/8 still leave 2500, more than twice 1024.
    if (w < 3 || h < 3 || w > 2 * nw || h > 2 * nh) {
        const bool gris = image.modele == ImageLue::Gris;
        // The QImage borrows the bytes without copying, so image.octets may be replaced only after
        // scaling. The stride is given explicitly because these rows are packed, whereas QImage
        // assumes rows aligned to 4 bytes.
        const QImage source(image.octets.data(), w, h, w * ch, gris ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        const QImage r = source.scaled(nw, nh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(gris ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        std::vector<uint8_t> octets(size_t(nw) * size_t(nh) * size_t(ch));
        const size_t ligne = size_t(nw) * size_t(ch);
        // Copying row by row removes the padding QImage adds, since ImageLue's rows are packed
        // here.
        for (int y = 0; y < nh; ++y) std::memcpy(octets.data() + size_t(y) * ligne, r.constScanLine(y), ligne);
        image.octets = std::move(octets);
        image.width = nw;
        image.height = nh;
        return;
    }
    if (image.modele == ImageLue::Gris)
        reduireAires<1>(image, nw, nh);
    else if (image.modele == ImageLue::Cmjn)
        reduireAires<4>(image, nw, nh);
    else
        reduireAires<3>(image, nw, nh);
}

bool echec(std::string* erreur, const std::string& message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

}  // namespace

// Rounds up as libjpeg does for its output size. For a side of 6000 and a target of 1024, 1/8
// gives 750, too small, and 2/8 gives 1500, so the result is 2. The 64-bit product avoids overflow
// on large sides.
int numerateurDct(int cote, int cible) {
    if (cote <= 0 || cible <= 0) return 8;
    for (int m = 1; m < 8; ++m)
        if ((int64_t(cote) * m + 7) / 8 >= cible) return m;
    return 8;
}

bool ressembleAJpeg(const uint8_t* octets, size_t taille) {
    return taille >= 3 && octets[0] == 0xFF && octets[1] == 0xD8 && octets[2] == 0xFF;
}

// Every failure after setjmp, libjpeg's or our own, jumps back to the one branch that destroys the
// decoder. The orientation is reset to 0 at the start and set only on success; the pixels are
// returned unturned.
std::optional<ImageLue> lireJpegReduit(const uint8_t* octets, size_t taille, int cible, int* orientation,
                                       std::string* erreur) {
    if (orientation != nullptr) *orientation = 0;
    if (!ressembleAJpeg(octets, taille)) {
        echec(erreur, "pas un fichier JPEG");
        return std::nullopt;
    }
    jpeg_decompress_struct cinfo;
    ErreurJpeg err;
    // jpeg_std_error fills in all the default handlers, so the two replacements must come after
    // it.
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = sortieJpeg;
    err.pub.emit_message = silenceJpeg;  // warnings (a corrupt tail) are not fatal
    err.message[0] = '\0';
    ImageLue out;
    if (setjmp(err.saut) != 0) {
        jpeg_destroy_decompress(&cinfo);
        echec(erreur, std::string("JPEG illisible : ") + err.message);
        return std::nullopt;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, octets, static_cast<unsigned long>(taille));
    // Must precede jpeg_read_header: libjpeg discards APP2 markers unless told to save them, and
    // jpeg_read_icc_profile would then find nothing.
    jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
    cinfo.mem->max_memory_to_use = kMemoireMax;
    jpeg_read_header(&cinfo, TRUE);
    const uint64_t w = cinfo.image_width, h = cinfo.image_height;
    // Checked before jpeg_start_decompress, so an excessive declared size is refused before the
    // decoder's working buffers and the output are allocated.
    if (w == 0 || h == 0 || int64_t(w) > kCoteMaxImage || int64_t(h) > kCoteMaxImage ||
        int64_t(w * h) > kPixelsMaxImage) {
        std::snprintf(err.message, sizeof err.message, "%llu x %llu pixels dépasse la taille maximale d'image",
                      static_cast<unsigned long long>(w), static_cast<unsigned long long>(h));
        std::longjmp(err.saut, 1);
    }
    // Refuses a header that claims far more pixels than the data could carry: 6000 x 4000 needs at
    // least 11719 bytes. Arithmetic-coded files skip this bound.
    if (!cinfo.arith_code && w * h > uint64_t(taille) * kPixelsParOctet) {
        std::snprintf(err.message, sizeof err.message, "données trop courtes pour %llu x %llu pixels",
                      static_cast<unsigned long long>(w), static_cast<unsigned long long>(h));
        std::longjmp(err.saut, 1);
    }
    if (cinfo.jpeg_color_space == JCS_GRAYSCALE) {
        cinfo.out_color_space = JCS_GRAYSCALE;
        out.modele = ImageLue::Gris;
    } else if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        std::snprintf(err.message, sizeof err.message, "JPEG CMJN");
        std::longjmp(err.saut, 1);
    } else {
        cinfo.out_color_space = JCS_RGB;
        out.modele = ImageLue::Rvb;
    }
    JOCTET* icc = nullptr;
    unsigned int iccTaille = 0;
    if (jpeg_read_icc_profile(&cinfo, &icc, &iccTaille) && icc != nullptr && iccTaille > 0) {
        out.icc.assign(icc, icc + iccTaille);
        out.espace = ImageLue::Icc;
    }
    // libjpeg allocates the profile with malloc and leaves the caller to free it; freeing null is
    // harmless.
    std::free(icc);
    // The scale has to be set between reading the header and starting the decompression, which
    // computes output_width and output_height from it.
    cinfo.scale_num = unsigned(numerateurDct(int(std::max(w, h)), cible));
    cinfo.scale_denom = 8;
    jpeg_start_decompress(&cinfo);
    // The values of modele double as channel counts, and later strides depend on the two agreeing.
    if (cinfo.output_components != int(out.modele)) {
        std::snprintf(err.message, sizeof err.message, "%d composantes inattendues", cinfo.output_components);
        std::longjmp(err.saut, 1);
    }
    out.width = int(cinfo.output_width);
    out.height = int(cinfo.output_height);
    out.bits = 8;
    const size_t pas = size_t(cinfo.output_width) * size_t(cinfo.output_components);
    // The flag moves the longjmp out of the catch block, so the exception is fully handled before
    // the jump.
    bool alloue = true;
    try {
        out.octets.resize(pas * size_t(out.height));
    } catch (const std::bad_alloc&) {
        alloue = false;
    }
    if (!alloue) {
        std::snprintf(err.message, sizeof err.message, "mémoire insuffisante pour lire l'image");
        std::longjmp(err.saut, 1);
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW lignes[4];
        // A call may return fewer rows than asked, so the loop follows output_scanline. Row
        // pointers past the end are held on the last row: with 10 rows, a call at row 8 passes 8,
        // 9, 9, 9 and stays inside the buffer.
        for (int i = 0; i < 4; ++i)
            lignes[i] = out.octets.data() +
                        size_t(std::min(cinfo.output_scanline + unsigned(i), cinfo.output_height - 1)) * pas;
        jpeg_read_scanlines(&cinfo, lignes, 4);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    if (orientation != nullptr) *orientation = orientationExif(octets, taille);
    return out;
}

namespace {

// A picture read at a DCT scale: reduced to fit cible x cible, turned by
// `sens` (else, for a RAW's preview, by the RAW's orientation) and brought
// to display sRGB.
QImage finirLecture(std::optional<ImageLue> image, int sens, int orientationBoitier, int cible, std::string* erreur) {
    // The size Qt's fitting gives, as the shared decoder reduces.
    const QSize ajuste = QSize(image->width, image->height).scaled(cible, cible, Qt::KeepAspectRatio);
    // Pictures already within the target are never enlarged. The floor of 1 matters for very thin
    // ones: 2000 x 1 fitted to 1024 would otherwise get a height of 0.
    if (std::max(image->width, image->height) > cible)
        reduire(*image, std::max(1, ajuste.width()), std::max(1, ajuste.height()));
    // The JPEG's own orientation wins; the RAW's is used only when the JPEG asks for no turn, so
    // the two are never added together.
    if (sens > 1) {
        orienterImage(*image, sens);
        image->orientationPropre = true;
    } else if (orientationBoitier > 1) {
        detail::tournerApercuSelonBoitier(*image, orientationBoitier);
    }
    if (image->espace == ImageLue::Aucun && image->modele == ImageLue::Rvb) {
        // sRGB assumed: the shared road (decoding table, then encoding) gives
        // every 8-bit level back unchanged.
        QImage q(image->width, image->height, QImage::Format_RGB888);
        if (q.isNull()) {
            echec(erreur, "mémoire insuffisante pour lire l'image");
            return {};
        }
        const size_t ligne = size_t(image->width) * 3;
        for (int y = 0; y < image->height; ++y)
            std::memcpy(q.scanLine(y), image->octets.data() + size_t(y) * ligne, ligne);
        return q;
    }
    // Grey pictures and those with a profile come this way; the result has three 16-bit channels
    // per pixel, which the table brings down to bytes.
    std::optional<ImageRendue> rendue =
        interpreterImageRendue(*image, engine::PrimairesSortie::Srgb, OptionsImageRendue{}, erreur);
    if (!rendue) return {};
    const ImageBuffer& px = rendue->image;
    QImage q(px.width, px.height, QImage::Format_RGB888);
    if (q.isNull()) {
        echec(erreur, "mémoire insuffisante pour lire l'image");
        return {};
    }
    const std::vector<uint8_t>& table = tableVersSrgb8();
    const size_t ligne = size_t(px.width) * 3;
    for (int y = 0; y < px.height; ++y) {
        uchar* d = q.scanLine(y);
        const uint16_t* s = px.pixels.data() + size_t(y) * ligne;
        for (size_t i = 0; i < ligne; ++i) d[i] = table[s[i]];
    }
    return q;
}

}  // namespace

// Passes 0 as the camera orientation, so only the JPEG's own tag can turn the picture.
QImage jpegPourAnalyseMemoire(const uint8_t* octets, size_t taille, int cible, std::string* erreur) {
    int sens = 0;
    std::optional<ImageLue> image = lireJpegReduit(octets, taille, cible, &sens, erreur);
    if (!image) return {};
    return finirLecture(std::move(image), sens, 0, cible, erreur);
}

QImage apercuRawPourAnalyse(const std::string& chemin, int cible, std::string* erreur) {
    int orientationBoitier = 0;
    const std::optional<std::vector<uint8_t>> octets = RawDecoder::extractEmbeddedJpeg(chemin, erreur, &orientationBoitier);
    if (!octets) return {};
    int sens = 0;
    std::optional<ImageLue> image = lireJpegReduit(octets->data(), octets->size(), cible, &sens, erreur);
    if (!image) return {};
    // The scale chosen reaches cible whenever the full size does, so a smaller result means the
    // preview itself is too small: 1616 pixels for a target of 2048 is refused rather than
    // enlarged.
    if (std::max(image->width, image->height) < cible) {
        echec(erreur, "aperçu du boîtier trop petit");
        return {};
    }
    return finirLecture(std::move(image), sens, orientationBoitier, cible, erreur);
}

QImage jpegPourAnalyse(const std::string& chemin, int cible, std::string* erreur) {
    std::string octets, raison;
    if (engine::lireFichierRegulier(chemin, std::size_t(kMaxOctetsImageLue), octets, nullptr, &raison) !=
        engine::LectureFichier::ok) {
        echec(erreur, raison + " : " + chemin);
        return {};
    }
    return jpegPourAnalyseMemoire(reinterpret_cast<const uint8_t*>(octets.data()), octets.size(), cible, erreur);
}

}  // namespace vantorel::tri
