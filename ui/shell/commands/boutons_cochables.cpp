/*
 * Supplies checkable buttons with their own accessible interface through two cooperating parts: a
 * factory registered with QAccessible and an event filter on the whole application. The factory
 * serves interfaces not yet created; the filter discards one that Qt cached too early, so that the
 * next query comes back to the factory. Both decide with boutonCochablePris, so the filter drops
 * an interface only for a button the factory will accept.
 */
#include "ui/shell/commands/boutons_cochables.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace vantorel::accessibilite {

namespace {

// "&&Co" reads "&Co", "&Fichier" reads "Fichier"; a final "&" stays.
QString sansMnemoniques(const QString& texte) {
    QString resultat;
    resultat.reserve(texte.size());
    for (qsizetype i = 0; i < texte.size(); ++i) {
        if (texte.at(i) == QLatin1Char('&') && i + 1 < texte.size()) {
            // Takes the character after the ampersand and skips past it, so in "&&Co" the second
            // "&" is copied as text and not read as another marker.
            resultat += texte.at(++i);
        } else {
            resultat += texte.at(i);
        }
    }
    return resultat;
}

} // namespace

class BoutonCochable : public QAccessibleWidget {
public:
    // The role given to the base class is only a starting value; role() works out the real one at
    // each query.
    explicit BoutonCochable(QAbstractButton* bouton) : QAccessibleWidget(bouton, QAccessible::CheckBox) {}
    ~BoutonCochable() override = default;

    // A name set explicitly wins over the visible text. An icon-only button with neither falls
    // through to Qt's own answer.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString nom = widget()->accessibleName();
            if (!nom.isEmpty()) return nom;
            const QString visible = sansMnemoniques(bouton()->text());
            if (!visible.isEmpty()) return visible;
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::Role role() const override {
        const QAbstractButton* b = bouton();
        // Radio buttons are recognised by type as well, and any checkable button counts once it is
        // auto-exclusive, whatever its class.
        if (qobject_cast<const QRadioButton*>(b) || (b->isCheckable() && b->autoExclusive()))
            return QAccessible::RadioButton;
        return b->isCheckable() ? QAccessible::CheckBox : QAccessible::PushButton;
    }

    QAccessible::State state() const override {
        QAccessible::State etat = QAccessibleWidget::state();
        const QAbstractButton* b = bouton();
        if (b->isCheckable()) etat.checkable = true;
        // A partially checked box also answers isChecked(): mixed, not checked.
        const auto* caseACocher = qobject_cast<const QCheckBox*>(b);
        if (caseACocher && caseACocher->checkState() == Qt::PartiallyChecked) {
            etat.checkStateMixed = true;
        } else if (b->isChecked()) {
            etat.checked = true;
        }
        if (b->isDown()) etat.pressed = true;
        return etat;
    }

    QStringList actionNames() const override {
        QStringList noms;
        // A disabled button offers neither press nor toggle, but still lists the actions of the
        // base class.
        if (bouton()->isEnabled()) {
            noms << pressAction();
            if (bouton()->isCheckable()) noms << toggleAction();
        }
        noms << QAccessibleWidget::actionNames();
        return noms;
    }

    void doAction(const QString& nom) override {
        if (!bouton()->isEnabled()) return;
        if (nom == pressAction() || nom == toggleAction()) {
            // Press and toggle both go through click(), so the button emits its usual signals and
            // exclusive groups keep their rule: toggling the checked radio button leaves it
            // checked.
            bouton()->click();
            return;
        }
        QAccessibleWidget::doAction(nom);
    }

private:
    QAbstractButton* bouton() const { return static_cast<QAbstractButton*>(widget()); }
};

namespace {

// The buttons presented here: checkable, and not opening a menu.
QAbstractButton* boutonCochablePris(QObject* objet) {
    auto* bouton = qobject_cast<QAbstractButton*>(objet);
    if (!bouton || !bouton->isCheckable()) return nullptr;
    if (const auto* outil = qobject_cast<QToolButton*>(bouton); outil && outil->menu()) return nullptr;
    if (const auto* poussoir = qobject_cast<QPushButton*>(bouton); poussoir && poussoir->menu()) return nullptr;
    return bouton;
}

QAccessibleInterface* fabriqueBoutonsCochables(const QString&, QObject* objet) {
    QAbstractButton* bouton = boutonCochablePris(objet);
    // Null makes QAccessible go on to the other factories, which is how all other objects keep
    // Qt's presentation.
    return bouton ? new BoutonCochable(bouton) : nullptr;
}

// Qt 6.4 creates and keeps a button's interface as soon as its text is set,
// usually before the button is made checkable, so the factory is never asked
// for it. When a checkable button is polished (before its first show), an
// interface of Qt's own is dropped so that the next query reaches the factory.
class RepriseBoutonsCochables : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* objet, QEvent* evenement) override {
        if (evenement->type() == QEvent::Polish && objet->isWidgetType()) {
            if (QAbstractButton* bouton = boutonCochablePris(objet)) {
                // The query creates an interface when there is none yet. In that case it already
                // comes from the factory, passes the cast below and is kept.
                QAccessibleInterface* actuelle = QAccessible::queryAccessibleInterface(bouton);
                if (actuelle && !dynamic_cast<BoutonCochable*>(actuelle)) {
                    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(actuelle));
                }
            }
        }
        // The event is only observed; returning true would stop the widget from being polished.
        return false;
    }
};

bool gBoutonsCochablesInstalles = false;

} // namespace

void installerBoutonsCochables() {
    if (gBoutonsCochablesInstalles) return;
    // Guards against a second factory and a second filter. Call this once the application object
    // exists, because without it only the factory is installed and the flag turns later calls
    // away.
    gBoutonsCochablesInstalles = true;
    QAccessible::installFactory(fabriqueBoutonsCochables);
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(new RepriseBoutonsCochables(application));
}

} // namespace vantorel::accessibilite
