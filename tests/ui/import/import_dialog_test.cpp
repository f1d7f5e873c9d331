// The import dialog's shell: construction from the settings, the counter and
// the import button, the rename example, the identity block, acceptance and
// the request.
#include "tests/ui/import/import_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStandardPaths>

#include "import/lightroom_takeover.h"
#include "ui/shell/widgets/langue.h"

namespace vantorel {
namespace {

using arl_import::attendre;
using arl_import::enfant;
using arl_import::grille;
using arl_import::ImportTest;
using arl_import::kNb;

// The tests below lean on this list's size and order: four entries, already sorted by lower-case
// name, so Canon is first both here and in the rename example. Literals such as "4 sélectionnées
// sur 4" and the "Olympus" filter in the request test have to change along with it.
const QStringList kPhotos{"jpeg/Canon_EOS_RP__MG_0633.JPG", "jpeg/Nikon_D90_DSC_0010.JPG",
                          "jpeg/Olympus_C-5050_PB180005.JPG", "jpeg/Pentax_xist_DL_IMGP6675.JPG"};

// Each row gives the stored settings and the dialog they must produce. Only the exact value
// "copie" opens in copy mode: "Copie" with a capital ends in reference mode, as does a missing
// value. The destination comes from the default, else from the last one used, else from the
// Pictures folder.
TEST_F(ImportTest, ConstructionFollowsTheSettings) {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    struct Cas {
        const char* nom;
        QString modeDefaut, destinationDefaut, derniere;
        bool copie;
        QString destination;
    } cas[] = {
        {"copie", "copie", sous("defaut"), {}, true, sous("defaut")},
        {"reference", "reference", {}, sous("derniere"), false, sous("derniere")},
        {"autre valeur", "Copie", {}, {}, false, pictures},
        {"derniere supprimee", {}, {}, sous("disparue"), false, pictures},
    };
    // Only "derniere" is created. "disparue" has to stay absent, because the last case checks that
    // a remembered destination which no longer exists gives way to the Pictures folder.
    QDir().mkpath(sous("derniere"));
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Settings outlive a dialog, so each case starts from none. The keys are then written only
        // when the case has a value, which tests a missing key rather than an empty string.
        QSettings().clear();
        if (!c.modeDefaut.isEmpty()) QSettings().setValue("import/modeDefaut", c.modeDefaut);
        if (!c.destinationDefaut.isEmpty()) QSettings().setValue("import/destinationDefaut", c.destinationDefaut);
        if (!c.derniere.isEmpty()) QSettings().setValue("import/derniereDestination", c.derniere);
        ImportDialog d;
        EXPECT_EQ(enfant<QRadioButton>(d, "importModeCopie")->isChecked(), c.copie);
        EXPECT_EQ(enfant<QLineEdit>(d, "importDestination")->text(), c.destination);
        // The state is read on the edit's parent, so whatever shares that container with the edit
        // is enabled or greyed together with it.
        EXPECT_EQ(enfant<QLineEdit>(d, "importDestination")->parentWidget()->isEnabled(), c.copie);
        // The dialog is never shown here, so isVisible() would be false in both modes;
        // isVisibleTo() tells whether the box would appear if the dialog were.
        EXPECT_EQ(enfant<QCheckBox>(d, "importVerifierCopie")->isVisibleTo(&d), c.copie);
        auto* colonne = enfant<QWidget>(d, "importOptionsColumn");
        EXPECT_GE(ImportDialog::optionsColumnWidth(colonne), 360);
        EXPECT_EQ(enfant<QScrollArea>(d, "importOptionsScroll")->width(), ImportDialog::optionsColumnWidth(colonne));
    }
}

// The English interface words the dialog and the import run's reports from the
// catalogue, counts included; texts reached through the import's translation
// helpers come back translated too.
TEST_F(ImportTest, TheDialogAndTheImportRunSpeakEnglish) {
    ASSERT_TRUE(langue::installer(QStringLiteral("en")));
    // Puts French back when the test returns, including through a failed ASSERT, since the other
    // tests compare French texts in the same process. It is declared before the dialog, so it is
    // destroyed after it and the language does not change under a live dialog.
    struct RetourFrancais {
        ~RetourFrancais() { langue::installer(QStringLiteral("fr")); }
    } retour;
    arl_import::copier(sous("src"), kPhotos);
    ImportDialog d;
    d.setSourceFolder(sous("src"));
    ASSERT_TRUE(arl_import::scanFini(d, 4));
    auto* compteur = enfant<QLabel>(d, "importCounterLabel");
    ASSERT_TRUE(attendre([&] { return compteur->text().startsWith("4 selected of 4 · "); }))
        << compteur->text().toStdString();
    EXPECT_TRUE(compteur->text().endsWith(kNb + "MB")) << compteur->text().toStdString();
    // Starts at row 1 so that row 0 stays checked, which gives the count of 1 read just below.
    for (int i = 1; i < grille(d)->count(); ++i) grille(d)->item(i)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(compteur->text().startsWith("1 selected of 4 · ")) << compteur->text().toStdString();
    EXPECT_EQ(d.windowTitle(), "Import photos");
    EXPECT_EQ(enfant<QPushButton>(d, "importValider")->text(), "Import");
    enfant<QRadioButton>(d, "importModeCopie")->setChecked(true);
    enfant<QLineEdit>(d, "importDestination")->setText("   ");
    EXPECT_EQ(enfant<QPushButton>(d, "importValider")->toolTip(),
              "Choose a destination folder first (“Choose…”, on the right).");

    // The three reports build on one another: all 4 photos copied and verified, then 1 of 4 with a
    // stop by the user, then the same with the card gone. The last one therefore carries both
    // flags and checks that the disconnection wording wins over "at your request".
    import_logic::BilanCarte verifie;
    verifie.aCopier = verifie.copiees = verifie.verifiees = 4;
    verifie.dejaAuCatalogue = 2;
    import_logic::BilanCarte arrete = verifie;
    arrete.copiees = arrete.verifiees = 1;
    arrete.arreteParUtilisateur = true;
    import_logic::BilanCarte deconnecte = arrete;
    deconnecte.carteDeconnectee = true;
    BilanReglagesLightroom lightroom;
    lightroom.reprises = 3;
    lightroom.dejaRetouchees = 1;
    // One instant serves as both the reference and the base of the ages, so they are exact however
    // slow the test is: 7200 seconds less gives "2 hours ago", 30 seconds less gives "just now".
    const QDateTime maintenant = QDateTime::currentDateTime();
    // The C locale fixes the decimal point, so 3'000'000'000 bytes reads "3.0" on a machine with
    // any regional settings. Units are decimal: 1'500'000'000 bytes is 1.5 GB.
    const QLocale c = QLocale::c();
    const struct {
        QString obtenu, attendu;
    } cas[] = {
        {import_logic::resumeBilanCarte(verifie, c),
         "Photos: 4 of 4 copied and verified (SHA-256) · 2 already in the catalogue, not copied."},
        {import_logic::resumeBilanCarte(arrete, c),
         "Photos: 1 of 4 copied and verified (SHA-256) · 2 already in the catalogue, not copied. Copy stopped at "
         "your request; the remaining photos are still on the card."},
        {import_logic::resumeBilanCarte(deconnecte, c),
         "Card disconnected during the copy: 1 of 4 copied and verified. The remaining photos are still on the "
         "card; no partial copy was kept."},
        {import_logic::messageEspaceInsuffisant(3'000'000'000, 1'500'000'000, c),
         "Not enough space at the destination: 3.0" + kNb + "GB to copy, 1.5" + kNb + "GB free. No photo was copied."},
        {import_logic::ageEnClair(maintenant.addSecs(-7200), maintenant), "2 hours ago"},
        {import_logic::ageEnClair(maintenant.addSecs(-30), maintenant), "just now"},
        {texteBilanReglagesLightroom(lightroom),
         "Lightroom settings applied to 3 photos. 1 photo already edited in Ardelune: Lightroom settings not applied."},
    };
    for (const auto& k : cas) EXPECT_EQ(k.obtenu, k.attendu);
}

// A default destination is stored first, so the test would fail if the setting still won over the
// folder passed by the caller. The date folders are checked both on the box and in the request,
// because the import is driven by the request.
TEST_F(ImportTest, SetCopyDestinationReplacesTheStoredOneAndDropsDateFolders) {
    QSettings().setValue("import/destinationDefaut", sous("stockee"));
    ImportDialog d;
    d.setCopyDestination(sous("choisie"));
    EXPECT_TRUE(enfant<QRadioButton>(d, "importModeCopie")->isChecked());
    EXPECT_EQ(enfant<QLineEdit>(d, "importDestination")->text(), sous("choisie"));
    EXPECT_FALSE(enfant<QCheckBox>(d, "importOrganizeCheck")->isChecked());
    EXPECT_FALSE(d.request().organizeByDate);
    EXPECT_EQ(d.request().mode, 1);
}

TEST_F(ImportTest, CounterButtonAndRenameExampleFollowTheChecks) {
    arl_import::copier(sous("src"), kPhotos);
    ImportDialog d;
    d.setSourceFolder(sous("src"));
    ASSERT_TRUE(arl_import::scanFini(d, 4));
    auto* compteur = enfant<QLabel>(d, "importCounterLabel");
    auto* importer = enfant<QPushButton>(d, "importValider");
    // The expected volume is summed from the source material, not from the dialog, and formatted
    // with the same helper and default locale, so only the dialog's own total is under test.
    qint64 total = 0;
    for (const QString& p : kPhotos) total += QFileInfo(arl_import::testdata(p.toUtf8())).size();
    // The result is deliberately left unread: if the wait runs out, the next check fails and
    // prints the text the counter really had.
    attendre([&] { return compteur->text().startsWith("4 sélectionnées sur 4 · "); });
    EXPECT_TRUE(compteur->text().startsWith(QStringLiteral("4 sélectionnées sur 4 · ") +
                                            import_logic::formaterVolume(total, QLocale())))
        << compteur->text().toStdString();
    EXPECT_TRUE(compteur->text().contains(kNb + "Mo")) << compteur->text().toStdString();

    QListWidget* g = grille(d);
    for (int i = 1; i < g->count(); ++i) g->item(i)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(compteur->text().startsWith("1 sélectionnée sur 4")) << compteur->text().toStdString();
    EXPECT_TRUE(importer->isEnabled());

    // Copy mode, a destination of spaces: disabled, the tool tip names the button.
    auto* destination = enfant<QLineEdit>(d, "importDestination");
    // The button's state depends on the mode and the destination together: one photo is still
    // checked and the button was enabled just above, so the blank destination in copy mode is what
    // disables it.
    enfant<QRadioButton>(d, "importModeCopie")->setChecked(true);
    destination->setText("   ");
    EXPECT_FALSE(importer->isEnabled());
    EXPECT_EQ(importer->toolTip(), "Choisissez d'abord un dossier de destination («" + kNb + "Choisir…" + kNb +
                                       "», à droite).");
    destination->setText(sous("dest"));
    // A running import does not block a new one. The button stays enabled and only its label and
    // tool tip change, to say that this import will wait its turn.
    d.signalerImportsEnCours(2);
    EXPECT_TRUE(importer->isEnabled());
    EXPECT_EQ(importer->text(), "Ajouter à la file");
    EXPECT_EQ(importer->toolTip(), "Un import est en cours, celui-ci démarrera à sa suite.");
    // A count below zero is treated as no import running: the label returns to "Importer" and the
    // tool tip is emptied.
    d.signalerImportsEnCours(-3);
    EXPECT_EQ(importer->text(), "Importer");
    EXPECT_TRUE(importer->toolTip().isEmpty());

    // The example takes the checked photo whose lower-case name sorts first.
    auto* exemple = enfant<QLabel>(d, "importExempleRenommage");
    auto* motif = enfant<QLineEdit>(d, "importRenommage");
    for (int i = 0; i < g->count(); ++i) g->item(i)->setCheckState(Qt::Checked);
    enfant<QComboBox>(d, "importTriCombo")->setCurrentIndex(1);  // the grid order changes, not the example
    // {orig} is the name without its suffix and {seq} a number padded to three digits from 001;
    // the suffix is added back as it was, capitals included. With an empty pattern, the name stays
    // unchanged.
    motif->setText("{orig}-{seq}");
    EXPECT_EQ(exemple->text(), "Exemple" + kNb + ": Canon_EOS_RP__MG_0633.JPG → Canon_EOS_RP__MG_0633-001.JPG");
    motif->clear();
    EXPECT_EQ(exemple->text(), "Exemple" + kNb + ": Canon_EOS_RP__MG_0633.JPG → Canon_EOS_RP__MG_0633.JPG");
    d.deselectAll();
    EXPECT_EQ(exemple->text(), "Aucune photo sélectionnée.");
    EXPECT_TRUE(compteur->text().startsWith("0 sélectionnée sur 4"));
    EXPECT_FALSE(importer->isEnabled());
    // The reference button is reached as the first radio button under the shared parent. If the
    // copy button came first in that parent, this would check it again, which the next line would
    // catch.
    enfant<QRadioButton>(d, "importModeCopie")->parentWidget()->findChild<QRadioButton*>()->setChecked(true);
    EXPECT_FALSE(enfant<QRadioButton>(d, "importModeCopie")->isChecked());
    // Nothing is checked at this point either, so this also shows that the reference mode message
    // takes precedence over "Aucune photo sélectionnée."
    EXPECT_EQ(exemple->text(), "Renommage indisponible en mode référencé.");
}

TEST_F(ImportTest, ARenameOfAFileWithoutSuffixAddsNoDot) {
    // A RAW is known by its content, so a CRW without suffix is listed.
    QDir().mkpath(sous("src"));
    ASSERT_TRUE(QFile::copy(arl_import::testdata("raw/Canon_PowerShot_G2_CRW_0305.CRW"), sous("src/brut")));
    ImportDialog d;
    d.setCopyDestination(sous("dest"));
    // Destination and pattern are set before any photo is listed, so the example has to be
    // refreshed by the scan's arrival and not only by typing in the field.
    enfant<QLineEdit>(d, "importRenommage")->setText("{orig}-{seq}");
    d.setSourceFolder(sous("src"));
    ASSERT_TRUE(arl_import::scanFini(d, 1));
    EXPECT_EQ(enfant<QLabel>(d, "importExempleRenommage")->text(), "Exemple" + kNb + ": brut → brut-001");
}

TEST_F(ImportTest, IdentitySummaryPlaceholderAndMemory) {
    {
        // The first dialog lives in its own block so that it is destroyed before the second is
        // built; what the second shows can then come only from the stored identity.
        ImportDialog d;
        auto* section = enfant<CollapsibleSection>(d, "importIdentite");
        auto* auteur = enfant<QLineEdit>(d, "importCreatorEdit");
        auto* copyright = enfant<QLineEdit>(d, "importCopyrightEdit");
        EXPECT_TRUE(section->isExpanded());
        EXPECT_EQ(section->summary(), "Non renseignés");
        auteur->setText("  Ana Lune ");
        EXPECT_EQ(section->summary(), "Ana Lune");
        EXPECT_EQ(copyright->placeholderText(), QStringLiteral("© %1 Ana Lune").arg(QDate::currentDate().year()));
        copyright->setText("© Studio");
        EXPECT_EQ(section->summary(), "Ana Lune · © Studio");

        arl_import::copier(sous("src"), kPhotos.mid(0, 1));
        d.setSourceFolder(sous("src"));
        ASSERT_TRUE(arl_import::scanFini(d, 1));
        d.tryAccept();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_FALSE(section->isExpanded());
        EXPECT_EQ(identite::auteurParDefaut(), "Ana Lune");
        EXPECT_EQ(identite::copyrightParDefaut(), "© Studio");
    }
    ImportDialog second;
    EXPECT_EQ(enfant<QLineEdit>(second, "importCreatorEdit")->text(), "Ana Lune");
    EXPECT_EQ(enfant<QLineEdit>(second, "importCopyrightEdit")->text(), "© Studio");
    EXPECT_FALSE(enfant<CollapsibleSection>(second, "importIdentite")->isExpanded());
    // A different author is typed for this import only. The acceptance succeeds, yet the stored
    // name must still be the one from the first dialog.
    enfant<QLineEdit>(second, "importCreatorEdit")->setText("Autre");
    arl_import::copier(sous("src"), kPhotos.mid(0, 1));
    second.setSourceFolder(sous("src"));
    ASSERT_TRUE(arl_import::scanFini(second, 1));
    second.tryAccept();
    EXPECT_EQ(second.result(), QDialog::Accepted);
    EXPECT_EQ(identite::auteurParDefaut(), "Ana Lune");  // a stored default is never overwritten
}

// The mode accepted opens the next dialog; switching it leaves the rows
// below the verify box where they were.
TEST_F(ImportTest, TheModeOfTheLastImportOpensTheNextAndRowsStayInPlace) {
    arl_import::copier(sous("src"), {kPhotos[0]});
    // The order matters: the second pass opens in the copy mode left by the first and must finish
    // in reference mode, so the setting is seen changing and not merely keeping its initial value.
    for (const bool copie : {true, false}) {
        SCOPED_TRACE(copie);
        {
            ImportDialog d;
            d.resize(1200, 800);
            // The dialog has to be shown for the measures below: isVisible() is false for children
            // of a hidden window, and positions count only once the layout has run.
            d.show();
            auto* source = enfant<QLineEdit>(d, "importSourceEdit");
            auto* copieRadio = enfant<QRadioButton>(d, "importModeCopie");
            QRadioButton* referenceRadio = nullptr;
            for (QRadioButton* r : d.findChildren<QRadioButton*>())
                if (r != copieRadio) referenceRadio = r;
            ASSERT_NE(referenceRadio, nullptr);
            copieRadio->setChecked(true);
            // Lets the pending layout run before the position is read. Without it, here or after
            // the next switch, an old geometry could be compared with itself and the check would
            // pass for nothing.
            QCoreApplication::processEvents();
            const int enCopie = source->mapTo(&d, QPoint()).y();
            referenceRadio->setChecked(true);
            QCoreApplication::processEvents();
            EXPECT_FALSE(enfant<QCheckBox>(d, "importVerifierCopie")->isVisible());
            EXPECT_EQ(source->mapTo(&d, QPoint()).y(), enCopie);

            (copie ? copieRadio : referenceRadio)->setChecked(true);
            // Copy mode needs a destination, or the acceptance would be refused as in the last
            // part of this test.
            if (copie) enfant<QLineEdit>(d, "importDestination")->setText(sous("dest"));
            d.setSourceFolder(sous("src"));
            ASSERT_TRUE(arl_import::scanFini(d, 1));
            d.tryAccept();
            EXPECT_EQ(d.result(), int(QDialog::Accepted));
        }
        ImportDialog suivant;
        EXPECT_EQ(enfant<QRadioButton>(suivant, "importModeCopie")->isChecked(), copie);
    }
    // A refused acceptance remembers nothing.
    QSettings().setValue("import/modeDefaut", "reference");
    {
        ImportDialog d;
        enfant<QRadioButton>(d, "importModeCopie")->setChecked(true);  // from reference
        enfant<QLineEdit>(d, "importDestination")->setText(QStringLiteral("  "));
        d.setSourceFolder(sous("src"));
        ASSERT_TRUE(arl_import::scanFini(d, 1));
        d.tryAccept();
        EXPECT_NE(d.result(), int(QDialog::Accepted));
    }
    // Read after the dialog is gone, so a write made while closing it would be noticed as well.
    EXPECT_EQ(QSettings().value("import/modeDefaut").toString(), QStringLiteral("reference"));
}

TEST_F(ImportTest, AcceptingWithoutPhotoSaysSoAndStaysOpen) {
    ImportDialog d;
    arl_import::Repondeur repondeur;
    QString texte;
    // An ASSERT inside this lambda leaves only the lambda, not the test. In that case the text
    // stays empty, and the wait below fails in its turn.
    repondeur.reponses.push_back([&](QWidget* w) {
        auto* boite = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(boite, nullptr);
        texte = boite->text();
        boite->accept();
    });
    d.show();
    // The acceptance is started from the event loop, so the test is already inside attendre() when
    // the message box opens and waits for its answer.
    QTimer::singleShot(0, &d, [&] { d.tryAccept(); });
    ASSERT_TRUE(attendre([&] { return repondeur.toutRepondu() && !texte.isEmpty(); }));
    EXPECT_EQ(texte, "Sélectionnez au moins une photo à importer.");
    EXPECT_TRUE(d.isVisible());
    // 0 is QDialog::Rejected but also the value of a dialog not yet finished, so the visibility
    // check above is what tells "still open" from "closed by a refusal".
    EXPECT_EQ(d.result(), 0);
}

TEST_F(ImportTest, TheRequestCarriesTheFormInInsertionOrder) {
    arl_import::copier(sous("src"), kPhotos);
    ImportDialog d;
    d.setCopyDestination(sous("dest") + "  ");
    d.setSourceFolder(sous("src"));
    ASSERT_TRUE(arl_import::scanFini(d, 4));
    // Later files are added in their own order, whatever the sort key.
    const QStringList choisis = arl_import::copier(sous("autres"), {"jpeg/Nikon_D3100_DSC_0007.JPG",
                                                                    "jpeg/Canon_EOS5D-MIII__K6A7944.JPG"},
                                                   "z");
    // The two files are added one at a time, each scan finished before the next begins, which
    // fixes their insertion order: Nikon then Canon, the reverse of the alphabetical order, so a
    // sorted list could not pass by chance.
    d.addSourceFiles({choisis[0]});
    ASSERT_TRUE(arl_import::scanFini(d, 5));
    d.addSourceFiles({choisis[1]});
    ASSERT_TRUE(arl_import::scanFini(d, 6));
    enfant<QComboBox>(d, "importTriCombo")->setCurrentIndex(2);
    QListWidget* g = grille(d);
    // The row is found by its name because the sort key has just moved the rows. Six photos less
    // this one leave the five expected in the request.
    for (int i = 0; i < g->count(); ++i)
        if (g->item(i)->text().contains("Olympus")) g->item(i)->setCheckState(Qt::Unchecked);
    // Keywords are split at commas, trimmed, and the blank ones dropped: " a", " ", "b " and the
    // empty end give only "a" and "b".
    enfant<QLineEdit>(d, "importMotsCles")->setText(" a, ,b ,");
    enfant<QLineEdit>(d, "importRenommage")->setText("  {date}-{seq} ");
    enfant<QComboBox>(d, "importApres")->setCurrentIndex(2);
    enfant<QCheckBox>(d, "importReprendreLightroom")->setChecked(false);
    enfant<QCheckBox>(d, "importVerifierCopie")->setChecked(false);

    const ImportRequest r = d.request();
    ASSERT_EQ(r.files.size(), 5);
    QStringList dossierAttendu;
    for (const QString& p : kPhotos)
        if (!p.contains("Olympus")) dossierAttendu << sous("src/") + QFileInfo(p).fileName();
    // The order in which the scan lists a folder is not part of the contract here, so the first
    // three are sorted before the comparison; the two chosen files are compared in their exact
    // order.
    QStringList recus = r.files.mid(0, 3);
    std::sort(recus.begin(), recus.end());
    std::sort(dossierAttendu.begin(), dossierAttendu.end());
    EXPECT_EQ(recus, dossierAttendu);
    EXPECT_EQ(r.files.mid(3), choisis);  // the chosen files come after, in the order they were added
    QStringList ordreGrille;
    for (int i = 0; i < g->count(); ++i)
        if (g->item(i)->checkState() == Qt::Checked) ordreGrille << g->item(i)->data(Qt::UserRole).toString();
    // Guards the test itself: if the grid happened to show the insertion order, the checks on the
    // request's order would prove nothing.
    EXPECT_NE(ordreGrille, r.files);  // the grid shows them sorted by format, then name
    enfant<QComboBox>(d, "importTriCombo")->setCurrentIndex(0);
    EXPECT_EQ(d.request().files, r.files);  // the sort key changes nothing
    EXPECT_EQ(r.keywords, (QStringList{"a", "b"}));
    EXPECT_EQ(r.mode, 1);
    EXPECT_EQ(r.destination, sous("dest"));
    EXPECT_EQ(r.renamePattern, "{date}-{seq}");
    EXPECT_TRUE(r.trierApres);
    EXPECT_FALSE(r.ouvrirAutoApres);
    EXPECT_FALSE(r.reprendreLightroom);
    EXPECT_FALSE(r.verifierCopie);
    EXPECT_FALSE(r.presetChoisi);
    EXPECT_FALSE(r.depuisCarte);
    EXPECT_EQ(r.sourceFolder, QDir(dossier.path()).absolutePath());  // the common parent of the chosen files
}

}  // namespace
}  // namespace vantorel
