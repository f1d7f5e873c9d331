/*
 * Checks the sidebar's row painting by looking for non-transparent pixels in given columns, and
 * its folding by handing mouse presses straight to the delegate. Data roles set on tree items
 * choose the kind of row: entry, header, count, mark or icon. An item has to be in the tree before
 * it is painted or pressed, because the delegate reads it through its model index. The last test
 * stands apart and covers the escaping of markup in tooltips.
 */
#include "ui/library/views/sidebar_item_delegate.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTreeWidget>

#include "tests/ui/library/views/vues_test_support.h"

namespace vantorel {
namespace {

using namespace arl_vues;

class SidebarDelegateTest : public VuesTest {
protected:
    // The tree does not take ownership of the delegate, which stays a member of the fixture.
    SidebarDelegateTest() {
        arbre.setItemDelegate(&delegue);
        arbre.setHeaderHidden(true);
        arbre.resize(300, 400);
    }
    // The rectangle starts at 0, 0 whatever the item's place in the tree, so the columns in the
    // tests are pixels from the row's left edge. The heights, 43 for an entry and 29 otherwise,
    // are those the first test requires of sizeHint.
    QStyleOptionViewItem option(QTreeWidgetItem* item) {
        QStyleOptionViewItem o;
        o.rect = QRect(0, 0, 300, item->data(0, rolesvolet::Entree).toBool() ? 43 : 29);
        o.font = QApplication::font();
        o.widget = &arbre;
        return o;
    }
    // The row painted alone on a transparent image.
    QImage peindre(QTreeWidgetItem* item) {
        const QStyleOptionViewItem o = option(item);
        QImage image(o.rect.size(), QImage::Format_ARGB32_Premultiplied);
        // With a transparent start, any alpha above zero was painted by the delegate.
        image.fill(Qt::transparent);
        QPainter p(&image);
        delegue.paint(&p, o, arbre.indexFromItem(item));
        return image;
    }
    // Tells whether anything was painted in columns x0 to x1, x1 excluded, over the full height.
    // The range is clamped to the image, and one faint antialiased pixel is enough.
    static bool encre(const QImage& image, int x0, int x1) {
        for (int x = std::max(x0, 0); x < std::min(x1, image.width()); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qAlpha(image.pixel(x, y)) > 0) return true;
        return false;
    }
    // Returns whether the delegate consumed the press. The view's own mouse handling is not
    // involved.
    bool presser(QTreeWidgetItem* item, int x) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(x, 10), QPointF(x, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        return delegue.editorEvent(&e, arbre.model(), option(item), arbre.indexFromItem(item));
    }

    // The using declaration makes indexFromItem callable from the fixture where Qt declares it
    // protected.
    class ArbreAccessible : public QTreeWidget {
    public:
        using QTreeWidget::indexFromItem;
    } arbre;
    SidebarItemDelegate delegue;
};

TEST_F(SidebarDelegateTest, HeightsAndLabelStart) {
    auto* entree = new QTreeWidgetItem(QStringList{"Toutes les photos"});
    entree->setData(0, rolesvolet::Entree, true);
    auto* mois = new QTreeWidgetItem(QStringList{"Mai"});
    arbre.addTopLevelItems({entree, mois});
    EXPECT_EQ(delegue.sizeHint(option(entree), arbre.indexFromItem(entree)).height(), 43);
    EXPECT_EQ(delegue.sizeHint(option(mois), arbre.indexFromItem(mois)).height(), 29);
    // A month's label starts at 30 px, an entry's at 12 px (no icon key here).
    EXPECT_FALSE(encre(peindre(mois), 0, 30));
    EXPECT_TRUE(encre(peindre(mois), 30, 40));
    EXPECT_TRUE(encre(peindre(entree), 12, 20));
    // An album set with sub-albums: the chevron, then the label after it.
    auto* ensemble = new QTreeWidgetItem(QStringList{"Clients 2024"});
    ensemble->setData(0, rolesvolet::Entree, true);
    // The child is what brings the chevron, and the label then moves from 12 to 30 px.
    ensemble->addChild(new QTreeWidgetItem(QStringList{"Durand"}));
    arbre.addTopLevelItem(ensemble);
    const QImage image = peindre(ensemble);
    EXPECT_TRUE(encre(image, 14, 22));
    EXPECT_FALSE(encre(image, 22, 30));
    EXPECT_TRUE(encre(image, 30, 40));
}

TEST_F(SidebarDelegateTest, CountsAndElidedLabels) {
    // Eighty wide letters cannot fit in 300 px, so the label is elided and fills all the room it
    // gets.
    auto* item = new QTreeWidgetItem(QStringList{QString(80, QChar('W'))});
    arbre.addTopLevelItem(item);
    // No count: the label runs up to 10 px from the right edge.
    const QImage sans = peindre(item);
    EXPECT_FALSE(encre(sans, 290, 300));
    EXPECT_TRUE(encre(sans, 270, 290));
    // A count of 0 is drawn at the right; the elided label stops 10 px before it.
    item->setData(0, rolesvolet::Compte, qint64(0));
    const QImage zero = peindre(item);
    // The width of "0" is measured at 13 pixels, the size expected of the count, to find where the
    // digit starts.
    const int w = QFontMetrics([] {
                      QFont f = QApplication::font();
                      f.setPixelSize(13);
                      return f;
                  }())
                      .horizontalAdvance("0");
    EXPECT_TRUE(encre(zero, 290 - w, 290));
    // The gap is checked less its first column: for a "0" 8 px wide, the digit lies in 282 to 290
    // and columns 273 to 281 must be empty.
    EXPECT_FALSE(encre(zero, 300 - w - 20 + 1, 290 - w));
    // A negative count means none: the image must equal, pixel for pixel, the one painted before
    // the role was set.
    item->setData(0, rolesvolet::Compte, qint64(-1));
    EXPECT_EQ(peindre(item), sans);
}

TEST_F(SidebarDelegateTest, MissingMarkAndEntryIcon) {
    // Empty labels leave the mark or the icon as the only thing to paint.
    auto* dossier = new QTreeWidgetItem(QStringList{""});
    dossier->setData(0, rolesvolet::Attention, true);
    auto* introuvables = new QTreeWidgetItem(QStringList{""});
    introuvables->setData(0, rolesvolet::Entree, true);
    introuvables->setData(0, rolesvolet::Attention, true);
    introuvables->setData(0, rolesvolet::CleIcone, QString("introuvables"));
    arbre.addTopLevelItems({dossier, introuvables});
    // A row with the mark and no icon key: the triangle, filled in the accent.
    const QImage triangle = peindre(dossier);
    // QColor built from a pixel value drops its alpha, so both sides compare as opaque colours.
    EXPECT_EQ(QColor(triangle.pixel(34, 17)).rgb(), theme::detail::gJetons.acc.rgb());
    // The missing-files entry shows its own icon, no filled triangle.
    const QImage icone = peindre(introuvables);
    EXPECT_TRUE(encre(icone, 12, 30));
    EXPECT_NE(QColor(icone.pixel(19, 24)).rgb(), theme::detail::gJetons.acc.rgb());
}

TEST_F(SidebarDelegateTest, FoldingByTheFirstThirtyPixels) {
    // Both rows have a child, but this one has an icon key: a press on its left is not consumed
    // and does not unfold it.
    auto* calendrier = new QTreeWidgetItem(QStringList{"Calendrier"});
    calendrier->setData(0, rolesvolet::CleIcone, QString("calendrier"));
    calendrier->addChild(new QTreeWidgetItem(QStringList{"2024"}));
    auto* ensemble = new QTreeWidgetItem(QStringList{"Voyages"});
    ensemble->addChild(new QTreeWidgetItem(QStringList{"Rome"}));
    arbre.addTopLevelItems({calendrier, ensemble});
    arbre.setCurrentItem(calendrier);
    EXPECT_FALSE(presser(calendrier, 10));
    EXPECT_FALSE(calendrier->isExpanded());
    EXPECT_TRUE(presser(ensemble, 10));  // consumed: the press selects nothing
    EXPECT_TRUE(ensemble->isExpanded());
    EXPECT_EQ(arbre.currentItem(), calendrier);
    // 29 is the last column that folds and 30 the first that does not; this press also shows that
    // a second one closes the row again.
    EXPECT_TRUE(presser(ensemble, 29));
    EXPECT_FALSE(ensemble->isExpanded());
    EXPECT_FALSE(presser(ensemble, 30));
}

TEST_F(SidebarDelegateTest, HeaderWithItsWidgetShowsOnlyTheChevron) {
    auto* entete = new QTreeWidgetItem(QStringList{"Albums"});
    entete->setData(0, rolesvolet::NiveauEnTete, 1);
    // With this role set, the delegate leaves the title's columns empty; clearing it below brings
    // the label back on the same item.
    entete->setData(0, rolesvolet::EnTeteWidget, true);
    entete->addChild(new QTreeWidgetItem(QStringList{"Album"}));
    arbre.addTopLevelItem(entete);
    const QImage image = peindre(entete);
    EXPECT_TRUE(encre(image, 6, 30));
    EXPECT_FALSE(encre(image, 30, 300));
    entete->setData(0, rolesvolet::EnTeteWidget, false);
    EXPECT_TRUE(encre(peindre(entete), 30, 300));
}

TEST(InfobulleBrute, MarkupInNamesIsShownAsWritten) {
    EXPECT_EQ(infobulleTexteBrut("Voyage/Rome"), "Voyage/Rome");
    const QString t = infobulleTexteBrut("<b>gras</b> & co");
    // A name without markup comes back unchanged, while this one is only searched for its escaped
    // form, so text around it is allowed. Reading the result as HTML must then give back the name
    // as typed.
    EXPECT_TRUE(t.contains("&lt;b&gt;gras&lt;/b&gt; &amp; co"));
    QTextDocument doc;
    doc.setHtml(t);
    EXPECT_EQ(doc.toPlainText(), "<b>gras</b> & co");
}

}  // namespace
}  // namespace vantorel
