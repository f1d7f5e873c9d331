#pragma once
// A catalogue built in code with small photo files, and a loader that gives
// each photo a synthetic picture of a chosen sharpness, for the assisted
// culling widgets' tests.

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "auto/tri/analyse_photo.h"
#include "auto/tri/analyseur_tri.h"
#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"

namespace vantorel::essaisvues {

// The test program's application, made on first use.
inline void application() {
    static int argc = 1;
    static char nom[] = "tri_vues_tests";
    static char* argv[] = {nom, nullptr};
    if (QApplication::instance() == nullptr) new QApplication(argc, argv);
}

// A checkerboard of 8-pixel squares whose contrast is `contraste` (0..1):
// the Laplacian variance grows with its square.
inline QImage damierContraste(double contraste, int w = 640, int h = 480) {
    QImage image(w, h, QImage::Format_RGB888);
    const int haut = int(128 + 100 * contraste), bas = int(128 - 100 * contraste);
    for (int y = 0; y < h; ++y) {
        uchar* p = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const uchar g = uchar(((x / 8 + y / 8) % 2) != 0 ? haut : bas);
            p[3 * x] = p[3 * x + 1] = p[3 * x + 2] = g;
        }
    }
    return image;
}

struct CatalogueEssai {
    testsupport::TempDir dossier;
    std::shared_ptr<Catalog> catalogue;
    std::vector<qint64> ids;

    // `nom` is the catalogue file's name; one photo per entry of `noms`, all
    // taken in the same minute, each file with its own content.
    explicit CatalogueEssai(const std::vector<std::string>& noms, const std::string& nom = "essai.vtcat",
                            const std::string& sousDossier = "") {
        std::string base = dossier.path().string();
        if (!sousDossier.empty()) {
            base += "/" + sousDossier;
            std::filesystem::create_directories(base);
        }
        std::string erreur;
        std::unique_ptr<Catalog> c = Catalog::open(base + "/" + nom, &erreur);
        if (!c) return;
        catalogue = std::move(c);
        int i = 0;
        for (const std::string& n : noms) {
            const std::string chemin = base + "/" + n;
            QFile f(QString::fromStdString(chemin));
            if (!f.open(QIODevice::WriteOnly)) return;
            f.write(QByteArray("photo ") + QByteArray::number(i++) + QByteArray(n.c_str()));
            f.close();
            PhotoRecord r;
            r.file_path = SharedText(chemin);
            r.file_name = SharedText(n);
            r.captured_at = SharedText(std::string("2024-05-01T10:00:") + (i < 10 ? "0" : "") + std::to_string(i));
            const std::optional<std::int64_t> id = catalogue->addPhoto(r, &erreur);
            if (id) ids.push_back(*id);
        }
    }
    std::string cheminCatalogue() const { return catalogue ? catalogue->catalogPath() : std::string(); }
};

// Each photo's picture by its file name; a name not in the table is sharp.
inline std::function<QImage(const tri::PhotoATrier&, QString*, QString*)> chargeurNettetes(
    std::map<std::string, double> contrastes) {
    return [contrastes](const tri::PhotoATrier& p, QString* source, QString*) {
        const std::string nom = std::filesystem::path(p.chemin.toStdString()).filename().string();
        const auto it = contrastes.find(nom);
        if (source != nullptr) *source = QStringLiteral("essai");
        return tri::ramenerPourAnalyse(damierContraste(it == contrastes.end() ? 1.0 : it->second));
    };
}

// A measured series of n photos (ids 1..n, one capture time), every other
// one far less sharp than the rest: n / 2 candidates.
inline tri::BilanTri serieMesuree(int n, std::vector<tri::PhotoATrier>* photos) {
    tri::BilanTri bilan;
    photos->clear();
    for (int i = 0; i < n; ++i) {
        tri::PhotoATrier p;
        p.id = i + 1;
        p.dateCapture = QStringLiteral("2024-05-01T10:00:00");
        photos->push_back(p);
        tri::AnalysePhoto a;
        a.photoId = p.id;
        a.empreinte = std::to_string(i);
        a.valide = true;
        a.netteteCentre = i % 2 == 0 ? 1000.0 : 10.0;
        bilan.analyses.push_back(a);
    }
    return bilan;
}

}  // namespace vantorel::essaisvues
