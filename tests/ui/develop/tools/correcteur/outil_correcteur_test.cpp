// The heal tool on a session, without the view: heal mode and its pages,
// the selected spot removed or resized with its commit, the refusals of the
// spot work without an owner, new spots and strokes, spots hit and dragged
// on a mapping, dust candidates, and what a photo change clears.

#include <QSignalSpy>

#include <algorithm>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/correcteur/poussieres_correcteur.h"

namespace vantorel {
namespace {

std::string troisSpots() {
    engine::DevelopParams p;
    for (double rayon : {0.02, 0.05, 0.08}) {
        engine::HealSpot s;
        s.radius = rayon;
        p.heals.push_back(s);
    }
    return engine::toJson(p);
}

class OutilCorrecteurTest : public arl_dev::DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        c = catalogue();
        session.setCatalog(c);
        r = photo(*c, dossier.file("a.dng"), troisSpots());
    }

    std::shared_ptr<Catalog> c;
    PhotoRecord r;
    DevelopSession session;
    OutilCorrecteur outil{session};
};

TEST_F(OutilCorrecteurTest, HealModeShowsItsPageAndLeavingDropsTheGrabbedSpot) {
    QSignalSpy pages(&outil, &OutilCorrecteur::pageDemandee);
    outil.quitter();
    EXPECT_EQ(pages.count(), 0) << "not on";
    outil.entrer();
    EXPECT_TRUE(outil.actif());
    outil.quitter();
    EXPECT_FALSE(outil.actif());
    EXPECT_FALSE(outil.traitEnCours());
    EXPECT_EQ(outil.partie(), 0);
    ASSERT_EQ(pages.count(), 2);
    EXPECT_EQ(pages.at(0).at(0).toString(), QStringLiteral("heal"));
    EXPECT_EQ(pages.at(1).at(0).toString(), QStringLiteral("edit"));
}

TEST_F(OutilCorrecteurTest, TheSelectedSpotIsRemovedOrResizedAndCommitted) {
    outil.selectionner(1);
    outil.deleteSelectedHeal();
    EXPECT_EQ(outil.selection(), 1) << "no photo: nothing removed";

    session.setPhoto(r);
    ASSERT_EQ(session.params().heals.size(), 3u);
    outil.selectionner(1);
    QSignalSpy rendus(&outil, &OutilCorrecteur::renduDemande);
    outil.deleteSelectedHeal();
    ASSERT_EQ(session.params().heals.size(), 2u);
    EXPECT_DOUBLE_EQ(session.params().heals[1].radius, 0.08);
    EXPECT_EQ(outil.selection(), 1) << "the new last spot";
    EXPECT_EQ(rendus.count(), 1);
    ASSERT_TRUE(arl_dev::ecrituresFaites(session));
    EXPECT_EQ(c->developHistory(r.id, 1).front().label, "Correcteur");
    outil.selectionner(-1);
    outil.deleteSelectedHeal();
    EXPECT_EQ(session.params().heals.size(), 2u) << "nothing selected";

    EXPECT_FALSE(outil.redimensionnerSelection(0.01));
    struct Cas {
        double pas;
        double attendu;
    };
    outil.selectionner(0);
    for (const Cas& k : {Cas{0.006, 0.026}, Cas{-0.5, 0.001}, Cas{0.5, 0.25}}) {
        SCOPED_TRACE(k.pas);
        ASSERT_TRUE(arl_dev::ecrituresFaites(session));
        const size_t etapes = c->developHistory(r.id, 100).size();
        EXPECT_TRUE(outil.redimensionnerSelection(k.pas));
        EXPECT_NEAR(session.params().heals[0].radius, k.attendu, 1e-12);
        ASSERT_TRUE(arl_dev::ecrituresFaites(session));
        EXPECT_EQ(c->developHistory(r.id, 100).size(), etapes + 1);
    }

    // A selection past the list's end is dropped.
    outil.selectionner(5);
    outil.reloadHealList();
    EXPECT_EQ(outil.selection(), -1);
    outil.selectionner(1);
    outil.reloadHealList();
    EXPECT_EQ(outil.selection(), 1);
}

TEST_F(OutilCorrecteurTest, TheSpotWorkNotThereYetRefuses) {
    session.setPhoto(r);
    outil.entrer();
    const std::string avant = engine::toJson(session.params());
    const QPointF p(100, 100);
    int index = 4;
    EXPECT_EQ(outil.hitTestHeal(p, &index), 0);
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(outil.healTargetRect().isEmpty());
    QPointF q;
    EXPECT_FALSE(outil.pointCorrecteurDepuisEcran(p, &q));
    EXPECT_EQ(outil.pointEcranDepuisCorrecteur(p), p);
    EXPECT_FALSE(outil.basculerPoussiereAuPoint(p));
    EXPECT_FALSE(outil.appuyer(p)) << "the press goes on";
    EXPECT_FALSE(outil.traitEnCours());
    EXPECT_FALSE(outil.prolongerTrait(p));
    outil.terminerTrait();
    outil.dragHealTo(p);
    outil.refreshHealSource();
    EXPECT_EQ(engine::toJson(session.params()), avant);
    EXPECT_EQ(outil.selection(), -1);
}

// On a mapping (a 300 by 200 base shown unturned in a 300 by 200 target at
// (10, 20)) the tool finds the part of a spot under the pointer and drags
// it: the inside moves the spot, the edge resizes it, the source moves.
TEST_F(OutilCorrecteurTest, OnAMappingTheToolHitsAndDragsTheSpots) {
    session.setPhoto(r);
    engine::HealSpot s;
    s.mode = 1;
    s.cx = 0.5;
    s.cy = 0.5;
    s.radius = 0.1;
    s.dx = 0.3;
    s.dy = 0.0;
    session.params().heals = {s};
    RepereCorrecteur repere;
    repere.largeur = 300;
    repere.hauteur = 200;
    repere.rect = QRect(10, 20, 300, 200);
    repere.versRendu = engine::ops::TrameVersRendu(repere.geometrie, repere.largeur, repere.hauteur);
    OutilCorrecteur::Operations o;
    o.repere = [repere] { return repere; };
    o.rectCible = [repere] { return QRectF(repere.rect); };
    outil.poserOperations(std::move(o));
    QSignalSpy controles(&outil, &OutilCorrecteur::controlesASynchroniser);

    QPointF e;
    ASSERT_TRUE(outil.pointEcranDepuisCorrecteur(QPointF(0.5, 0.5), &e));
    EXPECT_NEAR(e.x(), 160.0, 1e-6);
    EXPECT_NEAR(e.y(), 120.0, 1e-6);
    QPointF q;
    ASSERT_TRUE(outil.pointCorrecteurDepuisEcran(QPointF(85, 70), &q));
    EXPECT_NEAR(q.x(), 0.25, 1e-6);
    EXPECT_NEAR(q.y(), 0.25, 1e-6);

    // Radius 0.1 of the width: 30 pixels; the source 90 pixels to the right.
    struct Cas {
        QPointF p;
        int partie;
    };
    for (const Cas& k : {Cas{{160, 120}, 1}, Cas{{190, 120}, 2}, Cas{{250, 120}, 3}, Cas{{60, 60}, 0}}) {
        int index = 7;
        EXPECT_EQ(outil.hitTestHeal(k.p, &index), k.partie) << k.p.x();
        EXPECT_EQ(index, k.partie != 0 ? 0 : -1) << k.p.x();
    }

    ASSERT_TRUE(outil.appuyer(QPointF(160, 120)));
    EXPECT_EQ(outil.partie(), 1);
    outil.dragHealTo(QPointF(100, 70));
    EXPECT_NEAR(session.params().heals[0].cx, 0.3, 1e-6);
    EXPECT_NEAR(session.params().heals[0].cy, 0.25, 1e-6);
    EXPECT_EQ(controles.count(), 1);
    outil.terminerGlisse();

    ASSERT_TRUE(outil.appuyer(QPointF(100 + 30, 70)));
    EXPECT_EQ(outil.partie(), 2) << "the edge, 30 pixels from the centre";
    outil.dragHealTo(QPointF(100 + 60, 70));
    EXPECT_NEAR(session.params().heals[0].radius, 0.2, 1e-6);
    outil.terminerGlisse();
    EXPECT_EQ(controles.count(), 2);
}

// New spots and strokes are the tool's: the page's tool and sizes (the
// defaults without a page), a source offset without a base image, the new
// spot selected and committed; older spots brought to the current render.
TEST_F(OutilCorrecteurTest, NewSpotsStrokesAndModernisedSpotsAreCommitted) {
    QSignalSpy listes(&outil, &OutilCorrecteur::listeARecharger);
    outil.addHealSpot(QPointF(0.3, 0.4));
    EXPECT_EQ(listes.count(), 0) << "no photo";

    session.setPhoto(r);
    ASSERT_EQ(session.params().heals.size(), 3u);
    outil.addHealSpot(QPointF(0.3, 1.4));
    ASSERT_EQ(session.params().heals.size(), 4u);
    const engine::HealSpot point = session.params().heals[3];
    EXPECT_EQ(point.mode, 1) << "heal";
    EXPECT_DOUBLE_EQ(point.cx, 0.3);
    EXPECT_DOUBLE_EQ(point.cy, 1.0) << "kept on the image";
    EXPECT_DOUBLE_EQ(point.radius, 0.05);
    EXPECT_DOUBLE_EQ(point.dx, 2.5 * 0.05) << "2.5 radii to the right";
    EXPECT_EQ(point.render, 2);
    EXPECT_EQ(outil.selection(), 3);
    EXPECT_TRUE(outil.actif());
    EXPECT_EQ(listes.count(), 1);

    // Resynthesis borrows no source; near the right edge the offset goes left.
    outil.page().outilRetouche = 2;
    outil.addHealStroke({QPointF(0.1, 0.1), QPointF(0.2, 0.2), QPointF(0.3, 0.3)});
    ASSERT_EQ(session.params().heals.size(), 5u);
    const engine::HealSpot trait = session.params().heals[4];
    EXPECT_EQ(trait.mode, 2);
    EXPECT_EQ(trait.stroke.size(), 3u);
    EXPECT_NEAR(trait.cx, 0.2, 1e-12);
    EXPECT_DOUBLE_EQ(trait.radius, 0.02);
    EXPECT_DOUBLE_EQ(trait.dx, 0.0);
    outil.page().outilRetouche = 0;
    outil.addHealStroke({QPointF(0.9, 0.5)});
    ASSERT_EQ(session.params().heals.size(), 6u);
    EXPECT_TRUE(session.params().heals[5].stroke.empty()) << "one point makes a spot";
    EXPECT_DOUBLE_EQ(session.params().heals[5].dx, -0.125);

    EXPECT_EQ(outil.healsHeritees(), 0);
    session.params().heals[0].render = 0;
    session.params().heals[1].render = 1;
    EXPECT_EQ(outil.healsHeritees(), 2);
    outil.modernizeHeals();
    EXPECT_EQ(outil.healsHeritees(), 0);
    EXPECT_TRUE(arl_dev::ecrituresFaites(session));
    std::vector<std::string> l;
    for (const auto& e : c->developHistory(r.id, 100)) l.push_back(e.label);
    EXPECT_EQ(std::count(l.begin(), l.end(), std::string("Correcteur")), 3);
    EXPECT_EQ(std::count(l.begin(), l.end(), std::string("Moderniser les retouches")), 1);
    const int commits = int(l.size());
    outil.modernizeHeals();
    EXPECT_TRUE(arl_dev::ecrituresFaites(session));
    EXPECT_EQ(int(c->developHistory(r.id, 100).size()), commits) << "nothing left to modernise";
}

// Dust candidates without the view: received for the open photo (radii
// kept in range, all kept), one dropped by a click on its circle, the kept
// ones added as spots in one commit; a new photo makes them stale.
TEST_F(OutilCorrecteurTest, DustCandidatesAreKeptDroppedAndApplied) {
    PoussieresCorrecteur& d = outil.poussieres();
    engine::HealSpot a, b;
    a.cx = 0.25;
    a.cy = 0.5;
    a.radius = 0.9;
    b.cx = 0.75;
    b.cy = 0.5;
    b.radius = 0.02;
    d.recevoirPoussieres({a, b});
    EXPECT_TRUE(d.poussieresCandidates().empty()) << "no photo";

    session.setPhoto(r);
    d.recevoirPoussieres({a, b});
    ASSERT_EQ(d.poussieresCandidates().size(), 2u);
    EXPECT_DOUBLE_EQ(d.poussieresCandidates()[0].radius, 0.25);
    EXPECT_EQ(d.poussieresGardees(), (std::vector<bool>{true, true}));
    EXPECT_TRUE(d.candidatesDeLaPhoto());
    EXPECT_FALSE(d.texteSectionPoussieres().isEmpty());
    EXPECT_FALSE(d.basculerPoussiereAuPoint(QPointF(75, 100))) << "no mapping";

    RepereCorrecteur repere;
    repere.largeur = 400;
    repere.hauteur = 200;
    repere.rect = QRect(0, 0, 400, 200);
    repere.versRendu = engine::ops::TrameVersRendu(repere.geometrie, repere.largeur, repere.hauteur);
    OutilCorrecteur::Operations o;
    o.repere = [repere] { return repere; };
    outil.poserOperations(std::move(o));
    EXPECT_FALSE(d.basculerPoussiereAuPoint(QPointF(200, 20))) << "between the circles";
    EXPECT_TRUE(outil.basculerPoussiereAuPoint(QPointF(300, 100)));
    EXPECT_EQ(d.poussieresGardees(), (std::vector<bool>{true, false}));

    const size_t avant = session.params().heals.size();
    QSignalSpy listes(&outil, &OutilCorrecteur::listeARecharger);
    d.appliquerPoussieres();
    ASSERT_EQ(session.params().heals.size(), avant + 1);
    EXPECT_DOUBLE_EQ(session.params().heals.back().cx, 0.25);
    EXPECT_EQ(outil.selection(), int(avant));
    EXPECT_EQ(listes.count(), 1);
    EXPECT_TRUE(d.poussieresCandidates().empty());
    EXPECT_TRUE(arl_dev::ecrituresFaites(session));
    const auto historique = c->developHistory(r.id, 100);
    ASSERT_FALSE(historique.empty());
    EXPECT_EQ(historique.front().label, "Poussières");

    d.recevoirPoussieres({a});
    session.setPhoto(photo(*c, dossier.file("b.dng"), troisSpots()));
    EXPECT_FALSE(d.candidatesDeLaPhoto());
    EXPECT_FALSE(d.basculerPoussiereAuPoint(QPointF(100, 100))) << "candidates of another photo";
}

TEST_F(OutilCorrecteurTest, APhotoChangeClearsTheSelectionAndPointerButKeepsModeAndSize) {
    session.setPhoto(r);
    outil.entrer();
    outil.selectionner(2);
    outil.poserTaille(0.1);
    outil.poserPointeur(QPointF(30, 40));
    EXPECT_TRUE(outil.pointeurPresent());
    EXPECT_EQ(outil.pointeur(), QPointF(30, 40));
    session.setPhoto(photo(*c, dossier.file("b.dng"), troisSpots()));
    EXPECT_EQ(outil.selection(), -1);
    EXPECT_FALSE(outil.pointeurPresent());
    EXPECT_TRUE(outil.actif());
    EXPECT_DOUBLE_EQ(outil.taille(), 0.1);
    outil.selectionner(0);
    session.clearPhoto();
    EXPECT_EQ(outil.selection(), -1);
}

// Choosing a spot or a page tool without the view: the owner's operations
// are asked for what is not the tool's (heal mode from the list, the page's
// entry, generative fill), and a spot's mode changes with one commit.
TEST_F(OutilCorrecteurTest, ChoosingASpotOrAToolAsksTheOwnersOperations) {
    session.setPhoto(r);
    int activations = 0, entrees = 0, remplissages = 0;
    OutilCorrecteur::Operations o;
    o.activerDepuisListe = [&] {
        ++activations;
        outil.poserActif(true);
    };
    o.entrerDepuisPage = [&] {
        ++entrees;
        outil.poserActif(true);
    };
    o.entrerRemplissage = [&] { ++remplissages; };
    outil.poserOperations(std::move(o));

    struct Cas {
        int index;
        int selection;
        int activations;
    };
    for (const Cas& k : {Cas{1, 1, 1}, Cas{7, -1, 1}, Cas{-1, -1, 1}, Cas{2, 2, 2}}) {
        outil.selectHeal(k.index);
        EXPECT_EQ(outil.selection(), k.selection) << k.index;
        EXPECT_EQ(activations, k.activations) << k.index;
        EXPECT_EQ(outil.partie(), 0);
    }

    EXPECT_EQ(outil.outilCoche(), -1) << "no page";
    outil.choisirOutilCorrecteur(9);
    EXPECT_EQ(entrees + remplissages, 0) << "not a tool";
    // Heal mode on with a spot selected: the retouch tool changes the
    // spot's mode (clone is 0) and commits it.
    outil.choisirOutilCorrecteur(1);
    EXPECT_EQ(entrees, 0);
    EXPECT_EQ(session.params().heals[2].mode, 0);
    ASSERT_TRUE(arl_dev::ecrituresFaites(session));
    EXPECT_EQ(c->developHistory(r.id, 1).front().label, "Correcteur");
    // The generative tool leaves heal mode for generative fill.
    outil.choisirOutilCorrecteur(3);
    EXPECT_FALSE(outil.actif());
    EXPECT_EQ(remplissages, 1);
    // Out of heal mode a retouch tool enters it through the owner.
    outil.choisirOutilCorrecteur(0);
    EXPECT_EQ(entrees, 1);
    EXPECT_EQ(outil.selection(), -1) << "a tool click selects nothing";
}

}  // namespace
}  // namespace vantorel
