#pragma once
// The print dialog's page preview: one page of the paper at the largest size
// that fits, with the slots and thumbnails of the grid modes or, in the free
// mode, the cells of the current page of a free layout, which the user
// selects, moves and resizes with snapping, nudges and deletes from the
// keyboard, and fills by dropping photo indices. Edits are reported through
// two callbacks; the owner reads the members back. Interface thread only.

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>

#include "print/free_layout.h"
#include "print/free_snap.h"
#include "print/print_settings.h"

namespace vantorel {

// A thumbnail scaled for one placement: its source's key and the size.
struct VignetteMiseAEchelle {
    qint64 source = 0;
    QSize taille;
    QImage image;
};

class PrintLayoutPreview : public QWidget {
public:
    explicit PrintLayoutPreview(QWidget* parent = nullptr);
    ~PrintLayoutPreview() override;

    // After every edit of the layout.
    std::function<void()> onLayoutChanged;
    // After the selection or the current page changed.
    std::function<void()> onSelectionChanged;
    print::PrintSettings settings;
    QList<QImage> thumbnails;       // grid modes: the slots of the page shown
    print::FreeLayout freeLayout;
    QList<QImage> photoThumbnails;  // one per photo of the job, by cell photo index
    int currentPage = 0;
    QList<int> selection;           // cells of the current page, in selection order
    QList<print::SnapGuide> guides; // of the drag in progress
    unsigned dragMode = 0;          // 0 none, else snapRect's edge bits
    QPointF pressMm;
    QRectF dragStartRect;
    int dragCell = -1;

    void setSettings(const print::PrintSettings& s);
    void setThumbnails(const QList<QImage>& images);
    void setFreeLayout(const print::FreeLayout& layout);
    void setPhotoThumbnails(const QList<QImage>& images);
    void setCurrentPage(int page);
    void setSelection(const QList<int>& cells);
    void changed();
    void alignSelection(print::Align align);
    void addCell();
    void removeSelectedCells();
    void setSelectedFit(print::FitMode fit);
    void setSelectedCaption(const QString& caption);
    bool freeMode() const;

    QRectF pageRectOnScreen() const;
    double pixelsPerMm() const;
    QPointF toMm(const QPointF& screenPoint) const;
    QRectF toScreen(const QRectF& rectMm) const;
    int cellAt(const QPointF& screenPoint) const;
    int handleAt(const QPointF& screenPoint) const;
    void paintFree(QPainter& painter);

    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // Where a dragged cell must stay (mm): the paper here; a page grown by
    // its bleed for a book.
    virtual QRectF rectangleDeContrainte() const;
    // Lines a drag snaps to besides the margins, centre lines and cells
    // (none here; a book's trim and bleed).
    virtual print::LignesSupplementaires lignesAimant() const;

private:
    bool pageExiste() const;
    void paintGrid(QPainter& painter);
    // The image scaled once for a placement and kept while the source and
    // the size stay (a paint draws it unscaled).
    void dessinerVignette(QPainter& painter, QHash<quint64, VignetteMiseAEchelle>& cache, int index, const QImage& image,
                          const QRectF& zone, print::FitMode fit);

    QHash<quint64, VignetteMiseAEchelle> vignettesGrille_;
    QHash<quint64, VignetteMiseAEchelle> vignettesPhotos_;
};

}  // namespace vantorel
