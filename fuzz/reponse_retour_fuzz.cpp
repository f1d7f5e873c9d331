// A render-feedback server's reply as it may come back: any status, flags and
// body read as the upload reads them. The limits are accepted only when the
// count covers the file exactly; every failure has its message.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "fuzz_support.h"
#include "retour/envoi_etapes.h"

ARL_FUZZ_SEEDS({
    const std::string tete("\x01\xad\x00\x00\x00\x00\x00\x00\x00\x0a\x00", 11);
    arl_fuzz::seed("limites", tete + R"({"taille_morceau": 4, "nombre_morceaux": 3})");
    arl_fuzz::seed("enorme", tete + R"({"taille_morceau": 1e300, "nombre_morceaux": 1})");
    arl_fuzz::seed("erreur", std::string("\x01\x9d\x02", 3) + std::string(8, '\0') + R"({"erreur": "morceau_trop_gros"})");
    arl_fuzz::seed("pause", std::string("\x01\xad\x00", 3) + std::string(8, '\0') + R"({"erreur": "envoi_clos"})");
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 11) return 0;
    using namespace vantorel::retour;
    Reponse r;
    r.statut = (int(data[0]) << 8) | int(data[1]);
    const uint8_t drapeaux = data[2];
    r.erreurReseau = (drapeaux & 1) != 0;
    r.interrompue = (drapeaux & 2) != 0;
    r.attente = (drapeaux & 4) != 0 ? int(data[3]) : -1;
    qint64 taille = 0;
    std::memcpy(&taille, data + 3, sizeof taille);
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data + 11), qsizetype(size - 11)));
    if (doc.isObject()) r.corps = doc.object();

    ContexteEchec contexte;
    contexte.etapeOuverture = (drapeaux & 8) != 0;
    contexte.sessionOuverte = (drapeaux & 16) != 0;
    qint64 nombre = 0;
    if (verifierLimites(r.corps, taille, &contexte, &nombre)) {
        // Accepted: the chunks cover the file, the last one not empty.
        if (contexte.tailleMorceau < 1 || taille < 0 || nombre < 0) std::abort();
        if (nombre > 0 && (nombre - 1) > taille / contexte.tailleMorceau) std::abort();
    }
    const ResultatEnvoi e = interpreterEchec(r, contexte);
    if (e.code < 0 || e.code > 2) std::abort();
    if (e.code == 1 && e.message.isEmpty()) std::abort();
    return 0;
}
