// The history timeline: sessions and their headers in local time, row
// heights, the kinds of edit by keyword, hover and click signals, painting.

#include <QListWidget>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/ui/develop/core_support.h"
#include "tests/ui/develop/volets_support.h"
#include "ui/develop/history_timeline.h"
#include "ui/shell/widgets/theme.h"

namespace {

using vantorel::HistoryTimeline;

// Feeds steps with known UTC times to a HistoryTimeline and checks what its list shows and which
// signals it sends. Steps go in newest first through setSteps, and each becomes a row whose item
// roles hold the local time, session header, label and colour. The gap to the newer row above
// decides where a session starts, and with it the row's height and painting. Each step built here
// carries its id in its JSON, so the text in a hover signal tells which row sent it.
HistoryTimeline::Step etape(qint64 id, const QString& quand, const QString& libelle = QStringLiteral("Exposition")) {
    return {id, quand, libelle, QStringLiteral("{\"id\":%1}").arg(id)};
}

class Chronologie : public arl_dev::DevTest {
protected:
    // Declared before the widget, so the time zone is in place when the timeline is built and
    // outlives it.
    arl_volets::FuseauPose paris_{"Europe/Paris"};
    HistoryTimeline chrono_;

    QListWidgetItem* item(int r) const { return chrono_.liste()->item(r); }
    // Asks the delegate directly, so the widget need not be shown. A plain row gives 34, and a
    // session header adds 22 to make 56.
    int hauteur(int r) const {
        QStyleOptionViewItem o;
        o.rect = QRect(0, 0, 240, 10);
        return chrono_.liste()->itemDelegate()->sizeHint(o, chrono_.liste()->model()->index(r, 0)).height();
    }
};

TEST_F(Chronologie, SessionsEnTetesEtHauteursEnHeureLocale) {
    // Newest first: 11:10, 10:20, 10:00 UTC on a winter day (Paris is UTC+1).
    chrono_.setSteps({etape(3, "2024-01-15T11:10:00"), etape(2, "2024-01-15T10:20:00"),
                      etape(1, "2024-01-15T10:00:00")});
    ASSERT_EQ(chrono_.liste()->count(), 3);
    // Row 0 counts as a session start but gets no header and keeps the plain height.
    EXPECT_TRUE(chrono_.startsSession(0));
    EXPECT_TRUE(chrono_.startsSession(1));  // 50 minutes below the newer step
    EXPECT_FALSE(chrono_.startsSession(2)); // 20 minutes
    EXPECT_FALSE(chrono_.startsSession(3));
    EXPECT_FALSE(chrono_.startsSession(-1));

    EXPECT_EQ(item(0)->data(HistoryTimeline::RoleTemps).toString(), QStringLiteral("12:10"));
    EXPECT_EQ(item(0)->data(HistoryTimeline::RoleEnTeteSession).toString(), QString());
    // Row 1 is the newest step of the older session, and the header shows that step's local time:
    // 10:20 UTC plus one hour.
    EXPECT_EQ(item(1)->data(HistoryTimeline::RoleEnTeteSession).toString(), QStringLiteral("15/01  11:20"));
    EXPECT_EQ(item(2)->data(HistoryTimeline::RoleEnTeteSession).toString(), QString());
    EXPECT_EQ(item(1)->data(HistoryTimeline::RoleId).toLongLong(), 2);
    EXPECT_EQ(hauteur(0), 34);
    EXPECT_EQ(hauteur(1), 56);
    EXPECT_EQ(hauteur(2), 34);
    EXPECT_EQ(item(1)->toolTip(), QStringLiteral("11:20 · Exposition  (Lumière)"));

    // A summer day (UTC+2), the ISO form without zone and the older form.
    chrono_.setSteps({etape(5, "2024-07-01T09:05:00"), etape(4, "2024-07-01 07:00:00")});
    EXPECT_EQ(item(0)->data(HistoryTimeline::RoleTemps).toString(), QStringLiteral("11:05"));
    EXPECT_EQ(item(1)->data(HistoryTimeline::RoleTemps).toString(), QStringLiteral("09:00"));
    EXPECT_EQ(item(1)->data(HistoryTimeline::RoleEnTeteSession).toString(), QStringLiteral("01/07  09:00"));
}

TEST_F(Chronologie, UnEcartDe1800SecondesOuvreUneSession1799Non) {
    // The limit is inclusive: 12:00:00 to 12:30:00 is 1800 seconds and opens a session, while
    // 12:29:59 makes 1799 and does not. The mixed text forms must give the same gaps. The last
    // case crosses midnight UTC with 70 minutes between, so the date must enter the difference.
    struct Cas {
        const char* plusRecent;
        const char* ancien;
        bool debut;
    } cas[] = {
        {"2024-03-10T12:30:00", "2024-03-10T12:00:00", true},
        {"2024-03-10T12:29:59", "2024-03-10T12:00:00", false},
        {"2024-03-10 12:30:00", "2024-03-10T12:00:00", true},
        {"2024-03-10T12:30:00", "2024-03-10 12:00:01", false},
        {"2024-03-11T00:10:00", "2024-03-10T23:00:00", true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.plusRecent);
        chrono_.setSteps({etape(2, c.plusRecent), etape(1, c.ancien)});
        EXPECT_EQ(chrono_.startsSession(1), c.debut);
        EXPECT_EQ(hauteur(1), c.debut ? 56 : 34);
        EXPECT_EQ(item(1)->data(HistoryTimeline::RoleDebutSession).toBool(), c.debut);
    }
}

TEST_F(Chronologie, UneHeureIllisibleMontreSesCaracteresEtNOuvreRien) {
    chrono_.setSteps({etape(3, "2024-03-10T15:00:00"), etape(2, "2024-03-10Tinconnu"), etape(1, "hier")});
    // When the time does not parse, the row shows the five characters after the date and its
    // separator, where HH:MM normally sits. The text hier is too short to have any.
    EXPECT_EQ(item(1)->data(HistoryTimeline::RoleTemps).toString(), QStringLiteral("incon"));
    EXPECT_EQ(item(2)->data(HistoryTimeline::RoleTemps).toString(), QString());
    EXPECT_FALSE(chrono_.startsSession(1));  // hours apart, but one side does not parse
    EXPECT_FALSE(chrono_.startsSession(2));
    EXPECT_EQ(item(1)->data(HistoryTimeline::RoleEnTeteSession).toString(), QString());
    EXPECT_EQ(hauteur(1), 34);

    // Row 0 starts a session even unreadable, without a header.
    chrono_.setSteps({etape(1, "2024-03-10T12:3x")});
    EXPECT_TRUE(chrono_.startsSession(0));
    EXPECT_EQ(item(0)->data(HistoryTimeline::RoleEnTeteSession).toString(), QString());
    EXPECT_EQ(item(0)->data(HistoryTimeline::RoleTemps).toString(), QStringLiteral("12:3x"));
}

TEST_F(Chronologie, LesGenresSuiventLOrdreDesMotsCles) {
    const vantorel::theme::Jetons& j = vantorel::theme::detail::gJetons;
    // Some labels hold several keywords, and the first rule that matches decides: Retour : Courbe
    // (ajustement ciblé) is a restoration although it also names a curve. Case does not count,
    // even for accented letters, as Auto CROP and CLARTÉ show.
    struct Cas {
        QString libelle;
        const char* genre;
        QColor point;
    } cas[] = {
        {QStringLiteral("Masque ajouté"), "Masques", QColor(168, 138, 214)},
        {QStringLiteral("Preset : Portra"), "Presets", QColor(206, 110, 180)},
        {QStringLiteral("Retour : Courbe (ajustement ciblé)"), "Restauration", QColor(150, 153, 160)},
        {QStringLiteral("TSL (ajustement ciblé)"), "Réglage", j.accmix},
        {QStringLiteral("Balance des blancs"), "Couleur", QColor(198, 120, 150)},
        {QStringLiteral("Auto CROP"), "Géométrie", QColor(222, 138, 84)},
        {QStringLiteral("Géométrie verticale"), "Géométrie", QColor(222, 138, 84)},
        {QStringLiteral("Instantané « avant »"), "Instantané", QColor(150, 153, 160)},
        {QStringLiteral("Correction optique"), "Optique", QColor(120, 145, 205)},
        {QStringLiteral("Courbe"), "Courbe", QColor(90, 190, 180)},
        {QStringLiteral("CLARTÉ"), "Présence", QColor(120, 185, 140)},
        {QStringLiteral("Réduction du bruit"), "Détail", QColor(100, 175, 205)},
        {QStringLiteral("Exposition"), "Lumière", j.acc},
        // "mask" comes before "light"; "tons" before "exposure".
        {QStringLiteral("Highlight mask"), "Masques", QColor(168, 138, 214)},
    };
    QList<HistoryTimeline::Step> steps;
    for (int i = 0; i < int(std::size(cas)); ++i) steps.append(etape(i, "2024-03-10T12:00:00", cas[i].libelle));
    chrono_.setSteps(steps);
    for (int i = 0; i < int(std::size(cas)); ++i) {
        SCOPED_TRACE(cas[i].libelle.toStdString());
        // The kind is checked by name as well as by colour, because restoration and snapshot share
        // the same colour.
        EXPECT_TRUE(item(i)->toolTip().endsWith(QStringLiteral("  (%1)").arg(QString::fromUtf8(cas[i].genre))))
            << item(i)->toolTip().toStdString();
        EXPECT_EQ(item(i)->data(HistoryTimeline::RoleCouleur).value<QColor>(), cas[i].point);
        EXPECT_EQ(item(i)->data(HistoryTimeline::RoleLibelle).toString(), cas[i].libelle);
    }
}

TEST_F(Chronologie, SurvolEtClicEmettentUneFoisParChangement) {
    chrono_.resize(300, 400);
    chrono_.show();
    chrono_.setSteps({etape(3, "2024-03-10T12:30:00"), etape(2, "2024-03-10T12:20:00"),
                      etape(1, "2024-03-10T12:10:00")});
    QSignalSpy survols(&chrono_, &HistoryTimeline::stepHovered);
    QSignalSpy sorties(&chrono_, &HistoryTimeline::hoverLeft);
    QSignalSpy clics(&chrono_, &HistoryTimeline::stepClicked);
    QWidget* vue = chrono_.liste()->viewport();

    const QRect r1 = chrono_.liste()->visualItemRect(item(1));
    QTest::mouseMove(vue, r1.center());
    // Still inside row 1, 20 pixels right and 3 below its centre, so no second signal follows.
    QTest::mouseMove(vue, r1.center() + QPoint(20, 3));
    ASSERT_EQ(survols.count(), 1);
    EXPECT_EQ(survols[0][0].toString(), QStringLiteral("{\"id\":2}"));
    EXPECT_EQ(chrono_.hoveredRow(), 1);

    // Going straight to another row sends no hoverLeft: the single one counted below comes from
    // the Leave event.
    QTest::mouseMove(vue, chrono_.liste()->visualItemRect(item(2)).center());
    ASSERT_EQ(survols.count(), 2);
    EXPECT_EQ(survols[1][0].toString(), QStringLiteral("{\"id\":1}"));

    QEvent sortie(QEvent::Leave);
    QCoreApplication::sendEvent(vue, &sortie);
    EXPECT_EQ(sorties.count(), 1);
    QCoreApplication::sendEvent(vue, &sortie);
    chrono_.hoverEnd();
    EXPECT_EQ(sorties.count(), 1);  // nothing hovered: nothing more
    EXPECT_EQ(chrono_.hoveredRow(), -1);

    chrono_.hoverRow(0);
    // Neither the repeated row 0 nor row 7, which does not exist, adds a signal: two from the
    // mouse and one here make three.
    chrono_.hoverRow(0);
    chrono_.hoverRow(7);
    EXPECT_EQ(survols.count(), 3);
    chrono_.hoverEnd();
    EXPECT_EQ(sorties.count(), 2);

    // Replacing the steps while hovering resets without a signal.
    chrono_.hoverRow(1);
    chrono_.setSteps({etape(9, "2024-03-10T12:30:00")});
    EXPECT_EQ(chrono_.hoveredRow(), -1);
    EXPECT_EQ(sorties.count(), 2);

    QTest::mouseClick(vue, Qt::LeftButton, {}, chrono_.liste()->visualItemRect(item(0)).center());
    // The mouse click and this call each report id 9. Rows 1 and -1 do not exist in a list of one
    // step, so the count stays at two.
    chrono_.activateRow(0);
    chrono_.activateRow(1);
    chrono_.activateRow(-1);
    ASSERT_EQ(clics.count(), 2);
    EXPECT_EQ(clics[0][0].toLongLong(), 9);
    EXPECT_EQ(clics[1][0].toLongLong(), 9);

    chrono_.hoverRow(0);
    chrono_.clearSteps();
    EXPECT_EQ(chrono_.liste()->count(), 0);
    EXPECT_EQ(chrono_.hoveredRow(), -1);
    chrono_.activateRow(0);
    EXPECT_EQ(clics.count(), 2);
}

TEST_F(Chronologie, LaPeintureMontreLePointLaLigneEtLEnTete) {
    arl_volets::ThemePose classique(arl_volets::Apparence::classique);
    chrono_.resize(280, 200);
    chrono_.show();
    chrono_.setSteps({etape(2, "2024-03-10T14:00:00", QStringLiteral("Masque ajouté")),
                      etape(1, "2024-03-10T12:00:00", QStringLiteral("Courbe"))});
    QCoreApplication::processEvents();
    const QImage image = chrono_.liste()->viewport()->grab().toImage();
    const QRect r0 = chrono_.liste()->visualItemRect(item(0));
    const QRect r1 = chrono_.liste()->visualItemRect(item(1));
    ASSERT_EQ(r0.height(), 34);
    ASSERT_EQ(r1.height(), 56);
    // The dot is centred in the row's own 34 pixels, below any header. Row 1 is 56 high, so bottom
    // - 33 is top + 22 and c1 falls at top + 38; c0 is top + 16 in row 0.
    const int c0 = (r0.top() + r0.bottom()) / 2, c1 = (r1.bottom() - 33 + r1.bottom()) / 2;
    EXPECT_EQ(image.pixelColor(16, c0), QColor(168, 138, 214));
    EXPECT_EQ(image.pixelColor(16, c1), QColor(90, 190, 180));
    // The session header's rule runs at top + 13; the time line runs down
    // the band and breaks above it.
    const QColor fond = image.pixelColor(40, r1.top() + 6);
    EXPECT_TRUE(image.pixelColor(40, r1.top() + 12) != fond || image.pixelColor(40, r1.top() + 13) != fond);
    // bottom - 30 is top + 25, below the header band and above the dot's centre, where the time
    // line must show.
    EXPECT_NE(image.pixelColor(16, r1.bottom() - 30), fond);
    EXPECT_EQ(image.pixelColor(16, r1.top() + 6), fond);
}

// The studio styles size the application font in pixels: the session header,
// one point smaller, stays a valid font smaller than the rows'.
TEST_F(Chronologie, LEnTeteDeSessionReduitAussiUnePoliceEnPixels) {
    // A Qt message handler is a plain function pointer, so the lambda cannot capture; it reaches
    // this list because it is static. The list outlives the test, hence the clear.
    static QStringList avertissements;
    avertissements.clear();
    const QtMessageHandler avant = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& m) { avertissements << m; });
    QFont pixels = chrono_.font();
    // With a pixel size set, pointSize() returns -1, and one less is a size Qt refuses with a
    // QFont warning. The header's font must therefore be reduced in pixels.
    pixels.setPixelSize(13);
    chrono_.liste()->setFont(pixels);
    chrono_.resize(280, 200);
    chrono_.show();
    chrono_.setSteps({etape(2, "2024-03-10T14:00:00"), etape(1, "2024-03-10T12:00:00")});
    QCoreApplication::processEvents();
    const QImage image = chrono_.liste()->viewport()->grab().toImage();
    qInstallMessageHandler(avant);
    EXPECT_TRUE(avertissements.filter(QStringLiteral("QFont")).isEmpty()) << avertissements.join('\n').toStdString();
    // The header's date is drawn: ink right of the rule's gap.
    const QRect r1 = chrono_.liste()->visualItemRect(item(1));
    int encre = 0;
    // Each pixel is compared with the one at top + 1 in its column, taken as background. More than
    // 10 differences count as drawn text, whatever the font's shapes.
    for (int y = r1.top() + 3; y < r1.top() + 19; ++y)
        for (int x = r1.right() - 60; x < r1.right() - 9; ++x) encre += image.pixelColor(x, y) != image.pixelColor(x, r1.top() + 1);
    EXPECT_GT(encre, 10);
}

} // namespace
