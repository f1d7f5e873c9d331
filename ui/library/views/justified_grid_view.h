#pragma once
// The library's thumbnail grid: the rows of a list model (in practice the
// library model) as justified rows of photo cells, or as square cells with
// the file name above the fitted photo. Cells are painted by the shared cell
// painter with the grid's own hover overlay (stars and flag), selection badge
// and rubber band. The grid owns its selection model, measures the ratios the
// model does not know from the thumbnails as they arrive, and tells the
// library model which thumbnail size tier to prepare. Ratings and flags are
// requested by signal, never written here. Interface thread only.
//
// "Command" below is the control modifier.

#include <QAbstractScrollArea>
#include <QHash>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QPointer>

#include <set>
#include <utility>
#include <vector>

#include "ui/library/justify.h"
#include "ui/library/library_model.h"
#include "ui/library/views/cellule_bibliotheque.h"

class QAbstractItemModel;
class QHelpEvent;

namespace vantorel {

class JustifiedGridView : public QAbstractScrollArea, public CibleVignettes {
    Q_OBJECT

public:
    // Photo: justified rows from the photos' ratios. Carree: equal square
    // cells with a 24-pixel name strip at the top, the photo fitted below.
    enum class Disposition { Photo = 0, Carree = 1 };
    Q_ENUM(Disposition)

    // Hit zones of a cell, inclusive pixel rectangles in viewport coordinates.
    struct ZonesCellule {
        QRect image;    // the cell, below the name strip in square cells
        QRect etoiles;  // five star slots; empty in cells of 44 pixels or less
        QRect drapeau;  // 24 x 24 flag
        QRect badge;    // 20 x 20 selection badge at the cell's top right
    };

    explicit JustifiedGridView(QWidget* parent = nullptr);
    ~JustifiedGridView() override;

    // Shows the model (not owned); a new selection model is made for it. The
    // scroll value is kept.
    void setModel(QAbstractItemModel* model);
    QAbstractItemModel* model() const { return model_; }
    QItemSelectionModel* selectionModel() const { return selectionModel_; }

    QModelIndex currentIndex() const;
    // Makes the index current and the only one selected, and scrolls to it.
    void setCurrentIndex(const QModelIndex& index);
    // The cell under a viewport point; invalid in gaps and outside rows.
    QModelIndex indexAt(const QPoint& point) const;
    // The cell in viewport coordinates; null for an index not laid out.
    QRect visualRect(const QModelIndex& index) const;
    void scrollTo(const QModelIndex& index);
    int scrollY() const;

    // Clamped to 80..480; limits of justified rows 0.6 and 1.6 times it.
    void setTargetRowHeight(int height);
    int targetRowHeight() const { return targetRowHeight_; }
    int minRowHeight() const { return minRowHeight_; }
    int maxRowHeight() const { return maxRowHeight_; }
    int spacing() const { return spacing_; }
    // Keeps the current item in view when it was, else the first visible photo on top.
    void setDisposition(Disposition disposition);
    Disposition disposition() const { return disposition_; }
    // First and last items of the rows in view; (0, -1) when none.
    std::pair<int, int> plageAffichee() const;
    // Height of the laid-out content, pixels.
    int hauteurContenu() const { return contentHeight_; }
    const std::vector<justify::Row>& rangees() const { return rows_; }
    const std::vector<double>& ratios() const { return ratios_; }

    // Layout and scrolling.
    double ratioForRow(int row) const;
    void rebuildRatios();
    void recomputeLayout();
    void updateScrollBars();
    void relayout();
    void scheduleRelayout();
    void ensureItemVisible(int item);
    int itemAtViewportPos(const QPoint& point) const;
    int rowIndexAtContentY(int y) const;
    int firstVisibleRow() const;
    int rowOfItem(int item) const;
    QRect cellContentRect(int item) const;
    bool notationVisibleForIndex(int item) const;
    void rafraichirSurvolDepuisCurseur();

    // Selection and pointer input.
    void handleClick(int item, Qt::KeyboardModifiers modifiers);
    void selectRangeSel(int a, int b, QItemSelectionModel::SelectionFlags flags);
    void moveCurrent(int item, Qt::KeyboardModifiers modifiers);
    int neighborInAdjacentRow(int item, int delta) const;
    void applyRubberBand(const QRect& contentRect);
    void startDrag();

    // Painting helpers, shared with hit-testing so that what is painted and
    // what is hit stay the same.
    static detail::DonneesCellule buildCellData(const QAbstractItemModel* model, const QItemSelectionModel* selection,
                                                int item, bool hovered);
    static ZonesCellule cellZones(const QRect& R, bool carree, const QSize& pixmapSize);
    // Where the cell painter draws the cell R: the image area, or in square
    // cells the fitted photo grown by one pixel.
    static QRect cibleCellule(const QRect& R, bool carree, const QSize& pixmapSize);

    // CibleVignettes: a library model's arriving thumbnails are scaled for
    // the cells laid out here before they are shown.
    QSize taillePeinte(qint64 photoId, const QSize& source) const override;
    void garderReduite(const QPixmap& dessinee, const QSize& taille, const QImage& reduite) override;

    // Pointer state, for the tests.
    int hoverItem() const { return hoverItem_; }
    int anchorItem() const { return anchorItem_; }
    bool rubberBanding() const { return rubberBanding_; }
    QRect rubberRect() const { return rubberRect_; }

signals:
    void ratingRequested(int rating);
    void flagRequested(int flag);
    void activated(const QModelIndex& index);
    void doubleClicked(const QModelIndex& index);

public slots:
    void onModelReset();
    void onRowsChanged();
    void onDataChanged(const QModelIndex& tl, const QModelIndex& br, const QList<int>& roles);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int itemCount() const;
    bool toolTipEvent(QHelpEvent* event);
    void peindreBandeNom(QPainter& p, const QRect& R, int item) const;
    void peindreSurvol(QPainter& p, const ZonesCellule& zones, const detail::DonneesCellule& d) const;
    void peindreBadgeSelection(QPainter& p, const QRect& zone, bool selectionnee) const;
    int itemSousCentre(int item, int rangee) const;

    QPointer<QAbstractItemModel> model_;
    QItemSelectionModel* selectionModel_ = nullptr;
    std::vector<double> ratios_;
    QHash<int, double> measuredRatios_;
    std::set<int> unmeasuredRows_;
    std::vector<int> itemRow_;
    std::vector<justify::Row> rows_;
    std::vector<justify::ItemSpan> items_;
    int contentHeight_ = 0;
    Disposition disposition_ = Disposition::Photo;
    int targetRowHeight_ = 200;
    int spacing_ = 4;
    int minRowHeight_ = 120;
    int maxRowHeight_ = 320;
    int hoverItem_ = -1;
    bool mouseInside_ = false;
    int anchorItem_ = -1;
    QPoint pressPos_;
    int pressedItem_ = -1;
    bool clickDeferred_ = false;
    bool rubberBanding_ = false;
    bool rubberAdditive_ = false;
    QPoint rubberOrigin_;
    QItemSelection rubberBaseSelection_;
    QRect rubberRect_;
    bool relayoutPending_ = false;
};

}  // namespace vantorel
