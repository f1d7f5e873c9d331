/*
 * Checks a widget that lays out up to twelve photos side by side: first its static geometry
 * (choice of grid, expected ratio), then a live view fed through setPhotos. The live tests size
 * the widget, hand it photos, then read its cells, rectangles and signals. Loads end
 * asynchronously, so a test that looks at previews or messages first waits on charges(); layout,
 * focus, keys and clicks are tested at once, on photos whose files do not exist. The views are not
 * shown on screen: resize() gives them their size and grab() makes them paint.
 */
#include "ui/library/views/survey_view.h"

#include <QDir>
#include <QFileSystemWatcher>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <fstream>
#include <limits>

#include "catalog/resources/catalog_resources.h"
#include "engine/model/develop_json.h"
#include "tests/catalog/resources/resources_fixture.h"
#include "tests/ui/library/views/vues_test_support.h"
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

using namespace arl_vues;

// The expected sizes follow from a 12 px margin and a 12 px gap. Two columns in 800 px give (800 -
// 24 - 12) / 2 = 382, one row in 600 px gives 600 - 24 = 576, three columns in 1200 px give (1200
// - 24 - 24) / 3 = 384. At a height of 20, two rows give (20 - 24 - 12) / 2 = -8: the negative
// height is returned as it is, so a caller must test it before building a rectangle.
TEST(SurveyGrille, ChoiceOfColumns) {
    struct Case {
        const char* nom;
        QList<double> aspects;
        int w, h;
        SurveyView::Grille attendue;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"two wide photos side by side", {1.5, 1.5}, 800, 600, {2, 1, 382, 576}},
        {"five photos in three columns", {1.5, 1.5, 1.5, 1.5, 1.5}, 1200, 800, {3, 2, 384, 382}},
        {"no height at all: one column", {1.5, 1.5}, 800, 20, {1, 2, 776, -8}},
        {"cells too small to score keep the first count that fits", {1.5, 1.5}, 800, 30, {2, 1, 382, 6}},
        {"no photo", {}, 800, 600, {1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        const SurveyView::Grille g = SurveyView::choisirGrille(c.aspects, c.w, c.h);
        EXPECT_EQ(g.colonnes, c.attendue.colonnes);
        EXPECT_EQ(g.rangees, c.attendue.rangees);
        EXPECT_EQ(g.largeurCellule, c.attendue.largeurCellule);
        EXPECT_EQ(g.hauteurCellule, c.attendue.hauteurCellule);
    }
    // An aspect of 0 or not a number counts as 1.
    const auto a = SurveyView::choisirGrille({0.0, nan, 1.0}, 900, 300);
    // The reference is three square photos in the same 900 x 300 area. A NaN makes ordering
    // comparisons false, so without the replacement by 1 the choice between two column counts
    // would rest on a comparison that cannot succeed.
    const auto b = SurveyView::choisirGrille({1.0, 1.0, 1.0}, 900, 300);
    EXPECT_EQ(a.colonnes, b.colonnes);
    EXPECT_EQ(a.largeurCellule, b.largeurCellule);
}

// A record without a size gives 1.5, and so does 6000 x 4000; the turned case is the one that
// shows the size is read. Orientation 6 is a quarter turn, which swaps the sides: 4000 / 6000.
TEST(SurveyGrille, ExpectedRatio) {
    PhotoRecord r;
    EXPECT_EQ(SurveyView::ratioAttendu(r), 1.5);
    r.width = 6000;
    r.height = 4000;
    EXPECT_EQ(SurveyView::ratioAttendu(r), 1.5);
    r.orientation = 6;
    EXPECT_NEAR(SurveyView::ratioAttendu(r), 4000.0 / 6000.0, 1e-12);
    // Upright again, so that the crop is measured alone. The right edge at 0.5 keeps half the
    // width: 3000 / 4000 = 0.75. The crop reaches the function as the JSON stored in the record,
    // not as a DevelopParams.
    r.orientation = 1;
    engine::DevelopParams p;
    p.geometry.cropRight = 0.5;
    r.develop_params = engine::toJson(p);
    EXPECT_NEAR(SurveyView::ratioAttendu(r), 0.75, 1e-12);
}

class SurveyTest : public VuesTest {
protected:
    // A JPEG file of w x h in the test folder, listed as a photo.
    PhotoRecord photoJpeg(qint64 id, int w, int h) {
        const QString chemin = dossier.filePath(QStringLiteral("p%1.jpg").arg(id));
        QImage image = uni(w, h, qRgb(120, 90, 60));
        // EXPECT and not ASSERT: the ASSERT macros return without a value, which does not compile
        // in a function that returns a PhotoRecord.
        EXPECT_TRUE(image.save(chemin, "JPG", 90));
        PhotoRecord r;
        r.id = id;
        r.file_path = chemin.toStdString();
        r.file_name = "p" + std::to_string(id) + ".jpg";
        r.width = w;
        r.height = h;
        return r;
    }
    // True once the load of each cell has ended, well or badly: a file that cannot be read sets
    // charge too, and its failure is read from the null preview and the message. With no cell at
    // all it is true at once.
    bool charges(const SurveyView& vue) {
        return arl_attente::attendreQue([&] {
            for (const auto& c : vue.cellules())
                if (!c.charge) return false;
            return true;
        }, 120000);
    }
    // A member of the fixture, so the folder outlives the view, which is a local of the test body;
    // the files stay in place as long as a view can read them.
    QTemporaryDir dossier;
};

TEST_F(SurveyTest, CellsAreLaidOutAndCentred) {
    SurveyView vue;
    vue.resize(1200, 800);
    QList<PhotoRecord> cinq;
    for (int i = 1; i <= 5; ++i) {
        PhotoRecord r;
        r.id = i;
        r.width = 3000;
        r.height = 2000;
        r.file_path = "/absent/p" + std::to_string(i) + ".jpg";
        cinq << r;
    }
    vue.setPhotos(cinq);
    // Columns start every 384 + 12 = 396 px: 12, 408, 804. The second row starts at 12 + 382 + 12
    // = 406. It holds two cells, 2 x 384 + 12 = 780 px wide, and is centred: (1200 - 780) / 2 =
    // 210, then 210 + 396 = 606.
    const QPoint attendus[5] = {{12, 12}, {408, 12}, {804, 12}, {210, 406}, {606, 406}};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(vue.cellRect(i), QRect(attendus[i], QSize(384, 382))) << i;
    EXPECT_TRUE(vue.cellRect(5).isNull());
    vue.resize(800, 20);
    // Qt holds back the resize event of a hidden widget, so the new layout is asked for by hand.
    // At a height of 20 the cells have no positive height, and cellRect gives a null rectangle, as
    // it does for an index past the end.
    vue.computeLayout();
    EXPECT_TRUE(vue.cellRect(0).isNull());
    ASSERT_TRUE(charges(vue));
}

TEST_F(SurveyTest, PreviewsAreBoundedAndTakenOnlyForTheCurrentPhotos) {
    SurveyView vue;
    vue.resize(1000, 700);
    // The sizes frame the bound of 1400 px on the long side: 4000 x 3000 comes down to 1400 x
    // 1050, while 1000 x 1400 is exactly at the bound and keeps its size.
    const PhotoRecord grande = photoJpeg(1, 4000, 3000), haute = photoJpeg(2, 1000, 1400), autre = photoJpeg(3, 900, 600);
    // A first set replaced at once: its answers are dropped.
    vue.setPhotos({autre});
    // The generation numbers the sets of photos, one step for each setPhotos here. It is what
    // tells an answer for the replaced set from one for the current set.
    const int premiere = vue.generation();
    vue.setPhotos({grande, haute});
    EXPECT_EQ(vue.generation(), premiere + 1);
    ASSERT_TRUE(charges(vue));
    ASSERT_EQ(vue.cellules().size(), 2);
    EXPECT_EQ(vue.cellules()[0].apercu.size(), QSize(1400, 1050));
    EXPECT_EQ(vue.cellules()[1].apercu.size(), QSize(1000, 1400));
    EXPECT_NEAR(vue.cellules()[1].aspect, 1000.0 / 1400.0, 1e-9);
    EXPECT_TRUE(vue.toolTip().isEmpty());

    QSignalSpy retirees(&vue, &SurveyView::photoRetiree);
    vue.retirerPhoto(99);
    EXPECT_TRUE(retirees.isEmpty());
    vue.retirerPhoto(1);
    ASSERT_EQ(retirees.size(), 1);
    ASSERT_EQ(vue.cellules().size(), 1);
    EXPECT_EQ(vue.cellules()[0].photoId, 2);
    // After a removal the cell that stays must carry the view's current number, whatever the
    // removal did to that number.
    EXPECT_EQ(vue.cellules()[0].generation, vue.generation());
}

// Each cell scales its preview once for its place and copies it there: the
// painted pixels are the copy's, a repaint keeps the copy, a new layout makes
// a new one.
TEST_F(SurveyTest, ACellsPreviewIsScaledOnceForItsPlaceAndCopiedThere) {
    SurveyView vue;
    vue.resize(1000, 700);
    QList<PhotoRecord> photos;
    for (int i = 1; i <= 2; ++i) {
        PhotoRecord r;
        r.id = i;
        r.file_path = std::string(ARL_TESTDATA_DIR "/jpeg/Olympus_C-5050_PB180005.JPG");
        r.file_name = "Olympus_C-5050_PB180005.JPG";
        photos << r;
    }
    vue.setPhotos(photos);
    ASSERT_TRUE(charges(vue));
    ASSERT_FALSE(vue.cellules()[0].apercu.isNull());
    // Paints the view, then compares nine points of the cell (corners, middles of the edges,
    // centre) with the copy it holds. The cell is read after grab(), so the copy is the one that
    // served for this painting. The returned key lets the caller see whether two paintings used
    // the same image.
    auto verifier = [&vue](int i) {
        SCOPED_TRACE(testing::Message() << "cell " << i);
        const QImage ecran = vue.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const SurveyView::Cellule& c = vue.cellules()[i];
        const QRect r = vue.cellRect(i);
        // The photo's zone leaves 8 px at the left, top and right, and 48 px at the bottom.
        // QRect::right() and bottom() name the last pixel inside, so the zone is 16 px narrower
        // and 56 px lower than the cell.
        const QRect zone(QPoint(r.left() + 8, r.top() + 8), QPoint(r.right() - 8, r.bottom() - 48));
        const QSize taille = c.apercu.size().scaled(zone.size(), Qt::KeepAspectRatio);
        const QImage copie = c.affichee.image();
        // In device pixels, at the screen's ratio.
        const qreal dpr = vue.devicePixelRatioF();
        EXPECT_EQ(copie.devicePixelRatio(), dpr);
        EXPECT_EQ(copie.size(), (QSizeF(taille) * dpr).toSize());
        // zone.right() - zone.left() is the width less one; the + 1 makes up for it. A zone 300 px
        // wide and an image of 200 px give (299 - 200 + 1) / 2 = 50 px on the left.
        const QPoint origine(zone.left() + (zone.right() - zone.left() - taille.width() + 1) / 2,
                             zone.top() + (zone.bottom() - zone.top() - taille.height() + 1) / 2);
        const QPoint depart = (QPointF(origine) * dpr).toPoint();
        for (int y : {0, copie.height() / 2, copie.height() - 1})
            for (int x : {0, copie.width() / 2, copie.width() - 1})
                EXPECT_EQ(ecran.pixel(depart + QPoint(x, y)), copie.pixel(x, y)) << x << ", " << y;
        return copie.cacheKey();
    };
    // QImage::cacheKey changes when the image data does. The same key after a second painting
    // means nothing was scaled again; another key after the resize means the copy was remade for
    // the new place.
    const qint64 premiere = verifier(1);
    EXPECT_EQ(verifier(1), premiere);
    vue.resize(700, 500);
    EXPECT_NE(verifier(1), premiere);
    verifier(0);
}

TEST_F(SurveyTest, AFileThatCannotBeReadSaysWhy) {
    SurveyView vue;
    vue.resize(600, 400);
    PhotoRecord absente;
    absente.id = 7;
    absente.file_name = "absente.jpg";
    absente.file_path = dossier.filePath("absente.jpg").toStdString();
    vue.setPhotos({absente});
    ASSERT_TRUE(charges(vue));
    EXPECT_TRUE(vue.cellules()[0].apercu.isNull());
    EXPECT_FALSE(vue.cellules()[0].message.isEmpty());
    EXPECT_TRUE(vue.toolTip().startsWith(QStringLiteral("absente.jpg\u00a0: ")));
}

TEST_F(SurveyTest, ChangedResourcesAskForANewPreparation) {
    testres::TempDir tmp;
    testres::RecoverySet set(tmp.path());
    set.seal();
    std::string chemin = (set.dir / "catalogue.vtcat").string(), erreur;
    const auto ressources = resources::CatalogResources::openForCatalog(&chemin, &erreur);
    ASSERT_TRUE(ressources) << erreur;
    PhotoRecord lie = photoJpeg(1, 300, 200);
    lie.resources = ressources;
    const PhotoRecord libre = photoJpeg(2, 300, 200);

    SurveyView vue;
    vue.resize(800, 600);
    vue.setPhotos({lie, libre});
    ASSERT_TRUE(charges(vue));
    const QStringList surveilles = vue.surveillance()->files();
    ASSERT_FALSE(surveilles.isEmpty());
    const QString fichier = surveilles.first();

    // Replaced by a rename, as editors save: inotify forgets the file, the view watches it again.
    const QString copie = fichier + QStringLiteral(".nouveau");
    ASSERT_TRUE(QFile::copy(fichier, copie));
    // The copy takes over the permissions of the original, which may be read-only; the owner's
    // write right is added so that the append below can open it.
    ASSERT_TRUE(QFile::setPermissions(copie, QFile::permissions(fichier) | QFile::WriteOwner));
    {
        // The inner block closes the file, so the added space is on disk before the rename. One
        // byte more is enough to make the content differ.
        QFile f(copie);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(" ");
    }
    // The system call and not QFile::rename, which refuses a target that already exists. Here the
    // new file takes the old one's name in one step, so the path is never missing.
    ASSERT_EQ(::rename(QFile::encodeName(copie).constData(), QFile::encodeName(fichier).constData()), 0);
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !vue.cellules()[0].message.isEmpty(); }, 10000));
    const SurveyView::Cellule& marquee = vue.cellules()[0];
    // The mark is an end state, not a new wait: charge stays true, the preview is dropped and the
    // message takes its place. The second photo, which has no resources attached, keeps its
    // preview.
    EXPECT_TRUE(marquee.charge);
    EXPECT_TRUE(marquee.apercu.isNull());
    EXPECT_EQ(marquee.message, "Ressource restaurée modifiée, nouvelle préparation requise");
    EXPECT_TRUE(vue.cellules()[1].message.isEmpty());
    EXPECT_FALSE(vue.cellules()[1].apercu.isNull());
    // Watching the path again may come after the message, so it is waited for on its own.
    EXPECT_TRUE(arl_attente::attendreQue([&] { return vue.surveillance()->files().contains(fichier); }, 5000));
}


// Photos at absent paths: their loads fail fast, the layout does not wait.
QList<PhotoRecord> surveyAbsentes(int n) {
    QList<PhotoRecord> l;
    for (int i = 1; i <= n; ++i) {
        PhotoRecord r;
        r.id = i;
        r.width = 3000;
        r.height = 2000;
        r.file_name = "p" + std::to_string(i) + ".jpg";
        r.file_path = "/absent/" + r.file_name.str();
        l << r;
    }
    return l;
}

TEST_F(SurveyTest, KeysRateFlagOpenCloseAndMoveWithinTheGrid) {
    SurveyView vue;
    vue.resize(1200, 800);
    vue.setPhotos(surveyAbsentes(5));  // 3 columns, the last row holds 2
    QSignalSpy notes(&vue, &SurveyView::ratingRequested), drapeaux(&vue, &SurveyView::flagRequested),
        ouvertes(&vue, &SurveyView::openInLoupe), fermee(&vue, &SurveyView::closed);
    QTest::keyClick(&vue, Qt::Key_Right);
    QTest::keyClick(&vue, Qt::Key_Right);
    EXPECT_EQ(vue.focusIndex(), 2);
    // From index 2 the cell below would be 2 + 3 = 5, one past the last; the focus is brought back
    // to 4.
    QTest::keyClick(&vue, Qt::Key_Down);  // column 2 of a short last row: the last cell
    EXPECT_EQ(vue.focusIndex(), 4);
    QTest::keyClick(&vue, Qt::Key_Right);
    EXPECT_EQ(vue.focusIndex(), 4);
    QTest::keyClick(&vue, Qt::Key_4);
    QTest::keyClick(&vue, Qt::Key_X);
    QTest::keyClick(&vue, Qt::Key_P, Qt::ShiftModifier);
    QTest::keyClick(&vue, Qt::Key_Return);
    QTest::keyClick(&vue, Qt::Key_Escape);
    QTest::keyClick(&vue, Qt::Key_9);  // not a rating
    // The focus stayed on index 4, so the signals carry id 5. The second argument holds the value:
    // 4 for the rating, -1 for X, 1 for Shift+P.
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0], (QList<QVariant>{qint64(5), 4}));
    ASSERT_EQ(drapeaux.size(), 2);
    EXPECT_EQ(drapeaux[0][1].toInt(), -1);
    EXPECT_EQ(drapeaux[1][1].toInt(), 1);
    EXPECT_EQ(ouvertes.size(), 1);
    EXPECT_EQ(fermee.size(), 1);

    PhotoRecord change = surveyAbsentes(5)[4];
    change.rating = 3;
    change.flag = 1;
    // The cell is found by the photo's id, and its rating and flag change in place, without a new
    // setPhotos.
    vue.updatePhoto(change);
    EXPECT_EQ(vue.cellules()[4].note, 3);
    EXPECT_EQ(vue.cellules()[4].drapeau, 1);
    vue.updatePhoto(PhotoRecord{});  // not shown: nothing
}

TEST_F(SurveyTest, RemovalByCrossKeepsFocusAndNeverOpensTheNextPhoto) {
    SurveyView vue;
    vue.resize(1200, 800);
    vue.setPhotos(surveyAbsentes(3));
    QSignalSpy retirees(&vue, &SurveyView::photoRetiree), ouvertes(&vue, &SurveyView::openInLoupe);
    EXPECT_FALSE(vue.retirerPhoto(42));
    QTest::mouseClick(&vue, Qt::LeftButton, {}, vue.cellRect(2).center());
    ASSERT_EQ(vue.focusIndex(), 2);
    const QPoint croix = vue.zoneRetrait(2).center();
    EXPECT_EQ(vue.croixAt(croix), 2);
    EXPECT_EQ(vue.croixAt(vue.zoneRetrait(2).topLeft() - QPoint(3, 3)), 2);  // the 3 px margin
    EXPECT_EQ(vue.croixAt(vue.zoneRetrait(2).topLeft() - QPoint(4, 4)), -1);
    // A quick double click on the cross: one removal, no opening.
    QTest::mouseClick(&vue, Qt::LeftButton, {}, croix);
    // The first click has already removed photo 3 and changed the layout, so the same point may
    // now lie on another cell. The rest of the burst must neither remove nor open what slid under
    // the pointer.
    QTest::mouseClick(&vue, Qt::LeftButton, {}, croix);
    QTest::mouseDClick(&vue, Qt::LeftButton, {}, croix);
    ASSERT_EQ(retirees.size(), 1);
    EXPECT_EQ(retirees[0][0].toLongLong(), 3);
    EXPECT_TRUE(ouvertes.isEmpty());
    EXPECT_EQ(vue.focusIndex(), 1);  // the focused last cell went: the new last one
    // Hover: the cross flag follows the pointer.
    vue.majSurvol(vue.zoneRetrait(0).center());
    EXPECT_EQ(vue.survolIndex(), 0);
    EXPECT_TRUE(vue.survolCroix());
    vue.majSurvol(vue.cellRect(1).center());
    EXPECT_EQ(vue.survolIndex(), 1);
    EXPECT_FALSE(vue.survolCroix());
    // Focus and hover both stand on cell 1 here. Once the last photo is gone they must return to
    // -1, since an index that was kept would point at no cell.
    EXPECT_TRUE(vue.retirerPhoto(1));
    EXPECT_TRUE(vue.retirerPhoto(2));
    EXPECT_EQ(vue.focusIndex(), -1);
    EXPECT_EQ(vue.survolIndex(), -1);
}

TEST_F(SurveyTest, DoubleClickAwayFromTheCrossOpensThePhoto) {
    SurveyView vue;
    vue.resize(1200, 800);
    vue.setPhotos(surveyAbsentes(2));
    QSignalSpy ouvertes(&vue, &SurveyView::openInLoupe);
    QTest::mouseDClick(&vue, Qt::LeftButton, {}, vue.cellRect(1).center());
    // The signal carries the photo's id, 2, while the focus is an index, 1. The double click moves
    // the focus as well as opening.
    ASSERT_EQ(ouvertes.size(), 1);
    EXPECT_EQ(ouvertes[0][0].toLongLong(), 2);
    EXPECT_EQ(vue.focusIndex(), 1);
}

TEST_F(SurveyTest, StatesFallbackTextsAndTheEmptyView) {
    SurveyView vue;
    vue.resize(900, 600);
    QList<PhotoRecord> treize = surveyAbsentes(13);
    treize[0].file_path = photoJpeg(1, 600, 400).file_path;
    vue.setPhotos(treize);
    // Thirteen photos are given, twelve are kept. The first has a real file, so eleven cells fail,
    // and their eleven tooltip lines are joined by ten line breaks. An index outside the cells,
    // such as -1, reads as waiting.
    EXPECT_EQ(vue.cellules().size(), 12);
    EXPECT_EQ(vue.etatCellule(-1), SurveyView::EnAttente);
    ASSERT_TRUE(charges(vue));
    EXPECT_EQ(vue.etatCellule(0), SurveyView::Prete);
    EXPECT_EQ(vue.etatCellule(1), SurveyView::Indisponible);
    EXPECT_EQ(SurveyView::texteDeRepli(SurveyView::Indisponible), QStringLiteral("Rendu indisponible"));
    EXPECT_EQ(SurveyView::texteDeRepli(SurveyView::NonRendue), QStringLiteral("Pas encore rendue"));
    EXPECT_TRUE(SurveyView::texteDeRepli(SurveyView::Prete).isEmpty());
    // Each failed cell is listed in the view's tooltip, name first.
    EXPECT_EQ(vue.toolTip().count(QLatin1Char('\n')), 10);
    EXPECT_TRUE(vue.toolTip().startsWith(QStringLiteral("p2.jpg\u00a0: ")));
    // Animations are reduced in the test programs: angle 0, no timer.
    vue.majAttente();
    EXPECT_EQ(vue.angleAttente(), 0.0);
    EXPECT_FALSE(vue.minuterieActive());
    // A painted rejected photo and the empty view do not fail.
    treize[0].flag = -1;
    vue.updatePhoto(treize[0]);
    EXPECT_FALSE(vue.grab().isNull());
    vue.setPhotos({});
    EXPECT_EQ(vue.focusIndex(), -1);
    const QImage vide = vue.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Counts the pixels that differ from the one at (2, 2), taken as the background, in a band of
    // 20 px above and below the middle, multiplied by the screen's ratio. A floor of 50 proves
    // that something is drawn without depending on the font.
    int encre = 0;
    const int milieu = vide.height() / 2, bande = 20 * int(vide.devicePixelRatio());
    for (int y = milieu - bande; y < milieu + bande; ++y)
        for (int x = 0; x < vide.width(); ++x) encre += vide.pixel(x, y) != vide.pixel(2, 2) ? 1 : 0;
    EXPECT_GT(encre, 50) << "the empty text is drawn across the middle";
}
}  // namespace
}  // namespace vantorel
