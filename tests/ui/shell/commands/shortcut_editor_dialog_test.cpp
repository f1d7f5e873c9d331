/*
 * Drives the shortcut editor through its widgets and checks the registry, the list, the status
 * line and the files it reads or writes. The editor's file dialogs and message boxes are modal and
 * block the call that opens them. A test therefore schedules the answer first, with
 * repondreFichier() or repondreBoite(), and then calls the method; a timer gives the answer from
 * within the window's own event loop. EditeurEssai gathers the dialog's children, which it finds
 * by type, text or style.
 */
#include "tests/ui/shell/commands/application_commandes.h"

#include "ui/shell/commands/command_registry.h"
#include "ui/shell/commands/shortcut_editor_dialog.h"

#include <QFileDialog>
#include <QJsonDocument>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <memory>

using vantorel::CommandRegistry;
using vantorel::ShortcutEditorDialog;

namespace {

QString u8e(const char* texte) { return QString::fromUtf8(texte); }

// Runs `geste` on the next modal window of type T, once it is open, until
// it reports the window answered.
template <class T>
void auProchainModal(std::function<bool(T*)> geste) {
    // The timer has no parent and lives until its window has been answered. Schedule an answer
    // only for a window that will open: one left over keeps polling and would answer a later
    // window of the same type, in another test too.
    auto* minuterie = new QTimer;
    minuterie->setInterval(5);
    // Captured by value, because this function has returned long before the first tick.
    QObject::connect(minuterie, &QTimer::timeout, [minuterie, geste] {
        // Modal windows of another type are left alone, so an answer for a file dialog and one for
        // a message box can wait side by side, each for its own window.
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopped while the gesture runs: closing a window or clicking a button may process
            // events, and a tick in the middle would start the gesture a second time.
            minuterie->stop();
            // A gesture that returns false is tried again at the next tick. Once it is done,
            // deleteLater() is used because the timer's own slot is still running.
            if (geste(w))
                minuterie->deleteLater();
            else
                minuterie->start();
        }
    });
    minuterie->start();
}

// The next file dialog answers `chemin`, or is cancelled when it is empty.
void repondreFichier(const QString& chemin) {
    // Shared, because the count has to outlive this function and last from one tick to the next.
    auto essais = std::make_shared<int>(0);
    auProchainModal<QFileDialog>([chemin, essais](QFileDialog* d) {
        if (chemin.isEmpty()) {
            d->reject();
            return true;
        }
        // The dialog's folder model fills on its own thread, so a selected
        // file may not be chosen yet: the name is typed as a user would and
        // the dialog accepted once it reports that file (given up after 5 s).
        d->selectFile(chemin);
        // "fileNameEdit" is the name field of Qt's own file dialog. A native dialog has no such
        // child, and then selectFile() alone has to do.
        if (auto* nom = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) nom->setText(chemin);
        const QStringList choisis = d->selectedFiles();
        // Compared as absolute paths, so that two spellings of one path still match.
        const bool pret =
            choisis.size() == 1 && QFileInfo(choisis.front()).absoluteFilePath() == QFileInfo(chemin).absoluteFilePath();
        // 1000 tries at 5 ms each make the 5 s. After that the dialog is rejected, so a test fails
        // on its expectations instead of hanging.
        if (!pret && ++*essais < 1000) return false;
        // The cast is needed because done() is public in QDialog but protected in QFileDialog;
        // being virtual, it still runs the file dialog's version. Calling it directly skips the
        // checks of accept(), such as the question before replacing a file, so the path of a
        // missing file or of a folder reaches the editor.
        if (pret)
            static_cast<QDialog*>(d)->done(QDialog::Accepted);
        else
            d->reject();
        return true;
    });
}

// The title and text of the next message box, answered with `bouton`.
struct BoiteVue {
    QString titre;
    QString texte;
};
// Returns at once with both texts empty; they are filled when the box opens. Read them only after
// the call that shows the box has returned. The button must be one the box really has, since
// QMessageBox::button() gives null for the others.
std::shared_ptr<BoiteVue> repondreBoite(QMessageBox::StandardButton bouton = QMessageBox::Ok) {
    auto vue = std::make_shared<BoiteVue>();
    auProchainModal<QMessageBox>([vue, bouton](QMessageBox* b) {
        // Read before the click, which closes the box and lets its owner destroy it.
        vue->titre = b->windowTitle();
        vue->texte = b->text();
        b->button(bouton)->click();
        return true;
    });
    return vue;
}

struct EditeurEssai {
    // Must stay the first member: the pointers below are looked up in it while the struct is being
    // built. They belong to the dialog and are valid as long as it lives.
    std::unique_ptr<ShortcutEditorDialog> dialogue{ShortcutEditorDialog::demo()};
    CommandRegistry* registre = dialogue->findChild<CommandRegistry*>();
    QTreeWidget* liste = dialogue->findChild<QTreeWidget*>();
    QKeySequenceEdit* touches = dialogue->findChild<QKeySequenceEdit*>();

    // Searches by the id stored in column 0 and not by position, so it holds whatever the sort
    // order. Gives null for an unknown id.
    QTreeWidgetItem* ligne(const QString& id) const {
        for (int i = 0; i < liste->topLevelItemCount(); ++i)
            if (liste->topLevelItem(i)->data(0, ShortcutEditorDialog::kRoleId).toString() == id)
                return liste->topLevelItem(i);
        return nullptr;
    }
    void choisir(const QString& id) const { liste->setCurrentItem(ligne(id)); }
    // Matches the whole visible text, so a renamed button gives null here and the tests that click
    // it crash instead of failing neatly.
    QPushButton* bouton(const QString& texte) const {
        for (QPushButton* b : dialogue->findChildren<QPushButton*>())
            if (b->text() == texte) return b;
        return nullptr;
    }
    // Returns an empty text when no label has such a style, as well as when the status line is
    // empty.
    QString etat() const {
        // The status label is the one below the key row, styled in the secondary colour.
        for (QLabel* l : dialogue->findChildren<QLabel*>())
            if (l->styleSheet().startsWith("color:")) return l->text();
        return {};
    }
    // Recognises the label by its minimum width of 180 alone, so changing that width in the dialog
    // breaks these tests.
    QString selection() const {
        for (QLabel* l : dialogue->findChildren<QLabel*>())
            if (l->minimumWidth() == 180) return l->text();
        return {};
    }
    QStringList colonne(int c) const {
        QStringList l;
        for (int i = 0; i < liste->topLevelItemCount(); ++i) l << liste->topLevelItem(i)->text(c);
        return l;
    }
};

// Rows in context order, and within one context in registration order.
bool rangeesParContexte(const EditeurEssai& e) {
    // The position of an id in this list is its registration rank, which decides between rows of
    // the same context.
    QStringList ordre;
    for (const auto& c : e.registre->commands()) ordre << c.id;
    for (int i = 1; i < e.liste->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* a = e.liste->topLevelItem(i - 1);
        const QTreeWidgetItem* b = e.liste->topLevelItem(i);
        // Locale-aware, so that "Édition rapide" can sort among the E's; a plain comparison would
        // put it after Z.
        const int c = a->text(1).localeAwareCompare(b->text(1));
        if (c > 0) return false;
        // Checking neighbours is enough: if no row comes before the one above it, the whole list
        // is in order.
        if (c == 0 && ordre.indexOf(a->data(0, ShortcutEditorDialog::kRoleId).toString()) >
                          ordre.indexOf(b->data(0, ShortcutEditorDialog::kRoleId).toString()))
            return false;
    }
    return true;
}

// A file that cannot be opened gives empty bytes, so the comparison with the expected content
// fails.
QByteArray lireFichierEditeur(const QString& chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a function returning void, and a failure leaves only this function, not the
// test. The content is on disk on return because the QFile closes as it is destroyed.
void ecrireFichierEditeur(const QString& chemin, const QByteArray& contenu) {
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contenu);
}

} // namespace

class ShortcutEditorTest : public arl_commandes::CommandesTest {};

TEST_F(ShortcutEditorTest, DemoListsEveryCommandSortedByContextWithNothingSelected) {
    EditeurEssai e;
    ASSERT_NE(e.registre, nullptr);
    EXPECT_EQ(e.liste->topLevelItemCount(), 13);
    EXPECT_TRUE(rangeesParContexte(e)) << e.colonne(0).join('|').toStdString();
    EXPECT_EQ(e.dialogue->windowTitle(), "Raccourcis clavier");
    // With nothing selected there is no command to act on, so the key field and both buttons have
    // to be disabled as well.
    EXPECT_TRUE(e.dialogue->currentId().isEmpty());
    EXPECT_EQ(e.selection(), u8e("Aucune commande sélectionnée"));
    EXPECT_FALSE(e.touches->isEnabled());
    EXPECT_FALSE(e.bouton("Assigner")->isEnabled());
    EXPECT_FALSE(e.bouton(u8e("Réinitialiser"))->isEnabled());
    EXPECT_TRUE(e.dialogue->toolTip().startsWith(u8e("Réassignez un raccourci")));
    EXPECT_EQ(e.liste->accessibleDescription(), e.dialogue->toolTip());
    const QTreeWidgetItem* expo = e.ligne("speededit.exposition");
    ASSERT_NE(expo, nullptr);
    EXPECT_EQ(expo->text(1), u8e("Édition rapide"));
    EXPECT_EQ(expo->text(2), "E");
    // The list shows native text, which differs between platforms, so the expected text is made
    // the same way and not written out.
    EXPECT_EQ(e.ligne(u8e("affichage.plein-ecran"))->text(2),
              QKeySequence(u8e("Ctrl+Meta+F")).toString(QKeySequence::NativeText));
}

TEST_F(ShortcutEditorTest, SelectingShowsTheCommandAndItsShortcut) {
    EditeurEssai e;
    e.choisir("navigation.mode-grille");
    EXPECT_EQ(e.dialogue->currentId(), "navigation.mode-grille");
    EXPECT_EQ(e.selection(), u8e("Commande") + vantorel::theme::kNbsp + ": Mode Grille");
    EXPECT_EQ(e.touches->keySequence(), QKeySequence(u8e("Ctrl+1")));
    EXPECT_TRUE(e.touches->isEnabled());
    EXPECT_TRUE(e.bouton("Assigner")->isEnabled());
    // One combination only.
    e.touches->setKeySequence(QKeySequence(u8e("Ctrl+K, Ctrl+S")));
    // Only the first of the two combinations is kept.
    EXPECT_EQ(e.touches->keySequence(), QKeySequence(u8e("Ctrl+K")));
}

TEST_F(ShortcutEditorTest, AssignStoresRemovesAndRefusesConflicts) {
    EditeurEssai e;
    e.choisir("navigation.mode-grille");
    e.bouton("Assigner")->click();  // its own key: no conflict
    EXPECT_EQ(e.etat(), u8e("Raccourci mis à jour et appliqué."));

    // Ctrl+N belongs to another command of the same kind, "Nouveau catalogue".
    e.touches->setKeySequence(QKeySequence(u8e("Ctrl+N")));
    // Scheduled before assignCurrent(), which does not return until the box is answered.
    auto vue = repondreBoite();
    e.dialogue->assignCurrent();
    EXPECT_EQ(vue->titre, "Conflit de raccourci");
    EXPECT_EQ(vue->texte, u8e("«\u00a0%1\u00a0» est déjà attribué à «\u00a0Nouveau catalogue\u00a0». Choisissez une autre combinaison "
                              "ou réinitialisez d'abord l'autre commande.")
                              .arg(QKeySequence(u8e("Ctrl+N")).toString(QKeySequence::NativeText)));
    // The refused key must not reach the registry: the command keeps Ctrl+1.
    EXPECT_EQ(e.registre->shortcut("navigation.mode-grille"), QKeySequence(u8e("Ctrl+1")));

    // Assigning an empty field is how a shortcut is removed. It is no conflict, so no box is
    // scheduled here.
    e.touches->clear();
    e.dialogue->assignCurrent();
    // This pointer is used again after the reset below, so the dialog has to update its rows in
    // place and not rebuild them.
    QTreeWidgetItem* grille = e.ligne("navigation.mode-grille");
    EXPECT_EQ(grille->text(2), "-");
    // Bold marks a shortcut that differs from its default; it goes away with the reset.
    EXPECT_EQ(grille->font(2).weight(), QFont::Bold);
    EXPECT_TRUE(e.registre->shortcut("navigation.mode-grille").isEmpty());
    EXPECT_TRUE(QSettings().contains("raccourcis/navigation.mode-grille"));

    e.bouton(u8e("Réinitialiser"))->click();
    EXPECT_EQ(e.etat(), u8e("Raccourci réinitialisé."));
    EXPECT_EQ(grille->text(2), QKeySequence(u8e("Ctrl+1")).toString(QKeySequence::NativeText));
    EXPECT_EQ(grille->font(2).weight(), QFont::Normal);
    EXPECT_EQ(e.touches->keySequence(), QKeySequence(u8e("Ctrl+1")));
}

TEST_F(ShortcutEditorTest, ReloadSortsByContextAndKeepsTheSelection) {
    EditeurEssai e;
    e.choisir("fichier.nouveau-catalogue");
    // Puts the rows in another order first, so that reload() has a sort to restore.
    e.liste->sortByColumn(2, Qt::DescendingOrder);
    e.dialogue->reload();
    EXPECT_TRUE(rangeesParContexte(e)) << e.colonne(0).join('|').toStdString();
    // The selection is checked by id, since the row may have moved.
    EXPECT_EQ(e.dialogue->currentId(), "fichier.nouveau-catalogue");
}

TEST_F(ShortcutEditorTest, ResetAllAsksFirst) {
    EditeurEssai e;
    ASSERT_TRUE(e.registre->setShortcut("speededit.exposition", QKeySequence(u8e("R"))));
    // Answering No has to leave the override alone, so the count stays at 1 before the second try.
    auto non = repondreBoite(QMessageBox::No);
    e.dialogue->resetAll();
    EXPECT_EQ(non->texte, u8e("Rétablir tous les raccourcis par défaut") + vantorel::theme::kNbsp + "?");
    EXPECT_EQ(e.registre->overrideCount(), 1);
    repondreBoite(QMessageBox::Yes);
    e.dialogue->resetAll();
    EXPECT_EQ(e.registre->overrideCount(), 0);
    EXPECT_EQ(e.ligne("speededit.exposition")->text(2), "E");
    EXPECT_EQ(e.etat(), u8e("Tous les raccourcis ont été réinitialisés."));
}

TEST_F(ShortcutEditorTest, ExportWritesTheSetAndImportBringsItBack) {
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath("raccourcis-ardelune.json");
    EditeurEssai e;
    ASSERT_TRUE(e.registre->setShortcut("speededit.exposition", QKeySequence(u8e("R"))));
    ASSERT_TRUE(e.registre->setShortcut("fichier.nouveau-catalogue", QKeySequence()));
    // Taken before the registry is reset, to compare with both the file and the result of the
    // import.
    const QJsonObject set = e.registre->toJson();
    repondreFichier(chemin);
    e.dialogue->exportSet();
    EXPECT_EQ(e.etat(), u8e("Jeu exporté") + vantorel::theme::kNbsp + ": " + chemin);
    // Parsed objects are compared, so spacing and line breaks in the file are free.
    EXPECT_EQ(QJsonDocument::fromJson(lireFichierEditeur(chemin)).object(), set);

    e.registre->resetAll();
    // An empty path stands for cancelling. The import then shows no box, and none is scheduled.
    repondreFichier(QString());
    e.dialogue->importSet();  // cancelled
    EXPECT_EQ(e.registre->overrideCount(), 0);
    repondreFichier(chemin);
    e.dialogue->importSet();
    EXPECT_EQ(e.registre->toJson(), set);
    EXPECT_EQ(e.ligne("speededit.exposition")->text(2), "R");
    EXPECT_EQ(e.etat(), u8e("Jeu importé."));
}

TEST_F(ShortcutEditorTest, ImportReportsSkippedEntriesAndRefusals) {
    QTemporaryDir dossier;
    EditeurEssai e;
    // The expected text is compared as a beginning only, because for broken JSON the parser's own
    // message follows it.
    const struct {
        const char* nom;
        QByteArray contenu;
        const char* titre;
        QString texte;
    } cas[] = {
        {"cassé.json", "{\"raccourcis\": ", "Import impossible", u8e("Fichier JSON invalide") + vantorel::theme::kNbsp + ": "},
        {"tableau.json", "[1, 2]", "Import impossible", u8e("Fichier JSON invalide") + vantorel::theme::kNbsp + ": "},
        {"sans.json", R"({"version": 1})", "Import impossible",
         u8e("Fichier de raccourcis invalide (clé «\u00a0raccourcis\u00a0» absente).")},
        {"inconnue.json", R"({"raccourcis": {"x.inconnue": "Y", "speededit.contraste": "E"}})", "Import terminé",
         u8e("Conflit ignoré pour «\u00a0Contraste\u00a0» (E).\nCommande inconnue ignorée") + vantorel::theme::kNbsp +
             ": x.inconnue"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const QString chemin = dossier.filePath(u8e(c.nom));
        ecrireFichierEditeur(chemin, c.contenu);
        // Puts the same single override in place before each case. It counts 1 while the file is
        // refused and 0 once a file is applied, as the import resets it and the two entries of the
        // last file are both skipped.
        ASSERT_TRUE(e.registre->setShortcut("navigation.mode-details", QKeySequence(u8e("F2"))));
        repondreFichier(chemin);
        // Two answers wait at once: the file dialog opens first, then the box that reports the
        // result.
        auto vue = repondreBoite();
        e.dialogue->importSet();
        EXPECT_EQ(vue->titre, u8e(c.titre));
        EXPECT_TRUE(vue->texte.startsWith(c.texte)) << vue->texte.toStdString();
        const bool applique = vue->titre == u8e("Import terminé");
        // A refused file changes nothing; an applied one starts from the defaults.
        // (The applied file comes last: the status line keeps its text.)
        EXPECT_EQ(e.registre->overrideCount(), applique ? 0 : 1);
        EXPECT_EQ(e.etat(), applique ? u8e("Jeu importé.") : QString());
    }
    // This file was never written, so the dialog is accepted and the reading itself fails.
    repondreFichier(dossier.filePath("absent.json"));
    auto vue = repondreBoite();
    e.dialogue->importSet();
    EXPECT_EQ(vue->texte, u8e("Lecture impossible du fichier choisi."));
}

// A failed write is reported, never announced as exported, and an earlier
// file at that path stays whole.
TEST_F(ShortcutEditorTest, AFailedExportIsReportedAndKeepsTheOldFile) {
    QTemporaryDir dossier;
    EditeurEssai e;
    // Makes the exported text longer than the 40 bytes allowed below. The old file, at 33 bytes,
    // is under that limit.
    ASSERT_TRUE(e.registre->setShortcut("speededit.exposition", QKeySequence(u8e("R"))));
    const QString ancien = dossier.filePath("ancien.json");
    ecrireFichierEditeur(ancien, "{\"version\": 1, \"raccourcis\": {}}\n");
    const QString repertoire = dossier.filePath("un-dossier");
    QDir().mkpath(repertoire);

    struct rlimit avant {};
    // Only the soft limit is lowered later; the hard one stays, which is what allows the old value
    // to be put back.
    getrlimit(RLIMIT_FSIZE, &avant);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. When it is
    // ignored, the write fails with an error, much as on a full disk.
    const auto ancienSignal = std::signal(SIGXFSZ, SIG_IGN);
    const struct {
        const char* cas;
        QString chemin;
        rlim_t limite;
    } cas[] = {
        {"disque plein", ancien, 40},
        {"chemin d'un dossier", repertoire, avant.rlim_cur},
        {"dossier absent", dossier.filePath("absent/x.json"), avant.rlim_cur},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        repondreFichier(c.chemin);
        auto vue = repondreBoite();
        // Copied from the saved limits so that the hard limit is passed on unchanged.
        struct rlimit limite = avant;
        limite.rlim_cur = c.limite;
        // The limit holds for each file the process writes, so it is in force for the export alone
        // and lifted before anything else runs.
        setrlimit(RLIMIT_FSIZE, &limite);
        e.dialogue->exportSet();
        setrlimit(RLIMIT_FSIZE, &avant);
        EXPECT_EQ(vue->titre, "Export impossible");
        EXPECT_EQ(vue->texte, u8e("Écriture impossible (disque plein ou dossier en lecture seule") +
                                  vantorel::theme::kNbsp + "?).");
        // The status line must not claim a success that the box has just denied.
        EXPECT_FALSE(e.etat().startsWith(u8e("Jeu exporté")));
    }
    // The signal setting belongs to the whole process, so it is put back for the tests that
    // follow.
    std::signal(SIGXFSZ, ancienSignal);
    EXPECT_EQ(lireFichierEditeur(ancien), "{\"version\": 1, \"raccourcis\": {}}\n");
    // The folder chosen as a target must not have been replaced by a file.
    EXPECT_TRUE(QFileInfo(repertoire).isDir());
    EXPECT_EQ(QDir(dossier.path()).entryList(QDir::Files), QStringList{"ancien.json"});  // no temporary left
}

TEST_F(ShortcutEditorTest, WithoutRegistryEverythingStaysDisabled) {
    // With a null registry each call below has to return without opening a window: no answer is
    // scheduled, so a modal one would block the test for good.
    ShortcutEditorDialog dialogue(nullptr);
    dialogue.reload();
    dialogue.assignCurrent();
    dialogue.resetAll();
    dialogue.exportSet();
    dialogue.importSet();
    EXPECT_EQ(dialogue.findChild<QTreeWidget*>()->topLevelItemCount(), 0);
    EXPECT_FALSE(dialogue.findChild<QKeySequenceEdit*>()->isEnabled());
    // The size does not depend on the registry: the dialog is laid out in full even when it has
    // nothing to list.
    EXPECT_EQ(dialogue.size(), QSize(720, 560));
}
