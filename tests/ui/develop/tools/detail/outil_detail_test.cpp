// The detail tool on a session, without the view: the noise mode records the
// camera's profile or clears it as one history step, and the profile mode is
// offered only for a camera with a measured profile; the section is
// registered under its title with the tool's rows.

#include <QComboBox>
#include <QStandardItemModel>

#include <memory>

#include "engine/ops/detail/detail.h"
#include "tests/ui/develop/core_support.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/tools/detail/outil_detail.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {
namespace {

// Fixture with the noise mode combo placed straight into the panel, so the mode can be tested
// without building the section. The journal keeps modifier and valider in one list, which lets a
// test check their order as well as their number.
class OutilDetailTest : public arl_dev::DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        c = catalogue();
        session.setCatalog(c);
        // The position is the mode passed to choisirModeBruit: 0 manual, 1 auto ISO, 2 camera
        // profile. profilOffert reads entry 2 as well, so the order matters.
        combo.addItems({QStringLiteral("Manuel"), QStringLiteral("Auto ISO"), QStringLiteral("Auto profil")});
        panneau.reglagesDetail.modeBruit = &combo;
        OutilDetail::Liens liens;
        liens.panneau = [this] { return &panneau; };
        // The flag is read at each call, so a test can raise or lower it after the links are set.
        liens.synchronisationEnCours = [this] { return synchronisation; };
        liens.modifier = [this] { journal << QStringLiteral("modifier"); };
        liens.valider = [this](const QString& l) { journal << QStringLiteral("valider ") + l; };
        outil.poserLiens(std::move(liens));
    }
    // Opens a photo with the given camera. The size is 6048 x 4024, so the long edge a profile
    // should record is 6048; the ISO is 1600.
    void ouvrir(const std::string& marque, const std::string& modele) {
        PhotoRecord r = photo(*c, dossier.file("a.nef"));
        r.camera_make = marque.c_str();
        r.camera_model = modele.c_str();
        r.iso = 1600;
        r.width = 6048;
        r.height = 4024;
        session.setPhoto(r);
    }
    // A QComboBox uses a QStandardItemModel by default, which is what lets a single entry be
    // disabled while it stays in the list. Any other model counts as not offered.
    bool profilOffert() {
        auto* modele = qobject_cast<QStandardItemModel*>(combo.model());
        return modele != nullptr && modele->item(2)->isEnabled();
    }

    std::shared_ptr<Catalog> c;
    DevelopSession session;
    PanneauEdition panneau;
    QComboBox combo;
    bool synchronisation = false;
    QStringList journal;
    // Declared last, so it is destroyed first, while the session, panel and combo it works on
    // still exist.
    OutilDetail outil{ContexteOutil{session}};
};

TEST_F(OutilDetailTest, TheProfileModeRecordsTheCameraAndTheOthersClearIt) {
    ouvrir("NIKON CORPORATION", "NIKON Z 6");
    outil.choisirModeBruit(2);
    // A reference to the live settings, so the checks after each later mode change see the new
    // values without fetching them again.
    const engine::DetailSettings& d = session.params().detail;
    EXPECT_TRUE(d.profiledNoise);
    EXPECT_EQ(d.profiledMaker, "NIKON CORPORATION");
    EXPECT_EQ(d.profiledModel, "NIKON Z 6");
    EXPECT_DOUBLE_EQ(d.profiledIso, 1600);
    EXPECT_DOUBLE_EQ(d.profiledLongEdge, 6048);
    EXPECT_EQ(journal, QStringList({"modifier", "valider Réduction de bruit"}));

    journal.clear();
    synchronisation = true;
    // Mode 0 would normally clear the profile, so an unchanged profiledNoise shows that the flag
    // stopped the call.
    outil.choisirModeBruit(0);
    EXPECT_TRUE(d.profiledNoise) << "a sync of the controls edits nothing";
    EXPECT_TRUE(journal.isEmpty());

    synchronisation = false;
    // Auto ISO is also a mode without a profile: the camera, the ISO and the long edge must all
    // go, not just the switch.
    outil.choisirModeBruit(1);
    EXPECT_FALSE(d.profiledNoise);
    EXPECT_TRUE(d.profiledMaker.empty());
    EXPECT_TRUE(d.profiledModel.empty());
    EXPECT_DOUBLE_EQ(d.profiledIso, 0.0);
    EXPECT_DOUBLE_EQ(d.profiledLongEdge, 0.0);
    EXPECT_EQ(journal, QStringList({"modifier", "valider Réduction de bruit"}));
}

TEST_F(OutilDetailTest, TheProfileModeIsOfferedOnlyForAMeasuredCamera) {
    const struct {
        const char* marque;
        const char* modele;
        QString aide;
    } cas[] = {
        {"NIKON CORPORATION", "NIKON Z 6", QStringLiteral("réduction mesurée sur ce modèle d'appareil")},
        {"Marque", "Boîtier imaginaire", QStringLiteral("%1 le sont").arg(engine::ops::noiseProfileCount())},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.modele);
        ouvrir(k.marque, k.modele);
        outil.majEtatModeProfil();
        // The expected value comes from the same table lookup, so this alone would also pass with
        // no profiles at all. The assertion after the loop makes sure that the first case really
        // is a measured camera.
        EXPECT_EQ(profilOffert(), engine::ops::hasNoiseProfile(k.marque, k.modele));
        EXPECT_TRUE(combo.toolTip().contains(k.aide)) << combo.toolTip().toStdString();
    }
    ASSERT_TRUE(engine::ops::hasNoiseProfile("NIKON CORPORATION", "NIKON Z 6")) << "the table's Z 6 profile";
}

TEST_F(OutilDetailTest, TheSectionIsRegisteredUnderItsTitleWithTheToolsRows) {
    QWidget page;
    panneau.page = &page;
    OutilDetail::Liens liens;
    liens.panneau = [this] { return &panneau; };
    // The row is also entered in the panel under its id, which is where panneau.ligne finds it in
    // the checks below.
    liens.creerLigne = [this](const char* id) {
        SliderRow* l = creerLigneReglage(id, panneau.parentLignes());
        panneau.lignes.insert(QLatin1String(id), l);
        return l;
    };
    QString section;
    QString titre;
    QList<QWidget*> lignes;
    // Stands in for the deferred build by running both callbacks at once, rows first and then the
    // follow-up that asks for the section's sync. The title is not an argument, so it is read from
    // the panel during the call.
    liens.sectionDifferee = [&](const QString& id, std::function<QList<QWidget*>()> construire,
                                std::function<void()> apres) {
        section = id;
        titre = panneau.titreEnCours;
        lignes = construire();
        apres();
    };
    QStringList synchronisees;
    liens.synchroniserSection = [&](const QString& id) { synchronisees << id; };
    // Passed without a move, unlike in SetUp, because the same links are altered and set again at
    // the end of the test.
    outil.poserLiens(liens);
    outil.construireSection();
    EXPECT_EQ(section, QStringLiteral("edition-detail"));
    EXPECT_EQ(titre, QStringLiteral("Détail"));
    ASSERT_FALSE(lignes.isEmpty());
    // The combo may be a row itself or sit inside a row's container, so either form is accepted.
    EXPECT_TRUE(lignes.contains(panneau.reglagesDetail.modeBruit->parentWidget()) ||
                lignes.contains(panneau.reglagesDetail.modeBruit))
        << "the noise mode is one of its rows";
    EXPECT_NE(panneau.ligne("detail.sharpenAmount"), nullptr);
    EXPECT_EQ(synchronisees, QStringList{QStringLiteral("edition-detail")});

    // Without the deferred-section link nothing is made.
    liens.sectionDifferee = nullptr;
    // Calling an empty std::function throws std::bad_function_call, so the tool has to test this
    // link before using it.
    outil.poserLiens(liens);
    section.clear();
    outil.construireSection();
    EXPECT_TRUE(section.isEmpty());
}

}  // namespace
}  // namespace vantorel
