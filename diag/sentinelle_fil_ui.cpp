/*
 * Measures how long the UI thread leaves queued heartbeats unanswered and appends what it finds to
 * a log. The watch loop runs on its own named thread; the UI thread only increments a counter, so
 * a counter that stays put between two turns means a stuck event loop. For the call stack, the
 * loop publishes a token, signals the UI thread and sleeps on a semaphore while the handler fills
 * a process-wide array. Turning addresses into names and writing the text both happen back on the
 * watchdog thread. The handler must be installed before a capture is asked for, which the
 * constructor does before it starts the thread.
 */
#include "diag/sentinelle_fil_ui.h"

#include "diag/dossier_journaux.h"
#include "diag/options_sentinelle.h"
#include "diag/passage.h"
#include "ui/tasks/fil_nomme.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#define UNW_LOCAL_ONLY
#include <libunwind.h>

#include <cxxabi.h>
#include <dlfcn.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace vantorel {

namespace {

constexpr int kCadresMax = 129;  // the interrupted point and 128 callers
constexpr int kAttenteSignalMs = 500;

// The capture hand-off between the watchdog thread and the signal handler
// that runs on the UI thread: preallocated, lock-free.
void* gCadres[kCadresMax];
std::atomic<int> gNbCadres{0};
std::atomic<std::uint64_t> gDemande{0};  // the token of the capture asked, 0 for none
std::atomic<std::uint64_t> gReponse{0};  // the token of the capture done
// A semaphore rather than a condition variable: sem_post may be called from a signal handler,
// mutexes and condition variables may not.
sem_t gSemaphore;
std::mutex gVerrouCapture;  // one capture at a time, watchdog side

// A function and not a constant because SIGRTMIN is evaluated at run time by the C library.
int signalCapture() { return SIGRTMIN + 5; }

// Runs on the UI thread, at whatever point the signal interrupted it, possibly inside malloc or
// while a lock is held. It therefore allocates nothing itself and takes no mutex: it touches only
// the preallocated array, the atomics and the semaphore. errno is restored at the end because the
// interrupted code may be about to read it.
void gestionnaireCapture(int, siginfo_t*, void* contexte) {
    const int erreurSauvee = errno;
    // Taking the token and clearing it is one atomic step, so a request is served at most once. A
    // signal that arrives after the watchdog withdrew its request reads 0 and leaves the array
    // alone.
    const std::uint64_t jeton = gDemande.exchange(0);
    if (jeton != 0) {
        int n = unw_backtrace(gCadres, kCadresMax);
        // Drop the handler's own frames: the list starts at the interrupted point.
#if defined(__x86_64__)
        const auto* uc = static_cast<const ucontext_t*>(contexte);
        void* pc = reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
        const auto* uc = static_cast<const ucontext_t*>(contexte);
        void* pc = reinterpret_cast<void*>(uc->uc_mcontext.pc);
#else
        void* pc = nullptr;
        (void)contexte;
#endif
        // Stays 0 when the interrupted address is not in the list; the whole walk is then kept,
        // handler frames included.
        int debut = 0;
        for (int i = 0; i < n; ++i)
            if (gCadres[i] == pc) {
                debut = i;
                break;
            }
        if (debut > 0) {
            // Copying upwards is correct for this overlap, as each target lies before its source.
            // With the interrupted point at index 2 of 10 frames, frames 2 to 9 move to 0 to 7 and
            // n becomes 8.
            for (int i = debut; i < n; ++i) gCadres[i - debut] = gCadres[i];
            n -= debut;
        }
        // The order matters: frames, then count, then token, then the post. Once the watchdog
        // wakes and sees its own token, the count and the frames are complete.
        gNbCadres.store(n);
        gReponse.store(jeton);
        sem_post(&gSemaphore);
    }
    errno = erreurSauvee;
}

void installerGestionnaireCapture() {
    // The static initialiser runs once per process, even with several watchdogs, so the semaphore
    // is never initialised again while in use.
    static const bool fait = [] {
        sem_init(&gSemaphore, 0, 0);
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_sigaction = gestionnaireCapture;
        // SA_SIGINFO provides the context argument from which the handler reads the interrupted
        // address. SA_RESTART lets restartable system calls of the UI thread resume instead of
        // failing with EINTR because of a capture.
        sa.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&sa.sa_mask);
        sigaction(signalCapture(), &sa, nullptr);
        // libunwind's first walk may map its caches: done now, not in the handler.
        void* amorce[4];
        unw_backtrace(amorce, 4);
        return true;
    }();
    (void)fait;
}

QString horodatage() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

// Always three decimals and a point, whatever the locale: 2500 gives "2.500".
QString secondes(std::int64_t ms) { return QString::number(double(ms) / 1000.0, 'f', 3); }

QString lignePileNonCapturee(const QString& raison, std::int64_t dureeMs) {
    return QStringLiteral("%1  pile non capturée\u00a0: %2 (gel de %3 s)\n").arg(horodatage(), raison, secondes(dureeMs));
}

// "symbol+offset" and the image's file name of `adresse`, looked up at `recherche`.
void symboliser(void* adresse, void* recherche, QString* symbole, QString* image) {
    Dl_info info{};
    *symbole = QStringLiteral("?");
    *image = QStringLiteral("?");
    if (dladdr(recherche, &info) == 0) return;
    if (info.dli_fname && *info.dli_fname) *image = QFileInfo(QFile::decodeName(info.dli_fname)).fileName();
    if (!info.dli_sname) return;
    int etat = 0;
    char* demele = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &etat);
    const QString nom = QString::fromUtf8(etat == 0 && demele ? demele : info.dli_sname);
    std::free(demele);
    // The offset is counted from the real address, not from the lookup address. For a function at
    // 0x1000 and a return address of 0x1020, the lookup uses 0x101f and the text ends in "+32", in
    // decimal.
    const auto decalage = reinterpret_cast<std::uintptr_t>(adresse) - reinterpret_cast<std::uintptr_t>(info.dli_saddr);
    *symbole = nom + QLatin1Char('+') + QString::number(qulonglong(decalage));
}

// Pointer-authentication bits are stripped only where they exist.
void* adresseNette(void* a) {
#if defined(__aarch64__) && defined(__ARM_FEATURE_PAC_DEFAULT)
    return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(a) & 0x7fffffffffULL);
#else
    return a;
#endif
}

}  // namespace

SentinelleFilUi* SentinelleFilUi::creerSiDemandee(QObject* parent) {
    const diag::OptionsSentinelle o = diag::lireOptionsSentinelle();
    if (!o.active) return nullptr;
    // The 500 ms period is fixed here; only the path, the threshold and the stack delay come from
    // the options.
    return new SentinelleFilUi(o.cheminLog.isEmpty() ? cheminLogParDefaut() : o.cheminLog, 500, o.seuilMs, o.pileMs,
                               parent);
}

QString SentinelleFilUi::cheminLogParDefaut() {
    return QString::fromStdString(diag::dossierJournauxParDefaut()) + QStringLiteral("/gel.log");
}

SentinelleFilUi::SentinelleFilUi(const QString& chemin, int periode, int seuil, int pile, QObject* parent)
    : QObject(parent), cheminLog(chemin) {
    periodeMs = periode < 1 ? 500 : periode;
    seuilMs = seuil < 1 ? 2000 : seuil;
    pileMs = pile < 1 ? 5000 : pile;

    const QFileInfo info(cheminLog);
    // Rotation happens only at construction, so the log may grow past 2 MiB during a run. One old
    // log is kept, and it is removed first because QFile::rename does not overwrite an existing
    // file.
    if (info.exists() && info.size() > 2097152) {
        const QString ancien = info.dir().filePath(QStringLiteral("gel-ancien.log"));
        QFile::remove(ancien);
        QFile::rename(cheminLog, ancien);
    }

    QCoreApplication* app = QCoreApplication::instance();
    // The calling thread is taken for the UI thread when it is the application's thread or when no
    // application exists yet. Otherwise portFilUi stays 0 and a capture yields a line giving the
    // reason instead of a stack.
    if (!app || QThread::currentThread() == app->thread()) {
        portFilUi = gettid();
        installerGestionnaireCapture();
    }

    diag::armerSentinelle(true);
    diag::noterPassage("demarrage\u00a0: sentinelle armee");
    // Started last: the loop reads the durations, the path and portFilUi without a lock, so they
    // must be final before the thread exists.
    fil = std::make_unique<taches::FilNomme>(QStringLiteral("sentinelle-fil-ui"), [this] { boucleDeVeille(); });
}

SentinelleFilUi::~SentinelleFilUi() {
    {
        // The flag is set under the lock so that the notification cannot fall between the loop's
        // test of it and its going to sleep, which would delay the stop by a whole period.
        std::lock_guard verrou(verrouArret);
        arret.store(true);
    }
    reveil.notify_all();
    // The thread uses this object's members, so it must have ended before they are destroyed.
    // Heartbeats still queued are dropped with the QObject that is their context.
    fil->attendre();
    fil.reset();
    diag::armerSentinelle(false);
}

// The duration runs from the last turn that saw a new beat, so it is only as fine as the period.
// With 500, 2000 and 5000 ms, a freeze is reported around the fourth turn without a beat and its
// stack is taken around the tenth.
void SentinelleFilUi::boucleDeVeille() {
    std::int64_t dernierVu = battements.load();
    std::int64_t debut = diag::maintenantMs();
    bool gelSignale = false;
    bool pileCapturee = false;
    for (;;) {
        // Queued, so it runs on the thread this object belongs to, once that thread's event loop
        // turns. During a freeze one beat piles up per turn and the counter later jumps by
        // several, hence the test for a change rather than for +1.
        QMetaObject::invokeMethod(this, [this] { battements.fetch_add(1); }, Qt::QueuedConnection);
        {
            std::unique_lock verrou(verrouArret);
            if (reveil.wait_for(verrou, std::chrono::milliseconds(periodeMs), [this] { return arret.load(); })) break;
        }
        const std::int64_t vu = battements.load();
        const std::int64_t t = diag::maintenantMs();
        const std::int64_t duree = t - debut;
        if (vu != dernierVu) {
            // Only a freeze that was reported gets its recovery line.
            if (gelSignale)
                ecrireLigne(duree, diag::dernierPassage(), t - diag::instantDernierPassageMs());
            dernierVu = vu;
            debut = t;
            gelSignale = false;
            pileCapturee = false;
        } else {
            if (!gelSignale && duree >= seuilMs) {
                ecrireGelEnCours(duree, diag::dernierPassage(), t - diag::instantDernierPassageMs());
                gelSignale = true;
            }
            // Independent of the threshold: if the stack delay is the shorter one, the stack comes
            // before the freeze line, and a freeze that ends between the two leaves a stack
            // without a recovery line.
            if (!pileCapturee && duree >= pileMs) {
                ecrireTexte(capturerPileFilUi(duree));
                pileCapturee = true;
            }
        }
        toursFaits.fetch_add(1);
    }
}

void SentinelleFilUi::ecrireGelEnCours(std::int64_t dureeMs, const char* passage, std::int64_t ageMs) {
    ecrireTexte(QStringLiteral("%1  gel en cours depuis %2 s  passage=\"%3\" (posé %4 s plus tôt)\n")
                    .arg(horodatage(), secondes(dureeMs), QString::fromUtf8(passage), secondes(ageMs)));
}

void SentinelleFilUi::ecrireLigne(std::int64_t dureeMs, const char* passage, std::int64_t ageMs) {
    ecrireTexte(QStringLiteral("%1  reprise  gel=%2 s  passage=\"%3\" (posé %4 s plus tôt)\n")
                    .arg(horodatage(), secondes(dureeMs), QString::fromUtf8(passage), secondes(ageMs)));
}

// The file is opened and closed for each text, so what was written is already with the system if
// the process is killed during the freeze. A failed open drops the text silently.
void SentinelleFilUi::ecrireTexte(const QString& texte) {
    QDir().mkpath(QFileInfo(cheminLog).absolutePath());
    QFile f(cheminLog);
    if (!f.open(QIODevice::Append | QIODevice::Text)) return;
    f.write(texte.toUtf8());
    f.flush();
    f.close();
}

QString SentinelleFilUi::capturerPileFilUi(std::int64_t dureeMs) {
    const QString entete =
        QStringLiteral("%1  pile du fil d'interface (gel de %2 s)").arg(horodatage(), secondes(dureeMs));
    if (portFilUi == 0) return lignePileNonCapturee(QStringLiteral("sentinelle construite hors du fil d'interface"), dureeMs);

    // Held until the return, because the frame array is read right down to the end of the loop and
    // is shared by all watchdogs of the process.
    std::lock_guard capture(gVerrouCapture);
    static std::uint64_t prochainJeton = 0;
    const std::uint64_t jeton = ++prochainJeton;
    // Drains posts left by an earlier capture, which would otherwise end this wait before its own
    // answer.
    while (sem_trywait(&gSemaphore) == 0) {
    }
    gReponse.store(0);
    gDemande.store(jeton);
    // tgkill aims at one thread; a signal sent to the whole process could be handled by another
    // thread and show the wrong stack.
    if (syscall(SYS_tgkill, getpid(), portFilUi, signalCapture()) != 0) {
        const int e = errno;
        gDemande.store(0);
        return lignePileNonCapturee(QStringLiteral("tgkill a échoué (%1, %2)").arg(e).arg(QString::fromLocal8Bit(std::strerror(e))),
                                    dureeMs);
    }
    auto attendre = [](int ms) {
        // An absolute deadline, so retrying after EINTR does not lengthen the wait. Adding 500 ms
        // to 700000000 ns gives 1200000000, carried over as one second and 200000000 ns. The
        // monotonic clock ignores changes of the system time.
        timespec fin{};
        clock_gettime(CLOCK_MONOTONIC, &fin);
        fin.tv_sec += ms / 1000;
        fin.tv_nsec += long(ms % 1000) * 1000000L;
        if (fin.tv_nsec >= 1000000000L) {
            ++fin.tv_sec;
            fin.tv_nsec -= 1000000000L;
        }
        while (sem_clockwait(&gSemaphore, CLOCK_MONOTONIC, &fin) != 0)
            if (errno != EINTR) return false;
        return true;
    };
    bool recu = attendre(kAttenteSignalMs);
    // The handler took the request just as time ran out: its answer is on the way.
    if (!recu && gDemande.exchange(0) == 0) recu = attendre(kAttenteSignalMs);
    if (!recu || gReponse.load() != jeton)
        return lignePileNonCapturee(
            QStringLiteral("le fil d'interface n'a pas répondu au signal"), dureeMs);

    const int n = gNbCadres.load();
    QString bloc = entete + QStringLiteral(", passage=\"%1\"\u00a0:\n").arg(QString::fromUtf8(diag::dernierPassage()));
    for (int i = 0; i < n; ++i) {
        void* adresse = adresseNette(gCadres[i]);
        // A caller's return address points after its call: looked up one byte before.
        void* recherche = i == 0 ? adresse : static_cast<char*>(adresse) - 1;
        QString symbole, image;
        symboliser(adresse, recherche, &symbole, &image);
        bloc += QStringLiteral("#%1  0x%2  %3  (%4)\n")
                    .arg(i)
                    .arg(QString::number(qulonglong(reinterpret_cast<std::uintptr_t>(adresse)), 16), symbole, image);
    }
    if (n >= kCadresMax) bloc += QStringLiteral("(pile tronquée à %1 cadres)\n").arg(kCadresMax - 1);
    return bloc;
}

}  // namespace vantorel
