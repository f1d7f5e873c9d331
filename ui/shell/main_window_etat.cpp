// The status surfaces of the main window: the bubble, the discreet line and
// the job rows, and the one entry point every feature reports through.
#include "ui/shell/indicateur_preparation.h"
#include "ui/shell/libelle_bulle.h"
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"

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

// ---- LibelleBulle

LibelleBulle::LibelleBulle(QWidget* parent) : QLabel(parent) {}

// paintEvent() sets elide_, so the full text pops up only if the last paint had to cut it. A
// tooltip set on the label takes precedence and goes through QLabel as usual.
bool LibelleBulle::event(QEvent* evenement) {
    if (evenement->type() == QEvent::ToolTip && elide_ && toolTip().isEmpty()) {
        auto* aide = static_cast<::QHelpEvent*>(evenement);
        // The empty rectangle ties the tip to no particular zone of the label, and -1 lets Qt
        // derive the display time from the text length.
        QToolTip::showText(aide->globalPos(), text(), this, QRect(), -1);
        return true;
    }
    return QLabel::event(evenement);
}

// Without word wrap, QLabel asks for the width of its whole text as a minimum, which would keep a
// layout from squeezing it far enough to elide. The cap is the width of "Wwww…"; a shorter text
// keeps its own smaller width.
QSize LibelleBulle::minimumSizeHint() const {
    QSize taille = QLabel::minimumSizeHint();
    if (!wordWrap()) taille.setWidth(std::min(taille.width(), fontMetrics().horizontalAdvance(QStringLiteral("Wwww…"))));
    return taille;
}

// Wrapped text is left to QLabel and counts as not elided. Single-line text is drawn here, cut to
// the contents rectangle, and elide_ records for event() whether anything was lost.
void LibelleBulle::paintEvent(QPaintEvent* evenement) {
    if (wordWrap()) {
        elide_ = false;
        QLabel::paintEvent(evenement);
        return;
    }
    QPainter p(this);
    const QRect zone = contentsRect();
    const QString court = fontMetrics().elidedText(text(), Qt::ElideRight, zone.width());
    elide_ = court != text();
    style()->drawItemText(&p, zone, int(alignment()), palette(), isEnabled(), court, foregroundRole());
}

namespace classe_message_etat {
// Looks for failure words in French and English, ignoring case. It is a substring test, so
// "corrupt" also catches "corrupted", and one hit is enough. updateStatus() and relayerBulleInfo()
// use the answer to choose the bubble over the discreet line, so a word added here changes where
// messages appear. "n'a pas pu" is listed with both the straight and the typographic apostrophe,
// since they compare as different characters.
bool annonceUnEchec(const QString& texte) {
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

BarreChargement* MainWindow::creerBarrePassagere(QWidget* fenetre, const QString& texte, const QString& nom) {
    auto* barre = new BarreChargement(texte, fenetre, 30000, 10);
    barre->setObjectName(nom);
    barre->setProperty("arPassagerCoin", true);
    barre->definirRedemarrageALAffichage(false);
    return barre;
}

// Builds the status widgets hidden and registers the job rows. The page stack is tested once,
// here: if it does not exist yet, the page-change connections below are not made. The callbacks
// read d when they run, so they report the state of that moment.
void MainWindow::construireZoneEtat() {
    d->etat.statusBubble = new QFrame(this);
    d->etat.statusBubble->setObjectName(QStringLiteral("statusBubble"));
    d->etat.statusBubble->setFocusPolicy(Qt::NoFocus);
    auto* rang = new QHBoxLayout(d->etat.statusBubble);
    rang->setContentsMargins(12, 10, 12, 10);
    rang->setSpacing(10);
    d->etat.statusMessage = new LibelleBulle(d->etat.statusBubble);
    d->etat.statusMessage->setObjectName(QStringLiteral("statusMessage"));
    // Wrapping makes the bubble's height depend on its width; positionnerBulleEtat() relies on
    // this when it asks the layout for a height for a given width.
    d->etat.statusMessage->setWordWrap(true);
    d->etat.statusBubbleActions = new QWidget(d->etat.statusBubble);
    d->etat.statusBubbleActions->setObjectName(QStringLiteral("statusBubbleActions"));
    auto* actions = new QHBoxLayout(d->etat.statusBubbleActions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    d->etat.statusBubbleActions->hide();
    d->etat.statusBubbleFermer = new QToolButton(d->etat.statusBubble);
    d->etat.statusBubbleFermer->setObjectName(QStringLiteral("statusBubbleFermer"));
    d->etat.statusBubbleFermer->setText(tr("Fermer"));
    d->etat.statusBubbleFermer->setFocusPolicy(Qt::StrongFocus);
    d->etat.statusBubbleFermer->hide();
    connect(d->etat.statusBubbleFermer, &QToolButton::clicked, this, &MainWindow::fermerNotification);
    rang->addWidget(d->etat.statusMessage, 1);
    rang->addWidget(d->etat.statusBubbleActions, 0, Qt::AlignVCenter);
    rang->addWidget(d->etat.statusBubbleFermer, 0, Qt::AlignVCenter);

    d->etat.minuterieBulle = new QTimer(this);
    // Single shot, so each start() replaces the countdown in progress and one display gives at
    // most one expiry.
    d->etat.minuterieBulle->setSingleShot(true);
    connect(d->etat.minuterieBulle, &QTimer::timeout, this, [this] { appliquerBulleExpiree(); });
    // Focus events go to the widget that takes the focus, and the bubble itself refuses it, so the
    // close button needs the filter as well.
    d->etat.statusBubble->installEventFilter(this);
    d->etat.statusBubbleFermer->installEventFilter(this);
    d->etat.fonduBulle = new FonduSurface(d->etat.statusBubble);
    d->etat.statusBubble->hide();

    d->etat.statusDiscret = new QLabel(this);
    d->etat.statusDiscret->setObjectName(QStringLiteral("statusDiscret"));
    // The line floats over the page, so clicks must pass through to what lies beneath.
    d->etat.statusDiscret->setAttribute(Qt::WA_TransparentForMouseEvents);
    d->etat.statusDiscret->setFocusPolicy(Qt::NoFocus);
    // Messages may hold characters such as "<"; plain text keeps them from being read as markup.
    d->etat.statusDiscret->setTextFormat(Qt::PlainText);
    d->etat.statusDiscret->setWordWrap(false);
    // The style sheet is built inside a function, so gTheme and the colour tokens are read at each
    // call and not frozen at construction.
    theme::reappliquerApparence(d->etat.statusDiscret, [] {
        using namespace theme::detail;
        const QString couleur = gTheme == 1   ? QStringLiteral("#999999")
                                : gTheme == 2 ? QStringLiteral("#5a5a5a")
                                              : gJetons.txtdim.name();
        return QStringLiteral(
                   "#statusDiscret{background:transparent;border:0;padding:0;margin:0;font-size:11px;color:%1;}")
            .arg(couleur);
    });
    d->etat.fonduDiscret = new FonduSurface(d->etat.statusDiscret);
    d->etat.statusDiscret->hide();
    d->etat.minuterieDiscret = new QTimer(this);
    d->etat.minuterieDiscret->setSingleShot(true);
    connect(d->etat.minuterieDiscret, &QTimer::timeout, this, [this] {
        if (d->etat.fonduDiscret != nullptr) d->etat.fonduDiscret->disparaitre();
    });
    // The free gap the line sits in depends on which bars are visible, and that changes with the
    // page.
    if (d->pageStack != nullptr)
        connect(d->pageStack, &QStackedWidget::currentChanged, this, [this] {
            if (d->etat.statusDiscret->isVisible()) positionnerEtatDiscret();
        });

    d->pileTravaux = new PileTravaux(this);
    // The rectangles are collected at each call, in window coordinates. The bubble counts only
    // while visible, which is why the methods that show or hide it call placer() afterwards.
    d->pileTravaux->definirObstacles([this] {
        QList<QRect> obstacles = ilotsDeCommandes();
        if (d->etat.statusBubble != nullptr && d->etat.statusBubble->isVisible())
            obstacles << d->etat.statusBubble->geometry();
        return obstacles;
    });
    // When the stack changes size or place, the bubble and the line are placed again if visible.
    // Neither positioning method calls placer(), so this handler does not call straight back into
    // the stack.
    connect(d->pileTravaux, &PileTravaux::geometrieChangee, this, [this] {
        if (d->etat.statusBubble->isVisible()) positionnerBulleEtat();
        if (d->etat.statusDiscret->isVisible()) positionnerEtatDiscret();
    });
    d->pileTravaux->definirAncre([] { return QRect(); });  // the develop filmstrip bar docks it when it lands
    if (d->pageStack != nullptr)
        connect(d->pageStack, &QStackedWidget::currentChanged, this, [this] {
            // The zero delay puts the placement off until control returns to the event loop, so
            // the handlers of the page change have run before the toolbars are measured.
            QTimer::singleShot(0, this, [this] {
                if (d->pileTravaux != nullptr) d->pileTravaux->placer();
            });
        });

    d->etat.barreImport =
        creerBarrePassagere(this, tr("Progression de l'import"), QStringLiteral("statusImportProgression"));
    d->etat.barreImport->setAccessibleName(tr("Progression de l'import"));
    // The number is the key of the row: montrer(), retirerApresSucces() and ouvrirInterne() take
    // the same one. This function describes the row from the import state each time it is called.
    d->pileTravaux->ajouter(1, d->etat.barreImport, [this] {
        DetailTravail detail;
        detail.titre = d->imports.texteImport;
        // The three counts appear together as soon as one of them is above zero, and not during
        // the sorting phase. With 0, 0 and 0 the row shows its title alone.
        if (!d->imports.triImportAffiche &&
            d->imports.nouvellesImport + d->imports.doublonsImport + d->imports.problemesImport > 0)
            detail.etat = QStringLiteral("%1, %2, %3")
                              .arg(compteEtNom(d->imports.nouvellesImport, tr("nouvelle")),
                                   compteEtNom(d->imports.doublonsImport, tr("doublon")),
                                   compteEtNom(d->imports.problemesImport, tr("problème")));
        // A range with no extent, such as 0 to 0, means the total is unknown, so the row is shown
        // as waiting.
        detail.attente = d->etat.barreImport->maximum() <= d->etat.barreImport->minimum();
        // Sorting cannot be cancelled. Outside it, a requested stop counts as in progress as long
        // as the worker exists, and the request itself makes the row no longer cancellable, so it
        // cannot be sent twice from here.
        if (d->imports.triImportAffiche) {
            detail.annulationEnCours = false;
            detail.annulable = false;
        } else {
            detail.annulationEnCours = d->imports.importAnnule && d->imports.travailleurImport != nullptr;
            detail.annulable = d->imports.arretImportPossible && !d->imports.importAnnule;
        }
        detail.ininterruptible = d->imports.triImportAffiche;
        detail.annuler = [this] { onImportCancelRequested(); };
        detail.aideAnnuler = tr("Arrêter l'import. Les photos déjà entrées au catalogue y restent.");
        return detail;
    });
    d->etat.statusExportProgression =
        creerBarrePassagere(this, tr("Progression de l'export"), QStringLiteral("statusExportProgression"));
    d->pileTravaux->ajouter(2, d->etat.statusExportProgression, [this] {
        DetailTravail detail;
        detail.titre = d->etat.libelleExport;
        detail.annulationEnCours = d->etat.annulationExportDemandee;
        // Cancelling needs a live export queue and no earlier request; once requested, the row
        // turns from cancellable to cancelling.
        detail.annulable = d->sorties.exportQueue != nullptr && !d->etat.annulationExportDemandee;
        detail.annuler = [this] { annulerExport(); };
        detail.aideAnnuler = tr("Arrêter l'export. Les fichiers déjà écrits restent sur le disque.");
        return detail;
    });
    d->etat.statusGalerieProgression =
        creerBarrePassagere(this, tr("Création de la galerie"), QStringLiteral("statusGalerieProgression"));
    d->pileTravaux->ajouter(3, d->etat.statusGalerieProgression, [this] {
        DetailTravail detail;
        detail.titre = d->etat.texteGalerie;
        // Here the waiting state comes from a flag of the gallery job, not from the range of the
        // bar as for the import.
        detail.attente = d->etat.galerieIndeterminee;
        detail.annulationEnCours = d->etat.galerieAnnulee;
        detail.annulable = !d->etat.galerieAnnulee;
        detail.annuler = [this] { arreterGalerie(); };
        detail.aideAnnuler = tr("Arrêter la création de la galerie. Son dossier restera incomplet.");
        return detail;
    });
    d->etat.statusConstructionApercus =
        creerBarrePassagere(this, tr("Construction des aperçus"), QStringLiteral("statusConstructionApercus"));
    d->pileTravaux->ajouter(4, d->etat.statusConstructionApercus, [this] {
        DetailTravail detail;
        detail.titre = tr("Construction des aperçus…");
        detail.attente = true;
        detail.ininterruptible = true;
        return detail;
    });
    d->etat.statusEtapeSynchrone =
        creerBarrePassagere(this, tr("Étape en cours"), QStringLiteral("statusEtapeSynchrone"));
    // This step reports no measurable progress: an empty range, matched by attente below, and no
    // cancel callback.
    d->etat.statusEtapeSynchrone->setRange(0, 0);
    d->pileTravaux->ajouter(5, d->etat.statusEtapeSynchrone, [this] {
        DetailTravail detail;
        detail.titre = d->etat.libelleEtapeSynchrone;
        detail.attente = true;
        detail.ininterruptible = true;
        return detail;
    });

    // Job 0: the background model preparation.
    d->indicateurPreparation = new IndicateurPreparation(this);
    d->pileTravaux->ajouter(0, d->indicateurPreparation, [this] {
        DetailTravail detail;
        detail.titre = d->indicateurPreparation->titre();
        detail.etat = d->indicateurPreparation->attente();
        detail.ininterruptible = true;
        return detail;
    });
    // The indicator may already be active before the connection below exists, and that change of
    // state would then go unseen.
    if (d->indicateurPreparation->actif()) d->pileTravaux->montrer(0);
    // Runs at each change, even when the row stays up, because the title and the waiting text may
    // have changed. The row is retired only if present, so an inactive indicator that had no row
    // causes no removal.
    connect(d->indicateurPreparation, &IndicateurPreparation::etatChange, this, [this] {
        if (d->indicateurPreparation->actif()) d->pileTravaux->montrer(0);
        else if (d->pileTravaux->present(0)) d->pileTravaux->retirerApresSucces(0);
        d->pileTravaux->rafraichir();
    });
    connect(d->indicateurPreparation, &IndicateurPreparation::detailDemande, this,
            [this] { d->pileTravaux->ouvrirInterne(0, true); });
    // The supervisor starts 3 s after the window is built and stops with the
    // application.
    QTimer::singleShot(3000, this, [] { ServicePreparation::instance()->demarrer(QString()); });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [] { ServicePreparation::instance()->arreter(); });
    // A newly installed model is prepared in its turn.
    connect(ServiceInstallation::instance(), &ServiceInstallation::modeleInstalle, this,
            [] { ServicePreparation::instance()->relancer(); });

    // The state of the preview construction is polled, not signalled. The slot returns at once
    // when nothing has changed, so most ticks cost one comparison.
    d->etat.minuterieRetourConstruction = new QTimer(this);
    d->etat.minuterieRetourConstruction->setInterval(400);
    connect(d->etat.minuterieRetourConstruction, &QTimer::timeout, this, &MainWindow::rafraichirRetourConstruction);
    d->etat.minuterieRetourConstruction->start();
}

// ---- entry point

void MainWindow::updateStatus(const QString& text, GenreEtat genre) {
    // A non-empty text goes to the bubble if marked Important or if its wording announces a
    // failure, otherwise to the discreet line. An empty text is a request to clear. Either way the
    // photo count and the library header are refreshed at the end.
    if (!text.isEmpty()) {
        if (genre == Important || classe_message_etat::annonceUnEchec(text))
            montrerConfirmation(text, {}, true);
        else
            montrerMessageEtat(text);
    } else {
        // Clearing may be refused by the bubble's controller, which is told whether the bubble is
        // really on screen. When accepted, the controller changes state before the widget fades,
        // and the job stack is then placed again.
        if (!d->etat.bulle.garderSurEffacement(bulleEtatPresente())) {
            d->etat.bulle.cacher();
            if (d->etat.statusBubble != nullptr && d->etat.fonduBulle != nullptr) {
                d->etat.fonduBulle->disparaitre();
                if (d->pileTravaux != nullptr) d->pileTravaux->placer();
            }
        }
    }
    majCompte();
    actualiserEnteteBibliotheque();
}

void MainWindow::majCompte() {
    // Without an open catalogue or a model the label is emptied, so no count from an earlier
    // catalogue remains.
    if (d->coquille.countLabel == nullptr) return;
    d->coquille.countLabel->setText(d->catalog && d->libraryModel != nullptr
                                        ? compteEtNom(d->libraryModel->rowCount(), tr("photographie"))
                                        : QString());
}

void MainWindow::appliquerBulleExpiree() {
    bool montrerAttente = false;
    // expirer() also reports whether a confirmation was held back; it is shown last, after the
    // fade of the current one has begun.
    if (!d->etat.bulle.expirer(&montrerAttente)) return;  // errors stay until closed
    if (d->etat.statusBubble != nullptr && d->etat.fonduBulle != nullptr) {
        d->etat.fonduBulle->disparaitre();
        if (d->pileTravaux != nullptr) d->pileTravaux->placer();
    }
    if (montrerAttente) montrerConfirmationEnAttente();
}

void MainWindow::fermerNotification() {
    if (d->etat.statusBubble == nullptr) return;
    // The answer is kept because the waiting message must come after the fade has started.
    const bool montrerAttente = d->etat.bulle.fermer();
    // Without this, the countdown of the closed message could run out during the next one and cut
    // it short.
    d->etat.minuterieBulle->stop();
    if (d->etat.fonduBulle != nullptr) {
        d->etat.fonduBulle->disparaitre();
        if (d->pileTravaux != nullptr) d->pileTravaux->placer();
    }
    if (montrerAttente) montrerConfirmationEnAttente();
}

void MainWindow::rafraichirRetourConstruction() {
    if (d->thumbLoader == nullptr || d->pileTravaux == nullptr) return;
    const bool visible = d->thumbLoader->pyramide().retourConstructionVisible();
    // Called every 400 ms, so it acts only on a change; row 4 is shown or retired once per
    // transition.
    if (visible == d->etat.retourConstructionAffiche) return;
    d->etat.retourConstructionAffiche = visible;
    if (visible)
        d->pileTravaux->montrer(4);
    else
        d->pileTravaux->retirerApresSucces(4);
}

// ---- bubble

void MainWindow::reconstruireActionsBulle(const QList<ActionNotification>& actions) {
    // The old buttons are removed before the new ones are added. takeAt() hands over the layout
    // item, which is deleted on the spot, but the widget goes through deleteLater(): this method
    // can be reached from the click of one of these very buttons, which must outlive its own
    // signal.
    QLayout* rang = d->etat.statusBubbleActions->layout();
    while (QLayoutItem* item = rang->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    for (const ActionNotification& a : actions) {
        auto* bouton = new QToolButton(d->etat.statusBubbleActions);
        bouton->setText(a.libelle);
        bouton->setFocusPolicy(Qt::StrongFocus);
        // Copied into the lambda because the list belongs to the caller and may be gone by the
        // time of the click.
        const std::function<void()> action = a.action;
        connect(bouton, &QToolButton::clicked, this, [action] {
            if (action) action();
        });
        rang->addWidget(bouton);
    }
    d->etat.statusBubbleActions->setVisible(!actions.isEmpty());
}

// Without forcer and without actions the text goes to the discreet line for 3500 ms. Otherwise it
// takes the bubble, unless an error holds it. Callers that need the bubble for a bare text must
// pass forcer.
void MainWindow::montrerConfirmation(const QString& texte, const QList<ActionNotification>& actions, bool forcer) {
    if (d->etat.statusMessage == nullptr || d->etat.statusBubble == nullptr) return;
    if (!forcer && actions.isEmpty()) {
        montrerEtatDiscret(texte, 3500);
        return;
    }
    // True means the message was set aside and the bubble must stay as it is.
    // montrerConfirmationEnAttente() picks it up once the error is closed.
    if (d->etat.bulle.attendreDerriereErreur(d->etat.statusBubble->isVisible(), texte, actions)) return;
    // A bubble that is fading out counts as not shown. The controller answers with the display
    // time in milliseconds, used to start the timer below.
    const int delai =
        d->etat.bulle.montrerConfirmation(d->etat.statusBubble->isVisible() && !d->etat.fonduBulle->enDisparition);
    d->etat.statusMessage->setToolTip(QString());
    d->etat.statusMessage->setText(texte);
    reconstruireActionsBulle(actions);
    // A confirmation with no button leaves by itself; one with actions can also be closed by hand.
    d->etat.statusBubbleFermer->setVisible(!actions.isEmpty());
    // The text and buttons must be in place first, since the size is computed from them. The stack
    // comes last because it avoids the bubble only once it is visible.
    positionnerBulleEtat();
    d->etat.fonduBulle->apparaitre();
    d->etat.statusBubble->raise();
    if (d->pileTravaux != nullptr) d->pileTravaux->placer();
    // While the pointer or the focus holds the bubble, the countdown does not start;
    // gererPauseBulle() starts it when the pause ends.
    if (d->etat.bulle.suspendue())
        d->etat.minuterieBulle->stop();
    else
        d->etat.minuterieBulle->start(delai);
}

// Unlike a confirmation, an error neither queues nor expires: it replaces what the bubble shows,
// has a close button in every case and starts no timer. The details button, if there are details,
// precedes the caller's actions.
void MainWindow::montrerErreur(const QString& texte, const QString& titreDetails, const QList<QString>& details,
                               const QList<ActionNotification>& actions) {
    if (d->etat.statusMessage == nullptr || d->etat.statusBubble == nullptr) return;
    d->etat.bulle.montrerErreur();
    d->etat.statusMessage->setToolTip(QString());
    d->etat.statusMessage->setText(texte);
    QList<ActionNotification> boutons;
    if (!details.isEmpty()) {
        const QString titre = titreDetails.isEmpty() ? tr("Détails") : titreDetails;
        // At most 50 details reach the dialog: of 120 entries the first 50 are listed, while a
        // list of 3 is taken whole.
        const QString corps = QStringList(details.mid(0, 50)).join(QLatin1Char('\n'));
        boutons.append({tr("Voir les détails"), [this, titre, corps] {
                            QMessageBox::warning(this, titre, corps, QMessageBox::Ok);
                        }});
    }
    boutons.append(actions);
    reconstruireActionsBulle(boutons);
    d->etat.statusBubbleFermer->show();
    // A countdown left over from an earlier confirmation would otherwise run on under the error.
    d->etat.minuterieBulle->stop();
    positionnerBulleEtat();
    d->etat.fonduBulle->apparaitre();
    d->etat.statusBubble->raise();
    if (d->pileTravaux != nullptr) d->pileTravaux->placer();
}

// With neither actions nor forcer, this ends in the discreet line.
void MainWindow::montrerMessageEtat(const QString& texte) { montrerConfirmation(texte, {}, false); }

void MainWindow::montrerEtatDiscret(const QString& texte, int dureeMs) {
    if (d->etat.statusDiscret == nullptr || d->etat.fonduDiscret == nullptr) return;
    // The bubble's label receives the text too, but only while the bubble is hidden or fading, so
    // a message still being read is not overwritten.
    if (d->etat.statusMessage != nullptr && d->etat.statusBubble != nullptr &&
        (!d->etat.statusBubble->isVisible() || (d->etat.fonduBulle != nullptr && d->etat.fonduBulle->enDisparition))) {
        d->etat.statusMessage->setToolTip(QString());
        d->etat.statusMessage->setText(texte);
    }
    QString ligne = texte;
    // The line has no room for paragraphs: "A\nB" becomes "A · B". The accessible name keeps the
    // original breaks.
    ligne.replace(QLatin1Char('\n'), QStringLiteral(" · "));
    // The label may later hold a shortened text, so the full line is kept in this property.
    // positionnerEtatDiscret() starts from it each time, and the whole text returns when room
    // allows.
    d->etat.statusDiscret->setProperty("ligneEntiere", ligne);
    d->etat.statusDiscret->setText(ligne);
    d->etat.statusDiscret->setAccessibleName(texte);
    positionnerEtatDiscret();
    d->etat.fonduDiscret->apparaitre();
    d->etat.statusDiscret->raise();
    // A negative duration counts as zero, and 120 ms are added: 3500 gives 3620. Starting again
    // replaces the countdown of the previous line.
    d->etat.minuterieDiscret->start(std::max(dureeMs, 0) + 120);
}

void MainWindow::montrerConfirmationEnAttente() {
    // Returns empty when nothing waits, and the bubble is then left alone.
    std::optional<ControleurEtat::Attente> attente = d->etat.bulle.prendreAttente();
    if (!attente) return;
    const QString texte = std::move(attente->texte);
    const QList<ActionNotification> actions = std::move(attente->actions);
    // The 180 ms leave time for the fade begun by the caller. forcer is true because a waiting
    // text without actions would otherwise land in the discreet line.
    QTimer::singleShot(180, this, [this, texte, actions] { montrerConfirmation(texte, actions, true); });
}

void MainWindow::majVisibiliteBulle() {
    if (d->etat.statusBubble == nullptr || d->etat.fonduBulle == nullptr) return;
    // Brings the widget into line with the controller's state without touching its text, buttons
    // or timer.
    if (d->etat.bulle.visible()) {
        positionnerBulleEtat();
        d->etat.fonduBulle->apparaitre();
        d->etat.statusBubble->raise();
    } else {
        d->etat.fonduBulle->disparaitre();
    }
    if (d->pileTravaux != nullptr) d->pileTravaux->placer();
}

bool MainWindow::bulleDeDemandeAffichee() const { return d->etat.bulle.demandeAffichee(bulleEtatPresente()); }

bool MainWindow::bulleEtatPresente() const {
    // isVisible() stays true during the fade-out, so a bubble on its way out has to be excluded
    // separately.
    return d->etat.statusBubble != nullptr && d->etat.statusBubble->isVisible() && d->etat.fonduBulle != nullptr &&
           !d->etat.fonduBulle->enDisparition;
}

void MainWindow::positionnerBulleEtat() {
    if (d->etat.statusBubble == nullptr) return;
    const int W = width(), H = height();
    // The width is capped at 480 px and leaves 28 px in a narrower window: W = 1000 gives 508 - 28
    // = 480, W = 400 gives 372. The floor of 148 keeps the result at 120 or more.
    const int largeurMax = std::min(std::max(W, 148), 508) - 28;
    d->etat.statusBubble->setMaximumWidth(largeurMax);
    // Makes the layout take in the new text and buttons now; sizeHint() below could otherwise
    // still describe the previous message.
    if (d->etat.statusBubble->layout() != nullptr) d->etat.statusBubble->layout()->activate();
    int largeur = d->etat.statusBubble->sizeHint().width();
    if (d->etat.statusMessage != nullptr && d->etat.statusMessage->isVisible()) {
        // A wrapping label suggests a width below that of its text on one line. The shortfall is
        // added, so a message wraps only when the maximum forces it: with a text of 300 px and a
        // hint of 200, the bubble gains 102 px.
        const int avance = d->etat.statusMessage->fontMetrics().horizontalAdvance(d->etat.statusMessage->text());
        largeur += std::max(avance - d->etat.statusMessage->sizeHint().width() + 2, 0);
    }
    largeur = std::min(largeur, largeurMax);
    int hauteur = d->etat.statusBubble->layout() != nullptr && d->etat.statusBubble->layout()->hasHeightForWidth()
                      ? d->etat.statusBubble->layout()->totalHeightForWidth(largeur)
                      : d->etat.statusBubble->sizeHint().height();
    hauteur = std::max(hauteur, d->etat.statusBubble->minimumSizeHint().height());
    d->etat.statusBubble->resize(largeur, hauteur);
    const int x = (W - largeur) / 2;
    int bas = H - 14;
    // A column of the bubble's width over the full window height: only toolbars crossing it push
    // the bubble up. With H = 800, bas starts at 786; a toolbar whose top is at 740 lowers it to
    // 732, so a bubble 40 px high goes to y = 692. The -1 is there because QRect includes both
    // corners.
    const QRect colonne(QPoint(x, 0), QPoint(x + largeur - 1, H - 1));
    for (const QRect& ilot : ilotsDeCommandes())
        if (ilot.intersects(colonne)) bas = std::min(bas, ilot.top() - 8);
    // If the space above is too small, the bubble stops at the top edge instead of leaving the
    // window.
    d->etat.statusBubble->move(x, std::max(bas - hauteur, 0));
}

namespace {
// The widest free gap between the visible children of `barre`, in window
// coordinates; empty below 80 px.
QRect etatZoneLibreDansBarre(QWidget* barre, QWidget* fenetre, int marge, int reserve) {
    // Collects the horizontal extent of each child, then sweeps from left to right. In a bar 500
    // px wide without margins, children at 0-99 and 200-299 leave gaps of 100 and 200 px; the
    // second wins, and with marge 12 the zone starts at 312 and is 176 px wide.
    QList<QPair<int, int>> spans;
    int haut = INT_MAX, basBande = INT_MIN;
    for (QObject* o : barre->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // Hidden children free their space, and child windows such as menus take none in the bar.
        if (w == nullptr || w->isHidden() || w->isWindow()) continue;
        spans.append({w->geometry().left(), w->geometry().right()});
        haut = std::min(haut, w->geometry().top());
        basBande = std::max(basBande, w->geometry().bottom());
    }
    // Without children there is no band to follow, so the zone takes the full height of the bar.
    if (spans.isEmpty()) {
        haut = 0;
        basBande = barre->height() - 1;
    }
    std::sort(spans.begin(), spans.end());
    const QMargins m = barre->contentsMargins();
    int curseur = m.left();
    int debut = 0, large = -1;
    for (const auto& s : spans) {
        if (s.first - curseur > large) {
            large = s.first - curseur;
            debut = curseur;
        }
        // curseur is the first free pixel. right() is the last occupied one, hence the +1, and the
        // maximum stops a short child overlapped by a longer one from moving the cursor back.
        curseur = std::max(curseur, s.second + 1);
    }
    // The space after the last child is not seen by the loop and is compared here.
    if (barre->width() - m.right() - curseur > large) {
        large = barre->width() - m.right() - curseur;
        debut = curseur;
    }
    // marge is taken off both sides, reserve only on the right, since the zone starts at debut +
    // marge.
    const int w = large - 2 * marge - reserve;
    if (w < 80) return {};
    const QRect zone(debut + marge, haut, w, basBande - haut + 1);
    return QRect(barre->mapTo(fenetre, zone.topLeft()), zone.size());
}
} // namespace

void MainWindow::positionnerEtatDiscret() {
    if (d->etat.statusDiscret == nullptr) return;
    // The style sheet sets the font size, so it must be applied before the metrics are read, even
    // if the label has not been shown yet.
    d->etat.statusDiscret->ensurePolished();
    const QFontMetrics fm = d->etat.statusDiscret->fontMetrics();
    const int h = fm.height();
    const int W = width(), H = height();
    // Fallback place: the bottom left corner of the window, on at most half its width less 28 px,
    // up to 420. The footer of the sidebar comes first if it has a gap, then the bottom bar.
    int x = 14, y = H - h - 10;
    int maxLarge = std::min(W / 2, 448) - 28;
    QRect zone;
    if (d->bibliotheque.leftSidebar != nullptr && d->bibliotheque.leftSidebar->isVisible()) {
        auto* pied = d->bibliotheque.leftSidebar->findChild<QWidget*>(QStringLiteral("sidebarFooter"));
        if (pied != nullptr && pied->isVisible()) zone = etatZoneLibreDansBarre(pied, this, 0, 8);
    }
    // The develop page's filmstrip bar holds the bottom edge: the line takes
    // the bar's widest free gap, or else sits just above the bar.
    auto* barreBas = findChild<QWidget*>(QStringLiteral("developBottomToolbar"));
    // The bottom bar is considered only when the footer offered nothing. barreVisible is kept
    // apart from zone because a visible bar without enough room still pushes the line above it.
    const bool barreVisible = zone.isEmpty() && barreBas != nullptr && barreBas->isVisible();
    if (barreVisible) zone = etatZoneLibreDansBarre(barreBas, this, 12, 0);
    if (!zone.isEmpty()) {
        x = zone.left();
        // Centres one line of text in the height of the zone: top 700, bottom 739 and h = 14 give
        // 719 - 7 = 712.
        y = (zone.top() + zone.bottom()) / 2 - h / 2;
        maxLarge = std::min(zone.width(), 420);
    } else if (barreVisible) {
        y = barreBas->mapTo(this, QPoint(0, 0)).y() - h - 6;
    }
    // Even in a very narrow window the line may use 80 px: W = 160 gives 52 above, raised to 80.
    maxLarge = std::max(maxLarge, 80);
    const QString entier = d->etat.statusDiscret->property("ligneEntiere").toString();
    const int besoin = fm.horizontalAdvance(entier) + 2;
    const int largeur = std::min(besoin, maxLarge);
    int hauteur = h;
    if (besoin <= maxLarge) {
        d->etat.statusDiscret->setWordWrap(false);
        d->etat.statusDiscret->setText(entier);
    } else {
        // Too long for one line, the text gets two. A tall test rectangle shows how many it would
        // fill; beyond two it is cut to about two widths. Six average characters are held back
        // because word wrap leaves line ends unused: 420 px wide with 6 px characters allows 804
        // px.
        d->etat.statusDiscret->setWordWrap(true);
        hauteur = h + fm.lineSpacing();
        const QRect boite = fm.boundingRect(QRect(0, 0, largeur, 10 * h), Qt::TextWordWrap, entier);
        d->etat.statusDiscret->setText(
            boite.height() > 2 * fm.lineSpacing()
                ? fm.elidedText(entier, Qt::ElideRight, 2 * largeur - 6 * fm.averageCharWidth())
                : entier);
    }
    d->etat.statusDiscret->resize(largeur, hauteur);
    // The extra height is shared above and below, so two lines stay centred where one would be: 14
    // px more moves the top up by 7, but not past the window's edge.
    d->etat.statusDiscret->move(x, std::max(y - (hauteur - h) / 2, 0));
}

// The visible toolbars that floating surfaces must avoid, in window coordinates. Both the job
// stack and the bubble use this list, so a bar added here moves both.
QList<QRect> MainWindow::ilotsDeCommandes() const {
    QList<QRect> ilots;
    if (d->bibliotheque.gridToolbar != nullptr && d->bibliotheque.gridToolbar->isVisible())
        ilots << QRect(d->bibliotheque.gridToolbar->mapTo(this, QPoint(0, 0)), d->bibliotheque.gridToolbar->size());
    auto* bas = findChild<QWidget*>(QStringLiteral("developBottomToolbar"));
    if (bas != nullptr && bas->isVisible()) ilots << QRect(bas->mapTo(this, QPoint(0, 0)), bas->size());
    return ilots;
}

bool MainWindow::relayerBulleInfo(QWidget* source, const QString& texte, int dureeMs) {
    // False tells the caller that nothing was shown: there is no source widget, or it belongs to
    // another window.
    if (source == nullptr || source->window() != this) return false;
    // The duration picks the surface: zero or less stays until closed, a failure takes the bubble
    // for the given time, and the rest goes to the discreet line.
    if (dureeMs <= 0) {
        montrerErreur(texte, QString(), {}, {});
    } else if (classe_message_etat::annonceUnEchec(texte)) {
        montrerConfirmation(texte, {}, true);
        // montrerConfirmation() has just started its own delay, replaced here by the requested
        // one. The timer is idle if the bubble is paused or the message waits behind an error, and
        // must then stay idle.
        if (d->etat.minuterieBulle != nullptr && d->etat.minuterieBulle->isActive())
            d->etat.minuterieBulle->start(dureeMs);
        d->etat.bulle.fixerDuree(dureeMs);
    } else {
        montrerEtatDiscret(texte, dureeMs);
    }
    return true;
}

void MainWindow::gererPauseBulle(QObject*, QEvent* evenement) {
    const QEvent::Type t = evenement->type();
    // The test on suspendue() makes the first event count alone. If the focus arrives while the
    // pointer is already inside, the stored time is not overwritten by the -1 that stands for no
    // countdown, as with an error.
    if ((t == QEvent::Enter || t == QEvent::FocusIn) && !d->etat.bulle.suspendue()) {
        const bool enCours = d->etat.minuterieBulle->isActive();
        d->etat.bulle.suspendre(enCours ? std::max(d->etat.minuterieBulle->remainingTime(), 0) : -1);
        if (enCours) d->etat.minuterieBulle->stop();
    } else if ((t == QEvent::Leave || t == QEvent::FocusOut) && d->etat.bulle.suspendue()) {
        // Losing the focus does not end the pause while the pointer is still over the bubble; the
        // Leave event will do so later.
        if (t == QEvent::FocusOut &&
            d->etat.statusBubble->rect().contains(d->etat.statusBubble->mapFromGlobal(QCursor::pos())))
            return;
        // The timer restarts only if reprendre() returns a time, and for that remainder, not for
        // the full delay.
        if (const std::optional<int> reste = d->etat.bulle.reprendre()) d->etat.minuterieBulle->start(*reste);
    }
}

} // namespace vantorel
