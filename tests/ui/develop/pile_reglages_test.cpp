/*
 * Checks that a PileReglages takes its size from the page in front, not from the largest page it
 * holds. An empty stack must report no size. Then a short and a tall page are switched inside a
 * real column layout, and the stack's hints are compared with the page's own. Last, a wrapping
 * label shows that height-for-width is also handed on from the current page.
 */
#include "tests/ui/develop/core_support.h"

#include "ui/develop/pile_reglages.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vantorel {
namespace {

class PileReglagesTest : public arl_dev::DevTest {};

// The explicit minimum is half the height the layout reports: for 300, minimumSize() is 40 x 150
// while both hints are 300 high, so a stack reading the wrong one fails. The page has no parent
// until the caller adds it to a stack.
QWidget* pageDeHauteur(int hauteur) {
    auto* page = new QWidget;
    page->setMinimumSize(40, hauteur / 2);
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    auto* bloc = new QWidget(page);
    bloc->setFixedHeight(hauteur);
    l->addWidget(bloc);
    return page;
}

TEST_F(PileReglagesTest, WithoutPagesItAsksForNothing) {
    PileReglages pile;
    EXPECT_FALSE(pile.sizeHint().isValid());
    EXPECT_FALSE(pile.minimumSizeHint().isValid());
    EXPECT_FALSE(pile.hasHeightForWidth());
    EXPECT_EQ(pile.heightForWidth(200), -1);
    EXPECT_EQ(pile.sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    // Maximum makes the hint a ceiling too, so a layout with room to spare does not stretch the
    // stack past its page.
    EXPECT_EQ(pile.sizePolicy().verticalPolicy(), QSizePolicy::Maximum);
}

// A short page shown in front of a tall one: the stack and the column around
// it take the short page's height, and grow back when the tall one shows.
TEST_F(PileReglagesTest, TakesTheSizeOfThePageShownAndTheColumnFollows) {
    QWidget colonne;
    auto* l = new QVBoxLayout(&colonne);
    // Without margins or spacing the column's height is exactly the stack's, so both are compared
    // with the same number.
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto* pile = new PileReglages(&colonne);
    QWidget* haute = pageDeHauteur(300);
    QWidget* basse = pageDeHauteur(40);
    pile->addWidget(haute);
    pile->addWidget(basse);
    l->addWidget(pile);
    colonne.show();

    struct Cas {
        QWidget* page;
        int hauteur;
    };
    // Shrinks, grows, then shrinks again: a height kept from the tall page would show in the last
    // round as 300 instead of 40.
    for (const Cas& cas : {Cas{basse, 40}, Cas{haute, 300}, Cas{basse, 40}}) {
        SCOPED_TRACE(cas.hauteur);
        pile->setCurrentWidget(cas.page);
        EXPECT_EQ(pile->sizeHint(), cas.page->sizeHint());
        EXPECT_EQ(pile->minimumSizeHint(), cas.page->minimumSizeHint());
        EXPECT_EQ(pile->sizeHint().height(), cas.hauteur);
        // The switch alone re-lays the column out: no explicit updateGeometry.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_EQ(colonne.sizeHint().height(), cas.hauteur);
    }
}

TEST_F(PileReglagesTest, HeightForWidthIsTheCurrentPages) {
    PileReglages pile;
    auto* simple = new QWidget;
    simple->setFixedHeight(20);
    auto* texte = new QLabel(QStringLiteral("Une longue explication qui revient à la ligne quand la colonne se fait "
                                            "étroite, et occupe alors bien plus de hauteur qu'une seule ligne."));
    // Wrapping makes the label's height depend on its width; without it both pages would answer
    // -1.
    texte->setWordWrap(true);
    pile.addWidget(simple);
    pile.addWidget(texte);

    pile.setCurrentWidget(simple);
    EXPECT_FALSE(pile.hasHeightForWidth());
    EXPECT_EQ(pile.heightForWidth(120), -1);

    pile.setCurrentWidget(texte);
    ASSERT_TRUE(pile.hasHeightForWidth());
    EXPECT_EQ(pile.heightForWidth(120), texte->heightForWidth(120));
    EXPECT_GT(pile.heightForWidth(120), pile.heightForWidth(600));
}

}  // namespace
}  // namespace vantorel
