// Memory cards and drops in the import dialog: the card row from the volume
// seam, opening and removing a card, leaving card mode, and folders, files,
// text and web addresses dropped on the grid.
#include "tests/ui/import/import_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QUrl>

namespace vantorel {
namespace {

using arl_import::attendre;
using arl_import::enfant;
using arl_import::grille;
using arl_import::ImportTest;
using arl_import::kNb;

class CarteImport : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        arl_import::copier(sous("carte1/DCIM/100CANON"), {"jpeg/Canon_EOS_RP__MG_0633.JPG"});
        arl_import::copier(sous("carte2/DCIM/100NIKON"), {"jpeg/Nikon_D90_DSC_0010.JPG", "jpeg/Nikon_D3100_DSC_0007.JPG"});
        QDir().mkpath(sous("disque"));
        volumes = {{sous("carte1"), "EOS_DIGITAL", sous("carte1/DCIM"), 32'000'000'000},
                   {sous("disque"), "Sauvegarde", {}, 2'000'000'000'000},
                   {sous("carte2"), "NIKON D90", sous("carte2/DCIM"), 0}};
        poser();
    }
    void poser() {
        const QList<VolumeAmovible> v = volumes;
        VolumesAmovibles::poserSource([v] { return v; });
    }
    QList<VolumeAmovible> volumes;
};

TEST_F(CarteImport, TheRowListsTheCardsAndOpeningOneForcesCopy) {
    ImportDialog d;
    auto* rangee = enfant<QWidget>(d, "importCarteRangee");
    auto* combo = enfant<QComboBox>(d, "importCarteCombo");
    EXPECT_TRUE(rangee->isVisibleTo(&d));
    ASSERT_EQ(combo->count(), 2);  // the volume without DCIM is no card
    EXPECT_EQ(combo->itemText(0), "EOS_DIGITAL · 32" + kNb + "Go");
    EXPECT_EQ(combo->itemText(1), "NIKON D90");  // unknown capacity
    EXPECT_FALSE(d.ouvrirSurCarte(sous("disque")));
    EXPECT_FALSE(d.ouvrirSurCarte(sous("inconnue")));
    EXPECT_FALSE(d.request().depuisCarte);

    enfant<QLineEdit>(d, "importRenommage")->clear();
    QSignalSpy fins(&d, &ImportDialog::scanTermine);
    combo->setCurrentIndex(1);
    enfant<QPushButton>(d, "importCarteUtiliser")->click();
    ASSERT_TRUE(arl_import::scanFini(d, 2));  // the DCIM folder with its subfolders
    EXPECT_EQ(fins.count(), 1);               // checking "Inclure les sous-dossiers" started no second scan
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_TRUE(enfant<QCheckBox>(d, "importRecursifCheck")->isChecked());
    EXPECT_TRUE(enfant<QRadioButton>(d, "importModeCopie")->isChecked());
    auto* reference = d.findChild<QRadioButton*>();
    ASSERT_NE(reference, nullptr);
    EXPECT_FALSE(reference->isEnabled());
    EXPECT_EQ(reference->toolTip(), "Les photos d'une carte doivent être copiées avant de la retirer.");
    EXPECT_EQ(enfant<QLineEdit>(d, "importRenommage")->text(), "{date}-{seq}");
    EXPECT_TRUE(enfant<QCheckBox>(d, "importVerifierCopie")->isVisibleTo(&d));
    auto* info = enfant<QLabel>(d, "importCarteInfo");
    EXPECT_EQ(info->text(), "Carte «" + kNb + "NIKON D90" + kNb + "»" + kNb + ": dossier DCIM détecté (" +
                                sous("carte2/DCIM") + ").");
    const ImportRequest r = d.request();
    EXPECT_TRUE(r.depuisCarte);
    EXPECT_EQ(r.racineCarte, sous("carte2"));
    EXPECT_EQ(r.mode, 1);
    EXPECT_EQ(r.files.size(), 2);

    // A typed pattern stays when another card opens.
    enfant<QLineEdit>(d, "importRenommage")->setText("{orig}");
    ASSERT_TRUE(d.ouvrirSurCarte(sous("carte1")));
    EXPECT_EQ(enfant<QLineEdit>(d, "importRenommage")->text(), "{orig}");
    EXPECT_EQ(combo->currentIndex(), 0);
}

TEST_F(CarteImport, RemovingTheOpenCardDisablesTheImport) {
    ImportDialog d;
    d.setCopyDestination(sous("dest"));
    ASSERT_TRUE(d.ouvrirSurCarte(sous("carte2")));
    ASSERT_TRUE(arl_import::scanFini(d, 2));
    auto* importer = enfant<QPushButton>(d, "importValider");
    EXPECT_TRUE(importer->isEnabled());
    // Another volume goes: nothing changes.
    volumes.removeAt(1);
    poser();
    EXPECT_TRUE(importer->isEnabled());
    volumes.removeAt(1);  // the open card
    poser();
    EXPECT_FALSE(importer->isEnabled());
    EXPECT_EQ(enfant<QLabel>(d, "importCarteInfo")->text(), "La carte «" + kNb + "NIKON D90" + kNb +
                                                                "» a été retirée. Rebranchez-la pour importer ses photos.");
    EXPECT_EQ(grille(d)->count(), 2);
    d.tryAccept();
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(enfant<QComboBox>(d, "importCarteCombo")->count(), 1);
}

TEST_F(CarteImport, AFolderChosenAfterACardLeavesCardModeInCopy) {
    ImportDialog d;
    ASSERT_TRUE(d.ouvrirSurCarte(sous("carte1")));
    auto* reference = d.findChild<QRadioButton*>();
    // A drop leaves card mode like "Parcourir…" does.
    QMimeData donnees;
    donnees.setUrls({QUrl::fromLocalFile(sous("carte2/DCIM/100NIKON/Nikon_D90_DSC_0010.JPG"))});
    ASSERT_TRUE(d.accepterDepot(&donnees));
    EXPECT_TRUE(reference->isEnabled());
    EXPECT_EQ(reference->toolTip(), "Les fichiers restent où ils sont" + kNb + "; rien n'est copié ni déplacé.");
    EXPECT_FALSE(enfant<QLabel>(d, "importCarteInfo")->isVisibleTo(&d));
    EXPECT_FALSE(enfant<QCheckBox>(d, "importVerifierCopie")->isVisibleTo(&d));
    EXPECT_TRUE(enfant<QRadioButton>(d, "importModeCopie")->isChecked());
    EXPECT_FALSE(d.request().depuisCarte);
}

TEST_F(ImportTest, DropsOfFoldersFilesTextAndWebAddresses) {
    arl_import::copier(sous("un"), {"jpeg/Nikon_D90_DSC_0010.JPG", "jpeg/Canon_EOS_RP__MG_0633.JPG"});
    arl_import::copier(sous("deux"), {"jpeg/Olympus_C-5050_PB180005.JPG"});
    const QStringList seule = arl_import::copier(sous("trois"), {"jpeg/Pentax_xist_DL_IMGP6675.JPG"});
    ImportDialog d;
    d.resize(1200, 800);
    d.show();
    QWidget* vue = grille(d)->viewport();
    auto deposer = [&](QMimeData* donnees) {
        QDragEnterEvent entree(QPoint(20, 20), Qt::CopyAction, donnees, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vue, &entree);
        const bool accepte = entree.isAccepted();
        QDropEvent depot(QPointF(20, 20), Qt::CopyAction, donnees, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vue, &depot);
        return accepte && depot.isAccepted();
    };

    // A text selection and a web address are refused.
    QMimeData texte;
    texte.setText("quelques mots");
    EXPECT_FALSE(deposer(&texte));
    QMimeData web;
    web.setUrls({QUrl("https://example.org/photo.jpg")});
    EXPECT_FALSE(deposer(&web));
    EXPECT_EQ(grille(d)->count(), 0);

    // One folder becomes the source folder.
    QMimeData unDossier;
    unDossier.setUrls({QUrl::fromLocalFile(sous("un"))});
    ASSERT_TRUE(deposer(&unDossier));
    ASSERT_TRUE(arl_import::scanFini(d, 2));
    EXPECT_EQ(enfant<QLineEdit>(d, "importSourceEdit")->text(), sous("un"));
    EXPECT_TRUE(enfant<QCheckBox>(d, "importRecursifCheck")->isEnabled());
    const int generation = d.generationCourante();

    // Two folders, or a folder and a file, add to the grid and lock the subfolders box.
    QMimeData deuxDossiers;
    deuxDossiers.setUrls({QUrl::fromLocalFile(sous("deux")), QUrl::fromLocalFile(seule[0])});
    ASSERT_TRUE(deposer(&deuxDossiers));
    ASSERT_TRUE(arl_import::scanFini(d, 4));
    EXPECT_EQ(d.generationCourante(), generation);
    EXPECT_FALSE(enfant<QCheckBox>(d, "importRecursifCheck")->isEnabled());
    EXPECT_EQ(enfant<QLineEdit>(d, "importSourceEdit")->text(), QDir(dossier.path()).absolutePath());
}

}  // namespace
}  // namespace vantorel
