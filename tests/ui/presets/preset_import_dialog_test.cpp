/*
 * Runs the preset import dialog against real folders: choosing the starting folder, listing what a
 * scan finds, writing the ticked presets and reporting failed writes. The fixture redirects HOME
 * to a temporary tree and fills a source folder with usable presets mixed with entries that must
 * be rejected or refused. A test builds the dialog on a store folder, scans the source, may change
 * some ticks, then calls importChecked(). Results are read from the table and, for the import,
 * from the store on disk.
 */
#include "ui/presets/preset_import_dialog.h"
#include "tests/support/application_essai.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "presets/preset_store.h"
#include "tests/ui/presets/texte_qt_lisible.h"

namespace vantorel::import_presets_dialogue_test {
namespace {

const QString kNbsp = QStringLiteral("\u00a0");
const QString kXmp = QStringLiteral(ARL_TESTDATA_DIR "/presets/xmp");

// A Camera Raw preset whose only content is a look profile this program
// cannot apply: it converts to a preset without effect.
const char kProfilSeul[] =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\" "
    "crs:PresetType=\"Normal\" crs:HasSettings=\"True\">"
    "<crs:Name><rdf:Alt><rdf:li xml:lang=\"x-default\">Profil seul</rdf:li></rdf:Alt></crs:Name>"
    "<crs:Look><rdf:Description crs:Name=\"Profil inconnu\" crs:Amount=\"1\"/></crs:Look>"
    "</rdf:Description></rdf:RDF></x:xmpmeta>";

// Each test gets new home, source and store paths under one temporary folder, so nothing imported
// by one test can be counted by another.
class PresetImportDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        arl_essai::application();
        ASSERT_TRUE(maison_.isValid());
        // Saved before it is replaced: HOME belongs to the whole process and later tests would
        // otherwise inherit a deleted folder.
        ancienHome_ = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(maison_.path() + QStringLiteral("/home")));
        ASSERT_TRUE(QDir().mkpath(maison_.path() + QStringLiteral("/home")));
        // Just the path is set; the folder is not created. One test relies on this to put a plain
        // file at that place.
        magasin_ = maison_.path() + QStringLiteral("/magasin");
        source_ = maison_.path() + QStringLiteral("/source");
        ASSERT_TRUE(QDir().mkpath(source_));
        for (const QString& f : QDir(kXmp).entryList({QStringLiteral("*.xmp")}, QDir::Files))
            ASSERT_TRUE(QFile::copy(kXmp + QLatin1Char('/') + f, source_ + QLatin1Char('/') + f));
        // Four entries that must not be imported, each for another reason: a readable preset
        // without effect, a truncated XML file, a file with another extension, and a folder whose
        // name ends in .xmp.
        ecrire(QStringLiteral("Profil seul.xmp"), kProfilSeul);
        ecrire(QStringLiteral("casse.xmp"), "<x:xmpmeta");
        ecrire(QStringLiteral("notes.txt"), "pas un preset");
        ASSERT_TRUE(QDir().mkpath(source_ + QStringLiteral("/dossier.xmp")));
    }
    void TearDown() override { qputenv("HOME", ancienHome_); }

    // The file is closed, and so flushed, when the local QFile goes out of scope, which makes it
    // ready for a scan as soon as this returns.
    void ecrire(const QString& nom, const QByteArray& contenu) const {
        QFile f(source_ + QLatin1Char('/') + nom);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenu);
    }
    // Opens a new store on the folder at each call, so the count comes from what is on disk and
    // not from anything the dialog remembers.
    std::size_t ecrits() const { return presets::PresetStore(magasin_.toStdString()).loadAll().size(); }

    QTemporaryDir maison_;
    QByteArray ancienHome_;
    QString magasin_;
    QString source_;
};

TEST_F(PresetImportDialogTest, DefaultFolderIsCameraRawsWhenItExistsElseHome) {
    const QString home = maison_.path() + QStringLiteral("/home");
    {
        // The block destroys this dialog before the Camera Raw folder is created, so the second
        // one below starts from the new state.
        PresetImportDialog dialogue(magasin_);
        EXPECT_EQ(PresetImportDialog::dossierParDefaut(), home);
        EXPECT_EQ(dialogue.windowTitle(), QStringLiteral("Importer des presets Lightroom"));
        EXPECT_EQ(dialogue.table()->columnCount(), 5);
        EXPECT_EQ(dialogue.table()->horizontalHeaderItem(3)->text(), QStringLiteral("Compatibilité"));
        EXPECT_EQ(dialogue.table()->rowCount(), 0);
        // The summary is already filled although scanFolder() was not called: building the dialog
        // scans the default folder, here an empty home.
        EXPECT_EQ(dialogue.resume()->text(), QStringLiteral("0 preset analysé dans ") + home);
    }
    // The macOS location of Camera Raw settings, recreated under the temporary home. It takes
    // precedence over home as soon as it exists.
    const QString cameraRaw = home + QStringLiteral("/Library/Application Support/Adobe/CameraRaw/Settings");
    ASSERT_TRUE(QDir().mkpath(cameraRaw));
    ASSERT_TRUE(QFile::copy(kXmp + QStringLiteral("/peva3_Exposure +0.30.xmp"), cameraRaw + QStringLiteral("/e.xmp")));
    PresetImportDialog dialogue(magasin_);
    EXPECT_EQ(PresetImportDialog::dossierParDefaut(), cameraRaw);
    // One row, for the single file copied above, confirms that the constructor scanned this folder
    // and not home.
    EXPECT_EQ(dialogue.table()->rowCount(), 1);
}

TEST_F(PresetImportDialogTest, ScanListsPresetsByFileWithFidelityAndCountsTheRest) {
    PresetImportDialog dialogue(magasin_);
    dialogue.scanFolder(source_);
    QTableWidget* table = dialogue.table();
    // Six real presets and the one without effect; the broken file, the
    // text file and the folder are not rows.
    ASSERT_EQ(table->rowCount(), 7);
    // Row i of the table and element i of this list describe the same preset; the loop below and
    // the import test both index them together.
    ASSERT_EQ(dialogue.presetsTrouves().size(), 7u);
    // Seven counts every file that could be parsed, including the one without effect, which is
    // then counted again in its own part. The broken file is counted apart, while the text file
    // and the folder are not mentioned.
    EXPECT_EQ(dialogue.resume()->text(),
              QStringLiteral("7 presets analysés dans %1, 1 fichier illisible ignoré, 1 preset sans effet, non importé "
                             "(Lightroom n'en appliquait qu'un profil absent de Ardelune)")
                  .arg(source_));
    int inertes = 0;
    for (int i = 0; i < table->rowCount(); ++i) {
        const presets::LightroomPreset& p = dialogue.presetsTrouves()[std::size_t(i)];
        EXPECT_EQ(table->item(i, 1)->text(), QString::fromStdString(p.name));
        EXPECT_EQ(table->item(i, 2)->text(), QString::fromStdString(p.group));
        const QTableWidgetItem* coche = table->item(i, 0);
        if (presets::PresetStore::sansEffet(p)) {
            ++inertes;
            EXPECT_EQ(p.name, "Profil seul");
            EXPECT_EQ(coche->checkState(), Qt::Unchecked);
            // Both flags are off, so the user cannot tick a preset that would be stored without
            // doing anything.
            EXPECT_FALSE(coche->flags() & Qt::ItemIsUserCheckable);
            EXPECT_FALSE(coche->flags() & Qt::ItemIsEnabled);
            EXPECT_EQ(table->item(i, 3)->text(), QStringLiteral("Sans effet, non importé"));
        } else {
            EXPECT_EQ(coche->checkState(), Qt::Checked);
            EXPECT_TRUE(coche->flags() & Qt::ItemIsUserCheckable);
            // The three numbers are the sizes of the conversion report's lists, so the text has to
            // follow the report of each preset.
            EXPECT_EQ(table->item(i, 3)->text(), QStringLiteral("%1 fidèles · %2 approchés · %3 ignorés")
                                                     .arg(p.report.mapped.size())
                                                     .arg(p.report.approximated.size())
                                                     .arg(p.report.ignored.size()));
        }
    }
    EXPECT_EQ(inertes, 1);
    // A new scan replaces the list.
    dialogue.scanFolder(maison_.path() + QStringLiteral("/home"));
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_TRUE(dialogue.presetsTrouves().empty());
}

TEST_F(PresetImportDialogTest, ImportWritesTheTickedPresetsOnly) {
    const struct {
        const char* cas;
        int decoches;  // rows unticked from the top, skipping the one without effect
        std::size_t attendus;
    } cas[] = {{"tout", 0, 6}, {"un de moins", 1, 5}, {"rien", 6, 0}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        // Without this the second case would still find the six presets written by the first.
        QDir(magasin_).removeRecursively();
        PresetImportDialog dialogue(magasin_);
        dialogue.scanFolder(source_);
        int restants = c.decoches;
        for (int i = 0; i < dialogue.table()->rowCount() && restants > 0; ++i) {
            // Skipping does not lower the counter, so "rien" really unticks all six importable
            // rows wherever the inert one is sorted.
            if (presets::PresetStore::sansEffet(dialogue.presetsTrouves()[std::size_t(i)])) continue;
            dialogue.table()->item(i, 0)->setCheckState(Qt::Unchecked);
            --restants;
        }
        // Shown first so that the later check for a hidden dialog proves that the import closed
        // it.
        dialogue.show();
        dialogue.importChecked();
        // Importing nothing also accepts and closes the dialog; the "rien" case goes through the
        // same checks.
        EXPECT_EQ(dialogue.result(), QDialog::Accepted);
        EXPECT_FALSE(dialogue.isVisible());
        EXPECT_EQ(ecrits(), c.attendus);
    }
}

TEST_F(PresetImportDialogTest, WriteFailuresAreReportedAndKeepTheDialogOpen) {
    QFile bouchon(magasin_);  // a file where the store folder should be
    ASSERT_TRUE(bouchon.open(QIODevice::WriteOnly));
    bouchon.close();
    PresetImportDialog dialogue(magasin_);
    dialogue.scanFolder(source_);
    dialogue.show();
    QString titre, texte;
    // Remembers the box already handled, so a later tick does not click it again. QPointer resets
    // itself when the box is destroyed, so a new box at the same address is still recognised as
    // new.
    QPointer<QWidget> vu;
    QTimer minuterie;
    minuterie.setInterval(5);
    // The error box blocks importChecked() in its own event loop. The timer keeps firing inside
    // that loop, where it records the box's texts and then clicks Ok so that the call can return.
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
        auto* boite = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (boite == nullptr || boite == vu) return;
        vu = boite;
        titre = boite->windowTitle();
        texte = boite->text();
        boite->button(QMessageBox::Ok)->click();
    });
    // Has to run before importChecked(), which does not come back until the box is closed.
    minuterie.start();
    dialogue.importChecked();
    EXPECT_EQ(titre, QStringLiteral("Import de presets"));
    // Six and not seven: the preset without effect is not attempted, so it does not count as a
    // failure.
    EXPECT_EQ(texte, QStringLiteral("6 presets n'ont pas pu être écrits dans ") + magasin_);
    EXPECT_TRUE(dialogue.isVisible());
    // The dialog has to stay open and not accepted, which leaves the user's list and ticks
    // available for another attempt.
    EXPECT_NE(dialogue.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace vantorel::import_presets_dialogue_test
