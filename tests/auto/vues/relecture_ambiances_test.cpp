// Review by mood: the grouping's thresholds, order, labels and
// representatives, and the dialog over no photo, failing thumbnails, a
// thumbnail answered twice and real photos.
#include "tests/auto/vues/panneau_auto_support.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "tests/support/attente_gtest.h"

#include <cmath>
#include <random>

#include "auto/vues/relecture_ambiances.h"
#include "ui/library/thumbnail_loader.h"

namespace vantorel::essaisrelecture {
namespace {

using autoedit::ImageStats;

// Statistics with a median display luma, colour ratios and saturation.
ImageStats stats(double mediane, double rouge = 0, double vert = 0, double saturation = 0,
                 std::array<double, 4> quarts = {0, 0, 0, 0}) {
    ImageStats s;
    // The tests also use a bare ImageStats{}, without this flag set, to stand for a photo whose
    // thumbnail gave nothing.
    s.valid = true;
    // The grouping reads the median as a base-2 logarithm, so 0.5 is stored as -1. The argument
    // must stay above zero.
    s.logLumaPercentiles[4] = std::log2(mediane);
    s.logRedBlue = rouge;
    s.logGreenMagenta = vert;
    s.meanSaturation = saturation;
    s.quadrantLogRedBlue = quarts;
    return s;
}

// A label that is not found gives a marker text, so the comparison in the test fails with a
// readable message where a null pointer would crash.
QString texteDe(const QWidget& w, const char* nom) {
    auto* l = w.findChild<QLabel*>(QLatin1String(nom));
    return l != nullptr ? l->text() : QStringLiteral("<absent>");
}

TEST(RegrouperAmbiances, ThresholdsFallWhereTheyShould) {
    // A value exactly on a limit stays on the neutral side: 0.2 and 0.7 are still middle tones, a
    // red ratio of 0.4 has no cast, and 0.41 is warm. With red at 0.6, green at 0.5 leaves the
    // photo warm but 0.51 makes it green, so green wins over warm once past its own limit. The
    // mixed case has no overall cast, but its quadrants run from -0.5 to 0.5.
    const struct {
        const char* cas;
        ImageStats s;
        QString libelle;
    } cas[] = {
        {"médiane 0.2", stats(0.2), "Tons moyens"},
        {"médiane 0.7", stats(0.7), "Tons moyens"},
        {"médiane 0.19", stats(0.19), "Tons sombres"},
        {"médiane 0.71", stats(0.71), "Tons clairs"},
        {"rouge 0.4", stats(0.4, 0.4), "Tons moyens"},
        {"rouge 0.41", stats(0.4, 0.41), "Tons moyens · dominante chaude"},
        {"bleu", stats(0.4, -0.41), "Tons moyens · dominante froide"},
        {"vert 0.5 et chaud", stats(0.4, 0.6, 0.5), "Tons moyens · dominante chaude"},
        {"vert et chaud", stats(0.4, 0.6, 0.51), "Tons moyens · dominante verte"},
        {"magenta", stats(0.4, 0, -0.51), "Tons moyens · dominante magenta"},
        {"saturées", stats(0.4, 0, 0, 0.51), "Tons moyens · couleurs saturées"},
        {"mixtes", stats(0.4, 0, 0, 0, {-0.5, 0, 0, 0.5}), "Tons moyens · dominantes mixtes"},
        {"indisponible", ImageStats{}, "Aperçus indisponibles"},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.cas);
        const auto g = regrouperAmbiancesAuto({k.s});
        ASSERT_EQ(g.size(), 1u);
        EXPECT_EQ(g[0].libelle, k.libelle);
        // Members and representative are positions in the input vector, not photo ids; the dialog
        // has to translate them.
        EXPECT_EQ(g[0].membres, QList<int>{0});
        EXPECT_EQ(g[0].representante, 0);
    }
    EXPECT_TRUE(regrouperAmbiancesAuto({}).empty());
}

TEST(RegrouperAmbiances, GroupsComeInKeyOrderWithTheMemberNearestTheMean) {
    // The input order is deliberately unlike the expected group order, so a grouping that kept the
    // order of first appearance would fail.
    const std::vector<ImageStats> s = {
        stats(0.8),                       // 0 light
        stats(0.4, 0.6),                  // 1 middle warm
        ImageStats{},                     // 2 unavailable
        stats(0.1),                       // 3 dark
        stats(0.4),                       // 4 middle
        stats(0.4, -0.6),                 // 5 middle cool
        stats(0.4, 0, 0, 0.8),            // 6 middle saturated
        stats(0.4, 0.6, 0, 0.8),          // 7 middle warm saturated
        ImageStats{},                     // 8 unavailable
        stats(0.5),                       // 9 middle
        stats(0.3),                       // 10 middle
    };
    const auto g = regrouperAmbiancesAuto(s);
    QStringList libelles;
    for (const GroupeAmbiance& x : g) libelles << x.libelle;
    // Unavailable photos come first, then dark, middle and light. Within the middle tones the
    // group without a cast precedes warm, and warm precedes cool; the saturated variant follows
    // directly after its plain one. This is not the alphabetical order of the labels.
    EXPECT_EQ(libelles, (QStringList{"Aperçus indisponibles", "Tons sombres", "Tons moyens",
                                     "Tons moyens · couleurs saturées", "Tons moyens · dominante chaude",
                                     "Tons moyens · dominante chaude · couleurs saturées",
                                     "Tons moyens · dominante froide", "Tons clairs"}));
    // The checks below index into g, so a wrong count has to stop the test here.
    ASSERT_EQ(g.size(), 8u);
    EXPECT_EQ(g[0].membres, (QList<int>{2, 8}));
    // Photos without statistics have no mean to be near to, and the first member stands for the
    // group.
    EXPECT_EQ(g[0].representante, 2);
    // Middle tones 0.4, 0.5, 0.3: the mean of the log medians is nearest 0.4.
    EXPECT_EQ(g[2].membres, (QList<int>{4, 9, 10}));
    // In base-2 logarithms the medians are about -1.32, -1.00 and -1.74, with a mean of -1.35.
    // Photo 4 is 0.03 away, the others more than 0.3.
    EXPECT_EQ(g[2].representante, 4);
    // Two members at the same distance from their mean: the earlier one.
    const auto egalite = regrouperAmbiancesAuto({stats(0.3), stats(0.5)});
    ASSERT_EQ(egalite.size(), 1u);
    EXPECT_EQ(egalite[0].representante, 0);
}

TEST(RegrouperAmbiances, TenThousandStatisticsGroupWithinTwentyMilliseconds) {
    // The seed is fixed, but the compiler may choose the order in which the arguments of stats are
    // evaluated, so the fields can differ between builds. Only the duration and the total are
    // checked, which do not depend on that.
    std::mt19937 alea(7);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<ImageStats> s;
    // Draws from -1 to 1 are mapped to medians from 0.05 to 0.95, which spans the three tone
    // ranges and keeps the logarithm away from zero. Green reaches 0.8 either way and saturation
    // runs from 0 to 1, so their limits are crossed too.
    for (int i = 0; i < 10000; ++i)
        s.push_back(stats(0.05 + 0.45 * (u(alea) + 1), u(alea), u(alea) * 0.8, (u(alea) + 1) / 2,
                          {u(alea), u(alea), u(alea), u(alea)}));
    // The clock starts once the data is built, so only the grouping is measured.
    QElapsedTimer chrono;
    chrono.start();
    const auto g = regrouperAmbiancesAuto(s);
    const qint64 us = chrono.nsecsElapsed() / 1000;
    std::cout << "[ mesure  ] regrouperAmbiancesAuto 10000: " << us << " us\n";
    EXPECT_LE(us, 20000);
    // A photo dropped from its group, or put in two of them, would move this total away from
    // 10000.
    int total = 0;
    for (const GroupeAmbiance& x : g) total += int(x.membres.size());
    EXPECT_EQ(total, 10000);
}

class RelectureTest : public ::testing::Test {
protected:
    void SetUp() override { essaispanneau::preparer(); }
};

// The file need not exist: a path under /absent gives a photo whose thumbnail fails. The name
// shown in the dialog comes from file_name, here the last part of the path.
PhotoRecord photo(qint64 id, const QString& chemin) {
    PhotoRecord p;
    p.id = id;
    p.file_path = SharedText(chemin.toStdString());
    p.file_name = SharedText(QFileInfo(chemin).fileName().toStdString());
    return p;
}

TEST_F(RelectureTest, NoPhotoBuildsNoGroupAndShowsTheWholeEmptySeries) {
    RelectureAutoDialog d({}, nullptr);
    EXPECT_EQ(d.objectName(), QStringLiteral("autoRelectureAmbiances"));
    EXPECT_EQ(texteDe(d, "autoAmbianceEtat"), QStringLiteral("Analyse des ambiances\u00a0: 0 / 0"));
    EXPECT_EQ(d.findChild<QListWidget*>(QStringLiteral("autoAmbiances"))->count(), 0);
    // With no photo the dialog must still be usable: the button accepts it with choice 1 and an
    // empty list of ids.
    d.findChild<QPushButton*>(QStringLiteral("autoAmbianceSerie"))->click();
    EXPECT_EQ(d.choix(), 1);
    EXPECT_TRUE(d.photosChoisies().isEmpty());
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(RelectureTest, FailingThumbnailsMakeOneUnavailableGroupCountedOnce) {
    std::vector<PhotoRecord> photos = {photo(11, "/absent/a.jpg"), photo(12, "/absent/b.jpg"),
                                       photo(13, "/absent/c.jpg")};
    RelectureAutoDialog d(photos, nullptr);
    // The thumbnails are answered while the event loop runs, so the test waits on the property the
    // dialog sets when the analysis ends; groupes() is read after that.
    QTRY_VERIFY_WITH_TIMEOUT(d.property("analyseTerminee").toBool(), 20000);
    ASSERT_EQ(d.groupes().size(), 1u);
    EXPECT_EQ(d.groupes()[0].libelle, QStringLiteral("Aperçus indisponibles"));
    EXPECT_EQ(d.groupes()[0].membres, (QList<int>{0, 1, 2}));
    auto* liste = d.findChild<QListWidget*>(QStringLiteral("autoAmbiances"));
    ASSERT_EQ(liste->count(), 1);
    EXPECT_EQ(liste->item(0)->text(), QStringLiteral("Aperçus indisponibles\n3 photos"));
    EXPECT_EQ(texteDe(d, "autoAmbianceEtat"),
              QStringLiteral("1 ambiance. Chaque groupe commence par une photo représentative."));
    auto* combo = d.findChild<QComboBox*>(QStringLiteral("autoAmbiancePhoto"));
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_EQ(combo->currentText(), QStringLiteral("a.jpg"));
    // The display thumbnail fails as well.
    QTRY_COMPARE(texteDe(d, "autoAmbianceImage"),
                 QStringLiteral("Aperçu indisponible. Vous pouvez retrouver la photo en grille."));
    d.findChild<QPushButton*>(QStringLiteral("autoAmbianceStandard"))->click();
    EXPECT_EQ(d.choix(), 2);
    // The group holds positions 0, 1 and 2, whereas the chosen photos are given as catalogue ids
    // 11, 12 and 13.
    EXPECT_EQ(d.photosChoisies(), (QList<qint64>{11, 12, 13}));
}

TEST_F(RelectureTest, AThumbnailAnsweredTwiceCountsOnce) {
    std::vector<PhotoRecord> photos = {photo(21, "/absent/a.jpg"), photo(22, "/absent/b.jpg")};
    RelectureAutoDialog d(photos, nullptr);
    const QList<ThumbnailLoader*> chargeurs = d.findChildren<ThumbnailLoader*>();
    ASSERT_EQ(chargeurs.size(), 2);
    // Children are listed in the order they were added, so this takes the first loader as the one
    // that feeds the analysis. Creating the dialog's two loaders in another order would send the
    // answers below to the wrong one.
    ThumbnailLoader* mesures = chargeurs[0];
    QImage gris(32, 32, QImage::Format_RGB32);
    gris.fill(QColor(90, 90, 90));
    // Answers are emitted by hand before the event loop is given a turn. The first one for 21
    // counts, its repeat does not, and 99 matches no photo of the dialog, hence 1 / 2.
    emit mesures->thumbnailReady(21, gris, 0);
    emit mesures->thumbnailReady(21, gris, 0);
    emit mesures->thumbnailReady(99, gris, 0);
    EXPECT_EQ(texteDe(d, "autoAmbianceEtat"), QStringLiteral("Analyse des ambiances\u00a0: 1 / 2"));
    EXPECT_FALSE(d.property("analyseTerminee").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(d.property("analyseTerminee").toBool(), 20000);
    // Photo 22 fails for real and makes the unavailable group. Photo 21 keeps its grey picture: 90
    // out of 255 is about 0.35, between the limits 0.2 and 0.7 of the middle tones.
    ASSERT_EQ(d.groupes().size(), 2u);
    EXPECT_EQ(d.groupes()[0].membres, QList<int>{1});
    EXPECT_EQ(d.groupes()[1].libelle, QStringLiteral("Tons moyens"));
}

TEST_F(RelectureTest, RealPhotosAreGroupedFromTheirThumbnails) {
    const QDir jpeg(QStringLiteral(ARL_TESTDATA_DIR "/jpeg"));
    const QStringList noms = jpeg.entryList({QStringLiteral("*.JPG")}, QDir::Files, QDir::Name);
    const QString dng = QStringLiteral(ARL_TESTDATA_DIR "/raw/colorchart.dng");
    // The sample photos may be missing from a checkout, in which case the test is skipped and not
    // failed.
    if (noms.isEmpty() || !QFile::exists(dng)) GTEST_SKIP() << "photos d'essai absentes";
    std::vector<PhotoRecord> photos;
    qint64 id = 1;
    for (const QString& n : noms) photos.push_back(photo(id++, jpeg.absoluteFilePath(n)));
    photos.push_back(photo(id++, dng));
    RelectureAutoDialog d(photos, nullptr);
    d.show();
    QTRY_VERIFY_WITH_TIMEOUT(d.property("analyseTerminee").toBool(), 120000);
    int total = 0;
    for (const GroupeAmbiance& g : d.groupes()) {
        total += int(g.membres.size());
        // Every sample, the raw file included, must have given a usable thumbnail.
        EXPECT_NE(g.libelle, QStringLiteral("Aperçus indisponibles"));
    }
    EXPECT_EQ(total, int(photos.size()));
    auto* image = d.findChild<QLabel*>(QStringLiteral("autoAmbianceImage"));
    QTRY_VERIFY_WITH_TIMEOUT(image->property("imagePrete").toBool(), 60000);
    // The pixmap is measured once it is ready, as a size taken earlier would make the comparison
    // after the resize meaningless. The rescaling may come later than resize returns, so the
    // change is waited for.
    const QSize avant = image->pixmap().size();
    d.resize(1300, 900);
    QTRY_VERIFY(image->pixmap().size() != avant);
    d.findChild<QPushButton*>(QStringLiteral("autoAmbianceGrille"))->click();
    EXPECT_EQ(d.choix(), 1);
    // No group was picked by hand, so the grid button acts on the first one and returns its photos
    // alone.
    EXPECT_EQ(d.photosChoisies().size(), d.groupes()[0].membres.size());
}

}  // namespace
}  // namespace vantorel::essaisrelecture
