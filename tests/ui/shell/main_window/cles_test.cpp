// The window's keys, offscreen: the single-key actions and their table, no
// auto-repeat, silence on the review pages, the rating, flag and label
// commands with their failures and the advance after a rating, the style
// profile path, and the filmstrip bar's states.
#include "tests/ui/shell/main_window/application_fenetre.h"
#include "ui/develop/develop_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_zone_etat.h"
#include "ui/shell/controleur_espace_bibliotheque.h"
#include "ui/shell/controleur_espace_developpement.h"
#include "ui/shell/main_window_p.h"

#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"
#include "ui/library/library_model.h"
#include "ui/library/views/barres.h"
#include "ui/library/views/compare_view.h"
#include "ui/library/views/grid_toolbar.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/library/views/survey_view.h"
#include "ui/shell/barre_filmstrip.h"
#include "ui/shell/libelle_bulle.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include "tests/support/attente_evenements.h"

namespace vantorel {

class ClesTestAccess {
public:
    static const QList<QAction*>& raccourcis(MainWindow& f) { return prive(f).menus->gridShortcuts; }
    static QAction* vue(MainWindow& f, int n) { return prive(f).menus->filmstripViewActions[n]; }
    static QAction* retouche(MainWindow& f) { return prive(f).menus->retoucheAction; }
    static QAction* masques(MainWindow& f) { return prive(f).coquille.masquesAction; }
    static int noteBarre(MainWindow& f) { return prive(f).developpement->noteBarre; }
    static void depuisDeveloppement(MainWindow& f, bool oui) { prive(f).coquille.revueDepuisDeveloppement = oui; }
    static QWidget* popupFiltres(MainWindow& f) { return prive(f).bibliotheque->filterPopup; }
    // The discreet line (ordinary texts) and the bubble (failures).
    static QString etat(MainWindow& f) { return prive(f).etat->statusDiscret->accessibleName(); }
    static QString bulle(MainWindow& f) { return prive(f).etat->statusMessage->text(); }
};

namespace {

using CT = ClesTestAccess;

QApplication& clesApplication() { return testsfenetre::application(); }

class ClesTest : public ::testing::Test {
protected:
    void SetUp() override {
        clesApplication();
        QSettings().clear();
    }

    // A window shown, active, on a catalogue of n photos, listed.
    void ouvrir(int n) {
        chemin = dossier.filePath(QStringLiteral("cles.vtcat"));
        std::string erreur;
        {
            auto c = Catalog::open(chemin.toStdString(), &erreur);
            ASSERT_TRUE(c) << erreur;
            ASSERT_TRUE(c->addPhotosBatch(testsupport::syntheticPhotoRecords(n, 0, dossier.path().toStdString() + "/p", 3),
                                          &erreur)
                            .ok);
        }
        f = std::make_unique<MainWindow>();
        f->resize(1100, 700);
        f->show();
        ASSERT_TRUE(f->openCatalogPath(chemin));
        ASSERT_TRUE(arl_attente::attendreQue([&] { return f->modele()->rowCount() == n; }, 5000));
        QApplication::setActiveWindow(f.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
        f->grille()->setFocus();
    }
    void choisir(std::initializer_list<int> lignes) {
        QItemSelectionModel* sel = f->grille()->selectionModel();
        sel->clearSelection();
        for (int l : lignes) sel->select(f->modele()->index(l), QItemSelectionModel::Select);
    }
    const PhotoRecord& ligne(int l) { return *f->modele()->recordAt(l); }
    // The window's queued catalogue writes are stored and their ends back.
    bool attendreEcritures() { return arl_attente::attendreQue([&] { return !f->ecrituresEnCours(); }, 10000); }
    // What the catalogue holds once the window's queued writes are stored.
    std::optional<PhotoRecord> stocke(int l) {
        EXPECT_TRUE(attendreEcritures());
        return f->catalogue()->photoById(ligne(l).id);
    }
    void touche(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier, bool repetition = false) {
        QWidget* cible = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : f.get();
        QTest::simulateEvent(cible, true, k, m, QKeySequence(k).toString().toLower(), repetition);
        QTest::simulateEvent(cible, false, k, m, QKeySequence(k).toString().toLower(), repetition);
    }

    QTemporaryDir dossier;
    QString chemin;
    std::unique_ptr<MainWindow> f;
};

TEST_F(ClesTest, FlagKeyOnALargeSelectionReachesEveryRowThroughTheNewListing) {
    // Beyond a few dozen photos only the rows on screen are read at once;
    // the listing that follows brings the others, on screen or not.
    ouvrir(300);
    QItemSelectionModel* sel = f->grille()->selectionModel();
    sel->select(QItemSelection(f->modele()->index(0), f->modele()->index(249)), QItemSelectionModel::ClearAndSelect);
    for (int drapeau : {-1, 1, 0}) {
        f->espaceBibliotheque().setFlagOnSelection(drapeau);
        const auto [premier, dernier] = f->grille()->plageAffichee();
        for (int l = premier; l <= std::min(dernier, 249); ++l) EXPECT_EQ(ligne(l).flag, drapeau) << l;
        // The listing starts once the queued writes are done.
        ASSERT_TRUE(arl_attente::attendreQue([&] { return !f->ecrituresEnCours() && f->listeur()->enCours() == 0; }, 10000));
        QCoreApplication::processEvents();
        ASSERT_TRUE(arl_attente::attendreQue([&] { return f->listeur()->enCours() == 0; }, 10000));
        ASSERT_EQ(f->modele()->rowCount(), 300);
        int justes = 0;
        for (int l = 0; l < 300; ++l) {
            const PhotoRecord& r = ligne(l);
            if (r.flag == (f->catalogue()->photoById(r.id)->flag) && (l >= 250 || r.flag == drapeau)) ++justes;
        }
        EXPECT_EQ(justes, 300) << drapeau;
    }
}

TEST_F(ClesTest, SingleKeysAreWindowActionsInTheirOrderWithoutAutoRepeat) {
    ouvrir(6);
    struct Cas {
        const char* touche;
        const char* texte;
    } cas[] = {{"0", "Retirer la note"},
               {"1", "Noter 1 étoile"},
               {"2", "Noter 2 étoiles"},
               {"3", "Noter 3 étoiles"},
               {"4", "Noter 4 étoiles"},
               {"5", "Noter 5 étoiles"},
               {"P", "Drapeau\u00a0: sélectionnée"},
               {"X", "Drapeau\u00a0: rejetée"},
               {"U", "Drapeau\u00a0: neutre"},
               {"E", "Ouvrir en Détails"},
               {"D", "Développer la photo courante"},
               {"N", "Vue enquête"},
               {"C", "Comparer"},
               {"Shift+N", "Vue enquête (depuis le Développement)"},
               {"Shift+C", "Comparer (depuis le Développement)"},
               {"I", "Informations (mots-clés, IPTC)"},
               {"6", "Libellé\u00a0: Rouge"},
               {"7", "Libellé\u00a0: Jaune"},
               {"8", "Libellé\u00a0: Vert"},
               {"9", "Libellé\u00a0: Bleu"}};
    const QList<QAction*>& actions = CT::raccourcis(*f);
    ASSERT_EQ(actions.size(), int(std::size(cas)));
    for (int i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(cas[i].touche);
        EXPECT_EQ(actions[i]->shortcut(), QKeySequence(QString::fromUtf8(cas[i].touche)));
        EXPECT_EQ(actions[i]->text(), QString::fromUtf8(cas[i].texte));
        EXPECT_FALSE(actions[i]->autoRepeat());
        EXPECT_TRUE(f->actions().contains(actions[i]));
    }
    EXPECT_EQ(CT::vue(*f, 2), actions[12]);
    EXPECT_EQ(CT::retouche(*f)->shortcut(), QKeySequence(QStringLiteral("Ctrl+2")));
    EXPECT_EQ(CT::masques(*f)->shortcut(), QKeySequence(QStringLiteral("K")));
    for (int n : {0, 1, 3}) EXPECT_TRUE(CT::vue(*f, n)->shortcut().isEmpty());
    EXPECT_EQ(CT::vue(*f, 0)->text(), QStringLiteral("Grille photo"));
    EXPECT_FALSE(CT::vue(*f, 0)->autoRepeat());
    EXPECT_TRUE(CT::retouche(*f)->autoRepeat());

    // A key press rates every selected photo; a held key's repeats do nothing.
    choisir({1, 2, 4});
    touche(Qt::Key_3);
    for (int l : {1, 2, 4}) EXPECT_EQ(stocke(l)->rating, 3);
    EXPECT_EQ(ligne(2).rating, 3);  // the row shows it at once
    EXPECT_EQ(stocke(0)->rating, 0);
    touche(Qt::Key_5, Qt::NoModifier, true);
    for (int l : {1, 2, 4}) EXPECT_EQ(stocke(l)->rating, 3);
    touche(Qt::Key_0);
    for (int l : {1, 2, 4}) EXPECT_EQ(stocke(l)->rating, 0);

    // Flags and labels.
    touche(Qt::Key_X);
    for (int l : {1, 2, 4}) EXPECT_EQ(stocke(l)->flag, -1);
    touche(Qt::Key_U);
    for (int l : {1, 2, 4}) EXPECT_EQ(stocke(l)->flag, 0);
    touche(Qt::Key_P);
    EXPECT_EQ(stocke(4)->flag, 1);
    touche(Qt::Key_7);
    for (int l : {1, 2, 4}) EXPECT_EQ(std::string(stocke(l)->color_label), "yellow");
    EXPECT_EQ(std::string(ligne(4).color_label), "yellow");
}

TEST_F(ClesTest, ReviewPagesSilenceTheSingleKeysButNotTheCommands) {
    ouvrir(5);
    choisir({0, 1, 2});
    touche(Qt::Key_N);
    ASSERT_EQ(f->pileDePages()->currentIndex(), int(MainWindow::PageEnquete));
    for (QAction* a : CT::raccourcis(*f)) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    // The digit reaches the survey view, which rates its own photo only.
    touche(Qt::Key_4);
    EXPECT_LE(int(stocke(0)->rating == 4) + int(stocke(1)->rating == 4) + int(stocke(2)->rating == 4), 1);
    // Ctrl+1 still reaches the window and brings the keys back.
    touche(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(f->pileDePages()->currentIndex(), int(MainWindow::PageGrille));
    for (QAction* a : CT::raccourcis(*f)) EXPECT_TRUE(a->isEnabled());

    // E opens the current photo only from the grid with a current row.
    f->grille()->selectionModel()->clearCurrentIndex();
    touche(Qt::Key_E);
    EXPECT_EQ(f->pileDePages()->currentIndex(), int(MainWindow::PageGrille));
    f->grille()->selectionModel()->setCurrentIndex(f->modele()->index(3), QItemSelectionModel::NoUpdate);
    touche(Qt::Key_E);
    EXPECT_EQ(f->pileDePages()->currentIndex(), int(MainWindow::PageDeveloppement));
    // Shift+N from the develop page names the filmstrip; N there does nothing.
    touche(Qt::Key_N);
    EXPECT_EQ(f->pileDePages()->currentIndex(), int(MainWindow::PageDeveloppement));
    touche(Qt::Key_N, Qt::ShiftModifier);
    EXPECT_TRUE(CT::etat(*f).contains(QStringLiteral("bandeau du bas"))) << CT::etat(*f).toStdString();
    // K from the grid opens the current photo on the develop view's masks.
    touche(Qt::Key_1, Qt::ControlModifier);
    touche(Qt::Key_K);
    EXPECT_EQ(f->pileDePages()->currentIndex(), int(MainWindow::PageDeveloppement));
    EXPECT_EQ(f->vueDeveloppement()->moduleActif(), QStringLiteral("masks"));
    EXPECT_FALSE(CT::etat(*f).contains(QStringLiteral("ouvrez d'abord une photo")));
}

TEST_F(ClesTest, RatingFlagAndLabelCommandsReportEachRefusedPhotoAndAdvanceOnlyWhenAsked) {
    ouvrir(4);
    // A rating the catalogue refuses: one failure status, the rows unchanged.
    choisir({0, 1});
    f->espaceBibliotheque().appliquerNote(9, false);
    ASSERT_TRUE(attendreEcritures());
    EXPECT_TRUE(CT::bulle(*f).contains(QStringLiteral("Échec d'écriture de la note")));
    EXPECT_EQ(stocke(0)->rating, 0);

    // A label with nothing targeted says so; a rating says nothing.
    choisir({});
    f->zoneEtat().updateStatus(QStringLiteral("propre"));
    f->espaceBibliotheque().appliquerNote(2, true);
    EXPECT_EQ(CT::etat(*f), QStringLiteral("propre"));
    f->espaceBibliotheque().setColorLabelOnSelection(QStringLiteral("red"));
    EXPECT_TRUE(CT::etat(*f).contains(QStringLiteral("Libellé\u00a0: aucune photo sélectionnée")));
    // The empty key stores no label.
    choisir({3});
    f->espaceBibliotheque().setColorLabelOnSelection(QStringLiteral("blue"));
    f->espaceBibliotheque().setColorLabelOnSelection(QString());
    EXPECT_EQ(std::string(stocke(3)->color_label), "");

    // In the grid a rating never moves; on the develop page one photo moves
    // on, unless the setting says not to.
    f->grille()->selectionModel()->setCurrentIndex(f->modele()->index(3), QItemSelectionModel::NoUpdate);
    f->espaceBibliotheque().setRatingOnSelection(4);
    EXPECT_EQ(f->grille()->currentIndex().row(), 3);
    f->espaceDeveloppement().showDetailForRow(1);
    f->espaceBibliotheque().setRatingOnSelection(5);
    EXPECT_EQ(stocke(1)->rating, 5);
    EXPECT_EQ(f->espaceBibliotheque().targetRows(), QList<int>{2});
    QSettings().setValue(QStringLiteral("derushage/avanceApresNotation"), false);
    f->espaceBibliotheque().setRatingOnSelection(1);
    EXPECT_EQ(f->espaceBibliotheque().targetRows(), QList<int>{2});
    EXPECT_EQ(stocke(2)->rating, 1);
}

TEST_F(ClesTest, ReviewAndDevelopRequestsReachTheCatalogueAndThePages) {
    ouvrir(6);
    auto* enquete = qobject_cast<SurveyView*>(f->pileDePages()->widget(MainWindow::PageEnquete));
    auto* comparaison = qobject_cast<CompareView*>(f->pileDePages()->widget(MainWindow::PageComparaison));
    ASSERT_NE(enquete, nullptr);
    ASSERT_NE(comparaison, nullptr);

    // A survey opened from the grid: removing a photo deselects it there;
    // as seen from the develop page, the grid's selection stays.
    choisir({0, 1, 2});
    f->enterSurvey(false);
    ASSERT_EQ(f->pileDePages()->currentIndex(), int(MainWindow::PageEnquete));
    const qint64 premier = ligne(0).id, second = ligne(1).id;
    emit enquete->photoRetiree(premier);
    EXPECT_FALSE(f->grille()->selectionModel()->isRowSelected(0));
    CT::depuisDeveloppement(*f, true);
    emit enquete->photoRetiree(second);
    EXPECT_TRUE(f->grille()->selectionModel()->isRowSelected(1));
    CT::depuisDeveloppement(*f, false);
    // Rating and flag requests write the catalogue; the loupe request leaves
    // the survey for the develop page on that photo.
    emit enquete->ratingRequested(second, 4);
    EXPECT_EQ(stocke(1)->rating, 4);
    emit comparaison->flagRequested(second, -1);
    EXPECT_EQ(stocke(1)->flag, -1);
    emit enquete->openInLoupe(second);
    EXPECT_EQ(f->pileDePages()->currentIndex(), int(MainWindow::PageDeveloppement));
    EXPECT_EQ(f->espaceBibliotheque().targetRows(), QList<int>{f->modele()->rowForId(second)});
    for (QAction* a : CT::raccourcis(*f)) EXPECT_TRUE(a->isEnabled());

    // Library requests of the develop view: "recherche" opens the filter
    // pop-up once; any other name only goes back to the library.
    f->espaceDeveloppement().demandeBibliotheque(QStringLiteral("inconnue"));
    EXPECT_EQ(f->pileDePages()->currentIndex(), int(MainWindow::PageGrille));
    EXPECT_FALSE(CT::popupFiltres(*f)->isVisible());
    f->espaceDeveloppement().showDetailForRow(2);
    f->espaceDeveloppement().demandeBibliotheque(QStringLiteral("recherche"));
    EXPECT_EQ(f->pileDePages()->currentIndex(), int(MainWindow::PageGrille));
    EXPECT_TRUE(CT::popupFiltres(*f)->isVisible());
    f->espaceDeveloppement().demandeBibliotheque(QStringLiteral("recherche"));
    EXPECT_TRUE(CT::popupFiltres(*f)->isVisible());

    // A generative fill refreshes the photo's row.
    f->catalogue()->setRating(ligne(3).id, 2);
    EXPECT_EQ(ligne(3).rating, 0);
    f->espaceDeveloppement().apresRemplissageGeneratif(ligne(3).id);
    EXPECT_EQ(ligne(3).rating, 2);
}

TEST_F(ClesTest, StyleProfileLivesNextToTheOpenCatalogue) {
    EXPECT_EQ(ControleurEspaceBibliotheque::styleProfilePathFor(QString()), QString());
    EXPECT_EQ(ControleurEspaceBibliotheque::styleProfilePathFor(QStringLiteral("/Photos/Studio.vtcat")),
              QStringLiteral("/Photos/Studio.vtcat.profil-style.json"));
    {
        MainWindow vide;
        EXPECT_EQ(vide.espaceBibliotheque().styleProfilePath(), QString());
    }
    ouvrir(1);
    EXPECT_EQ(QFileInfo(f->espaceBibliotheque().styleProfilePath()).fileName(), QStringLiteral("cles.vtcat.profil-style.json"));
}

TEST_F(ClesTest, FilmstripBarFollowsTheTargetsRatingsFlagsAndCopiedSettings) {
    ouvrir(5);
    BarreFilmstrip* b = f->espaceDeveloppement().barreFilmstrip();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->objectName(), QStringLiteral("developBottomToolbar"));
    EXPECT_EQ(b->height(), 34);
    EXPECT_EQ(b->bascule()->objectName(), QStringLiteral("filmstripToggle"));
    EXPECT_EQ(b->boutonVue(2)->objectName(), QStringLiteral("developBottomToolbar.vue.comparer"));
    EXPECT_EQ(b->bouton(0)->objectName(), QStringLiteral("etoileBarre"));
    EXPECT_EQ(b->bouton(2)->toolTip(), barres::infobulleNote(3));

    // No target: everything the selection drives is off, no star drawn active.
    choisir({});
    f->espaceDeveloppement().actualiserBarreFilmstrip();
    for (int i = 0; i < BarreFilmstrip::kNombreBoutons - 1; ++i) EXPECT_FALSE(b->bouton(i)->isEnabled()) << i;
    EXPECT_EQ(b->etat().note, -1);
    EXPECT_TRUE(b->bouton(BarreFilmstrip::Adapter)->isEnabled());

    // Ratings 3, 3 and 4: no common rating; star 3 rates all three, again clears.
    auto c = f->catalogue();
    c->setRating(ligne(0).id, 3);
    c->setRating(ligne(1).id, 3);
    c->setRating(ligne(2).id, 4);
    for (int l : {0, 1, 2}) f->modele()->refreshRow(l);
    choisir({0, 1, 2});
    f->espaceDeveloppement().actualiserBarreFilmstrip();
    EXPECT_EQ(CT::noteBarre(*f), -1);
    b->bouton(2)->click();
    for (int l : {0, 1, 2}) EXPECT_EQ(stocke(l)->rating, 3);
    EXPECT_EQ(CT::noteBarre(*f), 3);
    EXPECT_EQ(b->etat().note, 3);
    b->bouton(2)->click();
    for (int l : {0, 1, 2}) EXPECT_EQ(stocke(l)->rating, 0);

    // A change that names only the thumbnail role leaves the bar; one
    // without roles refreshes it.
    c->setRating(ligne(0).id, 5);
    c->setRating(ligne(1).id, 5);
    c->setRating(ligne(2).id, 5);
    const QModelIndex haut = f->modele()->index(0), bas = f->modele()->index(2);
    emit f->modele()->dataChanged(haut, bas, {Qt::DecorationRole});
    QCoreApplication::processEvents();
    EXPECT_EQ(b->etat().note, 0);
    for (int l : {0, 1, 2}) f->modele()->refreshRow(l);
    emit f->modele()->dataChanged(haut, bas, {});
    QCoreApplication::processEvents();
    EXPECT_EQ(b->etat().note, 5);

    // Paste: off until something was copied; a copy kept only in the
    // settings (a restart) arms it with the paste function's tooltip.
    EXPECT_TRUE(b->bouton(BarreFilmstrip::Copier)->isEnabled());
    EXPECT_FALSE(b->bouton(BarreFilmstrip::Coller)->isEnabled());
    EXPECT_EQ(b->bouton(BarreFilmstrip::Coller)->toolTip(), QStringLiteral("Copiez d'abord les réglages d'une photo."));
    QSettings().setValue(QStringLiteral("developpement/reglagesCopies"), QStringLiteral("{\"v\":1}"));
    f->espaceDeveloppement().actualiserBarreFilmstrip();
    EXPECT_TRUE(b->bouton(BarreFilmstrip::Coller)->isEnabled());
    EXPECT_EQ(b->bouton(BarreFilmstrip::Coller)->toolTip(), barres::infobulle(barres::CollerReglages, QKeySequence()));

    // Two picked and one unflagged: neither button checked; pick checks it.
    c->setFlag(ligne(0).id, 1);
    c->setFlag(ligne(1).id, 1);
    for (int l : {0, 1}) f->modele()->refreshRow(l);
    QCoreApplication::processEvents();
    EXPECT_FALSE(b->bouton(BarreFilmstrip::Retenir)->isChecked());
    EXPECT_FALSE(b->bouton(BarreFilmstrip::EnleverDrapeau)->isChecked());
    b->bouton(BarreFilmstrip::Retenir)->click();
    EXPECT_TRUE(b->bouton(BarreFilmstrip::Retenir)->isChecked());
    b->bouton(BarreFilmstrip::EnleverDrapeau)->click();
    EXPECT_TRUE(b->bouton(BarreFilmstrip::EnleverDrapeau)->isChecked());
    for (int l : {0, 1, 2}) EXPECT_EQ(stocke(l)->flag, 0);

    // The view buttons show the shortcuts their actions are given.
    CT::vue(*f, 0)->setShortcut(QKeySequence(QStringLiteral("G")));
    EXPECT_EQ(b->boutonVue(0)->toolTip(), barres::infobulle(barres::GrillePhoto, QKeySequence(QStringLiteral("G"))));
    // The view button 2 compares from the develop filmstrip's point of view.
    choisir({0, 1});
    b->boutonVue(2)->click();
    EXPECT_EQ(f->pileDePages()->currentIndex(), int(MainWindow::PageComparaison));
}

TEST_F(ClesTest, TheFloatingToolbarLeavesTheCompareCaptionsClear) {
    ouvrir(3);
    choisir({0, 1});
    f->enterCompare(false);
    QCoreApplication::processEvents();
    ASSERT_EQ(f->pileDePages()->currentIndex(), int(MainWindow::PageComparaison));
    auto* comparaison = qobject_cast<CompareView*>(f->pileDePages()->widget(MainWindow::PageComparaison));
    auto* barre = f->findChild<GridToolbar*>();
    ASSERT_NE(comparaison, nullptr);
    ASSERT_NE(barre, nullptr);
    ASSERT_TRUE(barre->isVisible());
    const QRect barreDansVue(comparaison->mapFrom(barre->parentWidget(), barre->geometry().topLeft()), barre->size());
    ASSERT_TRUE(barreDansVue.intersects(comparaison->rect()));
    for (int cote : {0, 1}) {
        EXPECT_FALSE(barreDansVue.intersects(comparaison->bandeLegende(cote))) << cote;
        EXPECT_FALSE(barreDansVue.intersects(comparaison->halfRect(cote))) << cote;
    }
}

}  // namespace
}  // namespace vantorel
