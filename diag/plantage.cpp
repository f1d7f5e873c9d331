#include "diag/plantage.h"

#include "diag/dossier_journaux.h"
#include "diag/passage.h"
#include "engine/model/file_access.h"

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <sstream>

namespace vantorel::plantage {

namespace {

constexpr int kSignaux[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
// The largest run marker read: ours holds three short lines.
constexpr std::size_t kMarqueurOctetsMax = 64 * 1024;

// Prepared by installer, read by the handlers: no allocation at crash time.
char gChemin[1024];
char gEntete[1024];
std::size_t gLongueurEntete = 0;
pthread_t gFilInstallation;
std::atomic_flag gRapportPris = ATOMIC_FLAG_INIT;
std::atomic<bool> gRapportEcrit{false};
char gException[512];
alignas(16) char gPileSignal[65536];

std::string gCheminMarqueur;

std::string horodater(std::time_t t, const char* format) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char tampon[64];
    const std::size_t n = std::strftime(tampon, sizeof tampon, format, &tm);
    return std::string(tampon, n);
}

void copierBorne(char* dest, std::size_t taille, const char* source) {
    std::size_t n = std::strlen(source);
    if (n > taille - 1) n = taille - 1;
    std::memcpy(dest, source, n);
    dest[n] = '\0';
}

// ---- Writing inside a signal handler: write(2) only, numbers by hand.

void ecrireTout(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t k = ::write(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return;
        p += k;
        n -= std::size_t(k);
    }
}

void ecrireTexte(int fd, const char* s) { ecrireTout(fd, s, std::strlen(s)); }

void ecrireDecimal(int fd, long long v) {
    char tampon[24];
    int i = sizeof tampon;
    const bool negatif = v < 0;
    unsigned long long u = negatif ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    do {
        tampon[--i] = char('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (negatif) tampon[--i] = '-';
    ecrireTout(fd, tampon + i, sizeof tampon - std::size_t(i));
}

void ecrireHexa(int fd, std::uintptr_t v) {
    char tampon[2 + 2 * sizeof v];
    int i = sizeof tampon;
    do {
        tampon[--i] = "0123456789abcdef"[v & 0xf];
        v >>= 4;
    } while (v != 0);
    tampon[--i] = 'x';
    tampon[--i] = '0';
    ecrireTout(fd, tampon + i, sizeof tampon - std::size_t(i));
}

const char* nomSignal(int s) {
    switch (s) {
    case SIGILL: return "SIGILL";
    case SIGTRAP: return "SIGTRAP";
    case SIGABRT: return "SIGABRT";
    case SIGFPE: return "SIGFPE";
    case SIGBUS: return "SIGBUS";
    case SIGSEGV: return "SIGSEGV";
    default: return "signal inconnu";
    }
}

void ecrireRapport(int signal, const siginfo_t* info, const char* exception) {
    if (gChemin[0] == '\0') return;
    const int fd = ::open(gChemin, O_CREAT | O_APPEND | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ecrireTout(fd, gEntete, gLongueurEntete);
    if (exception) {
        ecrireTexte(fd, "cause\u00a0: terminate\nexception\u00a0: ");
        ecrireTexte(fd, exception);
        ecrireTexte(fd, "\n");
    } else {
        ecrireTexte(fd, "cause\u00a0: signal ");
        ecrireTexte(fd, nomSignal(signal));
        ecrireTexte(fd, " (");
        ecrireDecimal(fd, signal);
        ecrireTexte(fd, ")");
        if (info) {
            ecrireTexte(fd, ", si_code ");
            ecrireDecimal(fd, info->si_code);
        }
        ecrireTexte(fd, "\n");
        // si_addr means something only for a fault the kernel raised: for a
        // signal sent by kill or raise that word holds the sender's pid.
        if (info && info->si_code > 0 && (signal == SIGBUS || signal == SIGSEGV)) {
            ecrireTexte(fd, "adresse fautive\u00a0: ");
            ecrireHexa(fd, reinterpret_cast<std::uintptr_t>(info->si_addr));
            ecrireTexte(fd, "\n");
        }
    }
    ecrireTexte(fd, pthread_equal(pthread_self(), gFilInstallation) ? "fil d'interface\u00a0: oui\n"
                                                                     : "fil d'interface\u00a0: non\n");
    ecrireTexte(fd, "dernier passage\u00a0: ");
    ecrireTexte(fd, diag::dernierPassage());
    ecrireTexte(fd, "\npile\u00a0:\n");
    void* cadres[128];
    const int n = backtrace(cadres, 128);
    backtrace_symbols_fd(cadres, n, fd);
    ecrireTexte(fd, "fin du rapport\n");
    ::close(fd);
}

// A thread that lost the race waits, at most 5 s, for the winner's report to
// be whole before its own signal ends the process.
void attendreRapportEcrit() {
    for (int i = 0; i < 500 && !gRapportEcrit.load(); ++i) {
        timespec pause{0, 10 * 1000 * 1000};
        while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
        }
    }
}

void remettreActionParDefaut(int signal) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(signal, &sa, nullptr);
}

void gestionnaireSignal(int signal, siginfo_t* info, void*) {
    if (!gRapportPris.test_and_set()) {
        ecrireRapport(signal, info, nullptr);
        gRapportEcrit.store(true);
    } else {
        attendreRapportEcrit();
    }
    // The default action, restored only now, ends the process as it would
    // have without the handler (core file included) once this returns.
    remettreActionParDefaut(signal);
    raise(signal);
}

void gestionnaireTerminate() {
    const char* texte = "(aucune exception en cours)";
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            copierBorne(gException, sizeof gException, x.what());
            texte = gException;
        } catch (...) {
            texte = "(exception qui ne dérive pas de std::exception)";
        }
    }
    if (!gRapportPris.test_and_set()) {
        ecrireRapport(SIGABRT, nullptr, texte);
        gRapportEcrit.store(true);
    }
    std::abort();
}

}  // namespace

std::string dossierParDefaut() { return diag::dossierJournauxParDefaut(); }

void installer(const std::string& dossier, const std::string& version) {
    std::error_code ec;
    std::filesystem::create_directories(dossier, ec);
    const std::time_t maintenant = std::time(nullptr);
    const std::string pid = std::to_string(long(getpid()));
    const std::string chemin = dossier + "/plantage-" + horodater(maintenant, "%Y%m%d-%H%M%S") + "-pid" + pid + ".log";
    copierBorne(gChemin, sizeof gChemin, chemin.c_str());
    const std::string entete = "Ardelune Studio\u00a0: rapport de plantage\nversion\u00a0: " + version +
                               "\nlancement\u00a0: " + horodater(maintenant, "%Y-%m-%d %H:%M:%S") + "\npid\u00a0: " +
                               pid + "\n";
    copierBorne(gEntete, sizeof gEntete, entete.c_str());
    gLongueurEntete = std::strlen(gEntete);
    gFilInstallation = pthread_self();
    gRapportPris.clear();
    gRapportEcrit.store(false);
    // backtrace's first call loads its unwinder, which may allocate: now, not in a handler.
    void* amorce[4];
    backtrace(amorce, 4);
    stack_t pile{};
    pile.ss_sp = gPileSignal;
    pile.ss_size = sizeof gPileSignal;
    pile.ss_flags = 0;
    sigaltstack(&pile, nullptr);
    for (const int s : kSignaux) {
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_sigaction = gestionnaireSignal;
        sigemptyset(&sa.sa_mask);
        // No SA_RESETHAND: a second thread failing meanwhile must reach the
        // handler and wait for the report, not die at once mid-write. The
        // handler restores the default action itself before re-raising.
        sa.sa_flags = SA_ONSTACK | SA_SIGINFO;
        sigaction(s, &sa, nullptr);
    }
    std::set_terminate(gestionnaireTerminate);
}

std::string cheminRapport() { return gChemin; }

void ouvrirSession(const std::string& dossier, const std::string& version) {
    std::error_code ec;
    std::filesystem::create_directories(dossier, ec);
    gCheminMarqueur = dossier + "/session-en-cours";
    // A regular file of its own: a link or a FIFO at the name is removed,
    // never written through nor waited on.
    int fd = -1;
    for (int essai = 0; essai < 2 && fd < 0; ++essai) {
        fd = ::open(gCheminMarqueur.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        struct stat st {};
        if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd);
            fd = -1;
        }
        if (fd < 0) ::unlink(gCheminMarqueur.c_str());
    }
    if (fd < 0) return;
    std::ostringstream texte;
    texte << "pid " << long(getpid()) << "\nversion " << version << "\nlancement "
          << horodater(std::time(nullptr), "%Y-%m-%d %H:%M:%S") << "\n";
    const std::string octets = texte.str();
    [[maybe_unused]] const ssize_t ecrits = ::write(fd, octets.data(), octets.size());
    ::close(fd);
}

void fermerSession() {
    if (gCheminMarqueur.empty()) return;
    std::error_code ec;
    std::filesystem::remove(gCheminMarqueur, ec);
    gCheminMarqueur.clear();
}

std::optional<std::string> sessionPrecedenteBrutale(const std::string& dossier) {
    const std::string marqueur = dossier + "/session-en-cours";
    // Read as a regular file within its bound, never waited on: anything
    // else at the name is no marker of ours and goes.
    std::string contenu;
    switch (engine::lireFichierRegulier(marqueur, kMarqueurOctetsMax, contenu)) {
    case engine::LectureFichier::ok: break;
    case engine::LectureFichier::tropGrand: ::unlink(marqueur.c_str()); return std::nullopt;
    case engine::LectureFichier::illisible: {
        struct stat st {};
        if (::lstat(marqueur.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) ::unlink(marqueur.c_str());
        return std::nullopt;
    }
    }

    long id = 0;
    const bool lu = std::sscanf(contenu.c_str(), "pid %ld", &id) == 1;
    if (lu && id >= 1 && id != long(getpid())) {
        errno = 0;
        if (::kill(pid_t(id), 0) == 0 || errno == EPERM) return std::nullopt;  // that process still runs
    }

    const std::string base = dossier + "/fermeture-brutale-" + horodater(std::time(nullptr), "%Y%m%d-%H%M%S");
    std::string cible;
    for (int n = 1; n <= 99 && cible.empty(); ++n) {
        const std::string nom = n == 1 ? base + ".log" : base + "-" + std::to_string(n) + ".log";
        struct stat st;
        if (::lstat(nom.c_str(), &st) != 0 && errno == ENOENT) cible = nom;
    }
    // Every name of this second taken, or the move refused: the marker goes,
    // so that the next start does not report the same end again.
    if (cible.empty() || std::rename(marqueur.c_str(), cible.c_str()) != 0) std::remove(marqueur.c_str());
    return contenu;
}

}  // namespace vantorel::plantage
