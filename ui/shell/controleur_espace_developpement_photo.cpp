// The develop page's photo: the way in from the library, the moves to its neighbours and out, and the filmstrip bar.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/controleur_espace_developpement.h"

#include "auto/vues/panneau_auto.h"

#include "ui/develop/develop_view.h"

#include "ui/library/restriction_volet.h"
#include "ui/library/views/folders_panel.h"
#include "ui/library/views/sources_panel.h"
#include "ui/publish/albums_panel.h"
#include "ui/publish/galleries_panel.h"

#include "catalog/catalog.h"
#include "catalog/text_search.h"
#include "metadata/remplissage_empreintes.h"
#include "ui/library/library_model.h"
#include "ui/library/prechargement_vignettes.h"
#include "ui/library/magasin_culling.h"
#include "ui/library/views/active_criteria_bar.h"
#include "ui/library/views/filter_drawer.h"
#include "ui/library/views/grid_toolbar.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/library/views/keywords_panel.h"
#include "ui/library/views/metadata_panel.h"
#include "ui/library/views/compare_view.h"
#include "ui/library/views/survey_view.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/verre_flottant.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <algorithm>

namespace vantorel {

void ControleurEspaceDeveloppement::openDetailCurrent() {
    if (!d->catalog || d->pageStack->currentIndex() == PageDeveloppement) return;
    const QModelIndex courant = d->bibliotheque->grid->currentIndex();
    if (courant.isValid())
        showDetailForRow(courant.row());
    else if (d->libraryModel->rowCount() > 0)
        showDetailForRow(0);
}

void ControleurEspaceDeveloppement::enterDetail(const QModelIndex& index) {
    if (index.isValid()) showDetailForRow(index.row());
}

void ControleurEspaceDeveloppement::showDetailForRow(int row) {
    const PhotoRecord* r = d->libraryModel != nullptr ? d->libraryModel->recordAt(row) : nullptr;
    if (!d->catalog || r == nullptr) return;
    photo.montrer(row, r->id);
    if (PanneauAuto* panneau = d->modeAuto->panneauAuto)
        if (d->modeAuto->barreRevueAuto != nullptr && !d->modeAuto->barreRevueAuto->isHidden())
            panneau->selectionRevue(r->id);
    fenetre_->setGridShortcutsEnabled(true);
    assurerVueDeveloppement();
    if (d->developView != nullptr) {
        d->developView->setPhoto(*r);
        d->developView->setFilmstripCurrentRow(row);
    }
    setDetailNeighbors();
    d->pageStack->setCurrentIndex(PageDeveloppement);
    d->pageStack->currentWidget()->setFocus(Qt::OtherFocusReason);
    d->etat->updateStatus(QString(), Ordinaire);
}

void ControleurEspaceDeveloppement::navigateDetail(int delta) {
    const int suivante = photo.ligneVoisine(delta, d->libraryModel->rowCount());
    if (suivante < 0) return;
    const PhotoRecord* r = d->libraryModel->recordAt(suivante);
    if (r == nullptr) return;
    photo.montrer(suivante, r->id);
    if (PanneauAuto* panneau = d->modeAuto->panneauAuto)
        if (d->modeAuto->barreRevueAuto != nullptr && !d->modeAuto->barreRevueAuto->isHidden())
            panneau->selectionRevue(r->id);
    d->bibliotheque->grid->setCurrentIndex(d->libraryModel->index(suivante));
    if (d->developView != nullptr) {
        d->developView->setPhoto(*r);
        d->developView->setFilmstripCurrentRow(suivante);
    }
    setDetailNeighbors();
    d->etat->updateStatus(QString(), Ordinaire);
}

void ControleurEspaceDeveloppement::resynchroniserPhotoDeveloppement() {
    const bool surLaPage = d->pageStack != nullptr && d->pageStack->currentIndex() == PageDeveloppement;
    const ControleurDeveloppement::Resynchro r = photo.resynchroniser(
        surLaPage, [this](qint64 id) { return d->libraryModel->rowForId(id); },
        surLaPage ? d->libraryModel->rowCount() : 0);
    switch (r.suite) {
    case ControleurDeveloppement::Suite::Retrouvee:
        if (d->developView != nullptr) d->developView->setFilmstripCurrentRow(r.ligne);
        setDetailNeighbors();
        break;
    case ControleurDeveloppement::Suite::Vide:
        if (d->developView != nullptr) d->developView->clearPhoto();
        d->pageStack->setCurrentIndex(PageGrille);
        d->bibliotheque->grid->setFocus(Qt::OtherFocusReason);
        break;
    case ControleurDeveloppement::Suite::Voisine:
        showDetailForRow(r.ligne);
        break;
    case ControleurDeveloppement::Suite::Rien:
        break;
    }
    photo.finirResynchro();
}

void ControleurEspaceDeveloppement::leaveDetail() {
    const std::optional<qint64> affichee = d->developView != nullptr ? d->developView->idPhotoAffichee() : std::nullopt;
    const qint64 id = affichee ? *affichee : -1;
    d->pageStack->setCurrentIndex(PageGrille);
    d->bibliotheque->rechargerGrilleEnGardantEtat();
    const int ligne = id >= 0 ? d->libraryModel->rowForId(id) : -1;
    if (ligne >= 0 && d->bibliotheque->grid->currentIndex().row() != ligne)
        d->bibliotheque->grid->setCurrentIndex(d->libraryModel->index(ligne));
    d->bibliotheque->grid->setFocus(Qt::OtherFocusReason);
}

void ControleurEspaceDeveloppement::commandeMasques() {
    if (d->pageStack->currentIndex() != PageDeveloppement) openDetailCurrent();
    if (d->developView != nullptr && d->pageStack->currentIndex() == PageDeveloppement) {
        d->developView->onToolRailSelected(QStringLiteral("masks"));
        d->developView->setFocus(Qt::OtherFocusReason);
        return;
    }
    d->etat->updateStatus(tr("Masques et retouches locales\u00a0: ouvrez d'abord une photo"), Ordinaire);
}
void ControleurEspaceDeveloppement::construireBarreFilmstrip() {
    // The develop view takes it in above its filmstrip; without one it is
    // lodged at the foot of the develop page.
    QWidget* pageDev = d->pageStack->widget(PageDeveloppement);
    filmstripBar = new BarreFilmstrip(pageDev);
    BarreFilmstrip* barre = filmstripBar;

    for (int n = 0; n < 3; ++n) {
        if (QAction* vue = d->menus->filmstripViewActions[n]) {
            barre->marquerVue(n, vue->shortcut());
            QObject::connect(vue, &QAction::changed, barre, [barre, vue, n] { barre->marquerVue(n, vue->shortcut()); });
        }
    }
    QObject::connect(barre->boutonVue(0), &QToolButton::clicked, fenetre_, [this] { fenetre_->afficherGrille(false); });
    QObject::connect(barre->boutonVue(1), &QToolButton::clicked, fenetre_, [this] { fenetre_->afficherGrille(true); });
    QObject::connect(barre->boutonVue(2), &QToolButton::clicked, fenetre_, [this] { fenetre_->enterCompare(true); });

    // Screen proof of the toggle: "ax" goes through the accessibility layer.
    const QString preuve = optionsFenetre().preuveFilmstrip;
    if (!preuve.isEmpty()) {
        QTimer::singleShot(7000, Qt::CoarseTimer, fenetre_, [this, preuve] {
            QToolButton* bascule = filmstripBar->bascule();
            auto mots = [this, bascule] {
                return std::pair(QByteArray(bascule->isChecked() ? "coche" : "decoche"),
                                 QByteArray(filmstripBar->bandeVisible() ? "visible" : "masquee"));
            };
            if (preuve == QLatin1String("ax")) {
                QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(bascule);
                QAccessibleActionInterface* actions = ai != nullptr ? ai->actionInterface() : nullptr;
                const QStringList noms = actions != nullptr ? actions->actionNames() : QStringList();
                std::fprintf(stderr, "[preuve] bouton bande : actions accessibles = %s\n",
                             noms.isEmpty() ? "aucune" : noms.join(QLatin1Char(',')).toUtf8().constData());
                if (!noms.isEmpty())
                    actions->doAction(noms.contains(QAccessibleActionInterface::toggleAction())
                                          ? QAccessibleActionInterface::toggleAction()
                                          : noms.first());
                const auto [coche, bande] = mots();
                std::fprintf(stderr, "[preuve] apres l'appui accessible : bouton %s, bande %s\n", coche.constData(),
                             bande.constData());
                return;
            }
            bascule->click();
            const auto [coche, bande] = mots();
            std::fprintf(stderr, "[preuve] apres le clic : bouton %s, bande %s\n", coche.constData(), bande.constData());
            if (preuve == QLatin1String("f"))
                QTimer::singleShot(1500, fenetre_, [this] {
                    QWidget* cible = filmstripBar->parentWidget();
                    QKeyEvent appui(QEvent::KeyPress, Qt::Key_F, Qt::NoModifier, QStringLiteral("f"));
                    QApplication::sendEvent(cible, &appui);
                });
        });
    }

    for (int n = 0; n < 5; ++n)
        QObject::connect(barre->bouton(n), &QToolButton::clicked, fenetre_, [this, n] {
            d->bibliotheque->appliquerNote(noteBarre == n + 1 ? 0 : n + 1, false);
            actualiserBarreFilmstrip();
        });
    QObject::connect(barre->bouton(BarreFilmstrip::Retenir), &QToolButton::clicked, fenetre_, [this] {
        d->bibliotheque->setFlagOnSelection(1);
        actualiserBarreFilmstrip();
    });
    QObject::connect(barre->bouton(BarreFilmstrip::EnleverDrapeau), &QToolButton::clicked, fenetre_, [this] {
        d->bibliotheque->setFlagOnSelection(0);
        actualiserBarreFilmstrip();
    });
    QObject::connect(barre->bouton(BarreFilmstrip::Copier), &QToolButton::clicked, fenetre_, [this] { copySettingsFromSelection(); });
    QObject::connect(barre->bouton(BarreFilmstrip::Coller), &QToolButton::clicked, fenetre_, [this] { pasteSettingsOnSelection(); });

    barre->installEventFilter(fenetre_);
    if (d->pileTravaux != nullptr) QTimer::singleShot(0, fenetre_, [this] { d->pileTravaux->placer(); });

    // A command on many photos changes many rows: one refresh for them all.
    QObject::connect(d->libraryModel, &QAbstractItemModel::dataChanged, fenetre_,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (barreEnFile) return;
                if (!roles.isEmpty() && !roles.contains(LibraryModel::RatingRole) && !roles.contains(LibraryModel::FlagRole))
                    return;
                barreEnFile = true;
                QMetaObject::invokeMethod(fenetre_, [this] { actualiserBarreFilmstrip(); }, Qt::QueuedConnection);
            });
    // The develop page's targets follow the grid's current row.
    QObject::connect(d->bibliotheque->grid->selectionModel(), &QItemSelectionModel::currentChanged, fenetre_, [this] {
        if (d->pageStack->currentIndex() == PageDeveloppement) actualiserBarreFilmstrip();
    });
    // The develop photo is remembered across a reset by the list handling;
    // the bar shows the state of the moment.
    QObject::connect(d->libraryModel, &QAbstractItemModel::modelAboutToBeReset, fenetre_, [this] { actualiserBarreFilmstrip(); });
    QObject::connect(d->libraryModel, &QAbstractItemModel::modelReset, fenetre_, [this] { actualiserBarreFilmstrip(); });
    QObject::connect(d->pageStack, &QStackedWidget::currentChanged, fenetre_, [this] { actualiserBarreFilmstrip(); });
    theme::attacherGesteApparence(barre, [this] { actualiserBarreFilmstrip(); });

    const int note = optionsFenetre().noteBarre.value_or(0);
    if (note >= 1 && note <= 5)
        QTimer::singleShot(6000, Qt::CoarseTimer, fenetre_, [this, note] {
            if (filmstripBar != nullptr) filmstripBar->bouton(note - 1)->click();
        });
}
BarreFilmstrip* ControleurEspaceDeveloppement::barreFilmstrip() const {
    const_cast<ControleurEspaceDeveloppement*>(this)->assurerVueDeveloppement();
    return filmstripBar.data();
}
void ControleurEspaceDeveloppement::actualiserBarreFilmstrip() {
    barreEnFile = false;
    if (filmstripBar == nullptr) return;
    // The records are read in place: a large selection is not copied.
    std::vector<const PhotoRecord*> cibles;
    for (int ligne : d->bibliotheque->targetRows())
        if (const PhotoRecord* r = d->libraryModel->recordAt(ligne)) cibles.push_back(r);
    BarreFilmstrip::Etat etat;
    etat.actif = !cibles.empty();
    if (etat.actif) {
        etat.note = cibles.front()->rating;
        etat.drapeau = cibles.front()->flag;
        for (const PhotoRecord* r : cibles) {
            if (r->rating != etat.note) etat.note = -1;
            if (r->flag != etat.drapeau) etat.drapeau = 2;
        }
    }
    noteBarre = etat.note;
    etat.arme = !reglagesCopies.isEmpty() ||
                !QSettings().value(QStringLiteral("developpement/reglagesCopies")).toString().isEmpty();
    filmstripBar->appliquerEtat(etat);
}

} // namespace vantorel
