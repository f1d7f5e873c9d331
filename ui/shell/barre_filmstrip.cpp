/*
 * Builds the bar in the constructor, one button after another through fabriquer, which appends to
 * the row layout, so creation order is screen order. Icons and style sheet are produced by
 * callbacks that read the global theme tokens when they run, which lets the same code serve a
 * later appearance change. State flows one way: appliquerEtat and setBandeVisible store what they
 * are given and repaint the buttons from it, while clicks on the toggle, fit, 100 % and
 * before/after only emit signals. The remaining buttons have no connection here and are reached
 * through the accessors.
 */
#include "ui/shell/barre_filmstrip.h"

#include "platform/fenetre_native.h"
#include "ui/library/views/barres.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>

namespace vantorel {

namespace {

// All three conditions must hold: gVerre on, theme number 1 and gOpaque off. Otherwise the style
// sheet uses the opaque token colours.
bool barreFilmstripVerre() {
    return theme::detail::gVerre && theme::detail::gTheme == 1 && !verre::detail::gOpaque;
}

// Only the third colour differs between callers: acchi for the filmstrip toggle, the plain dim
// text colour for the two flag buttons.
QIcon barreFilmstripIconeEtats(int fonction, const QColor& coche) {
    const theme::Jetons& j = theme::detail::gJetons;
    return barres::iconeEtats(barres::Fonction(fonction), 15, sf::Graisse::Regular,
                              sf::CouleursEtats{j.txtdim, j.txtdim, coche, j.txtdis});
}

}  // namespace

QString BarreFilmstrip::feuilleDeStyle() {
    const theme::Jetons& j = theme::detail::gJetons;
    const bool verre = barreFilmstripVerre();
    const QString bord = verre ? QStringLiteral("transparent") : j.bord.name();
    const QString survol = verre ? QStringLiteral("rgba(255,255,255,0.10)") : j.hoverbg.name();
    // The first arg call fills %1 to %4 in one pass; each later call fills the lowest marker left,
    // so red, green and blue must follow in that order for %5, %6 and %7. The star rule carries
    // two ids and therefore wins over the general hover rule, leaving stars without a hover
    // background. The QFrame rule paints the separators in the border colour, so they turn
    // transparent along with the border in glass mode.
    return QStringLiteral(
               "#developBottomToolbar{background:transparent;border-top:1px solid %1;}"
               "#developBottomToolbar QToolButton{font-size:11px;min-width:0;min-height:0;padding:0;border:0;"
               "border-radius:4px;color:%2;background:transparent;}"
               "#developBottomToolbar QToolButton:hover{background:%3;}"
               "#developBottomToolbar QToolButton:checked{background:%3;}"
               "#developBottomToolbar QToolButton#etoileBarre,#developBottomToolbar QToolButton#etoileBarre:hover"
               "{background:transparent;}"
               "#developBottomToolbar QToolButton:disabled{color:%4;}"
               "#developBottomToolbar QToolButton::menu-indicator{image:none;width:0;}"
               "#developBottomToolbar QFrame{background:%1;border:0;}"
               "#developBottomToolbar QToolButton#filmstripToggle:checked{background:rgba(%5,%6,%7,32);"
               "border-radius:6px;}")
        .arg(bord, j.txt.name(), survol, j.txtdim.name())
        .arg(j.acc.red())
        .arg(j.acc.green())
        .arg(j.acc.blue());
}

BarreFilmstrip::BarreFilmstrip(QWidget* parent) : QWidget(parent) {
    // The style sheet selects on this name; changing one without the other drops all the styling.
    setObjectName(QStringLiteral("developBottomToolbar"));
    // A plain QWidget subclass does not paint its style sheet border or background without this
    // attribute.
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(34);
    // Must exist before the first fabriquer or separateur call, since both fetch it through
    // layout(). The margins leave 34 - 3 - 4 = 27 pixels for buttons 26 high.
    auto* rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(0, 3, 0, 4);
    rangee->setSpacing(3);
    theme::reappliquerApparence(this, &BarreFilmstrip::feuilleDeStyle);

    static const char* const kNomsVues[] = {"developBottomToolbar.vue.grillePhoto",
                                            "developBottomToolbar.vue.grilleCarree",
                                            "developBottomToolbar.vue.comparer"};
    // The loop index doubles as the barres::Fonction value, and marquerVue relies on the same
    // match.
    for (int n = 0; n < 3; ++n) {
        vues_[size_t(n)] = fabriquer(n);
        vues_[size_t(n)]->setObjectName(QString::fromLatin1(kNomsVues[n]));
    }

    bascule_ = fabriquer(barres::BandeVignettes);
    bascule_->setObjectName(QStringLiteral("filmstripToggle"));
    bascule_->setCheckable(true);
    theme::attacherGesteApparence(bascule_, [this] {
        bascule_->setIcon(barreFilmstripIconeEtats(barres::BandeVignettes, theme::detail::gJetons.acchi));
    });
    bascule_->setChecked(bandeVisible_);
    // Qt has already flipped the check when clicked is emitted, so it is put back to bandeVisible_
    // until setBandeVisible reports the real change.
    connect(bascule_, &QToolButton::clicked, this, [this] {
        // The check mark follows the strip, not the click.
        bascule_->setChecked(bandeVisible_);
        emit basculeBandeDemandee();
    });

    separateur();
    for (int i = 0; i < 5; ++i) {
        QToolButton* etoile = fabriquer(barres::Noter);
        etoile->setObjectName(QStringLiteral("etoileBarre"));
        // Rating with the mouse leaves the keyboard focus where it was.
        etoile->setFocusPolicy(Qt::NoFocus);
        etoile->setToolTip(barres::infobulleNote(i + 1));
        etoile->setAccessibleName(barres::infobulleNote(i + 1));
        // Reads etat_.note when it runs instead of capturing a rating, so a redraw after a theme
        // change shows the current stars.
        theme::attacherGesteApparence(etoile, [this, etoile, i] {
            etoile->setIcon(barres::icone(barres::Noter, 15, sf::Graisse::Regular, theme::detail::gJetons.txtdim,
                                          i < etat_.note));
        });
        boutons_[size_t(i)] = etoile;
    }
    // Two numberings meet here: the first of each pair is the slot in boutons_, the second the
    // barres function that picks the icon.
    for (const auto& [indice, fonction] : {std::pair{int(Retenir), int(barres::Retenir)},
                                           std::pair{int(EnleverDrapeau), int(barres::EnleverDrapeau)}}) {
        QToolButton* b = fabriquer(fonction);
        b->setCheckable(true);
        // A structured binding cannot be captured by a lambda before C++20, hence the plain copy.
        const int f = fonction;
        theme::attacherGesteApparence(b, [b, f] { b->setIcon(barreFilmstripIconeEtats(f, theme::detail::gJetons.txtdim)); });
        boutons_[size_t(indice)] = b;
    }
    separateur();

    boutons_[Copier] = fabriquer(barres::CopierReglages);
    boutons_[Coller] = fabriquer(barres::CollerReglages);
    // Pushes everything added afterwards to the right end of the bar.
    rangee->addStretch(1);
    boutons_[Adapter] = fabriquer(barres::AdapterFenetre);
    boutons_[Adapter]->setText(tr("Adapter"));
    boutons_[Adapter]->setToolButtonStyle(Qt::ToolButtonTextOnly);
    boutons_[Adapter]->setFixedWidth(58);
    cent_ = fabriquer(barres::Zoom100);
    cent_->setText(tr("100 %"));
    cent_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    cent_->setFixedWidth(48);
    avantApres_ = fabriquer(barres::AvantApres);
    separateur();

    connect(boutons_[Adapter], &QToolButton::clicked, this, [this] { emit zoomDemande(0); });
    connect(cent_, &QToolButton::clicked, this, [this] { emit zoomDemande(1); });
    connect(avantApres_, &QToolButton::clicked, this, &BarreFilmstrip::avantApresDemande);
}

QToolButton* BarreFilmstrip::fabriquer(int fonction) {
    auto* b = new QToolButton(this);
    b->setFixedSize(26, 26);
    b->setIconSize(QSize(15, 15));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Marked without a shortcut at first; marquerVue marks the view buttons again with theirs.
    barres::marquer(b, barres::Fonction(fonction), QKeySequence());
    theme::attacherGesteApparence(b, [b, fonction] {
        b->setIcon(barres::icone(barres::Fonction(fonction), 15, sf::Graisse::Regular, theme::detail::gJetons.txtdim,
                                 false));
    });
    layout()->addWidget(b);
    return b;
}

void BarreFilmstrip::separateur() {
    // The cast holds because the constructor installs a QHBoxLayout and nothing here replaces it.
    auto* rangee = static_cast<QHBoxLayout*>(layout());
    rangee->addSpacing(5);
    auto* trait = new QFrame(this);
    trait->setFixedSize(1, 14);
    rangee->addWidget(trait);
    rangee->addSpacing(5);
}

void BarreFilmstrip::marquerVue(int n, const QKeySequence& raccourci) {
    if (n < 0 || n > 2) return;
    barres::marquer(vues_[size_t(n)], barres::Fonction(n), raccourci);
}

void BarreFilmstrip::setBandeVisible(bool visible) {
    bandeVisible_ = visible;
    // setChecked does not emit clicked, so answering the toggle this way cannot send the request
    // again.
    bascule_->setChecked(visible);
}

void BarreFilmstrip::appliquerEtat(const Etat& etat) {
    // Compared before etat_ is overwritten, otherwise the stars would never be redrawn.
    const bool noteChangee = etat.note != etat_.note;
    etat_ = etat;
    for (int i = 0; i < 5; ++i) {
        QToolButton* etoile = boutons_[size_t(i)];
        etoile->setEnabled(etat.actif);
        // A rating of 3 fills stars 0, 1 and 2; both 0 and -1 leave all five empty.
        if (noteChangee)
            etoile->setIcon(barres::icone(barres::Noter, 15, sf::Graisse::Regular, theme::detail::gJetons.txtdim,
                                          i < etat.note));
    }
    boutons_[Retenir]->setEnabled(etat.actif);
    // A mixed flag, 2, matches neither test, so both flag buttons end up unchecked.
    boutons_[Retenir]->setChecked(etat.drapeau == 1);
    boutons_[EnleverDrapeau]->setEnabled(etat.actif);
    boutons_[EnleverDrapeau]->setChecked(etat.drapeau == 0);
    boutons_[Copier]->setEnabled(etat.actif);
    boutons_[Coller]->setEnabled(etat.actif && etat.arme);
    // Depends on arme alone: with settings copied but no target photo, the button is disabled yet
    // keeps its usual tooltip.
    const QString aide = etat.arme ? barres::infobulle(barres::CollerReglages, QKeySequence())
                                   : tr("Copiez d'abord les réglages d'une photo.");
    boutons_[Coller]->setToolTip(aide);
}

}  // namespace vantorel

#include "moc_barre_filmstrip.cpp"
