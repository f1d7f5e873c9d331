// The DNG writers: tags read back with libtiff, files opened by LibRaw's
// own tools (raw-identify, dcraw_emu) and exiftool where installed, and the
// mosaic of a real DNG written again and read back sample for sample.

#include "merge/dng_ecriture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vantorel::merge {
namespace {

namespace fs = std::filesystem;

// Gives a test its own scratch directory and deletes it with everything in it at the end of the
// scope. Tests declare it first, so it is destroyed last, after each Ouvert on a file inside has
// closed.
class Dossier {
public:
    Dossier() {
        // mkdtemp overwrites the six X in place with a unique suffix, so the template has to be a
        // mutable string of its own and is read back afterwards.
        std::string modele = (fs::temp_directory_path() / "arl-dng-XXXXXX").string();
        // An ASSERT_ macro contains a return that a constructor does not accept, hence the
        // non-fatal failure here.
        if (::mkdtemp(modele.data()) == nullptr) ADD_FAILURE() << "mkdtemp";
        chemin_ = modele;
    }
    ~Dossier() {
        // The overload taking an error_code reports a failed removal without throwing, which a
        // destructor must not do.
        std::error_code ec;
        fs::remove_all(chemin_, ec);
    }
    std::string fichier(const std::string& nom) const { return (chemin_ / nom).string(); }

private:
    fs::path chemin_;
};

bool existe(const std::string& p) { return ::access(p.c_str(), F_OK) == 0; }

// A tool's standard output and exit code; code -1 when it is not installed.
struct Resultat {
    // Three kinds of result share this field: 0 or more is the tool's own exit status, -1 means it
    // was never started, -2 that it did not end by a normal exit. Callers therefore test the sign
    // before they look at the output.
    int code = -1;
    std::string sortie;
};
// Runs through the shell, so callers put paths in single quotes. The tool is looked up first
// because the shell answers a missing command with an exit status of its own, 127, which would
// pass for the tool's. Standard error is merged into sortie, so a failed expectation can print the
// tool's messages.
Resultat lancer(const std::string& outil, const std::string& arguments) {
    Resultat r;
    if (std::system(("command -v " + outil + " >/dev/null 2>&1").c_str()) != 0) return r;
    FILE* p = ::popen((outil + " " + arguments + " 2>&1").c_str(), "r");
    if (p == nullptr) return r;
    char tampon[4096];
    // The pipe is drained to its end before pclose waits for the tool; a tool with more output
    // than the pipe holds would otherwise not be able to finish normally.
    for (std::size_t n; (n = std::fread(tampon, 1, sizeof tampon, p)) > 0;) r.sortie.append(tampon, n);
    const int etat = ::pclose(p);
    r.code = WIFEXITED(etat) ? WEXITSTATUS(etat) : -2;
    return r;
}

// A numeric tag of the current directory as doubles, whatever its type.
std::vector<double> nombres(TIFF* tif, uint32_t balise) {
    // A tag unknown to libtiff and a tag missing from the directory both give an empty vector, so
    // a comparison with the expected values fails instead of reading garbage.
    const TIFFField* f = TIFFFindField(tif, balise, TIFF_ANY);
    if (f == nullptr) return {};
    // This is the size of the value in memory as TIFFGetField hands it over, not its size in the
    // file: a rational takes 8 bytes on disk but can come back as a 4-byte float. TIFFGetField is
    // variadic, so the compiler cannot catch a variable of the wrong width.
    const int taille = TIFFFieldSetGetSize(f);
    const TIFFDataType type = TIFFFieldDataType(f);
    const bool reel = type == TIFF_RATIONAL || type == TIFF_SRATIONAL || type == TIFF_FLOAT || type == TIFF_DOUBLE;
    std::vector<double> out;
    // Tags that pass a count give back a count and a pointer. The count is 32 bits wide for
    // TIFF_VARIABLE2 and 16 bits otherwise, and the matching variable must be supplied. The array
    // belongs to libtiff, which is why the values are copied out.
    if (TIFFFieldPassCount(f)) {
        uint32_t n32 = 0;
        uint16_t n16 = 0;
        void* donnees = nullptr;
        const bool grand = TIFFFieldReadCount(f) == TIFF_VARIABLE2;
        if ((grand ? TIFFGetField(tif, balise, &n32, &donnees) : TIFFGetField(tif, balise, &n16, &donnees)) != 1) return {};
        const uint32_t n = grand ? n32 : n16;
        for (uint32_t i = 0; i < n; ++i) {
            if (reel)
                out.push_back(taille == 8 ? static_cast<double*>(donnees)[i] : static_cast<float*>(donnees)[i]);
            else
                out.push_back(taille == 4   ? static_cast<uint32_t*>(donnees)[i]
                              : taille == 2 ? static_cast<uint16_t*>(donnees)[i]
                                            : static_cast<uint8_t*>(donnees)[i]);
        }
        return out;
    }
    // Without a passed count the number of values is fixed by the tag definition. A single value
    // is written straight into the caller's variable, as for the image width; several come back as
    // a pointer, as for the four bytes {1, 4, 0, 0} of tag 50706.
    const int n = TIFFFieldReadCount(f);
    if (n == 1) {
        if (reel) {
            if (taille == 8) {
                double v = 0;
                if (TIFFGetField(tif, balise, &v) == 1) out.push_back(v);
            } else {
                float v = 0;
                if (TIFFGetField(tif, balise, &v) == 1) out.push_back(v);
            }
        } else if (taille == 4) {
            uint32_t v = 0;
            if (TIFFGetField(tif, balise, &v) == 1) out.push_back(v);
        } else if (taille == 2) {
            uint16_t v = 0;
            if (TIFFGetField(tif, balise, &v) == 1) out.push_back(v);
        }
        return out;
    }
    void* donnees = nullptr;
    if (TIFFGetField(tif, balise, &donnees) != 1) return {};
    // Fixed arrays are read as 16-bit or 8-bit integers only; a tag with wider or real elements in
    // a fixed array needs a branch of its own.
    for (int i = 0; i < n; ++i)
        out.push_back(taille == 2 ? static_cast<uint16_t*>(donnees)[i] : static_cast<uint8_t*>(donnees)[i]);
    return out;
}

// Copies the string, since libtiff owns the original and frees it on close. The marker keeps a
// missing tag distinct from one that is present but empty.
std::string texte(TIFF* tif, uint32_t balise) {
    const char* v = nullptr;
    return TIFFGetField(tif, balise, &v) == 1 && v != nullptr ? std::string(v) : std::string("<absent>");
}

// Keeps a TIFF open for reading for the length of a scope. tif is null when the file could not be
// opened, so it is to be checked before use.
struct Ouvert {
    explicit Ouvert(const std::string& p) : tif(TIFFOpen(p.c_str(), "r")) {}
    ~Ouvert() {
        if (tif) TIFFClose(tif);
    }
    TIFF* tif;
};

// The values take XYZ to linear sRGB, one row per output channel, which is the direction
// ColorMatrix1 uses.
constexpr double kSrgbVersXyz[3][3] = {{3.2404542, -1.5371385, -0.4985314},
                                       {-0.969266, 1.8760108, 0.041556},
                                       {0.0556434, -0.2040259, 1.0572252}};

// The returned image points into px without copying it, so the vector must outlive the image and
// must not be resized meanwhile. It needs w * h * 3 samples, interleaved by pixel.
DngLineaire image16(const std::vector<uint16_t>& px, int w, int h) {
    DngLineaire im;
    im.largeur = w;
    im.hauteur = h;
    im.pixels16 = px.data();
    std::memcpy(im.matrice, kSrgbVersXyz, sizeof im.matrice);
    im.modeleUnique = "Ardelune Export";
    im.logiciel = "Ardelune Studio";
    return im;
}

// Fills the fields with values the tests look for again. The ISO of 102400 is chosen above 65535,
// the largest number a 16-bit tag can hold, and the exposure of 1/250 s must come back as 0.004.
DngExif exifComplet() {
    DngExif e;
    e.marque = "Fabricant";
    e.modele = "X1";
    e.avecMetadonnees = true;
    e.objectif = "Objectif 50";
    e.tempsPose = 1.0 / 250;
    e.ouverture = 2.8;
    e.focale = 50;
    e.iso = 102400;
    e.dateOriginale = "2024:05:06 07:08:09";
    e.auteur = "Ana";
    e.droitAuteur = "© Ana";
    e.typeSource = "http://cv.iptc.org/newscodes/digitalsourcetype/compositeWithTrainedAlgorithmicMedia";
    return e;
}

// Primaries on one line, or a white or primary of zero y, give no
// invertible matrix: refused with the reason, the output left as it was
// (never infinities or NaNs written as ColorMatrix1).
TEST(MatriceDng, SingularSpacesAreRefused) {
    const double r[2] = {0.64, 0.33}, g[2] = {0.30, 0.60}, b[2] = {0.15, 0.06}, d65[2] = {0.3127, 0.3290};
    // The exact midpoint: (0.64 + 0.30) / 2 = 0.47 and (0.33 + 0.60) / 2 = 0.465. With blue there,
    // the three primaries span no triangle.
    const double surLaLigne[2] = {0.47, 0.465};  // between red and green
    const double yNul[2] = {0.3, 0.0};
    struct Cas {
        const char* what;
        const double *r, *g, *b, *w;
    } cas[] = {{"blue on red", r, g, r, d65},
               {"aligned primaries", r, g, surLaLigne, d65},
               {"blue of zero y", r, g, yNul, d65},
               {"white of zero y", r, g, b, yNul}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.what);
        double m[3][3];
        // A marker value that no case would compute; finding it in all nine places afterwards
        // shows that a refusal writes nothing, not even part of a matrix.
        for (auto& ligne : m)
            for (double& v : ligne) v = 7.0;
        std::string error;
        EXPECT_FALSE(matriceXyzD65VersRgb(c.r, c.g, c.b, c.w, m, &error));
        EXPECT_NE(error.find("matrice non inversible"), std::string::npos) << error;
        for (const auto& ligne : m)
            for (double v : ligne) EXPECT_EQ(v, 7.0);
    }
}

TEST(MatriceDng, SrgbPrimariesAndABradfordAdaptedWhite) {
    const double r[2] = {0.64, 0.33}, g[2] = {0.30, 0.60}, b[2] = {0.15, 0.06}, d65[2] = {0.3127, 0.3290};
    double m[3][3];
    // The error string is optional: a null pointer is passed here and in the calls below.
    ASSERT_TRUE(matriceXyzD65VersRgb(r, g, b, d65, m, nullptr));
    EXPECT_NEAR(m[0][0], 3.2409699, 1e-6);
    EXPECT_NEAR(m[0][1], -1.5373832, 1e-6);
    EXPECT_NEAR(m[0][2], -0.4986108, 1e-6);
    // ProPhoto (D50 white): D65 white goes to equal R, G and B once adapted.
    const double pr[2] = {0.7347, 0.2653}, pg[2] = {0.1596, 0.8404}, pb[2] = {0.0366, 0.0001}, d50[2] = {0.3457, 0.3585};
    ASSERT_TRUE(matriceXyzD65VersRgb(pr, pg, pb, d50, m, nullptr));
    // The D65 white as XYZ with Y = 1, from its chromaticity: X = x / y = 0.3127 / 0.329 ≈ 0.9505
    // and Z = (1 - x - y) / y ≈ 1.0891. Each row of the matrix multiplied by it must give 1.
    const double w[3] = {0.3127 / 0.329, 1.0, (1 - 0.3127 - 0.329) / 0.329};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(m[i][0] * w[0] + m[i][1] * w[1] + m[i][2] * w[2], 1.0, 1e-9);
    double sansAdaptation[3][3];
    const double d50EnD65[2] = {0.3127, 0.329};
    // The same primaries declared with a D65 white need no adaptation. Their matrix has to differ
    // from the adapted one by more than the tolerance, so the two whites are not treated alike.
    ASSERT_TRUE(matriceXyzD65VersRgb(pr, pg, pb, d50EnD65, sansAdaptation, nullptr));
    EXPECT_GT(std::fabs(sansAdaptation[0][0] - m[0][0]), 1e-3);
}

TEST(MatriceDng, OrientationOfEveryFlip) {
    // Indexed by flip, 0 to 7, with the TIFF orientation as the value. The order is not monotonic:
    // 2 gives 4 and 3 gives 3, while 5 gives 8 and 6 gives 6.
    const int attendu[8] = {1, 2, 4, 3, 5, 8, 6, 7};
    for (int f = 0; f < 8; ++f) EXPECT_EQ(orientationDepuisFlip(f), attendu[f]);
    // 13 is 8 + 5 and gives the answer for 5, so the bit above the lowest three does not count.
    EXPECT_EQ(orientationDepuisFlip(13), 8);
    EXPECT_EQ(orientationDepuisFlip(6), 6);
}

TEST(DngLineaireEcrit, SixteenBitSamplesAndEveryTag) {
    Dossier d;
    const int w = 7, h = 5;
    std::vector<uint16_t> px(std::size_t(w * h * 3));
    // Multiplying by an odd number modulo 65536 makes all 105 samples different, so a swapped
    // channel, column or row shows up. The product wraps from i = 72 on: 72 * 911 = 65592 is
    // stored as 56.
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = uint16_t(i * 911);
    DngLineaire im = image16(px, w, h);
    // Outside the TIFF range of 1 to 8 on purpose; the tag read back below must be 8. The float
    // test does the same at the lower end, where 0 becomes 1.
    im.orientation = 9;
    const std::string chemin = d.fichier("lin16.dng");
    std::string erreur;
    ASSERT_TRUE(ecrireDngLineaire(chemin, im, exifComplet(), &erreur)) << erreur;
    {
        Ouvert o(chemin);
        ASSERT_NE(o.tif, nullptr);
        EXPECT_EQ(nombres(o.tif, TIFFTAG_IMAGEWIDTH), std::vector<double>{7});
        EXPECT_EQ(nombres(o.tif, TIFFTAG_BITSPERSAMPLE), std::vector<double>{16});
        EXPECT_EQ(nombres(o.tif, TIFFTAG_PHOTOMETRIC), std::vector<double>{34892});
        EXPECT_EQ(nombres(o.tif, TIFFTAG_ORIENTATION), std::vector<double>{8});
        // Equal to the height: the whole image is one strip.
        EXPECT_EQ(nombres(o.tif, TIFFTAG_ROWSPERSTRIP), std::vector<double>{5});
        EXPECT_EQ(nombres(o.tif, 50706), (std::vector<double>{1, 4, 0, 0}));
        EXPECT_EQ(nombres(o.tif, 50707), (std::vector<double>{1, 3, 0, 0}));
        EXPECT_EQ(nombres(o.tif, 50728), (std::vector<double>{1, 1, 1}));
        EXPECT_EQ(nombres(o.tif, 50717), std::vector<double>{65535});
        EXPECT_EQ(nombres(o.tif, 50778), std::vector<double>{21});
        const auto matrice = nombres(o.tif, 50721);
        ASSERT_EQ(matrice.size(), 9u);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(matrice[std::size_t(i)], kSrgbVersXyz[i / 3][i % 3], 1e-6);
        EXPECT_EQ(texte(o.tif, TIFFTAG_MAKE), "Fabricant");
        EXPECT_EQ(texte(o.tif, TIFFTAG_UNIQUECAMERAMODEL), "Ardelune Export");
        EXPECT_EQ(texte(o.tif, TIFFTAG_ARTIST), "Ana");
        uint32_t n = 0;
        const char* xmp = nullptr;
        // The packet comes with its length and is not to be taken as a terminated string, so the
        // copy below uses n.
        ASSERT_EQ(TIFFGetField(o.tif, TIFFTAG_XMLPACKET, &n, &xmp), 1);
        const std::string paquet(xmp, n);
        EXPECT_EQ(paquet, paquetXmpTypeSource(exifComplet().typeSource));
        // The fixed text around the source type adds up to 279 + 44 = 323 bytes. Any change to
        // that wording in paquetXmpTypeSource has to be followed here.
        EXPECT_EQ(paquet.size(), 279 + exifComplet().typeSource.size() + 44);
        std::vector<uint16_t> ligne(std::size_t(w * 3));
        for (int y = 0; y < h; ++y) {
            ASSERT_EQ(TIFFReadScanline(o.tif, ligne.data(), uint32_t(y), 0), 1);
            EXPECT_EQ(0, std::memcmp(ligne.data(), px.data() + std::size_t(y * w * 3), ligne.size() * 2));
        }
        uint64_t exif = 0;
        ASSERT_EQ(TIFFGetField(o.tif, TIFFTAG_EXIFIFD, &exif), 1);
        // This makes the EXIF directory the current one of the handle. Tags of the main directory,
        // and the scanlines, have to be read before it.
        ASSERT_EQ(TIFFReadEXIFDirectory(o.tif, exif), 1);
        EXPECT_NEAR(nombres(o.tif, EXIFTAG_EXPOSURETIME).at(0), 0.004, 1e-7);
        EXPECT_NEAR(nombres(o.tif, EXIFTAG_FNUMBER).at(0), 2.8, 1e-6);
        // The 102400 of exifComplet does not fit in the 16-bit tag and is written as the largest
        // value instead of wrapping to 36864.
        EXPECT_EQ(nombres(o.tif, EXIFTAG_ISOSPEEDRATINGS), std::vector<double>{65535});
        EXPECT_EQ(texte(o.tif, EXIFTAG_DATETIMEORIGINAL), "2024:05:06 07:08:09");
        EXPECT_EQ(texte(o.tif, EXIFTAG_LENSMODEL), "Objectif 50");
    }
    // An independent reader checks the same file once the libtiff handle is closed. Without
    // exiftool this part is passed over and the libtiff checks above still count. With -G1 each
    // line names the group a tag was found in, so a tag in the wrong directory fails too.
    const Resultat e = lancer("exiftool", "-s -s -G1 '" + chemin + "'");
    if (e.code >= 0) {
        for (const char* attendu : {"[ExifIFD] ISO: 65535", "[ExifIFD] LensModel: Objectif 50",
                                    "[XMP-iptcExt] DigitalSourceType: http://cv.iptc.org/newscodes/digitalsourcetype/"
                                    "compositeWithTrainedAlgorithmicMedia",
                                    "[IFD0] DNGVersion: 1.4.0.0", "[IFD0] Copyright: © Ana"})
            EXPECT_NE(e.sortie.find(attendu), std::string::npos) << attendu << "\n" << e.sortie;
        EXPECT_EQ(e.sortie.find("Warning"), std::string::npos) << e.sortie;
    }
}

TEST(DngLineaireEcrit, FloatSamplesAreScaledAndClamped) {
    Dossier d;
    // Two pixels of three channels, one case per sample. 0.5 becomes 0.5 * 65535 = 32767.5; -1 and
    // NaN become 0; 2.0 is held at 65535, the same as 1.0.
    const std::vector<float> px = {0.5f, -1.0f, NAN, 2.0f, 1.0f, 0.0f};
    DngLineaire im = image16({}, 2, 1);
    // Also drops the pointer into the temporary vector of the line above. Exactly one of pixels16
    // and pixels32 may be set; RefusalsAndFailures covers both and neither.
    im.pixels16 = nullptr;
    im.pixels32 = px.data();
    im.orientation = 0;
    const std::string chemin = d.fichier("lin32.dng");
    std::string erreur;
    ASSERT_TRUE(ecrireDngLineaire(chemin, im, DngExif{}, &erreur)) << erreur;
    Ouvert o(chemin);
    ASSERT_NE(o.tif, nullptr);
    EXPECT_EQ(nombres(o.tif, TIFFTAG_BITSPERSAMPLE), std::vector<double>{32});
    uint16_t format = 0;
    ASSERT_EQ(TIFFGetField(o.tif, TIFFTAG_SAMPLEFORMAT, &format), 1);
    EXPECT_EQ(format, SAMPLEFORMAT_IEEEFP);
    EXPECT_EQ(nombres(o.tif, TIFFTAG_ORIENTATION), std::vector<double>{1});
    float ligne[6];
    ASSERT_EQ(TIFFReadScanline(o.tif, ligne, 0, 0), 1);
    EXPECT_EQ(ligne[0], 32767.5f);
    EXPECT_EQ(ligne[1], 0.0f);
    EXPECT_EQ(ligne[2], 0.0f);
    EXPECT_EQ(ligne[3], 65535.0f);
    EXPECT_EQ(ligne[4], 65535.0f);
    uint64_t exif = 0;
    EXPECT_EQ(TIFFGetField(o.tif, TIFFTAG_EXIFIFD, &exif), 0) << "nothing for an EXIF directory";
}

TEST(DngLineaireEcrit, TheExifFlagDecidesTheExifDirectoryArtistAndCopyright) {
    Dossier d;
    const std::vector<uint16_t> px(3 * 4 * 2, 1000);
    DngExif sans = exifComplet();
    sans.avecMetadonnees = false;
    DngExif dateSeule;
    dateSeule.avecMetadonnees = true;
    // A date without its seconds does not have the EXIF form "YYYY:MM:DD HH:MM:SS". The tag is
    // left out, yet the directory is still written, with its version.
    dateSeule.dateOriginale = "2024:05:06 07:08";
    const std::string a = d.fichier("sans.dng"), b = d.fichier("date.dng");
    ASSERT_TRUE(ecrireDngLineaire(a, image16(px, 4, 2), sans, nullptr));
    ASSERT_TRUE(ecrireDngLineaire(b, image16(px, 4, 2), dateSeule, nullptr));
    {
        Ouvert o(a);
        uint64_t exif = 0;
        EXPECT_EQ(TIFFGetField(o.tif, TIFFTAG_EXIFIFD, &exif), 0);
        EXPECT_EQ(texte(o.tif, TIFFTAG_ARTIST), "<absent>");
        EXPECT_EQ(texte(o.tif, TIFFTAG_COPYRIGHT), "<absent>");
        EXPECT_EQ(texte(o.tif, TIFFTAG_MAKE), "Fabricant");
        EXPECT_EQ(texte(o.tif, TIFFTAG_SOFTWARE), "Ardelune Studio");
        uint32_t n = 0;
        const char* xmp = nullptr;
        EXPECT_EQ(TIFFGetField(o.tif, TIFFTAG_XMLPACKET, &n, &xmp), 1);
    }
    {
        Ouvert o(b);
        uint64_t exif = 0;
        ASSERT_EQ(TIFFGetField(o.tif, TIFFTAG_EXIFIFD, &exif), 1);
        uint32_t n = 0;
        const char* xmp = nullptr;
        EXPECT_EQ(TIFFGetField(o.tif, TIFFTAG_XMLPACKET, &n, &xmp), 0) << "no digital source type";
        ASSERT_EQ(TIFFReadEXIFDirectory(o.tif, exif), 1);
        EXPECT_EQ(texte(o.tif, EXIFTAG_DATETIMEORIGINAL), "<absent>");
        void* version = nullptr;
        ASSERT_EQ(TIFFGetField(o.tif, EXIFTAG_EXIFVERSION, &version), 1);
        // The version is four bytes with no terminating zero, hence the explicit length.
        EXPECT_EQ(std::string(static_cast<const char*>(version), 4), "0231");
    }
}

TEST(DngLineaireEcrit, RefusalsAndFailures) {
    Dossier d;
    const std::vector<uint16_t> px(3 * 4, 1);
    const std::vector<float> pf(3 * 4, 0.5f);
    // Valid except for having two sample sources at once; the next two have none and a width of
    // zero. All three must be refused before the file is created.
    DngLineaire deux = image16(px, 2, 2);
    deux.pixels32 = pf.data();
    DngLineaire aucun = image16(px, 2, 2);
    aucun.pixels16 = nullptr;
    DngLineaire vide = image16(px, 0, 2);
    for (const DngLineaire* im : {&deux, &aucun, &vide}) {
        std::string erreur;
        EXPECT_FALSE(ecrireDngLineaire(d.fichier("refus.dng"), *im, DngExif{}, &erreur));
        EXPECT_EQ(erreur, "image à écrire en DNG invalide");
        EXPECT_FALSE(existe(d.fichier("refus.dng")));
    }
    std::string erreur;
    // The parent directory does not exist, so opening fails, and the message must carry the path.
    const std::string ailleurs = d.fichier("absent/x.dng");
    EXPECT_FALSE(ecrireDngLineaire(ailleurs, image16(px, 2, 2), DngExif{}, &erreur));
    EXPECT_EQ(erreur, "impossible d'ouvrir le fichier DNG en écriture\u00a0: " + ailleurs);

    // A disk that fills: the partial file is deleted.
    std::vector<uint16_t> grand(std::size_t(300 * 200 * 3), 7);
    struct rlimit avant {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &avant), 0);
    // Going past the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it lets the write fail with EFBIG, the reason expected below.
    const auto signal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limite = avant;
    // Only the soft limit is lowered, so the test can raise it again without privileges. The
    // samples alone take 300 * 200 * 3 * 2 = 360000 bytes, well over 100000.
    limite.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limite), 0);
    // The result is kept and judged only after the limit and the signal handler are restored, as
    // both apply to the whole process and to the tests that follow.
    const bool ok = ecrireDngLineaire(d.fichier("plein.dng"), image16(grand, 300, 200), DngExif{}, &erreur);
    ::setrlimit(RLIMIT_FSIZE, &avant);
    std::signal(SIGXFSZ, signal);
    EXPECT_FALSE(ok);
    // The system's own reason, not a guess.
    EXPECT_EQ(erreur, std::string("échec d'écriture des données du DNG\u00a0: ") + std::strerror(EFBIG));
    EXPECT_FALSE(existe(d.fichier("plein.dng")));
}

TEST(DngLineaireEcrit, ThroughADescriptorFromTheStartOfTheFileLeftOpen) {
    Dossier d;
    const std::string chemin = d.fichier("fd.dng");
    {
        std::ofstream f(chemin, std::ios::binary);
        f << std::string(200000, 'x');  // longer than the DNG: cut
    }
    const int fd = ::open(chemin.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The position is moved away from 0 so that a writer starting at the current offset would
    // leave 1234 bytes of 'x' in front of the header, and the file would not open as a TIFF.
    ASSERT_EQ(::lseek(fd, 1234, SEEK_SET), 1234);
    const std::vector<uint16_t> px(std::size_t(7 * 5 * 3), 300);
    std::string erreur;
    ASSERT_TRUE(ecrireDngLineaire(fd, image16(px, 7, 5), DngExif{}, &erreur)) << erreur;
    struct stat st {};
    EXPECT_EQ(::fstat(fd, &st), 0);  // still the caller's
    // The samples take only 7 * 5 * 3 * 2 = 210 bytes, so a size still at 200000 would mean the
    // old contents were not cut off.
    EXPECT_LT(st.st_size, 200000);
    ::close(fd);
    Ouvert o(chemin);
    ASSERT_NE(o.tif, nullptr);
    EXPECT_EQ(nombres(o.tif, TIFFTAG_IMAGEWIDTH), std::vector<double>{7});
}

// A small sensor that the writer accepts as it stands; tests change single fields from there.
// Sample i is 600 + 100 * i, from 600 to 2900, above the black level and below the white. In the
// pattern 0 is red, 1 green and 2 blue.
DonneesCapteur capteurEssai() {
    DonneesCapteur c;
    c.largeur = 6;
    c.hauteur = 4;
    c.echantillons.resize(24);
    for (std::size_t i = 0; i < 24; ++i) c.echantillons[i] = uint16_t(600 + i * 100);
    c.cfa[0][0] = 0, c.cfa[0][1] = 1, c.cfa[1][0] = 1, c.cfa[1][1] = 2;
    c.niveauxNoir = {512, 512, 512, 512};
    c.niveauBlanc = 16383;
    const float m[3][3] = {{0.9f, -0.3f, -0.1f}, {-0.4f, 1.2f, 0.2f}, {-0.1f, 0.2f, 0.6f}};
    std::memcpy(c.camXyz, m, sizeof m);
    c.balanceTelleQuelle[0] = 2.0f, c.balanceTelleQuelle[1] = 1.0f, c.balanceTelleQuelle[2] = 1.5f;
    c.flip = 5;
    c.marque = "Maker";
    c.modele = "M1";
    return c;
}

TEST(DngMosaiqueEcrit, TagsOfTheSensor) {
    Dossier d;
    DonneesCapteur c = capteurEssai();
    // Green first instead of the red first of capteurEssai, so a writer with a fixed pattern would
    // be caught.
    c.cfa[0][0] = 1, c.cfa[0][1] = 0, c.cfa[1][0] = 2, c.cfa[1][1] = 1;
    const std::string a = d.fichier("a.dng");
    std::string erreur;
    ASSERT_TRUE(ecrireDngMosaique(a, c, DngExif{}, &erreur)) << erreur;
    {
        Ouvert o(a);
        ASSERT_NE(o.tif, nullptr);
        EXPECT_EQ(nombres(o.tif, TIFFTAG_PHOTOMETRIC), std::vector<double>{PHOTOMETRIC_CFA});
        EXPECT_EQ(nombres(o.tif, TIFFTAG_ORIENTATION), std::vector<double>{8});
        EXPECT_EQ(nombres(o.tif, 33421), (std::vector<double>{2, 2}));
        EXPECT_EQ(nombres(o.tif, 33422), (std::vector<double>{1, 0, 2, 1}));
        EXPECT_EQ(nombres(o.tif, 50710), (std::vector<double>{0, 1, 2}));
        // Four equal black levels are reduced to a 1 × 1 pattern with a single value; once one
        // differs, as in the second half of the test, the full 2 × 2 set is written.
        EXPECT_EQ(nombres(o.tif, 50713), (std::vector<double>{1, 1}));
        EXPECT_EQ(nombres(o.tif, 50714), std::vector<double>{512});
        EXPECT_EQ(nombres(o.tif, 50717), std::vector<double>{16383});
        // The neutral is the inverse of the white balance gains relative to green: gains of 2, 1
        // and 1.5 give 1 / 2 = 0.5, 1 and 1 / 1.5 = 0.6667.
        const auto neutre = nombres(o.tif, 50728);
        ASSERT_EQ(neutre.size(), 3u);
        EXPECT_NEAR(neutre[0], 0.5, 1e-6);
        EXPECT_NEAR(neutre[1], 1.0, 1e-6);
        EXPECT_NEAR(neutre[2], 0.6667, 1e-4);
        EXPECT_EQ(texte(o.tif, TIFFTAG_UNIQUECAMERAMODEL), "Maker M1");
        EXPECT_EQ(texte(o.tif, TIFFTAG_SOFTWARE), "Ardelune Studio");
        std::vector<uint16_t> ligne(6);
        ASSERT_EQ(TIFFReadScanline(o.tif, ligne.data(), 3, 0), 1);
        // Row 3, column 0 of a sensor 6 wide is sample 3 * 6 + 0 = 18, that is 2400.
        EXPECT_EQ(ligne[0], 600 + 18 * 100);
    }
    // The same path is written again; the block above has already closed its handle on the first
    // version.
    c.niveauxNoir = {512, 513, 512, 512};
    c.flip = 6;
    ASSERT_TRUE(ecrireDngMosaique(a, c, DngExif{}, &erreur)) << erreur;
    Ouvert o(a);
    EXPECT_EQ(nombres(o.tif, 50713), (std::vector<double>{2, 2}));
    EXPECT_EQ(nombres(o.tif, 50714), (std::vector<double>{512, 513, 512, 512}));
    EXPECT_EQ(nombres(o.tif, TIFFTAG_ORIENTATION), std::vector<double>{6});
}

TEST(DngMosaiqueEcrit, SensorDataAReaderCouldNotInterpretAreRefused) {
    Dossier d;
    struct Cas {
        const char* nom;
        std::function<void(DonneesCapteur&)> abimer;
        std::string attendu;
    };
    // Each case spoils one thing in an otherwise valid sensor and expects the exact message.
    // "matrice" also clears the model, which is why a space is left after "Maker" in its text.
    // "deux rouges" leaves the pattern without a blue.
    const std::vector<Cas> cas = {
        {"taille", [](DonneesCapteur& c) { c.echantillons.pop_back(); }, "données capteur incomplètes, DNG mosaïque non écrit"},
        {"noir", [](DonneesCapteur& c) { c.niveauxNoir.clear(); }, "données capteur incomplètes, DNG mosaïque non écrit"},
        {"blanc", [](DonneesCapteur& c) { c.niveauBlanc = 0; }, "données capteur incomplètes, DNG mosaïque non écrit"},
        {"matrice", [](DonneesCapteur& c) { std::memset(c.camXyz, 0, sizeof c.camXyz), c.modele.clear(); },
         "LibRaw ne fournit pas de matrice couleur pour ce boîtier (Maker )\u00a0: le DNG mosaïque n'est pas écrit, un "
         "lecteur ne saurait pas en interpréter les couleurs."},
        {"balance", [](DonneesCapteur& c) { c.balanceTelleQuelle[2] = 0; },
         "balance des blancs du boîtier illisible (Maker M1)\u00a0: le DNG mosaïque n'est pas écrit."},
        {"deux rouges", [](DonneesCapteur& c) { c.cfa[1][1] = 0; }, "motif CFA non Bayer 2 × 2, DNG mosaïque non écrit"},
        {"couleur 3", [](DonneesCapteur& c) { c.cfa[0][0] = 3; }, "motif CFA non Bayer 2 × 2, DNG mosaïque non écrit"},
    };
    for (const Cas& x : cas) {
        SCOPED_TRACE(x.nom);
        // Built afresh for each case, so the damage of one does not carry over to the next.
        DonneesCapteur c = capteurEssai();
        x.abimer(c);
        std::string erreur;
        EXPECT_FALSE(ecrireDngMosaique(d.fichier("r.dng"), c, DngExif{}, &erreur));
        EXPECT_EQ(erreur, x.attendu);
        EXPECT_FALSE(existe(d.fichier("r.dng")));
    }
}

std::string materiel(const char* relatif) { return std::string(ARL_TESTDATA_DIR) + "/" + relatif; }

// The ColorMatrix1 of a DNG, read with libtiff.
std::vector<double> matriceDng(const std::string& chemin) {
    // Empty when the file does not open or has no such tag; the caller checks for nine values.
    Ouvert o(chemin);
    return o.tif != nullptr ? nombres(o.tif, 50721) : std::vector<double>{};
}

// The Bayer mosaic of a real RAW file written as DNG: LibRaw reads back the
// same sensor, sample for sample, and its tools open it (and a linear DNG
// of the same size) with the source's pattern and size.
void verifierMosaique(const std::string& source, bool matriceDuDng) {
    std::string erreur;
    auto capteur = lireDonneesCapteur(source, &erreur);
    ASSERT_TRUE(capteur) << erreur;
    // Absolute values, so that coefficients of opposite sign cannot cancel out: the sum is 0 only
    // if no matrix was supplied.
    double somme = 0;
    for (const auto& l : capteur->camXyz)
        for (float v : l) somme += std::fabs(v);
    if (somme == 0 && matriceDuDng) {
        // LibRaw keeps a DNG's own matrix apart from its camera table.
        const auto m = matriceDng(source);
        ASSERT_EQ(m.size(), 9u);
        // The tag lists the matrix row by row: value 5 goes to row 5 / 3 = 1, column 5 % 3 = 2.
        for (int i = 0; i < 9; ++i) capteur->camXyz[i / 3][i % 3] = float(m[std::size_t(i)]);
    }
    Dossier d;
    const std::string mosaique = d.fichier("mosaique.dng");
    DngExif exif;
    exif.marque = capteur->marque;
    exif.modele = capteur->modele;
    ASSERT_TRUE(ecrireDngMosaique(mosaique, *capteur, exif, &erreur)) << erreur;
    // The reader that opened the source also reads the copy, so both sides of the comparisons
    // below went through the same decoding.
    const auto relu = lireDonneesCapteur(mosaique, &erreur);
    ASSERT_TRUE(relu) << erreur;
    EXPECT_EQ(relu->largeur, capteur->largeur);
    EXPECT_EQ(relu->hauteur, capteur->hauteur);
    EXPECT_EQ(0, std::memcmp(relu->cfa, capteur->cfa, sizeof relu->cfa));
    EXPECT_TRUE(relu->echantillons == capteur->echantillons);
    EXPECT_EQ(relu->niveauBlanc, capteur->niveauBlanc);
    EXPECT_EQ(relu->niveauxNoir.front(), capteur->niveauxNoir.front());

    std::vector<uint16_t> rgb(std::size_t(capteur->largeur) * std::size_t(capteur->hauteur) * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint16_t((i * 37) & 0xFFFF);
    const std::string lineaire = d.fichier("lineaire.dng");
    ASSERT_TRUE(ecrireDngLineaire(lineaire, image16(rgb, capteur->largeur, capteur->hauteur), exif, &erreur)) << erreur;

    const Resultat avant = lancer("raw-identify", "-v '" + source + "'");
    // GTEST_SKIP returns from this function only. The sample-for-sample checks stand above it so
    // that they run without the tools, and callers do nothing after the call.
    if (avant.code < 0) GTEST_SKIP() << "raw-identify absent (libraw-bin)";
    // Cuts out the text from a label to the end of its line, so whole lines of two outputs can be
    // compared. On a last line without a newline, substr stops at the end of the text.
    auto ligne = [](const std::string& sortie, const char* debut) {
        const std::size_t at = sortie.find(debut);
        return at == std::string::npos ? std::string("<absent>") : sortie.substr(at, sortie.find('\n', at) - at);
    };
    const Resultat apres = lancer("raw-identify", "-v '" + mosaique + "'");
    EXPECT_EQ(apres.code, 0) << apres.sortie;
    EXPECT_EQ(ligne(apres.sortie, "Filter pattern"), ligne(avant.sortie, "Filter pattern")) << apres.sortie;
    EXPECT_EQ(ligne(apres.sortie, "Image size"), ligne(avant.sortie, "Image size")) << apres.sortie;
    const Resultat lin = lancer("raw-identify", "-v '" + lineaire + "'");
    EXPECT_EQ(lin.code, 0) << lin.sortie;
    EXPECT_EQ(ligne(lin.sortie, "Image size"), ligne(avant.sortie, "Image size")) << lin.sortie;
    for (const std::string& fichier : {mosaique, lineaire}) {
        SCOPED_TRACE(fichier);
        // The converted picture lands next to its input, hence inside the scratch directory, and
        // is deleted with it.
        const Resultat r = lancer("dcraw_emu", "-w '" + fichier + "'");
        ASSERT_GE(r.code, 0) << "dcraw_emu absent";
        std::error_code ec;
        // dcraw_emu exits 0 even when it fails: the picture it wrote decides.
        EXPECT_GT(fs::file_size(fichier + ".ppm", ec), std::uintmax_t(capteur->largeur) * capteur->hauteur * 3) << r.sortie;
    }
}

TEST(DngMosaiqueEcrit, ARealDngKeepsItsPatternSizeAndSamples) {
    const std::string source = materiel("raw/colorchart.dng");
    if (!existe(source)) GTEST_SKIP() << "test material absent: " << source;
    // A DNG may carry its matrix only in its own tag, so it may be taken from there when LibRaw's
    // is all zero.
    verifierMosaique(source, true);
}

TEST(DngMosaiqueEcrit, ACameraRawKeepsItsPatternSizeAndSamples) {
    const std::string source = materiel("raw/Canon_PowerShot_G2_CRW_0305.CRW");
    if (!existe(source)) GTEST_SKIP() << "test material absent: " << source;
    // Here the matrix has to come from LibRaw itself. If it were all zero, the mosaic writer would
    // refuse the sensor and the test would fail at that point.
    verifierMosaique(source, false);
}

}  // namespace
}  // namespace vantorel::merge
