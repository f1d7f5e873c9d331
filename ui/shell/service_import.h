#pragma once
// Photo import as the window reaches it: the options of one run, the import
// dialog's request, the worker that runs on its own thread and the service
// that makes workers. Handed to the window in its Services record by the
// program that has the import; without it the window offers no import.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class QWidget;

namespace vantorel {

class Catalog;

struct ImportOptions {
    QString dossierSource;
    QStringList fichiers;
    bool sousDossiers = false;
    bool copier = false;
    QString destination;
    bool rangerParDate = true;
    QString motifRenommage;
    QString reglagesPresetJson;
    QStringList motsCles;
    QString copyright;
    QString createur;
    // Develop defaults for new photos.
    int versionRendu = 0;
    int dematricage = 0;
    double expositionPreset = 0;
    QString profilLook;
    bool correctionsObjectifAuto = false;
    // Memory card: photos already catalogued are looked for and the free
    // space checked first.
    bool preparerCarte = false;
    QString cheminCarte;
    bool verifierCopies = true;
    bool reprendreReglagesLightroom = true;
    // After the import.
    bool afficherPhotos = false;
    bool ouvrirAuto = false;
    bool lancerTri = false;
};

// The import dialog's result.
struct ImportRequest {
    QStringList fichiers;
    QString dossierSource;
    int modeCopie = 0;  // 1: copy
    QString destination;
    bool rangerParDate = true;
    QString motifRenommage;
    bool sousDossiers = false;
    bool presetChoisi = false;
    QString reglagesPresetJson;
    QStringList motsCles;
    QString copyright;
    QString createur;
    bool carte = false;
    QString cheminCarte;
    bool verifierCopies = true;
    bool reprendreReglagesLightroom = true;
    bool apresOuvrirAuto = false;  // "Ouvrir Auto"
    bool apresLancerTri = false;   // "Lancer le tri"
};

namespace import_logic {
// What a card import reports about its copies.
struct BilanCarte {
    int fichiers = 0;
    int copies = 0;
    int verifies = 0;
    int echecs = 0;
};
// Ejecting is proposed when everything was copied and verified and nothing failed.
inline bool ejectionProposee(const BilanCarte& b) {
    return b.fichiers > 0 && b.copies == b.fichiers && b.verifies == b.copies && b.echecs == 0;
}
}  // namespace import_logic

// Runs one import on the thread it was moved to; its signals reach the window
// queued. `arret` is the stop flag the interface thread sets.
class ImportWorker : public QObject {
    Q_OBJECT
public:
    std::atomic<bool> arret{false};

public slots:
    virtual void run() = 0;

signals:
    void progress(int fait, int total);
    void progressionApercus(int fait, int total);
    void comptesValides(int nouvelles, int doublons, int problemes);
    void batchCommitted(int n);
    void photosAjoutees(const QList<qint64>& ids);
    void cancelled();
    void importErrors(const QList<QString>& lignes);
    void copyReport(int copies, int verifies, int echecs);
    void bilanCarte(const vantorel::import_logic::BilanCarte& bilan);
    // The summary of the Lightroom settings taken over, already worded.
    void reglagesLightroom(const QString& bilan);
    void finished(int importees, int dejaAuCatalogue, int fichiers);
};

// The develop defaults given to new photos.
struct ReglagesNouveauxImports {
    int versionRendu = 0;
    int dematricage = 0;
    double exposition = 0;
    QString profilLook;
    bool correctionsObjectif = false;
};

class ServiceImport {
public:
    virtual ~ServiceImport() = default;
    // A worker without parent for one run on `catalogue`, which it keeps to
    // its end.
    virtual ImportWorker* creerTravailleur(std::shared_ptr<Catalog> catalogue, const ImportOptions& options) = 0;
    virtual ReglagesNouveauxImports reglagesNouveauxImports() = 0;
    // The import dialog over `catalogue`; false when the user starts nothing.
    virtual bool demander(QWidget* parent, const std::shared_ptr<Catalog>& catalogue, ImportRequest* demande) = 0;
};

// Ejects a memory card; the removable-volume service.
class ServiceVolumes {
public:
    virtual ~ServiceVolumes() = default;
    virtual void ejecter(const QString& carte) = 0;
};

}  // namespace vantorel
