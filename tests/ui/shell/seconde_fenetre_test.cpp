// The second window alone: settings, link and independence, pages, pair
// navigation, detail renders, placement on one and two screens, screen
// removal and the bar's buttons. Run once per offscreen screen file.
#include "ui/shell/seconde_fenetre.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileSystemWatcher>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>

#include "catalog/resources/catalog_resources.h"
#include "tests/catalog/resources/resources_fixture.h"
#include "tests/support/catalog_generator.h"
#include "tests/ui/shell/main_window/application_fenetre.h"
#include "tests/ui/shell/seconde_fenetre_support.h"
#include "ui/library/library_model.h"
#include "ui/library/thumbnail_loader.h"
#include "ui/library/views/compare_view.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/libelle_bulle.h"
#include "tests/support/attente_gtest.h"
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

using testsseconde::changerEcrans;

// Each test builds second windows over a model of ten photos, a selection model that plays the
// main grid's and a plain widget that plays the main window. The renders are injected through
// `rendu`, so no file is decoded; a test that needs another behaviour replaces it before it makes
// its window.
class SecondeFenetreTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsfenetre::application();
        // The window reads its page and its link from the settings, so what an earlier test stored
        // must go before the next window is made.
        QSettings().clear();
        // The photo's id becomes the colour of the picture, which lets a test tell whose render is
        // on display: id 6 gives 0xff000006. The generation is handed back as received, since it
        // ties a result to its request.
        rendu = [](const PhotoRecord& p, int generation, auto& promesse) {
            SecondeFenetre::ResultatDetail r;
            r.image = QImage(40, 30, QImage::Format_RGB32);
            r.image.fill(QColor::fromRgb(uint(0xff000000u | quint32(p.id))));
            r.generation = generation;
            promesse.envoyer(r);
        };
        lister(10);
        principale.resize(800, 600);
        principale.setScreen(QGuiApplication::primaryScreen());
        // Shown before any second window is made, so that the main window has a native window on a
        // known screen when a placement is worked out.
        principale.show();
    }

    // Replaces the listing with n photos whose id is their row plus one: row 3 holds id 4. The
    // expected ids and colours in the tests rest on this.
    void lister(int n) {
        auto lignes = testsupport::syntheticPhotoRecords(n, 0, dossier.path().toStdString() + "/p", 3);
        for (int i = 0; i < n; ++i) lignes[std::size_t(i)].id = i + 1;
        modele.setRows(PhotoFilter{}, std::move(lignes));
    }
    // The row must be listed: the record is dereferenced unchecked.
    QString nom(int ligne) const { return QString::fromStdString(modele.recordAt(ligne)->file_name.str()); }
    // Selects rows of the main selection, the first one current.
    void selectionner(const QList<int>& lignes, int courante) {
        QItemSelection s;
        for (int l : lignes) s.select(modele.index(l, 0), modele.index(l, 0));
        selPrincipale.select(s, QItemSelectionModel::ClearAndSelect);
        // NoUpdate keeps the selection made above; the default behaviour of a view's current
        // change would not be wanted here.
        selPrincipale.setCurrentIndex(modele.index(courante, 0), QItemSelectionModel::NoUpdate);
    }
    // Delivers a key press straight to the widget and returns once it is handled, so neither focus
    // nor an active window is needed. No release follows.
    static void touche(QWidget* w, int k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    // Null when no button bears that object name.
    static QAbstractButton* bouton(SecondeFenetre& f, const char* nom) {
        return f.findChild<QAbstractButton*>(QString::fromLatin1(nom));
    }
    // False when a render is still pending after 5 s. A provisional preview does not end the wait,
    // since the window still counts as waiting until the final result.
    bool attendreDetail(SecondeFenetre& f) {
        return arl_attente::attendreQue([&] { return !f.detailEnAttente(); }, 5000);
    }

    // Members are initialised in the order of their declaration, and a QWidget cannot be made
    // without an application. SetUp would be too late, because it runs once the members exist. The
    // value itself is unused.
    bool application_ = (testsfenetre::application(), true);  // before the widgets below
    QTemporaryDir dossier;
    // The detail renders of the windows the test makes.
    SecondeFenetre::FonctionRendu rendu;
    // Takes its cache folder from `dossier`, so it must stay declared after it. The same holds
    // down the chain: the model takes the loader and the selection takes the model, and
    // destruction runs the other way.
    ThumbnailLoader chargeur{nullptr, 1, dossier.path() + QStringLiteral("/cache")};
    LibraryModel modele{&chargeur};
    QItemSelectionModel selPrincipale{&modele};
    QWidget principale;
};

// First reads: each case stores its strings, makes a window and checks the page, the link and the
// two link buttons. Then writes: one window is driven by its buttons and the settings are read
// back.
TEST_F(SecondeFenetreTest, SettingsGiveThePageAndTheLinkAndAreWrittenOnChange) {
    struct Cas {
        const char* mode;  // null: nothing stored
        const char* liaison;
        SecondeFenetre::Mode attendu;
        SecondeFenetre::Liaison liaisonAttendue;
    };
    // The last case shows the fallback: "Grille" with a capital is not the stored word "grille",
    // and "autre" is no link, so both give the defaults, detail and linked, just as when nothing
    // is stored.
    for (const Cas c : {Cas{nullptr, nullptr, SecondeFenetre::Detail, SecondeFenetre::Liee},
                        Cas{"grille", "independante", SecondeFenetre::Grille, SecondeFenetre::Independante},
                        Cas{"comparaison", "liee", SecondeFenetre::Comparaison, SecondeFenetre::Liee},
                        Cas{"Grille", "autre", SecondeFenetre::Detail, SecondeFenetre::Liee}}) {
        QSettings().clear();
        if (c.mode != nullptr) QSettings().setValue(SecondeFenetre::cleMode(), QString::fromLatin1(c.mode));
        if (c.liaison != nullptr) QSettings().setValue(SecondeFenetre::cleLiaison(), QString::fromLatin1(c.liaison));
        SecondeFenetre f(&modele, &selPrincipale, &principale, rendu);
        EXPECT_EQ(f.mode(), c.attendu) << (c.mode ? c.mode : "(none)");
        EXPECT_EQ(f.liaison(), c.liaisonAttendue);
        EXPECT_EQ(bouton(f, "secondeFenetre.liee")->isChecked(), c.liaisonAttendue == SecondeFenetre::Liee);
        EXPECT_EQ(bouton(f, "secondeFenetre.independante")->isChecked(),
                  c.liaisonAttendue == SecondeFenetre::Independante);
    }
    // The unrecognised strings of the last case are still stored, so this window opens on detail
    // and linked, and both clicks below are real changes.
    SecondeFenetre f(&modele, &selPrincipale, &principale, rendu);
    QSignalSpy modes(&f, &SecondeFenetre::modeChange);
    QSignalSpy liaisons(&f, &SecondeFenetre::liaisonChange);
    bouton(f, "secondeFenetre.mode.comparaison")->click();
    // Asks for the page already shown: it must not signal again, which is why one mode change is
    // counted after two requests.
    f.setMode(SecondeFenetre::Comparaison);
    bouton(f, "secondeFenetre.independante")->click();
    EXPECT_EQ(modes.size(), 1);
    EXPECT_EQ(liaisons.size(), 1);
    EXPECT_EQ(QSettings().value(SecondeFenetre::cleMode()).toString(), QStringLiteral("comparaison"));
    EXPECT_EQ(QSettings().value(SecondeFenetre::cleLiaison()).toString(), QStringLiteral("independante"));
    EXPECT_TRUE(bouton(f, "secondeFenetre.mode.comparaison")->isChecked());
    EXPECT_FALSE(bouton(f, "secondeFenetre.mode.detail")->isChecked());
    EXPECT_EQ(f.objectName(), QStringLiteral("secondeFenetre"));
    // The window is deleted when it closes, so one that a test makes on the stack, like this one,
    // must not be closed by the test.
    EXPECT_TRUE(f.testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_FALSE(f.testAttribute(Qt::WA_QuitOnClose));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Ardelune Studio, seconde fenêtre"));
}

// The main selection is changed through its model alone, and the window must follow on each page.
// Then input is sent to the window itself, and neither its rows nor the main current row may move.
TEST_F(SecondeFenetreTest, LinkedFollowsTheMainSelectionAndIgnoresItsOwnInput) {
    selectionner({3}, 3);
    SecondeFenetre f(&modele, &selPrincipale, &principale, rendu);
    ASSERT_EQ(f.liaison(), SecondeFenetre::Liee);
    EXPECT_EQ(f.ligneCourante(), 3);
    // The text counts from one: row 3 is photo 4 of 10.
    EXPECT_EQ(f.texteEtat(), QStringLiteral("%1 (4 sur 10), suit la fenêtre principale").arg(nom(3)));

    // The main window moves: detail, grid and comparison follow.
    selectionner({5}, 5);
    EXPECT_EQ(f.ligneCourante(), 5);
    ASSERT_TRUE(attendreDetail(f));
    // Row 5 holds id 6, and the render paints the id.
    EXPECT_EQ(f.imageDetail().pixel(0, 0), QColor::fromRgb(0xff000006u).rgb());
    f.setMode(SecondeFenetre::Grille);
    selectionner({1, 2, 7}, 2);
    EXPECT_EQ(f.lignesSelectionnees(), (QList<int>{1, 2, 7}));
    EXPECT_EQ(f.selection(), (QList<qint64>{2, 3, 8}));
    EXPECT_EQ(f.texteEtat(), QStringLiteral("10 photos, 3 sélectionnées, suit la fenêtre principale"));
    f.setMode(SecondeFenetre::Comparaison);
    // The current photo, row 2, stays on the left and the other selected rows follow in row order,
    // 1 then 7. Three selected photos therefore make two pairs, and the first is 2 with 1.
    EXPECT_EQ(f.texteEtat(), QStringLiteral("%1 et %2, paire 1 sur 2, suit la fenêtre principale").arg(nom(2), nom(1)));

    // Its own keys and clicks change nothing, here or in the main window.
    f.setMode(SecondeFenetre::Detail);
    touche(f.planDetail(), Qt::Key_Right);
    touche(f.planDetail(), Qt::Key_End);
    f.setMode(SecondeFenetre::Grille);
    f.resize(900, 600);
    f.show();
    QCoreApplication::processEvents();
    // A cell has a valid rectangle once the view is laid out, hence the resize, the show and the
    // event pass before it. The rectangle is in viewport coordinates, so the click goes to the
    // viewport.
    const QRect cellule = f.grille()->visualRect(modele.index(0, 0));
    ASSERT_TRUE(cellule.isValid());
    QTest::mouseClick(f.grille()->viewport(), Qt::LeftButton, {}, cellule.center());
    touche(f.grille(), Qt::Key_Right);
    EXPECT_EQ(f.ligneCourante(), 2);
    EXPECT_EQ(f.lignesSelectionnees(), (QList<int>{1, 2, 7}));
    EXPECT_EQ(selPrincipale.currentIndex().row(), 2);
}

// The window gets its own selection. Rows are moved on both sides in turn, and each time the other
// side must stay where it was, until the link is set again at the end.
TEST_F(SecondeFenetreTest, IndependentKeepsItsOwnPhotoAndNeverChangesTheMainWindow) {
    QSettings().setValue(SecondeFenetre::cleLiaison(), QStringLiteral("independante"));
    QSettings().setValue(SecondeFenetre::cleMode(), QStringLiteral("grille"));
    selectionner({4}, 4);
    SecondeFenetre f(&modele, &selPrincipale, &principale, rendu);
    EXPECT_EQ(f.ligneCourante(), -1) << "an independent window starts from its own selection";
    // Takes a row, not a step: it leads to row 2 from no current row here, and again from row 0
    // further down. The row becomes the one selected photo, as the state text shows.
    f.naviguer(2);
    selectionner({6}, 6);
    EXPECT_EQ(f.ligneCourante(), 2);
    EXPECT_EQ(selPrincipale.currentIndex().row(), 6);
    EXPECT_EQ(f.texteEtat(), QStringLiteral("10 photos, 1 sélectionnée"));
    // A click selects in this window only.
    f.resize(900, 600);
    f.show();
    QCoreApplication::processEvents();
    const QRect cellule = f.grille()->visualRect(modele.index(0, 0));
    ASSERT_TRUE(cellule.isValid());
    QTest::mouseClick(f.grille()->viewport(), Qt::LeftButton, {}, cellule.center());
    EXPECT_EQ(f.ligneCourante(), 0);
    EXPECT_EQ(selPrincipale.currentIndex().row(), 6);
    f.naviguer(2);

    // Return on a cell opens the detail page; keys step there; Escape returns.
    touche(f.grille(), Qt::Key_Return);
    ASSERT_EQ(f.mode(), SecondeFenetre::Detail);
    struct Pas {
        int touche, ligne;
    };
    // The steps start from row 2 and run on from one another: 3, 4, then the last row, 9. Right on
    // row 9 and Up on row 0 stay put, so the detail page stops at both ends, unlike the pairs of
    // the comparison page, which wrap.
    for (const Pas p : {Pas{Qt::Key_Right, 3}, Pas{Qt::Key_Down, 4}, Pas{Qt::Key_End, 9}, Pas{Qt::Key_Right, 9},
                        Pas{Qt::Key_Left, 8}, Pas{Qt::Key_Home, 0}, Pas{Qt::Key_Up, 0}}) {
        touche(f.planDetail(), p.touche);
        EXPECT_EQ(f.ligneCourante(), p.ligne) << p.touche;
    }
    EXPECT_EQ(f.texteEtat(), QStringLiteral("%1 (1 sur 10)").arg(nom(0)));
    EXPECT_EQ(selPrincipale.currentIndex().row(), 6);
    EXPECT_EQ(selPrincipale.selectedIndexes().size(), 1);
    touche(f.planDetail(), Qt::Key_Escape);
    EXPECT_EQ(f.mode(), SecondeFenetre::Grille);
    // The grid is the page Escape leads back to, so pressed there it changes nothing.
    touche(f.grille(), Qt::Key_Escape);
    EXPECT_EQ(f.mode(), SecondeFenetre::Grille);

    // Back to linked: it takes the main selection at once.
    f.setLiaison(SecondeFenetre::Liee);
    EXPECT_EQ(f.ligneCourante(), 6);
}

// Row 5 is current among 1, 3, 5 and 8, so it is the left photo of every pair, and the partners in
// row order are 1, 3 and 8: three pairs.
TEST_F(SecondeFenetreTest, PairsStepWrapAndCountFromTheCurrentPhoto) {
    QSettings().setValue(SecondeFenetre::cleLiaison(), QStringLiteral("independante"));
    QSettings().setValue(SecondeFenetre::cleMode(), QStringLiteral("comparaison"));
    SecondeFenetre f(&modele, &selPrincipale, &principale, rendu);
    QItemSelection s;
    for (int l : {1, 3, 5, 8}) s.select(modele.index(l, 0), modele.index(l, 0));
    f.grille()->selectionModel()->select(s, QItemSelectionModel::ClearAndSelect);
    f.grille()->selectionModel()->setCurrentIndex(modele.index(5, 0), QItemSelectionModel::NoUpdate);
    // Builds the expected state text: paire(3, 2) reads as the name of row 5, the name of row 3,
    // pair 2 of 3.
    auto paire = [&](int droite, int numero) {
        return QStringLiteral("%1 et %2, paire %3 sur 3").arg(nom(5), nom(droite)).arg(numero);
    };
    EXPECT_EQ(f.texteEtat(), paire(1, 1));
    EXPECT_EQ(f.vueComparaison()->cote(0).id, 6);
    struct Pas {
        int touche, droite, numero;
    };
    // From pair 1, Right gives 3 and then 8, and a third Right wraps to 1. Left from there wraps
    // back to 8, pair 3. Home and End go to the first and last pair.
    for (const Pas p : {Pas{Qt::Key_Right, 3, 2}, Pas{Qt::Key_Right, 8, 3}, Pas{Qt::Key_Right, 1, 1},
                        Pas{Qt::Key_Left, 8, 3}, Pas{Qt::Key_Home, 1, 1}, Pas{Qt::Key_End, 8, 3}}) {
        touche(f.vueComparaison(), p.touche);
        EXPECT_EQ(f.texteEtat(), paire(p.droite, p.numero)) << p.touche;
        // Side 1 is the right photo, and its id is its row plus one.
        EXPECT_EQ(f.vueComparaison()->cote(1).id, p.droite + 1);
    }

    // Fewer than two photos: the message, and a bar with only the link.
    f.grille()->selectionModel()->select(modele.index(3, 0), QItemSelectionModel::ClearAndSelect);
    auto* pile = f.findChild<QLabel*>(QStringLiteral("secondeFenetre.messageComparaison"));
    ASSERT_NE(pile, nullptr);
    // The message is itself a page of the stack, so being the current page is what shows that it
    // replaced the comparison.
    EXPECT_EQ(static_cast<QStackedWidget*>(pile->parentWidget())->currentWidget(), pile);
    EXPECT_EQ(pile->text(), QStringLiteral("Sélectionnez au moins deux photos à comparer"));
    EXPECT_EQ(f.texteEtat(), QString());
    // The main selection is empty in this test, so linking brings no pair: the bar keeps nothing
    // but the sentence about the link.
    f.setLiaison(SecondeFenetre::Liee);
    EXPECT_EQ(f.texteEtat(), QStringLiteral("Suit la fenêtre principale"));
}

// The semaphore holds each render back so that the develop image can arrive while the first one is
// still running. Expected order: blue from the develop view, red finished but not shown, then
// green from a second render once the develop view has left the photo.
TEST_F(SecondeFenetreTest, TheDevelopRenderReplacesThePreviewAndALateResultIsDropped) {
    // Each render waits for its go, then paints red for the first, green after.
    QSemaphore feu;
    // Renders run away from the interface thread, which could not go on to release the semaphore
    // otherwise; hence the atomic counter. It and the semaphore are declared before the window, so
    // they outlive it.
    std::atomic<int> rendus{0};
    rendu = [&](const PhotoRecord&, int generation, auto& promesse) {
        // Numbered before the wait, so the colour depends on the order in which renders start, not
        // on when they are let go.
        const int n = ++rendus;
        feu.acquire();
        SecondeFenetre::ResultatDetail r;
        r.image = QImage(20, 20, QImage::Format_RGB32);
        r.image.fill(n == 1 ? Qt::red : Qt::green);
        r.generation = generation;
        promesse.envoyer(r);
    };
    selectionner({2}, 2);
    SecondeFenetre f(&modele, &selPrincipale, &principale, rendu);
    ASSERT_TRUE(f.detailEnAttente());
    EXPECT_TRUE(f.imageDetail().isNull());
    EXPECT_EQ(f.texteDetail(), QString());

    // From here on this name is the develop image and hides the fixture's render function.
    QImage rendu(30, 20, QImage::Format_RGB32);
    rendu.fill(Qt::blue);
    f.recevoirRenduDeveloppement(3, rendu);  // the photo of row 2
    EXPECT_TRUE(f.afficheRenduDeveloppement());
    EXPECT_EQ(f.imageDetail().pixel(0, 0), QColor(Qt::blue).rgb());
    feu.release();
    // Waits for the background render itself to finish, then runs the events once more, so that a
    // red result would have had its chance to replace the blue image before the check.
    QTRY_VERIFY(!f.renduDetailEnCours());
    QCoreApplication::processEvents();
    EXPECT_EQ(f.imageDetail().pixel(0, 0), QColor(Qt::blue).rgb());

    // The develop view leaves the photo: the late red result was dropped, so
    // a new render starts (and is not left waiting for the dropped one).
    feu.release();
    // No photo and no image: the develop view shows nothing any more. The go was given beforehand,
    // so the render this call starts does not block.
    f.recevoirRenduDeveloppement(-1, QImage());
    EXPECT_FALSE(f.afficheRenduDeveloppement());
    ASSERT_TRUE(attendreDetail(f));
    EXPECT_EQ(f.imageDetail().pixel(0, 0), QColor(Qt::green).rgb());
    // Red and green: the develop image did not cause a render.
    EXPECT_EQ(rendus.load(), 2);

    // Another photo without a develop image: a background render of its own.
    feu.release();
    selectionner({4}, 4);
    ASSERT_TRUE(attendreDetail(f));
    EXPECT_EQ(rendus.load(), 3);
    EXPECT_EQ(f.texteEtat(), QStringLiteral("%1 (5 sur 10), suit la fenêtre principale").arg(nom(4)));
}

// Covers the two cases without a picture. No current photo gives its own message; a failed render
// gives a general text on the page and keeps the cause for the tooltip.
TEST_F(SecondeFenetreTest, AFailedRenderAndNoCurrentPhotoAreSaid) {
    rendu = [](const PhotoRecord&, int generation, auto& promesse) {
        SecondeFenetre::ResultatDetail r;
        r.erreur = QStringLiteral("Décodage impossible");
        r.generation = generation;
        promesse.envoyer(r);
    };
    SecondeFenetre f(&modele, &selPrincipale, &principale, rendu);
    EXPECT_EQ(f.texteDetail(), QStringLiteral("Aucune photo courante"));
    EXPECT_EQ(f.texteEtat(), QStringLiteral("Suit la fenêtre principale"));
    selectionner({1}, 1);
    ASSERT_TRUE(attendreDetail(f));
    EXPECT_EQ(f.texteDetail(), QStringLiteral("Rendu indisponible"));
    EXPECT_EQ(f.planDetail()->toolTip(), QStringLiteral("Décodage impossible"));
    EXPECT_TRUE(f.imageDetail().isNull());
}

// The render sends twice through the same promise and with the same generation: a small
// provisional picture, then, once released, the final result or an error.
TEST_F(SecondeFenetreTest, AProvisionalPreviewShowsFirstAndStaysWhenTheRenderFails) {
    // Photo 2: a small preview, then the render; photo 3: the preview, then a failure.
    QSemaphore feu;
    rendu = [&](const PhotoRecord& p, int generation, auto& promesse) {
        SecondeFenetre::ResultatDetail r;
        r.generation = generation;
        r.image = QImage(8, 6, QImage::Format_RGB32);
        r.image.fill(Qt::gray);
        r.provisoire = true;
        promesse.envoyer(r);
        // Stops between the two results, so the test can look at the preview for as long as it
        // needs.
        feu.acquire();
        r.provisoire = false;
        if (p.id == 2) {
            r.image = QImage(80, 60, QImage::Format_RGB32);
            r.image.fill(Qt::white);
        } else {
            // The failure carries no picture, so what stays on display has to be the preview the
            // window already had.
            r.image = QImage();
            r.erreur = QStringLiteral("Décodage impossible");
        }
        promesse.envoyer(r);
    };
    struct Cas {
        int ligne;
        QSize taille;
        QString bulle;
    };
    // Row 1 is id 2, whose render ends at 80 x 60. Row 2 is id 3, whose render fails: the picture
    // stays 8 x 6 and the tooltip gives the cause.
    for (const Cas& c : {Cas{1, QSize(80, 60), QString()}, Cas{2, QSize(8, 6), QStringLiteral("Décodage impossible")}}) {
        selectionner({c.ligne}, c.ligne);
        SecondeFenetre f(&modele, &selPrincipale, &principale, rendu);
        ASSERT_TRUE(arl_attente::attendreQue([&] { return !f.imageDetail().isNull(); }, 5000));
        EXPECT_EQ(f.imageDetail().size(), QSize(8, 6));
        EXPECT_TRUE(f.detailEnAttente()) << "the render still runs";
        // One go for each case, since each window starts one render for its row.
        feu.release();
        ASSERT_TRUE(attendreDetail(f));
        EXPECT_EQ(f.imageDetail().size(), c.taille) << c.ligne;
        // Empty in the failed case too: with a preview on display, the "Rendu indisponible" text
        // would cover a usable picture.
        EXPECT_EQ(f.texteDetail(), QString());
        EXPECT_EQ(f.planDetail()->toolTip(), c.bulle);
    }
}

// The model's signal is emitted by hand with unchanged data, so what is tested is how the window
// reacts to the range of rows and to the state of its own render.
TEST_F(SecondeFenetreTest, RowChangesRenderAgainOnlyAfterAFailure) {
    std::atomic<int> rendus{0};
    std::atomic<bool> echec{true};
    rendu = [&](const PhotoRecord&, int generation, auto& promesse) {
        ++rendus;
        SecondeFenetre::ResultatDetail r;
        r.generation = generation;
        if (echec) r.erreur = QStringLiteral("Décodage impossible");
        else r.image = QImage(4, 4, QImage::Format_RGB32);
        promesse.envoyer(r);
    };
    selectionner({3}, 3);
    SecondeFenetre f(&modele, &selPrincipale, &principale, rendu);
    ASSERT_TRUE(attendreDetail(f));
    ASSERT_EQ(f.texteDetail(), QStringLiteral("Rendu indisponible"));
    // A failed render is tried again on a change of the row...
    echec = false;
    // Rows 2 to 4 take in the current row 3, whose render failed, so a second one starts.
    emit modele.dataChanged(modele.index(2, 0), modele.index(4, 0));
    ASSERT_TRUE(attendreDetail(f));
    EXPECT_EQ(rendus.load(), 2);
    EXPECT_FALSE(f.imageDetail().isNull());
    // ...but a thumbnail or a badge of a rendered photo starts nothing, nor a row elsewhere.
    emit modele.dataChanged(modele.index(3, 0), modele.index(3, 0));
    emit modele.dataChanged(modele.index(5, 0), modele.index(9, 0));
    // Runs the events for a moment, so that an unwanted render would have time to start and be
    // counted.
    QTest::qWait(20);
    EXPECT_FALSE(f.detailEnAttente());
    EXPECT_EQ(rendus.load(), 2);
    EXPECT_FALSE(f.imageDetail().isNull());
}

// The window watches the files of the restored resources its render used. When one is replaced on
// disk, the picture no longer matches them: it must go, with a message, and no render may start
// until the data changes.
TEST_F(SecondeFenetreTest, AChangedResourceFileAsksForANewPreparation) {
    testres::TempDir tmp;
    testres::RecoverySet set(tmp.path());
    set.seal();
    std::string chemin = (set.dir / "catalogue.vtcat").string(), erreur;
    const auto ressources = resources::CatalogResources::openForCatalog(&chemin, &erreur);
    ASSERT_TRUE(ressources) << erreur;
    std::atomic<int> rendus{0};
    rendu = [&](const PhotoRecord& p, int generation, auto& promesse) {
        ++rendus;
        SecondeFenetre::ResultatDetail r;
        r.generation = generation;
        // The result names the resources and the generation it was made from, which ties the
        // picture on display to their state at that moment.
        r.ressources = p.resources;
        r.generationRessources = p.resources ? p.resources->generation() : 0;
        r.image = QImage(4, 4, QImage::Format_RGB32);
        promesse.envoyer(r);
    };
    auto lignes = testsupport::syntheticPhotoRecords(3, 0, dossier.path().toStdString() + "/p", 3);
    for (int i = 0; i < 3; ++i) lignes[std::size_t(i)].id = i + 1;
    // Row 1 alone carries resources, and it is the row selected below.
    lignes[1].resources = ressources;
    modele.setRows(PhotoFilter{}, std::move(lignes));
    selectionner({1}, 1);
    SecondeFenetre f(&modele, &selPrincipale, &principale, rendu);
    ASSERT_TRUE(attendreDetail(f));
    ASSERT_FALSE(f.imageDetail().isNull());
    // Read after the render is done, when the window has the files of its result to watch.
    const QStringList surveilles = f.surveillanceFichiers()->files();
    ASSERT_FALSE(surveilles.isEmpty());
    const QString fichier = surveilles.first();

    // Replaced by a rename, as editors save.
    const QString copie = fichier + QStringLiteral(".nouveau");
    ASSERT_TRUE(QFile::copy(fichier, copie));
    // QFile::copy carries the permissions over, so the owner's write right is added in case the
    // original is read-only; the append below needs it.
    ASSERT_TRUE(QFile::setPermissions(copie, QFile::permissions(fichier) | QFile::WriteOwner));
    {
        // The inner block closes the file, so the added byte is on disk before the rename.
        QFile fc(copie);
        ASSERT_TRUE(fc.open(QIODevice::Append));
        fc.write(" ");
    }
    // std::rename replaces an existing file on POSIX systems, whereas QFile::rename refuses to
    // when the target exists.
    ASSERT_EQ(std::rename(QFile::encodeName(copie).constData(), QFile::encodeName(fichier).constData()), 0);
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f.texteDetail() == QStringLiteral("Rendu indisponible"); }, 10000));
    EXPECT_TRUE(f.imageDetail().isNull());
    EXPECT_EQ(f.planDetail()->toolTip(), QStringLiteral("Ressource restaurée modifiée, nouvelle préparation requise"));
    // A QFileSystemWatcher drops a path whose file is removed or renamed over, so the window has
    // to add it again; without that, a second replacement would go unnoticed.
    EXPECT_TRUE(arl_attente::attendreQue([&] { return f.surveillanceFichiers()->files().contains(fichier); }, 5000))
        << "the replaced file is watched again";
    QTest::qWait(50);
    EXPECT_EQ(rendus.load(), 1) << "no new render before the data change";
}

// Rows 2 and 6 are ids 3 and 7. In the reversed list row i holds id 10 - i, so id 7 is now row 3
// and id 3 row 7, and the selection in row order reads 7, 3. Keeping the rows instead of the
// photos would have given 8 and 4.
TEST_F(SecondeFenetreTest, AnIndependentWindowKeepsItsSelectionAcrossAReset) {
    QSettings().setValue(SecondeFenetre::cleLiaison(), QStringLiteral("independante"));
    QSettings().setValue(SecondeFenetre::cleMode(), QStringLiteral("grille"));
    SecondeFenetre f(&modele, &selPrincipale, &principale, rendu);
    QItemSelection s;
    for (int l : {2, 6}) s.select(modele.index(l, 0), modele.index(l, 0));
    f.grille()->selectionModel()->select(s, QItemSelectionModel::ClearAndSelect);
    f.grille()->selectionModel()->setCurrentIndex(modele.index(6, 0), QItemSelectionModel::NoUpdate);
    // The same photos listed in reverse order.
    auto lignes = testsupport::syntheticPhotoRecords(10, 0, dossier.path().toStdString() + "/p", 3);
    for (int i = 0; i < 10; ++i) lignes[std::size_t(i)].id = i + 1;
    std::reverse(lignes.begin(), lignes.end());
    modele.setRows(PhotoFilter{}, std::move(lignes));
    EXPECT_EQ(f.selection(), (QList<qint64>{7, 3}));
    EXPECT_EQ(f.photoCourante(), 7);
}

// Checks each button of the bar against its own font, so the expected sizes hold whatever font the
// platform supplies.
TEST_F(SecondeFenetreTest, BarButtonsTakeTheirTextWidthAndTheHeightRule) {
    SecondeFenetre f(&modele, &selPrincipale, &principale, rendu);
    f.show();
    QCoreApplication::processEvents();
    struct Cas {
        const char* nom;
        // Added to the text's width rounded up: 42 for a button with a pictogram, 20 for one
        // without. A text 50.3 wide gives 51 + 42 = 93 with a pictogram.
        int marge;
        bool pictogramme;
    };
    for (const Cas c : {Cas{"secondeFenetre.mode.grille", 42, true}, Cas{"secondeFenetre.mode.detail", 42, true},
                        Cas{"secondeFenetre.mode.comparaison", 42, true}, Cas{"secondeFenetre.liee", 20, false},
                        Cas{"secondeFenetre.independante", 20, false}, Cas{"secondeFenetre.pleinEcran", 20, false},
                        Cas{"secondeFenetre.ecranSuivant", 20, false}, Cas{"secondeFenetre.fermer", 20, false}}) {
        QAbstractButton* b = bouton(f, c.nom);
        ASSERT_NE(b, nullptr) << c.nom;
        const QFontMetricsF fm(b->font());
        EXPECT_EQ(b->width(), int(std::ceil(fm.horizontalAdvance(b->text()))) + c.marge) << c.nom;
        // The content's height is the font's, or 22 when a pictogram is taller than the text.
        const int brute = std::max(int(std::ceil(fm.ascent() + fm.descent())), c.pictogramme ? 22 : 0);
        // Content under 23 gives a button of 28; from 23 on it is the content plus 6, so 23 gives
        // 29 and 25 gives 31.
        EXPECT_EQ(b->height(), brute < 23 ? 28 : brute + 6) << c.nom;
        EXPECT_EQ(b->property("arlPictogrammePeint").toBool(), c.pictogramme);
        // The tooltip repeats the button's text, then a no-break space and a colon, then its
        // explanation.
        EXPECT_TRUE(b->toolTip().startsWith(b->text() + QStringLiteral("\u00a0: "))) << c.nom;
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
    }
    // A larger font grows them, and the rule still holds.
    QAbstractButton* grille = bouton(f, "secondeFenetre.mode.grille");
    QFont grand = grille->font();
    grand.setPixelSize(30);
    grille->setFont(grand);
    const QFontMetricsF fm(grand);
    // At 30 pixels the text is taller than the pictogram and past the 28 floor, so the plain "plus
    // 6" branch applies.
    EXPECT_EQ(grille->height(), int(std::ceil(fm.ascent() + fm.descent())) + 6);
    EXPECT_EQ(grille->width(), int(std::ceil(fm.horizontalAdvance(grille->text()))) + 42);
    auto* barre = f.findChild<QWidget*>(QStringLiteral("secondeFenetre.barre"));
    ASSERT_NE(barre, nullptr);
    // The bar keeps its own height, even with the enlarged button.
    EXPECT_EQ(barre->height(), 40);
}

TEST_F(SecondeFenetreTest, TheStateLabelElidesWhenTheBarIsNarrow) {
    SecondeFenetre f(&modele, &selPrincipale, &principale, rendu);
    f.show();
    selectionner({0, 1, 2}, 0);
    QCoreApplication::processEvents();
    auto* etat = f.findChild<QLabel*>(QStringLiteral("secondeFenetre.etat"));
    ASSERT_NE(etat, nullptr);
    ASSERT_FALSE(f.texteEtat().isEmpty());
    // Narrower than its text: the painted text ends with an ellipsis.
    etat->setFixedWidth(etat->fontMetrics().horizontalAdvance(f.texteEtat()) / 2);
    (void)etat->grab();  // paints it
    // The cast reaches elide(), which QLabel does not have. It is read after the grab because the
    // text is shortened when it is painted.
    const auto* libelle = dynamic_cast<LibelleBulle*>(etat);
    ASSERT_NE(libelle, nullptr);
    EXPECT_TRUE(libelle->elide());
    // The full text stays within reach in the tooltip.
    EXPECT_EQ(etat->toolTip(), f.texteEtat());
}

// With a single screen the main window is on it, so full screen and the move to another screen
// have no place to go: the buttons are disabled, and direct calls must leave the window as it is.
TEST_F(SecondeFenetreTest, OnOneScreenItOpensWindowedWithoutScreenButtons) {
    if (QGuiApplication::screens().size() != 1 ||
        QGuiApplication::primaryScreen()->availableGeometry().size() != QSize(1920, 1080))
        GTEST_SKIP() << "one screen of 1920 x 1080 only (the one-screen file)";
    // Made with new because the test closes it, and closing deletes it.
    auto* f = new SecondeFenetre(&modele, &selPrincipale, &principale, rendu);
    f->placerALOuverture();
    QCoreApplication::processEvents();
    EXPECT_FALSE(f->isFullScreen());
    EXPECT_EQ(f->geometry().size(), QSize(1100, 721));
    EXPECT_EQ(f->geometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
    EXPECT_FALSE(bouton(*f, "secondeFenetre.pleinEcran")->isEnabled());
    EXPECT_FALSE(bouton(*f, "secondeFenetre.ecranSuivant")->isEnabled());
    // Called directly, since a disabled button ignores clicks.
    f->basculerPleinEcran();
    f->deplacerSurEcranSuivant();
    EXPECT_FALSE(f->isFullScreen()) << "never full screen over the main window";
    QSignalSpy fermee(f, &SecondeFenetre::fermee);
    QPointer<SecondeFenetre> garde(f);
    bouton(*f, "secondeFenetre.fermer")->click();
    EXPECT_EQ(fermee.size(), 1);
    // The deletion comes after the close has returned, so it is awaited, while the signal is
    // expected at once.
    QTRY_VERIFY(garde.isNull());
}

// Walks one window through the placements: opened full screen on the free screen, moved to the
// main window's screen and back, then toggled on each of the two.
TEST_F(SecondeFenetreTest, OnTwoScreensItGoesFullScreenAwayFromTheMainWindowAndMovesOn) {
    if (QGuiApplication::screens().size() != 2) GTEST_SKIP() << "two screens only";
    QScreen* premier = QGuiApplication::screens().at(0);
    QScreen* second = QGuiApplication::screens().at(1);
    // What follows rests on the main window being on the first screen; the handle exists because
    // SetUp showed it.
    ASSERT_EQ(principale.windowHandle()->screen(), premier);
    SecondeFenetre f(&modele, &selPrincipale, &principale, rendu);
    f.placerALOuverture();
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.isFullScreen());
    EXPECT_EQ(f.ecranCourant(), second);
    EXPECT_TRUE(bouton(f, "secondeFenetre.pleinEcran")->isEnabled());
    EXPECT_TRUE(bouton(f, "secondeFenetre.pleinEcran")->isChecked());
    EXPECT_TRUE(bouton(f, "secondeFenetre.ecranSuivant")->isEnabled());
    // The pointer is hidden over the picture in full screen and comes back when the window is
    // windowed.
    EXPECT_EQ(f.planDetail()->cursor().shape(), Qt::BlankCursor);

    f.deplacerSurEcranSuivant();  // to the main window's screen, windowed
    QCoreApplication::processEvents();
    EXPECT_EQ(f.ecranCourant(), premier);
    EXPECT_FALSE(f.isFullScreen());
    EXPECT_EQ(f.geometry().size(), QSize(1100, 721));
    EXPECT_EQ(f.planDetail()->cursor().shape(), Qt::ArrowCursor);
    f.deplacerSurEcranSuivant();  // and back, full screen
    QCoreApplication::processEvents();
    EXPECT_EQ(f.ecranCourant(), second);
    EXPECT_TRUE(f.isFullScreen());

    f.basculerPleinEcran();  // windowed where it is
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.isFullScreen());
    EXPECT_EQ(f.ecranCourant(), second);
    // The second argument asks for a windowed placement on that screen.
    f.placerSur(premier, false);
    f.basculerPleinEcran();  // on the main window's screen: to the other one
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.isFullScreen());
    EXPECT_EQ(f.ecranCourant(), second);
}

TEST_F(SecondeFenetreTest, RemovingItsScreenBringsItBackWindowedOnThePrimary) {
    if (QGuiApplication::screens().size() != 2) GTEST_SKIP() << "two screens only";
    // Kept to plug the screen back in at the end: the application outlives this test, and later
    // ones would otherwise find a single screen.
    const QJsonObject avant = testsseconde::configurationEcrans();
    SecondeFenetre f(&modele, &selPrincipale, &principale, rendu);
    f.placerALOuverture();
    QCoreApplication::processEvents();
    ASSERT_TRUE(f.isFullScreen());
    QJsonObject un = avant;
    QJsonArray ecrans = un.value(QStringLiteral("screens")).toArray();
    // The last screen is the second one, where the window went full screen. toArray returns a
    // copy, so the shortened array has to be inserted back.
    ecrans.removeLast();
    un.insert(QStringLiteral("screens"), ecrans);
    changerEcrans(un);
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::screens().size(), 1);
    EXPECT_FALSE(f.isFullScreen());
    EXPECT_EQ(f.ecranCourant(), QGuiApplication::primaryScreen());
    EXPECT_EQ(f.geometry().size(), QSize(1100, 721));
    // With one screen left there is nowhere to move to; the button must follow the screens while
    // the window is open, in both directions.
    EXPECT_FALSE(bouton(f, "secondeFenetre.ecranSuivant")->isEnabled());
    changerEcrans(avant);
    QCoreApplication::processEvents();
    EXPECT_TRUE(bouton(f, "secondeFenetre.ecranSuivant")->isEnabled()) << "a screen plugged in again";
}

// Uses a loader and a model of its own because the model has to be destroyed in the middle of the
// test, which the fixture's members do not allow.
TEST_F(SecondeFenetreTest, TheWindowDeletesItselfWithTheModel) {
    auto* chargeur2 = new ThumbnailLoader(nullptr, 1, dossier.path() + QStringLiteral("/c2"));
    auto* modele2 = new LibraryModel(chargeur2);
    // Also shows that a window can be made without a main selection. It is made with new since it
    // is expected to delete itself.
    QPointer<SecondeFenetre> f = new SecondeFenetre(modele2, nullptr, &principale, rendu);
    QSignalSpy fermee(f.data(), &SecondeFenetre::fermee);
    f->show();
    delete modele2;
    // Hidden as soon as the model is gone, although the object itself goes a little later through
    // the event loop.
    EXPECT_FALSE(f->isVisible());
    QTRY_VERIFY(f.isNull());
    // `fermee` tells of a close, as with the bar's button; losing the model does not emit it.
    EXPECT_EQ(fermee.size(), 0);
    // Deleted last, after the model that was made with it.
    delete chargeur2;
}

}  // namespace
}  // namespace vantorel
