// The micro-contrast section's face protection with a face detector double:
// the analysis started by the first strength change, none with the strength
// at 0, with faces known or on a photo without faces, and the status line's
// texts agreeing with the face count.

#include "tests/ui/develop/core_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QThread>

#include <fstream>

#include "ai/face_models.h"
#include "ai/reserve_modeles.h"
#include "engine/model/develop_json.h"
#include "tests/support/visage_synthetique.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/construction_panneau.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/portrait/outil_portrait.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {
namespace {

// `visages` faces side by side; may be held until released.
class DetecteurReliefDouble final : public ai::DetecteurVisage {
public:
    // The fields are atomic because a held detection runs off the test's thread: the test goes on,
    // reads appels and clears retenir while detecter still loops.
    std::atomic<int> appels{0};
    std::atomic<int> visages{2};
    std::atomic<bool> retenir{false};
    bool detecter(const ai::PlanF32& rgb, std::vector<ai::Visage>* sortie, std::string*, int maxVisages) override {
        // Counted before the hold, so a call that is still held already shows in appels.
        ++appels;
        while (retenir) QThread::msleep(2);
        sortie->clear();
        for (int i = 0; i < visages && i < maxVisages; ++i) {
            tests::FormeVisage f;
            // Centres fall at 0.2, 0.5 and 0.8 of the width. With a half width of 0.1, two faces
            // cover 0.1 to 0.3 and 0.4 to 0.6 and never overlap; a fourth would be centred at 1.1,
            // outside the image.
            f.cx = (0.2f + 0.3f * float(i)) * float(rgb.width);
            f.cy = 0.5f * float(rgb.height);
            f.demiLargeur = 0.1f * float(rgb.width);
            f.demiHauteur = 0.25f * float(rgb.height);
            ai::Visage v = tests::visageSynthetique(f);
            // The box comes from the same centre and half sizes as the synthetic face, so both
            // describe one place.
            v.gauche = f.cx - f.demiLargeur, v.droite = f.cx + f.demiLargeur;
            v.haut = f.cy - f.demiHauteur, v.bas = f.cy + f.demiHauteur;
            v.score = 0.9f;
            sortie->push_back(v);
        }
        return true;
    }
};

class FabriqueRelief final : public ai::FabriqueOutilsIA {
public:
    // One detector is made with the factory and handed out at each request, so the test's counters
    // and hold act on the very object the analysis uses.
    std::shared_ptr<DetecteurReliefDouble> detecteur = std::make_shared<DetecteurReliefDouble>();
    // Says yes for every model, whatever the store holds, so these tests need no model on disk.
    bool present(const ai::ModelStore&, ai::ModelId) const override { return true; }
    std::shared_ptr<ai::DetecteurVisage> detecteurVisage(const ai::ModelStore&, std::string*,
                                                         const std::atomic<bool>*) override {
        return detecteur;
    }
};

class Relief : public arl_dev::DevTest {
protected:
    // The factory is installed by address and is a member of the fixture, so TearDown has to take
    // it out before the fixture dies.
    void SetUp() override {
        DevTest::SetUp();
        ai::ReserveModeles::instance()->liberer();
        ai::installerFabriqueOutilsIA(&fabrique);
        c = catalogue();
        vue = std::make_unique<DevelopView>();
        vue->construction().terminerLignes(QStringLiteral("edition-detail"));  // the relief rows, made after the first frame
        vue->setCatalog(c);
        vue->resize(1400, 900);
        vue->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        // The hold is lifted first: an analysis still held would never end, and the wait below
        // would run to its limit. The view goes next, while the factory is still installed.
        fabrique.detecteur->retenir = false;
        arl_dev::attendre([&] { return !vue->outil<OutilPortrait>().analysePortraitEnCours(); });
        vue.reset();
        ai::installerFabriqueOutilsIA(nullptr);
        ai::ReserveModeles::instance()->liberer();
    }
    // The file holds only the bytes "raw", so the test brings its own pixels: a flat 300 x 200
    // buffer of three channels. It is put in after the loading has ended, so that the loading's
    // own result does not take its place.
    void ouvrir(const char* nom) {
        const std::string original = dossier.file(nom);
        std::ofstream(original, std::ios::binary) << "raw";
        r = photo(*c, original, engine::toJson(engine::DevelopParams{}));
        vue->setPhoto(r);
        QCoreApplication::processEvents();
        ASSERT_TRUE(arl_dev::attendre([&] { return !vue->chargement().enCours(); }));
        auto b = std::make_shared<ImageBuffer>();
        b->width = 300, b->height = 200;
        b->pixels.assign(300 * 200 * 3, 20000);
        vue->scheduler().base() = b;
    }
    QLabel* info() const { return vue->findChild<QLabel*>(QStringLiteral("reliefInfo")); }
    QCheckBox* epargner() const { return vue->findChild<QCheckBox*>(QStringLiteral("reliefVisagesCheck")); }
    // Goes through the row's widget instead of writing params(), so the view's own reaction to a
    // strength change is what gets tested.
    void force(double v) {
        vue->findChild<SliderRow*>(QStringLiteral("reliefRow"))->syncFromSpin(v);
        QCoreApplication::processEvents();  // the zero-delay follow-up
    }
    // Events are run once more after the analysis ends, so that queued updates of the status line
    // are done before a test reads it.
    bool fini() {
        const bool ok = arl_dev::attendre([&] { return !vue->outil<OutilPortrait>().analysePortraitEnCours(); });
        QCoreApplication::processEvents();
        return ok;
    }
    engine::DevelopParams& params() { return vue->session().params(); }

    FabriqueRelief fabrique;
    std::shared_ptr<Catalog> c;
    PhotoRecord r;
    std::unique_ptr<DevelopView> vue;
};

TEST_F(Relief, TheFirstStrengthChangeLooksForTheFacesAndTheCountAgrees) {
    ASSERT_NE(info(), nullptr);
    EXPECT_TRUE(info()->isHidden());  // no photo
    ouvrir("a.dng");
    epargner()->setChecked(true);
    EXPECT_FALSE(vue->outil<OutilPortrait>().analysePortraitEnCours());  // strength 0
    EXPECT_EQ(info()->text(), QStringLiteral("Les visages seront cherchés au premier réglage du micro-contraste."));
    EXPECT_FALSE(info()->isHidden());
    fabrique.detecteur->retenir = true;
    force(30);
    EXPECT_TRUE(vue->outil<OutilPortrait>().analysePortraitEnCours());
    EXPECT_EQ(info()->text(), QStringLiteral("Recherche des visages à épargner…"));
    // A second change while the first analysis is held must not queue another one: appels is still
    // 1 at the end.
    force(40);
    fabrique.detecteur->retenir = false;
    ASSERT_TRUE(fini());
    EXPECT_EQ(fabrique.detecteur->appels, 1);
    EXPECT_EQ(params().portrait.visages, 2);
    EXPECT_EQ(info()->text(), QStringLiteral("2 visages épargnés."));
    // Faces known: the relief starts nothing more.
    force(10);
    EXPECT_FALSE(vue->outil<OutilPortrait>().analysePortraitEnCours());
    EXPECT_EQ(fabrique.detecteur->appels, 1);
    epargner()->setChecked(false);
    EXPECT_TRUE(info()->isHidden());
}

// Both cases share one view and one detector, so appels keeps growing and each case compares with
// the count it started from. The case with 0 faces shows that "none found" is kept as an answer:
// the change to 50 starts no new analysis.
TEST_F(Relief, OneFaceIsSingularAndAPhotoWithoutFacesIsNotSearchedAgain) {
    struct Cas {
        const char* photo;
        int visages;
        const char* texte;
    };
    const Cas cas[] = {
        {"un.dng", 1, "1 visage épargné."},
        {"aucun.dng", 0, "Aucun visage trouvé sur cette photo."},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.photo);
        ouvrir(k.photo);
        // Set before the strength moves, as the detector reads the number of faces during the call
        // that force(25) starts.
        fabrique.detecteur->visages = k.visages;
        const int avant = fabrique.detecteur->appels;
        epargner()->setChecked(true);
        force(25);
        ASSERT_TRUE(fini());
        EXPECT_EQ(fabrique.detecteur->appels, avant + 1);
        EXPECT_EQ(info()->text(), QString::fromUtf8(k.texte));
        force(50);
        EXPECT_FALSE(vue->outil<OutilPortrait>().analysePortraitEnCours());
        EXPECT_EQ(fabrique.detecteur->appels, avant + 1);
    }
}

}  // namespace
}  // namespace vantorel
