#pragma once
// The "Galeries" space: the sets published from the open catalogue, the
// entry points to make, republish, link and delete them, the client's
// comments stored for each, and the application of a client's selection
// file to a catalogue. The panel only reads the catalogue and shows the
// comments; every other action is a signal the window turns into work.
// Interface thread only.

#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <string>

class QListWidget;
class QMenu;
class QListWidgetItem;
class QPushButton;
class QStackedLayout;

namespace vantorel {

class Catalog;

namespace gallery {
struct ImportedSelection;
}

// A label that shows its text elided at the right to its width and may
// shrink to nothing.
class TitreCedant : public QLabel {
    Q_OBJECT
public:
    explicit TitreCedant(const QString& texte, QWidget* parent = nullptr);
    void poserTexte(const QString& texte);
    QString texteComplet() const { return complet_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* evenement) override;

private:
    void elider();
    QString complet_;
};

class GalleriesPanel : public QWidget {
    Q_OBJECT
public:
    // What applying a selection did; `error` not empty: stopped there.
    struct SelectionReport {
        int photosAdded = 0;
        QStringList lines;
        QStringList comments;
        QString error;
    };

    explicit GalleriesPanel(QWidget* parent = nullptr);

    // Null detaches; rebuilds the list.
    void setCatalog(std::shared_ptr<Catalog> catalog);
    void refresh();
    void showContextMenu(const QPoint& pos);
    // The menu of the row under `pos` (list viewport coordinates), its
    // actions connected; null outside the rows. The caller owns it.
    QMenu* contextMenuAt(const QPoint& pos);
    // The comments dialog of a set (modal); nothing without catalogue or set.
    void showComments(qint64 setId);
    // The grouped comment lines the dialog shows, and its main text.
    QStringList commentLines(qint64 setId, QString* texte = nullptr) const;
    static qint64 idAt(QListWidgetItem* item);
    // "dd/MM/yyyy · hh:mm" (no-break space before the dot) of an ISO 8601
    // date and time (local when without zone); empty for an empty or invalid text.
    static QString formatDate(const std::string& iso);

    // One manual collection per list of the selection (found again by name,
    // its content made equal to the list), the client's comments stored,
    // and the report. Photos are matched by id; the entry's file name only
    // guards that the id still designates the photo the gallery showed.
    // Runs on the caller's thread.
    static SelectionReport applySelection(Catalog& catalog, const gallery::ImportedSelection& selection);
    // The comment line of a stored comment: proof label, file name or photo
    // id, " · " and the comment.
    static QString commentLine(Catalog& catalog, std::int64_t photoId, int proofNumber, const QString& comment);

    QListWidget* list() const { return list_; }
    QLabel* emptyLabel() const { return vide_; }
    QPushButton* importButton() const { return importer_; }
    QPushButton* newButton() const { return nouvelle_; }

signals:
    void newGalleryRequested();
    void importSelectionRequested();
    void republishRequested(qint64 setId);
    void copyLinkRequested(qint64 setId);
    void deleteRequested(qint64 setId);
    void retourDemande();

private:
    std::shared_ptr<Catalog> catalog_;
    QListWidget* list_ = nullptr;
    QLabel* vide_ = nullptr;
    QPushButton* importer_ = nullptr;
    QPushButton* nouvelle_ = nullptr;
    QStackedLayout* pile_ = nullptr;
};

}  // namespace vantorel
