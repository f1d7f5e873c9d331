// The preferences dialog, offscreen, settings in a temporary INI store:
// opening to its first frame (construction, opening state, loading, one
// paint), the same with 400 actions on the shortcuts page, apply, cancel,
// one filtering of the 400 rows per typed key, and reading an ICC file for
// the target list beside lcms2's own opening of the same file.

#include <benchmark/benchmark.h>

#include "engine/color/color_transform.h"
#include "ui/shell/preferences/ecrivain_reglages.h"
#include "ui/shell/preferences/preferences_dialog.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>

#include <lcms2.h>

#include <memory>
#include <vector>

namespace banc_preferences {

namespace {

// Points at a local of main, which sets it before the benchmarks run; profilEssai dereferences it
// unchecked.
QTemporaryDir* gDossier = nullptr;

std::vector<std::unique_ptr<QAction>> actions(int n) {
    std::vector<std::unique_ptr<QAction>> v;
    for (int i = 0; i < n; ++i) {
        auto a = std::make_unique<QAction>(QStringLiteral("Commande numéro %1").arg(i));
        // Every third action gets a shortcut, but i % 12 is then only 0, 3, 6 or 9, so the keys
        // are F1, F4, F7 and F10, each shared by many actions.
        if (i % 3 == 0) a->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F%1").arg(1 + i % 12)));
        v.push_back(std::move(a));
    }
    return v;
}

// The list borrows its pointers: the vector keeps ownership and must outlive whatever uses the
// list. The callers declare it before the dialog, which is therefore destroyed first.
QList<QAction*> liste(const std::vector<std::unique_ptr<QAction>>& v) {
    QList<QAction*> l;
    for (const auto& a : v) l << a.get();
    return l;
}

void ouvrir(benchmark::State& state, int n) {
    const auto v = actions(n);
    for (auto _ : state) {
        // The dialog is built and destroyed inside the loop, so its destruction is timed too.
        vantorel::PreferencesDialog d;
        if (n > 0) d.setRaccourcisActions(liste(v));
        d.show();
        // repaint paints at once, where update would wait for an event loop that does not run
        // here.
        d.repaint();
        benchmark::DoNotOptimize(d.isVisible());
    }
}

void BM_OuvrirPreferences(benchmark::State& state) { ouvrir(state, 0); }
BENCHMARK(BM_OuvrirPreferences)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OuvrirPreferences400Actions(benchmark::State& state) { ouvrir(state, 400); }
BENCHMARK(BM_OuvrirPreferences400Actions)->Unit(benchmark::kMillisecond)->UseRealTime();

// Apply with the flush to disk left to the writer, waited for outside the
// timing (as a photographer's next click would), or inside it: what the
// writer takes off the interface thread.
void appliquer(benchmark::State& state, bool jusquAuDisque) {
    vantorel::PreferencesDialog d;
    int i = 0;
    for (auto _ : state) {
        // Alternates 768 and 512, so each apply has a value different from the last one to store.
        d.setPreviewMemoryBudgetMo(512 + (++i % 2) * 256);
        d.apply();
        if (!jusquAuDisque) state.PauseTiming();
        // Waited for in both modes, so that one pass's write never runs on into the next; the flag
        // only decides whether the wait is timed.
        vantorel::preferences::EcrivainReglages::instance().attendre();
        if (!jusquAuDisque) state.ResumeTiming();
    }
}

void BM_Appliquer(benchmark::State& state) { appliquer(state, false); }
BENCHMARK(BM_Appliquer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AppliquerJusquAuDisque(benchmark::State& state) { appliquer(state, true); }
BENCHMARK(BM_AppliquerJusquAuDisque)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Annuler(benchmark::State& state) {
    vantorel::PreferencesDialog d;
    for (auto _ : state) {
        // No edit precedes this, so it times a cancel with nothing changed through the dialog.
        d.restoreOpeningState();
        state.PauseTiming();
        vantorel::preferences::EcrivainReglages::instance().attendre();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Annuler)->Unit(benchmark::kMillisecond)->UseRealTime();

// Cancel after an apply that changed a key: the keys put back are written.
void BM_AnnulerApresAppliquer(benchmark::State& state) {
    vantorel::PreferencesDialog d;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Alternates 1024 and 768. The edit, its apply and the wait for the writer are all
        // untimed, which leaves no earlier write pending when the cancel is measured.
        d.setPreviewMemoryBudgetMo(768 + (++i % 2) * 256);
        d.apply();
        vantorel::preferences::EcrivainReglages::instance().attendre();
        state.ResumeTiming();
        d.restoreOpeningState();
        state.PauseTiming();
        vantorel::preferences::EcrivainReglages::instance().attendre();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AnnulerApresAppliquer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Filtrer400Lignes(benchmark::State& state) {
    const auto v = actions(400);
    vantorel::PreferencesDialog d;
    d.setRaccourcisActions(liste(v));
    // Found by object name: if the dialog renames this field, findChild returns null and the loop
    // would dereference it.
    auto* recherche = d.findChild<QLineEdit*>(QStringLiteral("raccourcisRecherche"));
    // Each key hides or shows part of the rows.
    const QString textes[] = {QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("1"), QStringLiteral("F1")};
    int i = 0;
    // Neighbouring texts differ, also from the last back to the first. This matters because
    // QLineEdit emits textChanged only when the text really changes, so a repeat would time no
    // filtering.
    for (auto _ : state) recherche->setText(textes[i++ % 4]);
}
BENCHMARK(BM_Filtrer400Lignes)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The file is written on the first call and reused afterwards, so both profile benchmarks open the
// same one. It is lcms2's sRGB profile with its class changed to output and its white point
// replaced.
QString profilEssai() {
    const QString chemin = gDossier->path() + QStringLiteral("/sortie.icc");
    if (!QFile::exists(chemin)) {
        cmsHPROFILE p = cmsCreate_sRGBProfile();
        cmsSetDeviceClass(p, cmsSigOutputClass);
        const cmsCIEXYZ blanc{0.9, 0.93, 0.78};
        cmsWriteTag(p, cmsSigMediaWhitePointTag, &blanc);
        cmsSaveProfileToFile(p, QFile::encodeName(chemin).constData());
        cmsCloseProfile(p);
    }
    return chemin;
}

void BM_LireProfilEpreuve(benchmark::State& state) {
    // Resolved before the loop, which keeps the creation of the file out of the timing.
    const std::string chemin = profilEssai().toStdString();
    for (auto _ : state) {
        std::string erreur;
        benchmark::DoNotOptimize(vantorel::ColorTransform::lireProfilEpreuve(chemin, &erreur));
    }
}
BENCHMARK(BM_LireProfilEpreuve)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_LcmsOuvrirProfil(benchmark::State& state) {
    const QByteArray chemin = QFile::encodeName(profilEssai());
    for (auto _ : state) {
        cmsHPROFILE p = cmsOpenProfileFromFile(chemin.constData(), "r");
        benchmark::DoNotOptimize(p);
        cmsCloseProfile(p);
    }
}
BENCHMARK(BM_LcmsOuvrirProfil)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // QApplication picks its platform plugin when constructed, so this must be set before it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the application object, so the folder is removed only after that object is
    // gone.
    QTemporaryDir dossier;
    gDossier = &dossier;
    for (const char* sous : {"/config", "/cache", "/data", "/run"}) QDir().mkpath(dossier.path() + sous);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dossier.path() + "/config"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dossier.path() + "/cache"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dossier.path() + "/data"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dossier.path() + "/run"));
    // Qt expects the runtime directory to be accessible to its owner alone and warns otherwise.
    QFile::setPermissions(dossier.path() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Format and path must be set before any QSettings is created, since existing objects are not
    // affected.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dossier.path() + "/config");
    // QApplication keeps references to these, so they must live as long as it does. It sees only
    // the program name; the real arguments go to the benchmark library.
    int qargc = 1;
    char* qargv[] = {argv[0], nullptr};
    QApplication app(qargc, qargv);
    app.setOrganizationName("ArdeluneBench");
    app.setApplicationName("preferences");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_preferences
