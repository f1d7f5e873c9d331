// The merge driver end to end and the merged float DNG. Fixtures: a
// bracket of three 16-bit linear DNGs written from one real photo (a Canon
// PowerShot G2 RAW decoded at half size) scaled by x0.25, x1 and x4, with
// shutter times 1/400, 1/100 and 1/25 s, the last shifted by (10, 3) px;
// read back with libtiff and exiftool.

#include "merge/dng_ecriture.h"
#include "merge/dng_fusion.h"
#include "merge/run_merge.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace vantorel::merge {
namespace run_essai {

namespace fs = std::filesystem;

// Owns a fresh temporary directory and deletes it with all its contents when destroyed, also when
// an ASSERT leaves the test early.
struct Dossier {
    fs::path chemin;
    Dossier() {
        // mkdtemp writes the generated name over the six X characters, so it needs a writable
        // buffer and the path is read back afterwards.
        std::string m = (fs::temp_directory_path() / "arl-fusion-XXXXXX").string();
        if (::mkdtemp(m.data()) == nullptr) ADD_FAILURE() << "mkdtemp";
        chemin = m;
    }
    ~Dossier() {
        std::error_code ec;
        // The error_code form does not throw, which matters inside a destructor.
        fs::remove_all(chemin, ec);
    }
    std::string fichier(const char* nom) const { return (chemin / nom).string(); }
};

// Written once and shared; the files stay until the static is destroyed at program exit. If the
// photo cannot be decoded, the directory is returned empty and the tests then fail on reading
// their sources.
const Dossier& bracket() {
    static const Dossier d = [] {
        Dossier dossier;
        std::string error;
        std::optional<DecodedExposure> src = decodeSource(
            std::string(ARL_TESTDATA_DIR) + "/raw/Canon_PowerShot_G2_CRW_0305.CRW", true, &error);
        EXPECT_TRUE(src.has_value()) << error;
        if (!src) return dossier;
        const MergeImage& m = src->image;
        const double poses[3] = {0.25, 1.0, 4.0};
        const char* noms[3] = {"a.dng", "b.dng", "c.dng"};
        for (int k = 0; k < 3; ++k) {
            MergeImage e = k == 2 ? shiftImage(m, 10, 3) : m;
            std::vector<uint16_t> px(e.pixels.size());
            // Adding 0.5 before the cast rounds to nearest, and the clamp clips as a sensor would.
            // A sample of 0.5 is stored as 8192 at x0.25, but at x4 it would exceed the range and
            // becomes 65535.
            for (std::size_t i = 0; i < px.size(); ++i)
                px[i] = uint16_t(std::clamp(e.pixels[i] * poses[k] * 65535.0 + 0.5, 0.0, 65535.0));
            DngLineaire l;
            l.largeur = e.width;
            l.hauteur = e.height;
            // The structure only points at px, which has to live until the file is written.
            l.pixels16 = px.data();
            const double srgb[3][3] = {{3.2404542, -1.5371385, -0.4985314},
                                       {-0.969266, 1.8760108, 0.041556},
                                       {0.0556434, -0.2040259, 1.0572252}};
            std::copy(&srgb[0][0], &srgb[0][0] + 9, &l.matrice[0][0]);
            l.modeleUnique = "Essai X1";
            l.logiciel = "essai";
            DngExif exif;
            exif.marque = "Essai";
            exif.modele = "X1";
            exif.avecMetadonnees = true;
            // Aperture and ISO are the same in the three files, so the exposure ratios computed
            // from the metadata are those of the shutter times, and they match the factors applied
            // to the pixels.
            exif.tempsPose = 0.01 * poses[k];
            exif.ouverture = 4;
            exif.iso = 100;
            EXPECT_TRUE(ecrireDngLineaire(dossier.fichier(noms[k]), l, exif, &error)) << error;
        }
        return dossier;
    }();
    return d;
}

// The order counts, since the first path supplies the metadata of the merged result.
std::vector<std::string> chemins() {
    return {bracket().fichier("a.dng"), bracket().fichier("b.dng"), bracket().fichier("c.dng")};
}

TEST(MergeRun, HdrOfTheBracketEndToEnd) {
    MergeRequest r;
    r.paths = chemins();
    std::vector<std::string> etapes;
    const MergeOutput o = runMerge(r, [&](const std::string& s, int32_t, int32_t) { etapes.push_back(s); }, nullptr);
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_EQ(etapes.front(), "Decodage des sources");
    EXPECT_EQ(etapes.back(), "Fusion HDR terminee");
    EXPECT_EQ(o.reference.model, "X1");
    EXPECT_TRUE(o.reference.exposureKnown);
    EXPECT_GT(o.dynamicRangeEv, 2.0);
    EXPECT_TRUE(isValid(o.image));

    // A second directory, so that the output never lands among the shared fixtures.
    Dossier sortie;
    std::string error;
    const std::string dng = sortie.fichier("fusion-HDR.dng");
    ASSERT_TRUE(writeMergeDng(dng, o, MergeMode::Hdr, &error)) << error;
    // Data goes to a temporary name beside the target, and none of it may remain after a success.
    EXPECT_FALSE(fs::exists(dng + ".arl-tmp"));
    TIFF* tif = TIFFOpen(dng.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    uint32_t w = 0, h = 0, parBande = 0;
    uint16_t format = 0, photo = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &parBande);
    TIFFGetField(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photo);
    EXPECT_EQ(w, uint32_t(o.image.width));
    EXPECT_EQ(h, uint32_t(o.image.height));
    // A pixel takes 12 bytes, three 32-bit floats, and a strip aims at 262144 bytes. A width of
    // 1000 gives 21 rows per strip; very wide images still get one row, and small ones never more
    // than their height.
    EXPECT_EQ(parBande, std::min(h, std::max(1u, 262144u / (w * 12u))));
    EXPECT_EQ(format, SAMPLEFORMAT_IEEEFP);
    // This is the LinearRaw photometric value of the DNG standard.
    EXPECT_EQ(photo, 34892);
    std::vector<float> ligne(std::size_t(w) * 3);
    double pire = 0;
    for (uint32_t y = 0; y < h; y += 37) {
        ASSERT_EQ(TIFFReadScanline(tif, ligne.data(), y, 0), 1);
        for (std::size_t i = 0; i < ligne.size(); ++i) {
            // An HDR result is stored at 0.9 of full scale: 1.0 becomes 58981.5, and highlights up
            // to about 1.11 survive before the clamp cuts them.
            const float attendu = std::clamp(o.image.pixels[std::size_t(y) * w * 3 + i] * 0.9f * 65535.0f, 0.0f,
                                             65535.0f);
            pire = std::max(pire, double(std::fabs(ligne[i] - attendu)));
        }
    }
    // Neighbouring floats near 65535 are about 0.004 apart, so this leaves room for rounding and
    // nothing else.
    EXPECT_LT(pire, 0.02);
    TIFFClose(tif);

    // The -n option prints raw values, so the illuminant reads as 21 and not as a name. The quotes
    // keep a temporary path with spaces in one piece.
    FILE* p = ::popen(("exiftool -s -s -n -UniqueCameraModel -CalibrationIlluminant1 -Make -Model -DNGVersion '" +
                       dng + "' 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string texte;
    char tampon[512];
    while (std::fgets(tampon, sizeof tampon, p) != nullptr) texte += tampon;
    // The shell starts even when exiftool is not installed, so popen succeeds and only the exit
    // status tells. The tags are checked just when the tool ran without error.
    if (::pclose(p) == 0) {
        for (const char* attendu : {"UniqueCameraModel: Ardelune HDR (X1)", "CalibrationIlluminant1: 21",
                                    "Make: Essai", "Model: X1", "DNGVersion: 1 4 0 0"})
            EXPECT_NE(texte.find(attendu), std::string::npos) << attendu << "\n" << texte;
    }
}

TEST(MergeRun, PanoramaWritesTheFullWhiteLevel) {
    MergeOutput o;
    // The result is built by hand, and the writer refuses one that is not marked ok.
    o.ok = true;
    o.image.width = 3;
    o.image.height = 2;
    o.image.pixels.assign(18, 1.0f);
    o.image.pixels[0] = -1.0f;
    o.image.pixels[1] = NAN;
    o.image.pixels[2] = 7.0f;
    Dossier d;
    const std::string dng = d.fichier("p.dng");
    std::string error;
    ASSERT_TRUE(writeMergeDng(dng, o, MergeMode::Panorama, &error)) << error;
    TIFF* tif = TIFFOpen(dng.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    std::vector<float> ligne(9);
    ASSERT_EQ(TIFFReadScanline(tif, ligne.data(), 0, 0), 1);
    // A panorama gets no 0.9 factor, so 1.0 reaches 65535 exactly. The negative sample and the NaN
    // both become 0, and 7.0 is cut to the maximum.
    EXPECT_EQ(ligne, (std::vector<float>{0, 0, 65535, 65535, 65535, 65535, 65535, 65535, 65535}));
    char* modele = nullptr;
    ASSERT_EQ(TIFFGetField(tif, 50708, &modele), 1);
    // With no source model there is no suffix in parentheses, unlike the HDR name above. The
    // string belongs to libtiff, so it is compared before the file is closed.
    EXPECT_STREQ(modele, "Ardelune Panorama");
    TIFFClose(tif);
}

TEST(MergeRun, FailedWritesLeaveNoFile) {
    Dossier d;
    std::string error;
    MergeOutput rate;
    // A result that is not ok is refused before the image is looked at, and an empty image is
    // refused by the lower writer. Neither may create the file.
    EXPECT_FALSE(writeMergeDng(d.fichier("x.dng"), rate, MergeMode::Hdr, &error));
    EXPECT_EQ(error, "resultat de fusion invalide : rien a ecrire");
    EXPECT_FALSE(writeLinearFloatDng(d.fichier("x.dng"), MergeImage{}, {}, &error));
    EXPECT_EQ(error, "image de fusion invalide (dimensions nulles)");
    EXPECT_FALSE(fs::exists(d.fichier("x.dng")));

    // A disk that fills mid-write: neither the final nor the temporary name stays.
    MergeImage grand;
    grand.width = 400;
    grand.height = 300;
    grand.pixels.assign(std::size_t(400) * 300 * 3, 0.5f);
    struct rlimit avant {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &avant), 0);
    // Going over the size limit raises SIGXFSZ, which ends the process by default. Once ignored,
    // the write simply fails with an error, as on a full disk.
    const auto signal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limite = avant;
    // The pixels need 1,440,000 bytes, so the limit is hit mid-write. Only the soft limit is
    // lowered, which lets the process raise it again.
    limite.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limite), 0);
    const std::string plein = d.fichier("plein.dng");
    // The limit holds for the whole process, so results are only stored here and checked after it
    // is restored; an ASSERT leaving early would hand the limit on to later tests.
    const bool ok = writeLinearFloatDng(plein, grand, {}, &error);
    const int fd = ::open(d.fichier("reserve.dng").c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // With a descriptor the writer knows no name to delete, so on failure it empties the file and
    // leaves closing to the caller. A null error pointer is accepted.
    const bool okFd = fd >= 0 && writeLinearFloatDng(fd, grand, {}, nullptr);
    ::setrlimit(RLIMIT_FSIZE, &avant);
    std::signal(SIGXFSZ, signal);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "echec d'ecriture des donnees du DNG (disque plein ?)");
    EXPECT_FALSE(fs::exists(plein));
    EXPECT_FALSE(fs::exists(plein + ".arl-tmp"));
    EXPECT_FALSE(okFd);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fs::file_size(d.fichier("reserve.dng")), 0u);  // emptied, the name the caller's to remove
    ::close(fd);
}

TEST(MergeRun, DecodingFailuresAndCancel) {
    const std::string jpeg = std::string(ARL_TESTDATA_DIR) + "/jpeg/Nikon_D90_DSC_0010.JPG";
    std::vector<std::string> etapes;
    MergeRequest r;
    r.preview = true;
    // The unreadable source sits second of three, so the sources before and after it are both
    // good.
    r.paths = {chemins()[0], jpeg, chemins()[1]};
    MergeOutput o = runMerge(r, [&](const std::string& s, int32_t i, int32_t) {
        etapes.push_back(s + std::to_string(i));
    }, nullptr);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.error, "source non reconnue comme RAW (formats geres : ARW, DNG, CR2/CR3, NEF, RAF...) : " + jpeg);
    // Indices 0 and 1 are reported and 2 is not: the third source is left untouched once the
    // second has failed.
    EXPECT_EQ(etapes, (std::vector<std::string>{"Decodage des sources0", "Decodage des sources1"}));

    CancelToken leve(true);
    for (MergeMode mode : {MergeMode::Hdr, MergeMode::Panorama, MergeMode::HdrPanorama}) {
        MergeRequest c;
        c.mode = mode;
        // Both inputs are filled in, so whichever one a mode reads it has sources, and the raised
        // token is the only reason to stop.
        c.paths = chemins();
        c.groups = {chemins(), chemins()};
        etapes.clear();
        const MergeOutput annule = runMerge(c, [&](const std::string& s, int32_t, int32_t) { etapes.push_back(s); },
                                            &leve);
        EXPECT_EQ(annule.error, "annule");
        EXPECT_TRUE(etapes.empty());
    }
    MergeRequest vide;
    EXPECT_EQ(runMerge(vide, {}, nullptr).error, "la fusion HDR demande au moins deux poses");
}

// Sources decoded side by side still fail on the first in order, whichever
// decode ends first, and a later pair is not started.
TEST(MergeRun, TheFirstFailingSourceInOrderIsNamed) {
    const std::string d90 = std::string(ARL_TESTDATA_DIR) + "/jpeg/Nikon_D90_DSC_0010.JPG";
    const std::string d3100 = std::string(ARL_TESTDATA_DIR) + "/jpeg/Nikon_D3100_DSC_0007.JPG";
    const std::string refus = "source non reconnue comme RAW (formats geres : ARW, DNG, CR2/CR3, NEF, RAF...) : ";
    std::vector<int32_t> rangs;
    MergeRequest r;
    r.preview = true;
    // The first pair is 0 and 1. Source 0 fails, so 2 and 3 are never reported, although source 2
    // would fail as well.
    r.paths = {d90, chemins()[0], d3100, chemins()[1]};
    MergeOutput o = runMerge(r, [&](const std::string&, int32_t i, int32_t) { rangs.push_back(i); }, nullptr);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.error, refus + d90);
    EXPECT_EQ(rangs, (std::vector<int32_t>{0, 1}));
    // Now the first pair is good and both sources of the second one fail. All four are reported,
    // and the error names index 2, not index 3.
    r.paths = {chemins()[0], chemins()[1], d3100, d90};
    rangs.clear();
    o = runMerge(r, [&](const std::string&, int32_t i, int32_t) { rangs.push_back(i); }, nullptr);
    EXPECT_EQ(o.error, refus + d3100);
    EXPECT_EQ(rangs, (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST(MergeRun, HdrPanoramaTakesItsReferenceFromTheFirstNonEmptyGroup) {
    MergeRequest r;
    r.mode = MergeMode::HdrPanorama;
    r.preview = true;
    r.groups = {{}, {chemins()[1]}};
    const MergeOutput o = runMerge(r, {}, nullptr);
    // The empty first group makes the run fail, yet the metadata of the first real source is still
    // filled in. A failed result can therefore carry a reference.
    EXPECT_EQ(o.error, "position de panorama sans pose");
    EXPECT_EQ(o.reference.model, "X1");
}

}  // namespace run_essai
}  // namespace vantorel::merge

namespace vantorel::merge {
namespace run_essai {

TEST(MergeRun, MergedDngOpensInOurDecoder) {
    MergeRequest r;
    r.paths = chemins();
    r.preview = true;
    const MergeOutput o = runMerge(r, {}, nullptr);
    ASSERT_TRUE(o.ok) << o.error;
    Dossier d;
    const std::string dng = d.fichier("fusion-HDR.dng");
    std::string error;
    ASSERT_TRUE(writeMergeDng(dng, o, MergeMode::Hdr, &error)) << error;
    for (bool demi : {false, true}) {
        std::optional<DecodedExposure> relu = decodeSource(dng, demi, &error);
        ASSERT_TRUE(relu.has_value()) << error;
        EXPECT_EQ(relu->make, "Essai");
        EXPECT_EQ(relu->model, "X1");
        // Half-size decoding halves each side, and the integer division drops an odd last column.
        const int w = demi ? o.image.width / 2 : o.image.width;
        ASSERT_EQ(relu->image.width, w);
        // Merged pixels have no one-to-one counterpart at half size, so only width and metadata
        // are checked there.
        if (demi) continue;
        double pire = 0;
        // 101 leaves a remainder of 2 when divided by 3, so the samples taken cover all three
        // channels.
        for (std::size_t i = 0; i < o.image.pixels.size(); i += 101) {
            // The decoder returns values as stored, so the 0.9 factor of the HDR writer is still
            // in them: a merged 1.0 reads back as 0.9.
            const float attendu = std::clamp(o.image.pixels[i] * 0.9f, 0.0f, 1.0f);
            pire = std::max(pire, double(std::fabs(relu->image.pixels[i] - attendu)));
        }
        EXPECT_LT(pire, 2e-4);  // through 16 bits and the identity colour matrix
    }
}

}  // namespace run_essai
}  // namespace vantorel::merge
