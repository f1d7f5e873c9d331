/*
 * Gives each test a visible view on a photo of its own, with the depth maps kept in a temporary
 * store. A test that needs the model installs the fixture's factory itself; until then the model
 * counts as not installed. A map then arrives in one of two ways: carteRampe() writes it directly,
 * or an estimation runs through the double, which can be held midway. Teardown order matters: the
 * estimation is released and awaited, the view destroyed, and only then is the factory withdrawn.
 */
#pragma once
// The creative depth tests' fixture: a view on a catalogued photo (the
// original a stand-in file), a depth model double that writes a ramp
// (depth = row / (H - 1)), the map written at the expected path by the depth
// tools' writer, and the canvas and history helpers.

#include "tests/ui/develop/core_support.h"
#include "tests/ui/develop/image_ecran_support.h"

#include <QMouseEvent>
#include <QThread>

#include <atomic>
#include <fstream>

#include "ai/estimateur_profondeur.h"
#include "ai/reserve_modeles.h"
#include "engine/model/depth_map.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/profondeur/outil_profondeur_creative.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel::creatif {

// A ramp at the plane's size; holds while `retenir` until stopped.
class EstimateurRampe final : public ai::EstimateurProfondeur {
public:
    // Atomic because the test changes it while an estimation is polling it on another thread.
    std::atomic<bool> retenir{false};
    bool estimer(const ai::PlanF32& image, ai::CarteProfondeur* carte, ai::MesureProfondeur* mesure,
                 ai::ArretProfondeur* arret, std::atomic<int>*, std::string*) override {
        while (retenir && !(arret && arret->demande())) QThread::msleep(2);
        // A stop gives false and leaves the map as it was. The same test ends the wait above, so a
        // held estimation can still be cancelled.
        if (arret && arret->demande()) return false;
        *carte = {image.width, image.height, {}};
        // Values go row after row, from 0 on the first row to 1 on the last. The height has to be
        // at least 2, since the divisor is height - 1.
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) carte->valeurs.push_back(float(y) / float(image.height - 1));
        if (mesure) *mesure = {image.width, image.height};
        return true;
    }
};

class FabriqueRampe final : public ai::FabriqueOutilsIA {
public:
    // Shared with the caller of profondeur(), so setting retenir here acts on the very estimator
    // that is running.
    std::shared_ptr<EstimateurRampe> estimateur = std::make_shared<EstimateurRampe>();
    std::shared_ptr<ai::EstimateurProfondeur> profondeur(const ai::ModelStore&, std::string*,
                                                         const std::atomic<bool>*) override {
        return estimateur;
    }
    // Only id 14 is reported as installed; any other model is absent.
    bool present(const ai::ModelStore&, ai::ModelId id) const override { return id == 14; }
};

class Creatif : public arl_dev::DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        // Set before the view exists, so that the expected map path falls inside the temporary
        // folder. Releasing the shared model reserve next keeps a model loaded by an earlier test
        // out of this one.
        qputenv("ARL_PROFONDEUR_MAGASIN", QByteArray::fromStdString(dossier.file("magasin")));
        ai::ReserveModeles::instance()->liberer();
        c = catalogue();
        const std::string original = dossier.file("a.dng");
        // The unnamed stream closes at the end of the statement, so the file is complete when the
        // photo is catalogued.
        std::ofstream(original, std::ios::binary) << "raw";
        r = photo(*c, original);
        vue = std::make_unique<DevelopView>();
        vue->setCatalog(c);
        vue->setPhoto(r);
        vue->resize(1400, 900);
        vue->show();
        QCoreApplication::processEvents();
        // The depth blocks, made after the first frame, are there.
        vue->construction().avancerTout(true);
        arl_dev::poserImageAffichee(*vue, QImage(1500, 1000, QImage::Format_RGB32));
    }
    void TearDown() override {
        if (vue) {
            // Without this release, a test that ended with the estimator held would leave the wait
            // below with nothing to wait for.
            fabrique.estimateur->retenir = false;
            arl_dev::attendre([&] { return !vue->outil<OutilProfondeur>().estimationLancee; });
        }
        vue.reset();
        // The installed pointer may be the address of the member fabrique, so it is withdrawn
        // before the fixture is destroyed.
        ai::installerFabriqueOutilsIA(nullptr);
        ai::ReserveModeles::instance()->liberer();
        qunsetenv("ARL_PROFONDEUR_MAGASIN");
    }

    OutilProfondeurCreative& el() { return vue->outil<OutilProfondeurCreative>(); }
    engine::DevelopParams::LumiereProfondeur& lumiere() { return vue->session().params().lumiereProfondeur; }
    engine::DevelopParams::Atmosphere& atmo() { return vue->session().params().atmosphere; }
    std::string attendu() { return vue->outil<OutilProfondeur>().cheminCarteFlouAttendu().toStdString(); }
    // Label of the newest history step, or empty if there is none. Pending writes are awaited
    // first, because the history is read from the catalogue.
    std::string derniere() {
        EXPECT_TRUE(arl_dev::ecrituresFaites(vue->session()));
        const auto h = c->developHistory(r.id, 1);
        return h.empty() ? std::string() : h.front().label;
    }
    std::size_t pas() {
        EXPECT_TRUE(arl_dev::ecrituresFaites(vue->session()));
        return c->developHistory(r.id, 1000).size();
    }
    template <class W>
    W* nomme(const char* nom) {
        return vue->findChild<W*>(QLatin1String(nom));
    }
    // A base image, so that an edit schedules a render.
    void poserBase() {
        // Waits for the photo's loading to end before a base is put in by hand. The buffer holds
        // 60 * 40 pixels of 3 values each.
        EXPECT_TRUE(arl_dev::attendre([&] { return !vue->chargement().enCours(); }));
        auto base = std::make_shared<ImageBuffer>();
        base->width = 60, base->height = 40;
        base->pixels.assign(60 * 40 * 3, 20000);
        vue->scheduler().base() = base;
    }
    // The ramp map at the expected path, and the state refreshed.
    void carteRampe(int w = 3, int h = 4) {
        // With the default size the four rows hold 0, 1/3, 2/3 and 1. As in the estimator, h has
        // to be at least 2.
        ai::CarteProfondeur m{w, h, {}};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) m.valeurs.push_back(float(y) / float(h - 1));
        std::string erreur;
        ASSERT_TRUE(ai::ecrireCarteProfondeurPng(attendu(), m, &erreur, false)) << erreur;
        vue->outil<OutilProfondeurCreative>().majEtatProfondeurCreative();
    }
    // A user's move of a slider row: the value, then the end of the gesture.
    void glisser(SliderRow* row, double v, bool fin = true) {
        // Both signals are emitted by hand, as a user's drag would send them. With fin false the
        // gesture stays open, as in the middle of a drag.
        ASSERT_NE(row, nullptr);
        row->setValue(v);
        emit row->valueChanged(v);
        if (fin) emit row->editingFinished();
    }
    // Follows Qt's convention: a move has no button of its own but lists the one held down, and a
    // release names its button but no longer lists it as held.
    void souris(QEvent::Type t, const QPointF& p, Qt::MouseButton b = Qt::LeftButton) {
        QMouseEvent ev(t, p, vue->mapToGlobal(p), t == QEvent::MouseMove ? Qt::NoButton : b,
                       t == QEvent::MouseButtonRelease ? Qt::NoButton : b, Qt::NoModifier);
        QApplication::sendEvent(vue.get(), &ev);
    }
    // u and v are fractions of the mask target rectangle: (0, 0) is its top left corner and (0.5,
    // 0.5) its middle. The point is then converted from the masks' frame to the view's
    // coordinates.
    QPointF ecran(double u, double v) {
        const QRect rr = vue->outil<OutilMasques>().maskTargetRect();
        return vue->outil<OutilMasques>().depuisRepereMasques(QPointF(rr.left() + u * rr.width(), rr.top() + v * rr.height()));
    }

    std::shared_ptr<Catalog> c;
    PhotoRecord r;
    std::unique_ptr<DevelopView> vue;
    FabriqueRampe fabrique;
};

}  // namespace vantorel::creatif
