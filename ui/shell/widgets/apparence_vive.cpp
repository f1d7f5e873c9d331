#include "ui/shell/widgets/apparence_vive.h"

#include "platform/fenetre_native.h"
#include "ui/shell/widgets/barres_progression.h"
#include "ui/shell/widgets/feuille_sans_parcours.h"
#include "ui/shell/widgets/feuilles_style.h"
#include "ui/shell/widgets/filtre_pictogrammes.h"
#include "ui/shell/widgets/icones_bascule.h"
#include "ui/shell/widgets/style_demarrage.h"
#include "ui/shell/widgets/theme.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QSettings>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

const QString kNomStyle = QStringLiteral("arlStyleApparence");
const QString kNomGeste = QStringLiteral("arlGesteApparence");

vantorel::theme::StyleApparence* styleDe(QWidget* w) {
    return w->findChild<vantorel::theme::StyleApparence*>(kNomStyle, Qt::FindDirectChildrenOnly);
}

vantorel::theme::GesteApparence* gesteDe(QWidget* w) {
    return w->findChild<vantorel::theme::GesteApparence*>(kNomGeste, Qt::FindDirectChildrenOnly);
}

int profondeurVive(const QWidget* w) {
    int n = 0;
    for (const QWidget* p = w ? w->parentWidget() : nullptr; p != nullptr; p = p->parentWidget()) ++n;
    return n;
}

// A pass's clock: past the first item, the next one is taken only when the
// time spent plus the longest item so far stays within the budget, so that
// a pass ends before its budget rather than one item after it.
class BudgetPasse {
public:
    BudgetPasse(const QElapsedTimer* chrono, double budgetMs) : chrono_(chrono), budgetNs_(budgetMs * 1e6) {}
    bool encore(bool premier) const {
        return chrono_ == nullptr || premier || double(chrono_->nsecsElapsed() + plusLongNs_) < budgetNs_;
    }
    void debut() { debutNs_ = chrono_ != nullptr ? chrono_->nsecsElapsed() : 0; }
    void fin() {
        if (chrono_ != nullptr) plusLongNs_ = std::max(plusLongNs_, chrono_->nsecsElapsed() - debutNs_);
    }

private:
    const QElapsedTimer* chrono_;
    double budgetNs_;
    qint64 debutNs_ = 0;
    qint64 plusLongNs_ = 0;
};

// Re-polishes the live, already polished widgets of `tries` (sorted) that
// are not in `couverts`, from the first; with a budget, stops before the
// widget that would take it past and returns the index of the first left.
qsizetype repolir(const QList<QPointer<QWidget>>& tries, const QSet<QWidget*>& couverts, const QElapsedTimer* chrono,
                  double budgetMs) {
    QEvent changement(QEvent::StyleChange);
    BudgetPasse budget(chrono, budgetMs);
    for (qsizetype i = 0; i < tries.size(); ++i) {
        if (!budget.encore(i == 0)) return i;
        const QPointer<QWidget>& w = tries[i];
        if (w.isNull() || couverts.contains(w.data()) || !w->testAttribute(Qt::WA_WState_Polished)) continue;
        budget.debut();
        w->style()->polish(w.data());
        QCoreApplication::sendEvent(w.data(), &changement);
        w->update();
        budget.fin();
    }
    return tries.size();
}

QWidget* widgetDe(const QPointer<QWidget>& w) { return w.data(); }
QWidget* widgetDe(const QPointer<vantorel::theme::StyleApparence>& s) { return s.isNull() ? nullptr : s->widget(); }

// Stably by the depth of each entry's widget, shallowest first: parents
// before their children, and a sheet before its descendants' sheets, whose
// rules are computed from it.
template <typename T>
QList<QPointer<T>> parProfondeur(QList<QPointer<T>> liste) {
    std::stable_sort(liste.begin(), liste.end(), [](const QPointer<T>& a, const QPointer<T>& b) {
        return profondeurVive(widgetDe(a)) < profondeurVive(widgetDe(b));
    });
    return liste;
}

// One deferred pass; `reposter` posts the next one through the event loop.
// A pass stops early before the style or widget that would take it past the
// slice budget (at least one each time): what is left stays at the front of
// its list.
void passeEnAttente(int generation, bool reposter) {
    using namespace vantorel::theme::detail;
    if (generation != gGenerationApparence) return;
    QElapsedTimer chrono;
    chrono.start();
    const QElapsedTimer* limite = gBudgetTrancheMs > 0 ? &chrono : nullptr;
    if (!gStylesEnAttente.isEmpty()) {
        qsizetype n = 0;
        QSet<QWidget*> couverts;
        BudgetPasse budget(limite, gBudgetTrancheMs);
        while (n < gStylesEnAttente.size() && budget.encore(n == 0)) {
            budget.debut();
            couverts.unite(reappliquerStyles({gStylesEnAttente[n++]}, {}));
            budget.fin();
        }
        gStylesEnAttente.remove(0, n);
        gApparenceEnAttente.removeIf([&](const QPointer<QWidget>& w) { return couverts.contains(w.data()); });
    } else if (!gGestesEnAttente.isEmpty()) {
        // A callback may delete widgets, later callbacks' among them.
        qsizetype n = 0;
        BudgetPasse budget(limite, gBudgetTrancheMs);
        while (n < gGestesEnAttente.size() && budget.encore(n == 0)) {
            const QPointer<vantorel::theme::GesteApparence> g = gGestesEnAttente[n++];
            budget.debut();
            if (!g.isNull() && g->rappel) g->rappel();
            budget.fin();
        }
        gGestesEnAttente.remove(0, n);
    } else {
        const qsizetype n = std::min<qsizetype>(gApparenceEnAttente.size(), 300);
        const QList<QPointer<QWidget>> tranche = parProfondeur(gApparenceEnAttente.mid(0, n));
        gApparenceEnAttente.remove(0, n);
        const qsizetype fait = repolir(tranche, {}, limite, gBudgetTrancheMs);
        if (fait < tranche.size()) gApparenceEnAttente = tranche.mid(fait) + gApparenceEnAttente;
    }
    if (reposter && apparenceEnAttente())
        QTimer::singleShot(0, qApp, [generation] { vantorel::theme::detail::appliquerEnAttente(generation); });
}

// Step after every refresh: the few widgets that follow the tokens by name,
// class or property rather than through a style sheet.
void retoucherWidgetsNommes(const QWidgetList& tous, int densite) {
    using namespace vantorel::theme::detail;
    const bool fondTransparent = gVerre && gTheme == 1 && !vantorel::verre::detail::gOpaque;
    for (QWidget* w : tous) {
        if (w->objectName() == QLatin1String("espaceHeader")) w->setMinimumHeight(densite == 2 ? 48 : 36);
        if (qstrcmp(w->metaObject()->className(), "vantorel::JustifiedGridView") == 0) {
            if (auto* zone = qobject_cast<QAbstractScrollArea*>(w)) {
                QPalette pal = zone->viewport()->palette();
                pal.setColor(QPalette::Window, gJetons.fond);
                zone->viewport()->setPalette(pal);
            }
        }
        // Reading a property by name searches the static ones first: widgets
        // without dynamic properties are passed over cheaply.
        if (!w->dynamicPropertyNames().isEmpty() && w->property("apparenceFondCatalogue").toBool()) {
            QPalette pal = w->palette();
            const bool transparent = fondTransparent && w->property("fondVerreTransparent").toBool();
            pal.setColor(QPalette::Base, transparent ? QColor(Qt::transparent) : gJetons.deep);
            w->setPalette(pal);
        }
        // A window's repaint repaints every widget inside it.
        if (w->isWindow() && w->isVisible()) w->update();
    }
}

} // namespace

namespace vantorel::theme {

StyleApparence::StyleApparence(QWidget* widget) : QObject(widget), widget_(widget) { setObjectName(kNomStyle); }

StyleApparence::~StyleApparence() = default;

void StyleApparence::appliquer() {
    if (!generateur) return;
    const QString feuille = generateur();
    // An unchanged sheet would only re-polish the subtree for nothing.
    if (widget_->styleSheet() != feuille) widget_->setStyleSheet(feuille);
}

StyleApparence::Repoli StyleApparence::appliquerPourRafraichir() {
    if (!generateur) return Repoli::Rien;
    const QString feuille = generateur();
    if (widget_->styleSheet() == feuille) return Repoli::Rien;
    if (!feuille.isEmpty() && detail::feuilleParcourraitDescendants(widget_) &&
        widget_->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly) != nullptr) {
        detail::poserFeuilleSansParcours(widget_, feuille);
        return Repoli::Widget;
    }
    widget_->setStyleSheet(feuille);
    return Repoli::Arbre;
}

GesteApparence::GesteApparence(QWidget* widget) : QObject(widget) { setObjectName(kNomGeste); }

GesteApparence::~GesteApparence() = default;

void reappliquerApparence(QWidget* widget, std::function<QString()> generateur) {
    if (widget == nullptr) return;
    StyleApparence* style = styleDe(widget);
    if (style == nullptr) style = new StyleApparence(widget);
    style->generateur = std::move(generateur);
    style->appliquer();
}

void attacherGesteApparence(QWidget* widget, std::function<void()> rappel) {
    if (widget == nullptr) return;
    GesteApparence* geste = gesteDe(widget);
    if (geste == nullptr) geste = new GesteApparence(widget);
    geste->rappel = std::move(rappel);
    if (geste->rappel) geste->rappel();
}

namespace detail {

int gGenerationApparence = 0;
double gBudgetTrancheMs = 10.0;
QList<QPointer<StyleApparence>> gStylesEnAttente;
QList<QPointer<GesteApparence>> gGestesEnAttente;
QList<QPointer<QWidget>> gApparenceEnAttente;

bool apparenceEnAttente() {
    return !gStylesEnAttente.isEmpty() || !gGestesEnAttente.isEmpty() || !gApparenceEnAttente.isEmpty();
}

QSet<QWidget*> reappliquerStyles(const QList<QPointer<StyleApparence>>& styles,
                                 const QList<QPointer<QWidget>>& widgets) {
    QSet<QWidget*> couverts;
    for (const QPointer<StyleApparence>& s : parProfondeur(styles)) {
        if (s.isNull()) continue;
        const StyleApparence::Repoli repoli = s->appliquerPourRafraichir();
        if (repoli == StyleApparence::Repoli::Rien) continue;
        QWidget* w = s->widget();
        couverts.insert(w);
        if (repoli == StyleApparence::Repoli::Arbre)
            for (QWidget* enfant : w->findChildren<QWidget*>()) couverts.insert(enfant);
    }
    repolir(parProfondeur(widgets), couverts, nullptr, 0);
    return couverts;
}

void reappliquerTousLesStyles() {
    for (QWidget* w : QApplication::allWidgets())
        if (StyleApparence* s = styleDe(w)) s->appliquer();
}

void appliquerEnAttente(int generation) { passeEnAttente(generation, true); }

} // namespace detail

void rafraichirApparence(bool differer) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr) return;
    using namespace detail;
    const int generation = ++gGenerationApparence;
    gStylesEnAttente.clear();
    gGestesEnAttente.clear();
    gApparenceEnAttente.clear();

    // Widgets that carry their own font in the application family follow it.
    const QString ancienneFamille = QApplication::font().family();
    QList<std::pair<QPointer<QWidget>, QFont>> polices;
    for (QWidget* w : QApplication::allWidgets())
        if (w->testAttribute(Qt::WA_SetFont) && w->font().family() == ancienneFamille) polices.append({w, w->font()});

    installerFiltreBarres();
    poserApparenceNative();
    // Both setters notify every widget even when nothing changes.
    const QPalette palette = paletteDuTheme();
    if (QApplication::palette() != palette) QApplication::setPalette(palette);
    QFont police;
    if (gTheme != 0) {
        installerFiltrePictogrammesStudio();
        // Qt 6.4 has no OpenType feature call: no tabular figures here.
        police = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        police.setPixelSize(gJetons.fontbase);
        police.setWeight(QFont::Normal);
    } else {
        const QString classique = detail::familleClassique();
        police = QFont(classique.isEmpty() ? QStringLiteral("Hanken Grotesk") : classique);
        police.setPixelSize(gJetons.fontbase);
    }
    if (QApplication::font() != police) QApplication::setFont(police);
    const QString nouvelleFamille = QApplication::font().family();
    for (auto& [w, f] : polices) {
        if (w.isNull()) continue;
        f.setFamily(nouvelleFamille);
        w->setFont(f);
    }

    QSet<const GesteApparence*> differes;  // hidden widgets' callbacks, left to the deferred passes
    const int densite =
        densiteDepuisNom(QSettings().value(QStringLiteral("interface/densite"), QStringLiteral("normale")).toString());
    const QString feuille = feuilleStyleApplication(densite);
    const QString actuelle = app->styleSheet();
    if (actuelle == feuille) {
        reappliquerTousLesStyles();
    } else if (actuelle.isEmpty()) {
        app->setStyleSheet(feuille);
        reappliquerTousLesStyles();
    } else {
        QList<QPointer<QWidget>> visibles;
        QList<QPointer<QWidget>> caches;
        QList<QPointer<StyleApparence>> maintenant;
        const QWidgetList tous = QApplication::allWidgets();
        for (QWidget* w : tous) (w->isVisible() ? visibles : caches).append(w);
        for (const QPointer<QWidget>& w : visibles)
            if (StyleApparence* s = styleDe(w.data())) maintenant.append(s);
        for (const QPointer<QWidget>& w : caches)
            if (StyleApparence* s = styleDe(w.data())) gStylesEnAttente.append(s);
        gStylesEnAttente = parProfondeur(gStylesEnAttente);
        app->style()->unpolish(app);
        app->setStyleSheet(feuille);
        app->style()->polish(app);
        reappliquerStyles(maintenant, visibles);
        gApparenceEnAttente = caches;
        if (differer) {
            // Hidden widgets' callbacks wait with their styles.
            for (const QPointer<QWidget>& w : caches)
                if (GesteApparence* g = gesteDe(w.data())) {
                    gGestesEnAttente.append(g);
                    differes.insert(g);
                }
            QTimer::singleShot(0, app, [generation] { detail::appliquerEnAttente(generation); });
        } else {
            while (apparenceEnAttente() && gGenerationApparence == generation) passeEnAttente(generation, false);
        }
    }

    // The window's toggle buttons take their icon by name.
    for (QWidget* w : QApplication::allWidgets()) {
        if (w->objectName().isEmpty() || !nomsDesBascules().contains(w->objectName())) continue;
        if (auto* bouton = qobject_cast<QAbstractButton*>(w)) bouton->setIcon(iconeDeBascule(w->objectName()));
    }

    // A callback may delete widgets: the gestures are gathered first.
    QList<QPointer<GesteApparence>> gestes;
    for (QWidget* w : QApplication::allWidgets())
        if (GesteApparence* g = gesteDe(w); g != nullptr && !differes.contains(g)) gestes.append(g);
    for (const QPointer<GesteApparence>& g : gestes)
        if (!g.isNull() && g->rappel) g->rappel();
    retoucherWidgetsNommes(QApplication::allWidgets(), densite);
}

} // namespace vantorel::theme

#include "moc_apparence_vive.cpp"
