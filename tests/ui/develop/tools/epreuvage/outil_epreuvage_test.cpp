// The soft-proofing tool on a plain host widget, without the develop view:
// its button, the transform built off the UI thread and the images it
// proofs, and switching off.

#include <QFile>
#include <QSignalSpy>
#include <QToolButton>
#include <QWidget>

#include <memory>

#include "tests/ui/develop/core_support.h"
#include "tests/ui/develop/rendu_test_support.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/epreuvage/outil_epreuvage.h"

namespace vantorel {
namespace {

using arl_rendu::attendreRendu;

const QString kCmjn = QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");

// The tests need a real CMYK profile from the system. When it is absent, SetUp skips before
// creating the host, so neither the host nor the tool exists.
class OutilEpreuvageTest : public arl_dev::DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        if (!QFile::exists(kCmjn)) GTEST_SKIP() << "Debian ICC profile missing: " << kCmjn.toStdString();
        hote = std::make_unique<QWidget>();
        hote->resize(600, 400);
        outil = new OutilEpreuvage(session, hote.get());
        // The tool asks to be placed and leaves the area to its owner. This connection plays the
        // owner's part; without it the button's position checked below would not be set.
        QObject::connect(outil, &OutilEpreuvage::placementDemande, outil, [this] { outil->placer(hote->rect()); });
        outil->relireReglages();
    }
    // Deleting the host deletes the tool, its child, while the session it refers to still exists.
    // After a skip the pointer is null and this does nothing.
    void TearDown() override { hote.reset(); }

    DevelopSession session;
    std::unique_ptr<QWidget> hote;
    OutilEpreuvage* outil = nullptr;  // a child of the host
};

TEST_F(OutilEpreuvageTest, ProofsImagesWithTheTransformOfItsTargetAndForgetsThemWhenOff) {
    QSignalSpy actives(outil, &OutilEpreuvage::activeChange);
    QToolButton* bouton = outil->bouton();
    ASSERT_NE(bouton, nullptr);
    EXPECT_EQ(bouton->parent(), hote.get());
    EXPECT_FALSE(outil->actif());
    EXPECT_TRUE(bouton->isHidden());
    EXPECT_EQ(outil->largeur(), 0);

    ASSERT_TRUE(outil->choisirFichierIcc(kCmjn));
    outil->reglerAlerteGamut(true);
    EXPECT_EQ(outil->nombreConstructions(), 0) << "nothing is built while proofing is off";
    QImage image(32, 8, QImage::Format_RGB32);
    image.fill(qRgb(128, 128, 128));
    // One row of eight is pure blue, which the CMYK profile cannot reproduce. The rest is neutral
    // grey, so the out-of-gamut share is known beforehand.
    for (int x = 0; x < 32; ++x) image.setPixel(x, 0, qRgb(0, 0, 255));
    // Equal cache keys mean that the very same image came back, not a converted copy.
    EXPECT_EQ(outil->versEcran(image, true).cacheKey(), image.cacheKey()) << "off: shown as it is";

    bouton->click();  // the button switches proofing on too
    ASSERT_TRUE(outil->actif());
    ASSERT_EQ(actives.count(), 1);
    EXPECT_TRUE(actives.at(0).at(0).toBool());
    EXPECT_FALSE(bouton->isHidden());
    EXPECT_GT(outil->largeur(), 0);
    // The host is 600 wide, so its last column is 599 and the button must end at 595.
    EXPECT_EQ(bouton->geometry().right(), hote->rect().right() - 4) << "placed in the zone's top right corner";
    ASSERT_TRUE(attendreRendu([&] { return outil->prete(); }, 60000));
    EXPECT_EQ(outil->nombreConstructions(), 1);

    // The first call only starts the proof in the background, so its result is ignored. The
    // proofed image comes from a second call, once the work has finished.
    outil->versEcran(image, true);
    ASSERT_TRUE(attendreRendu([&] { return outil->imagesFinies(); }));
    const QImage montree = outil->versEcran(image, true);
    EXPECT_NE(montree.cacheKey(), image.cacheKey());
    EXPECT_EQ(montree.size(), image.size());
    EXPECT_EQ(montree.pixel(3, 0), qRgb(128, 128, 128)) << "out-of-gamut pixels are painted grey";
    // 32 of the 256 pixels are out of gamut, which is 0.125.
    EXPECT_DOUBLE_EQ(outil->partHorsGamut(), 0.125);
    EXPECT_EQ(outil->nombreImagesEpreuvees(), 1);

    outil->activer(false);
    EXPECT_EQ(actives.count(), 2);
    EXPECT_TRUE(bouton->isHidden());
    // A share of -1 means that there is no figure, as distinct from 0 for an image entirely in
    // gamut.
    EXPECT_DOUBLE_EQ(outil->partHorsGamut(), -1.0);
    EXPECT_EQ(outil->versEcran(image, true).cacheKey(), image.cacheKey());
    outil->activer(true);
    // No wait comes before this check: a transform that had to be rebuilt in the background would
    // not be guaranteed ready yet.
    EXPECT_TRUE(outil->prete()) << "the transform is kept across switching";
    const QImage encore = outil->versEcran(image, true);
    EXPECT_EQ(encore.cacheKey(), image.cacheKey()) << "proofed images are forgotten when switched off";
    ASSERT_TRUE(attendreRendu([&] { return outil->imagesFinies(); }));
    // The count runs on across switching, so the second proof of the same image brings it from 1
    // to 2.
    EXPECT_EQ(outil->nombreImagesEpreuvees(), 2);
}

}  // namespace
}  // namespace vantorel
