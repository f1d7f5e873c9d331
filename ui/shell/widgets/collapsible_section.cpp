/*
 * Folds one content widget under a clickable header drawn for the current theme. A click reaches
 * setExpanded, which flips expanded_, stores it, restyles the header and starts animerLeContenu;
 * finirAnimation or appliquerEtatImmediat then settles the height. expanded_ has to change before
 * those calls, because the sheets, the summary and the animation read it. The height members carry
 * an interrupted fold over to the next one. eventFilter turns events of the header and its labels
 * into hover tint, button visibility and summary layout.
 */
#include "ui/shell/widgets/collapsible_section.h"

#include "platform/fenetre_native.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/feuilles_style.h"
#include "ui/shell/widgets/preuve.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/verre_flottant.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QSet>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

// setFixedHeight pins both the minimum and the maximum height; giving this value as the maximum
// lifts the upper bound again once a fold has ended.
constexpr int kSectionTailleMax = 16777215;

// The ids whose state setExpanded changed in this run.
QSet<QString>& basculesDeLaSession() {
    // One set for all sections of the process, held in memory without a lock.
    static QSet<QString> ids;
    return ids;
}

bool sectionPreuve() {
    // modePreuveActif is asked once; the first answer holds for the rest of the run.
    static const bool preuve = modePreuveActif();
    return preuve;
}

// Two sections built with the same id share one stored state.
QString sectionCle(const QString& id) { return QStringLiteral("sections/") + id; }

QColor sectionEclaircir(QColor c) {
    // Adds 8 and saturates at 255: 100 gives 108, 246 gives 254, and 247 or more gives 255. Alpha
    // passes through unchanged.
    auto canal = [](int v) { return v >= 247 ? 255 : v + 8; };
    return QColor(canal(c.red()), canal(c.green()), canal(c.blue()), c.alpha());
}

QColor sectionMelange(const QColor& a, const QColor& b, double t) {
    // Rounds to the nearest integer: from 10 to 21 at t = 0.5 is 15.5, stored as 16. t is not
    // clamped here, so the caller keeps it within 0 to 1.
    auto m = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(m(a.red(), b.red()), m(a.green(), b.green()), m(a.blue(), b.blue()), m(a.alpha(), b.alpha()));
}

// The stripe of a section whose settings differ from their defaults.
class TraitModifie : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The widget is 2 pixels wide, but the rounded shape is computed over the parent's width.
        // Over its own width the radius of 8 would be cut down to half of 2, and the stripe would
        // not follow the header's corners.
        const int largeur = parentWidget() ? parentWidget()->width() : width();
        CollapsibleSection::peindreTraitModifie(p, QRect(0, 0, largeur, height()), 8);
    }
};

} // namespace

QColor couleurFondRangee(bool presse, double progression) {
    using namespace theme::detail;
    const double t = std::clamp(progression, 0.0, 1.0);
    // Over glass the row is a veil of white whose alpha carries the hover: 0 at rest, 13 at t =
    // 0.5, 26 at full hover, 42 when pressed. The theme's own colours are not consulted.
    if (verreflottant::actif()) {
        if (presse) return QColor(255, 255, 255, 42);
        return QColor(255, 255, 255, int(std::lround(26 * t)));
    }
    QColor normal, survol;
    if (gTheme == 0) {
        normal = gJetons.raised;
        survol = gJetons.hoverbg;
    } else if (gTheme == 2) {
        normal = QColor(0xf4, 0xf4, 0xf4);
        survol = QColor(0xe6, 0xe6, 0xe6);
    } else {
        // The lighter greys need both conditions; with gVerre set, or another gNuit value, the
        // darker pair applies.
        const bool gris = gNuit == 1 && !gVerre;
        normal = gris ? QColor(0x2c, 0x2c, 0x2c) : QColor(0x1c, 0x1c, 0x1c);
        survol = gris ? QColor(0x48, 0x48, 0x48) : QColor(0x3a, 0x3a, 0x3a);
    }
    // A press gives the full hover colour whatever the progress, so it shows at once even when the
    // hover fade has barely begun.
    if (presse) return survol;
    QColor c;
    // Interpolates in floating point, alpha included, so the small steps of a fade are not rounded
    // to 8 bits before they are combined.
    c.setRgbF(normal.redF() + (survol.redF() - normal.redF()) * t,
              normal.greenF() + (survol.greenF() - normal.greenF()) * t,
              normal.blueF() + (survol.blueF() - normal.blueF()) * t,
              normal.alphaF() + (survol.alphaF() - normal.alphaF()) * t);
    return c;
}

CollapsibleSection::CollapsibleSection(const QString& id, const QString& title, QWidget* parent,
                                       bool initiallyExpanded)
    : QWidget(parent), id_(id) {
    animationContenu_.setEasingCurve(QEasingCurve::InOutQuad);
    animationSurvol_.setEasingCurve(QEasingCurve::InOutQuad);
    setAttribute(Qt::WA_StyledBackground);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);

    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("collapsibleHeader"));
    header_->setCursor(Qt::PointingHandCursor);
    header_->setFixedHeight(30);
    header_->setAutoFillBackground(false);
    header_->installEventFilter(this);
    // The lambda rebuilds the sheet from the members at the time it runs, so a change of
    // appearance keeps the current open, hover and press state.
    theme::reappliquerApparence(header_, [this] { return feuilleEnTete(); });

    // Each tick of the hover fade stores the progress, then rebuilds the whole header sheet from
    // it.
    connect(&animationSurvol_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        survolEnTete_ = v.toDouble();
        header_->setStyleSheet(feuilleEnTete());
    });
    header_->setMouseTracking(true);
    auto* rangee = new QHBoxLayout(header_);
    rangee->setContentsMargins(6, 0, 6, 0);
    rangee->setSpacing(6);

    chevron_ = new QToolButton(header_);
    chevron_->setFixedSize(14, 14);
    chevron_->setIconSize(QSize(12, 12));
    chevron_->setAutoRaise(true);
    chevron_->setFocusPolicy(Qt::NoFocus);
    chevron_->setIcon(iconeChevron(true));
    chevron_->setStyleSheet(QStringLiteral(
        "QToolButton{background:transparent;border:none;padding:0;margin:0;min-width:14px;max-width:14px;"
        "min-height:14px;max-height:14px;}QToolButton:hover{background:transparent;}"));
    rangee->addWidget(chevron_);

    titleLabel_ = new QLabel(title, header_);
    titleLabel_->setObjectName(QStringLiteral("sectionTitle"));
    titleLabel_->setTextFormat(Qt::PlainText);
    theme::attacherGesteApparence(titleLabel_, [this] { appliquerPoliceTitre(); });
    theme::reappliquerApparence(titleLabel_, [] {
        using namespace theme::detail;
        return QStringLiteral("color:%1;").arg((gTheme != 0 ? gJetons.txt : gJetons.txtdim).name());
    });
    rangee->addWidget(titleLabel_, 1);

    // The summary is a child of the title label and sits in no layout: it is laid over the title,
    // and placerResume indents its text past the title's.
    summaryLabel_ = new QLabel(titleLabel_);
    summaryLabel_->setObjectName(QStringLiteral("sectionResume"));
    summaryLabel_->setTextFormat(Qt::PlainText);
    theme::reappliquerApparence(summaryLabel_, [this] { return feuilleResume(); });
    // Both labels are watched because the summary's place and elision depend on their size and
    // font, which can change without a call to this class.
    titleLabel_->installEventFilter(this);
    summaryLabel_->installEventFilter(this);

    activityDot_ = new QLabel(header_);
    activityDot_->setFixedSize(5, 5);
    theme::attacherGesteApparence(activityDot_, [this] {
        // 10 device pixels at a ratio of 2 make a dot of 5 logical units, the size of the label
        // and of the ellipse drawn below.
        QPixmap point(10, 10);
        point.setDevicePixelRatio(2.0);
        point.fill(Qt::transparent);
        QPainter p(&point);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::detail::gJetons.brand);
        p.drawEllipse(QRectF(0, 0, 5, 5));
        p.end();
        activityDot_->setPixmap(point);
    });
    activityDot_->hide();
    rangee->addWidget(activityDot_);

    // The stripe is placed by hand and not by the row layout, so its geometry is set again
    // whenever the header is resized.
    trait_ = new TraitModifie(header_);
    trait_->setObjectName(QStringLiteral("sectionTraitModifie"));
    // Without this the stripe would take the clicks made on the left edge of the header.
    trait_->setAttribute(Qt::WA_TransparentForMouseEvents);
    trait_->setGeometry(0, 0, 2, header_->height());
    trait_->hide();
    // Besides the activity mark, this refreshes the chevron, whose drawing depends on the theme
    // and its dim text colour.
    theme::attacherGesteApparence(trait_, [this] {
        actualiserTemoinActivite();
        chevron_->setIcon(iconeChevron(expanded_));
    });

    resetButton_ = new QToolButton(header_);
    resetButton_->setText(tr("réinit."));
    resetButton_->setAutoRaise(true);
    resetButton_->setCursor(Qt::PointingHandCursor);
    resetButton_->setFocusPolicy(Qt::NoFocus);
    QFont petite = resetButton_->font();
    petite.setPixelSize(theme::detail::gJetons.fontsect);
    petite.setStyle(QFont::StyleNormal);
    resetButton_->setFont(petite);
    resetButton_->setFixedWidth(largeurReinit());
    QSizePolicy garde = resetButton_->sizePolicy();
    // The button keeps its place in the row while hidden, so the title does not change width when
    // hovering makes the button appear.
    garde.setRetainSizeWhenHidden(true);
    resetButton_->setSizePolicy(garde);
    theme::reappliquerApparence(resetButton_, [] {
        using namespace theme::detail;
        return QStringLiteral("QToolButton{background:transparent;border:none;color:%1;padding:0;margin:0;"
                              "min-height:0;min-width:0;}QToolButton:hover{color:%2;}")
            .arg(gJetons.txtdim.name(), gJetons.txt.name());
    });
    connect(resetButton_, &QToolButton::clicked, this, &CollapsibleSection::resetRequested);
    resetButton_->hide();
    rangee->addWidget(resetButton_);

    layout_->addWidget(header_);
    // The chevron consumes its own left clicks, so the header's filter does not see them and
    // toggle a second time.
    connect(chevron_, &QToolButton::clicked, this, [this] { setExpanded(!expanded_); });
    // Makes Qt send HoverEnter and HoverLeave to the header; eventFilter shows and hides the
    // buttons on those two events.
    header_->setAttribute(Qt::WA_Hover);

    // The settings are opened only when their value is read.
    if (initiallyExpanded) {
        expanded_ = QSettings().value(sectionCle(id_), true).toBool();
    } else if (basculesDeLaSession().contains(id_)) {
        // A stored true left by an earlier run is not read unless the id is in the session set, so
        // such a section still starts closed.
        expanded_ = QSettings().value(sectionCle(id_), false).toBool();
    } else {
        expanded_ = false;
    }
    // The icon set earlier was the open one; these three calls bring the header in line with the
    // state just read.
    chevron_->setIcon(iconeChevron(expanded_));
    restylerEnTete();
    actualiserResume();

    connect(&animationContenu_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        if (content_ == nullptr) return;
        // The height of the last frame is kept so that a toggle in mid-animation can start from it
        // instead of jumping.
        hauteurAnimee_ = v.toInt();
        content_->setFixedHeight(hauteurAnimee_);
    });
    // Qt emits finished when the animation reaches its end, not when stop() cuts it short. Code
    // that calls stop() therefore settles the content itself or starts a new animation.
    connect(&animationContenu_, &QVariantAnimation::finished, this, [this] { finirAnimation(); });
}

CollapsibleSection::~CollapsibleSection() {
    // Both animations call back into this object and its widgets, so they are halted before the
    // members go away.
    animationContenu_.stop();
    animationSurvol_.stop();
}

QIcon CollapsibleSection::iconeChevron(bool ouvert) const {
    using namespace theme::detail;
    // The drawing depends only on the style family, the colour and the state:
    // drawn once, then kept in Qt's pixmap cache.
    const QString cle = QStringLiteral("arl-chevron-%1-%2-%3")
                            .arg(quint64(gJetons.txtdim.rgba64()))
                            .arg(gTheme != 0 ? 1 : 0)
                            .arg(ouvert ? 1 : 0);
    QPixmap pixmap;
    if (QPixmapCache::find(cle, &pixmap)) return QIcon(pixmap);
    // 28 device pixels at a ratio of 2 give a 14 by 14 logical canvas, the units of the
    // coordinates below.
    pixmap = QPixmap(28, 28);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    if (gTheme != 0) {
        // A horizontal 7 by 2 bar when open, a vertical 2 by 7 bar when closed.
        p.fillRect(ouvert ? QRectF(3, 6, 7, 2) : QRectF(6, 3, 2, 7), gJetons.txtdim);
    } else {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(gJetons.txtdim, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        const QPointF ouverts[] = {{4, 5.5}, {7, 8.5}, {10, 5.5}};
        const QPointF fermes[] = {{5.5, 4}, {8.5, 7}, {5.5, 10}};
        // Three points make the angle: its tip is at (7, 8.5), pointing down, when open, and at
        // (8.5, 7), pointing right, when closed.
        p.drawPolyline(ouvert ? ouverts : fermes, 3);
    }
    // Painting has to end before the pixmap is shared with the cache and the icon.
    p.end();
    QPixmapCache::insert(cle, pixmap);
    return QIcon(pixmap);
}

void CollapsibleSection::appliquerPoliceTitre() {
    using namespace theme::detail;
    // Starts from the application font and not from the label's current one, so settings of the
    // previous style do not linger. This is also why each branch states capitalization and letter
    // spacing, where 100 percent means normal spacing.
    QFont f = QApplication::font();
    f.setStyle(QFont::StyleNormal);
    if (styleVoletAuto_) {
        f.setFamily(QStringLiteral("Hanken Grotesk"));
        f.setWeight(QFont::DemiBold);
        f.setPixelSize(13);
        f.setCapitalization(QFont::MixedCase);
        f.setLetterSpacing(QFont::PercentageSpacing, 100);
    } else if (gTheme != 0) {
        f.setWeight(QFont::Medium);
        f.setPixelSize(gJetons.fontsect);
        f.setCapitalization(QFont::MixedCase);
        f.setLetterSpacing(QFont::PercentageSpacing, 100);
    } else {
        f.setWeight(QFont::Bold);
        f.setPixelSize(gJetons.fontsect);
        f.setCapitalization(QFont::AllUppercase);
        f.setLetterSpacing(QFont::PercentageSpacing, 104);
    }
    titleLabel_->setFont(f);
}

void CollapsibleSection::restylerEnTete() { header_->setStyleSheet(feuilleEnTete()); }

QString CollapsibleSection::feuilleEnTete() const {
    using namespace theme::detail;
    // With a transparent header, hover and press leave no visible trace in this style.
    if (styleVoletAuto_ && gTheme == 0)
        return QStringLiteral("QWidget#collapsibleHeader{background:transparent;border:0;padding:0;}");
    QColor base = gJetons.island;
    QColor survol = gJetons.hoverbg;
    // Both ends of the hover range are lightened, so the contrast between them stays about the
    // same as for an ordinary section.
    if (sousModule_) {
        base = sectionEclaircir(base);
        survol = sectionEclaircir(survol);
    }
    double progression = 0.0;
    bool presse = false;
    QColor couleur = base;
    // Hover and press tint a closed header only; an open one keeps progress 0 and its resting
    // colour.
    if (!expanded_) {
        progression = std::clamp(survolEnTete_, 0.0, 1.0);
        couleur = sectionMelange(base, survol, progression);
        presse = presseEnTete_;
    }
    // Themes other than 0 take their colour from couleurFondRangee; the mix computed above serves
    // the bordered header of theme 0. A submodule is lightened after the fact here, except over
    // glass, where the colour is a white veil.
    if (gTheme != 0) {
        QColor c = couleurFondRangee(presse, progression);
        if (sousModule_ && !verreflottant::actif()) c = sectionEclaircir(c);
        return QStringLiteral("#collapsibleHeader{background:%1;border:0;border-radius:%2px;}")
            .arg(theme::rgbaCss(c, c.alphaF()))
            .arg(8);
    }
    const QColor bord = gJetons.bordsect;
    // QColor::name() leaves alpha out, so a translucent border has to be written in rgba form.
    const QString texteBord = bord.alpha() == 255 ? bord.name() : theme::rgbaCss(bord, bord.alphaF());
    return QStringLiteral("#collapsibleHeader{background:%1;border-top:1px solid %2;border-bottom:1px solid %2;}")
        .arg(couleur.name(), texteBord);
}

QString CollapsibleSection::feuilleResume() const {
    const QString couleur = theme::detail::gJetons.txtdim.name();
    if (styleVoletAuto_)
        return QStringLiteral("QLabel#sectionResume{color:%1;background:transparent;border:0;padding:0;"
                              "font-family:\"Hanken Grotesk\";font-size:11px;font-weight:400;}")
            .arg(couleur);
    // On the title's line the 6 pixels separate the summary from the title; on its own line it
    // aligns with the title's left edge.
    return QStringLiteral("color:%1;padding-left:%2px;").arg(couleur).arg(resumeSousTitre_ ? 0 : 6);
}

void CollapsibleSection::setExpanded(bool expanded) {
    // This test also keeps the solo sweep short: siblings that are already closed, or cannot fold,
    // return here without storing or signalling.
    if (expanded == expanded_ || !repliable_) return;
    expanded_ = expanded;
    restylerEnTete();
    QSettings().setValue(sectionCle(id_), expanded);
    // Marks the id so that a section rebuilt with it later in this run reads the stored state even
    // if it is built closed.
    basculesDeLaSession().insert(id_);
    chevron_->setIcon(iconeChevron(expanded_));
    actualiserResume();
    animerLeContenu();
    // Only an opening sweeps. The sweep calls setExpanded(false) on the siblings, which cannot
    // start another sweep, so the recursion stops at one level.
    if (expanded && parentWidget() != nullptr && QSettings().value(QStringLiteral("sections/modeSolo"), false).toBool())
        setExpandedSoloSweep();
    // Emitted last, so a slot finds the setting stored, the header restyled and the siblings' own
    // signals already sent.
    emit toggled(expanded);
}

void CollapsibleSection::setExpandedSansPersister(bool expanded) {
    if (expanded == expanded_ || !repliable_) return;
    expanded_ = expanded;
    restylerEnTete();
    chevron_->setIcon(iconeChevron(expanded_));
    actualiserResume();
    // A section that is not on screen goes straight to its final height, as nobody would see the
    // animation.
    if (isVisible()) {
        animerLeContenu();
    } else {
        animationContenu_.stop();
        appliquerEtatImmediat();
    }
}

void CollapsibleSection::setExpandedSoloSweep() {
    QWidget* parent = parentWidget();
    if (parent == nullptr) return;
    // Direct children only: sections nested inside a sibling, or placed under another parent, are
    // left as they are.
    const QList<CollapsibleSection*> soeurs =
        parent->findChildren<CollapsibleSection*>(QString(), Qt::FindDirectChildrenOnly);
    for (CollapsibleSection* s : soeurs)
        if (s != this) s->setExpanded(false);
}

void CollapsibleSection::setRepliable(bool repliable) {
    if (repliable == repliable_) return;
    repliable_ = repliable;
    chevron_->setVisible(repliable);
    header_->setCursor(repliable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The state is set by hand because setExpanded refuses once repliable_ is false. Nothing is
    // stored or signalled, so the user's saved choice survives.
    if (!repliable && !expanded_) {
        expanded_ = true;
        chevron_->setIcon(iconeChevron(true));
        actualiserResume();
        animationContenu_.stop();
        appliquerEtatImmediat();
    }
}

// Redraws from expanded_ without changing it. On a settled open section the content unfolds again
// from 0; on a settled closed one start and target are both 0 and it finishes at once.
void CollapsibleSection::applyState() {
    chevron_->setIcon(iconeChevron(expanded_));
    actualiserResume();
    animerLeContenu();
}

void CollapsibleSection::poserContenuImmediatement() { appliquerEtatImmediat(); }

// Tells whether a value exists, not what it is: a section stored as closed also answers true.
bool CollapsibleSection::aUnEtatPersiste() const { return QSettings().contains(sectionCle(id_)); }

void CollapsibleSection::oublierBasculesDeLaSession() { basculesDeLaSession().clear(); }

void CollapsibleSection::setContent(QWidget* content) {
    // Stopped first so that no later tick applies the old content's height to the new widget.
    animationContenu_.stop();
    // Passing the current content again does not delete it; it is laid out afresh.
    if (content_ != nullptr && content_ != content) {
        layout_->removeWidget(content_);
        content_->hide();
        // Deletion waits for the event loop, so a call made from one of the old content's own
        // slots can return first.
        content_->deleteLater();
    }
    content_ = content;
    if (content_ == nullptr) return;
    // Reparenting restyles the whole content: only when it comes from elsewhere.
    if (content_->parentWidget() != this) content_->setParent(this);
    layout_->addWidget(content_);
    appliquerEtatImmediat();
}

int CollapsibleSection::hauteurNaturelleContenu() const { return content_ ? content_->sizeHint().height() : 0; }

// Settles the content without animation. hauteurAnimee_ becomes -1 when open, meaning that no
// animated height applies, and 0 when closed; animerLeContenu picks its starting height from these
// values.
void CollapsibleSection::appliquerEtatImmediat() {
    if (content_ == nullptr) return;
    if (expanded_) {
        content_->setMinimumHeight(hauteurMinGardee_);
        content_->setMaximumHeight(kSectionTailleMax);
        content_->show();
        hauteurAnimee_ = -1;
    } else {
        // The minimum is put back only if an animation had saved it; otherwise the content's own
        // minimum has not been touched.
        if (hauteurMinGardeeValide_) content_->setMinimumHeight(hauteurMinGardee_);
        content_->hide();
        hauteurAnimee_ = 0;
    }
    // The saved minimum is used up; the next animation records a fresh one.
    hauteurMinGardeeValide_ = false;
}

void CollapsibleSection::animerLeContenu() {
    if (content_ == nullptr) return;
    // Proof mode and reduced animations jump to the final state, after stopping a fold that may
    // still be running.
    if (sectionPreuve() || reglages::reduireLesAnimations()) {
        animationContenu_.stop();
        appliquerEtatImmediat();
        return;
    }
    animationContenu_.stop();
    const int cible = expanded_ ? content_->sizeHint().height() : 0;
    int depart;
    // A fold cut short resumes from its last height. With a natural height of 200, a closing
    // interrupted at 80 and reversed runs from 80 to 200. A settled open section holds -1, so its
    // closing starts from the size hint, 200 to 0.
    if (hauteurAnimee_ >= 0) {
        depart = hauteurAnimee_;
    } else {
        depart = expanded_ ? 0 : content_->sizeHint().height();
    }
    // Saved before setFixedHeight overwrites it, and once per run of folds: on a reversal at 80
    // the current minimum is the frame height 80, not the content's own.
    if (!hauteurMinGardeeValide_) {
        hauteurMinGardee_ = content_->minimumHeight();
        hauteurMinGardeeValide_ = true;
    }
    // Opening shows the content before it grows; closing keeps it visible until finirAnimation
    // hides it.
    if (expanded_) content_->show();
    content_->setFixedHeight(depart);
    // Nothing to travel, for example a content whose size hint is 0 high: the end state is applied
    // directly.
    if (depart != cible) {
        animationContenu_.setStartValue(depart);
        animationContenu_.setEndValue(cible);
        animationContenu_.setDuration(150);
        animationContenu_.start();
    } else {
        finirAnimation();
    }
}

void CollapsibleSection::finirAnimation() {
    if (content_ == nullptr) return;
    if (expanded_) {
        hauteurAnimee_ = -1;
        content_->setMinimumHeight(hauteurMinGardee_);
        // The last frame left the height fixed; lifting the maximum lets the content grow with its
        // layout again.
        content_->setMaximumHeight(kSectionTailleMax);
    } else {
        hauteurAnimee_ = 0;
        content_->setMinimumHeight(hauteurMinGardee_);
        // Hidden only now, so the content stays visible while it shrinks. Its maximum stays at the
        // last frame's height until the next opening lifts it.
        content_->hide();
    }
    hauteurMinGardeeValide_ = false;
}

void CollapsibleSection::setTitle(const QString& title) {
    titleLabel_->setText(title);
    // On a shared line the summary's indent is the width of the title text, so it has to be
    // recomputed.
    placerResume();
}

QString CollapsibleSection::titre() const { return titleLabel_->text(); }

void CollapsibleSection::setHeaderToolTip(const QString& text) { header_->setToolTip(text); }

void CollapsibleSection::setSummary(const QString& text) {
    summary_ = text;
    actualiserResume();
}

// Looks at the text on display, not at summary_: an open section in the ordinary style answers
// false even when a summary is set.
bool CollapsibleSection::summaryShown() const { return !summaryLabel_->text().isEmpty(); }

void CollapsibleSection::actualiserResume() {
    // An open section shows its content instead of the summary, except in the voletAuto style,
    // which keeps it in both states.
    const QString montre = (expanded_ && !styleVoletAuto_) ? QString() : summary_;
    if (styleVoletAuto_) {
        QMargins m = layout_->contentsMargins();
        m.setBottom(expanded_ ? 15 : 1);
        layout_->setContentsMargins(m);
    }
    // The tooltip holds the full text, since the label may show a shortened one.
    summaryLabel_->setToolTip(montre);
    QString texte = montre;
    if (resumeSousTitre_) {
        // The header grows to hold two lines. With a title 16 high and a summary 14 high, the
        // voletAuto style gives max(30, 31) + 38 = 69 and a container of 34; the ordinary style
        // gives max(30, 41) + 9 = 50.
        const int hs = QFontMetrics(summaryLabel_->font()).height();
        const int ht = QFontMetrics(titleLabel_->font()).height();
        summaryLabel_->setMinimumHeight(hs);
        int hauteur;
        if (styleVoletAuto_) {
            if (sousTitre_) sousTitre_->setFixedHeight(ht + hs + 4);
            hauteur = std::max(ht + hs, 31) + 38;
        } else {
            hauteur = std::max(ht + hs, 41) + 9;
        }
        // Set only on a difference: a new height relays out the labels, and their resize events
        // come back here through eventFilter.
        if (header_->height() != hauteur || header_->minimumHeight() != hauteur) header_->setFixedHeight(hauteur);
        texte = QFontMetrics(summaryLabel_->font())
                    .elidedText(montre, Qt::ElideRight, std::max(summaryLabel_->contentsRect().width(), 0));
    }
    if (summaryLabel_->text() != texte) summaryLabel_->setText(texte);
}

void CollapsibleSection::placerResume() {
    if (resumeSousTitre_) {
        actualiserResume();
        return;
    }
    // Covers the title label entirely and pushes the text past the title: for a title 80 pixels
    // wide the summary starts at 80, plus the padding of 6 from its sheet.
    summaryLabel_->setGeometry(0, 0, titleLabel_->width(), titleLabel_->height());
    summaryLabel_->setIndent(QFontMetrics(titleLabel_->font()).horizontalAdvance(titleLabel_->text()));
    summaryLabel_->raise();
}

void CollapsibleSection::setResumeSousTitre(bool sousTitre) {
    if (sousTitre == resumeSousTitre_) return;
    resumeSousTitre_ = sousTitre;
    auto* rangee = static_cast<QHBoxLayout*>(header_->layout());
    if (sousTitre) {
        // The container is built on first use, then kept hidden for later switches.
        if (sousTitre_ == nullptr) {
            sousTitre_ = new QWidget(header_);
            // Ignoring the width hint keeps a long title or summary from widening the header; the
            // summary is elided instead.
            sousTitre_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            auto* v = new QVBoxLayout(sousTitre_);
            v->setContentsMargins(0, 4, 0, 4);
            v->setSpacing(styleVoletAuto_ ? 4 : 1);
        }
        // The index is read before the removal so that the container takes the title's exact slot
        // in the row.
        const int index = rangee->indexOf(titleLabel_);
        rangee->removeWidget(titleLabel_);
        rangee->insertWidget(index, sousTitre_, 1);
        titleLabel_->setParent(sousTitre_);
        summaryLabel_->setParent(sousTitre_);
        sousTitre_->layout()->addWidget(titleLabel_);
        sousTitre_->layout()->addWidget(summaryLabel_);
        // Clears the indent that placerResume set while both texts shared a line.
        summaryLabel_->setIndent(0);
        summaryLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        sousTitre_->show();
    } else {
        sousTitre_->layout()->removeWidget(titleLabel_);
        sousTitre_->layout()->removeWidget(summaryLabel_);
        const int index = rangee->indexOf(sousTitre_);
        rangee->removeWidget(sousTitre_);
        // The title returns to the header first, then becomes the summary's parent again, as the
        // overlay requires.
        titleLabel_->setParent(header_);
        rangee->insertWidget(index, titleLabel_, 1);
        summaryLabel_->setParent(titleLabel_);
        // Drops the one-line minimum set by actualiserResume for the two-line layout.
        summaryLabel_->setMinimumHeight(0);
        sousTitre_->hide();
        header_->setFixedHeight(30);
    }
    // setParent hides a widget, so both labels have to be shown again after either switch.
    titleLabel_->show();
    summaryLabel_->show();
    summaryLabel_->setStyleSheet(feuilleResume());
    placerResume();
    // On a shared line placerResume only positions the label; this call puts the full text back in
    // place of the elided one.
    actualiserResume();
}

void CollapsibleSection::setStyleVoletAuto(bool voletAuto) {
    if (voletAuto == styleVoletAuto_) return;
    styleVoletAuto_ = voletAuto;
    // The sheet set below selects on this dynamic property.
    setProperty("voletAuto", voletAuto);
    setAttribute(Qt::WA_StyledBackground, voletAuto);
    header_->layout()->setContentsMargins(voletAuto ? 2 : 6, 0, voletAuto ? 2 : 6, 0);
    static_cast<QHBoxLayout*>(header_->layout())->setSpacing(voletAuto ? 9 : 6);
    // The same bottom margin as in actualiserResume: 15 when open, 1 when closed.
    layout_->setContentsMargins(0, 0, 0, voletAuto ? (expanded_ ? 15 : 1) : 0);
    if (sousTitre_) {
        sousTitre_->layout()->setContentsMargins(0, 0, 0, 0);
        sousTitre_->layout()->setSpacing(voletAuto ? 4 : 1);
    }
    if (voletAuto) {
        theme::reappliquerApparence(this, [] {
            return QStringLiteral("QWidget[voletAuto=\"true\"]{background:transparent;border:0;"
                                  "border-bottom:1px solid %1;}")
                .arg(theme::detail::gJetons.bord.name());
        });
        theme::reappliquerApparence(titleLabel_, [] {
            return QStringLiteral("QLabel#sectionTitle{color:%1;background:transparent;border:0;padding:0;"
                                  "font-family:\"Hanken Grotesk\";font-size:13px;font-weight:600;}")
                .arg(theme::detail::gJetons.txt.name());
        });
        // Gives the label's QFont the same size and family as the sheet.
        appliquerPoliceTitre();
    } else {
        theme::reappliquerApparence(this, [] { return QString(); });
        theme::reappliquerApparence(titleLabel_, [] {
            using namespace theme::detail;
            return QStringLiteral("color:%1;").arg((gTheme != 0 ? gJetons.txt : gJetons.txtdim).name());
        });
    }
    summaryLabel_->setStyleSheet(feuilleResume());
    restylerEnTete();
    actualiserResume();
}

void CollapsibleSection::setSousModule(bool sousModule) {
    if (sousModule == sousModule_) return;
    sousModule_ = sousModule;
    QMargins m = header_->layout()->contentsMargins();
    // A relative shift, so it works from the margin in force: 6 becomes 14, and switching back
    // returns to 6.
    m.setLeft(m.left() + (sousModule ? 8 : -8));
    header_->layout()->setContentsMargins(m);
    restylerEnTete();
}

void CollapsibleSection::actualiserTemoinActivite() {
    const bool classique = theme::detail::gTheme == 0;
    // Theme 0 marks activity with the dot, the others with the stripe, so at most one of the two
    // is visible.
    activityDot_->setVisible(classique && hasActivity_);
    trait_->setGeometry(0, 0, 2, header_->height());
    const bool trait = !classique && hasActivity_;
    trait_->setVisible(trait);
    if (trait) trait_->raise();
}

void CollapsibleSection::setHasActivity(bool activity) {
    if (activity == hasActivity_) return;
    hasActivity_ = activity;
    actualiserTemoinActivite();
    // The reset button goes at once when activity ends, but when activity begins it waits for the
    // next HoverEnter.
    if (!activity) resetButton_->hide();
}

QToolButton* CollapsibleSection::addHeaderAction(const QIcon& icon, const QString& toolTip, bool atEnd) {
    auto* bouton = new QToolButton(header_);
    bouton->setIcon(icon);
    bouton->setIconSize(QSize(14, 14));
    bouton->setAutoRaise(true);
    bouton->setCursor(Qt::PointingHandCursor);
    bouton->setFocusPolicy(Qt::NoFocus);
    bouton->setToolTip(toolTip);
    bouton->setAccessibleName(toolTip);
    bouton->setStyleSheet(QStringLiteral("QToolButton{background:transparent;border:none;padding:0;margin:0;"
                                         "min-width:18px;max-width:18px;min-height:18px;max-height:18px;}"));
    // Visible at once if the pointer is already over the header, since no HoverEnter will come to
    // reveal it.
    bouton->setVisible(header_->underMouse());
    auto* rangee = static_cast<QHBoxLayout*>(header_->layout());
    if (atEnd) {
        rangee->addWidget(bouton);
    } else {
        // Inserting just before the dot keeps the order of the calls: A then B gives A, B, dot.
        rangee->insertWidget(rangee->indexOf(activityDot_), bouton);
    }
    // The hover events show and hide the buttons through this list; the header owns them as their
    // parent.
    headerActions_.append(bouton);
    return bouton;
}

int CollapsibleSection::largeurReinit() {
    QFont f = QApplication::font();
    f.setPixelSize(theme::detail::gJetons.fontsect);
    f.setStyle(QFont::StyleNormal);
    // The context is that of tr() in the constructor, so the word measured is the translated one
    // the button shows.
    return QFontMetrics(f).horizontalAdvance(QCoreApplication::translate("vantorel::CollapsibleSection", "réinit.")) +
           2;
}

void CollapsibleSection::peindreIndex(QPainter& p, const QRect& r, bool expanded) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // The width serves for both axes, so `r` is expected to be square. With a side of 14 the open
    // bar lands at (3, 6) and the closed one at (6, 3), as in iconeChevron.
    const int s = r.width();
    const QRect barre = expanded ? QRect(r.x() + (s - 7) / 2, r.y() + (s - 2) / 2, 7, 2)
                                 : QRect(r.x() + (s - 2) / 2, r.y() + (s - 7) / 2, 2, 7);
    p.fillRect(barre, theme::detail::gJetons.txtdim);
    p.restore();
}

void CollapsibleSection::peindreTraitModifie(QPainter& p, const QRect& r, double radius) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrondi;
    arrondi.addRoundedRect(QRectF(r), radius, radius);
    // The clip bends the stripe's ends along the corners; restore() then gives the caller its own
    // clip back.
    p.setClipPath(arrondi);
    p.fillRect(QRectF(r.x(), r.y(), 2, r.height()), theme::detail::gJetons.acc);
    p.restore();
}

void CollapsibleSection::viserSurvolEnTete(double cible) {
    if (sectionPreuve() || reglages::reduireLesAnimations()) {
        animationSurvol_.stop();
        survolEnTete_ = cible;
        // No animation tick will rebuild the sheet on this path, so it is done here.
        restylerEnTete();
        return;
    }
    const bool enCours = animationSurvol_.state() == QAbstractAnimation::Running;
    // Already heading there: a restart would stretch the fade. The exact comparison works because
    // the targets are the constants 0.0 and 1.0.
    if (enCours && animationSurvol_.endValue().toDouble() == cible) return;
    if (!enCours && survolEnTete_ == cible) return;
    animationSurvol_.stop();
    // Starts from the current progress: leaving at 0.4 fades from 0.4 to 0, with no jump to full
    // hover.
    animationSurvol_.setStartValue(survolEnTete_);
    animationSurvol_.setEndValue(cible);
    animationSurvol_.setDuration(120);
    animationSurvol_.start();
}

void CollapsibleSection::menuSolo(const QPoint& global) {
    QMenu menu(this);
    QAction* solo = menu.addAction(tr("Mode Solo (un panneau à la fois)"));
    solo->setCheckable(true);
    solo->setChecked(QSettings().value(QStringLiteral("sections/modeSolo"), false).toBool());
    // Connected after setChecked, so showing the current value does not write it back.
    connect(solo, &QAction::toggled, this, [this](bool actif) {
        QSettings().setValue(QStringLiteral("sections/modeSolo"), actif);
        // Turning the mode on closes the siblings at once if this section is open; if it is
        // closed, they stay until the next opening.
        if (actif && expanded_) setExpandedSoloSweep();
    });
    menu.exec(global);
}

bool CollapsibleSection::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == summaryLabel_) {
        if (resumeSousTitre_ && (type == QEvent::Resize || type == QEvent::Show || type == QEvent::FontChange ||
                                 type == QEvent::StyleChange))
            actualiserResume();
        // The labels are only observed; their events go on to them untouched.
        return false;
    }
    if (watched == titleLabel_) {
        // These events can move the title text or change its width, and the summary is positioned
        // from both.
        if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Polish ||
            type == QEvent::FontChange || type == QEvent::StyleChange)
            placerResume();
        return false;
    }
    if (watched != header_) return QWidget::eventFilter(watched, event);
    switch (type) {
    case QEvent::Resize:
        trait_->setGeometry(0, 0, 2, header_->height());
        return QWidget::eventFilter(watched, event);
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // The press changes only the look; the toggle waits for the release.
            presseEnTete_ = true;
            restylerEnTete();
        }
        return false;
    case QEvent::MouseButtonRelease: {
        if (presseEnTete_) {
            presseEnTete_ = false;
            restylerEnTete();
        }
        // Qt sends two releases for a double-click, so a foldable section toggles twice and ends
        // in the state it started from.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && repliable_) setExpanded(!expanded_);
        return true;
    }
    case QEvent::MouseButtonDblClick:
        // With the option off, a double-click goes through the ordinary handling.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && reinitAuDoubleClic) {
            emit resetRequested();
            return true;
        }
        return QWidget::eventFilter(watched, event);
    case QEvent::Enter:
        viserSurvolEnTete(1.0);
        return false;
    case QEvent::Leave:
        // Cleared before the fade starts, so the sheets built during it no longer use the pressed
        // colour.
        presseEnTete_ = false;
        viserSurvolEnTete(0.0);
        return false;
    case QEvent::ContextMenu:
        menuSolo(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    case QEvent::HoverEnter:
        // The reset button appears only when there is activity; the added action buttons appear
        // regardless.
        if (hasActivity_) resetButton_->show();
        for (QToolButton* b : headerActions_) b->show();
        return false;
    case QEvent::HoverLeave:
        resetButton_->hide();
        for (QToolButton* b : headerActions_) b->hide();
        return false;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace vantorel

#include "moc_collapsible_section.cpp"
