#pragma once
// Small widgets of the colour sections: a row of widgets, a 22 px button.

#include <QHBoxLayout>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <utility>

namespace vantorel::widgets_couleur {

// `widgets` side by side under `parent`, each with its stretch.
inline QWidget* rangee(QWidget* parent, const QList<std::pair<QWidget*, int>>& widgets) {
    auto* r = new QWidget(parent);
    auto* l = new QHBoxLayout(r);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    for (const auto& [w, etirement] : widgets) {
        w->setParent(r);
        l->addWidget(w, etirement);
    }
    return r;
}

inline QPushButton* bouton22(const QString& texte, const QString& aide) {
    auto* b = new QPushButton(texte);
    b->setMinimumHeight(22);
    if (!aide.isEmpty()) b->setToolTip(aide);
    return b;
}

}  // namespace vantorel::widgets_couleur
