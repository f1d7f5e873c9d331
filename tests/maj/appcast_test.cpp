// The feed reader: items kept and skipped, bounds, versions compared.

#include "maj/appcast.h"

#include <gtest/gtest.h>

using namespace vantorel::maj;

namespace {

// Checks the feed reader on documents built in memory, with neither network nor files. Small
// helpers wrap an attribute string into a minimal feed, so a case spells out only its enclosure.
// The signature used here has the right length, 64 bytes, but comes from no key: lireFlux takes no
// key and judges only its form.
const QByteArray kSignature = QByteArray(64, 'S').toBase64();

QByteArray item(const QByteArray& attributs) {
    return "<item><title>t</title><enclosure " + attributs + "/></item>";
}

QByteArray rss(const QByteArray& items) { return "<rss version=\"2.0\"><channel>" + items + "</channel></rss>"; }

}  // namespace

TEST(AppcastTest, ItemsNeedAllFourFields) {
    struct Cas {
        const char* nom;
        QByteArray attributs;
        bool garde;
    };
    const QByteArray sig = " edSignature=\"" + kSignature + "\"";
    const Cas cas[] = {
        {"complet", "url=\"https://a.fr/p\" length=\"10\" version=\"1.0.17\"" + sig, true},
        {"sans version", "url=\"https://a.fr/p\" length=\"10\"" + sig, false},
        {"sans longueur", "url=\"https://a.fr/p\" version=\"2\"" + sig, false},
        {"longueur nulle", "url=\"https://a.fr/p\" length=\"0\" version=\"2\"" + sig, false},
        {"sans signature", "url=\"https://a.fr/p\" length=\"10\" version=\"2\"", false},
        {"signature courte", "url=\"https://a.fr/p\" length=\"10\" version=\"2\" edSignature=\"AAAA\"", false},
        {"adresse de fichier", "url=\"file:///etc/passwd\" length=\"10\" version=\"2\"" + sig, false},
        {"adresse sans hôte", "url=\"https:///p\" length=\"10\" version=\"2\"" + sig, false},
    };
    for (const Cas& c : cas) {
        QString erreur;
        const auto entrees = lireFlux(rss(item(c.attributs)), &erreur);
        // A rejected item is not an error: the feed still reads, with zero entries.
        ASSERT_TRUE(entrees.has_value()) << c.nom << erreur.toStdString();
        EXPECT_EQ(entrees->size(), c.garde ? 1 : 0) << c.nom;
    }
}

TEST(AppcastTest, BadDocumentsAreRefused) {
    // An unclosed document, a wrong root and a document type with an entity all fail as a whole,
    // as does a text one byte over kTailleMaxFlux.
    const QByteArray cas[] = {
        "pas du xml",
        "<html><body/></html>",
        "<rss><channel><item>",
        "<!DOCTYPE rss [<!ENTITY a \"aaaa\">]><rss>&a;</rss>",
        QByteArray(kTailleMaxFlux + 1, ' '),
    };
    for (const QByteArray& texte : cas) {
        QString erreur;
        EXPECT_FALSE(lireFlux(texte, &erreur).has_value()) << texte.left(40).toStdString();
        EXPECT_FALSE(erreur.isEmpty());
    }
}

TEST(AppcastTest, VersionsCompareNumberByNumber) {
    // As text "1.0.17" would sort before "1.0.9"; as numbers 17 is above 9. Missing parts count as
    // zero.
    EXPECT_GT(comparerVersions(QStringLiteral("1.0.17"), QStringLiteral("1.0.9")), 0);
    EXPECT_EQ(comparerVersions(QStringLiteral("1.0"), QStringLiteral("1.0.0")), 0);
    EXPECT_LT(comparerVersions(QStringLiteral("1.0.16"), QStringLiteral("1.1")), 0);
    QList<EntreeFlux> entrees;
    // The newest is in the middle, so taking the first or last entry would fail.
    for (const char* v : {"1.0.15", "1.0.18", "1.0.17"}) {
        EntreeFlux e;
        e.version = QString::fromLatin1(v);
        entrees.append(e);
    }
    EXPECT_EQ(plusRecente(entrees, QStringLiteral("1.0.16"))->version, QStringLiteral("1.0.18"));
    // An equal version is not newer.
    EXPECT_FALSE(plusRecente(entrees, QStringLiteral("1.0.18")).has_value());
}

TEST(AppcastTest, SignaturesDecodeFromRawOrBase64) {
    const QByteArray brute(64, '\x7f');
    EXPECT_EQ(decoderSignature(brute), brute);
    EXPECT_EQ(decoderSignature("  " + brute.toBase64() + "\n"), brute);
    // Valid Base64, but only three bytes once decoded.
    EXPECT_TRUE(decoderSignature("AAAA").isEmpty());
    EXPECT_TRUE(decoderSignature("!!!").isEmpty());
    // An Ed25519 public key has 32 bytes, so 31 are refused.
    EXPECT_FALSE(signatureValide("x", brute, QByteArray(31, 'k')));
}
