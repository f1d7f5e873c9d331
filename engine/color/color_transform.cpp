/*
 * Reads and vets ICC profiles, and converts images between colour spaces with lcms2. A profile
 * accepted by lireProfilSortie or lireProfilEpreuve comes back as bytes, and the conversion and
 * gamut functions take profiles in that form and open them anew on each call. Image conversions
 * build one transform, then run it over bands of rows on several threads; that sharing requires
 * the transform to be created without lcms's one-pixel cache. Failures come back as an empty
 * result or false, with a French message where the function has an `erreur` parameter.
 */
#include "engine/color/color_transform.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/color/lcms_support.h"
#include "engine/compute/row_pool.h"
#include "engine/model/file_access.h"

namespace vantorel {

namespace {

// Returns false for callers that want it; those returning an image or an optional ignore the
// value. A null `erreur` is accepted.
bool colorTransformFail(std::string* erreur, const std::string& message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

// Replaces the first occurrence only, and returns the text unchanged when the marker is absent.
std::string colorTransformRemplacer(std::string texte, const std::string& marque, const std::string& valeur) {
    const size_t i = texte.find(marque);
    if (i != std::string::npos) texte.replace(i, marque.size(), valeur);
    return texte;
}

void colorTransformIntention(ColorTransform::IntentionRendu intention, cmsUInt32Number* intent,
                             cmsUInt32Number* flags) {
    *flags = cmsFLAGS_NOCACHE;
    // Black point compensation is requested for RelativeCompensee alone; an intention other than
    // the two named here gives plain relative colorimetric.
    if (intention == ColorTransform::Perceptuelle) {
        *intent = INTENT_PERCEPTUAL;
    } else {
        *intent = INTENT_RELATIVE_COLORIMETRIC;
        if (intention == ColorTransform::RelativeCompensee) *flags |= cmsFLAGS_BLACKPOINTCOMPENSATION;
    }
}

// Rows of samplesPerRow samples: up to eight participants of at least
// 32,768 samples each.
engine::ParallelOptions colorTransformOptions(int64_t samplesPerRow) {
    // A row 4,000 pixels wide has 12,000 samples, so a participant needs at least three rows and
    // small images use fewer threads.
    return {.maxThreads = 8, .minWorkPerThread = 32768, .workPerRow = samplesPerRow};
}

// Selects the accepted colour spaces and the wording of the messages: Sortie takes RGB only,
// Epreuve also takes CMYK and grey.
enum class ColorTransformUsage { Sortie, Epreuve };

// The largest ICC profile file read (display and printer profiles are a few
// megabytes at most).
constexpr std::size_t kColorTransformProfilMax = std::size_t(64) << 20;

// The checks run from cheap to costly: path, bounded read, size, opening, device class, colour
// space, then two trial transforms. Each one relies on those before it, and the first to fail sets
// the message and ends the call, so a returned profile has passed them all.
std::optional<ColorTransform::ProfilIcc> colorTransformLireProfil(const std::string& chemin, std::string* erreur,
                                                                  ColorTransformUsage usage) {
    const bool sortie = usage == ColorTransformUsage::Sortie;
    if (chemin.empty()) {
        colorTransformFail(erreur, "Aucun fichier de profil ICC n'a été choisi.");
        return std::nullopt;
    }
    // Messages show the file name without its folder.
    const std::string nom = std::filesystem::path(chemin).filename().string();
    auto message = [&](const std::string& modele, const std::string& detail = {}) {
        return colorTransformRemplacer(colorTransformRemplacer(modele, "%1", nom), "%2", detail);
    };
    // A regular file within the bound only: a FIFO or a device is refused at once.
    std::string lus;
    switch (engine::lireFichierRegulier(chemin, kColorTransformProfilMax, lus)) {
    case engine::LectureFichier::ok: break;
    case engine::LectureFichier::tropGrand:
        colorTransformFail(erreur, message("Le profil %1 dépasse 64 Mo, il n'est pas lu."));
        return std::nullopt;
    case engine::LectureFichier::illisible:
        colorTransformFail(erreur, message("Le profil %1 est introuvable ou illisible."));
        return std::nullopt;
    }
    const std::vector<uint8_t> octets(lus.begin(), lus.end());
    // An ICC profile starts with its own size as a big-endian 32-bit number: bytes 00 00 0C 48
    // announce 3,144. With fewer than four bytes there is nothing to decode, and the size check
    // below refuses the file anyway.
    const uint64_t annonce = octets.size() >= 4 ? (uint64_t(octets[0]) << 24 | uint64_t(octets[1]) << 16 |
                                                   uint64_t(octets[2]) << 8 | uint64_t(octets[3]))
                                                : 0;
    // 132 bytes are the 128-byte header plus the 4-byte tag count, the least a profile can hold. A
    // file shorter than announced is truncated; extra bytes after the announced size are
    // tolerated.
    if (octets.size() < 132 || octets.size() < annonce) {
        colorTransformFail(erreur, message(sortie ? "Le profil %1 est tronqué ou corrompu, il ne peut pas servir à l'export."
                                                  : "Le profil %1 est tronqué ou corrompu, il ne peut pas servir à l'épreuvage."));
        return std::nullopt;
    }
    // Opened from the bytes just read: the file is not read twice, and its
    // name plays no part.
    lcms::Profil profil = lcms::ouvrir(octets);
    if (!profil) {
        colorTransformFail(erreur, message("%1 n'est pas un profil ICC valide (fichier corrompu ou d'un autre type)."));
        return std::nullopt;
    }
    const cmsProfileClassSignature classe = cmsGetDeviceClass(profil.get());
    // The switch below only finds a word for the message: whatever the class, a profile that
    // enters this block is refused.
    if (classe != cmsSigDisplayClass && classe != cmsSigOutputClass) {
        std::string genre = "d'un type inconnu";
        switch (classe) {
            case cmsSigAbstractClass: genre = "abstrait"; break;
            case cmsSigLinkClass: genre = "de liaison"; break;
            case cmsSigNamedColorClass: genre = "de couleurs nommées"; break;
            case cmsSigInputClass: genre = "d'entrée"; break;
            case cmsSigColorSpaceClass: genre = "d'espace colorimétrique"; break;
            default: break;
        }
        colorTransformFail(erreur, message(sortie ? "%1 est un profil %2. Seul un profil d'écran ou de sortie peut servir à l'export."
                                                  : "%1 est un profil %2. Seul un profil d'écran ou de sortie peut servir à l'épreuvage.",
                                           genre));
        return std::nullopt;
    }
    const cmsColorSpaceSignature espace = cmsGetColorSpace(profil.get());
    // The export converts to three RGB samples per pixel, so a profile of another space could not
    // receive them.
    if (sortie && espace != cmsSigRgbData) {
        std::string nomEspace = "autre que RGB";
        if (espace == cmsSigCmykData) nomEspace = "CMJN";
        if (espace == cmsSigLabData) nomEspace = "Lab";
        if (espace == cmsSigGrayData) nomEspace = "en niveaux de gris";
        colorTransformFail(erreur, message("%1 décrit un espace %2. L'export écrit des fichiers RGB, ce profil est refusé.",
                                           nomEspace));
        return std::nullopt;
    }
    // Proofing accepts the three device spaces a printer or screen profile may describe; Lab and
    // the rest are refused.
    if (!sortie && espace != cmsSigRgbData && espace != cmsSigCmykData && espace != cmsSigGrayData) {
        colorTransformFail(erreur, message("%1 décrit un espace %2. L'épreuvage accepte les profils RGB, CMJN ou en niveaux de gris.",
                                           espace == cmsSigLabData ? "Lab" : "autre que RGB"));
        return std::nullopt;
    }
    lcms::Profil srgb(cmsCreate_sRGBProfile());
    // Picks a 32-bit float layout with the channel count of the profile's own space, so that the
    // same trials work for RGB, CMYK and grey.
    const cmsUInt32Number formatCible = cmsFormatterForColorspaceOfProfile(profil.get(), 4, TRUE);
    // The trials convert no pixels and are dropped on return. They are built because a profile can
    // open with a valid header and still lack the tables a conversion needs; finding out here
    // gives a clear message at the time of choosing, not in the middle of an export. Both
    // rendering intents used by colorTransformIntention are tried, as a profile may support one
    // and not the other.
    const lcms::Transformation essaiPerceptuel(cmsCreateTransform(srgb.get(), TYPE_RGB_FLT, profil.get(), formatCible,
                                                                  INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE));
    const lcms::Transformation essaiRelatif(
        cmsCreateTransform(srgb.get(), TYPE_RGB_FLT, profil.get(), formatCible, INTENT_RELATIVE_COLORIMETRIC,
                           cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE));
    if (!essaiPerceptuel || !essaiRelatif) {
        colorTransformFail(erreur, message("Le profil %1 est incomplet ou corrompu, aucune conversion ne peut en être tirée."));
        return std::nullopt;
    }
    ColorTransform::ProfilIcc out;
    out.description = lcms::description(profil.get());
    out.octets = std::move(octets);
    return out;
}

}  // namespace

// Converts 16-bit linear sRGB samples to 8-bit sRGB. The image is refused unless it has three
// channels, exactly width × height × 3 samples and the LinearSRGB state; the sample count matters
// most, because the row offsets below are computed from the dimensions and would otherwise run
// past the buffer.
std::vector<uint8_t> ColorTransform::linearToDisplaySRGB(const ImageBuffer& image) {
    if (image.width < 1 || image.height < 1 || image.channels != 3 ||
        image.pixels.size() != size_t(image.width) * size_t(image.height) * 3 ||
        image.colorState != ImageBuffer::LinearSRGB)
        return {};
    // The sRGB primaries and the D65 white point, the same as in the sRGB destination: the
    // conversion then comes down essentially to the tone curve and the reduction to 8 bits.
    const double rouge[2] = {0.64, 0.33}, vert[2] = {0.30, 0.60}, bleu[2] = {0.15, 0.06};
    const double d65[2] = {0.3127, 0.3290};
    lcms::Profil lineaire = lcms::rgbLineaire(rouge, vert, bleu, d65);
    lcms::Profil srgb(cmsCreate_sRGBProfile());
    if (!lineaire || !srgb) return {};
    // No cache: the rows run on several threads through one transform.
    const lcms::Transformation t(cmsCreateTransform(lineaire.get(), TYPE_RGB_16, srgb.get(), TYPE_RGB_8,
                                                    INTENT_RELATIVE_COLORIMETRIC,
                                                    cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE));
    if (!t) return {};
    std::vector<uint8_t> out(image.pixels.size());
    const size_t largeur = size_t(image.width);
    engine::parallelForRows(image.height, [&](int y0, int y1) {
        // Rows follow each other without padding, so a band goes through in one call: for a width
        // of 100, rows 2 to 4 start at sample 600 and count 300 pixels. Bands write to separate
        // parts of `out`, so no lock is needed.
        cmsDoTransform(t.get(), image.pixels.data() + size_t(y0) * largeur * 3, out.data() + size_t(y0) * largeur * 3,
                       static_cast<cmsUInt32Number>(largeur * size_t(y1 - y0)));
    }, colorTransformOptions(int64_t(largeur) * 3));
    return out;
}

std::optional<ColorTransform::ProfilIcc> ColorTransform::lireProfilSortie(const std::string& chemin,
                                                                          std::string* erreur) {
    return colorTransformLireProfil(chemin, erreur, ColorTransformUsage::Sortie);
}

std::optional<ColorTransform::ProfilIcc> ColorTransform::lireProfilEpreuve(const std::string& chemin,
                                                                           std::string* erreur) {
    return colorTransformLireProfil(chemin, erreur, ColorTransformUsage::Epreuve);
}

// Tells whether the source's gamut fits in the destination's by converting the corners of its RGB
// cube. False also covers a profile that does not open or a pair lcms cannot link, so it means
// "not established" and not necessarily "larger".
bool ColorTransform::gamutContenu(const std::vector<uint8_t>& source, const std::vector<uint8_t>& cible,
                                  double tolerance) {
    lcms::Profil ps = lcms::ouvrir(source);
    lcms::Profil pc = lcms::ouvrir(cible);
    if (!ps || !pc) return false;
    // Doubles at both ends avoid integer samples, which would clip to the range and hide an
    // excess. Turning optimisation off keeps lcms from replacing the profile computation with an
    // approximation.
    const lcms::Transformation t(cmsCreateTransform(ps.get(), TYPE_RGB_DBL, pc.get(), TYPE_RGB_DBL,
                                                    INTENT_RELATIVE_COLORIMETRIC,
                                                    cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE));
    if (!t) return false;
    // The primaries, secondaries and white; black is not tested.
    const double couleurs[7][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}};
    double resultats[7][3];
    cmsDoTransform(t.get(), couleurs, resultats, 7);
    // One channel outside the range settles it: with a tolerance of 0.01, -0.005 passes and 1.02
    // fails. The finiteness test comes first because NaN would pass both comparisons.
    for (const auto& r : resultats)
        for (double v : r)
            if (!std::isfinite(v) || v < -tolerance || v > 1 + tolerance) return false;
    return true;
}

// Converts an RGB image of 8 or 16 bits to another RGB profile, with the output depth chosen
// independently of the input's. lcms delivers floats and the rounding is done here, so both depths
// go through the same conversion.
ImageRgb ColorTransform::convertirVersProfil(const ImageRgb& image, const std::vector<uint8_t>& source,
                                            const std::vector<uint8_t>& cible, IntentionRendu intention, int bits,
                                            std::string* erreur) {
    if (image.isNull()) {
        colorTransformFail(erreur, "Image vide.");
        return {};
    }
    lcms::Profil ps = lcms::ouvrir(source);
    lcms::Profil pc = lcms::ouvrir(cible);
    if (!ps || !pc) {
        colorTransformFail(erreur, "Profil illisible par lcms2.");
        return {};
    }
    const bool entree16 = image.bits == 16;
    cmsUInt32Number intent = 0, flags = 0;
    colorTransformIntention(intention, &intent, &flags);
    // 16-bit images store four values per pixel and 8-bit ones three, hence the two input layouts.
    // The fourth value is an extra channel that lcms skips without a flag asking to copy it. A
    // destination that is not RGB makes the creation fail, as the output layout does not match it.
    const lcms::Transformation t(cmsCreateTransform(ps.get(), entree16 ? TYPE_RGBA_16 : TYPE_RGB_8, pc.get(),
                                                    TYPE_RGB_FLT, intent, flags));
    if (!t) {
        colorTransformFail(erreur, "La conversion vers ce profil n'a pas pu être construite.");
        return {};
    }
    ImageRgb out;
    out.width = image.width;
    out.height = image.height;
    // There are just two output depths: 16 or more gives 16, anything less gives 8.
    out.bits = bits > 15 ? 16 : 8;
    // The resolution is carried over, so the printed size stays that of the source image.
    out.dotsPerMeterX = image.dotsPerMeterX;
    out.dotsPerMeterY = image.dotsPerMeterY;
    const size_t largeur = size_t(image.width);
    const size_t pixels = largeur * size_t(image.height);
    // Only the buffer of the chosen depth is filled, and it gets its full size before the threads
    // start, so that no row write can move it.
    if (out.bits == 16)
        out.rgbx16.resize(pixels * 4);
    else
        out.rgb8.resize(pixels * 3);
    engine::parallelForRows(image.height, [&](int y0, int y1) {
        // One row of floats per band, private to the thread running it; converting row by row
        // keeps this scratch space small whatever the image height.
        std::vector<float> ligne(largeur * 3);
        for (int y = y0; y < y1; ++y) {
            const void* src = entree16 ? static_cast<const void*>(image.rgbx16.data() + size_t(y) * largeur * 4)
                                       : static_cast<const void*>(image.rgb8.data() + size_t(y) * largeur * 3);
            cmsDoTransform(t.get(), src, ligne.data(), static_cast<cmsUInt32Number>(largeur));
            if (out.bits == 16) {
                uint16_t* d = out.rgbx16.data() + size_t(y) * largeur * 4;
                for (size_t x = 0; x < largeur; ++x) {
                    for (int c = 0; c < 3; ++c) {
                        const float v = ligne[x * 3 + c];
                        // The negated test sends NaN as well as zero and negatives to 0, and
                        // values above 1 are capped before the cast, which would be undefined out
                        // of range. Otherwise it rounds to nearest: 0.5 gives 32767.5 + 0.5, hence
                        // 32768.
                        d[x * 4 + c] = !(v > 0) ? 0 : v > 1 ? 65535 : uint16_t(std::floor(double(v) * 65535.0 + 0.5));
                    }
                    // The fourth value is set to full scale and not taken from the source.
                    d[x * 4 + 3] = 65535;
                }
            } else {
                uint8_t* d = out.rgb8.data() + size_t(y) * largeur * 3;
                for (size_t i = 0; i < largeur * 3; ++i) {
                    const float v = ligne[i];
                    // The same rounding at 8 bits: 0.5 gives 127.5 + 0.5, hence 128. The three
                    // channels are treated alike and the row has no fourth value, so one flat loop
                    // is enough.
                    d[i] = !(v > 0) ? 0 : v > 1 ? 255 : uint8_t(std::floor(double(v) * 255.0 + 0.5));
                }
            }
        }
    }, colorTransformOptions(int64_t(largeur) * 3));
    return out;
}

}  // namespace vantorel
