/*
 * Recognises HEIF data by its leading bytes and decodes its primary picture into packed RGB
 * samples with a colour space and an orientation flag. Recognition needs no library, while
 * decoding calls libheif through a table of function pointers filled on first use and shared by
 * the whole process. The decode path goes from context to image handle to decoded image, with
 * sizes checked both before and after decoding. Colour and EXIF data are then read from the
 * handle, which has to stay alive until the end. Failures up to the pixel copy return an empty
 * optional with a French message; a missing colour space or orientation does not reject the
 * picture.
 */
#include "engine/decode/heif_image.h"

#include <dlfcn.h>
#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/color/lcms_support.h"

namespace vantorel {

namespace {

// The message is dropped when the caller passed no string. The constant false suits functions
// returning bool; lireImageHeif ignores it and returns nullopt itself.
bool heifFail(std::string* erreur, const std::string& message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

// libheif is opened at the first HEIF picture, not linked: the library and
// its codecs (x265, libde265, aom, dav1d) stay out of every process that
// never reads one. The functions used, each resolved by name.
#define ARL_HEIF_FONCTIONS(X)                                                                                       \
    X(heif_init) X(heif_context_alloc) X(heif_context_free) X(heif_context_set_maximum_image_size_limit)         \
    X(heif_context_read_from_memory_without_copy) X(heif_context_get_primary_image_handle)                        \
    X(heif_image_handle_release) X(heif_image_handle_get_width) X(heif_image_handle_get_height)                   \
    X(heif_image_handle_get_luma_bits_per_pixel) X(heif_image_handle_get_ispe_width)                             \
    X(heif_image_handle_get_list_of_metadata_block_IDs) X(heif_image_handle_get_metadata_size)                    \
    X(heif_image_handle_get_metadata) X(heif_image_handle_get_raw_color_profile_size)                             \
    X(heif_image_handle_get_raw_color_profile) X(heif_image_handle_get_nclx_color_profile)                        \
    X(heif_nclx_color_profile_free) X(heif_decoding_options_alloc) X(heif_decoding_options_free)                  \
    X(heif_decode_image) X(heif_image_release) X(heif_image_get_plane_readonly) X(heif_image_get_width)          \
    X(heif_image_get_height) X(heif_image_get_bits_per_pixel_range)

// Table of libheif entry points. The pointers may be called only when pret is true, which is set
// after every name has been resolved.
struct Heif {
// decltype takes each pointer's type from the libheif header, so calls are type-checked as usual.
// Its operand is not evaluated, so naming the function here creates no link dependency.
#define ARL_HEIF_POINTEUR(nom) decltype(&::nom) nom = nullptr;
    ARL_HEIF_FONCTIONS(ARL_HEIF_POINTEUR)
#undef ARL_HEIF_POINTEUR
    bool pret = false;
};

// Opened once, never closed; not ready when the library or one of its
// functions is missing.
const Heif& heif() {
    // A local static is initialised once even when several threads arrive together. A failed load
    // is remembered too: later calls get the same table with pret false and do not try again.
    static const Heif h = [] {
        Heif t;
        void* bibliotheque = ::dlopen("libheif.so.1", RTLD_NOW | RTLD_LOCAL);
        if (bibliotheque == nullptr) return t;
        bool toutes = true;
#define ARL_HEIF_RESOUDRE(nom)                                                     \
    t.nom = reinterpret_cast<decltype(&::nom)>(::dlsym(bibliotheque, #nom)); \
    toutes = toutes && t.nom != nullptr;
        ARL_HEIF_FONCTIONS(ARL_HEIF_RESOUDRE)
#undef ARL_HEIF_RESOUDRE
        if (!toutes) return Heif();
        // heif_init can run only through the table, so it comes after the check that every name
        // was found, and before pret lets other code in.
        t.heif_init(nullptr);
        t.pret = true;
        return t;
    }();
    return h;
}

// This deleter and the four below also go through the table. They run only for non-null pointers,
// which libheif itself handed out, so the table is ready by then.
struct HeifLibererContexte {
    void operator()(heif_context* c) const { heif().heif_context_free(c); }
};
struct HeifLibererPoignee {
    void operator()(heif_image_handle* h) const { heif().heif_image_handle_release(h); }
};
struct HeifLibererImage {
    void operator()(heif_image* i) const { heif().heif_image_release(i); }
};
struct HeifLibererOptions {
    void operator()(heif_decoding_options* o) const { heif().heif_decoding_options_free(o); }
};
struct HeifLibererNclx {
    void operator()(heif_color_profile_nclx* n) const { heif().heif_nclx_color_profile_free(n); }
};

// Each byte is widened before its shift, since a byte promoted to int and shifted by 24 could
// reach the sign bit. Bytes 00 00 00 18 give 24.
uint32_t heifBe32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The orientation of the EXIF block (1 to 8), 0 when absent or unreadable.
int heifOrientationExif(const heif_image_handle* poignee) {
    heif_item_id ids[4] = {};
    // Up to four identifiers are requested, but only the first Exif block is used.
    const int n = heif().heif_image_handle_get_list_of_metadata_block_IDs(poignee, "Exif", ids, 4);
    if (n <= 0) return 0;
    const size_t taille = heif().heif_image_handle_get_metadata_size(poignee, ids[0]);
    // Twelve bytes are the least that can hold the 4-byte offset and the 8-byte TIFF header. The
    // upper bound of 16 MiB limits the allocation below.
    if (taille < 12 || taille > (size_t(1) << 24)) return 0;
    std::vector<uint8_t> bloc(taille);
    if (heif().heif_image_handle_get_metadata(poignee, ids[0], bloc.data()).code != heif_error_Ok) return 0;
    // A 32-bit offset to the TIFF header, then the EXIF data.
    const uint64_t debut = 4 + uint64_t(heifBe32(bloc.data()));
    // The sum is held in 64 bits, so an offset near 4 GiB cannot wrap round and pass this test.
    // With an offset of 6, debut is 10 and the block needs at least 18 bytes.
    if (debut + 8 > taille) return 0;
    const uint8_t* t = bloc.data() + debut;
    const size_t tn = taille - size_t(debut);
    const bool le = t[0] == 'I' && t[1] == 'I';
    if (!le && !(t[0] == 'M' && t[1] == 'M')) return 0;
    // Both readers follow the byte order found above and take offsets from the TIFF header, not
    // from the block. They check no bounds, so callers test against tn first.
    auto u16 = [&](size_t o) -> unsigned { return le ? t[o] | t[o + 1] << 8 : t[o] << 8 | t[o + 1]; };
    auto u32 = [&](size_t o) -> uint64_t {
        return le ? uint64_t(t[o]) | uint64_t(t[o + 1]) << 8 | uint64_t(t[o + 2]) << 16 | uint64_t(t[o + 3]) << 24
                  : uint64_t(heifBe32(t + o));
    };
    const uint64_t ifd = u32(4);
    if (ifd + 2 > tn) return 0;
    const unsigned count = u16(size_t(ifd));
    for (unsigned i = 0; i < count; ++i) {
        // Entries take 12 bytes each after the 2-byte count: with the directory at 8, entry 0
        // starts at 10 and entry 1 at 22. A truncated directory ends the search with 0.
        const uint64_t e = ifd + 2 + uint64_t(i) * 12;
        if (e + 12 > tn) return 0;
        if (u16(size_t(e)) == 0x0112) {
            // The value sits in the entry itself, 8 bytes in. A 16-bit value fills the first two
            // bytes of that field in either byte order, so one read serves both.
            const int v = int(u16(size_t(e + 8)));
            return v >= 1 && v <= 8 ? v : 0;
        }
    }
    return 0;
}

// The tone curve of an nclx transfer characteristic; null for the ones a
// matrix-shaper profile cannot carry (PQ, HLG and the rarer ones).
cmsToneCurve* heifCourbe(heif_transfer_characteristics tc) {
    // The caller owns the returned curve and must free it. Each curve maps encoded values to
    // linear light.
    switch (tc) {
        case heif_transfer_characteristic_unspecified:
        case heif_transfer_characteristic_IEC_61966_2_1: {
            // Parameters are the exponent, slope and offset of the power part, the slope of the
            // linear part, and the encoded value where they meet. An input of 0.04045 gives about
            // 0.00313 from either part.
            const double p[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
            return cmsBuildParametricToneCurve(nullptr, 4, p);
        }
        case heif_transfer_characteristic_ITU_R_BT_709_5:
        case heif_transfer_characteristic_ITU_R_BT_601_6:
        case heif_transfer_characteristic_ITU_R_BT_2020_2_10bit:
        case heif_transfer_characteristic_ITU_R_BT_2020_2_12bit: {
            // Same layout as above: the parts meet at 0.081, where the linear one gives 0.081 /
            // 4.5 = 0.018.
            const double p[5] = {1.0 / 0.45, 1.0 / 1.099, 0.099 / 1.099, 1.0 / 4.5, 0.081};
            return cmsBuildParametricToneCurve(nullptr, 4, p);
        }
        case heif_transfer_characteristic_ITU_R_BT_470_6_System_M: return cmsBuildGamma(nullptr, 2.2);
        case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G: return cmsBuildGamma(nullptr, 2.8);
        case heif_transfer_characteristic_linear: return cmsBuildGamma(nullptr, 1.0);
        default: return nullptr;
    }
}

// The colour space of an nclx box into `out`; nothing set for a transfer
// curve no matrix-shaper profile can carry.
void heifEspaceNclx(const heif_color_profile_nclx& nclx, ImageLue& out) {
    const bool primaires709 = nclx.color_primaries == heif_color_primaries_ITU_R_BT_709_5 ||
                              nclx.color_primaries == heif_color_primaries_unspecified;
    const bool courbeSrgb = nclx.transfer_characteristics == heif_transfer_characteristic_IEC_61966_2_1 ||
                            nclx.transfer_characteristics == heif_transfer_characteristic_unspecified;
    // The common case is recorded by name and needs no ICC profile. Unspecified values count as
    // sRGB for both the primaries and the curve.
    if (primaires709 && courbeSrgb) {
        out.espace = ImageLue::SrgbNomme;
        return;
    }
    cmsToneCurve* courbe = heifCourbe(nclx.transfer_characteristics);
    if (courbe == nullptr) return;
    double rouge[2] = {nclx.color_primary_red_x, nclx.color_primary_red_y};
    double vert[2] = {nclx.color_primary_green_x, nclx.color_primary_green_y};
    double bleu[2] = {nclx.color_primary_blue_x, nclx.color_primary_blue_y};
    double blanc[2] = {nclx.color_primary_white_x, nclx.color_primary_white_y};
    // Reached with these primaries only when the curve is not the sRGB one, for example BT.709
    // primaries with a linear curve.
    if (primaires709) {  // unspecified primaries: those of sRGB
        rouge[0] = 0.64, rouge[1] = 0.33, vert[0] = 0.30, vert[1] = 0.60, bleu[0] = 0.15, bleu[1] = 0.06;
        blanc[0] = 0.3127, blanc[1] = 0.3290;
    }
    const cmsCIExyY blancXyY{blanc[0], blanc[1], 1.0};
    const cmsCIExyYTRIPLE prim{{rouge[0], rouge[1], 1.0}, {vert[0], vert[1], 1.0}, {bleu[0], bleu[1], 1.0}};
    // The three channels share one curve. The profile keeps its own copies, so the curve is freed
    // once, straight after the profile is built.
    cmsToneCurve* courbes[3] = {courbe, courbe, courbe};
    const lcms::Profil profil(cmsCreateRGBProfile(&blancXyY, &prim, courbes));
    cmsFreeToneCurve(courbe);
    std::vector<uint8_t> icc = lcms::octets(profil.get());
    // Without profile bytes, out keeps the colour space it came with.
    if (icc.empty()) return;
    out.icc = std::move(icc);
    out.espace = ImageLue::Icc;
}

}  // namespace

// Looks only at the leading ftyp box, so a true result does not promise that the picture decodes.
// The 16-byte minimum covers the box size, its type, the major brand and the 4 bytes before the
// compatible brands.
bool estImageHeif(const uint8_t* d, size_t n) {
    if (d == nullptr || n < 16 || std::memcmp(d + 4, "ftyp", 4) != 0) return false;
    const uint64_t boite = heifBe32(d);
    if (boite < 16) return false;
    // The scan stops at the end of the box or of the data, whichever comes first, so a box size
    // larger than the buffer causes no read past it.
    const size_t fin = size_t(std::min<uint64_t>(boite, n));
    auto marque = [&](size_t o, const char* m) { return std::memcmp(d + o, m, 4) == 0; };
    // Tested before the other brands, because an AVIF file may also list mif1 among its compatible
    // brands and would otherwise be accepted.
    if (marque(8, "avif") || marque(8, "avis")) return false;
    static const char* const kMarques[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"};
    // Inside this function the name hides the heif() table accessor.
    auto heif = [&](size_t o) {
        for (const char* m : kMarques)
            if (marque(o, m)) return true;
        return false;
    };
    if (heif(8)) return true;
    // Compatible brands start at 16, past the 4 bytes that follow the major brand. A 24-byte box
    // holds two, at 16 and 20.
    for (size_t o = 16; o + 4 <= fin; o += 4)
        if (heif(o)) return true;
    return false;
}

std::optional<ImageLue> lireImageHeif(const uint8_t* donnees, size_t taille, std::string* erreur) {
    if (!heif().pret) {
        heifFail(erreur, "libheif introuvable ou incomplète : les images HEIF ne peuvent pas être lues ici");
        return std::nullopt;
    }
    std::unique_ptr<heif_context, HeifLibererContexte> contexte(heif().heif_context_alloc());
    if (!contexte) {
        heifFail(erreur, "mémoire insuffisante pour lire l'image");
        return std::nullopt;
    }
    heif().heif_context_set_maximum_image_size_limit(contexte.get(), int(kCoteMaxImage));
    // libheif keeps reading from donnees instead of a copy, so the caller's buffer must stay valid
    // and unchanged until this function returns. The context does not outlive it.
    heif_error e = heif().heif_context_read_from_memory_without_copy(contexte.get(), donnees, taille, nullptr);
    if (e.code != heif_error_Ok) {
        heifFail(erreur, std::string("HEIF illisible : ") + e.message);
        return std::nullopt;
    }
    heif_image_handle* brute = nullptr;
    e = heif().heif_context_get_primary_image_handle(contexte.get(), &brute);
    // Ownership is taken before the error test, so every return below releases the handle. Locals
    // are destroyed in reverse order: image, options, handle, then context.
    std::unique_ptr<heif_image_handle, HeifLibererPoignee> poignee(brute);
    if (e.code != heif_error_Ok || !poignee) {
        heifFail(erreur, std::string("HEIF illisible : ") + e.message);
        return std::nullopt;
    }
    const int64_t w = heif().heif_image_handle_get_width(poignee.get());
    const int64_t h = heif().heif_image_handle_get_height(poignee.get());
    if (w <= 0 || h <= 0) {
        heifFail(erreur, "HEIF illisible : image vide");
        return std::nullopt;
    }
    // Refused before decoding, so an oversized picture never costs its pixel memory. The sides are
    // 64-bit, which keeps the product from overflowing.
    if (w > kCoteMaxImage || h > kCoteMaxImage || w * h > kPixelsMaxImage) {
        heifFail(erreur, "HEIF refusé : " + std::to_string(w) + " x " + std::to_string(h) +
                             " pixels dépasse la taille maximale d'image");
        return std::nullopt;
    }
    const int bitsSource = heif().heif_image_handle_get_luma_bits_per_pixel(poignee.get());
    // Sources deeper than 8 bits are kept in 16-bit words; the rest go to bytes.
    const bool seize = bitsSource > 8;
    std::unique_ptr<heif_decoding_options, HeifLibererOptions> options(heif().heif_decoding_options_alloc());
    if (!options) {
        heifFail(erreur, "mémoire insuffisante pour lire l'image");
        return std::nullopt;
    }
    options->ignore_transformations = 0;  // rotation, mirror and crop boxes applied by libheif
    heif_image* decodee = nullptr;
    e = heif().heif_decode_image(poignee.get(), &decodee, heif_colorspace_RGB,
                          seize ? heif_chroma_interleaved_RRGGBB_LE : heif_chroma_interleaved_RGB, options.get());
    std::unique_ptr<heif_image, HeifLibererImage> image(decodee);
    if (e.code != heif_error_Ok || !image) {
        heifFail(erreur, std::string("HEIF illisible : ") + e.message);
        return std::nullopt;
    }
    int pas = 0;
    const uint8_t* plan = heif().heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &pas);
    const int largeur = heif().heif_image_get_width(image.get(), heif_channel_interleaved);
    const int hauteur = heif().heif_image_get_height(image.get(), heif_channel_interleaved);
    // Bytes of real samples in a row. The stride pas may be larger because of padding, but a
    // smaller one is refused below, since the copies would then read beyond the row.
    const size_t octetsLigne = size_t(largeur) * 3 * (seize ? 2 : 1);
    if (plan == nullptr || largeur <= 0 || hauteur <= 0 || int64_t(largeur) > kCoteMaxImage ||
        int64_t(hauteur) > kCoteMaxImage || int64_t(largeur) * hauteur > kPixelsMaxImage || pas < 0 ||
        size_t(pas) < octetsLigne) {
        heifFail(erreur, "HEIF illisible : image décodée inexploitable");
        return std::nullopt;
    }
    // The size comes from the decoded image, not from the handle, because the plane being copied
    // has those dimensions.
    ImageLue out;
    out.width = largeur;
    out.height = hauteur;
    out.modele = ImageLue::Rvb;
    const size_t n = size_t(largeur) * size_t(hauteur) * 3;
    try {
        if (seize) {
            out.bits = 16;
            out.mots.resize(n);
            const int bits = heif().heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved);
            // Largest sample value at the decoded depth: 1023 for 10 bits. A depth outside 1 to 15
            // is treated as full 16-bit range.
            const uint32_t maxi = bits > 0 && bits < 16 ? (1u << bits) - 1 : 65535u;
            for (int y = 0; y < hauteur; ++y) {
                const uint8_t* s = plan + size_t(y) * size_t(pas);
                uint16_t* d = out.mots.data() + size_t(y) * size_t(largeur) * 3;
                for (size_t i = 0; i < size_t(largeur) * 3; ++i) {
                    // The two bytes are joined low byte first, as the requested layout stores
                    // them. Clamping to maxi keeps the scaled result within 16 bits.
                    const uint32_t v = std::min<uint32_t>(uint32_t(s[2 * i]) | uint32_t(s[2 * i + 1]) << 8, maxi);
                    // Stretches 0..maxi to 0..65535, rounding to nearest. For 10 bits, 1023
                    // becomes 65535 and 512 becomes 32800. At maxi 65535 the largest sum is
                    // 4294868992, which still fits in 32 bits.
                    d[i] = uint16_t((v * 65535u + maxi / 2) / maxi);
                }
            }
        } else {
            out.bits = 8;
            out.octets.resize(n);
            for (int y = 0; y < hauteur; ++y)
                std::memcpy(out.octets.data() + size_t(y) * octetsLigne, plan + size_t(y) * size_t(pas), octetsLigne);
        }
    } catch (const std::bad_alloc&) {
        heifFail(erreur, "mémoire insuffisante pour lire l'image");
        return std::nullopt;
    }
    // The colour space: the ICC profile first, else the nclx box.
    const size_t tailleIcc = heif().heif_image_handle_get_raw_color_profile_size(poignee.get());
    // A profile of 64 MiB or more is passed over, as is one that cannot be read; both cases fall
    // through to the nclx box.
    if (tailleIcc > 0 && tailleIcc < (size_t(1) << 26)) {
        std::vector<uint8_t> icc(tailleIcc);
        if (heif().heif_image_handle_get_raw_color_profile(poignee.get(), icc.data()).code == heif_error_Ok) {
            out.icc = std::move(icc);
            out.espace = ImageLue::Icc;
        }
    }
    // If neither source gives a usable space, the picture is still returned with espace at Aucun.
    if (out.espace == ImageLue::Aucun) {
        heif_color_profile_nclx* nclxBrut = nullptr;
        if (heif().heif_image_handle_get_nclx_color_profile(poignee.get(), &nclxBrut).code == heif_error_Ok &&
            nclxBrut != nullptr) {
            std::unique_ptr<heif_color_profile_nclx, HeifLibererNclx> nclx(nclxBrut);
            heifEspaceNclx(*nclx, out);
        }
    }
    const int orientationExif = heifOrientationExif(poignee.get());
    // Set when EXIF asks for a turn or mirror (2 to 8), or when the width after libheif's
    // transformations differs from the stored one. A 4000 x 3000 picture turned by 90 degrees
    // reports 3000 against 4000. The EXIF value itself is not applied to the pixels here.
    out.orientationPropre = (orientationExif >= 2 && orientationExif <= 8) ||
                            heif().heif_image_handle_get_ispe_width(poignee.get()) != w;
    return out;
}

}  // namespace vantorel
