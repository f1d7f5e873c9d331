// The visual indexing's image source: the central square against plain
// double and bilinear references, the proxies it takes (current, offline
// original, linear, too large, refused), the originals it decodes, and the
// fingerprint, the same as the people index's.

#include "people/source_visuelle.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <filesystem>

#include "ai/segmenteur_semantique.h"
#include "engine/compute/colour.h"
#include "engine/proxy/proxy_file.h"
#include "engine/proxy/proxy_store.h"
#include "people/indexation.h"
#include "tests/people/personnes_test_support.h"

namespace vantorel::visuel {
namespace {

using people::essai::Dossier;

// A smooth pattern between 0 and 1 whose slope differs along x and y and whose phase and slope
// change with the channel, so that swapped axes, shifted columns or mixed channels change the
// values. Samples are stored row by row with the channels side by side.
ai::PlanF32 motif(int w, int h, int canaux = 3) {
    ai::PlanF32 p;
    p.width = w;
    p.height = h;
    p.channels = canaux;
    p.data.resize(std::size_t(w) * h * canaux);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < canaux; ++c)
                p.data[(std::size_t(y) * w + x) * canaux + c] =
                    float(0.5 + 0.5 * std::sin(0.37 * x + 0.11 * y * (c + 1) + c));
    return p;
}

// The whole W x H area average in double, straight from the formula.
std::vector<double> aireReference(const ai::PlanF32& p, int W, int H) {
    std::vector<double> out(std::size_t(W) * H * 3);
    // Source pixels per output pixel on each axis, left fractional: 2048 / 299 is about 6.85, so
    // most output pixels cut through source pixels.
    const double ry = double(p.height) / H, rx = double(p.width) / W;
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j) {
            double somme[3] = {0, 0, 0}, poids = 0;
            // From floor to ceil, the loops visit the source pixels that the output pixel touches,
            // even in part. The `min` stops a rounding error from going past the last one.
            for (int k = int(std::floor(i * ry)); k < std::min(p.height, int(std::ceil((i + 1) * ry))); ++k)
                for (int l = int(std::floor(j * rx)); l < std::min(p.width, int(std::ceil((j + 1) * rx))); ++l) {
                    // The weight is the length of the overlap. With a ratio of 1.5, output row 0
                    // covers 0 to 1.5: source row 0 weighs 1 and row 1 weighs 0.5.
                    const double wk = std::min((i + 1) * ry, k + 1.0) - std::max(i * ry, double(k));
                    const double wl = std::min((j + 1) * rx, l + 1.0) - std::max(j * rx, double(l));
                    for (int c = 0; c < 3; ++c) somme[c] += wk * wl * p.data[(std::size_t(k) * p.width + l) * 3 + c];
                    poids += wk * wl;
                }
            // Dividing by the weights actually added, and not by rx * ry, keeps the mean right at
            // the edges too.
            for (int c = 0; c < 3; ++c) out[(std::size_t(i) * W + j) * 3 + c] = somme[c] / poids;
        }
    return out;
}

TEST(CarreCentral, AveragesByAreaAndKeepsTheCentreColumns) {
    const ai::PlanF32 p = motif(2048, 1536);
    const ai::PlanF32 c = carreCentral(p, 224);
    ASSERT_EQ(c.width, 224);
    ASSERT_EQ(c.height, 224);
    ASSERT_EQ(c.channels, 3);
    // 224 x 2048 / 1536 = 298.67: W = 299, H = 224, columns 37 to 260 kept.
    const std::vector<double> ref = aireReference(p, 299, 224);
    // The 37 is (299 - 224) / 2 rounded down, the columns cut on the left. The tolerance covers
    // the float result against a double reference.
    for (int i = 0; i < 224; ++i)
        for (int j = 0; j < 224; ++j)
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(c.data[(std::size_t(i) * 224 + j) * 3 + k], ref[(std::size_t(i) * 299 + j + 37) * 3 + k],
                            2e-6)
                    << i << " " << j;
    // A portrait image keeps its centre rows.
    const ai::PlanF32 portrait = motif(300, 500);
    const ai::PlanF32 cp = carreCentral(portrait, 224);
    // 500 x 224 / 300 = 373.3 gives 373 rows, of which (373 - 224) / 2 = 74 are cut at the top.
    // Offset 5 in a row is the third channel of its second pixel.
    const std::vector<double> refp = aireReference(portrait, 224, 373);
    for (int i = 0; i < 224; ++i)
        ASSERT_NEAR(cp.data[std::size_t(i) * 224 * 3 + 5], refp[(std::size_t(i + 74) * 224) * 3 + 5], 2e-6) << i;
}

TEST(CarreCentral, EnlargesBilinearly) {
    const ai::PlanF32 p = motif(100, 50);
    const ai::PlanF32 c = carreCentral(p, 224);
    ASSERT_EQ(c.width, 224);
    // 448 x 224, columns 112 to 335.
    for (int i = 0; i < 224; i += 7)
        for (int j = 0; j < 224; j += 5) {
            // Pixel centres sit at half units. Output row 0 falls at 0.5 x 50 / 224 - 0.5 = -0.39,
            // outside the image, and the clamp brings it back to source row 0. The 112 columns cut
            // on the left are added before scaling x.
            const double y = std::clamp((i + 0.5) * 50 / 224 - 0.5, 0.0, 49.0);
            const double x = std::clamp((j + 112 + 0.5) * 100 / 448 - 0.5, 0.0, 99.0);
            // On the last row or column the second neighbour is the pixel itself, so nothing is
            // read past the edge.
            const int y0 = int(y), x0 = int(x), y1 = std::min(y0 + 1, 49), x1 = std::min(x0 + 1, 99);
            const float fy = float(y - y0), fx = float(x - x0);
            for (int k = 0; k < 3; ++k) {
                const auto v = [&](int yy, int xx) { return p.data[(std::size_t(yy) * 100 + xx) * 3 + k]; };
                const float attendu = (v(y0, x0) * (1 - fx) + v(y0, x1) * fx) * (1 - fy) +
                                      (v(y1, x0) * (1 - fx) + v(y1, x1) * fx) * fy;
                ASSERT_FLOAT_EQ(c.data[(std::size_t(i) * 224 + j) * 3 + k], attendu) << i << " " << j;
            }
        }
}

TEST(CarreCentral, LeavesASquareOfItsSizeAndRefusesWhatIsNotRgb) {
    const ai::PlanF32 p = motif(224, 224);
    // An image already at the right size has to come back with exactly the same values, hence the
    // equality without tolerance.
    EXPECT_EQ(carreCentral(p, 224).data, p.data);
    // Four channels, a width of zero with a height left, and a default image: each gives an image
    // whose dimensions are all 0, not one that keeps part of its shape.
    for (const ai::PlanF32& mauvais : {motif(50, 50, 4), motif(0, 10), ai::PlanF32{}}) {
        const ai::PlanF32 c = carreCentral(mauvais, 224);
        EXPECT_EQ(c.width + c.height + c.channels, 0);
        EXPECT_TRUE(c.data.empty());
    }
    ai::PlanF32 court = motif(30, 30);
    // The dimensions still announce 30 x 30 x 3 = 2700 values but only 2699 are there, so the
    // dimensions alone are not enough to accept an image.
    court.data.pop_back();
    EXPECT_TRUE(carreCentral(court, 224).data.empty());
    EXPECT_TRUE(carreCentral(p, 0).data.empty());
    EXPECT_EQ(carreCentral(p, 1).data.size(), 3u);
}

// A catalogue folder with an original, its proxy store and photo 7.
class SourceVisuelleTest : public ::testing::Test {
protected:
    // A proxy of `image` for photo 7 recorded with `empreinte`.
    std::string ecrireProxy(const ImageBuffer& image, const std::string& empreinte) {
        proxy::EnteteProxy e;
        e.versionRecette = 1;
        e.photoId = 7;
        e.empreinte = empreinte;
        e.cheminOriginal = original;
        e.largeurOrigine = image.width;
        e.hauteurOrigine = image.height;
        e.construitLe = "2026-01-02T03:04:05Z";
        // The path depends on the photo and the fingerprint. Writing again with the same
        // fingerprint therefore replaces the earlier proxy, which several tests use.
        const std::string chemin = proxys.cheminProxy(7, empreinte);
        std::string erreur;
        // `EXPECT` and not `ASSERT`, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(proxy::ecrireProxy(chemin, e, image, &erreur)) << erreur;
        return chemin;
    }
    // The colour state is only a label here: the same number is stored whatever the state, and it
    // is for the reader to interpret it.
    static ImageBuffer uni(int w, int h, uint16_t v, ImageBuffer::ColorState etat) {
        ImageBuffer b;
        b.width = w;
        b.height = h;
        b.channels = 3;
        b.colorState = etat;
        b.pixels.assign(std::size_t(w) * h * 3, v);
        return b;
    }
    // JPEG does not keep colours exactly, so tests that decode these files compare with bounds
    // rather than equal values.
    void ecrireJpeg(const std::string& chemin, QColor couleur) {
        QImage i(600, 400, QImage::Format_RGB888);
        i.fill(couleur);
        ASSERT_TRUE(i.save(QString::fromStdString(chemin), "JPG", 95));
    }

    Dossier dossier;
    std::string original = dossier / "a.jpg";
    proxy::MagasinProxys proxys{dossier / "c.vtcat.proxys"};
    std::string erreur, source;
    ai::PlanF32 image;
};

TEST_F(SourceVisuelleTest, TheFingerprintIsThePeopleIndexesAndFollowsTheProxyWhenOffline) {
    // The sizes are 0, 100 bytes, 1 MB, 1.5 MB and 3 MB. An empty file has a fingerprint like the
    // others.
    for (std::size_t taille : {std::size_t(0), std::size_t(100), std::size_t(1) << 20, (std::size_t(3) << 19),
                               std::size_t(3) << 20}) {
        SCOPED_TRACE(taille);
        people::essai::ecrireOctets(original, people::essai::octetsAleatoires(taille, uint32_t(taille)));
        const std::string e = empreinteVisuelle({7, original}, &proxys, &erreur);
        EXPECT_EQ(e.size(), 64u);
        EXPECT_EQ(e, people::empreinteFichier(original, &erreur));
    }
    // This is the fingerprint of the last file of the loop. It has to be taken while the original
    // is there, since the proxy is recorded under it before the original is removed.
    const std::string empreinte = empreinteVisuelle({7, original}, nullptr, &erreur);
    ecrireProxy(uni(64, 48, 30000, ImageBuffer::DisplaySRGB), empreinte);
    std::filesystem::remove(original);
    EXPECT_EQ(empreinteVisuelle({7, original}, &proxys, &erreur), empreinte);
    // Photo 8 has the same path but no proxy of its own, so the offline search goes by photo and
    // not by path.
    EXPECT_EQ(empreinteVisuelle({8, original}, &proxys, &erreur), "");
    EXPECT_EQ(erreur, "original introuvable et aucun proxy");
    EXPECT_EQ(empreinteVisuelle({7, original}, nullptr, &erreur), "");
    EXPECT_EQ(erreur, "original introuvable et aucun proxy");
    // An original that cannot be read gives its own message, not the proxy's.
    std::filesystem::create_directory(original);
    EXPECT_EQ(empreinteVisuelle({7, original}, &proxys, &erreur), "");
    // Only the beginning of the message is compared; what follows may vary.
    EXPECT_EQ(erreur.rfind("original illisible", 0), 0u) << erreur;
}

TEST_F(SourceVisuelleTest, TakesTheCurrentProxyOrTheOfflineOnesAsDisplaySrgb) {
    ecrireJpeg(original, Qt::blue);
    const std::string empreinte = empreinteVisuelle({7, original}, nullptr, &erreur);
    // A current linear proxy: encoded with the sRGB curve.
    ecrireProxy(uni(300, 200, 13107, ImageBuffer::LinearSRGB), empreinte);
    ASSERT_TRUE(chargerImageVisuelle({7, original}, &proxys, &image, &source, &erreur)) << erreur;
    EXPECT_EQ(source, "proxy");
    ASSERT_EQ(image.width, 224);
    // 13107 / 65535 is 0.2 in linear light, about 0.48 once encoded. The image is uniform, so
    // averaging leaves the value alone and any sample will do.
    EXPECT_FLOAT_EQ(image.data[100], engine::couleur::encodeSrgbF(13107.0f / 65535.0f));
    // Offline: the photo's recorded proxy, here display sRGB, as it is.
    std::filesystem::remove(proxys.cheminProxy(7, empreinte));
    ecrireProxy(uni(300, 200, 40000, ImageBuffer::DisplaySRGB), empreinte);
    std::filesystem::remove(original);
    ASSERT_TRUE(chargerImageVisuelle({7, original}, &proxys, &image, &source, &erreur)) << erreur;
    EXPECT_EQ(source, "proxy");
    // A display value is only divided by 65535. Encoding it a second time would make it brighter
    // than 0.61.
    EXPECT_FLOAT_EQ(image.data[7], 40000.0f / 65535.0f);
    // No proxy store: nothing to read.
    EXPECT_FALSE(chargerImageVisuelle({7, original}, nullptr, &image, &source, &erreur));
    EXPECT_EQ(erreur, "image illisible : " + original);
}

TEST_F(SourceVisuelleTest, ReducesALargeProxyBeforeTheSquare) {
    ecrireJpeg(original, Qt::blue);
    const std::string empreinte = empreinteVisuelle({7, original}, nullptr, &erreur);
    ImageBuffer grand = uni(3000, 2000, 0, ImageBuffer::DisplaySRGB);
    for (int y = 0; y < 2000; ++y)
        for (int x = 0; x < 3000; ++x)
            for (int c = 0; c < 3; ++c)
                grand.pixels[(std::size_t(y) * 3000 + x) * 3 + c] = uint16_t(((x / 3 + y / 2 + c) % 5) * 16000);
    ecrireProxy(grand, empreinte);
    ASSERT_TRUE(chargerImageVisuelle({7, original}, &proxys, &image, &source, &erreur)) << erreur;
    // 3000 x 2000 reduced to 672 x 448 first, then averaged to 336 x 224.
    ai::PlanF32 plan;
    plan.width = 3000;
    plan.height = 2000;
    plan.channels = 3;
    for (uint16_t v : grand.pixels) plan.data.push_back(float(v) / 65535.0f);
    const ai::PlanF32 reduit = ai::reduireAuGrandCote(plan, 672);
    ASSERT_EQ(reduit.width, 672);
    ASSERT_EQ(reduit.height, 448);
    EXPECT_EQ(image.data, carreCentral(reduit, 224).data);
    // Averaging in one step gives other numbers, so the equality above really shows that the first
    // reduction took place.
    EXPECT_NE(image.data, carreCentral(plan, 224).data);
}

TEST_F(SourceVisuelleTest, IgnoresRefusedProxiesAndDecodesTheOriginal) {
    ecrireJpeg(original, QColor(255, 0, 0));
    const std::string empreinte = empreinteVisuelle({7, original}, nullptr, &erreur);
    // A Rec.2020 proxy is not used: the original is decoded.
    ecrireProxy(uni(64, 64, 30000, ImageBuffer::LinearRec2020), empreinte);
    ASSERT_TRUE(chargerImageVisuelle({7, original}, &proxys, &image, &source, &erreur)) << erreur;
    EXPECT_EQ(source, "image");
    // The proxy is a uniform grey of about 0.46, so a strong red with hardly any green can only
    // come from the original.
    EXPECT_GT(image.data[0], 0.9f);
    EXPECT_LT(image.data[1], 0.1f);
    // A damaged current proxy neither.
    people::essai::ecrireOctets(proxys.cheminProxy(7, empreinte), "ARPX damaged");
    // The damaged bytes lie at the path of the current proxy: a file is found there, but it cannot
    // be read, and the original is decoded instead.
    ASSERT_TRUE(chargerImageVisuelle({7, original}, &proxys, &image, &source, &erreur)) << erreur;
    EXPECT_EQ(source, "image");
    // Suffixes name the source; a file that is no picture fails with the decoder's message.
    const std::string majuscules = dossier / "B.JPEG";
    ecrireJpeg(majuscules, Qt::green);
    ASSERT_TRUE(chargerImageVisuelle({9, majuscules}, &proxys, &image, &source, &erreur)) << erreur;
    EXPECT_EQ(source, "image");
    const std::string texte = dossier / "notes.txt";
    people::essai::ecrireOctets(texte, "pas une image");
    // Photo 10 has no proxy, so the file itself is tried, and its path ends the message.
    EXPECT_FALSE(chargerImageVisuelle({10, texte}, &proxys, &image, &source, &erreur));
    EXPECT_EQ(erreur, "image illisible : " + texte);
}

TEST_F(SourceVisuelleTest, ARawFileWithoutProxyIsReadFromItsPreview) {
    const std::filesystem::path dossierRaw = std::filesystem::path(ARL_TESTDATA_DIR) / "raw";
    std::string raw;
    // With an error code, a missing folder gives an empty listing instead of an exception, and the
    // test is then skipped.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dossierRaw, ec)) {
        std::string ext = e.path().extension().string();
        // `tolower` is undefined for negative values, which a plain char can hold, hence the cast.
        for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (ext != ".crw" && ext != ".kdc" && ext != ".dng") continue;
        ai::PlanF32 p;
        // A file is kept only if the face loader gets an image from it. A sample without a usable
        // preview is passed over and does not fail the test.
        if (people::chargerImagePourVisages(e.path().string(), &p, nullptr)) {
            raw = e.path().string();
            break;
        }
    }
    if (raw.empty()) GTEST_SKIP() << "no RAW file with a preview in " << dossierRaw;
    ASSERT_TRUE(chargerImageVisuelle({1, raw}, &proxys, &image, &source, &erreur)) << erreur;
    EXPECT_EQ(source, "apercu");
    EXPECT_EQ(image.width, 224);
}

// An encoder that records the square it is given.
class EncodeurTemoin : public ai::EncodeurClip {
public:
    const std::string& empreinteVision() const override { return empreinte_; }
    bool encoderTexte(const std::string&, std::vector<float>*, std::string*) override { return false; }
    bool encoderImage(const ai::PlanF32& image, std::vector<float>* vecteur, std::string* erreur) override {
        // The square is recorded before the refusal, so a test can see what was received in both
        // cases.
        vu = image;
        if (refuser) {
            *erreur = "refus du témoin";
            return false;
        }
        *vecteur = {1, 0};
        return true;
    }
    ai::PlanF32 vu;
    bool refuser = false;

private:
    // Kept as a member because `empreinteVision` returns a reference, which has to stay valid
    // after the call.
    std::string empreinte_ = std::string(64, 'a');
};

TEST_F(SourceVisuelleTest, TheAnalysersSourceEncodesTheSquare) {
    ecrireJpeg(original, Qt::blue);
    EncodeurTemoin encodeur;
    // The encoder is declared first, so it outlives the analyser. The analyser uses that same
    // object and not a copy: the test reads `vu` from it and later changes `refuser` on it.
    AnalyseurVisuel analyseur(encodeur, std::make_shared<proxy::MagasinProxys>(dossier / "c.vtcat.proxys"));
    const SourceVisuelle s = analyseur.source();
    EXPECT_EQ(s.empreinte({7, original}, &erreur), people::empreinteFichier(original, &erreur));
    std::vector<float> v;
    ASSERT_TRUE(s.analyser({7, original}, &v, &source, &erreur)) << erreur;
    EXPECT_EQ(v, (std::vector<float>{1, 0}));
    EXPECT_EQ(source, "image");
    EXPECT_EQ(encodeur.vu.width, 224);
    // Sample 2 is the blue of the first pixel, which shows that the encoder received the decoded
    // picture with its channels in RGB order.
    EXPECT_GT(encodeur.vu.data[2], 0.9f);
    encodeur.refuser = true;
    EXPECT_FALSE(s.analyser({7, original}, &v, &source, &erreur));
    EXPECT_EQ(erreur, "refus du témoin");
    EXPECT_FALSE(s.analyser({7, dossier / "absent.jpg"}, &v, &source, &erreur));
    // The encoder is still set to refuse, yet the message is about the image: loading comes first,
    // and its failure ends the analysis.
    EXPECT_EQ(erreur, "image illisible : " + (dossier / "absent.jpg"));
}

}  // namespace
}  // namespace vantorel::visuel
