// The export dialog's upscale model installed from a server on 127.0.0.1
// through the program's HTTP transport, for proofs under Xvfb:
//   arl_capture_installation <progression|annule|installe> <png>
// progression: the server sends half the package and stalls; annule: the
// same, then Cancel; installe: the whole package, checked and installed.
// Settings and the model store in a temporary folder, never the user's.

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "ai/empreintes.h"
#include "ai/installation/model_installer.h"
#include "ai/model_catalogue.h"
#include "tests/ai/installation/serveur_http.h"
#include "tests/support/zip_ecriture.h"
#include "ui/export/export_dialog.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/style_demarrage.h"
#include "ui/shell/widgets/theme.h"

using namespace vantorel;

namespace {

// A condition that already holds returns before any event is processed. The function reports
// nothing, so a caller cannot tell success from a timeout, and a condition that is never true
// turns it into a plain pause during which the window still paints.
void attendre(const std::function<bool()>& fait, int ms) {
    QElapsedTimer t;
    t.start();
    while (!fait() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

int main(int argc, char** argv) {
    // Declared first, hence destroyed last: the folder outlives the dialog, the server and the
    // application, which may use paths inside it until they end.
    QTemporaryDir dossier;
    // The format and path must be set before the first QSettings is created, because
    // QSettings::setPath has no effect on existing objects.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dossier.path());
    ::setenv("XDG_DATA_HOME", qPrintable(dossier.path() + QStringLiteral("/donnees")), 1);
    ::setenv("ARL_CACHE_MODELES", qPrintable(dossier.path() + QStringLiteral("/cache")), 1);
    ::setenv("ARL_MODELES_EMBARQUES", "", 1);
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCapture"));
    app.setApplicationName(QStringLiteral("installation"));
    const QStringList args = app.arguments();
    // QApplication has already removed Qt's own options, such as -platform, so three arguments
    // means the program, the state and the picture.
    if (args.size() != 3) {
        std::fprintf(stderr, "usage : arl_capture_installation <progression|annule|installe> <png>\n");
        return 2;
    }
    const QString etat = args[1];
    theme::mac::releverSysteme();
    theme::appliquerStyleApplication(&app, 0, false);

    // A 48 MB package, within the size the catalogue announces.
    std::string graphe(24 << 20, '\0');
    // The fixed seed gives the same bytes, and so the same package content, on each run.
    std::mt19937 g(3);
    for (char& c : graphe) c = static_cast<char>(g());
    const std::string paquet = arl_test::zipStocke(
        {{"upscale-realplksr/model_x2.onnx", graphe}, {"upscale-realplksr/model_x4.onnx", graphe}});
    const QString fichier = dossier.path() + QStringLiteral("/paquet");
    {
        // This copy serves only for the digest, since sha256DuFichier takes a path; the server
        // gets the same bytes from memory. Closing the file flushes it, without which the digest
        // could miss its end.
        std::FILE* f = std::fopen(qPrintable(fichier), "wb");
        std::fwrite(paquet.data(), 1, paquet.size(), f);
        std::fclose(f);
    }
    ai::poserEmpreintesDeReference({{"upscale-realplksr.dtmodel", ai::sha256DuFichier(fichier.toStdString())}});
    arl_test::ServeurHttp serveur(paquet);
    // Any word but installe takes the /moitie address.
    const bool complet = etat == QLatin1String("installe");
    ::setenv("ARL_SOURCE_MODELES", serveur.url(complet ? "/paquets" : "/moitie").c_str(), 1);
    ::setenv("ARL_DELAI_INACTIVITE_MS", "600000", 1);

    // The limit is static and set before the dialog is built, so it already counts for the first
    // layout.
    ExportDialog::poserHauteurMaximale(1000);
    ExportDialog d(2, nullptr);
    auto* mode = d.findChild<QComboBox*>(QStringLiteral("resizeModeCombo"));
    mode->setCurrentIndex(mode->findData(1));
    d.findChild<CollapsibleSection*>(QStringLiteral("exportSectionDimension"))->setExpanded(true);
    d.show();
    attendre([] { return false; }, 300);
    auto* installer = d.findChild<QPushButton*>(QStringLiteral("upscaleInstallBtn"));
    auto* note = d.findChild<QLabel*>(QStringLiteral("upscaleNote"));
    installer->click();
    if (complet) {
        // The 60 seconds are a ceiling. When they run out the picture is still taken, and the note
        // printed at the end tells which state was reached.
        attendre([&] { return note->text() == QDialog::tr("Modèle installé."); }, 60000);
    } else {
        attendre([&] { return note->text().contains(QStringLiteral("sur")); }, 60000);
        if (etat == QLatin1String("annule")) {
            d.findChild<QPushButton*>(QStringLiteral("upscaleInstallCancelBtn"))->click();
            // The install button being visible is taken as the sign that the cancellation is over.
            attendre([&] { return installer->isVisible(); }, 60000);
        }
    }
    attendre([] { return false; }, 400);
    const QImage capture = d.grab().toImage();
    // QImage picks the file format from the path's extension.
    if (capture.isNull() || !capture.save(args[2])) {
        std::fprintf(stderr, "capture impossible : %s\n", qPrintable(args[2]));
        return 1;
    }
    std::printf("%s : %s\n", qPrintable(etat), qPrintable(note->text()));
    return 0;
}
