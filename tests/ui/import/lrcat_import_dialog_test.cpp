/*
 * Checks the Lightroom import dialog and its report window by driving real widgets, found by
 * object name or label, and comparing their texts, enabled states and resulting options with
 * expected values. Report tests build a window from a hand-made report and play its restore and
 * export buttons, with a Repondeur answering the modal boxes that open inside a click. Dialog
 * tests call loadPreview and then read catalogPath() and options(). Classic files and zips are
 * checked right after the call, whereas cloud libraries are read on a thread and need the event
 * loop to run before their result shows. Tests that need the real catalogue or the zip command
 * skip themselves when it is absent.
 */
#include "ui/import/lrcat_import_dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>

#include "import/lrcat_zip_copie.h"
#include "catalog/catalog.h"
#include "tests/import/lightroom/cloud_fixture.h"
#include "tests/import/lightroom/lrcat_fixture.h"
#include "tests/ui/import/import_support.h"

namespace vantorel {
namespace {

using namespace arl_import;

// The two paths are invented and no test opens them: the archive path only has to reach the
// restore callback, and the report path only has to appear in the window's file line.
lrcat::LrImportReport rapportAvecArchive() {
    lrcat::LrImportReport r;
    r.ok = true;
    r.photosAdded = 4;
    r.archive = "/a/archive.vtcat";
    r.textReportPath = "/a/Rapport Lightroom 1.txt";
    return r;
}

// Returns null without recording a failure, unlike enfant(), because the table test below counts a
// missing button as a correct result.
QPushButton* restauration(QDialog& d) { return d.findChild<QPushButton*>(QStringLiteral("lrcatRestoreButton")); }

// Clicks a standard button of the message box that the Repondeur hands over. The box must own
// button b, since the result of button(b) is used directly. ASSERT_NE returns from this helper
// alone, so the calling test goes on after a failure here.
void repondre(QWidget* w, QMessageBox::StandardButton b) {
    auto* boite = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(boite, nullptr);
    boite->button(b)->click();
}

TEST_F(ImportTest, LrcatReportWindowShowsTheTextAndItsParts) {
    const lrcat::LrImportReport r = rapportAvecArchive();
    // An empty callback stands for a caller that cannot restore. The other one, vrai, is never run
    // in this test: its presence alone decides whether the button is built.
    const auto rien = LrcatImportDialog::Restauration{};
    const auto vrai = [](const QString&, QString*) { return true; };
    lrcat::LrImportReport sansRien;
    // The restore button needs both an archive in the report and a callback. Row 3 has the archive
    // without the callback, row 4 the callback without the archive, and both expect no button.
    // Rows 1 and 2 differ only in the cloud flag, which changes the label.
    const struct {
        const lrcat::LrImportReport* rapport;
        LrcatImportDialog::Restauration restore;
        bool cloud;
        bool ligneFichier;
        const char* bouton;  // null: none
    } cas[] = {
        {&r, vrai, false, true, "Restaurer le catalogue d'avant l'import"},
        {&r, vrai, true, true, "Restaurer dans un nouveau catalogue…"},
        {&r, rien, false, true, nullptr},
        {&sansRien, vrai, false, false, nullptr},
    };
    for (const auto& c : cas) {
        std::unique_ptr<QDialog> d(LrcatImportDialog::makeReportDialog(*c.rapport, QStringLiteral("/s/é.lrcat"),
                                                                       QStringLiteral("12"), QString(), nullptr,
                                                                       c.restore, c.cloud));
        // The unique_ptr owns the dialog, so Qt must not delete it on close as well, or it would
        // be destroyed twice.
        d->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* texte = enfant<QTextEdit>(*d, "lrcatReportText");
        ASSERT_NE(texte, nullptr);
        // The raw text keeps the no-break spaces that the plain text turns into spaces.
        QString brut = texte->document()->toRawText();
        // Raw text separates blocks with U+2029, while the report uses newlines, so the separators
        // are converted before the exact comparison.
        brut.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        EXPECT_EQ(brut.toStdString(), c.rapport->toText("/s/é.lrcat", "12", ""));
        auto* fichier = d->findChild<QLabel*>(QStringLiteral("lrcatReportFile"));
        EXPECT_EQ(fichier != nullptr, c.ligneFichier);
        // The expectation above does not stop the test on a mismatch, hence the null check before
        // the label is read.
        if (fichier) EXPECT_EQ(fichier->text(), QStringLiteral("Rapport enregistré") + kNb + ": /a/Rapport Lightroom 1.txt");
        QPushButton* b = restauration(*d);
        EXPECT_EQ(b != nullptr, c.bouton != nullptr);
        if (b && c.bouton) EXPECT_EQ(b->text().toStdString(), c.bouton);
    }
}

// One window goes through refusal, failure and success in that order. The blocks depend on each
// other: the call counter is never reset, and the last block needs the button that the failed
// restore left enabled.
TEST_F(ImportTest, LrcatReportRestoreAsksThenCalls) {
    int appels = 0;
    // Captured by reference, so changing it between blocks changes what the callback does: empty
    // means a successful restore, and other text is handed back as the error along with false.
    QString erreurVoulue;
    const auto rappel = [&](const QString& archive, QString* erreur) {
        ++appels;
        EXPECT_EQ(archive, QStringLiteral("/a/archive.vtcat"));
        *erreur = erreurVoulue;
        return erreurVoulue.isEmpty();
    };
    // The report is a temporary that is gone after this statement, yet the clicks below expect its
    // archive path in the callback, so the window may not rely on the caller's object.
    std::unique_ptr<QDialog> d(LrcatImportDialog::makeReportDialog(rapportAvecArchive(), QStringLiteral("s"), {}, {},
                                                                   nullptr, rappel, false));
    d->setAttribute(Qt::WA_DeleteOnClose, false);
    d->show();
    QPushButton* b = restauration(*d);
    ASSERT_NE(b, nullptr);
    {
        // The answers must be queued before the click. The click returns only once the box is
        // closed, and it is the Repondeur's timer, firing in the box's own event loop, that closes
        // it.
        Repondeur u;
        u.reponses.push_back([](QWidget* w) { repondre(w, QMessageBox::No); });
        b->click();
        EXPECT_EQ(appels, 0);  // No calls nothing
    }
    {
        erreurVoulue = QStringLiteral("disque plein");
        Repondeur u;
        QString avertissement;
        // Two boxes follow each other here: the question takes the first answer, then the failure
        // warning takes the second. The warning's text is copied before Ok closes it, since the
        // box cannot be read after the click returns.
        u.reponses.push_back([](QWidget* w) { repondre(w, QMessageBox::Yes); });
        u.reponses.push_back([&](QWidget* w) {
            avertissement = qobject_cast<QMessageBox*>(w)->text();
            repondre(w, QMessageBox::Ok);
        });
        b->click();
        EXPECT_EQ(appels, 1);
        EXPECT_EQ(avertissement, QStringLiteral("La restauration a échoué") + kNb + ": disque plein");
        // A failed restore leaves the button usable for another try. Only a successful one
        // disables it and changes its label, as the next block checks.
        EXPECT_TRUE(b->isEnabled());
    }
    {
        erreurVoulue.clear();
        Repondeur u;
        u.reponses.push_back([](QWidget* w) { repondre(w, QMessageBox::Yes); });
        b->click();
        EXPECT_EQ(appels, 2);
        EXPECT_FALSE(b->isEnabled());
        EXPECT_EQ(b->text(), QStringLiteral("Catalogue restauré"));
    }

    // Cloud: nothing asked, the new copy's wording.
    std::unique_ptr<QDialog> nuage(LrcatImportDialog::makeReportDialog(rapportAvecArchive(), QStringLiteral("s"), {}, {},
                                                                       nullptr, rappel, true));
    nuage->setAttribute(Qt::WA_DeleteOnClose, false);
    // No Repondeur is alive at this point, so a confirmation box would wait for an answer that
    // never comes. The count going from 2 to 3 shows that the callback ran straight from the
    // click.
    restauration(*nuage)->click();
    EXPECT_EQ(appels, 3);
    EXPECT_EQ(restauration(*nuage)->text(), QStringLiteral("Copie restaurée ouverte"));
}

TEST_F(ImportTest, LrcatReportExportWritesTheText) {
    const lrcat::LrImportReport r = rapportAvecArchive();
    std::unique_ptr<QDialog> d(LrcatImportDialog::makeReportDialog(r, QStringLiteral("s"), {}, {}, nullptr, {}, false));
    d->setAttribute(Qt::WA_DeleteOnClose, false);
    d->show();
    QAbstractButton* exporter = nullptr;
    // The export button is looked up by its visible label, so a change of wording in the window
    // must be repeated here.
    for (auto* b : d->findChild<QDialogButtonBox*>()->buttons())
        if (b->text() == QStringLiteral("Exporter le rapport…")) exporter = b;
    ASSERT_NE(exporter, nullptr);
    const QString cible = sous(QStringLiteral("rapport.txt"));
    Repondeur u;
    // Picks the target file and confirms. QFileDialog::accept is protected, so it is invoked by
    // name through the meta-object system.
    u.reponses.push_back([&](QWidget* w) {
        auto* choix = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(choix, nullptr);
        choix->selectFile(cible);
        QMetaObject::invokeMethod(choix, "accept");
    });
    exporter->click();
    QFile f(cible);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The source name and the empty arguments must match those given to makeReportDialog above,
    // because the exported file is compared byte for byte with the report's own text.
    EXPECT_EQ(f.readAll().toStdString(), r.toText("s", "", ""));
}

// The import dialog's controls, by object name.
struct Controles {
    // A control that is not found is recorded as a test failure and left null. The pointers belong
    // to the dialog, so this struct must not be used after the dialog is gone.
    explicit Controles(LrcatImportDialog& d)
        : resume(enfant<QLabel>(d, "lrcatSummary")),
          details(enfant<QLabel>(d, "lrcatDetails")),
          chemin(enfant<QLineEdit>(d, "lrcatPath")),
          importer(enfant<QPushButton>(d, "lrcatImportButton")),
          baseV9(enfant<QCheckBox>(d, "lrcatBaseRenderingCheck")),
          remplacer(enfant<QCheckBox>(d, "lrcatReplaceCheck")) {}
    QLabel* resume;
    QLabel* details;
    QLineEdit* chemin;
    QPushButton* importer;
    // Sets options().baseRenderV9. Checked without a readable library and without the replacement
    // box, it is enough to enable the import, and catalogPath() then gives the marker "::base-v8"
    // instead of a file.
    QCheckBox* baseV9;
    // Sets options().replaceExistingSettings. It is offered for cloud libraries only, and while it
    // is checked the import stays disabled until a library has been read.
    QCheckBox* remplacer;
};

TEST_F(ImportTest, LrcatDialogPreviewsTheRealCatalogue) {
    const QString reel = QString::fromStdString(lrcat::testlr::catalogueReel().string());
    if (!QFileInfo::exists(reel)) GTEST_SKIP() << "catalogue absent";
    LrcatImportDialog d(nullptr, nullptr);
    Controles c(d);
    ASSERT_TRUE(c.resume && c.details && c.chemin && c.importer && c.baseV9 && c.remplacer);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Importer un catalogue Lightroom"));
    EXPECT_EQ(c.resume->text(), QStringLiteral("Choisissez un catalogue pour afficher son contenu."));
    EXPECT_FALSE(c.importer->isEnabled());
    EXPECT_TRUE(d.catalogPath().isEmpty());

    // A Classic catalogue is read within the call, so the labels are compared at once without
    // running the event loop. No open catalogue is needed either: the dialog was given a null one.
    d.loadPreview(reel);
    EXPECT_EQ(c.resume->text(), QStringLiteral("Photos") + kNb + ": 4 maîtres, 0 copie virtuelle\nCollections" + kNb +
                                    ": 0 · Ensembles" + kNb + ": 1\nMots-clés" + kNb + ": 0 · Piles" + kNb +
                                    ": 0\n6 collections intelligentes" + kNb +
                                    ": reprises quand leurs critères existent ici, listées sinon");
    EXPECT_EQ(c.details->text(), QStringLiteral("Version de catalogue") + kNb + ": 0500006");
    EXPECT_EQ(c.chemin->text(), reel);
    EXPECT_TRUE(c.importer->isEnabled());
    EXPECT_EQ(d.catalogPath(), reel);
    EXPECT_EQ(d.zipCopy(), nullptr);
    // A Classic catalogue offers no replacement and no base render.
    EXPECT_TRUE(c.remplacer->isHidden());
    EXPECT_TRUE(c.baseV9->isHidden());

    // Every option follows its box.
    const struct {
        const char* objet;
        // A pointer to member lets one loop check each option against its box. Two boxes drive two
        // options each: the collections box also covers smart collections, and the snapshots box
        // also covers history.
        bool lrcat::LrImportOptions::*champ;
    } cases[] = {
        {"lrcatCollectionsCheck", &lrcat::LrImportOptions::collections},
        {"lrcatCollectionsCheck", &lrcat::LrImportOptions::smartCollections},
        {"lrcatKeywordsCheck", &lrcat::LrImportOptions::keywords},
        {"lrcatStacksCheck", &lrcat::LrImportOptions::stacks},
        {"lrcatVirtualCopiesCheck", &lrcat::LrImportOptions::virtualCopies},
        {"lrcatMetadataCheck", &lrcat::LrImportOptions::metadata},
        {"lrcatDevelopCheck", &lrcat::LrImportOptions::developSettings},
        {"lrcatSnapshotsCheck", &lrcat::LrImportOptions::snapshots},
        {"lrcatSnapshotsCheck", &lrcat::LrImportOptions::history},
    };
    // Each pass ends by checking the box again. Without that, the second row for the collections
    // box would find its option already off and fail its first expectation.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.objet);
        auto* boite = enfant<QCheckBox>(d, k.objet);
        ASSERT_NE(boite, nullptr);
        EXPECT_TRUE(d.options().*k.champ);
        boite->setChecked(false);
        EXPECT_FALSE(d.options().*k.champ);
        boite->setChecked(true);
    }
    EXPECT_FALSE(d.options().ignoreMissingOriginals);
    enfant<QRadioButton>(d, "lrcatIgnoreRadio")->setChecked(true);
    EXPECT_TRUE(d.options().ignoreMissingOriginals);
    // These four have no box in the table above, so their values for a Classic import are pinned
    // here: replacement and base render off, recovery archive and saved report on.
    const lrcat::LrImportOptions o = d.options();
    EXPECT_FALSE(o.replaceExistingSettings);
    EXPECT_FALSE(o.baseRenderV9);
    EXPECT_TRUE(o.recoveryArchive);
    EXPECT_TRUE(o.persistReport);

    // A file that is no catalogue: its reason, and nothing to import.
    const QString faux = sous(QStringLiteral("faux.lrcat"));
    QFile f(faux);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("pas une base");
    f.close();
    // The real catalogue is still loaded at this point, so this also checks that a failed read
    // drops the earlier path, details and enabled import button instead of keeping them.
    d.loadPreview(faux);
    EXPECT_TRUE(c.resume->text().startsWith(
        QStringLiteral("Ce fichier n'a pas pu être lu comme un catalogue Lightroom.\n")))
        << c.resume->text().toStdString();
    // The expected first line is 60 characters long with its newline. More than 62 therefore means
    // that at least three characters of a reason follow it.
    EXPECT_GT(c.resume->text().size(), 62);
    EXPECT_TRUE(c.details->text().isEmpty());
    EXPECT_FALSE(c.importer->isEnabled());
    EXPECT_TRUE(d.catalogPath().isEmpty());
}

TEST_F(ImportTest, LrcatDialogCountsAndVersionsOfBuiltCatalogues) {
    using namespace lrcat::testlr;
    // Hides the fixture's member of the same name inside this test. The catalogues are built in
    // this folder through its / operator.
    DossierTest dossier;
    // Removes both version variables and puts back only the Camera Raw one, so the details line
    // has to start with "Camera Raw 9.1" and carry no catalogue version before it.
    const std::string versions = "DELETE FROM Adobe_variablesTable WHERE name IN ('Adobe_DBVersion','Adobe_CrsVersion');"
                                 "INSERT INTO Adobe_variablesTable(id_local, id_global, name, value) "
                                 "VALUES(90001, 'v1', 'Adobe_CrsVersion', '9.1');";
    // The first row adds a photo whose masterImage is 42, which counts as a virtual copy: 0
    // masters, 1 copy, and that alone is enough to import. The second row adds no photo and leaves
    // nothing to import. Both delete the collections, so the smart-collection line disappears as
    // well.
    const struct {
        const char* nom;
        std::string sql;
        bool importable;
        const char* resume;
    } cas[] = {
        {"copies.lrcat",
         photoSql(1, "/r/", "", "a", "jpg", ", masterImage", ", 42") + "DELETE FROM AgLibraryCollection;" + versions,
         true, "Photos : 0 maître, 1 copie virtuelle\nCollections : 0 · Ensembles : 0\nMots-clés : 0 · Piles : 0"},
        {"vide.lrcat", "DELETE FROM AgLibraryCollection;" + versions, false,
         "Photos : 0 maître, 0 copie virtuelle\nCollections : 0 · Ensembles : 0\nMots-clés : 0 · Piles : 0"},
    };
    LrcatImportDialog d(nullptr, nullptr);
    Controles c(d);
    for (const auto& k : cas) {
        SCOPED_TRACE(k.nom);
        ASSERT_TRUE(fabriquerCatalogue(dossier / k.nom, k.sql));
        d.loadPreview(QString::fromStdString(dossier / k.nom));
        QString attendu = QString::fromUtf8(k.resume);
        // The table is written with ordinary spaces, while the dialog puts a no-break space before
        // a colon, so each " :" is converted before comparing.
        attendu.replace(QStringLiteral(" :"), kNb + QStringLiteral(":"));
        EXPECT_EQ(c.resume->text(), attendu) << "no smart-collection line without one";
        EXPECT_EQ(c.details->text(), QStringLiteral("Camera Raw 9.1")) << "no separator before it";
        EXPECT_EQ(c.importer->isEnabled(), k.importable);
    }
}

TEST_F(ImportTest, LrcatDialogBaseRenderAloneAndCloudLibraries) {
    LrcatImportDialog d(nullptr, nullptr);
    Controles c(d);
    // No file: the base-render box alone starts an import.
    EXPECT_TRUE(c.baseV9->isVisibleTo(&d));
    EXPECT_TRUE(c.baseV9->isEnabled());
    EXPECT_FALSE(c.remplacer->isVisibleTo(&d));
    c.baseV9->setChecked(true);
    EXPECT_TRUE(c.importer->isEnabled());
    EXPECT_EQ(d.catalogPath(), QStringLiteral("::base-v8"));
    EXPECT_TRUE(d.options().baseRenderV9);
    c.baseV9->setChecked(false);
    EXPECT_FALSE(c.importer->isEnabled());
    EXPECT_TRUE(d.catalogPath().isEmpty());

    // A library in capitals is a cloud library: the Classic parts are off,
    // the replacement and the base render offered; this one is not there.
    d.loadPreview(QStringLiteral("/nulle/part/Managed Catalog.MCAT"));
    QWidget* attente = enfant<QWidget>(d, "lrcatPreviewAttente");
    // A cloud preview ends through the event loop, even for a missing library, so the waiting
    // widget must be gone before the result is read.
    ASSERT_TRUE(attendre([&] { return !attente->isVisibleTo(&d); }));
    for (const char* objet : {"lrcatCollectionsCheck", "lrcatKeywordsCheck", "lrcatStacksCheck",
                              "lrcatVirtualCopiesCheck", "lrcatMetadataCheck", "lrcatSnapshotsCheck"})
        EXPECT_FALSE(enfant<QCheckBox>(d, objet)->isEnabled()) << objet;
    EXPECT_TRUE(enfant<QCheckBox>(d, "lrcatDevelopCheck")->isEnabled());
    EXPECT_TRUE(c.remplacer->isVisibleTo(&d));
    EXPECT_TRUE(c.remplacer->isEnabled());
    EXPECT_EQ(c.resume->text(), QStringLiteral("Catalogue source absent"));
    EXPECT_FALSE(enfant<QPushButton>(d, "lrcatPreviewReport")->isVisibleTo(&d));
    EXPECT_FALSE(c.importer->isEnabled());
    EXPECT_TRUE(d.catalogPath().isEmpty());
    c.baseV9->setChecked(true);
    EXPECT_TRUE(c.importer->isEnabled());
    EXPECT_EQ(d.catalogPath(), QStringLiteral("::base-v8"));
    // Walks through the combination: the base-render box alone gives the marker path, and adding
    // the replacement takes it away again, although options() still reports the replacement as
    // requested.
    c.remplacer->setChecked(true);
    EXPECT_FALSE(c.importer->isEnabled()) << "a replacement needs a library";
    EXPECT_TRUE(d.catalogPath().isEmpty());
    EXPECT_TRUE(d.options().replaceExistingSettings);

    // Back to a Classic file: the replacement is unchecked and hidden again.
    d.loadPreview(sous(QStringLiteral("absent.lrcat")));
    EXPECT_FALSE(c.remplacer->isChecked());
    EXPECT_FALSE(c.remplacer->isVisibleTo(&d));
    EXPECT_FALSE(d.options().replaceExistingSettings);
    // The base-render box was left checked in cloud mode, yet the option is off and the marker
    // path is gone: moving to a Classic file withdraws that choice too.
    EXPECT_FALSE(d.options().baseRenderV9);
    EXPECT_TRUE(d.catalogPath().isEmpty());
}

// A cloud library previewed against the open catalogue on the dialog's own
// thread: its proposals, a superseded preview that never reaches the screen,
// and a cancelled one.
TEST_F(ImportTest, LrcatDialogPreviewsACloudLibraryWithItsProposals) {
    namespace fs = std::filesystem;
    const fs::path racine = dossier.path().toStdString();
    std::string erreur;
    std::shared_ptr<Catalog> catalogue(Catalog::open((racine / "cible.vtcat").string(), &erreur));
    ASSERT_TRUE(catalogue) << erreur;
    fs::create_directories(racine / "originaux");
    fs::copy_file(fs::path(ARL_TESTDATA_DIR) / "jpeg" / "Nikon_D90_DSC_0010.JPG", racine / "originaux" / "DSC_0010.JPG");
    PhotoRecord r;
    r.file_path = SharedText((racine / "originaux" / "DSC_0010.JPG").string());
    r.file_name = SharedText("DSC_0010.JPG");
    r.captured_at = SharedText("2021-06-25T10:35:42");
    ASSERT_TRUE(catalogue->addPhoto(r, &erreur)) << erreur;
    const std::string xmp = lrcat::testcloud::xmpNonApplique();
    // Entry a1 has the name and capture time of the photo just added to the catalogue, written in
    // EXIF form (2021:06:25 10:35:42), while a2 has neither. Hence the expected summary below: 2
    // photos, 1 proposed replacement, 0 refusals.
    const QString bibliotheque = QString::fromStdString(
        lrcat::testcloud::ecrireBibliotheque(
            racine / "Bibliotheque.lrlibrary",
            {{"a1", "asset", "image", lrcat::testcloud::assetExif("DSC_0010.JPG", "2021:06:25 10:35:42", xmp)},
             {"a2", "asset", "image", lrcat::testcloud::assetExif("IMG_0002.JPG", "2019:01:01 10:00:00", xmp)}})
            .string());
    const QString vide = QString::fromStdString(
        lrcat::testcloud::ecrireBibliotheque(racine / "Vide.lrlibrary", {}).string());

    LrcatImportDialog d(nullptr, catalogue);
    Controles c(d);
    QWidget* attente = enfant<QWidget>(d, "lrcatPreviewAttente");
    auto* annuler = enfant<QPushButton>(d, "lrcatPreviewCancel");
    auto* propositions = enfant<QPushButton>(d, "lrcatPreviewReport");
    // Runs the event loop until the waiting widget is hidden, for at most the 30 s default of
    // attendre, and returns false if it is still there.
    const auto lu = [&] { return attendre([&] { return !attente->isVisibleTo(&d); }); };

    // The empty library is superseded before its thread can report.
    d.loadPreview(vide);
    EXPECT_TRUE(annuler->isVisibleTo(&d));
    EXPECT_TRUE(attente->isVisibleTo(&d));
    // No events run between the two calls, so the first preview cannot deliver its result even if
    // its thread has already finished. If a stale result got through later, the summary would
    // speak of 0 photos instead of 2.
    d.loadPreview(bibliotheque);
    ASSERT_TRUE(lu());
    EXPECT_EQ(c.resume->text(), QStringLiteral("2 photos Lightroom. 1 remplacements proposés, 0 refus. Consultez le "
                                               "rapport avant l'application."));
    EXPECT_TRUE(propositions->isVisibleTo(&d));
    EXPECT_FALSE(annuler->isVisibleTo(&d));
    EXPECT_TRUE(c.importer->isEnabled());
    EXPECT_EQ(d.catalogPath(), bibliotheque);
    c.remplacer->setChecked(true);
    EXPECT_TRUE(c.importer->isEnabled()) << "the library was read";
    EXPECT_TRUE(d.options().replaceExistingSettings);
    // A preview only proposes: after it, and after the boxes are changed, no develop step has been
    // written to the catalogue.
    EXPECT_TRUE(catalogue->developHistory(1, 10).empty());

    // An empty library: every photo of the catalogue is refused, and the
    // import waits for the base-render box alone.
    c.remplacer->setChecked(false);
    d.loadPreview(vide);
    ASSERT_TRUE(lu());
    EXPECT_EQ(c.resume->text(), QStringLiteral("0 photos Lightroom. 0 remplacements proposés, 1 refus. Consultez le "
                                               "rapport avant l'application."));
    EXPECT_FALSE(c.importer->isEnabled());
    c.baseV9->setChecked(true);
    EXPECT_TRUE(c.importer->isEnabled());

    // Cancelled before its end reaches the dialog.
    d.loadPreview(bibliotheque);
    // Clicked before any event runs, so the preview counts as unfinished whatever its thread has
    // done. The dialog first shows that it is cancelling, and the final text arrives only through
    // the event loop.
    annuler->click();
    EXPECT_EQ(c.resume->text(), QStringLiteral("Annulation en cours…"));
    EXPECT_FALSE(annuler->isEnabled());
    ASSERT_TRUE(attendre([&] { return c.resume->text() == QStringLiteral("Lecture annulée."); }));
    EXPECT_FALSE(annuler->isVisibleTo(&d));
    EXPECT_FALSE(attente->isVisibleTo(&d));
    EXPECT_FALSE(propositions->isVisibleTo(&d));
    EXPECT_EQ(d.catalogPath(), QStringLiteral("::base-v8")) << "the base-render box is still checked";
}

// The names of the process's threads whose name starts with `prefixe`.
QStringList filsNommes(const QString& prefixe) {
    // Linux lists one folder per thread under /proc/self/task, and its comm file holds the
    // thread's name followed by a newline, hence the trim. The kernel keeps at most 15 characters
    // of a name, so callers should pass a prefix no longer than that.
    QStringList noms;
    for (const QString& t : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(QStringLiteral("/proc/self/task/%1/comm").arg(t));
        // A thread may end between the listing and this read. Its file then fails to open and it
        // is simply left out.
        if (f.open(QIODevice::ReadOnly)) {
            const QString nom = QString::fromUtf8(f.readAll()).trimmed();
            if (nom.startsWith(prefixe)) noms << nom;
        }
    }
    return noms;
}

TEST_F(ImportTest, LrcatDialogClosedDuringACloudPreviewJoinsItsThread) {
    namespace fs = std::filesystem;
    const fs::path racine = dossier.path().toStdString();
    std::string erreur;
    std::shared_ptr<Catalog> catalogue(Catalog::open((racine / "cible.vtcat").string(), &erreur));
    ASSERT_TRUE(catalogue) << erreur;
    std::vector<lrcat::testcloud::Document> entrees;
    // Forty distinct entries, IMG_1000.JPG to IMG_1039.JPG with identifiers a0 to a39, give the
    // preview threads a library to work through.
    for (int i = 0; i < 40; ++i) {
        const std::string nom = "IMG_" + std::to_string(1000 + i) + ".JPG";
        entrees.emplace_back("a" + std::to_string(i), "asset", "image",
                             lrcat::testcloud::assetExif(nom, "2019:01:01 10:00:00", lrcat::testcloud::xmpNonApplique()));
    }
    const QString bibliotheque =
        QString::fromStdString(lrcat::testcloud::ecrireBibliotheque(racine / "Grande.lrlibrary", entrees).string());
    // Checks the starting point: a preview thread left over from an earlier test in this process
    // would make the counts below meaningless.
    ASSERT_TRUE(filsNommes(QStringLiteral("apercu-lightro")).isEmpty());
    // Repeated because how far the threads have got when the dialog is destroyed differs from one
    // run to the next.
    for (int essai = 0; essai < 3; ++essai) {
        auto d = std::make_unique<LrcatImportDialog>(nullptr, catalogue);
        d->loadPreview(bibliotheque);
        d->loadPreview(bibliotheque);  // the first one superseded, still running
        // Destroys the dialog without running events, so neither preview has been reported. Its
        // end has to deal with the superseded thread as well as the current one.
        d.reset();
        // Every preview thread was joined by the dialog's end. A joined
        // thread still leaves the process's task list a moment after its
        // join returns (Qt's threads are detached), so the list is read
        // until it empties, without running events, for at most 2 s.
        QElapsedTimer t;
        t.start();
        while (!filsNommes(QStringLiteral("apercu-lightro")).isEmpty() && t.elapsed() < 2000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(filsNommes(QStringLiteral("apercu-lightro")).isEmpty()) << essai;
    }
    EXPECT_TRUE(catalogue->developHistory(1, 10).empty());
}

TEST_F(ImportTest, LrcatDialogExtractsAZippedBackup) {
    const QString reel = QString::fromStdString(lrcat::testlr::catalogueReel().string());
    if (std::system("command -v zip > /dev/null 2>&1") != 0) GTEST_SKIP() << "zip absent";
    if (!QFileInfo::exists(reel)) GTEST_SKIP() << "catalogue absent";
    ASSERT_TRUE(QDir().mkpath(sous(QStringLiteral("Backups é"))));
    ASSERT_TRUE(QFile::copy(reel, sous(QStringLiteral("Backups é/Catalogue.lrcat"))));
    const QString zip = sous(QStringLiteral("Sauvegarde.zip"));
    // Changing folder first makes the archive's entries relative, starting at "Backups é". The
    // single quotes keep the space in that name together, and the paths themselves must not
    // contain a single quote.
    const std::string commande = "cd '" + sous(QString()).toStdString() + "' && zip -q -r '" + zip.toStdString() +
                                 "' 'Backups é'";
    ASSERT_EQ(std::system(commande.c_str()), 0);

    LrcatImportDialog d(nullptr, nullptr);
    Controles c(d);
    d.loadPreview(zip);
    ASSERT_NE(d.zipCopy(), nullptr);
    // The path is copied out now because the next loadPreview drops the extraction, after which
    // zipCopy() is null, while the path is still needed to check that the file is gone.
    const QString extrait = d.zipCopy()->fichierCatalogue;
    EXPECT_EQ(d.catalogPath(), extrait);
    EXPECT_TRUE(QFileInfo::exists(extrait));
    // The catalogue to import is the extracted copy, not the file that was zipped, which still
    // exists beside the archive.
    EXPECT_NE(extrait, sous(QStringLiteral("Backups é/Catalogue.lrcat")));
    EXPECT_EQ(c.chemin->text(), zip) << "the zip is what the user chose";
    EXPECT_TRUE(c.resume->text().startsWith(QStringLiteral("Photos") + kNb + ": 4 maîtres"));
    EXPECT_TRUE(c.importer->isEnabled());

    // The next file releases the extraction; a zip without a catalogue says so.
    QFile vide(sous(QStringLiteral("note.txt")));
    ASSERT_TRUE(vide.open(QIODevice::WriteOnly));
    vide.write("x");
    vide.close();
    const QString sansCatalogue = sous(QStringLiteral("sans.zip"));
    ASSERT_EQ(std::system(("cd '" + sous(QString()).toStdString() + "' && zip -q '" + sansCatalogue.toStdString() +
                           "' note.txt")
                              .c_str()),
              0);
    d.loadPreview(sansCatalogue);
    EXPECT_EQ(d.zipCopy(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(extrait)) << "released with the dialog's copy";
    EXPECT_TRUE(c.resume->text().startsWith(QStringLiteral("Cette archive ne contient aucun catalogue Lightroom")));
    EXPECT_FALSE(c.importer->isEnabled());
    EXPECT_TRUE(d.catalogPath().isEmpty());
}

TEST_F(ImportTest, LrcatDialogPreviewsTheEnvironmentsPath) {
    const QString reel = QString::fromStdString(lrcat::testlr::catalogueReel().string());
    if (!QFileInfo::exists(reel)) GTEST_SKIP() << "catalogue absent";
    // The variable must be set before the dialog is built, since no loadPreview call follows: the
    // constructor itself loads the path. It is removed right after so that dialogs built by later
    // tests in the same process start empty.
    qputenv("ARL_LRCAT_PATH", QFile::encodeName(reel));
    LrcatImportDialog d(nullptr, nullptr);
    qunsetenv("ARL_LRCAT_PATH");
    EXPECT_EQ(d.catalogPath(), reel);
}

}  // namespace
}  // namespace vantorel
