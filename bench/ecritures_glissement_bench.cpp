// The interface thread while the disk is busy: another thread writes and
// syncs 1 GB beside the catalogue (same disk) while a slider drag is released
// every 50 ms, each release committing its gesture, the history list shown
// and read again after each one. "blocage_max_ms" is the longest the
// interface thread was held, by a release or by any event it dispatched;
// "relachement_max_ms" the longest release alone.
//   /0: the program's road, the commits handed to the catalogue's writer;
//   /1: the two writes of a commit made on the interface thread, as they were.
// Run: taskset -c 0-3 build/bench/arl_bench_ecritures_glissement

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/application_chronometree.h"
#include "bench/banc_fenetre.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/historique/outil_historique.h"

namespace banc_ecritures_glissement {

namespace {

using namespace vantorel;

constexpr std::int64_t kMio = 1024 * 1024;

class ApplicationCoeurChronometree : public arlbench::ChronometreeDe<QCoreApplication> {
public:
    using ChronometreeDe::ChronometreeDe;
};

// Writes `total` bytes into a file of `dossier` in 4 MiB blocks, syncing
// every 32 MiB, on a thread of its own, until done or stopped; the file is
// removed at the end.
class DisqueOccupe {
public:
    DisqueOccupe(const QString& dossier, std::int64_t total) : chemin_(QDir(dossier).filePath("occupe.bin").toStdString()) {
        fil_ = std::thread([this, total] {
            const int fd = ::open(chemin_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0) return;
            std::vector<char> bloc(std::size_t(4 * kMio));
            for (std::size_t i = 0; i < bloc.size(); ++i) bloc[i] = char(i * 131 + 7);
            std::int64_t depuisSync = 0;
            while (ecrits_ < total && !arret_) {
                const ssize_t n = ::write(fd, bloc.data(), bloc.size());
                if (n <= 0) break;
                ecrits_ += n;
                depuisSync += n;
                if (depuisSync >= 32 * kMio) {
                    ::fdatasync(fd);
                    depuisSync = 0;
                }
            }
            ::fdatasync(fd);
            ::close(fd);
            fini_ = true;
        });
    }
    ~DisqueOccupe() {
        arret_ = true;
        fil_.join();
        ::unlink(chemin_.c_str());
    }
    std::int64_t ecrits() const { return ecrits_; }
    bool fini() const { return fini_; }

private:
    std::string chemin_;
    std::atomic<std::int64_t> ecrits_{0};
    std::atomic<bool> arret_{false};
    std::atomic<bool> fini_{false};
    std::thread fil_;
};

// Runs the event loop for `ms` milliseconds (the time between two releases).
void laisserTourner(int ms) {
    bool fin = false;
    QTimer::singleShot(ms, [&fin] { fin = true; });
    arlbench::attendreEvenements([&fin] { return fin; }, ms + 60000);
}

void BM_RelachementsDisqueOccupe(benchmark::State& state) {
    const bool surLeFilInterface = state.range(0) == 1;
    QTemporaryDir dossier(QDir::current().filePath(QStringLiteral("banc-ecritures-XXXXXX")));
    std::string erreur;
    std::shared_ptr<Catalog> catalogue = Catalog::open(QDir(dossier.path()).filePath("banc.vtcat").toStdString(), &erreur);
    if (!catalogue) return state.SkipWithError(erreur.c_str());
    PhotoRecord r;
    r.file_path = QDir(dossier.path()).filePath("IMG_0001.jpg").toStdString();
    r.file_name = "IMG_0001.jpg";
    engine::DevelopParams depart;
    depart.exposure = 0.1;
    const std::optional<std::int64_t> id = catalogue->addPhoto(r, &erreur);
    if (!id || !catalogue->setDevelopParams(*id, engine::toJson(depart))) return state.SkipWithError("photo");
    DevelopSession session;
    session.setCatalog(catalogue);
    session.setPhoto(*catalogue->photoById(*id));
    // The history page shown: its list read again after each release.
    OutilHistorique historique(session);
    QObject::connect(&historique, &OutilHistorique::historiqueRecharge, &historique, [&historique] { historique.etapes(); });

    double pireRelachement = 0, pireBlocage = 0;
    int relachements = 0;
    std::int64_t ecritsPendant = 0;
    for (auto _ : state) {
        DisqueOccupe disque(dossier.path(), 1024 * kMio);
        // The disk is busy before the drag starts.
        arlbench::attendreEvenements([&disque] { return disque.ecrits() >= 64 * kMio || disque.fini(); });
        const std::int64_t avant = disque.ecrits();
        arlbench::BlocageRoute blocage;
        blocage.debut();
        for (int i = 0; i < 40 && !disque.fini(); ++i) {
            QElapsedTimer t;
            t.start();
            blocage.appel("relachement", [&] {
                session.params().exposure = 0.01 * (i + 1);
                session.noterEdition();
                if (surLeFilInterface) {
                    const std::string json = engine::toJson(session.params());
                    catalogue->setDevelopParams(*id, json);
                    catalogue->appendDevelopHistory(*id, json, "Exposition");
                } else {
                    session.commit(QStringLiteral("Exposition"));
                }
            });
            pireRelachement = std::max(pireRelachement, t.nsecsElapsed() / 1e6);
            ++relachements;
            blocage.debut();
            laisserTourner(50);
            blocage.fin();
        }
        arlbench::attendreEvenements([&session] { return session.ecrituresEnAttente() == 0; });
        ecritsPendant += disque.ecrits() - avant;
        pireBlocage = std::max(pireBlocage, blocage.ms());
    }
    state.counters["blocage_max_ms"] = pireBlocage;
    state.counters["relachement_max_ms"] = pireRelachement;
    state.counters["relachements"] = relachements;
    state.counters["disque_mo_pendant"] = double(ecritsPendant) / double(kMio);
}
BENCHMARK(BM_RelachementsDisqueOccupe)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return arlbench::executerBancFenetre<ApplicationCoeurChronometree>(argc, argv, "ecritures_glissement");
}

}  // namespace banc_ecritures_glissement
