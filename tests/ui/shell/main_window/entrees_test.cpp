// Library entries: the people empty state over the grid, the Auto buttons'
// texts and the automatic sidecars of a metadata change.
#include "tests/ui/shell/main_window/docks_auto_double.h"
#include "tests/ui/shell/main_window/entrees_acces.h"
#include "tests/ui/shell/main_window/import_present.h"
#include "tests/ui/shell/main_window/lots_support.h"
#include "tests/ui/shell/main_window/repondeur_modal.h"
#include "tests/ui/shell/main_window/services_support.h"

#include <QInputDialog>
#include <QMessageBox>

#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QToolButton>

#include <atomic>

#include "metadata/sidecar.h"
#include "people/analyse_visages.h"
#include "ui/shell/service_galerie.h"
#include "ui/shell/service_livre.h"
#include "ui/library/views/sources_panel.h"
#include "ui/library/views/volet_personnes.h"
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

using lots_test::Fenetre;

// Records each book it is asked to open.
class LivreDouble final : public ServiceLivrePhoto {
public:
    // One book asked for: the catalogue's path and the photos' ids, in the order they were handed
    // over.
    struct Appel {
        QString catalogue;
        QList<qint64> ids;
    };
    // Grows with each request. The test and the window's services share the double, so the test
    // can read this list after acting on the window.
    QList<Appel> appels;
    // Keeps the ids and drops the records, and shows no window, so the caller gets control back at
    // once.
    void ouvrir(QWidget*, const QString& chemin, const QList<PhotoRecord>& photos) override {
        Appel a{chemin, {}};
        for (const PhotoRecord& p : photos) a.ids << p.id;
        appels << a;
    }
};

class EntreesTest : public ::testing::Test {
protected:
    // The application comes first, since a default-built QSettings relies on the names
    // QCoreApplication holds. Clearing keeps a key written by one test, such as
    // "xmp/ecritureAuto", from reaching the next.
    void SetUp() override {
        lots_test::application();
        QSettings().clear();
    }
};

TEST_F(EntreesTest, ImportWithoutACatalogueAsksForOne) {
    MainWindow f;
    testsfenetre::RepondeurModal repondeur;
    QString titre, texte;
    // Queued before importFolder() because a modal box holds that call until it is closed.
    // Returning false says the widget isn't the message box awaited; the texts are copied before
    // accept() closes it.
    repondeur.reponses.push_back([&](QWidget* w) {
        auto* boite = qobject_cast<QMessageBox*>(w);
        if (boite == nullptr) return false;
        titre = boite->windowTitle();
        texte = boite->text();
        boite->accept();
        return true;
    });
    f.importFolder();
    // Fails if no box came up, in which case the two texts below would simply be empty.
    EXPECT_TRUE(repondeur.toutRepondu());
    EXPECT_EQ(titre, QStringLiteral("Import"));
    // The platform's own text of the New key.
    EXPECT_EQ(texte, QStringLiteral("Créez d'abord un catalogue (%1).")
                         .arg(QKeySequence(QKeySequence::New).toString(QKeySequence::NativeText)));
    // Holds on macOS too, where the native text of the shortcut uses the key's symbol and not its
    // name.
    EXPECT_FALSE(texte.contains(QStringLiteral("Cmd")));
}

// A book takes the selection from two photos up, else the whole grid.
TEST_F(EntreesTest, PhotoBookOfTheSelectionOrOfTheGrid) {
    auto livre = std::make_shared<LivreDouble>();
    Services avecLivre;
    avecLivre.livre = livre;
    // Finds the menu entry by its visible text, and gives null if no action bears it, which the
    // callers check before use.
    const auto entreeLivre = [](MainWindow& f) {
        QAction* livreAction = nullptr;
        for (QAction* a : f.findChildren<QAction*>())
            if (a->text() == QStringLiteral("Livre photo…")) livreAction = a;
        return livreAction;
    };
    {
        // Built without a book service: the entry is still there, but disabled.
        Fenetre sans(0, "sans.vtcat");
        ASSERT_NE(entreeLivre(sans.f), nullptr);
        EXPECT_FALSE(entreeLivre(sans.f)->isEnabled());
    }
    {
        // With the service but no photo, the entry stays enabled; triggering it opens no book and
        // the status line says why.
        Fenetre w(0, avecLivre, "vide.vtcat");
        QAction* livreAction = entreeLivre(w.f);
        ASSERT_NE(livreAction, nullptr);
        EXPECT_TRUE(livreAction->isEnabled());
        livreAction->trigger();
        EXPECT_TRUE(livre->appels.isEmpty());
        EXPECT_TRUE(w.etat().contains(QStringLiteral("Livre photo\u00a0: aucune photo"))) << w.etat().toStdString();
    }
    Fenetre w(3, avecLivre);
    // Ids are read through the model, so the expected lists follow the grid's order and not the
    // order of insertion.
    auto id = [&](int ligne) { return w.f.modele()->recordAt(ligne)->id; };
    // Selected rows, then the rows the book must hold. Row 1 alone is below two photos and gives
    // the whole grid, 0, 1 and 2; rows 0 and 2 are enough and give just those two.
    const struct {
        std::vector<int> lignes;
        QList<int> attendues;
    } cas[] = {{{1}, {0, 1, 2}}, {{0, 2}, {0, 2}}};
    for (const auto& c : cas) {
        w.choisir(c.lignes);
        w.f.livreSelection();
        ASSERT_FALSE(livre->appels.isEmpty());
        QList<qint64> attendus;
        for (int l : c.attendues) attendus << id(l);
        // The double keeps the requests of earlier cases as well, so the one just made is the
        // last.
        EXPECT_EQ(livre->appels.last().ids, attendus);
        EXPECT_EQ(livre->appels.last().catalogue, QString::fromStdString(w.cat().catalogPath()));
    }
}

// Stands for the gallery service: it notes the id of each set it is asked to reopen and opens
// nothing.
class GalerieEnsemblesDouble final : public ServiceGalerie {
public:
    QList<qint64> rouverts;
    void rouvrirEnsemble(QWidget*, Catalog*, std::shared_ptr<taches::EcrivainCatalogue>, qint64 id) override {
        rouverts << id;
    }
};

TEST_F(EntreesTest, PublishedSetsAreOfferedByNameAndTheFirstOfANameReopens) {
    const auto entreeEnsembles = [](MainWindow& f) {
        QAction* entree = nullptr;
        for (QAction* a : f.findChildren<QAction*>())
            if (a->text() == QStringLiteral("Rouvrir un ensemble publié…")) entree = a;
        return entree;
    };
    {
        // No gallery service here, so the entry exists but can't be used.
        Fenetre sans(1, "sans.vtcat");
        ASSERT_NE(entreeEnsembles(sans.f), nullptr);
        EXPECT_FALSE(entreeEnsembles(sans.f)->isEnabled());
    }
    auto galerie = std::make_shared<GalerieEnsemblesDouble>();
    Services avecGalerie;
    avecGalerie.galerie = galerie;
    Fenetre w(1, avecGalerie);
    QAction* entree = entreeEnsembles(w.f);
    ASSERT_NE(entree, nullptr);
    EXPECT_TRUE(entree->isEnabled());

    testsfenetre::RepondeurModal repondeur;
    QString boite;
    // Answers the box shown when the catalogue has no published set. It is queued before the
    // trigger, which wouldn't return while a modal box is open.
    repondeur.reponses.push_back([&](QWidget* widget) {
        auto* b = qobject_cast<QMessageBox*>(widget);
        if (b == nullptr) return false;
        boite = b->windowTitle();
        b->accept();
        return true;
    });
    entree->trigger();
    EXPECT_EQ(boite, QStringLiteral("Ensembles publiés"));
    EXPECT_TRUE(w.etat().contains(QStringLiteral("Aucun ensemble publié pour l'instant"))) << w.etat().toStdString();
    EXPECT_TRUE(galerie->rouverts.isEmpty());

    // Two sets share a name and the third has none, so it has to be offered by its remote path.
    // `ids` keeps the order of creation: ids[0] is the first "Mariage" and ids[2] the unnamed one.
    std::vector<qint64> ids;
    for (const auto& [nom, chemin] : std::vector<std::pair<std::string, std::string>>{
             {"Mariage", "m1"}, {"Mariage", "m2"}, {"", "clients/dupont"}}) {
        Catalog::PublishedSetRecord e;
        e.name = nom;
        e.remotePath = chemin;
        std::string erreur;
        const auto id = w.cat().createPublishedSet(e, &erreur);
        ASSERT_TRUE(id) << erreur;
        ids.push_back(*id);
    }
    // A choice is a text, and both "Mariage" entries read the same. The first set created must
    // win, hence ids[0] and not ids[1].
    for (const auto& [choix, attendu] : std::vector<std::pair<QString, qint64>>{
             {QStringLiteral("Mariage"), ids[0]}, {QStringLiteral("clients/dupont"), ids[2]}}) {
        QStringList offerts;
        // `choix` is captured by an explicit copy because C++17 doesn't let a lambda capture a
        // structured binding directly. `offerts` is held by reference, so the answer has to run
        // within this turn of the loop.
        repondeur.reponses.push_back([&, choix = choix](QWidget* widget) {
            auto* d = qobject_cast<QInputDialog*>(widget);
            if (d == nullptr) return false;
            offerts = d->comboBoxItems();
            d->setTextValue(choix);
            d->accept();
            return true;
        });
        w.f.openPublishedSet();
        // The two sets of one name are both listed, not merged, and in the order of creation.
        EXPECT_EQ(offerts, (QStringList{"Mariage", "Mariage", "clients/dupont"}));
        ASSERT_FALSE(galerie->rouverts.isEmpty());
        EXPECT_EQ(galerie->rouverts.last(), attendu);
    }
}

TEST_F(EntreesTest, PeopleEmptyStateOverTheGrid) {
    const struct {
        int photos;
        const char* message;  // empty: the people panel's word on the missing face model
        const char* bouton;   // empty: no button
    } cas[] = {
        {0, "Ce catalogue ne contient aucune photo.", "Importer des photos"},
        {3, "", ""},
    };
    // The import button works when the program has an import.
    Services avecImport;
    // Shared by both cases, so the import button's presence depends on the catalogue's content and
    // not on the service.
    avecImport.import = std::make_shared<testsfenetre::ImportPresent>();
    for (const auto& c : cas) {
        SCOPED_TRACE(c.photos);
        Fenetre w(c.photos, avecImport);
        auto* etat = w.f.findChild<QWidget*>(QStringLiteral("personnes.etatVide"));
        ASSERT_NE(etat, nullptr);
        // The state is built with the window but stays hidden until the people entry is chosen.
        EXPECT_FALSE(etat->isVisible());
        auto* sources = w.f.findChild<SourcesPanel*>();
        ASSERT_NE(sources, nullptr);
        ASSERT_TRUE(sources->choisirEntree(QStringLiteral("personnes")));
        ASSERT_TRUE(arl_attente::attendreQue([&] { return etat->isVisible(); }, 5000));
        // The grid is emptied while the state shows, even in the case where the catalogue holds
        // three photos.
        EXPECT_EQ(w.f.modele()->rowCount(), 0);
        // The grid's rect starts at (0, 0), so equality means that the overlay covers it whole,
        // with no offset.
        EXPECT_EQ(etat->geometry(), w.f.grille()->rect());
        auto* message = etat->findChild<QLabel*>(QStringLiteral("personnes.etatVide.message"));
        auto* bouton = etat->findChild<QPushButton*>(QStringLiteral("personnes.etatVide.action"));
        // With photos present, the expected text is asked of the people panel, so the overlay and
        // the panel must say the same thing.
        const QString attendu =
            *c.message ? QString::fromUtf8(c.message)
                       : sources->voletPersonnes()->messageModele();
        // Two empty texts would compare equal and hide a missing message.
        EXPECT_FALSE(attendu.isEmpty());
        EXPECT_EQ(message->text(), attendu);
        EXPECT_EQ(bouton->isVisible(), *c.bouton != 0);
        if (*c.bouton) {
            EXPECT_EQ(bouton->text(), QString::fromUtf8(c.bouton));
            EXPECT_TRUE(bouton->isEnabled());
        }
        // Back to the library: the grid lists again and the overlay goes.
        sources->revenirALaBibliotheque();
        // Waited for, since the overlay may go a little after the call returns. The window is then
        // dropped and the next case starts from a new one.
        ASSERT_TRUE(arl_attente::attendreQue([&] { return !etat->isVisible(); }, 5000));
    }
}

TEST_F(EntreesTest, PeopleEmptyStateStartsTheFaceAnalysis) {
    Fenetre w(3);
    auto* sources = w.f.findChild<SourcesPanel*>();
    ASSERT_NE(sources, nullptr);
    VoletPersonnes* volet = sources->voletPersonnes();
    // A face analyser double: the models count as present.
    std::atomic<int> appels{0};
    // Succeeds without adding a face, so the analysis can run to its end with no model installed.
    // The counter is atomic so that it can be raised from a worker thread.
    volet->setAnalyseur([&appels](const std::string&, std::vector<people::VisageAnalyse>*, std::string*) {
        ++appels;
        return true;
    });
    auto* etat = w.f.findChild<QWidget*>(QStringLiteral("personnes.etatVide"));
    ASSERT_TRUE(sources->choisirEntree(QStringLiteral("personnes")));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return etat->isVisible(); }, 5000));
    auto* message = etat->findChild<QLabel*>(QStringLiteral("personnes.etatVide.message"));
    auto* bouton = etat->findChild<QPushButton*>(QStringLiteral("personnes.etatVide.action"));
    // With an analyser set and no index yet, the state offers to start the analysis rather than
    // speak of a missing model.
    EXPECT_EQ(message->text(), QString::fromUtf8("Aucune analyse des visages pour ce catalogue."));
    ASSERT_TRUE(bouton->isVisible());
    EXPECT_EQ(bouton->text(), QStringLiteral("Analyser les visages"));
    // Set up before the click, so a signal sent at once is still counted.
    QSignalSpy fin(volet, &VoletPersonnes::analyseTerminee);
    bouton->click();
    // The count is looked at first because wait() answers to a new signal: if the analysis had
    // already ended, it would run out its 20 seconds and fail.
    ASSERT_TRUE(fin.count() == 1 || fin.wait(20000));
    // An index is stored even when no face was found. That is how "no analysis yet" is told from
    // "nobody found" in the message awaited below.
    EXPECT_TRUE(volet->indexExiste());
    // The synthetic photos have no files: nothing found, said over the grid.
    EXPECT_TRUE(arl_attente::attendreQue(
        [&] { return message->text() == QString::fromUtf8("Aucune personne trouvée pour l'instant."); }, 5000))
        << message->text().toStdString();
    sources->revenirALaBibliotheque();
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !etat->isVisible(); }, 5000));
}

TEST_F(EntreesTest, AutoButtonTextsFollowTheCatalogueAndTheRun) {
    lots_test::application();
    // A window with no catalogue open: the top button's tooltip asks for one, while its accessible
    // name still tells what the button does.
    MainWindow sans;
    auto* haut = sans.findChild<QToolButton*>(QStringLiteral("topRetoucheAuto"));
    ASSERT_NE(haut, nullptr);
    EXPECT_EQ(haut->toolTip(), QStringLiteral("Ouvrez un catalogue pour utiliser l'Auto."));
    EXPECT_EQ(haut->accessibleName(), QStringLiteral("Ouvrir ou fermer le panneau Auto"));
    sans.cliquerAuto();
    // The status message is read from the label's accessible name. 0x00A0 is the no-break space
    // French puts before a colon, so a plain space here would not match.
    EXPECT_EQ(sans.findChild<QLabel*>(QStringLiteral("statusDiscret"))->accessibleName(),
              QStringLiteral("Auto%1: ouvrez d'abord un catalogue").arg(QChar(0x00A0)));

    // Without the Auto panel both buttons are disabled and say why.
    {
        // A catalogue is open, but the services hold no Auto docks.
        Fenetre sansPanneau(2);
        for (const char* nom : {"topRetoucheAuto", "retoucheAuto"}) {
            SCOPED_TRACE(nom);
            auto* bouton = sansPanneau.f.findChild<QToolButton*>(QString::fromLatin1(nom));
            ASSERT_NE(bouton, nullptr);
            EXPECT_FALSE(bouton->isEnabled());
            EXPECT_EQ(bouton->toolTip(),
                      QStringLiteral("Le panneau Auto n'est pas encore disponible dans cette version."));
        }
    }

    Services avecPanneau;
    // Its `panneauReel` stays false, so the panel is a bare dock titled "Auto", hidden when it is
    // made.
    auto docks = std::make_shared<testsfenetre::DocksDouble>();
    avecPanneau.docksAuto = docks;
    Fenetre w(2, avecPanneau);
    auto* dessus = w.f.findChild<QToolButton*>(QStringLiteral("topRetoucheAuto"));
    auto* retouche = w.f.findChild<QToolButton*>(QStringLiteral("retoucheAuto"));
    ASSERT_NE(retouche, nullptr);
    // Brings the buttons' state and texts up to date at once, so they can be checked without
    // waiting.
    w.f.majBoutonsAuto();
    EXPECT_TRUE(dessus->isEnabled());
    EXPECT_TRUE(retouche->isEnabled());
    EXPECT_EQ(retouche->toolTip(),
              QStringLiteral("Ouvre ou ferme le panneau Auto. Choisissez un mode puis appliquez-le aux photos visées."));
    // The button shows and hides the panel.
    QDockWidget* panneau = nullptr;
    // Looked up by title because the double also makes a "Tri assisté" dock.
    for (QDockWidget* dock : w.f.findChildren<QDockWidget*>())
        if (dock->windowTitle() == QStringLiteral("Auto")) panneau = dock;
    ASSERT_NE(panneau, nullptr);
    // Both buttons drive one panel: the top one opens it and the other, clicked next, closes it.
    dessus->click();
    EXPECT_TRUE(panneau->isVisible());
    retouche->click();
    EXPECT_FALSE(panneau->isVisible());
    // The top button's usual text, kept because it is compared three times: as it is, followed by
    // the running line, and as it is again once the batch has ended.
    const QString ouvert = QStringLiteral("Ouvre ou ferme le panneau Auto. Appui long, clic droit ou touche Menu%1: "
                                          "paramètres.")
                               .arg(QChar(0x00A0));
    EXPECT_EQ(dessus->toolTip(), ouvert);
    {
        // Writes stay suspended as long as this handle lives. The block ends it before the checks
        // of the running batch, which expect the usual tooltip again.
        std::shared_ptr<void> suspension = w.cat().suspendWritesForImport();
        w.f.majBoutonsAuto();
        EXPECT_EQ(dessus->toolTip(), QStringLiteral("Le catalogue est en lecture seule."));
    }
    // A running Auto batch adds a line to both, gone within 120 ms of its end
    // (more on a busy machine) without another call.
    EntreesTestAccess::poserAutoEnCours(w.f, true);
    w.f.majBoutonsAuto();
    // The running line is added after the usual text and doesn't replace it, unlike the read-only
    // message above.
    EXPECT_EQ(dessus->toolTip(), ouvert + QStringLiteral("\nAuto en cours…"));
    EXPECT_TRUE(retouche->toolTip().endsWith(QStringLiteral("\nAuto en cours…")));
    EntreesTestAccess::poserAutoEnCours(w.f, false);
    EXPECT_TRUE(arl_attente::attendreQue([&] { return dessus->toolTip() == ouvert; }, 5000)) << dessus->toolTip().toStdString();
    // Checked without a wait of its own: the second button must have lost the line by the time the
    // first has.
    EXPECT_FALSE(retouche->toolTip().contains(QStringLiteral("Auto en cours")));
}

TEST_F(EntreesTest, AutomaticSidecarsOfTheSelectionOnlyWhenAskedFor) {
    for (const bool auto_ : {false, true}) {
        SCOPED_TRACE(auto_);
        // Written before the window is built, so the setting is in place whether it is read at
        // construction or at the time of writing.
        QSettings().setValue(QStringLiteral("xmp/ecritureAuto"), auto_);
        Fenetre w(3);
        // Takes the path from the model's record, so it is the sidecar of the photo shown on that
        // row.
        auto sidecar = [&](int ligne) {
            return QString::fromStdString(metadata::sidecarPathFor(w.f.modele()->recordAt(ligne)->file_path.str()));
        };
        // The synthetic photos have no files, so their folders may not exist. They are made in
        // both cases: a sidecar that is absent then comes from the setting or the selection, not
        // from a missing folder.
        for (int i = 0; i < 3; ++i) QDir().mkpath(QFileInfo(sidecar(i)).path());
        // Row 1 is left out between two selected rows, to show that the selection is followed and
        // not the whole grid.
        w.choisir({0, 2});
        // Clears earlier messages, so the one awaited below can only come from this call.
        w.effacerEtat();
        w.f.maybeAutoWriteXmp();
        if (auto_)
            ASSERT_TRUE(arl_attente::attendreQue([&] { return w.etat().contains(QStringLiteral("Sidecars XMP\u00a0: 2 écrits")); },
                                        5000))
                << w.etat().toStdString();
        else {
            // Off: no sidecar job queued or running, so none can write later.
            QCoreApplication::processEvents();
            EXPECT_EQ(ServicesTestAccess::tachesEnAttente(w.f), 0);
            EXPECT_EQ(ServicesTestAccess::sidecarsOccupes(w.f), 0);
        }
        // Rows 0 and 2 have a sidecar exactly when the setting is on; row 1, not selected, has
        // none in either case.
        EXPECT_EQ(QFileInfo::exists(sidecar(0)), auto_);
        EXPECT_FALSE(QFileInfo::exists(sidecar(1)));
        EXPECT_EQ(QFileInfo::exists(sidecar(2)), auto_);
    }
}

}  // namespace
}  // namespace vantorel
