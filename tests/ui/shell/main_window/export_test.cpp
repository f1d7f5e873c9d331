// The window's export hand-off: the menu entry and its service, the resume
// question of an interrupted batch, the one queue with its record and job
// card 2, and the post-export plug-ins.
#include "tests/ui/shell/main_window/entrees_acces.h"
#include "ui/shell/controleur_sorties.h"
#include "ui/shell/controleur_espace_synchro.h"
#include "tests/ui/shell/main_window/lots_support.h"
#include "tests/ui/shell/main_window/repondeur_modal.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QListWidget>
#include <QThreadPool>
#include <QFile>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

#include "export/export_photo.h"
#include "export/export_queue.h"
#include "ui/develop/develop_view.h"
#include "ui/shell/service_export.h"
#include "ui/shell/service_extensions.h"
#include "ui/shell/textes_export.h"
#include "ui/shell/widgets/pile_travaux.h"
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

using lots_test::Fenetre;
using testsfenetre::RepondeurModal;

// What the dialog double answers, and what the window asked of it.
struct EtatDialogue {
    // accepter, afficherDossier and reglages are set by a test before the window asks for the
    // dialog; the other fields are written by the doubles and read back by the test.
    bool accepter = true;
    bool afficherDossier = false;
    exporter::ExportSettings reglages;
    int crees = 0;
    int nombre = -1;
    bool agrandissement = false;
    qint64 preuve = -1;
    // Starts at -1, which a list size cannot give, so a selection never handed over differs from
    // an empty one.
    int selection = -1;
};

// Keeps nothing itself: the window receives the dialog as a unique_ptr and may destroy it at once,
// so whatever it was told goes to the shared state, where the test can still read it.
class DialogueDouble final : public DialogueExport {
public:
    explicit DialogueDouble(std::shared_ptr<EtatDialogue> e) : e_(std::move(e)) {}
    void ouvrirAgrandissement() override { e_->agrandissement = true; }
    void setProofPhoto(const PhotoRecord& p) override { e_->preuve = p.id; }
    void setSelectionPhotos(const std::vector<PhotoRecord>& v) override { e_->selection = int(v.size()); }
    // Answers at once without a nested event loop, so a test needs no modal responder to get past
    // the export dialog.
    int exec() override { return e_->accepter ? QDialog::Accepted : QDialog::Rejected; }
    exporter::ExportSettings settings() const override { return e_->reglages; }
    bool afficherDossierApresExport() const override { return e_->afficherDossier; }

private:
    std::shared_ptr<EtatDialogue> e_;
};

class ServiceDouble final : public ServiceExport {
public:
    explicit ServiceDouble(std::shared_ptr<EtatDialogue> e) : e_(std::move(e)) {}
    // The count grows over the whole test and is not reset per dialog, while nombre holds the
    // value of the last call only.
    std::unique_ptr<DialogueExport> creerDialogue(int n, QWidget*) override {
        ++e_->crees;
        e_->nombre = n;
        return std::make_unique<DialogueDouble>(e_);
    }

private:
    std::shared_ptr<EtatDialogue> e_;
};

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        lots_test::application();
        // Settings outlive a test, and a batch record left by an earlier one could raise the
        // resume question here.
        QSettings().clear();
        etat->reglages.destinationDir = sortie.path();
    }
    // The window's services: the export dialog double.
    Services avecExport() {
        Services s;
        s.exportation = std::make_shared<ServiceDouble>(etat);
        return s;
    }
    // Copies the records in row order, so index i in a test's table is row i of the grid's model.
    QList<PhotoRecord> photos(Fenetre& w) {
        QList<PhotoRecord> r;
        for (int i = 0; i < w.f.modele()->rowCount(); ++i) r << *w.f.modele()->recordAt(i);
        return r;
    }
    // Uses the settings as they stand at the call, so a test that changes reglages has to do so
    // before asking for the paths.
    QStringList prevus(const QList<PhotoRecord>& p) {
        QStringList r;
        for (const PhotoRecord& x : p) r << exporter::plannedOutputPath(x, etat->reglages);
        return r;
    }
    // A queue that was never made counts as finished. Otherwise it must be both stopped and empty,
    // since a waiting batch may still start after the running one. The last processEvents delivers
    // signals already posted to this thread; the result is false when 20 seconds pass first.
    static bool attendreExport(MainWindow& f) {
        const bool fini = arl_attente::attendreQue(
            [&] { return f.fileExport() == nullptr || (!f.fileExport()->isRunning() && f.fileExport()->pendingCount() == 0); },
            20000);
        QCoreApplication::processEvents();
        return fini;
    }
    // A missing key reads as an empty list, so isEmpty() holds both when the record was removed
    // and when it was never written.
    static QStringList enregistrement() { return QSettings().value(QStringLiteral("export/lotInacheve")).toStringList(); }

    std::shared_ptr<EtatDialogue> etat = std::make_shared<EtatDialogue>();
    QTemporaryDir sortie;
};

// The menu entry and the toolbar button are checked side by side: both exist without the service
// but are disabled, and both lead to the same dialog when it is there.
TEST_F(ExportTest, TheEntryFollowsItsServiceAndHandsTheSelectionToTheDialog) {
    const auto boutonExport = [](MainWindow& f) {
        return f.findChild<QToolButton*>(QStringLiteral("gridtoolbar.export"));
    };
    {
        Fenetre sans(3, "sans.vtcat");
        ASSERT_NE(EntreesTestAccess::exporter(sans.f), nullptr);
        ASSERT_NE(boutonExport(sans.f), nullptr);
        EXPECT_FALSE(EntreesTestAccess::exporter(sans.f)->isEnabled());
        EXPECT_FALSE(boutonExport(sans.f)->isEnabled());
    }
    Fenetre w(3, avecExport());
    QAction* entree = EntreesTestAccess::exporter(w.f);
    ASSERT_NE(entree, nullptr);
    auto* bouton = boutonExport(w.f);
    ASSERT_NE(bouton, nullptr);
    EXPECT_TRUE(entree->isEnabled());
    EXPECT_TRUE(bouton->isEnabled());

    // With nothing selected the request has to stop before the service is called, which is why the
    // number of dialogs stays at 0 and only the status text changes.
    w.f.grille()->selectionModel()->clearSelection();
    entree->trigger();
    EXPECT_EQ(etat->crees, 0);
    EXPECT_TRUE(w.etat().contains(QStringLiteral("Exporter\u00a0: aucune photo sélectionnée"))) << w.etat().toStdString();

    // A refused dialog queues nothing and records nothing.
    w.choisir({0, 2});
    etat->accepter = false;
    // Switched on although the dialog is refused, so the empty folder checked below comes from the
    // refusal and not from the option being off.
    etat->afficherDossier = true;
    bouton->click();
    EXPECT_EQ(etat->crees, 1);
    EXPECT_EQ(etat->nombre, 2);
    EXPECT_EQ(etat->selection, 2);
    // The proof photo is the first of the selection: rows 0 and 2 are chosen, so the id is that of
    // row 0.
    EXPECT_EQ(etat->preuve, w.f.modele()->recordAt(0)->id);
    EXPECT_FALSE(etat->agrandissement);
    // The queue is made on demand, so a null pointer here shows that the refusal came before any
    // export work.
    EXPECT_EQ(w.f.fileExport(), nullptr);
    EXPECT_TRUE(enregistrement().isEmpty());
    EXPECT_TRUE(EntreesTestAccess::dossierApresExport(w.f).isEmpty());

    // The develop view's export with enlargement opens the upscale settings.
    emit w.f.vueDeveloppement()->exportAgrandissementDemande();
    // The count goes from 1 to 2 because this request makes a dialog of its own; it is refused as
    // well, since accepter is still false.
    EXPECT_EQ(etat->crees, 2);
    EXPECT_TRUE(etat->agrandissement);
}

// The question appears only for a partly exported batch of the record; its
// answer decides whether existing files are skipped.
TEST_F(ExportTest, ResumeQuestionOfAnInterruptedBatch) {
    // Aucune means that no question is expected, so no answer is queued for that row; the other
    // three name the button to press.
    enum Reponse { Aucune, Reprendre, ToutReexporter, Annuler };
    // The question needs a file that is both recorded and present, at least one photo left to do,
    // and overwriting off. With photo 0 recorded and files 1 and 2 present, nothing overlaps and
    // no question comes; with all five there, nothing remains to resume.
    const struct Cas {
        const char* nom;
        std::vector<int> enregistres;  // photos whose planned file is in the record
        std::vector<int> presents;     // photos whose planned file exists
        bool remplacer;
        Reponse reponse;
        const char* texte;   // the question's text, empty: no question
        // Its number is the batch less the files found: 5 - 2 gives "3 restantes", 5 - 1 gives "4
        // restantes".
        const char* bouton;  // the resume button
        // Only the resume answer skips files. The value of the cancelled row is not compared, as
        // that row leaves the loop before the end text is read.
        int sautes;          // skipped by the export
    } cas[] = {
        {"no record", {}, {0, 1}, false, Aucune, "", "", 0},
        {"whole batch there", {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, false, Aucune, "", "", 0},
        {"files not in the record", {0}, {1, 2}, false, Aucune, "", "", 0},
        {"overwrite", {0, 1, 2, 3, 4}, {0, 1}, true, Aucune, "", "", 0},
        {"two of five, resume", {0, 1, 2, 3, 4}, {0, 1}, false, Reprendre,
         "2 fichiers de ce lot existent déjà dans le dossier de destination.", "Reprendre (3 restantes)", 2},
        {"one of five, export all", {0, 1, 2, 3, 4}, {3}, false, ToutReexporter,
         "1 fichier de ce lot existe déjà dans le dossier de destination.", "Reprendre (4 restantes)", 0},
        {"cancelled", {0, 1, 2, 3, 4}, {0, 1}, false, Annuler,
         "2 fichiers de ce lot existent déjà dans le dossier de destination.", "Reprendre (3 restantes)", 0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        QSettings().clear();
        // Files exported by the previous row would count as already present. removeRecursively
        // also deletes the folder itself, so it is made again before the dummy files are written.
        QDir(sortie.path()).removeRecursively();
        QDir().mkpath(sortie.path());
        Fenetre w(5, avecExport());
        // Set before the paths are computed, because prevus() reads these same settings.
        etat->reglages.overwrite = c.remplacer;
        etat->afficherDossier = true;
        const QList<PhotoRecord> lot = photos(w);
        const QStringList chemins = prevus(lot);
        QStringList record;
        for (int i : c.enregistres) record << chemins[i];
        // An empty list is not stored, so the "no record" row runs with the key absent.
        if (!record.isEmpty()) QSettings().setValue(QStringLiteral("export/lotInacheve"), record);
        for (int i : c.presents) {
            // One byte is enough: the question goes by the file's presence under the planned name,
            // not by a readable image.
            QFile fichier(chemins[i]);
            ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
            fichier.write("x");
        }

        RepondeurModal repondeur;
        QString texte, bouton, defaut;
        // The answer has to be queued before exporterPhotos, because the question is modal and
        // that call does not go on until a button is pressed.
        if (c.reponse != Aucune)
            repondeur.reponses.push_back([&](QWidget* widget) {
                auto* boite = qobject_cast<QMessageBox*>(widget);
                if (boite == nullptr) return false;
                // The texts are copied before the click, since the box closes with it and may be
                // gone when the checks run.
                texte = boite->text();
                auto* reprendre = boite->findChild<QPushButton*>(QStringLiteral("repriseReprendre"));
                if (reprendre == nullptr) return false;
                bouton = reprendre->text();
                // Without a default button the string stays empty, and the comparison with the
                // resume button fails instead of following a null pointer.
                defaut = boite->defaultButton() ? boite->defaultButton()->text() : QString();
                if (c.reponse == Reprendre) reprendre->click();
                if (c.reponse == ToutReexporter)
                    boite->findChild<QPushButton*>(QStringLiteral("repriseToutReexporter"))->click();
                if (c.reponse == Annuler) boite->button(QMessageBox::Cancel)->click();
                return true;
            });
        w.effacerEtat();
        w.f.sorties().exporterPhotos(lot, false);
        EXPECT_TRUE(repondeur.toutRepondu());
        // Only the responder fills texte, so in the rows without a question it is still empty and
        // equals the table's empty text.
        EXPECT_EQ(texte, QString::fromUtf8(c.texte));
        if (c.reponse != Aucune) {
            EXPECT_EQ(bouton, QString::fromUtf8(c.bouton));
            EXPECT_EQ(defaut, bouton);
        }
        // Cancelling must leave everything as it was: no queue, the old record intact so that the
        // question can be asked again, and no folder to show.
        if (c.reponse == Annuler) {
            EXPECT_EQ(w.f.fileExport(), nullptr);
            EXPECT_EQ(enregistrement(), record);
            EXPECT_TRUE(EntreesTestAccess::dossierApresExport(w.f).isEmpty());
            continue;
        }
        // Started at once: the record names the whole batch, card 2 reads 0/5.
        EXPECT_EQ(enregistrement(), chemins);
        EXPECT_EQ(w.f.libelleCarteExport(), QStringLiteral("Export 0/5"));
        EXPECT_TRUE(w.f.pileDesTravaux()->present(2));
        EXPECT_EQ(EntreesTestAccess::dossierApresExport(w.f), sortie.path());
        ASSERT_TRUE(attendreExport(w.f));
        // The batch's end reaches the window after the queue has stopped.
        ASSERT_TRUE(arl_attente::attendreQue([&] { return w.etat().contains(QStringLiteral("Export terminé")); }, 20000))
            << w.etat().toStdString();
        EXPECT_TRUE(enregistrement().isEmpty());
        const QString fin = w.etat();
        // Compares two booleans, so it also checks absence: with 2 skipped the phrase must be
        // there, with 0 the end text must not contain a "0 déjà exportés" part.
        EXPECT_EQ(fin.contains(QStringLiteral("%1 déjà exportés, sautés").arg(c.sautes)), c.sautes > 0)
            << fin.toStdString();
    }
}

// Three batches go through one queue: one photo that starts at once, three that wait behind it,
// then all four, which are stopped. The record is followed through each stage.
TEST_F(ExportTest, AQueuedBatchIsNotRecordedAndACancelledOneKeepsItsRecord) {
    Fenetre w(4, avecExport());
    const QList<PhotoRecord> tout = photos(w);
    etat->afficherDossier = false;
    w.f.sorties().exporterPhotos({tout[0]}, false);
    const QStringList premier = prevus({tout[0]});
    EXPECT_EQ(enregistrement(), premier);
    EXPECT_EQ(w.f.libelleCarteExport(), QStringLiteral("Export 0/1"));
    // The running batch's end has not been delivered yet: this one waits.
    etat->afficherDossier = true;
    w.f.sorties().exporterPhotos(tout.mid(1), false);
    EXPECT_TRUE(w.etat().contains(QStringLiteral("Export mis en file (3 photos)…"))) << w.etat().toStdString();
    // The record still belongs to the running batch. Had the waiting one replaced it, an
    // interruption now would lose track of the files being written.
    EXPECT_EQ(enregistrement(), premier);
    // Counts waiting batches, not photos: the three photos queued above make one entry.
    EXPECT_EQ(w.f.fileExport()->pendingCount(), 1);
    // The first batch had the option off, so this folder comes from the waiting batch and is noted
    // when it is queued, not when it starts.
    EXPECT_EQ(EntreesTestAccess::dossierApresExport(w.f), sortie.path());
    ASSERT_TRUE(attendreExport(w.f));
    // The batch's end reaches the window after the queue has stopped.
    EXPECT_TRUE(arl_attente::attendreQue([&] { return enregistrement().isEmpty(); }, 20000)) << enregistrement().join(' ').toStdString();
    // The first ten characters are exactly "Export 3/3"; a photo name may follow them. The count
    // is that of the second batch alone, not 4 of 4.
    EXPECT_EQ(w.f.libelleCarteExport().left(10), QStringLiteral("Export 3/3"));

    // Stopped from its job card: the record survives for a later resume.
    w.f.sorties().exporterPhotos(tout, false);
    PileTravaux::Travail* carte = w.f.pileDesTravaux()->parRang(2);
    ASSERT_NE(carte, nullptr);
    // detail() describes the card at the time of the call. The copy keeps the cancel action, and
    // the card has to be asked again to see that it can no longer be cancelled.
    DetailTravail d = carte->detail();
    ASSERT_TRUE(d.annulable);
    d.annuler();
    EXPECT_FALSE(carte->detail().annulable);
    ASSERT_TRUE(attendreExport(w.f));
    // The whole batch stays recorded, with the files already written, because the resume question
    // works out the remainder from what exists on disk.
    EXPECT_EQ(enregistrement(), prevus(tout));
    // How many files were finished when the stop took effect depends on timing, so any number is
    // accepted, with singular or plural endings.
    EXPECT_TRUE(w.etat().contains(QRegularExpression(QStringLiteral("Export annulé\u00a0: \\d+ fichiers? conservés?"))))
        << w.etat().toStdString();
}

TEST_F(ExportTest, JobCardLabels) {
    const QString nbsp(QChar(0x00A0));
    // The name is introduced by a no-break space and a colon, the stage by a comma. A stage
    // without a name follows the count directly, as in "Export 2/5, agrandissement IA…", and no
    // colon is left behind.
    const struct {
        int fait, total;
        const char* nom;
        const char* etape;
        QString attendu;
    } cas[] = {
        {0, 1, "", "", QStringLiteral("Export 0/1")},
        {3, 12, "a.jpg", "", QStringLiteral("Export 3/12") + nbsp + QStringLiteral(": a.jpg")},
        {3, 12, "a.jpg", "agrandissement IA",
         QStringLiteral("Export 3/12") + nbsp + QStringLiteral(": a.jpg, agrandissement IA…")},
        {2, 5, "", "agrandissement IA", QStringLiteral("Export 2/5, agrandissement IA…")},
    };
    for (const auto& c : cas)
        EXPECT_EQ(texteProgressionExport(c.fait, c.total, QString::fromUtf8(c.nom), QString::fromUtf8(c.etape)),
                  c.attendu);

    // The stage joins the label of the photo in progress; the next progress drops it.
    Fenetre w(1);
    EntreesTestAccess::progressionExport(w.f, 3, 12, QStringLiteral("a.jpg"));
    EntreesTestAccess::etapeExport(w.f, QStringLiteral("a.jpg"), 1);
    // Compared with the table's third row, so the card must show the very text that
    // texteProgressionExport builds from the same values.
    EXPECT_EQ(w.f.libelleCarteExport(), cas[2].attendu);
    EntreesTestAccess::progressionExport(w.f, 4, 12, QStringLiteral("b.jpg"));
    EXPECT_EQ(w.f.libelleCarteExport(), QStringLiteral("Export 4/12") + nbsp + QStringLiteral(": b.jpg"));
}

// The end texts of a job, cancelled or not, with and without skipped photos.
TEST_F(ExportTest, EndTexts) {
    // Both 0 and 1 take the singular, as in "0 fichier" and "1 déjà exporté, sauté". The skipped
    // part is left out when it is 0, and skipped photos are not added to the exported ones: 9 and
    // 3 stay two numbers.
    const struct {
        int exportes, sautes;
        bool annule;
        const char* attendu;
    } cas[] = {
        {12, 0, false, "Export terminé\u00a0: 12 fichiers"},
        {1, 0, false, "Export terminé\u00a0: 1 fichier"},
        {9, 3, false, "Export terminé\u00a0: 9 fichiers · 3 déjà exportés, sautés"},
        {0, 5, false, "Export terminé\u00a0: 0 fichier · 5 déjà exportés, sautés"},
        {4, 0, true, "Export annulé\u00a0: 4 fichiers conservés"},
        {1, 1, true, "Export annulé\u00a0: 1 fichier conservé · 1 déjà exporté, sauté"},
        {0, 0, true, "Export annulé\u00a0: 0 fichier conservé"},
    };
    for (const auto& c : cas) EXPECT_EQ(texteFinExport(c.exportes, c.sautes, c.annule), QString::fromUtf8(c.attendu));
}

// QDesktopServices calls its handler by method name through the meta-object system, so this has to
// be a QObject with a real slot; its Q_OBJECT is why the file ends by including its own moc
// output.
class AttrapeDossierExport : public QObject {
    Q_OBJECT
public:
    QList<QUrl> ouverts;
public slots:
    void ouvrir(const QUrl& url) { ouverts << url; }
};

// The end of a job that was not stopped: the record dropped, the folder shown
// when files were written (errors or not), the errors in the bubble's details.
TEST_F(ExportTest, EndOfAJobShowsTheFolderThenTheErrors) {
    AttrapeDossierExport attrape;
    // Sends file URLs to the catcher instead of the desktop's file manager, so the opened folder
    // can be compared and no window appears during the run.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &attrape, "ouvrir");
    // The folder opens only when the option is on and at least one file was written: 3 written
    // opens it, 0 written with 3 skipped does not, and 2 written with one error still does.
    const struct {
        const char* nom;
        int exportes, sautes;
        QList<QString> erreurs;
        bool afficher;
        bool ouvert;
    } cas[] = {
        {"clean", 3, 0, {}, true, true},
        {"everything skipped", 0, 3, {}, true, false},
        {"option off", 3, 0, {}, false, false},
        {"errors", 2, 0, {QStringLiteral("c.jpg\u00a0: disque plein")}, true, true},
    };
    Fenetre w(1);
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        attrape.ouverts.clear();
        // A planted record: the path need not exist, it only has to be gone once the end of the
        // job has been handled.
        QSettings().setValue(QStringLiteral("export/lotInacheve"), QStringList{QStringLiteral("/x/a.jpg")});
        EntreesTestAccess::poserDossierApresExport(w.f, c.afficher ? sortie.path() : QString());
        // Puts up job card 2 with no queue behind it, so finExport can be called directly with the
        // counts of the row.
        w.f.sorties().armerProgressionExport(3);
        EntreesTestAccess::etapeExport(w.f, QStringLiteral("a.jpg"), 1);
        ASSERT_TRUE(w.f.pileDesTravaux()->present(2));
        w.effacerEtat();
        EntreesTestAccess::finExport(w.f, c.exportes, c.sautes, c.erreurs);
        EXPECT_TRUE(enregistrement().isEmpty());
        // The whole list is compared, so a folder opened twice would fail as well.
        EXPECT_EQ(attrape.ouverts, c.ouvert ? QList<QUrl>{QUrl::fromLocalFile(sortie.path())} : QList<QUrl>{});
        EXPECT_FALSE(w.f.pileDesTravaux()->present(2));
        const QString attendu = texteFinExport(c.exportes, c.sautes, false);
        EXPECT_TRUE(w.etat().contains(attendu)) << w.etat().toStdString();
        if (c.erreurs.isEmpty()) continue;
        // The details button opens the error lines under their title.
        QToolButton* details = nullptr;
        for (QToolButton* b : w.f.findChildren<QToolButton*>())
            if (b->text() == QStringLiteral("Voir les détails")) details = b;
        ASSERT_NE(details, nullptr);
        RepondeurModal repondeur;
        QString titre, corps;
        repondeur.reponses.push_back([&](QWidget* widget) {
            auto* boite = qobject_cast<QMessageBox*>(widget);
            if (boite == nullptr) return false;
            titre = boite->windowTitle();
            corps = boite->text();
            boite->accept();
            return true;
        });
        details->click();
        // Polled for up to three seconds, so the box may also open after click() has returned.
        EXPECT_TRUE(arl_attente::attendreQue([&] { return repondeur.toutRepondu(); }, 3000));
        EXPECT_EQ(titre, QStringLiteral("Erreurs d'export"));
        EXPECT_EQ(corps, c.erreurs.first());
    }
    // The handler is registered for the whole process and attrape is local to this test, so the
    // registration must not outlast it.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

// Steps 0 and 2 carry no label: going from one to the other leaves the card
// as it is; the warnings come in their own bubble.
TEST_F(ExportTest, StepChangesWithoutLabelAndWarnings) {
    Fenetre w(1);
    w.f.sorties().armerProgressionExport(10);
    EntreesTestAccess::progressionExport(w.f, 3, 10, QStringLiteral("a.jpg"));
    // Reference label with the photo's name and no stage; the checks that follow compare against
    // it.
    const QString avant = w.f.libelleCarteExport();
    EntreesTestAccess::etapeExport(w.f, QStringLiteral("a.jpg"), 0);
    EntreesTestAccess::etapeExport(w.f, QStringLiteral("a.jpg"), 2);
    EXPECT_EQ(w.f.libelleCarteExport(), avant);
    EntreesTestAccess::etapeExport(w.f, QStringLiteral("a.jpg"), 1);
    EXPECT_EQ(w.f.libelleCarteExport(), avant + QStringLiteral(", agrandissement IA…"));
    EntreesTestAccess::etapeExport(w.f, QStringLiteral("a.jpg"), 2);
    EXPECT_EQ(w.f.libelleCarteExport(), avant + QStringLiteral(", agrandissement IA…"))
        << "kept until the next photo starts";
    // A total that differs from the bar's range re-ranges it first.
    EntreesTestAccess::progressionExport(w.f, 11, 12, QStringLiteral("b.jpg"));
    EXPECT_EQ(w.f.libelleCarteExport(), QStringLiteral("Export 11/12\u00a0: b.jpg"));

    w.effacerEtat();
    EntreesTestAccess::avertissementsExport(
        w.f, {QStringLiteral("a.jpg\u00a0: profil absent"), QStringLiteral("b.jpg\u00a0: profil absent")});
    EXPECT_TRUE(w.etat().contains(QStringLiteral("Export terminé avec 2 avertissements"))) << w.etat().toStdString();
}

// A host double: its plug-ins, and the calls it received in order.
class HoteExportDouble final : public HoteExtensions {
public:
    mutable QMutex verrou;
    QList<ExtensionConnue> liste;
    QString echoue;  // "plug-in|file" of a call that fails
    int decouvertes = 0;
    QStringList appels;
    QStringList activations;
    std::atomic<bool> retenu{false};  // holds every call until released
    // This counter and the flag below point into the fixture, so they can still be read once the
    // host itself is gone.
    std::atomic<int>* faits = nullptr;
    std::atomic<bool>* detruit = nullptr;
    ~HoteExportDouble() override {
        if (detruit != nullptr) detruit->store(true);
    }
    void decouvrir() override { ++decouvertes; }
    // Returns a copy taken under the lock, so a caller can walk it while activer changes the
    // original.
    QList<ExtensionConnue> extensions() const override {
        QMutexLocker l(&verrou);
        return liste;
    }
    QStringList dossiers() const override { return {}; }
    void activer(const QString& id, bool active) override {
        QMutexLocker l(&verrou);
        for (ExtensionConnue& e : liste)
            if (e.id == id) e.activee = active;
        activations << id;
    }
    void accorder(const QString&, int) override {}
    // Waits before taking the lock, so a held call does not block extensions() or activer(). It
    // then logs id, file and point, such as "B|/x/1.jpg|export-post", and succeeds unless id and
    // file match echoue.
    ResultatAppelExtension appeler(const QString& id, const QString& point, const QJsonObject& params) override {
        while (retenu.load()) QThread::msleep(2);
        const QString appel = id + QLatin1Char('|') + params.value(QStringLiteral("fichier")).toString();
        QMutexLocker l(&verrou);
        appels << appel + QLatin1Char('|') + point;
        if (faits != nullptr) ++*faits;
        ResultatAppelExtension r;
        r.reussi = appel != echoue;
        return r;
    }
};

ExtensionConnue extension(const char* id, bool valide, bool active, QStringList points) {
    ExtensionConnue e;
    e.id = QString::fromUtf8(id);
    e.nom = e.id;
    e.manifesteValide = valide;
    e.activee = active;
    e.pointsExtension = std::move(points);
    return e;
}

class ExportExtensionsTest : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        // Runs when the window first needs a host. The unique_ptr hands over ownership, and the
        // fixture keeps only a raw pointer, null until then and valid only as long as the host
        // lives.
        services.hoteExtensions = [this] {
            auto h = std::make_unique<HoteExportDouble>();
            hote = h.get();
            h->liste = liste;
            // Set before the host is handed over, so even its first call is held.
            h->retenu = retenirDesLeDebut;
            h->faits = &appelsFaits;
            h->detruit = &hoteDetruit;
            return h;
        };
    }
    bool attendreResume(Fenetre& w) {
        return arl_attente::attendreQue([&] { return w.etat().contains(QStringLiteral("Extensions export")); }, 5000);
    }
    // The window's services: the plug-in host double.
    Services services;
    HoteExportDouble* hote = nullptr;
    QList<ExtensionConnue> liste;
    bool retenirDesLeDebut = false;
    std::atomic<int> appelsFaits{0};
    std::atomic<bool> hoteDetruit{false};
};

TEST_F(ExportExtensionsTest, PostExportPluginsRunInTheHostsOrderOncePerFile) {
    const QStringList post{QStringLiteral("export-post")};
    // Only B and A qualify: "off" is switched off, "bad" has an invalid manifest and "other"
    // serves another point. A names export-post second, so the whole list of points has to be
    // searched.
    liste = {extension("B", true, true, post), extension("off", true, false, post), extension("bad", false, true, post),
             extension("other", true, true, {QStringLiteral("import-post")}),
             extension("A", true, true, {QStringLiteral("menu"), QStringLiteral("export-post")})};
    Fenetre w(1, services);
    // No written file: no host is even made.
    w.f.sorties().runExportPostPlugins({});
    EXPECT_EQ(hote, nullptr);

    w.effacerEtat();
    w.f.sorties().runExportPostPlugins({QStringLiteral("/x/1.jpg"), QStringLiteral("/x/2.jpg")});
    ASSERT_NE(hote, nullptr);
    ASSERT_TRUE(attendreResume(w));
    // B comes first because the host lists it first, not by name, and each plug-in gets both files
    // before the next one starts: 2 plug-ins by 2 files make 4 calls.
    EXPECT_EQ(hote->appels, (QStringList{"B|/x/1.jpg|export-post", "B|/x/2.jpg|export-post",
                                         "A|/x/1.jpg|export-post", "A|/x/2.jpg|export-post"}));
    EXPECT_TRUE(w.etat().contains(QStringLiteral("Extensions export\u00a0: 4 appels réussis"))) << w.etat().toStdString();
    ASSERT_TRUE(arl_attente::attendreQue([&] { return w.f.tachesEnCours().isEmpty(); }, 2000));

    // A failed call is counted and the others still run; discovery happened once.
    hote->echoue = QStringLiteral("B|/x/3.jpg");
    w.effacerEtat();
    w.f.sorties().runExportPostPlugins({QStringLiteral("/x/3.jpg")});
    ASSERT_TRUE(attendreResume(w));
    EXPECT_TRUE(w.etat().contains(QStringLiteral("Extensions export\u00a0: 1 réussi, 1 échec"))) << w.etat().toStdString();
    EXPECT_EQ(hote->appels.size(), 6);
    EXPECT_EQ(hote->decouvertes, 1);

    // No plug-in of the point: no task, no text.
    hote->liste = {hote->liste[3]};
    w.effacerEtat();
    w.f.sorties().runExportPostPlugins({QStringLiteral("/x/4.jpg")});
    EXPECT_TRUE(w.f.tachesEnCours().isEmpty());
    // An absence cannot be waited for, so a call started by mistake gets 50 ms to show itself.
    QTest::qWait(50);
    EXPECT_EQ(hote->appels.size(), 6);
    EXPECT_FALSE(w.etat().contains(QStringLiteral("Extensions export")));
}

// The dialog and the export share one host: a plug-in switched on in the
// dialog is called by the next export; while a call runs the dialog shows the
// table without scanning the folders again.
TEST_F(ExportExtensionsTest, TheDialogAndTheExportShareOneHost) {
    liste = {extension("web", true, false, {QStringLiteral("export-post")})};
    Fenetre w(1, services);
    RepondeurModal repondeur;
    // Ticks the first plug-in and confirms. It is used for all three openings; from the second on
    // the box is already ticked and the dialog is merely confirmed.
    const auto cocherEtAppliquer = [&](QWidget* widget) {
        auto* liste = widget->findChild<QListWidget*>();
        auto* boutons = widget->findChild<QDialogButtonBox*>();
        if (liste == nullptr || boutons == nullptr) return false;
        liste->item(0)->setCheckState(Qt::Checked);
        boutons->button(QDialogButtonBox::Ok)->click();
        return true;
    };
    repondeur.reponses.push_back(cocherEtAppliquer);
    w.f.espaceSynchro().openPluginsDialog();
    ASSERT_TRUE(repondeur.toutRepondu());
    ASSERT_NE(hote, nullptr);
    HoteExportDouble* premier = hote;
    EXPECT_EQ(hote->decouvertes, 1);

    // Held before the export step starts, so its call is certain to be still running when the
    // dialog opens again.
    hote->retenu = true;
    w.effacerEtat();
    w.f.sorties().runExportPostPlugins({QStringLiteral("/x/1.jpg")});
    EXPECT_EQ(hote, premier) << "one host";
    EXPECT_EQ(w.f.tachesEnCours(), QStringList{QStringLiteral("Extensions après l'export")});
    EXPECT_EQ(hote->decouvertes, 1) << "the dialog's host is used as it is";
    repondeur.reponses.push_back(cocherEtAppliquer);
    w.f.espaceSynchro().openPluginsDialog();
    ASSERT_TRUE(repondeur.toutRepondu());
    EXPECT_EQ(hote->decouvertes, 1) << "no scan while a call runs";
    hote->retenu = false;
    ASSERT_TRUE(attendreResume(w));
    EXPECT_EQ(hote->appels, QStringList{QStringLiteral("web|/x/1.jpg|export-post")});
    // The third opening may scan only when no call is running, so the task has to be gone first.
    EXPECT_TRUE(arl_attente::attendreQue([&] { return w.f.tachesEnCours().isEmpty(); }, 2000));

    repondeur.reponses.push_back(cocherEtAppliquer);
    w.f.espaceSynchro().openPluginsDialog();
    ASSERT_TRUE(repondeur.toutRepondu());
    EXPECT_EQ(hote->decouvertes, 2) << "scanned again once the calls have ended";
}

// A call that outlives its window still ends on the host it started with,
// which goes with the last call.
TEST_F(ExportExtensionsTest, ACallOutlivesItsWindow) {
    liste = {extension("web", true, true, {QStringLiteral("export-post")})};
    // Must precede the window's request for a host, because the factory copies the flag at that
    // moment.
    retenirDesLeDebut = true;
    {
        Fenetre w(1, services);
        w.f.sorties().runExportPostPlugins({QStringLiteral("/x/1.jpg")});
        ASSERT_NE(hote, nullptr);
    }
    EXPECT_FALSE(hoteDetruit.load()) << "held by the running call";
    // The pointer is still valid here: the check above has shown that the host outlived the
    // window. Once released it may be destroyed at any time, so the number of calls is read from
    // the fixture.
    hote->retenu = false;
    ASSERT_TRUE(arl_attente::attendreQue([&] { return hoteDetruit.load(); }, 5000));
    EXPECT_EQ(appelsFaits.load(), 1);
}

}  // namespace
}  // namespace vantorel

#include "export_test.moc"
