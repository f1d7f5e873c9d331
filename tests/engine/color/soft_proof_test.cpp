#include "engine/color/soft_proof.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <QByteArray>
#include <QCryptographicHash>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace vantorel {
namespace {

const char* const kIcc = "/usr/share/color/icc";

std::vector<uint8_t> spLire(const std::string& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

#define ARL_REQUIRE_ICC()                                                                       \
    do {                                                                                        \
        if (!std::filesystem::exists(std::string(kIcc) + "/ghostscript/default_cmyk.icc") ||         \
            !std::filesystem::exists(std::string(kIcc) + "/colord/sRGB.icc"))                   \
            GTEST_SKIP() << "ICC profiles of colord-data and libgs-common absent";              \
    } while (0)

// A profile rewritten by Little CMS after `change`.
template <typename F>
std::vector<uint8_t> spRetouche(cmsHPROFILE h, F change) {
    change(h);
    cmsUInt32Number n = 0;
    cmsSaveProfileToMem(h, nullptr, &n);
    std::vector<uint8_t> o(n);
    cmsSaveProfileToMem(h, o.data(), &n);
    cmsCloseProfile(h);
    return o;
}

ImageRgb spImage(int w, int h, std::vector<uint8_t> rgb) {
    ImageRgb im;
    im.width = w;
    im.height = h;
    im.rgb8 = std::move(rgb);
    im.dotsPerMeterX = 11811;
    im.dotsPerMeterY = 3937;
    return im;
}

TEST(SoftProofTest, PaperCapacity) {
    ARL_REQUIRE_ICC();
    const std::string gs = std::string(kIcc) + "/ghostscript/";
    const auto cmyk = spLire(gs + "default_cmyk.icc");
    const auto sansBlanc = spRetouche(cmsOpenProfileFromMem(cmyk.data(), cmsUInt32Number(cmyk.size())),
                                      [](cmsHPROFILE h) { cmsWriteTag(h, cmsSigMediaWhitePointTag, nullptr); });
    // A matrix display profile relabelled as a printer: its black is true black.
    const auto noirAbsolu = spRetouche(cmsCreate_sRGBProfile(), [](cmsHPROFILE h) {
        cmsSetDeviceClass(h, cmsSigOutputClass);
        cmsWriteTag(h, cmsSigMediaBlackPointTag, nullptr);
    });
    struct Case {
        std::string nom;
        std::vector<uint8_t> profil;
        std::string explication;  // empty: possible
    };
    const Case cases[] = {
        {"vide", {}, "Profil illisible, la simulation du papier est impossible."},
        {"pas un profil", {1, 2, 3, 4, 5}, "Profil illisible, la simulation du papier est impossible."},
        {"écran", spLire(std::string(kIcc) + "/colord/sRGB.icc"),
         "Ce profil décrit un écran ou un espace de travail. Il ne porte ni papier ni encre à simuler."},
        {"point noir marqué", spLire(gs + "ps_cmyk.icc"), ""},
        {"point noir détecté", cmyk, ""},
        {"sans point blanc", sansBlanc,
         "Ce profil ne porte pas le point blanc de son papier. La simulation du papier est impossible."},
        {"noir absolu", noirAbsolu,
         "Ce profil ne porte pas le point noir de son encre. La simulation du papier est impossible."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        const auto r = EpreuvageEcran::capacitePapier(c.profil);
        EXPECT_EQ(r.possible, c.explication.empty());
        EXPECT_EQ(r.explication, c.explication);
    }
}

TEST(SoftProofTest, BuiltInTargetsAndKeys) {
    std::vector<std::vector<uint8_t>> vus;
    for (auto choix : {EpreuvageEcran::Srgb, EpreuvageEcran::DisplayP3, EpreuvageEcran::AdobeRgb,
                       EpreuvageEcran::ProPhotoRgb}) {
        SCOPED_TRACE(int(choix));
        const auto icc = EpreuvageEcran::profilPredefini(choix);
        cmsHPROFILE h = cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size()));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(cmsGetColorSpace(h), cmsSigRgbData);
        cmsCloseProfile(h);
        for (const auto& v : vus) EXPECT_NE(v, icc);
        vus.push_back(icc);
    }
    EXPECT_TRUE(EpreuvageEcran::profilPredefini(EpreuvageEcran::Predefini(4)).empty());

    EpreuvageEcran::Options o;
    o.profil = {'a', 'b'};
    o.intention = ColorTransform::RelativeCompensee;
    o.alerteGamut = true;
    EXPECT_EQ(EpreuvageEcran::cle(o),
              QCryptographicHash::hash(QByteArray("abrg-"), QCryptographicHash::Sha1).toHex().toStdString());
    auto avec = [&](auto change) {
        EpreuvageEcran::Options x = o;
        change(x);
        return EpreuvageEcran::cle(x);
    };
    EXPECT_NE(avec([](auto& x) { x.alerteGamut = false; }), EpreuvageEcran::cle(o));
    EXPECT_NE(avec([](auto& x) { x.intention = ColorTransform::Perceptuelle; }), EpreuvageEcran::cle(o));
    EXPECT_NE(avec([](auto& x) { x.simulerPapier = true; }), EpreuvageEcran::cle(o));
    EXPECT_EQ(avec([](auto& x) { x.intention = ColorTransform::IntentionRendu(2); }), EpreuvageEcran::cle(o));
}

TEST(SoftProofTest, BuildFailuresAndDisplayTargets) {
    ARL_REQUIRE_ICC();
    std::string err;
    EpreuvageEcran::Options o;
    EXPECT_EQ(EpreuvageEcran::construire(o, &err), nullptr);
    EXPECT_EQ(err, "Le profil cible est illisible, l'épreuve ne peut pas être construite.");
    o.profil = {9, 9, 9};
    EXPECT_EQ(EpreuvageEcran::construire(o, &err), nullptr);
    EXPECT_EQ(err, "Le profil cible est illisible, l'épreuve ne peut pas être construite.");

    // Paper asked of a display profile: a proof without it, keyed so.
    o.profil = spLire(std::string(kIcc) + "/colord/sRGB.icc");
    o.simulerPapier = true;
    const auto p = EpreuvageEcran::construire(o, &err);
    ASSERT_NE(p, nullptr) << err;
    EXPECT_FALSE(p->papierSimule());
    EXPECT_FALSE(p->options().simulerPapier);
    EpreuvageEcran::Options sans = o;
    sans.simulerPapier = false;
    EXPECT_EQ(p->cleEpreuve(), EpreuvageEcran::cle(sans));
    // Display targets that hold sRGB give (nearly) the picture itself; no
    // table, no count.
    for (const std::string cible : {"/colord/sRGB.icc", "/sRGB.icc", "/compatibleWithAdobeRGB1998.icc"}) {
        SCOPED_TRACE(cible);
        o.profil = spLire(std::string(kIcc) + cible);
        const auto d = EpreuvageEcran::construire(o, &err);
        ASSERT_NE(d, nullptr) << err;
        long long compte = -1;
        const ImageRgb im = d->appliquer(spImage(2, 1, {255, 0, 0, 10, 200, 90}), &compte);
        ASSERT_FALSE(im.isNull());
        for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(im.rgb8[i], (std::vector<int>{255, 0, 0, 10, 200, 90}[i]), 2);
        EXPECT_EQ(compte, 0);
        EXPECT_EQ(im.dotsPerMeterX, 11811);
        EXPECT_EQ(im.dotsPerMeterY, 3937);
    }
    long long compte = -1;
    EXPECT_TRUE(p->appliquer(ImageRgb{}, &compte).isNull());
    EXPECT_EQ(compte, 0);
}

class SoftProofPrinter : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!std::filesystem::exists(std::string(kIcc) + "/ghostscript/default_cmyk.icc")) return;
        EpreuvageEcran::Options o;
        o.profil = spLire(std::string(kIcc) + "/ghostscript/default_cmyk.icc");  // a press profile
        o.intention = ColorTransform::RelativeCompensee;
        o.alerteGamut = true;
        alarme = EpreuvageEcran::construire(o, nullptr);
        o.alerteGamut = false;
        simple = EpreuvageEcran::construire(o, nullptr);
        o.simulerPapier = true;
        papier = EpreuvageEcran::construire(o, nullptr);
    }
    void SetUp() override {
        ARL_REQUIRE_ICC();
        ASSERT_TRUE(alarme && simple && papier);
    }
    static inline std::shared_ptr<const EpreuvageEcran> alarme, simple, papier;
};

TEST_F(SoftProofPrinter, GamutAlarmPaintsAndCountsOutOfGamutColours) {
    EXPECT_TRUE(alarme->horsGamut(255, 0, 0));
    EXPECT_TRUE(alarme->horsGamut(0, 0, 255));
    EXPECT_FALSE(alarme->horsGamut(128, 128, 128));
    EXPECT_FALSE(alarme->horsGamut(180, 140, 120));
    EXPECT_EQ(alarme->tableHorsGamut().size(), 262144u);
    EXPECT_TRUE(simple->tableHorsGamut().empty());
    for (int v = 0; v < 256; v += 15) EXPECT_FALSE(simple->horsGamut(uint8_t(v), 0, uint8_t(255 - v)));

    const ImageRgb image = spImage(3, 1, {255, 0, 0, 128, 128, 128, 180, 140, 120});
    long long compte = 0;
    const ImageRgb marque = alarme->appliquer(image, &compte);
    EXPECT_EQ(compte, 1);
    EXPECT_EQ(std::vector<uint8_t>(marque.rgb8.begin(), marque.rgb8.begin() + 3), (std::vector<uint8_t>{128, 128, 128}));
    const ImageRgb transforme = simple->appliquer(image, &compte);
    EXPECT_EQ(compte, 0);
    EXPECT_NE(std::vector<uint8_t>(transforme.rgb8.begin(), transforme.rgb8.begin() + 3),
              (std::vector<uint8_t>{128, 128, 128}));
    EXPECT_LT(transforme.rgb8[0], 250);  // the press cannot print sRGB red
    EXPECT_EQ(std::vector<uint8_t>(marque.rgb8.begin() + 3, marque.rgb8.end()),
              std::vector<uint8_t>(transforme.rgb8.begin() + 3, transforme.rgb8.end()));

    // Repeated colours (served from the per-thread cache) are marked and counted each time.
    const ImageRgb repete = alarme->appliquer(spImage(4, 1, {255, 0, 0, 255, 0, 0, 180, 140, 120, 255, 0, 0}), &compte);
    EXPECT_EQ(compte, 3);
    for (int x : {0, 1, 3}) EXPECT_EQ(repete.rgb8[size_t(x) * 3 + 1], 128);
    EXPECT_EQ(std::vector<uint8_t>(repete.rgb8.begin() + 6, repete.rgb8.begin() + 9),
              std::vector<uint8_t>(transforme.rgb8.begin() + 6, transforme.rgb8.end()));

    // Paper white shows as the paper, no longer as display white.
    EXPECT_TRUE(papier->papierSimule());
    const ImageRgb blanc = spImage(1, 1, {255, 255, 255});
    const int sansPapier = simple->appliquer(blanc, nullptr).rgb8[2];
    const int avecPapier = papier->appliquer(blanc, nullptr).rgb8[2];
    EXPECT_GE(sansPapier, 253);
    EXPECT_LT(avecPapier, sansPapier);
}

TEST_F(SoftProofPrinter, ThreadedRowsMatchOneRowAtATime) {
    const int w = 700, h = 500;
    ImageRgb grande = spImage(w, h, std::vector<uint8_t>(size_t(w) * h * 3));
    for (size_t i = 0; i < grande.rgb8.size(); ++i) grande.rgb8[i] = uint8_t((i * 2654435761u) >> 13);
    long long total = 0;
    const ImageRgb d = alarme->appliquer(grande, &total);
    long long attendu = 0;
    for (int y = 0; y < h; y += 1) {
        ImageRgb ligne = spImage(w, 1, std::vector<uint8_t>(grande.rgb8.begin() + long(y) * w * 3,
                                                             grande.rgb8.begin() + long(y + 1) * w * 3));
        long long c = 0;
        const ImageRgb r = alarme->appliquer(ligne, &c);
        attendu += c;
        ASSERT_TRUE(std::equal(r.rgb8.begin(), r.rgb8.end(), d.rgb8.begin() + long(y) * w * 3)) << y;
    }
    EXPECT_EQ(total, attendu);
    EXPECT_GT(total, 0);

    // A 16-bit picture is proofed from its 8-bit reduction.
    ImageRgb seize;
    seize.width = 2;
    seize.height = 1;
    seize.bits = 16;
    seize.rgbx16 = {65535, 0, 0, 65535, 32896, 32896, 32896, 65535};
    const ImageRgb r16 = alarme->appliquer(seize, &total);
    EXPECT_EQ(total, 1);
    EXPECT_EQ(r16.rgb8, alarme->appliquer(spImage(2, 1, {255, 0, 0, 128, 128, 128}), nullptr).rgb8);
}

}  // namespace
}  // namespace vantorel
