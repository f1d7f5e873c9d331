// The develop view's Auto with the real computations on the colour chart
// RAW: the Auto preset and the metered exposure land in the photo's settings
// and the renders file; once a reference is set beside the catalogue, the
// next photo's Auto follows it instead.
#include <QDir>
#include <QSignalSpy>

#include <filesystem>

#include "auto/auto_edit_worker.h"
#include "auto/edition_auto.h"
#include "engine/model/develop_json.h"
#include "tests/ui/develop/core_support.h"
#include "presets/preset_store.h"
#include "ui/develop/develop_view.h"
#include "ui/presets/preset_panel.h"

namespace arl_dev_auto_reel {

namespace fs = std::filesystem;
using vantorel::AutoEditWorker;

class AutoVueReelle : public arl_dev::DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        fs::create_directories(dossier.path() / "presets");
        AutoEditWorker::definirDossierPresetsAuto(QString::fromStdString((dossier.path() / "presets").string()));
        vantorel::installerOuvrierAuto(nullptr);
    }
    void TearDown() override {
        if (vue) {
            arl_dev::attendre([&] { return !vue->autoEnCours(); });
            arl_dev::ecrituresFaites(vue->session());
        }
        vue.reset();
        AutoEditWorker::definirDossierPresetsAuto(QString());
    }
    // The view on this photo, its Auto run to its end; the view's message.
    QString auto_(const vantorel::PhotoRecord& r) {
        if (!vue) {
            vue = std::make_unique<vantorel::DevelopView>();
            vue->resize(900, 600);
            vue->setCatalog(c);
            vue->show();
        }
        vue->setPhoto(r);
        QSignalSpy dits(vue.get(), &vantorel::DevelopView::messageModeAuto);
        vue->outil<vantorel::OutilAuto>().appliquerAuto();
        EXPECT_TRUE(arl_dev::attendre([&] { return !vue->autoEnCours(); }, 60000));
        EXPECT_TRUE(arl_dev::ecrituresFaites(vue->session()));
        return dits.isEmpty() ? QString() : dits.last().at(0).toString();
    }
    QString cheminCatalogue() const { return QString::fromStdString(c->catalogPath()); }

    std::shared_ptr<vantorel::Catalog> c = catalogue();
    std::unique_ptr<vantorel::DevelopView> vue;
};

TEST_F(AutoVueReelle, TheAutoChangesThePhotosSettingsAndFollowsACalibratedReference) {
    const std::string charte = arl_dev::testdata("raw/colorchart.dng");
    const std::string jpeg = arl_dev::testdata("jpeg/Nikon_D90_DSC_0010.JPG");
    if (!fs::exists(charte) || !fs::exists(jpeg)) GTEST_SKIP() << "test photos absent";
    const vantorel::PhotoRecord photo = this->photo(*c, charte);
    const vantorel::PhotoRecord autre = this->photo(*c, jpeg);
    const QString nbsp(QChar(0x00a0));

    // Without reference: the built-in preset and the metered exposure.
    EXPECT_EQ(auto_(photo), "Auto appliqué à colorchart.dng avec le preset «" + nbsp + "Ardelune Auto" + nbsp +
                                "» (Ctrl+Z pour revenir)");
    const vantorel::engine::DevelopParams p = vue->session().params();
    EXPECT_EQ(p.vibrance, 40);
    EXPECT_EQ(p.texture, 10);
    EXPECT_EQ(p.grain.amount, 28);
    EXPECT_EQ(p.profilLookId, "ardelune-rgb");
    EXPECT_GE(p.shadows, 14);  // the preset's, raised by the meter at most
    const std::string stocke = c->photoById(photo.id)->develop_params.str();
    EXPECT_EQ(stocke, vantorel::engine::toJson(p));
    EXPECT_EQ(vantorel::RendusAuto::charger(cheminCatalogue()).rendus.value(photo.id),
              vantorel::RendusAuto::empreinte(stocke));

    // The chart calibrated with settings of its own: the next photo takes
    // its groups and white balance, not the preset.
    vantorel::engine::DevelopParams calees;
    calees.contrast = 33;
    calees.temperature = 21;
    calees.tint = 4;
    const vantorel::ReferenceAuto ref = AutoEditWorker::referenceDepuis(photo, calees, nullptr);
    ASSERT_TRUE(ref.valide);
    ASSERT_TRUE(ref.enregistrer(cheminCatalogue()));
    EXPECT_EQ(auto_(autre), "Auto calé sur «" + nbsp + "colorchart.dng" + nbsp + "» appliqué à Nikon_D90_DSC_0010.JPG "
                                                                               "(Ctrl+Z pour revenir)");
    const vantorel::engine::DevelopParams q = vue->session().params();
    EXPECT_EQ(q.contrast, 33);
    EXPECT_EQ(q.temperature, 21);
    EXPECT_EQ(q.tint, 4);
    EXPECT_EQ(q.vibrance, 0);
    EXPECT_TRUE(q.profilLookId.empty());
}

// The Auto presets come from the preset store the presets column shows: a
// preset saved there under the Auto preset's name is the one the Auto takes.
TEST_F(AutoVueReelle, TheAutoPresetsFolderIsThePresetColumnsStore) {
    // The user's data folder of this test only.
    const QByteArray avant = qgetenv("XDG_DATA_HOME");
    const bool avecAvant = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(QString::fromStdString((dossier.path() / "donnees").string())));
    struct Remise {
        QByteArray valeur;
        bool avec;
        ~Remise() { avec ? (void)qputenv("XDG_DATA_HOME", valeur) : (void)qunsetenv("XDG_DATA_HOME"); }
    } remise{avant, avecAvant};
    AutoEditWorker::definirDossierPresetsAuto(QString());
    ASSERT_TRUE(vantorel::PresetPanel::storeDir().startsWith(QString::fromStdString(dossier.path().string())));
    ASSERT_EQ(AutoEditWorker::dossierPresetsAuto(), vantorel::PresetPanel::storeDir());
    vantorel::presets::LightroomPreset p;
    p.group = "Mes réglages";
    p.name = "Ardelune Auto";
    p.params.shadows = -7;
    const vantorel::presets::PresetStore magasin(QFile::encodeName(vantorel::PresetPanel::storeDir()).toStdString());
    std::string erreur;
    ASSERT_TRUE(magasin.save(p, &erreur)) << erreur;
    vantorel::engine::DevelopParams lu;
    ASSERT_TRUE(AutoEditWorker::presetAuto("Ardelune Auto", &lu));
    EXPECT_EQ(lu.shadows, -7);
    ASSERT_TRUE(QDir(vantorel::PresetPanel::storeDir()).removeRecursively());
    ASSERT_TRUE(AutoEditWorker::presetAuto("Ardelune Auto", &lu));
    EXPECT_EQ(lu.shadows, 14);
}

}  // namespace arl_dev_auto_reel
