// The history page's data follows the session: the steps and snapshots of
// the open photo, re-read behind the catalogue's writes after each commit,
// undo, opening and closing.

#include <QSignalSpy>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/historique/outil_historique.h"

namespace vantorel {
namespace {

class OutilHistoriqueTest : public arl_dev::DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        c = catalogue();
        r = photo(*c, dossier.file("a.dng"), engine::toJson(engine::DevelopParams()));
        autre = photo(*c, dossier.file("b.dng"), engine::toJson(engine::DevelopParams()));
        session.setCatalog(c);
    }
    // The steps once read: asked, then the reading waited for.
    std::vector<std::string> libelles() {
        historique.etapes();
        EXPECT_TRUE(lu());
        std::vector<std::string> l;
        for (const auto& e : historique.etapes()) l.push_back(e.label);
        return l;
    }
    const std::vector<catalog_records::SnapshotRecord>& instantanes() {
        historique.instantanes();
        EXPECT_TRUE(lu());
        return historique.instantanes();
    }
    bool lu() { return arl_dev::attendre([this] { return !historique.lectureEnCours(); }, 30000); }

    std::shared_ptr<Catalog> c;
    PhotoRecord r;
    PhotoRecord autre;
    DevelopSession session;
    OutilHistorique historique{session};
};

TEST_F(OutilHistoriqueTest, StepsFollowCommitsUndoAndTheOpenPhoto) {
    EXPECT_TRUE(historique.etapes().empty()) << "no photo open";
    ASSERT_TRUE(c->appendDevelopHistory(r.id, stocke(*c, r.id), "Import"));
    QSignalSpy recharges(&historique, &OutilHistorique::historiqueRecharge);
    session.setPhoto(r);
    EXPECT_EQ(libelles(), (std::vector<std::string>{"Import"}));

    session.params().exposure = 1.0;
    ASSERT_TRUE(session.commit(QStringLiteral("Exposition")));
    EXPECT_EQ(libelles(), (std::vector<std::string>{"Exposition", "Import"}));
    ASSERT_TRUE(session.undo());
    EXPECT_EQ(libelles(), (std::vector<std::string>{"Annuler", "Exposition", "Import"}));
    EXPECT_DOUBLE_EQ([&] {
        engine::DevelopParams p;
        EXPECT_TRUE(engine::fromJson(historique.etapes().front().params_json, &p, nullptr));
        return p.exposure;
    }(), 0.0);
    const int apresAnnuler = recharges.count();

    // A refused commit stores no step and re-reads nothing.
    {
        std::shared_ptr<void> suspension = c->suspendWritesForImport();
        session.params().exposure = 2.0;
        EXPECT_FALSE(session.commit(QStringLiteral("Refus")));
    }
    EXPECT_EQ(recharges.count(), apresAnnuler);
    EXPECT_EQ(libelles().size(), 3u);

    // Another photo has its own steps, never the former one's; none once closed.
    session.setPhoto(autre);
    EXPECT_TRUE(historique.etapes().empty());
    EXPECT_TRUE(libelles().empty());
    session.clearPhoto();
    EXPECT_TRUE(historique.etapes().empty());
}

TEST_F(OutilHistoriqueTest, SnapshotsAreThoseOfTheOpenPhotoNewestFirst) {
    ASSERT_TRUE(c->createSnapshot(r.id, "Premier", stocke(*c, r.id)));
    ASSERT_TRUE(c->createSnapshot(r.id, "Second", stocke(*c, r.id)));
    ASSERT_TRUE(c->createSnapshot(autre.id, "Autre", stocke(*c, autre.id)));
    session.setPhoto(r);
    ASSERT_EQ(instantanes().size(), 2u);
    EXPECT_EQ(historique.instantanes()[0].name, "Second");
    EXPECT_EQ(historique.instantanes()[1].name, "Premier");
    ASSERT_TRUE(c->createSnapshot(r.id, "Troisieme", stocke(*c, r.id)));
    EXPECT_EQ(instantanes().size(), 2u) << "re-read on request only";
    historique.rechargerInstantanes();
    EXPECT_EQ(instantanes().size(), 3u);
    session.setCatalog(nullptr);
    EXPECT_TRUE(historique.instantanes().empty());
}

// Without a view the page reaches the owner only through its links: a hover
// preview hands readable settings on and nothing else, and a snapshot is
// restored into the session as one committed step.
TEST_F(OutilHistoriqueTest, PreviewsAndSnapshotRestoresGoThroughTheLinks) {
    historique.previewParamsJson(QString::fromStdString(engine::toJson(engine::DevelopParams())));  // no link, no photo
    session.setPhoto(r);
    std::vector<double> apercus;
    int remplacements = 0;
    OutilHistorique::Liens liens;
    liens.apercu = [&](const std::optional<engine::DevelopParams>& p) { apercus.push_back(p ? p->exposure : -99.0); };
    liens.reglagesRemplaces = [&] { ++remplacements; };
    historique.poserLiens(std::move(liens));

    engine::DevelopParams expose;
    expose.exposure = 0.75;
    struct Cas {
        QString json;
        std::vector<double> attendus;
    };
    const Cas cas[] = {{QString(), {}},
                       {QStringLiteral("{\"tone\": [1, 2"), {}},
                       {QString::fromStdString(engine::toJson(expose)), {0.75}}};
    for (const Cas& k : cas) {
        apercus.clear();
        historique.previewParamsJson(k.json);
        EXPECT_EQ(apercus, k.attendus) << k.json.toStdString();
    }

    ASSERT_TRUE(c->createSnapshot(r.id, "Clair", engine::toJson(expose)));
    historique.rechargerInstantanes();
    ASSERT_EQ(instantanes().size(), 1u);
    historique.restaurerInstantane(1);
    EXPECT_EQ(remplacements, 0) << "no such row";
    historique.restaurerInstantane(0);
    EXPECT_EQ(remplacements, 1);
    EXPECT_DOUBLE_EQ(session.params().exposure, 0.75);
    ASSERT_TRUE(arl_dev::ecrituresFaites(session));
    EXPECT_EQ(libelles().front(), "Instantané\u00a0: Clair");
}

}  // namespace
}  // namespace vantorel
