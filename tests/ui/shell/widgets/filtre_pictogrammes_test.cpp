#include "tests/ui/shell/widgets/application_de_test.h"

#include "ui/shell/widgets/feuilles_style.h"
#include "ui/shell/widgets/filtre_pictogrammes.h"

#include <QLabel>
#include <QLayoutItem>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

using namespace vantorel::theme;
using arl_test::ApparenceTest;

TEST_F(ApparenceTest, StudioFilterCorrectsPopupsBoxesButtonsAndPictograms) {
    QSettings().setValue("apparence/mode", "nuit");
    poserTheme(1);
    installerFiltrePictogrammesStudio();
    installerFiltrePictogrammesStudio();  // once only
    EXPECT_EQ(arl_test::application().findChildren<FiltrePictogrammesStudio*>().size(), 1);

    // Menus become frameless and translucent so that rounded corners show.
    QMenu menu;
    menu.addAction("Une action");
    menu.ensurePolished();
    EXPECT_TRUE(menu.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(menu.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(menu.autoFillBackground());

    // Question boxes lose their icon; warnings keep theirs.
    QMessageBox question(QMessageBox::Question, "Titre", "Continuer ?");
    QMessageBox alerte(QMessageBox::Warning, "Titre", "Attention");
    question.show();
    alerte.show();
    EXPECT_EQ(question.icon(), QMessageBox::NoIcon);
    EXPECT_EQ(alerte.icon(), QMessageBox::Warning);
    question.hide();
    alerte.hide();

    // A pixmap-only label escapes the studio label padding; a text label does not.
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::red);
    QLabel pictogramme;
    pictogramme.setPixmap(pixmap);
    pictogramme.ensurePolished();
    EXPECT_EQ(pictogramme.styleSheet(), "QLabel{padding-top:0px;padding-bottom:0px;}");
    QLabel texte("texte");
    texte.ensurePolished();
    EXPECT_TRUE(texte.styleSheet().isEmpty());
}

TEST_F(ApparenceTest, DefaultButtonGrowsToItsCommandTextAfterOneTurn) {
    poserTheme(0);
    installerFiltrePictogrammesStudio();
    QWidget fenetre;
    auto* bouton = new QPushButton("Exporter toutes les photos choisies", &fenetre);
    bouton->setDefault(true);
    bouton->setMaximumWidth(40);
    const int besoin = FiltrePictogrammesStudio::largeurNecessaire(bouton);
    EXPECT_GT(besoin, 40);
    fenetre.show();
    // Shown, it already has the width: no turn of the loop needed.
    EXPECT_EQ(bouton->minimumWidth(), besoin);
    EXPECT_EQ(bouton->maximumWidth(), QWIDGETSIZE_MAX);
    QCoreApplication::processEvents();
    EXPECT_EQ(bouton->minimumWidth(), besoin);
    EXPECT_FALSE(bouton->property("arlMesureBoutonEnVol").toBool());
    // The bold, larger command text needs more than the plain one.
    bouton->setDefault(false);
    EXPECT_LT(FiltrePictogrammesStudio::largeurNecessaire(bouton), besoin);
}

// A message box fixes its size when shown: its buttons must fit their bold
// default text from the first layout, the one that has the focus later too.
TEST_F(ApparenceTest, DialogButtonsFitTheirBoldDefaultTextFromTheFirstLayout) {
    QSettings().setValue("apparence/mode", "nuit");
    poserTheme(1);
    installerFiltrePictogrammesStudio();
    QMessageBox boite(QMessageBox::NoIcon, "Titre", "?");
    boite.setStyleSheet(feuilleStudio(1));
    QPushButton* retirer = boite.addButton("Retirer", QMessageBox::AcceptRole);
    QPushButton* annuler = boite.addButton("Annuler", QMessageBox::RejectRole);
    boite.setDefaultButton(retirer);
    boite.show();
    for (QPushButton* b : {retirer, annuler}) {
        QFont gras = b->font();
        gras.setPixelSize(detail::gJetons.fontcmd);
        gras.setWeight(QFont::DemiBold);
        const int texte = QFontMetrics(gras).horizontalAdvance(b->text());
        EXPECT_GE(b->width(), texte + 16) << b->text().toStdString();
        EXPECT_GE(QWidgetItem(b).sizeHint().width(), texte + 16) << b->text().toStdString();
    }
    boite.hide();
}
