#pragma once
// The gallery wizard: its destination section (local folder, cloud-drive
// folders, server profiles), the profile editor and removal, and the
// connection test on a thread of its own.

#include <QDialog>
#include <QList>
#include <QString>

#include "ui/publish/gallery_profiles.h"

class QComboBox;
class QLabel;
class QPushButton;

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
