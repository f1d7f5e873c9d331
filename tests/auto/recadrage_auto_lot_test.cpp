// The automatic crop of catalogue photos over a real catalogue and real
// JPEG files: writes with their history step, a second run that changes
// nothing, the undo with its conflicts, stops and missing photos.
#include "auto/recadrage_auto_lot.h"

#include "ai/face_models.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "tests/auto/application_test.h"
#include "tests/support/catalog_generator.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>

namespace vantorel::recadrageauto {
namespace {

// The tests use this text both to store settings and as the expected value, so a restored photo is
// compared byte for byte.
std::string texteExpose(double ev) {
    engine::DevelopParams p;
    p.exposure = ev;
    return engine::toJson(p);
}

// Three photos over copies of real JPEGs: stored as "{}", as written
// settings, and with an exposure.
struct CatalogueARecadrer {
    // Declared before catalogue, so it is destroyed after it: members go in reverse order, and the
    // catalogue is released while its folder object still exists.
    testsupport::TempDir dossier;
    std::shared_ptr<Catalog> catalogue;
    std::vector<qint64> ids;
    // It becomes true only on the constructor's last line. After an early return ids may be empty
    // or catalogue null, so each test checks it before touching either.
    bool pret = false;

    CatalogueARecadrer() {
        autoedit::testauto::assurerApplication();
        const std::string source = std::string(ARL_TESTDATA_DIR) + "/jpeg/";
        const char* fichiers[] = {"Canon_EOS_RP__MG_0633.JPG", "Canon_EOS5D-MIII__K6A7944.JPG",
                                  "Apple_iPhone_13_Pro_IMG_8568.JPG"};
        std::string erreur;
        catalogue = Catalog::open(dossier.file("recadrage.vtcat"), &erreur);
        if (!catalogue) return;
        // The generated rows only provide the other fields; path, name and extension are replaced
        // below so that each row points to a photo that can be decoded.
        auto lignes = testsupport::syntheticPhotoRecords(3, 0, dossier.path().string() + "/p", 7);
        for (int i = 0; i < 3; ++i) {
            const std::string copie = dossier.file(fichiers[i]);
            std::error_code ec;
            // With an error_code, copy_file reports a missing source by returning false instead of
            // throwing, which leaves pret false and lets the test be skipped.
            if (!std::filesystem::copy_file(source + fichiers[i], copie, ec)) return;
            lignes[std::size_t(i)].file_path = copie;
            lignes[std::size_t(i)].file_name = std::string(fichiers[i]);
            lignes[std::size_t(i)].ext = std::string("jpg");
        }
        const auto r = catalogue->addPhotosBatch(lignes, &erreur);
        if (!r.ok) return;
        for (const auto& item : r.items) ids.push_back(item.id);
        // The tests index ids[0] to ids[2] directly, so fewer than three would be an out-of-range
        // access.
        if (ids.size() != 3) return;
        // These writes must leave the history empty, because the tests count steps from 0 after
        // them.
        catalogue->setDevelopParams(ids[0], "{}");
        catalogue->setDevelopParams(ids[1], engine::toJson(engine::DevelopParams{}));
        catalogue->setDevelopParams(ids[2], texteExpose(0.5));
        pret = true;
    }
    std::string stocke(qint64 id) const {
        const auto r = catalogue->photoById(id);
        // A photo gone from the catalogue gives a text that no settings can equal, so a comparison
        // fails legibly instead of dereferencing an empty result.
        return r ? r->develop_params.str() : std::string("<absente>");
    }
    std::string dernierPas(qint64 id) const {
        // The history comes newest first, so front() is the latest step: after an undo it is the
        // undo's label, not the crop's.
        const auto h = catalogue->developHistory(id, -1);
        return h.empty() ? std::string() : h.front().label;
    }
    int pas(qint64 id) const { return int(catalogue->developHistory(id, -1).size()); }
};

// A square forces a visible crop on a photo that is not square, whereas the default settings may
// keep the whole frame.
Reglages carre() {
    Reglages r;
    r.format = Format::F1x1;
    return r;
}

// Runs a batch to its end in the calling thread and returns its report. avecDetecteur is separate
// from the pointer so that a detector set to null can be told from none set at all, in which case
// the batch is left to its own choice.
RecadrageAutoLot::Bilan executerLot(const std::shared_ptr<Catalog>& cat, std::vector<qint64> ids, Reglages r,
                                    ai::DetecteurVisage* detecteur = nullptr, bool avecDetecteur = false) {
    RecadrageAutoLot lot(cat, std::move(ids), r);
    if (avecDetecteur) lot.poserDetecteur(detecteur);
    // The spy must be connected before executer, which emits termine before it returns; connected
    // later, it would count 0.
    QSignalSpy fin(&lot, &RecadrageAutoLot::termine);
    lot.executer();
    EXPECT_EQ(fin.count(), 1);
    return lot.bilan();
}

// A macro rather than a function, because GTEST_SKIP returns from the function it is written in:
// inside a helper, the test itself would carry on.
#define ASSERT_CATALOGUE_PRET(c) \
    if (!(c).pret) GTEST_SKIP() << "photos d'essai absentes de " ARL_TESTDATA_DIR "/jpeg"

TEST(RecadrageAutoLot, RecadreDeuxFoisPuisRevientAvecSesConflits) {
    CatalogueARecadrer c;
    ASSERT_CATALOGUE_PRET(c);
    // Whether the face models are present depends on the machine, so the message about their
    // absence is checked only when no detector can be created.
    const bool modelesInstalles = creerDetecteur(nullptr, {}) != nullptr;
    RecadrageAutoLot lot(c.catalogue, c.ids, carre());
    QSignalSpy progression(&lot, &RecadrageAutoLot::progression);
    lot.executer();
    const RecadrageAutoLot::Bilan premier = lot.bilan();
    EXPECT_EQ(premier.recadrees, 3);
    EXPECT_EQ(premier.laissees + premier.echecs, 0);
    EXPECT_FALSE(premier.annule);
    // Three photos give four signals: one at 0 before the first photo, then one after each. The
    // first argument is the number done, the second the total.
    ASSERT_EQ(progression.count(), 4);
    EXPECT_EQ(progression.at(0).at(0).toInt(), 0);
    EXPECT_EQ(progression.at(3).at(0).toInt(), 3);
    EXPECT_EQ(progression.at(3).at(1).toInt(), 3);
    if (!modelesInstalles) {
        EXPECT_FALSE(premier.avecVisages);
        EXPECT_TRUE(premier.messageVisages.startsWith(
            QStringLiteral("Modèle de visages absent\u00a0: le cadrage suit la zone nette. ")));
    }
    // Asserted because the lists of the report are indexed from here on.
    ASSERT_EQ(premier.ids.size(), 3);
    EXPECT_EQ(premier.avant.at(0), QStringLiteral("{}"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(c.dernierPas(c.ids[std::size_t(i)]), "Recadrage automatique");
        engine::DevelopParams p;
        ASSERT_TRUE(engine::fromJson(c.stocke(c.ids[std::size_t(i)]), &p, nullptr));
        const auto& g = p.geometry;
        // The crop edges are fractions of the photo, so an untouched frame has an area of 1. A
        // square covers at most 2/3 of a 3:2 photo and 3/4 of a 4:3 one, both under 0.9.
        EXPECT_LT((g.cropRight - g.cropLeft) * (g.cropBottom - g.cropTop), 0.9);
    }

    // The same settings give the same frame, so each photo is left with its reason and no second
    // history step is added.
    const RecadrageAutoLot::Bilan second = executerLot(c.catalogue, c.ids, carre());
    EXPECT_EQ(second.recadrees, 0);
    EXPECT_EQ(second.laissees, 3);
    EXPECT_EQ(second.raisons, QStringList(3, QStringLiteral("déjà à ce cadrage")));
    EXPECT_EQ(c.pas(c.ids[0]), 1);

    // The frames are still identical, yet the reason changes: keeping existing crops takes
    // precedence over comparing the new frame with the old one.
    Reglages garder = carre();
    garder.garderRecadrages = true;
    EXPECT_EQ(executerLot(c.catalogue, c.ids, garder).raisons, QStringList(3, QStringLiteral("déjà recadrée")));

    // Starting from -1 shows that revenir writes the count even when there is no conflict.
    int conflits = -1;
    EXPECT_EQ(RecadrageAutoLot::revenir(*c.catalogue, premier, &conflits), 3);
    EXPECT_EQ(conflits, 0);
    // The undo puts back the stored text itself, "{}" here, and not an equivalent full set of
    // settings. It adds a step of its own instead of removing the crop's, hence two steps for each
    // photo.
    EXPECT_EQ(c.stocke(c.ids[0]), "{}");
    EXPECT_EQ(c.stocke(c.ids[2]), texteExpose(0.5));
    for (qint64 id : c.ids) {
        EXPECT_EQ(c.dernierPas(id), "Recadrage automatique annulé");
        EXPECT_EQ(c.pas(id), 2);
    }

    const RecadrageAutoLot::Bilan troisieme = executerLot(c.catalogue, c.ids, carre());
    ASSERT_EQ(troisieme.recadrees, 3);
    engine::DevelopParams main;
    ASSERT_TRUE(engine::fromJson(c.stocke(c.ids[1]), &main, nullptr));
    // A user's change made after the batch: undoing this photo would lose the exposure, so it must
    // be counted as a conflict and left alone.
    main.exposure = 1.5;
    ASSERT_TRUE(c.catalogue->setDevelopParams(c.ids[1], engine::toJson(main)));
    // The same settings in another written form still count as the batch's.
    const QByteArray autreForme =
        QJsonDocument::fromJson(QByteArray::fromStdString(c.stocke(c.ids[2]))).toJson(QJsonDocument::Indented);
    ASSERT_TRUE(c.catalogue->setDevelopParams(c.ids[2], autreForme.toStdString()));
    // Makes sure that the indented text really differs from what the batch wrote; otherwise the
    // undo below would prove nothing about comparing by meaning.
    ASSERT_NE(c.stocke(c.ids[2]), troisieme.apres.at(2).toStdString());
    // Photos 0 and 2 are restored, and photo 1 is the single conflict and keeps its exposure of
    // 1.5.
    EXPECT_EQ(RecadrageAutoLot::revenir(*c.catalogue, troisieme, &conflits), 2);
    EXPECT_EQ(conflits, 1);
    EXPECT_EQ(c.stocke(c.ids[0]), "{}");
    EXPECT_EQ(c.stocke(c.ids[1]), engine::toJson(main));
    EXPECT_EQ(c.stocke(c.ids[2]), texteExpose(0.5));
}

TEST(RecadrageAutoLot, SansEcrireLeCatalogueResteIntact) {
    CatalogueARecadrer c;
    ASSERT_CATALOGUE_PRET(c);
    // The fifth argument is false, so nothing is written, yet the result still carries the texts
    // before and after and the frame, as a preview needs.
    const ResultatPhoto r = recadrerUnePhoto(*c.catalogue, c.ids[2], carre(), nullptr, false, nullptr);
    EXPECT_EQ(r.statut, kRecadree) << r.message.toStdString();
    EXPECT_EQ(r.avant, texteExpose(0.5));
    EXPECT_FALSE(r.apres.empty());
    EXPECT_NE(r.apres, r.avant);
    EXPECT_TRUE(r.cadrage.ok);
    EXPECT_EQ(c.stocke(c.ids[2]), texteExpose(0.5));
    EXPECT_EQ(c.pas(c.ids[2]), 0);
    const ResultatPhoto absente = recadrerUnePhoto(*c.catalogue, 987654, carre(), nullptr, false, nullptr);
    EXPECT_EQ(absente.statut, kEchec);
    EXPECT_EQ(absente.message, QStringLiteral("photo introuvable"));
    // Writing is allowed in this call, but settings that cannot be parsed stop the photo with a
    // message.
    ASSERT_TRUE(c.catalogue->setDevelopParams(c.ids[0], "{pas du json"));
    EXPECT_EQ(recadrerUnePhoto(*c.catalogue, c.ids[0], carre(), nullptr, true, nullptr).message,
              QStringLiteral("réglages illisibles"));
}

TEST(RecadrageAutoLot, UnCadreInchangeSurUnePhotoStockeeVideNEcritRien) {
    CatalogueARecadrer c;
    ASSERT_CATALOGUE_PRET(c);
    // Original ratio without faces: the frame is the whole photo, which "{}"
    // already means though the texts differ byte for byte.
    const RecadrageAutoLot::Bilan b = executerLot(c.catalogue, {c.ids[0], c.ids[1]}, Reglages{});
    // Both photos are compared by what their settings mean. A comparison of texts would rewrite
    // the "{}" photo and give it a history step for an unchanged frame.
    EXPECT_EQ(b.recadrees, 0);
    EXPECT_EQ(b.raisons, QStringList(2, QStringLiteral("déjà à ce cadrage")));
    EXPECT_EQ(c.stocke(c.ids[0]), "{}");
    EXPECT_EQ(c.pas(c.ids[0]), 0);
    EXPECT_EQ(c.pas(c.ids[1]), 0);
}

// Edits the photo in the catalogue while the analysis runs, as a user would.
class DetecteurQuiModifie final : public ai::DetecteurVisage {
public:
    // Not owned; the test must set it and id before the batch runs.
    Catalog* catalogue = nullptr;
    qint64 id = 0;
    // The batch calls this after reading the photo's settings and before writing the crop, which
    // is the interval the test needs. It returns true with an empty list: a detection that worked
    // and found no face.
    bool detecter(const ai::PlanF32&, std::vector<ai::Visage>* visages, std::string*, int) override {
        visages->clear();
        catalogue->setDevelopParams(id, texteExpose(2));
        return true;
    }
};

TEST(RecadrageAutoLot, UnePhotoModifieePendantLAnalyseEstLaissee) {
    CatalogueARecadrer c;
    ASSERT_CATALOGUE_PRET(c);
    DetecteurQuiModifie d;
    d.catalogue = c.catalogue.get();
    d.id = c.ids[2];
    const RecadrageAutoLot::Bilan b = executerLot(c.catalogue, {c.ids[2]}, carre(), &d, true);
    EXPECT_TRUE(b.avecVisages);
    // The exposure went from 0.5 to 2 during the analysis. The photo counts as left, not as
    // failed, and the newer settings stay without any history step.
    EXPECT_EQ(b.laissees, 1);
    EXPECT_EQ(b.raisons, QStringList{QStringLiteral("modifiée entre-temps")});
    EXPECT_EQ(c.stocke(c.ids[2]), texteExpose(2));
    EXPECT_EQ(c.pas(c.ids[2]), 0);
}

namespace recadrage_auto_lot_test {

// A face whose mesh fills a square of side cote centred at (cx, cy), in
// fractions of the analysed image, the eyes level at cy - cote / 10.
ai::Visage visageCarre(const ai::PlanF32& rgb, double cx, double cy, double cote, float score) {
    ai::Visage v;
    v.score = score;
    v.scoreMaillage = 0.9f;
    // The half side is taken from the height for both axes, so the face is square in pixels even
    // on a wide image: with a height of 400, a cote of 0.2 gives 80 by 80 pixels.
    const double w = rgb.width, h = rgb.height, demi = cote * h / 2;
    // The remainders by 2 and 3 spread the points over the four corners: n = 0 to 3 already reach
    // each of them, so the bounds of the mesh are exactly the square.
    for (int n = 0; n < ai::kPointsMaillage; ++n) {
        v.points[3 * n] = float(cx * w + (n % 2 == 0 ? -demi : demi));
        v.points[3 * n + 1] = float(cy * h + (n % 3 == 0 ? -demi : demi));
    }
    const float yeux = float((cy - cote / 10) * h);
    // These two points are overwritten after the loop, which had put them on corners. They lie at
    // equal distances from the centre, so their middle is cx.
    v.points[3 * 468] = float(cx * w - demi / 2);
    v.points[3 * 473] = float(cx * w + demi / 2);
    v.points[3 * 468 + 1] = yeux;
    v.points[3 * 473 + 1] = yeux;
    return v;
}

// Three faces: one sure (0.81), a taller one just under the score (0.79),
// and a sure one less than 0.3 of the sure one's height.
class DetecteurTroisVisages final : public ai::DetecteurVisage {
public:
    bool detecter(const ai::PlanF32& rgb, std::vector<ai::Visage>* visages, std::string*, int) override {
        visages->clear();
        // The rejected taller face comes first, so taking either the first or the tallest one
        // would give a wrong frame. The last has a high score but only 0.05 / 0.2 = 0.25 of the
        // sure face's height.
        visages->push_back(visageCarre(rgb, 0.15, 0.5, 0.3, 0.79f));
        visages->push_back(visageCarre(rgb, 0.6, 0.45, 0.2, 0.81f));
        visages->push_back(visageCarre(rgb, 0.85, 0.3, 0.05, 0.95f));
        return true;
    }
};

// Lets the batch go during the analysis of its first photo, as the window
// does when its catalogue closes.
class DetecteurQuiLache final : public ai::DetecteurVisage {
public:
    RecadrageAutoLot* lot = nullptr;
    int appels = 0;
    bool detecter(const ai::PlanF32&, std::vector<ai::Visage>* visages, std::string*, int) override {
        visages->clear();
        // Only the first call lets go of the catalogue; the counter goes on, so an analysis of a
        // second photo would show in appels.
        if (++appels == 1) lot->lacherCatalogue();
        return true;
    }
};

}  // namespace recadrage_auto_lot_test

// The photo in progress is still written with its history step; the next
// one is not started.
TEST(RecadrageAutoLot, LacherLeCatalogueEnCoursFinitLaPhotoCommencee) {
    CatalogueARecadrer c;
    ASSERT_CATALOGUE_PRET(c);
    RecadrageAutoLot lot(c.catalogue, c.ids, carre());
    recadrage_auto_lot_test::DetecteurQuiLache d;
    // The detector needs the batch and the batch needs the detector, so the link is completed
    // here, before executer.
    d.lot = &lot;
    lot.poserDetecteur(&d);
    QSignalSpy progression(&lot, &RecadrageAutoLot::progression);
    lot.executer();
    EXPECT_EQ(d.appels, 1);
    EXPECT_TRUE(lot.bilan().annule);
    EXPECT_EQ(lot.bilan().recadrees, 1);
    // One signal at the start and one for the photo that was finished; the two photos not started
    // give none.
    ASSERT_EQ(progression.count(), 2);
    EXPECT_EQ(progression.at(1).at(0).toInt(), 1);
    EXPECT_EQ(c.dernierPas(c.ids[0]), "Recadrage automatique");
    EXPECT_EQ(c.stocke(c.ids[1]), engine::toJson(engine::DevelopParams{}));
    EXPECT_EQ(c.pas(c.ids[1]) + c.pas(c.ids[2]), 0);
}

// On a landscape photo at 1:1, the frame follows the only face kept: the one
// at 0.79 and the background one would move its centre off that face's eyes.
TEST(RecadrageAutoLot, LeLotNeCadreQueSurLesVisagesSursEtAssezGrands) {
    CatalogueARecadrer c;
    ASSERT_CATALOGUE_PRET(c);
    recadrage_auto_lot_test::DetecteurTroisVisages d;
    Reglages r = carre();
    // Eyes at 0.43 can sit a third of the way down only if the frame's height is at most 0.57 /
    // (2/3) = 0.855 of the photo, so the minimum area must allow a smaller crop.
    r.surfaceMinimale = 0.2;
    const RecadrageAutoLot::Bilan b = executerLot(c.catalogue, {c.ids[0]}, r, &d, true);
    ASSERT_EQ(b.recadrees, 1);
    EXPECT_TRUE(b.avecVisages);
    engine::DevelopParams p;
    ASSERT_TRUE(engine::fromJson(c.stocke(c.ids[0]), &p, nullptr));
    const auto& g = p.geometry;
    // The centre follows the kept face's cx. Its eyes are at 0.45 - 0.2 / 10 = 0.43 of the height,
    // and the next check finds them one third down the frame.
    EXPECT_NEAR((g.cropLeft + g.cropRight) / 2, 0.6, 0.002);
    EXPECT_NEAR((0.43 - g.cropTop) / (g.cropBottom - g.cropTop), 1.0 / 3.0, 0.006);
    // Run again without writing: the same frame, with what placed it.
    const ResultatPhoto encore = recadrerUnePhoto(*c.catalogue, c.ids[0], r, &d, false, nullptr);
    EXPECT_EQ(encore.message, QStringLiteral("déjà à ce cadrage"));
    EXPECT_EQ(encore.cadrage.source, Source::LigneDesYeux);
    EXPECT_TRUE(encore.cadrage.yeuxPlaces);
    EXPECT_TRUE(encore.cadrage.notes.isEmpty()) << encore.cadrage.notes.join(" | ").toStdString();
}

TEST(RecadrageAutoLot, ListeVideArretEtPhotoSupprimee) {
    CatalogueARecadrer c;
    ASSERT_CATALOGUE_PRET(c);
    {
        RecadrageAutoLot vide(c.catalogue, {}, carre());
        QSignalSpy progression(&vide, &RecadrageAutoLot::progression);
        vide.executer();
        // An empty list still announces itself once, with a total of 0, and ends as a normal run
        // and not as a cancelled one.
        ASSERT_EQ(progression.count(), 1);
        EXPECT_EQ(progression.at(0).at(1).toInt(), 0);
        EXPECT_EQ(vide.bilan().recadrees + vide.bilan().laissees + vide.bilan().echecs, 0);
        EXPECT_FALSE(vide.bilan().annule);
    }
    {
        RecadrageAutoLot lache(c.catalogue, c.ids, carre());
        QSignalSpy progression(&lache, &RecadrageAutoLot::progression);
        QSignalSpy fin(&lache, &RecadrageAutoLot::termine);
        // Let go before the start, the batch opens no photo but still emits its first progress and
        // termine, so a listener waiting for the end is not left hanging.
        lache.lacherCatalogue();
        lache.executer();
        EXPECT_EQ(progression.count(), 1);
        EXPECT_EQ(fin.count(), 1);
        EXPECT_TRUE(lache.bilan().annule);
        EXPECT_EQ(c.stocke(c.ids[0]), "{}");
    }
    const RecadrageAutoLot::Bilan b = executerLot(c.catalogue, {c.ids[0], c.ids[1]}, carre());
    ASSERT_EQ(b.recadrees, 2);
    // Removed between the batch and its undo: the photo counts neither as restored nor as a
    // conflict, and the other one is still restored.
    ASSERT_EQ(c.catalogue->removeFromCatalog({c.ids[0]}), 1);
    int conflits = -1;
    EXPECT_EQ(RecadrageAutoLot::revenir(*c.catalogue, b, &conflits), 1);
    EXPECT_EQ(conflits, 0);
    // A new batch on the removed photo reports one failure and still runs to its end, since
    // executerLot also expects termine once.
    EXPECT_EQ(executerLot(c.catalogue, {c.ids[0]}, carre()).echecs, 1);
}

}  // namespace
}  // namespace vantorel::recadrageauto
