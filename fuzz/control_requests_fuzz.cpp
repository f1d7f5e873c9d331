// Lines of the local control socket: any bytes as a request line, and any
// JSON object as a client's flat develop values over a photo's settings. A
// refusal always comes with a message; an accepted flat object gives a
// partial that the settings merge judges without crashing.

#include <cstdint>
#include <cstdlib>
#include <string>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "automation/control_protocol.h"
#include "automation/develop_vocabulary.h"
#include "engine/model/develop_json.h"
#include "fuzz_support.h"

ARL_FUZZ_SEEDS({
    arl_fuzz::seed("requete", R"({"id":7,"commande":"set_settings","jeton":"abc","client":"script",)"
                              R"("arguments":{"confirmer":true,"settings":{"exposure":0.5,"black_and_white":true}}})");
    arl_fuzz::seed("sans_commande", R"({"id":[1,{"a":null}],"arguments":null})");
    arl_fuzz::seed("plats", R"({"arguments":{"settings":{"grain":-0.25,"zzz":1,"contrast":1e308}},"commande":"x"})");
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray ligne(reinterpret_cast<const char*>(data), qsizetype(size));
    vantorel::controle::Requete r;
    QString message;
    const bool accepte = vantorel::controle::lireRequete(ligne.trimmed(), &r, &message);
    if (accepte != message.isEmpty() || (accepte && r.commande.isEmpty()) || r.client.size() > 40) std::abort();
    (void)vantorel::controle::reponseErreur(r.id, message);
    if (!accepte) return 0;

    const QJsonObject plats = r.arguments.value(QLatin1String("settings")).toObject();
    vantorel::engine::DevelopParams actuels;
    actuels.exposure = 4;
    const std::string texte = vantorel::engine::toJson(actuels);
    for (const bool relatif : {false, true}) {
        QJsonObject partiel{{QStringLiteral("avant"), 1}};
        message.clear();
        const bool ok = vantorel::controle::platsVersPartiel(plats, texte, relatif, &partiel, &message);
        if (ok == !message.isEmpty()) std::abort();
        if (!ok) {
            if (partiel != QJsonObject{{QStringLiteral("avant"), 1}}) std::abort();
            continue;
        }
        vantorel::engine::DevelopParams fusion;
        if (!vantorel::controle::fusionnerReglages(texte, partiel, &fusion, &message)) std::abort();
    }
    return 0;
}
