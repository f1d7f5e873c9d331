<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="fr">
<context>
    <name>AProposTexte</name>
    <message>
        <source>Build %1 du %2, branche %3</source>
        <translation>Build %1 of %2, branch %3</translation>
    </message>
    <message>
        <source>À propos de %1</source>
        <translation>About %1</translation>
    </message>
    <message>
        <source>Catalogue et développement RAW non destructif.</source>
        <translation>Non-destructive RAW cataloguing and development.</translation>
    </message>
    <message>
        <source>Moteur&#xa0;: LibRaw, Little CMS 2, SQLite, Qt 6.</source>
        <translation>Engine: LibRaw, Little CMS 2, SQLite, Qt 6.</translation>
    </message>
    <message>
        <source>Simulations de films&#xa0;: RawTherapee Film Simulation Collection (CC-BY-SA), Pat David, Pavlov Dmitry et Michael Ezra.</source>
        <translation>Film simulations: RawTherapee Film Simulation Collection (CC-BY-SA), Pat David, Pavlov Dmitry and Michael Ezra.</translation>
    </message>
    <message>
        <source>Dématriçage&#xa0;: algorithme de Menon, Andriani et Calvagno (BSD-3-Clause), Colour Developers.</source>
        <translation>Demosaicing: Menon, Andriani and Calvagno algorithm (BSD-3-Clause), Colour Developers.</translation>
    </message>
    <message>
        <source>Texte complet des licences des composants tiers&#xa0;: /usr/share/doc/ardelune-studio/ (un fichier par composant).</source>
        <translation>Full licence texts of third-party components: /usr/share/doc/ardelune-studio/ (one file per component).</translation>
    </message>
</context>
<context>
    <name>ProfilEcran</name>
    <message>
        <source>Affichage&#xa0;: fenêtres non étiquetées (ARL_AFFICHAGE_NON_GERE=1), le sRGB est envoyé à l&apos;écran sans conversion</source>
        <translation>Display: windows untagged (ARL_AFFICHAGE_NON_GERE=1), sRGB is sent to the screen without conversion</translation>
    </message>
    <message>
        <source>Affichage&#xa0;: %1</source>
        <translation>Display: %1</translation>
    </message>
    <message>
        <source>écran inconnu</source>
        <translation>unknown screen</translation>
    </message>
    <message>
        <source>%1&#xa0;; fenêtre étiquetée sRGB, convertie par macOS&#xa0;; rouge sRGB affiché %2, %3, %4</source>
        <translation>%1; window tagged sRGB, converted by macOS; sRGB red shown as %2, %3, %4</translation>
    </message>
    <message>
        <source>fenêtre non étiquetée (ARL_AFFICHAGE_NON_GERE)</source>
        <translation>window untagged (ARL_AFFICHAGE_NON_GERE)</translation>
    </message>
    <message>
        <source>fenêtre non étiquetée</source>
        <translation>window untagged</translation>
    </message>
    <message>
        <source>%1&#xa0;; %2&#xa0;; codes sRGB envoyés sans conversion</source>
        <translation>%1; %2; sRGB codes sent without conversion</translation>
    </message>
</context>
<context>
    <name>vantorel::CommandPalette</name>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>Palette de commandes</source>
        <translation>Command Palette</translation>
    </message>
    <message>
        <source>Rechercher une commande…</source>
        <translation>Search for a command…</translation>
    </message>
    <message>
        <source>%1 (réglage)</source>
        <translation>%1 (setting)</translation>
    </message>
    <message>
        <source>Importer des photos…</source>
        <translation>Import Photos…</translation>
    </message>
    <message>
        <source>Fichier</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Exporter…</source>
        <translation>Export…</translation>
    </message>
    <message>
        <source>Développement</source>
        <translation>Develop</translation>
    </message>
    <message>
        <source>Copier les réglages…</source>
        <translation>Copy Settings…</translation>
    </message>
    <message>
        <source>Carte…</source>
        <translation>Map…</translation>
    </message>
    <message>
        <source>Métadonnées</source>
        <translation>Metadata</translation>
    </message>
    <message>
        <source>Mode Grille</source>
        <translation>Grid Mode</translation>
    </message>
    <message>
        <source>Navigation</source>
        <translation>Navigation</translation>
    </message>
    <message>
        <source>Ranger la fenêtre</source>
        <translation>Arrange Window</translation>
    </message>
    <message>
        <source>Espaces de travail</source>
        <translation>Workspaces</translation>
    </message>
</context>
<context>
    <name>vantorel::CommandRegistry</name>
    <message>
        <source>Édition rapide</source>
        <translation>Speed Edit</translation>
    </message>
    <message>
        <source>Fichier de raccourcis invalide (clé « raccourcis » absente).</source>
        <translation>Invalid shortcut file (key “raccourcis” missing).</translation>
    </message>
    <message>
        <source>Commande inconnue ignorée&#xa0;: %1</source>
        <translation>Unknown command ignored: %1</translation>
    </message>
    <message>
        <source>Conflit ignoré pour « %1 » (%2).</source>
        <translation>Conflict ignored for “%1” (%2).</translation>
    </message>
    <message>
        <source>Exposition</source>
        <translation>Exposure</translation>
    </message>
    <message>
        <source>Contraste</source>
        <translation>Contrast</translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>Saturation</translation>
    </message>
    <message>
        <source>Température</source>
        <translation>Temperature</translation>
    </message>
</context>
<context>
    <name>vantorel::PileTravaux</name>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Annulation en cours…</source>
        <translation>Cancelling…</translation>
    </message>
    <message>
        <source>Cette étape ne peut pas être interrompue.</source>
        <translation>This step cannot be interrupted.</translation>
    </message>
</context>
<context>
    <name>vantorel::ShortcutEditorDialog</name>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>Raccourcis clavier</source>
        <translation>Keyboard Shortcuts</translation>
    </message>
    <message>
        <source>Réassignez un raccourci en sélectionnant une commande puis en saisissant la combinaison. Les conflits sont refusés. Les modifications s&apos;appliquent immédiatement.</source>
        <translation>Reassign a shortcut by selecting a command and then typing the key combination. Conflicts are refused. Changes apply immediately.</translation>
    </message>
    <message>
        <source>Commande</source>
        <translation>Command</translation>
    </message>
    <message>
        <source>Contexte</source>
        <translation>Context</translation>
    </message>
    <message>
        <source>Raccourci</source>
        <translation>Shortcut</translation>
    </message>
    <message>
        <source>Aucune commande sélectionnée</source>
        <translation>No command selected</translation>
    </message>
    <message>
        <source>Assigner</source>
        <translation>Assign</translation>
    </message>
    <message>
        <source>Réinitialiser</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Exporter le jeu…</source>
        <translation>Export Set…</translation>
    </message>
    <message>
        <source>Importer un jeu…</source>
        <translation>Import Set…</translation>
    </message>
    <message>
        <source>Tout réinitialiser</source>
        <translation>Reset All</translation>
    </message>
    <message>
        <source>Commande&#xa0;: %1</source>
        <translation>Command: %1</translation>
    </message>
    <message>
        <source>Conflit de raccourci</source>
        <translation>Shortcut Conflict</translation>
    </message>
    <message>
        <source>« %1 » est déjà attribué à « %2 ». Choisissez une autre combinaison ou réinitialisez d&apos;abord l&apos;autre commande.</source>
        <translation>“%1” is already assigned to “%2”. Choose another combination or reset the other command first.</translation>
    </message>
    <message>
        <source>Raccourci mis à jour et appliqué.</source>
        <translation>Shortcut updated and applied.</translation>
    </message>
    <message>
        <source>Raccourci réinitialisé.</source>
        <translation>Shortcut reset.</translation>
    </message>
    <message>
        <source>Rétablir tous les raccourcis par défaut&#xa0;?</source>
        <translation>Restore all default shortcuts?</translation>
    </message>
    <message>
        <source>Tous les raccourcis ont été réinitialisés.</source>
        <translation>All shortcuts have been reset.</translation>
    </message>
    <message>
        <source>Exporter le jeu de raccourcis</source>
        <translation>Export Shortcut Set</translation>
    </message>
    <message>
        <source>Jeu de raccourcis (*.json)</source>
        <translation>Shortcut set (*.json)</translation>
    </message>
    <message>
        <source>Export impossible</source>
        <translation>Export Failed</translation>
    </message>
    <message>
        <source>Écriture impossible (disque plein ou dossier en lecture seule&#xa0;?).</source>
        <translation>Cannot write (disk full or read-only folder?).</translation>
    </message>
    <message>
        <source>Jeu exporté&#xa0;: %1</source>
        <translation>Set exported: %1</translation>
    </message>
    <message>
        <source>Importer un jeu de raccourcis</source>
        <translation>Import Shortcut Set</translation>
    </message>
    <message>
        <source>Import impossible</source>
        <translation>Import Failed</translation>
    </message>
    <message>
        <source>Lecture impossible du fichier choisi.</source>
        <translation>Cannot read the chosen file.</translation>
    </message>
    <message>
        <source>Fichier JSON invalide&#xa0;: %1</source>
        <translation>Invalid JSON file: %1</translation>
    </message>
    <message>
        <source>Import terminé</source>
        <translation>Import Complete</translation>
    </message>
    <message>
        <source>Jeu importé.</source>
        <translation>Set imported.</translation>
    </message>
    <message>
        <source>Nouveau catalogue</source>
        <translation>New Catalogue</translation>
    </message>
    <message>
        <source>Fichier</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Importer des photos…</source>
        <translation>Import Photos…</translation>
    </message>
    <message>
        <source>Exporter…</source>
        <translation>Export…</translation>
    </message>
    <message>
        <source>Développement</source>
        <translation>Develop</translation>
    </message>
    <message>
        <source>Copier les réglages…</source>
        <translation>Copy Settings…</translation>
    </message>
    <message>
        <source>Coller les réglages</source>
        <translation>Paste Settings</translation>
    </message>
    <message>
        <source>Palette de commandes</source>
        <translation>Command Palette</translation>
    </message>
    <message>
        <source>Navigation</source>
        <translation>Navigation</translation>
    </message>
    <message>
        <source>Mode Grille</source>
        <translation>Grid Mode</translation>
    </message>
    <message>
        <source>Mode Détails</source>
        <translation>Details Mode</translation>
    </message>
    <message>
        <source>Plein écran</source>
        <translation>Full Screen</translation>
    </message>
    <message>
        <source>Affichage</source>
        <translation>View</translation>
    </message>
</context>
</TS>
