// The catalogue and session commands of the main window offscreen: recent
// catalogues, a new catalogue over an existing file, the interactive repair's
// refusals and report, sessions and their merge, and the start-up catalogue.
// File dialogs and boxes are answered by a poller that plays the user.
#include "tests/ui/shell/main_window/repondeur_modal.h"
#include "tests/ui/shell/main_window/application_fenetre.h"
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"

#include "catalog/backup_records.h"
#include "catalog/catalog.h"
#include "tests/support/apres_minuteur.h"
#include "tests/support/catalog_generator.h"
#include "ui/shell/progression_annulable.h"
#include "ui/shell/surveillance_dossiers.h"
#include "ui/shell/widgets/theme.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include "tests/support/attente_evenements.h"

namespace vantorel {

// Gives the tests a way into the window's private state, which prive(f) hands over. Some helpers
// read what a user would see or what the window holds, others put the window in a state that is
// hard to reach from outside, such as a queued import or a held damaged catalogue. The pointers
// returned are borrowed from the window, so a test uses them only while that window exists.
class CatalogueCommandesTestAccess {
public:
    static QLabel* banniere(MainWindow& f) { return prive(f).bibliotheque->sessionBanner; }
    static bool aReparer(MainWindow& f) { return bool(prive(f).catalogueAReparer); }
    // The window keeps ownership through its shared pointer, so this raw pointer is good only
    // until the window lets the source go. The refusal test passes it straight to
    // repairCatalogInteractive and then sees the holder empty.
    static Catalog* sourceTenue(MainWindow& f) { return prive(f).catalogueAReparer.get(); }
    static void tenirAReparer(MainWindow& f, const QString& chemin) {
        // If the file can't be opened the holder stays empty, so the caller asserts aReparer
        // before relying on a pending repair.
        prive(f).catalogueAReparer = std::shared_ptr<Catalog>(Catalog::openReadOnly(chemin.toStdString()));
    }
    // Makes the window count as importing by queueing default options, or drops the whole series.
    // Tests call it with false as soon as the command under test has returned; that also happens
    // when nothing was queued, so dropping an idle series has to be harmless.
    static void mettreImportEnFile(MainWindow& f, bool oui) {
        if (oui)
            prive(f).imports->serie.mettreEnFile(ImportOptions{});
        else
            prive(f).imports->serie.abandonnerSerie();
    }
    // A message may land in either of the two status labels, so both texts are joined with a bar
    // in the order the labels are found. Callers therefore search with contains and don't compare
    // the whole string.
    static QString etat(MainWindow& f) {
        QStringList textes;
        for (QLabel* l : f.findChildren<QLabel*>())
            if (l->objectName() == QLatin1String("statusMessage") || l->objectName() == QLatin1String("statusDiscret"))
                textes << l->text();
        return textes.join(QLatin1Char('|'));
    }
    static QString resume(const SessionMergeReport& r) { return MainWindow::resumeFusionSession(r); }
    // Plants a flag owned by the test as the cancel flag of the automatic batch, without starting
    // a batch. The window stores just the address, so the test puts null back before its flag goes
    // away.
    static void annulationAuto(MainWindow& f, std::atomic<bool>* drapeau) { prive(f).autoThread_.annulation = drapeau; }
    static bool actionSession(MainWindow& f) { return prive(f).coquille.importerSessionAction->isEnabled(); }
};

namespace {

// The window runs a deferred synchronous step this long after it is asked.
constexpr int kDelaiEtapeMs = 120;

using CA = CatalogueCommandesTestAccess;

QApplication& catalogueApplication() { return testsfenetre::application(); }

// A catalogue of n photos (files that need not exist) at chemin.
void catalogueRempli(const QString& chemin, int n, int premier = 0) {
    std::string erreur;
    auto c = Catalog::open(chemin.toStdString(), &erreur);
    // A fatal assertion ends this helper only, and the calling test goes on. It also needs a void
    // function, so the helper can't return a status instead.
    ASSERT_TRUE(c) << erreur;
    // Opening has already created the file, so zero photos leaves a valid, empty catalogue on
    // disk.
    if (n == 0) return;
    // The photo paths sit in the catalogue's own folder under a "p" prefix, and premier shifts the
    // first index, so two catalogues can be given distinct or overlapping photos.
    const auto lignes =
        testsupport::syntheticPhotoRecords(n, premier, QFileInfo(chemin).absolutePath().toStdString() + "/p", 7);
    ASSERT_TRUE(c->addPhotosBatch(lignes, &erreur).ok) << erreur;
}

// Counts through a separate read-only connection, so the result is what other readers see on disk
// and not what a window holds in memory. An unreadable file gives -1, which keeps it apart from an
// empty catalogue, 0.
std::int64_t cataloguePhotos(const QString& chemin) {
    auto c = Catalog::openReadOnly(chemin.toStdString());
    return c ? c->photoCount() : -1;
}

// Plays the user: each modal dialog that appears is handed to the next
// answer; a message box's title and text are kept in `boites`.
class Utilisateur : public testsfenetre::RepondeurModal {
public:
    // Filled in order by the two boite answers only. Answers pushed by hand into reponses don't
    // add to it, so a size of 1 means one box was answered through boite.
    QStringList boites;

    void fichier(const QString& chemin) {
        // An answer returns false when the dialog is not of the kind it expects and leaves that
        // dialog untouched. This is how a test notices that dialogs came in another order than
        // planned.
        reponses.push_back([chemin](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            if (d == nullptr) return false;
            d->selectFile(chemin);
            // QFileDialog makes done() protected, so the call goes through QDialog; being virtual,
            // it still runs the file dialog's version. Ending with done() and not accept() also
            // skips the checks accept() makes on the chosen name, such as the overwrite question,
            // which would be one more modal box to answer.
            static_cast<QDialog*>(d)->done(QDialog::Accepted);
            return true;
        });
    }
    void annulerFichier() {
        reponses.push_back([](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            if (d == nullptr) return false;
            static_cast<QDialog*>(d)->done(QDialog::Rejected);
            return true;
        });
    }
    // Clicks the button with this text, or the default one when empty.
    void boite(const QString& bouton = QString()) {
        reponses.push_back([this, bouton](QWidget* w) {
            auto* b = qobject_cast<QMessageBox*>(w);
            if (b == nullptr) return false;
            // Recorded before the click, because the click closes the box.
            boites << b->windowTitle() + QStringLiteral(" / ") + b->text();
            // The default button is the first choice, a button with exactly the requested text
            // takes its place, and a box with neither gets its first button clicked. A label that
            // matches nothing falls back to the default, so callers check what happened afterwards
            // and not just that the box was answered.
            QAbstractButton* cible = b->defaultButton();
            for (QAbstractButton* bt : b->buttons())
                if (!bouton.isEmpty() && bt->text() == bouton) cible = bt;
            if (cible == nullptr) cible = b->buttons().value(0);
            cible->click();
            return true;
        });
    }
    // Clicks the standard button, whatever language Qt's texts are in.
    void boite(QMessageBox::StandardButton bouton) {
        reponses.push_back([this, bouton](QWidget* w) {
            auto* b = qobject_cast<QMessageBox*>(w);
            // Stricter than the overload by text: a box without this button is declined and not
            // answered with its default.
            if (b == nullptr || b->button(bouton) == nullptr) return false;
            boites << b->windowTitle() + QStringLiteral(" / ") + b->text();
            b->button(bouton)->click();
            return true;
        });
    }
    // Answers one of the application's own dialogs. The callback has to close the dialog itself,
    // usually with accept(), because nothing here does so after it returns.
    void dialogue(std::function<void(QDialog*)> remplir) {
        reponses.push_back([remplir](QWidget* w) {
            auto* d = qobject_cast<QDialog*>(w);
            // Message boxes, file dialogs and progress dialogs are QDialogs too, so the cast alone
            // would let them through. They are ruled out so that the filling callback isn't spent
            // on one of them.
            if (d == nullptr || qobject_cast<QMessageBox*>(w) || qobject_cast<QFileDialog*>(w) ||
                qobject_cast<QProgressDialog*>(w))
                return false;
            remplir(d);
            return true;
        });
    }
};

// Gives each test empty settings and a temporary folder of its own. Windows are locals of the test
// body, so they are destroyed before TearDown clears the settings and before the folder is
// removed.
class CatalogueCommandesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application object has to exist before a test builds its first widget.
        catalogueApplication();
        theme::poserTheme(1);
        // Clearing comes first, otherwise it would wipe the value set next. With reopening turned
        // off, a window starts without a catalogue unless the test opens one; the start-up test
        // sets the key itself.
        QSettings().clear();
        QSettings().setValue(QStringLiteral("general/rouvrirDernierCatalogue"), false);
        ASSERT_TRUE(dossier.isValid());
    }
    // The settings store is shared by the tests of the process, so recents or a last catalogue
    // left here would show up in the next test.
    void TearDown() override { QSettings().clear(); }
    QString chemin(const QString& nom) const { return dossier.filePath(nom); }
    QTemporaryDir dossier;
};

// ---- recents

TEST_F(CatalogueCommandesTest, RecentsShowTenExistingFilesAndCheckTheOpenOneByCanonicalPath) {
    QStringList liste;
    for (int i = 0; i < 12; ++i) {
        liste << chemin(QStringLiteral("c%1.vtcat").arg(i));
        // Empty files are enough: the menu asks whether a recent file exists, not whether it is a
        // readable catalogue.
        QFile f(liste.last());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    catalogueRempli(chemin(QStringLiteral("ouvert.vtcat")), 0);
    // The folder has to exist for "sous/.." to resolve to a canonical path. The detour and the
    // link are two more spellings of the open catalogue, and both are expected to be checked in
    // the menu.
    ASSERT_TRUE(QDir().mkpath(chemin(QStringLiteral("sous"))));
    const QString detour = chemin(QStringLiteral("sous/../ouvert.vtcat"));
    const QString lien = chemin(QStringLiteral("lien.vtcat"));
    ASSERT_TRUE(QFile::link(chemin(QStringLiteral("ouvert.vtcat")), lien));
    struct Cas {
        const char* nom;
        QStringList recents;
        QStringList textes; // expected entries, in order
        QStringList coches; // texts of the checked entries
    } cas[] = {
        {"douze existants",
         liste,
         [&] {
             QStringList t;
             // Of the twelve stored entries c0 to c9 are listed; c10 and c11 fall beyond the ten
             // the menu shows.
             for (int i = 0; i < 10; ++i) t << QStringLiteral("c%1.vtcat").arg(i);
             return t;
         }(),
         {}},
        {"tous absents",
         {chemin(QStringLiteral("absent1.vtcat")), chemin(QStringLiteral("absent2.vtcat"))},
         {QStringLiteral("(aucun catalogue récent)")},
         {}},
        {"absents sautés, autre chemin du catalogue ouvert coché",
         {chemin(QStringLiteral("absent.vtcat")), liste.at(3), detour, lien},
         {QStringLiteral("c3.vtcat"), QStringLiteral("ouvert.vtcat"), QStringLiteral("lien.vtcat")},
         {QStringLiteral("ouvert.vtcat"), QStringLiteral("lien.vtcat")}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        MainWindow f;
        ASSERT_TRUE(f.openCatalogPath(chemin(QStringLiteral("ouvert.vtcat"))));
        // Written after the open, so that whatever opening a catalogue stores in the recents can't
        // alter the list the case expects.
        QSettings().setValue(QStringLiteral("catalog/recents"), c.recents);
        // The menu pointer is fetched before the rebuild and read after it, so the rebuild must
        // refill this menu and not replace it.
        QMenu* menu = f.menuCataloguesRecents();
        f.rebuildRecentsMenu();
        QStringList textes, coches, bulles;
        for (QAction* a : menu->actions()) {
            textes << a->text();
            if (a->isChecked()) coches << a->text();
            bulles << a->toolTip();
        }
        EXPECT_EQ(textes, c.textes);
        EXPECT_EQ(coches, c.coches);
        // The placeholder is disabled, and the missing paths stay in the setting. An entry can
        // thus come back once its file exists again, for instance when a drive is plugged in.
        if (c.textes.value(0) == QStringLiteral("(aucun catalogue récent)")) {
            EXPECT_FALSE(menu->actions().value(0)->isEnabled());
            EXPECT_EQ(QSettings().value(QStringLiteral("catalog/recents")).toStringList(), c.recents);
        } else {
            // The tooltip is the path as stored.
            EXPECT_TRUE(c.recents.contains(bulles.value(0))) << bulles.value(0).toStdString();
        }
    }
}

TEST_F(CatalogueCommandesTest, AddingToRecentsKeepsOneAbsoluteEntryPerPathAtTheFront) {
    MainWindow f;
    QStringList attendu;
    // Eleven additions, r0 to r10, into a list that holds ten: the newest comes first, so r10 down
    // to r1 remain and r0 is dropped.
    for (int i = 0; i < 11; ++i) f.addToRecents(chemin(QStringLiteral("r%1.vtcat").arg(i)));
    for (int i = 10; i >= 1; --i) attendu << chemin(QStringLiteral("r%1.vtcat").arg(i));
    EXPECT_EQ(QSettings().value(QStringLiteral("catalog/recents")).toStringList(), attendu);

    // r5 moves to the front and is not doubled, and the list stays at ten entries.
    f.addToRecents(chemin(QStringLiteral("r5.vtcat")));
    // Paths are compared with their case, so R5 is a separate entry. It takes the first place,
    // pushes r5 to the second and drops r1 from the end.
    f.addToRecents(chemin(QStringLiteral("R5.vtcat")));
    const QString precedent = QDir::currentPath();
    // A relative path is made absolute against the current folder, which is why it is moved here.
    // The folder "sous" doesn't exist in this test, so the ".." must be removed from the text
    // alone. The current folder belongs to the whole process and is put back right after the call.
    QDir::setCurrent(dossier.path());
    f.addToRecents(QStringLiteral("sous/../r7.vtcat"));
    QDir::setCurrent(precedent);
    const QStringList liste = QSettings().value(QStringLiteral("catalog/recents")).toStringList();
    ASSERT_EQ(liste.size(), 10);
    // After the moves the list reads r7, R5, r5, r10, r9, r8, r6, r4, r3, r2.
    EXPECT_EQ(liste.mid(0, 3), QStringList({chemin(QStringLiteral("r7.vtcat")), chemin(QStringLiteral("R5.vtcat")),
                                            chemin(QStringLiteral("r5.vtcat"))}));
    EXPECT_EQ(liste.count(chemin(QStringLiteral("r5.vtcat"))), 1);
    EXPECT_EQ(liste.count(chemin(QStringLiteral("r7.vtcat"))), 1);
}

// ---- new catalogue

TEST_F(CatalogueCommandesTest, NewCatalogReplacesAFileWithItsJournalsAndRefusesWhatItMustNot) {
    const QString ouvert = chemin(QStringLiteral("ouvert.vtcat"));
    catalogueRempli(ouvert, 4);
    // A target whose write-ahead log still holds photos: copied while open,
    // before any checkpoint.
    const QString cible = chemin(QStringLiteral("cible.vtcat"));
    {
        const QString source = chemin(QStringLiteral("source.vtcat"));
        std::string erreur;
        auto c = Catalog::open(source.toStdString(), &erreur);
        ASSERT_TRUE(c) << erreur;
        ASSERT_TRUE(
            c->addPhotosBatch(testsupport::syntheticPhotoRecords(6, 0, dossier.path().toStdString() + "/q", 3), &erreur)
                .ok);
        // The main file, its log and the shared index are copied as one set while c is still open.
        // Closing c first could fold the log into the main file and leave nothing to copy.
        for (const char* s : {"", "-wal", "-shm"})
            ASSERT_TRUE(QFile::copy(source + QLatin1String(s), cible + QLatin1String(s))) << s;
        // With an empty log the replacement case would pass without showing that the old journals
        // go away too.
        ASSERT_GT(QFileInfo(cible + QStringLiteral("-wal")).size(), 0);
    }
    ASSERT_EQ(cataloguePhotos(cible), 6); // the log is part of the old file

    // The order of the cases counts. The import case checks that the target still has its six
    // photos, so the replacement, which leaves it with none, comes last.
    struct Cas {
        const char* nom;
        QString choisi;
        bool importEnFile;
        QString boite;       // box shown, empty: none
        QString ouvertApres; // catalogue open afterwards
        std::int64_t photosApres;
    } cas[] = {
        {"import en cours: rien n'est touché", cible, true, QStringLiteral("Travail en cours"), ouvert, 4},
        {"le catalogue ouvert lui-même, par un autre chemin", chemin(QStringLiteral("x/../ouvert.vtcat")), false,
         QStringLiteral("Nouveau catalogue / Impossible de remplacer /"), ouvert, 4},
        {"fichier remplacé avec son journal", cible, false, QString(), cible, 0},
    };
    // "x/.." needs a real folder in order to resolve to the open catalogue.
    ASSERT_TRUE(QDir().mkpath(chemin(QStringLiteral("x"))));
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        MainWindow f;
        ASSERT_TRUE(f.openCatalogPath(ouvert));
        CA::mettreImportEnFile(f, c.importEnFile);
        Utilisateur u;
        // The file answer is queued ahead of the box in the import case too: the refusal comes
        // after the user has chosen a file, and the file must still be intact.
        u.fichier(c.choisi);
        if (!c.boite.isEmpty()) u.boite();
        f.newCatalog();
        CA::mettreImportEnFile(f, false);
        EXPECT_TRUE(u.toutRepondu());
        if (!c.boite.isEmpty()) {
            ASSERT_EQ(u.boites.size(), 1);
            EXPECT_TRUE(u.boites.at(0).startsWith(c.boite)) << u.boites.at(0).toStdString();
        }
        ASSERT_TRUE(f.catalogue());
        // The catalogue may be open under another spelling than the expected path, so both sides
        // are reduced to their canonical form.
        EXPECT_EQ(QFileInfo(QString::fromStdString(f.catalogue()->catalogPath())).canonicalFilePath(),
                  QFileInfo(c.ouvertApres).canonicalFilePath());
        EXPECT_EQ(f.catalogue()->photoCount(), c.photosApres);
        if (c.importEnFile) EXPECT_EQ(cataloguePhotos(cible), 6);
    }
    // The catalogue that was open at the start keeps its four photos through the refusals and
    // through the switch to the new one.
    EXPECT_EQ(cataloguePhotos(ouvert), 4);
}

// ---- repair

TEST_F(CatalogueCommandesTest, RepairRefusesDestinationsItWouldOnlyFailOnAndReleasesTheHeldSource) {
    const QString source = chemin(QStringLiteral("abime.vtcat"));
    const QString ouvert = chemin(QStringLiteral("ouvert.vtcat"));
    const QString existant = chemin(QStringLiteral("existant.vtcat"));
    catalogueRempli(source, 3);
    catalogueRempli(ouvert, 2);
    {
        QFile f(existant);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // These bytes are a witness: they are read back at the end to show that the refused
        // destination was not overwritten.
        f.write("garde");
    }
    ASSERT_TRUE(QDir().mkpath(chemin(QStringLiteral("d"))));
    struct Cas {
        const char* nom;
        QString destination;
        const char* attendu;
    } cas[] = {
        {"la source, autre chemin", chemin(QStringLiteral("d/../abime.vtcat")), "différente de l'original"},
        {"le catalogue ouvert, autre chemin", chemin(QStringLiteral("d/../ouvert.vtcat")), "catalogue ouvert"},
        {"un fichier existant", existant, "existe déjà"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // A new window for each case, because a refusal releases the held source and the next case
        // needs it held again.
        MainWindow f;
        ASSERT_TRUE(f.openCatalogPath(ouvert));
        CA::tenirAReparer(f, source);
        ASSERT_TRUE(CA::aReparer(f));
        // A pending repair is not doubled by the menu entry.
        f.repairCurrentCatalog();
        // Created after the menu call above, so a dialog opened by that call would find no answer
        // waiting for it.
        Utilisateur u;
        u.fichier(c.destination);
        u.boite();
        f.repairCatalogInteractive(CA::sourceTenue(f));
        EXPECT_TRUE(u.toutRepondu());
        ASSERT_EQ(u.boites.size(), 1);
        EXPECT_TRUE(u.boites.at(0).startsWith(QStringLiteral("Réparer le catalogue / ")));
        EXPECT_TRUE(u.boites.at(0).contains(QString::fromUtf8(c.attendu))) << u.boites.at(0).toStdString();
        // A refused destination ends the pending repair: the window lets go of the damaged source
        // and doesn't keep it open for another try.
        EXPECT_FALSE(CA::aReparer(f));
        EXPECT_EQ(f.catalogue()->photoCount(), 2);
    }
    QFile garde(existant);
    ASSERT_TRUE(garde.open(QIODevice::ReadOnly));
    EXPECT_EQ(garde.readAll(), QByteArray("garde"));
    EXPECT_EQ(cataloguePhotos(source), 3);
    EXPECT_EQ(cataloguePhotos(ouvert), 2);
}

TEST_F(CatalogueCommandesTest, RepairRunsBehindItsProgressDialogAndOpensTheRebuiltCatalogue) {
    const QString ouvert = chemin(QStringLiteral("ouvert.vtcat"));
    const QString repare = chemin(QStringLiteral("ouvert-repare.vtcat"));
    catalogueRempli(ouvert, 25);
    MainWindow f;
    ASSERT_TRUE(f.openCatalogPath(ouvert));
    Utilisateur u;
    QString propose;
    // Written by hand because the proposed name has to be read before selectFile replaces it. For
    // ouvert.vtcat the dialog is expected to propose ouvert-repare.vtcat.
    u.reponses.push_back([&propose, repare](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        if (d == nullptr) return false;
        propose = d->selectedFiles().value(0);
        d->selectFile(repare);
        static_cast<QDialog*>(d)->done(QDialog::Accepted);
        return true;
    });
    QString details;
    u.reponses.push_back([&details](QWidget* w) {
        auto* b = qobject_cast<QMessageBox*>(w);
        if (b == nullptr) return false;
        details = b->windowTitle() + QLatin1Char('|') + b->text() + QLatin1Char('|') + b->detailedText();
        b->defaultButton()->click(); // "Ouvrir le catalogue réparé"
        return true;
    });
    f.repairCurrentCatalog();
    EXPECT_EQ(QFileInfo(propose).fileName(), QStringLiteral("ouvert-repare.vtcat"));
    // The file dialog has been answered by the time the command returns, but the repair may still
    // be running. The wait therefore asks for both: the report was answered, and the window now
    // holds the rebuilt catalogue.
    ASSERT_TRUE(arl_attente::attendreQue(
        [&] { return u.toutRepondu() && f.catalogue() && f.catalogue()->catalogPath() == repare.toStdString(); },
        30000))
        << details.toStdString();
    EXPECT_TRUE(details.startsWith(QStringLiteral("Réparation terminée|Catalogue réparé"))) << details.toStdString();
    // The details box gives back no-break spaces as plain ones.
    EXPECT_TRUE(details.contains(QStringLiteral("• photos : 25 récupérées\n"))) << details.toStdString();
    EXPECT_EQ(f.catalogue()->photoCount(), 25);
    // The repair writes to a new file, and the original keeps its 25 photos.
    EXPECT_EQ(cataloguePhotos(ouvert), 25);
}

TEST_F(CatalogueCommandesTest, ADamagedCatalogueIsRepairedFromTheCorruptionChoiceAndOpened) {
    const QString sain = chemin(QStringLiteral("sain.vtcat"));
    const QString abime = chemin(QStringLiteral("abime.vtcat"));
    const QString repare = chemin(QStringLiteral("abime-repare.vtcat"));
    catalogueRempli(sain, 2);
    // Thousands of photos make the file large enough for a few pages to be wiped while many rows
    // can still be recovered.
    catalogueRempli(abime, 3000);
    // The damage is placed by pages of 4096 bytes and starts in the middle, away from the head of
    // the file. A file of 819200 bytes, for example, has 200 pages, and the zeroing of six is
    // asked for at 100.
    const auto pages = int(QFileInfo(abime).size() / 4096);
    ASSERT_TRUE(testsupport::zeroPages(abime.toStdString(), pages / 2, 6, nullptr));
    MainWindow f;
    ASSERT_TRUE(f.openCatalogPath(sain));
    Utilisateur u;
    // The answers follow the order of the dialogs: the corruption box, the destination, then the
    // report. The label must match the button exactly, ellipsis character included.
    u.boite(QStringLiteral("Réparer…"));
    u.fichier(repare);
    QString rapport;
    u.reponses.push_back([&rapport](QWidget* w) {
        auto* b = qobject_cast<QMessageBox*>(w);
        if (b == nullptr) return false;
        rapport = b->windowTitle() + QLatin1Char('|') + b->text() + QLatin1Char('|') + b->detailedText();
        // The button is found by the start of its text, so the test doesn't depend on which button
        // the report makes the default.
        for (QAbstractButton* bt : b->buttons())
            if (bt->text().startsWith(QStringLiteral("Ouvrir"))) bt->click();
        return true;
    });
    // Opening the damaged file counts as a failure even though the user chose to repair it. The
    // rebuilt copy is opened later from the report, hence the wait that follows.
    EXPECT_FALSE(f.openCatalogPath(abime));
    ASSERT_TRUE(
        arl_attente::attendreQue([&] { return u.toutRepondu() && f.catalogue()->catalogPath() == repare.toStdString(); }, 60000))
        << rapport.toStdString();
    EXPECT_FALSE(CA::aReparer(f));
    EXPECT_TRUE(rapport.startsWith(QStringLiteral("Réparation terminée|"))) << rapport.toStdString();
    // How many rows survive depends on what the zeroed pages held, so only a count above zero is
    // asked for.
    EXPECT_GT(f.catalogue()->photoCount(), 0);
    // The rebuilt catalogue has to accept writes, unlike a damaged source held read-only.
    EXPECT_FALSE(f.catalogue()->refuseIfReadOnly());
}

TEST_F(CatalogueCommandesTest, RepairReportSaysWhenItWasStoppedAndWhatWasLeft) {
    // The third case is stopped with no table left over. It shows that the title, the icon and the
    // default button follow the cancelled flag and not the list of skipped tables.
    struct Cas {
        const char* nom;
        bool arretee;
        std::vector<std::string> nonRepris;
        QString titre;
        QMessageBox::Icon icone;
        bool fermerParDefaut;
        QString finDetails; // the details end with it
    } cas[] = {
        {"complète",
         false,
         {},
         QStringLiteral("Réparation terminée"),
         QMessageBox::Information,
         false,
         QStringLiteral("• keywords : 1 récupérée\n")},
        {"arrêtée",
         true,
         {"stacks", "snapshots"},
         QStringLiteral("Réparation interrompue"),
         QMessageBox::Warning,
         true,
         QStringLiteral("\nNon repris : stacks, snapshots")},
        {"arrêtée sur la dernière table",
         true,
         {},
         QStringLiteral("Réparation interrompue"),
         QMessageBox::Warning,
         true,
         QStringLiteral("• keywords : 1 récupérée\n")},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        RepairReport r;
        // Each row gives the table, the rows recovered, the rows skipped and whether corruption
        // cut it short. The totals are set by hand and must agree with the rows: 12 + 1 gives the
        // 13 announced in the text.
        r.tables.push_back({"photos", 12, 0, false});
        r.tables.push_back({"keywords", 1, 0, false});
        r.integrityOk = true;
        r.rowsCopied = 13;
        r.cancelled = c.arretee;
        r.skippedTables = c.nonRepris;
        MainWindow f;
        Utilisateur u;
        QString texte, details;
        QMessageBox::Icon icone = QMessageBox::NoIcon;
        bool fermerParDefaut = false;
        u.reponses.push_back([&](QWidget* w) {
            auto* b = qobject_cast<QMessageBox*>(w);
            if (b == nullptr) return false;
            texte = b->windowTitle() + QLatin1Char('|') + b->text() + QLatin1Char('|') + b->informativeText();
            details = b->detailedText();
            icone = b->icon();
            fermerParDefaut = b->defaultButton() == b->button(QMessageBox::Close);
            // Close and not open: no catalogue exists at the destination, and the last check of
            // the case wants the window to be without one.
            b->button(QMessageBox::Close)->click();
            return true;
        });
        f.showRepairReport(r, chemin(QStringLiteral("r.vtcat")));
        EXPECT_TRUE(texte.startsWith(c.titre + QLatin1Char('|'))) << texte.toStdString();
        EXPECT_TRUE(texte.contains(QStringLiteral("13 lignes récupérées, 0 ignorée."))) << texte.toStdString();
        EXPECT_EQ(texte.contains(QStringLiteral("Ce catalogue est incomplet")), c.arretee);
        // This text keeps the no-break space before the colon, unlike the details box, so the
        // expected string is built with theme::kNbsp.
        EXPECT_TRUE(texte.endsWith(QStringLiteral("Destination") + theme::kNbsp + QStringLiteral(": ") +
                                   chemin(QStringLiteral("r.vtcat"))));
        EXPECT_EQ(icone, c.icone);
        EXPECT_EQ(fermerParDefaut, c.fermerParDefaut);
        EXPECT_TRUE(details.endsWith(c.finDetails)) << details.toStdString();
        // The summary says "0 ignorée", but the line of a table mentions skipped rows only when
        // there are some.
        EXPECT_FALSE(details.contains(QStringLiteral("ignorée"))); // no skipped rows on any line
        EXPECT_FALSE(f.catalogue());
    }
}

TEST_F(CatalogueCommandesTest, AFailedRepairShowsTheStoresReason) {
    RepairReport rapport;
    rapport.tables.push_back({"photos", 4, 1, true});
    // A reason given by the store takes the place of the general sentence about an invalid rebuilt
    // file; without one, the general sentence is shown. The table line appears either way: 4 rows
    // recovered, 1 skipped, cut short by corruption.
    struct Cas {
        QString erreur;
        QString attendu;
        QString absent;
    } cas[] = {
        {QStringLiteral("destination impossible à créer\u00a0: File exists"), QStringLiteral("File exists"),
         QStringLiteral("reconstruit est invalide")},
        {QString(), QStringLiteral("reconstruit est invalide"), QStringLiteral("File exists")},
    };
    for (const Cas& c : cas) {
        MainWindow f;
        Utilisateur u;
        u.boite();
        f.showRepairReport(rapport, chemin(QStringLiteral("x.vtcat")), c.erreur);
        ASSERT_EQ(u.boites.size(), 1);
        EXPECT_TRUE(u.boites.at(0).contains(c.attendu)) << u.boites.at(0).toStdString();
        EXPECT_FALSE(u.boites.at(0).contains(c.absent)) << u.boites.at(0).toStdString();
        EXPECT_TRUE(u.boites.at(0).contains(QStringLiteral("4 récupérées, 1 ignorée (interrompu sur corruption)")))
            << u.boites.at(0).toStdString();
    }
}

TEST_F(CatalogueCommandesTest, ProgressCancelButtonGreysOutAndKeepsTheDialog) {
    QProgressDialog dialogue(QStringLiteral("Travail"), QStringLiteral("x"), 0, 0);
    poserBoutonAnnulerProgression(&dialogue);
    int arrets = 0;
    QObject::connect(&dialogue, &QProgressDialog::canceled, [&arrets] { ++arrets; });
    dialogue.show();
    QPushButton* bouton = nullptr;
    // The dialog has no accessor for its cancel button, so it is recognised by the property set on
    // it. Its text also shows that the "x" given to the constructor was replaced.
    for (QPushButton* b : dialogue.findChildren<QPushButton*>())
        if (b->property("arAnnuler").toBool()) bouton = b;
    ASSERT_NE(bouton, nullptr);
    EXPECT_EQ(bouton->text(), QStringLiteral("Annuler"));
    EXPECT_EQ(bouton->height(), 24);
    bouton->click();
    EXPECT_EQ(arrets, 1);
    // With Qt's usual wiring, canceled leads to cancel(), which hides the dialog and sets
    // wasCanceled(). Here the signal goes out once and the dialog stays up while the work winds
    // down, so the code doing the work has to listen to the signal; polling wasCanceled() would
    // miss the request.
    EXPECT_TRUE(dialogue.isVisible());
    EXPECT_FALSE(dialogue.wasCanceled());
    EXPECT_FALSE(bouton->isEnabled());
    EXPECT_EQ(bouton->toolTip(), QStringLiteral("Annulation en cours…"));
}

// ---- payload cleanup

TEST_F(CatalogueCommandesTest, CleanupAsksFirstReportsItsCountAndIsDroppedBySwitch) {
    // The error is looked at before the count: the last case has the same count, 0, as the first
    // and yet reports a failure. The other rows cover the wording for none, one and several.
    struct Cas {
        qint64 retirees;
        std::string erreur;
        QString texte;
    } cas[] = {
        {0, "", QStringLiteral("Rien à retirer")},
        {1, "", QStringLiteral("Une charge utile retirée du catalogue.")},
        {7, "", QStringLiteral("7 charges utiles retirées du catalogue.")},
        {0, "lecture seule", QStringLiteral("Le balayage a échoué") + theme::kNbsp + QStringLiteral(": lecture seule")},
    };
    for (const Cas& c : cas) {
        MainWindow f;
        Utilisateur u;
        u.boite();
        f.afficherResultatVacuum(c.retirees, c.erreur);
        ASSERT_EQ(u.boites.size(), 1);
        EXPECT_TRUE(u.boites.at(0).startsWith(QStringLiteral("Libérer l'espace / ") + c.texte))
            << u.boites.at(0).toStdString();
    }
    const QString a = chemin(QStringLiteral("a.vtcat"));
    const QString b = chemin(QStringLiteral("b.vtcat"));
    catalogueRempli(a, 1);
    catalogueRempli(b, 1);
    MainWindow f;
    ASSERT_TRUE(f.openCatalogPath(a));
    {
        Utilisateur u;
        u.boite(QMessageBox::No);
        f.vacuumParamBlobsInteractive();
        u.boite(); // a result box would be answered here
        // Showing that nothing happens takes a wait as long as the deferred step. Had the step
        // run, its result box would have used the second answer and the count would be 2.
        ASSERT_TRUE(arl_attente::apresMinuteur(kDelaiEtapeMs)) << "a step would have run by now";
        EXPECT_EQ(u.boites.size(), 1);
    }
    {
        Utilisateur u;
        // One answer for the question and one for the result. The result box comes from the
        // deferred step, after the command has returned, so the test waits for the second answer
        // to be used.
        u.boite(); // Yes, the default
        u.boite();
        f.vacuumParamBlobsInteractive();
        ASSERT_TRUE(arl_attente::attendreQue([&] { return u.toutRepondu(); }, 5000));
        EXPECT_TRUE(u.boites.at(1).startsWith(QStringLiteral("Libérer l'espace / Rien à retirer")))
            << u.boites.at(1).toStdString();
    }
    {
        // Confirmed for a, then b is opened before the step runs.
        Utilisateur u;
        u.boite();
        u.boite();
        f.vacuumParamBlobsInteractive();
        // The confirmation was given for a. When the step runs it finds another catalogue open and
        // must give up, or it would clean b without having asked. The single box counted below is
        // the question.
        ASSERT_TRUE(f.openCatalogPath(b));
        ASSERT_TRUE(arl_attente::apresMinuteur(kDelaiEtapeMs)) << "the step has run by now";
        EXPECT_EQ(u.boites.size(), 1);
    }
}

// ---- sessions

TEST_F(CatalogueCommandesTest, ANewSessionStopsTheAutomaticBatchOfThePreviousCatalogue) {
    MainWindow f;
    std::atomic<bool> arret{false};
    CA::annulationAuto(f, &arret);
    Utilisateur u;
    u.dialogue([this](QDialog* d) {
        // The object names are the contract with the dialog. If a field is renamed there,
        // findChild returns null and this line dereferences it, so the names have to change
        // together.
        d->findChild<QLineEdit*>(QStringLiteral("sessionName"))->setText(QStringLiteral("Lot"));
        d->findChild<QLineEdit*>(QStringLiteral("sessionLocation"))->setText(dossier.path());
        d->accept();
    });
    f.newSession();
    // The window is declared before the flag and so is destroyed after it. Its pointer is cleared
    // first, so that its destruction can't reach a flag that is already gone.
    CA::annulationAuto(f, nullptr);
    ASSERT_TRUE(f.catalogue());
    EXPECT_TRUE(f.catalogue()->isSessionMode());
    // Creating the session had to raise the flag, or a batch started for the previous catalogue
    // would go on working after the switch.
    EXPECT_TRUE(arret.load());
    EXPECT_TRUE(CA::actionSession(f));
}

TEST_F(CatalogueCommandesTest, OpeningAnOrdinaryCatalogueAsASessionOpensItAndSaysSo) {
    const QString ordinaire = chemin(QStringLiteral("ordinaire.vtcat"));
    catalogueRempli(ordinaire, 2);
    MainWindow f;
    Utilisateur u;
    u.fichier(ordinaire);
    u.boite();
    f.openSession();
    ASSERT_EQ(u.boites.size(), 1);
    EXPECT_TRUE(u.boites.at(0).startsWith(QStringLiteral("Ouvrir une session / Ce catalogue n'est pas une session")));
    ASSERT_TRUE(f.catalogue());
    EXPECT_EQ(f.catalogue()->catalogPath(), ordinaire.toStdString());
    // The command that imports a session into a master stays disabled, because the catalogue now
    // open is not a session.
    EXPECT_FALSE(CA::actionSession(f));
}

TEST_F(CatalogueCommandesTest, NewSessionRefusesEmptyAndBadNamesAndAdoptsANewOne) {
    const QString ouvert = chemin(QStringLiteral("ouvert.vtcat"));
    catalogueRempli(ouvert, 1);
    // The order of the cases counts: the third creates the folder and the fourth fails because of
    // it. Names are trimmed, so three spaces amount to no name, and " Mariage 2026 " gives the
    // folder "Mariage 2026".
    struct Cas {
        const char* nom;
        QString boite; // empty: the session is created and adopted
    } cas[] = {
        {"   ", QStringLiteral("Nouvelle session / Donnez un nom à la session.")},
        {"a/b", QStringLiteral("Nouvelle session / Création impossible")},
        {" Mariage 2026 ", QString()},
        {"Mariage 2026", QStringLiteral("Nouvelle session / Création impossible")}, // the folder exists now
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        MainWindow f;
        ASSERT_TRUE(f.openCatalogPath(ouvert));
        Utilisateur u;
        QString lieuInitial;
        u.dialogue([&](QDialog* d) {
            auto* nom = d->findChild<QLineEdit*>(QStringLiteral("sessionName"));
            auto* lieu = d->findChild<QLineEdit*>(QStringLiteral("sessionLocation"));
            // Read before the field is overwritten, to check that the dialog proposes the home
            // folder.
            lieuInitial = lieu->text();
            nom->setText(QString::fromUtf8(c.nom));
            // Spaces are put around the location as well; the session must still be created in the
            // test's folder, so this field is trimmed too.
            lieu->setText(QStringLiteral("  ") + dossier.path() + QStringLiteral(" "));
            d->accept();
        });
        if (!c.boite.isEmpty()) u.boite();
        f.newSession();
        EXPECT_TRUE(u.toutRepondu());
        EXPECT_EQ(lieuInitial, QDir::homePath());
        if (!c.boite.isEmpty()) {
            ASSERT_EQ(u.boites.size(), 1);
            EXPECT_TRUE(u.boites.at(0).startsWith(c.boite)) << u.boites.at(0).toStdString();
            // After a refusal the window stays on the catalogue it had open.
            EXPECT_EQ(f.catalogue()->catalogPath(), ouvert.toStdString());
            continue;
        }
        const QString session = chemin(QStringLiteral("Mariage 2026"));
        // The session's catalogue lies inside the session's folder and bears the same name.
        EXPECT_EQ(f.catalogue()->catalogPath(), (session + QStringLiteral("/Mariage 2026.vtcat")).toStdString());
        EXPECT_TRUE(f.catalogue()->isSessionMode());
        for (const char* sous : {"Capture", "Selection", "Sortie", "Corbeille"})
            EXPECT_TRUE(QFileInfo(session + QLatin1Char('/') + QLatin1String(sous)).isDir()) << sous;
        // The window is not shown in this test, so isVisible() would be false whatever the
        // banner's state. isVisibleTo asks whether the banner would show if the window did.
        EXPECT_TRUE(CA::banniere(f)->isVisibleTo(&f));
        EXPECT_TRUE(CA::etat(f).contains(QStringLiteral("Session «\u00a0Mariage 2026\u00a0» créée.")))
            << CA::etat(f).toStdString();
    }
}

TEST_F(CatalogueCommandesTest, NewSessionIsRefusedDuringAnImport) {
    MainWindow f;
    CA::mettreImportEnFile(f, true);
    Utilisateur u;
    // Only a box answer is queued: the refusal must come before the session dialog opens.
    u.boite();
    f.newSession();
    CA::mettreImportEnFile(f, false);
    ASSERT_EQ(u.boites.size(), 1);
    EXPECT_EQ(u.boites.at(0),
              QStringLiteral("Import en cours / Attendez la fin de l'import avant de créer une session."));
}

TEST_F(CatalogueCommandesTest, MergeSummaryNamesDuplicatesAndFailuresOnlyWhenThereAreSome) {
    // The reports are filled by position: photos imported, duplicates, failures, virtual copies,
    // keywords, stacks. {12, 2, 0, 3, 5, 1} thus reads 12 photos, 3 copies, 5 keywords, 1 stack
    // and 2 duplicates. A change in the order of the fields would shift these numbers. Zero takes
    // the singular, as French does.
    struct Cas {
        SessionMergeReport r;
        QString texte;
    } cas[] = {
        {{1, 0, 0, 0, 0, 0, {}, true}, QStringLiteral("1 photo importée, 0 copie virtuelle, 0 mot-clé, 0 pile.")},
        {{12, 2, 0, 3, 5, 1, {}, true},
         QStringLiteral(
             "12 photos importées, 3 copies virtuelles, 5 mots-clés, 1 pile.\n2 doublons signalés (non écrasés).")},
        {{0, 1, 4, 0, 0, 0, {}, true},
         QStringLiteral("0 photo importée, 0 copie virtuelle, 0 mot-clé, 0 pile.\n1 doublon signalé (non écrasés).\n4 "
                        "photos en échec.")},
    };
    for (const Cas& c : cas) EXPECT_EQ(CA::resume(c.r), c.texte);
}

TEST_F(CatalogueCommandesTest, MergingASessionReportsAndOpensTheMasterOrStays) {
    std::string erreur, cheminSession;
    {
        // The session is created and filled in a block of its own, so this connection is closed
        // before a window opens the file.
        auto s = Catalog::createSession(dossier.path().toStdString(), "Studio", &erreur, &cheminSession);
        ASSERT_TRUE(s) << erreur;
        ASSERT_TRUE(
            s->addPhotosBatch(
                 testsupport::syntheticPhotoRecords(5, 0, dossier.path().toStdString() + "/Studio/Capture", 9), &erreur)
                .ok)
            << erreur;
    }
    const QString session = QString::fromStdString(cheminSession);
    const QString maitre = chemin(QStringLiteral("maitre.vtcat"));
    // The cases build on one another: the second creates the master with 5 photos, and the third
    // merges the same session again, finds 5 duplicates and leaves the count at 5. In the first,
    // -1 means that there is no master to count yet.
    struct Cas {
        const char* nom;
        QString cible;
        QString bouton;
        QString boite; // start of the first box
        QString ouvertApres;
        std::int64_t photosMaitre;
    } cas[] = {
        {"la session elle-même", session, QString(),
         QStringLiteral("Importer la session / Choisissez un catalogue maître différent"), session, -1},
        {"nouveau maître, rester", maitre, QStringLiteral("Rester sur la session"),
         QStringLiteral("Session importée / 5 photos importées, 0 copie virtuelle, 0 mot-clé, 0 pile."), session, 5},
        {"même maître, ouvrir", maitre, QStringLiteral("Ouvrir le catalogue maître"),
         QStringLiteral(
             "Session importée / 0 photo importée, 0 copie virtuelle, 0 mot-clé, 0 pile.\n5 doublons signalés"),
         maitre, 5},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        MainWindow f;
        ASSERT_TRUE(f.openCatalogPath(session));
        Utilisateur u;
        u.fichier(c.cible);
        // An empty label takes the default button, which is enough for the refusal; the merge
        // report needs its button named, since that choice decides which catalogue is open
        // afterwards.
        u.boite(c.bouton);
        f.importSessionIntoMaster();
        EXPECT_TRUE(u.toutRepondu());
        ASSERT_EQ(u.boites.size(), 1);
        EXPECT_TRUE(u.boites.at(0).startsWith(c.boite)) << u.boites.at(0).toStdString();
        EXPECT_EQ(f.catalogue()->catalogPath(), c.ouvertApres.toStdString());
        if (c.photosMaitre >= 0) EXPECT_EQ(cataloguePhotos(maitre), c.photosMaitre);
    }
    // Without a session the command only explains.
    MainWindow f;
    Utilisateur u;
    u.boite();
    f.importSessionIntoMaster();
    ASSERT_EQ(u.boites.size(), 1);
    EXPECT_TRUE(u.boites.at(0).startsWith(QStringLiteral("Importer la session / Ouvrez d'abord une session")));
}

// ---- watched folders

class SurveillanceEssai : public SurveillanceDossiers {
public:
    // A watched-folder service that only records: the path it was built for and whether it was
    // started. The parent received from the window goes to the base class, so the service dies
    // with that parent.
    SurveillanceEssai(const QString& c, QObject* parent) : SurveillanceDossiers(parent), chemin(c) {}
    void demarrer() override { demarre = true; }
    void importTermine(const QStringList& importes) override { termines << importes; }
    QString chemin;
    QList<QStringList> termines;
    bool demarre = false;
};

TEST_F(CatalogueCommandesTest, EachAdoptionReplacesTheWatchedFoldersServiceAndItsBusyTest) {
    // Guarded pointers turn null when a service is destroyed, while the list keeps its indexes.
    // That is how the test sees the old service disappear at each adoption.
    QList<QPointer<SurveillanceEssai>> faits;
    // The factory outlives this test and captures the local list by reference, so it has to be
    // removed before the list goes out of scope.
    SurveillanceDossiers::definirFabrique([&faits](const QString& c, QObject* parent) {
        auto* s = new SurveillanceEssai(c, parent);
        faits << s;
        return s;
    });
    const QString a = chemin(QStringLiteral("a.vtcat"));
    const QString b = chemin(QStringLiteral("b.vtcat"));
    catalogueRempli(a, 1);
    catalogueRempli(b, 1);
    {
        MainWindow f;
        ASSERT_TRUE(f.openCatalogPath(a));
        ASSERT_EQ(faits.size(), 1);
        EXPECT_EQ(faits[0]->chemin.toStdString(), f.catalogue()->catalogPath());
        EXPECT_TRUE(faits[0]->demarre);
        // The answer comes from the test the window installs on the service: an idle window with a
        // writable catalogue is not busy.
        EXPECT_FALSE(faits[0]->estOccupe());
        EXPECT_TRUE(bool(faits[0]->lancerImport));
        // Emitting the signal by hand shows that the window has connected the service to its
        // status bar.
        emit faits[0]->messageBarreEtat(QStringLiteral("3 fichiers ajoutés au dossier surveillé"));
        EXPECT_TRUE(CA::etat(f).contains(QStringLiteral("3 fichiers ajoutés au dossier surveillé")));

        // A read-only catalogue holds the batches back.
        f.adoptCatalog(std::shared_ptr<Catalog>(Catalog::openReadOnly(b.toStdString())), b);
        // The old service is already gone when the adoption returns, so two services don't watch
        // at the same time.
        ASSERT_EQ(faits.size(), 2);
        EXPECT_TRUE(faits[0].isNull());
        EXPECT_TRUE(faits[1]->estOccupe());
        // The same file is opened again, this time for writing. That still counts as an adoption:
        // a third service is built, and it is no longer held back.
        ASSERT_TRUE(f.openCatalogPath(b));
        ASSERT_EQ(faits.size(), 3);
        EXPECT_TRUE(faits[1].isNull());
        EXPECT_FALSE(faits[2]->estOccupe());
    }
    // Leaving the block destroyed the window, and its last service went with it.
    EXPECT_TRUE(faits[2].isNull());
    // An empty factory takes away the one whose captured list is about to disappear.
    SurveillanceDossiers::definirFabrique({});
}

// ---- start-up catalogue

TEST_F(CatalogueCommandesTest, StartupReopensTheLastCatalogueElseCreatesTheDefaultOne) {
    // The pictures folder of this run.
    const QString config = chemin(QStringLiteral("config"));
    const QString images = chemin(QStringLiteral("Images"));
    ASSERT_TRUE(QDir().mkpath(config));
    {
        QFile f(config + QStringLiteral("/user-dirs.dirs"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // On Linux, Qt finds the pictures folder through this file in the configuration folder.
        // The path is written with encodeName, in the encoding of file names.
        f.write("XDG_PICTURES_DIR=\"" + QFile::encodeName(images) + "\"\n");
    }
    // The environment is shared by the whole process, so the old value is saved here and put back
    // at the end.
    const QByteArray ancien = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    const QString defaut = images + QStringLiteral("/Ardelune Studio/Bibliothèque.vtcat");
    // Checked before a start-up opening runs: if the redirection didn't work, the test would
    // create a library in the user's real pictures folder.
    ASSERT_EQ(MainWindow::defaultCatalogPath(), defaut);

    const QString dernier = chemin(QStringLiteral("dernier.vtcat"));
    catalogueRempli(dernier, 3);
    struct Cas {
        const char* nom;
        bool rouvrir;
        QString last;
        bool differer;
        QString ouvertApres; // empty: none
        const char* etat;
    } cas[] = {
        {"dernier catalogue", true, dernier, false, dernier, ""},
        {"dernier catalogue, différé", true, dernier, true, dernier, ""},
        {"dernier effacé: bibliothèque créée", true, chemin(QStringLiteral("efface.vtcat")), false, defaut,
         "Bibliothèque créée"},
        {"rouvrir désactivé", false, dernier, false, QString(), "Créez ou ouvrez un catalogue pour commencer"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The creation case needs the default library to be absent, including after an earlier
        // case or a repeated run of the loop.
        QFile::remove(defaut);
        QSettings().setValue(QStringLiteral("general/rouvrirDernierCatalogue"), c.rouvrir);
        QSettings().setValue(QStringLiteral("catalog/last"), c.last);
        MainWindow f;
        f.ouvrirCatalogueDeDemarrage(c.differer);
        // A deferred opening must leave the window empty when the call returns, and bring the
        // catalogue in once the event loop has run.
        if (c.differer) {
            EXPECT_FALSE(f.catalogue());
            ASSERT_TRUE(arl_attente::attendreQue([&] { return bool(f.catalogue()); }, 5000));
        }
        if (c.ouvertApres.isEmpty()) {
            EXPECT_FALSE(f.catalogue());
        } else {
            ASSERT_TRUE(f.catalogue());
            EXPECT_EQ(f.catalogue()->catalogPath(), c.ouvertApres.toStdString());
        }
        EXPECT_TRUE(CA::etat(f).contains(QString::fromUtf8(c.etat))) << CA::etat(f).toStdString();
        // Once only: closing the catalogue's file and calling again opens nothing new.
        const std::shared_ptr<Catalog> avant = f.catalogue();
        // The comparison is between pointers, so reopening even the same file would give another
        // object and fail. When reopening is off, both sides are null: the call with nothing to
        // open has used up the start-up too.
        f.ouvrirCatalogueDeDemarrage(false);
        EXPECT_EQ(f.catalogue(), avant);
    }
    // A catalogue already open consumes the pending start-up opening.
    QSettings().setValue(QStringLiteral("general/rouvrirDernierCatalogue"), true);
    QSettings().setValue(QStringLiteral("catalog/last"), dernier);
    const QString autre = chemin(QStringLiteral("autre.vtcat"));
    catalogueRempli(autre, 0);
    MainWindow f;
    ASSERT_TRUE(f.openCatalogPath(autre));
    f.ouvrirCatalogueDeDemarrage(true);
    // An opening that comes too late would replace the catalogue, so the path is checked only
    // after the delay of a deferred step.
    ASSERT_TRUE(arl_attente::apresMinuteur(kDelaiEtapeMs)) << "a deferred opening would have run by now";
    EXPECT_EQ(f.catalogue()->catalogPath(), autre.toStdString());
    // A null value means the variable was not set at all, which differs from an empty one, so it
    // is removed and not set to nothing.
    if (ancien.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", ancien);
}

} // namespace
} // namespace vantorel
