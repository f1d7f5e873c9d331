#pragma once
// The "Albums" space: the catalogue's collections as tiles with a cover, a
// name and a photo count; a click opens the album in the library. Covers
// come from a thumbnail loader of the panel's own, so that they never wait
// behind the grid's. Interface thread only.

#include <QHash>
#include <QList>
#include <QPersistentModelIndex>
#include <QWidget>

#include <memory>

class QLabel;
class QListWidget;
class QListWidgetItem;

namespace vantorel {

class Catalog;
class ThumbnailLoader;

class AlbumsPanel : public QWidget {
    Q_OBJECT
public:
    // Tile data roles.
    enum Role {
        RoleId = Qt::UserRole + 1,
        RoleCompte = Qt::UserRole + 2,
        RoleCouverture = Qt::UserRole + 3,
        RoleGenre = Qt::UserRole + 4,
        RoleEtat = Qt::UserRole + 5,
    };

    explicit AlbumsPanel(QWidget* parent = nullptr);
    ~AlbumsPanel() override;

    // Null detaches; rebuilds the tiles.
    void setCatalog(std::shared_ptr<Catalog> catalog);
    void refresh();
    void onThumbnail(qint64 photoId, const QImage& image);
    void onEchecCouverture(qint64 photoId, int reason);

    // A parentless panel over a generated catalogue in the temporary folder
    // "arl-albums-demo" (deleted and made again), which it owns. The catalogue
    // is made on the writes' pool; the albums show once it is.
    static AlbumsPanel* demo();

    QListWidget* list() const { return liste_; }
    QLabel* titleLabel() const { return titre_; }
    QLabel* emptyLabel() const { return vide_; }
    ThumbnailLoader* loader() const { return chargeur_; }

signals:
    void albumOpened(qint64 collectionId);
    // Declared for the window's return to the library; never emitted here.
    void retourDemande();

private:
    void marquer(qint64 photoId, const QImage& image, int etat, const QString& infobulle);

    std::shared_ptr<Catalog> catalog_;
    QLabel* titre_ = nullptr;
    QListWidget* liste_ = nullptr;
    QLabel* vide_ = nullptr;
    ThumbnailLoader* chargeur_ = nullptr;
    QHash<qint64, QList<QPersistentModelIndex>> enAttente_;
    std::shared_ptr<Catalog> demo_;  // the demo panel's own catalogue
};

}  // namespace vantorel
