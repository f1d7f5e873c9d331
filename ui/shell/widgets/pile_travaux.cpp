/*
 * Shows running jobs as thin bars in the host's corner, and one shared card with the details of
 * the job being looked at. Jobs are registered by rank with ajouter, then shown and removed by
 * that rank; placer lays out the bars and, through placerCarte, the card above them. The card's
 * content is pulled from the job's detail function whenever it opens or refreshes. Events of the
 * host, bars and card all arrive in eventFilter, which opens the card, closes it or starts a short
 * timer that decides whether the pointer has really left.
 */
#include "ui/shell/widgets/pile_travaux.h"

#include "platform/fenetre_native.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/attente_ronde.h"
#include "ui/shell/widgets/fondu_surface.h"
#include "ui/shell/widgets/theme.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QSinglePointEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Writes #AARRGGBB, so transparency survives in the style sheet: white at alpha 26 becomes
// #1affffff.
QString argbPile(const QColor& c) { return c.name(QColor::HexArgb); }

QColor couleurPile(const char* hex, int alpha = 255) {
    QColor c = QColor::fromString(QLatin1String(hex));
    c.setAlpha(alpha);
    return c;
}

// The card's sheet for the current appearance.
QString feuilleCarteTravail() {
    using namespace vantorel::theme::detail;
    QColor fond, bord, titre, etat;
    if (gTheme == 0) {
        fond = gJetons.raised;
        bord = gJetons.bord;
        titre = gJetons.txt;
        etat = gJetons.txtdim;
    } else if (gTheme == 2) {
        fond = couleurPile("#f4f4f4");
        bord = couleurPile("#d0d0d0");
        titre = couleurPile("#1c1c1c");
        etat = couleurPile("#5a5a5a");
    } else {
        titre = couleurPile("#ffffff");
        etat = couleurPile("#999999");
        bord = couleurPile("#383838");
        // The grey variant gives way to glass; the translucent colours below apply only while
        // glass is not forced opaque.
        fond = couleurPile(gNuit == 1 && !gVerre ? "#2c2c2c" : "#1c1c1c");
        if (gVerre && !vantorel::verre::detail::gOpaque) {
            fond = couleurPile("#1c1c1c", 230);
            bord = couleurPile("#ffffff", 26);
        }
    }
    return QStringLiteral("#carteTravail { background: %1; border: %2px solid %3; border-radius: %4px; }"
                          "#carteTravailTexte { color: %5; background: transparent; }"
                          "#carteTravailEtat { color: %6; background: transparent; }")
        .arg(argbPile(fond))
        .arg(1)
        .arg(argbPile(bord))
        .arg(8)
        .arg(argbPile(titre), argbPile(etat));
}

// Mouse focus is left out because a click opens the card through its own release event.
bool ouvertureParClavier(Qt::FocusReason raison) {
    return raison == Qt::TabFocusReason || raison == Qt::BacktabFocusReason || raison == Qt::ShortcutFocusReason;
}

} // namespace

namespace vantorel {

PileTravaux::PileTravaux(QWidget* hote) : QObject(hote), hote_(hote) {
    hote->installEventFilter(this);

    carte_ = new QFrame(hote);
    carte_->setObjectName(QStringLiteral("carteTravail"));
    carte_->setFocusPolicy(Qt::NoFocus);
    auto* mise = new QVBoxLayout(carte_);
    mise->setContentsMargins(12, 10, 12, 10);
    mise->setSpacing(6);

    auto* tete = new QHBoxLayout;
    tete->setContentsMargins(0, 0, 0, 0);
    tete->setSpacing(8);
    rondCarte_ = new AttenteRonde(QString(), carte_, 14);
    rondCarte_->setObjectName(QStringLiteral("carteTravailRond"));
    texteCarte_ = new QLabel(carte_);
    texteCarte_->setObjectName(QStringLiteral("carteTravailTexte"));
    texteCarte_->setWordWrap(false);
    texteCarte_->setMinimumWidth(1);
    // With its width hint ignored, a long title cannot widen the card.
    texteCarte_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    annulerCarte_ = new QToolButton(carte_);
    annulerCarte_->setObjectName(QStringLiteral("carteTravailAnnuler"));
    annulerCarte_->setText(tr("Annuler"));
    annulerCarte_->setFocusPolicy(Qt::StrongFocus);
    annulerCarte_->setProperty("arAnnuler", true);
    connect(annulerCarte_, &QToolButton::clicked, this, &PileTravaux::cliquerAnnuler);
    tete->addWidget(rondCarte_, 0, Qt::AlignVCenter);
    tete->addWidget(texteCarte_, 1, Qt::AlignVCenter);
    tete->addWidget(annulerCarte_, 0, Qt::AlignVCenter);
    mise->addLayout(tete);

    etatCarte_ = new QLabel(carte_);
    etatCarte_->setObjectName(QStringLiteral("carteTravailEtat"));
    etatCarte_->setWordWrap(true);
    mise->addWidget(etatCarte_);

    actionsCarte_ = new QWidget(carte_);
    actionsCarte_->setObjectName(QStringLiteral("carteTravailActions"));
    auto* rangee = new QHBoxLayout(actionsCarte_);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(8);
    // This stretch stays at index 0 for good; remplirCarte clears the row from index 1 on.
    rangee->addStretch(1);
    mise->addWidget(actionsCarte_);

    theme::reappliquerApparence(carte_, feuilleCarteTravail);
    // The children are filtered as well, since Escape, focus and pointer events go to the widget
    // concerned and not to the card; action buttons get the filter when they are created.
    for (QObject* o : {static_cast<QObject*>(carte_), static_cast<QObject*>(texteCarte_),
                       static_cast<QObject*>(etatCarte_), static_cast<QObject*>(annulerCarte_),
                       static_cast<QObject*>(actionsCarte_)})
        o->installEventFilter(this);

    fonduCarte_ = new FonduSurface(carte_);
    carte_->hide();

    minuteurCouloir_ = new QTimer(this);
    minuteurCouloir_->setSingleShot(true);
    minuteurCouloir_->setInterval(120);
    connect(minuteurCouloir_, &QTimer::timeout, this, &PileTravaux::verifierCouloir);
}

PileTravaux::~PileTravaux() = default;

// The pointer aims into travaux_ and must not be kept across ajouter, which appends and sorts.
PileTravaux::Travail* PileTravaux::parRang(int rang) {
    for (Travail& t : travaux_)
        if (t.rang == rang) return &t;
    return nullptr;
}

const PileTravaux::Travail* PileTravaux::parRang(int rang) const {
    for (const Travail& t : travaux_)
        if (t.rang == rang) return &t;
    return nullptr;
}

PileTravaux::Travail* PileTravaux::parTrait(QObject* objet) {
    for (Travail& t : travaux_)
        if (t.trait == objet) return &t;
    return nullptr;
}

bool PileTravaux::present(int rang) const {
    const Travail* t = parRang(rang);
    return t != nullptr && t->montre;
}

// Makes the bar a child of the host and leaves it hidden until montrer. Ranks must be distinct,
// because lookups stop at the first match; a null bar is ignored.
void PileTravaux::ajouter(int rang, QWidget* trait, std::function<DetailTravail()> detail) {
    if (trait == nullptr) return;
    trait->setParent(hote_);
    trait->setProperty("arPassagerCoin", true);
    trait->setFixedSize(140, 10);
    trait->setFocusPolicy(Qt::StrongFocus);
    trait->setAttribute(Qt::WA_Hover, true);
    trait->installEventFilter(this);
    auto* fondu = new FonduSurface(trait);
    trait->hide();
    travaux_.append(Travail{rang, trait, std::move(detail), fondu, false});
    // The order of ranks is the order of places: the lowest sits rightmost in a row, or at the
    // bottom of a stack.
    std::sort(travaux_.begin(), travaux_.end(), [](const Travail& a, const Travail& b) { return a.rang < b.rang; });
}

void PileTravaux::montrerTrait(Travail& t) {
    // The bar is still hidden here, but montre is already true, so placer gives it its place
    // before it fades in.
    placer();
    t.fondu->apparaitre();
    t.trait->raise();
    emit geometrieChangee();
}

void PileTravaux::montrer(int rang) {
    Travail* t = parRang(rang);
    if (t == nullptr) return;
    if (!t->montre) {
        t->montre = true;
        montrerTrait(*t);
    } else if (t->fondu->enDisparition) {
        montrerTrait(*t);
    }
    // A repeated call for a job already shown serves to refresh its open card.
    if (rang == ouvert_) rafraichir();
}

void PileTravaux::placer() {
    if (hote_ == nullptr) return;
    QList<QWidget*> places;
    // A bar that is fading out still holds its place, so the others do not jump under it.
    // isHidden() rather than isVisible() keeps this right while the host itself is not on screen.
    for (const Travail& t : std::as_const(travaux_))
        if (t.montre || !t.trait->isHidden()) places.append(t.trait);
    const QRect ancre = ancre_ ? ancre_() : QRect();
    const qsizetype n = places.size();
    const bool ancreValide = ancre.left() <= ancre.right() && ancre.top() <= ancre.bottom();
    // Each bar needs 140 px plus a 6 px gap: three go in a row when the anchor is at least 438
    // wide, otherwise all are stacked. An empty anchor also leads to the stack.
    if (ancreValide && n >= 1 && n * 146 <= ancre.width()) {
        enLigne_ = true;
        const int haut = ancre.top() + (ancre.height() - 4) / 2 - 6;
        // An anchor whose right() is 999 puts the first bar at 854 and the next at 708.
        int gauche = ancre.right() - 5 - 140;
        for (QWidget* w : places) {
            w->move(gauche, haut);
            gauche -= 146;
        }
    } else {
        enLigne_ = false;
        // In a host of 800 by 600 the bars start at x 646, at y 580, then 564, going up.
        const int gauche = hote_->width() - 154;
        int haut = hote_->height() - 20;
        for (QWidget* w : places) {
            w->move(gauche, haut);
            haut -= 16;
        }
    }
    if (!carte_->isHidden()) placerCarte();
}

QRect PileTravaux::zoneTraits() const {
    QRect u;
    for (const Travail& t : travaux_)
        if (!t.trait->isHidden()) u = u.united(t.trait->geometry());
    return u;
}

void PileTravaux::placerCarte() {
    const int W = hote_->width();
    const int H = hote_->height();
    // The usual width is the host's less 14 px on each side, between 140 and 320: a host 200 wide
    // gives 172.
    const int w = compacte_ ? carte_->minimumSizeHint().width() : std::clamp(W, 168, 348) - 28;
    carte_->setFixedWidth(w);
    // The layout must take in the texts just set before it is asked for a height.
    if (carte_->layout() != nullptr) carte_->layout()->activate();
    const int voulue = carte_->hasHeightForWidth() ? carte_->heightForWidth(w) : carte_->sizeHint().height();
    const int h = std::max(voulue, carte_->minimumSizeHint().height());
    carte_->setFixedHeight(h);

    const QRect u = zoneTraits();
    int x = 0;
    if (enLigne_ && u.isValid()) {
        // Aligns the card's right edge with the bars, then keeps 14 px free at both sides. With W
        // 400, w 320 and bars ending at 393, x would be 74 and is cut to 66. The inner max keeps
        // the limit at 14 or more when the host is too narrow.
        x = u.right() - w + 1;
        if (x < 14) x = 14;
        else x = std::min(x, std::max(W - w, 28) - 14);
    } else {
        x = W - w - 14;
    }
    // The card stands above the highest bar and above any obstacle that crosses its own column;
    // obstacles beside that column do not matter. Rectangles are in host coordinates.
    int bas = u.isValid() ? std::min(H, u.top()) : H;
    if (obstacles_) {
        const QRect colonne(x, 0, w, H);
        for (const QRect& r : obstacles_())
            if (r.isValid() && r.intersects(colonne)) bas = std::min(bas, r.top());
    }
    // Leaves 8 px below the card; when there is too little height it stops at the host's top edge.
    carte_->move(x, std::max(0, bas - h - 8));
    carte_->raise();
}

void PileTravaux::definirObstacles(std::function<QList<QRect>()> f) { obstacles_ = std::move(f); }

void PileTravaux::definirAncre(std::function<QRect()> f) {
    ancre_ = std::move(f);
    placer();
}

void PileTravaux::ouvrirInterne(int rang, bool epingler) {
    Travail* t = parRang(rang);
    if (t == nullptr || !t->montre) return;
    ouvert_ = rang;
    // The pin is only ever set here: hovering over a bar while the card is pinned does not release
    // it, fermerDetail does.
    if (epingler) epinglee_ = true;
    const DetailTravail d = t->detail ? t->detail() : DetailTravail{};
    remplirCarte(d);
    // Placed after filling, because the height depends on the content.
    placerCarte();
    fonduCarte_->apparaitre();
    carte_->raise();
}

void PileTravaux::remplirCarte(const DetailTravail& d) {
    // Gives the title between 40 and 176 px; the full text stays in the tooltip and the accessible
    // name.
    const int largeurTitre = std::clamp(hote_->width(), 184, 320) - 144;
    texteCarte_->setText(texteCarte_->fontMetrics().elidedText(d.titre, Qt::ElideMiddle, largeurTitre));
    texteCarte_->setToolTip(d.titre);
    carte_->setAccessibleName(d.titre);
    rondCarte_->setVisible(d.attente);
    rondCarte_->setToolTip(d.titre);
    rondCarte_->setAccessibleName(d.titre);

    QString s;
    // A cancellation under way hides the job's own state, and comes before the notice that the
    // step cannot be interrupted.
    if (d.annulationEnCours) {
        s = tr("Annulation en cours…");
    } else if (d.ininterruptible) {
        const QString fixe = tr("Cette étape ne peut pas être interrompue.");
        s = d.etat.isEmpty() ? fixe : d.etat + QLatin1Char('\n') + fixe;
    } else {
        s = d.etat;
    }
    etatCarte_->setText(s);
    etatCarte_->setVisible(!s.isEmpty());

    annulerOuvert_ = d.annuler;
    // During a cancellation the button stays visible but disabled.
    const bool annulerVisible = (d.annulable || d.annulationEnCours) && !d.ininterruptible;
    annulerCarte_->setVisible(annulerVisible);
    annulerCarte_->setEnabled(d.annulable && !d.annulationEnCours);
    annulerCarte_->setToolTip(d.aideAnnuler);

    QLayout* rangee = actionsCarte_->layout();
    while (rangee->count() > 1) {
        QLayoutItem* item = rangee->takeAt(1);
        if (QWidget* w = item->widget()) {
            w->hide();
            // The refill may come from a click on one of these very buttons, so deletion waits for
            // the event loop; hiding takes the button off the card meanwhile.
            w->deleteLater();
        }
        // takeAt hands the layout item over to the caller.
        delete item;
    }
    for (const ActionTravail& a : d.actions) {
        auto* bouton = new QToolButton(actionsCarte_);
        bouton->setObjectName(a.nomObjet);
        bouton->setText(a.texte);
        bouton->setFocusPolicy(Qt::StrongFocus);
        bouton->installEventFilter(this);
        if (a.declencher) connect(bouton, &QToolButton::clicked, this, [f = a.declencher] { f(); });
        rangee->addWidget(bouton);
    }
    actionsCarte_->setVisible(!d.actions.isEmpty());

    // A job that only waits, with no action and no cancel button, shrinks to the round indicator;
    // its title and state move to the card's tooltip.
    compacte_ = d.attente && d.actions.isEmpty() && !annulerVisible;
    texteCarte_->setVisible(!compacte_);
    if (compacte_) {
        etatCarte_->setVisible(false);
        carte_->setToolTip(s.isEmpty() ? d.titre : d.titre + QLatin1Char('\n') + s);
    } else {
        carte_->setToolTip(QString());
    }
}

void PileTravaux::rafraichir() {
    if (ouvert_ < 0) return;
    Travail* t = parRang(ouvert_);
    if (t != nullptr && t->montre) {
        remplirCarte(t->detail ? t->detail() : DetailTravail{});
        if (!carte_->isHidden()) placerCarte();
    } else {
        fermerDetail();
    }
}

void PileTravaux::retirer(int rang) {
    Travail* t = parRang(rang);
    if (t == nullptr) return;
    // Read before the changes below, so that removing a job that was not showing causes neither a
    // new layout nor a signal.
    const bool visible = t->montre || !t->trait->isHidden();
    t->montre = false;
    t->fondu->masquerAussitot();
    if (rang == ouvert_) fermerDetail();
    if (visible) {
        placer();
        emit geometrieChangee();
    }
}

void PileTravaux::retirerApresSucces(int rang) {
    Travail* t = parRang(rang);
    if (t == nullptr) return;
    t->montre = false;
    if (rang == ouvert_) fermerDetail();
    t->fondu->disparaitre();
    // The others close the gap only after 200 ms, to leave the bar time to fade. The job is looked
    // up again by rank, and nothing is done if it has been shown again meanwhile.
    QTimer::singleShot(200, Qt::PreciseTimer, this, [this, rang] {
        const Travail* e = parRang(rang);
        if (e == nullptr || e->montre) return;
        placer();
        emit geometrieChangee();
    });
}

void PileTravaux::fermerDetail() {
    minuteurCouloir_->stop();
    epinglee_ = false;
    // Cleared at once, although the card may remain on screen while it fades; verifierCouloir then
    // finds no open job and stops there.
    ouvert_ = -1;
    annulerOuvert_ = nullptr;
    fonduCarte_->disparaitre();
}

void PileTravaux::verifierCouloir() {
    if (ouvert_ < 0 || carte_->isHidden() || epinglee_) return;
    const Travail* t = parRang(ouvert_);
    QWidget* focus = QApplication::focusWidget();
    // Keyboard focus in the card or on its bar keeps the card open wherever the pointer is.
    if (focus != nullptr && (focus == carte_ || carte_->isAncestorOf(focus) || (t != nullptr && focus == t->trait)))
        return;
    // The corridor is the rectangle around both card and bar, so the pointer can cross the gap
    // between them. No leave event comes from that gap, which is why the timer restarts itself and
    // looks again every 120 ms while the pointer is inside.
    QRect couloir = carte_->geometry();
    if (t != nullptr) couloir = couloir.united(t->trait->geometry());
    if (couloir.contains(hote_->mapFromGlobal(QCursor::pos()))) minuteurCouloir_->start();
    else fermerDetail();
}

void PileTravaux::cliquerAnnuler() {
    // Disabled before the call to block a second click; the refresh at the end sets the button
    // again from the job's current detail.
    annulerCarte_->setEnabled(false);
    if (annulerOuvert_) {
        const std::function<void()> annuler = annulerOuvert_;  // the call may refill the card
        annuler();
    }
    rafraichir();
}

bool PileTravaux::filtrerTrait(Travail& t, QEvent* evenement) {
    const int r = t.rang;
    switch (evenement->type()) {
    case QEvent::MouseButtonRelease:
        // A click pins the card, so moving the pointer away no longer closes it.
        ouvrirInterne(r, true);
        return true;
    case QEvent::KeyPress: {
        const int touche = static_cast<QKeyEvent*>(evenement)->key();
        if (touche == Qt::Key_Return || touche == Qt::Key_Enter || touche == Qt::Key_Space) {
            ouvrirInterne(r, true);
            // Focus goes into the card, so that the next key acts there: on the cancel button if
            // it can be used, else on the card, which still receives Escape.
            if (annulerCarte_->isVisible() && annulerCarte_->isEnabled())
                annulerCarte_->setFocus(Qt::OtherFocusReason);
            else
                carte_->setFocus(Qt::OtherFocusReason);
            return true;
        }
        // With no card open, Escape is left to the rest of the window.
        if (touche == Qt::Key_Escape && ouvert_ >= 0) {
            fermerDetail();
            return true;
        }
        return false;
    }
    case QEvent::FocusIn:
        if (ouvertureParClavier(static_cast<QFocusEvent*>(evenement)->reason())) ouvrirInterne(r, false);
        return false;
    case QEvent::FocusOut:
    case QEvent::Leave:
    case QEvent::HoverLeave:
        minuteurCouloir_->start();
        return false;
    case QEvent::Enter:
    case QEvent::HoverEnter: {
        const auto* pointeur = dynamic_cast<QSinglePointEvent*>(evenement);
        // Ignores an entry event whose position is not inside the bar.
        if (pointeur == nullptr || !t.trait->rect().contains(pointeur->position().toPoint())) return false;
        // One entry can bring both Enter and HoverEnter; the test keeps the second from refilling
        // the card and starting its fade again. A card that is fading out is reopened.
        const bool dejaOuverte = ouvert_ == r && carte_->isVisible() && !fonduCarte_->enDisparition;
        if (!dejaOuverte) ouvrirInterne(r, false);
        minuteurCouloir_->stop();
        return false;
    }
    default:
        return false;
    }
}

bool PileTravaux::eventFilter(QObject* objet, QEvent* evenement) {
    if (objet == hote_) {
        // The host is only watched: its events are never consumed.
        if (evenement->type() == QEvent::Resize) placer();
        return false;
    }
    if (Travail* t = parTrait(objet)) return filtrerTrait(*t, evenement);
    switch (evenement->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(evenement)->key() != Qt::Key_Escape) return false;
        // Focus returns to the bar before the card closes, with a reason that does not count as
        // keyboard opening, so the card does not reopen. The focus change may start the timer,
        // which fermerDetail then stops.
        if (Travail* t = parRang(ouvert_)) t->trait->setFocus(Qt::OtherFocusReason);
        fermerDetail();
        return true;
    case QEvent::FocusOut:
    case QEvent::Leave:
        // Moving from the card to one of its children also lands here; the delayed check sees the
        // pointer still in the corridor and keeps the card.
        minuteurCouloir_->start();
        return false;
    case QEvent::Enter:
        minuteurCouloir_->stop();
        return false;
    default:
        return false;
    }
}

} // namespace vantorel

#include "moc_pile_travaux.cpp"
