/*
 * Writes a merged float image as an uncompressed or deflated DNG through libtiff. The merge entry
 * points turn the reference's identity and the mode into options, then call the float writers,
 * which reject an invalid image before touching a file. Those differ in where the bytes go: a
 * temporary name renamed at the end, or a descriptor the caller keeps. Both hand an open handle to
 * one routine that sets the tags, scales and writes the rows, and closes the handle whatever the
 * outcome.
 */
#include "merge/dng_fusion.h"

#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/compute/row_pool.h"
#include "merge/dng_balises.h"

namespace vantorel::merge {

namespace {

bool echecFusionDng(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

const char* const kEchecLignes = "echec d'ecriture des donnees du DNG (disque plein ?)";

// Tags and rows on an open handle; closes it. True when every row and the
// final flush succeeded.
bool remplir(TIFF* tif, const MergeImage& image, const DngOptions& o) {
    const uint32_t w = uint32_t(image.width), h = uint32_t(image.height);
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0u);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 32);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, 34892);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, o.deflate ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_NONE);
    // Strips aim at 256 KiB: a width of 6000 makes rows of 72000 bytes, so 3 rows per strip. The
    // inner max keeps one row when a row alone is larger; the min stops a strip from exceeding the
    // image height.
    const uint32_t parBande = std::min(h, std::max(1u, 262144u / std::max(1u, w * 12u)));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, parBande);
    TIFFSetField(tif, TIFFTAG_MAKE, o.make.c_str());
    TIFFSetField(tif, TIFFTAG_MODEL, o.model.c_str());
    TIFFSetField(tif, TIFFTAG_SOFTWARE, o.software.c_str());
    poserBaliseNumerique(tif, 50706, {1, 4, 0, 0});
    poserBaliseNumerique(tif, 50707, {1, 1, 0, 0});
    TIFFSetField(tif, 50708, o.uniqueCameraModel.c_str());
    poserBaliseNumerique(tif, 50721,
                         {3.2404542, -1.5371385, -0.4985314, -0.969266, 1.8760108, 0.041556, 0.0556434, -0.2040259,
                          1.0572252});
    poserBaliseNumerique(tif, 50728, {1.0, 1.0, 1.0});
    poserBaliseNumerique(tif, 50730, {double(o.baselineExposure)});
    poserBaliseNumerique(tif, 50778, {21});
    poserBaliseNumerique(tif, 50714, {0.0});
    poserBaliseNumerique(tif, 50717, {65535});

    // Blocks of about 16 MiB of whole strips scaled on the pool, each strip
    // then written at once (as it stands when uncompressed and in the host's
    // byte order, else through the codec).
    const float k = o.scale * 65535.0f;
    const std::size_t parLigne = std::size_t(w) * 3;
    // With those 216000-byte strips a block takes 77 of them, or 231 rows. A block is a whole
    // number of strips or the full height, so each one starts on a strip boundary.
    const uint32_t bandesParBloc = std::max<uint32_t>(1, uint32_t((16u << 20) / (std::size_t(parBande) * parLigne * 4)));
    const uint32_t lignesParBloc = std::min(h, parBande * bandesParBloc);
    std::vector<float> bloc(std::size_t(lignesParBloc) * parLigne);
    const bool brut = !o.deflate && !TIFFIsByteSwapped(tif);
    bool ok = true;
    for (uint32_t y0 = 0; y0 < h && ok; y0 += lignesParBloc) {
        const uint32_t n = std::min(lignesParBloc, h - y0);
        engine::parallelForRows(int(n), [&](int a, int b) {
            for (int r = a; r < b; ++r) {
                const float* src = image.pixels.data() + std::size_t(y0 + uint32_t(r)) * parLigne;
                float* dst = bloc.data() + std::size_t(r) * parLigne;
                for (std::size_t i = 0; i < parLigne; ++i) {
                    // At scale 0.9 the factor is 58981.5, so a sample of 1.0 lands there and
                    // values up to about 1.11 survive the clamp.
                    const float v = src[i] * k;
                    dst[i] = v > 65535.0f ? 65535.0f : (v > 0.0f ? v : 0.0f);  // NaN fails both tests: 0
                }
            }
        }, engine::ParallelOptions{0, 1 << 18, int64_t(parLigne), 1});
        // Only the image's last strip can be short: 4000 rows in strips of 3 leave 1 row, written
        // as 72000 bytes.
        for (uint32_t s = 0; s < n && ok; s += parBande) {
            const tmsize_t octets = tmsize_t(std::min(parBande, n - s)) * tmsize_t(parLigne * sizeof(float));
            const tstrip_t bande = TIFFComputeStrip(tif, y0 + s, 0);
            void* donnees = bloc.data() + std::size_t(s) * parLigne;
            ok = (brut ? TIFFWriteRawStrip(tif, bande, donnees, octets) : TIFFWriteEncodedStrip(tif, bande, donnees, octets)) >= 0;
        }
    }
    // TIFFClose returns nothing, so a late write error, such as a full disk, has to be caught by
    // the flush.
    ok = ok && TIFFFlush(tif) == 1;
    // Also closes the descriptor given to TIFFFdOpen, so callers must not close it again.
    TIFFClose(tif);
    return ok;
}

}  // namespace

bool writeLinearFloatDng(const std::string& path, const MergeImage& image, const DngOptions& options,
                         std::string* error) {
    if (!isValid(image)) return echecFusionDng(error, "image de fusion invalide (dimensions nulles)");
    installerExtensionDng();
    // The temporary sits beside the target, so the rename stays within one directory and a file
    // already at `path` is kept intact until the new one is complete.
    const std::string temporaire = path + ".arl-tmp";
    const int fd = ::open(temporaire.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    TIFF* tif = fd >= 0 ? TIFFFdOpen(fd, "DNG", "w") : nullptr;
    if (tif == nullptr) {
        // A failed TIFFFdOpen does not take over the descriptor, so it is closed here.
        if (fd >= 0) {
            ::close(fd);
            ::unlink(temporaire.c_str());
        }
        return echecFusionDng(error, "impossible d'ouvrir le fichier DNG en ecriture : " + path);
    }
    if (!remplir(tif, image, options)) {
        ::unlink(temporaire.c_str());
        return echecFusionDng(error, kEchecLignes);
    }
    if (std::rename(temporaire.c_str(), path.c_str()) != 0) {
        ::unlink(temporaire.c_str());
        return echecFusionDng(error, "impossible d'ouvrir le fichier DNG en ecriture : " + path);
    }
    return true;
}

bool writeLinearFloatDng(int fd, const MergeImage& image, const DngOptions& options, std::string* error) {
    if (!isValid(image)) return echecFusionDng(error, "image de fusion invalide (dimensions nulles)");
    installerExtensionDng();
    // TIFFClose closes the descriptor it works on, so libtiff gets a duplicate and `fd` stays
    // open. Both share one file offset, which the caller will find moved.
    const int copie = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    // Truncating does not move the offset, hence the separate seek. A descriptor that cannot seek,
    // such as a pipe, is refused here.
    if (copie < 0 || ::ftruncate(copie, 0) != 0 || ::lseek(copie, 0, SEEK_SET) != 0) {
        if (copie >= 0) ::close(copie);
        return echecFusionDng(error, "impossible d'ouvrir le fichier DNG en ecriture");
    }
    TIFF* tif = TIFFFdOpen(copie, "DNG", "w");
    if (tif == nullptr) {
        ::close(copie);
        return echecFusionDng(error, "impossible d'ouvrir le fichier DNG en ecriture");
    }
    if (!remplir(tif, image, options)) {
        // The duplicate is already closed at this point, so the caller's own descriptor is used.
        [[maybe_unused]] const int vide = ::ftruncate(fd, 0);  // the caller removes its reserved name
        return echecFusionDng(error, kEchecLignes);
    }
    return true;
}

namespace {

bool optionsFusion(const MergeOutput& output, MergeMode mode, DngOptions* o, std::string* error) {
    if (!output.ok || !isValid(output.image))
        return echecFusionDng(error, "resultat de fusion invalide : rien a ecrire");
    const char* label = mode == MergeMode::Hdr ? "HDR" : (mode == MergeMode::Panorama ? "Panorama" : "HDR-Panorama");
    const std::string& modele = output.reference.model;
    // A model of M1 in HDR mode gives "Ardelune HDR (M1)"; without a model the parentheses are
    // dropped.
    o->uniqueCameraModel = std::string("Ardelune ") + label + (modele.empty() ? "" : " (" + modele + ")");
    o->make = output.reference.make.empty() ? "Ardelune" : output.reference.make;
    o->model = modele.empty() ? "Merge" : modele;
    o->software = "Ardelune Studio";
    // HDR panoramas get 0.9 too, which leaves room for samples slightly above 1.0.
    o->scale = mode == MergeMode::Panorama ? 1.0f : 0.9f;
    return true;
}

}  // namespace

// The order around && matters: with an invalid result nothing is opened or truncated.
bool writeMergeDng(const std::string& path, const MergeOutput& output, MergeMode mode, std::string* error) {
    DngOptions o;
    return optionsFusion(output, mode, &o, error) && writeLinearFloatDng(path, output.image, o, error);
}

bool writeMergeDng(int fd, const MergeOutput& output, MergeMode mode, std::string* error) {
    DngOptions o;
    return optionsFusion(output, mode, &o, error) && writeLinearFloatDng(fd, output.image, o, error);
}

}  // namespace vantorel::merge
