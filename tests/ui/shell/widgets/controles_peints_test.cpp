/*
 * Checks the images that the style sheets refer to by path: where they are written, when they are
 * painted again and which pixels they hold. A request paints a 1x file and an "@2x" file into the
 * current image folder and returns the 1x path; an index in that folder and a record in memory let
 * later requests reuse them. The folder and the record are shared by the whole process, so tests
 * that switch to a temporary folder put the previous one back. Emptying the record makes the next
 * request behave as in a new run. The remaining tests cover the choice of a private folder and the
 * colours taken from the active theme.
 */
#include "tests/ui/shell/widgets/application_de_test.h"

#include "ui/shell/widgets/controles_peints.h"
#include "ui/shell/widgets/feuilles_style.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantorel::theme;
using arl_test::ApparenceTest;

namespace {

// lstat does not follow links, so a link to a private folder fails the directory test. The mask
// keeps the group and other bits: 0700 leaves 0 and passes, 0750 leaves 050 and fails. A missing
// path gives false.
bool dossierFermeAuxAutres(const QString& chemin) {
    struct stat st{};
    if (::lstat(QFile::encodeName(chemin).constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Reads the file again on each call, so it sees what is on disk now; an unreadable file gives an
// invalid colour.
QColor pixelPeint(const QString& chemin, int x, int y) { return QImage(chemin).pixelColor(x, y); }

// The image plug-ins mapped into this process, by file name.
QSet<QString> greffonsImagesCharges() {
    QFile cartes(QStringLiteral("/proc/self/maps"));
    QSet<QString> noms;
    // The list comes from Linux's /proc; if it cannot be opened, the result is an empty set, the
    // same as when no plug-in is mapped.
    if (!cartes.open(QIODevice::ReadOnly)) return noms;
    // The path is the last column of a line. A library usually has several mappings, which the set
    // reduces to one name.
    for (const QByteArray& ligne : cartes.readAll().split('\n'))
        if (ligne.contains("/imageformats/"))
            noms.insert(QFileInfo(QString::fromUtf8(ligne.mid(ligne.lastIndexOf(' ') + 1))).fileName());
    return noms;
}

} // namespace

TEST_F(ApparenceTest, ImagesGoToAFolderOnlyThisUserCanWrite) {
    const QString chemin = comboChevronPath();
    const QString dossier = QFileInfo(chemin).absolutePath();
    // Canonical paths resolve links, so the shared temporary folder is recognised even when it is
    // reached under another name.
    EXPECT_NE(QDir(dossier).canonicalPath(), QDir(QDir::tempPath()).canonicalPath());
    EXPECT_TRUE(dossierFermeAuxAutres(dossier)) << dossier.toStdString();
    EXPECT_EQ(QFileInfo(chemin).fileName(), "arl-chevron-down.arlpng");
    EXPECT_EQ(QFileInfo(studio::imageChevron()).fileName(), "arl-studio-chevron-v2-sombre.arlpng");
}

// Without a private folder (dossierPrive gave an empty path) painting fails:
// empty paths, and nothing is written at the root.
TEST_F(ApparenceTest, NoPrivateFolderMeansNoImageAnywhere) {
    const QString avant = detail::dossierImagesPeintes();
    detail::poserDossierImagesPeintes(QString());
    const QString chevron = comboChevronPath();
    const QString studio = studio::imageStudio(QStringLiteral("essai-sans-dossier"), 4, 4, [](QPainter& p, qreal) {
        p.fillRect(0, 0, 4, 4, Qt::red);
    });
    const QString indicateur = studio::imageIndicateur(studio::Indicateur::Case, {true, false, false, false});
    // The previous folder is put back before the checks because the last part of the test paints
    // into it.
    detail::poserDossierImagesPeintes(avant);
    EXPECT_TRUE(chevron.isEmpty()) << chevron.toStdString();
    EXPECT_TRUE(studio.isEmpty()) << studio.toStdString();
    EXPECT_TRUE(indicateur.isEmpty()) << indicateur.toStdString();
    // An empty folder joined to "/name" would give a path at the root of the file system, so that
    // is where stray files are looked for.
    for (const char* nom : {"/arl-chevron-down.arlpng", "/arl-studio-essai-sans-dossier.arlpng",
                            "/arl-studio-essai-sans-dossier@2x.arlpng"})
        EXPECT_FALSE(QFileInfo::exists(QString::fromLatin1(nom))) << nom;
    // The folder back: the same image is painted there.
    const QString peint = studio::imageStudio(QStringLiteral("essai-sans-dossier"), 4, 4, [](QPainter& p, qreal) {
        p.fillRect(0, 0, 4, 4, Qt::red);
    });
    // The "/x" makes absolutePath() return the folder itself in the same form as for the painted
    // file. The earlier failure under this name was not remembered, since the image is painted
    // now.
    EXPECT_EQ(QFileInfo(peint).absolutePath(), QFileInfo(avant + "/x").absolutePath());
    EXPECT_TRUE(QFileInfo::exists(peint));
}

// A new run keeps the images an earlier one painted with the same accent,
// and paints again those with another accent or a missing file.
TEST_F(ApparenceTest, ANewRunRepaintsOnlyWhatChangedOrWentMissing) {
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString avant = detail::dossierImagesPeintes();
    detail::poserDossierImagesPeintes(base.path());
    // The painter receives the scale and multiplies its own coordinates by it, so red fills the 4
    // by 4 file as well as the 8 by 8 one.
    const auto peintre = [](QPainter& p, qreal s) { p.fillRect(QRectF(0, 0, 4 * s, 4 * s), Qt::red); };
    const QString nom = QStringLiteral("essai-index");
    const QString chemin = studio::imageStudio(nom, 4, 4, peintre, QStringLiteral("accent-1"));
    // 7 is the length of ".arlpng"; the 2x file has the same stem.
    const QString double_ = chemin.left(chemin.size() - 7) + QStringLiteral("@2x.arlpng");
    ASSERT_EQ(pixelPeint(chemin, 1, 1), QColor(Qt::red));
    // Replaces the image with six bytes that are not an image: if they are still there after a
    // request, the file was kept, and if not, it was painted again.
    auto marquer = [](const QString& f) {
        QFile fichier(f);
        return fichier.open(QIODevice::WriteOnly) && fichier.write("marque") == 6;
    };
    auto marque = [](const QString& f) {
        QFile fichier(f);
        return fichier.open(QIODevice::ReadOnly) && fichier.readAll() == "marque";
    };
    struct Cas {
        const char* quoi;
        QString accent;
        bool effacerDouble;
        bool garde;
    };
    // The cases build on each other. The second leaves the files indexed under accent-2, so in the
    // third the accent matches and only the missing 2x file can cause the repaint.
    for (const Cas& c : {Cas{"same accent, both files", QStringLiteral("accent-1"), false, true},
                         Cas{"another accent", QStringLiteral("accent-2"), false, false},
                         Cas{"the 2x file gone", QStringLiteral("accent-2"), true, false}}) {
        ASSERT_TRUE(marquer(chemin));
        if (c.effacerDouble) QFile::remove(double_);
        // Without this the record in memory could answer the request, and the index on disk would
        // not be tested.
        detail::oublierImagesPeintes();
        EXPECT_EQ(studio::imageStudio(nom, 4, 4, peintre, c.accent), chemin) << c.quoi;
        EXPECT_EQ(marque(chemin), c.garde) << c.quoi;
        if (!c.garde) EXPECT_EQ(pixelPeint(chemin, 1, 1), QColor(Qt::red)) << c.quoi;
        // (7,7) is the last pixel of the 8 by 8 file, so this also shows that the 2x file exists
        // and has its full size, even after it was deleted.
        EXPECT_EQ(pixelPeint(double_, 7, 7), QColor(Qt::red)) << c.quoi;
    }
    detail::oublierImagesPeintes();
    detail::poserDossierImagesPeintes(avant);
}

// A FIFO at the index's name is passed over at once, never waited on: the
// image is painted and the index written anew as a regular file.
TEST_F(ApparenceTest, AFifoAtTheIndexsNameIsNeverWaitedOn) {
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString avant = detail::dossierImagesPeintes();
    detail::poserDossierImagesPeintes(base.path());
    const QByteArray index = QFile::encodeName(base.filePath(QStringLiteral("arl-studio-index.txt")));
    // Opening a FIFO for reading normally blocks until a writer appears, so a plain open of the
    // index would hang the test here.
    ASSERT_EQ(::mkfifo(index.constData(), 0600), 0);
    detail::oublierImagesPeintes();
    const QString chemin = studio::imageStudio(QStringLiteral("essai-fifo"), 4, 4,
                                               [](QPainter& p, qreal s) { p.fillRect(QRectF(0, 0, 4 * s, 4 * s), Qt::red); });
    EXPECT_EQ(pixelPeint(chemin, 1, 1), QColor(Qt::red));
    struct stat st{};
    // lstat looks at the name itself: the pipe must be gone and a regular file must stand in its
    // place.
    EXPECT_TRUE(::lstat(index.constData(), &st) == 0 && S_ISREG(st.st_mode));
    detail::oublierImagesPeintes();
    detail::poserDossierImagesPeintes(avant);
}

// A start that paints every image of the studio sheets, in a fresh process
// and a fresh folder, maps no image plug-in but the painted images' own.
TEST_F(ApparenceTest, PaintingTheSheetsImagesLoadsNoImagePlugIn) {
    // In this style the child starts the test binary afresh and runs only this test, so plug-ins
    // mapped by earlier tests are not counted.
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a process of its own
    const auto peindre = [] {
        QTemporaryDir base;
        // Code 2 means the starting conditions were not met, as opposed to 1 for a failed check; a
        // plug-in mapped before any painting would spoil the measure.
        if (!base.isValid() || !greffonsImagesCharges().isEmpty()) arl_test::sortirSansDossiers(2);
        detail::poserDossierImagesPeintes(base.path());
        detail::oublierImagesPeintes();
        for (const char* mode : {"nuit", "gris", "jour"}) {
            // The mode is stored before the theme is applied, and the sheet is built last, since
            // building it is what paints the images for that mode.
            QSettings().setValue("apparence/mode", mode);
            detail::gModeSession = -1;
            poserTheme(QByteArray(mode) == "jour" ? 2 : 1);
            feuilleStyleApplication(1);
        }
        // Counted so that a run that painted little or nothing cannot pass merely because it
        // loaded no plug-in.
        const int peintes = int(QDir(base.path()).entryList({QStringLiteral("*.arlpng")}, QDir::Files).size());
        QSet<QString> charges = greffonsImagesCharges();
        charges.remove(QStringLiteral("libarlpeintes.so"));
        for (const QString& nom : charges) std::fprintf(stderr, "loaded %s\n", qPrintable(nom));
        // The process exits inside this function, so the destructor of base does not run and the
        // folder has to be removed here.
        base.remove();
        arl_test::sortirSansDossiers(peintes >= 20 && charges.isEmpty() ? 0 : 1);
    };
    EXPECT_EXIT(peindre(), testing::ExitedWithCode(0), "");
}

// The files hold what was painted, straight alpha included, at both scales.
TEST_F(ApparenceTest, PaintedFilesReadBackAsThePixelsPainted) {
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString avant = detail::dossierImagesPeintes();
    detail::poserDossierImagesPeintes(base.path());
    detail::oublierImagesPeintes();
    // Opaque, half-transparent and antialiased edges over transparency.
    const auto peintre = [](QPainter& p, qreal s) {
        // The shapes overlap on purpose, but at (8,0) only the half-transparent blue is painted:
        // the red stops at x = 5 and the ellipse starts at y = 1.7. That pixel is checked by
        // itself further down.
        p.fillRect(QRectF(0, 0, 5 * s, 9 * s), QColor(255, 0, 0));
        p.fillRect(QRectF(5 * s, 0, 6 * s, 9 * s), QColor(0, 90, 255, 128));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 200, 60, 200));
        p.drawEllipse(QRectF(2.3 * s, 1.7 * s, 7.1 * s, 6.2 * s));
    };
    const QString chemin = studio::imageStudio(QStringLiteral("essai-relu"), 11, 9, peintre);
    ASSERT_FALSE(chemin.isEmpty());
    for (const int echelle : {1, 2}) {
        SCOPED_TRACE(echelle);
        // The reference is painted with the same painter, a premultiplied format and antialiasing;
        // another format or hint could change the rounding at the edges and break the exact
        // comparison.
        QImage attendu(11 * echelle, 9 * echelle, QImage::Format_ARGB32_Premultiplied);
        attendu.fill(Qt::transparent);
        {
            QPainter p(&attendu);
            p.setRenderHint(QPainter::Antialiasing, true);
            peintre(p, echelle);
        }
        const QString fichier = echelle == 1 ? chemin : chemin.left(chemin.size() - 7) + QStringLiteral("@2x.arlpng");
        const QImage relu = QImage(fichier).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(relu.size(), attendu.size());
        // Both sides are compared in straight alpha, and QImage equality is exact, with no
        // tolerance on any channel.
        EXPECT_EQ(relu, attendu.convertToFormat(QImage::Format_ARGB32));
        EXPECT_EQ(relu.pixelColor(8 * echelle, 0), QColor(0, 90, 255, 128));
    }
    detail::oublierImagesPeintes();
    detail::poserDossierImagesPeintes(avant);
}

TEST(DossierPrive, RefusesFoldersOthersCanReachOrLinks) {
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString attendu = base.path() + "/ardelune-images";
    // Created private on first use, then reused.
    EXPECT_EQ(detail::dossierPrive(base.path()), attendu);
    EXPECT_TRUE(dossierFermeAuxAutres(attendu));
    // A second call accepts the folder made by the first, so the checks do not reject their own
    // result.
    EXPECT_EQ(detail::dossierPrive(base.path()), attendu);

    // Each preparer puts an obstacle at the exact name dossierPrive would pick. The folder cases
    // call chmod after mkdir because the umask trims the requested mode: 0777 under a umask of 022
    // would give 0755.
    struct Case {
        const char* nom;
        std::function<void(const QString&)> preparer;
    } const cases[] = {
        {"world-writable folder", [](const QString& d) { ::mkdir(QFile::encodeName(d).constData(), 0777); ::chmod(QFile::encodeName(d).constData(), 0777); }},
        {"group-readable folder", [](const QString& d) { ::mkdir(QFile::encodeName(d).constData(), 0750); ::chmod(QFile::encodeName(d).constData(), 0750); }},
        {"link to a private folder", [](const QString& d) {
             // The target itself is private, so the link is the only reason to refuse it.
             const QString cible = d + "-cible";
             ::mkdir(QFile::encodeName(cible).constData(), 0700);
             QFile::link(cible, d);
         }},
        {"plain file", [](const QString& d) { QFile f(d); f.open(QIODevice::WriteOnly); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        QTemporaryDir autre;
        const QString piege = autre.path() + "/ardelune-images";
        c.preparer(piege);
        const QString choisi = detail::dossierPrive(autre.path());
        // Refusing the obstacle is not enough: another folder must be returned, and it must be
        // closed to others as well.
        EXPECT_NE(choisi, piege);
        EXPECT_FALSE(choisi.isEmpty());
        EXPECT_TRUE(dossierFermeAuxAutres(choisi)) << choisi.toStdString();
        // The folder chosen instead need not lie under the temporary base, so it is removed
        // explicitly.
        QDir(choisi).removeRecursively();
    }
}

TEST_F(ApparenceTest, IndicatorsArePaintedInTheTokenColoursAtBothScales) {
    QSettings().setValue("apparence/mode", "gris");
    poserTheme(1);
    const Jetons& j = detail::gJetons;
    // As the file names below show, the four flags stand for checked, mixed, disabled and hovered,
    // in that order. Mixed takes precedence over checked: {true, true, false, true} gives
    // "mixte-survol".
    const QString oui = studio::imageIndicateur(studio::Indicateur::Case, {true, false, false, false});
    EXPECT_EQ(QFileInfo(oui).fileName(), "arl-studio-case-oui-v3-sombre-gris.arlpng");
    EXPECT_EQ(QImage(oui).size(), QSize(16, 16));
    const QString double_ = oui.left(oui.size() - 7) + "@2x.arlpng";
    EXPECT_EQ(QImage(double_).size(), QSize(32, 32));
    EXPECT_EQ(pixelPeint(oui, 3, 12), j.acc);           // filled frame
    EXPECT_EQ(pixelPeint(oui, 0, 0).alpha(), 0);        // transparent outside
    const QString non = studio::imageIndicateur(studio::Indicateur::Case, {false, false, false, false});
    EXPECT_EQ(pixelPeint(non, 8, 4), j.input);          // unfilled inside
    const QString eteint = studio::imageIndicateur(studio::Indicateur::Radio, {true, false, true, false});
    EXPECT_EQ(QFileInfo(eteint).fileName(), "arl-studio-radio-oui-eteint-v3-sombre-gris.arlpng");
    // The pixel lies on the filled part of the radio, so its alpha is the disabled opacity itself:
    // 0.4 * 255 = 102, give or take about 5 levels.
    EXPECT_NEAR(pixelPeint(eteint, 4, 8).alphaF(), 0.4, 0.02);  // disabled at 40 %
    const QString mixte = studio::imageIndicateur(studio::Indicateur::Case, {true, true, false, true});
    EXPECT_EQ(QFileInfo(mixte).fileName(), "arl-studio-case-mixte-survol-v3-sombre-gris.arlpng");
    // Read in the 32 by 32 file, near its centre, where the dash crosses the box.
    EXPECT_EQ(pixelPeint(mixte.left(mixte.size() - 7) + "@2x.arlpng", 16, 15), j.accencre);  // the dash
    const QString radio = studio::imageIndicateur(studio::Indicateur::Radio, {true, false, false, false});
    EXPECT_EQ(pixelPeint(radio, 8, 8), j.accencre);     // the dot
    EXPECT_EQ(pixelPeint(radio, 0, 0).alpha(), 0);
    const QString poignee = studio::imagePoignee(QColor("#ff8000"), "appui");
    EXPECT_EQ(QFileInfo(poignee).fileName(), "arl-studio-poignee-appui-v2-sombre-gris.arlpng");
    EXPECT_EQ(QImage(poignee).size(), QSize(13, 13));
    EXPECT_EQ(pixelPeint(poignee, 6, 6), QColor("#ff8000"));
    EXPECT_EQ(pixelPeint(poignee, 0, 0).alpha(), 0);
}

TEST_F(ApparenceTest, ClassicChevronKeepsItsColourUnderStudio) {
    QSettings().setValue("apparence/mode", "jour");
    poserTheme(2);
    const QImage chevron(comboChevronPath());
    ASSERT_EQ(chevron.size(), QSize(10, 6));
    // The 2x image is twice the size in each direction, so 10 by 6 becomes 20 by 12, and its
    // thicker stroke offers fully opaque pixels.
    const QImage double_(comboChevronPath().replace(".arlpng", "@2x.arlpng"));
    ASSERT_EQ(double_.size(), QSize(20, 12));
    // The stroke's opaque middle carries the classic txtdim.
    bool trouve = false;
    for (int y = 0; y < double_.height(); ++y)
        for (int x = 0; x < double_.width(); ++x) {
            const QColor c = double_.pixelColor(x, y);
            // Antialiased edge pixels are only partly opaque and are skipped; the colour is
            // compared where the stroke covers the whole pixel.
            if (c.alpha() == 255) {
                trouve = true;
                EXPECT_EQ(c.name(), "#9a9a96");
            }
        }
    // Without this, a chevron with no opaque pixel would pass, since the loop would have compared
    // nothing.
    EXPECT_TRUE(trouve);
}

TEST_F(ApparenceTest, SectionTitleTakesTheCurrentDimText) {
    QSettings().setValue("apparence/mode", "jour");
    poserTheme(2);
    QWidget parent;
    auto* mise = new QVBoxLayout(&parent);
    ajouterTitreSection(&parent, mise, "Réglages");
    // The helper appends its label to the layout it is given; the cast below then confirms the
    // type before the text is read.
    ASSERT_EQ(mise->count(), 1);
    auto* titre = qobject_cast<QLabel*>(mise->itemAt(0)->widget());
    ASSERT_NE(titre, nullptr);
    EXPECT_EQ(titre->text(), "Réglages");
    EXPECT_EQ(titre->parentWidget(), &parent);
    // The colour is written into the label's own sheet when the title is created, so the theme has
    // to be applied before the call.
    EXPECT_EQ(titre->styleSheet(), "color:#636363; font-weight:700; padding-top:8px;");
}
