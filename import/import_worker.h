#pragma once
// One import run: gathers the photo files, drops the photos of a memory card
// that the catalogue already holds and, in copy mode, the files an earlier
// import into the same destination copied already (counted with the
// duplicates), removes the temporary copies that interrupted imports left,
// copies each file in verified blocks into the destination, gives it its
// planned name, inserts it into the catalogue and completes it (new-photo
// extras, Lightroom takeover) before the next file is copied, then reports
// through its signals. It shows nothing. The
// window moves it to a thread of its own and starts run() from that thread's
// start; tethered capture calls run() on its own thread without signals.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalog/photo_record.h"
#include "import/bilan_carte.h"
#include "import/import_formats.h"
#include "import/import_request.h"
#include "import/lightroom_takeover.h"

namespace vantorel {

class Catalog;

namespace import_logic {
struct PlanOptions;
}

class ImportWorker : public QObject {
    Q_OBJECT
public:
    // A worker serves one run on `catalog`, which it keeps to the end of the
    // run (null: files are gathered and copied, nothing is inserted).
    ImportWorker(std::shared_ptr<Catalog> catalog, ImportOptions options);
    // Default options with sourceFolder set and recursive on.
    ImportWorker(std::shared_ptr<Catalog> catalog, const QString& sourceFolder);
    ~ImportWorker() override;

    BilanReglagesLightroom bilanLightroom;  // reset at the start of every run
    std::shared_ptr<const std::vector<lrcat::LookArdelune>> looksArdelune;
    std::shared_ptr<Catalog> catalog;
    ImportOptions options;
    // Stored true by the window to stop the run; read at the start of each
    // file, before each block of a copy and before each dynamic preview.
    std::atomic<bool> annulationDemandee{false};

    // The sorted files of the run; refusals, worded, into *refuses.
    QStringList gatherFiles(QStringList* refuses = nullptr) const;

    // The new photo photoId (found at sourcePath, now at finalPath) given its
    // sidecar's metadata, develop settings (Lightroom's or the import's
    // defaults), the import's keywords and identity, and an updated sidecar.
    // A failed sidecar write appends a line to errors. Best effort otherwise.
    void applyNewPhotoExtras(qint64 photoId, const QString& sourcePath, const QString& finalPath,
                             const PhotoRecord& record, QList<QString>& errors);
    // A photo the catalogue already held takes over the Lightroom settings of
    // its file when it has not been edited here since its import.
    void reprendreLightroomSurPhotoExistante(qint64 photoId, const QString& sourcePath, const PhotoRecord& record);
    // Counts a taken-over photo completed without Lightroom's rendering;
    // nothing for an empty message.
    void signalerProfilAdobeManquant(const QString& fileName, const std::string& message);

    // The verified block copy of one file (see import/copie_verifiee.h),
    // stopped by annulationDemandee.
    bool copierParBlocs(const QString& source, const QString& cible, QByteArray& digest, QString& erreur,
                        bool& carteDisparue, bool* sourceRefusee = nullptr);
    // The card root is set and gone.
    bool carteAbsente() const;
    // Drops from files the card photos the catalogue holds and checks the
    // free space; false when the import must not start.
    bool preparerCarte(QStringList& files, import_logic::BilanCarte& bilan, QStringList& extra);

    // Called on the run's thread after each photo that reached insertion,
    // once it is written to the catalogue, with its 1-based position and the
    // total; empty: none. Set before run().
    void setApresFichier(std::function<void(int, int)> rappel) { apresFichier_ = std::move(rappel); }

public slots:
    // The run; returns when it is over. Virtual so that the window's tests
    // can stand a scripted run in for it.
    virtual void run();

signals:
    void progress(int done, int total);
    void progressionApercus(int fait, int total);
    void batchCommitted(int ajouteesEnTout);
    void comptesValides(int nouvelles, int doublons, int problemes);
    void cancelled();
    void importErrors(const QList<QString>& messages);
    void copyReport(int copied, int checksumOk, int checksumFailed);
    void copieCarteArrivee(const QString& cheminFinal);
    void bilanCarte(const vantorel::import_logic::BilanCarte& bilan);
    void finished(int added, int duplicates, int total);
    void photosAjoutees(const QList<qint64>& ids);
    void reglagesLightroom(const vantorel::BilanReglagesLightroom& bilan);

private:
    struct Passe;  // the counters and pending insertions of one run
    enum class SuiteFichier { Inserer, Sauter, Arreter };
    // Every mode, before the file is read: a regular file (a link followed to
    // one) whose content is a picture goes on (Inserer); anything else is
    // skipped with its message, or ends the loop when the card went.
    SuiteFichier examinerSource(Passe& p, const QString& source);
    // Copy and card modes: the file copied, verified and moved to its name
    // (final), skipped with its message, or the end of the loop.
    SuiteFichier copierFichier(Passe& p, int i, const QString& source, const QString& capture,
                               const import_logic::PlanOptions& plan, const QString& dossierTemporaire,
                               QString& final);
    void flush(Passe& p);
    // The dynamic previews of the run's new photos.
    void construireApercus(Passe& p);
    void completer(Passe& p, qint64 id, bool existait, const PhotoRecord& record, const QString& source,
                   const QString& final);

    std::function<void(int, int)> apresFichier_;
};

}  // namespace vantorel
