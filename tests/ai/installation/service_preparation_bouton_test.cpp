/*
 * Drives two real buttons through one held preparation run and checks when the lock filters their
 * input. Both are bound to the shared service before the run, and a test preparation then waits on
 * a barrier until the test sets its flag. While it waits, only the button whose tool is unready
 * swallows input; once the run has finished, its clicks count again.
 */
#include "ai/installation/service_preparation.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include "tests/ai/installation/preparation_retenue.h"
#include "tests/support/attente_gtest.h"

#include <gtest/gtest.h>

namespace vantorel {
namespace {

TEST(VerrouBouton, ALockedButtonSwallowsClicksAndKeysUntilItsToolIsReady) {
    applicationPreparation();
    qputenv("ARL_PREPARATION", "1");
    Barriere b;
    b.libreDes = ai::OutilIA::Profondeur;
    ServicePreparation* s = ServicePreparation::instance();
    QPushButton bouton(QStringLiteral("Visage"));
    QPushButton libre(QStringLiteral("Profondeur"));
    QSignalSpy clics(&bouton, &QPushButton::clicked);
    QSignalSpy clicsLibre(&libre, &QPushButton::clicked);
    s->lierBouton(&bouton, ai::OutilIA::Visage);
    s->lierBouton(&libre, ai::OutilIA::Profondeur);
    // Binding a null button must be harmless.
    s->lierBouton(nullptr, ai::OutilIA::Visage);
    ASSERT_NE(bouton.findChild<QObject*>(QStringLiteral("verrouPreparation")), nullptr);
    bouton.show();
    libre.show();

    // Before any run: usable.
    QTest::mouseClick(&bouton, Qt::LeftButton);
    EXPECT_EQ(clics.count(), 1);

    s->demarrerAvec(std::make_unique<PreparationRetenue>(&b));
    // The macro runs the event loop while it polls, so the service can process the start before
    // any input is sent.
    QTRY_VERIFY(s->bloque(ai::OutilIA::Visage));
    QTest::mouseClick(&bouton, Qt::LeftButton);
    QTest::keyClick(&bouton, Qt::Key_Space);
    QTest::keyClick(&bouton, Qt::Key_Enter);
    QTest::keyClick(&bouton, Qt::Key_Return);
    EXPECT_EQ(clics.count(), 1);
    {
        std::lock_guard v(b.m);
        ASSERT_FALSE(b.priorises.empty());
        EXPECT_EQ(b.priorises.front(), ai::OutilIA::Visage);
    }
    // A ready tool's button stays usable during the run.
    QTest::mouseClick(&libre, Qt::LeftButton);
    EXPECT_EQ(clicsLibre.count(), 1);

    // Sent by hand, the help event needs no hover delay, and the tooltip text can be read at once.
    QHelpEvent aide(QEvent::ToolTip, QPoint(2, 2), bouton.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&bouton, &aide);
    EXPECT_EQ(QToolTip::text(),
              QStringLiteral("Ardelune prépare ce modèle pour cet ordinateur, une seule fois\u00a0; le bouton se débloque seul."));
    // The painted text is the waiting time (61 s: two minutes).
    EXPECT_EQ(ServicePreparation::texteAttente(s->secondesAvantPret(ai::OutilIA::Visage)), QStringLiteral("Prêt dans 2 min"));
    bouton.repaint();

    // The spy must exist before the barrier opens, or the end signal could pass uncounted.
    QSignalSpy fins(s, &ServicePreparation::terminee);
    {
        std::lock_guard v(b.m);
        b.libre = true;
    }
    QTRY_COMPARE(fins.count(), 1);
    EXPECT_FALSE(s->bloque(ai::OutilIA::Visage));
    QTest::mouseClick(&bouton, Qt::LeftButton);
    EXPECT_EQ(clics.count(), 2);
    s->arreter();
    qunsetenv("ARL_PREPARATION");
}

}  // namespace
}  // namespace vantorel
