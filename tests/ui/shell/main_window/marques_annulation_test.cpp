// Undo and redo of the library's marks on a real catalogue: a rating, flag
// or colour label change of the selection is one step of the window-wide
// undo, given back photo by photo to the value each had; a photo changed
// since is left alone; the Infos summary follows the rows read again.
#include "tests/ui/shell/main_window/lots_support.h"
#include "ui/shell/controleur_menus.h"
#include "ui/shell/controleur_espace_bibliotheque.h"

#include "ui/library/views/metadata_panel.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <vector>
#include "tests/support/attente_gtest.h"

namespace vantorel {
namespace {

struct FenetreMarques : lots_test::Fenetre {
    FenetreMarques() : lots_test::Fenetre(4, "marques.vtcat") {}
    std::vector<int> notes() {
        std::vector<int> r;
        for (int64_t id : ids()) r.push_back(cat().photoById(id)->rating);
        return r;
    }
    std::vector<int> drapeaux() {
        std::vector<int> r;
        for (int64_t id : ids()) r.push_back(cat().photoById(id)->flag);
        return r;
    }
    std::vector<std::string> libelles() {
        std::vector<std::string> r;
        for (int64_t id : ids()) r.push_back(cat().photoById(id)->color_label.str());
        return r;
    }
    // The photos' starting marks, written behind the window's back.
    void poserMarques() {
        const std::vector<int64_t> p = ids();
        for (size_t i = 0; i < p.size(); ++i) {
            ASSERT_TRUE(cat().setRating(p[i], int(i)));
            ASSERT_TRUE(cat().setFlag(p[i], int(i % 3) - 1));
        }
        ASSERT_TRUE(cat().setColorLabelOfPhotos({p[0]}, "red"));
        for (int i = 0; i < f.modele()->rowCount(); ++i) f.modele()->refreshRow(i);
    }
    // Ctrl+Z and its redo, as the Edit menu gives them.
    QAction* entree(const char* nom) {
        for (QAction* a : f.findChildren<QAction*>())
            if (a->objectName() == QLatin1String(nom)) return a;
        return nullptr;
    }
    void annuler() { entree("menuAnnuler")->trigger(); }
    void retablir() { entree("menuRetablir")->trigger(); }
};

TEST(MarquesAnnulation, EachMarkChangeIsUndoneToEveryPhotosOwnValueAndRedone) {
    struct Cas {
        const char* nom;
        std::function<void(MainWindow&)> changer;
        std::function<std::vector<std::string>(FenetreMarques&)> lire;
        std::vector<std::string> apres;
    };
    auto enTextes = [](const std::vector<int>& v) {
        std::vector<std::string> t;
        for (int x : v) t.push_back(std::to_string(x));
        return t;
    };
    const Cas cas[] = {
        {"note", [](MainWindow& f) { f.espaceBibliotheque().setRatingOnSelection(4); },
         [&](FenetreMarques& w) { return enTextes(w.notes()); }, {"4", "4", "4", "4"}},
        {"drapeau", [](MainWindow& f) { f.espaceBibliotheque().setFlagOnSelection(1); },
         [&](FenetreMarques& w) { return enTextes(w.drapeaux()); }, {"1", "1", "1", "1"}},
        {"libellé", [](MainWindow& f) { f.espaceBibliotheque().setColorLabelOnSelection(QStringLiteral("blue")); },
         [](FenetreMarques& w) { return w.libelles(); }, {"blue", "blue", "blue", "blue"}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        FenetreMarques w;
        w.poserMarques();
        const std::vector<std::string> avant = c.lire(w);
        w.choisir();
        c.changer(w.f);
        ASSERT_TRUE(w.attendreFin());
        EXPECT_EQ(c.lire(w), c.apres);
        EXPECT_EQ(w.f.lotsAAnnuler().size(), 1u);

        w.annuler();
        ASSERT_TRUE(w.attendreFin());
        EXPECT_EQ(c.lire(w), avant);
        EXPECT_TRUE(w.etat().contains(QStringLiteral("Annulé"))) << w.etat().toStdString();
        // The grid's rows show what the catalogue holds.
        for (int i = 0; i < w.f.modele()->rowCount(); ++i) {
            const PhotoRecord* r = w.f.modele()->recordAt(i);
            const std::optional<PhotoRecord> stocke = w.cat().photoById(r->id);
            EXPECT_EQ(r->rating, stocke->rating) << i;
            EXPECT_EQ(r->flag, stocke->flag) << i;
            EXPECT_EQ(r->color_label.str(), stocke->color_label.str()) << i;
        }

        w.retablir();
        ASSERT_TRUE(w.attendreFin());
        EXPECT_EQ(c.lire(w), c.apres);
        w.effacerEtat();
        w.annuler();
        ASSERT_TRUE(w.attendreFin());
        EXPECT_EQ(c.lire(w), avant);
        w.annuler();
        ASSERT_TRUE(w.attendreFin());
        EXPECT_TRUE(w.etat().contains(QStringLiteral("Rien à annuler"))) << w.etat().toStdString();
    }
}

TEST(MarquesAnnulation, APhotoChangedSinceKeepsItsNewMarkAndAnUnchangedPhotoIsNotRecorded) {
    FenetreMarques w;
    w.poserMarques();  // ratings 0, 1, 2, 3
    w.choisir({1, 2, 3});
    w.f.espaceBibliotheque().setRatingOnSelection(3);  // row 3 already had 3
    ASSERT_TRUE(w.attendreFin());
    ASSERT_EQ(w.f.lotsAAnnuler().size(), 1u);
    EXPECT_EQ(w.f.lotsAAnnuler().back().elements.size(), 2u);
    // Row 2 changed elsewhere afterwards.
    ASSERT_TRUE(w.cat().setRating(w.ids()[2], 5));
    w.annuler();
    ASSERT_TRUE(w.attendreFin());
    EXPECT_EQ(w.notes(), (std::vector<int>{0, 1, 5, 3}));
    EXPECT_TRUE(w.etat().contains(QStringLiteral("1 modifiée depuis, laissée telle quelle"))) << w.etat().toStdString();
    // Only what was given back can be redone.
    ASSERT_EQ(w.f.lotsARetablir().size(), 1u);
    EXPECT_EQ(w.f.lotsARetablir().back().elements.size(), 1u);
    w.retablir();
    ASSERT_TRUE(w.attendreFin());
    EXPECT_EQ(w.notes(), (std::vector<int>{0, 3, 5, 3}));

    // A change that changes nothing is no step; a new one forgets what could
    // be redone.
    w.annuler();
    ASSERT_TRUE(w.attendreFin());
    ASSERT_EQ(w.f.lotsARetablir().size(), 1u);
    w.choisir({0});
    w.f.espaceBibliotheque().setFlagOnSelection(-1);  // already rejected
    ASSERT_TRUE(w.attendreFin());
    EXPECT_EQ(w.f.lotsARetablir().size(), 1u);
    w.choisir({0});
    w.f.espaceBibliotheque().setFlagOnSelection(1);
    ASSERT_TRUE(w.attendreFin());
    EXPECT_TRUE(w.f.lotsARetablir().empty());
}

TEST(MarquesAnnulation, TheInfosSummaryFollowsTheRatingOfItsPhoto) {
    FenetreMarques w;
    w.f.espaceBibliotheque().setInfosOpen(true);
    w.choisir({1});
    auto* panneau = w.f.findChild<MetadataPanel*>();
    ASSERT_NE(panneau, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(panneau->ids().size() == 1, 5000);
    auto noteLue = [&](int n) {
        return panneau->infos()->text().contains(
            QRegularExpression(QStringLiteral("Note[ \u00a0]: %1 / 5").arg(n)));
    };
    auto note = [&] { return noteLue(3); };
    EXPECT_FALSE(note());
    // A title typed in the panel stays while the summary follows.
    panneau->champTitre()->setText(QStringLiteral("Titre en cours"));
    w.f.espaceBibliotheque().setRatingOnSelection(3);
    // Shown at once, before the write is stored.
    EXPECT_TRUE(note()) << panneau->infos()->text().toStdString();
    EXPECT_EQ(panneau->champTitre()->text(), QStringLiteral("Titre en cours"));
    ASSERT_TRUE(w.attendreFin());
    w.annuler();
    ASSERT_TRUE(w.attendreFin());
    EXPECT_FALSE(note()) << panneau->infos()->text().toStdString();
    EXPECT_TRUE(noteLue(0)) << panneau->infos()->text().toStdString();
}

}  // namespace
}  // namespace vantorel
