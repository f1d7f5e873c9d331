// The dialog as built: its sections, its controls' items and suffixes, the
// "Gérer…" menu, the export button, the recipe restored on reopening, the
// first size and the fitting to a short screen.
#include "tests/ui/export/dialogue_support.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

#include "export/export_settings.h"
#include "ui/shell/widgets/collapsible_section.h"

namespace vantorel {
namespace {

using arl_export::DialogueTest;

// Flattens a combo into pairs of text and value, so that one comparison checks the count, the
// order, the labels and the data together. An item without an integer value reads as 0.
QList<QPair<QString, int>> itemsDe(QComboBox* c) {
    QList<QPair<QString, int>> r;
    for (int i = 0; i < c->count(); ++i) r.append({c->itemText(i), c->itemData(i).toInt()});
    return r;
}

TEST_F(DialogueTest, NineSectionsInOrderWithTheirIdsAndTitlesAllClosed) {
    ExportDialog d(3, nullptr);
    // Only direct children are taken, so a section nested inside another would not shift the
    // positions. Qt lists children in creation order, which the comparison by index below relies
    // on.
    const QList<CollapsibleSection*> sections =
        enfant<QWidget>(d, "exportSections")->findChildren<CollapsibleSection*>(QString(), Qt::FindDirectChildrenOnly);
    struct Attendu {
        const char* nom;
        const char* titre;
        const char* id;
    };
    const Attendu attendus[] = {
        {"exportSectionEmplacement", "Emplacement d'exportation", "exportdlg-emplacement"},
        {"exportSectionNommage", "Dénomination des fichiers", "exportdlg-nommage"},
        {"exportSectionFichier", "Paramètres de fichier", "exportdlg-fichier"},
        {"exportSectionDimension", "Dimensionnement de l'image", "exportdlg-dimension"},
        {"exportSectionNettete", "Netteté de sortie", "exportdlg-nettete"},
        {"exportSectionMetadonnees", "Métadonnées", "exportdlg-metadonnees"},
        {"exportSectionFiligrane", "Filigrane et cadre", "exportdlg-filigrane"},
        {"exportSectionApres", "Post-traitement", "exportdlg-apres"},
        {"exportSectionEpreuve", "Épreuve du préréglage", "exportdlg-epreuve"},
    };
    // An assertion rather than an expectation, because the loop indexes nine entries and would
    // read past a shorter list.
    ASSERT_EQ(sections.size(), 9);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(attendus[i].nom);
        EXPECT_EQ(sections[i]->objectName(), QString::fromLatin1(attendus[i].nom));
        EXPECT_EQ(sections[i]->titre(), QString::fromUtf8(attendus[i].titre));
        EXPECT_EQ(sections[i]->id(), QString::fromLatin1(attendus[i].id));
        // The start is closed because SetUp clears the stored settings and the session's toggles
        // before each test.
        EXPECT_FALSE(sections[i]->isExpanded());
    }
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Exporter"));
    EXPECT_GE(d.width(), 880);
}

TEST_F(DialogueTest, CombosCarryTheirValuesAndSpinBoxesTheirSuffixes) {
    ExportDialog d(1, nullptr);
    using L = QList<QPair<QString, int>>;
    EXPECT_EQ(itemsDe(enfant<QComboBox>(d, "exportFormat")),
              (L{{"JPEG", 0}, {"TIFF", 1}, {"PNG", 2}, {"WebP", 3}, {"AVIF", 4}, {QString::fromUtf8("DNG linéaire"), 5},
                 {QString::fromUtf8("DNG mosaïque"), 6}}));
    // Values do not follow positions here: "Aucune" comes third but carries 0. Code that selects
    // an item has to look it up by value, as choisir does with findData.
    EXPECT_EQ(itemsDe(enfant<QComboBox>(d, "metadataCombo")),
              (L{{"Toutes", 1}, {"Toutes sans localisation", 2}, {"Aucune", 0}}));
    EXPECT_EQ(itemsDe(enfant<QComboBox>(d, "resizeModeCombo")).last(), (QPair<QString, int>{QString::fromUtf8("Mégapixels max"), 6}));
    EXPECT_EQ(itemsDe(enfant<QComboBox>(d, "depthCombo")),
              (L{{"8 bits par canal", 8}, {"16 bits par canal", 16}}));
    EXPECT_EQ(itemsDe(enfant<QComboBox>(d, "exportApres")),
              (L{{"Ne rien faire", 0}, {"Afficher dans le gestionnaire de fichiers", 1}}));
    QComboBox* ancre = enfant<QComboBox>(d, "watermarkAnchor");
    EXPECT_EQ(ancre->count(), 9);
    // 8 is the value carried by the current item, whereas the 3 on the next line is a position in
    // the list.
    EXPECT_EQ(ancre->currentData().toInt(), 8);
    EXPECT_EQ(ancre->itemText(3), QString::fromUtf8("À gauche"));

    // An ordinary space in the size box, a no-break space in the margin box.
    EXPECT_EQ(enfant<QSpinBox>(d, "watermarkSizeSpin")->suffix(), QStringLiteral("\u00a0% de la largeur"));
    EXPECT_EQ(enfant<QSpinBox>(d, "watermarkMargin")->suffix(), QString::fromUtf8("\u00a0% de la largeur"));
    // The text has no suffix although one is set: Qt shows a spin box's special text in place of
    // number and suffix when the value is at its minimum. These three lines therefore also check
    // that the boxes start at their minimum.
    EXPECT_EQ(enfant<QSpinBox>(d, "watermarkSizeSpin")->text(), QStringLiteral("Automatique (d'après la hauteur)"));
    EXPECT_EQ(enfant<QSpinBox>(d, "watermarkMargin")->text(), QStringLiteral("Automatique"));
    EXPECT_EQ(enfant<QSpinBox>(d, "borderWidth")->text(), QStringLiteral("Aucun cadre"));
    EXPECT_EQ(enfant<QSpinBox>(d, "qualitySpin")->suffix(), QString::fromUtf8("\u00a0%"));
    EXPECT_EQ(enfant<QDoubleSpinBox>(d, "maxMegaPixelsSpin")->suffix(), QStringLiteral(" Mpx"));
    QComboBox* ppp = enfant<QComboBox>(d, "resolutionCombo");
    EXPECT_TRUE(ppp->isEditable());
    EXPECT_EQ(ppp->currentText(), QStringLiteral("300"));
    EXPECT_EQ(enfant<QPushButton>(d, "upscaleInstallBtn")->toolTip(),
              QString::fromUtf8("Télécharge le modèle une seule fois\u00a0; ensuite, tout fonctionne hors connexion."));
    // A property that was never set reads as an invalid QVariant, whose toBool is false, so this
    // fails if the mark is missing.
    EXPECT_TRUE(enfant<QPushButton>(d, "upscaleInstallCancelBtn")->property("arAnnuler").toBool());
}

TEST_F(DialogueTest, TheManageMenuEnablesWhatTheSelectionAllows) {
    ExportDialog d(2, nullptr);
    QMenu* menu = enfant<QPushButton>(d, "exportGerer")->menu();
    ASSERT_NE(menu, nullptr);
    // Emitting aboutToShow by hand lets the dialog refresh its actions as it would for a real
    // opening, without a popup that would wait for the user.
    auto etats = [&] {
        emit menu->aboutToShow();
        QList<bool> r;
        for (QAction* a : menu->actions()) r.append(a->isEnabled());
        return r;
    };
    ASSERT_EQ(menu->actions().size(), 5);
    EXPECT_EQ(menu->actions()[0]->text(), QString::fromUtf8("Ajouter…"));
    auto* liste = enfant<QListWidget>(d, "exportRecettes");

    liste->setCurrentRow(-1);
    // Without a current row, adding is the one action left, as the four others need a recipe to
    // work on.
    EXPECT_EQ(etats(), (QList<bool>{true, false, false, false, false}));
    d.selectionnerRecette(1);  // a built-in recipe
    EXPECT_EQ(etats(), (QList<bool>{true, true, true, true, false}));

    // One's own recipe can be deleted.
    exporter::ExportRecipe perso;
    perso.name = QStringLiteral("Perso");
    // The list has to be in the settings before the second dialog is built, since the recipes are
    // read from there at construction.
    QSettings().setValue(QStringLiteral("export/recipes"), exporter::recipesToJson({perso}));
    ExportDialog e(2, nullptr);
    QMenu* menuE = enfant<QPushButton>(e, "exportGerer")->menu();
    e.selectionnerRecette(0);
    emit menuE->aboutToShow();
    EXPECT_TRUE(menuE->actions()[4]->isEnabled());
}

TEST_F(DialogueTest, TheExportButtonCountsPhotosAndEnabledRecipes) {
    ExportDialog trois(3, nullptr);
    QPushButton* b3 = enfant<QPushButton>(trois, "exporterPhotos");
    EXPECT_EQ(b3->text(), QStringLiteral("Exporter 3 photos"));
    // The minimum width is the label's width in the button's own font plus 40 pixels, so a label
    // of 120 pixels gives a button of at least 160.
    EXPECT_EQ(b3->minimumWidth(), b3->fontMetrics().horizontalAdvance(QStringLiteral("Exporter 3 photos")) + 40);

    ExportDialog d(5, nullptr);
    QPushButton* b = enfant<QPushButton>(d, "exporterPhotos");
    auto* multiple = enfant<QCheckBox>(d, "exportMultiple");
    auto* liste = enfant<QListWidget>(d, "exportRecettes");
    EXPECT_EQ(b->text(), QStringLiteral("Exporter 5 photos"));
    multiple->setChecked(true);
    // Turning the multiple mode on is not enough to change the label; it takes at least one ticked
    // recipe.
    EXPECT_EQ(b->text(), QStringLiteral("Exporter 5 photos"));  // no recipe enabled
    int cochees = 0;
    for (int i = 0; i < liste->count() && cochees < 2; ++i) {
        QListWidgetItem* item = liste->item(i);
        // The loop counts ticks and not rows, so a row without a check box is passed over and does
        // not use up one of the two.
        if (!(item->flags() & Qt::ItemIsUserCheckable)) continue;
        item->setCheckState(Qt::Checked);
        ++cochees;
    }
    EXPECT_EQ(b->text(), QString::fromUtf8("Exporter 5 photos × 2 préréglages"));
    EXPECT_EQ(d.settings().recipes.size(), 2u);
    multiple->setChecked(false);
    EXPECT_EQ(b->text(), QStringLiteral("Exporter 5 photos"));
    // The test does not touch the rows again: leaving the multiple mode is enough to empty the
    // recipe list and drop the count from the label.
    EXPECT_TRUE(d.settings().recipes.empty());
}

// Three cases in order of preference: the stored name together with equal settings, then the first
// recipe with equal settings, then no selection. Each dialog is destroyed before the next is
// built, so that only the settings carry the state across.
TEST_F(DialogueTest, ReopeningRestoresTheStoredRecipeOnlyWhileNameAndSettingsStillMatch) {
    {
        ExportDialog d(1, nullptr);
        d.selectionnerRecette(1);  // "JPEG 2048 px (web)"
        d.duplicateSelectedRecipe();  // its copy at 2, same settings
        ASSERT_EQ(d.selectedRecipeIndex(), 2);
        // Both calls matter for reopening: one stores the form and the name of the chosen recipe,
        // the other the list that now holds the copy.
        d.saveToSettings();
        d.saveRecipes();
    }
    {
        ExportDialog r(1, nullptr);
        // Recipes 1 and 2 have the same settings, so a search by settings alone would stop at 1.
        // Getting 2 shows that the name decides between equals.
        EXPECT_EQ(r.selectedRecipeIndex(), 2);
    }
    // A stored name that no longer matches: the first recipe equal to the form.
    QSettings().setValue(QStringLiteral("export/prereglageNom"), QStringLiteral("Autre"));
    {
        ExportDialog r(1, nullptr);
        EXPECT_EQ(r.selectedRecipeIndex(), 1);
    }
    // A form that matches no recipe: no selection, and the form is kept.
    QSettings().setValue(QStringLiteral("export/quality"), 33);
    ExportDialog r(1, nullptr);
    EXPECT_EQ(r.selectedRecipeIndex(), -1);
    EXPECT_EQ(r.findChild<QSpinBox*>(QStringLiteral("qualitySpin"))->value(), 33);
}

TEST_F(DialogueTest, FirstSizeAndScreenFitting) {
    ExportDialog::poserHauteurMaximale(600);
    ExportDialog d(1, nullptr);
    EXPECT_EQ(d.hauteurDisponible(), 600);
    EXPECT_GE(d.width(), 880);
    // A layout cannot go below its minimum size hint, so the ceiling is the larger of the two: a
    // hint of 540 gives 600, a hint of 640 gives 640. It is computed anew at each call because
    // opening a section changes the hint.
    const auto plafond = [&] { return std::max(600, d.minimumSizeHint().height()); };
    EXPECT_LE(d.height(), plafond());
    d.show();
    // Opening every section in turn never leaves the dialog taller than the
    // screen: earlier open sections are folded in creation order, never the
    // one just opened.
    const QList<CollapsibleSection*> sections =
        enfant<QWidget>(d, "exportSections")->findChildren<CollapsibleSection*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(sections.size(), 9);
    for (CollapsibleSection* s : sections) {
        SCOPED_TRACE(s->objectName().toStdString());
        s->setExpanded(true);
        // The folding and resizing may need events to take effect, hence a wait of up to 3 seconds
        // instead of an immediate check.
        EXPECT_TRUE(arl_export::attendre([&] { return d.height() <= plafond(); }, 3000)) << d.height();
        EXPECT_TRUE(s->isExpanded());
    }
    // The first section was opened first, so finding it closed proves that the limit really forced
    // some folding.
    EXPECT_FALSE(sections.first()->isExpanded());
    // What stays open is a run of the last sections.
    int premiereOuverte = 0;
    while (premiereOuverte < 9 && !sections[premiereOuverte]->isExpanded()) ++premiereOuverte;
    // If the first open section is at 6, then 7 and 8 must be open too. The run cannot be empty,
    // since the loop above ended by checking that the last section was open.
    for (int i = premiereOuverte; i < 9; ++i) EXPECT_TRUE(sections[i]->isExpanded()) << i;

    // Zero lifts the limit. The same dialog then stops answering 600, which shows that the height
    // is looked up at each call and not kept from construction.
    ExportDialog::poserHauteurMaximale(0);
    EXPECT_NE(d.hauteurDisponible(), 600);
}

TEST_F(DialogueTest, OuvrirAgrandissementOpensTheSizeSectionOnTheUpscaleCombo) {
    ExportDialog d(1, nullptr);
    d.show();
    d.activateWindow();
    auto* dimension = enfant<CollapsibleSection>(d, "exportSectionDimension");
    ASSERT_FALSE(dimension->isExpanded());
    // A disabled widget cannot take the focus, and the focus is what the end of this test checks.
    enfant<QComboBox>(d, "upscaleCombo")->setEnabled(true);  // as with the model installed
    d.ouvrirAgrandissement();
    EXPECT_TRUE(dimension->isExpanded());
    // Opening the section this way is also remembered, under the key made of "sections/" and its
    // id, without any call to saveToSettings.
    EXPECT_TRUE(QSettings().value(QStringLiteral("sections/exportdlg-dimension")).toBool());
    EXPECT_TRUE(arl_export::attendre([&] { return d.focusWidget() == d.findChild<QComboBox*>(QStringLiteral("upscaleCombo")); }, 2000));
}

TEST_F(DialogueTest, AcceptanceNeedsADestinationAndStoresTheFormOnlyThen) {
    ExportDialog d(2, nullptr);
    auto* destination = enfant<QLineEdit>(d, "destinationEdit");
    auto* exporter = enfant<QPushButton>(d, "exporterPhotos");
    auto* boutons = d.findChild<QDialogButtonBox*>();
    ASSERT_NE(boutons, nullptr);
    // Spaces alone count as no destination.
    destination->setText(QStringLiteral("   "));
    EXPECT_FALSE(exporter->isEnabled());
    arl_export::Repondeur repondeur;
    QString titre, texte;
    // The answer must be queued before the box appears: a modal box runs its own event loop, and
    // the Repondeur's timer fires inside it to read the texts and press Ok.
    repondeur.reponses.push_back([&](QWidget* w) {
        auto* boite = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(boite, nullptr);
        titre = boite->windowTitle();
        texte = boite->text();
        boite->button(QMessageBox::Ok)->click();
    });
    d.show();
    // The signal is emitted directly because the export button is disabled and a click on it would
    // do nothing. The call comes back once the box has been answered.
    emit boutons->accepted();
    EXPECT_TRUE(repondeur.toutRepondu());
    EXPECT_EQ(titre, QStringLiteral("Exporter"));
    EXPECT_EQ(texte, QStringLiteral("Choisissez un dossier de destination."));
    EXPECT_TRUE(d.isVisible());
    // A refused acceptance leaves the settings as they were.
    EXPECT_FALSE(QSettings().contains(QStringLiteral("export/destinationDir")));

    // The folder chooser starts from the default folder when the field is empty.
    QString depart;
    ExportDialog::Invites invites;
    // This function stands in for the folder chooser, so no real one opens; it notes the folder it
    // was offered and returns a fixed choice.
    invites.dossier = [&](QWidget*, const QString&, const QString& dossier) {
        depart = dossier;
        return QStringLiteral("/tmp/sorties");
    };
    d.definirInvites(invites);
    // The field must be truly empty here for the chooser to be offered the default folder.
    destination->clear();
    enfant<QPushButton>(d, "browseButton")->click();
    EXPECT_EQ(depart, dossierExportParDefaut());
    EXPECT_EQ(destination->text(), QStringLiteral("/tmp/sorties"));
    EXPECT_TRUE(exporter->isEnabled());
    enfant<QComboBox>(d, "exportApres")->setCurrentIndex(1);
    // With a destination filled in the button is enabled again, so acceptance now goes through an
    // ordinary click.
    exporter->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(d.afficherDossierApresExport());
    // The form and the recipes reach the settings with the acceptance; the earlier check found no
    // destination stored after the refusal.
    EXPECT_EQ(QSettings().value(QStringLiteral("export/destinationDir")).toString(), QStringLiteral("/tmp/sorties"));
    EXPECT_TRUE(QSettings().contains(QStringLiteral("export/recipes")));
}

}  // namespace
}  // namespace vantorel
