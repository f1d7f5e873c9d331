// The recipe list: its two groups, the commands of "Gérer…" with the name
// dialog answered by the test, the refused subfolders, the "(modifié)" mark,
// the check boxes of multiple export and the press on a check box.
#include "tests/ui/export/dialogue_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "export/export_settings.h"

namespace vantorel {
namespace {

using arl_export::DialogueTest;
using arl_export::Repondeur;

QStringList textes(QListWidget* l) {
    QStringList r;
    for (int i = 0; i < l->count(); ++i) r << l->item(i)->text();
    return r;
}

// Fills the name dialog and presses one of its buttons.
Repondeur::Reponse remplir(const QString& nom, const QString& dossier, bool valider = true) {
    return [=](QWidget* w) {
        w->findChild<QLineEdit*>(QStringLiteral("exportRecetteNom"))->setText(nom);
        w->findChild<QLineEdit*>(QStringLiteral("exportRecetteSousDossier"))->setText(dossier);
        auto* boutons = w->findChild<QDialogButtonBox*>();
        boutons->button(valider ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    };
}

// A press and a release (a double click: press, release, double-click
// press, release) at `pos`, as the window would deliver them.
void cliquer(QWidget* cible, QPoint pos, bool double_ = false) {
    auto envoyer = [&](QEvent::Type type) {
        QMouseEvent e(type, QPointF(pos), cible->mapToGlobal(QPointF(pos)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(cible, &e);
    };
    envoyer(QEvent::MouseButtonPress);
    envoyer(QEvent::MouseButtonRelease);
    if (!double_) return;
    envoyer(QEvent::MouseButtonDblClick);
    envoyer(QEvent::MouseButtonRelease);
}

TEST_F(DialogueTest, TheListGroupsBuiltInAndOwnRecipesAndBringsBuiltInsBack) {
    ExportDialog d(1, nullptr);
    auto* liste = enfant<QListWidget>(d, "exportRecettes");
    EXPECT_EQ(textes(liste), (QStringList{QStringLiteral("Ardelune"), QString::fromUtf8("JPEG pleine résolution"),
                                          QStringLiteral("JPEG 2048 px (web)"), QStringLiteral("TIFF 16 bits (archive)"),
                                          QStringLiteral("Personnels")}));
    EXPECT_EQ(liste->item(0)->flags(), Qt::NoItemFlags);
    EXPECT_EQ(liste->item(0)->data(Qt::UserRole).toInt(), -1);
    EXPECT_EQ(liste->item(2)->toolTip(), QString::fromUtf8("Sous-dossier\u00a0: Web"));
    EXPECT_EQ(d.selectedRecipeIndex(), 0);  // the first-run form is the full-size JPEG

    // "Mettre à jour" on the web recipe after a change moves it under
    // "Personnels" and brings the unchanged one back.
    d.selectionnerRecette(1);
    enfant<QSpinBox>(d, "qualitySpin")->setValue(70);
    EXPECT_EQ(liste->currentItem()->text(), QStringLiteral("JPEG 2048 px (web) (modifié)"));
    d.updateSelectedRecipeFromSettings();
    EXPECT_EQ(textes(liste), (QStringList{QStringLiteral("Ardelune"), QString::fromUtf8("JPEG pleine résolution"),
                                          QStringLiteral("TIFF 16 bits (archive)"), QStringLiteral("JPEG 2048 px (web)"),
                                          QStringLiteral("Personnels"), QStringLiteral("JPEG 2048 px (web)")}));
    EXPECT_EQ(d.recipes()[1].settings.quality, 70);
    EXPECT_EQ(d.recipes()[3].settings.quality, 80);
    // Built-in recipes cannot be deleted; one's own can.
    d.selectionnerRecette(3);
    d.deleteSelectedRecipe();
    EXPECT_EQ(d.recipes().size(), 4);
    d.selectionnerRecette(1);
    d.deleteSelectedRecipe();
    EXPECT_EQ(d.recipes().size(), 3);
    EXPECT_EQ(textes(liste).last(), QStringLiteral("Personnels"));
}

TEST_F(DialogueTest, LoadingARecipeFillsTheFormAndClearsTheMark) {
    ExportDialog d(1, nullptr);
    auto* liste = enfant<QListWidget>(d, "exportRecettes");
    d.selectionnerRecette(2);  // TIFF 16 bits, Adobe RGB
    EXPECT_EQ(enfant<QComboBox>(d, "exportFormat")->currentData().toInt(), 1);
    EXPECT_EQ(enfant<QComboBox>(d, "depthCombo")->currentData().toInt(), 16);
    EXPECT_EQ(enfant<QComboBox>(d, "exportProfil")->currentData().toInt(), 2);
    EXPECT_TRUE(d.recetteIdentiqueAuFormulaire(2));
    enfant<QSpinBox>(d, "sharpenSpin")->setValue(10);
    EXPECT_TRUE(liste->currentItem()->text().endsWith(QStringLiteral(" (modifié)")));
    EXPECT_FALSE(d.recetteIdentiqueAuFormulaire(2));
    // Clicking the current item loads it again, without a new proof request.
    const QRect r = liste->visualItemRect(liste->currentItem());
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(liste->currentItem()->text(), QStringLiteral("TIFF 16 bits (archive)"));
    EXPECT_EQ(enfant<QSpinBox>(d, "sharpenSpin")->value(), 0);

    // Destination, overwrite and identity are not part of a recipe; the
    // upscale choice is.
    enfant<QLineEdit>(d, "destinationEdit")->setText(QStringLiteral("/tmp/ailleurs"));
    enfant<QCheckBox>(d, "overwriteCheck")->setChecked(true);
    EXPECT_TRUE(d.recetteIdentiqueAuFormulaire(2));
    auto* upscale = enfant<QComboBox>(d, "upscaleCombo");
    upscale->setEnabled(true);
    upscale->setCurrentIndex(upscale->findData(1));
    EXPECT_FALSE(d.recetteIdentiqueAuFormulaire(2));
}

TEST_F(DialogueTest, NewRenameAndDuplicateGoThroughTheNameDialog) {
    ExportDialog d(1, nullptr);
    Repondeur repondeur;
    repondeur.reponses.push_back(remplir(QStringLiteral("  Web carré  "), QStringLiteral("  Export/Web  ")));
    d.newRecipeFromSettings();
    ASSERT_EQ(d.recipes().size(), 4);
    EXPECT_EQ(d.recipes()[3].name, QString::fromUtf8("Web carré"));
    EXPECT_EQ(d.recipes()[3].subfolder, QStringLiteral("Export/Web"));
    EXPECT_TRUE(d.recipes()[3].enabled);
    EXPECT_EQ(d.selectedRecipeIndex(), 3);

    // A blank name is refused, as is a cancel.
    repondeur.reponses.push_back(remplir(QStringLiteral("   "), QString()));
    d.renameSelectedRecipe();
    repondeur.reponses.push_back(remplir(QStringLiteral("Autre"), QString(), false));
    d.renameSelectedRecipe();
    EXPECT_EQ(d.recipes()[3].name, QString::fromUtf8("Web carré"));
    EXPECT_TRUE(repondeur.toutRepondu());

    d.duplicateSelectedRecipe();
    ASSERT_EQ(d.recipes().size(), 5);
    EXPECT_EQ(d.recipes()[4].name, QString::fromUtf8("Web carré (copie)"));
    EXPECT_EQ(d.recipes()[4].subfolder, QStringLiteral("Export/Web"));
    EXPECT_TRUE(d.recipes()[4].enabled);
    EXPECT_EQ(d.selectedRecipeIndex(), 4);

    // Renaming a built-in recipe keeps it among one's own and brings the
    // original back.
    d.selectionnerRecette(1);
    repondeur.reponses.push_back(remplir(QStringLiteral("Web maison"), QStringLiteral("Web")));
    d.renameSelectedRecipe();
    EXPECT_EQ(d.recipes()[1].name, QStringLiteral("Web maison"));
    EXPECT_EQ(d.recipes().last().name, QStringLiteral("JPEG 2048 px (web)"));
}

TEST_F(DialogueTest, TheNameDialogRefusesASubfolderThatLeavesTheDestination) {
    ExportDialog d(1, nullptr);
    Repondeur repondeur;
    const QString refus = QString::fromUtf8("Sous-dossier de recette refusé : %1");
    for (const QString& mauvais : {QStringLiteral("/etc"), QStringLiteral("../dehors"), QStringLiteral("a/../../b")}) {
        SCOPED_TRACE(mauvais.toStdString());
        QString vu;
        bool resteOuverte = false;
        // "Valider" with the refused subfolder: the message shows and the
        // dialog stays open; then the user fixes it and validates again.
        repondeur.reponses.push_back([&, mauvais](QWidget* w) {
            remplir(QStringLiteral("Essai"), mauvais)(w);
            vu = w->findChild<QLabel*>(QStringLiteral("exportRecetteRefus"))->text();
            resteOuverte = w->isVisible();
            remplir(QStringLiteral("Essai"), QStringLiteral("bon/dossier"))(w);
        });
        QString nom = QStringLiteral("x");
        QString dossier;
        EXPECT_TRUE(d.editRecipeMeta(&nom, &dossier));
        EXPECT_EQ(vu, refus.arg(mauvais));
        EXPECT_TRUE(resteOuverte);
        EXPECT_EQ(dossier, QStringLiteral("bon/dossier"));
    }
    // Refused and then cancelled: nothing changes.
    repondeur.reponses.push_back([](QWidget* w) {
        remplir(QStringLiteral("Essai"), QStringLiteral("/tmp"))(w);
        remplir(QStringLiteral("Essai"), QStringLiteral("/tmp"), false)(w);
    });
    QString nom = QStringLiteral("x");
    QString dossier = QStringLiteral("avant");
    EXPECT_FALSE(d.editRecipeMeta(&nom, &dossier));
    EXPECT_EQ(dossier, QStringLiteral("avant"));
    EXPECT_EQ(nom, QStringLiteral("x"));
    // A dotted name that is not "..", and a slash inside, are kept.
    repondeur.reponses.push_back(remplir(QStringLiteral("Essai"), QStringLiteral("..web/x.y")));
    EXPECT_TRUE(d.editRecipeMeta(&nom, &dossier));
    EXPECT_EQ(dossier, QStringLiteral("..web/x.y"));
}

TEST_F(DialogueTest, MultipleModeShowsCheckBoxesAndAPressTogglesWithoutLoading) {
    ExportDialog d(2, nullptr);
    d.resize(900, 700);
    d.show();
    auto* liste = enfant<QListWidget>(d, "exportRecettes");
    auto* multiple = enfant<QCheckBox>(d, "exportMultiple");
    EXPECT_FALSE(liste->item(1)->data(Qt::CheckStateRole).isValid());  // no check box shown
    liste->item(1)->setData(Qt::CheckStateRole, Qt::Checked);  // ignored outside multiple mode
    EXPECT_FALSE(d.recipes()[0].enabled);

    multiple->setChecked(true);
    ASSERT_TRUE(liste->item(3)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_EQ(liste->item(3)->checkState(), Qt::Unchecked);
    d.selectionnerRecette(0);
    const QRect r = liste->visualItemRect(liste->item(3));  // TIFF 16 bits
    QPoint surCase;
    for (int x = r.left(); x < r.right() && surCase.isNull(); ++x)
        if (d.surCaseDeRecette(QPoint(x, r.center().y()))) surCase = QPoint(x, r.center().y());
    ASSERT_FALSE(surCase.isNull());
    EXPECT_FALSE(d.surCaseDeRecette(QPoint(r.right() - 2, r.center().y())));
    cliquer(liste->viewport(), surCase);
    EXPECT_EQ(liste->item(3)->checkState(), Qt::Checked);
    EXPECT_TRUE(d.recipes()[2].enabled);
    EXPECT_EQ(d.selectedRecipeIndex(), 0);  // not made current
    EXPECT_EQ(enfant<QComboBox>(d, "exportFormat")->currentData().toInt(), 0);  // not loaded
    EXPECT_EQ(enfant<QPushButton>(d, "exporterPhotos")->text(), QString::fromUtf8("Exporter 2 photos × 1 préréglage"));
    // A double click toggles twice.
    cliquer(liste->viewport(), surCase, true);
    EXPECT_EQ(liste->item(3)->checkState(), Qt::Checked);
    // Outside the check box a press selects and loads as usual.
    cliquer(liste->viewport(), QPoint(r.right() - 4, r.center().y()));
    EXPECT_EQ(d.selectedRecipeIndex(), 2);
    EXPECT_EQ(enfant<QComboBox>(d, "exportFormat")->currentData().toInt(), 1);

    const exporter::ExportSettings s = d.settings();
    ASSERT_EQ(s.recipes.size(), 1u);
    EXPECT_EQ(s.recipes[0].name, QStringLiteral("TIFF 16 bits (archive)"));
}

}  // namespace
}  // namespace vantorel
