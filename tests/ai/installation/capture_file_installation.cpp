// A panel's status line bound to the automatic installation queue, for
// proofs under Xvfb; the queue installs the denoise package from a server on
// 127.0.0.1 through the program's own transport:
//   arl_capture_file_installation <attente|telechargement|echec|installe> <png>
// attente: planned, before the download; telechargement: the server sends
// half the package and stalls; echec: the server answers 404 once;
// installe: the whole package, checked and installed.
// Settings and the model store in a temporary folder, never the user's.

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "ai/empreintes.h"
#include "ai/installation/service_installation.h"
#include "ai/model_catalogue.h"
#include "tests/ai/installation/serveur_http.h"
#include "tests/support/zip_ecriture.h"

using namespace vantorel;

namespace {

void attendre(const std::function<bool()>& fait, int ms) {
    QElapsedTimer t;
    t.start();
    while (!fait() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir dossier;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dossier.path());
    ::setenv("ARL_CACHE_MODELES", qPrintable(dossier.path() + QStringLiteral("/cache")), 1);
    ::setenv("ARL_MODELES_EMBARQUES", "", 1);
    ::setenv("ARL_DELAIS_ESSAIS_MS", "0", 1);
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCapture"));
    app.setApplicationName(QStringLiteral("file"));
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage : arl_capture_file_installation <attente|telechargement|echec|installe> <png>\n");
        return 2;
    }
    const QString etat = args[1];
    std::string graphe(24 << 20, '\0');
    for (size_t i = 0; i < graphe.size(); i += 4096) graphe[i] = char(i / 4096);
    const std::string paquet = arl_test::zipStocke({{"denoise-nafnet/model.onnx", graphe}});
    const std::string fichier = (dossier.path() + QStringLiteral("/paquet")).toStdString();
    std::ofstream(fichier, std::ios::binary) << paquet;
    ai::poserEmpreintesDeReference({{"denoise-nafnet.dtmodel", ai::sha256DuFichier(fichier)}});
    arl_test::ServeurHttp serveur(paquet);
    const char* chemin = etat == QLatin1String("installe") ? "/paquets" : etat == QLatin1String("echec") ? "/absent"
                                                                                                       : "/moitie";
    ::setenv("ARL_SOURCE_MODELES", serveur.url(chemin).c_str(), 1);

    QWidget panneau;
    panneau.setWindowTitle(QStringLiteral("Débruitage IA"));
    auto* mise = new QVBoxLayout(&panneau);
    auto* label = new QLabel(&panneau);
    label->setWordWrap(true);
    auto* bouton = new QPushButton(&panneau);
    mise->addWidget(label);
    mise->addWidget(bouton);
    panneau.resize(460, 120);
    panneau.show();

    ServiceInstallation* file = ServiceInstallation::instance();
    std::vector<ServiceInstallation::Paquet> plan;
    if (etat == QLatin1String("attente")) {
        // The plan as a run posts it, before its first download.
        ServiceInstallation::Paquet p;
        p.cle = QStringLiteral("denoise-nafnet.dtmodel");
        p.modeles = {ai::kModeleDebruitage};
        p.taille = ai::tailleAnnonceeDuPaquet("denoise-nafnet.dtmodel");
        file->poserPlan({p});
    } else {
        file->demarrerSansGarde(dossier.path() + QStringLiteral("/magasin"), {QStringLiteral("denoise-nafnet.dtmodel")});
        attendre([&] { return file->priseEnCharge(ai::kModeleDebruitage) || !file->enCours(); }, 10000);
    }
    file->habiller(ai::kModeleDebruitage, label, bouton, {});
    if (etat == QLatin1String("telechargement"))
        attendre([&] { return file->suivi(ai::kModeleDebruitage).recus > 0; }, 20000);
    else if (etat != QLatin1String("attente"))
        attendre([&] { return !file->enCours(); }, 60000);
    if (etat == QLatin1String("installe")) label->setText(file->ligneEtat(ai::kModeleDebruitage));
    attendre([] { return false; }, 600);
    const QImage capture = panneau.grab().toImage();
    std::printf("%s\n", qPrintable(label->text()));
    file->arreter();
    if (capture.isNull() || !capture.save(args[2])) {
        std::fprintf(stderr, "capture impossible : %s\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
