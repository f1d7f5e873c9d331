// The profile row of the edit page: what the combo shows for each kind of
// look id, the intensity row's enabling, canonical ids taken without a
// history step, and the user's choice as one step "Profil".

#include "tests/ui/develop/panneau_edition_support.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "engine/looks/look_cache.h"
#include "engine/looks/look_profile.h"
#include "presets/profils_look.h"

namespace vantorel {
namespace {

// Fixture in which each test makes its own view, because the look id has to be in the stored
// settings before the photo opens. ouvrirAvec is the usual way in: it sets id_, builds a catalogue
// and a photo from it, then shows that photo in a fresh view.
class ProfilLookVue : public arl_dev::PanneauTest {
protected:
    // Not blank (an exposure too), so that no camera default replaces the look.
    std::string reglagesInitiaux() override {
        engine::DevelopParams p;
        p.exposure = 0.3;
        p.profilLookId = id_;
        // 140 is the value that the intensity row is later expected to show, so that a row left
        // untouched by the settings can be told from one that was filled.
        p.profilLookIntensite = 140;
        return engine::toJson(p);
    }
    // A new catalogue for each opening: the photo's settings are its own.
    void ouvrirAvec(const std::string& id) {
        // id_ comes first because reglagesInitiaux() reads it when the photo is created below. The
        // previous view is destroyed before its catalogue is replaced.
        id_ = id;
        vue.reset();
        // The counter gives every opening its own file: c1.vtcat, c2.vtcat and so on within one
        // test.
        c = catalogue("c" + std::to_string(++ouvertures_) + ".vtcat");
        r = photo(*c, dossier.file("a.dng"), reglagesInitiaux());
        vue = std::make_unique<DevelopView>();
        vue->setCatalog(c);
        vue->setPhoto(r);
    }
    // Goes straight to DevTest and skips PanneauTest::SetUp, leaving the view to ouvrirAvec or to
    // the test itself.
    void SetUp() override { DevTest::SetUp(); }
    void TearDown() override { vue.reset(); }
    // Searched by object name at each call, so the result follows the current view and is null
    // once the combo has been deleted.
    QComboBox* combo() { return vue->findChild<QComboBox*>(QStringLiteral("profilLookCombo")); }
    SliderRow* intensite() { return pe().ligne("profilLook.intensite"); }

    std::string id_;
    int ouvertures_ = 0;
};

TEST_F(ProfilLookVue, EachKindOfIdShowsAsItShould) {
    const std::string copie = dossier.file("copie-rgb.json");
    {
        // The inner scope closes the file, which puts its content on disk before a view reads it.
        QFile f(QString::fromStdString(copie));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(engine::looks::jsonProfilArdeluneRgb());
    }
    const auto ardelune = engine::looks::acquire(engine::looks::kIdArdelune);
    ASSERT_TRUE(ardelune);
    // An index of -1 means that no entry of the combo matches, and the placeholder then carries
    // the text. idApres is the id expected in the session once the photo is open.
    struct Cas {
        std::string id;
        int index;
        QString placeholder;
        bool intensite;
        std::string idApres;
    };
    // No file is created at this path, so the id points to nothing and has to survive unchanged in
    // the session.
    const std::string absent = dossier.file("retire.json");
    const Cas cas[] = {
        {"", 0, QString(), false, ""},
        {"ardelune", -1, QStringLiteral("Ardelune profile"), ardelune->intensiteReglable, "ardelune"},
        {"ardelune-rgb", 1, QString(), true, "ardelune-rgb"},
        {copie, 1, QString(), true, "ardelune-rgb"},
        {absent, -1, QStringLiteral("retire (indisponible\u00a0: fichier retiré du dossier des profils)"), false, absent},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.id);
        ouvrirAvec(k.id);
        ASSERT_NE(combo(), nullptr);
        EXPECT_EQ(combo()->count(), 2);
        EXPECT_EQ(combo()->itemText(0), QStringLiteral("Aucun profil créatif"));
        EXPECT_EQ(combo()->itemText(1), QStringLiteral("Ardelune RGB"));
        EXPECT_EQ(combo()->currentIndex(), k.index);
        EXPECT_EQ(combo()->placeholderText(), k.placeholder);
        ASSERT_NE(intensite(), nullptr);
        EXPECT_EQ(intensite()->isEnabled(), k.intensite);
        EXPECT_EQ(vue->session().params().profilLookId, k.idApres);
        if (!k.id.empty()) EXPECT_DOUBLE_EQ(intensite()->value(), 140);
        EXPECT_TRUE(etapes().empty()) << "showing the canonical id is no history step";
        ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
        // For the copy, the session already says "ardelune-rgb" while the stored settings still
        // hold the path with "copie-rgb". Finding that path in the catalogue shows that the
        // replacement stayed in memory.
        EXPECT_EQ(stocke(*c, r.id).find("copie-rgb") != std::string::npos, k.id == copie) << "nor a commit";
    }
}

TEST_F(ProfilLookVue, AChoiceIsOneStepEvenForTheCurrentEntry) {
    ouvrirAvec("ardelune");
    ASSERT_NE(combo(), nullptr);
    // Qt sends activated for a user's choice and not for setCurrentIndex, so the signal is emitted
    // by hand.
    emit combo()->activated(1);
    EXPECT_EQ(stockes().profilLookId, "ardelune-rgb");
    EXPECT_TRUE(intensite()->isEnabled());
    // Entry 1 is made current and then activated again: the same look chosen twice still counts.
    // The activations 1, 1 and 0 give three steps and end on the empty id.
    combo()->setCurrentIndex(1);
    emit combo()->activated(1);
    emit combo()->activated(0);
    EXPECT_EQ(etapes(), (std::vector<std::string>{"Profil", "Profil", "Profil"}));
    EXPECT_EQ(stockes().profilLookId, "");
    EXPECT_FALSE(intensite()->isEnabled());
}

TEST_F(ProfilLookVue, AChoiceWithoutAPhotoIsUndone) {
    // The view gets a catalogue but no setPhoto, so there are no settings to receive the choice
    // and the combo has to return to entry 0.
    id_.clear();
    c = catalogue();
    vue = std::make_unique<DevelopView>();
    vue->setCatalog(c);
    ASSERT_NE(combo(), nullptr);
    combo()->setCurrentIndex(1);
    emit combo()->activated(1);
    EXPECT_EQ(combo()->currentIndex(), 0);
    EXPECT_EQ(vue->session().params().profilLookId, "");
}

// The user's folder of imported looks and its registry, in a data folder of
// the test's own.
class DonneesPropres {
public:
    // Both values are read before the body changes the variable. avait_ is needed because qgetenv
    // gives an empty array for an unset variable as well as for an empty one.
    DonneesPropres() : avant_(qgetenv("XDG_DATA_HOME")), avait_(qEnvironmentVariableIsSet("XDG_DATA_HOME")) {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dossier_.path()));
    }
    ~DonneesPropres() {
        if (avait_)
            qputenv("XDG_DATA_HOME", avant_);
        else
            qunsetenv("XDG_DATA_HOME");
    }

private:
    // Removes the folder and the looks written in it when the object goes, after the destructor
    // body has put the variable back.
    QTemporaryDir dossier_;
    QByteArray avant_;
    bool avait_;
};

TEST_F(ProfilLookVue, NewViewsOpenTheirPhotoOverARegistryOfTwoHundredProfiles) {
    // Has to exist before the first call to dossierProfilsLook(), so that the two hundred files
    // land in the temporary folder.
    const DonneesPropres donnees;
    ASSERT_TRUE(QDir().mkpath(dossierProfilsLook()));
    QString dernier;
    for (int i = 0; i < 200; ++i) {
        engine::looks::ProfilLookDonnees d;
        d.nom = "Look " + std::to_string(i);
        // 6 x 2 x 1 makes 12 table entries, hence the 12 triples inserted below (36 floats). The
        // first number of a triple is 0.01 * k * i, so the tables differ from look to look: at k =
        // 2, look 1 has 0.02 and look 199 has 3.98.
        d.table.teintes = 6;
        d.table.saturations = 2;
        d.table.valeurs = 1;
        for (int k = 0; k < 12; ++k) d.table.donnees.insert(d.table.donnees.end(), {0.01f * float(k * i), 1.0f, 1.0f});
        dernier = dossierProfilsLook() + QStringLiteral("/look-%1.json").arg(i);
        QFile f(dernier);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(engine::looks::ecrireJson(d)));
        // Closed explicitly so that the content is written out before the look is registered.
        f.close();
        ASSERT_TRUE(inscrireProfilLookCharge(dernier, QString::fromStdString(d.nom)));
    }
    ASSERT_EQ(lireRegistreProfilsLook().size(), 200);
    // Each opening makes a new view for a new catalogue; the last one's
    // photo holds an imported look.
    for (const std::string& id : {std::string(), std::string("ardelune-rgb"), dernier.toStdString()}) {
        SCOPED_TRACE(id);
        ouvrirAvec(id);
        ASSERT_NE(combo(), nullptr);
        // Two hundred registered looks add no entry to the combo. An imported one shows through
        // the placeholder, under the name given at registration: the last file is look-199.json,
        // so "Look 199".
        EXPECT_EQ(combo()->count(), 2);
        EXPECT_EQ(vue->session().params().profilLookId, id);
        if (id.empty()) EXPECT_EQ(combo()->currentIndex(), 0);
        if (id == "ardelune-rgb") EXPECT_EQ(combo()->currentIndex(), 1);
        if (id == dernier.toStdString()) {
            EXPECT_EQ(combo()->currentIndex(), -1);
            EXPECT_TRUE(combo()->placeholderText().startsWith(QStringLiteral("Look 199"))) << qPrintable(combo()->placeholderText());
        }
    }
}

// The row owns the combo: once the combo is gone, showing the settings
// leaves it alone instead of reaching through a pointer kept elsewhere.
TEST_F(ProfilLookVue, AComboThatIsGoneIsNoLongerReached) {
    ouvrirAvec("ardelune-rgb");
    ASSERT_NE(combo(), nullptr);
    EXPECT_EQ(pe().profil.comboProfil, combo());
    // Deleting the combo has to clear comboProfil by itself. Both calls that follow show the
    // settings again and would reach a dead widget if the pointer kept its old value.
    delete combo();
    EXPECT_EQ(pe().profil.comboProfil, nullptr);
    vue->setPhoto(r);
    vue->panneauEdition().montrerReglages();
    EXPECT_EQ(vue->session().params().profilLookId, "ardelune-rgb");
}

}  // namespace
}  // namespace vantorel

