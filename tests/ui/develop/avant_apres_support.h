#pragma once
// Shared by the before/after and reference tests: a develop view with the
// engine double installed, photos whose files the real decoder refuses and a
// base the test gives the view itself.

#include <QFile>
#include <QThreadPool>

#include <memory>
#include <string>

#include "ui/tasks/taches.h"
#include "engine/model/develop_json.h"
#include "tests/ui/develop/rendu_test_support.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"

namespace arl_avant {

class VueAvant : public arl_dev::DevTest {
protected:
    void SetUp() override {
        arl_dev::DevTest::SetUp();
        vantorel::rendu::MoteurRendu::installer(moteur_.moteur());
        vue_ = std::make_unique<vantorel::DevelopView>();
        vue_->resize(900, 640);
        vue_->scheduler().changerDelais(0, 280);
    }
    void TearDown() override {
        vue_.reset();
        vantorel::taches::attendreTout();
        vantorel::taches::attendrePool(vantorel::rendu::poolEcritureApercus());
        vantorel::rendu::MoteurRendu::installer(nullptr);
    }

    std::string fichier(const std::string& nom) {
        const std::string p = dossier.file(nom);
        QFile f(QString::fromStdString(p));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a photo");
        return p;
    }

    static std::string reglages(double exposition) {
        vantorel::engine::DevelopParams p;
        p.exposure = exposition;
        return vantorel::engine::toJson(p);
    }

    vantorel::PhotoRecord photoLibre(const std::string& nom, const std::string& json = "{}", int64_t id = 1) {
        vantorel::PhotoRecord r;
        r.id = id;
        r.file_path = fichier(nom);
        r.file_name = nom;
        r.develop_params = json;
        return r;
    }

    // Opens the photo, gives the view a base (the engine double's renders are
    // uniform greys that follow the exposure: 100 + 40 x EV) and waits for
    // its first render.
    void ouvrir(const vantorel::PhotoRecord& r) {
        vue_->setPhoto(r);
        ASSERT_TRUE(arl_rendu::attendreRendu([&] { return !vue_->scheduler().chargementBaseEnCours(); }));
        QCoreApplication::processEvents();
        vue_->scheduler().base() = std::make_shared<vantorel::ImageBuffer>(arl_rendu::tamponUni(60, 40));
        vue_->scheduleRender();
        ASSERT_TRUE(arl_rendu::attendreRendu([&] { return !vue_->scheduler().image().isNull() && calme(); }));
    }

    bool calme() const { return !vue_->scheduler().apercuEnCours() && !vue_->scheduler().gesteEnCours(); }

    // Waits until `n` before or reference results more than `depuis` came back.
    bool attendreAvant(quint64 depuis, quint64 n = 1) {
        return arl_rendu::attendreRendu([&] { return vue_->outil<vantorel::OutilAvantApres>().recus() >= depuis + n; });
    }

    static int gris(const QImage& i) { return qGray(i.pixel(i.width() / 2, i.height() / 2)); }

    arl_rendu::MoteurTest moteur_;
    std::unique_ptr<vantorel::DevelopView> vue_;
};

}  // namespace arl_avant
