#pragma once
// The single row of thumbnails under the photo in the develop view: the rows
// of the library model in a horizontal list, each cell as wide as its photo's
// ratio asks, the one under the pointer slightly magnified, two arrow buttons
// that fade in near the edges, Command and the wheel to resize, and an
// optional capture strip under each thumbnail. Interface thread only.

#include <QHash>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class QAbstractItemModel;
class QListView;
class QMenu;
class QAction;
class QPropertyAnimation;
class QToolButton;
class QVariantAnimation;

namespace vantorel {

class ThumbDelegate;

class FilmstripView : public QWidget {
    Q_OBJECT

public:
    explicit FilmstripView(QWidget* parent = nullptr);
    ~FilmstripView() override;

    void setModel(QAbstractItemModel* model);
    QAbstractItemModel* model() const;
    // Keeps a multiple selection that holds the row, else selects it alone;
    // scrolls it into view.
    void setCurrentRow(int row);
    int currentRow() const { return ligneCourante_; }
    QList<int> selectedRows() const;
    // Photo ids of the selected rows in row order; empty when any of them has none.
    QList<qint64> selectedIds() const;
    // Clamped to 64..200; stored in "filmstrip/hauteurVignette".
    void setThumbnailHeight(int px);
    int thumbnailHeight() const { return hauteurVignette_; }
    void setShowExif(bool on);
    bool showExif() const { return bandeauExif_; }
    QAction* ajouterBasculeExif(QMenu* menu);

    // Magnification of the row under the pointer (-1 for none).
    void survoler(int row);
    double grossissement(int row) const;
    int ligneSurvolee() const { return ligneSurvolee_; }

    void placerFleches();
    void actualiserFleches(const QPoint& point);
    void fondreFleche(QToolButton* fleche, QPropertyAnimation* animation, bool visible);

    QListView* liste() const { return liste_; }
    ThumbDelegate* delegue() const { return delegue_; }
    QToolButton* flechePrecedente() const { return flechePrecedente_; }
    QToolButton* flecheSuivante() const { return flecheSuivante_; }

signals:
    void photoClicked(int row);
    void selectionChanged();
    void menuContextuelDemande(QPoint positionGlobale);
    void hauteurVignettesChangee(int px);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void majFleches();

    QListView* liste_ = nullptr;
    QToolButton* flechePrecedente_ = nullptr;
    QToolButton* flecheSuivante_ = nullptr;
    QPropertyAnimation* animPrecedente_ = nullptr;
    QPropertyAnimation* animSuivante_ = nullptr;
    int hauteurVignette_ = 124;
    int ligneCourante_ = -1;
    bool bandeauExif_ = false;
    int ligneSurvolee_ = -1;
    QHash<int, double> grossissements_;
    QHash<int, QPointer<QVariantAnimation>> animationsSurvol_;
    ThumbDelegate* delegue_ = nullptr;
};

}  // namespace vantorel
