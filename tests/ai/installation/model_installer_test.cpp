// The installable choices, the automatic-installation rule and the screen
// installer over installation functions of the test.

#include "ai/installation/model_installer.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include "ai/model_catalogue.h"
#include "tests/ai/installation/application_essai.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;

// Alternatives are included here, so a caller that wants only the default entries filters on
// `alternative` itself. The ids keep catalogue order, and a package no entry names gives an empty
// list.
QList<ai::ModelId> modelesDuPaquet(const std::string& paquet) {
    QList<ai::ModelId> m;
    for (const ai::ModelInfo& i : ai::catalogue())
        if (i.paquet == paquet) m.append(i.id);
    return m;
}

TEST(ChoixInstallation, OneChoicePerPackageInCatalogueOrderWithoutTheModelsOfTheirOwnRequest) {
    const QList<ModelInstaller::Choix> choix = ModelInstaller::choixInstallation();
    std::vector<std::string> attendus;
    // The expected keys are rebuilt from the catalogue: a package takes its place at its first
    // entry with `alternative` 0, and later entries of the same package add nothing. The linear
    // search keeps that order, which a set would lose.
    for (const ai::ModelInfo& i : ai::catalogue())
        if (i.alternative == 0 && std::find(attendus.begin(), attendus.end(), i.paquet) == attendus.end())
            attendus.push_back(i.paquet);
    // Fatal, because the loop below indexes `choix` by positions of `attendus`.
    ASSERT_EQ(size_t(choix.size()), attendus.size());
    QStringList cles;
    for (size_t k = 0; k < attendus.size(); ++k) {
        SCOPED_TRACE(attendus[k]);
        EXPECT_EQ(choix[int(k)].cle.toStdString(), attendus[k]);
        QList<ai::ModelId> modeles;
        // The ids come from the catalogue itself, so the lookup is dereferenced directly.
        // `modeles` cannot end up empty, since a package enters `attendus` only through an entry
        // with `alternative` 0; `first()` below relies on that.
        for (ai::ModelId id : modelesDuPaquet(attendus[k]))
            if (ai::infoDuModele(id)->alternative == 0) modeles.append(id);
        EXPECT_EQ(choix[int(k)].modeles, modeles);
        EXPECT_EQ(choix[int(k)].libelle.toStdString(), ai::infoDuModele(modeles.first())->titre);
        cles << choix[int(k)].cle;
    }
    EXPECT_EQ(ModelInstaller::clesInstallation(), cles);
    // Two entries of one package: one choice, titled after the first.
    const auto agrandissement = std::find_if(choix.begin(), choix.end(), [](const ModelInstaller::Choix& c) {
        return c.cle == QLatin1String("upscale-realplksr.dtmodel");
    });
    // Stops the test before the end iterator would be dereferenced.
    ASSERT_NE(agrandissement, choix.end());
    EXPECT_EQ(agrandissement->modeles, (QList<ai::ModelId>{ai::kModeleAgrandissement2x, ai::kModeleAgrandissement4x}));
    EXPECT_EQ(agrandissement->libelle, QStringLiteral("Agrandissement 2x"));
    EXPECT_FALSE(cles.contains(QStringLiteral("detourage-birefnet-complet.dtmodel")));
}

TEST(ChoixInstallation, ModelsForKeysFollowTheChoicesOrder) {
    const QList<ModelInstaller::Choix> choix = ModelInstaller::choixInstallation();
    ASSERT_GE(choix.size(), 2);
    // The keys are given in reverse with an unknown one between them. The result still lists the
    // models of choice 0 before those of choice 1, and the unknown key is skipped without emptying
    // the rest.
    const QList<ai::ModelId> m =
        ModelInstaller::modelesPourCles({choix[1].cle, QStringLiteral("inconnu.dtmodel"), choix[0].cle});
    EXPECT_EQ(m, choix[0].modeles + choix[1].modeles);
    EXPECT_TRUE(ModelInstaller::modelesPourCles({choix[0].cle.toUpper()}).isEmpty()) << "exact comparison";
    EXPECT_TRUE(ModelInstaller::modelesPourCles({}).isEmpty());
}

TEST(ChoixInstallation, TheVariableDecidesElseThePlatform) {
    arl_test::applicationEssai();
    // The expected values hold only on this platform: with the variable unset or empty the answer
    // comes from the platform, and offscreen gives false. An outside QT_QPA_PLATFORM with another
    // value is kept by `applicationEssai` and stops the test here.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    const struct {
        const char* valeur;  // null: unset
        bool autorisee;
    } cas[] = {{nullptr, false}, {"", false}, {"0", false}, {"oui", false}, {"true", false}, {"1", true}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.valeur ? c.valeur : "absente");
        if (c.valeur)
            qputenv("ARL_INSTALLATION_MODELES", c.valeur);
        else
            qunsetenv("ARL_INSTALLATION_MODELES");
        EXPECT_EQ(ModelInstaller::installationAutomatiqueAutorisee(), c.autorisee);
        // The service and the installer must give the same answer for each value.
        EXPECT_EQ(ServiceInstallation::autorisee(), c.autorisee);
    }
    // The loop uses EXPECT, not ASSERT, so a failing case still reaches this cleanup and the
    // variable does not leak into later tests.
    qunsetenv("ARL_INSTALLATION_MODELES");
}

// A plan names one model for each package to install, the first one requested from it. Requesting
// 4x, 2x, 4x therefore plans 4x alone. With the CLIP image model present and the text model
// absent, the plan still names the image model: it stands for the whole package, which lacks a
// member.
TEST(PlanInstallation, OneModelPerIncompletePackage) {
    // The upscaling package is complete with both its models, while the CLIP package has its image
    // model but not its text model.
    const std::set<ai::ModelId> presents = {ai::kModeleAgrandissement2x, ai::kModeleAgrandissement4x,
                                            ai::kModeleClipImage};
    const auto estPresent = [&](ai::ModelId m) { return presents.count(m) > 0; };
    const struct {
        const char* nom;
        QList<ai::ModelId> modeles;
        bool avecTest;
        QList<ai::ModelId> plan;
    } cas[] = {
        {"same package twice", {ai::kModeleAgrandissement4x, ai::kModeleAgrandissement2x, ai::kModeleAgrandissement4x},
         false, {ai::kModeleAgrandissement4x}},
        {"complete package left out", {ai::kModeleAgrandissement2x, ai::kModeleDebruitage}, true, {ai::kModeleDebruitage}},
        {"one member missing", {ai::kModeleClipImage, ai::kModeleClipTexte}, true, {ai::kModeleClipImage}},
        {"no presence test", {ai::kModeleAgrandissement2x, ai::kModeleDebruitage}, false,
         {ai::kModeleAgrandissement2x, ai::kModeleDebruitage}},
        {"unknown skipped", {999, ai::kModeleDeflou}, true, {ai::kModeleDeflou}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // The explicit std::function gives both branches a common type, which a capturing lambda
        // and nullptr do not have. The null function means no presence test, so the 2x model is
        // planned although it is in `presents`.
        EXPECT_EQ(ModelInstaller::planifierInstallation(
                      c.modeles, c.avecTest ? std::function<bool(ai::ModelId)>(estPresent) : nullptr),
                  c.plan);
    }
}

// An installation function of the test: records its calls, fails the
// packages named, and for `bloque` waits until it is cancelled.
struct Installations {
    // Guards `appels`, which is filled on the installer's thread. The tests read the list without
    // the lock, but only once `termine` has arrived for the run.
    std::mutex m;
    std::vector<ai::ModelId> appels;
    // Package keys, not model ids; the tests change the set only between runs.
    std::set<std::string> echecs;
    // Read once per call. A call already waiting leaves only through its cancel function, so
    // lowering this flag affects the next call and does not release the current one.
    std::atomic<bool> bloque{false};
    // Raised by the first call and not lowered again, so waiting on it is meaningful only for the
    // first run of a test.
    std::atomic<bool> commence{false};
    // The returned function captures `this`, so this object must outlive every run that uses it.
    FonctionInstallation fonction() {
        return [this](ai::ModelId id, const ai::ModelStore&, const ai::ProgressionInstallation& progression,
                      const std::function<bool()>& annuler) {
            {
                std::lock_guard<std::mutex> l(m);
                appels.push_back(id);
            }
            commence = true;
            progression(ai::PhaseInstallation::Telechargement, 10, 20);
            ai::RapportInstallation r;
            if (bloque) {
                while (!annuler()) std::this_thread::yield();
                r.etat = ai::EtatInstallation::Annule;
                return r;
            }
            if (echecs.count(ai::infoDuModele(id)->paquet)) {
                r.etat = ai::EtatInstallation::SourceIndisponible;
                r.message = "la source répond 404";
            }
            // A report left at its defaults counts as success. No file is written to the store in
            // any branch.
            return r;
        };
    }
};

class InstallateurEcran : public ::testing::Test {
protected:
    void SetUp() override {
        arl_test::applicationEssai();
        // The process id keeps test processes running side by side apart; within one process the
        // folder is emptied before each test.
        d_ = fs::temp_directory_path() / ("arl-ecran-" + std::to_string(::getpid()));
        fs::remove_all(d_);
        fs::create_directories(d_);
        ::setenv("ARL_MODELES_EMBARQUES", "", 1);
        ::setenv("ARL_CACHE_MODELES", (d_ / "cache").c_str(), 1);
        ModelInstaller::remplacerInstallateur(installations.fonction());
    }
    void TearDown() override {
        // Drops the function that points into this fixture before the fixture is destroyed.
        ModelInstaller::remplacerInstallateur({});
        ::unsetenv("ARL_MODELES_EMBARQUES");
        ::unsetenv("ARL_CACHE_MODELES");
        fs::remove_all(d_);
    }
    QString racine() const { return QString::fromStdString((d_ / "magasin").string()); }
    // Makes the store count a model as present by writing a placeholder at its upstream path; the
    // text is not a real graph. The temporary stream closes at the end of its statement, so the
    // file is complete before the check. A failed ASSERT here leaves only this helper, not the
    // calling test.
    void rendrePresent(ai::ModelId id) {
        const ai::ModelStore m((d_ / "magasin").string());
        const fs::path p = m.cheminAmont(id);
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "graphe";
        ASSERT_TRUE(m.present(id));
    }
    fs::path d_;
    Installations installations;
};

TEST_F(InstallateurEcran, RefusedStartsChangeNothing) {
    ModelInstaller installateur(nullptr, racine());
    QSignalSpy fin(&installateur, &ModelInstaller::termine);
    EXPECT_FALSE(installateur.lancerSelection({}));
    EXPECT_FALSE(installateur.lancer(999));
    // One unknown id refuses the whole selection; the valid model is not started alone.
    EXPECT_FALSE(installateur.lancerSelection({ai::kModeleDebruitage, 999}));
    EXPECT_FALSE(installateur.enCours());
    installateur.demanderAnnulation();  // nothing before the first start
    EXPECT_FALSE(installateur.annulationDemandee());
    // Holds the first run open, so that the second start meets a run in progress.
    installations.bloque = true;
    ASSERT_TRUE(installateur.lancer(ai::kModeleDebruitage));
    EXPECT_FALSE(installateur.lancer(ai::kModeleDeflou)) << "one at a time";
    EXPECT_TRUE(installateur.enCours());
    while (!installations.commence) std::this_thread::yield();
    // Cancelled only after the function has been entered; otherwise the run could end before its
    // call was recorded and the check on `appels` would depend on timing.
    installateur.demanderAnnulation();
    ASSERT_TRUE(fin.wait(5000));
    EXPECT_EQ(fin.count(), 1);
    EXPECT_EQ(installations.appels, std::vector<ai::ModelId>{ai::kModeleDebruitage});
}

TEST_F(InstallateurEcran, ACompleteSelectionEndsAtOnceAndStillReportsItsFirstModel) {
    rendrePresent(ai::kModeleAgrandissement2x);
    rendrePresent(ai::kModeleAgrandissement4x);
    ModelInstaller installateur(nullptr, racine());
    QSignalSpy fin(&installateur, &ModelInstaller::termine);
    QSignalSpy annonces(ServiceInstallation::instance(), &ServiceInstallation::modeleInstalle);
    ASSERT_TRUE(installateur.lancerSelection({ai::kModeleAgrandissement4x, ai::kModeleAgrandissement2x}));
    // `wait` counts only emissions made after it is called. Even with nothing to install,
    // `termine` must therefore come from the event loop and not from inside `lancerSelection`.
    ASSERT_TRUE(fin.wait(5000));
    EXPECT_TRUE(fin.at(0).at(0).toBool());
    EXPECT_TRUE(fin.at(0).at(1).toString().isEmpty());
    EXPECT_TRUE(installations.appels.empty());
    ASSERT_EQ(annonces.count(), 2) << "every model of the package";
    // The announcements follow the package's order, 2x then 4x, although the selection asked for
    // 4x first.
    EXPECT_EQ(annonces.at(0).at(0).value<ai::ModelId>(), ai::kModeleAgrandissement2x);
    EXPECT_EQ(ServiceInstallation::instance()->suivi(ai::kModeleAgrandissement4x).etat, ServiceInstallation::Installe);
}

TEST_F(InstallateurEcran, OnePackageFailingAmongTwoGivesOneLineAndTheRetryTexts) {
    installations.echecs = {"deflou-nafnet-gopro.dtmodel"};
    ModelInstaller installateur(nullptr, racine());
    QPushButton bouton;
    QSignalSpy fin(&installateur, &ModelInstaller::termine);
    QSignalSpy progres(&installateur, &ModelInstaller::progression);
    ASSERT_TRUE(installateur.lancerSelection({ai::kModeleDeflou, ai::kModeleDebruitage, ai::kModeleDebruitage}));
    ASSERT_TRUE(fin.wait(5000));
    // The duplicate gives no second call, and the failure of the first package does not keep the
    // second from being installed.
    EXPECT_EQ(installations.appels, (std::vector<ai::ModelId>{ai::kModeleDeflou, ai::kModeleDebruitage}));
    EXPECT_FALSE(fin.at(0).at(0).toBool());
    EXPECT_EQ(fin.at(0).at(1).toString(),
              QString::fromUtf8("Defloutage de mouvement (NAFNet GoPro)\u00a0: la source répond 404"));
    // One report per call: the repeated model adds none. Entry 1 belongs to the denoise package,
    // whose 10 of 20 passes through unchanged.
    ASSERT_EQ(progres.count(), 2);
    EXPECT_EQ(progres.at(1).at(0).toString(), QString::fromUtf8("Debruitage RGB (NAFNet) · Téléchargement"));
    EXPECT_EQ(progres.at(1).at(1).toLongLong(), 10);
    EXPECT_EQ(progres.at(1).at(2).toLongLong(), 20);
    ModelInstaller::habiller(&installateur, &bouton, QStringLiteral("Installer"), QStringLiteral("aide"));
    EXPECT_EQ(bouton.text(), QStringLiteral("Réessayer"));
    EXPECT_EQ(bouton.toolTip(), QString::fromUtf8("Relance le téléchargement là où il s'est arrêté."));
    EXPECT_EQ(bouton.accessibleDescription(), bouton.toolTip());
    // A cancellation keeps the retry texts; the next success gives the given ones.
    installations.echecs.clear();
    installations.bloque = true;
    ASSERT_TRUE(installateur.lancer(ai::kModeleDeflou));
    // No wait for `commence` here, as the first run already raised it. The outcome is the same
    // whether the cancel comes before or during the call.
    installateur.demanderAnnulation();
    ASSERT_TRUE(fin.wait(5000));
    EXPECT_FALSE(fin.at(1).at(0).toBool());
    // An empty message with a false result tells a cancellation from a failure, which carries a
    // line of text.
    EXPECT_TRUE(fin.at(1).at(1).toString().isEmpty());
    EXPECT_EQ(ModelInstaller::libelleInstallation(&installateur, QStringLiteral("Installer")), QStringLiteral("Réessayer"));
    installations.bloque = false;
    ASSERT_TRUE(installateur.lancer(ai::kModeleDeflou));
    ASSERT_TRUE(fin.wait(5000));
    EXPECT_TRUE(fin.at(2).at(0).toBool());
    ModelInstaller::habiller(&installateur, &bouton, QStringLiteral("Installer"), QStringLiteral("aide"));
    EXPECT_EQ(bouton.text(), QStringLiteral("Installer"));
    EXPECT_EQ(bouton.toolTip(), QStringLiteral("aide"));
    ModelInstaller::habiller(&installateur, nullptr, QStringLiteral("x"), QStringLiteral("y"));  // no button: nothing
    EXPECT_EQ(ModelInstaller::libelleInstallation(nullptr, QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_EQ(ModelInstaller::aideParDefaut(),
              QString::fromUtf8("Télécharge le modèle une seule fois\u00a0; ensuite, tout fonctionne hors connexion."));
}

// The blocked call returns only when cancelled, so the destructor has to raise the cancel before
// it waits, or `delete` would hang. `fini` catches a `termine` emitted during destruction or
// delivered later.
TEST_F(InstallateurEcran, DestroyingTheInstallerCancelsAndWaitsAndNothingArrivesAfterwards) {
    installations.bloque = true;
    auto* installateur = new ModelInstaller(nullptr, racine());
    bool fini = false;
    QObject::connect(installateur, &ModelInstaller::termine, [&fini] { fini = true; });
    ASSERT_TRUE(installateur->lancer(ai::kModeleDebruitage));
    while (!installations.commence) std::this_thread::yield();
    delete installateur;
    // Gives anything still queued the chance to arrive before `fini` is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(fini);
}

}  // namespace
}  // namespace vantorel
