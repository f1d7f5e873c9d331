// PNG structure check and the decoders of the two PNG resource kinds: Hald
// colour tables and grey depth maps.

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "catalog/resources/resource_files.h"

namespace vantorel::resources {

namespace {

constexpr const char* kPngStructure = "Structure ou CRC PNG invalide";

// PNG integers are big-endian. Each byte is widened before its shift, because unsigned char would
// promote to signed int and a top byte of 0x80 or more would not fit there. Bytes 00 00 01 00 give
// 256. The caller must have four readable bytes at p.
uint32_t pngBe32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Returns false so that a check can refuse in one statement. A null error drops the message: both
// decoders call inspectPng that way and then set their own.
bool pngFail(std::string* error, const char* message) {
    if (error) *error = diagnostic(message);
    return false;
}

struct HaldPngSource {
    const unsigned char* data;
    std::size_t size;
    std::size_t at;
};

// Feeds libpng from memory. at never exceeds size, so the subtraction cannot wrap. png_error does
// not return: it jumps to the setjmp point of the step in progress, so the copy runs only when
// enough bytes remain.
void haldPngRead(png_structp png, png_bytep out, png_size_t length) {
    auto* src = static_cast<HaldPngSource*>(png_get_io_ptr(png));
    if (length > src->size - src->at) png_error(png, "fin de données");
    std::memcpy(out, src->data + src->at, length);
    src->at += length;
}

// An empty handler takes the place of libpng's default one, which prints warnings to stderr.
void haldPngWarning(png_structp, png_const_charp) {}

// The two steps of a Hald read that libpng may leave by longjmp. Each sets
// its own jump point and holds nothing with a destructor: a jump would skip
// it. The caller owns every buffer.
bool haldPngEntete(png_structp png, png_infop info, HaldPngSource* src, png_uint_32* width, png_uint_32* height) {
    if (setjmp(png_jmpbuf(png))) return false;
    // Source and limits must be set before png_read_info, which already pulls bytes through
    // haldPngRead and checks the header's sides against the limits.
    png_set_read_fn(png, src, haldPngRead);
    png_set_user_limits(png, 4096, 4096);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    png_set_gray_to_rgb(png);
    png_set_strip_alpha(png);
    png_set_strip_16(png);
    png_set_palette_to_rgb(png);
    png_set_interlace_handling(png);
    // Applies the transformations requested above to info, so that the row size read next
    // describes output rows and not stored ones. A 64-pixel row must give 192 bytes; any other
    // figure would not match the buffer laid out by haldPngRgb8.
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != png_size_t(w) * 3) return false;
    *width = w;
    *height = h;
    return true;
}

bool haldPngLignes(png_structp png, png_bytepp rows) {
    // A fresh jump point is needed because the one set by haldPngEntete belongs to a frame that
    // has already returned; jumping there would be undefined behaviour.
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

// An 8-bit grey or RGB PNG as 8-bit RGB rows, samples as stored: no gamma or
// colour conversion, alpha dropped. Libpng rather than Qt's image plug-ins:
// those are QObjects owned by the thread that first loaded them, which breaks
// at exit when that was a short-lived worker thread.
bool haldPngRgb8(const std::string& bytes, int* width, int* height, std::vector<unsigned char>* rgb) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, haldPngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // libpng keeps only a pointer to this source, so it must stay alive in this frame through both
    // steps.
    HaldPngSource src{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0};
    png_uint_32 w = 0;
    png_uint_32 h = 0;
    bool ok = haldPngEntete(png, info, &src, &w, &h);
    std::vector<png_bytep> rows;
    if (ok) {
        rgb->resize(std::size_t(w) * h * 3);
        rows.resize(h);
        // Row pointers are taken after the resize, since a later reallocation would leave them
        // dangling. The offset is computed in size_t.
        for (png_uint_32 y = 0; y < h; ++y) rows[y] = rgb->data() + std::size_t(y) * w * 3;
        ok = haldPngLignes(png, rows.data());
    }
    // Runs before ok is tested, so success and failure both release the libpng structures.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) return false;
    *width = int(w);
    *height = int(h);
    return true;
}

}  // namespace

bool inspectPng(const std::string& bytes, PngInfo* info, std::string* error) {
    static constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    // 33 bytes are the 8-byte signature plus a whole IHDR chunk: length 4, type 4, data 13, CRC 4.
    // The fixed offsets read from the first chunk rely on it.
    if (size < 33 || std::memcmp(data, signature, 8) != 0) return pngFail(error, kPngStructure);

    PngInfo header;
    bool first = true;
    bool sawIdat = false;
    std::size_t at = 8;
    while (at < size) {
        if (size - at < 12) return pngFail(error, kPngStructure);
        const uint32_t length = pngBe32(data + at);
        // The 12 bytes of length, type and CRC are taken off the remainder first, so a length such
        // as 0xFFFFFFFF is compared with what is left and never added to an offset.
        if (length > size - at - 12) return pngFail(error, kPngStructure);
        const unsigned char* type = data + at + 4;
        const unsigned char* body = data + at + 8;
        // CRC over type and data; zlib's crc32 is the PNG chunk CRC.
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), type, 4 + length);
        if (crc != pngBe32(body + length)) return pngFail(error, kPngStructure);

        const bool isIhdr = std::memcmp(type, "IHDR", 4) == 0;
        if (first) {
            if (!isIhdr || length != 13) return pngFail(error, kPngStructure);
            header.width = pngBe32(body);
            header.height = pngBe32(body + 4);
            header.bitDepth = body[8];
            header.colorType = body[9];
            if (header.width < 1 || header.width > 4096 || header.height < 1 || header.height > 4096 ||
                body[10] != 0 || body[11] != 0 || body[12] != 0)
                return pngFail(error, kPngStructure);
            first = false;
        } else if (isIhdr) {
            return pngFail(error, kPngStructure);
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            sawIdat = true;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            // The chunk must end exactly at the end of the input, so bytes after IEND are refused.
            if (!sawIdat || length != 0 || at + 12 != size) return pngFail(error, kPngStructure);
            if (info) *info = header;
            return true;
        }
        // Chunks of other types are stepped over once their CRC has matched. The length check
        // keeps at within size, so input without IEND leaves the loop and fails below.
        at += 12 + std::size_t(length);
    }
    return pngFail(error, kPngStructure);
}

std::shared_ptr<const engine::Clut3D> decodeHald(const std::string& bytes, std::string* error) {
    PngInfo info;
    if (!inspectPng(bytes, &info, nullptr) || info.bitDepth != 8 ||
        (info.colorType != 0 && info.colorType != 2)) {
        pngFail(error, "CLUT Hald PNG invalide");
        return nullptr;
    }
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    if (!haldPngRgb8(bytes, &width, &height, &rgb) || width != height || width > 4096) {
        pngFail(error, "CLUT Hald PNG invalide");
        return nullptr;
    }
    // Rounding absorbs a cube root that lands just beside an integer, and cubing the result back
    // refuses other sides. Width 512 gives level 8; width 500 also rounds to 8, but 512 differs
    // from 500.
    const int level = int(std::lround(std::cbrt(double(width))));
    if (level < 2 || level * level * level != width) {
        pngFail(error, "Niveau Hald PNG invalide");
        return nullptr;
    }

    auto table = std::make_shared<engine::Clut3D>();
    table->size = uint32_t(level) * uint32_t(level);
    // The sample count fits the table without remapping: level 2 means 8 x 8 = 64 pixels, and a
    // table of size 4 has 4 x 4 x 4 = 64 entries of three values.
    table->values.resize(rgb.size());
    constexpr float inv255 = 1.0f / 255.0f;  // the float nearest 1/255
    for (std::size_t i = 0; i < rgb.size(); ++i) table->values[i] = float(rgb[i]) * inv255;
    return table;
}

std::shared_ptr<const engine::ops::CarteFlou> decodeDepth(const std::string& bytes, std::string* error) {
    PngInfo info;
    if (!inspectPng(bytes, &info, nullptr) || info.colorType != 0 ||
        (info.bitDepth != 8 && info.bitDepth != 16)) {
        pngFail(error, "Carte de profondeur PNG invalide");
        return nullptr;
    }
    ai::CarteProfondeur map;
    std::string readerMessage;
    if (!ai::lireCarteProfondeurPngOctets(bytes, &map, &readerMessage)) {
        if (error) *error = diagnostic(readerMessage);
        return nullptr;
    }
    if (map.largeur <= 0 || map.hauteur <= 0 ||
        map.valeurs.size() != std::size_t(map.largeur) * std::size_t(map.hauteur))
        return nullptr;

    auto out = std::make_shared<engine::ops::CarteFlou>();
    out->largeur = map.largeur;
    out->hauteur = map.hauteur;
    // The median must be taken before std::move hands the values on, as map.valeurs can no longer
    // be relied on afterwards.
    out->mediane = ai::medianeProfondeur(map);
    out->empreinte = fnv64(bytes);
    out->profondeurs = std::move(map.valeurs);
    return out;
}

}  // namespace vantorel::resources
