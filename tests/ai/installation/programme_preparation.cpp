// The preparation child of the supervisor's tests, with test preparers:
//   --prepare-ai-model ...          the program's child on the runtime's factory
//   --prepare-ai-model-gourmand ... a preparer that allocates without end
//   --prepare-ai-model-vide ...     a preparer that succeeds at once
//   --prepare-ai-model-attente ...  a preparer that never ends
//   parent <mode> <racine>          starts the child of `mode` for "visage"
//                                   with its own id, prints the child's id,
//                                   then prints its exit code when it ends
#include "ai/installation/service_preparation.h"
#include "ai/runtime/preparation_modeles.h"
#include "ai/runtime/restauration.h"
#include "ai/runtime/session.h"

#include <QCoreApplication>
#include <QProcess>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The child entry with `preparateur`, argv[1] read as "--prepare-ai-model".
int enfantAvec(vantorel::SoclePreparation s, vantorel::PreparateurOutil preparateur, int argc, char** argv) {
    static char mode[] = "--prepare-ai-model";
    s.preparateurEnfant = std::move(preparateur);
    vantorel::installerSoclePreparation(std::move(s));
    std::vector<char*> a(argv, argv + argc);
    a[1] = mode;
    a.push_back(nullptr);
    return vantorel::ServicePreparation::executerProcessusIsole(argc, a.data());
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vantorel;
    SoclePreparation s;
    s.ordre = ai::ordreDePreparation();
    s.cle = ai::cleDeLOutil;
    if (argc >= 2 && std::strcmp(argv[1], "--prepare-ai-model-gourmand") == 0)
        return enfantAvec(s, [](ai::OutilIA, const ai::ModelStore&, const std::atomic<bool>*, std::string*) {
            // Touched pages count in the footprint; the guard ends the process.
            std::vector<std::vector<char>*> blocs;
            for (;;) {
                auto* b = new std::vector<char>(8 << 20);
                for (std::size_t i = 0; i < b->size(); i += 4096) (*b)[i] = 1;
                blocs.push_back(b);
            }
            return true;
        }, argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "--prepare-ai-model-vide") == 0)
        return enfantAvec(s, [](ai::OutilIA, const ai::ModelStore&, const std::atomic<bool>*, std::string*) {
            return true;
        }, argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "--prepare-ai-model-attente") == 0)
        return enfantAvec(s, [](ai::OutilIA, const ai::ModelStore&, const std::atomic<bool>*, std::string*) {
            // Until the guard ends the process.
            for (;;) pause();
            return true;
        }, argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "--prepare-ai-model") == 0) {
        s.preparateurEnfant = [](ai::OutilIA outil, const ai::ModelStore& magasin, const std::atomic<bool>* annulation,
                                 std::string* erreur) {
            static ai::ExecuteurOnnx executeur;
            static ai::FabriqueOutilsOnnx fabrique;
            ai::installerExecuteurModeles(&executeur);
            ai::installerFabriqueOutilsIA(&fabrique);
            ai::installerVerificateurGraphe(ai::grapheOuvrableSurCpu);
            return ai::ReserveModeles::instance()->preparer(outil, magasin, annulation, erreur, true);
        };
        installerSoclePreparation(s);
        return ServicePreparation::executerProcessusIsole(argc, argv);
    }
    if (argc >= 4 && std::strcmp(argv[1], "parent") == 0) {
        QCoreApplication app(argc, argv);
        QProcess enfant;
        enfant.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        enfant.start(QCoreApplication::applicationFilePath(),
                     {QString::fromUtf8(argv[2]), QStringLiteral("visage"), QString::fromUtf8(argv[3]),
                      QStringLiteral("67108864"), QString::number(qint64(getpid()))});
        if (!enfant.waitForStarted()) return 3;
        std::printf("%lld\n", static_cast<long long>(enfant.processId()));
        std::fflush(stdout);
        enfant.waitForFinished(-1);
        std::printf("%d\n", enfant.exitStatus() == QProcess::NormalExit ? enfant.exitCode() : -1);
        return 0;
    }
    std::fprintf(stderr, "usage\n");
    return 2;
}
