// The program's export service end to end: the grid toolbar's export button
// opens the export dialog on the selection, the user takes the web recipe
// into a folder, the queue writes the files and the form is stored.
#include "tests/ui/shell/main_window/lots_support.h"
#include "tests/ui/shell/main_window/repondeur_modal.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>

#include "export/export_queue.h"
#include "ui/export/export_dialog.h"
#include "ui/shell/service_export.h"
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

// Drives a real main window from a two-photo catalogue to files on disk, then checks the dialog's
// button text, the exported images and the stored settings. The catalogue is seeded with bare
// records on a handle of its own, and the window opens it again by path. The export dialog is
// modal, so its answer is queued before the toolbar click. The export goes on after the dialog, so
// the queue has to drain before a file is looked at.
PhotoRecord photoCatalogue(const QString& chemin) {
    PhotoRecord p;
    p.file_path = chemin.toStdString();
    p.file_name = QFileInfo(chemin).fileName().toStdString();
    p.ext = QFileInfo(chemin).suffix().toLower().toStdString();
    p.imported_at = std::string("2026-01-01T00:00:00");
    return p;
}

TEST(ExportDialogueFenetre, TheToolbarExportsTheSelectionThroughTheWebRecipe) {
    lots_test::application();
    QSettings().clear();
    const QString dng = QStringLiteral(ARL_TESTDATA_DIR "/raw/colorchart.dng");
    const QString jpeg = QStringLiteral(ARL_TESTDATA_DIR "/jpeg/Nikon_D90_DSC_0010.JPG");
    if (!QFileInfo::exists(dng) || !QFileInfo::exists(jpeg)) GTEST_SKIP() << "test files missing";
    // The exported files are measured by this outside program; where it is absent the test is
    // skipped, not failed.
    if (QStandardPaths::findExecutable(QStringLiteral("identify")).isEmpty()) GTEST_SKIP() << "identify missing";

    QTemporaryDir dossier;
    QTemporaryDir sortie;
    const QString chemin = dossier.filePath(QStringLiteral("deux.vtcat"));
    {
        // The block ends this handle's life before the window opens the same catalogue file.
        std::string erreur;
        auto c = Catalog::open(chemin.toStdString(), &erreur);
        ASSERT_TRUE(c) << erreur;
        ASSERT_TRUE(c->addPhotosBatch({photoCatalogue(dng), photoCatalogue(jpeg)}, &erreur).ok) << erreur;
    }
    Services services;
    services.exportation = serviceExportDialogue();
    MainWindow f(std::move(services));
    f.resize(1200, 800);
    f.show();
    ASSERT_TRUE(f.openCatalogPath(chemin));
    // The selection below indexes rows 0 and 1, so both have to be loaded first.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f.modele()->rowCount() == 2; }, 10000));
    QItemSelectionModel* sel = f.grille()->selectionModel();
    // Select adds to the selection; ClearAndSelect would leave only the last row, and the button
    // would not say 2 photos.
    for (int i = 0; i < 2; ++i) sel->select(f.modele()->index(i), QItemSelectionModel::Select);

    testsfenetre::RepondeurModal repondeur;
    QString libelle;
    // Runs inside the modal loop started by the click. It captures by reference, so libelle and
    // sortie have to outlive that loop.
    repondeur.reponses.push_back([&](QWidget* w) {
        auto* dialogue = qobject_cast<ExportDialog*>(w);
        if (!dialogue) return false;
        auto* liste = dialogue->findChild<QListWidget*>(QStringLiteral("exportRecettes"));
        for (int i = 0; i < liste->count(); ++i)
            if (liste->item(i)->text() == QStringLiteral("JPEG 2048 px (web)")) liste->setCurrentRow(i);
        dialogue->findChild<QLineEdit*>(QStringLiteral("destinationEdit"))->setText(sortie.path());
        auto* exporter = dialogue->findChild<QPushButton*>(QStringLiteral("exporterPhotos"));
        // Read before the click, since the dialog may be gone by the time the text is checked.
        libelle = exporter->text();
        exporter->click();
        return true;
    });
    auto* bouton = f.findChild<QToolButton*>(QStringLiteral("gridtoolbar.export"));
    ASSERT_NE(bouton, nullptr);
    ASSERT_TRUE(bouton->isEnabled());
    bouton->click();
    ASSERT_TRUE(repondeur.toutRepondu());
    EXPECT_EQ(libelle, QStringLiteral("Exporter 2 photos"));
    ASSERT_NE(f.fileExport(), nullptr);
    // Both conditions are needed: a queue that is not running but still has jobs pending has not
    // finished.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !f.fileExport()->isRunning() && f.fileExport()->pendingCount() == 0; },
                                120000));

    for (const QString& source : {dng, jpeg}) {
        // completeBaseName drops only the last suffix: colorchart.dng gives colorchart-web.jpg.
        const QString attendu = sortie.filePath(QFileInfo(source).completeBaseName() + QStringLiteral("-web.jpg"));
        SCOPED_TRACE(attendu.toStdString());
        ASSERT_TRUE(QFileInfo::exists(attendu));
        QProcess identify;
        identify.start(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h"), attendu});
        ASSERT_TRUE(identify.waitForFinished(30000));
        const QStringList champs = QString::fromUtf8(identify.readAllStandardOutput()).split(QLatin1Char(' '));
        ASSERT_EQ(champs.size(), 3);
        EXPECT_EQ(champs[0], QStringLiteral("JPEG"));
        // 2048 bounds the longer edge of both images; only the JPEG has to reach it, so a smaller
        // DNG result passes too.
        EXPECT_LE(std::max(champs[1].toInt(), champs[2].toInt()), 2048);
        if (source == jpeg) {
            EXPECT_EQ(champs[1].toInt(), 2048);
        }
    }
    // Read back from the settings file itself.
    QSettings().sync();
    QSettings r(QSettings().fileName(), QSettings::IniFormat);
    // The test itself filled in only the destination; the format, quality, size and suffix below
    // come from the chosen recipe row.
    EXPECT_EQ(r.value(QStringLiteral("export/prereglageNom")).toString(), QStringLiteral("JPEG 2048 px (web)"));
    EXPECT_EQ(r.value(QStringLiteral("export/prereglage")).toInt(), 1);
    EXPECT_EQ(r.value(QStringLiteral("export/format")).toInt(), 0);
    EXPECT_EQ(r.value(QStringLiteral("export/quality")).toInt(), 80);
    EXPECT_EQ(r.value(QStringLiteral("export/resizeMode")).toInt(), 1);
    EXPECT_EQ(r.value(QStringLiteral("export/resizeEdge")).toInt(), 2048);
    EXPECT_EQ(r.value(QStringLiteral("export/suffix")).toString(), QStringLiteral("-web"));
    EXPECT_EQ(r.value(QStringLiteral("export/destinationDir")).toString(), sortie.path());
    EXPECT_FALSE(r.value(QStringLiteral("export/multiple")).toBool());
}

}  // namespace
}  // namespace vantorel
