/*
 * Runs the preparation of AI tools on a background thread, one child process per tool, and ends a
 * child that overstays, overeats or loses its parent. A start builds a run from the installed
 * base, the thread evaluates then executes it, and a queued call brings the end back to the UI
 * thread, which joins the thread and may start a requested rerun. The same source holds both sides
 * of the child protocol: the arguments and exit codes written by one half are read by the other,
 * so they must change together. The run object and cancel flag are shared with the thread; the
 * remaining supervisor state belongs to the UI thread.
 */
#include "ai/installation/service_preparation.h"

#include "ai/installation/options_preparation.h"
#include "ui/tasks/fil_nomme.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <mutex>
#include <thread>

namespace vantorel {

namespace {

constexpr std::uint64_t kBudgetMin = 67108864ULL;    // 64 MiB
constexpr std::uint64_t kBudgetMax = 4294967296ULL;  // 4 GiB
// Bytes of child output kept for the error message; the tail is kept, since the failure text comes
// last.
constexpr int kSortieMax = 8192;

std::mutex& verrouSocle() {
    static std::mutex v;
    return v;
}

// Built on first use, so it can be filled during static initialisation. Reach it only with
// verrouSocle held.
SoclePreparation& socle() {
    static SoclePreparation s;
    return s;
}

// Hands out a copy, so the base's callbacks run without the lock and a base installed meanwhile is
// seen only by the next call.
SoclePreparation socleCourant() {
    std::lock_guard v(verrouSocle());
    return socle();
}

// The first character must be a digit because strtoull skips blanks and accepts a sign, turning
// "-1" into a huge value. Overflow is caught through errno, trailing text such as "12x" through
// fin; on refusal valeur is left untouched.
bool entierNonSigne(const char* texte, std::uint64_t* valeur) {
    if (!texte || !*texte || *texte < '0' || *texte > '9') return false;
    errno = 0;
    char* fin = nullptr;
    const unsigned long long v = std::strtoull(texte, &fin, 10);
    if (errno != 0 || *fin != '\0') return false;
    *valeur = v;
    return true;
}

// Unlike entierNonSigne it lets a sign through, so the caller has to check the range itself.
bool entierSigne(const char* texte, long long* valeur) {
    if (!texte || !*texte) return false;
    errno = 0;
    char* fin = nullptr;
    const long long v = std::strtoll(texte, &fin, 10);
    if (errno != 0 || *fin != '\0') return false;
    *valeur = v;
    return true;
}

// _exit skips static destructors and exit handlers, which could otherwise run while the guard or
// preparer thread still uses their objects. It does not flush stdio either, hence the explicit
// flush that lets the error text reach the parent.
[[noreturn]] void terminer(int code) {
    std::fflush(nullptr);
    _exit(code);
}

}  // namespace

void installerSoclePreparation(SoclePreparation s) {
    std::lock_guard v(verrouSocle());
    socle() = std::move(s);
}

std::uint64_t budgetPreparation(std::uint64_t memoire) {
    if (memoire == 0) return 536870912ULL;
    if (memoire < 536870912ULL) return kBudgetMin;
    // The 512 MiB threshold joins up with the floor: 512 / 8 = 64 MiB. A 16 GiB machine gets 2
    // GiB, and from 32 GiB on the 4 GiB ceiling applies. Results must stay between kBudgetMin and
    // kBudgetMax, or the child refuses its command line.
    return std::min(memoire / 8, kBudgetMax);
}

std::uint64_t memoirePhysique() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long taille = sysconf(_SC_PAGESIZE);
    return pages > 0 && taille > 0 ? std::uint64_t(pages) * std::uint64_t(taille) : 0;
}

namespace {

// VmSwap of /proc/self/status in bytes, 0 when absent.
std::uint64_t echangeProcessus() {
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char tampon[4096];
    std::size_t n = 0;
    for (;;) {
        // One byte is held back for the terminator that strstr and strtoull rely on. A read may
        // return less than asked, so the loop goes on to end of file, an error or a full buffer.
        const ssize_t k = ::read(fd, tampon + n, sizeof tampon - 1 - n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) break;
        n += std::size_t(k);
        if (n == sizeof tampon - 1) break;
    }
    ::close(fd);
    tampon[n] = '\0';
    // The leading newline ties the match to the start of a line. The figure is in kB: "VmSwap: 12
    // kB" gives 12288.
    const char* p = std::strstr(tampon, "\nVmSwap:");
    return p ? std::strtoull(p + std::strlen("\nVmSwap:"), nullptr, 10) * 1024 : 0;
}

}  // namespace

std::uint64_t empreintePhysique() {
    // The guard calls this ten times a second: the resident pages of
    // /proc/self/statm on a descriptor kept open, and the much dearer
    // status file only while the system has pages swapped out (else this
    // process has none either).
    static const int statm = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    static const long page = sysconf(_SC_PAGESIZE);
    if (statm < 0 || page <= 0) return 0;
    char tampon[256];
    ssize_t n = -1;
    // Reading at offset 0 gets fresh figures each time without moving a file position, so calls
    // from several threads don't disturb each other.
    do n = ::pread(statm, tampon, sizeof tampon - 1, 0);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return 0;
    tampon[n] = '\0';
    char* fin = nullptr;
    // Called only to move fin past the first field; the second is the resident page count. With
    // "5000 1200 ..." and 4096-byte pages the resident part is 4915200 bytes.
    std::strtoull(tampon, &fin, 10);  // size
    const std::uint64_t resident = std::strtoull(fin, nullptr, 10);
    if (resident == 0) return 0;
    std::uint64_t echange = 0;
    struct sysinfo systeme {};
    // If sysinfo fails, the swap state is unknown and the status file is read anyway rather than
    // counting zero.
    if (sysinfo(&systeme) != 0 || systeme.totalswap > systeme.freeswap) echange = echangeProcessus();
    return resident * std::uint64_t(page) + echange;
}

// ---- The isolated preparer, on the run's thread

PreparateurOutil preparateurIsole(const QString& executable) {
    // Each call creates, drives and destroys its own QProcess on the calling thread. Progress
    // comes from the waitFor calls, so no event loop is needed there.
    return [executable](ai::OutilIA outil, const ai::ModelStore& magasin, const std::atomic<bool>* annulation,
                        std::string* erreur) -> bool {
        if (annulation && annulation->load()) return false;
        const SoclePreparation s = socleCourant();
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // Positions matter: with the program name these make the six argv entries the child
        // demands, read there as argv[2] to argv[5]. The process id lets the child notice that its
        // parent has gone.
        const QStringList arguments{QStringLiteral("--prepare-ai-model"),
                                    QString::fromUtf8(s.cle ? s.cle(outil) : "?"),
                                    QString::fromStdString(magasin.racine()),
                                    QString::number(budgetPreparation(memoirePhysique())),
                                    QString::number(qint64(getpid()))};
        p.start(executable, arguments, QIODevice::ReadWrite);
        QElapsedTimer horloge;
        // Started before the wait for the launch, so a slow start counts towards the ten minutes.
        horloge.start();
        QByteArray sortie;
        auto garder = [&](const QByteArray& plus) {
            sortie += plus;
            if (sortie.size() > kSortieMax) sortie = sortie.right(kSortieMax);
        };
        // A failed launch skips the loop and ends in the general error message with code -1.
        const bool demarre = p.waitForStarted(30000);
        while (demarre && p.state() != QProcess::NotRunning) {
            const bool annule = annulation && annulation->load();
            if (annule || horloge.elapsed() >= 600000) {
                // A polite request first, then a kill after 300 ms. Including the 100 ms poll,
                // cancelling a running child takes about 900 ms at most, which fits in the 2 s
                // that arreter waits.
                p.terminate();
                if (!p.waitForFinished(300)) {
                    p.kill();
                    p.waitForFinished(500);
                }
                if (erreur)
                    *erreur = annule ? "préparation interrompue" : "durée maximale de préparation atteinte";
                return false;
            }
            // Serves as the poll's pause and also drains the pipe, so a talkative child does not
            // block on a full one.
            p.waitForFinished(100);
            garder(p.readAll());
        }
        // Collects what the child wrote between the last poll and its end.
        garder(p.readAll());
        if (demarre && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return !(annulation && annulation->load());
        if (erreur) {
            // An exit code means something only after a normal exit; a crash, a kill or a failed
            // launch becomes -1 and takes the general message.
            const int code = demarre && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
            if (code == 75)
                *erreur = "budget de mémoire physique atteint\u00a0; préparation différée";
            else if (code == 78)
                *erreur = "mesure de mémoire indisponible\u00a0; préparation refusée";
            else
                *erreur = "processus de préparation en échec\u00a0: " + p.errorString().toStdString() + " " +
                          sortie.toStdString();
        }
        return false;
    };
}

// ---- The child

int ServicePreparation::executerProcessusIsole(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const SoclePreparation s = socleCourant();
    // Usage checks come before any work or thread, so a bad command line costs nothing and ends
    // with 64.
    if (argc != 6) terminer(64);
    std::uint64_t budget = 0;
    if (!entierNonSigne(argv[4], &budget) || budget < kBudgetMin || budget > kBudgetMax) terminer(64);
    long long parent = 0;
    // A parent id of 1 is the program running as a container's first process.
    if (!entierSigne(argv[5], &parent) || parent < 1) terminer(64);
    const std::string racine = argv[3];
    if (racine.empty() || racine[0] != '/') terminer(64);
    bool trouve = false;
    ai::OutilIA outil{};
    for (const ai::OutilIA o : s.ordre)
        if (s.cle && std::strcmp(s.cle(o), argv[2]) == 0) {
            outil = o;
            trouve = true;
        }
    if (!trouve) terminer(64);
    // When a parent dies its child is handed to another process, so getppid changes. Checking here
    // covers a parent lost before the guard starts.
    if (static_cast<long long>(getppid()) != parent) terminer(76);
    // Without a footprint the guard could not enforce the budget, so preparation is refused at
    // once.
    if (empreintePhysique() == 0) terminer(78);
    // Set before the guard and the preparer start, since new threads inherit it. The value is
    // absolute: a child already started at 10 stays at 10.
    setpriority(PRIO_PROCESS, 0, 10);

    // The guard: never deleted, the process ends with _exit.
    new taches::FilNomme(QStringLiteral("garde-preparation"), [parent, budget] {
        for (;;) {
            if (static_cast<long long>(getppid()) != parent) terminer(76);
            const std::uint64_t empreinte = empreintePhysique();
            if (empreinte == 0) terminer(78);
            // Reaching the budget exactly already ends the process. The guard samples, so a peak
            // shorter than its 100 ms pause can go unseen.
            if (empreinte >= budget) terminer(75);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });

    std::string erreur;
    bool ok = false;
    try {
        if (s.preparateurEnfant)
            ok = s.preparateurEnfant(outil, ai::ModelStore(racine), nullptr, &erreur);
        else
            ok = ai::ReserveModeles::instance()->preparer(outil, ai::ModelStore(racine), nullptr, &erreur, true);
    } catch (const std::exception& e) {
        erreur = e.what();
        ok = false;
    }
    // Leaves through terminer because the guard thread is still running.
    if (ok) terminer(0);
    // The parent merges both output channels, so this line ends up in its error message.
    std::fprintf(stderr, "%s\n", erreur.c_str());
    terminer(1);
}

// ---- The supervisor

ServicePreparation* ServicePreparation::instance() {
    static ServicePreparation* service = new ServicePreparation;
    return service;
}

ServicePreparation::ServicePreparation() {
    minuterie = new QTimer(this);
    minuterie->setInterval(500);
    // Run states change on another thread without a signal, so the timer repeats avancement every
    // 500 ms during a run to make views query again.
    connect(minuterie, &QTimer::timeout, this, &ServicePreparation::avancement);
}

ServicePreparation::~ServicePreparation() = default;

bool ServicePreparation::autorisee() {
    const QByteArray valeur = valeurArlPreparation();
    if (!valeur.isEmpty()) return valeur == "1";
    return !QGuiApplication::platformName().contains(QLatin1String("offscreen"));
}

void ServicePreparation::demarrer(const QString& racine) {
    if (!autorisee() || arrete || enMarche) return;
    const std::string r = racine.isEmpty() ? ai::ModelStore::racineParDefaut() : racine.toStdString();
    const SoclePreparation s = socleCourant();
    if (!s.creer) return;
    std::unique_ptr<PreparationPilotee> p = s.creer(r, preparateurIsole(QCoreApplication::applicationFilePath()));
    if (!p) return;
    // Replaced only when a new run starts, so the queries keep answering with the last run's final
    // states.
    preparation = std::move(p);
    lancerFil();
}

void ServicePreparation::demarrerAvec(std::unique_ptr<PreparationPilotee> p) {
    if (enMarche || arrete || !p) return;
    preparation = std::move(p);
    lancerFil();
}

// Callers must have checked that no run is active and set a non-null preparation.
void ServicePreparation::lancerFil() {
    enMarche = true;
    annulation = std::make_shared<std::atomic<bool>>(false);
    // The thread holds its own references to the run and the flag, so both outlive it even if
    // arreter gives up waiting.
    fil = std::make_unique<taches::FilNomme>(
        QStringLiteral("preparation-modeles"), [this, p = preparation, drapeau = annulation] {
            // The run at low priority: this thread's nice value, which its
            // children inherit.
            setpriority(PRIO_PROCESS, pid_t(gettid()), 10);
            p->evaluer();
            p->executer(drapeau.get());
            // Queued because finDuFil joins this very thread and touches UI-thread state.
            QMetaObject::invokeMethod(this, &ServicePreparation::finDuFil, Qt::QueuedConnection);
        });
    minuterie->start();
    emit avancement();
}

void ServicePreparation::finDuFil() {
    if (fil) fil->attendre();
    fil.reset();
    // Cleared before the signals, so their receivers see the run as over and may start another.
    enMarche = false;
    minuterie->stop();
    emit avancement();
    emit terminee();
    if (relanceDemandee && !arrete) {
        relanceDemandee = false;
        // Deferred to the event loop, so the new run starts after finDuFil has returned. If a
        // receiver of terminee already started one, demarrer ignores this call.
        QTimer::singleShot(0, this, [this] { demarrer(QString()); });
    }
}

void ServicePreparation::relancer() {
    if (!autorisee() || arrete) return;
    if (enMarche) {
        relanceDemandee = true;
        return;
    }
    demarrer(QString());
}

void ServicePreparation::arreter() {
    // Set first and never cleared: it blocks later starts and the pending rerun in finDuFil.
    arrete = true;
    if (annulation) annulation->store(true);
    if (fil && !fil->thread()->wait(2000))
        std::fputs("[preparation] superviseur encore en arrêt\u00a0; aucun nouveau modèle\n", stderr);
}

void ServicePreparation::prioriser(ai::OutilIA outil) {
    if (preparation) preparation->prioriser(outil);
}

// Narrower than enMarche: false once nothing is left to do, even if the thread has not finished.
bool ServicePreparation::enCours() const { return enMarche && preparation && preparation->aFaire(); }

int ServicePreparation::etat(ai::OutilIA outil) const {
    // Before an evaluation the answer is 4, ready, so a tool is not shown as waiting on a guess.
    return preparation && preparation->evalue() ? preparation->etat(outil) : 4;
}

bool ServicePreparation::bloque(ai::OutilIA outil) const {
    // States 2 and 3 can remain after a cancelled run; requiring an active run keeps them from
    // locking a button for good.
    if (!enMarche || !preparation || !preparation->evalue()) return false;
    const int e = preparation->etat(outil);
    return e == 2 || e == 3;
}

namespace {
// Rounds up so that a remaining 0.2 s reads as 1 and not as finished; negative estimates become 0.
int arrondiHaut(double s) { return s <= 0 ? 0 : int(std::ceil(s)); }
}  // namespace

int ServicePreparation::secondesAvantPret(ai::OutilIA outil) const {
    return preparation ? arrondiHaut(preparation->secondesAvantPret(outil)) : 0;
}

int ServicePreparation::secondesRestantes() const {
    return preparation ? arrondiHaut(preparation->secondesRestantes()) : 0;
}

// With no preparation there is nothing to wait for, so progress reads as complete.
double ServicePreparation::progression() const { return preparation ? preparation->progression() : 1.0; }

int ServicePreparation::prets() const { return preparation ? preparation->prets() : 0; }

int ServicePreparation::aPreparer() const { return preparation ? preparation->aPreparer() : 0; }

QString ServicePreparation::texteAttente(int secondes) {
    if (secondes <= 59) return QCoreApplication::translate("ServicePreparation", "Prêt dans moins d'une minute");
    // Minutes are rounded up: 60 s gives 119 / 60 = 1, 61 s gives 120 / 60 = 2.
    return QCoreApplication::translate("ServicePreparation", "Prêt dans %1 min").arg((secondes + 59) / 60);
}

QString ServicePreparation::texteRestant(int secondes) {
    if (secondes <= 59) return QCoreApplication::translate("ServicePreparation", "moins d'une minute");
    return QCoreApplication::translate("ServicePreparation", "environ %1 min").arg((secondes + 59) / 60);
}

}  // namespace vantorel

#include "moc_service_preparation.cpp"
