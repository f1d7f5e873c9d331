#pragma once
// The keywords of the photos selected in the grid: the paths they carry
// (marked when only part of the selection carries one), an entry field with
// completion over every keyword, and the tree of all keywords. Typing a path,
// double-clicking the tree or removing a listed path writes to every selected
// photo. Above 500 photos the reading and the writes leave the interface
// thread; writes always reach the catalogue in the order they were asked, and
// each background task keeps the catalogue it started with. Interface thread
// only.

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "catalog/photo_record.h"
#include "ui/tasks/ecrivain_catalogue.h"
#include "ui/tasks/taches.h"

class QCompleter;
class QLabel;
class QLineEdit;
class QStringListModel;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace vantorel {

class AttenteRonde;
class Catalog;

class KeywordsPanel : public QWidget {
    Q_OBJECT
public:
    // One row of the assigned list.
    struct Assigned {
        QString path;
        bool partial = false;  // fewer than all selected photos carry it
        friend bool operator==(const Assigned& a, const Assigned& b) {
            return a.path == b.path && a.partial == b.partial;
        }
    };
    // A write: runs on any thread with what it captured; returns the
    // catalogue's reason when the catalogue refused it, empty on success.
    using Ecriture = std::function<QString()>;
    // Selections above this many photos are read and written off the interface thread.
    static constexpr int kSeuilArrierePlan = 500;

    explicit KeywordsPanel(QWidget* parent = nullptr);
    // Waits for the writes still queued: they complete, nothing is announced.
    ~KeywordsPanel() override;

    // Keeps the catalogue (null: none) and empties the selection. The
    // panel's writes are queued on `ecrivain`, the catalogue's writer, or on
    // one of its own without.
    void setCatalog(std::shared_ptr<Catalog> catalog, std::shared_ptr<taches::EcrivainCatalogue> ecrivain = nullptr);
    void setPhotos(const QList<PhotoRecord>& photos);
    void reloadAll();
    bool interactive() const;
    std::vector<qint64> photoIds() const;
    void reloadAssigned();
    void applyAssigned(const std::vector<Assigned>& rows);
    void rebuildTreeAndCompleter();
    void updateInteractiveState();
    void setBusyUi(bool busy);
    // Paths over the photos, in byte order of the path; any thread.
    static std::vector<Assigned> aggregateAssigned(Catalog* catalog, const std::vector<qint64>& ids);

    // Writes.
    void assignPaths(const QList<QString>& paths, const QString& message);
    void removeKeyword(const QString& path);
    void performWrite(Ecriture write, const QString& message);
    // keywordsChanged and the message after a write that succeeded, the
    // catalogue's reason after one it refused; then the list is read again.
    void afterWrite(const QString& message, const QString& refus = QString());

    void onAddKeyword();
    void onTreeDoubleClicked(QTreeWidgetItem* item, int column);

    // State, for the window and the tests.
    bool busy() const { return busy_; }
    qint64 writeGeneration() const { return writeGeneration_; }
    qint64 assignedGeneration() const { return assignedGeneration_; }
    const std::vector<Assigned>& lignesAffichees() const { return affichees_; }
    int ecrituresEnCours() const { return ecrituresEnCours_; }
    QLineEdit* champ() const { return entry_; }
    QLabel* statut() const { return status_; }
    AttenteRonde* attente() const { return attente_; }
    QWidget* liste() const { return listContainer_; }
    QToolButton* basculeArbre() const { return treeToggle_; }
    QTreeWidget* arbre() const { return tree_; }
    QStringList completions() const;

signals:
    void keywordsChanged();
    void statusMessage(const QString& text);

private:
    void buildUi();
    void appliquerIconeBascule();

    std::shared_ptr<Catalog> catalog_;
    QList<PhotoRecord> photos_;
    QLineEdit* entry_ = nullptr;
    QCompleter* completer_ = nullptr;
    QStringListModel* completerModel_ = nullptr;
    QLabel* status_ = nullptr;
    AttenteRonde* attente_ = nullptr;
    QWidget* listContainer_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    QToolButton* treeToggle_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    bool busy_ = false;
    qint64 writeGeneration_ = 0;
    qint64 assignedGeneration_ = 0;
    int ecrituresEnCours_ = 0;
    std::vector<Assigned> affichees_;
    // The keywords of a large selection (the newest reading only); the
    // writes go to the catalogue's writer, each holding the catalogue handle
    // it started with.
    taches::DerniereTache lecture_{this, taches::Pool::Requetes};
    std::shared_ptr<taches::EcrivainCatalogue> ecrivain_;
};

} // namespace vantorel
