// A worker on its own thread: the job runs on that thread, the end runs on
// the owner's thread and never after its context is gone, and the bounded
// stop frees everything at once or, past the bound, once the thread ends.
#include "ui/tasks/fil_ouvrier.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace vantorel::taches {
namespace fil_ouvrier_test {

void application() {
    static int argc = 1;
    static char nom[] = "vt_ui_tasks_tests";
    static char* argv[] = {nom, nullptr};
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
}

// Runs the event loop until `etat` holds or 5 s have passed.
bool attendre(const std::function<bool()>& etat) {
    const QDeadlineTimer fin(5000);
    while (!etat() && !fin.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return etat();
}

struct Verrou {
    std::mutex m;
    std::condition_variable cv;
    bool entre = false, libere = false;
    void bloquer() {
        std::unique_lock<std::mutex> l(m);
        entre = true;
        cv.notify_all();
        cv.wait(l, [this] { return libere; });
    }
    void liberer() {
        std::lock_guard<std::mutex> l(m);
        libere = true;
        cv.notify_all();
    }
    bool estEntre() {
        std::lock_guard<std::mutex> l(m);
        return entre;
    }
};

TEST(FilOuvrier, JobRunsOnTheWorkersThreadAndTheEndOnTheOwners) {
    application();
    auto* travailleur = new QObject;
    QPointer<QObject> garde(travailleur);
    auto fil = std::make_unique<FilOuvrier>(travailleur, QStringLiteral("essai"));
    std::atomic<bool> surLeFil{false};
    bool finSurLeFilUi = false, fini = false;
    QObject contexte;
    fil->quandFini(&contexte, [&] {
        finSurLeFilUi = QThread::currentThread() == contexte.thread();
        fini = true;
    });
    FilOuvrier* brut = fil.get();
    fil->demarrer([&surLeFil, travailleur, brut] {
        surLeFil = QThread::currentThread() == travailleur->thread();
        brut->quitter();
    });
    ASSERT_TRUE(attendre([&] { return fini; }));
    EXPECT_TRUE(surLeFil.load());
    EXPECT_TRUE(finSurLeFilUi);
    EXPECT_TRUE(fil->fini());
    fil.reset();
    EXPECT_TRUE(garde.isNull());
}

// Started without a loop, the thread ends when its job returns, nobody
// asking; a loop the job runs itself turns meanwhile (asked to quit at the
// start, it would return at once, as the thread's own loop does).
TEST(FilOuvrier, AJobAloneEndsItsThreadAndItsOwnLoopTurns) {
    application();
    auto fil = std::make_unique<FilOuvrier>(nullptr, QStringLiteral("seul"));
    bool fini = false;
    QObject contexte;
    fil->quandFini(&contexte, [&] { fini = true; });
    std::atomic<int> retourBoucle{-100};
    std::atomic<bool> minuterieVue{false};
    fil->demarrerSansBoucle([&] {
        QEventLoop boucle;
        QTimer::singleShot(0, &boucle, [&] {
            minuterieVue = true;
            boucle.quit();
        });
        retourBoucle = boucle.exec();
    });
    ASSERT_TRUE(attendre([&] { return fini; }));
    EXPECT_TRUE(fil->fini());
    EXPECT_TRUE(minuterieVue.load());
    EXPECT_EQ(retourBoucle.load(), 0);
    EXPECT_TRUE(FilOuvrier::arreter(std::move(fil), 0));
}

TEST(FilOuvrier, EndIsDroppedOnceItsContextIsGone) {
    application();
    auto fil = std::make_unique<FilOuvrier>(new QObject);
    bool fini = false;
    auto contexte = std::make_unique<QObject>();
    fil->quandFini(contexte.get(), [&] { fini = true; });
    bool temoin = false;
    QObject autre;
    fil->quandFini(&autre, [&] { temoin = true; });
    contexte.reset();
    fil->demarrer({});
    fil->quitter();
    ASSERT_TRUE(attendre([&] { return temoin; }));
    EXPECT_FALSE(fini);
}

TEST(FilOuvrier, BoundedStopOfAnIdleThreadFreesAtOnce) {
    application();
    auto* travailleur = new QObject;
    QPointer<QObject> garde(travailleur);
    auto fil = std::make_unique<FilOuvrier>(travailleur);
    fil->demarrer({});
    QPointer<QThread> gardeFil(travailleur->thread());
    EXPECT_TRUE(FilOuvrier::arreter(std::move(fil), 250));
    EXPECT_TRUE(garde.isNull());
    EXPECT_TRUE(gardeFil.isNull());
    EXPECT_TRUE(FilOuvrier::arreter(nullptr, 250));
}

TEST(FilOuvrier, BoundedStopOfABusyThreadDetachesAndFreesAtItsEnd) {
    application();
    Verrou verrou;
    auto* travailleur = new QObject;
    QPointer<QObject> garde(travailleur);
    auto fil = std::make_unique<FilOuvrier>(travailleur);
    fil->demarrer([&verrou] { verrou.bloquer(); });
    QPointer<QThread> gardeFil(travailleur->thread());
    ASSERT_TRUE(attendre([&] { return verrou.estEntre(); }));
    EXPECT_FALSE(FilOuvrier::arreter(std::move(fil), 50));
    EXPECT_FALSE(garde.isNull());
    EXPECT_FALSE(gardeFil.isNull());
    verrou.liberer();
    EXPECT_TRUE(attendre([&] { return garde.isNull() && gardeFil.isNull(); }));
}

}  // namespace fil_ouvrier_test
}  // namespace vantorel::taches
