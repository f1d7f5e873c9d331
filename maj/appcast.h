#pragma once
// The update feed: an RSS "appcast" whose items name a version, a download
// address, a length and an Ed25519 signature of the download, and the
// detached Ed25519 signature of the feed file itself. Reading only: nothing
// here fetches, writes or runs anything. Any thread.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace vantorel::maj {

// Bounds of what a check reads from the network.
inline constexpr qint64 kTailleMaxFlux = 1 << 20;
inline constexpr qint64 kTailleMaxSignature = 4096;

struct EntreeFlux {
    QString version;
    QString titre;
    QString notes;  // shown as plain text
    QUrl adresse;   // http or https
    qint64 longueur = 0;
    QByteArray signature;  // 64 bytes
};

// The items of `xml` that carry all four fields; the others are skipped.
// Nothing, with a French reason, for a text that is not an RSS document or
// is larger than kTailleMaxFlux.
std::optional<QList<EntreeFlux>> lireFlux(const QByteArray& xml, QString* erreur);

// A signature given as its 64 raw bytes or as their Base64 text (white space
// around it allowed); empty when it is neither.
QByteArray decoderSignature(const QByteArray& texte);

// Whether `signature` (64 bytes) is the Ed25519 signature of `donnees` by
// the raw 32-byte public key `clePublique` (OpenSSL EVP_DigestVerify).
bool signatureValide(const QByteArray& donnees, const QByteArray& signature, const QByteArray& clePublique);

// Dotted versions compared number by number ("1.0.17" > "1.0.9"); a missing
// part counts 0, a part that is not a number compares as text. <0, 0, >0.
int comparerVersions(const QString& a, const QString& b);

// The item of the highest version above `versionCourante`, if any.
std::optional<EntreeFlux> plusRecente(const QList<EntreeFlux>& entrees, const QString& versionCourante);

}  // namespace vantorel::maj
