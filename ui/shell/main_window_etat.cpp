// The status surfaces of the main window: the bubble, the discreet line and
// the job rows, and the one entry point every feature reports through.
#include "ui/shell/libelle_bulle.h"
#include "ui/shell/main_window.h"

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
    elide_ = court != text();
    style()->drawItemText(&p, zone, int(alignment()), palette(), isEnabled(), court, foregroundRole());
}

namespace classe_message_etat {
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

void MainWindow::construireZoneEtat() {
    statusBubble = new QFrame(this);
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
    connect(statusBubbleFermer, &QToolButton::clicked, this, &MainWindow::fermerNotification);
    rang->addWidget(statusMessage, 1);
    rang->addWidget(statusBubbleActions, 0, Qt::AlignVCenter);
    rang->addWidget(statusBubbleFermer, 0, Qt::AlignVCenter);

    minuterieBulle = new QTimer(this);
    minuterieBulle->setSingleShot(true);
    connect(minuterieBulle, &QTimer::timeout, this, [this] { appliquerBulleExpiree(); });
    statusBubble->installEventFilter(this);
    statusBubbleFermer->installEventFilter(this);
    fonduBulle = new FonduSurface(statusBubble);
    statusBubble->hide();

    statusDiscret = new QLabel(this);
    statusDiscret->setObjectName(QStringLiteral("statusDiscret"));
    statusDiscret->setAttribute(Qt::WA_TransparentForMouseEvents);
    statusDiscret->setFocusPolicy(Qt::NoFocus);
    statusDiscret->setTextFormat(Qt::PlainText);
    statusDiscret->setWordWrap(false);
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
    minuterieDiscret = new QTimer(this);
    minuterieDiscret->setSingleShot(true);
    connect(minuterieDiscret, &QTimer::timeout, this, [this] {
        if (fonduDiscret != nullptr) fonduDiscret->disparaitre();
    });
    if (pageStack != nullptr)
        connect(pageStack, &QStackedWidget::currentChanged, this, [this] {
            if (statusDiscret->isVisible()) positionnerEtatDiscret();
        });

    pileTravaux = new PileTravaux(this);
    pileTravaux->definirObstacles([this] {
        QList<QRect> obstacles = ilotsDeCommandes();
        if (statusBubble != nullptr && statusBubble->isVisible()) obstacles << statusBubble->geometry();
        return obstacles;
    });
    connect(pileTravaux, &PileTravaux::geometrieChangee, this, [this] {
        if (statusBubble->isVisible()) positionnerBulleEtat();
        if (statusDiscret->isVisible()) positionnerEtatDiscret();
    });
    pileTravaux->definirAncre([] { return QRect(); });  // the develop filmstrip bar docks it when it lands
    if (pageStack != nullptr)
        connect(pageStack, &QStackedWidget::currentChanged, this, [this] {
            QTimer::singleShot(0, this, [this] {
                if (pileTravaux != nullptr) pileTravaux->placer();
            });
        });

    barreImport = creerBarrePassagere(this, tr("Progression de l'import"), QStringLiteral("statusImportProgression"));
    barreImport->setAccessibleName(tr("Progression de l'import"));
    pileTravaux->ajouter(1, barreImport, [this] {
        DetailTravail d;
        d.titre = texteImport;
        if (!triImportAffiche && nouvellesImport + doublonsImport + problemesImport > 0)
            d.etat = QStringLiteral("%1, %2, %3")
                         .arg(compteEtNom(nouvellesImport, tr("nouvelle")), compteEtNom(doublonsImport, tr("doublon")),
                              compteEtNom(problemesImport, tr("problème")));
        d.attente = barreImport->maximum() <= barreImport->minimum();
        if (triImportAffiche) {
            d.annulationEnCours = false;
            d.annulable = false;
        } else {
            d.annulationEnCours = importAnnule && travailleurImport != nullptr;
            d.annulable = arretImportPossible && !importAnnule;
        }
        d.ininterruptible = triImportAffiche;
        d.annuler = [this] { onImportCancelRequested(); };
        d.aideAnnuler = tr("Arrêter l'import. Les photos déjà entrées au catalogue y restent.");
        return d;
    });
    statusExportProgression = creerBarrePassagere(this, tr("Progression de l'export"), QStringLiteral("statusExportProgression"));
    pileTravaux->ajouter(2, statusExportProgression, [this] {
        DetailTravail d;
        d.titre = libelleExport;
        d.annulationEnCours = annulationExportDemandee;
        d.annulable = exportQueue != nullptr && !annulationExportDemandee;
        d.annuler = [this] { annulerExport(); };
        d.aideAnnuler = tr("Arrêter l'export. Les fichiers déjà écrits restent sur le disque.");
        return d;
    });
    statusGalerieProgression = creerBarrePassagere(this, tr("Création de la galerie"), QStringLiteral("statusGalerieProgression"));
    pileTravaux->ajouter(3, statusGalerieProgression, [this] {
        DetailTravail d;
        d.titre = texteGalerie;
        d.attente = galerieIndeterminee;
        d.annulationEnCours = galerieAnnulee;
        d.annulable = !galerieAnnulee;
        d.annuler = [this] { arreterGalerie(); };
        d.aideAnnuler = tr("Arrêter la création de la galerie. Son dossier restera incomplet.");
        return d;
    });
    statusConstructionApercus =
        creerBarrePassagere(this, tr("Construction des aperçus"), QStringLiteral("statusConstructionApercus"));
    pileTravaux->ajouter(4, statusConstructionApercus, [this] {
        DetailTravail d;
        d.titre = tr("Construction des aperçus…");
        d.attente = true;
        d.ininterruptible = true;
        return d;
    });
    statusEtapeSynchrone = creerBarrePassagere(this, tr("Étape en cours"), QStringLiteral("statusEtapeSynchrone"));
    statusEtapeSynchrone->setRange(0, 0);
    pileTravaux->ajouter(5, statusEtapeSynchrone, [this] {
        DetailTravail d;
        d.titre = libelleEtapeSynchrone;
        d.attente = true;
        d.ininterruptible = true;
        return d;
    });

    minuterieRetourConstruction = new QTimer(this);
    minuterieRetourConstruction->setInterval(400);
    connect(minuterieRetourConstruction, &QTimer::timeout, this, &MainWindow::rafraichirRetourConstruction);
    minuterieRetourConstruction->start();
}

// ---- entry point

void MainWindow::updateStatus(const QString& text, GenreEtat genre) {
    if (!text.isEmpty()) {
        if (genre == Important || classe_message_etat::annonceUnEchec(text))
            montrerConfirmation(text, {}, true);
        else
            montrerMessageEtat(text);
    } else {
        const bool garder = genreBulle == 1 || bulleDeDemandeAffichee() ||
                            (confirmationEnAttente && genreBulle == 0 && bulleVisible && statusBubble != nullptr &&
                             statusBubble->isVisible() && fonduBulle != nullptr && !fonduBulle->enDisparition);
        if (!garder) {
            bulleVisible = false;
            if (statusBubble != nullptr && fonduBulle != nullptr) {
                fonduBulle->disparaitre();
                if (pileTravaux != nullptr) pileTravaux->placer();
            }
        }
    }
    majCompte();
    actualiserEnteteBibliotheque();
}

void MainWindow::majCompte() {
    if (countLabel == nullptr) return;
    countLabel->setText(catalog && libraryModel != nullptr ? compteEtNom(libraryModel->rowCount(), tr("photographie"))
                                                           : QString());
}

void MainWindow::appliquerBulleExpiree() {
    if (genreBulle == 1) return;  // errors stay until closed
    bulleVisible = false;
    if (statusBubble != nullptr && fonduBulle != nullptr) {
        fonduBulle->disparaitre();
        if (pileTravaux != nullptr) pileTravaux->placer();
    }
    if (bulleDemande) {
        bulleDemande = false;
        montrerConfirmationEnAttente();
    }
}

void MainWindow::fermerNotification() {
    if (statusBubble == nullptr) return;
    const bool etaitErreur = genreBulle == 1;
    const bool etaitDemande = bulleDemande;
    bulleDemande = false;
    confirmationEnAttente = false;
    genreBulle = 0;
    bulleVisible = false;
    minuterieBulle->stop();
    if (fonduBulle != nullptr) {
        fonduBulle->disparaitre();
        if (pileTravaux != nullptr) pileTravaux->placer();
    }
    if (etaitErreur || etaitDemande) montrerConfirmationEnAttente();
}

void MainWindow::rafraichirRetourConstruction() {
    if (thumbLoader == nullptr || pileTravaux == nullptr) return;
    const bool visible = thumbLoader->pyramide().retourConstructionVisible();
    if (visible == retourConstructionAffiche) return;
    retourConstructionAffiche = visible;
    if (visible)
        pileTravaux->montrer(4);
    else
        pileTravaux->retirerApresSucces(4);
}

// ---- bubble

void MainWindow::reconstruireActionsBulle(const QList<ActionNotification>& actions) {
    QLayout* rang = statusBubbleActions->layout();
    while (QLayoutItem* item = rang->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    for (const ActionNotification& a : actions) {
        auto* bouton = new QToolButton(statusBubbleActions);
        bouton->setText(a.libelle);
        bouton->setFocusPolicy(Qt::StrongFocus);
        const std::function<void()> action = a.action;
        connect(bouton, &QToolButton::clicked, this, [action] {
            if (action) action();
        });
        rang->addWidget(bouton);
    }
    statusBubbleActions->setVisible(!actions.isEmpty());
}

void MainWindow::montrerConfirmation(const QString& texte, const QList<ActionNotification>& actions, bool forcer) {
    if (statusMessage == nullptr || statusBubble == nullptr) return;
    if (!forcer && actions.isEmpty()) {
        montrerEtatDiscret(texte, 3500);
        return;
    }
    if (genreBulle == 1 && statusBubble->isVisible()) {
        texteEnAttente = texte;
        actionsEnAttente = actions;
        confirmationEnAttente = true;
        return;
    }
    const int delai =
        (genreBulle == 0 && statusBubble->isVisible() && !fonduBulle->enDisparition) ? 6000 : 6120;
    genreBulle = 0;
    bulleDemande = false;
    statusMessage->setToolTip(QString());
    statusMessage->setText(texte);
    reconstruireActionsBulle(actions);
    statusBubbleFermer->setVisible(!actions.isEmpty());
    bulleVisible = true;
    positionnerBulleEtat();
    fonduBulle->apparaitre();
    statusBubble->raise();
    if (pileTravaux != nullptr) pileTravaux->placer();
    dureeBulle = delai;
    if (bulleSuspendue)
        minuterieBulle->stop();
    else
        minuterieBulle->start(delai);
}

void MainWindow::montrerErreur(const QString& texte, const QString& titreDetails, const QList<QString>& details,
                               const QList<ActionNotification>& actions) {
    if (statusMessage == nullptr || statusBubble == nullptr) return;
    genreBulle = 1;
    texteEnAttente.clear();
    actionsEnAttente.clear();
    confirmationEnAttente = false;
    bulleDemande = false;
    statusMessage->setToolTip(QString());
    statusMessage->setText(texte);
    QList<ActionNotification> boutons;
    if (!details.isEmpty()) {
        const QString titre = titreDetails.isEmpty() ? tr("Détails") : titreDetails;
        const QString corps = QStringList(details.mid(0, 50)).join(QLatin1Char('\n'));
        boutons.append({tr("Voir les détails"), [this, titre, corps] {
                            QMessageBox::warning(this, titre, corps, QMessageBox::Ok);
                        }});
    }
    boutons.append(actions);
    reconstruireActionsBulle(boutons);
    statusBubbleFermer->show();
    minuterieBulle->stop();
    bulleVisible = true;
    positionnerBulleEtat();
    fonduBulle->apparaitre();
    statusBubble->raise();
    if (pileTravaux != nullptr) pileTravaux->placer();
}

void MainWindow::montrerMessageEtat(const QString& texte) { montrerConfirmation(texte, {}, false); }

void MainWindow::montrerEtatDiscret(const QString& texte, int dureeMs) {
    if (statusDiscret == nullptr || fonduDiscret == nullptr) return;
    if (statusMessage != nullptr && statusBubble != nullptr &&
        (!statusBubble->isVisible() || (fonduBulle != nullptr && fonduBulle->enDisparition))) {
        statusMessage->setToolTip(QString());
        statusMessage->setText(texte);
    }
    QString ligne = texte;
    ligne.replace(QLatin1Char('\n'), QStringLiteral(" · "));
    statusDiscret->setProperty("ligneEntiere", ligne);
    statusDiscret->setText(ligne);
    statusDiscret->setAccessibleName(texte);
    positionnerEtatDiscret();
    fonduDiscret->apparaitre();
    statusDiscret->raise();
    minuterieDiscret->start(std::max(dureeMs, 0) + 120);
}

void MainWindow::montrerConfirmationEnAttente() {
    if (texteEnAttente.isEmpty()) return;
    const QString texte = std::exchange(texteEnAttente, QString());
    const QList<ActionNotification> actions = std::exchange(actionsEnAttente, {});
    confirmationEnAttente = false;
    QTimer::singleShot(180, this, [this, texte, actions] { montrerConfirmation(texte, actions, true); });
}

void MainWindow::majVisibiliteBulle() {
    if (statusBubble == nullptr || fonduBulle == nullptr) return;
    if (bulleVisible) {
        positionnerBulleEtat();
        fonduBulle->apparaitre();
        statusBubble->raise();
    } else {
        fonduBulle->disparaitre();
    }
    if (pileTravaux != nullptr) pileTravaux->placer();
}

bool MainWindow::bulleDeDemandeAffichee() const {
    return bulleDemande && bulleVisible && genreBulle == 0 && statusBubble != nullptr && statusBubble->isVisible() &&
           fonduBulle != nullptr && !fonduBulle->enDisparition;
}

void MainWindow::positionnerBulleEtat() {
    if (statusBubble == nullptr) return;
    const int W = width(), H = height();
    const int largeurMax = std::min(std::max(W, 148), 508) - 28;
    statusBubble->setMaximumWidth(largeurMax);
    if (statusBubble->layout() != nullptr) statusBubble->layout()->activate();
    int largeur = statusBubble->sizeHint().width();
    if (statusMessage != nullptr && statusMessage->isVisible()) {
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
    if (barre->width() - m.right() - curseur > large) {
        large = barre->width() - m.right() - curseur;
        debut = curseur;
    }
    const int w = large - 2 * marge - reserve;
    if (w < 80) return {};
    const QRect zone(debut + marge, haut, w, basBande - haut + 1);
    return QRect(barre->mapTo(fenetre, zone.topLeft()), zone.size());
}
} // namespace

void MainWindow::positionnerEtatDiscret() {
    if (statusDiscret == nullptr) return;
    statusDiscret->ensurePolished();
    const QFontMetrics fm = statusDiscret->fontMetrics();
    const int h = fm.height();
    const int W = width(), H = height();
    int x = 14, y = H - h - 10;
    int maxLarge = std::min(W / 2, 448) - 28;
    QRect zone;
    if (leftSidebar != nullptr && leftSidebar->isVisible()) {
        auto* pied = leftSidebar->findChild<QWidget*>(QStringLiteral("sidebarFooter"));
        if (pied != nullptr && pied->isVisible()) zone = etatZoneLibreDansBarre(pied, this, 0, 8);
    }
    // The develop page's filmstrip bar holds the bottom edge: the line takes
    // the bar's widest free gap, or else sits just above the bar.
    auto* barreBas = findChild<QWidget*>(QStringLiteral("developBottomToolbar"));
    const bool barreVisible = zone.isEmpty() && barreBas != nullptr && barreBas->isVisible();
    if (barreVisible) zone = etatZoneLibreDansBarre(barreBas, this, 12, 0);
    if (!zone.isEmpty()) {
        x = zone.left();
        y = (zone.top() + zone.bottom()) / 2 - h / 2;
        maxLarge = std::min(zone.width(), 420);
    } else if (barreVisible) {
        y = barreBas->mapTo(this, QPoint(0, 0)).y() - h - 6;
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
        const QRect boite = fm.boundingRect(QRect(0, 0, largeur, 10 * h), Qt::TextWordWrap, entier);
        statusDiscret->setText(boite.height() > 2 * fm.lineSpacing()
                                   ? fm.elidedText(entier, Qt::ElideRight, 2 * largeur - 6 * fm.averageCharWidth())
                                   : entier);
    }
    statusDiscret->resize(largeur, hauteur);
    statusDiscret->move(x, std::max(y - (hauteur - h) / 2, 0));
}

QList<QRect> MainWindow::ilotsDeCommandes() const {
    QList<QRect> ilots;
    if (gridToolbar != nullptr && gridToolbar->isVisible())
        ilots << QRect(gridToolbar->mapTo(this, QPoint(0, 0)), gridToolbar->size());
    auto* bas = findChild<QWidget*>(QStringLiteral("developBottomToolbar"));
    if (bas != nullptr && bas->isVisible()) ilots << QRect(bas->mapTo(this, QPoint(0, 0)), bas->size());
    return ilots;
}

bool MainWindow::relayerBulleInfo(QWidget* source, const QString& texte, int dureeMs) {
    if (source == nullptr || source->window() != this) return false;
    if (dureeMs <= 0) {
        montrerErreur(texte, QString(), {}, {});
    } else if (classe_message_etat::annonceUnEchec(texte)) {
        montrerConfirmation(texte, {}, true);
        if (minuterieBulle != nullptr && minuterieBulle->isActive()) minuterieBulle->start(dureeMs);
        dureeBulle = dureeMs;
    } else {
        montrerEtatDiscret(texte, dureeMs);
    }
    return true;
}

void MainWindow::gererPauseBulle(QObject*, QEvent* evenement) {
    const QEvent::Type t = evenement->type();
    if ((t == QEvent::Enter || t == QEvent::FocusIn) && !bulleSuspendue) {
        bulleSuspendue = true;
        if (minuterieBulle->isActive()) {
            dureeBulle = std::max(minuterieBulle->remainingTime(), 0);
            minuterieBulle->stop();
        }
    } else if ((t == QEvent::Leave || t == QEvent::FocusOut) && bulleSuspendue) {
        if (t == QEvent::FocusOut && statusBubble->rect().contains(statusBubble->mapFromGlobal(QCursor::pos())))
            return;
        bulleSuspendue = false;
        if (bulleVisible && genreBulle == 0) minuterieBulle->start(std::max(dureeBulle, 1));
    }
}

} // namespace vantorel
