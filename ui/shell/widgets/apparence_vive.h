#pragma once
// Live re-styling: widgets register a style-sheet generator or an appearance
// callback, and rafraichirApparence re-applies the whole appearance (fonts,
// palette, application sheet, generators, callbacks) after a change of theme,
// accent or density: visible widgets at once, hidden ones later through the
// event loop in slices of at most 300 that stop early past a time budget.
// Interface thread only.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

class QWidget;

namespace vantorel::theme {

// The style generator of one widget: its child named "arlStyleApparence".
class StyleApparence : public QObject {
    Q_OBJECT
public:
    explicit StyleApparence(QWidget* widget);
    ~StyleApparence() override;

    // Sets the generator's result as the widget's style sheet; Qt re-polishes
    // the widget and its whole subtree when the sheet changes.
    void appliquer();
    // For a refresh that re-polishes the widgets itself: a polished widget
    // with children takes its new sheet without Qt's walk of the subtree
    // and is re-polished alone. Returns what was re-polished: nothing (same
    // sheet), the widget alone, or the widget and all its descendants.
    enum class Repoli { Rien, Widget, Arbre };
    Repoli appliquerPourRafraichir();

    QWidget* widget() const { return widget_; }
    std::function<QString()> generateur;

private:
    QWidget* widget_;
};

// The appearance callback of one widget: its child named "arlGesteApparence".
class GesteApparence : public QObject {
    Q_OBJECT
public:
    explicit GesteApparence(QWidget* widget);
    ~GesteApparence() override;

    std::function<void()> rappel;
};

// Gives `widget` a live style: finds or creates its StyleApparence, replaces
// the generator and applies it at once.
void reappliquerApparence(QWidget* widget, std::function<QString()> generateur);

// Finds or creates the widget's GesteApparence, replaces the callback and runs
// it at once.
void attacherGesteApparence(QWidget* widget, std::function<void()> rappel);

// Re-applies the whole appearance from the current tokens (poserTheme first).
// With `differer`, hidden widgets (their styles, callbacks and polish) are
// treated later through the event loop; without it (the offscreen
// platform), everything is done before returning.
// Does nothing without a QApplication.
void rafraichirApparence(bool differer);

namespace detail {

// Incremented by every refresh; deferred passes of an older value stop.
extern int gGenerationApparence;
// Time after which a deferred pass stops taking styles or widgets (10 ms),
// so that each keeps the interface responsive whatever the machine; 0 or
// less: no limit, only the count of 300.
extern double gBudgetTrancheMs;
// Generators of hidden widgets still to run, appearance callbacks of hidden
// widgets still to run, and hidden widgets still to re-polish, of the
// current generation.
extern QList<QPointer<StyleApparence>> gStylesEnAttente;
extern QList<QPointer<GesteApparence>> gGestesEnAttente;
extern QList<QPointer<QWidget>> gApparenceEnAttente;

// True while any of the three lists holds work.
bool apparenceEnAttente();

// Applies `styles`, shallowest first, then re-polishes the already polished
// `widgets` that these styles did not cover, shallowest first. Returns the
// covered widgets: each styled widget whose sheet changed, and all its
// descendants where Qt re-polished them with it. The descendants of a
// polished styled widget are not covered: the caller passes them in
// `widgets` or re-polishes them later.
QSet<QWidget*> reappliquerStyles(const QList<QPointer<StyleApparence>>& styles,
                                 const QList<QPointer<QWidget>>& widgets);

// Runs the generator of every widget that has a StyleApparence.
void reappliquerTousLesStyles();

// One deferred pass of generation `generation`: the pending styles, or else
// the pending callbacks, or else the next 300 pending widgets (sorted by
// depth), each while the time spent plus the longest item of the pass so far
// stays within gBudgetTrancheMs (at least one); what is left stays first in
// its list. Posts itself again while work is left.
void appliquerEnAttente(int generation);

} // namespace detail

} // namespace vantorel::theme
