/*
 * Joins the grid of film simulations, its thumbnails and the installation of the collection.
 * reload rescans the store and rebuilds the groups; a change of photo, edit or visibility restarts
 * a single-shot timer whose timeout runs majApercus. That method asks the supplied callback for
 * the source, compares it with the last photo and requests thumbnails, which come back by signal
 * and go to the grid. Hovers and choices leave as signals for the owner to act on. For
 * installation, majEtatInstallation sets the controls from the installer's state, while
 * surProgression and surTermine add the texts.
 */
#include "ui/presets/film_sim_panel.h"

#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/fenetre_native.h"
#include "ui/presets/film_sim_installer.h"
#include "ui/presets/grille_films.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/preuve.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// Milliseconds of quiet before the thumbnails are refreshed: each new start() restarts the wait,
// so a burst of changes ends in one refresh.
constexpr int kDelaiRafraichissement = 350;
// Milliseconds by which thumbnail work is put off at each hover or click on a cell.
constexpr int kReportVignettes = 1500;

// Whole units of 1048576 bytes, rounded down: 10000000 bytes give "9", and anything under one unit
// gives "0".
QString mo(qint64 octets) { return QString::number(octets / 1048576); }

bool sourceValide(const SourceApercuFilms& s) { return s.image != nullptr && VignettesFilms::imageValide(*s.image); }

}  // namespace

namespace {
// The collection's size when this build can install it: without a reference
// digest the installer would refuse it after nothing is downloaded.
qint64 tailleInstallable() {
    // Zero stands for "nothing to install" and later disables the install button. The panel reads
    // it once, at construction, so a catalogue replaced afterwards does not change the offer.
    const simulations::CollectionInfo* c = FilmSimInstaller::collectionProposee();
    return c != nullptr && !c->empreinteSha256.empty() ? FilmSimInstaller::tailleAnnoncee() : 0;
}
}  // namespace

FilmSimPanel::FilmSimPanel(QWidget* parent) : QWidget(parent), tailleAnnoncee_(tailleInstallable()) {
    const QString nbsp = theme::kNbsp;
    auto* mise = new QVBoxLayout(this);
    mise->setContentsMargins(0, 0, 0, 0);
    mise->setSpacing(4);
    grille_ = new GrilleFilms(QStringLiteral("simulations/groupesReplies"), this);
    grille_->setObjectName(QStringLiteral("simulationsGrille"));
    vignettes_ = new VignettesFilms(this);
    info_ = new QLabel(this);
    info_->setObjectName(QStringLiteral("filmsimInfo"));
    info_->setWordWrap(true);
    QLabel* info = info_;
    theme::reappliquerApparence(info, [] {
        return QStringLiteral("color:%1; font-size:11px;").arg(theme::detail::gJetons.txtdim.name());
    });
    installer_ = new QPushButton(tr("Installer les simulations"), this);
    installer_->setObjectName(QStringLiteral("filmsimInstallBtn"));
    installer_->setMinimumHeight(22);
    installer_->setCursor(Qt::PointingHandCursor);
    installer_->hide();
    barre_ = new BarreChargement(tr("Installation de la collection de simulations de film%1: téléchargement "
                                    "d'environ %2 Mo, vérification puis décompression")
                                     .arg(nbsp, mo(tailleAnnoncee_)),
                                 this, 120000, 18);
    barre_->setObjectName(QStringLiteral("filmsimInstallBar"));
    barre_->definirRedemarrageALAffichage(false);
    barre_->hide();
    annuler_ = new QPushButton(tr("Annuler"), this);
    annuler_->setObjectName(QStringLiteral("filmsimInstallCancelBtn"));
    annuler_->setProperty("arAnnuler", true);
    annuler_->setCursor(Qt::PointingHandCursor);
    annuler_->setToolTip(tr("Arrête le téléchargement%1: le fichier partiel est effacé.").arg(nbsp));
    annuler_->hide();
    mise->addWidget(grille_);
    mise->addWidget(info_);
    mise->addWidget(installer_);
    mise->addWidget(barre_);
    mise->addWidget(annuler_);

    minuteur_.setSingleShot(true);
    minuteur_.setInterval(kDelaiRafraichissement);
    connect(&minuteur_, &QTimer::timeout, this, &FilmSimPanel::majApercus);
    connect(installer_, &QPushButton::clicked, this, &FilmSimPanel::lancerInstallation);
    connect(annuler_, &QPushButton::clicked, this, [this] {
        if (installateur_ == nullptr) return;
        // Only asks for the stop: the run is over when surTermine is called. Until then the button
        // stays disabled, so the request is not repeated.
        installateur_->demanderAnnulation();
        annuler_->setEnabled(false);
        info_->setText(tr("Annulation en cours…"));
    });
    connect(vignettes_, &VignettesFilms::vignettePrete, this, [this](const QString& id, const QImage& image) {
        // The grid takes its cell ratio from the thumbnail itself, before the image is placed; the
        // height test avoids dividing by zero.
        if (!image.isNull() && image.height() > 0) grille_->setRatio(double(image.width()) / image.height());
        grille_->setVignette(id, image);
    });
    connect(grille_, &GrilleFilms::grandCoteVignetteChange, this, [this](int px) {
        // The size is recorded even while the panel is hidden, but new thumbnails are requested
        // only when it is visible and has a usable source.
        vignettes_->setGrandCoteProxy(px);
        if (isVisible() && fournisseur_ && sourceValide(fournisseur_())) demanderAffiches();
    });
    connect(grille_, &GrilleFilms::vignettesAttendues, this, [this](const QList<QString>& ids) {
        if (!isVisible()) return;
        vignettes_->demander(ids);
        vignettes_->prioriser(ids);
    });
    connect(grille_, &GrilleFilms::caseSurvolee, this, [this](const QString& id) {
        differerVignettes(kReportVignettes);
        // An empty id is the cell for no simulation: there is no look to preview, so it ends the
        // current preview.
        if (id.isEmpty())
            emit hoverEnded();
        else
            emit lookHovered(id);
    });
    connect(grille_, &GrilleFilms::survolHorsCase, this, [this] { emit hoverEnded(); });
    connect(grille_, &GrilleFilms::caseChoisie, this, [this](const QString& id) {
        differerVignettes(kReportVignettes);
        emit lookChosen(id, id.isEmpty() ? tr("Aucune") : lookName(id));
    });
    connect(grille_, &GrilleFilms::menuDemande, this, [this](const QString& id, const QPoint& position) {
        const FilmSimStore::Entry* e = lookById(id);
        // Only imported cubes can be deleted, so other cells open no menu.
        if (e == nullptr || !e->isCube) return;
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("filmsimMenu"));
        QAction* supprimer = menu.addAction(tr("Supprimer cette LUT…"));
        // Passes the id, not the entry: exec() runs an event loop during which a reload could
        // replace entrees_ and leave the pointer dangling.
        if (menu.exec(position) == supprimer) supprimerLut(id);
    });
    reload();
}

FilmSimPanel::~FilmSimPanel() = default;

// Rebuilds everything from the store. Pointers previously obtained from lookById are invalid
// afterwards, since entrees_ is replaced.
void FilmSimPanel::reload() {
    vignettes_->purger();
    grille_->effacerVignettes();
    entrees_ = FilmSimStore::scan();
    grille_->setVisible(!entrees_.isEmpty());
    // Must follow the scan, because it chooses between the install offer and the plain grid by
    // whether entrees_ is empty.
    majEtatInstallation();
    if (entrees_.isEmpty()) {
        grille_->definir({}, {});
        return;
    }
    const QString nbsp = theme::kNbsp;
    // The short keys identify the groups independently of their translated titles, so they stay
    // the same in every language.
    GroupeFilms couleur{QStringLiteral("c"), tr("Couleur"), {}, {}};
    GroupeFilms noir{QStringLiteral("nb"), tr("Noir et blanc"), {}, {}};
    GroupeFilms luts{QStringLiteral("lut"), tr("LUT importées"), {}, {}};
    for (const FilmSimStore::Entry& e : entrees_) {
        CaseFilm c{e.id, e.name, QString()};
        if (e.isCube) {
            // Both values go in through one arg() call, so a name that itself contains "%2" is
            // shown as it is instead of being expanded by a second pass.
            c.infobulle = tr("%1\nSurvol%2: aperçu. Clic%2: appliquer. Clic droit%2: supprimer.").arg(e.name, nbsp);
            luts.cases << c;
            continue;
        }
        c.infobulle = tr("%1\nSurvol%2: aperçu. Clic%2: appliquer.").arg(e.name, nbsp);
        GroupeFilms& parent = e.blackAndWhite ? noir : couleur;
        // The parent's key keeps colour and black-and-white subgroups apart: group "Portrait"
        // gives "c/portrait" or "nb/portrait". As the name is lowercased, "portrait" joins the
        // same subgroup, under the title met first.
        const QString cle = parent.cle + QLatin1Char('/') + e.group.toLower();
        auto sous = std::find_if(parent.sousGroupes.begin(), parent.sousGroupes.end(),
                                 [&](const GroupeFilms& g) { return g.cle == cle; });
        if (sous == parent.sousGroupes.end()) {
            const QString titre = e.group == FilmSimStore::kLutsImportees ? tr("LUT importées") : e.group;
            parent.sousGroupes.append({cle, titre, {}, {}});
            // Taken again after the append, which may move the list's storage and invalidate the
            // earlier iterator.
            sous = parent.sousGroupes.end() - 1;
        }
        sous->cases << c;
    }
    QList<GroupeFilms> groupes;
    // Groups left without cells or subgroups are dropped, so the grid shows no empty headings.
    for (const GroupeFilms* g : {&couleur, &noir, &luts})
        if (!g->cases.isEmpty() || !g->sousGroupes.isEmpty()) groupes << *g;
    grille_->definir({}, groupes);
    // Thumbnails are not requested here directly: the timer merges this with other changes, and
    // majApercus does nothing while the panel is hidden.
    minuteur_.start();
}

void FilmSimPanel::retirerSimulation() { emit lookChosen(QString(), tr("Aucune")); }

void FilmSimPanel::differerVignettes(int ms) { vignettes_->differer(ms); }

// Derives the visible controls from two facts, whether a run is in progress and whether any entry
// exists. It may be called at any time; during a run it leaves the text alone, otherwise it writes
// or clears it, so callers with a message of their own must set it afterwards.
void FilmSimPanel::majEtatInstallation() {
    const bool installation = installateur_ != nullptr && installateur_->enCours();
    if (installation) {
        installer_->hide();
        installer_->setEnabled(false);
        barre_->show();
        annuler_->show();
        // A state refresh during a pending cancellation must not make the button clickable again.
        annuler_->setEnabled(!installateur_->annulationDemandee());
        info_->show();
        return;
    }
    barre_->hide();
    annuler_->hide();
    if (entrees_.isEmpty()) {
        installer_->show();
        // Nothing offered to download: the button says so instead of doing nothing.
        const bool offerte = tailleAnnoncee_ > 0;
        installer_->setEnabled(offerte);
        installer_->setToolTip(offerte ? tr("Installe la collection (environ %1 Mo à télécharger)%2; elle fonctionne "
                                            "ensuite hors connexion.")
                                             .arg(mo(tailleAnnoncee_), theme::kNbsp)
                                       : tr("Cette version ne propose aucune collection à télécharger. Importez des "
                                            "LUT .cube (Fichier → Importer une LUT .cube…) ou déposez-les sur la "
                                            "fenêtre."));
        info_->setText(tr("Aucune simulation installée."));
        poserAideWidget(info_, tr("Installez la collection ci-dessous ou indiquez un dossier de simulations dans "
                                  "Préférences → Rendu."));
        info_->show();
    } else {
        installer_->hide();
        installer_->setEnabled(false);
        info_->clear();
        info_->hide();
    }
}

void FilmSimPanel::setCurrentId(const QString& id) { grille_->setCourant(id); }

void FilmSimPanel::setFournisseurApercu(std::function<SourceApercuFilms()> fournisseur) {
    fournisseur_ = std::move(fournisseur);
    // A new provider may return the same photo, which the comparison in majApercus would treat as
    // unchanged; the flag forces the source to be set again.
    validationEnAttente_ = true;
    minuteur_.start();
}

void FilmSimPanel::signalerPhoto() { minuteur_.start(); }

// Reports that the photo was edited: the image may be the same object with the same id, so the
// flag makes majApercus renew the source.
void FilmSimPanel::signalerValidation() {
    validationEnAttente_ = true;
    minuteur_.start();
}

void FilmSimPanel::demanderAffiches() {
    // The ids in view are passed first, then all those the grid displays.
    vignettes_->demander(grille_->idsVisibles());
    vignettes_->demander(grille_->idsAffiches());
}

void FilmSimPanel::majApercus() {
    // Leaves validationEnAttente_ untouched, so an edit reported while the panel is hidden is
    // still pending when showEvent restarts the timer.
    if (!fournisseur_ || entrees_.isEmpty() || !isVisible()) return;
    const SourceApercuFilms source = fournisseur_();
    // The image is the same only while the one remembered is still alive: a
    // later image at a freed one's address is another photo.
    const bool memeImage = source.image != nullptr && !derniereImageVivante_.expired() &&
                           derniereImageVivante_.lock() == source.image;
    const bool memePhoto = memeImage && source.photoId == dernierePhoto_;
    // An edit of the same photo renews the source but keeps the old thumbnails on screen until new
    // ones arrive; only another photo clears them.
    if (!memePhoto || validationEnAttente_) {
        vignettes_->setSource(source);
        validationEnAttente_ = false;
        if (!memePhoto) {
            derniereImage_ = source.image.get();
            derniereImageVivante_ = source.image;
            dernierePhoto_ = source.photoId;
            grille_->effacerVignettes();
            // The source may hold no image, so it is checked before its dimensions are read.
            if (sourceValide(source)) grille_->setRatio(double(source.image->width) / source.image->height);
        }
    }
    demanderAffiches();
}

QString FilmSimPanel::lookName(const QString& id) const {
    const FilmSimStore::Entry* e = lookById(id);
    return e != nullptr ? e->name : QString();
}

// The pointer refers into entrees_ and holds only until the next reload. Null for an empty or
// unknown id, which lookName turns into an empty string and lookIsBlackAndWhite into false.
const FilmSimStore::Entry* FilmSimPanel::lookById(const QString& id) const {
    if (id.isEmpty()) return nullptr;
    for (const FilmSimStore::Entry& e : entrees_)
        if (e.id == id) return &e;
    return nullptr;
}

bool FilmSimPanel::lookIsBlackAndWhite(const QString& id) const {
    const FilmSimStore::Entry* e = lookById(id);
    return e != nullptr && e->blackAndWhite;
}

void FilmSimPanel::lancerInstallation() {
    // Created at the first click and then kept for later runs, so the two connections are made
    // once and each report arrives once.
    if (installateur_ == nullptr) {
        installateur_ = new FilmSimInstaller(this);
        connect(installateur_, &FilmSimInstaller::progression, this, &FilmSimPanel::surProgression);
        connect(installateur_, &FilmSimInstaller::termine, this, &FilmSimPanel::surTermine);
    }
    // A refused start returns before any control changes, which leaves the install button as it
    // was.
    if (installateur_->enCours() || !installateur_->lancer()) return;
    barre_->demarrer();
    majEtatInstallation();
    info_->setText(tr("Téléchargement…"));
}

void FilmSimPanel::surProgression(const QString& phase, qint64 fait, qint64 total) {
    // Reports already queued when the user cancels would otherwise overwrite the cancellation
    // text.
    if (installateur_ == nullptr || installateur_->annulationDemandee()) return;
    const QString nbsp = theme::kNbsp;
    // Compares with the same translated word that the installer sends, so both must use the same
    // source text and the same translation context.
    const bool telechargement = phase.endsWith(QObject::tr("Téléchargement"));
    if (telechargement && total > 0) {
        barre_->setRange(0, 1000);
        // Progress is scaled to thousandths because byte counts can exceed an int: 45000000 of
        // 180000000 bytes gives 250.
        barre_->setValue(int(fait * 1000 / total));
    } else {
        // Without a known total, or after the download, no share can be computed and the range is
        // left empty.
        barre_->setRange(0, 0);
    }
    const QLocale locale;
    if (telechargement && total <= 0)
        info_->setText(QObject::tr("Téléchargement%1: %2%1Mo reçus").arg(nbsp, locale.toString(fait / 1e6, 'f', 1)));
    else if (telechargement)
        info_->setText(QObject::tr("Téléchargement%1: %2%1Mo sur %3%1Mo")
                           .arg(nbsp, locale.toString(fait / 1e6, 'f', 1), locale.toString(total / 1e6, 'f', 1)));
    else
        info_->setText(QObject::tr("%1…").arg(phase));
}

void FilmSimPanel::surTermine(bool ok, const QString& message) {
    if (!ok) {
        // Comes before the text: with no entries it writes its own message, which the line below
        // then replaces. An empty message on failure is shown as a cancellation.
        majEtatInstallation();
        info_->setText(message.isEmpty() ? tr("Installation annulée.") : message);
        return;
    }
    FilmSimStore::invalidateEngineCache();
    // Hides the bar and the text through majEtatInstallation, which is why both are shown again
    // further down.
    reload();
    barre_->terminer();
    // Removes the effect of an earlier fade, which could have left the bar transparent.
    barre_->setGraphicsEffect(nullptr);
    barre_->show();
    // In these modes the bar goes at once, without the fade.
    if (modePreuveActif() || reglages::reduireLesAnimations()) {
        barre_->hide();
    } else {
        auto* effet = new QGraphicsOpacityEffect(barre_);
        barre_->setGraphicsEffect(effet);
        auto* fondu = new QPropertyAnimation(effet, "opacity", barre_);
        fondu->setDuration(180);
        fondu->setStartValue(1.0);
        fondu->setEndValue(0.0);
        fondu->setEasingCurve(QEasingCurve::InOutQuad);
        const QPointer<QGraphicsOpacityEffect> garde(effet);
        connect(fondu, &QPropertyAnimation::finished, barre_, [this, garde] {
            // setGraphicsEffect deletes the effect it replaces, so the guard is null or differs
            // once another run has taken over the bar; this fade must then not hide it.
            if (garde == nullptr || barre_->graphicsEffect() != garde) return;
            barre_->hide();
            barre_->setGraphicsEffect(nullptr);
        });
        fondu->start(QAbstractAnimation::DeleteWhenStopped);
    }
    const QString fin = tr("Simulations installées.");
    info_->setText(fin);
    info_->show();
    auto* minuteur = new QTimer(info_);
    minuteur->setSingleShot(true);
    // Clears the message only if it is still the one set here; a text written since by another
    // step stays. While the pointer rests on it, the timer tries again every 120 ms, and it
    // deletes itself once it has finished.
    connect(minuteur, &QTimer::timeout, info_, [this, minuteur, fin] {
        if (info_->text() == fin && info_->underMouse()) {
            minuteur->start(120);
            return;
        }
        if (info_->text() == fin) {
            info_->clear();
            info_->hide();
        }
        minuteur->deleteLater();
    });
    minuteur->start(6000);
}

void FilmSimPanel::importerLut() {
    const QString chemin =
        QFileDialog::getOpenFileName(this, tr("Importer une LUT .cube"), QString(), tr("LUT .cube (*.cube)"));
    if (chemin.isEmpty()) return;
    QString message;
    const QString id = FilmSimStore::importerCube(chemin, &message);
    // An empty id means the import failed, with the reason in message.
    if (id.isEmpty()) {
        QMessageBox::warning(this, tr("Import de LUT"), message, QMessageBox::Ok);
        return;
    }
    FilmSimStore::invalidateEngineCache();
    reload();
    // After the reload, since the grid has to contain the new cell before it can become the
    // current one.
    grille_->setCourant(id);
}

void FilmSimPanel::supprimerLut(const QString& id) {
    // Looked up again and checked again, as the list may have changed while the menu was open. The
    // entry is not used after the question box, whose event loop could also trigger a reload; the
    // deletion goes by id.
    const FilmSimStore::Entry* e = lookById(id);
    if (e == nullptr || !e->isCube) return;
    const QString nbsp = theme::kNbsp;
    const auto reponse =
        QMessageBox::question(this, tr("Supprimer la LUT"),
                              tr("Supprimer «%1%2%1» de la bibliothèque%1?").arg(nbsp, e->name),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (reponse != QMessageBox::Yes) return;
    QString message;
    if (!FilmSimStore::supprimerLut(id, &message)) {
        QMessageBox::warning(this, tr("Supprimer la LUT"), message, QMessageBox::Ok);
        return;
    }
    FilmSimStore::invalidateEngineCache();
    reload();
}

void FilmSimPanel::leaveEvent(QEvent* event) {
    // Leaving the panel ends any preview, even if no cell reported the pointer's departure.
    emit hoverEnded();
    QWidget::leaveEvent(event);
}

void FilmSimPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    minuteur_.start();
}

void FilmSimPanel::hideEvent(QHideEvent* event) {
    // Stops both the pending refresh and the thumbnails in progress; showEvent starts the timer
    // again, so the work resumes when the panel returns.
    minuteur_.stop();
    vignettes_->annuler();
    QWidget::hideEvent(event);
}

}  // namespace vantorel

#include "moc_film_sim_panel.cpp"
