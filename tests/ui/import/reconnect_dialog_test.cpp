// The relink dialog on catalogues built in code: the scan of missing
// originals and its suggestion, the prefix rewrite at a folder boundary after
// a confirmation that counts the photos it moves, the search by content, and
// closing while the search runs.
#include "tests/ui/import/import_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>

#include "catalog/catalog.h"
#include "ui/import/reconnect_dialog.h"

namespace vantorel {
namespace {

using arl_import::attendre;
using arl_import::enfant;
using arl_import::ImportTest;
using arl_import::kNb;

// Gives each test its own catalogue file under the folder sous() builds paths in. Tests fill it
// through ajouter(), hand it to a dialog, then read the stored path back with chemin() to see what
// the dialog wrote.
class ReconnectTest : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        std::string erreur;
        // release() gives the opened pointer up to the shared_ptr, which then owns it. A failed
        // open leaves it null, and the fatal check below keeps the test body from running.
        catalogue.reset(Catalog::open(sous("cat.ardelune").toStdString(), &erreur).release());
        ASSERT_TRUE(catalogue) << erreur;
    }
    // Needs no file on disk: name and extension come from the text of the path, and QFileInfo
    // gives a size of 0 when nothing is there. A refused insertion fails the test and returns -1.
    std::int64_t ajouter(const QString& chemin) {
        PhotoRecord r;
        r.file_path = chemin.toStdString();
        r.file_name = QFileInfo(chemin).fileName().toStdString();
        r.ext = QFileInfo(chemin).suffix().toLower().toStdString();
        r.file_size = QFileInfo(chemin).size();
        std::string erreur;
        const auto id = catalogue->addPhoto(r, &erreur);
        EXPECT_TRUE(id) << erreur;
        return id ? *id : -1;
    }
    // Asks the catalogue again at each call, so a rewrite by the dialog shows. An unknown id gives
    // an empty string.
    QString chemin(std::int64_t id) {
        const auto p = catalogue->photoById(id);
        return p ? QString::fromStdString(p->file_path.str()) : QString();
    }
    std::shared_ptr<Catalog> catalogue;
};

// Waits on the label as well as the flag, because the tests read the status text right afterwards
// and it must have left its progress form, which ends in "…".
bool scanFini(const ReconnectDialog& d) {
    return attendre([&] { return !d.scanEnCours() && !enfant<QLabel>(d, "reconnecterStatut")->text().endsWith("…"); });
}

// "/Volumes/A/Photos 2019/" and "/Volumes/A/Photos/" share their characters up to "Photos", yet
// the result goes back to "/Volumes/A/", the last whole folder in common. Paths sharing nothing
// but the root give an empty prefix, as do a relative path and an empty list.
TEST(ReconnectPrefix, TheSuggestionEndsAtTheLastCommonFolder) {
    struct Cas {
        QStringList chemins;
        QString attendu;
    } cas[] = {
        {{"/Volumes/A/Photos/2019/x.jpg", "/Volumes/A/Photos/2020/y.jpg"}, "/Volumes/A/Photos/"},
        {{"/Volumes/A/Photos/2019/x.jpg"}, "/Volumes/A/Photos/2019/"},
        {{"/Volumes/A/Photos 2019/x.jpg", "/Volumes/A/Photos/y.jpg"}, "/Volumes/A/"},
        {{"/x.jpg"}, ""},
        {{"/a/x.jpg", "/b/y.jpg"}, ""},
        {{"relatif.jpg"}, ""},
        {{}, ""},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.chemins.join(" | ").toStdString());
        EXPECT_EQ(ReconnectDialog::prefixeCommun(c.chemins), c.attendu);
    }
}

TEST_F(ReconnectTest, AllOriginalsPresentLeavesNothingToRelink) {
    const QStringList copies = arl_import::copier(sous("photos"), {"jpeg/Nikon_D90_DSC_0010.JPG",
                                                                   "jpeg/Canon_EOS_RP__MG_0633.JPG"});
    for (const QString& c : copies) ajouter(c);
    ReconnectDialog d(catalogue);
    ASSERT_TRUE(scanFini(d));
    EXPECT_EQ(enfant<QLabel>(d, "reconnecterStatut")->text(), "Tous les originaux sont accessibles (2 photos examinées).");
    EXPECT_FALSE(enfant<QPushButton>(d, "reconnecterValider")->isEnabled());
    EXPECT_EQ(enfant<QListWidget>(d, "reconnecterListe")->count(), 0);
}

TEST_F(ReconnectTest, OnlyTheFirst5000PhotosAreExamined) {
    std::vector<PhotoRecord> lot;
    for (int i = 0; i < 6000; ++i) {
        PhotoRecord r;
        // Nothing is created at these paths, so each photo the scan looks at counts as missing.
        r.file_path = sous(QStringLiteral("absent/%1.jpg").arg(i)).toStdString();
        r.file_name = std::to_string(i) + ".jpg";
        r.ext = "jpg";
        lot.push_back(r);
    }
    ASSERT_TRUE(catalogue->addPhotosBatch(lot).ok);
    ReconnectDialog d(catalogue);
    ASSERT_TRUE(scanFini(d));
    EXPECT_EQ(enfant<QLabel>(d, "reconnecterStatut")->text(),
              "5000 originaux introuvables sur 5000 examinés. (limité aux 5000 premières photos)");
    // The scan fills the old prefix by itself with the folder common to the missing photos.
    EXPECT_EQ(enfant<QLineEdit>(d, "reconnecterAncien")->text(), sous("absent/"));
    EXPECT_TRUE(enfant<QPushButton>(d, "reconnecterValider")->isEnabled());
}

// "/X/Photos" must not move "/X/Photos 2021/…", and neither end doubles or
// drops a separator; the count asked about is the count changed.
TEST_F(ReconnectTest, ThePrefixRewriteStopsAtAFolderAndAsksFirst) {
    const QString ancien = sous("X/Photos");
    const QString nouveau = sous("Y/Photos");
    const std::int64_t a = ajouter(ancien + "/2019/a.jpg");                 // missing
    // Begins with the same characters as the old prefix but goes on with a space instead of "/". A
    // plain comparison of leading text would move it too.
    const std::int64_t voisin = ajouter(sous("X/Photos 2021/z.jpg"));      // missing too, elsewhere
    // The copy is a second row with the same path. The scan therefore counts 3 missing rows
    // (photo, copy, neighbour), while the rewrite concerns 2.
    const auto copie = catalogue->createVirtualCopy(a);
    ASSERT_TRUE(copie);
    arl_import::copier(nouveau + "/2019", {"jpeg/Nikon_D90_DSC_0010.JPG"});
    // The file must bear the name the rewritten path will have, or the photo would still be
    // missing after the move.
    QFile::rename(nouveau + "/2019/Nikon_D90_DSC_0010.JPG", nouveau + "/2019/a.jpg");

    ReconnectDialog d(catalogue);
    ASSERT_TRUE(scanFini(d));
    EXPECT_EQ(enfant<QLabel>(d, "reconnecterStatut")->text().left(24), "3 originaux introuvables");
    enfant<QLineEdit>(d, "reconnecterAncien")->setText(ancien);   // no final "/"
    enfant<QLineEdit>(d, "reconnecterNouveau")->setText(nouveau); // none either
    auto* valider = enfant<QPushButton>(d, "reconnecterValider");

    arl_import::Repondeur repondeur;
    QString question;
    // Builds an answer that keeps the box's text and clicks the button with the given label. The
    // label is captured by value because the parameter ends with this call, while the answer runs
    // later.
    auto repondre = [&](const char* bouton) {
        return [&question, bouton](QWidget* w) {
            auto* boite = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(boite, nullptr);
            question = boite->text();
            for (QAbstractButton* b : boite->buttons())
                if (b->text() == QString::fromUtf8(bouton)) b->click();
        };
    };
    // Queued before the click, since the question is asked and answered inside click() itself.
    repondeur.reponses.push_back(repondre("Annuler"));
    valider->click();
    ASSERT_TRUE(repondeur.toutRepondu());
    EXPECT_EQ(question, "Le chemin de 2 photos passera de «" + kNb + ancien + "/" + kNb + "» à «" + kNb + nouveau +
                            "/" + kNb + "».");
    EXPECT_EQ(chemin(a), ancien + "/2019/a.jpg");  // "Annuler" changed nothing
    EXPECT_FALSE(d.occupe());

    QSignalSpy relies(&d, &ReconnectDialog::reconnected);
    QString bilan;
    repondeur.reponses.push_back(repondre("Reconnecter"));
    // The second box of the confirmed run is the closing summary, kept to be compared with
    // summary().
    repondeur.reponses.push_back([&](QWidget* w) {
        auto* boite = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(boite, nullptr);
        bilan = boite->text();
        boite->accept();
    });
    valider->click();
    // The rewrite may end after click() has returned, so both the summary box and the accepted
    // dialog are waited for.
    ASSERT_TRUE(attendre([&] { return !bilan.isEmpty() && d.result() == QDialog::Accepted; }));
    EXPECT_EQ(chemin(a), nouveau + "/2019/a.jpg");
    EXPECT_EQ(chemin(*copie), nouveau + "/2019/a.jpg");
    EXPECT_EQ(chemin(voisin), sous("X/Photos 2021/z.jpg"));
    ASSERT_EQ(relies.count(), 1);
    EXPECT_EQ(relies.at(0).at(0).toInt(), 2);  // both found at their rewritten path
    EXPECT_EQ(d.summary(), bilan);
}

TEST_F(ReconnectTest, ARenamedFileIsFoundByItsContent) {
    const QString original = arl_import::copier(sous("ancien"), {"jpeg/Canon_EOS_RP__MG_0633.JPG"}).front();
    const std::int64_t id = ajouter(original);
    QDir().mkpath(sous("nouveau/ailleurs"));
    // Folder and name both change while the bytes stay the same, so neither the old path nor the
    // file name can lead to the photo.
    ASSERT_TRUE(QFile::rename(original, sous("nouveau/ailleurs/renommee.jpg")));

    ReconnectDialog d(catalogue);
    ASSERT_TRUE(scanFini(d));
    enfant<QLineEdit>(d, "reconnecterAncien")->clear();  // no rewrite: the content search only
    enfant<QLineEdit>(d, "reconnecterNouveau")->setText(sous("nouveau"));
    QSignalSpy relies(&d, &ReconnectDialog::reconnected);
    arl_import::Repondeur repondeur;
    // One answer is enough: without a prefix to rewrite no confirmation comes first, and this one
    // closes the summary.
    repondeur.reponses.push_back([](QWidget* w) { qobject_cast<QMessageBox*>(w)->accept(); });
    enfant<QPushButton>(d, "reconnecterValider")->click();
    EXPECT_TRUE(d.occupe());
    EXPECT_EQ(enfant<QPushButton>(d, "reconnecterFermer")->text(), "Annuler");
    ASSERT_TRUE(attendre([&] { return d.result() == QDialog::Accepted; }));
    EXPECT_EQ(chemin(id), sous("nouveau/ailleurs/renommee.jpg"));
    ASSERT_EQ(relies.count(), 1);
    EXPECT_EQ(relies.at(0).at(0).toInt(), 1);
    // The single 1, in second place, stands for the one photo found by its content.
    EXPECT_EQ(d.summary(), retrouver::messageBilan(0, 1, 0, 0, 0, 0));
}

TEST_F(ReconnectTest, ClosingDuringTheSearchWaitsForItAndShowsNoBox) {
    // No file ever existed here and the one copied below is not its match, so the search ends
    // without moving the photo.
    const std::int64_t id = ajouter(sous("ancien/x.jpg"));
    arl_import::copier(sous("nouveau"), {"jpeg/Nikon_D90_DSC_0010.JPG"});
    ReconnectDialog d(catalogue);
    d.show();
    ASSERT_TRUE(scanFini(d));
    enfant<QLineEdit>(d, "reconnecterAncien")->clear();
    enfant<QLineEdit>(d, "reconnecterNouveau")->setText(sous("nouveau"));
    QSignalSpy relies(&d, &ReconnectDialog::reconnected);
    enfant<QPushButton>(d, "reconnecterValider")->click();
    ASSERT_TRUE(d.occupe());
    // Closing is put off while the search runs: the dialog stays up with its button disabled and
    // hides once the search has returned.
    d.reject();
    EXPECT_TRUE(d.isVisible());  // open until the search returns
    EXPECT_FALSE(enfant<QPushButton>(d, "reconnecterFermer")->isEnabled());
    bool boite = false;
    ASSERT_TRUE(attendre([&] {
        // Or-ed with its previous value, so that a box seen in one pass is still remembered when
        // the dialog has gone.
        boite = boite || qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
        return !d.isVisible();
    }));
    EXPECT_FALSE(boite);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    // The signal is sent and the summary filled even though nothing matched and the dialog ends as
    // rejected.
    EXPECT_EQ(relies.count(), 1);
    EXPECT_FALSE(d.summary().isEmpty());
    EXPECT_EQ(chemin(id), sous("ancien/x.jpg"));
}

// The scan supplies the old prefix, so the empty new folder is what stops the run. The message is
// shown within the click and no search starts.
TEST_F(ReconnectTest, ANewFolderIsRequired) {
    ajouter(sous("ancien/x.jpg"));
    ReconnectDialog d(catalogue);
    ASSERT_TRUE(scanFini(d));
    arl_import::Repondeur repondeur;
    QString texte;
    repondeur.reponses.push_back([&](QWidget* w) {
        texte = qobject_cast<QMessageBox*>(w)->text();
        qobject_cast<QMessageBox*>(w)->accept();
    });
    enfant<QPushButton>(d, "reconnecterValider")->click();
    EXPECT_EQ(texte, "Renseignez l'ancien préfixe et choisissez le nouveau dossier.");
    EXPECT_FALSE(d.occupe());
}

}  // namespace
}  // namespace vantorel
