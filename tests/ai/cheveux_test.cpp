// Hair prompts from the face mesh, and the hair mask's two passes over a
// selector double that records what it is asked.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/cheveux.h"

namespace vantorel::ai {
namespace {

void poser(Visage& v, int n, float x, float y) {
    v.points[std::size_t(3 * n)] = x;
    v.points[std::size_t(3 * n + 1)] = y;
}

// A face whose forehead top (10) and chin (152) are given, the cheeks 234
// (the person's right) and 454 (left) beside them; the other points used
// by the prompts sit on the face's axis or cheeks.
Visage visage(float x10, float y10, float x152, float y152, bool miroir) {
    Visage v;
    poser(v, 10, x10, y10);
    poser(v, 152, x152, y152);
    const float cx = (x10 + x152) / 2, cy = (y10 + y152) / 2;
    const float px = -(y10 - y152) / 2, py = (x10 - x152) / 2;  // half a face height, perpendicular
    const float s = miroir ? -1.0f : 1.0f;
    poser(v, 234, cx - s * px, cy - s * py);
    poser(v, 454, cx + s * px, cy + s * py);
    poser(v, 93, cx - s * px, cy - s * py - 1);
    poser(v, 323, cx + s * px, cy + s * py - 1);
    for (int n : {9, 1, 50, 280}) poser(v, n, cx + n * 0.01f, cy);
    return v;
}

TEST(CheveuxAmorces, PromptsFollowTheFaceFrame) {
    struct Cas {
        const char* nom;
        Visage v;
    } cas[] = {
        {"droit", visage(100, 50, 100, 150, false)},
        {"couche", visage(50, 100, 150, 100, false)},
        {"miroir", visage(100, 50, 100, 150, true)},
        {"minuscule", visage(10, 10, 10, 10.5f, false)},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const Visage& v = c.v;
        auto p = [&](int n) { return std::pair<double, double>{v.points[3 * n], v.points[3 * n + 1]}; };
        const double h = std::max(std::hypot(p(10).first - p(152).first, p(10).second - p(152).second), 1.0);
        const double ux = (p(10).first - p(152).first) / h, uy = (p(10).second - p(152).second) / h;
        const double lu = std::hypot(ux, uy);  // below 1 only for a face shorter than a pixel
        for (bool longs : {false, true}) {
            const std::vector<PointDeSelection> a = amorcesCheveux(v, longs);
            ASSERT_EQ(a.size(), longs ? 10u : 8u);
            for (const PointDeSelection& q : a) EXPECT_EQ(q.genre, 0);
            // Above the forehead along the up vector.
            EXPECT_NEAR(a[0].x, p(10).first + 0.15 * h * ux, 1e-4);
            EXPECT_NEAR(a[0].y, p(10).second + 0.15 * h * uy, 1e-4);
            // The second prompt leans towards the person's left cheek (454),
            // the third as far towards the right one.
            auto distance = [&](const PointDeSelection& q, int n) {
                return std::hypot(q.x - p(n).first, q.y - p(n).second);
            };
            if (h > 1) {
                EXPECT_LT(distance(a[1], 454), distance(a[1], 234));
                EXPECT_LT(distance(a[2], 234), distance(a[2], 454));
            }
            EXPECT_NEAR(std::hypot(a[1].x - a[2].x, a[1].y - a[2].y), 0.6 * h * lu, 1e-3);
            for (int k = 0; k < 3; ++k) EXPECT_TRUE(a[std::size_t(k)].inclus);
            std::size_t i = 3;
            if (longs) {
                EXPECT_TRUE(a[3].inclus && a[4].inclus);
                // Out beside the temples: farther from the axis than 93 and 323.
                EXPECT_NEAR(distance(a[3], 93), 0.18 * h * lu, 1e-3);
                EXPECT_NEAR(distance(a[4], 323), 0.18 * h * lu, 1e-3);
                if (h > 1) {
                    EXPECT_GT(distance(a[3], 454), distance(a[4], 454));
                }
                i = 5;
            }
            for (int n : {9, 1, 152, 50, 280}) {
                EXPECT_FALSE(a[i].inclus);
                EXPECT_FLOAT_EQ(a[i].x, p(n).first);
                EXPECT_FLOAT_EQ(a[i].y, p(n).second);
                ++i;
            }
        }
    }
}

// Encodes to the plane's size (keeping its top-left pixel) and answers a
// uniform mask of `valeur` with `score`.
class SelecteurDouble final : public Segmenteur {
public:
    float valeur = 0.8f, score = 0.9f;
    std::string echec;  // a decoder failure to report
    std::vector<std::pair<int, int>> tailles;
    std::vector<float> coinsEncodes, centresEncodes;
    std::vector<std::vector<PointDeSelection>> prompts;

    std::unique_ptr<ImageEncodee> encoder(const PlanF32& image, std::string*) override {
        tailles.emplace_back(image.width, image.height);
        coinsEncodes.push_back(image.data[0]);
        centresEncodes.push_back(image.data[(std::size_t(image.height / 2) * image.width + image.width / 2) * 3]);
        return std::make_unique<ImageEncodee>(image.width, image.height);
    }
    bool segmenter(const ImageEncodee& e, const std::vector<PointDeSelection>& points, MasqueSelection* sortie,
                   std::string* erreur) override {
        prompts.push_back(points);
        if (!echec.empty()) {
            if (erreur) *erreur = echec;
            return false;
        }
        sortie->masque = PlanF32{e.largeurOrigine(), e.hauteurOrigine(), 1,
                                 std::vector<float>(std::size_t(e.largeurOrigine()) * e.hauteurOrigine(), valeur)};
        sortie->score = score;
        return true;
    }
};

PlanF32 rgb(int w, int h, float v) { return PlanF32{w, h, 3, std::vector<float>(std::size_t(w) * h * 3, v)}; }

TEST(CheveuxMasque, WholeImageAndHeadCropPasses) {
    const Visage v = visage(60, 40, 60, 80, false);  // H = 40
    const PlanF32 image = rgb(120, 100, 0.5f);
    OptionsCheveux o;

    // The whole-image pass on a half-size encoding: its prompts scaled by
    // one half, its mask brought back to the image's size.
    {
        SelecteurDouble s;
        o.recadrerTete = false;
        o.cheveuxLongs = true;
        const ImageEncodee e(60, 50);
        MasqueCheveux m;
        ASSERT_TRUE(masqueCheveux(s, image, v, &e, o, &m, nullptr));
        ASSERT_EQ(s.prompts.size(), 1u);
        const auto pleine = amorcesCheveux(v, true);
        ASSERT_EQ(s.prompts[0].size(), pleine.size());
        for (std::size_t i = 0; i < pleine.size(); ++i) {
            EXPECT_FLOAT_EQ(s.prompts[0][i].x, pleine[i].x * 0.5f);
            EXPECT_FLOAT_EQ(s.prompts[0][i].y, pleine[i].y * 0.5f);
        }
        EXPECT_TRUE(s.tailles.empty());
        EXPECT_EQ(m.masque.width, 120);
        EXPECT_EQ(m.masque.height, 100);
        EXPECT_FLOAT_EQ(m.masque.data.back(), 0.8f);
        EXPECT_FLOAT_EQ(m.scoreImage, 0.9f);
        EXPECT_EQ(m.msEncodage, 0.0);
    }
    // The head crop alone: side round(1.9 H) = 76 centred 0.2 H above the
    // face's middle, the crop's mask pasted there and nowhere else, the base
    // prompts (no long-hair ones) shifted into the crop.
    struct Cas {
        const char* nom;
        float score;
        bool colle;
    } cas[] = {{"retenu", 0.9f, true}, {"score trop bas", 0.3f, false}, {"au seuil", 0.5f, true}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        SelecteurDouble s;
        s.score = c.score;
        o.recadrerTete = true;
        MasqueCheveux m;
        ASSERT_TRUE(masqueCheveux(s, image, v, nullptr, o, &m, nullptr));
        ASSERT_EQ(s.tailles.size(), 1u);
        EXPECT_EQ(s.tailles[0], (std::pair<int, int>{76, 76}));
        const int gauche = 60 - 38, haut = int(std::lround(60 - 0.2 * 40 - 38));  // 22, 14
        const auto base = amorcesCheveux(v, false);
        ASSERT_EQ(s.prompts[0].size(), base.size());
        EXPECT_FLOAT_EQ(s.prompts[0][0].x, base[0].x - gauche);
        EXPECT_FLOAT_EQ(s.prompts[0][0].y, base[0].y - haut);
        EXPECT_FLOAT_EQ(m.scoreRecadrage, c.score);
        ASSERT_EQ(m.masque.data.size(), 120u * 100u);
        auto a = [&](int x, int y) { return m.masque.data[std::size_t(y) * 120 + x]; };
        EXPECT_FLOAT_EQ(a(gauche, haut), c.colle ? 0.8f : 0.0f);
        EXPECT_FLOAT_EQ(a(gauche + 75, haut + 75), c.colle ? 0.8f : 0.0f);
        EXPECT_EQ(a(gauche - 1, haut), 0.0f);
        EXPECT_EQ(a(gauche, haut + 76), 0.0f);
        EXPECT_GE(m.msEncodage, 0.0);
    }
    // A face at the corner: the crop reaches outside the image, where it
    // reads zeros and pastes nothing.
    {
        SelecteurDouble s;
        const Visage coin = visage(10, 0, 10, 40, false);
        MasqueCheveux m;
        ASSERT_TRUE(masqueCheveux(s, image, coin, nullptr, o, &m, nullptr));
        EXPECT_EQ(s.coinsEncodes[0], 0.0f);
        EXPECT_EQ(s.centresEncodes[0], 0.5f);
        EXPECT_FLOAT_EQ(m.masque.data[0], 0.8f);
        EXPECT_EQ(m.masque.data.back(), 0.0f);
    }
}

TEST(CheveuxMasque, FailuresReportAndKeepTheResultZeroed) {
    const Visage v = visage(60, 40, 60, 80, false);
    const ImageEncodee vide;
    struct Cas {
        const char* nom;
        PlanF32 image;
        const ImageEncodee* encodage;
        bool recadrer;
        std::string echecSelecteur;
        std::string message;
    } cas[] = {
        {"plan gris", PlanF32{8, 8, 1, std::vector<float>(64, 0.5f)}, nullptr, true, "",
         "image source incoherente (RGB attendu)"},
        {"rien a decoder", rgb(120, 100, 0.5f), nullptr, false, "",
         "ni encodage de l'image ni recadrage de la tete : rien a decoder"},
        {"encodage vide", rgb(120, 100, 0.5f), &vide, true, "", "l'encodage SAM fourni est vide"},
        {"selecteur en echec", rgb(120, 100, 0.5f), nullptr, true, "le decodeur a rendu 3 sorties, 2 etaient attendues",
         "le decodeur a rendu 3 sorties, 2 etaient attendues"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        SelecteurDouble s;
        s.echec = c.echecSelecteur;
        OptionsCheveux o;
        o.recadrerTete = c.recadrer;
        MasqueCheveux m;
        m.scoreImage = 0.7f;
        m.masque.data = {1};
        std::string erreur;
        EXPECT_FALSE(masqueCheveux(s, c.image, v, c.encodage, o, &m, &erreur));
        EXPECT_EQ(erreur, c.message);
        EXPECT_TRUE(m.masque.data.empty());
        EXPECT_EQ(m.scoreImage, 0.0f);
    }
    std::string erreur;
    EXPECT_FALSE(masqueCheveux(*std::make_shared<SelecteurDouble>(), rgb(4, 4, 0), v, nullptr, {}, nullptr, &erreur));
    EXPECT_EQ(erreur, "sortie nulle");
    // The program's hair segmenter without a selector.
    SegmenteurCheveuxSam sans(nullptr);
    MasqueCheveux m;
    EXPECT_FALSE(sans.masqueCheveux(rgb(4, 4, 0), v, {}, &m, &erreur));
    EXPECT_EQ(erreur, messageModeleSelectionAbsent());
}

}  // namespace
}  // namespace vantorel::ai
