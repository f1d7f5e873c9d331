/*
 * Checks a message bubble that sits in the bottom right corner of its host and closes by timer or
 * click. Showing a text first offers it to a process-wide relay: if the relay returns true the
 * bubble hides at once, otherwise it shows itself and follows the host's size.
 */
#include "tests/ui/shell/widgets/application_de_test.h"

#include "ui/shell/widgets/bulle_info.h"
#include "ui/shell/widgets/fondu_surface.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

using vantorel::BulleInfo;

class BulleTest : public ::testing::Test {
protected:
    void SetUp() override {
        hote.resize(600, 400);
        hote.show();
    }
    // The relay is static and one test gives it a lambda that refers to its own locals, so it must
    // be cleared before they could be used again.
    void TearDown() override { BulleInfo::definirRelais({}); }
    QApplication& app_ = arl_test::application();  // before any widget member
    QWidget hote;
};

TEST_F(BulleTest, ShownInTheCornerAndKeptThereWhenTheHostResizes) {
    // The host owns the bubble and deletes it.
    auto* bulle = new BulleInfo(&hote);
    EXPECT_TRUE(bulle->isHidden());
    bulle->montrer(QStringLiteral("Préréglages importés"));
    EXPECT_TRUE(bulle->isVisible());
    EXPECT_GE(bulle->width(), 260);
    // QRect::right() is left + width - 1, hence the + 1 to reach the real edge, 16 px from the
    // host's.
    EXPECT_EQ(bulle->geometry().right() + 1, 600 - 16);
    EXPECT_EQ(bulle->geometry().bottom() + 1, 400 - 16);
    // This is the 6000 ms the relay is given, plus 120.
    EXPECT_EQ(bulle->minuteur()->interval(), 6120);
    hote.resize(250, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(bulle->width(), 250 - 32) << "a narrow host gives a narrower bubble";
    EXPECT_EQ(bulle->geometry().right() + 1, 250 - 16);
    EXPECT_EQ(bulle->geometry().bottom() + 1, 300 - 16);
    // A very long text wraps and its height is capped at the host's.
    bulle->montrer(QString(3000, QLatin1Char('m')).replace(QStringLiteral("mmmm"), QStringLiteral("mmm ")));
    EXPECT_LE(bulle->height(), 300);
    // A click closes it and the timer is stopped.
    QTest::mouseClick(bulle, Qt::LeftButton);
    EXPECT_FALSE(bulle->minuteur()->isActive());
    // A click may start a fade instead of hiding at once, so both outcomes are accepted.
    EXPECT_TRUE(bulle->isHidden() || bulle->fondu()->enDisparition);
}

TEST_F(BulleTest, ARelayThatTakesTheTextKeepsTheBubbleHidden) {
    auto* bulle = new BulleInfo(&hote);
    bulle->montrer(QStringLiteral("avant"));
    ASSERT_TRUE(bulle->isVisible());
    QString relaye;
    QWidget* source = nullptr;
    int duree = 0;
    BulleInfo::definirRelais([&](QWidget* w, const QString& t, int ms) {
        source = w;
        relaye = t;
        duree = ms;
        return true;
    });
    bulle->montrer(QStringLiteral("relayé"));
    EXPECT_EQ(relaye, QStringLiteral("relayé"));
    EXPECT_EQ(source, &hote);
    EXPECT_EQ(duree, 6000);
    EXPECT_TRUE(bulle->isHidden()) << "gone at once, no fade";
    EXPECT_FALSE(bulle->minuteur()->isActive());
    // A relay that declines lets the bubble show itself.
    BulleInfo::definirRelais([](QWidget*, const QString&, int) { return false; });
    bulle->montrer(QStringLiteral("ici"));
    EXPECT_TRUE(bulle->isVisible());
    EXPECT_EQ(bulle->libelle()->text(), QStringLiteral("ici"));
}
