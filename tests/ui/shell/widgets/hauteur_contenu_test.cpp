#include "tests/ui/shell/widgets/application_de_test.h"

#include "ui/shell/widgets/hauteur_contenu.h"

#include <QPushButton>

#include <memory>

using arl_test::ApparenceTest;

namespace vantorel {
namespace {

// A widget whose size hint is set by hand.
class IndiceFixe : public QWidget {
public:
    QSize sizeHint() const override { return {50, hauteur}; }
    int hauteur = 28;
};

TEST_F(ApparenceTest, ContentHeightGuardKeepsTheLargerOfHintAndOwner) {
    IndiceFixe w;
    w.setMinimumHeight(40);
    suivreHauteurDuContenu(&w);
    suivreHauteurDuContenu(&w);
    EXPECT_EQ(w.findChildren<theme::GardeHauteurDuContenu*>().size(), 1);
    EXPECT_TRUE(w.property("arlHauteurDuContenu").toBool());
    EXPECT_EQ(w.minimumHeight(), 40);

    // A font change that makes the hint 44: 44 after the queued adjustment.
    w.hauteur = 44;
    QEvent police(QEvent::FontChange);
    QCoreApplication::sendEvent(&w, &police);
    QCoreApplication::sendEvent(&w, &police);  // one adjustment for both
    EXPECT_EQ(w.minimumHeight(), 40);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.minimumHeight(), 44);

    // The owner sets 50: the next adjustment takes it as the new base.
    w.setMinimumHeight(50);
    w.hauteur = 30;
    QEvent style(QEvent::StyleChange);
    QCoreApplication::sendEvent(&w, &style);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.minimumHeight(), 50);
    auto* garde = w.findChild<theme::GardeHauteurDuContenu*>();
    ASSERT_NE(garde, nullptr);
    EXPECT_EQ(garde->hauteurDeBase(), 50);
}

TEST_F(ApparenceTest, ContentHeightGuardDiesWithItsWidget) {
    auto w = std::make_unique<QPushButton>("Dossiers");
    suivreHauteurDuContenu(w.get());
    QEvent montre(QEvent::Show);
    QCoreApplication::sendEvent(w.get(), &montre);
    w.reset();  // the queued adjustment is dropped with the guard
    QCoreApplication::processEvents();
    suivreHauteurDuContenu(nullptr);
    SUCCEED();
}

}  // namespace
}  // namespace vantorel
