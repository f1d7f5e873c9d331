// Face-region masks of the develop view with model doubles: the person menu
// and its face-region submenu, a region mask laid as one layer with its
// history step on the clicked face, hair masks over the point segmenter,
// cancel while the detector loads, a result for another photo dropped, no
// face found.

#include "tests/ui/develop/core_support.h"
#include "tests/ui/develop/image_ecran_support.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QThread>

#include <fstream>

#include "ai/face_models.h"
#include "ai/reserve_modeles.h"
#include "ai/segmenteur.h"
#include "engine/model/develop_json.h"
#include "tests/support/visage_synthetique.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/pointage/outil_pointage.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {
namespace {

// Two faces side by side, laid on the analysed picture's size: the left one
// first in the list. May return none, fail, or be held while it loads.
class DetecteurDouble final : public ai::DetecteurVisage {
public:
    // When set, detecter() still returns true but with an empty list, which keeps "no face"
    // distinct from a detector that could not be loaded.
    std::atomic<bool> aucun{false};
    std::atomic<int> appels{0};
    // Places two faces by fractions of the picture it is given. On the 300 x 200 base of ouvrir(),
    // the left one is centred at (75, 100) with half-sizes 36 and 60, so it spans x 39 to 111 and
    // y 40 to 160; the right one is centred at x = 225.
    bool detecter(const ai::PlanF32& rgb, std::vector<ai::Visage>* visages, std::string*, int maxVisages) override {
        ++appels;
        // Emptied before the early return, so a list reused by the caller cannot bring back the
        // faces of an earlier run.
        visages->clear();
        if (aucun) return true;
        for (float cx : {0.25f, 0.75f}) {
            tests::FormeVisage f;
            f.cx = cx * float(rgb.width);
            f.cy = 0.5f * float(rgb.height);
            f.demiLargeur = 0.12f * float(rgb.width);
            f.demiHauteur = 0.3f * float(rgb.height);
            ai::Visage v = tests::visageSynthetique(f);
            // The box is set from the same centre and half-sizes as the shape, so a click tested
            // against it and the landmarks agree on where the face is.
            v.gauche = f.cx - f.demiLargeur, v.droite = f.cx + f.demiLargeur;
            v.haut = f.cy - f.demiHauteur, v.bas = f.cy + f.demiHauteur;
            v.score = 0.9f;
            // The cap keeps the list order: with maxVisages at 1, the face on the left is the one
            // returned.
            if (int(visages->size()) < maxVisages) visages->push_back(v);
        }
        return true;
    }
};

// Hair over the top half of whatever it is given; counts its encodings.
class SegmenteurDouble final : public ai::Segmenteur {
public:
    // Tests read this to tell whether the segmenter was needed at all, and whether a later tool
    // reused an encoding instead of asking for another.
    std::atomic<int> encodages{0};
    // The encoding carries just the picture's size, which segmenter() reads back to shape its
    // mask.
    std::unique_ptr<ai::ImageEncodee> encoder(const ai::PlanF32& image, std::string*) override {
        ++encodages;
        return std::make_unique<ai::ImageEncodee>(image.width, image.height);
    }
    // Ignores the prompt points, so the cut-out is the same whichever face or click asked for it.
    // The checks on hair therefore rest on the top and bottom halves, not on left and right.
    bool segmenter(const ai::ImageEncodee& image, const std::vector<ai::PointDeSelection>&,
                   ai::MasqueSelection* sortie, std::string*) override {
        const int w = image.largeurOrigine(), h = image.hauteurOrigine();
        sortie->masque = {w, h, 1, std::vector<float>(size_t(w) * size_t(h), 0.0f)};
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w; ++x) sortie->masque.data[size_t(y) * w + x] = 1;
        // This score comes back in the information line, written with two decimals as "0.90".
        sortie->score = 0.9f;
        return true;
    }
};

// Hands out the same two doubles at each load, so their counters add up over a whole test even
// when the view loads a model again. A test steers loading through the two flags below.
class FabriqueVisage final : public ai::FabriqueOutilsIA {
public:
    std::shared_ptr<DetecteurDouble> detecteurDouble = std::make_shared<DetecteurDouble>();
    std::shared_ptr<SegmenteurDouble> segmenteurDouble = std::make_shared<SegmenteurDouble>();
    // Keeps a load waiting until it is cleared. The wait runs outside the test's thread, which
    // goes on checking the view meanwhile, hence the atomic; a test must clear it before it waits
    // for the task to end.
    std::atomic<bool> retenir{false};
    std::atomic<bool> sansDetecteur{false};
    // Models count as installed whatever is on disk, so the "not installed" case is produced by
    // the load itself failing, through sansDetecteur.
    bool present(const ai::ModelStore&, ai::ModelId) const override { return true; }
    std::shared_ptr<ai::DetecteurVisage> detecteurVisage(const ai::ModelStore&, std::string* erreur,
                                                         const std::atomic<bool>*) override {
        while (retenir) QThread::msleep(2);
        // Read after the hold, so the outcome of a held load can still be chosen while it waits.
        // The message written here is the text the view is expected to show. The cancel flag in
        // the last parameter is not looked at: a held load ends when retenir drops, not on cancel.
        if (sansDetecteur) {
            if (erreur) *erreur = "Les modèles du visage ne sont pas installés.";
            return nullptr;
        }
        return detecteurDouble;
    }
    std::shared_ptr<ai::Segmenteur> segmenteur(const ai::ModelStore&, std::string*,
                                               const std::atomic<bool>*) override {
        return segmenteurDouble;
    }
};

// Opens a develop view on a small made-up photo, with the model doubles in place of real models.
// Each test calls ouvrir() first; the helpers that look up widgets, masks or history rely on the
// view and catalogue it creates.
class Visages : public arl_dev::DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        // The reserve is shared by the whole process. Emptying it before the factory is installed,
        // and again at the end, keeps a model loaded by one test from being served to the next.
        ai::ReserveModeles::instance()->liberer();
        ai::installerFabriqueOutilsIA(&fabrique);
        qputenv("ARL_DETOURAGE_MAGASIN", QByteArray::fromStdString(dossier.file("magasin")));
    }
    void TearDown() override {
        // A failed ASSERT can leave a test with the load still held. Clearing the flag first lets
        // the worker leave its loop; otherwise the wait below would run out its time.
        fabrique.retenir = false;
        // The task must be over before the view goes, and the view before the factory is
        // uninstalled, since the worker calls into the factory held by this fixture. The pointer
        // is null when a test stopped before creating the view.
        if (vue) arl_dev::attendre([&] { return !vue->outil<OutilSelectionsIA>().masqueVisageEnCours(); });
        vue.reset();
        ai::installerFabriqueOutilsIA(nullptr);
        ai::ReserveModeles::instance()->liberer();
        qunsetenv("ARL_DETOURAGE_MAGASIN");
    }
    // The file holds just the three letters "raw", so there is no picture to decode from it. The
    // view first finishes its loading attempt, then gets a base and a displayed image by hand; set
    // earlier, they could be replaced by the outcome of that load.
    void ouvrir() {
        c = catalogue();
        const std::string original = dossier.file("a.dng");
        std::ofstream(original, std::ios::binary) << "raw";
        r = photo(*c, original, engine::toJson(engine::DevelopParams{}));
        vue = std::make_unique<DevelopView>();
        vue->setCatalog(c);
        vue->setPhoto(r);
        vue->resize(1400, 900);
        vue->onToolRailSelected(QStringLiteral("masks"));
        vue->show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(arl_dev::attendre([&] { return !vue->chargement().enCours(); }));
        // A uniform base of 300 x 200 and a displayed image five times larger with the same 3:2
        // shape. The two sizes differ on purpose for the checks: a mask whose long side is 300 was
        // computed at the base's size, not at the screen's.
        auto base = std::make_shared<ImageBuffer>();
        base->width = 300, base->height = 200;
        base->pixels.assign(300 * 200 * 3, 20000);
        vue->scheduler().base() = base;
        arl_dev::poserImageAffichee(*vue, QImage(1500, 1000, QImage::Format_RGB32));
    }
    template <class T = QWidget>
    T* w(const char* nom) const {
        return vue->findChild<T*>(QLatin1String(nom));
    }
    QString info() const { return w<QLabel>("maskFaceInfo")->text(); }
    // Waits with the event loop running until the face task has ended, whether by success, failure
    // or cancel; the result says whether it ended in time.
    bool fini() { return arl_dev::attendre([&] { return !vue->outil<OutilSelectionsIA>().masqueVisageEnCours(); }); }
    engine::DevelopParams& params() { return vue->session().params(); }
    // Counts the history steps of the first photo, r, that bear this label. Pending writes are
    // waited for before reading, as the catalogue would otherwise lack the latest step. It keeps
    // reading r even after the view has moved to another photo.
    int etapes(const std::string& libelle) {
        int n = 0;
        EXPECT_TRUE(arl_dev::ecrituresFaites(vue->session()));
        for (const auto& h : c->developHistory(r.id, 100)) n += h.label == libelle;
        return n;
    }
    // Turns fractions of the mask target rectangle into a point of the view, the form a click
    // takes. For example u = 0.75, v = 0.5 is the centre of the face on the right.
    QPointF ecran(double u, double v) {
        const QRect rr = vue->outil<OutilMasques>().maskTargetRect();
        return vue->outil<OutilMasques>().depuisRepereMasques(QPointF(rr.left() + u * rr.width(), rr.top() + v * rr.height()));
    }
    // Weight of the last mask's raster in a box of the frame (0..1).
    static double poids(const engine::ops::RasterMaskData& m, double x0, double y0, double x1, double y1) {
        // The sum of the weights, not their mean, so 0 means that no pixel of the box is touched.
        // Bounds are half-open: with 300 columns, 0 to 0.5 reads columns 0 to 149 and 0.5 to 1
        // reads 150 to 299, so neighbouring boxes share no column.
        double s = 0;
        for (int y = int(y0 * m.height); y < int(y1 * m.height); ++y)
            for (int x = int(x0 * m.width); x < int(x1 * m.width); ++x) s += m.weights[size_t(y) * m.width + x];
        return s;
    }
    // Refers into the list of masks, which may move when another mask is added. A test that
    // compares with an earlier raster must keep a copy of it, and there must be at least one mask.
    const engine::ops::RasterMaskData& dernierRaster() { return params().masks.back().components.front().raster; }

    // Declared before the view, so it is destroyed after it.
    FabriqueVisage fabrique;
    std::shared_ptr<Catalog> c;
    PhotoRecord r;
    std::unique_ptr<DevelopView> vue;
};

// Checks the wording and order of the menus, then two states that outlive a single menu: the long
// hair option, and the submenu being off during a face task. The test owns the menus it builds,
// hence the unique pointers.
TEST_F(Visages, PersonMenuHoldsTheWholePersonThenTheFaceRegions) {
    ouvrir();
    std::unique_ptr<QMenu> menu(vue->outil<OutilSelectionsIA>().construireMenuPersonne(ecran(0.5, 0.5)));
    EXPECT_EQ(menu->objectName(), QStringLiteral("maskPersonneMenu"));
    EXPECT_TRUE(menu->toolTipsVisible());
    const QList<QAction*> haut = menu->actions();
    ASSERT_EQ(haut.size(), 2);
    EXPECT_EQ(haut[0]->objectName(), QStringLiteral("maskPersonneEntiere"));
    EXPECT_EQ(haut[0]->text(), QStringLiteral("Personne entière"));
    EXPECT_EQ(haut[0]->toolTip(), QStringLiteral("Masque la personne cliquée, de la tête aux pieds."));
    QMenu* visage = haut[1]->menu();
    ASSERT_NE(visage, nullptr);
    EXPECT_EQ(visage->title(), QStringLiteral("Région du visage"));
    EXPECT_TRUE(haut[1]->isEnabled());

    struct Entree {
        const char* texte;
        const char* aide;
    };
    const Entree entrees[] = {
        {"Sourcils", "Masque aussitôt les deux sourcils d'après les repères du visage."},
        {"Yeux", "Les deux yeux, paupière comprise. Immédiat."},
        {"Iris", "Masque aussitôt les deux iris visibles, pour accentuer le regard."},
        {"Lèvres", "Le contour des lèvres, bouche exclue. Immédiat."},
        {"Visage sans les cheveux", "Masque le visage, front compris, moins les cheveux. Comptez quelques secondes."},
        {"Cheveux", "Détoure la chevelure en quelques secondes."},
    };
    const QList<QAction*> a = visage->actions();
    ASSERT_EQ(a.size(), 10);  // six entries, separator, one side, separator, long hair
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(a[i]->text(), QString::fromUtf8(entrees[i].texte));
        EXPECT_EQ(a[i]->toolTip(), QString::fromUtf8(entrees[i].aide));
    }
    EXPECT_TRUE(a[6]->isSeparator());
    ASSERT_NE(a[7]->menu(), nullptr);
    EXPECT_EQ(a[7]->text(), QStringLiteral("Un seul côté"));
    // The placeholder is the no-break space that French typography puts before a colon.
    EXPECT_EQ(a[7]->toolTip(), QStringLiteral("Les côtés sont ceux du sujet%1: de face, sa gauche est à droite de "
                                              "l'image.")
                                   .arg(theme::kNbsp));
    QStringList cotes;
    // Listed in pairs, the subject's right side before the left; comparing the whole list also
    // pins the number of entries.
    for (QAction* x : a[7]->menu()->actions()) cotes << x->text();
    EXPECT_EQ(cotes, (QStringList{"Sourcil droit (du sujet)", "Sourcil gauche (du sujet)", "Œil droit (du sujet)",
                                  "Œil gauche (du sujet)", "Iris droit (du sujet)", "Iris gauche (du sujet)"}));
    EXPECT_TRUE(a[8]->isSeparator());
    EXPECT_EQ(a[9]->text(), QStringLiteral("Cheveux longs"));
    EXPECT_TRUE(a[9]->isCheckable());
    EXPECT_FALSE(a[9]->isChecked());
    // Ticked in one menu, then looked for in a second one built from scratch: the state has to
    // live outside the menu.
    a[9]->setChecked(true);
    std::unique_ptr<QMenu> autre(vue->outil<OutilSelectionsIA>().construireMenuVisage());
    EXPECT_TRUE(autre->actions().back()->isChecked());  // the option is kept by the view

    // While a face task runs the submenu is off and says why.
    fabrique.retenir = true;
    // The hold is set before the launch, so the task cannot end before the next menu is built. The
    // launch itself marks the task as running, with no need to process events first.
    vue->outil<OutilSelectionsIA>().lancerMasqueVisage(OutilSelectionsIA::Yeux);
    ASSERT_TRUE(vue->outil<OutilSelectionsIA>().masqueVisageEnCours());
    std::unique_ptr<QMenu> occupe(vue->outil<OutilSelectionsIA>().construireMenuPersonne(ecran(0.5, 0.5)));
    QAction* entree = occupe->actions()[1];
    EXPECT_FALSE(entree->isEnabled());
    EXPECT_EQ(entree->toolTip(), QStringLiteral("Un calcul de visage est déjà en cours, réessayez dans un instant."));
    fabrique.retenir = false;
    ASSERT_TRUE(fini());
}

// Follows a click from arming to menu: the click disarms the tool, then the menu opens as a child
// of the view, where the lookup by name finds it.
TEST_F(Visages, PointingAPersonOpensThePersonMenu) {
    ouvrir();
    vue->outil<OutilPointage>().armer(OutilPointage::Personne);
    ASSERT_EQ(vue->outil<OutilPointage>().genre(), OutilPointage::Personne);
    vue->outil<OutilPointage>().pointer(ecran(0.7, 0.5));
    EXPECT_EQ(vue->outil<OutilPointage>().genre(), OutilPointage::Aucun);  // one click per arming
    auto* menu = w<QMenu>("maskPersonneMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(menu->testAttribute(Qt::WA_DeleteOnClose));
    menu->close();
    // Deletion on close is deferred to the event loop, so the menu is still found just after
    // close() and its disappearance has to be waited for.
    EXPECT_TRUE(arl_dev::attendre([&] { return w<QMenu>("maskPersonneMenu") == nullptr; }));
}

// Clicks the second face of the detector's list, so that code taking simply the first face would
// fail on the empty left half. It also checks that one choice gives one layer, one history step
// and a selected mask.
TEST_F(Visages, RegionMaskOfTheClickedFaceIsOneLayerAndOneStep) {
    ouvrir();
    // The person on the right is clicked; the detector lists the left one first.
    std::unique_ptr<QMenu> menu(vue->outil<OutilSelectionsIA>().construireMenuPersonne(ecran(0.75, 0.5)));
    menu->actions()[1]->menu()->actions()[0]->trigger();  // "Sourcils"
    EXPECT_TRUE(vue->outil<OutilSelectionsIA>().masqueVisageEnCours());
    // Launched while the eyebrows are still being computed. The absence of a "Lèvres" step further
    // down shows it was neither run nor queued.
    vue->outil<OutilSelectionsIA>().lancerMasqueVisage(OutilSelectionsIA::Levres);  // a second choice meanwhile does nothing
    ASSERT_TRUE(fini());
    ASSERT_EQ(params().masks.size(), 1u);
    EXPECT_EQ(params().masks.back().name, "Sourcils");
    EXPECT_EQ(params().masks.back().type, engine::LocalMask::Type::Raster);
    EXPECT_EQ(etapes("Sourcils"), 1);
    EXPECT_EQ(etapes("Lèvres"), 0);
    EXPECT_EQ(vue->outil<OutilMasques>().selectionne(), 0);
    const auto& m = dernierRaster();
    EXPECT_EQ(std::max(m.width, m.height), 300);  // regions keep the analysed size
    EXPECT_GT(poids(m, 0.5, 0, 1, 1), 0);
    EXPECT_EQ(poids(m, 0, 0, 0.5, 1), 0);                        // nothing on the other face
    EXPECT_EQ(poids(m, 0.5, 0.5, 1, 1), 0);                      // eyebrows above the eyes
    // The duration varies from run to run, so just the start and end of the line are compared. A
    // segmentation score would follow the duration, and none is expected as eyebrows come from
    // landmarks.
    EXPECT_TRUE(info().startsWith(QStringLiteral("Sourcils en ")));
    EXPECT_TRUE(info().endsWith(QStringLiteral(" s.")));
    EXPECT_FALSE(info().contains(QStringLiteral("Détourage")));
    EXPECT_FALSE(w("maskFaceCancelBtn")->isVisibleTo(vue.get()));
    EXPECT_EQ(fabrique.segmenteurDouble->encodages, 0);  // no hair, no segmenter
}

// Lays the same region with the same point before and after a geometry change and expects
// identical weights. Both the point and the raster therefore belong to the uncropped, unturned
// picture, and the crop must not enter the analysis.
TEST_F(Visages, CropTurnAndFlipLeaveTheMaskOnItsContent) {
    ouvrir();
    vue->outil<OutilSelectionsIA>().lancerMasqueVisage(OutilSelectionsIA::Yeux, QPointF(0.75, 0.5));
    ASSERT_TRUE(fini());
    ASSERT_EQ(params().masks.size(), 1u);
    // A copy, since the second mask is added to the same list before the two are compared.
    const auto droit = dernierRaster();
    ASSERT_GT(poids(droit, 0.5, 0, 1, 1), 0);
    auto& g = params().geometry;
    // The left crop at 0.4 removes the left face, which spans about 0.13 to 0.37 of the width, and
    // keeps the right one, from 0.63 to 0.87. Turn, angle and flip are added so that a mask
    // computed on the displayed frame could not come out equal.
    g.cropLeft = 0.4, g.cropTop = 0.1, g.angleDeg = 7, g.quarterTurns = 1, g.flipH = true;
    vue->outil<OutilSelectionsIA>().lancerMasqueVisage(OutilSelectionsIA::Yeux, QPointF(0.75, 0.5));
    ASSERT_TRUE(fini());
    ASSERT_EQ(params().masks.size(), 2u);
    const auto& tourne = dernierRaster();
    EXPECT_EQ(tourne.width, droit.width);
    EXPECT_EQ(tourne.height, droit.height);
    EXPECT_TRUE(tourne.weights.lire() == droit.weights.lire());
}

// The segmenter double marks the top half as hair. The boxes stop at 0.45 and start at 0.55 to
// leave out the edge between the halves, where a resized or softened mask may hold partial
// weights.
TEST_F(Visages, HairIsCutOutAndSubtractedAndItsEncodingServesTheClickSelection) {
    ouvrir();
    vue->outil<OutilSelectionsIA>().lancerMasqueVisage(OutilSelectionsIA::Cheveux);
    ASSERT_TRUE(fini());
    ASSERT_EQ(params().masks.size(), 1u);
    EXPECT_EQ(params().masks.back().name, "Cheveux");
    EXPECT_TRUE(info().endsWith(QStringLiteral(" s. Détourage noté 0.90."))) << info().toStdString();
    const auto cheveux = dernierRaster();
    EXPECT_GT(poids(cheveux, 0, 0, 1, 0.45), 0);
    EXPECT_EQ(poids(cheveux, 0, 0.55, 1, 1), 0);

    vue->outil<OutilSelectionsIA>().lancerMasqueVisage(OutilSelectionsIA::VisageSansCheveux);
    ASSERT_TRUE(fini());
    ASSERT_EQ(params().masks.size(), 2u);
    EXPECT_EQ(etapes("Visage sans les cheveux"), 1);
    const auto& visage = dernierRaster();
    EXPECT_EQ(poids(visage, 0, 0, 1, 0.45), 0);  // the hair is taken out of the oval
    // The face box runs from 0.2 to 0.8 of the height, so once the top half is taken out as hair,
    // the part below the middle remains. No click point was passed, and the left half is where the
    // first listed face lies.
    EXPECT_GT(poids(visage, 0, 0.55, 0.5, 1), 0);

    // The whole-image encoding was made once and handed to the click selection.
    const int encodages = fabrique.segmenteurDouble->encodages;
    const auto& d = vue->outil<OutilSelectionsIA>().designation();
    ASSERT_TRUE(d.encodage);
    // The encoding is tagged with the photo generation it was made for; equal to the session's, it
    // is still valid for the photo on display.
    EXPECT_EQ(d.generation, vue->session().photoGen());
    // With no encoding at hand, turning the click selection on would have to start one. Not being
    // busy, with the counter unchanged, shows that the one from the hair mask was taken over.
    vue->outil<OutilSelectionsIA>().toggleSegDesignation();
    EXPECT_FALSE(vue->outil<OutilSelectionsIA>().designation().occupee);
    EXPECT_EQ(fabrique.segmenteurDouble->encodages, encodages);
}

// Runs both failures in one view, with hair as the region. Each must leave its message and add
// neither mask nor history step.
TEST_F(Visages, FailuresAddNothing) {
    struct Cas {
        const char* nom;
        bool aucun, sansDetecteur;
        const char* texte;
    };
    const Cas cas[] = {{"no face", true, false, "Aucun visage trouvé sur cette photo."},
                       {"no detector", false, true, "Les modèles du visage ne sont pas installés."}};
    ouvrir();
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        // The detector loaded in the first case is kept both in the shared reserve and by the
        // view. Both are let go so that the next launch asks the factory again; with a kept
        // detector, sansDetecteur would have no effect.
        ai::ReserveModeles::instance()->liberer();
        vue->outil<OutilSelectionsIA>().modelesIA().detecteurVisage.reset();
        // Both flags are written on each round, which also undoes the setting of the round before.
        fabrique.detecteurDouble->aucun = k.aucun;
        fabrique.sansDetecteur = k.sansDetecteur;
        vue->outil<OutilSelectionsIA>().lancerMasqueVisage(OutilSelectionsIA::Cheveux);
        ASSERT_TRUE(fini());
        EXPECT_EQ(info(), QString::fromUtf8(k.texte));
        EXPECT_TRUE(params().masks.empty());
        EXPECT_EQ(etapes("Cheveux"), 0);
    }
}

// Cancelling is a request: the load runs to its end, then the task stops before detection. The
// order of the steps matters here, as the cancel must arrive while the load is still held.
TEST_F(Visages, CancelWhileTheDetectorLoadsAbandonsOnceLoaded) {
    ouvrir();
    fabrique.retenir = true;
    vue->outil<OutilSelectionsIA>().lancerMasqueVisage(OutilSelectionsIA::Iris);
    auto* annuler = w<QPushButton>("maskFaceCancelBtn");
    EXPECT_TRUE(annuler->isVisibleTo(vue.get()));
    // A load that lasts past the first second shows the model bar.
    EXPECT_TRUE(arl_dev::attendre([&] { return w("maskFaceBarreModele")->isVisibleTo(vue.get()); }));
    vue->outil<OutilSelectionsIA>().annulerMasqueVisage();
    EXPECT_EQ(info(), QStringLiteral("Annulation en cours…"));
    EXPECT_FALSE(annuler->isEnabled());
    QCoreApplication::processEvents();
    EXPECT_TRUE(vue->outil<OutilSelectionsIA>().masqueVisageEnCours());  // the load finishes first
    fabrique.retenir = false;
    ASSERT_TRUE(fini());
    EXPECT_EQ(info(), QStringLiteral("Calcul abandonné. La photo n'a pas été modifiée."));
    EXPECT_TRUE(params().masks.empty());
    // No detection took place, so the cancel was taken into account between the load and the
    // analysis.
    EXPECT_EQ(fabrique.detecteurDouble->appels, 0);
    // The button was disabled by the cancel; it is enabled again although hidden, ready for the
    // next run.
    EXPECT_TRUE(annuler->isEnabled());
    EXPECT_FALSE(annuler->isVisibleTo(vue.get()));
    EXPECT_FALSE(w("maskFaceBarreModele")->isVisibleTo(vue.get()));
    EXPECT_TRUE(vue->outil<OutilSelectionsIA>().modelesIA().detecteurVisage);  // the loaded model is kept for the next run
}

// Changes photo while the detector is held, so the result comes back to a view that shows
// something else.
TEST_F(Visages, ResultForAnotherPhotoIsDropped) {
    ouvrir();
    fabrique.retenir = true;
    vue->outil<OutilSelectionsIA>().lancerMasqueVisage(OutilSelectionsIA::Yeux);
    const PhotoRecord autre = photo(*c, dossier.file("b.dng"));
    vue->setPhoto(autre);
    // The line and the button go away with the change of photo, before the old task has ended.
    EXPECT_FALSE(w("maskFaceInfo")->isVisibleTo(vue.get()));
    EXPECT_FALSE(w("maskFaceCancelBtn")->isVisibleTo(vue.get()));
    fabrique.retenir = false;
    ASSERT_TRUE(fini());
    // Two photos are checked: params() is now that of the new photo, while etapes() reads the
    // history of the first. The late result must reach neither.
    EXPECT_TRUE(params().masks.empty());
    EXPECT_EQ(etapes("Yeux"), 0);
    // The result is dropped but the detector is not: it does not depend on the photo, so the next
    // run can use it.
    EXPECT_TRUE(vue->outil<OutilSelectionsIA>().modelesIA().detecteurVisage);
}

}  // namespace
}  // namespace vantorel
