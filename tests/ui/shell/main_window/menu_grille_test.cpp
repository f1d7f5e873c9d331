// The grid's context menu, offscreen: its entries and their state for one,
// several, stacked and copied photos, the grid's and the filmstrip's ways in,
// the album and stack actions with their texts, a read-only catalogue, and
// writes the catalogue refuses.
#include "tests/ui/shell/main_window/fusions_acces.h"
#include "ui/shell/controleur_zone_etat.h"
#include "ui/shell/controleur_espace_bibliotheque.h"
#include "ui/shell/controleur_espace_lots.h"
#include "tests/ui/shell/main_window/repondeur_modal.h"

#include "engine/model/develop_json.h"
#include "ui/develop/develop_view.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QKeySequence>
#include <QMenu>
#include <QTimer>

#include <functional>
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

using FA = FusionsTestAccess;
using testsfenetre::RepondeurModal;

// Labels in order, "--" for separators, "Nom >" for sub-menus; a disabled
// entry ends with " (off)".
QStringList libelles(const QMenu* menu) {
    QStringList l;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            l << QStringLiteral("--");
            continue;
        }
        // An action's text holds its label and, after a tab, its key hint. "Exporter…\tCtrl+Maj+E"
        // comes out as "Exporter…\tCtrl+Shift+E"; a text without a tab is left as it is.
        QString t = a->text();
        // Key hints are shown in the interface language's words (Maj for
        // Shift in French once Qt's own texts are loaded): compare them in
        // their portable form.
        if (const qsizetype tab = t.indexOf(QLatin1Char('\t')); tab >= 0)
            t = t.left(tab + 1) +
                QKeySequence::fromString(t.mid(tab + 1), QKeySequence::NativeText).toString(QKeySequence::PortableText);
        // The sub-menu mark goes on before the disabled mark, so a disabled sub-menu would read
        // "Nom > (off)".
        if (a->menu() != nullptr) t += QStringLiteral(" >");
        if (!a->isEnabled()) t += QStringLiteral(" (off)");
        l << t;
    }
    return l;
}

// Despite its name, `debut` must equal the whole label up to the tab: "Coller les réglages" does
// not match "Coller les réglages de la photo précédente". Sub-menus are not entered, and null
// means no such entry, which the tests also use to prove an absence. The action belongs to the
// menu and must not be used after it.
QAction* entree(const QMenu* menu, const QString& debut) {
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->text().section(QLatin1Char('\t'), 0, 0) == debut) return a;
    return nullptr;
}

// The labels of the menu opened on a selection of `n`, without the parts
// that depend on it.
QStringList menuAttendu(int n, bool empiler, const QStringList& pile) {
    // This describes the state with nothing copied, hence the paste entry marked off. That entry's
    // place, index 11, is used by a test that replaces it, so a line added above it here moves
    // that index.
    QStringList l = {QStringLiteral("Ouvrir en Développement\tCtrl+2"),
                     QStringLiteral("Afficher dans le gestionnaire de fichiers"),
                     QStringLiteral("--"),
                     QStringLiteral("Note >"),
                     QStringLiteral("Marqueur >"),
                     QStringLiteral("Libellé >"),
                     QStringLiteral("Ajouter à l'album >"),
                     QStringLiteral("--"),
                     QStringLiteral("Pivoter à gauche\tCtrl+Shift+Left"),
                     QStringLiteral("Pivoter à droite\tCtrl+Shift+Right"),
                     QStringLiteral("Copier les réglages…\tCtrl+Shift+C"),
                     QStringLiteral("Coller les réglages\tCtrl+Shift+V (off)"),
                     QStringLiteral("Coller les réglages de la photo précédente"),
                     QStringLiteral("Retouche auto… (off)"),
                     QStringLiteral("Corriger la base (off)"),
                     QStringLiteral("Créer une copie virtuelle\tCtrl+'"),
                     QStringLiteral("--")};
    // `n` appears in the stacking label alone, so its value has no effect when `empiler` is false.
    if (empiler)
        l << QStringLiteral("Fusionner en HDR… (off)") << QStringLiteral("Assembler en panorama… (off)")
          << QStringLiteral("Empiler les %1 photos").arg(n);
    // The stack's own entries follow the stacking entry, or the separator above when there is
    // none.
    l << pile;
    l << QStringLiteral("--") << QStringLiteral("Exporter…\tCtrl+Shift+E (off)")
      << QStringLiteral("Modifier dans une autre application…") << QStringLiteral("Galerie web… (off)")
      << QStringLiteral("Planche-contact PDF… (off)") << QStringLiteral("Imprimer…\tCtrl+P (off)")
      << QStringLiteral("--") << QStringLiteral("Écrire les sidecars XMP") << QStringLiteral("--")
      << QStringLiteral("Retirer du catalogue…");
    return l;
}

// The order counts: the read-only test takes entries 1 to 3 by index and puts "Déplier la pile
// (2)" in place of entry 0, since its stack is folded.
const QStringList kEntreesPile = {QStringLiteral("Replier la pile"), QStringLiteral("Définir comme couverture de pile"),
                                  QStringLiteral("Retirer de la pile"), QStringLiteral("Dissoudre la pile")};

class MenuGrilleTest : public testsfusions::FenetreCatalogue {
protected:
    // The menu built for the grid's selection (owned by the caller).
    std::unique_ptr<QMenu> menuSelection() {
        // The menu reflects the selection at the time of the call. After another `choisir` it has
        // to be built again, which also frees the previous one and its actions when assigned to
        // the same pointer.
        return std::unique_ptr<QMenu>(f->espaceBibliotheque().construireMenuGrille(f->espaceBibliotheque().selectedRecords(), false));
    }
    // Runs the grid's menu at a viewport point; `pendant` gets the open menu
    // (null when none opened) and may pick an entry, which then runs once the
    // menu has closed, as a click does.
    void ouvrirSurLaGrille(const QPoint& point, const std::function<QAction*(QMenu*)>& pendant) {
        // `vu` has two uses: it keeps a later tick from calling `pendant` a second time, and it
        // tells after the event whether a menu was met at all.
        bool vu = false;
        QTimer minuterie;
        minuterie.setInterval(5);
        // The event is sent synchronously, so the test cannot act after it while the menu is open.
        // The timer ticks inside the menu's own event loop and does the work from there.
        QObject::connect(&minuterie, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr || vu) return;
            vu = true;
            // The menu is still open during this call, so a callback can also change the catalogue
            // under it, as the test of refused writes does.
            QAction* choisie = pendant(menu);
            menu->close();
            if (choisie != nullptr) choisie->trigger();
        });
        // The timer has to be running before the event is sent, otherwise nothing would close the
        // menu and the call would not come back.
        minuterie.start();
        // The point is in viewport coordinates, as `visualRect` and `indexAt` give them, so the
        // event goes to the viewport and not to the grid widget itself.
        QContextMenuEvent clic(QContextMenuEvent::Mouse, point, f->grille()->viewport()->mapToGlobal(point));
        QApplication::sendEvent(f->grille()->viewport(), &clic);
        // The callback learns this way that nothing opened, so each one must accept null. What it
        // returns here is ignored.
        if (!vu) pendant(nullptr);
        // What the chosen entry queued is stored and its end back.
        EXPECT_TRUE(arl_attente::attendreQue([&] { return !f->ecrituresEnCours(); }, 10000));
    }
    // Picks `libelle` in the grid's menu opened on its selection.
    void choisirDansLeMenu(const QString& libelle) {
        // The selection must not be empty, since the first selected index is taken without a
        // check. Clicking on a cell that is already selected leaves the whole selection in place
        // for the menu.
        const int premiere = f->grille()->selectionModel()->selectedIndexes().first().row();
        const QPoint point = f->grille()->visualRect(f->modele()->index(premiere)).center();
        ouvrirSurLaGrille(point, [&](QMenu* menu) -> QAction* {
            EXPECT_NE(menu, nullptr);
            if (menu == nullptr) return nullptr;
            // The menu's own entries are tried first, then its sub-menus one level down, and the
            // first match is kept. "Nouvel album…" is found under "Ajouter à l'album" this way.
            QAction* a = entree(menu, libelle);
            for (QAction* s : menu->actions())
                if (a == nullptr && s->menu() != nullptr) a = entree(s->menu(), libelle);
            EXPECT_NE(a, nullptr) << libelle.toStdString();
            return a;
        });
    }
    // Unfolded stack of the first `n` rows, listed again.
    qint64 empilerLignes(int n) {
        // The ids are read from the rows as listed now; `n` must not exceed the row count.
        std::vector<std::int64_t> ids;
        for (int l = 0; l < n; ++l) ids.push_back(ligne(l).id);
        const auto pile = cat().createStack(ids);
        EXPECT_TRUE(pile);
        EXPECT_TRUE(cat().setStackCollapsed(*pile, false));
        // The stack was written straight to the catalogue, without the window's actions, so the
        // model has to be told to read it again.
        f->modele()->reload();
        return pile.value_or(-1);
    }
    // Selects the rows that hold these photos.
    void choisirIds(const std::vector<qint64>& ids) {
        // Rows move when stacks are created, folded or given another cover, so photos are found
        // again by id. The selection is cleared first because `Select` adds to what is there.
        QItemSelectionModel* sel = f->grille()->selectionModel();
        sel->clearSelection();
        for (qint64 id : ids) sel->select(f->modele()->index(f->modele()->rowForId(id)), QItemSelectionModel::Select);
    }
    // Both status surfaces emptied.
    void sansEtat() {
        // Done before an action whose message is checked, so that the text read afterwards cannot
        // be left over from an earlier one.
        f->zoneEtat().fermerNotification();
        f->zoneEtat().montrerEtatDiscret(QString(), 1);
    }
};

// The cases build on one another in a single window: one photo, three photos with settings copied,
// an unfolded stack, a mixed selection, then a virtual copy. Each step depends on the rows and
// settings left by the one before.
TEST_F(MenuGrilleTest, EntriesFollowTheCountTheStackAndTheCopiedSettings) {
    ouvrir(5);
    choisir({0});
    auto menu = menuSelection();
    EXPECT_EQ(libelles(menu.get()), menuAttendu(1, false, {}));
    // A disabled entry stays listed, and its tooltip says what is lacking.
    EXPECT_EQ(entree(menu.get(), QStringLiteral("Coller les réglages"))->toolTip(),
              QStringLiteral("Copiez d'abord les réglages d'une photo."));
    EXPECT_EQ(entree(menu.get(), QStringLiteral("Pivoter à gauche"))->toolTip(),
              QStringLiteral("Pivote 1 photo d'un quart de tour vers la gauche."));
    // The key is shown after the tab but not set on the action: in Qt, two active actions with the
    // same shortcut make the key ambiguous.
    EXPECT_TRUE(entree(menu.get(), QStringLiteral("Ouvrir en Développement"))->shortcut().isEmpty())
        << "the hint is text only";
    EXPECT_EQ(libelles(entree(menu.get(), QStringLiteral("Note"))->menu()),
              (QStringList{QStringLiteral("★★★★★\t5"), QStringLiteral("★★★★\t4"), QStringLiteral("★★★\t3"),
                           QStringLiteral("★★\t2"), QStringLiteral("★\t1"), QStringLiteral("Aucune\t0")}));
    EXPECT_EQ(libelles(entree(menu.get(), QStringLiteral("Marqueur"))->menu()),
              (QStringList{QStringLiteral("Retenue\tP"), QStringLiteral("Sans marqueur\tU"),
                           QStringLiteral("Rejetée\tX")}));
    EXPECT_EQ(libelles(entree(menu.get(), QStringLiteral("Libellé"))->menu()),
              (QStringList{QStringLiteral("Rouge"), QStringLiteral("Jaune"), QStringLiteral("Vert"),
                           QStringLiteral("Bleu"), QStringLiteral("Violet"), QStringLiteral("--"),
                           QStringLiteral("Aucun")}));
    // The object name gives access to the entry independently of its displayed text; both ways
    // must lead to the same action.
    EXPECT_EQ(menu->findChild<QAction*>(QStringLiteral("menuGrilleCorrigerBase")),
              entree(menu.get(), QStringLiteral("Corriger la base")));

    // Several photos: merges and stacking; settings copied in an earlier run.
    QSettings().setValue(QStringLiteral("developpement/reglagesCopies"), QStringLiteral("{\"v\":1}"));
    // The rows are not adjacent: stacking depends on the number of photos, not on their being
    // neighbours.
    choisir({0, 2, 4});
    menu = menuSelection();
    QStringList attendu = menuAttendu(3, true, {});
    // Index 11 is the paste entry in `menuAttendu`; the new text drops " (off)" because settings
    // are now available.
    attendu.replace(11, QStringLiteral("Coller les réglages\tCtrl+Shift+V"));
    EXPECT_EQ(libelles(menu.get()), attendu);
    EXPECT_EQ(entree(menu.get(), QStringLiteral("Coller les réglages"))->toolTip(),
              QStringLiteral("Applique les réglages copiés aux 3 photos visées."));
    EXPECT_EQ(entree(menu.get(), QStringLiteral("Écrire les sidecars XMP"))->toolTip(),
              QStringLiteral("Écrit les notes, libellés et mots-clés de 3 photos dans un fichier .xmp à côté."));
    // The key is persistent, and the lists expected below have the paste entry disabled again.
    QSettings().remove(QStringLiteral("developpement/reglagesCopies"));

    // Stacked photos, unfolded, then folded; the first photo decides.
    empilerLignes(3);
    choisir({0, 1, 2});
    menu = menuSelection();
    // Photos already in one stack are still offered "Empiler les 3 photos", alongside the stack's
    // entries. The stack is unfolded, so the first of these is "Replier la pile".
    EXPECT_EQ(libelles(menu.get()), menuAttendu(3, true, kEntreesPile));
    EXPECT_EQ(entree(menu.get(), QStringLiteral("Dissoudre la pile"))->toolTip(),
              QStringLiteral("Défait la pile\u00a0; aucune photo n'est supprimée"));
    choisir({3, 0});
    // Row 3 is outside the stack and row 0 is in it. A size of 0 shows that the first photo is row
    // 3, the one chosen first, and not the one listed first.
    EXPECT_EQ(f->espaceBibliotheque().etatMenuGrille(f->espaceBibliotheque().selectedRecords()).taillePilePremiere, 0);
    EXPECT_EQ(libelles(menuSelection().get()), menuAttendu(2, true, {}));

    // A virtual copy is one more photo of the grid, outside the stack.
    ASSERT_TRUE(cat().createVirtualCopy(ligne(4).id));
    f->modele()->reload();
    // Five photos and the copy; the stack is unfolded, so each one has its own row.
    attendreLignes(6);
    qint64 copie = -1;
    // `master_id` is -1 for an ordinary photo, so the copy is recognised by any other value and
    // its row need not be assumed.
    for (int l = 0; l < 6; ++l)
        if (ligne(l).master_id != -1) copie = ligne(l).id;
    choisirIds({copie});
    EXPECT_EQ(libelles(menuSelection().get()), menuAttendu(1, false, {}));
}

// The clicks are made in this order because the first needs the two-photo selection and the second
// replaces it.
TEST_F(MenuGrilleTest, TheGridsRightClickSelectsAnUnselectedCellAndEmptySpaceOpensNothing) {
    ouvrir(4);
    choisir({0, 1});
    const QPoint sur2 = f->grille()->visualRect(f->modele()->index(2)).center();
    const QPoint sur1 = f->grille()->visualRect(f->modele()->index(1)).center();
    QStringList vu;
    ouvrirSurLaGrille(sur1, [&](QMenu* menu) -> QAction* {
        // Labels are copied while the menu is open, as its actions may be gone once the call
        // returns. Returning null picks nothing, so the menu just closes.
        if (menu != nullptr) vu = libelles(menu);
        return nullptr;
    });
    EXPECT_EQ(f->espaceBibliotheque().selectedRecords().size(), 2) << "a selected cell keeps the selection";
    EXPECT_TRUE(vu.contains(QStringLiteral("Empiler les 2 photos")));
    ouvrirSurLaGrille(sur2, [&](QMenu* menu) -> QAction* {
        if (menu != nullptr) vu = libelles(menu);
        return nullptr;
    });
    ASSERT_EQ(f->espaceBibliotheque().selectedRecords().size(), 1);
    EXPECT_EQ(f->espaceBibliotheque().selectedRecords().first().id, ligne(2).id);
    // The entry's absence shows that the menu was built after the selection had changed to the
    // clicked cell, and not from the two photos selected before.
    EXPECT_FALSE(vu.contains(QStringLiteral("Empiler les 2 photos")));

    f->grille()->selectionModel()->clearSelection();
    const QPoint vide(f->grille()->viewport()->width() - 2, f->grille()->viewport()->height() - 2);
    // The corner is free as long as four cells do not fill the viewport. The test stops here if
    // the layout ever covers it, since the check below would then mean nothing.
    ASSERT_FALSE(f->grille()->indexAt(vide).isValid());
    bool ouvert = false;
    ouvrirSurLaGrille(vide, [&](QMenu* menu) -> QAction* {
        ouvert = menu != nullptr;
        return nullptr;
    });
    EXPECT_FALSE(ouvert);
}

TEST_F(MenuGrilleTest, TheFilmstripsMenuReadsItsIdsAndEndsWithTheExifToggle) {
    ouvrir(3);
    DevelopView* vue = f->vueDeveloppement();
    ASSERT_NE(vue, nullptr);
    QStringList vu;
    QTimer minuterie;
    minuterie.setInterval(5);
    // The filmstrip's way in is a signal, so `ouvrirSurLaGrille` does not apply. The timer is
    // again started first, because the menu is read and closed while `emit` is still running.
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            vu = libelles(menu);
            menu->close();
        }
    });
    minuterie.start();
    // Three ids are sent and 987654 is not in this catalogue of three photos, so the menu counts
    // 2.
    emit vue->menuContextuelFilmstrip(QPoint(40, 40), {ligne(2).id, 987654, ligne(0).id});
    ASSERT_FALSE(vu.isEmpty());
    EXPECT_TRUE(vu.contains(QStringLiteral("Empiler les 2 photos"))) << "the unknown id is skipped";
    // The toggle comes after the entries shared with the grid's menu, behind a separator of its
    // own.
    EXPECT_EQ(vu.mid(vu.size() - 2),
              (QStringList{QStringLiteral("--"), QStringLiteral("Bandeau EXIF (ISO \u00b7 focale \u00b7 ouverture)")}));
    // Without this, the labels of the first menu would still be there and hide whether a second
    // one opened.
    vu.clear();
    emit vue->menuContextuelFilmstrip(QPoint(40, 40), {987654});
    EXPECT_TRUE(vu.isEmpty()) << "no photo, no menu";
}

TEST_F(MenuGrilleTest, LegacyHealSpotsShowTheModernisationWithFreshCounts) {
    ouvrir(3);
    // One photo gets three spots that differ in `render` alone, so the count expected below
    // depends on that value and not on the number of spots.
    engine::DevelopParams p;
    for (int r : {0, 1, 2}) {
        engine::HealSpot h;
        h.render = r;
        p.heals.push_back(h);
    }
    ASSERT_TRUE(cat().setDevelopParams(ligne(1).id, engine::toJson(p)));
    // Listed again: the texts are owed by the listing until read.
    f->modele()->reload();
    choisir({0, 2});
    // Rows 0 and 2 have no spots. The entry is then left out altogether, unlike those that stay
    // listed but disabled.
    EXPECT_FALSE(f->espaceBibliotheque().etatMenuGrille(f->espaceBibliotheque().selectedRecords()).retouchesAModerniser);
    EXPECT_EQ(entree(menuSelection().get(), QStringLiteral("Moderniser les retouches")), nullptr);
    choisir({0, 1, 2});
    EXPECT_TRUE(f->espaceBibliotheque().etatMenuGrille(f->espaceBibliotheque().selectedRecords()).retouchesAModerniser);
    const auto menu = menuSelection();
    QAction* a = entree(menu.get(), QStringLiteral("Moderniser les retouches"));
    ASSERT_NE(a, nullptr);
    // Three photos are selected but row 1 alone has spots, and two of its three `render` values
    // count as legacy: hence 2 retouches on 1 photo.
    EXPECT_EQ(a->toolTip(), QStringLiteral("Repasse 2 retouches dans le rendu amélioré, sur 1 photo."));
    // The counts returned must agree with those the tooltip announced.
    const MainWindow::RetouchesHeritees c = f->espaceLots().modernizeHealsLot();
    EXPECT_EQ(c.photos, 1u);
    EXPECT_EQ(c.retouches, 2u);
}

// The steps form one chain on the same stack: create, unfold, fold, change the cover, remove a
// photo, dissolve. The member counts go 3, 3, 2, 0.
TEST_F(MenuGrilleTest, StackActionsWriteReloadAndSaySo) {
    ouvrir(5);
    // Stacking three photos in list order: the first is the cover.
    choisir({1, 3, 4});
    // The ids are kept before stacking, because the rows 1, 3 and 4 no longer mean the same photos
    // once the stack is folded.
    const std::vector<qint64> ids = {ligne(1).id, ligne(3).id, ligne(4).id};
    choisirDansLeMenu(QStringLiteral("Empiler les 3 photos"));
    EXPECT_EQ(FA::etat(*f), QStringLiteral("Pile créée (3 photos)"));
    const std::optional<PhotoRecord> premiere = cat().photoById(ids[0]);
    // -1 is the value of `stack_id` for a photo in no stack, as the removal below checks again.
    ASSERT_TRUE(premiere && premiere->stack_id != -1);
    const qint64 pile = premiere->stack_id;
    EXPECT_EQ(cat().stackMembers(pile).size(), 3u);
    // Five photos with three of them in one cell leave 1 + 2 = 3 rows.
    attendreLignes(3);  // folded: one cell for the stack

    // Unfolding, then folding from the menu.
    choisirIds({ids[0]});
    // A folded stack offers to unfold and gives its size in the label, so the text to look for
    // changes with the number of members.
    choisirDansLeMenu(QStringLiteral("Déplier la pile (3)"));
    EXPECT_EQ(cat().stackCollapsed(pile), std::optional<bool>(false));
    attendreLignes(5);
    choisirIds({ids[0]});
    choisirDansLeMenu(QStringLiteral("Replier la pile"));
    EXPECT_EQ(cat().stackCollapsed(pile), std::optional<bool>(true));
    attendreLignes(3);
    // The next write bypasses the window, so the listing started by the folding is allowed to end
    // first.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f->listeur()->enCours() == 0; }, 5000));
    // The stack has to be unfolded for the steps below: they select members other than the cover,
    // which have no row of their own while it is folded.
    ASSERT_TRUE(cat().setStackCollapsed(pile, false));
    f->modele()->reload();

    // The cover.
    choisirIds({ids[2]});
    sansEtat();
    choisirDansLeMenu(QStringLiteral("Définir comme couverture de pile"));
    EXPECT_EQ(FA::etat(*f), QStringLiteral("Couverture de pile\u00a0: ") +
                                QString::fromStdString(cat().photoById(ids[2])->file_name.str()));
    // Changing the cover neither adds nor removes a member.
    EXPECT_EQ(cat().stackMembers(pile).size(), 3u);

    // Removing the menu's photos from their stacks.
    choisirIds({ids[1]});
    choisirDansLeMenu(QStringLiteral("Retirer de la pile"));
    EXPECT_EQ(cat().photoById(ids[1])->stack_id, -1);
    // Two members remain, so removing one photo does not dissolve the stack.
    EXPECT_EQ(cat().stackMembers(pile).size(), 2u);

    // Dissolving.
    choisirIds({ids[0]});
    sansEtat();
    choisirDansLeMenu(QStringLiteral("Dissoudre la pile"));
    EXPECT_EQ(FA::etat(*f), QStringLiteral("Pile dissoute (aucune photo supprimée)"));
    EXPECT_TRUE(cat().stackMembers(pile).empty());
    EXPECT_EQ(cat().photoCount(), 5) << "no photo deleted";
}

// A refusal is provoked in two ways: by changing the data after the menu was built, and by
// triggers in the file that make SQLite abort the write.
TEST_F(MenuGrilleTest, StackWritesTheCatalogueRefusesAreReportedAsFailures) {
    ouvrir(4);
    const qint64 pile = empilerLignes(3);
    const qint64 a = ligne(0).id, b = ligne(1).id;

    // The photo leaves its stack while the menu is open: the cover cannot be set.
    choisirIds({b});
    const QPoint point = f->grille()->visualRect(f->modele()->index(f->modele()->rowForId(b))).center();
    ouvrirSurLaGrille(point, [&](QMenu* menu) -> QAction* {
        if (menu == nullptr) return nullptr;
        // The menu was built while the photo was still stacked, so it keeps offering the entry;
        // the write finds out that the photo has left.
        EXPECT_TRUE(cat().removeFromStack(b));
        return entree(menu, QStringLiteral("Définir comme couverture de pile"));
    });
    // Failures are read from the notification, while the successes of the stack actions are read
    // from the discreet status.
    EXPECT_EQ(FA::bulle(*f), QStringLiteral("Couverture de pile\u00a0: échec de l'écriture"));

    // A dissolution the file refuses.
    {
        // A second connection puts the trigger in the file and ends with this block. From then on
        // each row deleted from `stacks` raises an error, which undoes the statement.
        testsupport::RawDb db(chemin.toStdString());
        std::string erreur;
        ASSERT_TRUE(db.exec(
            "CREATE TRIGGER garde BEFORE DELETE ON stacks BEGIN SELECT RAISE(ABORT, 'pile gardée'); END;", &erreur))
            << erreur;
    }
    // The previous failure's notification is closed so that the next check reads the new one.
    f->zoneEtat().fermerNotification();
    choisirIds({a});
    choisirDansLeMenu(QStringLiteral("Dissoudre la pile"));
    EXPECT_EQ(FA::bulle(*f), QStringLiteral("Dissoudre la pile\u00a0: échec de l'écriture"));
    // The refused dissolution must leave the stack with members, not half undone.
    EXPECT_FALSE(cat().stackMembers(pile).empty());

    // A stack the catalogue refuses to create gives its reason.
    {
        // The first trigger is still in the file, so this one needs another name.
        testsupport::RawDb db(chemin.toStdString());
        ASSERT_TRUE(
            db.exec("CREATE TRIGGER garde2 BEFORE INSERT ON stacks BEGIN SELECT RAISE(ABORT, 'pas de pile'); END;"));
    }
    f->zoneEtat().fermerNotification();
    choisir({2, 3});
    choisirDansLeMenu(QStringLiteral("Empiler les 2 photos"));
    // Either status surface is accepted for the message; what counts is the prefix and, below, the
    // reason raised by the trigger.
    EXPECT_TRUE(FA::etat(*f).startsWith(QStringLiteral("Empiler\u00a0: ")) ||
                FA::bulle(*f).startsWith(QStringLiteral("Empiler\u00a0: ")));
    EXPECT_TRUE((FA::etat(*f) + FA::bulle(*f)).contains(QStringLiteral("pas de pile")));
}

TEST_F(MenuGrilleTest, AlbumsAreListedCreatedFilledAndCovered) {
    ouvrir(4);
    std::string erreur;
    const auto voyage = cat().createCollection("Voyage", kCollectionManual, -1, "", &erreur);
    ASSERT_TRUE(voyage) << erreur;
    ASSERT_TRUE(cat().addToCollection(*voyage, ligne(3).id));
    // A collection of this kind is not a place for photos: the sub-menu expected below lists
    // "Voyage" but not "Ensemble".
    ASSERT_TRUE(cat().createCollection("Ensemble", kCollectionSet, -1, "", &erreur)) << erreur;
    choisir({0, 1});
    auto menu = menuSelection();
    QMenu* albums = entree(menu.get(), QStringLiteral("Ajouter à l'album"))->menu();
    // The label includes the current photo count, so it has to be looked up with the count of the
    // moment: "1 photo" before the two are added.
    EXPECT_EQ(libelles(albums), (QStringList{QStringLiteral("Nouvel album…"), QStringLiteral("--"),
                                             QStringLiteral("Voyage  \u00b7  1 photo")}));
    EXPECT_EQ(entree(albums, QStringLiteral("Nouvel album…"))->toolTip(),
              QStringLiteral("Crée un album avec les 2 photos visées."));
    EXPECT_EQ(entree(menu.get(), QStringLiteral("Définir comme couverture de l'album")), nullptr)
        << "outside a collection";

    // Adding to an existing album adds the window's selection.
    choisirDansLeMenu(QStringLiteral("Voyage  \u00b7  1 photo"));
    EXPECT_EQ(FA::etat(*f), QStringLiteral("2 photos ajoutées à «\u00a0Voyage\u00a0»"));

    // A new album: the name is trimmed; blanks do nothing.
    QString libelleDialogue;
    // Makes an answer for the name dialog. `nom` is captured by value because it ends with this
    // call, before the dialog opens; a widget that is not an input dialog gets false.
    auto repondre = [&](const QString& nom) {
        return [&, nom](QWidget* w) {
            auto* d = qobject_cast<QInputDialog*>(w);
            if (d == nullptr) return false;
            libelleDialogue = d->windowTitle() + QStringLiteral(" / ") + d->labelText();
            d->setTextValue(nom);
            d->accept();
            return true;
        };
    };
    const size_t avant = cat().listCollections(false).size();
    {
        RepondeurModal repondeur;
        // The answer is queued before the entry is chosen, since the modal dialog holds up the
        // call until it is closed.
        repondeur.reponses.push_back(repondre(QStringLiteral("   ")));
        choisirDansLeMenu(QStringLiteral("Nouvel album…"));
        EXPECT_TRUE(repondeur.toutRepondu());
    }
    // Three spaces trim to an empty name, and accepting the dialog with it creates no collection.
    EXPECT_EQ(cat().listCollections(false).size(), avant);
    EXPECT_EQ(libelleDialogue, QStringLiteral("Nouvel album / Nom de l'album (2 photos y seront ajoutées)\u00a0:"));
    {
        RepondeurModal repondeur;
        repondeur.reponses.push_back(repondre(QStringLiteral("  Été 2026 ")));
        choisirDansLeMenu(QStringLiteral("Nouvel album…"));
        EXPECT_TRUE(repondeur.toutRepondu());
    }
    EXPECT_EQ(FA::etat(*f), QStringLiteral("2 photos ajoutées à «\u00a0Été 2026\u00a0»"));
    qint64 ete = -1;
    for (const CollectionRecord& c : cat().listCollections(false))
        if (c.name == "Été 2026") {
            ete = c.id;
            // The name is found without its outer spaces, and the album already holds the two
            // photos that were selected.
            EXPECT_EQ(c.photoCount, 2);
        }
    ASSERT_GT(ete, 0);

    // Inside the album: its cover.
    f->espaceBibliotheque().surCollectionChoisie(ete);
    attendreLignes(2);
    choisir({1});
    // The record is copied before the write, so the checks do not depend on what the rows hold
    // afterwards.
    const PhotoRecord couverture = ligne(1);
    choisirDansLeMenu(QStringLiteral("Définir comme couverture de l'album"));
    EXPECT_EQ(FA::etat(*f), QStringLiteral("Couverture de l'album\u00a0: ") +
                                QString::fromStdString(couverture.file_name.str()));
    for (const CollectionRecord& c : cat().listCollections(false))
        if (c.id == ete) EXPECT_EQ(c.coverPhotoId, couverture.id);
    // The album is deleted while it is shown: the cover cannot be written.
    ASSERT_TRUE(cat().deleteCollection(ete));
    // The grid still shows the deleted album's photos and their selection, so the entry can be
    // chosen although its album is gone.
    choisirDansLeMenu(QStringLiteral("Définir comme couverture de l'album"));
    EXPECT_EQ(FA::bulle(*f), QStringLiteral("Couverture de l'album\u00a0: échec de l'écriture"));
}

TEST_F(MenuGrilleTest, AReadOnlyCatalogueKeepsTheMenuAndRefusesAlbumAndStackWrites) {
    ouvrir(3);
    {
        // The stack is created through the writable catalogue, before the window is given the
        // read-only one.
        std::string erreur;
        ASSERT_TRUE(cat().createStack({ligne(0).id, ligne(1).id}, &erreur)) << erreur;
    }
    auto seule = std::shared_ptr<Catalog>(Catalog::openReadOnly(chemin.toStdString()));
    ASSERT_TRUE(seule);
    f->adoptCatalog(seule, chemin);
    // Three photos with two in a folded stack make 2 rows.
    attendreLignes(2);
    int ligneCouverture = 0;
    while (ligne(ligneCouverture).stack_size == 0) ++ligneCouverture;
    choisir({ligneCouverture});
    auto menu = menuSelection();
    // The stack's entries do not depend on write access; the refusal comes when one is chosen.
    EXPECT_EQ(libelles(menu.get()), menuAttendu(1, false,
                                                {QStringLiteral("Déplier la pile (2)"), kEntreesPile[1],
                                                 kEntreesPile[2], kEntreesPile[3]}));
    const QString refus = QStringLiteral("Catalogue en lecture seule (corruption détectée)\u00a0: modification impossible");
    for (const char* libelle : {"Dissoudre la pile", "Définir comme couverture de pile", "Retirer de la pile",
                                "Déplier la pile (2)"}) {
        SCOPED_TRACE(libelle);
        // The four refusals have the same text, so without emptying the surfaces one message could
        // pass for all of them.
        sansEtat();
        choisirDansLeMenu(QString::fromUtf8(libelle));
        EXPECT_EQ(FA::bulle(*f), refus);
    }
    EXPECT_EQ(seule->stackMembers(ligne(ligneCouverture).stack_id).size(), 2u);
    // No name is asked for an album that could not be written.
    RepondeurModal repondeur;
    bool demande = false;
    repondeur.reponses.push_back([&](QWidget* w) {
        demande = qobject_cast<QInputDialog*>(w) != nullptr;
        // If a dialog did open, it is rejected so that the test goes on and fails on `demande`
        // instead of waiting.
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        return true;
    });
    sansEtat();
    choisirDansLeMenu(QStringLiteral("Nouvel album…"));
    // Leaves time for a dialog opened late to be seen before its absence is checked.
    QTest::qWait(30);
    EXPECT_FALSE(demande);
    EXPECT_EQ(FA::bulle(*f), refus);
    EXPECT_TRUE(seule->listCollections(false).empty());
}

// The sort menu's entries list the grid again in their order.
TEST_F(MenuGrilleTest, SortEntriesListTheGridAgainInTheirOrder) {
    ouvrir(4);
    // Written without a reload, so the sorted ratings below must come from a new listing. The
    // values are distinct, which leaves a single possible order.
    const std::vector<int> notes = {3, 0, 4, 1};
    for (int l = 0; l < 4; ++l) ASSERT_TRUE(cat().setRating(ligne(l).id, notes[size_t(l)]));
    auto ordre = [&] {
        std::vector<qint64> ids;
        for (int l = 0; l < f->modele()->rowCount(); ++l) ids.push_back(ligne(l).id);
        return ids;
    };
    auto notesListees = [&] {
        std::vector<int> n;
        for (int l = 0; l < f->modele()->rowCount(); ++l) n.push_back(ligne(l).rating);
        return n;
    };
    QAction* note = nullptr;
    QAction* inverse = nullptr;
    for (QAction* a : f->menuTri()->actions()) {
        if (a->text() == QStringLiteral("Note")) note = a;
        if (a->text() == QStringLiteral("Ordre inversé")) inverse = a;
    }
    ASSERT_TRUE(note && inverse);
    note->trigger();
    // The rows 3, 0, 4, 1 become 0, 1, 3, 4. The listing may end later, hence the wait.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return notesListees() == std::vector<int>{0, 1, 3, 4}; }, 5000));
    EXPECT_EQ(QSettings().value(QStringLiteral("bibliotheque/triCle")).toInt(), 2);
    const std::vector<qint64> avant = ordre();
    inverse->trigger();
    // With no equal ratings, the reversed order is the exact mirror of the one kept in `avant`.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return ordre() == std::vector<qint64>(avant.rbegin(), avant.rend()); }, 5000));
    // The direction is checked both in the stored settings and in the filter the grid is listed
    // with.
    EXPECT_TRUE(QSettings().value(QStringLiteral("bibliotheque/triInverse")).toBool());
    EXPECT_TRUE(f->espaceBibliotheque().baseFilter().sortDescending);
}

}  // namespace
}  // namespace vantorel
