// Soft proofing: targets resolved with Debian's ICC profiles, their settings
// keys and remembered options, and the develop view's transforms, proofed
// images, out-of-gamut share and floating button.

#include <QCryptographicHash>
#include <QEnterEvent>
#include <QFile>
#include <QLocale>
#include <QSettings>
#include <QThreadPool>
#include <QToolButton>
#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>

#include "tests/ui/develop/core_support.h"
#include "tests/ui/develop/image_ecran_support.h"
#include "tests/ui/develop/rendu_test_support.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/epreuvage/epreuvage.h"
#include "ui/tasks/taches.h"

namespace vantorel {
namespace {

using arl_rendu::attendreRendu;

// Exercises soft proofing at two levels: some tests call the epreuvage functions directly with a
// target number, the others drive the OutilEpreuvage of a DevelopView and read its state, button
// and images. Targets 0 to 3 are built in, 4 takes its path from the printdirect/icc setting and 5
// uses a chosen ICC file. QSettings is shared by the tests and the tool, so what a test stores
// before the view exists decides how the tool starts. Transforms and proofed images are finished
// in the background, hence the waits between an action and its checks.
const QString kCmjn = QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");
const QString kGris = QStringLiteral("/usr/share/color/icc/Gray.icc");
const QString kLab = QStringLiteral("/usr/share/color/icc/ITULab.icc");

// A pointer entering (true) or leaving (false) the proof button.
void survolerBouton(QToolButton* bouton, bool entrer) {
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_NE(bouton, nullptr);
    if (entrer) {
        const QPointF centre = QRectF(bouton->rect()).center();
        QEnterEvent e(centre, centre, bouton->mapToGlobal(centre));
        // sendEvent delivers before it returns, so a caller can check the button's text on the
        // next line without running the event loop.
        QCoreApplication::sendEvent(bouton, &e);
    } else {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(bouton, &e);
    }
}

// Fixture that owns at most one view per test, created on first use. A test that needs stored
// settings at start-up must write them before its first call to vue().
class Epreuvage : public arl_dev::DevTest {
protected:
    void SetUp() override {
        arl_dev::DevTest::SetUp();
        // GTEST_SKIP returns from SetUp and the test body does not run, so a machine without these
        // profiles reports skips, not failures.
        for (const QString& f : {kCmjn, kGris, kLab})
            if (!QFile::exists(f)) GTEST_SKIP() << "Debian ICC profile missing: " << f.toStdString();
    }
    void TearDown() override {
        // The view goes first, then the background tasks still running are waited for, so none
        // runs on into the next test. The default locale is process-wide and the gamut test
        // changes it, hence the reset to C.
        vue_.reset();
        vantorel::taches::attendreTout();
        QLocale::setDefault(QLocale::c());
    }

    DevelopView& vue() {
        if (!vue_) {
            vue_ = std::make_unique<DevelopView>();
            vue_->resize(900, 640);
        }
        return *vue_;
    }

    // Waits until the current target's transform is built. It uses vue_ directly, so vue() must
    // have been called before. The limit is generous because a build with a gamut table is long.
    bool attendrePrete() {
        return attendreRendu([&] { return vue_->outil<OutilEpreuvage>().prete(); }, 60000);
    }

    // A copy of Debian's grey profile named `nom` and without a description,
    // so that the file's base name becomes the target's name.
    QString grisSansDescription(const QString& nom) {
        QFile source(kGris);
        EXPECT_TRUE(source.open(QIODevice::ReadOnly));
        QByteArray octets = source.readAll();
        // An ICC profile has a 128-byte header, then a big-endian 32-bit tag count, then from byte
        // 132 one 12-byte entry per tag that starts with a four-character signature. Entry 2, for
        // example, starts at 132 + 24 = 156.
        const int n = qFromBigEndian<qint32>(octets.constData() + 128);
        // Renaming the signature to another four characters hides the description while the file
        // keeps its size, so the offsets stored in the tag table stay valid.
        for (int i = 0; i < n; ++i)
            if (octets.mid(132 + 12 * i, 4) == "desc") octets.replace(132 + 12 * i, 4, "zzzz");
        const QString chemin = QString::fromStdString(dossier.file(nom.toStdString() + ".icc"));
        QFile f(chemin);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(octets);
        return chemin;
    }

    // Null until vue() is first called, and again after TearDown.
    std::unique_ptr<DevelopView> vue_;
};

TEST_F(Epreuvage, TargetsResolveToTheirProfileNameAndKey) {
    // The spaces and the newline around the path must be dropped: target 4 is expected below to
    // give the same key as the bare path.
    QSettings().setValue(QStringLiteral("printdirect/icc"), QStringLiteral("  ") + kCmjn + QStringLiteral("\n"));
    struct Cas {
        epreuvage::Cible cible;
        QString chemin;
        QString nom;  // empty: the profile's own description, not checked here
        QString cle;
    };
    // The key hashes the path, not the file's contents: "icc-" and the first 16 of SHA-1's 40 hex
    // digits. A profile copied elsewhere therefore has options of its own.
    const QString cleCmjn = QStringLiteral("icc-") +
                            QCryptographicHash::hash(kCmjn.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    const Cas cas[] = {
        {0, {}, QStringLiteral("sRGB"), QStringLiteral("srgb")},
        {1, {}, QStringLiteral("Display P3"), QStringLiteral("display-p3")},
        {2, {}, QStringLiteral("Adobe RGB"), QStringLiteral("adobe-rgb")},
        {3, {}, QStringLiteral("ProPhoto RGB"), QStringLiteral("prophoto")},
        {4, {}, {}, cleCmjn},
        {5, kCmjn, {}, cleCmjn},  // the same file as the printer profile shares its options
        {5, kGris, {}, {}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.cible);
        QString erreur;
        const auto profil = epreuvage::profilDeCible(c.cible, c.chemin, &erreur);
        ASSERT_TRUE(profil) << erreur.toStdString();
        EXPECT_FALSE(profil->icc.isEmpty());
        EXPECT_FALSE(profil->nom.isEmpty());
        if (!c.nom.isEmpty()) EXPECT_EQ(profil->nom, c.nom);
        EXPECT_EQ(profil->chemin.isEmpty(), c.cible < 4);
        // The key is made from the resolved path, not from the case's: for target 4 the case has
        // none, and the path comes from the settings.
        const QString cle = epreuvage::cleDeCible(c.cible, profil->chemin);
        if (!c.cle.isEmpty()) EXPECT_EQ(cle, c.cle);
        EXPECT_TRUE(cle.startsWith(QStringLiteral("icc-")) == (c.cible >= 4));
    }
    // Without a description the name is the file's base name.
    const QString sansNom = grisSansDescription(QStringLiteral("Papier.mat"));
    const auto profil = epreuvage::profilDeCible(5, sansNom, nullptr);
    ASSERT_TRUE(profil);
    // Only the last suffix is removed: Papier.mat.icc gives Papier.mat, not Papier.
    EXPECT_EQ(profil->nom, QStringLiteral("Papier.mat"));
}

TEST_F(Epreuvage, TargetsThatCannotBeResolvedSayWhy) {
    struct Cas {
        epreuvage::Cible cible;
        QString chemin;
        QString message;  // empty: a message from the profile reader
    };
    // Target 4 fails here because this test sets no printer profile; -1 and 6 lie just outside the
    // valid range 0 to 5. The texts are compared whole, so rewording one in the tool means
    // changing it here too.
    const Cas cas[] = {
        {4, {}, QStringLiteral("Aucun profil d'impression n'est réglé. Choisissez-le dans le dialogue Imprimer.")},
        {6, {}, QStringLiteral("Ce profil n'a pas pu être lu.")},
        {-1, {}, QStringLiteral("Ce profil n'a pas pu être lu.")},
        {5, {}, QStringLiteral("Aucun fichier de profil ICC n'a été choisi.")},
        {5, QStringLiteral("/nulle/part/absent.icc"), {}},
        {5, kLab, {}},  // a Lab profile is neither RGB, CMYK nor grey
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.cible);
        QString erreur;
        EXPECT_FALSE(epreuvage::profilDeCible(c.cible, c.chemin, &erreur));
        if (c.message.isEmpty())
            EXPECT_FALSE(erreur.isEmpty());
        else
            EXPECT_EQ(erreur, c.message);
    }
}

TEST_F(Epreuvage, OptionsAreRememberedPerTargetKey) {
    const epreuvage::ReglagesCible defaut = epreuvage::lireReglagesCible(QStringLiteral("srgb"));
    EXPECT_EQ(defaut, epreuvage::ReglagesCible{});
    const epreuvage::ReglagesCible r{1, true, true};
    epreuvage::ecrireReglagesCible(QStringLiteral("icc-0123456789abcdef"), r);
    EXPECT_EQ(epreuvage::lireReglagesCible(QStringLiteral("icc-0123456789abcdef")), r);
    EXPECT_EQ(epreuvage::lireReglagesCible(QStringLiteral("srgb")), defaut);
    // Reads the raw entry to pin the storage layout: with another group or name, options already
    // saved would no longer be found.
    EXPECT_EQ(QSettings().value(QStringLiteral("epreuvage/cibles/icc-0123456789abcdef/alerte")).toBool(), true);
}

TEST_F(Epreuvage, AnUnresolvableTargetKeepsThePreviousOneAndAReloadFallsBackToSrgb) {
    // Stored before vue() so that the view finds it while it is being built.
    QSettings().setValue(QStringLiteral("epreuvage/cible"), 4);  // printer target, no printer profile
    DevelopView& v = vue();
    EXPECT_EQ(v.outil<OutilEpreuvage>().cible(), 0);
    // The fallback is also written back, so the unusable target is not tried again at the next
    // start.
    EXPECT_EQ(QSettings().value(QStringLiteral("epreuvage/cible")).toInt(), 0);
    EXPECT_TRUE(v.outil<OutilEpreuvage>().erreur().isEmpty()) << "the fallback is silent";

    ASSERT_TRUE(v.outil<OutilEpreuvage>().choisirCible(2));
    QString erreur;
    // A refused choice must change nothing but the error: target, name and stored setting stay
    // those of Adobe RGB, and the tooltip gives the reason.
    EXPECT_FALSE(v.outil<OutilEpreuvage>().choisirCible(4, &erreur));
    EXPECT_EQ(erreur, QStringLiteral("Aucun profil d'impression n'est réglé. Choisissez-le dans le dialogue Imprimer."));
    EXPECT_EQ(v.outil<OutilEpreuvage>().cible(), 2);
    EXPECT_EQ(v.outil<OutilEpreuvage>().nomCible(), QStringLiteral("Adobe RGB"));
    EXPECT_TRUE(v.outil<OutilEpreuvage>().bouton()->toolTip().startsWith(erreur));
    EXPECT_EQ(QSettings().value(QStringLiteral("epreuvage/cible")).toInt(), 2);

    // The Lab file exists and is refused for its colour space. Its path must not be stored, or a
    // later start would find a file the tool cannot use.
    EXPECT_FALSE(v.outil<OutilEpreuvage>().choisirFichierIcc(kLab, &erreur));
    EXPECT_EQ(v.outil<OutilEpreuvage>().cible(), 2);
    EXPECT_FALSE(QSettings().contains(QStringLiteral("epreuvage/fichier")));
}

TEST_F(Epreuvage, TheChosenFileAndThePrinterProfileShareTheirOptions) {
    DevelopView& v = vue();
    ASSERT_TRUE(v.outil<OutilEpreuvage>().choisirFichierIcc(kCmjn));
    EXPECT_EQ(QSettings().value(QStringLiteral("epreuvage/fichier")).toString(), kCmjn);
    EXPECT_EQ(v.outil<OutilEpreuvage>().cible(), 5);
    v.outil<OutilEpreuvage>().reglerAlerteGamut(true);
    v.outil<OutilEpreuvage>().reglerIntention(1);
    ASSERT_TRUE(v.outil<OutilEpreuvage>().choisirCible(0));
    EXPECT_EQ(v.outil<OutilEpreuvage>().reglages(), epreuvage::ReglagesCible{}) << "sRGB has options of its own";
    // Set while the view already exists: target 4 reads the setting when it is chosen, not once at
    // start-up.
    QSettings().setValue(QStringLiteral("printdirect/icc"), kCmjn);
    ASSERT_TRUE(v.outil<OutilEpreuvage>().choisirCible(4));
    // Intention 1 and the warning were set on target 5. They come back under target 4 because both
    // resolve to the same path and so to the same key.
    EXPECT_EQ(v.outil<OutilEpreuvage>().reglages(), (epreuvage::ReglagesCible{1, true, false}));
}

TEST_F(Epreuvage, TheButtonShowsTheTargetNameCutAfterTwentyFourCharacters) {
    DevelopView& v = vue();
    QToolButton* b = v.outil<OutilEpreuvage>().bouton();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->objectName(), QStringLiteral("epreuvageEcran"));
    // isHidden() reports the button's own state; isVisible() would also depend on its parents
    // being shown.
    EXPECT_TRUE(b->isHidden());
    v.outil<OutilEpreuvage>().activer(true);
    EXPECT_FALSE(b->isHidden());
    EXPECT_TRUE(b->isChecked());
    struct Cas {
        QString nom, montre;
    };
    // The limit counts the ellipsis: 24 letters stay whole, while 25 become the first 23 and the
    // ellipsis, again 24 characters.
    const Cas cas[] = {
        {QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWX"), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWX")},
        {QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY"), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVW\u2026")},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom.toStdString());
        ASSERT_TRUE(v.outil<OutilEpreuvage>().choisirFichierIcc(grisSansDescription(c.nom)));
        // While a build runs the button's text ends with the preparation notice, so the bare name
        // can be compared only once the transform is ready.
        ASSERT_TRUE(attendrePrete());
        EXPECT_EQ(b->text(), QStringLiteral("Épreuve  ·  ") + c.montre);
    }
    // Placed 4 px from the image zone's right edge and 2 px below its top, 22 high.
    const QRect z = v.zoom().imageZone();
    EXPECT_EQ(b->geometry().right(), z.right() - 4);
    EXPECT_EQ(b->geometry().top(), z.top() + 2);
    EXPECT_EQ(b->geometry().height(), 22);
    // Clicking the button switches proofing off.
    b->click();
    EXPECT_FALSE(v.outil<vantorel::OutilEpreuvage>().actif());
    EXPECT_TRUE(b->isHidden());
}

TEST_F(Epreuvage, TransformsAreCachedAcrossSwitchingAndOptionChanges) {
    DevelopView& v = vue();
    ASSERT_TRUE(v.outil<OutilEpreuvage>().choisirCible(2));
    EXPECT_EQ(v.outil<OutilEpreuvage>().nombreConstructions(), 0) << "nothing is built while proofing is off";
    v.outil<OutilEpreuvage>().activer(true);
    EXPECT_TRUE(v.outil<OutilEpreuvage>().enPreparation());
    EXPECT_TRUE(v.outil<OutilEpreuvage>().bouton()->text().endsWith(QStringLiteral("  ·  préparation…")));
    ASSERT_TRUE(attendrePrete());
    EXPECT_EQ(v.outil<OutilEpreuvage>().nombreConstructions(), 1);
    v.outil<OutilEpreuvage>().activer(false);
    v.outil<OutilEpreuvage>().activer(true);
    EXPECT_TRUE(v.outil<OutilEpreuvage>().prete()) << "the transform survives switching off and on";
    v.outil<OutilEpreuvage>().reglerIntention(1);
    ASSERT_TRUE(attendrePrete());
    v.outil<OutilEpreuvage>().reglerIntention(0);
    // Checked without a wait on purpose: a new build would leave the tool not ready at this point.
    EXPECT_TRUE(v.outil<OutilEpreuvage>().prete()) << "back to a built option set: no build";
    v.outil<OutilEpreuvage>().reglerIntention(1);
    EXPECT_TRUE(v.outil<OutilEpreuvage>().prete());
    // One build for intention 0 and one for intention 1; switching off and on and the two later
    // changes add none.
    EXPECT_EQ(v.outil<OutilEpreuvage>().nombreConstructions(), 2);
}

TEST_F(Epreuvage, ATargetChosenWhileABuildRunsWinsOverTheEarlierBuild) {
    DevelopView& v = vue();
    ASSERT_TRUE(v.outil<OutilEpreuvage>().choisirFichierIcc(kCmjn));
    v.outil<OutilEpreuvage>().reglerAlerteGamut(true);  // the gamut table makes the build long
    v.outil<OutilEpreuvage>().activer(true);
    // Guards the scenario: if the CMYK build had already ended, the choice below would not
    // overtake anything.
    ASSERT_TRUE(v.outil<OutilEpreuvage>().enPreparation());
    ASSERT_TRUE(v.outil<OutilEpreuvage>().choisirCible(3));
    ASSERT_TRUE(attendrePrete());
    taches::pool(taches::Pool::RendusInteractifs).waitForDone();  // the CMYK build ends too
    // The order matters: once the pool is idle, a result queued for this thread is delivered here,
    // before the checks. Without both steps the late CMYK result could arrive after them and go
    // unnoticed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(v.outil<OutilEpreuvage>().prete()) << "the CMYK build's late result did not replace ProPhoto's";
    EXPECT_EQ(v.outil<OutilEpreuvage>().nomCible(), QStringLiteral("ProPhoto RGB"));
}

// With the gamut warning on a CMYK target: a picture one eighth of which lies
// outside the target; a quarter under an English locale; zoom tiles, hovering
// and other formats.
TEST_F(Epreuvage, TheOutOfGamutShareIsMeasuredOnWholeImagesAndHoverShowsTheWorkingRender) {
    DevelopView& v = vue();
    ASSERT_TRUE(v.outil<OutilEpreuvage>().choisirFichierIcc(kCmjn));
    v.outil<OutilEpreuvage>().reglerAlerteGamut(true);
    v.outil<OutilEpreuvage>().activer(true);
    ASSERT_TRUE(attendrePrete());
    // The transform in use, built from the tool's options.
    const std::shared_ptr<const EpreuvageEcran> temoin = v.outil<OutilEpreuvage>().epreuve();
    ASSERT_TRUE(temoin);
    ASSERT_EQ(EpreuvageEcran::cle(temoin->options()), EpreuvageEcran::cle(v.outil<OutilEpreuvage>().options()));
    // The expected shares rest on these two colours: blue must count as outside and mid-grey as
    // inside, or the row counts below would not give 12.5 % and 25 %.
    ASSERT_TRUE(temoin->horsGamut(0, 0, 255)) << "saturated blue lies outside a press CMYK gamut";
    ASSERT_FALSE(temoin->horsGamut(128, 128, 128));
    QToolButton* b = v.outil<OutilEpreuvage>().bouton();

    // A 64 by 8 grey image whose first rows are blue. Each row is an eighth of it: one gives 64 /
    // 512 = 12.5 %, two give 25 %, eight give 100 %.
    const auto image = [](int rangeesHors) {
        QImage i(64, 8, QImage::Format_RGB32);
        i.fill(qRgb(128, 128, 128));
        for (int y = 0; y < rangeesHors; ++y)
            for (int x = 0; x < 64; ++x) i.setPixel(x, y, qRgb(0, 0, 255));
        return i;
    };
    const auto epreuver = [&](const QImage& i, bool mesurer) {
        // The first call only requests the proof and its result is ignored; once the work is
        // finished, the second call returns the proofed image.
        v.versEcran(i, mesurer);
        EXPECT_TRUE(attendreRendu([&] { return v.outil<OutilEpreuvage>().imagesFinies(); }));
        const QImage r = v.versEcran(i, mesurer);
        QCoreApplication::processEvents();  // the button changes after the paint
        return r;
    };
    struct Cas {
        QLocale locale;
        int rangees;
        QString suffixe;
    };
    const Cas cas[] = {
        {QLocale(QLocale::French, QLocale::France), 1, QStringLiteral("  ·  12,5 % hors gamut")},
        {QLocale(QLocale::English, QLocale::UnitedStates), 2, QStringLiteral("  ·  25.0 % hors gamut")},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.suffixe.toStdString());
        // The number follows the default locale, comma or point, while the words around it stay
        // French.
        QLocale::setDefault(c.locale);
        const QImage source = image(c.rangees);
        const QImage montree = epreuver(source, true);
        // Copies of a QImage share a cacheKey until one is modified, so a different key shows that
        // another image came back, and an equal key that the source is shown untouched.
        EXPECT_NE(montree.cacheKey(), source.cacheKey());
        EXPECT_EQ(montree.pixel(3, 0), qRgb(128, 128, 128)) << "out-of-gamut pixels are painted grey";
        EXPECT_TRUE(b->text().endsWith(c.suffixe)) << b->text().toStdString();
    }
    // Kept in a variable because the following steps pass this very image again; another call to
    // image() would give equal pixels under a new cacheKey.
    const QImage derniere = image(2);
    epreuver(derniere, true);
    const double part = v.outil<OutilEpreuvage>().partHorsGamut();
    EXPECT_DOUBLE_EQ(part, 0.25);
    const int faites = v.outil<OutilEpreuvage>().nombreImagesEpreuvees();
    for (int i = 0; i < 5; ++i) v.versEcran(derniere, true);
    EXPECT_TRUE(v.outil<OutilEpreuvage>().imagesFinies());
    EXPECT_EQ(v.outil<OutilEpreuvage>().nombreImagesEpreuvees(), faites) << "an unchanged image is not proofed again";

    // A zoom tile entirely out of gamut leaves the share alone.
    epreuver(image(8), false);
    EXPECT_DOUBLE_EQ(v.outil<OutilEpreuvage>().partHorsGamut(), part);

    // Hovering shows the working render without the button shrinking.
    const int largeur = b->width();
    arl_dev::poserImageAffichee(v, derniere);
    survolerBouton(v.outil<OutilEpreuvage>().bouton(), true);
    EXPECT_EQ(b->text(), QStringLiteral("Rendu de travail"));
    EXPECT_EQ(arl_dev::imageEcran(v).cacheKey(), derniere.cacheKey());
    EXPECT_GE(b->width(), largeur);
    survolerBouton(v.outil<OutilEpreuvage>().bouton(), false);
    // No wait is needed after leaving: this image was proofed above and its result is still at
    // hand.
    EXPECT_NE(arl_dev::imageEcran(v).cacheKey(), derniere.cacheKey());

    // Other formats are shown unproofed and start no proof.
    for (const QImage::Format f : {QImage::Format_Grayscale8, QImage::Format_RGBA64}) {
        const QImage autre = image(1).convertToFormat(f);
        // Compared on the first call, without waiting: the source itself must come back, and the
        // next check confirms that no work was left pending.
        EXPECT_EQ(v.versEcran(autre, true).cacheKey(), autre.cacheKey());
        EXPECT_TRUE(v.outil<OutilEpreuvage>().imagesFinies());
    }

    // Off: images unproofed, the share forgotten, the button hidden.
    v.outil<OutilEpreuvage>().activer(false);
    EXPECT_EQ(v.versEcran(derniere, true).cacheKey(), derniere.cacheKey());
    // -1 means that no share is known, as distinct from 0, a measured image with nothing out of
    // gamut.
    EXPECT_DOUBLE_EQ(v.outil<OutilEpreuvage>().partHorsGamut(), -1.0);
    EXPECT_TRUE(b->isHidden());
}

}  // namespace
}  // namespace vantorel
