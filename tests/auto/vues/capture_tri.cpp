// The assisted-culling dock as the user sees it, for proofs under Xvfb:
//   arl_capture_tri <candidats|vide|annule> <png>
// candidats: the rows after an analysis of eight copies of the test JPEGs,
// two of them given a blurred picture; vide: an analysis that found nothing;
// annule: one row rejected, then the reject undone. Files in a temporary
// folder, never the user's.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdio>

#include "auto/vues/tri_assiste_dock.h"
#include "tests/auto/vues/tri_vues_support.h"
#include "ui/shell/widgets/style_demarrage.h"

using namespace vantorel;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: arl_capture_tri <candidats|vide|annule> <png>\n");
        return 2;
    }
    const QString mode = QString::fromUtf8(argv[1]);
    QApplication app(argc, argv);
    theme::appliquerStyleApplication(&app, 0, false);
    QTemporaryDir modeles;

    std::vector<std::string> noms;
    for (int i = 0; i < 8; ++i) noms.push_back("photo" + std::to_string(i) + ".jpg");
    essaisvues::CatalogueEssai c(noms);
    QDir source(QStringLiteral(ARL_TESTDATA_DIR "/jpeg"));
    const QStringList jpeg = source.entryList({QStringLiteral("*.JPG")}, QDir::Files);
    for (size_t i = 0; i < c.ids.size() && !jpeg.isEmpty(); ++i) {
        const QString chemin = QString::fromStdString(c.catalogue->photoById(c.ids[i])->file_path.str());
        QFile::remove(chemin);
        QFile::copy(source.filePath(jpeg[int(i) % jpeg.size()]), chemin);
    }
    std::map<std::string, double> nettetes;
    if (mode != QLatin1String("vide")) nettetes = {{"photo2.jpg", 0.1}, {"photo5.jpg", 0.3}};

    QMainWindow fenetre;
    fenetre.resize(560, 640);
    ContexteTriAssiste ctx;
    ctx.catalogue = [&c] { return c.catalogue; };
    ctx.selection = [&c] {
        QList<qint64> ids;
        for (qint64 id : c.ids) ids << id;
        return ids;
    };
    TriAssisteDock* dock = creerDockTriAssiste(&fenetre, std::move(ctx));
    dock->setRacineModeles(modeles.path());
    dock->setDossierCache(modeles.filePath(QStringLiteral("cache")));
    dock->setChargeur(essaisvues::chargeurNettetes(nettetes));
    fenetre.setCentralWidget(new QWidget);
    dock->show();
    fenetre.show();
    fenetre.resizeDocks({dock}, {400}, Qt::Horizontal);

    QSignalSpy fin(dock, &TriAssisteDock::analyseTerminee);
    if (!dock->lancerAnalyse() || !fin.wait(60000)) return 1;
    while (dock->analyseEnCours() || dock->vignettesEnCours()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (mode == QLatin1String("annule")) {
        const QList<qint64> ids = dock->candidatsAffiches();
        if (ids.isEmpty() || !dock->rejeter(ids.front()) || !dock->annulerDernierRejet()) return 1;
        while (dock->vignettesEnCours()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QCoreApplication::processEvents();
    return dock->grab().save(QString::fromUtf8(argv[2])) ? 0 : 1;
}
