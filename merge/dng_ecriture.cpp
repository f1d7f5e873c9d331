/*
 * Writes DNG files of two kinds, a three-channel linear image or a one-channel Bayer mosaic, to a
 * path or to a descriptor the caller owns. Input is checked before the file is opened, so refused
 * data leaves an existing file as it was. The EXIF directory comes first, then the main tags, then
 * the rows. The row writer closes the handle whether it succeeds or fails, and a failure removes
 * the file only when a path was given. Two helpers supply the orientation value and the colour
 * matrix.
 */
#include "merge/dng_ecriture.h"

#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/compute/mat3.h"

namespace vantorel::merge {

namespace {

// Returns false so that callers can report and leave in one statement; a null `error` drops the
// message.
bool dngEchec(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

const char* const kEchecDonnees = "échec d'écriture des données du DNG (disque plein\u00a0?)";
const char* const kEchecBalises = "écriture des balises du DNG impossible";
const char* const kEchecExif = "écriture des métadonnées EXIF du DNG impossible";

// A file written through a descriptor (no path) is the caller's to remove.
void dngFermerEtSupprimer(TIFF* tif, const std::string& path) {
    TIFFClose(tif);
    if (!path.empty()) ::unlink(path.c_str());
}

// The DNG to write: the file at `path`, created or emptied, or, with `fd` >=
// 0, the file open on that descriptor, emptied and written from its start
// through a copy of it (TIFFClose closes the copy, the caller's stays open).
TIFF* dngOuvrir(const std::string& path, int fd, std::string* error) {
    if (fd < 0) {
        TIFF* tif = TIFFOpen(path.c_str(), "w");
        if (tif == nullptr) dngEchec(error, "impossible d'ouvrir le fichier DNG en écriture\u00a0: " + path);
        return tif;
    }
    // The copy shares its file position with the caller's descriptor, so the rewind and the writes
    // move that one too. Close-on-exec keeps the copy out of programs started meanwhile.
    const int copie = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copie < 0 || ::ftruncate(copie, 0) != 0 || ::lseek(copie, 0, SEEK_SET) != 0) {
        // The message is built before close(), which could overwrite errno.
        dngEchec(error, std::string("impossible d'écrire le fichier DNG : ") + std::strerror(errno));
        if (copie >= 0) ::close(copie);
        return nullptr;
    }
    TIFF* tif = TIFFFdOpen(copie, "DNG", "w");
    // Without a handle nobody else closes the copy, so it is closed here.
    if (tif == nullptr) {
        ::close(copie);
        dngEchec(error, "impossible d'ouvrir le fichier DNG en écriture");
    }
    return tif;
}

// Strips of about 256 KiB.
uint32_t dngLignesParBande(int32_t largeur, int32_t hauteur, uint32_t octetsParPixel) {
    // A row of 6000 pixels at 6 bytes takes 36000 bytes, and 262144 / 36000 gives 7 rows per
    // strip. A row longer than 256 KiB still gets a strip of one row, and a strip never exceeds
    // the image height.
    const uint64_t ligne = std::max<uint64_t>(1, uint64_t(largeur) * octetsParPixel);
    return uint32_t(std::min<uint64_t>(uint64_t(hauteur), std::max<uint64_t>(1, 262144 / ligne)));
}

template <typename T>
bool dngEcrireLignes(TIFF* tif, const std::string& path, const T* premier, std::size_t parLigne, uint32_t lignes,
                  std::string* error) {
    // TIFFWriteScanline takes a non-const buffer and may change it in place, for instance to swap
    // bytes, so each row goes through a scratch copy and the caller's pixels stay intact.
    std::vector<T> brouillon(parLigne);
    bool ok = true;
    // Cleared so that an error left by earlier, unrelated calls is not reported as the cause of a
    // failed write.
    errno = 0;
    for (uint32_t y = 0; y < lignes && ok; ++y) {
        std::memcpy(brouillon.data(), premier + std::size_t(y) * parLigne, parLigne * sizeof(T));
        ok = TIFFWriteScanline(tif, brouillon.data(), y, 0) >= 0;
    }
    // The last strip and the directory reach the file here: a full disk shows now.
    ok = ok && TIFFFlush(tif) == 1;
    // Saved before TIFFClose and unlink, either of which may change errno.
    const int e = errno;
    TIFFClose(tif);
    if (ok) return true;
    if (!path.empty()) ::unlink(path.c_str());
    // The system's reason when it gave one (a full disk names itself).
    return dngEchec(error, e != 0 ? std::string("échec d'écriture des données du DNG\u00a0: ") + std::strerror(e)
                                  : std::string(kEchecDonnees));
}

bool dngPoserEntier(TIFF* tif, uint32_t balise, uint32_t v) { return TIFFSetField(tif, balise, v) == 1; }

}  // namespace

// Takes over `tif`, which is closed on return whatever the result. `premier` holds the rows back
// to back, and `parLigne` counts samples, not pixels: three times the width for RGB.
bool ecrireLignes16(TIFF* tif, const std::string& path, const uint16_t* premier, std::size_t parLigne, uint32_t lignes,
                    std::string* error) {
    return dngEcrireLignes(tif, path, premier, parLigne, lignes, error);
}

bool ecrireLignes32(TIFF* tif, const std::string& path, const float* premier, std::size_t parLigne, uint32_t lignes,
                    std::string* error) {
    return dngEcrireLignes(tif, path, premier, parLigne, lignes, error);
}

// Bit 1 mirrors left to right, bit 2 top to bottom, bit 4 swaps the axes. So 3, a half turn, gives
// orientation 3, while 6 gives 6 and 5 gives 8, the two quarter turns. The mask keeps the index
// within the table for any input.
int32_t orientationDepuisFlip(int32_t flip) {
    static constexpr int32_t kOrientations[8] = {1, 2, 4, 3, 5, 8, 6, 7};
    return kOrientations[flip & 7];
}

// Builds the RGB to XYZ matrix from the primaries and white, adapts it to D65 if needed, then
// inverts it. `sortie` is written only on success.
bool matriceXyzD65VersRgb(const double rouge[2], const double vert[2], const double bleu[2], const double blanc[2],
                          double sortie[3][3], std::string* error) {
    using engine::Mat3;
    using engine::Vec3;
    namespace mat3 = engine::mat3;
    // Converts xy to XYZ with Y = 1: (0.3127, 0.329) gives about (0.9505, 1, 1.0891). The division
    // requires a y other than 0.
    const auto xyz = [](const double c[2]) -> Vec3 { return {c[0] / c[1], 1.0, (1.0 - c[0] - c[1]) / c[1]}; };
    const Vec3 r = xyz(rouge), g = xyz(vert), b = xyz(bleu), w = xyz(blanc);
    // The primaries as columns.
    const Mat3 p = {r[0], g[0], b[0], r[1], g[1], b[1], r[2], g[2], b[2]};
    // Far below any RGB space's (a gamut of a single line has none).
    constexpr double kDeterminantMin = 1e-9;
    const std::optional<Mat3> pi = mat3::inverse(p, kDeterminantMin);
    if (!pi) return dngEchec(error, "primaires de l'espace du DNG alignées ou invalides : matrice non inversible");
    // Solves for the amount of each primary whose sum is the white. Scaling the columns by these
    // amounts makes RGB (1, 1, 1) map exactly to the white.
    const Vec3 s = mat3::apply(*pi, w);
    Mat3 m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[3 * i + j] = p[3 * i + j] * s[j];
    // A white within 0.0001 of D65 on both coordinates skips the adaptation; one at (0.3457,
    // 0.3585) goes through it.
    if (std::fabs(blanc[0] - 0.3127) >= 0.0001 || std::fabs(blanc[1] - 0.329) >= 0.0001) {
        static constexpr Mat3 kBradford = {0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};
        static constexpr Mat3 kBradfordInverse = *mat3::inverse(kBradford);
        const double d65[2] = {0.3127, 0.329};
        const Vec3 coneW = mat3::apply(kBradford, w), coneD = mat3::apply(kBradford, xyz(d65));
        // Read from right to left: into Bradford cone space, each response scaled by the ratio of
        // D65 to the source white, then back to XYZ. Swapping the factors would give a different
        // matrix.
        const Mat3 adaptation = mat3::product(
            mat3::product(kBradfordInverse, mat3::diagonal(coneD[0] / coneW[0], coneD[1] / coneW[1], coneD[2] / coneW[2])),
            kBradford);
        m = mat3::product(adaptation, m);
    }
    // Up to here `m` goes from RGB to XYZ; the result must go from XYZ under D65 to RGB.
    const std::optional<Mat3> inverse = mat3::inverse(m, kDeterminantMin);
    if (!inverse) return dngEchec(error, "blanc de l'espace du DNG invalide : matrice non inversible");
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) sortie[i][j] = (*inverse)[3 * i + j];
    return true;
}

namespace {

bool dngLineaire(const std::string& path, int fd, const DngLineaire& image, const DngExif& exif, std::string* error) {
    // The last test refuses both no pixel pointer and two of them: exactly one must be set, and it
    // selects the sample format.
    if (image.largeur <= 0 || image.hauteur <= 0 || (image.pixels16 == nullptr) == (image.pixels32 == nullptr))
        return dngEchec(error, "image à écrire en DNG invalide");
    // Must come before dngOuvrir, because the tags are registered while libtiff sets up the
    // handle's directory.
    installerExtensionDng();
    TIFF* tif = dngOuvrir(path, fd, error);
    if (tif == nullptr) return false;
    uint64_t offsetExif = 0;
    if (!ecrireExifDng(tif, exif, &offsetExif)) {
        dngFermerEtSupprimer(tif, path);
        return dngEchec(error, kEchecExif);
    }
    const bool flottant = image.pixels32 != nullptr;
    const uint32_t octets = flottant ? 4 : 2;
    // Once `ok` is false the remaining calls are skipped, so a single test after the last tag
    // covers them all.
    bool ok = ecrireBalisesCommunes(tif, exif, image.modeleUnique, image.logiciel, offsetExif);
    ok = ok && dngPoserEntier(tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.largeur));
    ok = ok && dngPoserEntier(tif, TIFFTAG_IMAGELENGTH, uint32_t(image.hauteur));
    ok = ok && dngPoserEntier(tif, TIFFTAG_BITSPERSAMPLE, flottant ? 32 : 16);
    ok = ok && dngPoserEntier(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    ok = ok && dngPoserEntier(tif, TIFFTAG_SAMPLEFORMAT, flottant ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
    ok = ok && dngPoserEntier(tif, TIFFTAG_PHOTOMETRIC, 34892);
    ok = ok && dngPoserEntier(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    ok = ok && dngPoserEntier(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    // Values outside 1 to 8 are pulled to the nearest end: 0 becomes 1 and 9 becomes 8.
    ok = ok && dngPoserEntier(tif, TIFFTAG_ORIENTATION, uint32_t(std::clamp(image.orientation, 1, 8)));
    ok = ok && dngPoserEntier(tif, TIFFTAG_ROWSPERSTRIP, dngLignesParBande(image.largeur, image.hauteur, 3 * octets));
    std::vector<double> matrice;
    for (const auto& ligne : image.matrice) matrice.insert(matrice.end(), ligne, ligne + 3);
    ok = ok && poserBaliseNumerique(tif, 50721, matrice);
    ok = ok && poserBaliseNumerique(tif, 50778, {21});
    // The image is already balanced and scaled: equal neutral values, black at 0 and white at
    // 65535. The float branch below must produce the same scale.
    ok = ok && poserBaliseNumerique(tif, 50728, {1, 1, 1});
    ok = ok && poserBaliseNumerique(tif, 50714, {0});
    ok = ok && poserBaliseNumerique(tif, 50717, {65535});
    ok = ok && poserBaliseNumerique(tif, 50730, {0});
    if (!ok) {
        dngFermerEtSupprimer(tif, path);
        return dngEchec(error, kEchecBalises);
    }
    const std::size_t parLigne = std::size_t(image.largeur) * 3;
    if (!flottant) return ecrireLignes16(tif, path, image.pixels16, parLigne, uint32_t(image.hauteur), error);
    const std::size_t n = parLigne * std::size_t(image.hauteur);
    // A second full-size buffer, so the caller's floats stay unchanged: a 6000 × 4000 image needs
    // 288 million bytes.
    std::vector<float> copie(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Brings floats to the white level declared above: 1.0 becomes 65535 and 0.5 becomes
        // 32767.5, keeping its fraction. Negative values become 0 and anything above 1.0 is
        // clipped to 65535.
        const float v = image.pixels32[i] * 65535.0f;
        copie[i] = v > 0 ? std::min(v, 65535.0f) : 0.0f;  // NaN fails the test: 0
    }
    return ecrireLignes32(tif, path, copie.data(), parLigne, uint32_t(image.hauteur), error);
}

bool dngMosaique(const std::string& path, int fd, const DonneesCapteur& c, const DngExif& exif, std::string* error) {
    const std::string boitier = c.marque + " " + c.modele;
    // A pattern with a non-positive side yields 0, which the next test refuses; this also keeps
    // negative sizes out of the unsigned product.
    const std::size_t motif = c.lignesMotifNoir > 0 && c.colonnesMotifNoir > 0
                                  ? std::size_t(c.lignesMotifNoir) * std::size_t(c.colonnesMotifNoir)
                                  : 0;
    // There must be one sample per pixel and one black level per cell of the pattern. A non-empty
    // pattern also makes the later front() valid.
    if (c.largeur <= 0 || c.hauteur <= 0 || c.echantillons.size() != std::size_t(c.largeur) * std::size_t(c.hauteur) ||
        motif == 0 || c.niveauxNoir.size() != motif || c.niveauBlanc == 0)
        return dngEchec(error, "données capteur incomplètes, DNG mosaïque non écrit");
    double somme = 0;
    for (const auto& ligne : c.camXyz)
        for (float v : ligne) somme += std::fabs(double(v));
    // Written as a negated comparison so that a NaN coefficient is refused along with an all-zero
    // matrix.
    if (!(somme > 0.000001))
        return dngEchec(error, "LibRaw ne fournit pas de matrice couleur pour ce boîtier (" + boitier +
                                   ")\u00a0: le DNG mosaïque n'est pas écrit, un lecteur ne saurait pas en interpréter les "
                                   "couleurs.");
    // Rejects NaN too, and guarantees non-zero divisors for the neutral values computed further
    // down.
    if (!(c.balanceTelleQuelle[0] > 0 && c.balanceTelleQuelle[1] > 0 && c.balanceTelleQuelle[2] > 0))
        return dngEchec(error, "balance des blancs du boîtier illisible (" + boitier +
                                   ")\u00a0: le DNG mosaïque n'est pas écrit.");
    // Counts the colours of the 2 × 2 cell: 0, 1, 1, 2 gives 1, 2, 1 and passes in any
    // arrangement. Indices above 2 are not counted, so a second green numbered 3 leaves only one
    // green and is refused.
    int compte[3] = {0, 0, 0};
    for (const auto& ligne : c.cfa)
        for (uint32_t couleur : ligne)
            if (couleur <= 2) ++compte[couleur];
    if (compte[0] != 1 || compte[1] != 2 || compte[2] != 1)
        return dngEchec(error, "motif CFA non Bayer 2 × 2, DNG mosaïque non écrit");

    installerExtensionDng();
    TIFF* tif = dngOuvrir(path, fd, error);
    if (tif == nullptr) return false;
    uint64_t offsetExif = 0;
    if (!ecrireExifDng(tif, exif, &offsetExif)) {
        dngFermerEtSupprimer(tif, path);
        return dngEchec(error, kEchecExif);
    }
    bool ok = ecrireBalisesCommunes(tif, exif, boitier, "Ardelune Studio", offsetExif);
    ok = ok && dngPoserEntier(tif, TIFFTAG_IMAGEWIDTH, uint32_t(c.largeur));
    ok = ok && dngPoserEntier(tif, TIFFTAG_IMAGELENGTH, uint32_t(c.hauteur));
    ok = ok && dngPoserEntier(tif, TIFFTAG_BITSPERSAMPLE, 16);
    ok = ok && dngPoserEntier(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    ok = ok && dngPoserEntier(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    ok = ok && dngPoserEntier(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CFA);
    ok = ok && dngPoserEntier(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    ok = ok && dngPoserEntier(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    ok = ok && dngPoserEntier(tif, TIFFTAG_ORIENTATION, uint32_t(orientationDepuisFlip(c.flip)));
    ok = ok && dngPoserEntier(tif, TIFFTAG_ROWSPERSTRIP, dngLignesParBande(c.largeur, c.hauteur, 2));
    ok = ok && poserBaliseNumerique(tif, 33421, {2, 2});
    // The cell is written row by row, top left first, which must match the order of the samples in
    // the file.
    ok = ok && poserBaliseNumerique(tif, 33422, {double(c.cfa[0][0]), double(c.cfa[0][1]), double(c.cfa[1][0]),
                                                 double(c.cfa[1][1])});
    ok = ok && poserBaliseNumerique(tif, 50710, {0, 1, 2});
    ok = ok && poserBaliseNumerique(tif, 50711, {1});
    // Identical black levels shrink to a 1 × 1 pattern with one value: four times 512 is written
    // as a single 512. If one of them differs, the whole pattern is written with its real
    // dimensions.
    const bool uniforme = std::all_of(c.niveauxNoir.begin(), c.niveauxNoir.end(),
                                      [&](float v) { return v == c.niveauxNoir.front(); });
    if (uniforme) {
        ok = ok && poserBaliseNumerique(tif, 50713, {1, 1});
        ok = ok && poserBaliseNumerique(tif, 50714, {double(c.niveauxNoir.front())});
    } else {
        ok = ok && poserBaliseNumerique(tif, 50713, {double(c.lignesMotifNoir), double(c.colonnesMotifNoir)});
        ok = ok && poserBaliseNumerique(tif, 50714, std::vector<double>(c.niveauxNoir.begin(), c.niveauxNoir.end()));
    }
    ok = ok && poserBaliseNumerique(tif, 50717, {double(c.niveauBlanc)});
    std::vector<double> matrice;
    for (const auto& ligne : c.camXyz) matrice.insert(matrice.end(), ligne, ligne + 3);
    ok = ok && poserBaliseNumerique(tif, 50721, matrice);
    ok = ok && poserBaliseNumerique(tif, 50778, {21});
    // The neutral is the inverse of the balance gains relative to green: gains of 2.0, 1.0 and 1.5
    // give 0.5, 1 and about 0.667.
    const double vert = c.balanceTelleQuelle[1];
    ok = ok && poserBaliseNumerique(tif, 50728,
                                    {vert / double(c.balanceTelleQuelle[0]), 1.0, vert / double(c.balanceTelleQuelle[2])});
    if (!ok) {
        dngFermerEtSupprimer(tif, path);
        return dngEchec(error, kEchecBalises);
    }
    // One sample per pixel, so the row length equals the width; the sensor values are written
    // unscaled, against the black and white levels set above.
    return ecrireLignes16(tif, path, c.echantillons.data(), std::size_t(c.largeur), uint32_t(c.hauteur), error);
}

}  // namespace

bool ecrireDngLineaire(const std::string& path, const DngLineaire& image, const DngExif& exif, std::string* error) {
    // The descriptor -1 selects the path branch of dngOuvrir.
    return dngLineaire(path, -1, image, exif, error);
}

bool ecrireDngLineaire(int fd, const DngLineaire& image, const DngExif& exif, std::string* error) {
    // The empty path keeps the failure branches from unlinking anything. `fd` must be 0 or more,
    // since a negative value would select the path branch with an empty name.
    return dngLineaire(std::string(), fd, image, exif, error);
}

bool ecrireDngMosaique(const std::string& path, const DonneesCapteur& c, const DngExif& exif, std::string* error) {
    return dngMosaique(path, -1, c, exif, error);
}

bool ecrireDngMosaique(int fd, const DonneesCapteur& c, const DngExif& exif, std::string* error) {
    // As with the linear form, a failed write may leave partial data in the caller's file, which
    // is the caller's to discard.
    return dngMosaique(std::string(), fd, c, exif, error);
}

}  // namespace vantorel::merge
