// The report of an automatic batch: its summary, the photos to check with
// their reasons and thumbnails, the way-back note and button, and thumbnails
// that never land in another report.
#include "ui/auto/auto_edit_dialog.h"

#include "auto/vues/autovignettes.h"
#include "catalog/resources/catalog_resources.h"
#include "tests/catalog/resources/resources_fixture.h"
#include "ui/shell/widgets/theme.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/attente_gtest.h"

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include "tests/support/attente_evenements.h"

namespace vantorel::essaisrapportauto {
namespace {

// Builds report dialogs with AutoEditDialog::buildReportDialog and reads them back through child
// widgets found by type or object name. The fixture swaps the thumbnail reader for one that
// records the request, can be held closed, and answers with a picture derived from the path. A
// thumbnail therefore goes from a file and its settings, through that reader on another thread, to
// the icon of a list item once the event loop runs. Tests that check an absent icon first wait for
// the reads to end and then process events. The capture test runs outside the fixture and needs an
// environment variable.
const QString kEsp(QChar(0x00a0));

void application() {
    // One QApplication serves the whole process: later calls return here, so tests can call this
    // in any order.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) return;
    // The platform has to be chosen before the QApplication is built, because its constructor
    // loads the platform plugin. A value already present in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // static rather than locals.
    static int argc = 1;
    static char nom[] = "vt_ui_auto_tests";
    static char* argv[] = {nom, nullptr};
    new QApplication(argc, argv);
}

// A picture per file: its width says which file was read.
QImage imagePour(const QString& chemin) {
    // 96 x 64 is a 3:2 picture, so fitting it into the 48 x 48 icon gives 48 x 32, the size one
    // test checks.
    QImage image(96, 64, QImage::Format_RGB32);
    // The red channel depends on the length of the path, 7 per character modulo 256: "/p/a.jpg"
    // has 8 characters and gives 56, "/p/bbbb.jpg" has 11 and gives 77. Paths of equal length give
    // identical pictures, so a test that compares pictures needs paths of different lengths.
    image.fill(QColor(chemin.size() * 7 % 256, 40, 90));
    return image;
}

// Replaces the thumbnail reader for the length of one test. The reader runs on another thread, so
// it shares `lus` and `retenir` with the test through `verrou`, and `ouvert` wakes the readers
// held back by `retenir`.
class RapportAutoTest : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        // The lambda captures the fixture, which is why TearDown has to wait for the running reads
        // and then remove it before the fixture goes away.
        autovignettes::remplacerLecteur([this](const QString& chemin, const std::string& reglages, int taille) {
            std::unique_lock<std::mutex> v(verrou);
            // The request is recorded before the wait, so nombreLus() already counts a read that
            // is still held back. Tests rely on this to know that a read has started.
            lus.push_back({chemin, reglages, taille});
            // Waiting gives the mutex up, so the test and other readers can take it meanwhile.
            // With `retenir` false the predicate holds at once and there is no wait.
            ouvert.wait(v, [this] { return !retenir; });
            return imagePour(chemin);
        });
    }
    // The order matters: a reader still held back would keep attendreFin from succeeding, so the
    // gate opens first. Pending deliveries then run here instead of during the next test, and the
    // replacement reader is removed last.
    void TearDown() override {
        relacher();
        ASSERT_TRUE(autovignettes::attendreFin(20000));
        QCoreApplication::processEvents();
        autovignettes::remplacerLecteur({});
    }
    // The flag changes under the mutex, so a reader between its check and its sleep cannot miss
    // the change. The lock is dropped before the wake-up so that the woken readers can take it.
    // The gate stays open for later reads until a test sets `retenir` again.
    void relacher() {
        {
            std::lock_guard<std::mutex> v(verrou);
            retenir = false;
        }
        ouvert.notify_all();
    }
    // Counts the reads started, not the reads finished. It takes `verrou`, which is not recursive,
    // so a caller must not already hold it.
    size_t nombreLus() {
        std::lock_guard<std::mutex> v(verrou);
        return lus.size();
    }

    struct Lecture {
        QString chemin;
        std::string reglages;
        int taille;
    };
    std::mutex verrou;
    std::condition_variable ouvert;
    bool retenir = false;
    std::vector<Lecture> lus;
};

// Takes the first label that findChildren returns, so it relies on the summary coming before the
// other labels of the dialog.
QString texteResume(QDialog* d) {
    const QList<QLabel*> libelles = d->findChildren<QLabel*>();
    return libelles.isEmpty() ? QString() : libelles.front()->text();
}

// A dialog without a list and a dialog with an empty list both give an empty result; tests that
// care about the difference look for the QListWidget themselves.
QStringList textesListe(QDialog* d) {
    QStringList r;
    if (auto* l = d->findChild<QListWidget*>())
        for (int i = 0; i < l->count(); ++i) r << l->item(i)->text();
    return r;
}

TEST_F(RapportAutoTest, TheSummaryCountsWithTheirNounsAndAgreements) {
    struct Cas {
        int regles, deja, illisibles;
        bool annule;
        const char* attendu;
    };
    // The count of set photos is stated even when it is 0, while the other two clauses vanish at
    // 0. French agreement is singular for 0 and 1: the third row gives "0 photo réglée", then "1
    // déjà retouchée", then the plural for 2. A cancelled batch only adds a sentence in front.
    const Cas cas[] = {
        {22, 3, 1, false, "22 photos réglées. 3 déjà retouchées, laissées intactes. 1 aperçu illisible, non modifiée."},
        {1, 0, 0, true, "Lot annulé. 1 photo réglée."},
        {0, 1, 2, false, "0 photo réglée. 1 déjà retouchée, laissée intacte. 2 aperçus illisibles, non modifiées."},
        {5, 0, 0, true, "Lot annulé. 5 photos réglées."},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.attendu);
        // The caller owns the returned dialog, so the unique_ptr deletes it at the end of each
        // round.
        std::unique_ptr<QDialog> d(
            AutoEditDialog::buildReportDialog(c.regles, c.deja, c.illisibles, {}, {}, c.annule, QString(), nullptr,
                                              {}, {}, [] {}, {}));
        EXPECT_EQ(texteResume(d.get()), QString::fromUtf8(c.attendu));
        EXPECT_EQ(d->objectName(), "autoEditRapport");
        EXPECT_EQ(d->windowTitle(), "Mode auto, rapport");
        EXPECT_EQ(d->minimumWidth(), 460);
        EXPECT_EQ(d->findChild<QListWidget*>(), nullptr) << "no photo to check, no list";
        EXPECT_FALSE(d->isVisible()) << "built, not shown";
    }
}

TEST_F(RapportAutoTest, TheWayBackNoteAndButtonFollowTheSetCountAndTheCallback) {
    struct Cas {
        const char* nom;
        int regles;
        bool rappel;
        const char* bouton;  // null: no button
    };
    // The note depends on the count alone, the button on the count and the callback together. With
    // 0 photos neither appears even though a callback is given; with 7 photos and no callback the
    // note is there without a button.
    const Cas cas[] = {
        {"rien de regle", 0, true, nullptr},
        {"une photo", 1, true, "Revenir en arrière sur cette photo"},
        {"plusieurs photos", 7, true, "Revenir en arrière sur ces photos"},
        {"sans rappel", 7, false, nullptr},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Declared before the dialog, so the counter outlives the callback that refers to it.
        int appels = 0;
        std::function<void()> retour;
        if (c.rappel) retour = [&appels] { ++appels; };
        std::unique_ptr<QDialog> d(AutoEditDialog::buildReportDialog(c.regles, 0, 0, {}, {}, false, QString(),
                                                                     nullptr, {}, {}, retour, {}));
        EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("autoEditRapportRetour")) != nullptr, c.regles > 0);
        auto* boutons = d->findChild<QDialogButtonBox*>();
        ASSERT_NE(boutons, nullptr);
        QPushButton* fermer = boutons->button(QDialogButtonBox::Ok);
        ASSERT_NE(fermer, nullptr);
        EXPECT_EQ(fermer->text(), "Fermer");
        // The expected width is the text measured in DemiBold at the `fontcmd` pixel size,
        // whatever weight and size the button's own font reports, plus 40 pixels. A bolder or
        // larger label must therefore still fit.
        QFont police = fermer->font();
        police.setWeight(QFont::DemiBold);
        police.setPixelSize(theme::detail::gJetons.fontcmd);
        EXPECT_EQ(fermer->minimumWidth(), QFontMetrics(police).horizontalAdvance(QStringLiteral("Fermer")) + 40);
        auto* revenir = d->findChild<QPushButton*>(QStringLiteral("autoEditRevenirButton"));
        if (c.bouton == nullptr) {
            EXPECT_EQ(revenir, nullptr);
            // The remaining checks use the button, so a row that expects none stops here.
            continue;
        }
        ASSERT_NE(revenir, nullptr);
        EXPECT_EQ(revenir->text(), QString::fromUtf8(c.bouton));
        // A button with ResetRole makes the button box emit neither accepted nor rejected. The
        // dialog's own accepted signal, counted below, must then come from a connection made for
        // this button.
        EXPECT_EQ(boutons->buttonRole(revenir), QDialogButtonBox::ResetRole);
        EXPECT_EQ(revenir->toolTip(), "Restaure les réglages d'avant ce lot, sauf sur les photos retouchées depuis.");
        QSignalSpy acceptee(d.get(), &QDialog::accepted);
        // open() returns at once, where exec() would block before the click.
        d->open();
        revenir->click();
        EXPECT_EQ(appels, 1);
        EXPECT_EQ(acceptee.count(), 1);
        EXPECT_EQ(d->result(), QDialog::Accepted);
    }
}

// The note names the label the batch wrote: after a metered batch "Auto",
// not only the two labels of the learned batches.
TEST_F(RapportAutoTest, TheWayBackNoteNamesTheHistoryLabelTheBatchWrote) {
    // The full text is `debut`, the label, then `fin`. The non-breaking spaces inside the
    // quotation marks belong to `debut` and `fin`, so only the label varies.
    const QString debut = "Pour revenir en arrière photo par photo" + kEsp + ": chaque photo réglée porte un point «" +
                          kEsp;
    const QString fin = kEsp + "» dans son historique de Développement, l'état d'avant juste en dessous.";
    struct Cas {
        QString etiquette;
        QString attendu;
    };
    // An empty label stands for a batch whose label is not given: the note then names both
    // possible labels, joined by "ou". A given label is quoted alone, even when it is one of those
    // two.
    const Cas cas[] = {
        {QString(), debut + "Base automatique" + kEsp + "» ou «" + kEsp + "Retouche auto" + fin},
        {QStringLiteral("Auto"), debut + "Auto" + fin},
        {QStringLiteral("Base automatique"), debut + "Base automatique" + fin},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.etiquette.toStdString());
        std::unique_ptr<QDialog> d(AutoEditDialog::buildReportDialog(3, 0, 0, {}, {}, false, QString(), nullptr, {},
                                                                     {}, {}, {}, c.etiquette));
        auto* note = d->findChild<QLabel*>(QStringLiteral("autoEditRapportRetour"));
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->text(), c.attendu);
        EXPECT_TRUE(note->wordWrap());
    }
}

TEST_F(RapportAutoTest, PhotosToCheckShowTheirReasonWhenThereIsOneAndTheLabelNote) {
    struct Cas {
        const char* nom;
        QStringList raisons;
        QString libelle;
        QStringList attendus;
        QString note;
    };
    // Reasons are matched to photos by position. In the first row two reasons serve three photos,
    // so "C.ARW" stands alone; in the second the empty first reason leaves "A.ARW" without the
    // colon. An empty flag label selects the note about the missing sort, and "red" appears in the
    // note exactly as passed.
    const Cas cas[] = {
        {"raisons completes", {"lumière mixte", "exposition extrême"}, QString(),
         {"A.ARW" + kEsp + ": lumière mixte", "B.ARW" + kEsp + ": exposition extrême", "C.ARW"},
         "Aucun tri automatique" + kEsp + ": à vous de juger (la liste ci-dessus suffit à les retrouver)."},
        {"une raison vide, moins de raisons", {"", "lumière mixte"}, QStringLiteral("red"),
         {"A.ARW", "B.ARW" + kEsp + ": lumière mixte", "C.ARW"},
         "Libellé «" + kEsp + "red" + kEsp + "» posé sur ces photos pour les retrouver dans la grille."},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        std::unique_ptr<QDialog> d(AutoEditDialog::buildReportDialog(
            3, 0, 0, {"A.ARW", "B.ARW", "C.ARW"}, c.raisons, false, c.libelle, nullptr, {}, {}, {}, {}));
        EXPECT_EQ(textesListe(d.get()), c.attendus);
        auto* liste = d->findChild<QListWidget*>();
        ASSERT_NE(liste, nullptr);
        EXPECT_EQ(liste->iconSize(), QSize(48, 48));
        EXPECT_EQ(liste->selectionMode(), QAbstractItemView::NoSelection);
        EXPECT_EQ(liste->maximumHeight(), 220);
        QStringList textes;
        // The texts are searched among all the labels, so their place in the dialog is not
        // checked.
        for (QLabel* l : d->findChildren<QLabel*>()) textes << l->text();
        EXPECT_TRUE(textes.contains("3 photos à vérifier (la base est posée, mais la scène sort du domaine fiable)" +
                                    kEsp + ":"))
            << textes.join('|').toStdString();
        EXPECT_TRUE(textes.contains(c.note)) << textes.join('|').toStdString();
    }
}

TEST_F(RapportAutoTest, OnlyPhotosWithAFileAndSettingsGetAThumbnail) {
    struct Cas {
        const char* nom;
        QStringList fichiers, reglages;
        int lectures;
    };
    // A photo gets a read only if both lists reach its position, so the count is the shorter
    // length: 1 file with 3 settings gives 1 read, 3 files with 2 settings give 2.
    const Cas cas[] = {
        {"fichiers plus courts", {"/p/a.jpg"}, {"{}", "{\"exposure\":1}", "{}"}, 1},
        {"reglages plus courts", {"/p/a.jpg", "/p/bb.jpg", "/p/ccc.jpg"}, {"{}", "{\"exposure\":1}"}, 2},
        {"tout", {"/p/a.jpg", "/p/bb.jpg", "/p/ccc.jpg"}, {"{}", "{\"exposure\":1}", "{}"}, 3},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        {
            std::lock_guard<std::mutex> v(verrou);
            lus.clear();
        }
        std::unique_ptr<QDialog> d(AutoEditDialog::buildReportDialog(
            3, 0, 0, {"A", "B", "C"}, {}, false, QString(), nullptr, c.fichiers, c.reglages, {}, {}));
        auto* liste = d->findChild<QListWidget*>();
        ASSERT_NE(liste, nullptr);
        for (int j = 0; j < c.lectures; ++j) QTRY_VERIFY(!liste->item(j)->icon().isNull());
        // An unwanted extra read would arrive late, so the work must end and its deliveries run
        // before the count and the empty icons are checked.
        ASSERT_TRUE(autovignettes::attendreFin(20000));
        QCoreApplication::processEvents();
        ASSERT_EQ(nombreLus(), size_t(c.lectures));
        for (int j = 0; j < 3; ++j) EXPECT_EQ(liste->item(j)->icon().isNull(), j >= c.lectures) << j;
        std::lock_guard<std::mutex> v(verrou);
        for (const Lecture& l : lus) {
            // Reads may be recorded in another order than the list's, so the file's position is
            // found from its path. Only position 1 has an exposure setting, which makes settings
            // shifted by one place show up.
            const int j = int(c.fichiers.indexOf(l.chemin));
            ASSERT_GE(j, 0);
            EXPECT_EQ(l.reglages, c.reglages[j].toStdString()) << "file j read with settings j";
            EXPECT_EQ(l.taille, 96);
        }
        // Scaled to fit 48 x 48, aspect kept.
        EXPECT_EQ(liste->item(0)->icon().availableSizes().value(0), QSize(48, 32));
    }
}

TEST_F(RapportAutoTest, TwoReportsInARowKeepTheirThumbnailsApart) {
    // The gate closes before either report exists, so both reads are held and no thumbnail can
    // land while the list's number is being changed.
    retenir = true;
    std::unique_ptr<QDialog> premier(AutoEditDialog::buildReportDialog(2, 0, 0, {"A"}, {}, false, QString(), nullptr,
                                                                       {"/p/a.jpg"}, {"{}"}, {}, {}));
    std::unique_ptr<QDialog> second(AutoEditDialog::buildReportDialog(2, 0, 0, {"B"}, {}, false, QString(), nullptr,
                                                                      {"/p/bbbb.jpg"}, {"{}"}, {}, {}));
    auto* listeA = premier->findChild<QListWidget*>();
    auto* listeB = second->findChild<QListWidget*>();
    ASSERT_TRUE(listeA && listeB);
    // The number of the report is kept as a dynamic property of its list. Changing it stands for
    // the list now belonging to another report.
    const qulonglong numeroA = listeA->property("arlGenerationRapport").toULongLong();
    const qulonglong numeroB = listeB->property("arlGenerationRapport").toULongLong();
    EXPECT_GT(numeroA, 0u);
    EXPECT_EQ(numeroB, numeroA + 1) << "each report takes the next number";
    // The first report's list is reused for another report before its
    // thumbnail comes back: that thumbnail is dropped.
    listeA->setProperty("arlGenerationRapport", QVariant::fromValue<qulonglong>(numeroB + 100));
    // Both reads have started and are still held, so the answers come back after the change of
    // number.
    QTRY_COMPARE(nombreLus(), size_t(2));
    relacher();
    QTRY_VERIFY(!listeB->item(0)->icon().isNull());
    // The icon of the second list says nothing about the first one's. Its thumbnail must have had
    // the chance to arrive before its absence means anything.
    ASSERT_TRUE(autovignettes::attendreFin(20000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(listeA->item(0)->icon().isNull());
    // The picture is one plain colour, so pixels at different places can be compared: red is 77
    // here, against 56 for the first report's file.
    const QImage recue = listeB->item(0)->icon().pixmap(QSize(48, 32)).toImage();
    EXPECT_EQ(recue.pixelColor(10, 10), imagePour("/p/bbbb.jpg").pixelColor(0, 0)) << "its own file's picture";

    // A report closed before its thumbnail arrives is simply gone.
    retenir = true;
    // The test looks at the difference from this point, so thumbnails dropped earlier in the
    // process, including the one above, do not disturb it.
    const autovignettes::CompteursVignettes avant = autovignettes::compteurs();
    std::unique_ptr<QDialog> ferme(AutoEditDialog::buildReportDialog(2, 0, 0, {"C"}, {}, false, QString(), nullptr,
                                                                     {"/p/c.jpg"}, {"{}"}, {}, {}));
    // `lus` still holds the two earlier reads, so 3 means that the new one has started. The dialog
    // is then destroyed while its read is in progress.
    QTRY_COMPARE(nombreLus(), size_t(3));
    ferme.reset();
    relacher();
    ASSERT_TRUE(autovignettes::attendreFin(20000));
    QTRY_COMPARE(autovignettes::compteurs().abandonnees, avant.abandonnees + 1);
}

// A read error (the bound resources changed after the read) clears the icon
// and puts the message in the item's tooltip; the photo is found by its path.
TEST_F(RapportAutoTest, AReadErrorSetsTheItemsTooltip) {
    testres::TempDir tmp;
    testres::RecoverySet set(tmp.path());
    set.seal();
    std::string chemin = (set.dir / "catalogue.vtcat").string(), erreur;
    const auto ressources = resources::CatalogResources::openForCatalog(&chemin, &erreur);
    ASSERT_TRUE(ressources) << erreur;
    // The records are in another order than the report: "lie.jpg" is item 0 there but record 1
    // here, so matching by position would pick the wrong photo.
    std::vector<PhotoRecord> photos(3);
    photos[0].id = 11;
    photos[0].file_path = "/absent/autre.jpg";
    photos[1].id = 12;
    photos[1].file_path = "/absent/lie.jpg";
    photos[1].resources = ressources;
    photos[2].id = 13;
    photos[2].file_path = "/absent/double.jpg";
    // A copy under another id makes the third path belong to two records, so the path no longer
    // points to one photo.
    photos.push_back(photos[2]);
    photos.back().id = 14;

    std::unique_ptr<QDialog> d(AutoEditDialog::buildReportDialog(
        2, 0, 0, {"lie.jpg", "double.jpg"}, {}, false, QString(), nullptr, {"/absent/lie.jpg", "/absent/double.jpg"},
        {"{}", "{}"}, {}, photos));
    auto* liste = d->findChild<QListWidget*>();
    ASSERT_NE(liste, nullptr);
    // The reads are over, but no events have been processed since the dialog was built, so the
    // results still wait for delivery. The file is changed in that gap.
    ASSERT_TRUE(autovignettes::attendreFin(20000));
    // The bound file is replaced before the deliveries run.
    const std::filesystem::path liaison = set.dir / "ressources-liaison.json";
    // The new content differs by one trailing space, which leaves the JSON valid: what is detected
    // is the change itself, not a parse failure. Writing beside the file and renaming over it
    // replaces it in one step.
    const std::filesystem::path copie = set.dir / "ressources-liaison.json.nouveau";
    testres::writeFile(copie, testres::readFile(liaison) + " ");
    ASSERT_EQ(::rename(copie.c_str(), liaison.c_str()), 0);
    QTRY_COMPARE(liste->item(0)->toolTip(), QStringLiteral("Ressource restaurée modifiée, nouvelle préparation requise"));
    EXPECT_TRUE(liste->item(0)->icon().isNull());
    // Two records share the second path: no resources, the replacement reader answered.
    QTRY_VERIFY(!liste->item(1)->icon().isNull());
    EXPECT_TRUE(liste->item(1)->toolTip().isEmpty());
    std::lock_guard<std::mutex> v(verrou);
    ASSERT_EQ(lus.size(), 1u) << "the bound photo goes through the cache, not the replacement reader";
    EXPECT_EQ(lus.front().chemin, "/absent/double.jpg");
}

TEST_F(RapportAutoTest, TheDemonstrationReport) {
    std::unique_ptr<QDialog> d(AutoEditDialog::demoReport());
    EXPECT_EQ(texteResume(d.get()),
              "22 photos réglées. 3 déjà retouchées, laissées intactes. 1 aperçu illisible, non modifiée.");
    EXPECT_EQ(textesListe(d.get()), QStringList({"DSC04231.ARW" + kEsp + ": lumière mixte",
                                                 "DSC04250.ARW" + kEsp + ": exposition extrême (1,8 IL demandés)"}));
    auto* revenir = d->findChild<QPushButton*>(QStringLiteral("autoEditRevenirButton"));
    ASSERT_NE(revenir, nullptr);
    EXPECT_EQ(revenir->text(), "Revenir en arrière sur ces photos");
    // The dialog has not been opened here: the click alone sets the result.
    revenir->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
}

}  // namespace
}  // namespace vantorel::essaisrapportauto

namespace vantorel::essaisrapportauto {

// The demonstration report as the user sees it (a picture to look at).
TEST(RapportAutoCaptures, TheDemonstrationReport) {
    // The variable gives the output folder; without it the test is skipped.
    const QString sortie = qEnvironmentVariable("ARL_CAPTURES");
    if (sortie.isEmpty()) GTEST_SKIP() << "ARL_CAPTURES not set";
    // This test does not use the fixture, so it creates the application itself.
    application();
    std::unique_ptr<QDialog> d(AutoEditDialog::demoReport());
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    // Saving a picture does not create missing folders.
    QDir().mkpath(sortie);
    EXPECT_TRUE(d->grab().save(QDir(sortie).filePath(QStringLiteral("mode-auto-rapport.png"))));
}

}  // namespace vantorel::essaisrapportauto
