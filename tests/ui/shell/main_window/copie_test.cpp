// Copy and paste of develop settings, offscreen: the copy dialog's boxes and
// named subsets, the copy command and what it keeps, the paste batch (group
// masks, photos whose settings cannot be read, a paste after a restart), and
// the automatic synchronisation of a committed edit with its white-balance
// rule.
#include "tests/ui/shell/main_window/application_fenetre.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_espace_developpement.h"
#include "ui/shell/main_window_p.h"

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"
#include "engine/model/setting_groups.h"
#include "tests/support/catalog_generator.h"
#include "ui/library/library_model.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/collage_reglages.h"
#include "ui/shell/copie_reglages_dialog.h"
#include "ui/shell/libelle_bulle.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include "tests/support/attente_evenements.h"

namespace vantorel {

class CopieTestAccess {
public:
    static QString discret(MainWindow& f) { return prive(f).etat->statusDiscret->accessibleName(); }
    static QString bulle(MainWindow& f) { return prive(f).etat->statusMessage->text(); }
};

namespace {

using CP = CopieTestAccess;

QApplication& copieApplication() { return testsfenetre::application(); }

engine::DevelopParams copieReglagesTypes() {
    engine::DevelopParams p;
    p.temperature = 12;
    p.tint = -4;
    p.exposure = 0.7;
    p.master = {{0, 0}, {128, 150}, {255, 255}};
    p.geometry.cropLeft = 0.1;
    p.geometry.cropRight = 0.8;
    return p;
}

// Runs `geste` on the copy dialog as soon as it is open, then closes it
// with `accepter`.
void surDialogueCopie(std::function<void(CopieReglagesDialog&)> geste, bool accepter) {
    QTimer::singleShot(0, [geste = std::move(geste), accepter] {
        auto* d = qobject_cast<CopieReglagesDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        geste(*d);
        if (accepter)
            d->accept();
        else
            d->reject();
    });
}

class CopieTest : public ::testing::Test {
protected:
    void SetUp() override {
        copieApplication();
        QSettings().clear();
        // A dialog no step expected would wait for ever: closed, and a failure.
        garde.setInterval(3000);
        QObject::connect(&garde, &QTimer::timeout, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "unexpected dialog " << d->windowTitle().toStdString();
                d->reject();
            }
        });
        garde.start();
    }

    // The window on a catalogue of `textes.size()` photos with these develop texts.
    void ouvrir(const std::vector<std::string>& textes) {
        chemin = dossier.filePath(QStringLiteral("copie.vtcat"));
        std::string erreur;
        {
            auto c = Catalog::open(chemin.toStdString(), &erreur);
            ASSERT_TRUE(c) << erreur;
            auto records = testsupport::syntheticPhotoRecords(int(textes.size()), 0,
                                                               dossier.path().toStdString() + "/p", 5);
            const auto r = c->addPhotosBatch(records, &erreur);
            ASSERT_TRUE(r.ok) << erreur;
            ids.clear();
            for (const auto& item : r.items) ids.push_back(item.id);
            for (size_t i = 0; i < textes.size(); ++i) ASSERT_TRUE(c->setDevelopParams(ids[i], textes[i]));
        }
        relancer();
    }
    void relancer() {
        f.reset();
        f = std::make_unique<MainWindow>();
        f->resize(1000, 700);
        f->show();
        ASSERT_TRUE(f->openCatalogPath(chemin));
        ASSERT_TRUE(arl_attente::attendreQue([&] { return f->modele()->rowCount() > 0; }, 5000));
    }
    // Photos are named by their order of insertion, whatever the grid's order.
    void choisir(std::initializer_list<int> photos) {
        QItemSelectionModel* sel = f->grille()->selectionModel();
        sel->clearSelection();
        for (int k : photos) sel->select(f->modele()->index(f->modele()->rowForId(ids[size_t(k)])), QItemSelectionModel::Select);
    }
    qint64 id(int k) { return ids[size_t(k)]; }
    std::string texte(int l) { return f->catalogue()->photoById(id(l))->develop_params.str(); }
    engine::DevelopParams lus(int l) {
        engine::DevelopParams p;
        EXPECT_TRUE(collage::lireReglagesStockes(texte(l), &p)) << texte(l);
        return p;
    }
    int pas(int l) { return int(f->catalogue()->developHistory(id(l), -1).size()); }
    void attendreLot() {
        ASSERT_TRUE(arl_attente::attendreQue([&] { return !f->lotEnCours(); }, 10000));
    }
    // Copies the settings of row `source` with exactly the groups of `masque`.
    void copier(int source, unsigned masque) {
        choisir({source});
        surDialogueCopie([masque](CopieReglagesDialog& d) { d.poserMasque(masque); }, true);
        f->espaceDeveloppement().copySettingsFromSelection();
    }

    QTemporaryDir dossier;
    QString chemin;
    std::unique_ptr<MainWindow> f;
    std::vector<qint64> ids;
    QTimer garde;
};

TEST_F(CopieTest, DialogListsTheTwelveGroupsWithTheirBitsAndOpensOnTheDefaultMask) {
    QSettings().clear();
    QElapsedTimer chrono;
    chrono.start();
    CopieReglagesDialog d(QStringLiteral("IMG_0001.CR3"), [] { return 0u; }, engine::kGroupesCollerParDefaut);
    d.show();
    const qint64 ouverture = chrono.elapsed();
    RecordProperty("ouvertureMs", int(ouverture));
    struct Cas {
        const char* libelle;
        unsigned bit;
    } cas[] = {{"Balance des blancs", 1},
               {"Tons", 2},
               {"Présence", 4},
               {"Courbes", 8},
               {"Couleur (HSL, grading, étalonnage)", 16},
               {"Noir et blanc", 32},
               {"Effets (grain, vignette)", 64},
               {"Géométrie (recadrage)", 128},
               {"Détail (netteté, bruit)", 256},
               {"Optique (Lensfun)", 1024},
               {"Masques locaux", 512},
               {"Correcteur", 2048}};
    ASSERT_EQ(d.cases().size(), 12);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(cas[i].libelle);
        EXPECT_EQ(d.cases()[i]->text(), QString::fromUtf8(cas[i].libelle));
        EXPECT_EQ(d.cases()[i]->isChecked(), cas[i].bit != 128);
    }
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(cas[i].libelle);
        d.poserMasque(cas[i].bit);
        EXPECT_EQ(d.masque(), cas[i].bit);
    }
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Copier les réglages"));
    EXPECT_TRUE(d.findChild<QLabel*>()->text().startsWith(QStringLiteral("Groupes à emporter depuis IMG_0001.CR3")));
    QStringList entrees;
    for (int i = 0; i < d.choixSousEnsemble()->count(); ++i) entrees << d.choixSousEnsemble()->itemText(i);
    EXPECT_EQ(entrees, (QStringList{"- choisir -", "Tout", "Aucun", "Modifié"}));
    d.choisirEntree(1);
    EXPECT_EQ(d.masque(), 4095u);
    d.choisirEntree(0);
    EXPECT_EQ(d.masque(), 4095u);
    d.choisirEntree(2);
    EXPECT_EQ(d.masque(), 0u);
    // Under load the figure is loose; alone it opens in a few milliseconds.
    EXPECT_LT(ouverture, 300);
}

TEST_F(CopieTest, NamedSubsetsAreTrimmedListedOnceReplacedAndChosenLater) {
    int appels = 0;
    engine::DevelopParams source = copieReglagesTypes();
    CopieReglagesDialog d(QStringLiteral("a.jpg"),
                          [&] {
                              ++appels;
                              return engine::modifiedGroups(source);
                          },
                          0);
    d.choisirEntree(3);
    EXPECT_EQ(d.masque(), engine::modifiedGroups(source));
    EXPECT_EQ(d.masque(), unsigned(engine::GroupeBalanceBlancs | engine::GroupeTons | engine::GroupeCourbes |
                                   engine::GroupeGeometrie));
    d.choisirEntree(3);
    EXPECT_EQ(appels, 1);

    // Blank names do nothing; a trimmed name is stored and listed once.
    EXPECT_FALSE(d.enregistrerSousEnsemble(QStringLiteral("   ")));
    d.poserMasque(engine::GroupeCourbes | engine::GroupeOptique);
    EXPECT_TRUE(d.enregistrerSousEnsemble(QStringLiteral("  Studio  ")));
    EXPECT_TRUE(d.enregistrerSousEnsemble(QStringLiteral("Studio")));
    EXPECT_EQ(d.choixSousEnsemble()->count(), 5);
    EXPECT_EQ(d.choixSousEnsemble()->itemText(4), QStringLiteral("Studio"));
    EXPECT_EQ(d.choixSousEnsemble()->currentIndex(), 0);
    EXPECT_EQ(CopieReglagesDialog::sousEnsemblesEnregistres().value(QStringLiteral("Studio")).toUInt(), 1032u);
    d.choisirEntree(2);
    d.choisirEntree(4);
    EXPECT_EQ(d.masque(), 1032u);
    // Saved again with other boxes, the same name now checks those.
    d.poserMasque(engine::GroupeTons);
    d.enregistrerSousEnsemble(QStringLiteral("Studio"));
    d.choisirEntree(1);
    d.choisirEntree(4);
    EXPECT_EQ(d.masque(), unsigned(engine::GroupeTons));
    // A name differing only in case is another subset.
    d.poserMasque(engine::GroupeDetail);
    d.enregistrerSousEnsemble(QStringLiteral("studio"));
    EXPECT_EQ(d.choixSousEnsemble()->count(), 6);
    EXPECT_EQ(CopieReglagesDialog::sousEnsemblesEnregistres().size(), 2);

    // A later dialog lists them in name order and checks their groups.
    CopieReglagesDialog suivant(QStringLiteral("b.jpg"), [] { return 0u; }, 4095);
    ASSERT_EQ(suivant.choixSousEnsemble()->count(), 6);
    EXPECT_EQ(suivant.choixSousEnsemble()->itemText(4), QStringLiteral("Studio"));
    EXPECT_EQ(suivant.choixSousEnsemble()->itemText(5), QStringLiteral("studio"));
    suivant.choisirEntree(5);
    EXPECT_EQ(suivant.masque(), unsigned(engine::GroupeDetail));
    // "Modifié" of a source without settings unchecks everything.
    suivant.choisirEntree(3);
    EXPECT_EQ(suivant.masque(), 0u);
}

TEST_F(CopieTest, CopyKeepsTheSourceTextAndMaskAndRefusesWhatItCannotRead) {
    const std::string source = engine::toJson(copieReglagesTypes());
    ouvrir({source, "{\"v\":1,\"exposure\":", "{}"});

    // Nothing targeted.
    choisir({});
    f->espaceDeveloppement().copySettingsFromSelection();
    EXPECT_EQ(CP::discret(*f), QStringLiteral("Copier les réglages\u00a0: aucune photo visée"));

    // Unreadable source: no dialog, the reader's reason.
    choisir({1});
    f->espaceDeveloppement().copySettingsFromSelection();
    EXPECT_TRUE(CP::bulle(*f).startsWith(QStringLiteral("Réglages illisibles ("))) << CP::bulle(*f).toStdString();

    // Cancelled, or accepted without a box: nothing kept.
    choisir({0});
    surDialogueCopie([](CopieReglagesDialog& d) { d.poserMasque(0); }, true);
    f->espaceDeveloppement().copySettingsFromSelection();
    EXPECT_EQ(CP::discret(*f), QStringLiteral("Copier les réglages\u00a0: aucun groupe coché"));
    EXPECT_FALSE(QSettings().contains(QStringLiteral("developpement/reglagesCopies")));

    // The first copy ever opens on every group but geometry; "Courbes" and
    // "Optique (Lensfun)" keep the mask 1032 and the text as stored.
    unsigned initial = 0;
    choisir({0, 2});
    surDialogueCopie(
        [&initial](CopieReglagesDialog& d) {
            initial = d.masque();
            d.poserMasque(engine::GroupeCourbes | engine::GroupeOptique);
        },
        true);
    f->espaceDeveloppement().copySettingsFromSelection();
    EXPECT_EQ(initial, 3967u);
    EXPECT_EQ(CP::discret(*f), QStringLiteral("Réglages copiés depuis ") + QString::fromStdString(f->catalogue()->photoById(id(0))->file_name) +
                                   QStringLiteral(" (2 groupes)"));
    QSettings reglages;
    EXPECT_EQ(reglages.value(QStringLiteral("developpement/groupesCopies")).toUInt(), 1032u);
    EXPECT_EQ(reglages.value(QStringLiteral("developpement/reglagesCopies")).toString().toStdString(), source);
    // The next copy opens on the last mask.
    choisir({2});
    surDialogueCopie([&initial](CopieReglagesDialog& d) { initial = d.masque(); }, false);
    f->espaceDeveloppement().copySettingsFromSelection();
    EXPECT_EQ(initial, 1032u);
}

TEST_F(CopieTest, PasteMergesTheCopiedGroupsLeavesUnreadablePhotosAndWorksAfterARestart) {
    engine::DevelopParams recadree;
    recadree.geometry.cropTop = 0.2;
    recadree.exposure = -1;
    const std::string illisible = "{\"v\":1,\"tone\":{\"exposure\":";
    ouvrir({engine::toJson(copieReglagesTypes()), engine::toJson(recadree), "{}", illisible});

    // Nothing copied yet.
    choisir({1});
    f->espaceDeveloppement().pasteSettingsOnSelection();
    EXPECT_EQ(CP::discret(*f), QStringLiteral("Coller les réglages\u00a0: rien n'a été copié"));

    // White balance only: the crop and the exposure stay.
    copier(0, engine::GroupeBalanceBlancs);
    choisir({1, 2, 3});
    f->espaceDeveloppement().pasteSettingsOnSelection();
    attendreLot();
    const engine::DevelopParams b = lus(1);
    EXPECT_EQ(b.temperature, 12);
    EXPECT_EQ(b.tint, -4);
    EXPECT_EQ(b.exposure, -1);
    EXPECT_EQ(b.geometry.cropTop, 0.2);
    EXPECT_EQ(lus(2).temperature, 12);
    // The unreadable photo keeps its text, byte for byte, and is told apart.
    EXPECT_EQ(texte(3), illisible);
    EXPECT_EQ(pas(3), 0);
    EXPECT_EQ(CP::bulle(*f),
              QStringLiteral("Réglages collés sur 2 photos, 1 photo aux réglages illisibles laissée intacte"));
    EXPECT_EQ(pas(1), 1);
    EXPECT_EQ(f->catalogue()->developHistory(id(1), 1).front().label, "Réglages collés");
    ASSERT_EQ(f->lotsAAnnuler().size(), 1u);
    EXPECT_EQ(f->lotsAAnnuler().back().libelle, QStringLiteral("Coller les réglages"));

    // After a restart the stored copy pastes, geometry included; a photo
    // that already has the values is written again with its step.
    copier(0, engine::GroupeBalanceBlancs | engine::GroupeGeometrie);
    relancer();
    choisir({1, 2});
    f->espaceDeveloppement().pasteSettingsOnSelection();
    attendreLot();
    EXPECT_EQ(lus(1).geometry.cropLeft, 0.1);
    EXPECT_EQ(lus(1).geometry.cropTop, 0);
    EXPECT_EQ(lus(1).exposure, -1);
    EXPECT_EQ(pas(1), 2);
    EXPECT_EQ(CP::discret(*f), QStringLiteral("Réglages collés sur 2 photos"));
    choisir({1});
    f->espaceDeveloppement().pasteSettingsOnSelection();
    attendreLot();
    EXPECT_EQ(pas(1), 3);
    EXPECT_EQ(CP::discret(*f), QStringLiteral("Réglages collés sur 1 photo"));

    // The copy of a photo never edited ("{}") pastes the defaults of its groups.
    copier(2, engine::GroupeTons);
    choisir({1});
    f->espaceDeveloppement().pasteSettingsOnSelection();
    attendreLot();
    EXPECT_EQ(lus(1).exposure, 0);
    EXPECT_EQ(lus(1).temperature, 12);

    // A copied text that cannot be read, a mask of 0.
    QSettings().setValue(QStringLiteral("developpement/reglagesCopies"), QString::fromStdString(illisible));
    relancer();
    choisir({1});
    f->espaceDeveloppement().pasteSettingsOnSelection();
    EXPECT_TRUE(CP::bulle(*f).startsWith(QStringLiteral("Réglages copiés illisibles ("))) << CP::bulle(*f).toStdString();
    QSettings().setValue(QStringLiteral("developpement/reglagesCopies"), QStringLiteral("{}"));
    QSettings().setValue(QStringLiteral("developpement/groupesCopies"), 0);
    QSettings().setValue(QStringLiteral("developpement/groupesColler"), 0);
    relancer();
    choisir({1});
    f->espaceDeveloppement().pasteSettingsOnSelection();
    EXPECT_EQ(CP::discret(*f), QStringLiteral("Coller les réglages\u00a0: aucun groupe copié"));
    choisir({});
    QSettings().setValue(QStringLiteral("developpement/groupesCopies"), 8);
    relancer();
    f->espaceDeveloppement().pasteSettingsOnSelection();
    EXPECT_EQ(CP::discret(*f), QStringLiteral("Coller les réglages\u00a0: aucune photo sélectionnée"));
}

TEST_F(CopieTest, AutomaticSynchronisationFollowsTheMaskAndTheWhiteBalanceRule) {
    engine::DevelopParams propre;
    propre.temperature = -30;
    propre.geometry.cropLeft = 0.3;
    const std::string illisible = "[1,2";
    ouvrir({"{}", engine::toJson(propre), engine::toJson(propre), illisible});

    // The commit of row 0: exposure +1, white balance unchanged.
    const engine::DevelopParams avant;
    engine::DevelopParams apres;
    apres.exposure = 1;
    apres.geometry.cropLeft = 0.05;
    ASSERT_TRUE(f->catalogue()->setDevelopParams(id(0), engine::toJson(apres)));

    // Off, or a single photo: only the row.
    choisir({0, 1, 2, 3});
    f->espaceDeveloppement().apresValidationDeveloppement(id(0), avant, false);
    EXPECT_FALSE(f->lotEnCours());
    EXPECT_EQ(lus(1).exposure, 0);
    QSettings().setValue(QStringLiteral("developpement/syncAuto"), true);
    choisir({0});
    f->espaceDeveloppement().apresValidationDeveloppement(id(0), avant, false);
    EXPECT_FALSE(f->lotEnCours());

    choisir({0, 1, 2, 3});
    f->espaceDeveloppement().apresValidationDeveloppement(id(0), avant, false);
    attendreLot();
    for (int l : {1, 2}) {
        SCOPED_TRACE(l);
        const engine::DevelopParams p = lus(l);
        EXPECT_EQ(p.exposure, 1);
        EXPECT_EQ(p.temperature, -30);         // not changed by the commit: kept
        EXPECT_EQ(p.geometry.cropLeft, 0.3);  // geometry is not in the default mask
        EXPECT_EQ(f->catalogue()->developHistory(id(l), 1).front().label, "Synchronisation automatique");
    }
    EXPECT_EQ(texte(3), illisible);
    EXPECT_EQ(CP::bulle(*f), QStringLiteral("Synchronisation automatique\u00a0: 2 photos alignées, 1 photo aux "
                                            "réglages illisibles laissée intacte"));
    EXPECT_TRUE(f->lotsAAnnuler().empty());

    // A changed white balance goes along, unless it was measured with the picker.
    engine::DevelopParams chaud = apres;
    chaud.temperature = 25;
    ASSERT_TRUE(f->catalogue()->setDevelopParams(id(0), engine::toJson(chaud)));
    choisir({0, 1});
    f->espaceDeveloppement().apresValidationDeveloppement(id(0), apres, true);
    attendreLot();
    EXPECT_EQ(lus(1).temperature, -30);
    f->espaceDeveloppement().apresValidationDeveloppement(id(0), apres, false);
    attendreLot();
    EXPECT_EQ(lus(1).temperature, 25);
    EXPECT_EQ(CP::discret(*f), QStringLiteral("Synchronisation automatique\u00a0: 1 photo alignée"));
}

TEST(CollageReglages, UnreadableTextsAreSetApartAndEmptyOnesStartFromTheDefaults) {
    const engine::DevelopParams copie = copieReglagesTypes();
    struct Cas {
        const char* json;
        int statut;
    } cas[] = {{"", 0}, {"{}", 0}, {"{\"v\":1}", 0}, {"nul", 2}, {"{\"v\":1,\"tone\":{\"exposure\":[]}}", 2}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.json);
        const lot::Calcul r = collage::collerSurPhoto(c.json, copie, engine::GroupeTons);
        EXPECT_EQ(r.statut, c.statut);
        if (c.statut != 0) continue;
        engine::DevelopParams p;
        ASSERT_TRUE(engine::fromJson(r.json, &p, nullptr));
        EXPECT_EQ(p.exposure, 0.7);
        EXPECT_EQ(p.temperature, 0);
        EXPECT_EQ(collage::synchroniserPhoto(c.json, copie, copie, engine::GroupeBalanceBlancs, false).statut, 0);
    }
}

}  // namespace
}  // namespace vantorel
