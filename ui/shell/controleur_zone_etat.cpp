// The status surfaces of the main window: the bubble, the discreet line and
// the job rows, and the one entry point every feature reports through.
#include "ui/shell/indicateur_preparation.h"
#include "ui/shell/libelle_bulle.h"
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/controleur_zone_etat.h"

#include "ai/installation/service_installation.h"
#include "ai/installation/service_preparation.h"
#include "metadata/formulation_comptes.h"
#include "ui/library/library_model.h"
#include "ui/library/preview_pyramid.h"
#include "ui/library/thumbnail_loader.h"
#include "ui/library/views/grid_toolbar.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/fondu_surface.h"
#include "ui/shell/widgets/pile_travaux.h"
#include "ui/shell/widgets/theme.h"

#include <QEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMessageBox>
#include <QPainter>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>

namespace vantorel {

// The constructor only stores the two addresses. The widget pointers stay null until
// construireZoneEtat runs, which is why many methods below start with a null test.
ControleurZoneEtat::ControleurZoneEtat(MainWindow& fenetre, MainWindow::Private& prive) : fenetre_(&fenetre), d(&prive) {}

// ---- LibelleBulle

LibelleBulle::LibelleBulle(QWidget* parent) : QLabel(parent) {}

// The full text appears as a tooltip when the label had to be cut and no explicit tooltip is set.
// elide_ comes from the last paint, so the answer matches what is on screen. A duration of -1 lets
// Qt derive the display time from the text length.
bool LibelleBulle::event(QEvent* evenement) {
    if (evenement->type() == QEvent::ToolTip && elide_ && toolTip().isEmpty()) {
        auto* aide = static_cast<::QHelpEvent*>(evenement);
        QToolTip::showText(aide->globalPos(), text(), this, QRect(), -1);
        return true;
    }
    return QLabel::event(evenement);
}

QSize LibelleBulle::minimumSizeHint() const {
    QSize taille = QLabel::minimumSizeHint();
    // Without wrapping, QLabel asks for the width of its whole text as a minimum, which would keep
    // the layout from narrowing it. Capping the width at a few letters lets the label shrink and
    // paintEvent elide it. std::min leaves shorter texts with their own smaller minimum.
    if (!wordWrap()) taille.setWidth(std::min(taille.width(), fontMetrics().horizontalAdvance(QStringLiteral("Wwww…"))));
    return taille;
}

void LibelleBulle::paintEvent(QPaintEvent* evenement) {
    if (wordWrap()) {
        elide_ = false;
        QLabel::paintEvent(evenement);
        return;
    }
    QPainter p(this);
    const QRect zone = contentsRect();
    const QString court = fontMetrics().elidedText(text(), Qt::ElideRight, zone.width());
    // Comparing the shortened text with the original is what tells event() that something was cut.
    // The wrapped branch clears the flag, because QLabel then draws the whole text itself.
    elide_ = court != text();
    style()->drawItemText(&p, zone, int(alignment()), palette(), isEnabled(), court, foregroundRole());
}

namespace classe_message_etat {
bool annonceUnEchec(const QString& texte) {
    // The words are matched anywhere in the text and without regard to case, so "Export FAILED"
    // matches "failed" and "erreurs" matches "erreur". Both the straight and the curly apostrophe
    // are listed because they are different characters. A failure reported as an ordinary status
    // needs one of these words to reach the bubble instead of the discreet line.
    static const QStringList kMots = {
        QStringLiteral("échec"),      QStringLiteral("impossible"), QStringLiteral("introuvable"),
        QStringLiteral("illisible"),  QStringLiteral("n'a pas pu"), QStringLiteral("n\u2019a pas pu"),
        QStringLiteral("interrompu"), QStringLiteral("corruption"), QStringLiteral("erreur"),
        QStringLiteral("failed"),     QStringLiteral("failure"),    QStringLiteral("unable"),
        QStringLiteral("could not"),  QStringLiteral("cannot"),     QStringLiteral("not found"),
        QStringLiteral("unreadable"), QStringLiteral("interrupted"), QStringLiteral("corrupt"),
        QStringLiteral("error")};
    for (const QString& mot : kMots)
        if (texte.contains(mot, Qt::CaseInsensitive)) return true;
    return false;
}
} // namespace classe_message_etat

// ---- construction

BarreChargement* ControleurZoneEtat::creerBarrePassagere(QWidget* fenetre, const QString& texte, const QString& nom) {
    auto* barre = new BarreChargement(texte, fenetre, 30000, 10);
    barre->setObjectName(nom);
    barre->setProperty("arPassagerCoin", true);
    barre->definirRedemarrageALAffichage(false);
    return barre;
}

// The order matters. The stack's geometry handler uses statusBubble and statusDiscret without a
// null test, so both are built before it. The bars and the preparation indicator are then
// registered through d->pileTravaux, which must already exist.
void ControleurZoneEtat::construireZoneEtat() {
    construireBulleEtat();
    construireEtatDiscret();
    construirePileTravaux();
    construireBarresTravaux();
    construirePreparation();
}

void ControleurZoneEtat::construireBulleEtat() {
    statusBubble = new QFrame(fenetre_);
    statusBubble->setObjectName(QStringLiteral("statusBubble"));
    statusBubble->setFocusPolicy(Qt::NoFocus);
    auto* rang = new QHBoxLayout(statusBubble);
    rang->setContentsMargins(12, 10, 12, 10);
    rang->setSpacing(10);
    statusMessage = new LibelleBulle(statusBubble);
    statusMessage->setObjectName(QStringLiteral("statusMessage"));
    statusMessage->setWordWrap(true);
    statusBubbleActions = new QWidget(statusBubble);
    statusBubbleActions->setObjectName(QStringLiteral("statusBubbleActions"));
    auto* actions = new QHBoxLayout(statusBubbleActions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    statusBubbleActions->hide();
    statusBubbleFermer = new QToolButton(statusBubble);
    statusBubbleFermer->setObjectName(QStringLiteral("statusBubbleFermer"));
    statusBubbleFermer->setText(tr("Fermer"));
    statusBubbleFermer->setFocusPolicy(Qt::StrongFocus);
    statusBubbleFermer->hide();
    // This class is not a QObject, so the window serves as the context of the connections. They
    // end with the window, and this object must stay alive as long as the window can still deliver
    // their signals.
    QObject::connect(statusBubbleFermer, &QToolButton::clicked, fenetre_, [this] { fermerNotification(); });
    rang->addWidget(statusMessage, 1);
    rang->addWidget(statusBubbleActions, 0, Qt::AlignVCenter);
    rang->addWidget(statusBubbleFermer, 0, Qt::AlignVCenter);

    minuterieBulle = new QTimer(fenetre_);
    minuterieBulle->setSingleShot(true);
    QObject::connect(minuterieBulle, &QTimer::timeout, fenetre_, [this] { appliquerBulleExpiree(); });
    // The enter, leave and focus events of the bubble and its close button pass through the
    // window's event filter. They are the events gererPauseBulle needs to hold the countdown while
    // the user is on the bubble.
    statusBubble->installEventFilter(fenetre_);
    statusBubbleFermer->installEventFilter(fenetre_);
    fonduBulle = new FonduSurface(statusBubble);
    statusBubble->hide();
}

void ControleurZoneEtat::construireEtatDiscret() {
    statusDiscret = new QLabel(fenetre_);
    statusDiscret->setObjectName(QStringLiteral("statusDiscret"));
    // The line floats over the pages, so mouse events must pass through to whatever lies beneath
    // it.
    statusDiscret->setAttribute(Qt::WA_TransparentForMouseEvents);
    statusDiscret->setFocusPolicy(Qt::NoFocus);
    // Plain text keeps a message containing characters such as < or & from being read as rich
    // text.
    statusDiscret->setTextFormat(Qt::PlainText);
    statusDiscret->setWordWrap(false);
    // The style is passed as a function, not as a finished string: it reads gTheme when called, so
    // running it again after a theme change gives the matching colour.
    theme::reappliquerApparence(statusDiscret, [] {
        using namespace theme::detail;
        const QString couleur = gTheme == 1   ? QStringLiteral("#999999")
                                : gTheme == 2 ? QStringLiteral("#5a5a5a")
                                              : gJetons.txtdim.name();
        return QStringLiteral(
                   "#statusDiscret{background:transparent;border:0;padding:0;margin:0;font-size:11px;color:%1;}")
            .arg(couleur);
    });
    fonduDiscret = new FonduSurface(statusDiscret);
    statusDiscret->hide();
    minuterieDiscret = new QTimer(fenetre_);
    minuterieDiscret->setSingleShot(true);
    QObject::connect(minuterieDiscret, &QTimer::timeout, fenetre_, [this] {
        if (fonduDiscret != nullptr) fonduDiscret->disparaitre();
    });
    // The line's place depends on which bars are visible, so a page change moves it if it is
    // showing. A hidden line needs nothing here, since montrerEtatDiscret positions it before it
    // appears.
    if (d->pageStack != nullptr)
        QObject::connect(d->pageStack, &QStackedWidget::currentChanged, fenetre_, [this] {
            if (statusDiscret->isVisible()) positionnerEtatDiscret();
        });
}

void ControleurZoneEtat::construirePileTravaux() {
    d->pileTravaux = new PileTravaux(fenetre_);
    // The obstacles are computed when the stack asks for them, not stored. That is why the methods
    // that show or hide the bubble call placer() afterwards: without it the stack would keep a
    // place chosen for the former bubble.
    d->pileTravaux->definirObstacles([this] {
        QList<QRect> obstacles = ilotsDeCommandes();
        if (statusBubble != nullptr && statusBubble->isVisible())
            obstacles << statusBubble->geometry();
        return obstacles;
    });
    // The bubble and the line are placed again when the stack changes shape. Neither positioning
    // method calls placer(), so this handler does not directly start another placement of the
    // stack.
    QObject::connect(d->pileTravaux, &PileTravaux::geometrieChangee, fenetre_, [this] {
        if (statusBubble->isVisible()) positionnerBulleEtat();
        if (statusDiscret->isVisible()) positionnerEtatDiscret();
    });
    d->pileTravaux->definirAncre([] { return QRect(); });  // the develop filmstrip bar docks it when it lands
    if (d->pageStack != nullptr)
        QObject::connect(d->pageStack, &QStackedWidget::currentChanged, fenetre_, [this] {
            // The zero delay postpones the placement until control returns to the event loop,
            // after the other handlers of the page change have run. The pointer is tested again
            // because the call happens later.
            QTimer::singleShot(0, fenetre_, [this] {
                if (d->pileTravaux != nullptr) d->pileTravaux->placer();
            });
        });
}

void ControleurZoneEtat::construireBarresTravaux() {
    barreImport =
        creerBarrePassagere(fenetre_, tr("Progression de l'import"), QStringLiteral("statusImportProgression"));
    barreImport->setAccessibleName(tr("Progression de l'import"));
    // The number identifies the job in the stack, and montrer, present and retirerApresSucces take
    // the same one: 0 preparation, 1 import, 2 export, 3 gallery, 4 previews, 5 synchronous step.
    // The function builds the card from the current state at the time of the call, so a change in
    // that state shows at the next reading.
    d->pileTravaux->ajouter(1, barreImport, [this] {
        DetailTravail detail;
        detail.titre = d->imports->texteImport;
        // The counts appear once at least one of them is above zero, and then all three are given.
        // With 12 new, 0 duplicates and 1 problem the sum is 13, so the zero is written too. While
        // triImportAffiche is set the counts are left out.
        if (!d->imports->triImportAffiche &&
            d->imports->nouvellesImport + d->imports->doublonsImport + d->imports->problemesImport > 0)
            detail.etat = QStringLiteral("%1, %2, %3")
                              .arg(compteEtNom(d->imports->nouvellesImport, tr("nouvelle")),
                                   compteEtNom(d->imports->doublonsImport, tr("doublon")),
                                   compteEtNom(d->imports->problemesImport, tr("problème")));
        // A range whose maximum does not exceed its minimum has no measurable progress, so the
        // card is shown as waiting.
        detail.attente = barreImport->maximum() <= barreImport->minimum();
        if (d->imports->triImportAffiche) {
            detail.annulationEnCours = false;
            detail.annulable = false;
        } else {
            // Stopping is reported as under way from the request until the worker is gone. Since
            // importAnnule also clears annulable, the card does not offer a second cancellation.
            detail.annulationEnCours = d->imports->importAnnule && d->imports->travailleurImport != nullptr;
            detail.annulable = d->imports->arretImportPossible && !d->imports->importAnnule;
        }
        detail.ininterruptible = d->imports->triImportAffiche;
        detail.annuler = [this] { d->imports->onImportCancelRequested(); };
        detail.aideAnnuler = tr("Arrêter l'import. Les photos déjà entrées au catalogue y restent.");
        return detail;
    });
    statusExportProgression =
        creerBarrePassagere(fenetre_, tr("Progression de l'export"), QStringLiteral("statusExportProgression"));
    d->pileTravaux->ajouter(2, statusExportProgression, [this] {
        DetailTravail detail;
        detail.titre = libelleExport;
        detail.annulationEnCours = annulationExportDemandee;
        // Cancelling needs a live export queue and no earlier request. Once
        // annulationExportDemandee is set, the card changes from cancellable to being cancelled.
        detail.annulable = d->sorties->exportQueue != nullptr && !annulationExportDemandee;
        detail.annuler = [this] { d->sorties->annulerExport(); };
        detail.aideAnnuler = tr("Arrêter l'export. Les fichiers déjà écrits restent sur le disque.");
        return detail;
    });
    statusGalerieProgression =
        creerBarrePassagere(fenetre_, tr("Création de la galerie"), QStringLiteral("statusGalerieProgression"));
    d->pileTravaux->ajouter(3, statusGalerieProgression, [this] {
        DetailTravail detail;
        detail.titre = texteGalerie;
        detail.attente = galerieIndeterminee;
        detail.annulationEnCours = galerieAnnulee;
        detail.annulable = !galerieAnnulee;
        detail.annuler = [this] { d->sorties->arreterGalerie(); };
        detail.aideAnnuler = tr("Arrêter la création de la galerie. Son dossier restera incomplet.");
        return detail;
    });
    statusConstructionApercus =
        creerBarrePassagere(fenetre_, tr("Construction des aperçus"), QStringLiteral("statusConstructionApercus"));
    d->pileTravaux->ajouter(4, statusConstructionApercus, [this] {
        DetailTravail detail;
        detail.titre = tr("Construction des aperçus…");
        detail.attente = true;
        detail.ininterruptible = true;
        return detail;
    });
    statusEtapeSynchrone =
        creerBarrePassagere(fenetre_, tr("Étape en cours"), QStringLiteral("statusEtapeSynchrone"));
    // An empty range marks a step without measurable progress, the same condition the import card
    // reads as waiting.
    statusEtapeSynchrone->setRange(0, 0);
    d->pileTravaux->ajouter(5, statusEtapeSynchrone, [this] {
        DetailTravail detail;
        detail.titre = libelleEtapeSynchrone;
        detail.attente = true;
        detail.ininterruptible = true;
        return detail;
    });
}

// Job 0: the background model preparation.
void ControleurZoneEtat::construirePreparation() {
    d->indicateurPreparation = new IndicateurPreparation(fenetre_);
    // The indicator is both the widget placed in the stack and the source of the card's texts, so
    // title and waiting state cannot drift from what it displays.
    d->pileTravaux->ajouter(0, d->indicateurPreparation, [this] {
        DetailTravail detail;
        detail.titre = d->indicateurPreparation->titre();
        detail.etat = d->indicateurPreparation->attente();
        detail.ininterruptible = true;
        return detail;
    });
    // The indicator may already be active before the connection below exists, in which case no
    // signal would announce it. Its starting state is therefore applied by hand.
    if (d->indicateurPreparation->actif()) d->pileTravaux->montrer(0);
    QObject::connect(d->indicateurPreparation, &IndicateurPreparation::etatChange, fenetre_, [this] {
        // The signal can arrive without a change between active and inactive, for instance for a
        // new text. The job is withdrawn only if it is present, and the stack is refreshed in both
        // cases.
        if (d->indicateurPreparation->actif()) d->pileTravaux->montrer(0);
        else if (d->pileTravaux->present(0)) d->pileTravaux->retirerApresSucces(0);
        d->pileTravaux->rafraichir();
    });
    QObject::connect(d->indicateurPreparation, &IndicateurPreparation::detailDemande, fenetre_,
            [this] { d->pileTravaux->ouvrirInterne(0, true); });
    // The supervisor starts 3 s after the window is built and stops with the
    // application.
    QTimer::singleShot(3000, fenetre_, [] { ServicePreparation::instance()->demarrer(QString()); });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, fenetre_, [] { ServicePreparation::instance()->arreter(); });
    // A newly installed model is prepared in its turn.
    QObject::connect(ServiceInstallation::instance(), &ServiceInstallation::modeleInstalle, fenetre_,
            [] { ServicePreparation::instance()->relancer(); });

    minuterieRetourConstruction = new QTimer(fenetre_);
    // The state of the preview build is polled, not signalled. A tick that finds no change returns
    // at once from rafraichirRetourConstruction.
    minuterieRetourConstruction->setInterval(400);
    QObject::connect(minuterieRetourConstruction, &QTimer::timeout, fenetre_, [this] { rafraichirRetourConstruction(); });
    minuterieRetourConstruction->start();
}

// ---- entry point

void ControleurZoneEtat::updateStatus(const QString& text, GenreEtat genre) {
    if (!text.isEmpty()) {
        // An ordinary text that announces a failure is treated like an important one and forced
        // into the bubble. Other texts go through montrerMessageEtat, which has no action and does
        // not force, so they end on the discreet line.
        if (genre == Important || classe_message_etat::annonceUnEchec(text))
            montrerConfirmation(text, {}, true);
        else
            montrerMessageEtat(text);
    } else {
        // An empty text asks for the bubble to be cleared, but `bulle` may decide to keep the one
        // on view. When it goes, the state changes first, then the fade starts, then the stack is
        // placed again.
        if (!bulle.garderSurEffacement(bulleEtatPresente())) {
            bulle.cacher();
            if (statusBubble != nullptr && fonduBulle != nullptr) {
                fonduBulle->disparaitre();
                if (d->pileTravaux != nullptr) d->pileTravaux->placer();
            }
        }
    }
    // The count and the library header are refreshed whatever the text was, so updateStatus with
    // an empty string also brings them up to date.
    majCompte();
    fenetre_->actualiserEnteteBibliotheque();
}

void ControleurZoneEtat::majCompte() {
    if (d->coquille.countLabel == nullptr) return;
    // Without a catalogue or a model the label is emptied, so that the count of a closed catalogue
    // does not remain.
    d->coquille.countLabel->setText(d->catalog && d->libraryModel != nullptr
                                        ? compteEtNom(d->libraryModel->rowCount(), tr("photographie"))
                                        : QString());
}

void ControleurZoneEtat::appliquerBulleExpiree() {
    bool montrerAttente = false;
    if (!bulle.expirer(&montrerAttente)) return;  // errors stay until closed
    if (statusBubble != nullptr && fonduBulle != nullptr) {
        fonduBulle->disparaitre();
        if (d->pileTravaux != nullptr) d->pileTravaux->placer();
    }
    if (montrerAttente) montrerConfirmationEnAttente();
}

void ControleurZoneEtat::fermerNotification() {
    if (statusBubble == nullptr) return;
    // Unlike the expiry above, this path has no refusal, so it also closes errors. The timer is
    // stopped so that an old countdown cannot end a bubble shown later. A confirmation that waited
    // behind the closed one then takes its turn.
    const bool montrerAttente = bulle.fermer();
    minuterieBulle->stop();
    if (fonduBulle != nullptr) {
        fonduBulle->disparaitre();
        if (d->pileTravaux != nullptr) d->pileTravaux->placer();
    }
    if (montrerAttente) montrerConfirmationEnAttente();
}

void ControleurZoneEtat::rafraichirRetourConstruction() {
    if (d->thumbLoader == nullptr || d->pileTravaux == nullptr) return;
    const bool visible = d->thumbLoader->pyramide().retourConstructionVisible();
    // Only a change of state reaches the stack. Without this test the 400 ms timer would show or
    // withdraw job 4 again on each tick.
    if (visible == retourConstructionAffiche) return;
    retourConstructionAffiche = visible;
    if (visible)
        d->pileTravaux->montrer(4);
    else
        d->pileTravaux->retirerApresSucces(4);
}

// ---- bubble

void ControleurZoneEtat::reconstruireActionsBulle(const QList<ActionNotification>& actions) {
    QLayout* rang = statusBubbleActions->layout();
    // takeAt hands over the layout item, which must be deleted here because it is not a QObject.
    // The button itself goes through deleteLater, since this rebuild may run inside that button's
    // own click, when its action reports a new message.
    while (QLayoutItem* item = rang->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    for (const ActionNotification& a : actions) {
        auto* bouton = new QToolButton(statusBubbleActions);
        bouton->setText(a.libelle);
        bouton->setFocusPolicy(Qt::StrongFocus);
        // The action is copied into the connection, so the button still works once the caller's
        // list is gone. An empty function makes the click do nothing.
        const std::function<void()> action = a.action;
        QObject::connect(bouton, &QToolButton::clicked, fenetre_, [action] {
            if (action) action();
        });
        rang->addWidget(bouton);
    }
    statusBubbleActions->setVisible(!actions.isEmpty());
}

void ControleurZoneEtat::montrerConfirmation(const QString& texte, const QList<ActionNotification>& actions, bool forcer) {
    if (statusMessage == nullptr || statusBubble == nullptr) return;
    // The bubble is kept for messages that are forced or carry buttons. A plain confirmation goes
    // to the discreet line for 3.5 seconds.
    if (!forcer && actions.isEmpty()) {
        montrerEtatDiscret(texte, 3500);
        return;
    }
    // `bulle` may hold the message back behind an error. In that case nothing on screen may change
    // here, and montrerConfirmationEnAttente shows the message later.
    if (bulle.attendreDerriereErreur(statusBubble->isVisible(), texte, actions)) return;
    const int delai =
        bulle.montrerConfirmation(statusBubble->isVisible() && !fonduBulle->enDisparition);
    statusMessage->setToolTip(QString());
    statusMessage->setText(texte);
    reconstruireActionsBulle(actions);
    // The close button accompanies a confirmation that has actions. One without actions leaves by
    // its countdown alone.
    statusBubbleFermer->setVisible(!actions.isEmpty());
    // The size depends on the text and buttons just set, so the placement comes after them and
    // before the fade-in. placer() follows apparaitre() because the stack counts the bubble as an
    // obstacle only while it is visible.
    positionnerBulleEtat();
    fonduBulle->apparaitre();
    statusBubble->raise();
    if (d->pileTravaux != nullptr) d->pileTravaux->placer();
    // While the user is on the bubble the countdown is suspended, so a new text must not start the
    // timer. gererPauseBulle restarts it when the pointer or the focus leaves.
    if (bulle.suspendue())
        minuterieBulle->stop();
    else
        minuterieBulle->start(delai);
}

void ControleurZoneEtat::montrerErreur(const QString& texte, const QString& titreDetails, const QList<QString>& details,
                               const QList<ActionNotification>& actions) {
    if (statusMessage == nullptr || statusBubble == nullptr) return;
    // An error takes the bubble over at once, without the queueing test used for confirmations. It
    // has no countdown: the close button is shown and the timer of any previous confirmation is
    // stopped, otherwise that timer would fire on the error.
    bulle.montrerErreur();
    statusMessage->setToolTip(QString());
    statusMessage->setText(texte);
    QList<ActionNotification> boutons;
    if (!details.isEmpty()) {
        const QString titre = titreDetails.isEmpty() ? tr("Détails") : titreDetails;
        // The box lists at most the first 50 details, one per line: 120 entries give 50 lines, and
        // a shorter list is taken whole. The text is built now and captured by value, because the
        // caller's list may be gone when the button is clicked.
        const QString corps = QStringList(details.mid(0, 50)).join(QLatin1Char('\n'));
        boutons.append({tr("Voir les détails"), [this, titre, corps] {
                            QMessageBox::warning(fenetre_, titre, corps, QMessageBox::Ok);
                        }});
    }
    boutons.append(actions);
    reconstruireActionsBulle(boutons);
    statusBubbleFermer->show();
    minuterieBulle->stop();
    positionnerBulleEtat();
    fonduBulle->apparaitre();
    statusBubble->raise();
    if (d->pileTravaux != nullptr) d->pileTravaux->placer();
}

void ControleurZoneEtat::montrerMessageEtat(const QString& texte) { montrerConfirmation(texte, {}, false); }

void ControleurZoneEtat::montrerEtatDiscret(const QString& texte, int dureeMs) {
    if (statusDiscret == nullptr || fonduDiscret == nullptr) return;
    // While the bubble is hidden or fading out, its label also receives the text, so statusMessage
    // holds the latest message. A bubble still on view keeps its own text.
    if (statusMessage != nullptr && statusBubble != nullptr &&
        (!statusBubble->isVisible() || (fonduBulle != nullptr && fonduBulle->enDisparition))) {
        statusMessage->setToolTip(QString());
        statusMessage->setText(texte);
    }
    QString ligne = texte;
    // The line is a single run of text, so "A\nB" becomes "A · B". The accessible name below keeps
    // the original line breaks.
    ligne.replace(QLatin1Char('\n'), QStringLiteral(" · "));
    // The whole line is kept in a property because positionnerEtatDiscret may put a shortened text
    // in the label. Measuring from the label itself would lose the cut words for good when the
    // window widens.
    statusDiscret->setProperty("ligneEntiere", ligne);
    statusDiscret->setText(ligne);
    statusDiscret->setAccessibleName(texte);
    positionnerEtatDiscret();
    fonduDiscret->apparaitre();
    statusDiscret->raise();
    // Starting the timer again replaces the previous countdown, so a newer message gets its full
    // time. A duration of 3500 gives 3620 ms, and zero or a negative one gives 120 ms.
    minuterieDiscret->start(std::max(dureeMs, 0) + 120);
}

void ControleurZoneEtat::montrerConfirmationEnAttente() {
    // The waiting message is taken out of `bulle`, so it cannot be shown twice. It is then forced
    // into the bubble, because without actions it would otherwise fall to the discreet line. Going
    // through montrerConfirmation after the delay also lets it wait again if an error has appeared
    // meanwhile.
    std::optional<ControleurEtat::Attente> attente = bulle.prendreAttente();
    if (!attente) return;
    const QString texte = std::move(attente->texte);
    const QList<ActionNotification> actions = std::move(attente->actions);
    QTimer::singleShot(180, fenetre_, [this, texte, actions] { montrerConfirmation(texte, actions, true); });
}

void ControleurZoneEtat::majVisibiliteBulle() {
    if (statusBubble == nullptr || fonduBulle == nullptr) return;
    // This brings the widget in line with the state held by `bulle`, without touching the text,
    // the buttons or the countdown.
    if (bulle.visible()) {
        positionnerBulleEtat();
        fonduBulle->apparaitre();
        statusBubble->raise();
    } else {
        fonduBulle->disparaitre();
    }
    if (d->pileTravaux != nullptr) d->pileTravaux->placer();
}

bool ControleurZoneEtat::bulleDeDemandeAffichee() const { return bulle.demandeAffichee(bulleEtatPresente()); }

bool ControleurZoneEtat::bulleEtatPresente() const {
    return statusBubble != nullptr && statusBubble->isVisible() && fonduBulle != nullptr &&
           !fonduBulle->enDisparition;
}

void ControleurZoneEtat::positionnerBulleEtat() {
    if (statusBubble == nullptr) return;
    const int W = fenetre_->width(), H = fenetre_->height();
    // The maximum width follows the window but stays between 120 and 480 px: a window of 1200
    // gives 480, one of 400 gives 372, and one of 100 still gives 120.
    const int largeurMax = std::min(std::max(W, 148), 508) - 28;
    statusBubble->setMaximumWidth(largeurMax);
    // Activating the layout applies the new text and buttons at once. Otherwise the size hint read
    // next could still describe the previous message.
    if (statusBubble->layout() != nullptr) statusBubble->layout()->activate();
    int largeur = statusBubble->sizeHint().width();
    if (statusMessage != nullptr && statusMessage->isVisible()) {
        // A wrapping label suggests a width narrower than its text on one line. The missing part
        // is added so that a short message is not broken needlessly: a text of 300 px with a hint
        // of 200 adds 102. The cap below still applies.
        const int avance = statusMessage->fontMetrics().horizontalAdvance(statusMessage->text());
        largeur += std::max(avance - statusMessage->sizeHint().width() + 2, 0);
    }
    largeur = std::min(largeur, largeurMax);
    int hauteur = statusBubble->layout() != nullptr && statusBubble->layout()->hasHeightForWidth()
                      ? statusBubble->layout()->totalHeightForWidth(largeur)
                      : statusBubble->sizeHint().height();
    hauteur = std::max(hauteur, statusBubble->minimumSizeHint().height());
    statusBubble->resize(largeur, hauteur);
    const int x = (W - largeur) / 2;
    int bas = H - 14;
    // The column covers the bubble's width over the full window height, so a command bar counts
    // only if it crosses that strip. For H = 800 the bottom starts at 786; a bar whose top is at
    // 750 brings it to 742, and a bubble 40 px high lands at 702. The final clamp keeps the top
    // inside the window.
    const QRect colonne(QPoint(x, 0), QPoint(x + largeur - 1, H - 1));
    for (const QRect& ilot : ilotsDeCommandes())
        if (ilot.intersects(colonne)) bas = std::min(bas, ilot.top() - 8);
    statusBubble->move(x, std::max(bas - hauteur, 0));
}

namespace {
// The widest free gap between the visible children of `barre`, in window
// coordinates; empty below 80 px.
QRect etatZoneLibreDansBarre(QWidget* barre, QWidget* fenetre, int marge, int reserve) {
    QList<QPair<int, int>> spans;
    int haut = INT_MAX, basBande = INT_MIN;
    for (QObject* o : barre->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w == nullptr || w->isHidden() || w->isWindow()) continue;
        spans.append({w->geometry().left(), w->geometry().right()});
        haut = std::min(haut, w->geometry().top());
        basBande = std::max(basBande, w->geometry().bottom());
    }
    if (spans.isEmpty()) {
        haut = 0;
        basBande = barre->height() - 1;
    }
    // Sorting by left edge allows one sweep from left to right. The cursor holds the first free
    // pixel, and std::max keeps it from moving back when a child lies inside or overlaps an
    // earlier one: after 0–100, a child at 20–40 leaves it at 101.
    std::sort(spans.begin(), spans.end());
    const QMargins m = barre->contentsMargins();
    int curseur = m.left();
    int debut = 0, large = -1;
    for (const auto& s : spans) {
        if (s.first - curseur > large) {
            large = s.first - curseur;
            debut = curseur;
        }
        curseur = std::max(curseur, s.second + 1);
    }
    // The loop measures the gaps before each child, so the space between the last one and the
    // right margin is compared here. With no children this is the whole inner width.
    if (barre->width() - m.right() - curseur > large) {
        large = barre->width() - m.right() - curseur;
        debut = curseur;
    }
    // The margin is taken on both sides and the reserve on the right only. Children at 0–99 and
    // 400–599 leave 300 px from 100; a margin of 12 and no reserve give a zone of 276 px starting
    // at 112. Its height spans the children, so the text can be centred on them.
    const int w = large - 2 * marge - reserve;
    if (w < 80) return {};
    const QRect zone(debut + marge, haut, w, basBande - haut + 1);
    return QRect(barre->mapTo(fenetre, zone.topLeft()), zone.size());
}
} // namespace

void ControleurZoneEtat::positionnerEtatDiscret() {
    if (statusDiscret == nullptr) return;
    // The style sheet sets the font size, and it must be applied before measuring, or the metrics
    // would be those of the default font.
    statusDiscret->ensurePolished();
    const QFontMetrics fm = statusDiscret->fontMetrics();
    const int h = fm.height();
    const int W = fenetre_->width(), H = fenetre_->height();
    // This is the fallback place, at the bottom left of the window. A window 1000 px wide allows
    // 420 px of text, one 600 px wide allows 272. A free gap in the sidebar footer is preferred,
    // then one in the develop bar.
    int x = 14, y = H - h - 10;
    int maxLarge = std::min(W / 2, 448) - 28;
    QRect zone;
    if (d->bibliotheque->leftSidebar != nullptr && d->bibliotheque->leftSidebar->isVisible()) {
        auto* pied = d->bibliotheque->leftSidebar->findChild<QWidget*>(QStringLiteral("sidebarFooter"));
        if (pied != nullptr && pied->isVisible()) zone = etatZoneLibreDansBarre(pied, fenetre_, 0, 8);
    }
    // The develop page's filmstrip bar holds the bottom edge: the line takes
    // the bar's widest free gap, or else sits just above the bar.
    auto* barreBas = fenetre_->findChild<QWidget*>(QStringLiteral("developBottomToolbar"));
    // The develop bar is considered only if the sidebar footer offered no gap. The flag is kept
    // because a visible bar without enough room still decides the height: the line then sits 6 px
    // above it.
    const bool barreVisible = zone.isEmpty() && barreBas != nullptr && barreBas->isVisible();
    if (barreVisible) zone = etatZoneLibreDansBarre(barreBas, fenetre_, 12, 0);
    if (!zone.isEmpty()) {
        x = zone.left();
        y = (zone.top() + zone.bottom()) / 2 - h / 2;
        maxLarge = std::min(zone.width(), 420);
    } else if (barreVisible) {
        y = barreBas->mapTo(fenetre_, QPoint(0, 0)).y() - h - 6;
    }
    maxLarge = std::max(maxLarge, 80);
    const QString entier = statusDiscret->property("ligneEntiere").toString();
    const int besoin = fm.horizontalAdvance(entier) + 2;
    const int largeur = std::min(besoin, maxLarge);
    int hauteur = h;
    if (besoin <= maxLarge) {
        statusDiscret->setWordWrap(false);
        statusDiscret->setText(entier);
    } else {
        statusDiscret->setWordWrap(true);
        hauteur = h + fm.lineSpacing();
        // The text is measured wrapped at the final width, with a generous height so that it can
        // exceed two lines. If it does, it is elided to about two widths less six average
        // characters, which allows for the room lost when words move to the next line. At 420 px
        // with 6 px characters that is 804 px.
        const QRect boite = fm.boundingRect(QRect(0, 0, largeur, 10 * h), Qt::TextWordWrap, entier);
        statusDiscret->setText(
            boite.height() > 2 * fm.lineSpacing()
                ? fm.elidedText(entier, Qt::ElideRight, 2 * largeur - 6 * fm.averageCharWidth())
                : entier);
    }
    statusDiscret->resize(largeur, hauteur);
    // y was computed for a single line. A taller label moves up by half of the extra height, so
    // its centre stays where one line would have had it.
    statusDiscret->move(x, std::max(y - (hauteur - h) / 2, 0));
}

QList<QRect> ControleurZoneEtat::ilotsDeCommandes() const {
    QList<QRect> ilots;
    if (d->bibliotheque->gridToolbar != nullptr && d->bibliotheque->gridToolbar->isVisible())
        ilots << QRect(d->bibliotheque->gridToolbar->mapTo(fenetre_, QPoint(0, 0)), d->bibliotheque->gridToolbar->size());
    // The bar is found by its object name on each call, so it may be created late. Renaming the
    // widget would make it disappear from the obstacles of both the bubble and the stack without
    // any compile error.
    auto* bas = fenetre_->findChild<QWidget*>(QStringLiteral("developBottomToolbar"));
    if (bas != nullptr && bas->isVisible()) ilots << QRect(bas->mapTo(fenetre_, QPoint(0, 0)), bas->size());
    return ilots;
}

bool ControleurZoneEtat::relayerBulleInfo(QWidget* source, const QString& texte, int dureeMs) {
    // False tells the caller that the message was not taken, because its source is absent or
    // belongs to another window.
    if (source == nullptr || source->window() != fenetre_) return false;
    // A duration of zero or less means no time limit, and an error is the kind of bubble that
    // stays until closed.
    if (dureeMs <= 0) {
        montrerErreur(texte, QString(), {}, {});
    } else if (classe_message_etat::annonceUnEchec(texte)) {
        montrerConfirmation(texte, {}, true);
        // montrerConfirmation has just started its own delay, which the requested one replaces. If
        // the message waits behind an error or the countdown is suspended, the timer is idle and
        // must stay so.
        if (minuterieBulle != nullptr && minuterieBulle->isActive())
            minuterieBulle->start(dureeMs);
        bulle.fixerDuree(dureeMs);
    } else {
        montrerEtatDiscret(texte, dureeMs);
    }
    return true;
}

void ControleurZoneEtat::gererPauseBulle(QObject*, QEvent* evenement) {
    const QEvent::Type t = evenement->type();
    if ((t == QEvent::Enter || t == QEvent::FocusIn) && !bulle.suspendue()) {
        const bool enCours = minuterieBulle->isActive();
        // The remaining time is saved so that the countdown resumes where it stopped: leaving 1200
        // ms before the end starts it again at 1200. The value -1 says that no countdown was
        // running, as with an error.
        bulle.suspendre(enCours ? std::max(minuterieBulle->remainingTime(), 0) : -1);
        if (enCours) minuterieBulle->stop();
    } else if ((t == QEvent::Leave || t == QEvent::FocusOut) && bulle.suspendue()) {
        // Losing the focus does not resume the countdown while the pointer is still over the
        // bubble. The later leave event does it.
        if (t == QEvent::FocusOut &&
            statusBubble->rect().contains(statusBubble->mapFromGlobal(QCursor::pos())))
            return;
        if (const std::optional<int> reste = bulle.reprendre()) minuterieBulle->start(*reste);
    }
}

} // namespace vantorel
