#pragma once
// The row painter of the library's side panels (the sources tree, the folder
// tree, the galleries list): selection and hover plates, the fold chevron,
// the entry icon, an optional decoration, the album cover, the count at the
// right and the elided label, all from item data. The left 30 pixels of an
// expandable row fold it. Interface thread only.

#include <QStyledItemDelegate>

class QPainter;

namespace vantorel {

// Item data roles of the side panels' rows.
namespace rolesvolet {
enum : int {
    Id = Qt::UserRole,              // qint64: -1 library, -2 other entries, -100 albums header, else collection id
    Genre = Qt::UserRole + 1,       // int: collection kind, -1 for fixed entries (the folder tree: choosable)
    Cle = Qt::UserRole + 2,         // QString entry key
    Compte = Qt::UserRole + 20,     // qint64 count shown at the right; -1 or absent: none
    Attention = Qt::UserRole + 21,  // bool attention mark
    Couverture = Qt::UserRole + 22, // QPixmap album cover, 62 x 62
    NiveauEnTete = Qt::UserRole + 23,  // int: 1 for the albums header
    Entree = Qt::UserRole + 24,     // bool: full-height row (fixed entries and albums)
    CleIcone = Qt::UserRole + 25,   // QString icon key of a fixed entry
    EnTeteWidget = Qt::UserRole + 26,  // bool: the header's text is an item widget
};
} // namespace rolesvolet

// A tooltip that shows `texte` as written: names in it are imported data, so
// a text Qt would take for markup is escaped inside a rich-text paragraph.
QString infobulleTexteBrut(const QString& texte);

class SidebarItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // 43 pixels for entry rows, 29 for the others; the base width.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A left press in the first 30 pixels of an expandable row (not the
    // calendar) folds or unfolds it and goes no further.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // The entry icon of a fixed entry for `cle`, at x in a row of the given
    // top and height (studio symbol or classic drawing).
    static void peindreIconeEntree(QPainter* painter, const QString& cle, double x, double haut, double hauteur);
    static void peindreChevron(QPainter* painter, const QRectF& zone, const QColor& couleur, bool ouvert);
    static void peindreTriangle(QPainter* painter, const QRectF& zone);
};

} // namespace vantorel
