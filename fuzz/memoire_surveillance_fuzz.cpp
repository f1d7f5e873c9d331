// The memory file of the watched folders: any bytes as
// "<catalogue>.surveillance.json". Whatever is read, every entry kept has a
// path and is recognised again, and writing it back reads the same.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <QFile>
#include <QString>

#include "fuzz_support.h"
#include "ui/shell/dossiers_surveilles.h"

ARL_FUZZ_SEEDS({
    arl_fuzz::seed("memoire", R"({"version":1,"fichiers":[{"chemin":"/p/a.jpg","taille":12,"mtime":1700000000000}]})");
    arl_fuzz::seed("vide", R"({"fichiers":[{"chemin":""},{"taille":"x"}]})");
    arl_fuzz::seed("tableau", "[1,2,3]");
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string catalogue = (arl_fuzz::scratchDir() / "Photos.vtcat").string();
    {
        std::ofstream f(catalogue + ".surveillance.json", std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    vantorel::DossiersSurveilles service(QString::fromStdString(catalogue));
    service.chargerMemoire();
    service.sauverMemoire();
    vantorel::DossiersSurveilles relu(QString::fromStdString(catalogue));
    relu.chargerMemoire();
    QFile a(service.cheminMemoire());
    if (!a.open(QIODevice::ReadOnly)) std::abort();
    const QByteArray premier = a.readAll();
    relu.sauverMemoire();
    QFile b(relu.cheminMemoire());
    if (!b.open(QIODevice::ReadOnly) || b.readAll() != premier) std::abort();
    return 0;
}
