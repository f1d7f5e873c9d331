// The review server's request reader on any bytes a client sends: an answer
// is a known refusal, a request to handle keeps to the limits, and waiting
// happens only while the header can still end within its bound.

#include <cstdint>
#include <cstdlib>

#include <QByteArray>

#include "fuzz_support.h"
#include "tether/requete_revue.h"

ARL_FUZZ_SEEDS({
    arl_fuzz::seed("sante", "GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
    arl_fuzz::seed("note", "POST /note?t=0 HTTP/1.1\r\nContent-Length: 12\r\n\r\nid=7&heart=1");
    arl_fuzz::seed("fragmente", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n");
    arl_fuzz::seed("double", "POST / HTTP/1.1\r\nContent-Length: 5\r\ncontent-length: 05\r\n\r\nabcde");
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::tether;
    const QByteArray tampon(reinterpret_cast<const char*>(data), static_cast<qsizetype>(std::min<size_t>(size, kTamponMax)));
    const LectureRequete l = lireRequete(tampon);
    switch (l.etat) {
    case LectureRequete::Attendre:
        if (tampon.size() > kEnTeteMax && tampon.indexOf("\r\n\r\n") < 0) abort();
        break;
    case LectureRequete::Repondre:
        if (l.status != 400 && l.status != 411 && l.status != 413 && l.status != 431) abort();
        if (l.corpsReponse.isEmpty() || reponseHttp(l.status, l.raison, l.type, l.corpsReponse).isEmpty()) abort();
        break;
    case LectureRequete::Traiter:
        if (l.corps.size() > kCorpsMax || l.methode.isEmpty() || !l.cible.startsWith(QLatin1Char('/'))) abort();
        if (tampon.indexOf("\r\n\r\n") > kEnTeteMax) abort();
        break;
    }
    return 0;
}
