// The HTTP package transport against a local server: ranges and their
// answers, redirects, refusals and cuts, the inactivity time-out, the cancel
// poll, compressed answers, and a model installed through the program's
// installer over it.

#include "ai/installation/transport_reseau_qt.h"
#include "ai/installation/model_installer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include "ai/empreintes.h"
#include "ai/installateur_modele.h"
#include "ai/model_catalogue.h"
#include "tests/ai/installation/application_essai.h"
#include "tests/ai/installation/serveur_http.h"
#include "tests/support/zip_ecriture.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using ai::EtatTransfert;
using ::testing::HasSubstr;


// The file's bytes in one read (empty when it cannot be opened).
std::string lire(const fs::path& p) {
    std::ifstream in(p, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::string s(std::size_t(std::max<std::streamoff>(0, in.tellg())), '\0');
    in.seekg(0);
    in.read(s.data(), std::streamsize(s.size()));
    s.resize(std::size_t(in.gcount()));
    return s;
}
void ecrire(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

// Drawn once for the program: every test gets the same bytes.
std::string corpsDeTest() {
    static const std::string corps = [] {
        std::string s(4 << 20, '\0');
        std::mt19937 g(7);
        for (char& c : s) c = static_cast<char>('a' + g() % 4);  // compressible, not uniform
        return s;
    }();
    return corps;
}

class Transport : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        arl_test::applicationEssai();
    }
    void SetUp() override {
        d_ = fs::temp_directory_path() /
             ("arl-transport-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(d_);
        fs::create_directories(d_);
    }
    void TearDown() override { fs::remove_all(d_); }
    fs::path d_;
};

TEST_F(Transport, AnswersAndTheirResults) {
    arl_test::ServeurHttp serveur(corpsDeTest());
    const std::string& B = serveur.corps();
    const long long h = 1000;
    const std::string debut = B.substr(0, h);
    const std::string nbsp = "\u00a0";
    struct Cas {
        std::string chemin;
        long long reprise;
        std::string initial;
        EtatTransfert etat;
        std::string message;
        std::string fichier;
        std::string plage;  // the Range header sent
    };
    const std::string incoherent = "réponse de reprise incohérente";
    const std::vector<Cas> cas{
        {"/f", 0, "vieux contenu", EtatTransfert::Termine, "", B, ""},
        {"/f", h, debut, EtatTransfert::Termine, "", B, "bytes=1000-"},
        {"/f", h, "autre taille", EtatTransfert::Termine, "", B, ""},
        {"/f", static_cast<long long>(B.size()), B, EtatTransfert::Termine, "", B, "bytes=4194304-"},
        {"/ignore", h, debut, EtatTransfert::Termine, "", B, "bytes=1000-"},
        {"/gzip", h, debut, EtatTransfert::Termine, "", B, "bytes=1000-"},
        {"/etoile", h, debut, EtatTransfert::Termine, "", B, "bytes=1000-"},
        {"/vers-f", 0, "", EtatTransfert::Termine, "", B, ""},
        {"/decale206", h, debut, EtatTransfert::Refus, incoherent, debut, "bytes=1000-"},
        {"/nu206", h, debut, EtatTransfert::Refus, incoherent, debut, "bytes=1000-"},
        {"/long206", h, debut, EtatTransfert::Refus, incoherent, debut, "bytes=1000-"},
        {"/r416", h, debut, EtatTransfert::Termine, "", debut, "bytes=1000-"},
        {"/r416-1000", h, debut, EtatTransfert::Termine, "", debut, "bytes=1000-"},
        {"/r416-999999", h, debut, EtatTransfert::Coupure,
         "le fichier partiel (1000 octets) ne correspond pas au fichier distant (999999 octets), il est repris "
         "depuis zéro",
         "", "bytes=1000-"},
        {"/vers-absent", 0, "", EtatTransfert::Refus, "la source répond 404", "", ""},
        {"/parti", 0, "", EtatTransfert::Refus, "la source répond 410", "", ""},
        {"/interdit", 0, "", EtatTransfert::Refus, "la source répond 403", "", ""},
        {"/non-autorise", 0, "", EtatTransfert::Refus, "la source répond 401", "", ""},
        {"/panne", 0, "", EtatTransfert::Coupure, "la source répond 500", "", ""},
        {"/coupe", 0, "", EtatTransfert::Coupure, "connexion coupée", B.substr(0, B.size() / 2), ""},
        {"/court", h, debut, EtatTransfert::Coupure, "connexion coupée à 3 Mo", B.substr(0, 3500000),
         "bytes=1000-"},
    };
    TransportReseauQt t;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.chemin + " from " + std::to_string(c.reprise));
        const fs::path dest = d_ / "paquet.partiel";
        ecrire(dest, c.initial);
        const size_t avant = serveur.requetes().size();
        long long dernier = -1, premier = -1, total = -2;
        const ai::ResultatTransfert r =
            t.transferer(serveur.url(c.chemin), dest.string(), c.reprise,
                         [&](long long fait, long long tout) {
                             if (premier < 0) premier = fait;
                             dernier = fait;
                             total = tout;
                         },
                         [] { return false; });
        EXPECT_EQ(r.etat, c.etat);
        EXPECT_EQ(r.message, c.message);
        if (c.chemin == "/coupe") {
            // A cut connection keeps a beginning of what was sent: Qt drops
            // the bytes still in the socket when the peer closes mid-body.
            const std::string garde = lire(dest);
            EXPECT_LE(garde.size(), c.fichier.size());
            EXPECT_TRUE(B.compare(0, garde.size(), garde) == 0) << garde.size() << " bytes kept";
        } else {
            EXPECT_TRUE(lire(dest) == c.fichier) << lire(dest).size() << " bytes instead of " << c.fichier.size();
        }
        const auto reqs = serveur.requetes();
        ASSERT_GT(reqs.size(), avant);
        EXPECT_EQ(reqs[avant].plage, c.plage);
        EXPECT_EQ(reqs[avant].encodage, "identity");
        // Progress counts the bytes in the file (from 0 again when a range is ignored).
        if (c.etat == EtatTransfert::Termine && c.initial != B && c.fichier == B)
            EXPECT_EQ(dernier, static_cast<long long>(B.size()));
        if (c.reprise == h && c.etat == EtatTransfert::Termine && c.fichier == B && c.chemin != "/ignore")
            EXPECT_GT(premier, h);
        if (c.chemin == "/etoile") EXPECT_EQ(total, -1);
        if (c.chemin == "/f" && c.reprise == h) EXPECT_EQ(total, static_cast<long long>(B.size()));
    }
}

// A body that ends with the connection (no Content-Length) is kept whole
// even when the file is written slowly: every byte sent reaches the file,
// the resume then asks for the rest only.
TEST_F(Transport, ABodyEndingWithTheConnectionIsKeptWholeBehindASlowDisk) {
    arl_test::ServeurHttp serveur(corpsDeTest());
    const std::string& B = serveur.corps();
    TransportReseauQt t;
    for (int essai = 0; essai < 3; ++essai) {
        SCOPED_TRACE(essai);
        const fs::path dest = d_ / "lent.partiel";
        ecrire(dest, B.substr(0, 1000));
        const int finies = serveur.reponsesFinies();
        bool serveurAuBout = false;
        int appels = 0;
        const ai::ResultatTransfert r = t.transferer(
            serveur.url("/court"), dest.string(), 1000,
            [&](long long, long long) {
                // The first write stalls until the server has sent all and
                // closed: the connection reads on behind it.
                if (++appels == 1) serveurAuBout = serveur.attendreReponsesFinies(finies + 1, std::chrono::seconds(20));
            },
            [] { return false; });
        EXPECT_TRUE(serveurAuBout) << "the body stopped being read while its first write stalled";
        EXPECT_EQ(r.etat, EtatTransfert::Coupure);
        EXPECT_TRUE(lire(dest) == B.substr(0, 3500000)) << lire(dest).size() << " bytes kept of 3500000";
    }
}

TEST(TransportPlages, ContentRangeChecks) {
    struct Cas {
        const char* plage;
        qint64 decalage, longueur;
        bool coherent;
        qint64 n, total;
    };
    for (const Cas& c : std::vector<Cas>{
             {"bytes 100-199/200", 100, -1, true, 100, 200},
             {"bytes 100-199/200", 100, 100, true, 100, 200},
             {"bytes 100-199/*", 100, -1, true, 100, -1},
             {"bytes 100-199/200", 100, 99, false, 0, 0},   // Content-Length disagrees
             {"bytes 0-199/200", 100, -1, false, 0, 0},     // another start
             {"bytes 100-99/200", 100, -1, false, 0, 0},    // last below first
             {"bytes 100-199/199", 100, -1, false, 0, 0},   // total not past the last byte
             {"bytes 100-9223372036854775807/*", 100, -1, false, 0, 0},
             {"bytes 100-99999999999999999999/*", 100, -1, false, 0, 0},  // does not parse
             {"bytes=100-199/200", 100, -1, false, 0, 0},
             {"", 100, -1, false, 0, 0}}) {
        qint64 n = 0, total = 0;
        EXPECT_EQ(plagePartielleCoherente(QString::fromLatin1(c.plage), c.decalage, c.longueur, &n, &total), c.coherent)
            << c.plage;
        if (c.coherent) {
            EXPECT_EQ(n, c.n);
            EXPECT_EQ(total, c.total);
        }
    }
    EXPECT_EQ(tailleAnnonceePar416(QStringLiteral("bytes */1234")), 1234);
    EXPECT_EQ(tailleAnnonceePar416(QStringLiteral("bytes */x")), -1);
    EXPECT_EQ(tailleAnnonceePar416(QString()), -1);
}

TEST_F(Transport, NetworkErrorsAndLocalFailures) {
    arl_test::ServeurHttp serveur(corpsDeTest());
    TransportReseauQt t;
    // A port nobody listens on.
    int libre = 0;
    {
        arl_test::ServeurHttp ferme("x");
        libre = std::stoi(ferme.url("").substr(std::string("http://127.0.0.1:").size()));
    }
    const fs::path dest = d_ / "p";
    ai::ResultatTransfert r = t.transferer("http://127.0.0.1:" + std::to_string(libre) + "/f", dest.string(), 0, {}, {});
    EXPECT_EQ(r.etat, EtatTransfert::Coupure);
    EXPECT_EQ(r.message, "connexion refusée");

    // TLS spoken to a plain server.
    r = t.transferer("https://" + serveur.url("/f").substr(7), dest.string(), 0, {}, {});
    EXPECT_EQ(r.etat, EtatTransfert::Coupure);
    EXPECT_EQ(r.message, "connexion sécurisée refusée");

    // No file can be opened: no request.
    const size_t avant = serveur.requetes().size();
    r = t.transferer(serveur.url("/f"), (d_ / "absent" / "p").string(), 0, {}, {});
    EXPECT_EQ(r.etat, EtatTransfert::Refus);
    EXPECT_EQ(r.message, "Impossible d'écrire dans le dossier des modèles.");
    EXPECT_EQ(serveur.requetes().size(), avant);

    // A write that fails midway.
    r = t.transferer(serveur.url("/f"), "/dev/full", 0, {}, {});
    EXPECT_EQ(r.etat, EtatTransfert::Refus);
    EXPECT_EQ(r.message, "écriture interrompue, disque plein\u00a0?");

    // The rows no local server can produce.
    for (auto [code, texte] : std::vector<std::pair<int, std::string>>{
             {QNetworkReply::HostNotFoundError, "serveur introuvable, ordinateur hors connexion\u00a0?"},
             {QNetworkReply::TimeoutError, "délai dépassé"},
             {QNetworkReply::TemporaryNetworkFailureError, "réseau indisponible"},
             {QNetworkReply::NetworkSessionFailedError, "réseau indisponible"},
             {QNetworkReply::ProtocolFailure, "erreur réseau (texte de Qt)"}})
        EXPECT_EQ(texteErreurReseau(code, QStringLiteral("texte de Qt")).toStdString(), texte);

    // The whole-file form deletes what was there and starts from 0.
    ecrire(dest, "ancien");
    std::string erreur = "intact";
    EXPECT_TRUE(t.transfererComplet(serveur.url("/f"), dest.string(), {}, {}, &erreur));
    EXPECT_EQ(erreur, "");
    EXPECT_TRUE(lire(dest) == serveur.corps());
    EXPECT_EQ(serveur.requetes().back().plage, "");
}

TEST_F(Transport, ASilentServerTimesOutAndACancelIsHonouredPromptly) {
    arl_test::ServeurHttp serveur(corpsDeTest());
    BornesTransfert bornes;
    bornes.delaiInactiviteMs = 300;
    TransportReseauQt t(bornes);
    const fs::path dest = d_ / "p";
    ai::ResultatTransfert r = t.transferer(serveur.url("/bloque"), dest.string(), 0, {}, {});
    EXPECT_EQ(r.etat, EtatTransfert::Coupure);
    EXPECT_EQ(r.message, "délai dépassé");
    EXPECT_TRUE(lire(dest) == serveur.corps().substr(0, 1000));

    // A cancel while nothing arrives.
    std::atomic<bool> arret{false};
    std::atomic<long long> demande{0};
    std::thread arreteur([&] {
        // Once the 1000 bytes are written, nothing more comes: the stall.
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((lire(dest).size() < 1000 || serveur.requetes().size() < 2) && std::chrono::steady_clock::now() < limite)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        demande = std::chrono::steady_clock::now().time_since_epoch().count();
        arret = true;
    });
    ecrire(dest, "");
    // Bounds that would let the stall last seconds: only the cancel ends it.
    BornesTransfert patientes;
    patientes.delaiInactiviteMs = 20000;
    TransportReseauQt patient(patientes);
    r = patient.transferer(serveur.url("/bloque"), dest.string(), 0, {}, [&] { return arret.load(); });
    const long long fin = std::chrono::steady_clock::now().time_since_epoch().count();
    arreteur.join();
    EXPECT_EQ(r.etat, EtatTransfert::Annule);
    EXPECT_EQ(r.message, "");
    // The 100 ms poll; the bound is generous for a loaded machine (the bench
    // times it).
    EXPECT_LT(std::chrono::nanoseconds(fin - demande.load()), std::chrono::seconds(2));
    EXPECT_TRUE(lire(dest) == serveur.corps().substr(0, 1000));
}

// A body without end stops at the package's announced size (or the free
// space less the margin, for an address the catalogue does not know), is
// refused and leaves nothing; a package the disk cannot take is refused
// before any request; a body announced past the bound is refused at its
// headers.
TEST_F(Transport, TheBodyIsBoundedByTheAnnouncedSizeAndTheFreeSpace) {
    arl_test::ServeurHttp serveur(corpsDeTest());
    const std::string paquet = "face-landmarks-mediapipe.dtmodel";
    ASSERT_EQ(ai::tailleAnnonceeDuPaquet(paquet), 3189195);
    const fs::path dest = d_ / (paquet + ".partiel");
    const qint64 libre = QStorageInfo(QString::fromStdString(d_.string())).bytesAvailable();
    ASSERT_GT(libre, qint64(16) << 20);
    struct Cas {
        const char* quoi;
        std::string base;  // ARL_SOURCE_MODELES: the catalogue's address of the package
        std::string chemin;
        qint64 marge;
        std::string message;
        bool requete;
    };
    const std::vector<Cas> cas{
        {"announced size", serveur.url("/sans-fin"), "/sans-fin/" + paquet, qint64(64) << 20,
         "réponse plus longue que le paquet annoncé (3 Mo), rien n'est gardé", true},
        {"announced at the headers", serveur.url("/trop-annonce"), "/trop-annonce/" + paquet, qint64(64) << 20,
         "réponse plus longue que le paquet annoncé (3 Mo), rien n'est gardé", true},
        // About 2 MiB left (none if other programs fill the disk meanwhile).
        {"free space", "", "/sans-fin/" + paquet, libre - (qint64(2) << 20),
         "réponse plus longue que l'espace libre du disque, rien n'est gardé", true},
        // A margin past the free space, whatever other programs write meanwhile.
        {"no room for the package", serveur.url("/sans-fin"), "/sans-fin/" + paquet, libre + (qint64(1) << 30),
         "espace disque insuffisant\u00a0: le paquet demande 3 Mo, il en reste 0", false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        if (c.base.empty()) ::unsetenv("ARL_SOURCE_MODELES");
        else ::setenv("ARL_SOURCE_MODELES", c.base.c_str(), 1);
        ecrire(dest, "");
        const size_t avant = serveur.requetes().size();
        BornesTransfert bornes;
        bornes.margeDisque = c.marge;
        TransportReseauQt t(bornes);
        const ai::ResultatTransfert r = t.transferer(serveur.url(c.chemin), dest.string(), 0, {}, {});
        EXPECT_EQ(r.etat, EtatTransfert::Refus);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(serveur.requetes().size() > avant, c.requete);
        EXPECT_EQ(fs::exists(dest), !c.requete) << "a refused body leaves nothing";
    }
    ::unsetenv("ARL_SOURCE_MODELES");
    // The bound allows the package itself, and not a byte more.
    for (const std::size_t taille : {std::size_t(3189195), std::size_t(3189196)}) {
        SCOPED_TRACE(taille);
        arl_test::ServeurHttp juste(corpsDeTest().substr(0, taille));
        ::setenv("ARL_SOURCE_MODELES", juste.url("/paquets").c_str(), 1);
        EXPECT_EQ(TransportReseauQt::tailleAnnonceePour(juste.url("/paquets/" + paquet)), 3189195);
        TransportReseauQt t;
        const ai::ResultatTransfert r = t.transferer(juste.url("/paquets/" + paquet), dest.string(), 0, {}, {});
        EXPECT_EQ(r.etat, taille == 3189195 ? EtatTransfert::Termine : EtatTransfert::Refus) << r.message;
        EXPECT_EQ(fs::exists(dest) && lire(dest) == juste.corps(), taille == 3189195);
        ::unsetenv("ARL_SOURCE_MODELES");
        EXPECT_EQ(TransportReseauQt::tailleAnnonceePour(juste.url("/paquets/" + paquet)), 0);
    }
}

// A drip (one byte every 2 s) never trips the inactivity time-out: the
// minimum rate over its window cuts it.
TEST_F(Transport, ADripIsCutByTheMinimumRate) {
    arl_test::ServeurHttp serveur(corpsDeTest());
    BornesTransfert bornes;
    bornes.fenetreDebitMs = 300;
    bornes.debitMinimal = 1024;
    TransportReseauQt t(bornes);
    const fs::path dest = d_ / "p";
    const ai::ResultatTransfert r = t.transferer(serveur.url("/goutte"), dest.string(), 0, {}, {});
    EXPECT_EQ(r.etat, EtatTransfert::Coupure);
    EXPECT_EQ(r.message, "débit trop faible (moins de 1 Ko/s pendant 0,3 s)");
    EXPECT_LE(lire(dest).size(), 2u);
    // A transfer at full speed is never cut by it.
    EXPECT_EQ(t.transferer(serveur.url("/f"), dest.string(), 0, {}, {}).etat, EtatTransfert::Termine);
    EXPECT_TRUE(lire(dest) == serveur.corps());
}

// With the program's own bounds, a drip is cut within 5 s; the installer
// says the download will resume, and the next install resumes it from the
// partial file with a byte range.
TEST_F(Transport, ADripIsCutWithinFiveSecondsAndTheDownloadResumesFromItsPartialFile) {
    const std::string paquet = arl_test::zipStocke({{"upscale-realplksr/model_x2.onnx", corpsDeTest()},
                                                    {"upscale-realplksr/model_x4.onnx", "graphe x4"}});
    arl_test::ServeurHttp serveur(paquet);
    ecrire(d_ / "e", paquet);
    ASSERT_TRUE(ai::poserEmpreintesDeReference({{"upscale-realplksr.dtmodel", ai::sha256DuFichier((d_ / "e").string())}}));
    ::setenv("ARL_CACHE_MODELES", (d_ / "cache").c_str(), 1);
    ::setenv("ARL_MODELES_EMBARQUES", "", 1);
    ::setenv("ARL_SOURCE_MODELES", serveur.url("/goutte-moitie").c_str(), 1);
    TransportReseauQt t;
    ai::InstallateurModele installateur(ai::ModelStore((d_ / "magasin").string()), &t);
    installateur.delais = {};  // one try
    const fs::path partiel = d_ / "magasin" / "upscale-realplksr.dtmodel.partiel";

    const auto debut = std::chrono::steady_clock::now();
    ai::RapportInstallation r = installateur.installer(ai::kModeleAgrandissement2x, {}, {});
    const auto duree = std::chrono::steady_clock::now() - debut;
    std::printf("[figure] drip cut by the default minimum rate: %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(duree).count()));
    EXPECT_EQ(r.etat, ai::EtatInstallation::SourceIndisponible);
    EXPECT_THAT(r.message, HasSubstr("débit trop faible (moins de 2 Ko/s pendant 4 s)"));
    EXPECT_THAT(r.message, HasSubstr("il reprendra là où il s'est arrêté"));
    // About 4.1 s on two quiet cores, the 4 s window and the set-up; the
    // guard leaves room for a loaded machine. Cut by the rate, not sooner.
    EXPECT_GE(duree, std::chrono::seconds(4));
    EXPECT_LT(duree, std::chrono::seconds(15));
    ASSERT_EQ(serveur.requetes().size(), 1u);
    EXPECT_EQ(serveur.requetes()[0].plage, "");
    const std::string garde = lire(partiel);
    ASSERT_GE(garde.size(), paquet.size() / 2);
    EXPECT_TRUE(garde == paquet.substr(0, garde.size()));

    r = installateur.installer(ai::kModeleAgrandissement2x, {}, {});
    EXPECT_EQ(r.etat, ai::EtatInstallation::Installe) << r.message;
    ASSERT_EQ(serveur.requetes().size(), 2u);
    EXPECT_EQ(serveur.requetes()[1].plage, "bytes=" + std::to_string(garde.size()) + "-");
    // Nothing kept is sent again; a drip byte the server wrote just before
    // the cut may never have been read.
    EXPECT_GE(serveur.octetsEnvoyes(), static_cast<long long>(paquet.size()));
    EXPECT_LE(serveur.octetsEnvoyes(), static_cast<long long>(paquet.size()) + 16);
    EXPECT_EQ(lire(installateur.magasin.cheminAmont(ai::kModeleAgrandissement4x)), "graphe x4");
    EXPECT_FALSE(fs::exists(partiel));
    for (const char* v : {"ARL_CACHE_MODELES", "ARL_MODELES_EMBARQUES", "ARL_SOURCE_MODELES"}) ::unsetenv(v);
    ai::poserEmpreintesDeReference({});
}

// A redirect to another port of the same host is refused unless the
// catalogue names that port; another host, or the same port, is followed;
// https never leads to http.
TEST_F(Transport, ARedirectToAnotherPortIsRefusedUnlessTheCatalogueNamesIt) {
    arl_test::ServeurHttp serveur(corpsDeTest());
    arl_test::ServeurHttp autre(corpsDeTest());
    const std::string portAutre = autre.url("").substr(std::string("http://127.0.0.1:").size());
    const fs::path dest = d_ / "p";
    TransportReseauQt t;
    ::unsetenv("ARL_SOURCE_MODELES");
    ai::ResultatTransfert r = t.transferer(serveur.url("/vers-port-" + portAutre), dest.string(), 0, {}, {});
    EXPECT_EQ(r.etat, EtatTransfert::Refus);
    EXPECT_EQ(r.message, "redirection refusée vers " + autre.url("/f"));
    EXPECT_TRUE(autre.requetes().empty());

    ::setenv("ARL_SOURCE_MODELES", autre.url("/paquets").c_str(), 1);
    r = t.transferer(serveur.url("/vers-port-" + portAutre), dest.string(), 0, {}, {});
    ::unsetenv("ARL_SOURCE_MODELES");
    EXPECT_EQ(r.etat, EtatTransfert::Termine) << r.message;
    EXPECT_TRUE(lire(dest) == autre.corps());

    const struct {
        const char *depuis, *vers;
        bool admise;
    } cas[] = {
        {"http://127.0.0.1:8000/a", "http://127.0.0.1:8000/b", true},
        {"http://exemple.org/a", "http://EXEMPLE.org:80/b", true},
        {"https://exemple.org/a", "https://cdn.exemple.net:8443/b", true},
        {"http://exemple.org/a", "https://exemple.org/b", false},  // 80 to 443
        {"https://exemple.org/a", "http://cdn.exemple.net/b", false},
        {"https://exemple.org/a", "https://exemple.org:8443/b", false},
    };
    for (const auto& c : cas)
        EXPECT_EQ(TransportReseauQt::redirectionAdmise(QUrl(QString::fromLatin1(c.depuis)), QUrl(QString::fromLatin1(c.vers))),
                  c.admise)
            << c.depuis << " -> " << c.vers;
}

// Resumed at 700 kB of a 4 MiB body: only the rest crosses the wire.
TEST_F(Transport, AResumeSendsOnlyTheRemainingBytes) {
    arl_test::ServeurHttp serveur(corpsDeTest());
    const fs::path dest = d_ / "p";
    ecrire(dest, serveur.corps().substr(0, 700000));
    TransportReseauQt t;
    EXPECT_EQ(t.transferer(serveur.url("/gzip"), dest.string(), 700000, {}, {}).etat, EtatTransfert::Termine);
    EXPECT_EQ(serveur.octetsEnvoyes(), static_cast<long long>(serveur.corps().size()) - 700000);
    EXPECT_TRUE(lire(dest) == serveur.corps());
}

// The per-screen installer downloads, checks and installs for real.
TEST_F(Transport, TheScreenInstallerInstallsFromTheServer) {
    const std::string paquet = arl_test::zipStocke({{"upscale-realplksr/model_x2.onnx", "graphe x2"},
                                                    {"upscale-realplksr/model_x4.onnx", "graphe x4"}});
    arl_test::ServeurHttp serveur(paquet);
    ecrire(d_ / "e", paquet);
    ASSERT_TRUE(ai::poserEmpreintesDeReference({{"upscale-realplksr.dtmodel", ai::sha256DuFichier((d_ / "e").string())}}));
    ::setenv("XDG_DATA_HOME", (d_ / "donnees").c_str(), 1);
    ::setenv("ARL_CACHE_MODELES", (d_ / "cache").c_str(), 1);
    ::setenv("ARL_MODELES_EMBARQUES", "", 1);
    ::setenv("ARL_SOURCE_MODELES", serveur.url("/paquets/").c_str(), 1);
    {
        ModelInstaller installateur;
        QSignalSpy fin(&installateur, &ModelInstaller::termine);
        QSignalSpy progression(&installateur, &ModelInstaller::progression);
        ASSERT_TRUE(installateur.lancer(ai::kModeleAgrandissement2x));
        EXPECT_TRUE(fin.wait(30000));
        ASSERT_EQ(fin.count(), 1);
        EXPECT_TRUE(fin.at(0).at(0).toBool()) << fin.at(0).at(1).toString().toStdString();
        ASSERT_GT(progression.count(), 2);
        const QString telechargement = QString::fromUtf8("Agrandissement 2x · Téléchargement");
        EXPECT_EQ(progression.at(0).at(0).toString(), telechargement);
        bool octets = false;
        for (const QList<QVariant>& p : progression)
            octets = octets || (p.at(0).toString() == telechargement &&
                                p.at(1).toLongLong() == qint64(paquet.size()) && p.at(2).toLongLong() == qint64(paquet.size()));
        EXPECT_TRUE(octets);
    }
    const ai::ModelStore m(ai::ModelStore::racineParDefaut());
    EXPECT_EQ(lire(m.cheminAmont(ai::kModeleAgrandissement2x)), "graphe x2");
    EXPECT_EQ(lire(m.cheminAmont(ai::kModeleAgrandissement4x)), "graphe x4");
    EXPECT_EQ(serveur.requetes().at(0).chemin, "/paquets/upscale-realplksr.dtmodel");
    for (const char* v : {"XDG_DATA_HOME", "ARL_CACHE_MODELES", "ARL_MODELES_EMBARQUES", "ARL_SOURCE_MODELES"})
        ::unsetenv(v);
    ai::poserEmpreintesDeReference({});
}

}  // namespace
}  // namespace vantorel
