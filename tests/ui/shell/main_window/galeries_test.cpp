// A client's gallery selection, offscreen, with a double of the gallery
// service: the imported summary and its details (lines without a photo id,
// the client's comments shown as plain text, never as markup), and the
// warnings of a file that cannot be read, parsed or applied; applied on the
// catalogue's writer, the window going on while another program holds the
// catalogue's write lock.
#include "tests/ui/shell/main_window/fusions_acces.h"
#include "ui/shell/controleur_sorties.h"
#include "tests/support/delai_evenement.h"
#include "tests/ui/shell/main_window/repondeur_modal.h"

#include "ui/publish/albums_panel.h"
#include "ui/publish/galleries_panel.h"
#include "ui/shell/service_galeries.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>

#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

using testsfenetre::RepondeurModal;

class GaleriesDouble : public ServiceGaleries {
public:
    SelectionGalerie lue;
    RapportSelection rapport;
    QByteArray contenuRecu;
    int appliquee = 0;
    int actualisee = 0;
    SelectionGalerie lireSelection(const QByteArray& contenu) override {
        contenuRecu = contenu;
        return lue;
    }
    RapportSelection appliquerSelection(Catalog& catalogue, const SelectionGalerie&) override {
        ++appliquee;
        if (ecrire) ecrire(catalogue);
        return rapport;
    }
    // What the application writes into the catalogue, when set.
    std::function<void(Catalog&)> ecrire;
    void actualiserGaleries() override { ++actualisee; }
};

// What a message box showed, as the user saw it.
struct BoiteVue {
    QString titre, texte, informatif;
    Qt::TextFormat formatInformatif = Qt::AutoText;
};

RepondeurModal::Reponse lireBoite(BoiteVue* vue) {
    return [vue](QWidget* w) {
        auto* boite = qobject_cast<QMessageBox*>(w);
        if (boite == nullptr) return false;
        vue->titre = boite->windowTitle();
        vue->texte = boite->text();
        vue->informatif = boite->informativeText();
        if (auto* l = boite->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            vue->formatInformatif = l->textFormat();
        boite->accept();
        return true;
    };
}

class GaleriesTest : public testsfusions::FenetreCatalogue {
protected:
    void SetUp() override {
        FenetreCatalogue::SetUp();
        double_ = std::make_shared<GaleriesDouble>();
        services.galeries = double_;
    }
    QString fichierSelection() {
        const QString p = dossier.filePath(QStringLiteral("selection.json"));
        QFile e(p);
        e.open(QIODevice::WriteOnly);
        e.write("{\"lists\":[]}");
        return p;
    }
    BoiteVue importer(const QString& p) {
        BoiteVue vue;
        RepondeurModal repondeur;
        repondeur.reponses.push_back(lireBoite(&vue));
        f->sorties().importerSelectionGalerie(p);
        // The report comes once the writer applied the selection.
        EXPECT_TRUE(arl_attente::attendreQue([&repondeur] { return repondeur.toutRepondu(); }, 15000));
        EXPECT_TRUE(arl_attente::attendreQue([this] { return !f->ecrituresEnCours(); }, 15000));
        return vue;
    }
    std::shared_ptr<GaleriesDouble> double_;
};

TEST_F(GaleriesTest, SummaryWithSkippedLinesAndCommentsShownAsPlainText) {
    ouvrir(2);
    double_->lue.sansIdentifiant = 2;
    double_->rapport.importees = 5;
    double_->rapport.resume = {QStringLiteral("Favoris\u00a0: 4 photos"), QStringLiteral("Tirages\u00a0: 1 photo")};
    double_->rapport.commentaires = {QStringLiteral("IMG_1.jpg : <b>plus</b> clair <img src=x>"),
                                     QStringLiteral("IMG_2.jpg : recadrer")};
    const BoiteVue vue = importer(fichierSelection());
    EXPECT_EQ(double_->contenuRecu, QByteArray("{\"lists\":[]}"));
    EXPECT_EQ(vue.titre, QStringLiteral("Sélection importée"));
    EXPECT_EQ(vue.texte, QStringLiteral("5 photos importées."));
    EXPECT_EQ(vue.informatif,
              QStringLiteral("Favoris\u00a0: 4 photos\nTirages\u00a0: 1 photo\n\n2 lignes sans identifiant de photo\u00a0: non "
                             "importables. Une sélection ne s'importe jamais par nom de fichier.\n\nCommentaires du "
                             "client, enregistrés (menu contextuel de la galerie, «\u00a0Commentaires du client…\u00a0»)\u00a0:\n"
                             "IMG_1.jpg : <b>plus</b> clair <img src=x>\nIMG_2.jpg : recadrer"));
    EXPECT_EQ(vue.formatInformatif, Qt::PlainText) << "the client's text is never read as markup";
    EXPECT_EQ(double_->actualisee, 1);
}

TEST_F(GaleriesTest, WithoutCommentsOrSkippedLinesTheDetailsAreTheSummaryAlone) {
    ouvrir(1);
    double_->rapport.importees = 1;
    double_->rapport.resume = {QStringLiteral("Favoris\u00a0: 1 photo")};
    const BoiteVue vue = importer(fichierSelection());
    EXPECT_EQ(vue.texte, QStringLiteral("1 photo importée."));
    EXPECT_EQ(vue.informatif, QStringLiteral("Favoris\u00a0: 1 photo"));
}

TEST_F(GaleriesTest, UnreadableUnparsableAndUnappliedSelectionsEndInAWarning) {
    ouvrir(1);
    const QString absent = dossier.filePath(QStringLiteral("absent.json"));
    BoiteVue vue = importer(absent);
    EXPECT_EQ(vue.titre, QStringLiteral("Importer une sélection"));
    EXPECT_EQ(vue.texte, QStringLiteral("Lecture impossible\u00a0: %1").arg(absent));
    EXPECT_EQ(double_->appliquee, 0);

    double_->lue.erreur = QStringLiteral("Ce fichier n'est pas une sélection de galerie.");
    vue = importer(fichierSelection());
    EXPECT_EQ(vue.texte, double_->lue.erreur);
    EXPECT_EQ(double_->appliquee, 0);
    EXPECT_EQ(double_->actualisee, 0);

    // Photos of another catalogue: applied, nothing matched; the panel is refreshed anyway.
    double_->lue.erreur.clear();
    double_->rapport.erreur = QStringLiteral("Aucune photo de cette sélection n'est dans ce catalogue.");
    vue = importer(fichierSelection());
    EXPECT_EQ(vue.titre, QStringLiteral("Importer une sélection"));
    EXPECT_EQ(vue.texte, double_->rapport.erreur);
    EXPECT_EQ(double_->appliquee, 1);
    EXPECT_EQ(double_->actualisee, 1);
}

// While another program holds the catalogue's write lock, a selection is
// applied behind it: the call returns at once, the window goes on handling
// its events, and the collection and the report come once the lock goes.
TEST_F(GaleriesTest, ASelectionAppliedWhileAnotherProgramHoldsTheLockKeepsTheWindowResponsive) {
    ouvrir(2);
    double_->ecrire = [](Catalog& c) {
        const std::optional<std::int64_t> col = c.createCollection("Client · Verrou", 0, -1, "");
        ASSERT_TRUE(col);
        ASSERT_TRUE(c.addToCollection(*col, 1));
    };
    double_->rapport.importees = 1;
    double_->rapport.resume = {QStringLiteral("Client · Verrou\u00a0: 1 photo")};
    BoiteVue vue;
    RepondeurModal repondeur;
    repondeur.reponses.push_back(lireBoite(&vue));
    {
        testsupport::RawDb autre(chemin.toStdString());
        std::string erreur;
        ASSERT_TRUE(autre.exec("BEGIN IMMEDIATE;", &erreur)) << erreur;
        QElapsedTimer horloge;
        horloge.start();
        f->sorties().importerSelectionGalerie(fichierSelection());
        EXPECT_LT(horloge.elapsed(), 100);
        EXPECT_TRUE(f->ecrituresEnCours());
        const qint64 delai = testsupport::delaiEvenement(f.get());
        EXPECT_GE(delai, 0);
        EXPECT_LT(delai, 100) << "an event posted now is handled within 100 ms";
        EXPECT_FALSE(repondeur.toutRepondu()) << "no report before the selection is applied";
        EXPECT_EQ(autre.text("SELECT COUNT(*) FROM collections WHERE name = 'Client · Verrou';"), "0");
        ASSERT_TRUE(autre.exec("COMMIT;", &erreur)) << erreur;
    }
    ASSERT_TRUE(arl_attente::attendreQue([&repondeur] { return repondeur.toutRepondu(); }, 15000));
    ASSERT_TRUE(arl_attente::attendreQue([this] { return !f->ecrituresEnCours(); }, 15000));
    EXPECT_EQ(vue.texte, QStringLiteral("1 photo importée."));
    bool trouvee = false;
    for (const CollectionRecord& c : cat().listCollections(false)) trouvee = trouvee || c.name == "Client · Verrou";
    EXPECT_TRUE(trouvee);
    EXPECT_EQ(double_->actualisee, 1);
}

// The Albums and Galeries pages are the two spaces, on the window's
// catalogue; an import shows its new collection and sets at once.
TEST_F(GaleriesTest, LesEspacesSuiventLeCatalogueEtLImport) {
    ouvrir(3);
    auto* albums = f->findChild<AlbumsPanel*>(QStringLiteral("albumsPanel"));
    auto* galeries = f->findChild<GalleriesPanel*>(QStringLiteral("galleriesPanel"));
    ASSERT_TRUE(albums && galeries);
    EXPECT_EQ(prive(*f).pageStack->indexOf(albums), int(MainWindow::PageAlbums));
    EXPECT_EQ(prive(*f).pageStack->indexOf(galeries), int(MainWindow::PageGaleries));
    EXPECT_TRUE(galeries->importButton()->isEnabled());
    EXPECT_EQ(galeries->list()->count(), 0);

    std::int64_t ensemble = -1;
    double_->ecrire = [&ensemble](Catalog& c) {
        const std::optional<std::int64_t> col = c.createCollection("Client · Favoris", 0, -1, "");
        ASSERT_TRUE(col);
        ASSERT_TRUE(c.addToCollection(*col, 1));
        Catalog::PublishedSetRecord e;
        e.name = "Client";
        e.remotePath = "client";
        e.publicUrl = "https://exemple.fr/g/client/";
        ensemble = c.createPublishedSet(e).value_or(-1);
    };
    double_->rapport.importees = 1;
    importer(fichierSelection());
    ASSERT_EQ(galeries->list()->count(), 1);
    EXPECT_EQ(GalleriesPanel::idAt(galeries->list()->item(0)), ensemble);
    ASSERT_EQ(albums->list()->count(), 1);
    EXPECT_EQ(albums->list()->item(0)->text(), QStringLiteral("Client · Favoris"));

    // The link of a public set goes to the clipboard.
    emit galeries->copyLinkRequested(ensemble);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("https://exemple.fr/g/client/"));

    // Deleting asks first, then the writer removes the set and the list follows.
    {
        RepondeurModal repondeur;
        repondeur.reponses.push_back([](QWidget* w) {
            auto* boite = qobject_cast<QMessageBox*>(w);
            if (boite == nullptr) return false;
            boite->button(QMessageBox::Yes)->click();
            return true;
        });
        emit galeries->deleteRequested(ensemble);
        EXPECT_TRUE(repondeur.toutRepondu());
    }
    QTRY_COMPARE_WITH_TIMEOUT(galeries->list()->count(), 0, 10000);
    EXPECT_FALSE(prive(*f).catalog->publishedSetById(ensemble));

    // An album's click shows the library restricted to that collection.
    emit albums->albumOpened(albums->list()->item(0)->data(AlbumsPanel::RoleId).toLongLong());
    EXPECT_EQ(prive(*f).pageStack->currentIndex(), int(MainWindow::PageGrille));
    QTRY_COMPARE_WITH_TIMEOUT(f->modele()->rowCount(), 1, 10000);

    // Another catalogue: both spaces read it.
    ouvrir(1, QStringLiteral("autre.vtcat"));
    EXPECT_EQ(albums->list()->count(), 0);
    EXPECT_EQ(galeries->list()->count(), 0);
    EXPECT_TRUE(galeries->importButton()->isEnabled());
}

}  // namespace
}  // namespace vantorel
