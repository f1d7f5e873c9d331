// The HTTP package transport on the road a user takes, for
// bench/transport_reseau_peers.sh, in three modes:
//   serveur FILE          serves FILE on 127.0.0.1 (the tests' server) and
//                         prints its base address; on SIGTERM prints the
//                         body bytes it sent
//   telecharger URL DEST [FROM]   one transfer, resumed from FROM bytes
//   annuler URL DEST      a transfer cancelled after 300 ms, printing how long
//                         the stop took
//   installer URL SHA256 ROOT [annuler]  installs the package at URL into
//                         ROOT, printing each phase's seconds from the
//                         progress callback; with "annuler", cancels 200 ms
//                         into the extraction and prints how long the stop took

#include <QCoreApplication>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "ai/installateur_modele.h"
#include "ai/installation/transport_reseau_qt.h"
#include "tests/ai/installation/serveur_http.h"

namespace banc_transport_reseau {

namespace {

// Runs the mode named by the first argument and reports through printed lines and the exit code.
// The client modes drive a TransportReseauQt and return 0 only when the run ends in the state they
// expect, while the server mode waits until the signal handler sets this flag. To cancel, a helper
// thread stores the current clock reading in an atomic that the transport or installer polls
// through a callback. That one value is both the stop request and the start of the measured delay.
std::atomic<bool> gArret{false};

double secondesDepuis(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

int serveur(const char* fichier) {
    // The whole file is held in memory before the server starts; one that cannot be opened gives
    // an empty body.
    std::ifstream in(fichier, std::ios::binary);
    std::string corps((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Installed before the address is printed, so a script that has read the address can already
    // send SIGTERM.
    signal(SIGTERM, [](int) { gArret = true; });
    arl_test::ServeurHttp s(std::move(corps));
    // endl flushes: the process then stays in the wait loop, and a reader on a pipe would not see
    // the address otherwise.
    std::cout << s.url("") << std::endl;
    while (!gArret) ::usleep(20000);
    std::cerr << "octets envoyes " << s.octetsEnvoyes() << std::endl;
    return 0;
}

int telecharger(const char* url, const char* destination, long long depuis) {
    vantorel::TransportReseauQt t;
    const auto debut = std::chrono::steady_clock::now();
    // The last argument is the cancel test that annuler fills in; left empty here, nothing asks
    // the transfer to stop.
    const vantorel::ai::ResultatTransfert r = t.transferer(url, destination, depuis, {}, {});
    std::printf("etat %d  %.3f s  %s\n", static_cast<int>(r.etat), secondesDepuis(debut), r.message.c_str());
    return r.etat == vantorel::ai::EtatTransfert::Termine ? 0 : 1;
}

int annuler(const char* url, const char* destination) {
    vantorel::TransportReseauQt t;
    // Zero means no stop has been asked for.
    std::atomic<long long> annuleA{0};
    std::thread arreteur([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        annuleA = std::chrono::steady_clock::now().time_since_epoch().count();
    });
    const vantorel::ai::ResultatTransfert r = t.transferer(url, destination, 0, {}, [&] { return annuleA.load() != 0; });
    // Read before the join, so that waiting for the helper thread is not counted as stopping time.
    const long long fin = std::chrono::steady_clock::now().time_since_epoch().count();
    arreteur.join();
    // Dividing by 1e6 takes steady_clock ticks to be nanoseconds: 45,000,000 ticks print as 45.0
    // ms.
    std::printf("etat %d  arret en transfert %.1f ms\n", static_cast<int>(r.etat), (fin - annuleA.load()) / 1e6);
    return r.etat == vantorel::ai::EtatTransfert::Annule ? 0 : 1;
}

int installer(const char* url, const char* empreinte, const char* racine, bool annulerEnExtraction) {
    vantorel::ai::ModelInfo info;
    info.id = 0;
    info.cle = "banc";
    info.paquet = "banc.dtmodel";
    info.fichier = "model.onnx";
    info.titre = "Banc";
    info.empreintePaquet = empreinte;
    info.adresses = {url};
    vantorel::TransportReseauQt t;
    // t is declared before inst and so outlives it, which the pointer handed over needs.
    const vantorel::ai::InstallateurModele inst(vantorel::ai::ModelStore(racine), &t);
    using P = vantorel::ai::PhaseInstallation;
    const auto debut = std::chrono::steady_clock::now();
    auto marque = debut;
    // -1 until the first progress call, so no phase is closed before one has begun.
    int phase = -1;
    // Indexed by the numeric value of PhaseInstallation, so the order here must follow that enum.
    const char* noms[] = {"telechargement", "verification", "installation"};
    std::atomic<long long> annuleA{0};
    std::thread arreteur;
    const vantorel::ai::RapportInstallation r = inst.installerPaquet(
        info,
        [&](P p, long long, long long) {
            // Only a change of phase matters. Calls with phases 0, 0, 1, 2 print the first
            // duration when 1 arrives and the second when 2 arrives; the last is printed after
            // installerPaquet returns.
            if (static_cast<int>(p) == phase) return;
            if (phase >= 0) std::printf("%-15s %.3f s\n", noms[phase], secondesDepuis(marque));
            phase = static_cast<int>(p);
            marque = std::chrono::steady_clock::now();
            // The joinable test keeps a second entry into this phase from assigning over a running
            // thread, which would end the program.
            if (annulerEnExtraction && p == P::Installation && !arreteur.joinable())
                arreteur = std::thread([&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    annuleA = std::chrono::steady_clock::now().time_since_epoch().count();
                });
        },
        [&] { return annuleA.load() != 0; });
    // False when no cancel was requested or the installation phase was never reached, as no thread
    // was then started.
    if (arreteur.joinable()) {
        const long long fin = std::chrono::steady_clock::now().time_since_epoch().count();
        arreteur.join();
        if (annuleA.load() != 0) std::printf("arret en extraction %.1f ms\n", (fin - annuleA.load()) / 1e6);
    }
    if (phase >= 0) std::printf("%-15s %.3f s\n", noms[phase], secondesDepuis(marque));
    std::printf("total %.3f s  etat %d  %s\n", secondesDepuis(debut), static_cast<int>(r.etat), r.message.c_str());
    // A cancelled installation therefore exits with 1, unlike the annuler mode, where being
    // cancelled is the success.
    return r.etat == vantorel::ai::EtatInstallation::Installe ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "serveur" && argc == 3) return serveur(argv[2]);
    // The server mode has returned by now; the client modes need the application object before
    // they use Qt's network classes.
    QCoreApplication app(argc, argv);
    if (mode == "telecharger" && (argc == 4 || argc == 5))
        return telecharger(argv[2], argv[3], argc == 5 ? std::atoll(argv[4]) : 0);
    if (mode == "annuler" && argc == 4) return annuler(argv[2], argv[3]);
    if (mode == "installer" && (argc == 5 || argc == 6))
        return installer(argv[2], argv[3], argv[4], argc == 6 && std::string(argv[5]) == "annuler");
    std::cerr << "usage: " << argv[0]
              << " serveur FILE | telecharger URL DEST [FROM] | annuler URL DEST | installer URL SHA256 ROOT [annuler]\n";
    return 2;
}

}  // namespace banc_transport_reseau
