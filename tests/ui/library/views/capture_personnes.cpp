// Screenshots of the people page over a catalogue of the test material's
// JPEG files. No face model runs here: an analyser double gives each file
// fixed faces (three alike, three others alike, one that only resembles the
// first ones), so that the analysis makes groups and a suggestion.
//   arl_capture_personnes <sansmodele|analyse|personnes|visages> <out.png>
//       the page without the face model; during an analysis held on its
//       third photo; with people, one named, and a suggestion; the faces
//       dialog of the named person

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "catalog/catalog.h"
#include "people/analyse_visages.h"
#include "ui/library/views/invites_volet.h"
#include "ui/library/views/volet_personnes.h"
#include "ui/shell/widgets/style_demarrage.h"
#include "ui/shell/widgets/theme.h"

using namespace vantorel;

namespace {

// Polls the condition while running the event loop, so work that reports back through Qt events
// can finish while main waits. The condition is tested before the deadline, so one that already
// holds returns true without handling an event. False means that ms ran out.
bool attendre(const std::function<bool()>& condition, int ms = 20000) {
    QDeadlineTimer fin(ms);
    while (!condition()) {
        if (fin.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Saves what the screen shows when the widget has a native window, and otherwise lets the widget
// paint itself into a pixmap.
bool enregistrer(QWidget& w, const QString& sortie) {
    // A few rounds, because handling one event can post others, such as a layout that then asks
    // for a paint.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QPixmap image = w.windowHandle() != nullptr ? QGuiApplication::primaryScreen()->grabWindow(w.winId()) : QPixmap();
    // A screen grab can come back empty on platforms that do not allow it; a null or very narrow
    // image falls back to the widget's own rendering.
    if (image.isNull() || image.width() < 10) image = w.grab();
    const bool ok = !image.isNull() && image.save(sortie, "PNG");
    std::fprintf(stderr, "%s %s\n", ok ? "capture" : "echec de l'ecriture de", qPrintable(sortie));
    return ok;
}

// Shows a dialog without blocking, saves it, then closes it.
class InvitesCapture final : public InvitesVolet {
public:
    QString sortie;
    // Stays false when no dialog was run or when its picture could not be written, so main can
    // take its exit code from it.
    bool capture = false;
    int executer(QDialog& dialogue) override {
        dialogue.resize(480, 340);
        dialogue.show();
        attendre([&] { return dialogue.isVisible(); }, 3000);
        capture = enregistrer(dialogue, sortie);
        dialogue.reject();
        // The caller sees a cancelled dialog, so the capture counts as no choice by the user.
        return QDialog::Rejected;
    }
};

// Builds a face box from its top left corner and its width, with a height of 1.3 times the width:
// 0.38, 0.30 and 0.22 give x1 = 0.60 and y1 = 0.586.
people::VisageAnalyse visage(std::vector<float> v, float x0, float y0, float cote) {
    people::VisageAnalyse f;
    f.x0 = x0;
    f.y0 = y0;
    f.x1 = x0 + cote;
    f.y1 = y0 + cote * 1.3f;
    f.vecteur = std::move(v);
    f.qualite = 0.92f;
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage : arl_capture_personnes <sansmodele|analyse|personnes|visages> <out.png>\n");
        return 2;
    }
    const QString etat = args[1];
    const QString sortie = args[2];
    theme::appliquerStyleApplication(&app, 0, false);

    // Declared before the catalogue and the window, so it is destroyed after them and its files
    // are removed last.
    QTemporaryDir dossier;
    // The default model store and the settings in the scratch folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dossier.path() + QStringLiteral("/donnees")));
    // The INI format is needed for the next call to count everywhere: setPath has no effect on
    // native settings on Windows and macOS.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dossier.path() + QStringLiteral("/reglages"));

    const std::string chemin = (dossier.path() + QStringLiteral("/Personnes.vtcat")).toStdString();
    std::string erreur;
    // The pane shares the catalogue with main, so the opened object passes from its first owner to
    // a shared_ptr. A failed open gives null and is reported with its reason.
    std::shared_ptr<Catalog> catalogue(Catalog::open(chemin, &erreur).release());
    if (!catalogue) {
        std::fprintf(stderr, "catalogue : %s\n", erreur.c_str());
        return 1;
    }
    const QDir materiel(QStringLiteral(ARL_TESTDATA_DIR "/jpeg"));
    // Sorted by name because the position in this list decides which face a file gets.
    const QStringList fichiers = materiel.entryList({QStringLiteral("*.JPG"), QStringLiteral("*.jpg")}, QDir::Files,
                                                    QDir::Name);
    // Seven is what the faces below need: three, three and one.
    if (fichiers.size() < 7) {
        std::fprintf(stderr, "le matériel de test n'a pas 7 JPEG dans %s\n", qPrintable(materiel.path()));
        return 1;
    }
    std::vector<std::string> chemins;
    for (const QString& f : fichiers) {
        PhotoRecord r;
        r.file_path = materiel.filePath(f).toStdString();
        r.file_name = f.toStdString();
        r.ext = QFileInfo(f).suffix().toLower().toStdString();
        if (!catalogue->addPhoto(r, &erreur)) {
            std::fprintf(stderr, "photo %s : %s\n", qPrintable(f), erreur.c_str());
            return 1;
        }
        chemins.push_back(r.file_path);
    }

    // Faces by file, in name order: A A A B B B, then one near A only.
    struct Double {
        // Keyed by file name without its folder. Filled before the analysis starts and only read
        // afterwards, so the lookups take no lock.
        std::map<std::string, std::vector<people::VisageAnalyse>> visages;
        std::mutex m;
        std::condition_variable cv;
        // Guarded by m once the analysis runs. True lets the third call pass without stopping.
        bool libere = true;
        std::atomic<int> appels{0};
        // Atomic because main polls it without taking the mutex.
        std::atomic<bool> enAttente{false};
    };
    auto dbl = std::make_shared<Double>();
    // The vectors have a length of about 1, so their dot products compare them: a with b gives 0,
    // a with itself 1, and presA with a 0.42, between the two.
    const std::vector<float> a = {1, 0, 0}, b = {0, 1, 0}, presA = {0.42f, 0, 0.907f};
    // Files after the seventh get no entry, and the analyser reports a failure for them.
    for (std::size_t i = 0; i < chemins.size() && i < 7; ++i) {
        const std::string nom = QFileInfo(QString::fromStdString(chemins[i])).fileName().toStdString();
        dbl->visages[nom] = {visage(i < 3 ? a : i < 6 ? b : presA, 0.38f, 0.30f, 0.22f)};
    }
    // The lambda holds its own reference to the double, which therefore lives as long as any copy
    // of the analyser.
    VoletPersonnes::Analyseur analyseur = [dbl](const std::string& c, std::vector<people::VisageAnalyse>* sortieV,
                                                std::string* e) {
        // The atomic increment gives each call its own number, so exactly one call can stop here
        // even if several threads analyse photos.
        if (++dbl->appels == 3) {
            std::unique_lock<std::mutex> l(dbl->m);
            dbl->enAttente = true;
            dbl->cv.wait(l, [&] { return dbl->libere; });
            dbl->enAttente = false;
        }
        const auto it = dbl->visages.find(QFileInfo(QString::fromStdString(c)).fileName().toStdString());
        if (it == dbl->visages.end()) {
            if (e) *e = "pas de visage prévu";
            return false;
        }
        *sortieV = it->second;
        return true;
    };

    QWidget fenetre;
    fenetre.setWindowTitle(QStringLiteral("Personnes"));
    auto* rangee = new QHBoxLayout(&fenetre);
    rangee->setContentsMargins(10, 10, 10, 10);
    auto* volet = new VoletPersonnes(&fenetre);
    rangee->addWidget(volet);
    auto invites = std::make_shared<InvitesCapture>();
    invites->sortie = sortie;
    volet->poserInvites(invites);
    volet->setRacineModeles(dossier.path() + QStringLiteral("/modeles"));
    fenetre.resize(320, 620);

    // Without this call the page has no analyser, which is the state the sansmodele capture shows.
    if (etat != QLatin1String("sansmodele")) volet->setAnalyseur(analyseur);
    volet->setCatalogue(catalogue, QString::fromStdString(chemin));
    fenetre.show();
    attendre([&] { return fenetre.isVisible(); }, 3000);

    if (etat == QLatin1String("sansmodele")) return enregistrer(fenetre, sortie) ? 0 : 1;

    const bool tenir = etat == QLatin1String("analyse");
    // Set before the analysis starts, while no analyser call can be reading it, hence without the
    // mutex.
    dbl->libere = !tenir;
    if (!volet->lancerAnalyse()) {
        std::fprintf(stderr, "l'analyse ne démarre pas\n");
        return 1;
    }
    if (tenir) {
        const bool pret = attendre([&] { return dbl->enAttente.load(); });
        // After a timeout nothing is saved, but the code goes on to the release below instead of
        // returning.
        const bool ok = pret && enregistrer(fenetre, sortie);
        {
            // The flag changes under the mutex so that the wake-up cannot fall between the
            // waiter's test and its sleep. The block ends before attendreAnalyse because the held
            // call must take the mutex again to finish.
            std::lock_guard<std::mutex> l(dbl->m);
            dbl->libere = true;
            dbl->cv.notify_all();
        }
        volet->attendreAnalyse();
        return ok ? 0 : 1;
    }
    if (!attendre([&] { return !volet->analyseEnCours(); }, 60000)) return 1;
    const QList<qint64> gens = volet->personnesAffichees();
    if (gens.isEmpty()) {
        std::fprintf(stderr, "aucune personne après l'analyse\n");
        return 1;
    }
    volet->nommer(gens.first(), QStringLiteral("Camille"));
    // The thumbnails of the rows.
    auto* liste = volet->findChild<QListWidget*>(QStringLiteral("personnes.liste"));
    // Rows without item flags are skipped, and the result is ignored: after 20 seconds the picture
    // is taken with the thumbnails that are there.
    attendre(
        [&] {
            for (int i = 0; i < liste->count(); ++i)
                if (liste->item(i)->flags() != Qt::NoItemFlags && liste->item(i)->icon().isNull()) return false;
            return true;
        },
        20000);
    if (etat == QLatin1String("visages")) {
        // The dialog goes through InvitesCapture, which writes the output file itself; only its
        // success is left to report.
        volet->dialogueVisages(gens.first());
        return invites->capture ? 0 : 1;
    }
    return enregistrer(fenetre, sortie) ? 0 : 1;
}
