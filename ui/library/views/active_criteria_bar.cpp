/*
 * Shows the drawer's criteria and passes clicks back to it, keeping no copy of the filter. A click
 * on a chip, on the clear button or on a scope button only calls the drawer; the display follows
 * when criteriaChanged, or a direct call, runs rebuild(), which reads everything again from the
 * drawer. The chips are thrown away and remade each time, while the three buttons made in the
 * constructor live as long as the bar.
 */
#include "ui/library/views/active_criteria_bar.h"

#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/library/views/filter_drawer.h"
#include "ui/library/views/pastilles_p.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// Reads the theme tokens at each call, so it is handed over as a function rather than as a
// finished string. The two-string arg() fills %1 and %2 together, then the radius takes %3 and the
// last colour %4. The transparent border keeps a checked button the same size as an unchecked one.
QString barreStylePortee() {
    const theme::Jetons& j = theme::detail::gJetons;
    return QStringLiteral(
               "QToolButton{color:%1;background:transparent;border:1px solid transparent;border-radius:%3px;"
               "padding:2px 6px;}QToolButton:hover{color:%2;}QToolButton:checked{color:%2;border-color:%4;}")
        .arg(j.txtdim.name(), j.txt.name())
        .arg(j.rayonpetit)
        .arg(j.bordhi.name());
}

QString barreStylePastille() {
    const theme::Jetons& j = theme::detail::gJetons;
    return QStringLiteral(
               "QToolButton{color:%1;background:%2;border:1px solid %3;border-radius:10px;padding:2px 9px;}"
               "QToolButton:hover{background:%4;border-color:%5;}")
        .arg(j.txt.name(), j.raised.name(), j.bordhi.name(), j.hoverbg.name(), j.acc.name());
}

}  // namespace

ActiveCriteriaBar::ActiveCriteriaBar(FilterDrawer* drawer, QWidget* parent) : QWidget(parent), drawer_(drawer) {
    setObjectName(QStringLiteral("criteres"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    chips_ = new ZonePastilles(this);
    chips_->setObjectName(QStringLiteral("criteres.pastilles"));
    scopeRow_ = new ZonePastilles(this);
    scopeRow_->setObjectName(QStringLiteral("criteres.portee"));
    layout->addWidget(chips_);
    layout->addWidget(scopeRow_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    const QString aidePortee =
        tr("Portée des critères%1: la source courante ou toute la bibliothèque.").arg(theme::kNbsp);
    auto bouton = [this](QWidget* parentBouton, const char* nom, const QString& texte) {
        auto* b = new QToolButton(parentBouton);
        b->setObjectName(QLatin1String(nom));
        b->setText(texte);
        b->setCursor(Qt::PointingHandCursor);
        theme::reappliquerApparence(b, barreStylePortee);
        return b;
    };
    sourceButton_ = bouton(scopeRow_, "criteres.portee.source", QString());
    libraryButton_ = bouton(scopeRow_, "criteres.portee.bibliotheque", tr("Toute la bibliothèque"));
    // Auto-exclusivity works between buttons of one parent: both sit in scopeRow_, so checking one
    // unchecks the other.
    for (QToolButton* b : {sourceButton_, libraryButton_}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setToolTip(aidePortee);
        scopeRow_->flow()->addWidget(b);
    }
    // Only created here as a child of chips_; rebuild() puts it in the flow, after the chips.
    clearAllButton_ = bouton(chips_, "criteres.toutEffacer", tr("Tout effacer"));
    clearAllButton_->setToolTip(tr("Retire tous les critères et la recherche."));

    // clicked, unlike toggled, is not emitted by setChecked(), so rebuild() cannot set the scope
    // by updating the buttons.
    connect(sourceButton_, &QToolButton::clicked, this, [this] {
        if (drawer_) drawer_->setWholeLibrary(false);
    });
    connect(libraryButton_, &QToolButton::clicked, this, [this] {
        if (drawer_) drawer_->setWholeLibrary(true);
    });
    connect(clearAllButton_, &QToolButton::clicked, this, [this] {
        if (drawer_) drawer_->clearAll();
    });

    // With the drawer as parent, nothing is connected or filled here: the bar shows its criteria
    // only once rebuild() is called from outside.
    if (drawer && drawer != parent) {
        connect(drawer, &FilterDrawer::criteriaChanged, this, &ActiveCriteriaBar::rebuild);
        rebuild();
    }
}

ActiveCriteriaBar::~ActiveCriteriaBar() = default;

void ActiveCriteriaBar::rebuild() {
    if (!drawer_) return;
    FlowLayout* flow = chips_->flow();
    // takeAt() hands over the layout item but not its widget, so the two are freed separately. The
    // clear button loses its item and stays alive for reuse.
    while (QLayoutItem* item = flow->takeAt(0)) {
        if (QWidget* w = item->widget(); w && w != clearAllButton_) {
            w->hide();
            w->setParent(nullptr);
            // The chip may be the one whose click led here, with its signal still being delivered,
            // so its deletion waits for the event loop.
            w->deleteLater();
        }
        delete item;
    }
    const auto criteres = drawer_->activeCriteria();
    for (const auto& [cle, libelle] : criteres) {
        auto* chip = new QToolButton(chips_);
        chip->setObjectName(QStringLiteral("critere.") + cle);
        chip->setText(libelle + QStringLiteral("  \u00d7"));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setToolTip(tr("Retirer ce critère"));
        chip->setAccessibleName(tr("Retirer le critère %1").arg(libelle));
        theme::reappliquerApparence(chip, barreStylePastille);
        // The lambda needs a copy: cle refers into criteres, which is gone when rebuild() returns.
        const QString cleRetiree = cle;
        connect(chip, &QToolButton::clicked, this, [this, cleRetiree] {
            if (drawer_) drawer_->removeCriterion(cleRetiree);
        });
        flow->addWidget(chip);
        // A child added to a parent that is already visible stays hidden until shown.
        chip->show();
    }
    flow->addWidget(clearAllButton_);
    chips_->majHauteur();

    const bool portee = drawer_->scopeAvailable();
    sourceButton_->setVisible(portee);
    libraryButton_->setVisible(portee);
    if (portee) {
        const QSignalBlocker b1(sourceButton_);
        const QSignalBlocker b2(libraryButton_);
        sourceButton_->setText(drawer_->sourceLabel());
        const bool toute = drawer_->filter().wholeLibrary;
        // Both calls are needed. When the source is checked and toute is true, setChecked(false)
        // is ignored, since an exclusive group keeps its checked button; checking the library
        // button then unchecks the source.
        sourceButton_->setChecked(!toute);
        libraryButton_->setChecked(toute);
    }
    scopeRow_->setVisible(portee);
    if (portee) scopeRow_->majHauteur();
    // This hides the scope row too, even when a scope is available.
    setVisible(!criteres.isEmpty());
    updateGeometry();
}

}  // namespace vantorel

#include "moc_active_criteria_bar.cpp"
