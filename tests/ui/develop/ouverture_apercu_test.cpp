// The first picture of an opening: the file's own preview (a RAW file's
// embedded JPEG, a JPEG read at a reduced scale) shown while nothing is
// cached, replaced by the render; the opening's render, which waits for
// no debounce, and the neighbours' prefetch, which waits for that render.

#include <QFile>
#include <QImageReader>

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "engine/model/develop_json.h"
#include "engine/proxy/develop_loading.h"
#include "tests/ui/develop/image_ecran_support.h"
#include "tests/ui/develop/rendu_test_support.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/render_scheduler.h"
#include "ui/tasks/taches.h"

namespace vantorel {
namespace {

using arl_rendu::attendreRendu;
using arl_rendu::MoteurTest;

// Tests the preview function alone, against known sizes and a full decode, then through a
// DevelopView whose engine is a test double with the real preview function put in. The double can
// be gated, delayed and counted, which makes the order of preview, render and neighbour decoding
// visible through the scheduler and the screen image. The engine is installed by a static call, so
// the fixture puts it in place before the view exists and removes it once the background work is
// done.
std::string fixture(const std::string& relatif) { return std::string(ARL_TESTDATA_DIR) + "/" + relatif; }

// Mean absolute difference of two pictures of one size, over R, G and B.
double ecartMoyen(const QImage& a, const QImage& b) {
    // Both pictures are brought to three bytes per pixel without alpha, so width * 3 bytes is one
    // row of colour. Rows are fetched one by one because QImage pads each scan line to a multiple
    // of four bytes.
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    double somme = 0;
    for (int j = 0; j < x.height(); ++j) {
        const uchar* p = x.constScanLine(j);
        const uchar* q = y.constScanLine(j);
        // The bounds come from the first picture only, so the second has to be at least as large.
        // Callers scale it to the same size first.
        for (int i = 0; i < x.width() * 3; ++i) somme += std::abs(int(p[i]) - int(q[i]));
    }
    return somme / (double(x.width()) * x.height() * 3);
}

TEST(ApercuDuFichier, AJpegIsReadUprightAtTheSmallestScaleThatStillReachesTheLongSide) {
    struct Cas {
        const char* fichier;
        int cote;
        QSize attendue;  // upright
    };
    // The scale is judged on the long side. For the first file 2880 / 2 = 1440 reaches 1024 while
    // 2880 / 4 = 720 does not; for the second 4608 / 4 = 1152 does and 4608 / 8 = 576 does not.
    // The third is asked for its full 2560, so half would be too small.
    const Cas cas[] = {
        {"jpeg/Canon_EOS5D-MIII__K6A7944.JPG", 1024, {960, 1440}},   // 2880x1920, turned 90 degrees: 1/2
        {"jpeg/Nikon_D3100_DSC_0007.JPG", 1024, {768, 1152}},        // 4608x3072, turned 270 degrees: 1/4
        {"jpeg/Olympus_C-5050_PB180005.JPG", 2560, {2560, 1920}},    // no scale reaches less
        {"jpeg/Pentax_xist_DL_IMGP6675.JPG", 300, {300, 200}},       // 2400x1600: 1/8, the last scale
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.fichier);
        const QImage apercu = rendu::apercuDuFichier(fixture(c.fichier), c.cote);
        ASSERT_FALSE(apercu.isNull());
        EXPECT_EQ(apercu.size(), c.attendue);
        EXPECT_EQ(apercu.format(), QImage::Format_RGB888);
        // The same picture as the whole file, upright, brought to that size.
        QImageReader lecteur(QString::fromStdString(fixture(c.fichier)));
        // QImageReader ignores the orientation tag unless told otherwise. The turned files would
        // then come out lying down and be squeezed into an upright frame.
        lecteur.setAutoTransform(true);
        const QImage entiere = lecteur.read().scaled(apercu.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The two paths reduce the picture with different filters, so a mean gap of up to 4 levels
        // out of 255 is accepted. A wrong rotation or picture would go well past it.
        EXPECT_LT(ecartMoyen(apercu, entiere), 4.0);
    }
}

TEST(ApercuDuFichier, ARawFileGivesItsUprightEmbeddedPreviewAndOtherFilesNothing) {
    const std::string crw = fixture("raw/Canon_PowerShot_G2_CRW_0305.CRW");
    const ImageRgb integre = embeddedPreviewToImageRgb(crw);
    ASSERT_FALSE(integre.isNull()) << "the fixture holds a JPEG preview";
    const QImage apercu = rendu::apercuDuFichier(crw, 1024);
    ASSERT_FALSE(apercu.isNull());
    // The embedded preview comes at its own size: the 1024 asked for does not rescale it.
    EXPECT_EQ(apercu.size(), QSize(integre.width, integre.height));
    // Compares the centre pixel with the packed RGB buffer, where pixel (x, y) starts at (y *
    // width + x) * 3. In a 640x480 picture the centre is at (240 * 640 + 320) * 3 = 461760.
    EXPECT_EQ(apercu.pixel(apercu.width() / 2, apercu.height() / 2),
              qRgb(integre.rgb8[(size_t(integre.height / 2) * integre.width + integre.width / 2) * 3],
                   integre.rgb8[(size_t(integre.height / 2) * integre.width + integre.width / 2) * 3 + 1],
                   integre.rgb8[(size_t(integre.height / 2) * integre.width + integre.width / 2) * 3 + 2]));

    QTemporaryDir dossier;
    const QString faux = dossier.filePath("faux.jpg");
    QFile f(faux);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a photo");
    f.close();
    // Three ways to have no preview: a format that is not handled, a .jpg name over bytes that are
    // no JPEG, and a path that does not exist. Each gives a null image.
    for (const std::string& autre : {fixture("jpeg/Apple_iPhone_XR_IMG_3578.HEIC"), faux.toStdString(),
                                     dossier.filePath("absent.jpg").toStdString()}) {
        SCOPED_TRACE(autre);
        EXPECT_TRUE(rendu::apercuDuFichier(autre, 1024).isNull());
    }
}

class OuvertureApercu : public arl_dev::DevTest {
protected:
    void SetUp() override {
        arl_dev::DevTest::SetUp();
        // A copy of the double's engine is modified, not the double's own. Its functions still
        // report to moteur_, whose gate, delay and counters the tests use.
        auto m = std::make_shared<rendu::MoteurRendu>(*moteur_.moteur());
        m->apercuFichier = &rendu::apercuDuFichier;
        rendu::MoteurRendu::installer(std::move(m));
        vue_ = std::make_unique<DevelopView>();
        vue_->resize(800, 600);
    }
    void TearDown() override {
        // The order matters: the view goes first so that it starts nothing more, then the running
        // tasks and the preview writes are waited for. Only then is the engine removed, since a
        // late task could still call it.
        vue_.reset();
        vantorel::taches::attendreTout();
        vantorel::taches::attendrePool(rendu::poolEcritureApercus());
        rendu::MoteurRendu::installer(nullptr);
    }

    // A real JPEG: the view decodes its base itself; the renders are the
    // double's, uniform grey.
    PhotoRecord photo(const engine::DevelopParams& p = {}) {
        PhotoRecord r;
        r.id = 1;
        r.file_path = fixture("jpeg/Canon_EOS5D-MIII__K6A7944.JPG");
        r.develop_params = engine::toJson(p);
        return r;
    }

    MoteurTest moteur_;
    std::unique_ptr<DevelopView> vue_;
};

TEST_F(OuvertureApercu, TheFilesPreviewIsShownUntilTheRenderReplacesIt) {
    // The render is held until the preview was looked at.
    moteur_.porteRendu.fermer();
    vue_->setPhoto(photo());
    ASSERT_TRUE(attendreRendu([&] { return !vue_->scheduler().apercuRapide().isNull(); }));
    // The preview and the render are held apart: image() stays null while only apercuRapide() is
    // filled, and the arrival of the render empties the latter.
    EXPECT_TRUE(vue_->scheduler().image().isNull());
    const QImage montre = arl_dev::imageEcran(*vue_);
    EXPECT_LT(montre.width(), montre.height()) << "upright, as the file's orientation says";
    EXPECT_GT(qGray(montre.pixel(montre.width() / 2, montre.height() / 2)), 0);

    moteur_.porteRendu.ouvrir();
    ASSERT_TRUE(attendreRendu([&] { return !vue_->scheduler().image().isNull(); }));
    EXPECT_TRUE(vue_->scheduler().apercuRapide().isNull());
    const QImage final = arl_dev::imageEcran(*vue_);
    // The double paints a uniform grey of 100, so this value at the centre tells its render from
    // the photo's own preview.
    EXPECT_EQ(qGray(final.pixel(final.width() / 2, final.height() / 2)), 100) << "the double's render is on screen";
    EXPECT_FALSE(vue_->badgeText().contains(QStringLiteral("cache")));
}

TEST_F(OuvertureApercu, SettingsThatReframeThePhotoShowNoPreviewOfTheWholeFile) {
    engine::DevelopParams p;
    p.geometry.cropLeft = 0.3;
    // The delay gives a wrongly shown preview time to appear. With an instant render the test
    // could pass without having seen anything.
    moteur_.delaiMs = 300;
    vue_->setPhoto(photo(p));
    bool apercuVu = false;
    ASSERT_TRUE(attendreRendu([&] {
        // The flag is sticky and sampled at each poll, because the render clears the preview and a
        // single check at the end would miss it.
        apercuVu = apercuVu || !vue_->scheduler().apercuRapide().isNull();
        return !vue_->scheduler().image().isNull();
    }));
    EXPECT_FALSE(apercuVu);
}

TEST_F(OuvertureApercu, TheOpeningsRenderStartsAsSoonAsTheBaseIsThere) {
    // A debounce no test waits for: only the opening's own request starts.
    vue_->scheduler().changerDelais(600000, 600000);
    vue_->setPhoto(photo());
    ASSERT_TRUE(attendreRendu([&] { return !vue_->scheduler().image().isNull(); }));
    // Exactly one render: the opening's own request ran, and nothing scheduled behind the
    // ten-minute debounce did.
    EXPECT_EQ(moteur_.rendus.load(), 1);
    // An edit afterwards still waits for its debounce.
    engine::DevelopParams p = vue_->session().params();
    p.exposure = 1.0;
    vue_->session().params() = p;
    vue_->scheduleRender();
    // The edit is pending and the count has not moved, so skipping the debounce is reserved for
    // the opening.
    EXPECT_TRUE(vue_->scheduler().apercuEnAttente());
    EXPECT_EQ(moteur_.rendus.load(), 1);
}

TEST_F(OuvertureApercu, TheNeighboursAreDecodedOnlyOnceTheOpeningsRenderIsDelivered) {
    moteur_.delaiMs = 800;
    QList<PhotoRecord> voisins;
    for (int i = 0; i < 2; ++i) {
        PhotoRecord v;
        v.id = 10 + i;
        // The contents are dummy text. Neighbours are decoded by the double, which only has to
        // count them.
        v.file_path = dossier.file("voisin" + std::to_string(i) + ".dng");
        QFile f(QString::fromStdString(v.file_path.str()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a neighbour");
        voisins << v;
    }
    vue_->setPhoto(photo());
    vue_->setNeighbors(voisins);
    bool decodeAvantRendu = false;
    ASSERT_TRUE(attendreRendu([&] {
        // A decode counts as early if it is seen while the image is still null. The 800 ms render
        // delay is the window in which that could be caught.
        decodeAvantRendu = decodeAvantRendu || (vue_->scheduler().image().isNull() && moteur_.decodes.load() > 0);
        return !vue_->scheduler().image().isNull();
    }));
    EXPECT_FALSE(decodeAvantRendu);
    // Two decodes for two neighbours: the open photo's base is decoded by the view itself and is
    // not in this count.
    ASSERT_TRUE(attendreRendu([&] { return moteur_.decodes.load() == 2; }));
}

}  // namespace
}  // namespace vantorel
