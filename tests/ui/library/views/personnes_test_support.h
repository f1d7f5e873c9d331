#pragma once
// Shared by the people page's tests: photo files written in code, a people
// index filled directly, an analyser double that writes fixed faces, waits
// or fails, and a page on a catalogue whose model store is a scratch folder.

#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>

#include <array>
#include <atomic>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "people/analyse_visages.h"
#include "people/index_personnes.h"
#include "tests/people/personnes_test_support.h"
#include "tests/ui/library/views/volets_test_support.h"
#include "tests/ui/library/views/vues_test_support.h"
#include "ui/library/views/volet_personnes.h"

namespace arl_personnes {

using namespace vantorel;

// A JPEG of four quadrants (top left, top right, bottom left, bottom right).
inline void ecrireQuadrants(const std::string& chemin, int w, int h, const std::array<QColor, 4>& couleurs,
                            int qualite = 95) {
    QImage image(w, h, QImage::Format_RGB888);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h / 2, couleurs[0]);
    p.fillRect(w / 2, 0, w - w / 2, h / 2, couleurs[1]);
    p.fillRect(0, h / 2, w / 2, h - h / 2, couleurs[2]);
    p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, couleurs[3]);
    p.end();
    std::filesystem::create_directories(std::filesystem::path(chemin).parent_path());
    image.save(QString::fromStdString(chemin), "JPG", qualite);
}

// A unit 2-D identity vector at `degres`.
inline std::vector<float> direction(double degres) {
    const double r = degres * 3.14159265358979323846 / 180.0;
    return {float(std::cos(r)), float(std::sin(r))};
}

inline people::VisageAnalyse visageAnalyse(std::vector<float> vecteur, float qualite = 0.9f,
                                           std::array<float, 4> boite = {0.4f, 0.4f, 0.6f, 0.6f}) {
    people::VisageAnalyse v;
    v.x0 = boite[0];
    v.y0 = boite[1];
    v.x1 = boite[2];
    v.y1 = boite[3];
    v.vecteur = std::move(vecteur);
    v.qualite = qualite;
    return v;
}

// The faces it gives by file name; counts its calls; may wait on one call
// until released, or fail.
struct AnalyseurDouble {
    std::map<std::string, std::vector<people::VisageAnalyse>> visages;
    std::atomic<int> appels{0};
    int attendreAuAppel = 0;  // 1-based call that waits for liberer()
    std::mutex m;
    std::condition_variable cv;
    bool libere = false;
    std::atomic<bool> enAttente{false};
    std::atomic<bool> dansUnAppel{false};
    std::vector<std::string> vus;  // file names analysed, in order (under m)

    void liberer() {
        std::lock_guard<std::mutex> l(m);
        libere = true;
        cv.notify_all();
    }
    static VoletPersonnes::Analyseur fonction(const std::shared_ptr<AnalyseurDouble>& soi) {
        return [soi](const std::string& chemin, std::vector<people::VisageAnalyse>* sortie, std::string* erreur) {
            soi->dansUnAppel = true;
            const int n = ++soi->appels;
            const std::string nom = std::filesystem::path(chemin).filename().string();
            {
                std::unique_lock<std::mutex> l(soi->m);
                soi->vus.push_back(nom);
                if (n == soi->attendreAuAppel) {
                    soi->enAttente = true;
                    soi->cv.wait(l, [&] { return soi->libere; });
                    soi->enAttente = false;
                }
            }
            soi->dansUnAppel = false;
            const auto it = soi->visages.find(nom);
            if (it == soi->visages.end()) {
                if (erreur) *erreur = "aucun visage prévu pour " + nom;
                return false;
            }
            *sortie = it->second;
            return true;
        };
    }
};


// The page's fixture: a catalogue in a scratch folder, its photos' files in
// "photos/", the default model store under the scratch folder, an empty
// model store for the page, and a second connection to the page's index.
class PageTest : public arl_vues::VuesTest {
protected:
    void SetUp() override {
        VuesTest::SetUp();
        ancienXdg_ = qgetenv("XDG_DATA_HOME");
        aviaitXdg_ = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir.file("donnees")));
        catalogue = std::make_unique<arl_volets::CatalogueDeTest>(dir);
        volet = std::make_unique<VoletPersonnes>(nullptr);
        volet->resize(300, 640);
        volet->setRacineModeles(QString::fromStdString(dir.file("modeles")));
        invites = std::make_shared<arl_volets::InvitesDouble>();
        volet->poserInvites(invites);
    }
    void TearDown() override {
        volet.reset();
        index.fermer();
        catalogue.reset();
        if (aviaitXdg_)
            qputenv("XDG_DATA_HOME", ancienXdg_);
        else
            qunsetenv("XDG_DATA_HOME");
        VuesTest::TearDown();
    }

    std::string cheminIndex() const {
        return people::IndexPersonnes::cheminPourCatalogue(catalogue->chemin);
    }
    void ouvrirPage() { volet->setCatalogue(catalogue->catalogue, QString::fromStdString(catalogue->chemin)); }
    // The page's index opened here too (created when missing).
    people::IndexPersonnes& indexDirect() {
        if (!index.ouverte()) {
            std::string erreur;
            EXPECT_TRUE(index.ouvrir(cheminIndex(), &erreur)) << erreur;
        }
        return index;
    }
    // A catalogue photo with an image file of its own colours.
    std::int64_t photoAvecFichier(const std::array<QColor, 4>& couleurs, int w = 96, int h = 64) {
        const std::int64_t id = catalogue->photo(dir.file("photos") + "/");
        ecrireQuadrants(cheminPhoto(id), w, h, couleurs);
        return id;
    }
    std::string cheminPhoto(std::int64_t id) {
        return catalogue->db.text("SELECT file_path FROM photos WHERE id = " + std::to_string(id) + ";");
    }
    std::string nomPhoto(std::int64_t id) { return std::filesystem::path(cheminPhoto(id)).filename().string(); }
    // A photo row of the index with faces of those qualities; their ids.
    std::vector<int64_t> enregistrer(std::int64_t photoId, const std::vector<float>& qualites,
                                     const std::string& chemin = {}) {
        people::PhotoIndexee p;
        p.photoId = photoId;
        p.chemin = chemin.empty() ? "/photos/" + std::to_string(photoId) + ".jpg" : chemin;
        p.empreinte = people::essai::empreinte(++empreintes_);
        std::vector<people::Visage> faces;
        for (float q : qualites) {
            people::Visage v;
            v.x0 = 0.25f;
            v.y0 = 0.25f;
            v.x1 = 0.75f;
            v.y1 = 0.75f;
            v.vecteur = {1.0f, 0.0f};
            v.qualite = q;
            faces.push_back(v);
        }
        std::string erreur;
        EXPECT_NE(indexDirect().enregistrerPhoto(p, faces, &erreur), 0) << erreur;
        std::vector<int64_t> ids;
        for (const people::Visage& v : indexDirect().visagesDePhoto(photoId)) ids.push_back(v.id);
        return ids;
    }
    template <typename T>
    T* enfant(const char* nom) const {
        return volet->findChild<T*>(QString::fromLatin1(nom));
    }
    QString texte(const char* nom) const { return enfant<QLabel>(nom)->text(); }
    bool visible(const char* nom) const { return enfant<QWidget>(nom)->isVisibleTo(volet.get()); }
    QListWidget* liste() const { return enfant<QListWidget>("personnes.liste"); }
    QStringList lignes(const char* nom = "personnes.liste") const {
        QStringList t;
        auto* l = enfant<QListWidget>(nom);
        for (int i = 0; i < l->count(); ++i) t << l->item(i)->text();
        return t;
    }
    std::shared_ptr<AnalyseurDouble> poserDouble() {
        auto d = std::make_shared<AnalyseurDouble>();
        volet->setAnalyseur(AnalyseurDouble::fonction(d));
        return d;
    }
    // Runs an analysis to its end; false when it did not start or end.
    bool analyserJusquAuBout(int ms = 20000) {
        QSignalSpy fin(volet.get(), &VoletPersonnes::analyseTerminee);
        if (!volet->lancerAnalyse()) return false;
        return arl_volets::attendre([&] { return fin.count() == 1 && !volet->analyseEnCours(); }, ms);
    }

    vantorel::testsupport::TempDir dir;
    std::unique_ptr<arl_volets::CatalogueDeTest> catalogue;
    std::unique_ptr<VoletPersonnes> volet;
    std::shared_ptr<arl_volets::InvitesDouble> invites;
    people::IndexPersonnes index;

private:
    QByteArray ancienXdg_;
    bool aviaitXdg_ = false;
    int empreintes_ = 0;
};

}  // namespace arl_personnes
