// The hostile files of the shared test material, each through the road that
// reads it in the program: the command-line export (and the self-test for
// RAW files) of the program named on the command line for pictures, the
// readers' own entry points for the others (the worker's for a Lightroom
// catalogue). Each file runs in a child
// process of its own; its time and peak resident memory are measured and
// printed as a table. Its time is the lesser of its wall time and its
// processor time: a busy machine stretches the first, threads the second,
// a runaway read both. A child still running after four times the bound is
// stopped. Exit code 1 when a file gave no picture and no message, or went
// past a bound.
//
//   arl_lecteurs_hostiles <hostile folder> [<ardelune-studio>] [--secondes N] [--mio N]

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/resources/resource_files.h"
#include "catalog/text_search.h"
#include "engine/decode/dcp_file.h"
#include "engine/decode/raw/embedded_lens_correction.h"
#include "engine/decode/lut_files.h"
#include "engine/looks/look_profile.h"
#include "engine/model/develop_json.h"
#include "engine/model/image_buffer.h"
#include "engine/proxy/proxy_file.h"
#include "engine/render/render.h"
#include "import/lrcat_import_worker.h"
#include "ui/develop/tools/annotations/annotation_layer.h"
#include "metadata/geotag.h"
#include "platform/application_externe.h"
#include "tests/support/octets_fichier.h"

namespace {

using namespace vantorel;
namespace fs = std::filesystem;

std::string lireTout(const std::string& chemin) { return testsupport::octetsDuFichier(chemin); }

std::string reponse(bool accepte, const std::string& quoi, const std::string& message) {
    if (accepte) return quoi;
    return message.empty() ? std::string() : "message: " + message;
}

// A 24 MP picture for the develop texts.
ImageBuffer sourceDeveloppement() {
    ImageBuffer b;
    b.width = 6000;
    b.height = 4000;
    b.channels = 3;
    b.colorState = ImageBuffer::LinearSRGB;
    b.pixels.resize(std::size_t(b.width) * b.height * 3);
    for (std::size_t i = 0; i < b.pixels.size(); ++i) b.pixels[i] = uint16_t(8000 + (i * 7919) % 40000);
    return b;
}

// The reader's answer to a file that is not a picture: what it gave, or
// "message: ..."; empty when it gave neither.
std::string lireParSonLecteur(const std::string& nom, const std::string& chemin) {
    std::string m;
    if (nom.rfind("look_", 0) == 0) return reponse(engine::looks::lireJson(lireTout(chemin), nullptr, &m), "look lu", m);
    if (nom.rfind("lut_", 0) == 0) return reponse(engine::ops::parseCubeLut(lireTout(chemin), &m).size != 0, "LUT lue", m);
    if (nom.rfind("dcp_", 0) == 0) {
        engine::dcp::DcpProfile p;
        return reponse(engine::dcp::load(chemin, &p, &m), "profil lu", m);
    }
    if (nom.rfind("develop_", 0) == 0) {
        engine::DevelopParams p;
        if (!engine::fromJson(lireTout(chemin), &p, &m)) return reponse(false, {}, m);
        const engine::RenderOutput r =
            engine::render(sourceDeveloppement(), p, nullptr, 0, engine::PrimairesSortie::Srgb, false, nullptr, nullptr);
        return reponse(r.error.empty() && r.width > 0,
                       "image " + std::to_string(r.width) + " x " + std::to_string(r.height), r.error);
    }
    if (nom.rfind("exec_", 0) == 0) {
        QString e;
        const auto l = plateforme::lancementDepuisEntree(QByteArray::fromStdString(lireTout(chemin)),
                                                         QString::fromStdString(chemin),
                                                         QStringLiteral("/tmp/$(touch x).jpg"), &e);
        return reponse(l.has_value(), l ? "lancement " + l->programme.toStdString() : std::string(), e.toStdString());
    }
    if (nom.rfind("gpx_", 0) == 0) {
        const auto t = geo::parseGpxFile(chemin, &m);
        return reponse(t.has_value(), t ? "trace de " + std::to_string(t->points.size()) + " points" : "", m);
    }
    if (nom.rfind("proxy_", 0) == 0) {
        proxy::EnteteProxy entete;
        const auto image = proxy::lireProxy(chemin, &entete, &m);
        return reponse(image.has_value(),
                       image ? "image " + std::to_string(image->width) + " x " + std::to_string(image->height) : "", m);
    }
    if (nom.rfind("search_", 0) == 0) {
        std::string texte = lireTout(chemin);
        while (!texte.empty() && (texte.back() == '\n' || texte.back() == '\r')) texte.pop_back();
        const auto c = compileRechercheTexteBornee(texte, &m);
        return reponse(c.has_value(), c ? "recherche de " + std::to_string(c->params.size()) + " valeurs" : "", m);
    }
    if (nom.rfind("res_hald_", 0) == 0) {
        const auto t = resources::decodeHald(lireTout(chemin), &m);
        return reponse(t != nullptr, "table Hald lue", m);
    }
    if (nom.rfind("lrcat_", 0) == 0) {
        // The program's Lightroom import, into a new catalogue.
        QTemporaryDir cible;
        std::shared_ptr<Catalog> catalogue = Catalog::open(cible.filePath("cible.vtcat").toStdString(), &m);
        if (!catalogue) return reponse(false, {}, m);
        lrcat::LrImportOptions o;
        o.archiveDir = cible.filePath("archives").toStdString();
        LrcatImportWorker w(catalogue, QString::fromStdString(chemin), o);
        w.run();
        const lrcat::LrImportReport& r = w.report;
        return reponse(r.ok,
                       "import de " + std::to_string(r.photosAdded) + " photos, " + std::to_string(r.applied) +
                           " réglages repris, " + std::to_string(r.refusedOrFailed) + " refusés, " +
                           std::to_string(r.warnings.size()) + " avertissements",
                       r.error);
    }
    if (nom.rfind("annotations_", 0) == 0) {
        // The develop view's reading, then the picture its worker paints.
        AnnotationLayer calque;
        QString e;
        if (!calque.fromJson(QString::fromStdString(lireTout(chemin)), &e)) return reponse(false, {}, e.toStdString());
        const auto rendu = calque.construireRendu(QSize(1600, 1067), 1.0, nullptr);
        return reponse(rendu != nullptr, std::to_string(calque.strokes.size()) + " traits peints", {});
    }
    if (nom.rfind("lens_", 0) == 0) {
        const auto c = engine::ops::lireCorrectionObjectifEmbarquee(chemin, &m);
        return reponse(!(c == engine::CorrectionObjectifFichier{}), "correction lue", m);
    }
    return {};
}

struct Mesure {
    std::string resultat;
    double secondes = 0;
    long mio = 0;
    bool arrete = false;  // stopped, still running long past the time bound
};

// Runs `travail` in a child whose standard output and error go to a pipe;
// the last non-empty lines it wrote are the result.
template <typename F>
Mesure dansUnEnfant(F&& travail, int secondesMax) {
    int tube[2];
    if (::pipe(tube) != 0) return {"tube impossible"};
    std::fflush(nullptr);  // the child must not write the parent's buffered lines again
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(tube[0]);
        ::dup2(tube[1], 1);
        ::dup2(tube[1], 2);
        ::alarm(unsigned(4 * secondesMax));  // SIGALRM ends a child that hangs
        travail();
        std::fflush(nullptr);
        ::_exit(0);
    }
    ::close(tube[1]);
    std::string sortie;
    char tampon[4096];
    for (ssize_t n; (n = ::read(tube[0], tampon, sizeof tampon)) != 0;) {
        if (n < 0) break;
        if (sortie.size() < (1 << 20)) sortie.append(tampon, std::size_t(n));
    }
    ::close(tube[0]);
    int statut = 0;
    rusage usage{};
    ::wait4(pid, &statut, 0, &usage);
    Mesure m;
    const double processeur = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                              double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    m.secondes = std::min(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), processeur);
    m.mio = usage.ru_maxrss / 1024;
    m.arrete = WIFSIGNALED(statut) && WTERMSIG(statut) == SIGALRM;
    while (!sortie.empty() && (sortie.back() == '\n' || sortie.back() == ' ')) sortie.pop_back();
    // Qt's notes on the missing runtime folder are not the result.
    std::string dernieres;
    std::size_t fin = sortie.size();
    for (int lignes = 0; lignes < 2 && fin > 0;) {
        const std::size_t debut = sortie.rfind('\n', fin - 1);
        const std::string ligne = sortie.substr(debut == std::string::npos ? 0 : debut + 1,
                                                fin - (debut == std::string::npos ? 0 : debut + 1));
        if (!ligne.empty() && ligne.find("XDG_RUNTIME_DIR") == std::string::npos) {
            dernieres = dernieres.empty() ? ligne : ligne + " / " + dernieres;
            ++lignes;
        }
        if (debut == std::string::npos) break;
        fin = debut;
    }
    m.resultat = dernieres;
    if (WIFSIGNALED(statut)) m.resultat = "signal " + std::to_string(WTERMSIG(statut)) + " " + m.resultat;
    else if (WEXITSTATUS(statut) != 0) m.resultat = "code " + std::to_string(WEXITSTATUS(statut)) + ": " + m.resultat;
    return m;
}

bool estUneImage(const std::string& nom) {
    for (const char* p : {"image_", "orig_", "dngjxl_", "lens_"})
        if (nom.rfind(p, 0) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <dossier hostile> [<ardelune-studio>] [--secondes N] [--mio N]\n", argv[0]);
        return 2;
    }
    const std::string dossier = argv[1];
    std::string programme;
    int secondesMax = 30;
    long mioMax = 2560;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--secondes" && i + 1 < argc) secondesMax = std::atoi(argv[++i]);
        else if (a == "--mio" && i + 1 < argc) mioMax = std::atol(argv[++i]);
        else programme = a;
    }
    if (!fs::is_directory(dossier)) {
        std::printf("matériel d'essai absent : %s, rien à parcourir\n", dossier.c_str());
        return 0;
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir sorties;
    std::vector<std::string> noms;
    for (const auto& e : fs::directory_iterator(dossier))
        if (e.is_regular_file() && e.path().filename() != "SOURCE.md") noms.push_back(e.path().filename().string());
    std::sort(noms.begin(), noms.end());

    int fautes = 0;
    std::printf("| file | road | result | seconds | max RSS MB |\n|---|---|---|---|---|\n");
    auto ligne = [&](const std::string& nom, const char* route, const Mesure& m) {
        const bool bon = !m.resultat.empty() && !m.arrete && m.secondes <= secondesMax && m.mio <= mioMax &&
                         m.resultat.rfind("signal ", 0) != 0;
        if (!bon) ++fautes;
        std::printf("| %s | %s | %s%s | %.2f | %ld |\n", nom.c_str(), route, bon ? "" : "HORS BORNES: ",
                    m.resultat.c_str(), m.secondes, m.mio);
        std::fflush(stdout);
    };
    for (const std::string& nom : noms) {
        const std::string chemin = dossier + "/" + nom;
        if (estUneImage(nom)) {
            if (programme.empty()) continue;
            const std::string sortie = QDir(sorties.path()).filePath(QString::fromStdString(nom)).toStdString();
            ligne(nom, "export", dansUnEnfant([&] {
                      ::execl(programme.c_str(), programme.c_str(), "export", chemin.c_str(), "--sortie",
                              sortie.c_str(), static_cast<char*>(nullptr));
                      ::_exit(127);
                  }, secondesMax));
            const std::string png = sortie + ".selftest.png";
            ligne(nom, "--selftest", dansUnEnfant([&] {
                      ::execl(programme.c_str(), programme.c_str(), "--selftest", chemin.c_str(), "--out", png.c_str(),
                              static_cast<char*>(nullptr));
                      ::_exit(127);
                  }, secondesMax));
        }
        if (!estUneImage(nom) || nom.rfind("lens_", 0) == 0)
            ligne(nom, "reader", dansUnEnfant([&] { std::printf("%s\n", lireParSonLecteur(nom, chemin).c_str()); },
                                              secondesMax));
    }
    return fautes == 0 ? 0 : 1;
}
