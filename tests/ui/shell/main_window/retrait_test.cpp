// Removal from the catalogue and the duplicate search, offscreen: the
// confirmation and its default button, the proxies that leave with the
// photos (virtual copies included), and the duplicate summary with a double
// of the search service.
#include "tests/ui/shell/main_window/fusions_acces.h"
#include "ui/shell/controleur_sorties.h"
#include "tests/ui/shell/main_window/repondeur_modal.h"

#include "engine/proxy/proxy_file.h"
#include "engine/proxy/proxy_store.h"
#include "ui/shell/service_doublons.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QMessageBox>
#include <QProgressDialog>
#include <QThread>
#include <QPushButton>

#include <filesystem>
#include <set>
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

using FA = FusionsTestAccess;
using testsfenetre::RepondeurModal;

// Works with real proxy files in the store folder derived from the catalogue's path: one helper
// writes them, the other lists the ids still on disk, and the tests compare that set before and
// after a removal.
class RetraitTest : public testsfusions::FenetreCatalogue {
protected:
    // One small proxy file for the photo in this catalogue's store folder.
    void ecrireProxy(qint64 id) {
        // The folder comes from chemin, which must be set before the first call.
        proxy::MagasinProxys m(proxy::dossierPourCatalogue(chemin.toStdString()));
        std::filesystem::create_directories(m.dossier);
        proxy::EnteteProxy e;
        e.versionRecette = 1;
        e.photoId = id;
        e.empreinte = "0123456789abcdef0123";
        e.cheminOriginal = "/absent/" + std::to_string(id);
        e.construitLe = "2026-01-01T00:00:00Z";
        ImageBuffer im;
        im.width = 4;
        im.height = 4;
        im.colorState = ImageBuffer::LinearRec2020;
        // 4 by 4 pixels with 3 channels make 48 samples; the buffer has to match the width and
        // height given above.
        im.pixels.assign(4 * 4 * 3, 1000);
        std::string erreur;
        // A fatal assertion leaves only this helper: the failure is recorded, but the calling test
        // goes on.
        ASSERT_TRUE(proxy::ecrireProxy(m.cheminProxy(id, e.empreinte), e, im, &erreur)) << erreur;
    }
    // Ids that still have a proxy file in the store folder.
    std::set<qint64> idsAvecProxy() {
        // A missing folder lists no files and gives an empty set.
        std::set<qint64> ids;
        const QDir d(QString::fromStdString(proxy::dossierPourCatalogue(chemin.toStdString())));
        // The id is the part of the name before the first dash: 12-abc.arpx gives 12. A name that
        // does not start with a number would add the id 0 and make a comparison fail.
        for (const QString& nom : d.entryList({QStringLiteral("*.arpx")}, QDir::Files))
            ids.insert(nom.section(QLatin1Char('-'), 0, 0).toLongLong());
        return ids;
    }
};

// Answers the confirmation: checks it, saves a grab, then clicks `bouton`
// (or presses Return when empty).
RepondeurModal::Reponse repondreConfirmation(QString* texte, QString* informatif, QString* parDefaut,
                                             const QString& bouton, const QString& capture = QString()) {
    // The pointers are copied into the answer, so the strings they point to must live until it has
    // run.
    return [=](QWidget* w) {
        auto* boite = qobject_cast<QMessageBox*>(w);
        // Returning false leaves the answer at the head of the queue, to be tried again at the
        // responder's next tick.
        if (boite == nullptr) return false;
        *texte = boite->text();
        *informatif = boite->informativeText();
        *parDefaut = boite->defaultButton() != nullptr ? boite->defaultButton()->text() : QString();
        // The grab comes before the click, while the box is still open.
        if (!capture.isEmpty()) {
            QDir().mkpath(QStringLiteral("/tmp/i57shots"));
            boite->grab().save(capture);
        }
        if (bouton.isEmpty()) {
            // Return goes to the box itself, not to a chosen button, so it is the default button
            // that reacts.
            QTest::keyClick(boite, Qt::Key_Return);
            return true;
        }
        // Buttons are found by their visible text. When none matches, the answer stays queued and
        // toutRepondu stays false.
        for (QAbstractButton* b : boite->buttons())
            if (b->text() == bouton) {
                b->click();
                return true;
            }
        return false;
    };
}

TEST_F(RetraitTest, RemovingAMasterDropsItsCopiesAndEveryProxyAfterConfirmation) {
    // Four masters; the first has two virtual copies, the second one.
    chemin = dossier.filePath(QStringLiteral("retrait.vtcat"));
    std::vector<qint64> maitres, copiesA, copiesB;
    {
        // This handle is confined to the block, and the window opens the catalogue only
        // afterwards, with the virtual copies already in it.
        std::string erreur;
        auto c = Catalog::open(chemin.toStdString(), &erreur);
        ASSERT_TRUE(c) << erreur;
        const auto lot = c->addPhotosBatch(testsupport::syntheticPhotoRecords(4, 0, dossier.path().toStdString() + "/p", 3));
        ASSERT_TRUE(lot.ok);
        for (const auto& item : lot.items) maitres.push_back(item.id);
        for (int i = 0; i < 2; ++i) copiesA.push_back(*c->createVirtualCopy(maitres[0]));
        copiesB.push_back(*c->createVirtualCopy(maitres[1]));
    }
    for (qint64 id : maitres) ecrireProxy(id);
    for (qint64 id : copiesA) ecrireProxy(id);
    for (qint64 id : copiesB) ecrireProxy(id);
    f = std::make_unique<MainWindow>();
    f->resize(1100, 700);
    f->show();
    ASSERT_TRUE(f->openCatalogPath(chemin));
    // Four masters, two copies of the first and one of the second make seven rows.
    attendreLignes(7);
    // The row is looked up by id, so the test does not depend on the grid's sort order.
    const int ligneA = f->modele()->rowForId(maitres[0]);
    ASSERT_GE(ligneA, 0);
    choisir({ligneA});

    RepondeurModal repondeur;
    QString texte, informatif, parDefaut;
    // Queued before the removal is asked for, so the answer is ready when the box opens.
    repondeur.reponses.push_back(repondreConfirmation(&texte, &informatif, &parDefaut,
                                                      QStringLiteral("Retirer du catalogue"),
                                                      QStringLiteral("/tmp/i57shots/retrait_confirmation.png")));
    f->sorties().removeSelectionFromCatalog();
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !f->ecrituresEnCours(); }, 10000));
    EXPECT_TRUE(repondeur.toutRepondu());
    // The question counts the selection, 1 photo, while the status afterwards counts what really
    // left: the master and its two copies, 3 photos.
    EXPECT_EQ(texte, QStringLiteral("Retirer 1 photo du catalogue"));
    EXPECT_EQ(informatif, QStringLiteral("Les fichiers restent sur le disque."));
    EXPECT_EQ(parDefaut, QStringLiteral("Annuler"));

    // The master left with its copies; the other photos and their proxies stay.
    EXPECT_EQ(cat().photoCount(), 4);
    for (qint64 id : {maitres[0], copiesA[0], copiesA[1]}) EXPECT_FALSE(cat().photoById(id)) << id;
    // Seven less three: the other masters and the second master's copy. Comparing whole sets
    // catches both a proxy left behind and one dropped by mistake.
    const std::set<qint64> restants{maitres[1], maitres[2], maitres[3], copiesB[0]};
    EXPECT_EQ(idsAvecProxy(), restants);
    EXPECT_EQ(FA::etat(*f), QStringLiteral("3 photos retirées du catalogue (fichiers conservés sur le disque)"));
    attendreLignes(4);
}

TEST_F(RetraitTest, ReturnCancelsAndAnEmptySelectionIsRefused) {
    ouvrir(3);
    for (int l = 0; l < 3; ++l) ecrireProxy(ligne(l).id);
    const std::set<qint64> avant = idsAvecProxy();

    // Nothing is selected and no responder exists yet, so the refusal has to come through the
    // status line, without a dialog.
    f->sorties().removeSelectionFromCatalog();
    EXPECT_EQ(FA::etat(*f), QStringLiteral("Retirer du catalogue\u00a0: aucune photo sélectionnée"));

    choisir({0, 2});
    RepondeurModal repondeur;
    QString texte, informatif, parDefaut;
    // No button name is given, so the answer presses Return.
    repondeur.reponses.push_back(repondreConfirmation(&texte, &informatif, &parDefaut, QString()));
    f->sorties().removeSelectionFromCatalog();
    // Should a removal have started in spite of the cancel, this lets it finish, so that the
    // counts below would show it.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !f->ecrituresEnCours(); }, 10000));
    EXPECT_TRUE(repondeur.toutRepondu());
    EXPECT_EQ(texte, QStringLiteral("Retirer 2 photos du catalogue"));
    EXPECT_EQ(cat().photoCount(), 3) << "Return pressed the default button, Annuler";
    EXPECT_EQ(idsAvecProxy(), avant);
}

TEST_F(RetraitTest, ARemovalTheCatalogueRefusesKeepsPhotosAndProxiesAndSaysWhy) {
    ouvrir(2);
    for (int l = 0; l < 2; ++l) ecrireProxy(ligne(l).id);
    {
        testsupport::RawDb db(chemin.toStdString());
        std::string erreur;
        // The trigger aborts each DELETE on the photos table, so the user confirms but the
        // catalogue says no.
        ASSERT_TRUE(db.exec("CREATE TRIGGER garde BEFORE DELETE ON photos BEGIN SELECT RAISE(ABORT, 'photo gardée'); END;",
                            &erreur))
            << erreur;
    }
    choisir({1});
    RepondeurModal repondeur;
    QString texte, informatif, parDefaut;
    repondeur.reponses.push_back(
        repondreConfirmation(&texte, &informatif, &parDefaut, QStringLiteral("Retirer du catalogue")));
    f->sorties().removeSelectionFromCatalog();
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !f->ecrituresEnCours(); }, 10000));
    EXPECT_TRUE(repondeur.toutRepondu());
    EXPECT_EQ(cat().photoCount(), 2);
    // Proxy files lie outside the database and no rollback brings them back, so they may go only
    // once the catalogue has accepted the removal.
    EXPECT_EQ(idsAvecProxy().size(), 2u) << "no proxy dropped for a refused removal";
    EXPECT_TRUE(FA::etat(*f).startsWith(QStringLiteral("Retrait du catalogue\u00a0: ")) &&
                FA::etat(*f).contains(QStringLiteral("photo gardée")))
        << FA::etat(*f).toStdString();
}

TEST_F(RetraitTest, ProxiesToDropListEachPhotoOnceSelectionFirst) {
    ouvrir(3);
    const qint64 a = ligne(0).id, b = ligne(1).id, c = ligne(2).id;
    // The first master gets two copies, the third one, and the second none.
    const qint64 a1 = *cat().createVirtualCopy(a), a2 = *cat().createVirtualCopy(a);
    const qint64 c1 = *cat().createVirtualCopy(c);
    struct Cas {
        const char* nom;
        std::vector<qint64> selection;
        // The order is part of the result: the selection as given, then the copies not yet listed,
        // master by master. For {c, b, a} that is c, b, a, then c1, then a1 and a2; for {a, a2}
        // only a1 is added.
        std::vector<qint64> attendus;
    } cas[] = {
        {"master alone: its copies follow", {a}, {a, a1, a2}},
        {"master and one copy: that copy once", {a, a2}, {a, a2, a1}},
        {"a copy alone takes no sibling", {a1}, {a1}},
        {"two masters in selection order", {c, b, a}, {c, b, a, c1, a1, a2}},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        EXPECT_EQ(ControleurSorties::proxysARetirer(cat(), k.selection), k.attendus);
    }
}

// A search that hands back fixed groups and stacks the first one when shown.
class DoublonsDouble : public ServiceDoublons {
public:
    ResultatDoublons resultat;
    // Must be set before the search starts; chercher then runs until the window raises the cancel
    // flag.
    bool attendreAnnulation = false;
    QList<VueGroupeDoublons> montres;
    int montres_fois = 0;
    std::shared_ptr<Catalog> catalogueRecu;

    // Has to run off the interface thread: in the cancellation test findDuplicates returns while
    // this loop is still waiting. The fields written here are therefore read only after the search
    // has ended.
    ResultatDoublons chercher(std::shared_ptr<Catalog> catalogue, int seuil, const std::atomic<bool>& annulation,
                              const std::function<void(int, int)>& progression) override {
        catalogueRecu = catalogue;
        seuilRecu = seuil;
        progression(1, 2);
        if (attendreAnnulation) {
            while (!annulation.load()) QThread::msleep(2);
            return {{{1, 2}}, 1};  // the window drops groups of a cancelled search
        }
        return resultat;
    }
    // Counts the call even when there are no groups, which lets a test tell "shown empty" from
    // "not shown". The result is the number of stacks made, 0 or 1.
    int montrerGroupes(Catalog& catalogue, const QList<VueGroupeDoublons>& groupes, QWidget*) override {
        ++montres_fois;
        montres = groupes;
        if (groupes.isEmpty()) return 0;
        std::vector<std::int64_t> ids;
        // An entry without a name is an id the catalogue no longer has, and is kept out of the
        // stack.
        for (const EntreeDoublon& e : groupes.first())
            if (!e.nom.isEmpty()) ids.push_back(e.id);
        return catalogue.createStack(ids) ? 1 : 0;
    }
    int seuilRecu = -1;
};

TEST_F(RetraitTest, DuplicateSearchSummarisesShowsGroupsAndStacks) {
    ouvrir(4);
    EXPECT_FALSE(FA::rechercheDoublons(*f)->isEnabled()) << "no search service";
    auto double_ = std::make_shared<DoublonsDouble>();
    Services avecRecherche;
    avecRecherche.doublons = double_;
    refaire(avecRecherche);
    EXPECT_TRUE(FA::rechercheDoublons(*f)->isEnabled());
    // Stored before the search; the double must receive this 9 as its threshold, and its own
    // starting value of -1 cannot pass for it.
    QSettings().setValue(QStringLiteral("bibliotheque/doublonsSeuilHamming"), 9);

    const qint64 a = ligne(0).id, b = ligne(1).id;
    // The third id belongs to none of the four photos, as if that photo had left the catalogue.
    double_->resultat = {{{a, b, 999999}}, 120};
    f->sorties().findDuplicates();
    // Both conditions are needed: the groups are counted as shown on entry to montrerGroupes,
    // before the window has dealt with its result.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return double_->montres_fois == 1 && !FA::doublonsEnCours(*f); }, 5000));
    EXPECT_EQ(double_->seuilRecu, 9);
    EXPECT_EQ(double_->catalogueRecu, f->catalogue());
    ASSERT_EQ(double_->montres.size(), 1);
    const VueGroupeDoublons& groupe = double_->montres.first();
    ASSERT_EQ(groupe.size(), 3);
    EXPECT_EQ(groupe[0].nom, QString::fromStdString(ligne(0).file_name.str()));
    EXPECT_EQ(groupe[2].id, 999999);
    EXPECT_TRUE(groupe[2].chemin.isEmpty()) << "an id no longer in the catalogue has the id alone";
    EXPECT_EQ(groupe[0].ressources, ligne(0).resources) << "the thumbnail's catalogue resources";
    EXPECT_FALSE(groupe[2].ressources);
    EXPECT_EQ(FA::etat(*f), QStringLiteral("1 pile créée de doublons"));
    EXPECT_GE(cat().photoById(a)->stack_id, 0);

    // Nothing found, nothing computed: the summary without parentheses, the dialog still shown.
    double_->resultat = {};
    f->sorties().findDuplicates();
    ASSERT_TRUE(arl_attente::attendreQue([&] { return double_->montres_fois == 2 && !FA::doublonsEnCours(*f); }, 5000));
    EXPECT_TRUE(double_->montres.isEmpty());
    EXPECT_EQ(FA::etat(*f), QStringLiteral("Doublons\u00a0: 0 groupe proposé"));
}

TEST_F(RetraitTest, ARefusedDuplicateSearchSaysWhyAndShowsNoGroups) {
    auto double_ = std::make_shared<DoublonsDouble>();
    services.doublons = double_;
    ouvrir(2);
    double_->resultat.erreur = QStringLiteral("catalogue ouvert en lecture seule");
    f->sorties().findDuplicates();
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !FA::doublonsEnCours(*f); }, 5000));
    // An error ends the search before the groups' dialog, unlike an empty result, which still
    // opens it.
    EXPECT_EQ(double_->montres_fois, 0);
    EXPECT_EQ(FA::etat(*f), QStringLiteral("Doublons\u00a0: catalogue ouvert en lecture seule"));
}

TEST_F(RetraitTest, CancelledDuplicateSearchEndsWithoutGroupsAndASecondOneIsRefusedMeanwhile) {
    auto double_ = std::make_shared<DoublonsDouble>();
    double_->attendreAnnulation = true;
    services.doublons = double_;
    ouvrir(2);
    f->sorties().findDuplicates();
    // Holds without waiting, because the double does not return before it is cancelled.
    ASSERT_TRUE(FA::doublonsEnCours(*f));
    EXPECT_EQ(f->tachesEnCours(), QStringList{QStringLiteral("Recherche de doublons")});
    f->sorties().findDuplicates();
    EXPECT_EQ(FA::etat(*f), QStringLiteral("Recherche de doublons déjà en cours…"));

    auto* progression = f->findChild<QProgressDialog*>(QStringLiteral("progressionDoublons"));
    ASSERT_NE(progression, nullptr);
    emit progression->canceled();  // the cancel button's signal
    ASSERT_TRUE(arl_attente::attendreQue([&] { return double_->montres_fois == 1 && !FA::doublonsEnCours(*f); }, 5000));
    // The double handed back the group {1, 2}, yet the dialog receives none; only its count of 1
    // fingerprint survives, in the status.
    EXPECT_TRUE(double_->montres.isEmpty());
    EXPECT_EQ(FA::etat(*f), QStringLiteral("Doublons\u00a0: 0 groupe proposé (1 empreinte calculée)"));
    EXPECT_TRUE(f->tachesEnCours().isEmpty());
}

TEST(ResumeDoublons, WordsGroupsAndFingerprints) {
    // Covers the plural, the singular and zero, which takes the singular; with no fingerprints the
    // parentheses go too.
    struct Cas {
        int groupes, empreintes;
        const char* attendu;
    } cas[] = {{3, 120, "Doublons\u00a0: 3 groupes proposés (120 empreintes calculées)"},
               {1, 1, "Doublons\u00a0: 1 groupe proposé (1 empreinte calculée)"},
               {0, 0, "Doublons\u00a0: 0 groupe proposé"}};
    for (const Cas& k : cas) EXPECT_EQ(ControleurSorties::resumeDoublons(k.groupes, k.empreintes), QString::fromUtf8(k.attendu));
}

}  // namespace
}  // namespace vantorel
