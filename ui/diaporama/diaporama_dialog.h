#pragma once
// The slideshow editor: the views of a slideshow in playing order with their
// durations, the cross-fade, the video format, the soundtrack and the name;
// previews of the chosen view and of the next one, rendered in the
// background; a summary line; project files beside the catalogue and the MP4
// export behind a progress dialog that can be cancelled. Interface thread.

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

#include "catalog/photo_record.h"
#include "diaporama/diaporama_export.h"
#include "diaporama/diaporama_projet.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressDialog;
class QPushButton;

namespace vantorel {

class AttenteRonde;
namespace taches {
class DerniereTache;
class GroupeTaches;
}  // namespace taches

class DiaporamaDialog : public QDialog {
    Q_OBJECT
public:
    explicit DiaporamaDialog(QWidget* parent = nullptr);
    ~DiaporamaDialog() override;

    // A new project of one 4 s view per photo, in the given order.
    void setContexte(const QString& cheminCatalogue, const QList<PhotoRecord>& photos);

    int vueCourante() const;
    void choisirVue(int i);
    void monterVue();
    void descendreVue();
    // Opens the soundtrack in the system's player: only an existing regular
    // file with an audio extension of the chooser's filter.
    void ecouter();

    void reconstruireListe();
    void relireOrdreDepuisListe();
    void rechargerTout();
    void rechargerEtat();
    void rechargerPanneau();
    void rechargerApercu();

    void changerDureeVue(double v);
    void appliquerDureeAToutes(double v);
    void changerTransition(double v);
    void changerFormat(const QString& id);
    void choisirAudio(const QString& chemin);

    // The framed 248 × 139 preview of one photo, from the cache or rendered
    // here (and stored when it succeeded).
    QImage rendreApercu(const PhotoRecord& photo) const;

    // Projects and video.
    void enregistrer();
    void ouvrir();
    void exporter();
    QString dossierProjets() const;
    bool enregistrerVers(const QString& chemin);
    bool ouvrirDepuis(const QString& chemin);
    // Replaces the print render as the image source of previews and export
    // (empty: the print render); empties the preview cache.
    void setSourceImages(const diaporama::SourceImages& source);
    // Synchronous export; false while an export runs.
    bool exporterVideoVers(const QString& chemin);
    void lancerExportVideo(const QString& chemin);
    void conclureExportVideo(const QString& chemin, bool annule);

    const diaporama::DiaporamaProjet& projet() const { return projet_; }
    const diaporama::DiaporamaResultatVideo& dernierExport() const { return dernierExport_; }
    bool exportEnCours() const { return exportEnCours_; }
    QString fichierProjet() const { return fichierProjet_; }

    // The process-wide preview cache, shared by every editor.
    static int nombreApercusEnCache();
    static void viderCacheApercus();
    // The key of a photo's preview: id, file size and a digest of its
    // develop settings, so that a re-edited photo is rendered again.
    static QString cleApercu(const PhotoRecord& photo);

public slots:
    void reject() override;

private:
    struct TravailExport;
    struct ResultatApercu;
    struct EtapeExport;

    void construireInterface();
    void recevoirApercu(const ResultatApercu& r);
    void recevoirEtapeExport(const EtapeExport& e, const QString& chemin);
    QString texteEntree(int i) const;

    diaporama::DiaporamaProjet projet_;
    QList<PhotoRecord> photosContexte_;
    diaporama::DiaporamaPhotosResolues resolution_;
    QString cheminCatalogue_;
    QString fichierProjet_;
    int indexVue_ = -1;
    diaporama::SourceImages source_;
    std::uint64_t generationApercu_ = 0;
    std::shared_ptr<CancelToken> annulationApercu_;
    // What the job in flight renders: the same request again keeps it
    // instead of rendering the same photos a second time beside it.
    QString demandeEnVol_;

    bool exportEnCours_ = false;
    std::shared_ptr<TravailExport> etatExport_;
    diaporama::DiaporamaResultatVideo dernierExport_;
    QPointer<QProgressDialog> progression_;

    QListWidget* liste_ = nullptr;
    QPushButton* monter_ = nullptr;
    QPushButton* descendre_ = nullptr;
    QDoubleSpinBox* duree_ = nullptr;
    QPushButton* appliquerToutes_ = nullptr;
    QLineEdit* nom_ = nullptr;
    QComboBox* format_ = nullptr;
    QDoubleSpinBox* transition_ = nullptr;
    QPushButton* choisirSon_ = nullptr;
    QPushButton* ecouter_ = nullptr;
    QPushButton* retirer_ = nullptr;
    QLabel* nomPiste_ = nullptr;
    QLabel* apercuCourant_ = nullptr;
    QLabel* apercuSuivant_ = nullptr;
    AttenteRonde* attente_ = nullptr;
    QLabel* etat_ = nullptr;

    // Last: destroyed first, each cancelling and waiting for its work.
    std::unique_ptr<taches::GroupeTaches> tachesApercu_;
    std::unique_ptr<taches::DerniereTache> tacheExport_;
};

}  // namespace vantorel
