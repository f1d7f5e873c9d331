// A reference photo as the before state: it replaces frozen settings and
// shows at once; a bad reference (settings that do not read, a file that does
// not decode, a look that cannot be prepared, a failed render) is reported as
// the status text and leaves the open photo's images and renders alone.

#include <gtest/gtest.h>

#include "tests/ui/develop/avant_apres_support.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"

namespace vantorel {
namespace {

using arl_rendu::attendreRendu;

class ReferenceAvant : public arl_avant::VueAvant {};

TEST_F(ReferenceAvant, AReferenceReplacesFrozenSettingsAndShowsAtOnce) {
    ouvrir(photoLibre("a.dng", reglages(1.0)));
    quint64 recus = vue_->outil<OutilAvantApres>().recus();
    vue_->outil<OutilAvantApres>().copierCourant();
    ASSERT_TRUE(attendreAvant(recus));
    ASSERT_TRUE(vue_->outil<OutilAvantApres>().reglagesAvant().has_value());

    recus = vue_->outil<OutilAvantApres>().recus();
    vue_->outil<OutilAvantApres>().poserReference(photoLibre("ref.dng", reglages(2.0), 7));
    ASSERT_TRUE(attendreAvant(recus));
    EXPECT_EQ(gris(vue_->outil<OutilAvantApres>().image()), 180) << "the reference developed with its own settings";
    EXPECT_FALSE(vue_->outil<OutilAvantApres>().reglagesAvant().has_value());
    EXPECT_EQ(vue_->outil<OutilAvantApres>().libelle(), QStringLiteral("ref.dng"));
    EXPECT_TRUE(vue_->outil<OutilAvantApres>().actif());

    // Swapping is refused while a reference is the before state.
    vue_->outil<OutilAvantApres>().permuter();
    EXPECT_DOUBLE_EQ(vue_->session().params().exposure, 1.0);
    // Freezing the current settings ends the reference.
    vue_->outil<OutilAvantApres>().copierCourant();
    EXPECT_TRUE(vue_->outil<OutilAvantApres>().libelle().isEmpty());
}

TEST_F(ReferenceAvant, AReferenceResultAfterAnotherPhotoOpenedIsDropped) {
    ouvrir(photoLibre("a.dng", reglages(1.0)));
    moteur_.delaiMs = 300;
    const quint64 recus = vue_->outil<OutilAvantApres>().recus();
    vue_->outil<OutilAvantApres>().poserReference(photoLibre("ref.dng", reglages(2.0), 7));
    vue_->setPhoto(photoLibre("b.dng", reglages(0.5), 2));
    ASSERT_TRUE(attendreAvant(recus));
    EXPECT_TRUE(vue_->outil<OutilAvantApres>().image().isNull());
    EXPECT_TRUE(vue_->outil<OutilAvantApres>().libelle().isEmpty());
    EXPECT_FALSE(vue_->outil<OutilAvantApres>().actif());
}

// The reference's faults are its own: the open photo keeps its render, its
// before image and its renders.
TEST_F(ReferenceAvant, ABadReferenceIsReportedWithoutBlankingTheOpenPhoto) {
    // The reference's file "illisible.dng" does not decode; a render of the
    // reference's 120 x 80 base fails while the view's own 60 x 40 base renders.
    auto double_ = std::make_shared<rendu::MoteurRendu>(*moteur_.moteur());
    const auto decoder = double_->decoder;
    const auto rendre = double_->rendre;
    double_->decoder = [decoder](const std::string& chemin, bool demi, const rendu::CleDematricage& cle)
        -> std::optional<ImageBuffer> {
        if (chemin.find("illisible") != std::string::npos) return std::nullopt;
        return decoder(chemin, demi, cle);
    };
    double_->rendre = [rendre](const ImageBuffer& b, const engine::DevelopParams& p, const CancelToken* c,
                               float iso) {
        if (b.width == 120 && p.exposure == 3.0) {
            engine::RenderOutput o;
            o.error = "Rendu de la référence refusé";
            return o;
        }
        return rendre(b, p, c, iso);
    };
    rendu::MoteurRendu::installer(double_);

    engine::DevelopParams lookAbsent;
    lookAbsent.profilLookId = "look-sha256:" + std::string(64, '0');
    struct Cas {
        const char* nom;
        std::string fichier;
        std::string reglages;
        bool resultatAttendu;  // a job runs (settings that read)
    };
    const Cas cas[] = {
        {"unreadable settings", "r1.dng", "{pas du json", false},
        {"undecodable file", "illisible.dng", reglages(0.5), true},
        {"unusable look", "r2.dng", engine::toJson(lookAbsent), true},
        {"failed render", "r3.dng", reglages(3.0), true},
    };

    ouvrir(photoLibre("a.dng", reglages(1.0)));
    const quint64 premier = vue_->outil<OutilAvantApres>().recus();
    vue_->outil<OutilAvantApres>().copierCourant();
    ASSERT_TRUE(attendreAvant(premier));
    ASSERT_FALSE(vue_->outil<OutilAvantApres>().image().isNull());
    int64_t id = 10;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const qint64 image = vue_->scheduler().image().cacheKey();
        const qint64 avant = vue_->outil<OutilAvantApres>().image().cacheKey();
        const quint64 gen = vue_->session().photoGen();
        const quint64 recus = vue_->outil<OutilAvantApres>().recus();
        vue_->outil<OutilAvantApres>().poserReference(photoLibre(c.fichier, c.reglages, ++id));
        if (c.resultatAttendu) {
            ASSERT_TRUE(attendreAvant(recus));
        }
        EXPECT_TRUE(vue_->scheduler().messageRendu().startsWith(QStringLiteral("Avant indisponible\u00a0: ")))
            << vue_->scheduler().messageRendu().toStdString();
        EXPECT_EQ(vue_->scheduler().image().cacheKey(), image) << "the open photo's render stays";
        EXPECT_EQ(vue_->outil<OutilAvantApres>().image().cacheKey(), avant) << "the previous before image stays";
        EXPECT_EQ(vue_->session().photoGen(), gen);
        EXPECT_FALSE(vue_->outil<OutilAvantApres>().actif());
        EXPECT_TRUE(vue_->outil<OutilAvantApres>().libelle().isEmpty());

        // The open photo still renders: its next render is shown.
        const quint64 affichee = vue_->scheduler().revisions().affichee;
        engine::DevelopParams p = vue_->session().params();
        p.exposure += 0.25;
        vue_->session().params() = p;
        vue_->scheduleRender();
        ASSERT_TRUE(attendreRendu([&] { return vue_->scheduler().revisions().affichee > affichee && calme(); }));
        EXPECT_TRUE(vue_->scheduler().messageRendu().isEmpty()) << "a finished render clears the report";
    }
}

}  // namespace
}  // namespace vantorel
