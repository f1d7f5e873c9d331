/*
 * Turns image files or in-memory bytes into an ImageLue: interleaved 8-bit, 16-bit or float
 * samples with size, channel model and colour space. The content's first bytes, not the file name,
 * choose the route: libjpeg, libpng, libtiff, the HEIF reader, or one of Qt's simple built-in
 * formats. The JPEG, PNG and TIFF routes follow one order: check the declared size against the
 * limits and the data present, record the colour space, read the pixels, then shrink. JPEG and
 * TIFF then turn the picture upright themselves, while HEIF and Qt hand it over already turned. A
 * failure gives an empty optional and a French message, and codec state is freed by hand on each
 * exit because C libraries that leave by longjmp run no destructors.
 */
#include "engine/decode/image_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "engine/color/lcms_support.h"
#include "engine/compute/row_cancel.h"
#include "engine/compute/row_pool.h"
#include "engine/decode/heif_image.h"
#include "engine/decode/image_resample.h"

namespace vantorel {

// An image counts as empty unless the one buffer chosen by `bits` holds exactly width x height x
// channels samples; the value of `modele` doubles as the channel count. A 10 x 4 RGB image at 16
// bits needs 120 entries in `mots`. Code that indexes the buffers by size relies on this test.
bool ImageLue::vide() const {
    if (width <= 0 || height <= 0) return true;
    const size_t n = size_t(width) * size_t(height) * size_t(modele);
    if (bits == 8) return octets.size() != n;
    if (bits == 16) return mots.size() != n;
    return bits != 32 || flottants.size() != n;
}

namespace {

// Returns false so that a check can report and fail in one expression; a null `erreur` simply
// drops the message.
bool imageFileFail(std::string* erreur, const std::string& message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

// The size QSize::scaled gives when fitting (w, h) into (bw, bh), aspect
// kept, integer division as Qt does it; never below 1 x 1.
void imageFileAjuster(int w, int h, int bw, int bh, int* nw, int* nh) {
    // Width obtained if the height fills the box. Fitting 4000 x 3000 into 1000 x 1000 gives 1333,
    // which is too wide, so the width becomes 1000 and the height 1000 * 3000 / 4000 = 750. The
    // products are formed in 64 bits, and a very flat picture such as 10000 x 3 into 100 would get
    // height 0 without the final clamp.
    const int64_t rw = int64_t(bh) * w / h;
    if (rw <= bw) {
        *nw = int(rw);
        *nh = bh;
    } else {
        *nw = bw;
        *nh = int(int64_t(bw) * h / w);
    }
    *nw = std::max(1, *nw);
    *nh = std::max(1, *nh);
}

// Shrinks the image in place so that its longer side is `grandCote`. It never enlarges, and zero
// or a negative value means full size. The box is square, so the result is the same size whether
// the picture is turned before or after.
void imageFileReduire(ImageLue& image, int grandCote) {
    if (grandCote <= 0 || std::max(image.width, image.height) <= grandCote) return;
    int nw = 0, nh = 0;
    imageFileAjuster(image.width, image.height, grandCote, grandCote, &nw, &nh);
    const int ch = int(image.modele);
    if (image.bits == 8)
        image.octets = reechantillonnerSurface(image.octets.data(), image.width, image.height, ch, nw, nh);
    else if (image.bits == 16)
        image.mots = reechantillonnerSurface(image.mots.data(), image.width, image.height, ch, nw, nh);
    else
        image.flottants = reechantillonnerSurface(image.flottants.data(), image.width, image.height, ch, nw, nh);
    // The size fields change only after the resampling, which still reads the old ones as the
    // source size.
    image.width = nw;
    image.height = nh;
}

// Sizes a pixel buffer; false when the memory is not there, so that a reader
// holding a codec's state frees it before reporting.
template <typename T>
bool imageFileAllouer(std::vector<T>& v, size_t n) {
    // The exception is caught here and becomes a return value, because callers hold a codec
    // structure that stack unwinding would not release.
    try {
        v.resize(n);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The declared size against the largest picture read; the message names the format.
bool imageFileTailleAdmise(uint64_t w, uint64_t h, const char* format, std::string* message) {
    // Both sides must be non-zero here: imageFileAjuster later divides by them.
    if (w == 0 || h == 0) {
        *message = std::string(format) + " illisible : image vide";
        return false;
    }
    // The sides are tested before the product, so w * h is formed only for sides within
    // kCoteMaxImage and cannot wrap.
    if (w > uint64_t(kCoteMaxImage) || h > uint64_t(kCoteMaxImage) || w * h > uint64_t(kPixelsMaxImage)) {
        *message = std::string(format) + " refusé : " + std::to_string(w) + " x " + std::to_string(h) +
                   " pixels dépasse la taille maximale d'image";
        return false;
    }
    return true;
}

std::string imageFileTronque(const char* format, uint64_t w, uint64_t h) {
    return std::string(format) + " tronqué : données trop courtes pour " + std::to_string(w) + " x " +
           std::to_string(h) + " pixels";
}

// ---- EXIF orientation inside a JPEG APP1 segment ----

int imageFileOrientationExif(const uint8_t* d, size_t n) {
    // 14 bytes are the 6-byte signature plus the 8-byte TIFF header, so the byte-order mark and
    // the directory offset read below are inside the segment. Returns 0 when there is no usable
    // orientation, which callers treat like "upright".
    if (n < 14 || std::memcmp(d, "Exif\0\0", 6) != 0) return 0;
    const uint8_t* t = d + 6;
    const size_t tn = n - 6;
    const bool le = t[0] == 'I' && t[1] == 'I';
    if (!le && !(t[0] == 'M' && t[1] == 'M')) return 0;
    // Both readers follow the byte order announced by "II" or "MM" and do no bounds check: each
    // caller first proves that the bytes are there.
    auto u16 = [&](size_t o) -> unsigned { return le ? t[o] | t[o + 1] << 8 : t[o] << 8 | t[o + 1]; };
    auto u32 = [&](size_t o) -> uint32_t {
        return le ? uint32_t(t[o]) | uint32_t(t[o + 1]) << 8 | uint32_t(t[o + 2]) << 16 | uint32_t(t[o + 3]) << 24
                  : uint32_t(t[o]) << 24 | uint32_t(t[o + 1]) << 16 | uint32_t(t[o + 2]) << 8 | uint32_t(t[o + 3]);
    };
    // Offsets and lengths in 64 bits against the real size: an offset near
    // 2^32 must not wrap past the check.
    const uint64_t ifd = u32(4);
    // Room for the 2-byte entry count must exist before it is read.
    if (ifd + 2 > uint64_t(tn)) return 0;
    const unsigned count = u16(size_t(ifd));
    for (unsigned i = 0; i < count; ++i) {
        // Directory entries are 12 bytes and follow the 2-byte count: with the directory at offset
        // 8, entry 0 starts at 10 and entry 1 at 22. An entry that runs past the segment ends the
        // search, whatever the count claims.
        const uint64_t e = ifd + 2 + uint64_t(i) * 12;
        if (e + 12 > uint64_t(tn)) return 0;
        if (u16(e) == 0x0112) {
            // The value field starts 8 bytes into the entry, after tag, type and count. A 16-bit
            // value sits in the first two bytes of that field in either byte order, so u16 reads
            // it without a shift. Values outside 1 to 8 are treated as absent.
            const int v = int(u16(e + 8));
            return v >= 1 && v <= 8 ? v : 0;
        }
    }
    return 0;
}

// ---- JPEG ----

// Huffman data holds at least one bit per 8 x 8 block of the most finely
// sampled component, whose blocks cover at most 8 x 32 pixels: 2,048 pixels
// per byte, where a flat grey frame with optimised tables takes about 170.
constexpr uint64_t kJpegPixelsParOctet = 2048;
constexpr long kJpegMemoireMax = 1L << 30;

// `pub` must stay the first member: libjpeg only knows a jpeg_error_mgr pointer, and
// imageFileJpegSortie casts it back to the whole structure to reach the jump buffer and the text.
struct ImageFileJpegErreur {
    jpeg_error_mgr pub;
    std::jmp_buf saut;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires error_exit not to return. The text is formatted into the plain array first, so
// it is still there after the jump, then control goes back to the setjmp in imageFileLireJpeg with
// code 1.
void imageFileJpegSortie(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<ImageFileJpegErreur*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    std::longjmp(e->saut, 1);
}

void imageFileJpegSilence(j_common_ptr, int) {}

// The declared size against the largest picture and the data there is; the
// refusal goes into a C buffer: no string may be alive when the reader jumps.
bool imageFileJpegTaille(const jpeg_decompress_struct& cinfo, size_t octets, char* message, size_t n) {
    std::string refus;
    if (!imageFileTailleAdmise(cinfo.image_width, cinfo.image_height, "JPEG", &refus)) {
        std::snprintf(message, n, "%s", refus.c_str());
        return false;
    }
    // Arithmetic coding can go below the bound, and keeps only the memory bound.
    if (!cinfo.arith_code && uint64_t(cinfo.image_width) * cinfo.image_height > uint64_t(octets) * kJpegPixelsParOctet) {
        std::snprintf(message, n, "%s", imageFileTronque("JPEG", cinfo.image_width, cinfo.image_height).c_str());
        return false;
    }
    return true;
}

// Decodes in a single pass over the bytes. Each failure after setjmp, from libjpeg or from a check
// here, ends in the one branch that destroys the decoder. `grandCote` fixes the final longer side;
// `coteJpegMinimal` only permits a cheaper reduced decode that stays at or above that size, and
// counts only when `grandCote` is not positive.
std::optional<ImageLue> imageFileLireJpeg(const std::vector<uint8_t>& donnees, std::string* erreur, int grandCote,
                                          int coteJpegMinimal) {
    jpeg_decompress_struct cinfo;
    ImageFileJpegErreur err;
    // The error manager is installed before jpeg_create_decompress because creating the decoder
    // can already report an error through it.
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = imageFileJpegSortie;
    err.pub.emit_message = imageFileJpegSilence;  // warnings (a corrupt tail) are not fatal
    err.message[0] = '\0';
    // Constructed before setjmp, so a later jump lands where it is still alive and the ordinary
    // return destroys it.
    ImageLue out;
    // Code 1 marks a decoding error, whose text gets the "JPEG illisible" prefix; code 2 marks a
    // message already complete, such as a refused size or a lack of memory.
    if (const int raison = setjmp(err.saut); raison != 0) {
        jpeg_destroy_decompress(&cinfo);
        imageFileFail(erreur, raison == 2 ? std::string(err.message) : std::string("JPEG illisible : ") + err.message);
        return std::nullopt;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, donnees.data(), static_cast<unsigned long>(donnees.size()));
    // Markers are kept only if asked for before jpeg_read_header: APP1 carries EXIF, APP2 the
    // pieces of an ICC profile. 0xFFFF covers the longest possible segment.
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
    // libjpeg's own whole-image buffers (progressive and multi-scan files)
    // fail cleanly beyond this instead of growing with the declared size.
    cinfo.mem->max_memory_to_use = kJpegMemoireMax;
    jpeg_read_header(&cinfo, TRUE);
    // Refused here, before jpeg_start_decompress and the pixel buffer commit memory to the
    // declared size.
    if (!imageFileJpegTaille(cinfo, donnees.size(), err.message, sizeof err.message)) std::longjmp(err.saut, 2);

    int orientation = 0;
    // APP1 is also used for other data such as XMP, for which the parser returns 0, so the search
    // goes on until one segment gives an orientation.
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m != nullptr; m = m->next)
        if (m->marker == JPEG_APP0 + 1 && orientation == 0) orientation = imageFileOrientationExif(m->data, m->data_length);
    JOCTET* icc = nullptr;
    unsigned int iccTaille = 0;
    // libjpeg joins the APP2 pieces into one malloc'd block that the caller owns. It is copied
    // into `out` and released just below; free also accepts the null left when there is no
    // profile.
    if (jpeg_read_icc_profile(&cinfo, &icc, &iccTaille) && icc != nullptr && iccTaille > 0) {
        out.icc.assign(icc, icc + iccTaille);
        out.espace = ImageLue::Icc;
    }
    std::free(icc);  // allocated once the markers are checked: no error exit follows

    // The output space is chosen among those libjpeg can produce. Grey stays one channel. YCCK is
    // converted to CMYK but no further, since libjpeg has no CMYK to RGB conversion. The rest
    // becomes RGB.
    if (cinfo.jpeg_color_space == JCS_GRAYSCALE) {
        cinfo.out_color_space = JCS_GRAYSCALE;
        out.modele = ImageLue::Gris;
    } else if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        cinfo.out_color_space = JCS_CMYK;
        out.modele = ImageLue::Cmjn;
        // An Adobe marker is taken to mean that the inks are stored inverted; versRvb8 reads this
        // flag.
        out.cmjnInverse = cinfo.saw_Adobe_marker;
    } else {
        cinfo.out_color_space = JCS_RGB;
        out.modele = ImageLue::Rvb;
    }
    if (const int seuil = grandCote > 0 ? grandCote : coteJpegMinimal; seuil > 0) {
        // The largest DCT reduction that stays at or above the asked size.
        const unsigned cote = std::max(cinfo.image_width, cinfo.image_height);
        cinfo.scale_num = 1;
        cinfo.scale_denom = 1;
        // Divisors are tried from the strongest down. For 6000 x 4000 and a threshold of 1600,
        // 6000/8 = 750 and 6000/4 = 1500 are too small and 6000/2 = 3000 fits, so libjpeg delivers
        // 3000 x 2000. With `grandCote` = 1600, imageFileReduire then brings it to 1600 x 1066.
        for (unsigned d : {8u, 4u, 2u})
            if (cote / d >= unsigned(seuil)) {
                cinfo.scale_denom = d;
                break;
            }
    }
    jpeg_start_decompress(&cinfo);
    out.reductionLecture = int(cinfo.scale_denom);
    // The output dimensions are final only after jpeg_start_decompress, which applies the scale.
    out.width = int(cinfo.output_width);
    out.height = int(cinfo.output_height);
    out.bits = 8;
    const size_t pas = size_t(cinfo.output_width) * size_t(cinfo.output_components);
    // The row step comes from libjpeg's component count while the rest of the code counts channels
    // by `modele`. They must agree, or vide() would reject the buffer and rows would be misread.
    if (cinfo.output_components != int(out.modele)) {
        std::snprintf(err.message, sizeof err.message, "%d composantes inattendues", cinfo.output_components);
        std::longjmp(err.saut, 1);
    }
    if (!imageFileAllouer(out.octets, pas * size_t(out.height))) {
        std::snprintf(err.message, sizeof err.message, "mémoire insuffisante pour lire l'image");
        std::longjmp(err.saut, 2);
    }
    // jpeg_read_scanlines advances output_scanline itself, so the loop has no counter of its own.
    while (cinfo.output_scanline < cinfo.output_height) {
        // The thread's row token stops a long decode within a few rows.
        if (cinfo.output_scanline % 32 == 0 && engine::rowCancelRaised()) {
            // The exception does not pass through the setjmp branch, so the decoder has to be
            // destroyed before the throw.
            jpeg_destroy_decompress(&cinfo);
            throw engine::RowsCancelled();
        }
        // Each row is decoded straight into its place in the final buffer, without an intermediate
        // copy.
        JSAMPROW ligne = out.octets.data() + size_t(cinfo.output_scanline) * pas;
        jpeg_read_scanlines(&cinfo, &ligne, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // Shrinking comes before turning so that fewer pixels are moved. EXIF values 0 and 1 need no
    // turn.
    imageFileReduire(out, grandCote);
    if (orientation > 1) {
        orienterImage(out, orientation);
        out.orientationPropre = true;
    }
    return out;
}

// ---- PNG ----

struct ImageFilePngLecture {
    const std::vector<uint8_t>* donnees;
    size_t position;
    std::string message;
};

void imageFilePngLire(png_structp png, png_bytep dest, png_size_t n) {
    auto* l = static_cast<ImageFilePngLecture*>(png_get_io_ptr(png));
    // libpng's read callback has no way to report a short read, so a request beyond the end must
    // be raised as an error; png_error does not return.
    if (l->position + n > l->donnees->size()) png_error(png, "fin de fichier inattendue");
    std::memcpy(dest, l->donnees->data() + l->position, n);
    l->position += n;
}

// Must not return to libpng. The text goes into the reader's own structure, then the jump leads to
// the setjmp in imageFileLirePng.
void imageFilePngErreur(png_structp png, png_const_charp message) {
    auto* l = static_cast<ImageFilePngLecture*>(png_get_error_ptr(png));
    l->message = message != nullptr ? message : "";
    png_longjmp(png, 1);
}

void imageFilePngAvertissement(png_structp, png_const_charp) {}

// Sum of the IDAT chunk lengths, walking the chunks in 64 bits up to the
// first IEND or the end of the bytes.
uint64_t imageFilePngIdat(const std::vector<uint8_t>& d) {
    uint64_t total = 0;
    uint64_t at = 8;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, hence 12 bytes
    // besides the data. After the 8-byte signature, a 13-byte IHDR moves the position from 8 to
    // 33.
    while (at + 12 <= d.size()) {
        const uint8_t* c = d.data() + at;
        const uint64_t longueur = uint64_t(c[0]) << 24 | uint64_t(c[1]) << 16 | uint64_t(c[2]) << 8 | c[3];
        // The length is only a claim and is cut to the bytes left after the chunk's 8-byte header:
        // an IDAT that announces 4,000,000,000 bytes with 500 remaining counts for 500.
        if (std::memcmp(c + 4, "IDAT", 4) == 0) total += std::min<uint64_t>(longueur, d.size() - at - 8);
        if (std::memcmp(c + 4, "IEND", 4) == 0) break;
        at += 12 + longueur;
    }
    return total;
}

// Deflate gives at most 1,032 bytes per compressed byte (258-byte matches in
// two bits); the rest is slack for headers of tiny pictures.
constexpr uint64_t kPngDeflateMax = 1032;
constexpr uint64_t kPngMarge = 65536;

// Reads the header and colour chunks, checks the size, sets the conversions, then lets libpng fill
// the rows. Failures arrive in two ways: libpng errors jump to the setjmp branch, while the checks
// made here free the structures and return directly.
std::optional<ImageLue> imageFileLirePng(const std::vector<uint8_t>& donnees, std::string* erreur, int grandCote) {
    ImageFilePngLecture lecture{&donnees, 0, {}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &lecture, imageFilePngErreur,
                                             imageFilePngAvertissement);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        // Also covers the case where only the second allocation failed; the destroy call accepts
        // an info pointer that is still null.
        png_destroy_read_struct(&png, &info, nullptr);
        imageFileFail(erreur, "PNG illisible : mémoire insuffisante");
        return std::nullopt;
    }
    ImageLue out;
    std::vector<png_bytep> lignes;
    // `out` and `lignes` are declared above this point so that a jump skips no constructor and the
    // return still destroys them.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        imageFileFail(erreur, "PNG illisible : " + lecture.message);
        return std::nullopt;
    }
    png_set_read_fn(png, &lecture, imageFilePngLire);
    // Stops at the first IDAT, so the header and the colour chunks before it are known while no
    // pixel has been decompressed yet.
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int profondeur = 0, type = 0, entrelacement = 0;
    png_get_IHDR(png, info, &w, &h, &profondeur, &type, &entrelacement, nullptr, nullptr);
    // Checked before any pixel buffer: the declared size, then whether the
    // compressed data can hold that many rows at all. A plain return, not
    // png_error: no string may be alive when libpng jumps.
    const uint64_t octetsLigne = (uint64_t(w) * png_get_channels(png, info) * uint64_t(profondeur) + 7) / 8;
    const bool admise = imageFileTailleAdmise(w, h, "PNG", &lecture.message);
    // The added 1 is the filter byte that starts each row. A 4000 x 3000 RGB picture at 8 bits
    // unpacks to 3000 * 12001 = 36,003,000 bytes, so at least 34,824 bytes of IDAT must be
    // present.
    if (!admise || uint64_t(h) * (octetsLigne + 1) > imageFilePngIdat(donnees) * kPngDeflateMax + kPngMarge) {
        png_destroy_read_struct(&png, &info, nullptr);
        imageFileFail(erreur, admise ? imageFileTronque("PNG", w, h) : lecture.message);
        return std::nullopt;
    }

    png_charp nomIcc = nullptr;
    int compression = 0;
    png_bytep icc = nullptr;
    png_uint_32 iccTaille = 0;
    int intention = 0;
    double gammaFichier = 0;
    // First match wins: an embedded profile, then the sRGB chunk, then a bare gamma. With none of
    // them the colour space stays unset.
    if (png_get_iCCP(png, info, &nomIcc, &compression, &icc, &iccTaille) != 0 && icc != nullptr && iccTaille > 0) {
        out.icc.assign(icc, icc + iccTaille);
        out.espace = ImageLue::Icc;
    } else if (png_get_sRGB(png, info, &intention) != 0) {
        out.espace = ImageLue::SrgbNomme;
    } else if (png_get_gAMA(png, info, &gammaFichier) != 0 && gammaFichier > 0) {
        // As Qt reads it: sRGB primaries with the file's pure gamma.
        const double rouge[2] = {0.64, 0.33}, vert[2] = {0.30, 0.60}, bleu[2] = {0.15, 0.06};
        const cmsCIExyY blanc{0.3127, 0.3290, 1.0};
        const cmsCIExyYTRIPLE primaires{{rouge[0], rouge[1], 1.0}, {vert[0], vert[1], 1.0}, {bleu[0], bleu[1], 1.0}};
        // The chunk stores the encoding exponent and the profile needs the decoding one: 0.45455
        // in the file gives a curve of about 2.2.
        cmsToneCurve* courbe = cmsBuildGamma(nullptr, 1.0 / gammaFichier);
        if (courbe != nullptr) {
            cmsToneCurve* courbes[3] = {courbe, courbe, courbe};
            lcms::Profil p(cmsCreateRGBProfile(&blanc, &primaires, courbes));
            // The profile holds its own copies of the curve, so the single curve passed for the
            // three channels is freed once, here.
            cmsFreeToneCurve(courbe);
            if (p) cmsWriteTag(p.get(), cmsSigProfileDescriptionTag, nullptr);  // a colour space without a name
            out.icc = lcms::octets(p.get());
            if (!out.icc.empty()) out.espace = ImageLue::Gamma;
        }
    }

    png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, transparency to alpha
    png_set_strip_alpha(png);
    if (profondeur == 16) png_set_swap(png);  // host order (little-endian)
    // Must be requested before png_read_update_info; png_read_image then runs all the passes of an
    // interlaced file itself.
    png_set_interlace_handling(png);
    // Makes the info structure describe the rows after the conversions above. Channels and depth
    // have to be queried after it: a 4-bit palette file goes from 1 channel of 4 bits to 3
    // channels of 8.
    png_read_update_info(png, info);
    const int canaux = png_get_channels(png, info);
    const int bits = png_get_bit_depth(png, info);
    if ((canaux != 1 && canaux != 3) || (bits != 8 && bits != 16)) png_error(png, "format de pixels inattendu");
    out.width = int(w);
    out.height = int(h);
    out.modele = canaux == 1 ? ImageLue::Gris : ImageLue::Rvb;
    out.bits = bits;
    const size_t pas = size_t(w) * size_t(canaux);
    // The row table is allocated first, and && stops at the first failure, so one test covers both
    // buffers.
    const bool alloue = imageFileAllouer(lignes, h) &&
                        (bits == 8 ? imageFileAllouer(out.octets, pas * h) : imageFileAllouer(out.mots, pas * h));
    if (!alloue) {
        png_destroy_read_struct(&png, &info, nullptr);
        imageFileFail(erreur, "mémoire insuffisante pour lire l'image");
        return std::nullopt;
    }
    if (bits == 8) {
        for (png_uint_32 y = 0; y < h; ++y) lignes[y] = out.octets.data() + y * pas;
    } else {
        // `pas` counts samples, not bytes, so the offset is applied to the 16-bit pointer before
        // the cast.
        for (png_uint_32 y = 0; y < h; ++y) lignes[y] = reinterpret_cast<png_bytep>(out.mots.data() + y * pas);
    }
    png_read_image(png, lignes.data());
    // Reads the chunks after the pixels; an error raised there still jumps and fails the whole
    // read.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    imageFileReduire(out, grandCote);
    return out;
}

// ---- TIFF ----

struct ImageFileTiffMemoire {
    const std::vector<uint8_t>* donnees;
    toff_t position;
};

// Returns fewer bytes than asked near the end, and 0 at or past it; libtiff sees the short count
// and reports the error itself.
tmsize_t imageFileTiffLire(thandle_t h, void* dest, tmsize_t n) {
    auto* m = static_cast<ImageFileTiffMemoire*>(h);
    const toff_t reste = m->position < m->donnees->size() ? m->donnees->size() - m->position : 0;
    const tmsize_t k = tmsize_t(std::min<toff_t>(reste, toff_t(n)));
    if (k > 0) std::memcpy(dest, m->donnees->data() + m->position, size_t(k));
    m->position += toff_t(k);
    return k;
}
tmsize_t imageFileTiffEcrire(thandle_t, void*, tmsize_t) { return 0; }
// toff_t is unsigned, so a backward move arrives as a wrapped value and the addition wraps back to
// the right position. Seeking past the end is accepted, and the next read then returns 0.
toff_t imageFileTiffChercher(thandle_t h, toff_t o, int origine) {
    auto* m = static_cast<ImageFileTiffMemoire*>(h);
    if (origine == SEEK_SET) m->position = o;
    if (origine == SEEK_CUR) m->position += o;
    if (origine == SEEK_END) m->position = m->donnees->size() + o;
    return m->position;
}
int imageFileTiffFermer(thandle_t) { return 0; }
toff_t imageFileTiffTaille(thandle_t h) { return static_cast<ImageFileTiffMemoire*>(h)->donnees->size(); }
// Returning 0 says that mapping is not available, which makes libtiff go through the read and seek
// callbacks.
int imageFileTiffMapper(thandle_t, void**, toff_t*) { return 0; }
void imageFileTiffDemapper(thandle_t, void*, toff_t) {}

// Keeps only the first error, the one nearest the cause; later ones are usually consequences.
// Returning 1 tells libtiff the message is handled, so it does not go on to the global handler,
// which is shared by the whole process.
int imageFileTiffErreur(TIFF*, void* donnees, const char*, const char* format, va_list args) {
    auto* message = static_cast<std::string*>(donnees);
    if (message->empty()) {
        char tampon[512];
        std::vsnprintf(tampon, sizeof tampon, format, args);
        *message = tampon;
    }
    return 1;
}
int imageFileTiffSilence(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Samples of the strips or tiles, contiguous or planar, into an interleaved
// buffer of `canauxUtiles` channels out of `spp` stored ones.
template <typename T>
bool imageFileTiffPixels(TIFF* tif, uint32_t w, uint32_t h, int spp, int canauxUtiles, bool planaire,
                         std::vector<T>& out) {
    out.assign(size_t(w) * h * canauxUtiles, T());
    if (TIFFIsTiled(tif)) {
        uint32_t tw = 0, th = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
        if (tw == 0 || th == 0) return false;
        // TIFFTileSize is in bytes; the added 1 covers a division that leaves a remainder and
        // keeps the buffer from being empty.
        std::vector<T> tuile(size_t(TIFFTileSize(tif)) / sizeof(T) + 1);
        const int plans = planaire ? canauxUtiles : 1;
        for (uint32_t ty = 0; ty < h; ty += th)
            for (uint32_t tx = 0; tx < w; tx += tw)
                for (int p = 0; p < plans; ++p) {
                    if (TIFFReadTile(tif, tuile.data(), tx, ty, 0, uint16_t(p)) < 0) return false;
                    const int parPixel = planaire ? 1 : spp;
                    // Tiles on the right and bottom edges are stored full size with padding. For a
                    // width of 300 and tiles of 128, the third tile starts at 256 and only 44 of
                    // its columns are copied.
                    for (uint32_t y = 0; y < th && ty + y < h; ++y)
                        for (uint32_t x = 0; x < tw && tx + x < w; ++x) {
                            // Rows inside the tile are always `tw` pixels apart, even when the
                            // copy is clipped at the image edge.
                            const T* s = tuile.data() + (size_t(y) * tw + x) * parPixel;
                            T* d = out.data() + (size_t(ty + y) * w + tx + x) * canauxUtiles;
                            if (planaire)
                                d[p] = s[0];
                            else
                                for (int c = 0; c < canauxUtiles; ++c) d[c] = s[c];
                        }
                }
        return true;
    }
    std::vector<T> ligne(size_t(TIFFScanlineSize(tif)) / sizeof(T) + 1);
    const int plans = planaire ? canauxUtiles : 1;
    // One plane at a time, rows in increasing order: that keeps libtiff's scanline reads
    // sequential, which compressed strips need to avoid being decoded again from their start.
    for (int p = 0; p < plans; ++p)
        for (uint32_t y = 0; y < h; ++y) {
            if (TIFFReadScanline(tif, ligne.data(), y, uint16_t(p)) < 0) return false;
            T* d = out.data() + size_t(y) * w * canauxUtiles;
            if (planaire) {
                for (uint32_t x = 0; x < w; ++x) d[size_t(x) * canauxUtiles + p] = ligne[x];
            } else {
                for (uint32_t x = 0; x < w; ++x)
                    for (int c = 0; c < canauxUtiles; ++c) d[size_t(x) * canauxUtiles + c] = ligne[size_t(x) * spp + c];
            }
        }
    return true;
}

// Whether the strips or tiles stored inside the file can hold the declared
// samples: uncompressed data byte for byte, PackBits at most 64 to 1, other
// codecs at most 8,192 to 1 (deflate stops at 1,032, LZW near 3,640); CCITT
// bilevel codes are left to the size bound alone.
bool imageFileTiffDonneesSuffisantes(TIFF* tif, uint32_t w, uint32_t h, uint16_t spp, uint16_t bps,
                                     uint16_t compression, uint64_t tailleFichier) {
    if (compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTFAX3 ||
        compression == COMPRESSION_CCITTFAX4 || compression == COMPRESSION_CCITTRLEW)
        return true;
    const uint64_t rapport = compression == COMPRESSION_NONE       ? 1
                             : compression == COMPRESSION_PACKBITS ? 64
                                                                   : 8192;
    // Example: 1000 x 1000 RGB at 8 bits needs 3,000,000 bytes. The strips must then total
    // 3,000,000 bytes uncompressed, 46,875 for PackBits, or 367 for the other codecs.
    const uint64_t besoin = (uint64_t(w) * h * spp * bps + 7) / 8;
    const uint32_t n = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    uint64_t stocke = 0;
    // Stops as soon as enough data is found, so a file with a great many strips is not walked to
    // the end for nothing.
    for (uint32_t i = 0; i < n && stocke * rapport < besoin; ++i) {
        const uint64_t debut = TIFFGetStrileOffset(tif, i);
        const uint64_t longueur = TIFFGetStrileByteCount(tif, i);
        // A strip that starts past the end of the file counts for nothing, and one that crosses it
        // counts only up to the end.
        if (debut < tailleFichier) stocke += std::min(longueur, tailleFichier - debut);
    }
    return stocke * rapport >= besoin;
}

// Reads the current directory of an open TIFF and leaves closing it to the caller. Layouts that
// map directly to ImageLue keep their depth; the others go through libtiff's 8-bit RGBA
// conversion. `message` is the string the error handler fills, so it may already hold the cause
// when a read fails.
std::optional<ImageLue> imageFileLireTiff(TIFF* tif, std::string& message, std::string* erreur, int grandCote,
                                          uint64_t tailleFichier) {
    ImageLue out;
    uint32_t w = 0, h = 0;
    uint16_t bps = 8, spp = 1, photo = PHOTOMETRIC_RGB, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG;
    uint16_t orientation = ORIENTATION_TOPLEFT, inks = INKSET_CMYK, compression = COMPRESSION_NONE;
    // A DNG container (a camera RAW that LibRaw did not open): its first
    // picture is at best a preview, never the photo.
    uint8_t* versionDng = nullptr;
    if (TIFFGetField(tif, TIFFTAG_DNGVERSION, &versionDng)) {
        imageFileFail(erreur, "fichier RAW (DNG) non pris en charge : LibRaw ne sait pas le décoder");
        return std::nullopt;
    }
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inks);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    // Without a photometric tag, three or more samples are taken as RGB and fewer as grey with 0
    // as black.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photo)) photo = spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    std::string refus;
    if (!imageFileTailleAdmise(w, h, "TIFF", &refus)) {
        imageFileFail(erreur, refus);
        return std::nullopt;
    }
    if (!imageFileTiffDonneesSuffisantes(tif, w, h, spp, bps, compression, tailleFichier)) {
        imageFileFail(erreur, imageFileTronque("TIFF", w, h));
        return std::nullopt;
    }
    uint32_t iccTaille = 0;
    void* icc = nullptr;
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &iccTaille, &icc) && icc != nullptr && iccTaille > 0) {
        // The profile pointer belongs to libtiff and ends with the TIFF handle, so the bytes are
        // copied.
        out.icc.assign(static_cast<uint8_t*>(icc), static_cast<uint8_t*>(icc) + iccTaille);
        out.espace = ImageLue::Icc;
    }
    if (photo == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG) {
        // Asks the JPEG codec to deliver RGB directly. It has to be set before tile or scanline
        // sizes are queried and before any read, because it changes how the samples are laid out.
        // From here on the data is treated as RGB.
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        photo = PHOTOMETRIC_RGB;
    }
    // Number of leading samples to keep, or 0 when the layout has no direct form and must take the
    // conversion path. An RGB file with alpha has spp = 4 and keeps 3.
    int utiles = 0;
    if ((photo == PHOTOMETRIC_MINISBLACK || photo == PHOTOMETRIC_MINISWHITE) && spp >= 1) utiles = 1;
    if (photo == PHOTOMETRIC_RGB && spp >= 3) utiles = 3;
    if (photo == PHOTOMETRIC_SEPARATED && inks == INKSET_CMYK && spp >= 4) utiles = 4;
    const bool entier = format == SAMPLEFORMAT_UINT && (bps == 8 || bps == 16);
    const bool flottant = format == SAMPLEFORMAT_IEEEFP && bps == 32;
    const bool planaire = planar == PLANARCONFIG_SEPARATE;
    bool lu = false;
    if (utiles != 0 && (entier || flottant)) {
        out.width = int(w);
        out.height = int(h);
        out.modele = ImageLue::Modele(utiles);
        out.bits = flottant ? 32 : bps;
        // A depth of 8 needs no extra test, since this branch accepts only 8 or 16-bit integers
        // and 32-bit floats.
        if (bps == 8) lu = imageFileTiffPixels(tif, w, h, spp, utiles, planaire, out.octets);
        if (bps == 16 && entier) lu = imageFileTiffPixels(tif, w, h, spp, utiles, planaire, out.mots);
        if (flottant) lu = imageFileTiffPixels(tif, w, h, spp, utiles, planaire, out.flottants);
        // In this convention 0 is white, so values are inverted to make 0 black: a stored 0
        // becomes 255 at 8 bits. Only one of the three buffers was filled, and the loops over the
        // others do nothing. Floats are mirrored around the 0 to 1 range.
        if (lu && photo == PHOTOMETRIC_MINISWHITE) {
            for (auto& v : out.octets) v = uint8_t(255 - v);
            for (auto& v : out.mots) v = uint16_t(65535 - v);
            for (auto& v : out.flottants) v = 1.0f - v;
        }
    } else {
        // Palettes, Lab, odd depths: libtiff's own conversion to 8-bit RGB,
        // rows kept in stored order so that the orientation below applies.
        TIFFRGBAImage rgba;
        char texte[1024] = "";
        if (TIFFRGBAImageOK(tif, texte) && TIFFRGBAImageBegin(&rgba, tif, 0, texte)) {
            rgba.req_orientation = rgba.orientation;
            std::vector<uint32_t> raster(size_t(w) * h);
            lu = TIFFRGBAImageGet(&rgba, raster.data(), w, h) != 0;
            TIFFRGBAImageEnd(&rgba);
            if (lu) {
                out.width = int(w);
                out.height = int(h);
                out.modele = ImageLue::Rvb;
                out.bits = 8;
                out.octets.resize(size_t(w) * h * 3);
                for (size_t i = 0; i < raster.size(); ++i) {
                    // The raster packs each pixel into one 32-bit word; the macros pick the
                    // channels out whatever the byte order, and alpha is left behind.
                    out.octets[i * 3] = uint8_t(TIFFGetR(raster[i]));
                    out.octets[i * 3 + 1] = uint8_t(TIFFGetG(raster[i]));
                    out.octets[i * 3 + 2] = uint8_t(TIFFGetB(raster[i]));
                }
                if (out.espace == ImageLue::Icc && photo != PHOTOMETRIC_RGB) {
                    out.icc.clear();  // the profile described other samples than these
                    out.espace = ImageLue::Aucun;
                }
            }
        } else if (message.empty()) {
            // Keeps an earlier message from the error handler when there is one; otherwise the
            // reason given by the RGBA check is used.
            message = texte;
        }
    }
    if (!lu) {
        imageFileFail(erreur, "TIFF illisible : " + (message.empty() ? std::string("format non pris en charge") : message));
        return std::nullopt;
    }
    imageFileReduire(out, grandCote);
    // The orientation tag uses the same 1 to 8 values as EXIF, so orienterImage serves both.
    if (orientation > 1 && orientation <= 8) {
        orienterImage(out, orientation);
        out.orientationPropre = true;
    }
    return out;
}

// A TIFF from the open descriptor `fd` of a regular file of `tailleFichier`
// bytes (libtiff takes the descriptor and closes it), or from `donnees`.
std::optional<ImageLue> imageFileOuvrirTiff(int fd, const std::string* chemin, int64_t tailleFichier,
                                            const std::vector<uint8_t>* donnees, std::string* erreur, int grandCote) {
    // The error handler writes to this string through a raw pointer, so it is declared before the
    // TIFF handle and must outlive it.
    std::string message;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, imageFileTiffErreur, &message);
    TIFFOpenOptionsSetWarningHandlerExtR(options, imageFileTiffSilence, nullptr);
    ImageFileTiffMemoire memoire{donnees, 0};
    TIFF* tif = fd >= 0 ? TIFFFdOpenExt(fd, chemin != nullptr ? chemin->c_str() : "fichier", "rm", options)
                        : TIFFClientOpenExt("memoire", "rm", &memoire, imageFileTiffLire, imageFileTiffEcrire,
                                            imageFileTiffChercher, imageFileTiffFermer, imageFileTiffTaille,
                                            imageFileTiffMapper, imageFileTiffDemapper, options);
    // The open call copies the handlers, so the options can go whether or not it succeeded.
    TIFFOpenOptionsFree(options);
    if (tif == nullptr) {
        // libtiff takes ownership of the descriptor only when the open succeeds; after a failure
        // it is still ours to close.
        if (fd >= 0) ::close(fd);
        imageFileFail(erreur, "TIFF illisible : " + message);
        return std::nullopt;
    }
    const uint64_t taille = donnees != nullptr ? donnees->size() : uint64_t(std::max<int64_t>(tailleFichier, 0));
    auto out = imageFileLireTiff(tif, message, erreur, grandCote, taille);
    TIFFClose(tif);
    return out;
}

// ---- Qt's reader for the simple formats it has built in ----

std::optional<ImageLue> imageFileLireQt(QImageReader& lecteur, std::string* erreur, int grandCote) {
    lecteur.setAutoTransform(true);
    // Taken from the header without decoding the pixels, so an oversized picture is refused before
    // read().
    const QSize taille = lecteur.size();
    std::string refus;
    if (taille.isValid() && !imageFileTailleAdmise(uint64_t(taille.width()), uint64_t(taille.height()),
                                                   lecteur.format().toUpper().constData(), &refus)) {
        imageFileFail(erreur, refus);
        return std::nullopt;
    }
    // Only ever scales down; the reader then delivers the picture already at the reduced size.
    if (grandCote > 0 && taille.isValid() && std::max(taille.width(), taille.height()) > grandCote)
        lecteur.setScaledSize(taille.scaled(grandCote, grandCote, Qt::KeepAspectRatio));
    QImage image = lecteur.read();
    if (image.isNull()) {
        imageFileFail(erreur, lecteur.errorString().toStdString());
        return std::nullopt;
    }
    ImageLue out;
    out.orientationPropre = lecteur.transformation() != QImageIOHandler::TransformationNone;
    const QColorSpace espace = image.colorSpace();
    if (espace.isValid()) {
        const QByteArray icc = espace.iccProfile();
        out.icc.assign(icc.begin(), icc.end());
        out.espace = out.icc.empty() ? ImageLue::Aucun : ImageLue::Icc;
    }
    // Selects the 16-bit path for the 64-bit-per-pixel formats and for 16-bit grey, whose depth of
    // 16 would not show it.
    const bool seize = image.depth() > 32 || image.format() == QImage::Format_Grayscale16;
    const bool gris = image.isGrayscale() && !image.hasAlphaChannel();
    QImage::Format cible = seize ? (gris ? QImage::Format_Grayscale16 : QImage::Format_RGBX64)
                                 : (gris ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    // Removes the colour space from the image, so it must come after the profile has been copied
    // into `out`.
    image.setColorSpace(QColorSpace());
    image = image.convertToFormat(cible);
    out.width = image.width();
    out.height = image.height();
    out.modele = gris ? ImageLue::Gris : ImageLue::Rvb;
    out.bits = seize ? 16 : 8;
    const size_t w = size_t(out.width);
    // Copied row by row because Qt pads scan lines to 4 bytes: 5 pixels of RGB888 take 15 bytes
    // but start 16 apart.
    for (int y = 0; y < out.height; ++y) {
        if (seize) {
            const auto* s = reinterpret_cast<const uint16_t*>(image.constScanLine(y));
            if (gris) {
                out.mots.insert(out.mots.end(), s, s + w);
            } else {
                // RGBX64 has four 16-bit words per pixel; the fourth is filler and is skipped.
                for (size_t x = 0; x < w; ++x) out.mots.insert(out.mots.end(), s + x * 4, s + x * 4 + 3);
            }
        } else {
            const uchar* s = image.constScanLine(y);
            out.octets.insert(out.octets.end(), s, s + w * (gris ? 1 : 3));
        }
    }
    return out;
}

enum class ImageFileFormat { Jpeg, Png, Tiff, Autre };

// Identifies the format from at most the first 8 bytes, so the short head read by lireImageFichier
// is enough. Each size test guards the bytes read after it. In the TIFF signatures, 42 is the
// classic format and 43 is BigTIFF, in either byte order.
ImageFileFormat imageFileFormat(const std::vector<uint8_t>& d) {
    if (d.size() >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return ImageFileFormat::Jpeg;
    if (d.size() >= 8 && std::memcmp(d.data(), "\x89PNG\r\n\x1a\n", 8) == 0) return ImageFileFormat::Png;
    if (d.size() >= 4 && ((d[0] == 'I' && d[1] == 'I' && (d[2] == 42 || d[2] == 43) && d[3] == 0) ||
                          (d[0] == 'M' && d[1] == 'M' && d[2] == 0 && (d[3] == 42 || d[3] == 43))))
        return ImageFileFormat::Tiff;
    return ImageFileFormat::Autre;
}

// Names the formats handed to Qt; an empty result means unsupported. In the "P" family 1 and 4 are
// bitmaps, 2 and 5 grey, 3 and 6 colour, in text and binary form. The whitespace required after
// the digit avoids matching ordinary text that starts with "P1".
QByteArray imageFileFormatQt(const std::vector<uint8_t>& d) {
    if (d.size() >= 2 && d[0] == 'B' && d[1] == 'M') return "bmp";
    if (d.size() >= 3 && d[0] == 'P' && d[1] >= '1' && d[1] <= '6' && std::isspace(d[2])) {
        if (d[1] == '1' || d[1] == '4') return "pbm";
        if (d[1] == '2' || d[1] == '5') return "pgm";
        return "ppm";
    }
    if (d.size() >= 9 && std::memcmp(d.data(), "/* XPM */", 9) == 0) return "xpm";
    if (d.size() >= 7 && std::memcmp(d.data(), "#define", 7) == 0) return "xbm";
    return {};
}

// Common dispatch for bytes held in memory. Running out of memory in any route becomes a message
// here, while other exceptions such as a cancelled decode are not caught.
std::optional<ImageLue> imageFileLire(const std::string* chemin, const std::vector<uint8_t>& donnees,
                                      std::string* erreur, int grandCote, int coteJpegMinimal) {
    try {
        switch (imageFileFormat(donnees)) {
            case ImageFileFormat::Jpeg: return imageFileLireJpeg(donnees, erreur, grandCote, coteJpegMinimal);
            case ImageFileFormat::Png: return imageFileLirePng(donnees, erreur, grandCote);
            // Descriptor -1 selects the in-memory callbacks, and the size is then taken from
            // `donnees`.
            case ImageFileFormat::Tiff: return imageFileOuvrirTiff(-1, chemin, 0, &donnees, erreur, grandCote);
            case ImageFileFormat::Autre: break;
        }
        if (estImageHeif(donnees.data(), donnees.size())) {
            auto image = lireImageHeif(donnees.data(), donnees.size(), erreur);
            // The HEIF picture comes back upright and at full size, so only the reduction is left.
            if (image) imageFileReduire(*image, grandCote);
            return image;
        }
        // The formats built into Qt Gui, named from their content. Qt's
        // plug-in formats stay out: a plug-in is a QObject owned by the
        // thread that first loads it, and a short-lived decoding thread
        // leaves it broken at exit; probing unknown content loads them all.
        const QByteArray format = imageFileFormatQt(donnees);
        if (format.isEmpty()) {
            imageFileFail(erreur, "format d'image non pris en charge");
            return std::nullopt;
        }
        QByteArray octets(reinterpret_cast<const char*>(donnees.data()), qsizetype(donnees.size()));
        // QBuffer refers to `octets` rather than copying it, so the array is declared first and
        // lives until the reader is done.
        QBuffer tampon(&octets);
        tampon.open(QIODevice::ReadOnly);
        QImageReader lecteur(&tampon, format);
        // Holds Qt to the format named above instead of letting it probe others.
        lecteur.setAutoDetectImageFormat(false);
        return imageFileLireQt(lecteur, erreur, grandCote);
    } catch (const std::bad_alloc&) {
        imageFileFail(erreur, "mémoire insuffisante pour lire l'image");
        return std::nullopt;
    }
}

}  // namespace

std::optional<ImageLue> lireImageFichier(const std::string& chemin, std::string* erreur, int grandCote,
                                         int coteJpegMinimal) {
    // Non-blocking, regular files only: a FIFO or a device named like a
    // picture never holds the reader, nor feeds it without end.
    const int fd = chemin.empty() ? -1 : ::open(chemin.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat st {};
    // The check is made on the open descriptor rather than the path, so the file examined is the
    // very one that is read.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        imageFileFail(erreur, "fichier introuvable ou illisible : " + chemin);
        return std::nullopt;
    }
    // Reads until `n` bytes or the end, resuming after signals and short reads, and returns the
    // count obtained. pread leaves the descriptor's own offset alone, so libtiff later receives it
    // still at the start.
    auto lireA = [fd](uint8_t* d, size_t n, off_t position) {
        size_t lus = 0;
        while (lus < n) {
            const ssize_t r = ::pread(fd, d + lus, n - lus, position + off_t(lus));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            lus += size_t(r);
        }
        return lus;
    };
    std::vector<uint8_t> tete(8, 0);
    // Cut to what was really read, so that in a file under 8 bytes the zero padding is not taken
    // for content.
    tete.resize(lireA(tete.data(), tete.size(), 0));
    // TIFF leaves before the kMaxOctetsImageLue test because libtiff reads through the descriptor
    // instead of loading the whole file; its limits are those of imageFileLireTiff. The descriptor
    // is handed over with the call.
    if (imageFileFormat(tete) == ImageFileFormat::Tiff) {
        try {
            // libtiff maps the file through this descriptor.
            return imageFileOuvrirTiff(fd, &chemin, int64_t(st.st_size), nullptr, erreur, grandCote);
        } catch (const std::bad_alloc&) {
            imageFileFail(erreur, "mémoire insuffisante pour lire l'image");
            return std::nullopt;
        }
    }
    if (int64_t(st.st_size) > kMaxOctetsImageLue) {
        ::close(fd);
        imageFileFail(erreur, "image trop volumineuse : " + chemin);
        return std::nullopt;
    }
    std::vector<uint8_t> donnees;
    try {
        donnees.resize(size_t(st.st_size));
    } catch (const std::bad_alloc&) {
        ::close(fd);
        imageFileFail(erreur, "mémoire insuffisante pour lire l'image");
        return std::nullopt;
    }
    const size_t lus = lireA(donnees.data(), donnees.size(), 0);
    ::close(fd);
    // Fewer bytes than fstat announced means a read error or a file that shrank meanwhile; a
    // partial picture is not passed on.
    if (lus != donnees.size()) {
        imageFileFail(erreur, "fichier introuvable ou illisible : " + chemin);
        return std::nullopt;
    }
    return imageFileLire(&chemin, donnees, erreur, grandCote, coteJpegMinimal);
}

// Passes 0 as the JPEG minimum, so only `grandCote` can trigger a reduced decode.
std::optional<ImageLue> lireImageMemoire(const std::vector<uint8_t>& octets, std::string* erreur, int grandCote) {
    return imageFileLire(nullptr, octets, erreur, grandCote, 0);
}

namespace {

// Where output pixel (x, y) of an image turned by EXIF orientation o takes
// its pixel in the source of w x h.
inline void imageFileSource(int o, int w, int h, int x, int y, int* sx, int* sy) {
    *sx = x;
    *sy = y;
    // Works backwards, from output to source, so each output pixel is written exactly once. Values
    // 5 to 8 exchange the axes: x then runs over the source height and y over its width. For value
    // 6 and a 4 x 3 source, the output is 3 x 4 and its pixel (0, 0) comes from (0, 2), the bottom
    // left corner, which is a quarter turn clockwise.
    switch (o) {
        case 2: *sx = w - 1 - x; break;
        case 3: *sx = w - 1 - x; *sy = h - 1 - y; break;
        case 4: *sy = h - 1 - y; break;
        case 5: *sx = y; *sy = x; break;
        case 6: *sx = y; *sy = h - 1 - x; break;
        case 7: *sx = w - 1 - y; *sy = h - 1 - x; break;
        case 8: *sx = w - 1 - y; *sy = x; break;
        default: break;
    }
}

// Pixels of C samples (ch when C is 0) copied as whole values; the turns
// that read the source by columns go by tiles of 64 x 64 so that the lines
// they read stay in cache.
template <typename T, int C>
void imageFileOrienterPixels(const T* v, T* out, int w, int h, int o, int ch) {
    // A channel count known at compile time gives memcpy a constant size, which the compiler can
    // turn into a few moves.
    const size_t n = C > 0 ? size_t(C) : size_t(ch);
    const bool echange = o >= 5;
    const int nw = echange ? h : w;
    const int nh = echange ? w : h;
    constexpr int kTuile = 64;
    // Without an axis exchange the source is read along rows, so one tile spans the full width.
    // The minimum of 1 keeps the loop step from being 0.
    const int tuile = echange ? kTuile : std::max(nw, 1);
    for (int ty = 0; ty < nh; ty += kTuile)
        for (int tx = 0; tx < nw; tx += tuile)
            for (int y = ty; y < std::min(nh, ty + kTuile); ++y)
                for (int x = tx; x < std::min(nw, tx + tuile); ++x) {
                    int sx = 0, sy = 0;
                    imageFileSource(o, w, h, x, y, &sx, &sy);
                    std::memcpy(out + (size_t(y) * size_t(nw) + size_t(x)) * n,
                                v + (size_t(sy) * size_t(w) + size_t(sx)) * n, sizeof(T) * n);
                }
}

template <typename T>
void imageFileOrienter(std::vector<T>& v, int w, int h, int ch, int o) {
    std::vector<T> out(v.size());
    switch (ch) {
        case 1: imageFileOrienterPixels<T, 1>(v.data(), out.data(), w, h, o, ch); break;
        case 3: imageFileOrienterPixels<T, 3>(v.data(), out.data(), w, h, o, ch); break;
        case 4: imageFileOrienterPixels<T, 4>(v.data(), out.data(), w, h, o, ch); break;
        default: imageFileOrienterPixels<T, 0>(v.data(), out.data(), w, h, o, ch); break;
    }
    v.swap(out);
}

}  // namespace

void orienterImage(ImageLue& image, int orientation) {
    // Values 0 and 1 and those out of range leave the image untouched. The vide() test also
    // guarantees that the buffer matches the size, which the unchecked indexing below depends on.
    if (orientation < 2 || orientation > 8 || image.vide()) return;
    const int ch = int(image.modele);
    if (image.bits == 8) imageFileOrienter(image.octets, image.width, image.height, ch, orientation);
    if (image.bits == 16) imageFileOrienter(image.mots, image.width, image.height, ch, orientation);
    if (image.bits == 32) imageFileOrienter(image.flottants, image.width, image.height, ch, orientation);
    // Exchanged last, because the calls above need the source's own width and height.
    if (orientation >= 5) std::swap(image.width, image.height);
}

// Gives packed 8-bit RGB, or an empty vector for other depths and for an empty image, so callers
// must test the result. The colour space is not applied.
std::vector<uint8_t> versRvb8(const ImageLue& image) {
    if (image.bits != 8 || image.vide()) return {};
    const size_t n = size_t(image.width) * size_t(image.height);
    std::vector<uint8_t> out(n * 3);
    const uint8_t* s = image.octets.data();
    for (size_t i = 0; i < n; ++i) {
        uint8_t* d = out.data() + i * 3;
        switch (image.modele) {
            case ImageLue::Gris: d[0] = d[1] = d[2] = s[i]; break;
            case ImageLue::Rvb: std::copy(s + i * 3, s + i * 3 + 3, d); break;
            case ImageLue::Cmjn: {
                // Without colour management, as image readers do it: an
                // inverted (Adobe) file stores 255 - ink.
                const uint8_t* p = s + i * 4;
                // Both `k` and `encre` end up as the light let through, 255 meaning no ink,
                // whichever way the file stores it.
                const int k = image.cmjnInverse ? p[3] : 255 - p[3];
                for (int c = 0; c < 3; ++c) {
                    const int encre = image.cmjnInverse ? p[c] : 255 - p[c];
                    // Scales one by the other, with 127 added to round to nearest. Plain inks 0,
                    // 255, 255, 0 give k = 255 and channels 255, 0, 0, a pure red; two half values
                    // of 128 give (16384 + 127) / 255 = 64.
                    d[c] = uint8_t((encre * k + 127) / 255);
                }
                break;
            }
        }
    }
    return out;
}

}  // namespace vantorel
