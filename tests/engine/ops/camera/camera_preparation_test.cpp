#include "engine/ops/camera/camera_preparation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/decode/raw/bayer/bayer_mosaic.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/decode/raw/sensor_read.h"
#include "engine/compute/mat3.h"
#include "engine/ops/camera/camera_rendering_state.h"
#include "tests/engine/decode/dng_writer.h"
#include "tests/engine/support/jpeg_memoire.h"

namespace {

using namespace vantorel::engine;
using namespace vantorel::engine::ops;
namespace fs = std::filesystem;

TEST(CameraPreparation, ReferenceModelsMapExactly) {
    struct Cas {
        const char* modele;
        const char* reference;
        bool mappe;
    };
    const Cas cas[] = {
        {"ILCE-7M4", "ILCE-7CM2", true}, {"ZV-E10", "ILCE-6600", true}, {"X100V", "X-S10", true},
        {"Q-P", "Q (Typ 116)", true},    {"SL2", "Q2", true},           {"ilce-7m4", "ilce-7m4", false},
        {"ILCE-7M4 ", "ILCE-7M4 ", false}, {"X-S10", "X-S10", false},  {"", "", false},
    };
    for (const Cas& c : cas) {
        bool mappe = !c.mappe;
        EXPECT_EQ(preparation::modeleDeReference(c.modele, &mappe), c.reference) << c.modele;
        EXPECT_EQ(mappe, c.mappe) << c.modele;
    }
}

TEST(CameraPreparation, ChannelGainsByModel) {
    EXPECT_EQ(preparation::gainsParModele("X100S"), (std::array<double, 3>{0.9212, 0.9216, 0.882}));
    EXPECT_EQ(preparation::gainsParModele("ILCE-6000"), (std::array<double, 3>{1.02, 1.02, 1.0171}));
    EXPECT_EQ(preparation::gainsParModele("ILCE-7M4"), (std::array<double, 3>{1, 1, 1}));
}

TEST(CameraPreparation, CropMirrorsThenSwapsAxes) {
    using preparation::orienterCadre;
    const std::array<double, 4> c{0.1, 0.2, 0.7, 0.9};
    struct Cas {
        int flip;
        std::array<double, 4> attendu;
    };
    const Cas cas[] = {
        {0, {0.1, 0.2, 0.7, 0.9}},
        {1, {0.3, 0.2, 0.9, 0.9}},
        {2, {0.1, 0.1, 0.7, 0.8}},
        {3, {0.3, 0.1, 0.9, 0.8}},
        {4, {0.2, 0.1, 0.9, 0.7}},
        // Mirrors first, then the swap: 5 = mirror x then swap.
        {5, {0.2, 0.3, 0.9, 0.9}},
        {6, {0.1, 0.1, 0.8, 0.7}},
    };
    for (const Cas& k : cas) {
        const auto r = orienterCadre(c, k.flip);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(r[i], k.attendu[i], 1e-12) << "flip " << k.flip << " " << i;
    }
}

TEST(CameraPreparation, BalanceContextKeepsWhiteNeutral) {
    // Without balance the context is sRGB to Rec. 2020 itself (its rows sum to 1).
    const Matrice3 neutre = preparation::matriceContexteBalance(1, 1, 1);
    const Matrice3 s{0.6274039149284363,   0.3292830288410187,  0.04331306740641594,
                     0.06909728795289993,  0.9195404052734375,  0.011362316086888313,
                     0.016391439363360405, 0.08801330626010895, 0.8955952525138855};
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(neutre[k], s[k], 2e-6) << k;

    // With a balance, equal camera values (the white after the balance) stay
    // neutral, and the entries average 1.
    for (const auto& m : {std::array<double, 3>{2, 1, 1.5}, std::array<double, 3>{1, 1.3, 3.1}}) {
        const Matrice3 w = preparation::matriceContexteBalance(m[0], m[1], m[2]);
        double somme = 0;
        for (double v : w) somme += v;
        EXPECT_NEAR(somme, 3, 1e-12);
        const double r = w[0] + w[1] + w[2], g = w[3] + w[4] + w[5], b = w[6] + w[7] + w[8];
        EXPECT_NEAR(r / g, 1, 1e-6);
        EXPECT_NEAR(b / g, 1, 1e-6);
    }
}

TEST(CameraPreparation, NullTargetsAndUnreadableFiles) {
    std::string message = "inchangé";
    EXPECT_FALSE(preparerRenduBoitier("/nowhere.dng", nullptr, &message));
    EXPECT_EQ(message, "inchangé");
    EXPECT_FALSE(poserRenduBoitier(nullptr, "/nowhere.dng", &message));

    DevelopParams params;
    params.renderVersion = 7;
    params.cameraProfile.dcp = "avant.dcp";
    const DevelopParams avant = params;
    EXPECT_FALSE(poserRenduBoitier(&params, "/nowhere/absent.cr2", &message));
    EXPECT_EQ(message.rfind("Ouverture capteur : ", 0), 0u) << message;
    EXPECT_EQ(params.renderVersion, 7);
    EXPECT_EQ(params.cameraProfile, avant.cameraProfile);

    // Headers of a RAW without its sensor data: refused, profile kept.
    CameraProfile profil;
    profil.dcp = "garde.dcp";
    const fs::path vide = fs::path(ARL_TESTDATA_DIR) / "raw" / "metadata-only" / "exiftool_Nikon.nef";
    if (!fs::exists(vide)) GTEST_SKIP() << "test material absent: " << vide;
    EXPECT_FALSE(preparerRenduBoitier(vide.string(), &profil, &message));
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(profil.dcp, "garde.dcp");
}

TEST(CameraPreparation, RealRawPreparesAndPassesItsCheck) {
    const fs::path fichier = fs::path(ARL_TESTDATA_DIR) / "raw" / "Canon_PowerShot_G2_CRW_0305.CRW";
    if (!fs::exists(fichier)) GTEST_SKIP() << "test material absent: " << fichier;
    CameraProfile profil;
    profil.dcp = "sera-vide.dcp";
    std::string message;
    ASSERT_TRUE(preparerRenduBoitier(fichier.string(), &profil, &message)) << message;
    EXPECT_EQ(message.rfind("PowerShot G2 : ", 0), 0u) << message;
    EXPECT_TRUE(profil.dcp.empty());
    EXPECT_EQ(profil.baselineExposure, 0);
    // As-shot multipliers 1658, 1036 (twice), 1685, divided by the smallest.
    EXPECT_DOUBLE_EQ(profil.wbMul[0], 1658.0 / 1036.0);
    EXPECT_DOUBLE_EQ(profil.wbMul[1], 1.0);
    EXPECT_DOUBLE_EQ(profil.wbMul[2], 1685.0 / 1036.0);
    EXPECT_NE(profil.camToSrgb, (std::array<double, 9>{}));

    const auto objet = nlohmann::json::parse(profil.boitierTramevoile);
    EXPECT_EQ(objet.dump(), profil.boitierTramevoile);  // compact, keys in byte order
    EXPECT_EQ(objet.at("version"), 13);
    EXPECT_EQ(objet.at("model"), "PowerShot G2");
    // The fitted model is the camera's rendering: no finishing on top.
    EXPECT_EQ(objet.at("contraste"), 0.0);
    EXPECT_EQ(objet.at("vibrance"), 0.0);
    EXPECT_EQ(objet.at("saturation"), 0.0);
    EXPECT_EQ(objet.at("dro"), -1);
    EXPECT_EQ(message, "PowerShot G2 : " + objet.at("origine").get<std::string>());
    // A checked text is in the state cache and renders.
    EXPECT_NE(chargerEtatBoitier(profil), nullptr);

    DevelopParams params;
    ASSERT_TRUE(poserRenduBoitier(&params, fichier.string(), &message)) << message;
    EXPECT_EQ(params.renderVersion, 13);
    EXPECT_EQ(params.cameraProfile, profil);  // the same file prepares to the same text
}

// A mosaic of coloured patches whose embedded preview is the camera's own
// rendering of it: a colour matrix and a strong tone the fit has to find.
TEST(CameraPreparation, SyntheticDngFitsItsEmbeddedJpeg) {
    constexpr int kL = 384, kH = 256, kPatch = 8;
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(0.03, 0.75);
    std::vector<std::array<double, 3>> patches((kL / kPatch) * (kH / kPatch));
    for (auto& p : patches) p = {u(gen), u(gen), u(gen)};
    auto patch = [&](int x, int y) -> const std::array<double, 3>& {
        return patches[(y / kPatch) * (kL / kPatch) + x / kPatch];
    };
    // Balanced camera values to display sRGB: a mild matrix, then a steep
    // tone on luminance, then the sRGB transfer.
    const double m[9] = {1.25, -0.2, -0.05, -0.1, 1.2, -0.1, 0.0, -0.25, 1.25};
    std::vector<uint8_t> apercu(std::size_t(kL) * kH * 3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kL; ++x) {
            const auto& b = patch(x, y);
            double c[3];
            for (int i = 0; i < 3; ++i) c[i] = std::max(0.0, m[i * 3] * b[0] + m[i * 3 + 1] * b[1] + m[i * 3 + 2] * b[2]);
            const double l = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
            const double t = std::pow(l, 0.6) * 1.1 / (1 + 0.25 * l);
            for (int i = 0; i < 3; ++i) {
                const double v = std::min(1.0, l > 0 ? c[i] * t / l : 0.0);
                const double e = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
                apercu[(std::size_t(y) * kL + x) * 3 + i] = static_cast<uint8_t>(std::lround(255 * e));
            }
        }

    vantorel::testdng::Dng d;
    d.width = kL;
    d.height = kH;
    d.make = "Ardelune";
    d.model = "Banc synthetique";
    d.asShotNeutral = std::vector<float>{0.5f, 1.0f, 0.8f};  // multipliers 2, 1, 1.25
    d.sample = [&](int x, int y, int) {
        static const double mult[3] = {2.0, 1.0, 1.25};
        const int c = vantorel::testdng::couleurSite(d, x, y);
        return static_cast<uint16_t>(512 + std::lround(patch(x, y)[c] / mult[c] * (16383 - 512)));
    };
    d.previewJpeg = vantorel::testjpeg::jpegMemoire(kL, kH, apercu);
    d.previewWidth = kL;
    d.previewHeight = kH;
    const fs::path chemin = fs::temp_directory_path() / ("arl-preparation-" + std::to_string(::getpid()) + ".dng");
    ASSERT_TRUE(vantorel::testdng::write(chemin.string(), d));

    CameraProfile profil;
    std::string message;
    const bool ok = preparerRenduBoitier(chemin.string(), &profil, &message);
    fs::remove(chemin);
    ASSERT_TRUE(ok) << message;
    const auto objet = nlohmann::json::parse(profil.boitierTramevoile);
    EXPECT_EQ(objet.at("origine"), "ajustement-jpeg") << message;
    EXPECT_EQ(message, "Banc synthetique : ajustement-jpeg");
    EXPECT_NEAR(profil.wbMul[0], 2.0, 1e-5);
    EXPECT_NEAR(profil.wbMul[1], 1.0, 1e-12);
    EXPECT_NEAR(profil.wbMul[2], 1.25, 1e-5);
    EXPECT_EQ(objet.at("crop"), nlohmann::json::parse("[0.0,0.0,1.0,1.0]"));
    // The fitted tone lifts the mid-tones as the preview does: at scene
    // luminance 0.18 the camera gave about 0.39, the neutral fall-back 0.21.
    const auto etat = chargerEtatBoitier(profil);
    ASSERT_NE(etat, nullptr);
    double ySortie = 0;
    const auto& k = etat->tone.noeuds;
    for (int i = 1; i < 32; ++i)
        if (k[i - 1][0] <= 0.18 && 0.18 <= k[i][0])
            ySortie = k[i - 1][1] + (k[i][1] - k[i - 1][1]) * (0.18 - k[i - 1][0]) / (k[i][0] - k[i - 1][0]);
    EXPECT_GT(ySortie, 0.3);
}

// A mosaic with a 2 x 2 black pattern and an embedded preview, the samples
// shifted by `decalage`.
vantorel::testdng::Dng prepMotifNoir(int decalage) {
    vantorel::testdng::Dng d;
    d.width = 384;
    d.height = 256;
    d.white = 16383;
    d.black = {500, 510, 520, 530};
    d.blackRows = 2;
    d.blackCols = 2;
    d.sample = [decalage](int x, int y, int) {
        const uint32_t h = uint32_t(x / 8) * 2654435761u ^ uint32_t(y / 8) * 40503u;
        return uint16_t(600 + decalage + (h >> 7) % 12000 + (x * 7 + y * 13) % 97);
    };
    std::vector<uint8_t> apercu(std::size_t(d.width) * d.height * 3);
    for (std::size_t i = 0; i < apercu.size(); ++i) apercu[i] = uint8_t(40 + (i / 3 % 384) * 150 / 384 + i % 3 * 20);
    d.previewJpeg = vantorel::testjpeg::jpegMemoire(d.width, d.height, apercu);
    d.previewWidth = d.width;
    d.previewHeight = d.height;
    return d;
}

vantorel::DecodeOptions prepDecodage() {
    vantorel::DecodeOptions o;
    o.demosaic = vantorel::DecodeOptions::Menon;
    return o;
}

// Reading uncompressed DNG samples once for the preparation and the decode
// gives the preparation of LibRaw's unpack, and the decode that follows
// renders the samples the preparation read.
TEST(CameraPreparation, OneSensorReadPreparesAndDecodesAsTwoReads) {
    const fs::path dossier = fs::temp_directory_path() / ("arl-prep-lecture-" + std::to_string(::getpid()));
    fs::create_directories(dossier);
    const std::string motif = (dossier / "motif.dng").string(), autre = (dossier / "autre.dng").string();
    ASSERT_TRUE(vantorel::testdng::write(motif, prepMotifNoir(0)));
    ASSERT_TRUE(vantorel::testdng::write(autre, prepMotifNoir(300)));
    ASSERT_TRUE(vantorel::bayerDirectReadApplies(motif));

    std::vector<std::string> fichiers = {motif};
    const fs::path reel = fs::path(ARL_TESTDATA_DIR) / "raw" / "colorchart.dng";
    if (fs::exists(reel)) fichiers.push_back(reel.string());
    for (const std::string& f : fichiers) {
        SCOPED_TRACE(f);
        CameraProfile parLibRaw, partage;
        std::string mLibRaw, mPartage;
        ASSERT_TRUE(preparation::preparerParLibRaw(f, &parLibRaw, &mLibRaw)) << mLibRaw;
        ASSERT_TRUE(preparerRenduBoitier(f, &partage, &mPartage)) << mPartage;
        EXPECT_EQ(partage, parLibRaw);
        EXPECT_EQ(mPartage, mLibRaw);
        vantorel::laisserLectureCapteur(nullptr);
    }

    std::string erreur;
    const auto seul = vantorel::RawDecoder::decode(motif, prepDecodage(), &erreur);
    ASSERT_TRUE(seul) << erreur;
    const auto deAutre = vantorel::RawDecoder::decode(autre, prepDecodage(), &erreur);
    ASSERT_TRUE(deAutre) << erreur;
    ASSERT_NE(*seul, *deAutre);

    // The preparation leaves its read; the samples then change on disk under
    // the same size and time: the decode renders what the preparation read,
    // the next one reads the file again.
    CameraProfile profil;
    ASSERT_TRUE(preparerRenduBoitier(motif, &profil, &erreur)) << erreur;
    const auto date = fs::last_write_time(motif);
    fs::copy_file(autre, motif, fs::copy_options::overwrite_existing);
    fs::last_write_time(motif, date);
    const auto apres = vantorel::RawDecoder::decode(motif, prepDecodage(), &erreur);
    ASSERT_TRUE(apres) << erreur;
    EXPECT_TRUE(*apres == *seul);
    const auto relu = vantorel::RawDecoder::decode(motif, prepDecodage(), &erreur);
    ASSERT_TRUE(relu) << erreur;
    EXPECT_TRUE(*relu == *deAutre);
    fs::remove_all(dossier);
}

// A file cut short goes to LibRaw's unpack, whose refusal is the message, once.
TEST(CameraPreparation, AShortSensorReadReportsLibRawsErrorOnce) {
    vantorel::testdng::Dng d = prepMotifNoir(0);
    d.rowsWritten = 100;
    const fs::path chemin = fs::temp_directory_path() / ("arl-prep-court-" + std::to_string(::getpid()) + ".dng");
    ASSERT_TRUE(vantorel::testdng::write(chemin.string(), d));
    CameraProfile profil, parLibRaw;
    profil.dcp = "garde.dcp";
    std::string message, mLibRaw;
    const bool ok = preparerRenduBoitier(chemin.string(), &profil, &message);
    const bool okLibRaw = preparation::preparerParLibRaw(chemin.string(), &parLibRaw, &mLibRaw);
    fs::remove(chemin);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(okLibRaw);
    EXPECT_EQ(profil.dcp, "garde.dcp");
    EXPECT_EQ(message, mLibRaw);
    EXPECT_EQ(message.rfind("Lecture capteur : ", 0), 0u) << message;
    EXPECT_EQ(message.find("Lecture capteur", 1), std::string::npos) << message;
}

TEST(CameraPreparation, FallBacksAndRefusalsOfRealFiles) {
    const fs::path raw = fs::path(ARL_TESTDATA_DIR) / "raw";
    if (!fs::is_directory(raw)) GTEST_SKIP() << "test material absent: " << raw;
    // No JPEG preview: the neutral fall-back, over the whole visible image.
    CameraProfile profil;
    std::string message;
    ASSERT_TRUE(preparerRenduBoitier((raw / "colorchart.dng").string(), &profil, &message)) << message;
    const auto objet = nlohmann::json::parse(profil.boitierTramevoile);
    EXPECT_EQ(objet.at("origine"), "repli-neutre");
    EXPECT_EQ(objet.at("crop"), nlohmann::json::parse("[0.0,0.0,1.0,1.0]"));
    EXPECT_EQ(message, objet.at("model").get<std::string>() + " : repli-neutre");
    // The fall-back keeps the file's own colours: the matrix undoes the input
    // matrix, up to the white-level fraction (camera values are not read as
    // sRGB).
    const auto lire = [&](const char* cle) {
        Matrice3 m{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[i * 3 + j] = objet.at(cle).at(i).at(j).get<double>();
        return m;
    };
    const Matrice3 m = mat3::product(lire("matrix"), lire("entree"));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(m[i * 3 + j], i == j ? m[0] : 0.0, 1e-9) << i << j;
    EXPECT_GT(m[0], 0.75);
    EXPECT_LE(m[0], 1.0 + 1e-12);

    // No as-shot multipliers on a mosaic (LibRaw reads a negative red): the
    // daylight ones, as the decoders take them, and the fit to the camera's
    // JPEG finds its balance.
    CameraProfile d30;
    ASSERT_TRUE(preparerRenduBoitier((raw / "Canon_EOS_D30.CRW").string(), &d30, &message)) << message;
    EXPECT_EQ(message, "EOS D30 : ajustement-jpeg");
    // LibRaw's daylight multipliers of the D30, divided by the smallest.
    EXPECT_NEAR(d30.wbMul[0], 1.924172 / 0.915231, 1e-5);
    EXPECT_DOUBLE_EQ(d30.wbMul[1], 1.0);
    EXPECT_NEAR(d30.wbMul[2], 0.967089 / 0.915231, 1e-5);
}

}  // namespace
