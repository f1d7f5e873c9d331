// The update feed as a server may send it: any bytes read as an appcast. A
// read feed keeps only complete items (a version, an http or https address
// with a host, a positive length, a 64-byte signature); a refused one gives
// a reason. The newest item is above the running version.

#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "fuzz_support.h"
#include "maj/appcast.h"

ARL_FUZZ_SEEDS({
    const std::string sig = QByteArray(64, 'S').toBase64().toStdString();
    arl_fuzz::seed("un", "<rss version=\"2.0\"><channel><item><title>1.0.17</title><description>notes</description>"
                         "<enclosure url=\"https://a.fr/p.tar.gz\" length=\"10\" version=\"1.0.17\" edSignature=\"" +
                             sig + "\"/></item></channel></rss>");
    arl_fuzz::seed("espace", "<rss xmlns:arl=\"x\"><channel><item><arl:version>2</arl:version><enclosure "
                             "url=\"http://h/p\" length=\"1\" arl:edSignature=\"" + sig + "\"/></item></channel></rss>");
    arl_fuzz::seed("dtd", "<!DOCTYPE rss [<!ENTITY a \"b\">]><rss>&a;</rss>");
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray texte(reinterpret_cast<const char*>(data), qsizetype(size));
    QString erreur;
    const auto entrees = vantorel::maj::lireFlux(texte, &erreur);
    if (!entrees) {
        if (erreur.isEmpty()) std::abort();
        return 0;
    }
    for (const vantorel::maj::EntreeFlux& e : *entrees) {
        const QString schema = e.adresse.scheme().toLower();
        if (e.version.isEmpty() || e.longueur <= 0 || e.signature.size() != 64 || e.adresse.host().isEmpty() ||
            (schema != QLatin1String("https") && schema != QLatin1String("http")))
            std::abort();
    }
    const QString courante = QStringLiteral("1.0.16");
    if (const auto recente = vantorel::maj::plusRecente(*entrees, courante))
        if (vantorel::maj::comparerVersions(recente->version, courante) <= 0) std::abort();
    vantorel::maj::signatureValide(texte, texte.left(64), texte.left(32));
    return 0;
}
