// The flat menus folded into their sub-menus, the separators the moves left
// doubled, the menu listing of ARL_PREUVE_MENUS and "Bien démarrer…".
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/controleur_menus.h"
#include "ui/shell/options_fenetre.h"

#include "metadata/formulation_comptes.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include <cstdio>

namespace vantorel {

namespace {

// The first entry of menu with exactly this text, or null.
QAction* groupesEntree(const QMenu* menu, const QString& texte) {
    // The text must match to the letter, ampersands and ellipsis included, and in the current
    // language, as the callers pass translated strings. Sub-menus are not searched, so an entry
    // that has been moved is no longer found from its old menu.
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->text() == texte) return a;
    return nullptr;
}

} // namespace

// Moves actions into a new sub-menu at the end of menu, in the order of the list and not that of
// the menu. Null entries are skipped, so a text that groupesEntree did not find drops out without
// stopping the others. A list with nothing usable still creates the sub-menu, empty.
QMenu* ControleurMenus::regrouperEnSousMenu(QMenu* menu, const QString& titre, const QList<QAction*>& actions) {
    QMenu* sous = menu->addMenu(titre);
    sous->setToolTipsVisible(true);
    // On macOS, Qt may otherwise judge an entry by its text and move it to the application menu,
    // as it does for preferences.
    sous->menuAction()->setMenuRole(QAction::NoRole);
    // Handlers that refresh entries when the parent opens run for the sub-menu too.
    QObject::connect(sous, &QMenu::aboutToShow, menu, &QMenu::aboutToShow);
    for (QAction* a : actions) {
        if (a == nullptr) continue;
        // An action may belong to several menus at once, so without this step it would show in
        // both. removeAction does not delete it.
        menu->removeAction(a);
        sous->addAction(a);
    }
    return sous;
}

// Starts as if a separator came before the first entry, so a leading one goes too. The sequence
// separator, A, separator, separator, B becomes A, separator, B.
void ControleurMenus::nettoyerSeparateurs(QMenu* menu) {
    bool precedentSeparateur = true;
    // actions() returns a list of its own, so removing from the menu does not disturb the loop.
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() && precedentSeparateur) {
            menu->removeAction(a);
            continue;
        }
        precedentSeparateur = a->isSeparator();
    }
}

// Writes one line for a menu title and one for each of its entries. A sub-menu is marked as such
// but its contents are not listed.
QString ControleurMenus::listeDesMenus(const QMenuBar* barre) {
    // The names follow the order of QAction::MenuRole, whose value is used as the index: 0 gives
    // NoRole, 6 gives QuitRole, and a value outside the table prints "?".
    static const char* const roles[] = {"NoRole",    "TextHeuristicRole", "ApplicationSpecificRole", "AboutQtRole",
                                        "AboutRole", "PreferencesRole",   "QuitRole"};
    QString liste;
    for (const QAction* titre : barre->actions()) {
        const QMenu* menu = titre->menu();
        if (menu == nullptr) continue;
        liste += QStringLiteral("[menus] %1\n").arg(titre->text());
        for (const QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            const int role = int(a->menuRole());
            liste += QStringLiteral("[menus]     %1 role=%2%3\n")
                         .arg(a->text().leftJustified(44), QLatin1String(role >= 0 && role < 7 ? roles[role] : "?"),
                              a->menu() != nullptr ? QStringLiteral("  (sous-menu)") : QString());
        }
    }
    return liste;
}

// Needs the flat menus already filled, as it finds their entries by text. The steps depend on each
// other: entries are moved first, then the separators tidied, then the listing printed. "Bien
// démarrer…" is added after the listing and so does not appear in it.
void ControleurMenus::regrouperMenus() {
    auto entrees = [](const QMenu* menu, std::initializer_list<QString> textes) {
        QList<QAction*> liste;
        for (const QString& t : textes) liste << groupesEntree(menu, t);
        return liste;
    };

    QMenu* m = menuFichier;
    regrouperEnSousMenu(m, tr("Catalogues"),
                        entrees(m, {tr("Nouveau catalogue"), tr("Ouvrir un catalogue…"),
                                    tr("Importer un catalogue Lightroom…"), tr("Synchroniser le catalogue…")}));
    regrouperEnSousMenu(m, tr("Sessions"),
                        entrees(m, {tr("Nouvelle session…"), tr("Ouvrir une session…"),
                                    tr("Importer la session dans le catalogue maître…")}));
    regrouperEnSousMenu(m, tr("Maintenance"),
                        entrees(m, {tr("Reconnecter un dossier…"), tr("Réparer le catalogue…"),
                                    tr("Nettoyer les données inutilisées…")}));
    // The sub-menus were appended after this entry, so it is taken out and put back to be last
    // again, behind its own separator.
    if (quitterAction != nullptr) {
        m->removeAction(quitterAction);
        m->addSeparator();
        m->addAction(quitterAction);
    }

    m = menuAffichage;
    regrouperEnSousMenu(
        m, tr("Organisation de l’espace"),
        entrees(m, {tr("Seconde fenêtre"), tr("Déplacer la seconde fenêtre sur l'écran suivant"),
                    tr("Personnaliser le panneau d'édition…"), tr("Espaces de travail"), tr("Densité de l'interface"),
                    tr("Raccourcis clavier…")}));

    m = menuPhoto;
    // The develop view's "Réglages de la base…" would come before
    // "Moderniser les retouches"; there is no develop view in this build.
    QList<QAction*> reglages =
        entrees(m, {tr("Copier les réglages…"), tr("Coller les réglages"),
                    tr("Coller les réglages de la photo précédente"), tr("Créer une copie virtuelle"),
                    tr("Enregistrer comme réglages par défaut de l'appareil…"),
                    tr("Synchronisation automatique de la sélection"), tr("Développement rapide…"),
                    tr("Corriger la base"), tr("Mettre à jour le rendu (version 9)")});
    reglages << groupesEntree(m, tr("Moderniser les retouches"));
    // The second argument tells translators which "Réglages" this is, so it can be translated
    // apart from the same word elsewhere.
    regrouperEnSousMenu(m, tr("Réglages", "sous-menu du menu Photo"), reglages);
    // The two nulls hold places in the list and are skipped by regrouperEnSousMenu.
    QList<QAction*> auto_ = {nullptr, nullptr};  // the Auto panel and culling docks' toggles
    auto_ << entrees(m, {tr("Recadrage automatique…"), tr("Retouche auto…")});
    regrouperEnSousMenu(m, tr("Auto"), auto_);
    // Kept in a member, unlike the other sub-menus, because its opening is also connected below.
    menuFusion = regrouperEnSousMenu(
        m, tr("Fusion"),
        entrees(m, {tr("Fusionner en HDR…"), tr("Fusionner les séries HDR…"), tr("Assembler en panorama…"),
                    tr("Fusion de mise au point…"), tr("Cadre de référence (LCC)…")}));
    // The focus-stacking entry tells how many photos the merge would take.
    QObject::connect(menuFusion, &QMenu::aboutToShow, fenetre_, [this] {
        if (fusionMiseAuPointAction == nullptr) return;
        // Done at each opening, so the count follows the selection. The label changes from then
        // on, and a search for the original text would no longer find the entry.
        fusionMiseAuPointAction->setText(
            tr("Fusion de mise au point (%1)…").arg(compteEtNom(int(d->bibliotheque->selectedRecords().size()), tr("photo"))));
    });
    regrouperEnSousMenu(m, tr("Avant/Après"),
                        entrees(m, {tr("Copier l'état courant vers Avant"),
                                    tr("Utiliser comme référence Avant (vue Détails)"), tr("Permuter Avant/Après")}));
    regrouperEnSousMenu(
        m, tr("Livraison"),
        entrees(m, {tr("Exporter…"), tr("Modifier dans une autre application…"),
                    tr("Choisir l'application d'édition externe…"), tr("Galerie web…"),
                    tr("Rouvrir un ensemble publié…"),
                    tr("Planche-contact PDF…"), tr("Imprimer…"), tr("Livre photo…"), tr("Diaporama…"),
                    tr("Envoyer cette photo à %1…").arg(QStringLiteral("Ardelune"))}));

    // Has to wait for all the moves above, since taking out the entries between two separators is
    // what leaves them side by side.
    for (QMenu* menu : {menuFichier, menuAffichage, menuPhoto}) nettoyerSeparateurs(menu);

    if (optionsFenetre().preuveMenus) {
        // The converted bytes stay in a local variable so that the pointer given to fputs remains
        // valid.
        const QByteArray liste = listeDesMenus(fenetre_->menuBar()).toLocal8Bit();
        std::fputs(liste.constData(), stderr);
        std::fflush(stderr);
    }

    QAction* bienDemarrer = menuAide->addAction(tr("Bien démarrer…"));
    QObject::connect(bienDemarrer, &QAction::triggered, fenetre_, [this] { afficherBienDemarrer(); });
}

// The pieces of text join into one string, which is also the translation key: a change to any
// piece leaves existing translations unmatched, and the French text is then shown.
void ControleurMenus::afficherBienDemarrer() {
    QMessageBox::information(
        fenetre_, tr("Bien démarrer"),
        tr("1. Importez votre séance. Copiez les fichiers depuis une carte, ou référencez un dossier déjà sur votre "
           "disque.\n\n"
           "2. Ouvrez Auto et choisissez la portée. Tri propose une sélection sans supprimer les fichiers. Relisez "
           "les cas à vérifier et les rafales, puis validez les retenues.\n\n"
           "3. Recadrage cadre les retenues, puis Rendu applique le style. Les réglages restent modifiables dans "
           "Retouche. Comparez avec Avant/Après (B).\n\n"
           "4. Relisez les photos, puis exportez une copie au format souhaité. Les originaux restent conservés."),
        QMessageBox::Ok);
}

} // namespace vantorel
