// The end handlers of the window's background tasks on a generated catalogue
// of 100,000 photos, offscreen: how long each holds the interface thread (the
// longest event from the task's end to its text), and for the sync, the
// delivery of the grid listed again in the background, against the blocking
// reload the grid would otherwise pay.
//   taskset -c 0,1 build/bench/arl_bench_ui_shell taches_fenetre
//   ARL_BANC_PRECHARGEMENT=1 taskset -c 0,1 build/bench/arl_bench_ui_shell taches_fenetre  (with the preloader)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>

#include "bench/application_chronometree.h"
#include "bench/banc_fenetre.h"
#include "catalog/catalog.h"
#include "export/export_queue.h"
#include "tests/support/catalog_generator.h"
#include "ui/library/library_model.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/hote_extensions_plugins.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_zone_etat.h"
#include "ui/shell/controleur_sorties.h"
#include "ui/shell/controleur_espace_synchro.h"
#include "ui/shell/service_export.h"
#include "ui/shell/service_extensions.h"
#include "ui/shell/service_synchro.h"
#include "ui/shell/services.h"
#include "ui/shell/source_liste.h"

namespace banc_taches_fenetre {

namespace {

using namespace vantorel;

// The generator is asked for this many photos. The grid shows fewer rows, since stacks are
// collapsed, so code that walks the grid uses rowCount() and not this number.
constexpr int kPhotos = 100000;
// Set by the callback in main(). The benchmarks dereference it without a test, so it must be set
// before they run. They zero plusLong just before the action they time and read it after the wait,
// in milliseconds.
arlbench::ApplicationChronometree* gApp = nullptr;

// Created on the first call and removed with its contents when the program ends. The catalogue,
// the sidecars, the plug-in folder and the export destination share it, so file names must stay
// distinct between benchmarks.
QTemporaryDir& dossierTaches() {
    static QTemporaryDir dossier;
    return dossier;
}

// The first caller pays for the generation; later windows open the same file. What one benchmark
// changes in the catalogue is therefore still there for the next one. A failed generation ends the
// program rather than giving figures on a partial catalogue.
const QString& catalogueTaches() {
    static const QString chemin = [] {
        const QString p = dossierTaches().filePath(QStringLiteral("taches.vtcat"));
        testsupport::SyntheticLibrary forme;
        forme.photos = kPhotos;
        std::string erreur;
        if (!testsupport::generateCatalog(p.toStdString(), forme, &erreur)) qFatal("catalogue: %s", erreur.c_str());
        return p;
    }();
    return chemin;
}

// Runs the event loop in slices of up to 5 ms until fini() holds or ms have passed. The limit is
// looked at between events: a handler that takes 400 ms still runs to its end, and that is the
// kind of event the benchmarks look for. The result is fini() asked once more, so false means the
// wait timed out.
template <class F>
bool attendre(F fini, int ms = 120000) {
    QElapsedTimer t;
    t.start();
    while (!fini() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return fini();
}

// Joins the texts of both status labels, because a message may be in either one. Callers search it
// with contains(), and set the status to "-" between rounds so that the text of the previous round
// does not end the next wait at once.
QString etat(MainWindow& f) {
    QString texte;
    for (QLabel* l : f.findChildren<QLabel*>())
        if (l->objectName() == QLatin1String("statusMessage") || l->objectName() == QLatin1String("statusDiscret"))
            texte += l->text();
    return texte;
}

// Brings a window to the same settled state for each benchmark: shown, catalogue open, listing
// finished, 1,000 rows selected. The services must be complete before construction, as they are
// moved into the window there. The selection takes rows 0 to 999, so the grid needs at least 1,000
// rows.
struct Fenetre {
    MainWindow f;
    explicit Fenetre(Services services = {}) : f(std::move(services)) {
        f.resize(1440, 900);
        f.show();
        if (!f.openCatalogPath(catalogueTaches())) qFatal("ouverture");
        // Stacks are collapsed: fewer rows than photos.
        attendre([&] { return f.modele()->rowCount() > 0 && f.listeur()->enCours() == 0; });
        // 1,000 photos selected, kept across the listings.
        f.grille()->selectionModel()->select(QItemSelection(f.modele()->index(0), f.modele()->index(999)),
                                             QItemSelectionModel::ClearAndSelect);
        // Keeps the event loop turning for 1.5 s so that work left over from opening and selecting
        // is delivered here and not counted in the first measured round.
        QElapsedTimer calme;
        calme.start();
        while (calme.elapsed() < 1500) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
};

// Answers at once: the cost measured is the window's.
struct SynchroImmediate : ServiceSynchro {
    // Returns fixed results and touches neither disk nor catalogue, so the time seen in the
    // benchmark does not include a real exchange.
    struct Moteur : MoteurSynchro {
        Envoi envoyer(qint64) override { return {true, {}, 3}; }
        Reception recevoir(qint64) override { return {true, {}, 1, 0}; }
    };
    std::unique_ptr<MoteurSynchro> ouvrir(std::shared_ptr<Catalog>, const QString&, const QString&) override {
        return std::make_unique<Moteur>();
    }
};

// Measures each round in two parts, with plusLong zeroed between them: first up to the text that
// announces the end of the sync, then up to the end of the listing it started. The counters keep
// the worst of the rounds. The blocking reload and the row installation are timed once, after the
// loop.
void BM_FinSynchro(benchmark::State& state) {
    Services services;
    services.synchro = std::make_shared<SynchroImmediate>();
    QSettings().setValue(QStringLiteral("sync/dossier"), dossierTaches().path());
    Fenetre o(services);
    double pireFin = 0, pireListe = 0, rechargement = 0;
    for (auto _ : state) {
        o.f.zoneEtat().updateStatus(QStringLiteral("-"));
        gApp->plusLong = 0;
        o.f.espaceSynchro().syncCatalog();
        attendre([&] { return etat(o.f).contains(QStringLiteral("Synchronisation terminée")); });
        // Compared before pireFin is updated, so the counter describes the worst round so far.
        // With rounds of 12, 30 and 20 ms it is written in the first and second and left alone in
        // the third.
        if (gApp->plusLong > pireFin) state.counters["fin_pire_recepteur_est_preload"] = gApp->pire.contains(QLatin1String("Prechargement"));
        pireFin = std::max(pireFin, gApp->plusLong);
        gApp->plusLong = 0;
        attendre([&] { return o.f.listeur()->enCours() == 0; });
        // One more pass, so that events still queued when enCours() reached 0 are counted in the
        // listing's delivery.
        QCoreApplication::processEvents();
        if (gApp->plusLong > pireListe) state.SetLabel(gApp->pire.toStdString());
        pireListe = std::max(pireListe, gApp->plusLong);
    }
    // What a blocking reload of the grid holds the interface for, and the
    // share of installing rows listed elsewhere in one model reset.
    QElapsedTimer t;
    t.start();
    o.f.modele()->reload();
    rechargement = t.nsecsElapsed() / 1e6;
    std::vector<PhotoRecord> lignes;
    // recordAt() gives pointers to the model's own rows, which setRows() is about to replace, so
    // the records are copied out first. The timer restarts after this loop and leaves the copy out
    // of the figure.
    for (int i = 0; i < o.f.modele()->rowCount(); ++i) lignes.push_back(*o.f.modele()->recordAt(i));
    const PhotoFilter filtre = o.f.modele()->filter();
    t.restart();
    o.f.modele()->setRows(filtre, std::move(lignes));
    state.counters["installation_lignes_ms"] = t.nsecsElapsed() / 1e6;
    // setRows() may leave work to the event loop; this measures its longest event apart from the
    // call itself.
    gApp->plusLong = 0;
    QCoreApplication::processEvents();
    state.counters["apres_installation_ms"] = gApp->plusLong;
    gApp->plusLong = 0;
    state.counters["fin_ms"] = pireFin;
    state.counters["livraison_liste_ms"] = pireListe;
    state.counters["rechargement_bloquant_ms"] = rechargement;
}
BENCHMARK(BM_FinSynchro)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Times the end of writing 200 sidecars. The records are copies whose path alone is changed, to
// xmp-0.jpg up to xmp-199.jpg, and the same 200 serve in all the rounds.
void BM_FinSidecarsXmp(benchmark::State& state) {
    Fenetre o;
    // Their sidecars go into the temporary folder (the originals need not exist).
    QList<PhotoRecord> photos;
    for (int i = 0; i < 200; ++i) {
        PhotoRecord p = *o.f.modele()->recordAt(i);
        p.file_path = dossierTaches().filePath(QStringLiteral("xmp-%1.jpg").arg(i)).toStdString();
        photos << p;
    }
    double pire = 0;
    for (auto _ : state) {
        o.f.zoneEtat().updateStatus(QStringLiteral("-"));
        gApp->plusLong = 0;
        o.f.espaceSynchro().writeXmpSidecarsFor(photos);
        // The text alone does not end the round: the task list must be empty too, or the end of
        // this task could fall into the next round.
        attendre([&] { return etat(o.f).contains(QStringLiteral("Sidecars XMP")) && o.f.tachesEnCours().isEmpty(); });
        pire = std::max(pire, gApp->plusLong);
    }
    state.counters["pire_evenement_ms"] = pire;
}
BENCHMARK(BM_FinSidecarsXmp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Answers every call at once.
struct HoteImmediat : HoteExtensions {
    QList<ExtensionConnue> table;
    HoteImmediat() {
        for (const char* id : {"a", "b"}) {
            ExtensionConnue e;
            e.id = QString::fromLatin1(id);
            e.manifesteValide = true;
            e.activee = true;
            e.pointsExtension = {QStringLiteral("export-post")};
            table << e;
        }
    }
    void decouvrir() override {}
    QList<ExtensionConnue> extensions() const override { return table; }
    QStringList dossiers() const override { return {}; }
    void activer(const QString&, bool) override {}
    void accorder(const QString&, int) override {}
    ResultatAppelExtension appeler(const QString&, const QString&, const QJsonObject&) override {
        ResultatAppelExtension r;
        r.reussi = true;
        return r;
    }
};

// The call to runExportPostPlugins() is timed on its own, because it is made directly from here
// and is not an event that plusLong would record. The two counters together cover what the
// interface thread pays.
void BM_FinExtensionsExport(benchmark::State& state) {
    Services services;
    services.hoteExtensions = [] { return std::make_unique<HoteImmediat>(); };
    Fenetre o(services);
    QList<QString> fichiers;
    for (int i = 0; i < 1000; ++i) fichiers << dossierTaches().filePath(QStringLiteral("sortie/%1.jpg").arg(i));
    double appel = 0, pire = 0;
    for (auto _ : state) {
        o.f.zoneEtat().updateStatus(QStringLiteral("-"));
        gApp->plusLong = 0;
        QElapsedTimer t;
        t.start();
        o.f.sorties().runExportPostPlugins(fichiers);
        appel = std::max(appel, t.nsecsElapsed() / 1e6);
        attendre([&] { return etat(o.f).contains(QStringLiteral("Extensions export")); });
        pire = std::max(pire, gApp->plusLong);
    }
    state.counters["appel_ms"] = appel;
    state.counters["pire_evenement_ms"] = pire;
}
BENCHMARK(BM_FinExtensionsExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same over the program's plug-in host and a real shell plug-in that
// answers and ends on bye: 1,000 sessions on the pool while the interface
// thread's longest event is measured.
void BM_FinExtensionsExportReelles(benchmark::State& state) {
    const QString racine = dossierTaches().filePath(QStringLiteral("extensions"));
    QDir().mkpath(racine + QStringLiteral("/banc"));
    const QByteArray manifeste =
        R"({"nom":"banc","version":"1","entree":"run.sh","apiVersion":1,"permissions":[],"pointsExtension":["export-post"]})";
    QFile m(racine + QStringLiteral("/banc/plugin.json"));
    if (!m.open(QIODevice::WriteOnly)) qFatal("manifeste");
    m.write(manifeste);
    m.close();
    QFile sh(racine + QStringLiteral("/banc/run.sh"));
    if (!sh.open(QIODevice::WriteOnly)) qFatal("programme");
    // The script speaks first with its manifest, then reads a line before each reply, with ids 1
    // and 2, and a last one before it ends. The JSON is passed to printf as an argument, so a
    // percent sign in it would stay as it is. It sits between single quotes, so the manifest must
    // not contain one.
    sh.write("#!/bin/sh\nprintf '%s\\n' '{\"type\":\"hello\",\"manifest\":" + manifeste +
             "}'\nread -r l\nprintf '%s\\n' '{\"type\":\"pong\",\"id\":1}'\nread -r l\n"
             "printf '%s\\n' '{\"type\":\"response\",\"id\":2,\"ok\":true}'\nread -r l\n");
    sh.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    sh.close();
    // The folder and the setting that turns the plug-in on are in place before the window is
    // built, and the variable is removed at the end so that later benchmarks in this process do
    // not see this folder.
    qputenv("ARL_PLUGINS_DIR", racine.toUtf8());
    QSettings().setValue(QStringLiteral("plugins/banc/actif"), true);
    Services services;
    services.hoteExtensions = creerHoteExtensionsPlugins;
    Fenetre o(services);
    QList<QString> fichiers;
    for (int i = 0; i < 1000; ++i) fichiers << dossierTaches().filePath(QStringLiteral("sortie/%1.jpg").arg(i));
    double pire = 0;
    for (auto _ : state) {
        o.f.zoneEtat().updateStatus(QStringLiteral("-"));
        gApp->plusLong = 0;
        o.f.sorties().runExportPostPlugins(fichiers);
        attendre([&] { return etat(o.f).contains(QStringLiteral("Extensions export")); }, 600000);
        pire = std::max(pire, gApp->plusLong);
        // Calls that fail early would give a flattering time, so the figure is rejected unless the
        // status reports all 1,000 as successful.
        if (!etat(o.f).contains(QStringLiteral("1000 appels réussis"))) state.SkipWithError("appels en échec");
    }
    state.counters["pire_evenement_ms"] = pire;
    qunsetenv("ARL_PLUGINS_DIR");
}
BENCHMARK(BM_FinExtensionsExportReelles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Stands in for the export dialog: exec() accepts at once without showing anything, so no
// benchmark waits for a user, and the settings differ from the defaults by the destination folder
// alone.
class DialogueImmediat final : public DialogueExport {
public:
    void ouvrirAgrandissement() override {}
    void setProofPhoto(const PhotoRecord&) override {}
    void setSelectionPhotos(const std::vector<PhotoRecord>&) override {}
    int exec() override { return QDialog::Accepted; }
    exporter::ExportSettings settings() const override {
        exporter::ExportSettings s;
        s.destinationDir = dossierTaches().filePath(QStringLiteral("sortie"));
        return s;
    }
    bool afficherDossierApresExport() const override { return false; }
};

struct ServiceImmediat final : ServiceExport {
    std::unique_ptr<DialogueExport> creerDialogue(int, QWidget*) override {
        return std::make_unique<DialogueImmediat>();
    }
};

// The queue's last three signals of a job of 1,000 photos, 200 of them
// failed and 50 with warnings, delivered as the queue delivers them.
void BM_FinExport(benchmark::State& state) {
    Services services;
    services.exportation = std::make_shared<ServiceImmediat>();
    Fenetre o(services);
    // One real export, there to make the window create its queue. The wait below lets it finish,
    // so that its own signals do not mix with those sent by hand.
    o.f.sorties().exporterPhotos({*o.f.modele()->recordAt(0)}, false);
    ExportQueue* file = o.f.fileExport();
    if (file == nullptr) qFatal("file d'export");
    attendre([&] { return !file->isRunning(); });
    QList<QString> erreurs, avertissements;
    for (int i = 0; i < 200; ++i) erreurs << QStringLiteral("IMG_%1.CR3\u00a0: échec inconnu").arg(i);
    for (int i = 0; i < 50; ++i) avertissements << QStringLiteral("IMG_%1.CR3\u00a0: profil absent").arg(i);
    double pire = 0;
    for (auto _ : state) {
        o.f.sorties().armerProgressionExport(1000);
        QCoreApplication::processEvents();
        gApp->plusLong = 0;
        // Each signal is posted to the queue object and so emitted from its own event, in this
        // order. A direct emit would run the handlers inside this function, outside the events
        // that are timed. The counts agree: 800 done and 200 errors make the 1,000 armed above.
        QMetaObject::invokeMethod(file, [&] { emit file->progress(1000, 1000, QString()); }, Qt::QueuedConnection);
        QMetaObject::invokeMethod(file, [&] { emit file->avertissements(avertissements); }, Qt::QueuedConnection);
        QMetaObject::invokeMethod(file, [&] { emit file->finished(800, 0, erreurs); }, Qt::QueuedConnection);
        attendre([&] { return etat(o.f).contains(QStringLiteral("Export terminé\u00a0: 800")); });
        pire = std::max(pire, gApp->plusLong);
        o.f.zoneEtat().updateStatus(QStringLiteral("-"));
    }
    state.counters["pire_evenement_ms"] = pire;
}
BENCHMARK(BM_FinExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return arlbench::executerBancFenetre<arlbench::ApplicationChronometree>(
        argc, argv, "taches", [](arlbench::ApplicationChronometree& a) {
            // Keeps a new window from opening a catalogue by itself, so the one that Fenetre opens
            // is the only one loaded.
            QSettings().setValue(QStringLiteral("general/rouvrirDernierCatalogue"), false);
            // The thumbnail preloader answers every new listing with work of
            // its own; ARL_BANC_PRECHARGEMENT=1 keeps it in the figures.
            QSettings().setValue(QStringLiteral("bibliotheque/prechargementVignettes"),
                                 qEnvironmentVariableIntValue("ARL_BANC_PRECHARGEMENT") == 1);
            gApp = &a;
        });
}

}  // namespace banc_taches_fenetre
