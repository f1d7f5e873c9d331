#pragma once
// Running the program for the benchmark modes: offscreen, with its own home,
// temporary and working folders, none of the caller's settings or hooks.

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/chemin_construction.h"

namespace vantorel::testbanc {

struct Execution {
    int code = -1;
    std::string out, err;
};

struct Dossiers {
    std::filesystem::path home;  // HOME (settings, data and cache below it)
    std::filesystem::path tmp;   // TMPDIR
    std::filesystem::path cwd;   // working folder
};

// "NAME=value" entries of `env` are added (an empty value stays set, empty).
inline Execution lancer(const QStringList& args, const Dossiers& d, const QStringList& env = {}) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "ARL_PREFS_ISOLEES",
                          "ARL_PREUVE_REGLAGES", "ARL_LANGUE", "ARL_BENCH_VERSION", "ARL_PRESETS_DIR",
                          "ARL_CACHE_APERCUS"})
        e.remove(QString::fromLatin1(v));
    e.insert("QT_QPA_PLATFORM", "offscreen");
    e.insert("HOME", QString::fromStdString(d.home.string()));
    e.insert("TMPDIR", QString::fromStdString(d.tmp.string()));
    // Qt's runtime folder must be private to the user, or it makes one in TMPDIR.
    const std::filesystem::path execution = d.home / "execution";
    std::filesystem::create_directories(execution);
    std::filesystem::permissions(execution, std::filesystem::perms::owner_all);
    e.insert("XDG_RUNTIME_DIR", QString::fromStdString(execution.string()));
    e.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/arl-bus");
    for (const QString& v : env) e.insert(v.section('=', 0, 0), v.section('=', 1));
    QProcess p;
    p.setProcessEnvironment(e);
    p.setWorkingDirectory(QString::fromStdString(d.cwd.string()));
    p.start(vantorel::testsupport::cheminConstruitQt(ARL_APP_BINARY), args);
    p.waitForFinished(300000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
            p.readAllStandardError().toStdString()};
}

// The measure names of an output, in order ("# " comments left out).
inline std::vector<std::string> nomsDesMesures(const std::string& out) {
    std::vector<std::string> noms;
    size_t debut = 0;
    while (debut < out.size()) {
        size_t fin = out.find('\n', debut);
        if (fin == std::string::npos) fin = out.size();
        const std::string ligne = out.substr(debut, fin - debut);
        if (ligne.rfind("# ", 0) != 0 && !ligne.empty()) noms.push_back(ligne.substr(0, ligne.find(':')));
        debut = fin + 1;
    }
    return noms;
}

// The line of a measure ("" when absent).
inline std::string ligneDe(const std::string& out, const std::string& nom) {
    const std::string texte = "\n" + out;
    const size_t i = texte.find("\n" + nom + ": ");
    if (i == std::string::npos) return "";
    const size_t fin = texte.find('\n', i + 1);
    return texte.substr(i + 1, fin == std::string::npos ? std::string::npos : fin - i - 1);
}

inline void copier(const std::filesystem::path& source, const std::filesystem::path& cible) {
    std::filesystem::create_directories(cible.parent_path());
    std::filesystem::copy_file(source, cible, std::filesystem::copy_options::overwrite_existing);
}

inline void ecrire(const std::filesystem::path& chemin, const std::string& contenu) {
    std::filesystem::create_directories(chemin.parent_path());
    QFile f(QString::fromStdString(chemin.string()));
    if (f.open(QIODevice::WriteOnly)) f.write(contenu.data(), qint64(contenu.size()));
}

inline bool vide(const std::filesystem::path& dossier) {
    return std::filesystem::is_empty(dossier);
}

}  // namespace vantorel::testbanc
