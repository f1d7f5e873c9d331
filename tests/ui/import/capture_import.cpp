// The import and relink dialogs as the user sees them, for proofs under Xvfb:
//   arl_capture_import <dossier|carte|reconnecter|lightroom|nuage|nuagerapport> <classique|sombre> <png>
// dossier: the grid of the test JPEGs with a refused file; carte: a memory
// card (a folder with DCIM, fed through the volume seam) opened; reconnecter:
// the relink dialog over a catalogue whose originals moved; lightroom: the
// report window after a real import of the test Lightroom catalogue into an
// empty catalogue; nuage: the import dialog previewing a Lightroom cloud
// library against a catalogue of copies of the test JPEGs, with its
// proposals; nuagerapport: the proposals' report window. Settings and files
// in temporary folders, never the user's.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

#include "catalog/catalog.h"
#include "import/lrcat_import_worker.h"
#include "platform/volumes_amovibles.h"
#include "tests/import/lightroom/cloud_fixture.h"
#include "ui/import/import_dialog.h"
#include "ui/import/lrcat_import_dialog.h"
#include "ui/import/reconnect_dialog.h"
#include "ui/shell/widgets/modes_apparence.h"
#include "ui/shell/widgets/style_demarrage.h"
#include "ui/shell/widgets/theme.h"

using namespace vantorel;

namespace {

void attendreCapture(const std::function<bool()>& fait, int ms) {
    QElapsedTimer t;
    t.start();
    while (!fait() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

QString testdata(const QString& relatif) { return QStringLiteral(ARL_TESTDATA_DIR "/") + relatif; }

bool enregistrer(QWidget& w, const QString& png) {
    attendreCapture([] { return false; }, 700);
    const QImage capture = w.grab().toImage();
    if (capture.isNull() || !capture.save(png)) {
        std::fprintf(stderr, "capture impossible : %s\n", qPrintable(png));
        return false;
    }
    return true;
}

bool grillePrete(ImportDialog& d, int n) {
    auto* g = d.findChild<QListWidget*>(QStringLiteral("importGrid"));
    return d.scansActifs() == 0 && g->count() == n;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir reglages;
    QTemporaryDir fichiers;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCapture"));
    app.setApplicationName(QStringLiteral("import"));
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage : arl_capture_import <dossier|carte|reconnecter|lightroom> <classique|sombre> <png>\n");
        return 2;
    }
    const QString genre = args[1];
    theme::mac::releverSysteme();
    int numero = 0;
    if (args[2] != QLatin1String("classique")) {
        theme::detail::gModeSession = theme::modeDepuisNom(args[2]);
        numero = theme::themeDuMode(theme::detail::gModeSession);
    }
    theme::appliquerStyleApplication(&app, numero, false);
    QSettings().setValue(QStringLiteral("import/destinationDefaut"), QStringLiteral("/home/ana/Images"));

    if (genre == QLatin1String("reconnecter")) {
        std::string erreur;
        std::shared_ptr<Catalog> cat(Catalog::open(fichiers.filePath("cat.ardelune").toStdString(), &erreur).release());
        if (!cat) return 1;
        for (const char* nom : {"2019/IMG_0101.JPG", "2019/IMG_0102.JPG", "2020/DSC_0007.JPG", "2020/DSC_0010.NEF"}) {
            PhotoRecord r;
            const QString chemin = QStringLiteral("/media/ana/Ancien disque/Photos/") + QString::fromLatin1(nom);
            r.file_path = chemin.toStdString();
            r.file_name = QFileInfo(chemin).fileName().toStdString();
            r.ext = QFileInfo(chemin).suffix().toLower().toStdString();
            cat->addPhoto(r);
        }
        ReconnectDialog d(cat);
        d.findChild<QLineEdit*>(QStringLiteral("reconnecterNouveau"))->setText(QStringLiteral("/media/ana/Photos/"));
        d.show();
        attendreCapture([&] { return !d.scanEnCours(); }, 20000);
        return enregistrer(d, args[3]) ? 0 : 1;
    }

    if (genre == QLatin1String("lightroom")) {
        std::string erreur;
        std::shared_ptr<Catalog> cat(Catalog::open(fichiers.filePath("Catalogue.vtcat").toStdString(), &erreur).release());
        if (!cat) return 1;
        const QString lrcat = testdata(QStringLiteral("catalogs/lrcat5_test_catalog_1.lrcat"));
        LrcatImportWorker travail(cat, lrcat, lrcat::LrImportOptions{});
        travail.run();
        QDialog* rapport = LrcatImportDialog::makeReportDialog(
            travail.report, lrcat, travail.catalogVersion, travail.cameraRawVersion, nullptr,
            [](const QString&, QString*) { return true; }, false);
        rapport->show();
        return enregistrer(*rapport, args[3]) ? 0 : 1;
    }

    if (genre == QLatin1String("nuage") || genre == QLatin1String("nuagerapport")) {
        namespace fs = std::filesystem;
        namespace tc = lrcat::testcloud;
        const fs::path racine = fichiers.path().toStdString();
        std::string erreur;
        std::shared_ptr<Catalog> cat(Catalog::open((racine / "Catalogue.vtcat").string(), &erreur).release());
        if (!cat) return 1;
        // Three originals in the catalogue: one the library names, one it
        // holds under another name (same bytes, same date), one it lacks.
        const struct {
            const char* nom;
            const char* source;
            const char* date;
        } photos[] = {{"DSC_0010.JPG", "Nikon_D90_DSC_0010.JPG", "2021-06-25T10:35:42"},
                      {"20200218_MG_0633.JPG", "Canon_EOS_RP__MG_0633.JPG", "2020-02-18T08:55:53"},
                      {"IMGP6675.JPG", "Pentax_xist_DL_IMGP6675.JPG", "2008-05-03T11:21:40"}};
        fs::create_directories(racine / "Photos");
        for (const auto& p : photos) {
            fs::copy_file(fs::path(ARL_TESTDATA_DIR) / "jpeg" / p.source, racine / "Photos" / p.nom);
            PhotoRecord r;
            r.file_path = (racine / "Photos" / p.nom).string();
            r.file_name = std::string(p.nom);
            r.captured_at = std::string(p.date);
            r.ext = "jpg";
            cat->addPhoto(r);
        }
        const std::string xmp = tc::xmpNonApplique();
        tc::json canon = tc::assetExif("Canon RP 0633.JPG", "2020:02:18 08:55:53", xmp);
        std::ifstream in(fs::path(ARL_TESTDATA_DIR) / "jpeg" / "Canon_EOS_RP__MG_0633.JPG", std::ios::binary);
        canon["importSource"]["sha256"] = tc::sha256({std::istreambuf_iterator<char>(in), {}});
        const fs::path mcat = tc::ecrireBibliotheque(
            racine / "Lightroom Library.lrlibrary" / "12ab34cd",
            {{"a1", "asset", "image", tc::assetExif("DSC_0010.JPG", "2021:06:25 10:35:42", xmp)},
             {"a2", "asset", "image", canon},
             {"a3", "asset", "image", tc::asset("IMG_4410.JPG", "2019-08-14T18:02:11", xmp)}});
        LrcatImportDialog d(nullptr, cat);
        d.show();
        d.loadPreview(QString::fromStdString(mcat.string()));
        auto* rapport = d.findChild<QPushButton*>(QStringLiteral("lrcatPreviewReport"));
        attendreCapture([&] { return rapport->isVisible(); }, 60000);
        if (genre == QLatin1String("nuage")) return enregistrer(d, args[3]) ? 0 : 1;
        rapport->click();
        QDialog* fenetre = nullptr;
        attendreCapture([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != &d && w->isVisible() && qobject_cast<QDialog*>(w)) fenetre = qobject_cast<QDialog*>(w);
            return fenetre != nullptr;
        }, 10000);
        return fenetre && enregistrer(*fenetre, args[3]) ? 0 : 1;
    }

    QString source;
    int attendus = 0;
    if (genre == QLatin1String("carte")) {
        const QString dcim = fichiers.filePath(QStringLiteral("EOS_DIGITAL/DCIM/100CANON"));
        QDir().mkpath(dcim);
        for (const char* nom : {"Canon_EOS_RP__MG_0633.JPG", "Canon_EOS5D-MIII__K6A7944.JPG"})
            QFile::copy(testdata(QStringLiteral("jpeg/") + QString::fromLatin1(nom)), dcim + '/' + QString::fromLatin1(nom));
        QFile::copy(testdata(QStringLiteral("raw/Canon_PowerShot_G2_CRW_0305.CRW")), dcim + QStringLiteral("/CRW_0305.CRW"));
        const VolumeAmovible carte{fichiers.filePath(QStringLiteral("EOS_DIGITAL")), QStringLiteral("EOS_DIGITAL"),
                                   fichiers.filePath(QStringLiteral("EOS_DIGITAL/DCIM")), 64'000'000'000};
        VolumesAmovibles::poserSource([carte] { return QList<VolumeAmovible>{carte}; });
        attendus = 3;
    } else if (genre == QLatin1String("dossier")) {
        source = fichiers.filePath(QStringLiteral("jpeg"));
        QDir().mkpath(source);
        for (const QString& f : QDir(testdata(QStringLiteral("jpeg"))).entryList(QDir::Files))
            QFile::copy(testdata(QStringLiteral("jpeg/") + f), source + '/' + f);
        attendus = 8;  // the seven JPEGs and the HEIC
    } else {
        std::fprintf(stderr, "genre inconnu : %s\n", qPrintable(genre));
        return 2;
    }
    ImportDialog d;
    d.show();
    if (!source.isEmpty()) {
        d.setSourceFolder(source);
        d.addSourceFiles({source + QStringLiteral("/SOURCE.md")});
    } else {
        d.ouvrirSurCarte(fichiers.filePath(QStringLiteral("EOS_DIGITAL")));
    }
    attendreCapture([&] { return grillePrete(d, attendus); }, 60000);
    attendreCapture([] { return false; }, 1500);  // the previews
    return enregistrer(d, args[3]) ? 0 : 1;
}
