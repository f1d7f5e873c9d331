#pragma once
// The masks section's list of the open photo's local masks, topmost first:
// display row 0 is the last mask of the settings. Each mask is a block (a
// header with fold, eye, thumbnail, name, opacity, invert and delete, then
// one row per component and the add and subtract buttons). The panel keeps
// a copy of the list it is handed and never edits a mask: every action is a
// signal carrying the mask's index in the settings; the owner changes the
// settings and hands a new list back. A list of the same structure is shown
// by refreshing the blocks in place, any other by building them again.
// Rows are reordered by dragging a header; only a drag of this panel is
// acted on. Interface thread only.

#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

class QPainter;
class QVBoxLayout;

namespace vantorel {

class MaskLayersPanel : public QWidget {
    Q_OBJECT

public:
    struct Component {
        int type = 0;  // engine::LocalMask::Type
        int op = 0;    // 0 add, 1 subtract, 2 intersect
        bool invert = false;
    };

    struct Layer {
        int type = 0;  // 0 linear, 1 radial, 2 brush, 3 luminance, 4 colour, 5 automatic, 6 depth
        QString name;  // empty: the default label
        bool visible = true;
        double opacity = 100;  // percent
        bool inverted = false;
        QList<Component> components;  // empty for a simple mask
        bool expanded = true;
        QImage thumbnail;
    };

    explicit MaskLayersPanel(QWidget* parent = nullptr);
    ~MaskLayersPanel() override;

    // Refreshes in place when memeStructure(layers) holds, rebuilds
    // otherwise; the selection is clamped as setSelection does.
    void setLayers(const QList<Layer>& layers, int selectedParam, int selectedComponent);
    void clearLayers();
    void setSelection(int param, int component);
    // images[i] for layer i, null past the list's end.
    void setThumbnails(const QList<QImage>& images);

    // n - 1 - r inside the list, else -1 (its own inverse).
    int rowToParam(int row) const;
    int paramToRow(int param) const;
    bool isExpandedAtRow(int row) const;
    // The block of a display row, null outside.
    QWidget* rowWidget(int row) const;
    // Same count of layers as of blocks, and per row the component count its
    // block was built with.
    bool memeStructure(const QList<Layer>& layers) const;
    void rebuild();
    void refresh();

    const QList<Layer>& layers() const { return layers_; }
    int selectedParam() const { return selectedParam_; }
    int selectedComponent() const { return selectedComponent_; }
    // Default label "Masque <param + 1>" and the name shown.
    QString libelleParDefaut(int param) const;
    QString nomAffiche(int param) const;
    // The number of blocks whose vertical centre lies above y.
    int fenteDeDepot(int y) const;
    // The row this panel's own drag started from (-1 when none runs) and the
    // row its drop chose (-1 before a drop).
    int sourceGlisser() const { return sourceGlisser_; }
    int cibleDepot() const { return cibleDepot_; }

    // Types that can be added as components: linear, radial, brush,
    // luminance range, colour range.
    static QList<int> typesDeComposante();
    static QString libelleType(int type);
    // The landscape pictogram: the system symbol in the studio themes when
    // there is one, else the painted mountain and sun.
    static QIcon iconePaysage(const QColor& couleur, int taille);
    static void peindrePictogrammePaysage(QPainter& painter, const QRectF& r, const QColor& couleur);
    // The add menus' icon of a component type in the current primary ink,
    // drawn once per theme and ink for all the blocks.
    QIcon iconeComposante(int type) const;

signals:
    void layersUpdated(int count, int selectedParam, int selectedComponent);
    void layerSelected(int paramIndex);
    void visibilityToggled(int paramIndex, bool visible);
    void nameEdited(int paramIndex, const QString& name);
    void duplicateRequested(int paramIndex);
    void deleteRequested(int paramIndex);
    void reordered(const QList<int>& newParamOrder);
    void invertToggled(int paramIndex, bool inverted);
    void componentSelected(int paramIndex, int componentIndex);
    void componentInvertToggled(int paramIndex, int componentIndex, bool invert);
    void componentDeleteRequested(int paramIndex, int componentIndex);
    void componentAddRequested(int paramIndex, int type, int op);
    void expansionToggled(int paramIndex, bool expanded);

public slots:
    void selectRow(int displayRow);
    void toggleVisibilityAtRow(int displayRow);
    void renameAtRow(int displayRow, const QString& name);
    void duplicateAtRow(int displayRow);
    void deleteAtRow(int displayRow);
    void toggleInvertAtRow(int displayRow);
    void setExpandedAtRow(int displayRow, bool expanded);
    // Emits the new order of the settings' masks; the list is not touched.
    void moveRow(int fromDisplayRow, int toDisplayRow);
    void selectComponentAtRow(int displayRow, int componentIndex);
    void toggleComponentInvertAtRow(int displayRow, int componentIndex);
    void deleteComponentAtRow(int displayRow, int componentIndex);
    void requestComponentAtRow(int displayRow, int type, int op);
    void beginRenameAtRow(int displayRow);
    // A drag of this panel starts from a row, and ends (the move is posted).
    void debutGlisser(int displayRow);
    void finGlisser();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Slot under a pointer at y, -1 when the drop cannot be taken.
    int fenteSousPointeur(double y) const;

    QVBoxLayout* layout_ = nullptr;
    QList<QWidget*> rows_;
    QFrame* marqueur_ = nullptr;
    QList<Layer> layers_;
    int selectedParam_ = -1;
    int selectedComponent_ = -1;
    int sourceGlisser_ = -1;
    int cibleDepot_ = -1;
    mutable QList<QIcon> iconesComposantes_;
    mutable QRgb encreIcones_ = 0;
    mutable int themeIcones_ = -1;
};

} // namespace vantorel
