#pragma once
// Shared by the develop view's scenario and diagnostic tests: a process
// environment variable set for one scope (the view's switch record read
// again with it), and standard error captured.

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "ui/develop/options_developpement.h"

namespace arl_dev {

// Sets a variable for one scope; the view's switches are read again from
// the environment as it then is, as a process started with it would.
class Env {
public:
    Env(const char* nom, const QByteArray& valeur) : nom_(nom) {
        qputenv(nom, valeur);
        relire();
    }
    ~Env() {
        qunsetenv(nom_);
        relire();
    }

private:
    static void relire() {
        vantorel::poserOptionsDeveloppement(
            vantorel::lireOptionsDeveloppement([](const char* n) { return std::getenv(n); }));
    }
    const char* nom_;
};

// Captures what the process writes to standard error.
class CaptureErreur {
public:
    CaptureErreur() {
        std::fflush(stderr);
        sauve_ = dup(2);
        fichier_ = std::tmpfile();
        dup2(fileno(fichier_), 2);
    }
    ~CaptureErreur() { rendre(); }
    // What was written so far; the capture goes on (read at an offset, which
    // leaves the one standard error writes at alone).
    std::string jusquIci() const {
        std::fflush(stderr);
        std::string t;
        char tampon[4096];
        for (ssize_t n; (n = pread(fileno(fichier_), tampon, sizeof tampon, off_t(t.size()))) > 0;)
            t.append(tampon, size_t(n));
        return t;
    }
    // What was written; the capture ends.
    std::string texte() {
        rendre();
        std::string t;
        std::rewind(fichier_);
        char tampon[4096];
        for (size_t n; (n = std::fread(tampon, 1, sizeof tampon, fichier_)) > 0;) t.append(tampon, n);
        return t;
    }

private:
    void rendre() {
        if (sauve_ < 0) return;
        std::fflush(stderr);
        dup2(sauve_, 2);
        close(sauve_);
        sauve_ = -1;
    }
    int sauve_ = -1;
    std::FILE* fichier_ = nullptr;
};

}  // namespace arl_dev
