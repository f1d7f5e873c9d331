// Times the automatic queue over packages served by an outside HTTP server
// (for the comparison with curl, sha256sum and unzip of the same files):
//   arl_mesure_file_installation <base address> <store> <package>=<sha256>...
// Prints the run's milliseconds and each package's final state.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "ai/installation/service_installation.h"
#include "ai/model_catalogue.h"

using namespace vantorel;

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage : arl_mesure_file_installation <adresse> <magasin> <paquet>=<sha256>...\n");
        return 2;
    }
    ::setenv("ARL_SOURCE_MODELES", argv[1], 1);
    ::setenv("ARL_MODELES_EMBARQUES", "", 1);
    QCoreApplication app(argc, argv);
    std::map<std::string, std::string> empreintes;
    QStringList paquets;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        const size_t egal = a.find('=');
        if (egal == std::string::npos) return 2;
        empreintes[a.substr(0, egal)] = a.substr(egal + 1);
        paquets << QString::fromStdString(a.substr(0, egal));
    }
    if (!ai::poserEmpreintesDeReference(empreintes)) return 2;
    ServiceInstallation* file = ServiceInstallation::instance();
    QSignalSpy fin(file, &ServiceInstallation::terminee);
    QElapsedTimer t;
    t.start();
    file->demarrerSansGarde(QString::fromLocal8Bit(argv[2]), paquets);
    if (!fin.wait(600000)) return 1;
    std::printf("file %lld ms\n", static_cast<long long>(t.elapsed()));
    int code = 0;
    for (const QString& p : paquets) {
        const ServiceInstallation::Suivi s = file->suiviDuPaquet(p);
        std::printf("%s %d %s\n", qPrintable(p), int(s.etat), qPrintable(s.motif));
        if (s.etat != ServiceInstallation::Installe) code = 1;
    }
    return code;
}
