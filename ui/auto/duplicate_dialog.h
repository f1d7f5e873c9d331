#pragma once
// The review of near-duplicate groups: one card per group with thumbnails of
// its photos (faithful previews from the cache, two rendered at a time, off
// the interface thread), and per card "Ignorer" or "Empiler (valider)",
// which stacks the whole group in the catalogue. The thumbnails of photos
// bound to a restored catalogue's resources are withdrawn when one of those
// files changes while the dialog is open. Run with exec; interface thread.

#include <QDialog>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QGroupBox;

namespace vantorel {

class Catalog;

namespace resources {
class CatalogResources;
}

// One photo of a group.
struct DuplicatePhotoView {
    std::int64_t id = -1;
    QString filePath;          // absolute
    QString fileName;          // shown to the user
    std::string developJson;   // develop settings as stored; may be empty
    // The open catalogue's resource binding; null when there is none.
    std::shared_ptr<const resources::CatalogResources> resources;
};

// One group, its photos in stacking order.
struct DuplicateGroupView {
    std::vector<DuplicatePhotoView> photos;
};

class DuplicateDialog : public QDialog {
    Q_OBJECT

public:
    // The catalogue stays open while the dialog lives (null: demonstration,
    // nothing is written). Builds every card and asks for every thumbnail.
    DuplicateDialog(Catalog* catalog, std::vector<DuplicateGroupView> groups, QWidget* parent = nullptr);
    // Drops the thumbnails not started and waits for those rendering.
    ~DuplicateDialog() override;

    // Groups stacked so far.
    int stacksCreated() const;

    // Sample groups without a catalogue, for the widget snapshots: the files
    // "DSC05755.ARW" and "DSC05756.ARW" of "test-assets/local/" when present,
    // else names of photos that do not exist. Owned by the caller.
    static DuplicateDialog* demo();

signals:
    void thumbReady(int token, const QImage& image);
    void thumbRefuse(int token, const QString& erreur);

private slots:
    void onThumbReady(int token, const QImage& image);

private:
    void buildUi();
    QGroupBox* buildGroupCard(int index, const DuplicateGroupView& group);
    void requestThumb(int token, const QString& path, int size, const std::string& developJson,
                      std::shared_ptr<const resources::CatalogResources> resources, long long photoId);
    void surveiller(const DuplicatePhotoView& photo);
    void ressourcesChangees();
    void empiler(int index);

    struct Prive;
    std::unique_ptr<Prive> d;
};

}  // namespace vantorel
