/*
 * Takes a Lightroom catalogue through the whole import: the dialog is answered by a posted timer,
 * the job it returns fills a new target catalogue, and the report window's restore button brings
 * back the state before. The fixture owns the temporary folder and the target, and its choisir
 * helper drives the dialog. The steps of the single test depend on their order, as the target's
 * photo count shows: 4 after the import, 0 after the restore, and still 0 after a run cancelled
 * from the start.
 */
#include "app/service_import_lightroom_programme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "catalog/catalog.h"
#include "tests/ui/import/import_support.h"
#include "ui/import/lrcat_import_dialog.h"
#include "ui/shell/service_import_lightroom.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;

const QString kLrcat =
    QString::fromStdString((fs::path(ARL_TESTDATA_DIR) / "catalogs" / "lrcat5_test_catalog_1.lrcat").string());

class ServiceLightroom : public testing::Test {
protected:
    void SetUp() override {
        arl_import::application();
        // A skip in SetUp also skips the test body, so the body can count on the source file and
        // an open target.
        if (!QFileInfo::exists(kLrcat)) GTEST_SKIP() << "catalogue absent";
        ASSERT_TRUE(dossier.isValid());
        std::string erreur;
        catalogue = std::shared_ptr<Catalog>(Catalog::open(dossier.filePath("cible.vtcat").toStdString(), &erreur));
        ASSERT_TRUE(catalogue) << erreur;
    }
    // The service's dialog, answered as the user would: the file read, then
    // Importer clicked, or the dialog cancelled.
    ChoixImportLightroom choisir(ServiceImportLightroom& service, const QString& fichier, bool importer) {
        // Posted before service.choisir, which blocks in its dialog. The zero delay fires once
        // that dialog's event loop runs, when it is the active modal widget.
        QTimer::singleShot(0, [fichier, importer] {
            auto* d = qobject_cast<LrcatImportDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            // The file is read before the button is tried: click() does nothing on a disabled
            // button, so the dialog would stay open and choisir would not return.
            d->loadPreview(fichier);
            if (!importer) return d->reject();
            auto* bouton = d->findChild<QPushButton*>(QStringLiteral("lrcatImportButton"));
            ASSERT_TRUE(bouton && bouton->isEnabled());
            bouton->click();
        });
        return service.choisir(nullptr, catalogue);
    }
    // Declared before the catalogue, so it is destroyed after it: the fixture lets go of the open
    // file before the folder is deleted.
    QTemporaryDir dossier;
    std::shared_ptr<Catalog> catalogue;
};

TEST_F(ServiceLightroom, ImportsThroughTheDialogAndRestoresTheStateBefore) {
    const std::shared_ptr<ServiceImportLightroom> service = serviceImportLightroomProgramme();
    ASSERT_TRUE(service);
    // Cancelling is told by an empty import pointer, even though a file had been loaded into the
    // dialog.
    EXPECT_FALSE(choisir(*service, kLrcat, false).import) << "a cancelled dialog starts nothing";

    ChoixImportLightroom choix = choisir(*service, kLrcat, true);
    ASSERT_TRUE(choix.import);
    EXPECT_EQ(choix.cheminCatalogue, kLrcat);
    EXPECT_FALSE(choix.copieZip);
    int appels = 0;
    QString derniere;
    // The cancel flag that executer takes. It stays false here, and the last run of the test
    // passes one that is already true.
    const std::atomic<bool> jamais{false};
    choix.import->executer(
        [&](int, int, const QString& phase) {
            ++appels;
            derniere = phase;
        },
        jamais);
    EXPECT_GT(appels, 0);
    EXPECT_EQ(derniere, QStringLiteral("Terminé"));
    const ImportLightroom::Bilan b = choix.import->bilan();
    EXPECT_TRUE(b.reussi);
    EXPECT_EQ(b.photos, 4);
    // As many missing files as photos: the records are imported even though the images they point
    // to are not on this machine.
    EXPECT_EQ(b.fichiersIntrouvables, 4);
    EXPECT_EQ(b.collectionsDynamiquesCreees, 2);
    EXPECT_EQ(b.collectionsDynamiquesEcartees, 4);
    EXPECT_EQ(b.versionCatalogue, QStringLiteral("0500006"));
    EXPECT_EQ(catalogue->photoCount(), 4);

    // The report window's restore button puts the catalogue back.
    QString archive;
    QString erreur;
    bool rendu = false;
    // This call does not wait for the window to close; the test goes on to look for it. The path
    // given here is the one the report must show, in place of the file that was really read.
    choix.import->montrerRapport(
        nullptr, QStringLiteral("/choisi/Catalogue.lrcat"),
        [&](const QString& a, QString* e) {
            archive = a;
            // Runs when the restore button is confirmed. The archive path comes from the import,
            // and the error pointer is tested before it is read because it may be null.
            rendu = service->restaurerArchive(*catalogue, a, e);
            if (e != nullptr) erreur = *e;
            return rendu;
        },
        false);
    QDialog* rapport = nullptr;
    // The report window is not returned, so it is found among the top-level windows by the text
    // field it contains.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->findChild<QTextEdit*>(QStringLiteral("lrcatReportText")) != nullptr) rapport = qobject_cast<QDialog*>(w);
    ASSERT_NE(rapport, nullptr);
    const QString texte = rapport->findChild<QTextEdit*>(QStringLiteral("lrcatReportText"))->document()->toRawText();
    EXPECT_TRUE(texte.contains(QStringLiteral("/choisi/Catalogue.lrcat"))) << "named by the window's source";
    EXPECT_TRUE(texte.contains(QStringLiteral("0500006")));
    auto* restaurer = rapport->findChild<QPushButton*>(QStringLiteral("lrcatRestoreButton"));
    ASSERT_NE(restaurer, nullptr);
    // The click below opens a modal question and waits inside it, so the answer has to be posted
    // first.
    QTimer::singleShot(0, [] {
        auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(question, nullptr);
        question->button(QMessageBox::Yes)->click();
    });
    restaurer->click();
    EXPECT_TRUE(rendu) << erreur.toStdString();
    EXPECT_FALSE(archive.isEmpty());
    // Zero is the count before the import, so the archive was taken before the photos went in.
    EXPECT_EQ(catalogue->photoCount(), 0);
    rapport->close();

    // A flag raised before the run cancels it: nothing imported.
    ChoixImportLightroom encore = choisir(*service, kLrcat, true);
    ASSERT_TRUE(encore.import);
    const std::atomic<bool> annule{true};
    // The progress function may be empty. With the flag already raised the run must leave the
    // restored catalogue at zero photos.
    encore.import->executer({}, annule);
    EXPECT_FALSE(encore.import->bilan().reussi);
    EXPECT_EQ(catalogue->photoCount(), 0);

    QString message;
    // Both ways of restoring must refuse an archive that does not exist, with a false result and a
    // message.
    EXPECT_FALSE(service->restaurerArchive(*catalogue, dossier.filePath("absente.vtcat"), &message));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_FALSE(service->restaurerEnNouveauCatalogue(dossier.filePath("absente.vtcat"),
                                                      dossier.filePath("n.ar-recovery"), &message));
    EXPECT_FALSE(message.isEmpty());
}

}  // namespace
}  // namespace vantorel
