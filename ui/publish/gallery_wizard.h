#pragma once
// The gallery wizard: its destination section (local folder, cloud-drive
// folders, server profiles), the profile editor and removal, and the
// connection test on a thread of its own.

#include <QDialog>
#include <QList>
#include <QString>

#include "publish/gallery_site.h"
#include "ui/publish/gallery_profiles.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace vantorel {

class AttenteRonde;
class Catalog;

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

    bool testRunning() const { return testRunning_; }
    qint64 testGeneration() const { return testGeneration_; }

private:
    void buildUi(int photoCount);
    void showTestOutcome(bool ok, const QString& error, const QString& information, qint64 generation);

    Catalog* catalog_ = nullptr;
    long long publishedSetId_ = -1;
    QList<PublishProfile> profiles_;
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
