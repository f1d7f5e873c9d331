/*
 * Answers each layout query from the current page alone and has the layout ask again after every
 * page switch.
 */
#include "ui/develop/pile_reglages.h"

namespace vantorel {

PileReglages::PileReglages(QWidget* parent) : QStackedWidget(parent) {
    // A vertical Maximum policy makes the page's hint the tallest the stack may get, so spare
    // height goes elsewhere.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // The size queries answer differently after a switch; this makes the parent layout drop what
    // it cached for the previous page.
    connect(this, &QStackedWidget::currentChanged, this, &QWidget::updateGeometry);
}

PileReglages::~PileReglages() = default;

QSize PileReglages::sizeHint() const {
    const QWidget* page = currentWidget();
    return page != nullptr ? page->sizeHint() : QSize();
}

QSize PileReglages::minimumSizeHint() const {
    const QWidget* page = currentWidget();
    return page != nullptr ? page->minimumSizeHint() : QSize();
}

int PileReglages::heightForWidth(int largeur) const {
    const QWidget* page = currentWidget();
    return page != nullptr ? page->heightForWidth(largeur) : -1;
}

bool PileReglages::hasHeightForWidth() const {
    const QWidget* page = currentWidget();
    return page != nullptr && page->hasHeightForWidth();
}

}  // namespace vantorel

#include "moc_pile_reglages.cpp"
