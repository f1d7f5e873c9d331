// The Auto menu: its fixed entries, the refresh of their states, the preset
// list rebuilt at every opening, and the slots behind its entries.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/controleur_espace_mode_auto.h"

#include "auto/vues/panneau_auto.h"
#include "catalog/catalog.h"
#include "ui/shell/widgets/bouton_auto.h"
#include "ui/shell/widgets/theme.h"

#include <QAction>
#include <QActionGroup>
#include <QHash>
#include <QMenu>
#include <QStackedWidget>

#include <utility>

namespace vantorel {

namespace {

// Builds the Auto menu once, refreshes it at every opening and carries out its entries. Object
// names link the parts: menuAuto sets them, and majMenuAuto finds entries by them to enable or
// check them. Balance, warmth and preset choices read the settings from the service, change them
// and write them back; the check marks are then worked out from those stored settings. Entries
// that act on a photo go to autoDeveloppement when a develop photo is open, and several otherwise
// work from the library selection. The preset list is destroyed and rebuilt at each refresh.
QString cheminDe(const std::shared_ptr<Catalog>& catalogue) {
    return catalogue ? QString::fromStdString(catalogue->catalogPath()) : QString();
}

// The name has to be set here because the visible text is translated and cannot identify an entry.
QAction* entree(QMenu* menu, const QString& texte, const char* nom) {
    QAction* a = menu->addAction(texte);
    a->setObjectName(QLatin1String(nom));
    return a;
}

} // namespace

// The first call builds the menu; later calls refresh and return the same object, so its
// connections are made once.
QMenu* ControleurEspaceModeAuto::menuAuto() {
    if (menuAuto_ != nullptr) {
        majMenuAuto();
        return menuAuto_;
    }
    menuAuto_ = new QMenu(fenetre_);
    menuAuto_->setObjectName(QStringLiteral("menuAuto"));
    QMenu* m = menuAuto_;

    // With a develop photo open the entry stops there, even without its controls, so the library
    // selection is not changed by surprise.
    QObject::connect(entree(m, tr("Appliquer l'Auto"), "autoAppliquer"), &QAction::triggered, fenetre_, [this] {
        if (photoDeveloppementOuverte()) {
            if (autoDeveloppement) autoDeveloppement->appliquerAuto();
            return;
        }
        appliquerAutoALaSelection();
    });
    QObject::connect(entree(m, tr("Panneau Auto (Tri, Recadrage, Rendu)"), "autoPanneau"), &QAction::triggered, fenetre_,
            [this] { ouvrirPanneauAuto(); });
    m->addSeparator();

    // The submenu starts empty. reconstruireListePresetsAuto finds it by the name
    // autoMenuPresetListe, so the two must change together.
    QMenu* presets = m->addMenu(tr("Preset de l'Auto"));
    presets->menuAction()->setObjectName(QStringLiteral("autoMenuPreset"));
    presets->setObjectName(QStringLiteral("autoMenuPresetListe"));

    QMenu* balance = m->addMenu(tr("Balance des blancs de l'Auto"));
    balance->menuAction()->setObjectName(QStringLiteral("autoMenuBalance"));
    auto* groupeBalance = new QActionGroup(balance);
    groupeBalance->setExclusive(true);
    // The position in this table is the stored balance value. Index 2, the adjusted camera
    // balance, is also written by the warmth entries and tested in majMenuAuto, so a new order
    // would change what saved settings mean.
    const std::pair<const char*, QString> modes[] = {
        {"autoBalanceBoitier", tr("Boîtier")},
        {"autoBalanceAutomatique", tr("Automatique")},
        {"autoBalanceAjustee", tr("Boîtier ajusté")},
        {"autoBalanceConserver", tr("Conserver la balance actuelle")},
    };
    for (int valeur = 0; valeur < 4; ++valeur) {
        QAction* a = entree(balance, modes[valeur].second, modes[valeur].first);
        a->setCheckable(true);
        a->setData(valeur);
        groupeBalance->addAction(a);
        // The text is copied into the closure because the table is gone once this method returns.
        QObject::connect(a, &QAction::triggered, fenetre_, [this, valeur, texte = modes[valeur].second] {
            ServiceAutoEdition* service = d->services.autoEdition.get();
            if (service == nullptr) return;
            // Reads the settings afresh and changes one field, so the preset and the warmth keep
            // their current values.
            ReglagesAuto r = service->lire();
            r.balance = valeur;
            service->ecrire(r);
            d->etat->updateStatus(tr("Auto%1: balance des blancs «\u00a0%2\u00a0»").arg(theme::kNbsp, texte), Ordinaire);
        });
    }

    QMenu* chaleur = m->addMenu(tr("Chaleur"));
    chaleur->menuAction()->setObjectName(QStringLiteral("autoMenuChaleur"));
    auto* groupeChaleur = new QActionGroup(chaleur);
    groupeChaleur->setExclusive(true);
    ServiceAutoEdition* service = d->services.autoEdition.get();
    // From 1500 down to -1500 in steps of 50 gives 61 entries. The value goes into both the name
    // and the data: -50 becomes autoChaleur-50.
    for (int k = 1500; k >= -1500; k -= 50) {
        // 0 has its own label; the others are worded by the service, or fall back to the plain
        // number if there is none when the menu is built.
        const QString libelle = k == 0 ? tr("0 K (boîtier)")
                                : service != nullptr ? service->libelleChaleur(k)
                                                     : QString::number(k) + QStringLiteral(" K");
        QAction* a = chaleur->addAction(libelle);
        a->setObjectName(QStringLiteral("autoChaleur%1").arg(k));
        a->setCheckable(true);
        a->setData(k);
        groupeChaleur->addAction(a);
        QObject::connect(a, &QAction::triggered, fenetre_, [this, k] {
            ServiceAutoEdition* s = d->services.autoEdition.get();
            if (s == nullptr) return;
            ReglagesAuto r = s->lire();
            // A warmth goes with balance 2, so both are written together; majMenuAuto offers this
            // submenu under that balance alone.
            r.balance = 2;
            r.chaleurKelvins = k;
            s->ecrire(r);
            d->etat->updateStatus(tr("Auto%1: boîtier ajusté de %2")
                             .arg(theme::kNbsp, k == 0 ? QStringLiteral("0\u00a0K") : s->libelleChaleur(k)),
                         Ordinaire);
        });
    }
    m->addSeparator();

    QObject::connect(entree(m, tr("Caler l'Auto sur cette photo"), "autoCaler"), &QAction::triggered, fenetre_,
            [this] { calerAutoSurPhoto(); });
    QObject::connect(entree(m, tr("Revenir à l'Auto par défaut"), "autoRevenirDefaut"), &QAction::triggered, fenetre_,
            [this] { revenirAutoParDefaut(); });
    m->addSeparator();

    QAction* pipette = entree(m, tr("Pipette de balance des blancs"), "autoPipetteBalance");
    pipette->setShortcut(QKeySequence(Qt::Key_W));
    // Widget scope shows W beside the entry without claiming the key across the window, where it
    // would also catch typing.
    pipette->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(pipette, &QAction::triggered, fenetre_, [this] {
        // From the library, the current photo is opened first. The next test is not an else: it
        // checks again, because opening may not have produced a photo with its controls.
        if (!d->menus->developpementAffiche()) d->developpement->openDetailCurrent();
        if (photoDeveloppementOuverte() && autoDeveloppement)
            autoDeveloppement->armerPipetteBalance();
    });
    QObject::connect(entree(m, tr("Balance des blancs automatique"), "autoBalanceAuto"), &QAction::triggered, fenetre_, [this] {
        if (!d->menus->developpementAffiche()) d->developpement->openDetailCurrent();
        if (photoDeveloppementOuverte() && autoDeveloppement)
            autoDeveloppement->balanceAutomatique();
    });
    m->addSeparator();
    QObject::connect(entree(m, tr("Appliquer l'Auto à la sélection"), "autoPlusieurs"), &QAction::triggered, fenetre_,
            [this] { appliquerAutoALaSelection(); });
    m->addSeparator();

    QMenu* appris = m->addMenu(tr("Mode auto appris"));
    appris->menuAction()->setObjectName(QStringLiteral("autoMenuAncien"));
    QObject::connect(entree(appris, tr("Appliquer le mode auto appris"), "autoAncienAppliquer"), &QAction::triggered, fenetre_,
            [this] { appliquerModeAutoAppris(); });
    QObject::connect(entree(appris, tr("Base seule"), "autoAncienBase"), &QAction::triggered, fenetre_,
            [this] { corrigerLaBase(); });
    QObject::connect(entree(appris, tr("Réglages de la base…"), "autoAncienReglagesBase"), &QAction::triggered, fenetre_, [this] {
        // Uses the develop view's own settings action if there is one; in the other cases the
        // learned mode's page opens instead.
        if (photoDeveloppementOuverte() && autoDeveloppement)
            if (QAction* a = autoDeveloppement->actionReglagesBase()) {
                a->trigger();
                return;
            }
        autoEditSelection();
    });
    QObject::connect(entree(appris, tr("Mode auto sur plusieurs photos…"), "autoAncienModule"), &QAction::triggered, fenetre_,
            [this] { autoEditSelection(); });

    // Refreshes at each opening, since the selection, catalogue and settings can change in
    // between. The direct call that follows gives correct states before the first opening.
    QObject::connect(menuAuto_, &QMenu::aboutToShow, fenetre_, [this] { majMenuAuto(); });
    majMenuAuto();
    return menuAuto_;
}

// Works out the state of the entries from the settings, the open photo and the selection. It may
// be called before the menu exists, for instance when the panel reports a calibrated reference,
// and then does nothing.
void ControleurEspaceModeAuto::majMenuAuto() {
    if (menuAuto_ == nullptr) return;
    ServiceAutoEdition* service = d->services.autoEdition.get();
    // Without the service, default settings stand in, so the check marks still have values to
    // compare with.
    const ReglagesAuto reglages = service != nullptr ? service->lire() : ReglagesAuto();
    // Without the automatic editing nothing of the menu acts.
    const bool ecrivable = service != nullptr && autoEcrivable();
    const bool develop = photoDeveloppementOuverte();
    // Read once, and only when an entry needs it.
    int selection = -1;
    // -1 means not read yet, 0 empty and 1 filled. The tests below ask for it last, so an open
    // photo or a read-only catalogue can spare the read.
    const auto selectionVide = [this, &selection] {
        if (selection < 0) selection = d->bibliotheque->targetRows().isEmpty() ? 0 : 1;
        return selection == 0;
    };
    QList<QAction*> actions = menuAuto_->actions();
    // Walks by index because the list grows on the way: the actions of each submenu are appended
    // and reached later. Iterators would not survive that growth.
    for (int i = 0; i < actions.size(); ++i) {
        QAction* a = actions[i];
        if (QMenu* sous = a->menu()) actions += sous->actions();
        const QString nom = a->objectName();
        // Exact names come before the autoBalance prefix, which autoBalanceAuto also matches. The
        // checkable autoBalanceAutomatique is a different name and goes on to the prefix branch.
        if (nom == QLatin1String("autoPipetteBalance") || nom == QLatin1String("autoBalanceAuto") ||
            nom == QLatin1String("autoAppliquer")) {
            a->setEnabled(ecrivable && (develop || !selectionVide()));
        } else if (nom == QLatin1String("autoPlusieurs")) {
            a->setEnabled(ecrivable && !selectionVide());
        } else if (a->isCheckable() && nom.startsWith(QLatin1String("autoBalance"))) {
            a->setChecked(a->data().toInt() == reglages.balance);
        } else if (nom == QLatin1String("autoMenuChaleur")) {
            a->setEnabled(reglages.balance == 2);
        } else if (nom.startsWith(QLatin1String("autoChaleur"))) {
            // A stored warmth between two steps, such as 130, leaves every entry unchecked.
            a->setChecked(a->data().toInt() == reglages.chaleurKelvins);
        } else if (nom == QLatin1String("autoRevenirDefaut")) {
            // ecrivable already implies a service, so the call on it is reached only when there is
            // one.
            a->setEnabled(ecrivable && service->referenceExiste(cheminDe(d->catalog)));
        } else if (nom == QLatin1String("autoCaler")) {
            a->setEnabled(ecrivable && develop &&
                          !(autoDeveloppement && autoDeveloppement->calageEnCours()));
        } else if (nom == QLatin1String("autoPanneau")) {
            // Offered once the window has its Auto panel.
            a->setEnabled(panneauAuto != nullptr);
        } else if (nom.startsWith(QLatin1String("autoAncien"))) {
            // Always offered, once the automatic editing is there.
            a->setEnabled(service != nullptr);
        }
    }
    // Has to come after the loop: rebuilding deletes preset actions that the loop's list still
    // points to.
    reconstruireListePresetsAuto(reglages);
}

// Empties and refills the preset submenu from the service. menuAuto_ must exist; majMenuAuto,
// which calls this, has checked it.
void ControleurEspaceModeAuto::reconstruireListePresetsAuto(const ReglagesAuto& reglages) {
    auto* liste = menuAuto_->findChild<QMenu*>(QStringLiteral("autoMenuPresetListe"));
    if (liste == nullptr) return;
    liste->clear();
    // clear() removes the entries but not the submenu objects, which are children of the list.
    // Without these deletions, submenus and action groups would pile up at each opening.
    for (QMenu* sous : liste->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) delete sous;
    for (QActionGroup* g : liste->findChildren<QActionGroup*>(QString(), Qt::FindDirectChildrenOnly)) delete g;
    auto* groupe = new QActionGroup(liste);
    groupe->setExclusive(true);

    ServiceAutoEdition* service = d->services.autoEdition.get();
    // Holds nothing but this and asks for the service again at the click, because the entries
    // outlive the present call.
    const auto choisir = [this](const QString& nom) {
        ServiceAutoEdition* s = d->services.autoEdition.get();
        if (s == nullptr) return;
        ReglagesAuto r = s->lire();
        r.preset = nom;
        s->ecrire(r);
        d->etat->updateStatus(nom.isEmpty() ? tr("Auto%1: sans preset").arg(theme::kNbsp)
                                   : tr("Auto%1: preset «\u00a0%2\u00a0»").arg(theme::kNbsp, nom),
                     Ordinaire);
    };
    // Adds one checkable preset to the given menu. The exclusive group spans the submenus, so
    // checking a preset in one unchecks a preset in another. The references captured here serve
    // during this call; the connection copies what it needs.
    const auto ajouter = [&](QMenu* menu, const QString& texte, const QString& nom, const char* objet) {
        QAction* a = menu->addAction(texte);
        if (objet != nullptr) a->setObjectName(QLatin1String(objet));
        a->setCheckable(true);
        a->setData(nom);
        a->setChecked(reglages.preset == nom);
        groupe->addAction(a);
        QObject::connect(a, &QAction::triggered, fenetre_, [choisir, nom] { choisir(nom); });
        return a;
    };
    // An empty name stands for no preset, and choisir words its message accordingly.
    ajouter(liste, tr("Aucun preset"), QString(), "autoPresetAucun");
    if (service == nullptr) return;

    const QList<QPair<QString, QString>> magasin = service->presetsDuMagasin();
    // Affects the label alone: a default preset absent from the store is still offered, marked as
    // absent.
    bool defautPresent = false;
    for (const auto& [groupePreset, nom] : magasin)
        if (nom == kPresetAutoDefaut) defautPresent = true;
    const QString libelleDefaut = service->libellePresetTraduit(QStringLiteral("Looks"), kPresetAutoDefaut);
    ajouter(liste,
            (defautPresent ? tr("Par défaut%1: %2") : tr("Par défaut%1: %2 (absent de vos presets)"))
                .arg(theme::kNbsp, libelleDefaut),
            kPresetAutoDefaut, "autoPresetDefaut");
    if (magasin.isEmpty()) return;
    liste->addSeparator();
    QHash<QString, QMenu*> sousMenus;
    for (const auto& [groupePreset, nom] : magasin) {
        // Already offered at the top of the list, so it is not repeated under its group.
        if (nom == kPresetAutoDefaut) continue;
        const QString cle = service->groupeRangementPreset(groupePreset, nom);
        // The reference creates an empty slot the first time a key is met, and the submenu is
        // stored through it. Presets with keys A, B, A give two submenus, in the order first met,
        // with the third preset joining A.
        QMenu*& sous = sousMenus[cle];
        if (sous == nullptr)
            sous = liste->addMenu(cle.isEmpty() ? tr("Sans groupe") : service->libelleGroupePresetTraduit(cle));
        ajouter(sous, service->libellePresetTraduit(groupePreset, nom), nom, nullptr);
    }
}

void ControleurEspaceModeAuto::ouvrirPanneauAuto() {
    // Without an Auto panel nothing happens; its entry is then disabled.
    PanneauAuto* panneau = panneauAuto;
    if (panneau == nullptr) return;
    // Selects the panel's current mode again and refreshes its count before it appears; raise then
    // brings it forward if another dock covers it.
    panneau->choisirMode(int(panneau->modeCourant()));
    panneau->majCompte();
    panneau->show();
    panneau->raise();
}

// Calibrates on the photo open in the develop view. Each refused case leaves catalogueCalageAuto
// unchanged.
void ControleurEspaceModeAuto::calerAutoSurPhoto() {
    if (!d->catalog || d->libraryModel == nullptr) {
        d->etat->updateStatus(tr("Caler l'Auto%1: ouvrez d'abord un catalogue").arg(theme::kNbsp), Ordinaire);
        return;
    }
    if (!fenetre_->ensureWritable()) return;
    if (!photoDeveloppementOuverte() || !autoDeveloppement) {
        d->etat->updateStatus(tr("Caler l'Auto%1: ouvrez d'abord une photo en Retouche").arg(theme::kNbsp), Ordinaire);
        return;
    }
    // Noted before the call, so the calibration is tied to the catalogue open when it was
    // requested.
    catalogueCalageAuto = cheminDe(d->catalog);
    autoDeveloppement->calerAutoSurPhoto();
}

void ControleurEspaceModeAuto::revenirAutoParDefaut() {
    if (!d->catalog) {
        d->etat->updateStatus(tr("Auto%1: ouvrez d'abord un catalogue").arg(theme::kNbsp), Ordinaire);
        return;
    }
    ServiceAutoEdition* service = d->services.autoEdition.get();
    if (service == nullptr || !fenetre_->ensureWritable()) return;
    // If the reference is not erased, the method stops here and the current settings stay as they
    // are.
    if (!service->effacerReference(cheminDe(d->catalog))) return;
    catalogueCalageAuto.clear();
    // Replaces the settings as a whole, so the chosen preset, balance and warmth are reset along
    // with the reference.
    service->ecrire(ReglagesAuto());
    d->etat->updateStatus(
        tr("Auto par défaut%1: preset «\u00a0" "Ardelune Edit\u00a0», posemètre, balance du boîtier.").arg(theme::kNbsp),
        Ordinaire);
    // Refreshed at once, so the entry for going back reflects the erased reference.
    majMenuAuto();
}

// Picks its target in order: the develop photo, then nothing if the auto-edit page is in front,
// then that page if no photo is selected, and lastly a batch on the selection.
void ControleurEspaceModeAuto::appliquerModeAutoAppris() {
    const auto boutonHaut = [this] {
        // Checked only while the Auto panel shows; it is not part of this build.
        if (d->coquille.retoucheAutoTopButton != nullptr) d->coquille.retoucheAutoTopButton->setChecked(false);
    };
    ServiceAutoEdition* service = d->services.autoEdition.get();
    if (!d->catalog || !fenetre_->ensureWritable() || d->libraryModel == nullptr || service == nullptr) return boutonHaut();
    // The return covers the whole develop view: without a usable photo there, nothing falls
    // through to the library selection.
    if (d->menus->developpementAffiche()) {
        if (photoDeveloppementOuverte() && autoDeveloppement)
            autoDeveloppement->appliquerModeAuto();
        return boutonHaut();
    }
    if (pageAuto && d->pageStack->currentWidget() == pageAuto) return boutonHaut();
    std::vector<int64_t> ids;
    for (const PhotoRecord& r : d->bibliotheque->selectedRecords()) ids.push_back(r.id);
    if (ids.empty()) {
        autoEditSelection();
        return;
    }
    if (fenetre_->modeAutoEnCours()) {
        d->etat->updateStatus(tr("Retouche auto déjà en cours…"), Ordinaire);
        return boutonHaut();
    }
    const QString profil = lireProfilStyle();
    // A profile counts as learned when it is not empty and its level is above 0. At level 2 the
    // batch gets the profile and false; at level 0 it gets an empty profile and true, which makes
    // it a base run.
    const bool appris = !profil.isEmpty() && service->palierProfil(profil) > 0;
    boutonHaut();
    lancerLotModeAuto(ids, appris ? profil : QString(), false, QString(), !appris, nullptr);
}

} // namespace vantorel
