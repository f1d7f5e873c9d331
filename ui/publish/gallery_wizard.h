#pragma once
// The gallery wizard: its destination section (local folder, cloud-drive
// folders, server profiles), the profile editor and removal, and the
// connection test on a thread of its own.

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "publish/gallery_site.h"
#include "publish/job/gallery_job.h"
#include "publish/republish.h"
#include "ui/publish/gallery_profiles.h"

class QCheckBox;
class QDialogButtonBox;
class QGroupBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace vantorel {

class AttenteRonde;
class Catalog;

namespace taches {
class EcrivainCatalogue;
}

class GalleryWizard : public QDialog {
    Q_OBJECT
public:
    GalleryWizard(int photoCount, QWidget* parent, Catalog* catalog, long long publishedSetId);
    ~GalleryWizard() override;

    // Reloads the profiles and refills the destination list; `selectId`
    // empty: the one remembered under "gallery/lastProfile".
    void reloadProfiles(const QString& selectId);
    // The current destination's profile, or the default one (empty id).
    PublishProfile currentProfile() const;
    void editProfile(bool create);
    void removeProfile();
    void testProfile();
    void updateEnabled();

    // No server profile chosen: the local folder or a cloud-drive folder.
    bool localOnly() const;
    // The cloud-drive folder of the destination, else empty.
    QString driveBaseDir() const;

    void loadSettings();
    void saveSettings() const;
    void applyPresetToUi(int index);
    void markCustomPreset();
    void editSelectionList(bool isNew);
    void removeSelectionList();
    void refreshSelectionLists();
    // The client's lists in order, without nameless items.
    QList<gallery::SelectionList> selectionListsFromUi() const;
    // "Ardelune Galeries" in the user's Pictures folder.
    static QString defaultGalleriesDir();

    // A demonstration or a catalogue's published set (id 0 or more).
    bool publishedSetMode() const;
    void applyMode();

    // The set-options JSON of a published set (compact, keys in a fixed
    // order; never a password nor the server path).
    static QString packSetOptions(const gallery::GalleryConfig& config, int largeEdge);
    // Fills whichever pointer is not null; missing keys take their defaults.
    static void unpackSetOptions(const QString& json, gallery::GalleryConfig* config, int* largeEdge);
    // The title's slug, or "<slug>-N" from 2 up: the first that no published
    // set, no entry of `folder` and no proof numbering of the catalogue uses.
    static QString slugDisponible(const QString& title, const QString& folder, Catalog* catalog);
    // The gallery's output folder: the local field, a cloud drive's
    // "Galeries Ardelune", else the default folder.
    QString outputDir() const;

    // The published set's state panel: counts, changes since the last
    // publication, history, and the republication of the changes only.
    void buildStatePanel();
    void refreshState();
    void doRepublish();
    bool demo() const { return demo_; }
    GalleryJob* republishJob() const { return republishJob_; }

    // Validates the form and fills resultOptions(); a refusal keeps the
    // dialog open with its warning.
    void accept() override;
    const GalleryJob::Options& resultOptions() const { return result_; }

    // Where the server password is asked (nothing when cancelled); the
    // default asks with a password input dialog.
    using DemandeMotDePasse = std::function<std::optional<QString>(QWidget*, const QString& title, const QString& label)>;
    void setDemandeMotDePasse(DemandeMotDePasse demande) { demandeMotDePasse_ = std::move(demande); }

    // The writer of the catalogue: a republication's rows are recorded
    // there, behind the writes asked before, the interface going on. Without
    // one they are recorded here.
    void setEcrivain(std::shared_ptr<taches::EcrivainCatalogue> ecrivain);
    // A republication's rows are being recorded.
    bool enregistrementEnCours() const { return enregistrementEnCours_; }

    bool testRunning() const { return testRunning_; }
    qint64 testGeneration() const { return testGeneration_; }

private:
    void buildUi(int photoCount);
    std::optional<QString> demanderMotDePasseServeur(const PublishProfile& profil);
    // Republished photos as the job was handed them: their fingerprints are
    // recorded from these records, so an edit during the run shows later.
    void finRepublication(bool ok, const QList<QString>& messages, const QList<PhotoRecord>& envoyees,
                          const QList<qint64>& retirees, const publish::RenderProfile& profil);
    void showTestOutcome(bool ok, const QString& error, const QString& information, qint64 generation);

    Catalog* catalog_ = nullptr;
    std::shared_ptr<taches::EcrivainCatalogue> ecrivain_;
    bool enregistrementEnCours_ = false;
    long long publishedSetId_ = -1;
    QList<PublishProfile> profiles_;
    GalleryJob::Options result_;
    bool demo_ = false;
    GalleryJob* republishJob_ = nullptr;
    QGroupBox* statePanel_ = nullptr;
    QLabel* stateName_ = nullptr;
    QLabel* stateCounts_ = nullptr;
    QListWidget* stateChanges_ = nullptr;
    QPushButton* republish_ = nullptr;
    AttenteRonde* republishWaiting_ = nullptr;
    QLabel* stateNote_ = nullptr;
    QListWidget* stateHistory_ = nullptr;
    DemandeMotDePasse demandeMotDePasse_;
    QDialogButtonBox* buttons_ = nullptr;
    bool testRunning_ = false;
    qint64 testGeneration_ = 0;

    bool applyingPreset_ = false;

    QComboBox* preset_ = nullptr;
    QLineEdit* title_ = nullptr;
    QLineEdit* subtitle_ = nullptr;
    QLineEdit* studio_ = nullptr;
    QLineEdit* email_ = nullptr;
    QCheckBox* captions_ = nullptr;
    QCheckBox* badge_ = nullptr;
    QComboBox* largeEdge_ = nullptr;
    QComboBox* download_ = nullptr;
    QCheckBox* zip_ = nullptr;
    QCheckBox* watermark_ = nullptr;
    QLineEdit* wmText_ = nullptr;
    QComboBox* wmPosition_ = nullptr;
    QSpinBox* wmOpacity_ = nullptr;
    QSpinBox* wmSize_ = nullptr;
    QLabel* listsLabel_ = nullptr;
    QListWidget* lists_ = nullptr;
    QPushButton* listEdit_ = nullptr;
    QPushButton* listRemove_ = nullptr;
    QLabel* listsHint_ = nullptr;
    QCheckBox* comments_ = nullptr;
    QCheckBox* reject_ = nullptr;
    QCheckBox* password_ = nullptr;
    QLineEdit* accessUser_ = nullptr;
    QLineEdit* accessPassword_ = nullptr;
    QLabel* serverPathLabel_ = nullptr;
    QLineEdit* serverPath_ = nullptr;
    QLineEdit* localDir_ = nullptr;
    QPushButton* localDirChoose_ = nullptr;
    QComboBox* destination_ = nullptr;
    QPushButton* newProfile_ = nullptr;
    QPushButton* editProfileButton_ = nullptr;
    QPushButton* removeProfileButton_ = nullptr;
    QPushButton* testButton_ = nullptr;
    AttenteRonde* testWaiting_ = nullptr;
    QLabel* testResult_ = nullptr;
    QPushButton* testClose_ = nullptr;
};

}  // namespace vantorel
