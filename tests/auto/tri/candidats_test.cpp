/*
 * Runs proposerCandidats on hand-made measures; no picture is read, so the ratios of the small
 * cases can be worked out on paper. A Lot fills photos and analyses in step, and proposer passes
 * them on with the set of kept pairs. The tests then check the ratio to the median, the series
 * behind it, the confidence, the texts and the order of the result. The last test compares the
 * outcome with rapportsLitteraux, a slower second computation of the same ratios.
 */
#include "auto/tri/candidats.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <algorithm>
#include <random>

#include "tests/auto/tri/tri_test_support.h"

namespace vantorel::tri {
namespace {

// Photos and analyses under matching indexes. Ids are the position plus one and the fingerprint is
// the id as text, so the first photo is the pair 1 and "1" that the kept sets refer to.
struct Lot {
    std::vector<PhotoATrier> photos;
    std::vector<AnalysePhoto> analyses;

    // A photo at `minute` ("" for none) whose one confident face has this
    // sharpness (or no face when visage < 0), centre sharpness `centre`.
    AnalysePhoto& ajouter(const QString& prisLe, double visage, double centre = 50) {
        const qint64 id = qint64(photos.size()) + 1;
        PhotoATrier p;
        p.id = id;
        p.chemin = QStringLiteral("/p/%1.jpg").arg(id);
        p.dateCapture = prisLe;
        photos.push_back(p);
        AnalysePhoto a;
        a.photoId = id;
        a.empreinte = std::to_string(id);
        a.valide = true;
        a.yeuxEvalues = true;
        a.netteteCentre = centre;
        if (visage >= 0) {
            MesureVisage v;
            v.score = 0.95f;
            v.nettete = visage;
            v.droit = {0.3f, 0.9f, false};
            v.gauche = {0.3f, 0.9f, false};
            a.visages.push_back(v);
        }
        analyses.push_back(a);
        // The reference points into the vector: the next ajouter may reallocate it, so callers
        // finish with one photo before they add another.
        return analyses.back();
    }
    std::vector<Candidat> proposer(const std::set<PaireGardee>& gardees = {}) const {
        return proposerCandidats(photos, analyses, gardees);
    }
};

const QString kMinute = QStringLiteral("2026-06-01T10:15:%1");
QString seconde(int s) { return kMinute.arg(s, 2, 10, QLatin1Char('0')); }

// The closed flag comes from oeilFerme on the same two values, so measures and flag agree. The
// defaults lie below the limits of a sure closed eye, 0.09 and 0.225.
void fermerYeux(MesureVisage& v, float ouverture = 0.05f, float iris = 0.2f) {
    v.droit = {ouverture, iris, oeilFerme(ouverture, iris)};
    v.gauche = {ouverture, iris, oeilFerme(ouverture, iris)};
}

TEST(CandidatsTest, WorkedExampleOfFivePhotosOfOneMinute) {
    Lot lot;
    // The median of 10, 80, 90, 95 and 100 is 90, so photo 1 stands at 10 / 90 = 0.111. The next
    // lowest, 80 / 90 = 0.89, is far from being proposed.
    for (const double n : {10.0, 80.0, 90.0, 95.0, 100.0}) lot.ajouter(seconde(int(n) / 10), n);
    const std::vector<Candidat> c = lot.proposer();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].photoId, 1);
    EXPECT_EQ(c[0].empreinte, "1");
    EXPECT_NEAR(c[0].rapportMediane, 10.0 / 90.0, 1e-12);
    EXPECT_NEAR(c[0].rapportMediane, 0.111, 0.0005);
    EXPECT_TRUE(c[0].moinsNet);
    EXPECT_TRUE(c[0].rejetRecommande);
    EXPECT_EQ(c[0].confianceForte, 1);
    EXPECT_TRUE(c[0].memeMinute);
    EXPECT_EQ(c[0].tailleSerie, 5);
    EXPECT_EQ(c[0].categorie, Categorie::Portrait);
    EXPECT_EQ(c[0].confiance, QStringLiteral("Confiance forte"));
    EXPECT_EQ(c[0].motif, QString::fromUtf8("Visage moins net que sa série\u00A0: 11\u00A0% de la médiane (5 photos de la "
                                            "même minute)"));
    EXPECT_TRUE(c[0].noteYeux.isEmpty());
}

TEST(CandidatsTest, SeriesChoice) {
    // A single photo: no sharpness comparison.
    {
        Lot lot;
        lot.ajouter(seconde(1), 1);
        EXPECT_TRUE(lot.proposer().empty());
    }
    // Two of one minute and one of another: each compared with the selection of 3.
    {
        Lot lot;
        lot.ajouter(seconde(1), 5);
        lot.ajouter(seconde(2), 100);
        lot.ajouter(QStringLiteral("2026-06-01T10:16:00"), 120);
        const std::vector<Candidat> c = lot.proposer();
        // Two photos do not make a minute series, so the median comes from all three: 5, 100 and
        // 120 give 100, and only 5 / 100 = 0.05 is low enough.
        ASSERT_EQ(c.size(), 1u);
        EXPECT_FALSE(c[0].memeMinute);
        EXPECT_EQ(c[0].tailleSerie, 3);
        EXPECT_TRUE(c[0].motif.endsWith(QString::fromUtf8("(3 photos de la sélection)"))) << c[0].motif.toStdString();
    }
    // Three of one minute on faces, a fourth without a face compared on centres.
    {
        Lot lot;
        lot.ajouter(seconde(1), 5, 50);
        lot.ajouter(seconde(2), 100, 50);
        lot.ajouter(seconde(3), 120, 50);
        lot.ajouter(QStringLiteral("2026-06-01T11:00:00"), -1, 5);
        const std::vector<Candidat> c = lot.proposer();
        // Photo 1 has its minute series on faces, 5 / 100 = 0.05. Photo 4 has no face and no
        // companion in its minute, so it is compared with the whole selection on centres: 5, 50,
        // 50, 50 give a median of 50 and a ratio of 0.1. The lower ratio comes first.
        ASSERT_EQ(c.size(), 2u);
        EXPECT_EQ(c[0].photoId, 1);
        EXPECT_DOUBLE_EQ(c[0].rapportMediane, 0.05);
        EXPECT_EQ(c[0].confianceForte, 1);
        EXPECT_TRUE(c[0].motif.startsWith(QStringLiteral("Visage ")));
        EXPECT_EQ(c[1].photoId, 4);
        EXPECT_FALSE(c[1].memeMinute);
        EXPECT_EQ(c[1].tailleSerie, 4);
        EXPECT_DOUBLE_EQ(c[1].rapportMediane, 0.1);
        EXPECT_TRUE(c[1].motif.startsWith(QStringLiteral("Centre de l'image moins net"))) << c[1].motif.toStdString();
        EXPECT_EQ(c[1].categorie, Categorie::SansVisage);
    }
    // A median below 0.5 proposes nobody for sharpness; between 0.15 and 0.35 the confidence is medium.
    {
        Lot lot;
        lot.ajouter(seconde(1), 0.0);
        lot.ajouter(seconde(2), 0.4);
        lot.ajouter(seconde(3), 0.45);
        // The median of 0, 0.4 and 0.45 is 0.4, so photo 1 is left alone in spite of a ratio of 0.
        // Without this floor a nearly flat series would give extreme ratios.
        EXPECT_TRUE(lot.proposer().empty());
        Lot moyen;
        moyen.ajouter(seconde(1), 20);
        moyen.ajouter(seconde(2), 100);
        moyen.ajouter(seconde(3), 100);
        const std::vector<Candidat> c = moyen.proposer();
        ASSERT_EQ(c.size(), 1u);
        EXPECT_EQ(c[0].confianceForte, 0);
        EXPECT_EQ(c[0].confiance, QStringLiteral("Confiance moyenne"));
    }
}

TEST(CandidatsTest, KeptPhotosAreNotProposedButStillCount) {
    Lot lot;
    lot.ajouter(seconde(1), 5);
    lot.ajouter(seconde(2), 6);
    lot.ajouter(seconde(3), 100);
    lot.ajouter(seconde(4), 110);
    // The kept photo 1 still counts in the median: values 5, 6, 100, 110 give 53.
    const std::vector<Candidat> c = lot.proposer({{1, "1"}});
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].photoId, 2);
    EXPECT_EQ(c[0].tailleSerie, 4);
    EXPECT_DOUBLE_EQ(c[0].rapportMediane, 6.0 / 53.0);
    // A kept pair with another fingerprint does not protect the photo.
    EXPECT_EQ(lot.proposer({{1, "autre"}}).size(), 2u);
}

TEST(CandidatsTest, ClosedEyes) {
    Lot lot;
    AnalysePhoto& seul = lot.ajouter(QString(), 100);
    fermerYeux(seul.visages[0]);
    const std::vector<Candidat> c = lot.proposer();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_TRUE(c[0].yeuxFermes);
    EXPECT_FALSE(c[0].rejetRecommande);
    EXPECT_EQ(c[0].visagesYeuxFermes, 1);
    EXPECT_EQ(c[0].motif, QString::fromUtf8("Yeux fermés\u00A0: le visage détecté"));
    EXPECT_EQ(c[0].confiance, QStringLiteral("Indice, sans recommandation de rejet"));
    EXPECT_EQ(c[0].confianceForte, 1);  // sure closed eyes, still only a hint
    seul.visages[0].score = 0.85f;
    // At 0.85 the face is still judged, but it is below the score of 0.9 needed for a sure
    // verdict.
    EXPECT_EQ(lot.proposer().at(0).confianceForte, 0);

    // Two confident faces: one open eye spares the photo; both closed gives the plural.
    Lot groupe;
    AnalysePhoto& g = groupe.ajouter(QString(), 100);
    g.visages.push_back(g.visages[0]);
    fermerYeux(g.visages[0], 0.05f, 0.2f);
    // Only the right eye is closed. The left one keeps the open values copied from ajouter, so the
    // face counts as open and spares the photo.
    g.visages[1].droit = {0.05f, 0.2f, true};
    EXPECT_TRUE(groupe.proposer().empty());
    fermerYeux(g.visages[1], 0.08f, 0.2f);
    g.visages[0].score = g.visages[1].score = 0.92f;
    const std::vector<Candidat> p = groupe.proposer();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].visagesYeuxFermes, 2);
    EXPECT_EQ(p[0].categorie, Categorie::Groupe);
    EXPECT_EQ(p[0].motif, QString::fromUtf8("Yeux fermés\u00A0: les 2 visages détectés"));
    EXPECT_EQ(p[0].confianceForte, 1);  // sure: under 0.09 and 0.225, scores 0.9 and more
    EXPECT_EQ(p[0].confiance, QStringLiteral("Indice, sans recommandation de rejet"));

    // Eyes not evaluated: only sharpness, with the note.
    Lot sansYeux;
    for (int i = 0; i < 3; ++i) {
        AnalysePhoto& a = sansYeux.ajouter(seconde(i), -1, i == 0 ? 2 : 100);
        a.yeuxEvalues = false;
    }
    const std::vector<Candidat> s = sansYeux.proposer();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].noteYeux, texteYeuxNonEvalues());
}

TEST(CandidatsTest, OrderAndBothReasons) {
    Lot lot;
    AnalysePhoto& yeux = lot.ajouter(seconde(1), 100);  // closed eyes only: a hint, last
    fermerYeux(yeux.visages[0]);
    lot.ajouter(seconde(2), 30);                         // medium
    AnalysePhoto& deux = lot.ajouter(seconde(3), 10);   // very blurred and closed
    fermerYeux(deux.visages[0], 0.1f, 0.3f);
    lot.ajouter(seconde(4), 100);
    lot.ajouter(seconde(5), 100);
    // The median of 10, 30, 100, 100 and 100 is 100, so photo 3 has 0.1 and photo 2 has 0.3. The
    // strongest case comes first, and the mere hint on photo 1 comes after both.
    const std::vector<Candidat> c = lot.proposer();
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].photoId, 3);
    EXPECT_EQ(c[0].motif.count(QLatin1Char('\n')), 1);
    EXPECT_TRUE(c[0].motif.startsWith(QStringLiteral("Visage moins net")));
    EXPECT_EQ(c[1].photoId, 2);
    EXPECT_EQ(c[2].photoId, 1);
}

TEST(CandidatsTest, PhotosWithoutValidAnalysisTakeNoPart) {
    Lot lot;
    lot.ajouter(seconde(1), 5);
    lot.ajouter(seconde(2), 100);
    lot.ajouter(seconde(3), 100);
    lot.analyses[2].valide = false;
    PhotoATrier orpheline;
    orpheline.id = 99;
    orpheline.dateCapture = seconde(4);
    lot.photos.push_back(orpheline);
    // Photo 3 is invalid and photo 99 has no analysis, which leaves two photos: too few for the
    // minute, enough for the selection. The median of 5 and 100 is 52.5, so photo 1 has 0.095.
    const std::vector<Candidat> c = lot.proposer();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].tailleSerie, 2);
    EXPECT_FALSE(c[0].memeMinute);
    EXPECT_DOUBLE_EQ(c[0].rapportMediane, 5.0 / 52.5);
}

// The median computed afresh for every photo, as a reference.
std::vector<double> rapportsLitteraux(const Lot& lot) {
    std::vector<double> r;
    for (size_t i = 0; i < lot.photos.size(); ++i) {
        std::vector<double> valeurs;
        bool visages = true;
        // One photo without a face moves the whole lot from faces to centres, so that a median
        // never mixes the two kinds of sharpness. Dates are ignored, so this reference fits only a
        // lot that forms a single series.
        for (const AnalysePhoto& a : lot.analyses) visages = visages && netteteVisages(a) >= 0;
        for (const AnalysePhoto& a : lot.analyses) {
            const double v = visages ? netteteVisages(a) : a.netteteCentre;
            if (v >= 0) valeurs.push_back(v);
        }
        std::sort(valeurs.begin(), valeurs.end());
        const size_t n = valeurs.size();
        // Needs at least one value. An even count, such as the 500 below, takes the mean of the
        // two middle values.
        const double m = n % 2 ? valeurs[n / 2] : (valeurs[n / 2 - 1] + valeurs[n / 2]) / 2;
        const double propre = visages ? netteteVisages(lot.analyses[i]) : lot.analyses[i].netteteCentre;
        r.push_back(propre / m);
    }
    return r;
}

TEST(CandidatsTest, OneMedianPerSeriesGivesTheLiteralResults) {
    Lot lot;
    // The fixed seed repeats the same values from run to run, but the distribution may differ
    // between standard libraries, so the expected count is computed and not written down.
    std::mt19937 gen(144);
    std::uniform_real_distribution<double> nettete(1.0, 200.0);
    for (int i = 0; i < 500; ++i) lot.ajouter(QString(), -1, nettete(gen));
    const std::vector<double> attendus = rapportsLitteraux(lot);
    const std::vector<Candidat> c = lot.proposer();
    size_t proposes = 0;
    for (size_t i = 0; i < attendus.size(); ++i) proposes += attendus[i] < 0.35 ? 1 : 0;
    ASSERT_EQ(c.size(), proposes);
    ASSERT_GT(proposes, 0u);
    for (const Candidat& k : c) {
        // Exact equality on doubles: the tested code has to divide the same value by the same
        // median, with no other rounding on the way.
        EXPECT_EQ(k.rapportMediane, attendus[size_t(k.photoId - 1)]) << k.photoId;
        EXPECT_EQ(k.tailleSerie, 500);
    }
}

}  // namespace
}  // namespace vantorel::tri
