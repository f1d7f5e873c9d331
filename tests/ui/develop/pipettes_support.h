#pragma once
// Shared by the pickers' and colour tools' tests: a view on a catalogue built
// in code, synthetic base and displayed images set through its test hooks,
// and the widget point over a point of the displayed picture.

#include <array>
#include <cstdint>
#include <memory>

#include "catalog/catalog.h"
#include "tests/ui/develop/image_ecran_support.h"
#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/render_scheduler.h"
#include "ui/tasks/taches.h"

namespace arl_dev {

// A 16-bit base whose pixels are `gauche` left of column `coupure`, `droite` from it.
inline std::shared_ptr<vantorel::ImageBuffer> base(int w, int h, std::array<uint16_t, 3> gauche,
                                                   std::array<uint16_t, 3> droite, int coupure) {
    auto b = std::make_shared<vantorel::ImageBuffer>();
    b->width = w;
    b->height = h;
    b->pixels.resize(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k) b->pixels[(size_t(y) * w + x) * 3 + k] = x < coupure ? gauche[k] : droite[k];
    return b;
}

class VuePipettesTest : public DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        c = catalogue();
        r = photo(*c, dossier.file("absente.dng"));
        vue = std::make_unique<vantorel::DevelopView>();
        vue->resize(1200, 800);
        vue->setCatalog(c);
        vue->setPhoto(r);
        vue->show();
        finirTaches();
    }
    // Lets the background work started so far end and deliver its results
    // (the missing photo's failed decode among them, which drops the base).
    void finirTaches() {
        vantorel::taches::attendrePool(vue->scheduler().poolDecodage(), 20000);
        vantorel::taches::attendreTout(20000);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // The widget point over the normalised point (x, y) of the displayed picture.
    QPointF ecran(double x, double y) const {
        const std::array<double, 4> o = vue->zoom().imagePointAtDev(QPointF(0, 0));
        const std::array<double, 4> u = vue->zoom().imagePointAtDev(QPointF(1, 1));
        EXPECT_GT(u[0], o[0]);
        EXPECT_GT(u[1], o[1]);
        return QPointF((x - o[0]) / (u[0] - o[0]), (y - o[1]) / (u[1] - o[1]));
    }
    // Sets the base and the geometry, with a displayed picture of the shape
    // the geometry gives (quarter turns swap its sides), or of `affiche`.
    void poser(std::shared_ptr<vantorel::ImageBuffer> b, const vantorel::engine::DevelopParams::Geometry& g,
               QSize affiche = {}) {
        vue->session().params().geometry = g;
        const bool tourne = g.quarterTurns % 2 == 1;
        if (affiche.isEmpty()) affiche = tourne ? QSize(b->height, b->width) : QSize(b->width, b->height);
        arl_dev::poserImageEcran(*vue, QImage(affiche, QImage::Format_RGB32), 1, 1);
        vue->scheduler().base() = std::move(b);
    }
    // The stored history once the view's writes ended.
    size_t historique() {
        EXPECT_TRUE(arl_dev::ecrituresFaites(vue->session()));
        return c->developHistory(r.id, -1).size();
    }
    std::string dernierLibelle() {
        EXPECT_TRUE(arl_dev::ecrituresFaites(vue->session()));
        return c->developHistory(r.id, 1).front().label;
    }

    std::shared_ptr<vantorel::Catalog> c;
    vantorel::PhotoRecord r;
    std::unique_ptr<vantorel::DevelopView> vue;
};

}  // namespace arl_dev
