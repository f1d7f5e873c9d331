#pragma once
// A folding tree for the side columns: it has no scroll bars and always asks
// its layout for exactly its content height (the enclosing scroll area does
// the scrolling), remembers which groups the user folded under a settings
// key, draws its own chevrons, and lets keyboard moves and wheel scrolls
// report the row under focus or pointer as `itemEntered`, as hovering does.
// Group rows carry their key in Qt::UserRole + 1. Interface thread only.

#include <QString>
#include <QTreeWidget>

namespace vantorel {

// The data role of a group row's key.
inline constexpr int kRoleCleGroupe = Qt::UserRole + 1;

class ArbreRepliable : public QTreeWidget {
public:
    ArbreRepliable(const QString& cleReglages, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Sum of the row heights of every shown row, a row's children counted
    // only when it is expanded.
    int hauteurContenu() const;
    // The base style sheet followed by `fragment`, kept across appearance
    // changes.
    void ajouterStyle(const QString& fragment);
    // Expands every group row whose key is not in the folded list.
    void restaurerRepli();

    const QString& cleReglages() const { return cle_; }

    // True while the owner rebuilds the tree: folding changes are not
    // remembered and the current row is not reported.
    bool rechargementEnCours = false;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    void memoriserRepli(QTreeWidgetItem* item, bool replie);

    QString cle_;
};

// The base style sheet of the tree for the current appearance.
QString feuilleArbreRepliable();

}  // namespace vantorel
