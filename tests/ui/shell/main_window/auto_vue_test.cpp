// The window's Auto commands reach the photo open in the develop view when
// no service of its own is given: the Auto, the base, the white-balance
// pipette and the calibration, over a stand-in worker.
#include "tests/ui/shell/main_window/auto_mode_doubles.h"
#include "ui/shell/controleur_espace_developpement.h"
#include "ui/shell/controleur_espace_mode_auto.h"
#include "tests/ui/shell/main_window/lots_support.h"

#include "auto/edition_auto.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/outils_curseur.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

using lots_test::Fenetre;

// Raises the exposure by 0.5; the calibration gives the photo's name.
class OuvrierPlus : public CalculsAuto {
public:
    bool modeAutoPourPhoto(const QString&, double, double, const autoedit::StyleProfile&, engine::DevelopParams* out,
                           autoedit::Suggestion*) override {
        out->exposure += 0.5;
        return true;
    }
    bool baseForPhoto(const QString&, double, double, const autoedit::StyleProfile&, engine::DevelopParams* out,
                      autoedit::Suggestion*) override {
        out->exposure += 0.5;
        return true;
    }
    bool autoSurApercu(const ImageBuffer&, double, const ReglagesAuto&, engine::DevelopParams* out,
                       autoedit::ResultatAuto*, const QString&) override {
        out->exposure += 0.5;
        return true;
    }
    bool autoPourPhoto(const QString&, double, const ReglagesAuto&, engine::DevelopParams* out,
                       autoedit::ResultatAuto*) override {
        out->exposure += 0.5;
        return true;
    }
    QString raisonMesureImpossible(const QString&) override { return {}; }
    // The returned reference carries the name of the record it was handed, so the test can tell
    // from the emitted result which photo reached the worker.
    std::optional<ReferenceAuto> referenceDepuis(const PhotoRecord& photo, const engine::DevelopParams&,
                                                 const ImageBuffer*) override {
        ReferenceAuto r;
        r.nomFichier = QString::fromStdString(photo.file_name.str());
        return r;
    }
};

// Finds an entry by object name, whatever its depth. Submenu actions are appended to the list
// being walked, so the search goes level by level. The loop uses an index because appending can
// reallocate the list and would invalidate iterators. Returns null when no entry has the name.
QAction* entree(QMenu* menu, const char* nom) {
    QList<QAction*> tout = menu->actions();
    for (int i = 0; i < tout.size(); ++i) {
        if (tout[i]->objectName() == QLatin1String(nom)) return tout[i];
        if (QMenu* s = tout[i]->menu()) tout += s->actions();
    }
    return nullptr;
}

TEST(AutoVue, TheWindowsAutoCommandsReachTheOpenPhoto) {
    // The worker is installed process-wide, not passed to the window, so it is in place before the
    // window exists and is withdrawn at the end of the test.
    installerOuvrierAuto(std::make_shared<OuvrierPlus>());
    {
        // The window's Auto menu acts once automatic editing is there.
        Services services;
        services.autoEdition = std::make_shared<auto_doubles::ServiceDouble>();
        Fenetre w(2, std::move(services));
        ASSERT_TRUE(w.f.espaceDeveloppement().openDetailOnFirstPhoto());
        DevelopView* vue = w.f.vueDeveloppement();
        ASSERT_NE(vue, nullptr);
        // The optional can be dereferenced because the assertion above has just confirmed that the
        // first photo opened.
        const int64_t id = *vue->idPhotoAffichee();
        QMenu* menu = w.f.espaceModeAuto().menuAuto();
        // Asks for a single history step. With no step at all it yields an empty label, so the
        // comparison below fails cleanly instead of calling front() on an empty list.
        const auto dernierLibelle = [&] {
            const auto pas = w.cat().developHistory(id, 1);
            return pas.empty() ? std::string() : pas.front().label;
        };
        // One idle test serves both entries of the table, so it has to cover the three kinds of
        // automatic work the view reports.
        const auto inactif = [&] { return !vue->autoEnCours() && !vue->modeAutoEnCours() && !vue->calageAutoEnCours(); };

        // The order of the rows matters, as the second starts from the result of the first: 0.0 +
        // 0.5 = 0.5 after autoAppliquer, then 0.5 + 0.5 = 1.0 after autoAncienBase. Swapping or
        // inserting rows means working the exposures out again.
        const struct {
            const char* entree;
            const char* libelle;
            double exposition;
        } cas[] = {{"autoAppliquer", "Auto", 0.5}, {"autoAncienBase", "Base automatique", 1.0}};
        for (const auto& c : cas) {
            QAction* a = entree(menu, c.entree);
            ASSERT_NE(a, nullptr) << c.entree;
            a->trigger();
            ASSERT_TRUE(arl_attente::attendreQue(inactif, 10000)) << c.entree;
            // The history step lands from the session's writer, after the view is idle.
            ASSERT_TRUE(arl_attente::attendreQue([&] { return vue->session().ecrituresEnAttente() == 0; }, 10000)) << c.entree;
            EXPECT_EQ(dernierLibelle(), c.libelle) << c.entree;
            EXPECT_DOUBLE_EQ(vue->session().params().exposure, c.exposition) << c.entree;
        }

        // The spy is connected before the trigger, since a signal emitted earlier would go
        // uncounted and the wait would run out.
        QSignalSpy calees(vue, &DevelopView::referenceAutoCalee);
        entree(menu, "autoCaler")->trigger();
        ASSERT_TRUE(arl_attente::attendreQue([&] { return calees.count() == 1; }, 10000));
        EXPECT_EQ(calees.last().at(0).toJsonObject().value("nomFichier").toString(),
                  QString::fromStdString(w.cat().photoById(id)->file_name.str()));

        // Checked beforehand so that the armed state seen after the trigger can be put down to the
        // menu entry.
        EXPECT_FALSE(vue->outilsCurseur().pipetteArmee());
        entree(menu, "autoPipetteBalance")->trigger();
        EXPECT_TRUE(vue->outilsCurseur().pipetteArmee());

        // The base settings open the view's dialog on the open photo.
        int ouvert = 0;
        // The factory counts its calls and returns null, so no real dialog is built. Comparing
        // addresses proves that the view passes on the window's own catalogue object, not a second
        // one opened on the same file.
        installerFabriqueDialogueAuto([&](std::shared_ptr<Catalog> catalogue, const QString&, int mode, QObject*) {
            EXPECT_EQ(catalogue.get(), &w.cat());
            EXPECT_EQ(mode, 1);
            ++ouvert;
            return std::unique_ptr<PorteDialogueAuto>();
        });
        entree(menu, "autoAncienReglagesBase")->trigger();
        EXPECT_EQ(ouvert, 1);
    }
    // The factory's lambda refers to the window and the counter of the block just closed, so it
    // has to be withdrawn before other code can ask for a dialog.
    installerFabriqueDialogueAuto(nullptr);
    installerOuvrierAuto(nullptr);
}

}  // namespace
}  // namespace vantorel
