// The flat develop-settings vocabulary: its reference list, the reading of a
// photo's settings as flat values, the checking of a client's values and the
// merge of a partial develop JSON.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include "automation/develop_vocabulary.h"
#include "engine/model/develop_json.h"

namespace vantorel::controle {
namespace {

// These 22 names, in this order and joined by a comma and a space, serve two checks: the joined
// reference list must equal them, and the refusal of an unknown key must quote them whole. Adding
// or moving a key in the vocabulary means editing this text too.
const char kToutes[] =
    "exposure, contrast, highlights, shadows, whites, blacks, temperature, tint, texture, clarity, dehaze, "
    "vibrance, saturation, vignette, grain, grain_size, film_strength, halation, diffusion, capture_sharpening, "
    "sharpening, black_and_white";

// Gives the complete develop text of default settings with one changed exposure; the table below
// uses it as the photo's current state, which matters for relative values.
std::string reglagesAvec(double exposition) {
    engine::DevelopParams p;
    p.exposure = exposition;
    return engine::toJson(p);
}

// The size is asserted first because entries 0, 20 and 21 are then read by position.
TEST(VocabulaireReglages, ReferenceListInTableOrder) {
    const QJsonArray liste = clesEnJson();
    ASSERT_EQ(liste.size(), 22);
    QStringList cles;
    for (const QJsonValue& v : liste) cles << v["key"].toString();
    EXPECT_EQ(cles.join(", "), kToutes);
    const QJsonObject exposition = liste[0].toObject();
    EXPECT_EQ(exposition["type"], "number");
    EXPECT_EQ(exposition["min"], -5);
    EXPECT_EQ(exposition["max"], 5);
    EXPECT_EQ(exposition["default"], 0);
    EXPECT_EQ(exposition["description"], "Exposition en IL, de -5 à 5.");
    const QJsonObject nb = liste[21].toObject();
    EXPECT_EQ(nb["type"], "boolean");
    // The boolean entry must leave the bounds out altogether: a bound written as null would still
    // make contains() true.
    EXPECT_FALSE(nb.contains("min"));
    EXPECT_FALSE(nb.contains("max"));
    EXPECT_EQ(nb["default"], false);
    EXPECT_EQ(nb["description"], "Noir et blanc (vrai ou faux).");
    EXPECT_EQ(liste[20]["description"], "Netteté du panneau Détail, en plus de la netteté de capture, de 0 à 150.");
    EXPECT_EQ(trouverCle("grain_size")->defaut, 25);
    EXPECT_EQ(trouverCle("Exposure"), nullptr) << "case-sensitive";
}

TEST(VocabulaireReglages, FlatValuesOfDefaultAndEditedSettings) {
    const QJsonObject defaut = lireReglagesPlats("");
    ASSERT_EQ(defaut.size(), 22);
    // Expecting 100 here and 0 for halation shows that a missing group falls back to each key's
    // own default, not to zero.
    EXPECT_EQ(defaut["film_strength"], 100) << "its group is left out of default settings";
    EXPECT_EQ(defaut["halation"], 0);
    EXPECT_EQ(defaut["diffusion"], 0);
    EXPECT_EQ(defaut["black_and_white"], false);
    EXPECT_EQ(lireReglagesPlats("pas du json"), defaut) << "an unreadable text reads as defaults";
    engine::DevelopParams p;
    p.exposure = 1.25;
    p.bwEnabled = true;
    const QJsonObject edite = lireReglagesPlats(engine::toJson(p));
    // 1.25 has an exact binary form, so strict equality holds after the trip through JSON text.
    EXPECT_EQ(edite["exposure"], 1.25);
    EXPECT_EQ(edite["black_and_white"], true);
}

// QJsonObject walks its keys in sorted order, so the first faulty key alphabetically decides the
// message. With "zzz" and "contrast", the range of contrast is reported; with "aaa" and
// "contrast", the unknown key comes first.
TEST(VocabulaireReglages, ClientValuesCheckedInKeyOrder) {
    const QString bornes = QStringLiteral("« %1 » vaut %2, hors des bornes %3 à %4.");
    // Absolute values outside the bounds are refused, while relative ones are added to the current
    // value and clamped: 6 on top of 4 makes 10 and is stored as 5, and -3 on top of -4 makes -7
    // and is stored as -5. Both bounds are accepted as they are. A boolean in relative mode is
    // simply set.
    struct Cas {
        const char* plats;
        bool relatif;
        double exposition;  // the photo's current exposure
        QString message;    // empty: accepted
        const char* partiel;
    } cas[] = {
        {R"({"exposure":6})", false, 0, bornes.arg("exposure", "6", "-5", "5"), ""},
        {R"({"exposure":6})", true, 4, "", R"({"tone":{"exposure":5}})"},
        {R"({"exposure":-3})", true, -4, "", R"({"tone":{"exposure":-5}})"},
        {R"({"exposure":-5})", false, 0, "", R"({"tone":{"exposure":-5}})"},
        {R"({"exposure":5})", false, 0, "", R"({"tone":{"exposure":5}})"},
        {R"({"exposure":"1"})", false, 0, "« exposure » attend un nombre.", ""},
        {R"({"black_and_white":1})", false, 0, "« black_and_white » attend vrai ou faux (true, false).", ""},
        {R"({"black_and_white":true})", true, 0, "", R"({"bw":{"enabled":true}})"},
        {R"({"zzz":1,"contrast":200})", false, 0, bornes.arg("contrast", "200", "-100", "100"), ""},
        {R"({"aaa":1,"contrast":200})", false, 0, QStringLiteral("Clé inconnue : « aaa ». Clés connues : %1.").arg(kToutes),
         ""},
        {R"({"grain":-0.25})", false, 0, bornes.arg("grain", "-0,25", "0", "100"), ""},
        {R"({"exposure":1.234567e-9})", false, 0, "", R"({"tone":{"exposure":1.234567e-9}})"},
        {R"({"exposure":0.5,"grain_size":40,"grain":10})", false, 0, "",
         R"({"grain":{"amount":10,"size":40},"tone":{"exposure":0.5}})"},
        {R"({})", false, 0, "« settings » est vide : passez au moins une clé (voir get_api_reference).", ""},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.plats);
        const QJsonObject plats = QJsonDocument::fromJson(c.plats).object();
        // Seeded with a foreign member so that both outcomes can be told apart: success must
        // replace the whole object, not add to it, and a refusal must not touch it.
        QJsonObject partiel{{"avant", 1}};
        QString message;
        const bool ok = platsVersPartiel(plats, reglagesAvec(c.exposition), c.relatif, &partiel, &message);
        EXPECT_EQ(ok, c.message.isEmpty());
        // Also checked for accepted values, where the message has to stay empty.
        EXPECT_EQ(message, c.message);
        if (ok)
            EXPECT_EQ(partiel, QJsonDocument::fromJson(c.partiel).object());
        else
            EXPECT_EQ(partiel, (QJsonObject{{"avant", 1}})) << "left as it was";
    }
}

TEST(VocabulaireReglages, MergeJudgedByTheSettingsReader) {
    engine::DevelopParams p;
    QString message;
    ASSERT_TRUE(fusionnerReglages("{}", QJsonObject{{"tone", QJsonObject{{"exposure", 0.7}}}}, &p, &message))
        << message.toStdString();
    engine::DevelopParams attendu;
    attendu.exposure = 0.7;
    // Comparing the serialised texts covers all the settings written to JSON, so a stray change
    // outside exposure would show as well.
    EXPECT_EQ(engine::toJson(p), engine::toJson(attendu));

    // Merged into the current settings: other members of a group stay.
    engine::DevelopParams actuels;
    actuels.contrast = 20;
    // The message pointer may be left out.
    ASSERT_TRUE(fusionnerReglages(engine::toJson(actuels), QJsonObject{{"tone", QJsonObject{{"exposure", -1}}}}, &p));
    EXPECT_EQ(p.contrast, 20);
    EXPECT_EQ(p.exposure, -1);

    // Holds contrast 20 and exposure -1, not defaults, so a failed merge that reset the output
    // would be noticed.
    const engine::DevelopParams avant = p;
    EXPECT_FALSE(
        fusionnerReglages("{}", QJsonObject{{"tone", QJsonObject{{"exposure", "beaucoup"}}}}, &p, &message));
    EXPECT_TRUE(message.startsWith("Réglages refusés : ")) << message.toStdString();
    EXPECT_EQ(engine::toJson(p), engine::toJson(avant)) << "untouched on failure";
    // Broken current settings are an error here, even with nothing to merge, whereas
    // lireReglagesPlats reads such text as defaults. The different prefix tells the caller which
    // of the two inputs was at fault.
    EXPECT_FALSE(fusionnerReglages("{pas du json", QJsonObject{}, &p, &message));
    EXPECT_TRUE(message.startsWith("Réglages actuels illisibles : ")) << message.toStdString();
}

}  // namespace
}  // namespace vantorel::controle
