#pragma once
// A thumbnail loader that only records what the library model asks of it and
// answers from what the test puts in; its signals are emitted by the test.
// It never decodes or renders. Shared by the model's and the views' tests
// and the library benchmarks.

#include <QHash>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "ui/library/thumbnail_loader.h"

namespace arl_vignettes {

class ChargeurEnregistreur : public vantorel::ThumbnailLoader {
public:
    struct Demande {
        qint64 id;
        QString chemin;
        int taille;
        QString reglages;
        bool ressources;
    };
    struct Apercu {
        qint64 id;
        int taille;
        quint64 empreinte;
        bool rendus;
    };

    ChargeurEnregistreur() : ThumbnailLoader(nullptr, 1, dossierCache()) {}

    void request(qint64 photoId, const QString& path, int size, const QString& paramsJson,
                 std::shared_ptr<const vantorel::resources::CatalogResources> resources) override {
        demandes.push_back({photoId, path, size, paramsJson, resources != nullptr});
    }
    void demanderApercuRapide(qint64 photoId, const QString&, int size, quint64 paramsHash, bool rendus) override {
        apercus.push_back({photoId, size, paramsHash, rendus});
    }
    QImage vignetteEnMemoire(qint64 photoId, quint64 paramsHash, int size) override {
        ++lecturesMemoire;
        return memoire.value(renderedKeyFor(photoId, paramsHash, size));
    }
    void jeterDemandesEnAttente() override {
        ++jetees;
        emit demandesJetees();
    }
    void oublierCatalogue() override {
        ++oublis;
        ++generationCat;
    }
    quint64 generationDependance(qint64 photoId) const override { return generationsDep.value(photoId, 0); }
    quint64 generationCatalogue() const override { return generationCat; }

    void effacer() {
        demandes.clear();
        apercus.clear();
        lecturesMemoire = 0;
    }

    std::vector<Demande> demandes;
    std::vector<Apercu> apercus;
    QHash<QString, QImage> memoire;  // by renderedKeyFor
    QHash<qint64, quint64> generationsDep;
    int lecturesMemoire = 0;
    int jetees = 0;
    int oublis = 0;
    quint64 generationCat = 0;

private:
    // One empty cache folder for every stand-in of the process.
    static QString dossierCache() {
        static QTemporaryDir dossier;
        return dossier.path();
    }
};

}  // namespace arl_vignettes
