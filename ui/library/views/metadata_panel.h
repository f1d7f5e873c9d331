#pragma once
// The descriptive metadata of the selected photos: a summary of a single
// photo, and title, caption, copyright and author edited for one or many
// photos at once; only the fields the user changed are written, to every
// selected photo in one catalogue transaction. Holds the shared catalogue
// handle, so a catalogue switched under an open selection stays alive until
// the next setPhotos. Interface thread only.

#include <QList>
#include <QWidget>

#include <array>
#include <memory>

#include "ui/tasks/ecrivain_catalogue.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vantorel {

class Catalog;
struct PhotoRecord;

class MetadataPanel : public QWidget {
    Q_OBJECT

public:
    // Then "ARL_METADATA_CATALOG" (a catalogue file shown whole) and
    // "ARL_METADATA_DEMO" = "1" (demonstration texts) are honoured.
    explicit MetadataPanel(QWidget* parent = nullptr);
    ~MetadataPanel() override;

    // A new selection: pending edits are dropped and the fields reloaded.
    void setPhotos(std::shared_ptr<Catalog> catalogue, const QList<qint64>& ids);
    // The single photo's summary read again (its rating or flag changed);
    // the fields and their pending edits stay. From `ligne` when it is that
    // photo's row (a write still queued shows), else from the catalogue.
    void actualiserInfos(const PhotoRecord* ligne = nullptr);
    const QList<qint64>& ids() const { return ids_; }
    // Queues the edited fields' write to the selection (one transaction) on
    // the catalogue's writer; the edits stay until it is stored, and stay
    // when it is refused (said through statusMessage).
    void applyToSelection();
    // The open catalogue's writer; without one the panel makes its own.
    void setEcrivain(std::shared_ptr<taches::EcrivainCatalogue> ecrivain) { ecrivain_ = std::move(ecrivain); }
    // A write the panel queued whose end is not back yet.
    bool ecrituresEnCours() const { return ecritures_ > 0; }
    // Fields and count line from the catalogue; "(valeurs multiples)" where
    // the selection differs.
    void reloadFromSelection();
    void updateInteractiveState();

    QLineEdit* champTitre() const { return champs_[0]; }
    QLineEdit* champLegende() const { return champs_[1]; }
    QLineEdit* champCopyright() const { return champs_[2]; }
    QLineEdit* champAuteur() const { return champs_[3]; }
    QLabel* infos() const { return infos_; }
    QFrame* filet() const { return filet_; }
    QLabel* compte() const { return compte_; }
    QPushButton* boutonAppliquer() const { return boutonAppliquer_; }
    const std::shared_ptr<Catalog>& catalogue() const { return catalogue_; }

signals:
    void metadataApplied(const QList<qint64>& ids);
    void statusMessage(const QString& text);

private:
    void buildUi();

    std::shared_ptr<Catalog> catalogue_;
    std::shared_ptr<taches::EcrivainCatalogue> ecrivain_;
    int ecritures_ = 0;
    QList<qint64> ids_;
    std::array<QLineEdit*, 4> champs_{};
    QLabel* infos_ = nullptr;
    QFrame* filet_ = nullptr;
    QLabel* compte_ = nullptr;
    QPushButton* boutonAppliquer_ = nullptr;
    std::array<bool, 4> modifie_{};
};

}  // namespace vantorel
