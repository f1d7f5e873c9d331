// A JSON text read in pieces, as the Auto panel reads its run journal, and
// read whole: the same object, or an error for both.

#include <cstdint>
#include <cstdlib>

#include <QCoreApplication>
#include <QJsonDocument>

#include "auto/vues/json_par_morceaux.h"
#include "fuzz_support.h"

ARL_FUZZ_SEEDS({
    arl_fuzz::seed("objet", R"({"version":1,"ecritures":[{"id":"1","avant":"{}","ecrit":"{\"v\":1}"},)"
                            R"({"id":"2","avant":"","ecrit":"]"}],"photos":["1","2"]})");
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char nom[] = "arl_fuzz_json_par_morceaux";
    static char* argv[] = {nom, nullptr};
    static QCoreApplication* application = new QCoreApplication(argc, argv);
    (void)application;
    const QByteArray texte(reinterpret_cast<const char*>(data), qsizetype(size));
    QJsonParseError entier{}, morceaux{};
    const QJsonDocument attendu = QJsonDocument::fromJson(texte, &entier);
    const QJsonDocument lu = vantorel::lireJsonParMorceaux(texte, &morceaux, 8);
    if (entier.error != morceaux.error) std::abort();
    if (entier.error == QJsonParseError::NoError && attendu != lu) std::abort();
    return 0;
}
