/*
 * Checks how a cut-out result enters the develop view, with no model run. The fixture opens one of
 * two catalogued photos. One test hands a small raster straight to the tool and follows it into
 * the mask list, the cut-out settings, the message, the stored JSON and the history. The other
 * checks which settings are kept for analysis and that designation does not start while the store
 * has no model.
 */
#include <gtest/gtest.h>

#include "engine/model/develop_json.h"
#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/detourage/outil_detourage.h"

namespace {

using vantorel::engine::ops::RasterMaskData;

class SujetDetoure : public arl_dev::DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        c = catalogue();
        r = photo(*c, dossier.file("a.dng"));
        r2 = photo(*c, dossier.file("b.dng"));
        vue = std::make_unique<vantorel::DevelopView>();
        vue->setCatalog(c);
        vue->setPhoto(r);
    }
    // Row by row, 4 of the 12 weights are 255, a share of 0.33. The test passes 0.4237 instead, so
    // the message is seen to print its argument and not a count of these weights.
    static RasterMaskData raster() {
        RasterMaskData m;
        m.width = 4, m.height = 3;
        m.weights = {0, 255, 255, 0, 0, 255, 255, 0, 0, 0, 0, 0};
        return m;
    }
    std::shared_ptr<vantorel::Catalog> c;
    vantorel::PhotoRecord r, r2;
    std::unique_ptr<vantorel::DevelopView> vue;
};

TEST_F(SujetDetoure, AResultBecomesACommittedRasterMaskAndTheSubject) {
    const QString nb = QStringLiteral("\u00a0");
    // The share and duration are plausible here, so it is the empty raster alone that gets the
    // result refused.
    vue->outil<vantorel::OutilDetourage>().poserSujetDetoure(RasterMaskData{}, 0.5, 100);
    EXPECT_TRUE(vue->session().params().masks.empty());
    EXPECT_EQ(vue->outil<vantorel::OutilDetourage>().messageDetourage(), "Le masque n'a pas pu être enregistré ici.");

    vue->outil<vantorel::OutilDetourage>().poserSujetDetoure(raster(), 0.4237, 2500);
    const auto& p = vue->session().params();
    ASSERT_EQ(p.masks.size(), 1u);
    EXPECT_EQ(p.masks[0].name, "Sujet détouré");
    EXPECT_EQ(p.masks[0].type, vantorel::engine::LocalMask::Type::Raster);
    EXPECT_FALSE(p.masks[0].inverted);
    ASSERT_EQ(p.masks[0].components.size(), 1u);
    EXPECT_EQ(p.masks[0].components[0].raster, raster());
    EXPECT_EQ(p.detourage.sujet, raster());
    // 0.4237 becomes 42,4 with a decimal comma, and 2500 ms becomes 2,5 s.
    EXPECT_EQ(vue->outil<vantorel::OutilDetourage>().messageDetourage(), "Sujet détouré" + nb + ": 42,4" + nb + "% de l'image, en 2,5 s.");
    // Stored with its history step.
    vantorel::engine::DevelopParams stockes;
    // The session's writes must land before the catalog is read, or the stored JSON could still be
    // the old one.
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    ASSERT_TRUE(vantorel::engine::fromJson(stocke(*c, r.id), &stockes, nullptr));
    EXPECT_EQ(stockes.masks.size(), 1u);
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    const auto h = c->developHistory(r.id, 10);
    ASSERT_FALSE(h.empty());
    EXPECT_EQ(h.front().label, "Sujet détouré");
    // Another photo: the text no longer shows.
    vue->setPhoto(r2);
    EXPECT_TRUE(vue->outil<vantorel::OutilDetourage>().messageDetourage().isEmpty());
    EXPECT_FALSE(vue->outil<vantorel::OutilDetourage>().designationActive());
}

TEST_F(SujetDetoure, AnalysisSettingsAndMissingModel) {
    vantorel::engine::DevelopParams p;
    p.exposure = 0.3;
    p.geometry.angleDeg = 5;
    p.masks.emplace_back();
    const auto a = vantorel::DevelopView::reglagesPourAnalyse(p);
    EXPECT_EQ(a.exposure, 0.3);
    EXPECT_EQ(a.geometry.angleDeg, 0);
    EXPECT_TRUE(a.masks.empty());
    // The environment belongs to the whole process. The checks up to the unset are EXPECTs, which
    // do not return early, so the variable is removed even when one fails.
    qputenv("ARL_DETOURAGE_MAGASIN", QFile::encodeName(QString::fromStdString(dossier.file("modeles"))));
    EXPECT_FALSE(vue->outil<vantorel::OutilDetourage>().modeleDetourageInstalle());
    vue->outil<vantorel::OutilDetourage>().entrerDesignationDetourage();  // no model: designation does not start
    EXPECT_FALSE(vue->outil<vantorel::OutilDetourage>().designationActive());
    qunsetenv("ARL_DETOURAGE_MAGASIN");
}

}  // namespace
