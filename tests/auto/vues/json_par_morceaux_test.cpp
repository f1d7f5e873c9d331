// A JSON object read in pieces gives what one reading of the whole text
// gives: the same object, or an error where the whole text has one.
#include "auto/vues/json_par_morceaux.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <random>
#include <string>

#include "tests/auto/vues/panneau_auto_support.h"

namespace vantorel {
namespace {

void comparer(const QByteArray& texte, qsizetype seuil) {
    SCOPED_TRACE(texte.left(200).toStdString());
    QJsonParseError attendu{}, lu{};
    const QJsonDocument entier = QJsonDocument::fromJson(texte, &attendu);
    const QJsonDocument morceaux = lireJsonParMorceaux(texte, &lu, seuil);
    EXPECT_EQ(lu.error, attendu.error);
    if (attendu.error == QJsonParseError::NoError) {
        EXPECT_EQ(morceaux, entier);
    }
}

QByteArray grandTableau(int n) {
    QByteArray t = "[";
    for (int i = 0; i < n; ++i) {
        if (i > 0) t += i % 3 == 0 ? " ,\n " : ",";
        t += R"({"id":")" + QByteArray::number(i) + R"(","avant":"{\"v\":1,\"a\":[1,\"]\"]}","ecrit":"x\\\"]"})";
    }
    return t + "]";
}

TEST(JsonParMorceaux, PiecesReadAsTheWholeText) {
    essaispanneau::preparer();
    const QByteArray tableau = grandTableau(200);
    const QByteArray cas[] = {
        "{\"version\":1,\"ecritures\":" + tableau + ",\"photos\":[\"1\",\"2\"]}",
        " {\"a\" : " + tableau + " , \"b\":" + tableau + ",\"c\":{\"d\":[1,2]}} ",
        "{\"a\":[" + QByteArray(5000, ' ') + "]}",
        "{\"a\":[1,2,3,\"x\",null,true,[4],{\"y\":5}" + QByteArray(3000, ' ') + "]}",
        // Faults inside or around a long array: the whole text's error.
        "{\"a\":" + tableau.chopped(1) + ",]}",
        "{\"a\":[," + tableau.mid(1) + "}",
        "{\"a\":" + tableau.chopped(1) + ",,1]}",
        "{\"a\":" + tableau + "} x",
        "{\"a\":" + tableau + ",\"a\":[1]}",
        "{\"a\":" + tableau.chopped(1) + "}",
        "{\"a\":" + tableau + ",\"b\":}",
        "{\"a\":" + tableau.left(tableau.size() / 2) + "\"}",
        "{\"a\\u0062\":" + tableau + "}",
        "[" + tableau + "]",
        "{}",
        "",
    };
    for (const QByteArray& texte : cas) comparer(texte, 64);
}

// One byte changed, dropped or added at a thousand places of a valid text,
// among the bytes the scan follows: each text reads as it reads whole.
TEST(JsonParMorceaux, OneByteFaultsReadAsTheWholeText) {
    essaispanneau::preparer();
    const QByteArray valide = "{\"a\":" + grandTableau(40) + ",\"b\":[\"x\",[1,{}]],\"c\":\"\\\\\"}";
    ASSERT_FALSE(QJsonDocument::fromJson(valide).isNull());
    const char octets[] = {'[', ']', '{', '}', ',', '"', '\\', ':', ' ', '1'};
    std::mt19937 hasard(147);
    for (int k = 0; k < 1000; ++k) {
        QByteArray texte = valide;
        const auto i = qsizetype(hasard() % std::uint32_t(texte.size()));
        const char c = octets[hasard() % sizeof(octets)];
        switch (k % 3) {
            case 0: texte[i] = c; break;
            case 1: texte.remove(i, 1); break;
            default: texte.insert(i, c); break;
        }
        comparer(texte, 64);
    }
}

}  // namespace
}  // namespace vantorel
