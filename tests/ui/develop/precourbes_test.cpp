/*
 * Checks tone curve presets, held as lists of points from 0 to 255, from the built-in table to the
 * JSON store of the user's own sets. The first tests call free functions that dose, combine,
 * compare and draw curves; an empty curve stands for the identity in nearly all of them. The later
 * ones drive a store on real files in a folder made anew for each test: it is loaded, changed, and
 * then read back by a second store on the same path, which shows what reached the disk. Loading
 * comes before any change, since its outcome decides how the next write treats the existing file.
 */
#include "tests/ui/develop/core_support.h"

#include "engine/ops/tone_color/palette.h"
#include "ui/develop/precourbes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace vantorel {
namespace {

using precourbes::Courbe;
using precourbes::Jeu;
using precourbes::Magasin;

class PreCourbesTest : public arl_dev::DevTest {
protected:
    QTemporaryDir dossierMagasin;
    // Builds a path and creates nothing, so a test can also name a file or folder that must not
    // exist.
    QString chemin(const QString& nom = QStringLiteral("precourbes.json")) const {
        return dossierMagasin.filePath(nom);
    }
    // Replaces any existing content. The file closes as the helper returns, so the bytes are on
    // disk before a store opens it.
    static void ecrire(const QString& chemin, const QByteArray& octets) {
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(octets);
    }
    // Gives an empty array both for an empty file and for one that cannot be opened.
    static QByteArray lire(const QString& chemin) {
        QFile f(chemin);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Compares point by point in the listed order, so a reordered curve fails. The size is asserted
// first because the loop indexes both lists; that ASSERT ends this helper, not the test that
// called it.
void attendreCourbe(const Courbe& obtenue, const Courbe& attendue) {
    ASSERT_EQ(obtenue.size(), attendue.size());
    for (std::size_t i = 0; i < attendue.size(); ++i) {
        EXPECT_DOUBLE_EQ(obtenue[i].x, attendue[i].x) << "point " << i;
        EXPECT_DOUBLE_EQ(obtenue[i].y, attendue[i].y) << "point " << i;
    }
}

TEST_F(PreCourbesTest, BuiltInTableHasItsFourGroupsAndKeepsPointsAsListed) {
    const auto& table = precourbes::integrees();
    ASSERT_EQ(table.size(), 14u);
    EXPECT_EQ(precourbes::groupesIntegres(),
              (QStringList{QStringLiteral("Argentique"), QStringLiteral("Matière"), QStringLiteral("Radical"),
                           QStringLiteral("Couleur")}));
    for (const auto& pc : table) {
        EXPECT_FALSE(pc.utilisateur);
        // Compares addresses: the lookup must return the entry of the table itself, not a copy.
        EXPECT_EQ(precourbes::integree(pc.id), &pc);
    }
    // Identifiers are case sensitive, since "film-s" does exist.
    EXPECT_EQ(precourbes::integree(QStringLiteral("FILM-S")), nullptr);
    const auto* mat = precourbes::integree(QStringLiteral("mat"));
    ASSERT_NE(mat, nullptr);
    attendreCourbe(mat->jeu.bleu, {{0, 0}, {128, 122}, {255, 255}});
    // The salt print's points, unsorted input kept as listed.
    EXPECT_EQ(precourbes::integree(QStringLiteral("tirage-au-sel"))->jeu.maitre.size(), 7u);
}

// A dose q moves each point to x + q(y - x), its distance from the diagonal multiplied by q. At 2,
// (192, 208) goes to 192 + 2 × 16 = 224. At 3, (0, 200) would reach 600 and is held at 255, and
// (255, 55) would reach -345 and is held at 0. A dose that is not finite counts as 1 and returns
// the curve as it is.
TEST_F(PreCourbesTest, DosingBlendsTowardsTheDiagonalOrExaggerates) {
    const Courbe& film = precourbes::integree(QStringLiteral("film-s"))->jeu.maitre;
    EXPECT_TRUE(precourbes::doser(film, 0).empty());
    attendreCourbe(precourbes::doser(film, std::numeric_limits<double>::quiet_NaN()), film);
    attendreCourbe(precourbes::doser(film, std::numeric_limits<double>::infinity()), film);
    const Courbe double2 = precourbes::doser(film, 2);
    ASSERT_EQ(double2.size(), film.size());
    EXPECT_DOUBLE_EQ(double2.front().y, 20);
    EXPECT_DOUBLE_EQ(double2.back().y, 241);
    // (192, 208) would go to 224; (232, 240) to 248: inside the range.
    EXPECT_DOUBLE_EQ(double2[5].y, 248);
    // Half the negative is flat, which is not the identity and is kept.
    attendreCourbe(precourbes::doser(precourbes::integree(QStringLiteral("negatif"))->jeu.maitre, 0.5),
                   {{0, 127.5}, {64, 127.5}, {128, 128}, {192, 128}, {255, 127.5}});
    // Outputs are clamped, inputs and order kept.
    attendreCourbe(precourbes::doser(Courbe{{0, 200}, {255, 55}, {100, 100}}, 3), {{0, 255}, {255, 0}, {100, 100}});
    // Points on the diagonal have no distance to multiply, so any dose gives the identity, which
    // is returned as an empty curve.
    EXPECT_TRUE(precourbes::doser(Courbe{{0, 0}, {255, 255}}, 2).empty());
    EXPECT_TRUE(precourbes::doser(Courbe{{0, 0}, {128, 128}, {255, 255}}, 5).empty());
}

TEST_F(PreCourbesTest, SplitToneForTheComplementarySchemeAndItsStops) {
    // Red starts with a stray point to show that the outputs are replaced, not added to.
    Courbe r{{1, 2}}, v, b;
    precourbes::courbesSplitTone(4, 0, 1, r, v, b);
    // At hue 0 and amount 1, red rises by 20 in the shadows (48 to 68) and falls by 20 in the
    // highlights (208 to 188), while green and blue do the reverse. The shadows thus take the hue
    // and the highlights its complement, with both ends and the middle fixed.
    attendreCourbe(r, {{0, 0}, {48, 68}, {128, 128}, {208, 188}, {255, 255}});
    attendreCourbe(v, {{0, 0}, {48, 28}, {128, 128}, {208, 228}, {255, 255}});
    attendreCourbe(b, {{0, 0}, {48, 28}, {128, 128}, {208, 228}, {255, 255}});
    // Amounts that are not positive finite numbers, and scheme 0, empty all three.
    for (double q : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        // On the first pass the three curves still hold the previous result, so this also shows
        // that a refused amount clears them.
        precourbes::courbesSplitTone(4, 0, q, r, v, b);
        EXPECT_TRUE(r.empty() && v.empty() && b.empty()) << q;
    }
    precourbes::courbesSplitTone(0, 0, 1, r, v, b);
    EXPECT_TRUE(r.empty() && v.empty() && b.empty());
    // Hue -360 is hue 0.
    precourbes::courbesSplitTone(4, -360, 1, r, v, b);
    EXPECT_DOUBLE_EQ(r[1].y, 68);
    // Hue 120 is pure green: channel 1, green, gets the full positive half and channel 0, red, the
    // negative one.
    EXPECT_DOUBLE_EQ(precourbes::composanteTeinte(120, 1), 0.5);
    EXPECT_DOUBLE_EQ(precourbes::composanteTeinte(120, 0), -0.5);
}

TEST_F(PreCourbesTest, CompositionTakesTheMasterFromThePreCurveAndColoursFromTheScheme) {
    const auto* pastel = precourbes::integree(QStringLiteral("pastel-chaud"));
    const Jeu vide = precourbes::composer(nullptr, 0, 30, 1);
    EXPECT_TRUE(vide.maitre.empty() && vide.rouge.empty() && vide.vert.empty() && vide.bleu.empty());
    // A dose of 0 silences both sources, the preset and the scheme.
    const Jeu dose0 = precourbes::composer(pastel, 4, 30, 0);
    EXPECT_TRUE(dose0.maitre.empty() && dose0.rouge.empty() && dose0.vert.empty() && dose0.bleu.empty());
    const Jeu sans = precourbes::composer(pastel, 0, 30, 1);
    attendreCourbe(sans.maitre, pastel->jeu.maitre);
    attendreCourbe(sans.bleu, pastel->jeu.bleu);
    // With a scheme active, the colour curves are those of the split tone and the preset's own are
    // set aside. In the call before, scheme 0 lets the preset's blue through.
    const Jeu avec = precourbes::composer(pastel, 4, 0, 1);
    attendreCourbe(avec.maitre, pastel->jeu.maitre);
    attendreCourbe(avec.rouge, {{0, 0}, {48, 68}, {128, 128}, {208, 188}, {255, 255}});
    // The scheme alone leaves the master curve empty.
    EXPECT_TRUE(precourbes::composer(nullptr, 4, 0, 1).maitre.empty());
}

// Before comparing, points are sorted by input, near-equal inputs are reduced to the first, and
// the curve is held flat beyond its end points. So (10, 10) to (245, 245) equals the same curve
// with (0, 10) and (255, 245) added, but not the identity. The tolerance is on the output: at 0.5,
// 90.4 matches 90 and 90.6 does not.
TEST_F(PreCourbesTest, SameCurveAfterNormalisation) {
    struct Cas {
        Courbe a, b;
        double tolerance;
        bool meme;
    } cas[] = {
        {{}, {{0, 0}, {255, 255}}, 0, true},
        {{{128, 128}}, {}, 0.5, false},
        {{{128, 128}}, {{0, 128}, {128, 128}, {255, 128}}, 0, true},
        {{{10, 10}, {245, 245}}, {{0, 10}, {10, 10}, {245, 245}, {255, 245}}, 0, true},
        {{{245, 245}, {10, 10}}, {{10, 10}, {245, 245}}, 0, true},
        {{{0, 0}, {100, 90}, {100.0000005, 200}, {255, 255}}, {{0, 0}, {100, 90}, {255, 255}}, 0, true},
        {{{0, 0}, {100, 90.4}, {255, 255}}, {{0, 0}, {100, 90}, {255, 255}}, 0.5, true},
        {{{0, 0}, {100, 90.6}, {255, 255}}, {{0, 0}, {100, 90}, {255, 255}}, 0.5, false},
        // An input that is not a number leaves a single point: the identity.
        {{{100, 40}, {std::nan(""), 5}, {200, 250}}, {}, 0, true},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(precourbes::memeCourbe(c.a, c.b, c.tolerance), c.meme) << c.a.size() << " / " << c.b.size();
        // The comparison must give the same answer with its curves swapped.
        EXPECT_EQ(precourbes::memeCourbe(c.b, c.a, c.tolerance), c.meme);
    }
}

TEST_F(PreCourbesTest, MiniCurveIconHasBothScalesAndDrawsTheCurve) {
    const QIcon icone = precourbes::iconeMiniCourbe(precourbes::integree(QStringLiteral("negatif"))->jeu.maitre);
    const QList<QSize> tailles = icone.availableSizes();
    EXPECT_TRUE(tailles.contains(QSize(20, 20)));
    EXPECT_TRUE(tailles.contains(QSize(40, 40)));
    // Asked for at a ratio of 1, so the pixel positions below are on the 20 by 20 grid and not on
    // the 40 by 40 one.
    const QImage petite = icone.pixmap(QSize(20, 20), 1.0).toImage();
    // The falling curve passes near the top-left corner (2.5, 2.5); the
    // rising diagonal near the bottom-left is absent there.
    EXPECT_GT(qAlpha(petite.pixel(3, 3)), 100);
    // At mid width the falling curve is near mid height, so a pixel close to the bottom edge must
    // stay fully transparent, with no background behind the curve.
    EXPECT_EQ(qAlpha(petite.pixel(10, 18)), 0);
}

// ---- Store

TEST_F(PreCourbesTest, StoreReadsItsRulesAndSkipsMalformedEntries) {
    // Six entries, two of which survive. A repeated id keeps the first entry; a blank name, an
    // empty id and a bare number are skipped; an unfamiliar version is no obstacle. Within a
    // curve, [300, -5] is clamped to (255, 0), while a triple and a pair holding a text are
    // dropped. A channel that is not a list reads as empty.
    ecrire(chemin(), R"({"version": 7, "precourbes": [
        {"id": "u:a", "nom": "  Première  ", "maitre": [[0, 10], [300, -5], [1, 2, 3], ["1", 2], [128, 140]],
         "rouge": [], "vert": "non", "bleu": [[0, 0], [255, 250]]},
        {"id": "u:a", "nom": "Doublon", "maitre": [[0, 0], [255, 200]]},
        {"id": "u:b", "nom": "   ", "maitre": []},
        {"id": "", "nom": "Sans id"},
        42,
        {"id": "u:c", "nom": "Seconde"}
    ]})");
    Magasin m(chemin());
    ASSERT_TRUE(m.charger());
    ASSERT_EQ(m.liste().size(), 2u);
    const auto& a = m.liste()[0];
    EXPECT_EQ(a.nom, QStringLiteral("Première"));
    EXPECT_TRUE(a.utilisateur);
    EXPECT_EQ(a.groupe, QStringLiteral("Mes pré-courbes"));
    attendreCourbe(a.jeu.maitre, {{0, 10}, {255, 0}, {128, 140}});
    EXPECT_TRUE(a.jeu.rouge.empty());
    EXPECT_TRUE(a.jeu.vert.empty());
    attendreCourbe(a.jeu.bleu, {{0, 0}, {255, 250}});
    EXPECT_EQ(m.liste()[1].id, QStringLiteral("u:c"));
    EXPECT_EQ(m.parId(QStringLiteral("U:C")), nullptr);

    // A file that does not exist is a normal start, not an error: loading succeeds with an empty
    // list and does not create the folder.
    Magasin absent(chemin(QStringLiteral("rien/precourbes.json")));
    EXPECT_TRUE(absent.charger());
    EXPECT_TRUE(absent.liste().empty());
    EXPECT_FALSE(QFileInfo::exists(chemin(QStringLiteral("rien"))));
}

TEST_F(PreCourbesTest, AddedSetsGetUuidsAndSurviveAReload) {
    Magasin m(chemin(QStringLiteral("sous/dossier/precourbes.json")));
    ASSERT_TRUE(m.charger());
    // A name made only of white space is refused with null, before any folder or file is created.
    EXPECT_EQ(m.ajouter(QStringLiteral("  \t "), Jeu{}), nullptr);
    EXPECT_FALSE(QFileInfo::exists(m.chemin()));
    // The channels are master, red, green, blue. Red is the identity written out in points and
    // blue has an output of 300, to show both being normalised on the way in.
    Jeu jeu{{{0, 20}, {255, 230}}, {{0, 0}, {255, 255}}, {}, {{0, 0}, {128, 300}, {255, 255}}};
    const auto* pc = m.ajouter(QStringLiteral("  Mon   look  doux "), jeu);
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->nom, QStringLiteral("Mon look doux"));
    // Two characters for the "u:" prefix and 36 for a UUID written without braces.
    EXPECT_EQ(pc->id.size(), 38);
    EXPECT_TRUE(pc->id.startsWith(QStringLiteral("u:")));
    EXPECT_TRUE(pc->jeu.rouge.empty());  // identity stored empty
    attendreCourbe(pc->jeu.bleu, {{0, 0}, {128, 255}, {255, 255}});
    // Copied out before the next add, so nothing relies on pc once the list has grown.
    const QString id = pc->id;
    const auto* second = m.ajouter(QStringLiteral("Autre"), jeu);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->id, id);

    const QJsonObject racine = QJsonDocument::fromJson(lire(m.chemin())).object();
    EXPECT_EQ(racine.value(QStringLiteral("version")).toInt(), 1);
    const QJsonObject premier = racine.value(QStringLiteral("precourbes")).toArray().at(0).toObject();
    // The group is given to each user set on loading, so it is not written.
    EXPECT_FALSE(premier.contains(QStringLiteral("groupe")));
    EXPECT_EQ(premier.value(QStringLiteral("rouge")).toArray().size(), 0);

    // The atomic save leaves no temporary file beside the store.
    EXPECT_EQ(QDir(QFileInfo(m.chemin()).absolutePath()).entryList(QDir::Files),
              QStringList{QStringLiteral("precourbes.json")});
    Magasin relu(m.chemin());
    ASSERT_TRUE(relu.charger());
    ASSERT_EQ(relu.liste().size(), 2u);
    EXPECT_EQ(relu.liste()[0].id, id);
    attendreCourbe(relu.liste()[0].jeu.maitre, jeu.maitre);

    EXPECT_FALSE(relu.retirer(QStringLiteral("u:inconnu")));
    // Removing writes the file at once; no separate save is called before the third store reads
    // it.
    EXPECT_TRUE(relu.retirer(id));
    Magasin apres(m.chemin());
    ASSERT_TRUE(apres.charger());
    ASSERT_EQ(apres.liste().size(), 1u);
    EXPECT_EQ(apres.liste()[0].nom, QStringLiteral("Autre"));
}

// One typo must not cost the user every saved set: the unreadable file is
// moved aside, never written over, and an older aside file is not replaced.
TEST_F(PreCourbesTest, AFileThatDidNotLoadIsMovedAsideBeforeTheNextWrite) {
    const QByteArray casse = R"({"version": 1, "precourbes": [{"id": "u:x", "nom": "Précieuse", "maitre": [[0, 9]]},)";
    const QByteArray ancien = "older unreadable copy";
    // Two ways of not loading: text cut off in the middle, and valid JSON whose root is a list
    // instead of an object.
    for (const QByteArray& octets : {casse, QByteArray("[1, 2]")}) {
        // The folder is rebuilt on each pass because the previous one left its own "-2" file, and
        // that name must be free for the check below.
        QDir(dossierMagasin.path()).removeRecursively();
        QDir().mkpath(dossierMagasin.path());
        ecrire(chemin(), octets);
        ecrire(chemin(QStringLiteral("precourbes.illisible.json")), ancien);
        Magasin m(chemin());
        EXPECT_FALSE(m.charger());
        EXPECT_TRUE(m.liste().empty());
        // Nothing is touched until a write.
        EXPECT_EQ(lire(chemin()), octets);
        // The first write after the failed load moves the old file aside and then saves, so the
        // new set and the unreadable bytes both exist afterwards.
        ASSERT_NE(m.ajouter(QStringLiteral("Nouvelle"), Jeu{{{0, 30}, {255, 255}}, {}, {}, {}}), nullptr);
        EXPECT_EQ(m.cheminMisDeCote(), chemin(QStringLiteral("precourbes.illisible-2.json")));
        EXPECT_EQ(lire(m.cheminMisDeCote()), octets);
        EXPECT_EQ(lire(chemin(QStringLiteral("precourbes.illisible.json"))), ancien);
        Magasin relu(chemin());
        ASSERT_TRUE(relu.charger());
        ASSERT_EQ(relu.liste().size(), 1u);
        EXPECT_EQ(relu.liste()[0].nom, QStringLiteral("Nouvelle"));
    }
}

TEST_F(PreCourbesTest, AFailedWriteKeepsNothingAndIsReported) {
    // A folder in place of the file: the atomic save cannot commit.
    ecrire(chemin(QStringLiteral("ok.json")), R"({"precourbes": [{"id": "u:k", "nom": "Gardée"}]})");
    Magasin m(chemin(QStringLiteral("ok.json")));
    ASSERT_TRUE(m.charger());
    // The swap is made after loading, so the store still holds its one set in memory while its
    // path can no longer be written.
    ASSERT_TRUE(QFile::remove(m.chemin()));
    ASSERT_TRUE(QDir().mkpath(m.chemin()));
    EXPECT_FALSE(m.enregistrer());
    // A failed save undoes the change in memory too: the added set is taken out again and, below,
    // the removed one is put back, so the list keeps matching the last state that was saved.
    EXPECT_EQ(m.ajouter(QStringLiteral("Perdue"), Jeu{{{0, 30}, {255, 255}}, {}, {}, {}}), nullptr);
    ASSERT_EQ(m.liste().size(), 1u);
    EXPECT_FALSE(m.retirer(QStringLiteral("u:k")));
    ASSERT_EQ(m.liste().size(), 1u);
    EXPECT_NE(m.parId(QStringLiteral("u:k")), nullptr);
}

TEST_F(PreCourbesTest, DefaultPathIsInTheApplicationDataFolder) {
    // Only the path is compared; no store is opened, so the user's real file is not touched.
    const QString attendu = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    EXPECT_EQ(Magasin::cheminParDefaut(), attendu + QStringLiteral("/precourbes.json"));
}

}  // namespace
}  // namespace vantorel
