/*
 * Turns the bytes of an update feed into a list of entries and picks the version to offer. The
 * module checks the feed with signatureValide, on a signature normalised by decoderSignature, then
 * gives the same bytes to lireFlux and its entries to plusRecente, which ranks them with
 * comparerVersions. That order matters because lireFlux does not check the feed's signature
 * itself. The functions share no state, and failures come back as false, an empty value or, from
 * lireFlux, a reason.
 */
#include "maj/appcast.h"

#include <QStringList>
#include <QXmlStreamReader>

#include <openssl/evp.h>

#include <memory>

namespace vantorel::maj {

namespace {

// The value of an attribute by its local name, whatever its namespace.
QString attribut(const QXmlStreamAttributes& attributs, QStringView nom) {
    for (const QXmlStreamAttribute& a : attributs)
        if (a.name() == nom) return a.value().toString();
    return {};
}

// Version, address, length and signature must all be present and well formed; title and notes may
// be missing. The signature is judged by its size only.
bool entreeComplete(const EntreeFlux& e) {
    const QString schema = e.adresse.scheme().toLower();
    return !e.version.isEmpty() && e.adresse.isValid() && !e.adresse.host().isEmpty() &&
           (schema == QLatin1String("https") || schema == QLatin1String("http")) && e.longueur > 0 &&
           e.signature.size() == 64;
}

}  // namespace

QByteArray decoderSignature(const QByteArray& texte) {
    // The raw form is tested before trimming, since raw bytes can happen to be white space at
    // either end. The Base64 text of 64 bytes has at least 86 characters, so it is not mistaken
    // for the raw form.
    if (texte.size() == 64) return texte;
    const QByteArray propre = texte.trimmed();
    const auto decode = QByteArray::fromBase64Encoding(propre, QByteArray::AbortOnBase64DecodingErrors);
    if (!decode || decode.decoded.size() != 64) return {};
    return decode.decoded;
}

bool signatureValide(const QByteArray& donnees, const QByteArray& signature, const QByteArray& clePublique) {
    // OpenSSL is given 32 and 64 as fixed lengths below, so shorter arrays must be turned away
    // first or it would read past their end.
    if (signature.size() != 64 || clePublique.size() != 32) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> cle(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(clePublique.constData()), 32),
        &EVP_PKEY_free);
    if (!cle) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 does its own hashing, hence the null digest here and the single call on the whole
    // data below. Results are compared with 1 because OpenSSL may report errors as negative
    // values.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, cle.get()) != 1) return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()), 64,
                            reinterpret_cast<const unsigned char*>(donnees.constData()),
                            static_cast<size_t>(donnees.size())) == 1;
}

std::optional<QList<EntreeFlux>> lireFlux(const QByteArray& xml, QString* erreur) {
    const auto echec = [&](const QString& pourquoi) -> std::optional<QList<EntreeFlux>> {
        if (erreur != nullptr) *erreur = pourquoi;
        return std::nullopt;
    };
    if (xml.size() > kTailleMaxFlux) return echec(QStringLiteral("flux de mises à jour trop grand"));
    QXmlStreamReader lecteur(xml);
    // No DTD, no entity of the document's own.
    lecteur.setNamespaceProcessing(true);
    QList<EntreeFlux> entrees;
    bool rss = false;
    std::optional<EntreeFlux> courante;
    while (!lecteur.atEnd()) {
        const QXmlStreamReader::TokenType jeton = lecteur.readNext();
        if (jeton == QXmlStreamReader::DTD) return echec(QStringLiteral("flux de mises à jour avec une DTD"));
        if (jeton == QXmlStreamReader::StartElement) {
            const QStringView nom = lecteur.name();
            if (!rss) {
                if (nom != QLatin1String("rss")) return echec(QStringLiteral("le flux n’est pas un document RSS"));
                rss = true;
            } else if (nom == QLatin1String("item")) {
                courante = EntreeFlux{};
            } else if (courante) {
                if (nom == QLatin1String("title")) {
                    courante->titre = lecteur.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                } else if (nom == QLatin1String("description")) {
                    courante->notes = lecteur.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                } else if (nom == QLatin1String("version") && courante->version.isEmpty()) {
                    courante->version = lecteur.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                } else if (nom == QLatin1String("enclosure")) {
                    const QXmlStreamAttributes a = lecteur.attributes();
                    courante->adresse = QUrl(attribut(a, u"url"), QUrl::StrictMode);
                    bool ok = false;
                    const qint64 n = attribut(a, u"length").toLongLong(&ok);
                    // A missing or malformed length becomes 0, which entreeComplete rejects.
                    courante->longueur = ok ? n : 0;
                    // The enclosure's version wins whatever the order: it replaces one already
                    // read, and a later version element fills only an empty field. An element
                    // "1.0.9" with an enclosure "1.0.17" gives "1.0.17".
                    const QString v = attribut(a, u"version");
                    if (!v.isEmpty()) courante->version = v.trimmed();
                    courante->signature = decoderSignature(attribut(a, u"edSignature").toLatin1());
                }
            }
        } else if (jeton == QXmlStreamReader::EndElement && lecteur.name() == QLatin1String("item") && courante) {
            if (entreeComplete(*courante)) entrees.append(*courante);
            courante.reset();
        }
    }
    // A parse error also ends the loop, and the entries read before it are dropped. An empty list,
    // by contrast, means a readable feed with no complete item.
    if (lecteur.hasError())
        return echec(QStringLiteral("flux de mises à jour illisible (%1)").arg(lecteur.errorString()));
    if (!rss) return echec(QStringLiteral("le flux n’est pas un document RSS"));
    return entrees;
}

int comparerVersions(const QString& a, const QString& b) {
    const QStringList pa = a.trimmed().split(QLatin1Char('.'));
    const QStringList pb = b.trimmed().split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        // The missing third part of "1.0" reads as "0", so "1.0" and "1.0.0" compare equal.
        const QString x = i < pa.size() ? pa[i] : QStringLiteral("0");
        const QString y = i < pb.size() ? pb[i] : QStringLiteral("0");
        bool okx = false, oky = false;
        const qulonglong nx = x.toULongLong(&okx);
        const qulonglong ny = y.toULongLong(&oky);
        if (okx && oky) {
            if (nx != ny) return nx < ny ? -1 : 1;
        } else if (const int c = x.compare(y); c != 0) {
            return c < 0 ? -1 : 1;
        }
    }
    return 0;
}

std::optional<EntreeFlux> plusRecente(const QList<EntreeFlux>& entrees, const QString& versionCourante) {
    std::optional<EntreeFlux> meilleure;
    for (const EntreeFlux& e : entrees)
        if (comparerVersions(e.version, versionCourante) > 0 &&
            (!meilleure || comparerVersions(e.version, meilleure->version) > 0))
            meilleure = e;
    return meilleure;
}

}  // namespace vantorel::maj
