// The curve editor: channels, plot, overlays, settings in and out, styles.

#include "ui/develop/curve_editor.h"

#include "engine/model/develop_params.h"
#include "engine/ops/tone_color/curve_tables.h"
#include "platform/fenetre_native.h"
#include "ui/develop/curve_plot.h"
#include "ui/develop/precourbes.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/feuilles_style.h"
#include "ui/shell/widgets/hauteur_contenu.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

bool modeVerre() { return theme::detail::gTheme == 1 && theme::detail::gVerre && !verre::detail::gOpaque; }

QString argb(const QColor& c) { return c.name(QColor::HexArgb); }

// A colour of the segment style: opaque by name, otherwise rgba().
QString couleurSegment(const QColor& c) {
    return c.alpha() == 255 ? c.name() : theme::rgbaCss(c, c.alphaF());
}

// Outside theme 0 the four buttons join into one strip: the first alone draws a left border, so
// two neighbours share one line instead of doubling it, and the 2 px rounding goes to the outer
// corners of the first and last.
QString styleBoutonCanal(const QColor& couleurCanal, bool premier, bool dernier) {
    const theme::Jetons& j = theme::detail::gJetons;
    if (theme::detail::gTheme == 0)
        return QStringLiteral(
                   "QToolButton{background:%1;border:1px solid %2;border-radius:5px;padding:3px 6px;color:%3;} "
                   "QToolButton:checked{background:%4;border-color:%5;color:%6;}")
            .arg(j.input.name(), j.bord.name(), j.txtdim.name(), j.raised.name(), j.acc.name(), j.txt.name());
    const bool verre = modeVerre();
    // The marker %10 takes the separate arg() call at the end: after the first call has filled %1
    // to %9, it is the lowest marker left.
    return QStringLiteral(
               "QToolButton{background:%1;border:1px solid %2;border-left-width:%9px;border-radius:0;"
               "border-top-left-radius:%7px;border-bottom-left-radius:%7px;border-top-right-radius:%8px;"
               "border-bottom-right-radius:%8px;padding:2px 8px 3px 8px;color:%3;}"
               "QToolButton:hover{background:%4;color:%5;}"
               "QToolButton:checked{background:%10;color:%5;border-bottom:1px solid %6;}")
        .arg(verre ? argb(QColor(255, 255, 255, 18)) : j.input.name(), j.bord.name(), j.txtdim.name(),
             j.hoverbg.name(), j.txt.name(), couleurCanal.name(), QString::number(premier ? 2 : 0),
             QString::number(dernier ? 2 : 0), QString::number(premier ? 1 : 0))
        .arg(verre ? argb(QColor(255, 255, 255, 42)) : j.input.name());
}

QIcon iconeCanal(const QColor& couleur) {
    QPixmap pix(16, 16);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 0, 90), 1));
    p.setBrush(couleur);
    p.drawEllipse(QRectF(2, 2, 12, 12));
    return QIcon(pix);
}

// Tells whether a curve leaves the diagonal by more than half a level at one of its points: (128,
// 128.4) does not count, (128, 129) does. An empty curve is not active.
bool courbeActive(const std::vector<engine::CurvePoint>& c) {
    return std::any_of(c.begin(), c.end(), [](const auto& p) { return std::abs(p.x - p.y) > 0.5; });
}

const std::vector<engine::CurvePoint> kDiagonale{{0, 0}, {255, 255}};

}  // namespace

QString feuilleStyleSegment(const QString& selecteur, const QString& padding) {
    const theme::Jetons& j = theme::detail::gJetons;
    const bool clair = theme::detail::gTheme == 2;
    const bool classique = theme::detail::gTheme == 0;
    const bool verre = modeVerre();
    // The fills are a neutral laid over the panel at low opacity, black on the light theme and
    // white on the others, so they follow whatever background lies beneath. With alpha(15), for
    // instance, the fill covers 15/255, about 6 percent.
    const QColor neutre = clair ? QColor(0, 0, 0) : QColor(255, 255, 255);
    auto alpha = [&](int a) {
        QColor c = neutre;
        c.setAlpha(a);
        return c;
    };
    const QString fond = couleurSegment(alpha(15));
    const QString bord = classique ? j.bord.name() : couleurSegment(alpha(23));
    const QString survol = couleurSegment(clair ? QColor(0, 0, 0, 26) : QColor(255, 255, 255, 26));
    const QString coche = verre ? argb(QColor(255, 255, 255, 42)) : couleurSegment(j.raised);
    const QString bordCoche =
        verre ? QStringLiteral("transparent") : classique ? couleurSegment(j.bordhi) : couleurSegment(alpha(41));
    return QStringLiteral(
               "%1{background:%2;color:%3;border:1px solid %4;border-radius:%5px;padding:%6;}"
               "%1:hover{background:%7;color:%8;}"
               "%1:checked{background:%9;color:%8;border:1px solid %10;font-weight:600;}")
        .arg(selecteur, fond, couleurSegment(j.txtdim), bord, QStringLiteral("6"), padding, survol,
             couleurSegment(j.txt), coche)
        .arg(bordCoche);
}

// Builds through the deferred constructor, then runs the remaining steps at once. The flag is
// raised meanwhile because a step that reached terminerContenus() or avancerContenus() would
// otherwise resume the coroutine from inside itself.
CurveEditor::CurveEditor(QWidget* parent) : CurveEditor(parent, ContenusDifferes{}) {
    contenusEnCours_ = true;
    contenus_.terminer();
    contenusEnCours_ = false;
}

CurveEditor::CurveEditor(QWidget* parent, ContenusDifferes) : QWidget(parent) {
    for (auto& c : courbes_) c = kDiagonale;
    lirePreferencesPreCourbes();
    disposition_ = new QVBoxLayout(this);
    disposition_->setContentsMargins(0, 0, 0, 0);
    disposition_->setSpacing(8);
    contenus_ = construireContenus();
}

// The pre-curve rows, then the channel row, the plot and the folding
// section; the plot and the buttons then show the channel, curves and
// histogram set so far.
EtapesConstruction CurveEditor::construireContenus() {
    QWidget* preCourbes = construireRangeesPreCourbes();
    disposition_->addWidget(preCourbes);
    co_await etapeSuivante();
    // The menus' icons: a step of their own, the longest of a first view.
    remplirMenusPreCourbes(preCourbes);
    co_await etapeSuivante();
    construireCanaux();
    construireSectionAvancee();
    // Replays what arrived while there was no plot: setChannel(), setParams() and
    // definirHistogramme() had stored their values and skipped the drawing, and this one call
    // pushes channel, histogram and curve to the new plot.
    setChannel(canal_);
    // The presses have nothing left to trigger once the contents exist. This can run from within
    // eventFilter() itself, and Qt allows a filter to be removed there.
    if (sectionOuverture_ != nullptr) {
        sectionOuverture_->header()->removeEventFilter(this);
        sectionOuverture_->chevron()->removeEventFilter(this);
    }
}

void CurveEditor::avancerContenus() {
    // A step that reaches an entry point does not resume itself.
    if (contenusEnCours_) return;
    contenusEnCours_ = true;
    contenus_.avancer();
    contenusEnCours_ = false;
}

void CurveEditor::terminerContenus() {
    if (contenusConstruits()) return;
    // Whoever drives the steps may finish them in answer to this signal, so the state is tested
    // again afterwards. When a step is already running the method returns with the contents
    // incomplete, and callers must still check the widgets they use.
    emit contenusDemandes();
    if (contenusConstruits() || contenusEnCours_) return;
    contenusEnCours_ = true;
    contenus_.terminer();
    contenusEnCours_ = false;
}

void CurveEditor::demanderContenusAvantOuverture(CollapsibleSection* section) {
    if (section == nullptr || contenusConstruits()) return;
    sectionOuverture_ = section;
    section->header()->installEventFilter(this);
    section->chevron()->installEventFilter(this);
}

bool CurveEditor::eventFilter(QObject* objet, QEvent* e) {
    // The contents are made before the section reacts to the press, and the press is passed on
    // rather than consumed, so the section still gets it.
    if (!contenusConstruits() && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::KeyPress))
        terminerContenus();
    return QWidget::eventFilter(objet, e);
}

// Shown by any other road while empty: the contents come now.
bool CurveEditor::event(QEvent* e) {
    if (e->type() == QEvent::Show && !contenusConstruits()) terminerContenus();
    return QWidget::event(e);
}

void CurveEditor::construireCanaux() {
    rangeeCanaux_ = new QWidget(this);
    auto* ligne = new QHBoxLayout(rangeeCanaux_);
    ligne->setContentsMargins(0, 0, 0, 0);
    // Theme 0 shows separate buttons 6 px apart; the others need no gap, or the shared borders of
    // the strip would come apart.
    theme::attacherGesteApparence(rangeeCanaux_,
                                  [ligne] { ligne->setSpacing(theme::detail::gTheme == 0 ? 6 : 0); });
    groupeCanaux_ = new QButtonGroup(this);
    groupeCanaux_->setExclusive(true);
    struct Bouton {
        const char* texte;
        const char* nom;
        const char* aide;
    } const boutons[] = {
        {QT_TR_NOOP("Maître"), "courbeCanalMaitre", QT_TR_NOOP("Courbe maîtresse (RVB combinés).")},
        {QT_TR_NOOP("R"), "courbeCanalR", QT_TR_NOOP("Canal rouge.")},
        {QT_TR_NOOP("V"), "courbeCanalV", QT_TR_NOOP("Canal vert.")},
        {QT_TR_NOOP("B"), "courbeCanalB", QT_TR_NOOP("Canal bleu.")},
    };
    // The index serves as button id and as Channel value, so the rows of the table above must stay
    // in the order Master, Red, Green, Blue; setChannel() finds its button by the same number.
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(rangeeCanaux_);
        b->setText(tr(boutons[i].texte));
        b->setObjectName(QString::fromLatin1(boutons[i].nom));
        b->setToolTip(tr(boutons[i].aide));
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        groupeCanaux_->addButton(b, i);
        ligne->addWidget(b);
        suivreHauteurDuContenu(b);
        const Channel c = Channel(i);
        theme::reappliquerApparence(b, [c, i] { return styleBoutonCanal(channelColor(c), i == 0, i == 3); });
        theme::attacherGesteApparence(b, [b, c] {
            if (theme::detail::gTheme == 0 && c != Master) {
                b->setIcon(iconeCanal(channelColor(c)));
                b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            } else {
                b->setIcon(QIcon());
                b->setToolButtonStyle(Qt::ToolButtonTextOnly);
            }
        });
    }
    ligne->addStretch(1);
    disposition_->addWidget(rangeeCanaux_);

    plot_ = new CurvePlot(this);
    disposition_->addWidget(plot_);

    // idClicked comes from clicks, not from setChecked(), so the button that setChannel() checks
    // does not call back here.
    connect(groupeCanaux_, &QButtonGroup::idClicked, this, [this](int id) { setChannel(Channel(id)); });
    // The curve is taken from the plot before the signal goes out, so a listener that calls
    // applyTo() reads the new points. The choice is refreshed in between, as moving a point can
    // end the match with a pre-curve.
    connect(plot_, &CurvePlot::edited, this, [this] {
        prendreCourbeDuPlot();
        rafraichirChoixDepuisCourbes();
        emit curvesEdited();
    });
    connect(plot_, &CurvePlot::committed, this, [this] {
        prendreCourbeDuPlot();
        rafraichirChoixDepuisCourbes();
        emit curvesEdited();
        emit curvesCommitted();
    });
}

void CurveEditor::construireSectionAvancee() {
    sectionAvancee_ = new CollapsibleSection(QStringLiteral("courbe-avance"), tr("Réglages de courbe"), this, true);
    auto* contenu = new QWidget;
    dispositionAvancee_ = new QVBoxLayout(contenu);
    dispositionAvancee_->setContentsMargins(0, 0, 0, 0);
    dispositionAvancee_->setSpacing(6);
    sectionAvancee_->setContent(contenu);
    // Folded by default, but a state already stored under this key wins; reglagesAvancesDeplies()
    // reads the same key with the same default before the section exists.
    if (!QSettings().contains(QStringLiteral("sections/courbe-avance"))) sectionAvancee_->setExpanded(false);
    disposition_->addWidget(sectionAvancee_);
}

CurveEditor::~CurveEditor() = default;

QColor CurveEditor::channelColor(Channel c) {
    switch (c) {
        case Red: return QColor(224, 90, 92);
        case Green: return QColor(104, 190, 110);
        case Blue: return QColor(96, 150, 236);
        default: return theme::detail::gJetons.txt;
    }
}

// Example: (200,180), (50,40), (50,60) sorts to (50,40), (50,60), (200,180). The second point at
// 50 is dropped, then (0,40) and (255,180) extend the ends flat, giving four points.
std::vector<engine::CurvePoint> CurveEditor::ensureEditable(const std::vector<engine::CurvePoint>& courbe) {
    if (courbe.empty()) return kDiagonale;
    std::vector<engine::CurvePoint> tri = courbe;
    // Inputs that are not numbers sort first (a strict order even then); the
    // first point kept is then one of them and nothing after it is kept.
    std::stable_sort(tri.begin(), tri.end(), [](const auto& a, const auto& b) {
        return std::isnan(a.x) ? !std::isnan(b.x) : !std::isnan(b.x) && a.x < b.x;
    });
    std::vector<engine::CurvePoint> gardes;
    gardes.reserve(tri.size() + 2);
    // Inputs must grow by more than 1e-6, since two outputs at one input would make the curve
    // ambiguous; the stable sort lets the point listed first win.
    for (const auto& p : tri)
        if (gardes.empty() || p.x > gardes.back().x + 1e-6) gardes.push_back(p);
    if (!gardes.empty() && gardes.front().x > 0) gardes.insert(gardes.begin(), {0.0, gardes.front().y});
    if (!gardes.empty() && gardes.back().x < 255) gardes.push_back({255.0, gardes.back().y});
    // A lone point remains here just when its input is not a number: both comparisons with the
    // ends are then false and no end point was added.
    if (gardes.size() < 2) return kDiagonale;
    return gardes;
}

// Identity becomes an empty list, and ensureEditable() turns an empty list back into the diagonal,
// so an untouched curve stays empty through setParams() and applyTo().
std::vector<engine::CurvePoint> CurveEditor::normalizedForStore(const std::vector<engine::CurvePoint>& courbe) {
    if (engine::isIdentity(courbe)) return {};
    return courbe;
}

// The curves are replaced before the choice is refreshed, because rafraichirChoixDepuisCourbes()
// compares them with the chosen pre-curve and split tone and drops what no longer fits.
void CurveEditor::setParams(const engine::DevelopParams& p) {
    parametrique_ = p.parametricCurve;
    courbes_[0] = ensureEditable(p.master);
    courbes_[1] = ensureEditable(p.red);
    courbes_[2] = ensureEditable(p.green);
    courbes_[3] = ensureEditable(p.blue);
    loadActiveIntoPlot();
    rafraichirChoixDepuisCourbes();
}

// Writes the parametric curve and the four point curves; the other settings in p keep their
// values.
void CurveEditor::applyTo(engine::DevelopParams* p) const {
    if (p == nullptr) return;
    p->parametricCurve = parametrique_;
    p->master = normalizedForStore(courbes_[0]);
    p->red = normalizedForStore(courbes_[1]);
    p->green = normalizedForStore(courbes_[2]);
    p->blue = normalizedForStore(courbes_[3]);
}

void CurveEditor::reinitialiser() { setParams(engine::DevelopParams{}); }

// Slots follow the Channel values, with luminance for Master. The counts are stored as floats and
// kept, so they survive a channel change or an editor whose plot is not made yet.
void CurveEditor::definirHistogramme(const HistogramPanel::Histogram& h) {
    auto copie = [](const std::array<quint32, 256>& a) { return std::vector<float>(a.begin(), a.end()); };
    histogrammes_[0] = copie(h.luma);
    histogrammes_[1] = copie(h.red);
    histogrammes_[2] = copie(h.green);
    histogrammes_[3] = copie(h.blue);
    poserHistogrammeDuCanal();
}

void CurveEditor::effacerHistogramme() {
    for (auto& h : histogrammes_) h.clear();
    poserHistogrammeDuCanal();
}

void CurveEditor::setChannel(Channel c) {
    canal_ = c;
    if (plot_ == nullptr) return;
    if (QAbstractButton* b = groupeCanaux_->button(int(c)); b != nullptr && !b->isChecked()) b->setChecked(true);
    plot_->setChannelColor(c == Master ? QColor() : channelColor(c));
    plot_->update();
    const int i = int(c);
    plot_->definirHistogramme(i >= 0 && i < 4 ? histogrammes_[std::size_t(i)] : std::vector<float>{});
    poserSuperpositionMaitre();
    loadActiveIntoPlot();
}

// Called from inside a building step, terminerContenus() returns early and the layout can still be
// null; the rows are then not added.
void CurveEditor::ajouterReglagesAvances(const QList<QWidget*>& widgets) {
    terminerContenus();
    if (dispositionAvancee_ == nullptr) return;
    for (QWidget* w : widgets)
        if (w != nullptr) dispositionAvancee_->addWidget(w);
}

// Before the contents, what their folding section will open as.
bool CurveEditor::reglagesAvancesDeplies() const {
    if (sectionAvancee_ == nullptr) return QSettings().value(QStringLiteral("sections/courbe-avance"), false).toBool();
    return sectionAvancee_->isExpanded();
}

void CurveEditor::setReglagesAvancesDeplies(bool deplies) {
    terminerContenus();
    if (sectionAvancee_ != nullptr) sectionAvancee_->setExpanded(deplies);
}

void CurveEditor::loadActiveIntoPlot() {
    if (plot_ == nullptr) return;
    const int i = int(canal_);
    const auto& c = i >= 0 && i < 4 ? courbes_[std::size_t(i)] : kDiagonale;
    plot_->setPoints(c.size() < 2 ? kDiagonale : c);
    poserSuperpositionMaitre();
}

// Copies the plot's points back into the channel shown. courbes_ is what applyTo() and the
// pre-curve comparison read, so an edit has no effect on the settings until this has run.
void CurveEditor::prendreCourbeDuPlot() {
    const int i = int(canal_);
    if (plot_ != nullptr && i >= 0 && i < 4) courbes_[std::size_t(i)] = plot_->points();
    poserSuperpositionMaitre();
}

void CurveEditor::storePlotIntoActive() {
    prendreCourbeDuPlot();
    rafraichirChoixDepuisCourbes();
}

void CurveEditor::poserHistogrammeDuCanal() {
    if (plot_ == nullptr) return;
    const int i = int(canal_);
    plot_->definirHistogramme(i >= 0 && i < 4 ? histogrammes_[std::size_t(i)] : std::vector<float>{});
    poserSuperpositionMaitre();
}

// Must follow a change of channel, of a colour curve or of the histograms. One active colour curve
// is enough to show the three of them with the master; in the other cases both lists are emptied,
// or the references set earlier would stay on the plot.
void CurveEditor::poserSuperpositionMaitre() {
    if (plot_ == nullptr) return;
    const bool actives = courbeActive(courbes_[1]) || courbeActive(courbes_[2]) || courbeActive(courbes_[3]);
    if (canal_ == Master && actives) {
        plot_->definirCourbesSuperposees({{courbes_[1], channelColor(Red)},
                                          {courbes_[2], channelColor(Green)},
                                          {courbes_[3], channelColor(Blue)}});
        plot_->definirHistogrammesCouleur({histogrammes_[1], histogrammes_[2], histogrammes_[3]});
    } else {
        plot_->definirCourbesSuperposees({});
        plot_->definirHistogrammesCouleur({});
    }
}

}  // namespace vantorel

#include "moc_curve_editor.cpp"
