/*
 * Answers the window-shell queries with fixed neutral values and defines the two shared glass
 * flags. What varies at run time comes from the switches in options_plateforme: the diagnostics
 * line, and the animation answer in test and self-test runs.
 */
#include "platform/fenetre_native.h"
#include "platform/options_plateforme.h"

#include <QCoreApplication>
#include <QStringList>
#include <QWindow>

#include <cstdio>
#include <mutex>

namespace vantorel::verre::detail {
bool gSysteme = false;
bool gOpaque = true;
} // namespace vantorel::verre::detail

namespace {

// A window has a native shell only under the "cocoa" platform, which this
// build never drives; every caller takes its neutral path.
bool fenetreNativeExiste(QWindow*) { return false; }

bool systemeReduitLeMouvement() { return false; }

// Compares the part after the last slash, so /opt/bin/vantorel_tests counts as a test program. The
// answer is computed once and kept, so a QCoreApplication must exist before the first call.
bool executableDeTests() {
    static std::once_flag once;
    static bool estTest = false;
    std::call_once(once, [] {
        const QString nom = QCoreApplication::applicationFilePath().section(QLatin1Char('/'), -1);
        estTest = nom == QLatin1String("vantorel_tests") || nom == QLatin1String("vantorel_mainwindow_tests") ||
                  nom == QLatin1String("vantorel_devview_tests");
    });
    return estTest;
}

} // namespace

namespace vantorel::reglages {

bool diagnosticFenetreActif() { return options_plateforme::diagnosticFenetre(); }

void integrerBarreTitre(QWindow*) {}

double centreFeuxDepuisHaut(QWindow*) { return -1.0; }

double bordDroitFeux(QWindow*) { return -1.0; }

void journalFenetre(QWindow* fenetre, const char* libelle, const char* details) {
    if (!diagnosticFenetreActif()) return;
    if (!fenetreNativeExiste(fenetre)) {
        // Null strings are printed as empty, since %s must not receive a null pointer.
        std::fprintf(stderr, "[ARL_DIAG_FENETRE] %s, pas de fenetre native%s%s\n", libelle ? libelle : "",
                     details ? " " : "", details ? details : "");
        std::fflush(stderr);
    }
}

bool reduireLesAnimations() {
    // Tested first because the path and the arguments used below need the application object.
    if (QCoreApplication::instance() == nullptr) return systemeReduitLeMouvement();
    if (executableDeTests() || QCoreApplication::arguments().contains(QLatin1String("--selftest")))
        return options_plateforme::animationsReduitesEnEssai();
    return systemeReduitLeMouvement();
}

} // namespace vantorel::reglages

namespace vantorel::verre {

bool systemeReduitLaTransparence() { return false; }

bool poserMatiereFenetre(QWindow*, bool) { return false; }

bool matiereFenetrePosee(QWindow*) { return false; }

} // namespace vantorel::verre
