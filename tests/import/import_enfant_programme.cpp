// A copy import run in a program of its own, for the tests that kill it in
// the middle of a copy: writes "fichier <i>" on standard output after each
// file the catalogue took, then "fini <ajoutées> <doublons>".
//
//   arl_import_enfant <catalogue> <source> <destination>

#include <QCoreApplication>
#include <QSettings>

#include <cstdio>
#include <memory>
#include <string>

#include "catalog/catalog.h"
#include "import/import_worker.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <catalogue> <source> <destination>\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneTests"));
    app.setApplicationName(QStringLiteral("import-enfant"));
    std::string erreur;
    std::shared_ptr<vantorel::Catalog> catalogue = vantorel::Catalog::open(argv[1], &erreur);
    if (!catalogue) {
        std::printf("refus %s\n", erreur.c_str());
        return 1;
    }
    vantorel::ImportOptions o;
    o.sourceFolder = QString::fromLocal8Bit(argv[2]);
    o.copyFiles = true;
    o.destination = QString::fromLocal8Bit(argv[3]);
    o.organizeByDate = false;
    o.reprendreLightroom = false;
    vantorel::ImportWorker travail(catalogue, o);
    travail.setApresFichier([](int i, int) {
        std::printf("fichier %d\n", i);
        std::fflush(stdout);
    });
    int ajoutees = -1, doublons = -1;
    QObject::connect(&travail, &vantorel::ImportWorker::finished, [&](int a, int d, int) {
        ajoutees = a;
        doublons = d;
    });
    travail.run();
    std::printf("fini %d %d\n", ajoutees, doublons);
    return 0;
}
