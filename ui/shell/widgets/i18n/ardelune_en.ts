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
    <name>EpreuvageReglages</name>
    <message>
        <source>Aucun profil d&apos;impression n&apos;est réglé. Choisissez-le dans le dialogue Imprimer.</source>
        <translation>No printer profile is set. Choose it in the Print dialog.</translation>
    </message>
    <message>
        <source>Ce profil n&apos;a pas pu être lu.</source>
        <translation>This profile could not be read.</translation>
    </message>
</context>
<context>
    <name>EtatFichierPhoto</name>
    <message>
        <source>Fichier introuvable</source>
        <translation>File not found</translation>
    </message>
    <message>
        <source>Fichier indisponible</source>
        <translation>File unavailable</translation>
    </message>
    <message>
        <source>Aperçu impossible</source>
        <translation>Preview impossible</translation>
    </message>
</context>
<context>
    <name>ExportProgression</name>
    <message>
        <source>agrandissement IA</source>
        <translation>AI enlargement</translation>
    </message>
    <message>
        <source>Export %1/%2</source>
        <translation>Export %1/%2</translation>
    </message>
    <message>
        <source>, %1…</source>
        <translation>, %1…</translation>
    </message>
    <message>
        <source>fichier</source>
        <translation>file</translation>
    </message>
    <message>
        <source>Export annulé%1: %2 %3</source>
        <translation>Export cancelled:%1%2 %3</translation>
    </message>
    <message>
        <source>conservé</source>
        <translation>kept</translation>
    </message>
    <message>
        <source>Export terminé%1: %2</source>
        <translation>Export finished:%1%2</translation>
    </message>
    <message>
        <source> · %1 déjà %2, %3</source>
        <translation> · %1 already %2, %3</translation>
    </message>
    <message>
        <source>exporté</source>
        <translation>exported</translation>
    </message>
    <message>
        <source>sauté</source>
        <translation>skipped</translation>
    </message>
</context>
<context>
    <name>ExternalEdit</name>
    <message>
        <source>Aucun catalogue ouvert.</source>
        <translation>No catalogue open.</translation>
    </message>
    <message>
        <source>Original introuvable&#xa0;: impossible de préparer une copie d&apos;édition de %1.</source>
        <translation>Original not found: cannot prepare an editing copy of %1.</translation>
    </message>
    <message>
        <source>Impossible de préparer le TIFF d&apos;édition.</source>
        <translation>Cannot prepare the editing TIFF.</translation>
    </message>
    <message>
        <source>TIFF créé (%1) mais impossible de l&apos;ajouter au catalogue&#xa0;: %2</source>
        <translation>TIFF created (%1) but it cannot be added to the catalogue: %2</translation>
    </message>
</context>
<context>
    <name>Identite</name>
    <message>
        <source>Votre nom</source>
        <translation>Your name</translation>
    </message>
    <message>
        <source>Identité du photographe</source>
        <translation>Photographer identity</translation>
    </message>
    <message>
        <source>Votre nom signe vos photos%1: copyright et auteur à l&apos;import, filigrane et métadonnées à l&apos;export. Il n&apos;est demandé qu&apos;une fois et se change dans Réglages › Métadonnées.</source>
        <translation>Your name signs your photos:%1 copyright and author on import, watermark and metadata on export. It is asked only once and can be changed in Settings › Metadata.</translation>
    </message>
    <message>
        <source>Nom du photographe%1:</source>
        <translation>Photographer name:%1</translation>
    </message>
    <message>
        <source>Copyright%1:</source>
        <translation>Copyright:%1</translation>
    </message>
    <message>
        <source>Enregistrer</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Plus tard</source>
        <translation>Later</translation>
    </message>
</context>
<context>
    <name>ImportFormats</name>
    <message>
        <source>&#xa0;: preset sans effet, non ajouté</source>
        <translation>: preset has no effect, not added</translation>
    </message>
    <message>
        <source>Importer des presets, profils ou LUT (.xmp, .lrtemplate, .costyle, .cube, .3dl)</source>
        <translation>Import presets, profiles or LUTs (.xmp, .lrtemplate, .costyle, .cube, .3dl)</translation>
    </message>
</context>
<context>
    <name>ImportProgression</name>
    <message>
        <source>… et %1 %2 %3</source>
        <translation>… and %1 %2 %3</translation>
    </message>
    <message>
        <source>autre</source>
        <translation>other</translation>
    </message>
    <message>
        <source>erreur</source>
        <translation>error</translation>
    </message>
    <message>
        <source>Import %1/%2%3: %4 / %5</source>
        <translation>Import %1/%2:%3%4 / %5</translation>
    </message>
    <message>
        <source>, %1 en attente</source>
        <translation>, %1 waiting</translation>
    </message>
    <message>
        <source>dossier</source>
        <translation>folder</translation>
    </message>
    <message>
        <source>Import%1: %2 / %3</source>
        <translation>Import:%1%2 / %3</translation>
    </message>
    <message>
        <source>moins d&apos;une minute restante</source>
        <translation>less than a minute left</translation>
    </message>
    <message>
        <source>environ %1%2h%2%3 restantes</source>
        <translation>about %1%2h%2%3 left</translation>
    </message>
    <message>
        <source>environ %1%2min %3</source>
        <translation>about %1%2min %3</translation>
    </message>
    <message>
        <source>restante</source>
        <translation>left</translation>
    </message>
    <message>
        <source>restantes</source>
        <translation>left</translation>
    </message>
    <message>
        <source>Import annulé%1: %2 %3 %4 %5 sur %6</source>
        <translation>Import cancelled:%1%2 %3 %4 %5 of %6</translation>
    </message>
    <message>
        <source>nouvelle</source>
        <translation>new</translation>
    </message>
    <message>
        <source>photo</source>
        <translation>photo</translation>
    </message>
    <message>
        <source>conservée</source>
        <translation>kept</translation>
    </message>
    <message>
        <source>fichier</source>
        <translation>file</translation>
    </message>
    <message>
        <source>Import terminé%1: %2 %3 %4 sur %5</source>
        <translation>Import finished:%1%2 %3 %4 of %5</translation>
    </message>
    <message>
        <source> (%1 déjà au catalogue)</source>
        <translation> (%1 already in the catalogue)</translation>
    </message>
    <message>
        <source>Import annulé%1: %2 %3 %4</source>
        <translation>Import cancelled:%1%2 %3 %4</translation>
    </message>
    <message>
        <source>Import terminé%1: %2 %3 %4</source>
        <translation>Import finished:%1%2 %3 %4</translation>
    </message>
    <message>
        <source>Arrêter et vider la file (%1 en attente)</source>
        <translation>Stop and clear the queue (%1 waiting)</translation>
    </message>
    <message>
        <source>Import ajouté à la file (%1 en attente).</source>
        <translation>Import added to the queue (%1 waiting).</translation>
    </message>
    <message>
        <source>Import impossible&#xa0;: %1 de la file %2.</source>
        <translation>Import impossible: %1 of the queue %2.</translation>
    </message>
    <message>
        <source>abandonné</source>
        <translation>dropped</translation>
    </message>
    <message>
        <source>Préparation&#xa0;: recherche des photos déjà au catalogue et contrôle de l&apos;espace libre…</source>
        <translation>Preparing: looking for photos already in the catalogue and checking free space…</translation>
    </message>
    <message>
        <source>Analyse de %1…</source>
        <translation>Scanning %1…</translation>
    </message>
    <message>
        <source>Aperçus&#xa0;: %1 sur %2</source>
        <translation>Previews: %1 of %2</translation>
    </message>
    <message>
        <source>Import&#xa0;: %1 %2.</source>
        <translation>Import: %1 %2.</translation>
    </message>
    <message>
        <source>problème</source>
        <translation>problem</translation>
    </message>
    <message>
        <source>signalé</source>
        <translation>reported</translation>
    </message>
    <message>
        <source>Copie&#xa0;: %1, %2 SHA-256 %3</source>
        <translation>Copy: %1, %2 SHA-256 %3</translation>
    </message>
    <message>
        <source>checksum</source>
        <translation>checksum</translation>
    </message>
    <message>
        <source>conforme</source>
        <translation>matching</translation>
    </message>
    <message>
        <source>, %1 en échec</source>
        <translation>, %1 failed</translation>
    </message>
    <message>
        <source>Arrêter l&apos;import en cours (la file continue)</source>
        <translation>Stop the running import (the queue goes on)</translation>
    </message>
    <message>
        <source>Dernier import</source>
        <translation>Last import</translation>
    </message>
    <message>
        <source>Éjecter</source>
        <translation>Eject</translation>
    </message>
    <message>
        <source>Tri assisté de l&apos;import suivant mis en file.</source>
        <translation>The next import&apos;s assisted sorting is queued.</translation>
    </message>
    <message>
        <source>Tri assisté%1: analyse de %2…</source>
        <translation>Assisted sorting:%1analysing %2…</translation>
    </message>
    <message>
        <source>Le tri assisté n&apos;a pas pu démarrer.</source>
        <translation>Assisted sorting could not start.</translation>
    </message>
</context>
<context>
    <name>ImportWorker</name>
    <message>
        <source>lecture impossible sur la carte</source>
        <translation>cannot read from the card</translation>
    </message>
    <message>
        <source>pas un fichier ordinaire (tube, périphérique ou dossier)</source>
        <translation>not a regular file (pipe, device or folder)</translation>
    </message>
    <message>
        <source>source modifiée pendant la copie (taille ou date changée), copie retirée</source>
        <translation>source changed during the copy (size or date changed), copy removed</translation>
    </message>
    <message>
        <source>&#xa0;: fichier illisible ou disparu, non importé</source>
        <translation>: file unreadable or gone, not imported</translation>
    </message>
    <message>
        <source>&#xa0;: pas un fichier ordinaire (tube, périphérique ou dossier), non importé</source>
        <translation>: not a regular file (pipe, device or folder), not imported</translation>
    </message>
    <message>
        <source>&#xa0;: contenu non reconnu comme photo, non importé</source>
        <translation>: content not recognised as a photo, not imported</translation>
    </message>
    <message>
        <source>écriture impossible dans la destination (droits insuffisants&#xa0;?)</source>
        <translation>cannot write to the destination (insufficient permissions?)</translation>
    </message>
    <message>
        <source>écriture non confirmée par le disque</source>
        <translation>write not confirmed by the disk</translation>
    </message>
    <message>
        <source>copie arrêtée</source>
        <translation>copy stopped</translation>
    </message>
    <message>
        <source>lecture interrompue sur la carte</source>
        <translation>read interrupted on the card</translation>
    </message>
    <message>
        <source>écriture interrompue (disque plein&#xa0;?)</source>
        <translation>write interrupted (disk full?)</translation>
    </message>
    <message>
        <source>lecture incomplète sur la carte</source>
        <translation>incomplete read on the card</translation>
    </message>
    <message>
        <source>format non disponible dans cette installation</source>
        <translation>format not available in this installation</translation>
    </message>
    <message>
        <source>format non pris en charge</source>
        <translation>unsupported format</translation>
    </message>
    <message>
        <source>fichier</source>
        <translation>file</translation>
    </message>
    <message>
        <source>refusé</source>
        <translation>rejected</translation>
    </message>
    <message>
        <source>erreur d&apos;insertion</source>
        <translation>catalogue insertion error</translation>
    </message>
    <message>
        <source>&#xa0;: aucun nom libre dans la destination, photo non copiée</source>
        <translation>: no free name in the destination, photo not copied</translation>
    </message>
    <message>
        <source>&#xa0;: dossier de destination impossible à créer (%1)</source>
        <translation>: cannot create the destination folder (%1)</translation>
    </message>
    <message>
        <source>&#xa0;: échec de la copie (dossier de destination en lecture seule&#xa0;?)</source>
        <translation>: copy failed (read-only destination folder?)</translation>
    </message>
    <message>
        <source>&#xa0;: échec de la copie (disque plein ou droits insuffisants&#xa0;?)</source>
        <translation>: copy failed (disk full or insufficient permissions?)</translation>
    </message>
    <message>
        <source>&#xa0;: copie différente de la carte (somme SHA-256), copie retirée, carte intacte</source>
        <translation>: copy differs from the card (SHA-256 checksum), copy removed, card untouched</translation>
    </message>
    <message>
        <source>&#xa0;: copie différente de la source (somme SHA-256), copie retirée, source intacte</source>
        <translation>: copy differs from the source (SHA-256 checksum), copy removed, source untouched</translation>
    </message>
    <message>
        <source>&#xa0;: copie incomplète (taille différente), copie retirée, source intacte</source>
        <translation>: incomplete copy (size differs), copy removed, source untouched</translation>
    </message>
    <message>
        <source>&#xa0;: renommage impossible vers %1</source>
        <translation>: cannot rename to %1</translation>
    </message>
    <message>
        <source>&#xa0;: aperçu dynamique non construit (%1)</source>
        <translation>: smart preview not built (%1)</translation>
    </message>
    <message>
        <source>historique d&apos;import indisponible (erreur d&apos;écriture du catalogue)</source>
        <translation>import history unavailable (catalogue write error)</translation>
    </message>
    <message>
        <source>dossier temporaire impossible à créer dans la destination (%1)&#xa0;: aucune photo copiée</source>
        <translation>cannot create a temporary folder in the destination (%1): no photo copied</translation>
    </message>
    <message>
        <source>photo</source>
        <translation>photo</translation>
    </message>
    <message>
        <source>Réglages Lightroom repris sur %1</source>
        <translation>Lightroom settings applied to %1</translation>
    </message>
    <message>
        <source>, dont %1 déjà au catalogue</source>
        <translation>, %1 of them already in the catalogue</translation>
    </message>
    <message>
        <source>%1 avec des réglages approchés.</source>
        <translation>%1 with approximated settings.</translation>
    </message>
    <message>
        <source>%1 avec des réglages ignorés.</source>
        <translation>%1 with ignored settings.</translation>
    </message>
    <message>
        <source>%1 déjà %2 dans Ardelune&#xa0;: réglages Lightroom non repris.</source>
        <translation>%1 already %2 in Ardelune: Lightroom settings not applied.</translation>
    </message>
    <message>
        <source>retouchée</source>
        <translation>edited</translation>
    </message>
    <message>
        <source>%1 avec un XMP Lightroom non traduit.</source>
        <translation>%1 with a Lightroom XMP that could not be translated.</translation>
    </message>
    <message>
        <source>%1 avec des réglages Lightroom laissés de côté (option décochée).</source>
        <translation>%1 with Lightroom settings left out (option unchecked).</translation>
    </message>
    <message>
        <source>%1 sans profil Adobe Standard sur cette machine&#xa0;: rendu Ardelune au lieu du rendu de Lightroom.</source>
        <translation>%1 without the Adobe Standard profile on this machine: Ardelune rendering instead of Lightroom&apos;s.</translation>
    </message>
    <message>
        <source>&#xa0;: copyright/auteur/mots-clés non écrits dans le sidecar (%1)</source>
        <translation>: copyright/author/keywords not written to the sidecar (%1)</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>réussi</source>
        <translation>succeeded</translation>
    </message>
    <message>
        <source>Extensions export%1: %2 %3, %4</source>
        <translation>Export extensions:%1%2 %3, %4</translation>
    </message>
    <message>
        <source>échec</source>
        <translation>failure</translation>
    </message>
    <message>
        <source>Extensions export%1: %2 %3</source>
        <translation>Export extensions:%1%2 %3</translation>
    </message>
    <message>
        <source>appel</source>
        <translation>call</translation>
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
    <name>QDialog</name>
    <message>
        <source>Exporter</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Préréglages</source>
        <translation>Presets</translation>
    </message>
    <message>
        <source>Le préréglage remplit le format, la qualité, la taille et le profil.</source>
        <translation>The preset fills in the format, quality, size and profile.</translation>
    </message>
    <message>
        <source>Exporter plusieurs versions</source>
        <translation>Export several versions</translation>
    </message>
    <message>
        <source>Gérer…</source>
        <translation>Manage…</translation>
    </message>
    <message>
        <source>Emplacement d&apos;exportation</source>
        <translation>Export location</translation>
    </message>
    <message>
        <source>Dénomination des fichiers</source>
        <translation>File naming</translation>
    </message>
    <message>
        <source>ex. -web</source>
        <translation>e.g. -web</translation>
    </message>
    <message>
        <source>Ajouté au nom de fichier, avant l&apos;extension (facultatif).</source>
        <translation>Added to the file name, before the extension (optional).</translation>
    </message>
    <message>
        <source>Suffixe%1:</source>
        <translation>Suffix:%1</translation>
    </message>
    <message>
        <source>Paramètres de fichier</source>
        <translation>File settings</translation>
    </message>
    <message>
        <source>Dimensionnement de l&apos;image</source>
        <translation>Image sizing</translation>
    </message>
    <message>
        <source>Netteté de sortie</source>
        <translation>Output sharpening</translation>
    </message>
    <message>
        <source>Accentuation appliquée après redimensionnement (0 = aucune).</source>
        <translation>Sharpening applied after resizing (0 = none).</translation>
    </message>
    <message>
        <source>Accentuation%1:</source>
        <translation>Sharpening:%1</translation>
    </message>
    <message>
        <source>Métadonnées</source>
        <translation>Metadata</translation>
    </message>
    <message>
        <source>Toutes</source>
        <translation>All</translation>
    </message>
    <message>
        <source>Toutes sans localisation</source>
        <translation>All except location</translation>
    </message>
    <message>
        <source>Aucune</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Choisit les métadonnées recopiées de l&apos;original. «&#xa0;Toutes sans localisation&#xa0;» retire le GPS.</source>
        <translation>Chooses the metadata copied from the original. “All except location” removes GPS.</translation>
    </message>
    <message>
        <source>Inclure%1:</source>
        <translation>Include:%1</translation>
    </message>
    <message>
        <source>Complète l&apos;auteur et le copyright vides avec votre identité (Réglages › Métadonnées).</source>
        <translation>Fills an empty author and copyright with your identity (Settings › Metadata).</translation>
    </message>
    <message>
        <source>Filigrane et cadre</source>
        <translation>Watermark and frame</translation>
    </message>
    <message>
        <source>Post-traitement</source>
        <translation>Post-processing</translation>
    </message>
    <message>
        <source>Ne rien faire</source>
        <translation>Do nothing</translation>
    </message>
    <message>
        <source>Afficher dans le gestionnaire de fichiers</source>
        <translation>Show in the file manager</translation>
    </message>
    <message>
        <source>Ouvre le dossier d&apos;export dans le gestionnaire de fichiers quand l&apos;export est terminé.</source>
        <translation>Opens the export folder in the file manager when the export has finished.</translation>
    </message>
    <message>
        <source>Après l&apos;export%1:</source>
        <translation>After export:%1</translation>
    </message>
    <message>
        <source>Épreuve du préréglage</source>
        <translation>Preset proof</translation>
    </message>
    <message>
        <source>Exporter %1</source>
        <translation>Export %1</translation>
    </message>
    <message>
        <source>photo</source>
        <translation>photo</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Les fichiers exportés sont écrits ici, chaque recette dans son sous-dossier.</source>
        <translation>Exported files are written here, each recipe in its subfolder.</translation>
    </message>
    <message>
        <source>Parcourir…</source>
        <translation>Browse…</translation>
    </message>
    <message>
        <source>Destination%1:</source>
        <translation>Destination:%1</translation>
    </message>
    <message>
        <source>Remplacer les fichiers existants</source>
        <translation>Replace existing files</translation>
    </message>
    <message>
        <source>Sans cette case, un fichier de même nom est renommé au lieu d&apos;être écrasé.</source>
        <translation>Without this box, a file of the same name is renamed instead of overwritten.</translation>
    </message>
    <message>
        <source>JPEG</source>
        <translation>JPEG</translation>
    </message>
    <message>
        <source>TIFF</source>
        <translation>TIFF</translation>
    </message>
    <message>
        <source>PNG</source>
        <translation>PNG</translation>
    </message>
    <message>
        <source>WebP</source>
        <translation>WebP</translation>
    </message>
    <message>
        <source>AVIF</source>
        <translation>AVIF</translation>
    </message>
    <message>
        <source>DNG linéaire</source>
        <translation>Linear DNG</translation>
    </message>
    <message>
        <source>DNG mosaïque</source>
        <translation>Mosaic DNG</translation>
    </message>
    <message>
        <source>Choisissez JPEG pour partager, TIFF pour archiver, DNG mosaïque pour garder les données du RAW.</source>
        <translation>Choose JPEG to share, TIFF to archive, mosaic DNG to keep the RAW data.</translation>
    </message>
    <message>
        <source>Format%1:</source>
        <translation>Format:%1</translation>
    </message>
    <message>
        <source>Qualité%1:</source>
        <translation>Quality:%1</translation>
    </message>
    <message>
        <source>Qualité JPEG&#xa0;: 100 = maximale, fichier plus lourd.</source>
        <translation>JPEG quality: 100 = best, larger file.</translation>
    </message>
    <message>
        <source>8 bits par canal</source>
        <translation>8 bits per channel</translation>
    </message>
    <message>
        <source>16 bits par canal</source>
        <translation>16 bits per channel</translation>
    </message>
    <message>
        <source>Profondeur%1:</source>
        <translation>Depth:%1</translation>
    </message>
    <message>
        <source>sRGB</source>
        <translation>sRGB</translation>
    </message>
    <message>
        <source>Display P3</source>
        <translation>Display P3</translation>
    </message>
    <message>
        <source>Adobe RGB</source>
        <translation>Adobe RGB</translation>
    </message>
    <message>
        <source>ProPhoto RGB</source>
        <translation>ProPhoto RGB</translation>
    </message>
    <message>
        <source>Fichier ICC…</source>
        <translation>ICC file…</translation>
    </message>
    <message>
        <source>Choisissez sRGB pour le web, Adobe RGB pour l&apos;impression, ou le fichier ICC d&apos;un laboratoire.</source>
        <translation>Choose sRGB for the web, Adobe RGB for print, or a lab&apos;s ICC file.</translation>
    </message>
    <message>
        <source>Choisir…</source>
        <translation>Choose…</translation>
    </message>
    <message>
        <source>Choisir un autre fichier de profil ICC (.icc ou .icm).</source>
        <translation>Choose another ICC profile file (.icc or .icm).</translation>
    </message>
    <message>
        <source>Profil%1:</source>
        <translation>Profile:%1</translation>
    </message>
    <message>
        <source>Perceptuelle</source>
        <translation>Perceptual</translation>
    </message>
    <message>
        <source>Colorimétrie relative, compensation du point noir</source>
        <translation>Relative colorimetric, black point compensation</translation>
    </message>
    <message>
        <source>«&#xa0;Perceptuelle&#xa0;» comprime toutes les couleurs, «&#xa0;Colorimétrie relative&#xa0;» écrête celles hors gamut.</source>
        <translation>“Perceptual” compresses all colours, “Relative colorimetric” clips those out of gamut.</translation>
    </message>
    <message>
        <source>Intention%1:</source>
        <translation>Intent:%1</translation>
    </message>
    <message>
        <source>Gain map HDR (JPEG)</source>
        <translation>HDR gain map (JPEG)</translation>
    </message>
    <message>
        <source>Ajoute au JPEG une carte de gain qui éclaire les hautes lumières sur un écran HDR compatible.</source>
        <translation>Adds a gain map to the JPEG that brightens highlights on a compatible HDR display.</translation>
    </message>
    <message>
        <source>Fond transparent</source>
        <translation>Transparent background</translation>
    </message>
    <message>
        <source>Pleine taille</source>
        <translation>Full size</translation>
    </message>
    <message>
        <source>Bord long</source>
        <translation>Long edge</translation>
    </message>
    <message>
        <source>Bord court</source>
        <translation>Short edge</translation>
    </message>
    <message>
        <source>Largeur</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>Hauteur</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>Dans la boîte</source>
        <translation>Fit in box</translation>
    </message>
    <message>
        <source>Mégapixels max</source>
        <translation>Max megapixels</translation>
    </message>
    <message>
        <source>Ajuste la taille de l&apos;image exportée, sans dépasser sa taille native.</source>
        <translation>Adjusts the size of the exported image, never beyond its native size.</translation>
    </message>
    <message>
        <source>Redimensionner%1:</source>
        <translation>Resize:%1</translation>
    </message>
    <message>
        <source>Taille%1:</source>
        <translation>Size:%1</translation>
    </message>
    <message>
        <source>Aucun</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Agrandissement ×2 (IA)</source>
        <translation>Upscale ×2 (AI)</translation>
    </message>
    <message>
        <source>Agrandissement ×4 (IA)</source>
        <translation>Upscale ×4 (AI)</translation>
    </message>
    <message>
        <source>Agrandissement ×6 (IA)</source>
        <translation>Upscale ×6 (AI)</translation>
    </message>
    <message>
        <source>Agrandit par un réseau local, ×2, ×4 ou ×6. Comptez 1,5 s par mégapixel produit.</source>
        <translation>Upscales with a local network, ×2, ×4 or ×6. Allow 1.5 s per megapixel produced.</translation>
    </message>
    <message>
        <source>Installer le modèle</source>
        <translation>Install the model</translation>
    </message>
    <message>
        <source>Installation du modèle d&apos;agrandissement%1: téléchargement, vérification puis décompression des poids, une seule fois</source>
        <translation>Installing the upscale model:%1 download, check then unpacking of the weights, only once</translation>
    </message>
    <message>
        <source>Arrête le téléchargement%1: le fichier partiel est effacé.</source>
        <translation>Stops the download:%1 the partial file is deleted.</translation>
    </message>
    <message>
        <source>Agrandir%1:</source>
        <translation>Upscale:%1</translation>
    </message>
    <message>
        <source>Inscrit dans les métadonnées la résolution d&apos;impression, en points par pouce.</source>
        <translation>Writes the print resolution into the metadata, in dots per inch.</translation>
    </message>
    <message>
        <source>Résolution (ppp)%1:</source>
        <translation>Resolution (ppi):%1</translation>
    </message>
    <message>
        <source>Texte</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Image PNG</source>
        <translation>PNG image</translation>
    </message>
    <message>
        <source>Incruste un texte ou un logo au format PNG.</source>
        <translation>Overlays a text or a PNG logo.</translation>
    </message>
    <message>
        <source>Texte incrusté sur l&apos;image (facultatif).</source>
        <translation>Text overlaid on the image (optional).</translation>
    </message>
    <message>
        <source>Aucune image choisie</source>
        <translation>No image chosen</translation>
    </message>
    <message>
        <source>Logo incrusté, sa transparence respectée.</source>
        <translation>Overlaid logo, its transparency kept.</translation>
    </message>
    <message>
        <source>Choisir l&apos;image PNG du filigrane.</source>
        <translation>Choose the watermark&apos;s PNG image.</translation>
    </message>
    <message>
        <source>Filigrane%1:</source>
        <translation>Watermark:%1</translation>
    </message>
    <message>
        <source>En haut à gauche</source>
        <translation>Top left</translation>
    </message>
    <message>
        <source>En haut au centre</source>
        <translation>Top centre</translation>
    </message>
    <message>
        <source>En haut à droite</source>
        <translation>Top right</translation>
    </message>
    <message>
        <source>À gauche</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>Au centre</source>
        <translation>Centre</translation>
    </message>
    <message>
        <source>À droite</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>En bas à gauche</source>
        <translation>Bottom left</translation>
    </message>
    <message>
        <source>En bas au centre</source>
        <translation>Bottom centre</translation>
    </message>
    <message>
        <source>En bas à droite</source>
        <translation>Bottom right</translation>
    </message>
    <message>
        <source>Position du filigrane sur l&apos;image.</source>
        <translation>Position of the watermark on the image.</translation>
    </message>
    <message>
        <source>&#xa0;% de la largeur</source>
        <translation> % of the width</translation>
    </message>
    <message>
        <source>Automatique (d&apos;après la hauteur)</source>
        <translation>Automatic (from the height)</translation>
    </message>
    <message>
        <source>Règle la taille du filigrane en pourcentage de la largeur de l&apos;image.</source>
        <translation>Sets the watermark&apos;s size as a percentage of the image width.</translation>
    </message>
    <message>
        <source>Position%1:</source>
        <translation>Position:%1</translation>
    </message>
    <message>
        <source>Opacité du filigrane, 100&#xa0;% le rend plein.</source>
        <translation>Watermark opacity, 100 % makes it solid.</translation>
    </message>
    <message>
        <source>%1% de la largeur</source>
        <translation>%1% of the width</translation>
    </message>
    <message>
        <source>Automatique</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>Distance entre le filigrane et le bord de l&apos;image.</source>
        <translation>Distance between the watermark and the edge of the image.</translation>
    </message>
    <message>
        <source>Marge%1:</source>
        <translation>Margin:%1</translation>
    </message>
    <message>
        <source>Opacité%1:</source>
        <translation>Opacity:%1</translation>
    </message>
    <message>
        <source>Cadre</source>
        <translation>Frame</translation>
    </message>
    <message>
        <source>Aucun cadre</source>
        <translation>No frame</translation>
    </message>
    <message>
        <source>Bordure unie ajoutée autour de l&apos;image, en pixels.</source>
        <translation>Plain border added around the image, in pixels.</translation>
    </message>
    <message>
        <source>Couleur…</source>
        <translation>Colour…</translation>
    </message>
    <message>
        <source>Couleur de la bordure.</source>
        <translation>Colour of the border.</translation>
    </message>
    <message>
        <source>Épaisseur%1:</source>
        <translation>Thickness:%1</translation>
    </message>
    <message>
        <source>Épreuver le préréglage sélectionné</source>
        <translation>Proof the selected preset</translation>
    </message>
    <message>
        <source>Montre la photo exactement comme le préréglage l&apos;exportera, compression comprise.</source>
        <translation>Shows the photo exactly as the preset will export it, compression included.</translation>
    </message>
    <message>
        <source>Ajouter…</source>
        <translation>Add…</translation>
    </message>
    <message>
        <source>Mettre à jour</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Renommer…</source>
        <translation>Rename…</translation>
    </message>
    <message>
        <source>Dupliquer</source>
        <translation>Duplicate</translation>
    </message>
    <message>
        <source>Supprimer</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Exporter %1 × %2</source>
        <translation>Export %1 × %2</translation>
    </message>
    <message>
        <source>préréglage</source>
        <translation>preset</translation>
    </message>
    <message>
        <source>Aucun dossier choisi</source>
        <translation>No folder chosen</translation>
    </message>
    <message>
        <source>%1 en sous-dossiers</source>
        <translation>%1 in subfolders</translation>
    </message>
    <message>
        <source>remplace l&apos;existant</source>
        <translation>replaces existing files</translation>
    </message>
    <message>
        <source>Nom d&apos;origine</source>
        <translation>Original name</translation>
    </message>
    <message>
        <source>Nom d&apos;origine + «&#xa0;%1&#xa0;»</source>
        <translation>Original name + “%1”</translation>
    </message>
    <message>
        <source>qualité %1%2%</source>
        <translation>quality %1%2%</translation>
    </message>
    <message>
        <source>16 bits</source>
        <translation>16 bits</translation>
    </message>
    <message>
        <source>%1 ppp</source>
        <translation>%1 ppi</translation>
    </message>
    <message>
        <source>Accentuation %1</source>
        <translation>Sharpening %1</translation>
    </message>
    <message>
        <source>identité ajoutée</source>
        <translation>identity added</translation>
    </message>
    <message>
        <source>Aucun filigrane</source>
        <translation>No watermark</translation>
    </message>
    <message>
        <source>Image %1</source>
        <translation>Image %1</translation>
    </message>
    <message>
        <source>cadre %1 px</source>
        <translation>frame %1 px</translation>
    </message>
    <message>
        <source>Sélectionnez un préréglage de l&apos;utilisateur</source>
        <translation>Select a user preset</translation>
    </message>
    <message>
        <source>Sélectionnez une photo pour afficher son épreuve.</source>
        <translation>Select a photo to see its proof.</translation>
    </message>
    <message>
        <source>Réglages manuels</source>
        <translation>Manual settings</translation>
    </message>
    <message>
        <source>Calcul de l&apos;épreuve de «&#xa0;%1&#xa0;»…</source>
        <translation>Computing the proof of “%1”…</translation>
    </message>
    <message>
        <source>Épreuve indisponible%1: %2</source>
        <translation>Proof unavailable:%1%2</translation>
    </message>
    <message>
        <source>%1 Mio</source>
        <translation>%1 MiB</translation>
    </message>
    <message>
        <source>%1 Kio</source>
        <translation>%1 KiB</translation>
    </message>
    <message>
        <source>%1 · %2 × %3 px · ~%4 · épreuve réelle (compression comprise), zoom 100 %</source>
        <translation>%1 · %2 × %3 px · ~%4 · real proof (compression included), 100 % zoom</translation>
    </message>
    <message>
        <source>Annulation en cours…</source>
        <translation>Cancelling…</translation>
    </message>
    <message>
        <source>Image du filigrane</source>
        <translation>Watermark image</translation>
    </message>
    <message>
        <source>Images PNG (*.png)</source>
        <translation>PNG images (*.png)</translation>
    </message>
    <message>
        <source>Couleur du cadre</source>
        <translation>Frame colour</translation>
    </message>
    <message>
        <source>Dossier de destination</source>
        <translation>Destination folder</translation>
    </message>
    <message>
        <source>Choisissez un dossier de destination.</source>
        <translation>Choose a destination folder.</translation>
    </message>
    <message>
        <source>Compléter auteur et copyright vides%1: %2</source>
        <translation>Complete an empty author and copyright:%1%2</translation>
    </message>
    <message>
        <source>Ajouter mon nom et mon copyright (Réglages › Métadonnées)</source>
        <translation>Add my name and copyright (Settings › Metadata)</translation>
    </message>
    <message>
        <source>Sous-dossier%1: %2</source>
        <translation>Subfolder:%1%2</translation>
    </message>
    <message>
        <source>Destination</source>
        <translation>Destination</translation>
    </message>
    <message>
        <source>Ardelune</source>
        <translation>Ardelune</translation>
    </message>
    <message>
        <source>Personnels</source>
        <translation>Personal</translation>
    </message>
    <message>
        <source>%1 (modifié)</source>
        <translation>%1 (modified)</translation>
    </message>
    <message>
        <source>Nouveau préréglage</source>
        <translation>New preset</translation>
    </message>
    <message>
        <source>%1 (copie)</source>
        <translation>%1 (copy)</translation>
    </message>
    <message>
        <source>Préréglage d&apos;export</source>
        <translation>Export preset</translation>
    </message>
    <message>
        <source>Nom%1:</source>
        <translation>Name:%1</translation>
    </message>
    <message>
        <source>(racine de la destination)</source>
        <translation>(root of the destination)</translation>
    </message>
    <message>
        <source>Ce préréglage écrit dans ce sous-dossier. Laissez vide pour écrire dans la destination.</source>
        <translation>This preset writes into this subfolder. Leave empty to write into the destination.</translation>
    </message>
    <message>
        <source>Sous-dossier%1:</source>
        <translation>Subfolder:%1</translation>
    </message>
    <message>
        <source>Valider</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Exporte en 16 bits par canal pour l&apos;archivage ou la retouche (TIFF et PNG).</source>
        <translation>Exports 16 bits per channel for archiving or retouching (TIFF and PNG).</translation>
    </message>
    <message>
        <source>Les DNG sont écrits en 16 bits par canal.</source>
        <translation>DNG files are written at 16 bits per channel.</translation>
    </message>
    <message>
        <source>Le 16 bits n&apos;existe qu&apos;en TIFF et en PNG.</source>
        <translation>16 bits exist only in TIFF and PNG.</translation>
    </message>
    <message>
        <source>La carte de gain HDR n&apos;existe que pour le JPEG.</source>
        <translation>The HDR gain map exists only for JPEG.</translation>
    </message>
    <message>
        <source>Rend le fond transparent autour du sujet détouré de chaque photo.</source>
        <translation>Makes the background transparent around each photo&apos;s cut-out subject.</translation>
    </message>
    <message>
        <source>Le JPEG ne porte pas de transparence%1: choisissez PNG, TIFF ou WebP.</source>
        <translation>JPEG carries no transparency:%1 choose PNG, TIFF or WebP.</translation>
    </message>
    <message>
        <source>Ce format ne porte pas de transparence%1: choisissez PNG, TIFF ou WebP.</source>
        <translation>This format carries no transparency:%1 choose PNG, TIFF or WebP.</translation>
    </message>
    <message>
        <source>Le modèle d&apos;agrandissement n&apos;est pas installé sur cet ordinateur.</source>
        <translation>The upscale model is not installed on this computer.</translation>
    </message>
    <message>
        <source>Modèle non installé sur cet ordinateur. Une seule fois suffit.</source>
        <translation>Model not installed on this computer. Once is enough.</translation>
    </message>
    <message>
        <source>L&apos;agrandissement ×%1 sera ignoré pour certaines photos%2: la taille demandée ne dépasse pas leur taille d&apos;origine.</source>
        <translation>The ×%1 upscale will be skipped for some photos:%2 the requested size does not exceed their original size.</translation>
    </message>
    <message>
        <source>L&apos;agrandissement ×%1 sera ignoré%2: la taille demandée ne dépasse pas la taille d&apos;origine (%3 × %4).</source>
        <translation>The ×%1 upscale will be skipped:%2 the requested size does not exceed the original size (%3 × %4).</translation>
    </message>
    <message>
        <source>L&apos;agrandissement ×%1 sera ignoré%2: la taille demandée ne dépasse pas la taille d&apos;origine.</source>
        <translation>The ×%1 upscale will be skipped:%2 the requested size does not exceed the original size.</translation>
    </message>
    <message>
        <source>Téléchargement…</source>
        <translation>Downloading…</translation>
    </message>
    <message>
        <source>Modèle installé.</source>
        <translation>Model installed.</translation>
    </message>
    <message>
        <source>Fichier ICC (%1)</source>
        <translation>ICC file (%1)</translation>
    </message>
    <message>
        <source>Choisir un profil ICC de sortie</source>
        <translation>Choose an output ICC profile</translation>
    </message>
    <message>
        <source>Profils ICC (*.icc *.icm *.ICC *.ICM)</source>
        <translation>ICC profiles (*.icc *.icm *.ICC *.ICM)</translation>
    </message>
    <message>
        <source>Profil ICC refusé</source>
        <translation>ICC profile refused</translation>
    </message>
    <message>
        <source>Profil valide, il sera incorporé au fichier.</source>
        <translation>Valid profile, it will be embedded in the file.</translation>
    </message>
    <message>
        <source>%1, profil incorporé au fichier.</source>
        <translation>%1, profile embedded in the file.</translation>
    </message>
    <message>
        <source>Ce profil s&apos;incorpore en JPEG, PNG, TIFF ou WebP, pas en DNG. Choisissez l&apos;un de ces formats pour l&apos;exporter.</source>
        <translation>This profile is embedded in JPEG, PNG, TIFF or WebP, not in DNG. Choose one of those formats to export it.</translation>
    </message>
    <message>
        <source>Ce profil s&apos;incorpore en JPEG, PNG, TIFF ou WebP, pas en AVIF. Choisissez l&apos;un de ces formats pour l&apos;exporter.</source>
        <translation>This profile is embedded in JPEG, PNG, TIFF or WebP, not in AVIF. Choose one of those formats to export it.</translation>
    </message>
    <message>
        <source>Aucune photo de la sélection n&apos;est un fichier RAW.</source>
        <translation>No photo of the selection is a RAW file.</translation>
    </message>
    <message>
        <source>Copie des données du capteur, pour les fichiers RAW seulement. Vos réglages ne s&apos;y appliquent pas, ni la taille, la netteté, le filigrane ou le profil. Les coordonnées GPS ne sont pas recopiées. Les capteurs X-Trans et Foveon ne sont pas pris en charge.</source>
        <translation>A copy of the sensor data, for RAW files only. Your settings do not apply to it, nor do size, sharpening, watermark or profile. GPS coordinates are not copied. X-Trans and Foveon sensors are not supported.</translation>
    </message>
    <message>
        <source>1 photo de la sélection n&apos;est pas un fichier RAW</source>
        <translation>1 photo of the selection is not a RAW file</translation>
    </message>
    <message>
        <source>elle ne sera pas exportée.</source>
        <translation>it will not be exported.</translation>
    </message>
    <message>
        <source>%1 photos de la sélection ne sont pas des fichiers RAW</source>
        <translation>%1 photos of the selection are not RAW files</translation>
    </message>
    <message>
        <source>elles ne seront pas exportées.</source>
        <translation>they will not be exported.</translation>
    </message>
    <message>
        <source>Image développée avec vos réglages, enregistrée en DNG linéaire 16 bits dans les primaires du profil choisi. Les données de prise de vue sont recopiées, sans les coordonnées GPS.</source>
        <translation>The image developed with your settings, saved as a 16-bit linear DNG in the primaries of the chosen profile. Shooting data are copied, without GPS coordinates.</translation>
    </message>
    <message>
        <source>Un fichier ICC ne se déclare pas dans un DNG</source>
        <translation>An ICC file cannot be declared in a DNG</translation>
    </message>
    <message>
        <source>choisissez sRGB, Display P3, Adobe RGB ou ProPhoto RGB.</source>
        <translation>choose sRGB, Display P3, Adobe RGB or ProPhoto RGB.</translation>
    </message>
    <message>
        <source>La première des %1 photos porte une retouche générative</source>
        <translation>The first of the %1 photos carries a generative retouch</translation>
    </message>
    <message>
        <source>: son fichier exporté le signalera dans ses métadonnées.</source>
        <translation>: its exported file will say so in its metadata.</translation>
    </message>
    <message>
        <source>Cette photo porte une retouche générative</source>
        <translation>This photo carries a generative retouch</translation>
    </message>
    <message>
        <source>le fichier exporté le signalera dans ses métadonnées.</source>
        <translation>the exported file will say so in its metadata.</translation>
    </message>
    <message>
        <source>1 des %1 photos porte une retouche générative</source>
        <translation>1 of the %1 photos carries a generative retouch</translation>
    </message>
    <message>
        <source>les fichiers exportés le signaleront dans leurs métadonnées.</source>
        <translation>the exported files will say so in their metadata.</translation>
    </message>
    <message>
        <source>Les %1 photos portent une retouche générative</source>
        <translation>All %1 photos carry a generative retouch</translation>
    </message>
    <message>
        <source>%1 des %2 photos portent une retouche générative</source>
        <translation>%1 of the %2 photos carry a generative retouch</translation>
    </message>
    <message>
        <source>JPEG pleine résolution</source>
        <translation>Full-resolution JPEG</translation>
    </message>
    <message>
        <source>JPEG 2048 px (web)</source>
        <translation>2048 px JPEG (web)</translation>
    </message>
    <message>
        <source>TIFF 16 bits (archive)</source>
        <translation>16-bit TIFF (archive)</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>%1%2 ou moins</source>
        <translation>%1%2 or less</translation>
    </message>
    <message>
        <source>%1 à %2</source>
        <translation>%1 to %2</translation>
    </message>
    <message>
        <source>%1%2 ou plus</source>
        <translation>%1%2 or more</translation>
    </message>
    <message>
        <source> ou </source>
        <translation> or </translation>
    </message>
    <message>
        <source>portrait</source>
        <translation>portrait</translation>
    </message>
    <message>
        <source>paysage</source>
        <translation>landscape</translation>
    </message>
    <message>
        <source>carré</source>
        <translation>square</translation>
    </message>
    <message>
        <source>Téléchargement</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>Téléchargement%1: %2%1Mo reçus</source>
        <translation>Download:%1 %2%1MB received</translation>
    </message>
    <message>
        <source>Téléchargement%1: %2%1Mo sur %3%1Mo</source>
        <translation>Download:%1 %2%1MB of %3%1MB</translation>
    </message>
    <message>
        <source>Vérification</source>
        <translation>Verifying</translation>
    </message>
    <message>
        <source>Installation</source>
        <translation>Installing</translation>
    </message>
    <message>
        <source>%1…</source>
        <translation>%1…</translation>
    </message>
    <message>
        <source>Cette version ne connaît pas de source vérifiée pour ce modèle%1: il ne peut pas être installé, et l&apos;outil qui s&apos;en sert reste indisponible.</source>
        <translation>This version knows no verified source for this model:%1it cannot be installed, and the tool that uses it stays unavailable.</translation>
    </message>
</context>
<context>
    <name>ReparationProgression</name>
    <message>
        <source>Réparation%1: %2 (%3 %4)</source>
        <translation>Repair:%1%2 (%3 %4)</translation>
    </message>
    <message>
        <source>, étape %1 sur %2</source>
        <translation>, step %1 of %2</translation>
    </message>
    <message>
        <source>Non repris%1: %2</source>
        <translation>Not recovered:%1%2</translation>
    </message>
    <message>
        <source>%1 %2, %3 %4.</source>
        <translation>%1 %2, %3 %4.</translation>
    </message>
    <message>
        <source>Réparation interrompue</source>
        <translation>Repair stopped</translation>
    </message>
    <message>
        <source>Réparation terminée</source>
        <translation>Repair finished</translation>
    </message>
    <message>
        <source>Réparation interrompue%1: %2</source>
        <translation>Repair stopped:%1%2</translation>
    </message>
    <message>
        <source> Ce catalogue est incomplet%1: les tables restantes n&apos;ont pas été reprises.</source>
        <translation> This catalogue is incomplete:%1the remaining tables were not recovered.</translation>
    </message>
    <message>
        <source>Catalogue réparé%1: %2</source>
        <translation>Catalogue repaired:%1%2</translation>
    </message>
    <message>
        <source>Ouvrir ce catalogue incomplet</source>
        <translation>Open this incomplete catalogue</translation>
    </message>
    <message>
        <source>Ouvrir le catalogue réparé</source>
        <translation>Open the repaired catalogue</translation>
    </message>
</context>
<context>
    <name>RgbLook</name>
    <message>
        <source>Look/Parameters/%1 n&apos;est pas un nombre fini</source>
        <translation>Look/Parameters/%1 is not a finite number</translation>
    </message>
    <message>
        <source>Look/Parameters/%1 hors limites</source>
        <translation>Look/Parameters/%1 is out of bounds</translation>
    </message>
    <message>
        <source>Look/Parameters/%1 actif ou inconnu, non pris en charge</source>
        <translation>Look/Parameters/%1 is active or unknown and unsupported</translation>
    </message>
    <message>
        <source>Propriété Lightroom extérieure non prise en charge&#xa0;: %1</source>
        <translation>Unsupported outer Lightroom property: %1</translation>
    </message>
    <message>
        <source>Valeur numérique Lightroom invalide&#xa0;: %1</source>
        <translation>Invalid Lightroom numeric value: %1</translation>
    </message>
    <message>
        <source>Création exclusive impossible&#xa0;: %1</source>
        <translation>Cannot create exclusively: %1</translation>
    </message>
    <message>
        <source>Écriture ou synchronisation impossible&#xa0;: %1</source>
        <translation>Cannot write or synchronize: %1</translation>
    </message>
    <message>
        <source>Profil Look externe à chemin non restaurable, archive refusée&#xa0;: %1</source>
        <translation>External Look profile path cannot be restored; archive refused: %1</translation>
    </message>
    <message>
        <source>Dépendance externe non autonome, archive refusée&#xa0;: %1</source>
        <translation>External dependency is not self-contained; archive refused: %1</translation>
    </message>
    <message>
        <source>Banc expérimental hors de sa copie vérifiée&#xa0;: %1</source>
        <translation>Experimental bench outside its verified copy: %1</translation>
    </message>
    <message>
        <source>Étalonnage interne du profil non pris en charge : %1</source>
        <translation>Unsupported internal profile calibration: %1</translation>
    </message>
    <message>
        <source>Réglage interne du profil non pris en charge : %1</source>
        <translation>Unsupported internal profile setting: %1</translation>
    </message>
    <message>
        <source>XMP trop grand</source>
        <translation>XMP too large</translation>
    </message>
    <message>
        <source>DTD et entités XML interdites</source>
        <translation>DTD and XML entities are forbidden</translation>
    </message>
    <message>
        <source>Plusieurs racines XML</source>
        <translation>Several XML roots</translation>
    </message>
    <message>
        <source>XMP XML mal formé</source>
        <translation>Malformed XMP XML</translation>
    </message>
    <message>
        <source>Structure XMP trop grande</source>
        <translation>XMP structure too large</translation>
    </message>
    <message>
        <source>XMP XML tronqué</source>
        <translation>Truncated XMP XML</translation>
    </message>
    <message>
        <source>RDF absent</source>
        <translation>Missing RDF</translation>
    </message>
    <message>
        <source>Description photo absente</source>
        <translation>Missing photo description</translation>
    </message>
    <message>
        <source>Élément XML dupliqué</source>
        <translation>Duplicate XML element</translation>
    </message>
    <message>
        <source>Emplacement ou namespace Look non pris en charge</source>
        <translation>Unsupported Look location or namespace</translation>
    </message>
    <message>
        <source>Look sous forme d&apos;attribut non pris en charge</source>
        <translation>A Look written as an attribute is not supported</translation>
    </message>
    <message>
        <source>Courbe extérieure Lightroom dupliquée</source>
        <translation>Duplicate outer Lightroom curve</translation>
    </message>
    <message>
        <source>Structure de courbe extérieure Lightroom invalide</source>
        <translation>Invalid outer Lightroom curve structure</translation>
    </message>
    <message>
        <source>Digest de ressource invalide</source>
        <translation>Invalid resource digest</translation>
    </message>
    <message>
        <source>Ressources contradictoires pour un digest</source>
        <translation>Conflicting resources for one digest</translation>
    </message>
    <message>
        <source>Écriture de projection XMP impossible</source>
        <translation>Cannot write the XMP projection</translation>
    </message>
    <message>
        <source>Projection XMP produite invalide</source>
        <translation>The XMP projection produced is invalid</translation>
    </message>
    <message>
        <source>Attribut sémantique dans une enveloppe Look non prise en charge</source>
        <translation>Unsupported semantic attribute in a Look wrapper</translation>
    </message>
    <message>
        <source>Texte sémantique dans une enveloppe Look non prise en charge</source>
        <translation>Unsupported semantic text in a Look wrapper</translation>
    </message>
    <message>
        <source>Look/Description absent</source>
        <translation>Missing Look/Description</translation>
    </message>
    <message>
        <source>Look/Parameters absent</source>
        <translation>Missing Look/Parameters</translation>
    </message>
    <message>
        <source>Look/Parameters/Description absent</source>
        <translation>Missing Look/Parameters/Description</translation>
    </message>
    <message>
        <source>Structure Look multiple non prise en charge</source>
        <translation>Unsupported multiple Look structure</translation>
    </message>
    <message>
        <source>Structure descriptive Look non prise en charge</source>
        <translation>Unsupported Look description structure</translation>
    </message>
    <message>
        <source>Look/Amount invalide</source>
        <translation>Invalid Look/Amount</translation>
    </message>
    <message>
        <source>Look/SupportsAmount invalide</source>
        <translation>Invalid Look/SupportsAmount</translation>
    </message>
    <message>
        <source>Look RGB absent ou combinaison HSV/RGB non qualifiée</source>
        <translation>Missing RGB Look or unqualified HSV/RGB combination</translation>
    </message>
    <message>
        <source>Ressource RGBTable absente</source>
        <translation>Missing RGBTable resource</translation>
    </message>
    <message>
        <source>Courbe interne dupliquée</source>
        <translation>Duplicate internal curve</translation>
    </message>
    <message>
        <source>Composition interne Camera Raw non qualifiée</source>
        <translation>Unqualified internal Camera Raw composition</translation>
    </message>
    <message>
        <source>Quantité du Look complet non qualifiée hors 1</source>
        <translation>Full Look amount other than 1 is not qualified</translation>
    </message>
    <message>
        <source>Référence RGBTable invalide</source>
        <translation>Invalid RGBTable reference</translation>
    </message>
    <message>
        <source>Empreinte Adobe RGBTable différente</source>
        <translation>The Adobe RGBTable fingerprint differs</translation>
    </message>
    <message>
        <source>Taille RGBTable non prise en charge</source>
        <translation>Unsupported RGBTable size</translation>
    </message>
    <message>
        <source>Caractère base85 inconnu</source>
        <translation>Unknown base85 character</translation>
    </message>
    <message>
        <source>Groupe base85 impossible</source>
        <translation>Impossible base85 group</translation>
    </message>
    <message>
        <source>Groupe base85 tronqué</source>
        <translation>Truncated base85 group</translation>
    </message>
    <message>
        <source>Dernier groupe base85 hors limites</source>
        <translation>Last base85 group out of range</translation>
    </message>
    <message>
        <source>Initialisation zlib impossible</source>
        <translation>Cannot initialize zlib</translation>
    </message>
    <message>
        <source>Flux RGBTable zlib tronqué ou résiduel</source>
        <translation>RGBTable zlib stream truncated or followed by extra data</translation>
    </message>
    <message>
        <source>Format RGBTable non pris en charge</source>
        <translation>Unsupported RGBTable format</translation>
    </message>
    <message>
        <source>Ce fichier n&apos;est pas un profil Look de Camera Raw</source>
        <translation>This file is not a Camera Raw Look profile</translation>
    </message>
    <message>
        <source>Look imbriqué dans un profil autonome non pris en charge</source>
        <translation>A Look nested in a standalone profile is not supported</translation>
    </message>
    <message>
        <source>Profil autonome à plusieurs ressources RGBTable non pris en charge</source>
        <translation>A standalone profile with several RGBTable resources is not supported</translation>
    </message>
    <message>
        <source>Profil réservé à un modèle d&apos;appareil non pris en charge</source>
        <translation>A profile restricted to one camera model is not supported</translation>
    </message>
    <message>
        <source>Composition interne avec table Adobe RGB non qualifiée</source>
        <translation>Internal composition with an Adobe RGB table is not qualified</translation>
    </message>
    <message>
        <source>Profil immuable non publiable</source>
        <translation>Immutable profile cannot be published</translation>
    </message>
    <message>
        <source>Structure de profil autonome non prise en charge</source>
        <translation>Unsupported standalone profile structure</translation>
    </message>
    <message>
        <source>Description du profil absente</source>
        <translation>Profile description is missing</translation>
    </message>
    <message>
        <source>Fiche de provenance RGB invalide</source>
        <translation>Invalid RGB provenance record</translation>
    </message>
    <message>
        <source>Fiche de provenance RGB différente du profil stocké</source>
        <translation>The RGB provenance record differs from the stored profile</translation>
    </message>
    <message>
        <source>Look HSV non qualifié&#xa0;: seul le profil livré « Ardelune profile » est reconnu</source>
        <translation>Unqualified HSV Look: only the bundled “Ardelune profile” is recognized</translation>
    </message>
    <message>
        <source>Table du Look HSV différente du profil Ardelune</source>
        <translation>HSV Look table differs from the Ardelune profile</translation>
    </message>
    <message>
        <source>Réglages internes du Look HSV différents du profil Ardelune</source>
        <translation>HSV Look internal settings differ from the Ardelune profile</translation>
    </message>
    <message>
        <source>Quantité du Look HSV hors 1 non qualifiée</source>
        <translation>HSV Look amount other than 1 is not qualified</translation>
    </message>
    <message>
        <source>Paramètres internes trop imbriqués</source>
        <translation>Internal parameters nested too deeply</translation>
    </message>
    <message>
        <source>Structure des paramètres internes invalide</source>
        <translation>Invalid internal parameters structure</translation>
    </message>
    <message>
        <source>Look/Parameters contient une structure non prise en charge</source>
        <translation>Look/Parameters contains an unsupported structure</translation>
    </message>
    <message>
        <source>Valeur native interne non textuelle</source>
        <translation>Internal native value is not text</translation>
    </message>
    <message>
        <source>Look/Parameters/RGBTable invalide</source>
        <translation>Invalid Look/Parameters/RGBTable</translation>
    </message>
    <message>
        <source>Look/Parameters/ConvertToGrayscale actif non pris en charge</source>
        <translation>Active Look/Parameters/ConvertToGrayscale is not supported</translation>
    </message>
    <message>
        <source>Version interne invalide</source>
        <translation>Invalid internal version</translation>
    </message>
    <message>
        <source>Séparation paramétrique interne invalide</source>
        <translation>Invalid internal parametric split</translation>
    </message>
    <message>
        <source>Séparations paramétriques internes incomplètes</source>
        <translation>Incomplete internal parametric splits</translation>
    </message>
    <message>
        <source>Séparations paramétriques internes non ordonnées</source>
        <translation>Internal parametric splits out of order</translation>
    </message>
    <message>
        <source>Courbe interne invalide</source>
        <translation>Invalid internal curve</translation>
    </message>
    <message>
        <source>Point de courbe interne invalide</source>
        <translation>Invalid internal curve point</translation>
    </message>
    <message>
        <source>Point de courbe interne hors limites</source>
        <translation>Internal curve point out of bounds</translation>
    </message>
    <message>
        <source>Paramètres internes illisibles</source>
        <translation>Unreadable internal parameters</translation>
    </message>
    <message>
        <source>Paramètres internes RGB illisibles après qualification</source>
        <translation>RGB internal parameters unreadable after qualification</translation>
    </message>
    <message>
        <source>Profil RGB trop grand</source>
        <translation>RGB profile too large</translation>
    </message>
    <message>
        <source>Profil RGB trop imbriqué</source>
        <translation>RGB profile nested too deeply</translation>
    </message>
    <message>
        <source>Format RGB v2 invalide</source>
        <translation>Invalid RGB v2 format</translation>
    </message>
    <message>
        <source>Recette RGB inconnue</source>
        <translation>Unknown RGB recipe</translation>
    </message>
    <message>
        <source>Réglages cachés RGB hors de leur recette</source>
        <translation>RGB hidden settings outside their recipe</translation>
    </message>
    <message>
        <source>Réglages cachés RGB illisibles</source>
        <translation>Unreadable RGB hidden settings</translation>
    </message>
    <message>
        <source>Définition RGB v2 incomplète</source>
        <translation>Incomplete RGB v2 definition</translation>
    </message>
    <message>
        <source>Caractéristique RGB non entière</source>
        <translation>Non-integer RGB characteristic</translation>
    </message>
    <message>
        <source>JSON RGB v2 illisible</source>
        <translation>Unreadable RGB v2 JSON</translation>
    </message>
    <message>
        <source>Taille des échantillons RGB invalide</source>
        <translation>Invalid RGB sample count</translation>
    </message>
    <message>
        <source>Échantillon RGB hors limites</source>
        <translation>RGB sample out of range</translation>
    </message>
    <message>
        <source>Caractéristiques RGB v2 non prises en charge</source>
        <translation>Unsupported RGB v2 characteristics</translation>
    </message>
    <message>
        <source>Référence RGBTable native différente de la ressource</source>
        <translation>The native RGBTable reference differs from the resource</translation>
    </message>
    <message>
        <source>Recette opérateur seule avec paramètres internes actifs</source>
        <translation>Operator-only recipe with active internal parameters</translation>
    </message>
    <message>
        <source>Réglages cachés RGB différents des paramètres natifs</source>
        <translation>RGB hidden settings differ from the native parameters</translation>
    </message>
    <message>
        <source>JSON RGB v2 non canonique</source>
        <translation>Non-canonical RGB v2 JSON</translation>
    </message>
    <message>
        <source>RGBTable à gamut étendu non qualifiée</source>
        <translation>Extended-gamut RGBTable is not qualified</translation>
    </message>
    <message>
        <source>RGBTable Adobe RGB : rendu expérimental fermé</source>
        <translation>Adobe RGB RGBTable: experimental rendering closed</translation>
    </message>
    <message>
        <source>Caractéristiques RGBTable non prises en charge</source>
        <translation>Unsupported RGBTable characteristics</translation>
    </message>
    <message>
        <source>Quantité RGBTable invalide ou table non prise en charge</source>
        <translation>Invalid RGBTable amount or unsupported table</translation>
    </message>
    <message>
        <source>Empreintes du contenu RGBTable incohérentes</source>
        <translation>Inconsistent RGBTable content fingerprints</translation>
    </message>
    <message>
        <source>Identifiant ou racine de profil immuable invalide</source>
        <translation>Invalid immutable profile identifier or root</translation>
    </message>
    <message>
        <source>Magasin Look immuable absent ou inaccessible</source>
        <translation>Immutable Look store missing or inaccessible</translation>
    </message>
    <message>
        <source>Ressource Look immuable absente ou inaccessible</source>
        <translation>Immutable Look resource missing or inaccessible</translation>
    </message>
    <message>
        <source>Ressource Look immuable modifiée ou corrompue</source>
        <translation>Immutable Look resource modified or corrupted</translation>
    </message>
    <message>
        <source>Ressource Look immuable invalide</source>
        <translation>Invalid immutable Look resource</translation>
    </message>
    <message>
        <source>Création du magasin Look impossible</source>
        <translation>Cannot create the Look store</translation>
    </message>
    <message>
        <source>Magasin Look accessible en écriture à un tiers</source>
        <translation>The Look store is writable by someone else</translation>
    </message>
    <message>
        <source>Contrôle du fichier Look existant impossible</source>
        <translation>Cannot check the existing Look file</translation>
    </message>
    <message>
        <source>Création exclusive du profil temporaire impossible</source>
        <translation>Cannot exclusively create the temporary profile</translation>
    </message>
    <message>
        <source>Profil temporaire remplacé avant publication, chemin conservé</source>
        <translation>Temporary profile replaced before publication; path kept</translation>
    </message>
    <message>
        <source>Identité du profil publié différente du temporaire créé</source>
        <translation>The published profile&apos;s identity differs from the temporary file created</translation>
    </message>
    <message>
        <source>Profil temporaire remplacé avant retrait, chemin conservé</source>
        <translation>Temporary profile replaced before removal; path kept</translation>
    </message>
    <message>
        <source>Retrait du temporaire créé impossible</source>
        <translation>Cannot remove the temporary file created</translation>
    </message>
    <message>
        <source>Écriture du profil immuable impossible</source>
        <translation>Cannot write the immutable profile</translation>
    </message>
    <message>
        <source>Publication exclusive du profil impossible</source>
        <translation>Cannot publish the profile exclusively</translation>
    </message>
    <message>
        <source>Synchronisation du magasin Look impossible</source>
        <translation>Cannot synchronize the Look store</translation>
    </message>
    <message>
        <source>Contexte de ressources restaurées obligatoire</source>
        <translation>A restored resources context is required</translation>
    </message>
    <message>
        <source>Composition expérimentale réservée à une copie de banc vérifiée</source>
        <translation>Experimental composition is reserved for a verified bench copy</translation>
    </message>
    <message>
        <source>Contexte Look préparé pour d&apos;autres réglages</source>
        <translation>Look context prepared for other settings</translation>
    </message>
    <message>
        <source>Ressource restaurée modifiée, nouvelle préparation requise</source>
        <translation>Restored resource modified; a new preparation is required</translation>
    </message>
    <message>
        <source>Dépendance implicite du Look absente de la préparation</source>
        <translation>Implicit Look dependency missing from the preparation</translation>
    </message>
    <message>
        <source>Le profil RGB exige une identité immuable par contenu</source>
        <translation>The RGB profile requires an immutable content identity</translation>
    </message>
    <message>
        <source>Recette RGB limitée au rendu v8 ou v9 Standard SDR</source>
        <translation>RGB recipe limited to v8 or v9 Standard SDR rendering</translation>
    </message>
    <message>
        <source>Quantité du Look expérimental limitée à 1</source>
        <translation>Experimental Look amount limited to 1</translation>
    </message>
    <message>
        <source>Composition interne du Look RGB non qualifiée, rendu strict refusé</source>
        <translation>Unqualified internal composition of the RGB Look; strict rendering refused</translation>
    </message>
    <message>
        <source>RGBTable HDR non qualifiée</source>
        <translation>HDR RGBTable is not qualified</translation>
    </message>
    <message>
        <source>Sortie RGB large gamut non qualifiée</source>
        <translation>Wide-gamut RGB output is not qualified</translation>
    </message>
    <message>
        <source>RGBTable refuse un pixel non fini</source>
        <translation>RGBTable refuses a non-finite pixel</translation>
    </message>
    <message>
        <source>Manifeste de copie du banc trop imbriqué</source>
        <translation>Bench copy manifest nested too deeply</translation>
    </message>
    <message>
        <source>Manifeste de copie du banc illisible</source>
        <translation>Unreadable bench copy manifest</translation>
    </message>
    <message>
        <source>Dossier du banc non canonique</source>
        <translation>Bench folder path is not canonical</translation>
    </message>
    <message>
        <source>Dossier du banc non privé</source>
        <translation>Bench folder is not private</translation>
    </message>
    <message>
        <source>Manifeste de copie du banc invalide</source>
        <translation>Invalid bench copy manifest</translation>
    </message>
    <message>
        <source>Copie du banc non exclusive</source>
        <translation>Bench copy is not exclusive</translation>
    </message>
    <message>
        <source>Identité de la copie du banc modifiée</source>
        <translation>Bench copy identity changed</translation>
    </message>
    <message>
        <source>Manifeste de copie du banc modifié pendant sa lecture</source>
        <translation>Bench copy manifest changed while being read</translation>
    </message>
    <message>
        <source>Compagnon inattendu dans une archive autonome</source>
        <translation>Unexpected companion file in a self-contained archive</translation>
    </message>
</context>
<context>
    <name>ThumbnailLoader</name>
    <message>
        <source>L&apos;original ne peut pas être décodé pour ce profil Look.</source>
        <translation>The original cannot be decoded for this Look profile.</translation>
    </message>
    <message>
        <source>Réglages du profil Look illisibles</source>
        <translation>Unreadable Look profile settings</translation>
    </message>
</context>
<context>
    <name>vantorel::ActiveCriteriaBar</name>
    <message>
        <source>Portée des critères%1: la source courante ou toute la bibliothèque.</source>
        <translation>Criteria scope:%1the current source or the whole library.</translation>
    </message>
    <message>
        <source>Toute la bibliothèque</source>
        <translation>Whole library</translation>
    </message>
    <message>
        <source>Tout effacer</source>
        <translation>Clear all</translation>
    </message>
    <message>
        <source>Retire tous les critères et la recherche.</source>
        <translation>Removes every criterion and the search.</translation>
    </message>
    <message>
        <source>Retirer ce critère</source>
        <translation>Remove this criterion</translation>
    </message>
    <message>
        <source>Retirer le critère %1</source>
        <translation>Remove the criterion %1</translation>
    </message>
</context>
<context>
    <name>vantorel::BarreFilmstrip</name>
    <message>
        <source>Adapter</source>
        <translation>Fit</translation>
    </message>
    <message>
        <source>100 %</source>
        <translation>100%</translation>
    </message>
    <message>
        <source>Copiez d&apos;abord les réglages d&apos;une photo.</source>
        <translation>Copy a photo&apos;s settings first.</translation>
    </message>
</context>
<context>
    <name>vantorel::BoutonRetourBibliotheque</name>
    <message>
        <source>Bibliothèque</source>
        <translation>Library</translation>
    </message>
    <message>
        <source>Retour à la Bibliothèque</source>
        <translation>Back to the Library</translation>
    </message>
    <message>
        <source>Revenir à la bibliothèque</source>
        <translation>Return to the library</translation>
    </message>
</context>
<context>
    <name>vantorel::CarteIA</name>
    <message>
        <source> (ouverte)</source>
        <translation> (open)</translation>
    </message>
    <message>
        <source> (fermée)</source>
        <translation> (closed)</translation>
    </message>
</context>
<context>
    <name>vantorel::CollapsibleSection</name>
    <message>
        <source>réinit.</source>
        <translation>reset</translation>
    </message>
    <message>
        <source>Mode Solo (un panneau à la fois)</source>
        <translation>Solo mode (one panel at a time)</translation>
    </message>
</context>
<context>
    <name>vantorel::ColorLoupe</name>
    <message>
        <source>Affiche la couleur sous le curseur (teinte, saturation, code hexadécimal).</source>
        <translation>Shows the colour under the pointer (hue, saturation, hex code).</translation>
    </message>
    <message>
        <source>Aucune couleur</source>
        <translation>No colour</translation>
    </message>
    <message>
        <source>Teinte %1 · Saturation %2</source>
        <translation>Hue %1 · Saturation %2</translation>
    </message>
    <message>
        <source>Luminosité %1 · %2</source>
        <translation>Brightness %1 · %2</translation>
    </message>
    <message>
        <source>Teinte %1</source>
        <translation>Hue %1</translation>
    </message>
    <message>
        <source>Saturation %1</source>
        <translation>Saturation %1</translation>
    </message>
</context>
<context>
    <name>vantorel::ColorPanel</name>
    <message>
        <source>Rouge</source>
        <translation>Red</translation>
    </message>
    <message>
        <source>Orange</source>
        <translation>Orange</translation>
    </message>
    <message>
        <source>Jaune</source>
        <translation>Yellow</translation>
    </message>
    <message>
        <source>Vert</source>
        <translation>Green</translation>
    </message>
    <message>
        <source>Aigue-marine</source>
        <translation>Aqua</translation>
    </message>
    <message>
        <source>Bleu</source>
        <translation>Blue</translation>
    </message>
    <message>
        <source>Violet</source>
        <translation>Purple</translation>
    </message>
    <message>
        <source>Magenta</source>
        <translation>Magenta</translation>
    </message>
    <message>
        <source>Mélangeur HSL</source>
        <translation>HSL mixer</translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>Saturation</translation>
    </message>
    <message>
        <source>Régler la saturation de chaque bande</source>
        <translation>Adjust the saturation of each band</translation>
    </message>
    <message>
        <source>Teinte</source>
        <translation>Hue</translation>
    </message>
    <message>
        <source>Régler la teinte de chaque bande</source>
        <translation>Adjust the hue of each band</translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation>Luminance</translation>
    </message>
    <message>
        <source>Régler la luminance de chaque bande</source>
        <translation>Adjust the luminance of each band</translation>
    </message>
    <message>
        <source>%1, bande %2</source>
        <translation>%1, %2 band</translation>
    </message>
    <message>
        <source>Palette</source>
        <translation>Palette</translation>
    </message>
    <message>
        <source>Choisissez un schéma&#xa0;: la roue des ombres règle alors les tons moyens et les hautes lumières. Ces deux roues restent réglables à la main.</source>
        <translation>Choose a scheme: the shadows wheel then sets the midtones and the highlights. Those two wheels can still be adjusted by hand.</translation>
    </message>
    <message>
        <source>Color grading</source>
        <translation>Color grading</translation>
    </message>
    <message>
        <source>Ombres</source>
        <translation>Shadows</translation>
    </message>
    <message>
        <source>Teinte et saturation des ombres</source>
        <translation>Shadows hue and saturation</translation>
    </message>
    <message>
        <source>Luminance ombres</source>
        <translation>Shadows luminance</translation>
    </message>
    <message>
        <source>Luminance de la plage «&#xa0;ombres&#xa0;»</source>
        <translation>Luminance of the “shadows” range</translation>
    </message>
    <message>
        <source>Tons moyens</source>
        <translation>Midtones</translation>
    </message>
    <message>
        <source>Teinte et saturation des tons moyens</source>
        <translation>Midtones hue and saturation</translation>
    </message>
    <message>
        <source>Luminance tons moyens</source>
        <translation>Midtones luminance</translation>
    </message>
    <message>
        <source>Luminance de la plage «&#xa0;tons moyens&#xa0;»</source>
        <translation>Luminance of the “midtones” range</translation>
    </message>
    <message>
        <source>Hautes lumières</source>
        <translation>Highlights</translation>
    </message>
    <message>
        <source>Teinte et saturation des hautes lumières</source>
        <translation>Highlights hue and saturation</translation>
    </message>
    <message>
        <source>Luminance hautes lumières</source>
        <translation>Highlights luminance</translation>
    </message>
    <message>
        <source>Luminance de la plage «&#xa0;hautes lumières&#xa0;»</source>
        <translation>Luminance of the “highlights” range</translation>
    </message>
    <message>
        <source>Global</source>
        <translation>Global</translation>
    </message>
    <message>
        <source>Teinte et saturation appliquées à toute l&apos;image</source>
        <translation>Hue and saturation applied to the whole image</translation>
    </message>
    <message>
        <source>Luminance globale</source>
        <translation>Global luminance</translation>
    </message>
    <message>
        <source>Luminance de la plage «&#xa0;global&#xa0;»</source>
        <translation>Luminance of the “global” range</translation>
    </message>
    <message>
        <source>Montre la couleur choisie pour «&#xa0;%1&#xa0;», moyennée sur %2 pixels de côté.</source>
        <translation>Shows the colour chosen for “%1”, averaged over %2 pixels square.</translation>
    </message>
    <message>
        <source>Fusion</source>
        <translation>Blending</translation>
    </message>
    <message>
        <source>Recouvrement entre les plages tonales (blending)</source>
        <translation>Overlap between the tonal ranges (blending)</translation>
    </message>
    <message>
        <source>Équilibre</source>
        <translation>Balance</translation>
    </message>
    <message>
        <source>Balance ombres / hautes lumières du color grading</source>
        <translation>Shadows / highlights balance of the color grading</translation>
    </message>
    <message>
        <source>Étalonnage</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <source>Teinte des ombres</source>
        <translation>Shadows tint</translation>
    </message>
    <message>
        <source>Teinte des ombres (shadow tint)</source>
        <translation>Tint applied to the shadows (shadow tint)</translation>
    </message>
    <message>
        <source>Primaire rouge</source>
        <translation>Red primary</translation>
    </message>
    <message>
        <source>Étalonnage du primaire rouge</source>
        <translation>Red primary calibration</translation>
    </message>
    <message>
        <source>Primaire vert</source>
        <translation>Green primary</translation>
    </message>
    <message>
        <source>Étalonnage du primaire vert</source>
        <translation>Green primary calibration</translation>
    </message>
    <message>
        <source>Primaire bleu</source>
        <translation>Blue primary</translation>
    </message>
    <message>
        <source>Étalonnage du primaire bleu</source>
        <translation>Blue primary calibration</translation>
    </message>
    <message>
        <source>Aucune</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Monochrome</source>
        <translation>Monochrome</translation>
    </message>
    <message>
        <source>Nuances</source>
        <translation>Shades</translation>
    </message>
    <message>
        <source>Analogue</source>
        <translation>Analogous</translation>
    </message>
    <message>
        <source>Complémentaire</source>
        <translation>Complementary</translation>
    </message>
    <message>
        <source>Complémentaire divisée</source>
        <translation>Split complementary</translation>
    </message>
    <message>
        <source>Triade</source>
        <translation>Triad</translation>
    </message>
    <message>
        <source>Carré</source>
        <translation>Square</translation>
    </message>
    <message>
        <source>Composé</source>
        <translation>Compound</translation>
    </message>
</context>
<context>
    <name>vantorel::ColorWheel</name>
    <message>
        <source>Glissez pour régler teinte et saturation, double-cliquez pour neutraliser.</source>
        <translation>Drag to set hue and saturation, double-click to neutralise.</translation>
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
        <source>Fichier de raccourcis invalide (clé «&#xa0;raccourcis&#xa0;» absente).</source>
        <translation>Invalid shortcut file (key “raccourcis” missing).</translation>
    </message>
    <message>
        <source>Commande inconnue ignorée&#xa0;: %1</source>
        <translation>Unknown command ignored: %1</translation>
    </message>
    <message>
        <source>Conflit ignoré pour «&#xa0;%1&#xa0;» (%2).</source>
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
    <name>vantorel::CompareView</name>
    <message>
        <source>Espace zoome, glisser déplace, les flèches naviguent, Échap ramène à la grille.</source>
        <translation>Space zooms, drag pans, the arrows navigate, Esc returns to the grid.</translation>
    </message>
    <message>
        <source>Rendu indisponible</source>
        <translation>Render unavailable</translation>
    </message>
    <message>
        <source>Mémoire insuffisante</source>
        <translation>Not enough memory</translation>
    </message>
    <message>
        <source>Décodage impossible pour le rendu avec profil Look</source>
        <translation>Cannot decode for the render with a Look profile</translation>
    </message>
    <message>
        <source>Ressource restaurée modifiée, nouvelle préparation requise</source>
        <translation>Restored resource changed, new preparation needed</translation>
    </message>
    <message>
        <source>ajusté (Espace&#xa0;: pixels de l&apos;aperçu)</source>
        <translation>fitted (Space: preview pixels)</translation>
    </message>
    <message>
        <source>pixels de l&apos;aperçu (Espace&#xa0;: ajusté · glisser pour déplacer)</source>
        <translation>preview pixels (Space: fitted · drag to pan)</translation>
    </message>
</context>
<context>
    <name>vantorel::CopieReglagesDialog</name>
    <message>
        <source>Copier les réglages</source>
        <translation>Copy Settings</translation>
    </message>
    <message>
        <source>Groupes à emporter depuis %1%2:</source>
        <translation>Groups to copy from %1:%2</translation>
    </message>
    <message>
        <source>Sous-ensemble&#xa0;:</source>
        <translation>Subset:</translation>
    </message>
    <message>
        <source>- choisir -</source>
        <translation>- choose -</translation>
    </message>
    <message>
        <source>Tout</source>
        <translation>All</translation>
    </message>
    <message>
        <source>Aucun</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Modifié</source>
        <translation>Modified</translation>
    </message>
    <message>
        <source>Enregistrer…</source>
        <translation>Save…</translation>
    </message>
    <message>
        <source>Mémorise les cases cochées comme sous-ensemble nommé</source>
        <translation>Saves the ticked boxes as a named subset</translation>
    </message>
    <message>
        <source>Copier</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Enregistrer le sous-ensemble</source>
        <translation>Save Subset</translation>
    </message>
    <message>
        <source>Nom de la recette de copie&#xa0;:</source>
        <translation>Copy recipe name:</translation>
    </message>
    <message>
        <source>Balance des blancs</source>
        <translation>White Balance</translation>
    </message>
    <message>
        <source>Tons</source>
        <translation>Tone</translation>
    </message>
    <message>
        <source>Présence</source>
        <translation>Presence</translation>
    </message>
    <message>
        <source>Courbes</source>
        <translation>Curves</translation>
    </message>
    <message>
        <source>Couleur (HSL, grading, étalonnage)</source>
        <translation>Colour (HSL, grading, calibration)</translation>
    </message>
    <message>
        <source>Noir et blanc</source>
        <translation>Black and White</translation>
    </message>
    <message>
        <source>Effets (grain, vignette)</source>
        <translation>Effects (grain, vignette)</translation>
    </message>
    <message>
        <source>Géométrie (recadrage)</source>
        <translation>Geometry (crop)</translation>
    </message>
    <message>
        <source>Détail (netteté, bruit)</source>
        <translation>Detail (sharpening, noise)</translation>
    </message>
    <message>
        <source>Masques locaux</source>
        <translation>Local Masks</translation>
    </message>
    <message>
        <source>Optique (Lensfun)</source>
        <translation>Optics (Lensfun)</translation>
    </message>
    <message>
        <source>Correcteur</source>
        <translation>Healing</translation>
    </message>
</context>
<context>
    <name>vantorel::CurveEditor</name>
    <message>
        <source>Maître</source>
        <translation>Master</translation>
    </message>
    <message>
        <source>Courbe maîtresse (RVB combinés).</source>
        <translation>Master curve (RGB combined).</translation>
    </message>
    <message>
        <source>R</source>
        <translation>R</translation>
    </message>
    <message>
        <source>Canal rouge.</source>
        <translation>Red channel.</translation>
    </message>
    <message>
        <source>V</source>
        <translation>G</translation>
    </message>
    <message>
        <source>Canal vert.</source>
        <translation>Green channel.</translation>
    </message>
    <message>
        <source>B</source>
        <translation>B</translation>
    </message>
    <message>
        <source>Canal bleu.</source>
        <translation>Blue channel.</translation>
    </message>
    <message>
        <source>Réglages de courbe</source>
        <translation>Curve presets</translation>
    </message>
    <message>
        <source>Pose cinq à dix points sur la courbe maître (et parfois sur R, V, B). La courbe reste libre ensuite&#xa0;: dès qu&apos;elle change, le menu dit «&#xa0;Personnalisé&#xa0;».</source>
        <translation>Places five to ten points on the master curve (and sometimes on R, G, B). The curve stays free afterwards: as soon as it changes, the menu reads “Custom”.</translation>
    </message>
    <message>
        <source>Pré-courbe</source>
        <translation>Pre-curve</translation>
    </message>
    <message>
        <source>Enregistrer les courbes actuelles comme pré-courbe.</source>
        <translation>Save the current curves as a pre-curve.</translation>
    </message>
    <message>
        <source>Supprimer cette pré-courbe.</source>
        <translation>Delete this pre-curve.</translation>
    </message>
    <message>
        <source>Teinte les ombres d&apos;une couleur et les hautes lumières de celle que le schéma lui associe, par les courbes R, V et B. La courbe maître ne bouge pas.</source>
        <translation>Tints the shadows with one colour and the highlights with the one the scheme pairs with it, through the R, G and B curves. The master curve does not move.</translation>
    </message>
    <message>
        <source>Split tone</source>
        <translation>Split tone</translation>
    </message>
    <message>
        <source>Teinte</source>
        <translation>Hue</translation>
    </message>
    <message>
        <source>Teinte des ombres, en degrés sur la roue.</source>
        <translation>Shadows hue, in degrees on the wheel.</translation>
    </message>
    <message>
        <source>Intensité</source>
        <translation>Amount</translation>
    </message>
    <message>
        <source>Dose l&apos;écart à la diagonale&#xa0;: 100 % pose la pré-courbe telle quelle, 200 % la double.</source>
        <translation>Scales the departure from the diagonal: 100% applies the pre-curve as it is, 200% doubles it.</translation>
    </message>
    <message>
        <source>Enregistrer la pré-courbe</source>
        <translation>Save the pre-curve</translation>
    </message>
    <message>
        <source>Nom de la pré-courbe</source>
        <translation>Pre-curve name</translation>
    </message>
    <message>
        <source>Personnalisé</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>Mes pré-courbes</source>
        <translation>My pre-curves</translation>
    </message>
    <message>
        <source>Film en S</source>
        <translation>S-curve film</translation>
    </message>
    <message>
        <source>Pastel chaud</source>
        <translation>Warm pastel</translation>
    </message>
    <message>
        <source>Ombres bleues</source>
        <translation>Blue shadows</translation>
    </message>
    <message>
        <source>Traitement croisé</source>
        <translation>Cross processing</translation>
    </message>
    <message>
        <source>Mat</source>
        <translation>Matte</translation>
    </message>
    <message>
        <source>Noirs écrasés</source>
        <translation>Crushed blacks</translation>
    </message>
    <message>
        <source>Clé haute</source>
        <translation>High key</translation>
    </message>
    <message>
        <source>Clé basse</source>
        <translation>Low key</translation>
    </message>
    <message>
        <source>Solarisation</source>
        <translation>Solarisation</translation>
    </message>
    <message>
        <source>Négatif</source>
        <translation>Negative</translation>
    </message>
    <message>
        <source>Tirage au sel</source>
        <translation>Salt print</translation>
    </message>
    <message>
        <source>Gomme bichromatée</source>
        <translation>Gum bichromate</translation>
    </message>
    <message>
        <source>Bleu et ambre</source>
        <translation>Blue and amber</translation>
    </message>
    <message>
        <source>Sépia</source>
        <translation>Sepia</translation>
    </message>
</context>
<context>
    <name>vantorel::CurvePlot</name>
    <message>
        <source>Cliquez pour ajouter un point. Clic droit retire le point le plus proche. Double-cliquez le titre de la section pour réinitialiser la courbe.</source>
        <translation>Click to add a point. Right-click removes the nearest point. Double-click the section title to reset the curve.</translation>
    </message>
    <message>
        <source>Entrée %1&#xa0;· Sortie %2</source>
        <translation>Input %1 · Output %2</translation>
    </message>
</context>
<context>
    <name>vantorel::DevelopView</name>
    <message>
        <source>Mode auto déjà en cours…</source>
        <translation>Auto mode already running…</translation>
    </message>
    <message>
        <source>Base automatique…</source>
        <translation>Automatic base…</translation>
    </message>
    <message>
        <source>Mode auto…</source>
        <translation>Auto mode…</translation>
    </message>
    <message>
        <source>Base automatique</source>
        <translation>Automatic base</translation>
    </message>
    <message>
        <source>Mode auto</source>
        <translation>Auto mode</translation>
    </message>
    <message>
        <source>Base automatique%1: déjà posée, aucun réglage à changer</source>
        <translation>Automatic base:%1already set, no setting to change</translation>
    </message>
    <message>
        <source>Mode auto%1: déjà appliqué, aucun réglage à changer</source>
        <translation>Auto mode:%1already applied, no setting to change</translation>
    </message>
    <message>
        <source>Base automatique posée sur %1 (Ctrl+Z pour revenir)</source>
        <translation>Automatic base set on %1 (Ctrl+Z to undo)</translation>
    </message>
    <message>
        <source>Mode auto appliqué à %1 (Ctrl+Z pour revenir)</source>
        <translation>Auto mode applied to %1 (Ctrl+Z to undo)</translation>
    </message>
    <message>
        <source>%1%2: les réglages n&apos;ont pas pu être enregistrés</source>
        <translation>%1:%2the settings could not be saved</translation>
    </message>
    <message>
        <source>%1%2: %3</source>
        <translation>%1:%2%3</translation>
    </message>
    <message>
        <source>aperçu illisible</source>
        <translation>unreadable preview</translation>
    </message>
    <message>
        <source>Auto déjà en cours…</source>
        <translation>Auto already running…</translation>
    </message>
    <message>
        <source>Auto…</source>
        <translation>Auto…</translation>
    </message>
    <message>
        <source>Auto%1: %2</source>
        <translation>Auto:%1%2</translation>
    </message>
    <message>
        <source>Auto%1: déjà appliqué, aucun réglage à changer</source>
        <translation>Auto:%1already applied, no setting to change</translation>
    </message>
    <message>
        <source>Auto calé sur «&#xa0;%2&#xa0;» appliqué à %1 (Ctrl+Z pour revenir)</source>
        <translation>Auto matched to “%2” applied to %1 (Ctrl+Z to undo)</translation>
    </message>
    <message>
        <source>Auto appliqué à %1 avec le preset «&#xa0;%2&#xa0;» (Ctrl+Z pour revenir)</source>
        <translation>Auto applied to %1 with the preset “%2” (Ctrl+Z to undo)</translation>
    </message>
    <message>
        <source>Auto appliqué à %1 sans preset%2: «&#xa0;%3&#xa0;» est absent de vos presets (Ctrl+Z pour revenir)</source>
        <translation>Auto applied to %1 without a preset:%2“%3” is not among your presets (Ctrl+Z to undo)</translation>
    </message>
    <message>
        <source>Auto appliqué à %1 (Ctrl+Z pour revenir)</source>
        <translation>Auto applied to %1 (Ctrl+Z to undo)</translation>
    </message>
    <message>
        <source> La provenance n&apos;a pas pu être enregistrée.</source>
        <translation> Its origin could not be recorded.</translation>
    </message>
    <message>
        <source>Auto%1: les réglages n&apos;ont pas pu être enregistrés</source>
        <translation>Auto:%1the settings could not be saved</translation>
    </message>
    <message>
        <source>Caler l&apos;Auto%1: aucune photo affichée</source>
        <translation>Match Auto:%1no photo shown</translation>
    </message>
    <message>
        <source>Caler l&apos;Auto%1: le catalogue est en lecture seule</source>
        <translation>Match Auto:%1the catalogue is read-only</translation>
    </message>
    <message>
        <source>Calage de l&apos;Auto déjà en cours…</source>
        <translation>Matching the Auto already running…</translation>
    </message>
    <message>
        <source>Calage de l&apos;Auto sur %1…</source>
        <translation>Matching the Auto to %1…</translation>
    </message>
    <message>
        <source>Calage de l&apos;Auto ignoré%1: le catalogue a changé ou est en lecture seule</source>
        <translation>Auto matching ignored:%1the catalogue changed or is read-only</translation>
    </message>
    <message>
        <source>Caler l&apos;Auto%1: aperçu illisible, référence inchangée</source>
        <translation>Match Auto:%1unreadable preview, reference unchanged</translation>
    </message>
    <message>
        <source>Profil de style enregistré à côté du catalogue</source>
        <translation>Style profile saved next to the catalogue</translation>
    </message>
    <message>
        <source>Échec d&apos;écriture du profil de style (%1), dossier en lecture seule ou disque plein%2?</source>
        <translation>Could not write the style profile (%1), read-only folder or full disk?%2</translation>
    </message>
    <message>
        <source>Améliore la photo d&apos;un seul geste%1: exposition, balance, tons et couleurs.</source>
        <translation>Improves the photo in one gesture:%1exposure, white balance, tones and colours.</translation>
    </message>
    <message>
        <source>Accent</source>
        <translation>Accent</translation>
    </message>
    <message>
        <source>Masquer ou afficher la bande de vignettes (F)</source>
        <translation>Hide or show the filmstrip (F)</translation>
    </message>
    <message>
        <source>Bande de vignettes</source>
        <translation>Filmstrip</translation>
    </message>
    <message>
        <source>Chargement…</source>
        <translation>Loading…</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Original introuvable%1: retouche sur l&apos;aperçu dynamique</source>
        <translation>Original not found:%1editing the smart preview</translation>
    </message>
    <message>
        <source>Vous retouchez une copie réduite. Reconnectez l&apos;original pour la pleine résolution.</source>
        <translation>You are editing a reduced copy. Reconnect the original for full resolution.</translation>
    </message>
    <message>
        <source>Annuler le réglage</source>
        <translation>Undo Adjustment</translation>
    </message>
    <message>
        <source>Rétablir le réglage</source>
        <translation>Redo Adjustment</translation>
    </message>
    <message>
        <source>Zoom avant</source>
        <translation>Zoom In</translation>
    </message>
    <message>
        <source>Zoom arrière</source>
        <translation>Zoom Out</translation>
    </message>
    <message>
        <source>Ajuster à la fenêtre</source>
        <translation>Fit to Window</translation>
    </message>
    <message>
        <source>Zoom 100 %</source>
        <translation>Zoom 100%</translation>
    </message>
    <message>
        <source>Taille de la photo</source>
        <translation>Photo size</translation>
    </message>
    <message>
        <source>Réglages illisibles (%1) après une commande de lot</source>
        <translation>Unreadable settings (%1) after a batch command</translation>
    </message>
    <message>
        <source>Échec d&apos;enregistrement des réglages (catalogue en lecture seule&#xa0;?)</source>
        <translation>Failed to save settings (read-only catalogue?)</translation>
    </message>
    <message>
        <source>Réglages illisibles conservés</source>
        <translation>Unreadable settings kept</translation>
    </message>
    <message>
        <source>Rétablir</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>Recadrage</source>
        <translation>Crop</translation>
    </message>
    <message>
        <source>Dématriçage (préférences)</source>
        <translation>Demosaicing (preferences)</translation>
    </message>
    <message>
        <source>Réglages par défaut (%1)</source>
        <translation>Default settings (%1)</translation>
    </message>
    <message>
        <source>Réglages par défaut de l&apos;appareil appliqués</source>
        <translation>Camera default settings applied</translation>
    </message>
    <message>
        <source>Réglages illisibles (%1), repartis de zéro</source>
        <translation>Unreadable settings (%1), started from scratch</translation>
    </message>
    <message>
        <source>Impossible de décoder cette photo</source>
        <translation>Cannot decode this photo</translation>
    </message>
    <message>
        <source>Décodage 1:1 impossible</source>
        <translation>1:1 decoding failed</translation>
    </message>
    <message>
        <source>Taille de la photo&#xa0;: %1 %</source>
        <translation>Photo size: %1%</translation>
    </message>
    <message>
        <source>téléchargement depuis le cloud (24,6%1Mo)… 4%1s</source>
        <translation>downloading from the cloud (24.6%1MB)… 4%1s</translation>
    </message>
    <message>
        <source>décodage… 3%1s</source>
        <translation>decoding… 3%1s</translation>
    </message>
    <message>
        <source>Avant/après%1: calcul de la référence…</source>
        <translation>Before/after:%1computing the reference…</translation>
    </message>
    <message>
        <source>aperçu en cache</source>
        <translation>cached preview</translation>
    </message>
    <message>
        <source>Annulation en cours…</source>
        <translation>Cancelling…</translation>
    </message>
    <message>
        <source>Téléchargement de l&apos;original (fichier de %1%2Mo)</source>
        <translation>Downloading the original (%1%2MB file)</translation>
    </message>
    <message>
        <source>Téléchargement de l&apos;original</source>
        <translation>Downloading the original</translation>
    </message>
    <message>
        <source>Rendu indisponible&#xa0;: %1</source>
        <translation>Rendering unavailable: %1</translation>
    </message>
    <message>
        <source>Avant</source>
        <translation>Before</translation>
    </message>
    <message>
        <source>ouverture du fichier</source>
        <translation>opening the file</translation>
    </message>
    <message>
        <source>téléchargement depuis le cloud</source>
        <translation>downloading from the cloud</translation>
    </message>
    <message>
        <source>décodage</source>
        <translation>decoding</translation>
    </message>
    <message>
        <source>calcul de l&apos;aperçu</source>
        <translation>computing the preview</translation>
    </message>
    <message>
        <source>affinage</source>
        <translation>refining</translation>
    </message>
    <message>
        <source>décodage 1:1</source>
        <translation>1:1 decoding</translation>
    </message>
    <message>
        <source>affinage 1:1</source>
        <translation>1:1 refining</translation>
    </message>
    <message>
        <source>téléchargement arrêté</source>
        <translation>download stopped</translation>
    </message>
    <message>
        <source>Rendu impossible</source>
        <translation>Rendering failed</translation>
    </message>
    <message>
        <source>Mo</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>Téléchargement</source>
        <translation>Downloading</translation>
    </message>
    <message>
        <source>%1%2: %3 sur %4</source>
        <translation>%1:%2%3 of %4</translation>
    </message>
    <message>
        <source>%1%2: %3 reçus</source>
        <translation>%1:%2%3 received</translation>
    </message>
    <message>
        <source>%1…</source>
        <translation>%1…</translation>
    </message>
    <message>
        <source>Faites glisser pour tracer le dégradé</source>
        <translation>Drag to draw the gradient</translation>
    </message>
    <message>
        <source>Tracez un segment le long de l&apos;horizon ou d&apos;une verticale  ·  Échap&#xa0;: annuler la règle</source>
        <translation>Draw a line along the horizon or a vertical  ·  Esc: cancel the ruler</translation>
    </message>
    <message>
        <source>Entrée&#xa0;: valider  ·  Échap&#xa0;: quitter  ·  molette&#xa0;: redresser  ·  X&#xa0;: ratio  ·  O&#xa0;: guides  ·  M&#xa0;: miroir  ·  Ctrl+Maj+←/→&#xa0;: pivoter</source>
        <translation>Enter: apply  ·  Esc: exit  ·  wheel: straighten  ·  X: ratio  ·  O: guides  ·  M: mirror  ·  Ctrl+Shift+←/→: rotate</translation>
    </message>
    <message>
        <source>Cliquez une zone neutre  ·  Échap&#xa0;: quitter la pipette</source>
        <translation>Click a neutral area  ·  Esc: exit the eyedropper</translation>
    </message>
    <message>
        <source>Cliquez la couleur à corriger  ·  Échap&#xa0;: quitter la pipette</source>
        <translation>Click the colour to correct  ·  Esc: exit the eyedropper</translation>
    </message>
    <message>
        <source>Cliquez la zone de référence (gris, fond)  ·  Échap&#xa0;: quitter la pipette</source>
        <translation>Click the reference area (grey, background)  ·  Esc: exit the eyedropper</translation>
    </message>
    <message>
        <source>Cliquez une zone de film non exposée (bord de vue)  ·  Échap&#xa0;: quitter la pipette</source>
        <translation>Click an unexposed area of film (frame edge)  ·  Esc: exit the eyedropper</translation>
    </message>
    <message>
        <source>Glisser&#xa0;: éditer  ·  molette&#xa0;: taille  ·  Ctrl+molette ou pincement&#xa0;: zoom  ·  V&#xa0;: voir le masque  ·  K/Échap&#xa0;: quitter</source>
        <translation>Drag: edit  ·  wheel: size  ·  Ctrl+wheel or pinch: zoom  ·  V: show mask  ·  K/Esc: exit</translation>
    </message>
    <message>
        <source>Clic&#xa0;: retoucher  ·  molette&#xa0;: taille  ·  Ctrl+molette ou pincement&#xa0;: zoom  ·  Suppr&#xa0;: effacer  ·  H/Échap&#xa0;: quitter</source>
        <translation>Click: heal  ·  wheel: size  ·  Ctrl+wheel or pinch: zoom  ·  Del: erase  ·  H/Esc: exit</translation>
    </message>
    <message>
        <source>Peindre&#xa0;: zone à effacer  ·  molette&#xa0;: taille  ·  Suppr&#xa0;: effacer la zone  ·  N/Échap&#xa0;: quitter</source>
        <translation>Paint: area to remove  ·  wheel: size  ·  Del: remove the area  ·  N/Esc: exit</translation>
    </message>
    <message>
        <source>molette/pincement&#xa0;: zoom  ·  glisser&#xa0;: déplacer  ·  Ctrl+0&#xa0;: ajuster  ·  Z&#xa0;: 100 %</source>
        <translation>wheel/pinch: zoom  ·  drag: pan  ·  Ctrl+0: fit  ·  Z: 100%</translation>
    </message>
    <message>
        <source>molette/pincement&#xa0;: zoom  ·  Z&#xa0;: 100 %  ·  R&#xa0;: recadrer  ·  K&#xa0;: masque  ·  H&#xa0;: correcteur  ·  ←/→&#xa0;: photo  ·  F&#xa0;: filmstrip  ·  G&#xa0;: grille  ·  N&#xa0;: génératif</source>
        <translation>wheel/pinch: zoom  ·  Z: 100%  ·  R: crop  ·  K: mask  ·  H: healing  ·  ←/→: photo  ·  F: filmstrip  ·  G: grid  ·  N: generative</translation>
    </message>
    <message>
        <source>%1 %</source>
        <translation>%1%</translation>
    </message>
    <message>
        <source>100 %</source>
        <translation>100%</translation>
    </message>
    <message>
        <source>200 %</source>
        <translation>200%</translation>
    </message>
    <message>
        <source>400 %</source>
        <translation>400%</translation>
    </message>
    <message>
        <source>Adapter</source>
        <translation>Fit</translation>
    </message>
    <message>
        <source>ratio verrouillé</source>
        <translation>ratio locked</translation>
    </message>
    <message>
        <source>libre</source>
        <translation>free</translation>
    </message>
    <message>
        <source>  ·  recadrage (%1°, %2)</source>
        <translation>  ·  crop (%1°, %2)</translation>
    </message>
    <message>
        <source>  ·  rotation %1°</source>
        <translation>  ·  rotation %1°</translation>
    </message>
    <message>
        <source>  ·  pipette</source>
        <translation>  ·  eyedropper</translation>
    </message>
    <message>
        <source>  ·  pipette couleur ciblée</source>
        <translation>  ·  targeted colour eyedropper</translation>
    </message>
    <message>
        <source>  ·  pipette de normalisation</source>
        <translation>  ·  normalisation eyedropper</translation>
    </message>
    <message>
        <source>  ·  pipette point de film</source>
        <translation>  ·  film base eyedropper</translation>
    </message>
    <message>
        <source>  ·  isolation de plage</source>
        <translation>  ·  range isolation</translation>
    </message>
    <message>
        <source>  ·  ajustement ciblé (courbe)</source>
        <translation>  ·  targeted adjustment (curve)</translation>
    </message>
    <message>
        <source>  ·  ajustement ciblé (TSL)</source>
        <translation>  ·  targeted adjustment (HSL)</translation>
    </message>
    <message>
        <source>  ·  avant (référence&#xa0;: %1)</source>
        <translation>  ·  before (reference: %1)</translation>
    </message>
    <message>
        <source>  ·  avant (référence copiée)</source>
        <translation>  ·  before (copied reference)</translation>
    </message>
    <message>
        <source>  ·  avant</source>
        <translation>  ·  before</translation>
    </message>
    <message>
        <source>  ·  aperçu du preset</source>
        <translation>  ·  preset preview</translation>
    </message>
    <message>
        <source>  ·  aperçu HDR (EDR, +%1 IL)</source>
        <translation>  ·  HDR preview (EDR, +%1 EV)</translation>
    </message>
    <message>
        <source>  ·  masque %1</source>
        <translation>  ·  mask %1</translation>
    </message>
    <message>
        <source>  ·  visualisation</source>
        <translation>  ·  visualisation</translation>
    </message>
    <message>
        <source>  ·  correcteur</source>
        <translation>  ·  healing</translation>
    </message>
    <message>
        <source> (retouche %1)</source>
        <translation> (edit %1)</translation>
    </message>
    <message>
        <source>  ·  défauts affichés</source>
        <translation>  ·  defects shown</translation>
    </message>
    <message>
        <source>  ·  1:1 pleine résolution</source>
        <translation>  ·  1:1 full resolution</translation>
    </message>
    <message>
        <source>  ·  écrêtage affiché</source>
        <translation>  ·  clipping shown</translation>
    </message>
    <message>
        <source>Avant indisponible&#xa0;: %1</source>
        <translation>Before unavailable: %1</translation>
    </message>
    <message>
        <source>Permuter avant/après</source>
        <translation>Swap Before/After</translation>
    </message>
    <message>
        <source>Avant/après côte à côte&#xa0;: disponible en vue ajustée (Ctrl+0 pour y revenir)</source>
        <translation>Side-by-side before/after: available in the fitted view (Ctrl+0 to return to it)</translation>
    </message>
    <message>
        <source>Avant / Après, gauche et droite (Y)</source>
        <translation>Before / After, Left and Right (Y)</translation>
    </message>
    <message>
        <source>Avant / Après, haut et bas (Maj+Y)</source>
        <translation>Before / After, Top and Bottom (Shift+Y)</translation>
    </message>
    <message>
        <source>Après</source>
        <translation>After</translation>
    </message>
    <message>
        <source>Aperçu dynamique de %1%2×%2%3%2px, construit le %4.</source>
        <translation>Smart preview of %1%2×%2%3%2px, built on %4.</translation>
    </message>
    <message>
        <source>Aucun aperçu dynamique pour cette photo.</source>
        <translation>No smart preview for this photo.</translation>
    </message>
    <message>
        <source>L&apos;aperçu HDR est indisponible%1: le rendu d&apos;un RAW ne dépasse pas le blanc du capteur.</source>
        <translation>The HDR preview is unavailable:%1a RAW&apos;s rendering does not go beyond the sensor&apos;s white.</translation>
    </message>
    <message>
        <source>Aperçu HDR indisponible%1: sur un fichier RAW, le rendu ne produit aucune valeur au-delà du blanc du capteur. Ce n&apos;est pas une limite de votre écran.</source>
        <translation>HDR preview unavailable:%1on a RAW file, the rendering produces no value beyond the sensor&apos;s white. This is not a limit of your display.</translation>
    </message>
    <message>
        <source>Aperçu EDR&#x202f;: wantsExtendedDynamicRangeContent posé sur le calque (effet réel à valider sur écran XDR).</source>
        <translation>EDR preview: wantsExtendedDynamicRangeContent set on the layer (actual effect to be checked on an XDR display).</translation>
    </message>
    <message>
        <source>Aperçu EDR&#x202f;: calque sans prise en charge EDR (macOS 14 requis), hautes lumières écrêtées au blanc SDR.</source>
        <translation>EDR preview: layer without EDR support (macOS 14 required), highlights clipped to SDR white.</translation>
    </message>
    <message>
        <source>Redressement</source>
        <translation>Straighten</translation>
    </message>
    <message>
        <source>Rien à déplacer&#xa0;: l&apos;image tient entière dans la zone. Zoomez (molette ou Z) pour la parcourir.</source>
        <translation>Nothing to move: the whole image fits in the area. Zoom in (wheel or Z) to pan around it.</translation>
    </message>
    <message>
        <source>Correcteur</source>
        <translation>Healing</translation>
    </message>
    <message>
        <source>Montre le rendu du profil réglé dans les Préférences. Laissez la souris ici pour revoir le rendu de travail. Clic&#xa0;: éteint l&apos;épreuvage.</source>
        <translation>Shows the rendering of the profile set in Preferences. Rest the mouse here to see the working rendering again. Click: turns soft proofing off.</translation>
    </message>
    <message>
        <source>Rendu de travail</source>
        <translation>Working rendering</translation>
    </message>
    <message>
        <source>Épreuve  ·  %1</source>
        <translation>Proof  ·  %1</translation>
    </message>
    <message>
        <source>  ·  préparation…</source>
        <translation>  ·  preparing…</translation>
    </message>
    <message>
        <source>  ·  %1 % hors gamut</source>
        <translation>  ·  %1% out of gamut</translation>
    </message>
    <message>
        <source>  ·  indisponible</source>
        <translation>  ·  unavailable</translation>
    </message>
    <message>
        <source>Réglages illisibles</source>
        <translation>Unreadable settings</translation>
    </message>
    <message>
        <source>Profil Look indisponible</source>
        <translation>Look profile unavailable</translation>
    </message>
    <message>
        <source>Décodage impossible de la photo de référence</source>
        <translation>Cannot decode the reference photo</translation>
    </message>
    <message>
        <source>Zoom ajusté / 100&#xa0;%</source>
        <translation>Zoom to fit / 100%</translation>
    </message>
    <message>
        <source>Avant / après</source>
        <translation>Before / after</translation>
    </message>
    <message>
        <source>Avant / après côte à côte</source>
        <translation>Before / after side by side</translation>
    </message>
    <message>
        <source>Avant / après dessus-dessous</source>
        <translation>Before / after top and bottom</translation>
    </message>
    <message>
        <source>Annotations</source>
        <translation>Annotations</translation>
    </message>
    <message>
        <source>Afficher ou masquer le bandeau</source>
        <translation>Show or hide the filmstrip</translation>
    </message>
    <message>
        <source>Retour à la grille</source>
        <translation>Back to the grid</translation>
    </message>
    <message>
        <source>Remplissage génératif</source>
        <translation>Generative fill</translation>
    </message>
    <message>
        <source>Montrer l&apos;écrêtage</source>
        <translation>Show clipping</translation>
    </message>
    <message>
        <source>Mode masques</source>
        <translation>Mask mode</translation>
    </message>
    <message>
        <source>Recadrer</source>
        <translation>Crop</translation>
    </message>
    <message>
        <source>Superposition du masque</source>
        <translation>Mask overlay</translation>
    </message>
    <message>
        <source>Pipette de balance des blancs</source>
        <translation>White balance picker</translation>
    </message>
    <message>
        <source>Photo précédente</source>
        <translation>Previous photo</translation>
    </message>
    <message>
        <source>Photo suivante</source>
        <translation>Next photo</translation>
    </message>
    <message>
        <source>Personnaliser le panneau</source>
        <translation>Customise the panel</translation>
    </message>
    <message>
        <source>Cochez les sections à afficher%1; glissez pour réordonner.</source>
        <translation>Check the sections to show;%1drag to reorder.</translation>
    </message>
    <message>
        <source>Appliquer</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Réinitialiser</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>Presets</translation>
    </message>
    <message>
        <source>Édition</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Masques</source>
        <translation>Masks</translation>
    </message>
    <message>
        <source>Historique</source>
        <translation>History</translation>
    </message>
    <message>
        <source>Exporter</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Réglages de la base…</source>
        <translation>Base Settings…</translation>
    </message>
    <message>
        <source>Profil</source>
        <translation>Profile</translation>
    </message>
    <message>
        <source>Intensité</source>
        <translation>Amount</translation>
    </message>
    <message>
        <source>Dose du profil&#xa0;: 0 l&apos;efface, 100 le pose tel quel, 200 le double.</source>
        <translation>Profile amount: 0 removes it, 100 applies it as it is, 200 doubles it.</translation>
    </message>
    <message>
        <source>Balance des blancs</source>
        <translation>White Balance</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Neutralise automatiquement la dominante et règle température et teinte.</source>
        <translation>Neutralises the colour cast automatically and sets temperature and tint.</translation>
    </message>
    <message>
        <source>Pipette de balance des blancs (W)&#xa0;: cliquez une zone neutre de l&apos;image pour la rendre grise. Échap pour sortir.</source>
        <translation>White balance picker (W): click a neutral area of the image to make it grey. Esc to leave.</translation>
    </message>
    <message>
        <source>Température</source>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>Teinte</source>
        <translation>Tint</translation>
    </message>
    <message>
        <source>Tons</source>
        <translation>Tone</translation>
    </message>
    <message>
        <source>Amélioration globale</source>
        <translation>Global enhancement</translation>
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
        <source>Hautes lumières</source>
        <translation>Highlights</translation>
    </message>
    <message>
        <source>Ombres</source>
        <translation>Shadows</translation>
    </message>
    <message>
        <source>Blancs</source>
        <translation>Whites</translation>
    </message>
    <message>
        <source>Noirs</source>
        <translation>Blacks</translation>
    </message>
    <message>
        <source>Réinitialiser Tons</source>
        <translation>Reset Tone</translation>
    </message>
    <message>
        <source>Présence</source>
        <translation>Presence</translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>Saturation</translation>
    </message>
    <message>
        <source>Vibrance</source>
        <translation>Vibrance</translation>
    </message>
    <message>
        <source>Texture</source>
        <translation>Texture</translation>
    </message>
    <message>
        <source>Clarté</source>
        <translation>Clarity</translation>
    </message>
    <message>
        <source>Corr. du voile</source>
        <translation>Dehaze</translation>
    </message>
    <message>
        <source>Réglages de base</source>
        <translation>Base settings</translation>
    </message>
    <message>
        <source>Avancé</source>
        <translation>Advanced</translation>
    </message>
    <message>
        <source>Pose une base%1: balance des blancs, exposition et tons. À vous de finir. Votre style appris est utilisé s&apos;il en existe un, sinon la base d&apos;usine s&apos;applique.</source>
        <translation>Sets a base:%1white balance, exposure and tones. You finish it. Your learned style is used if there is one, otherwise the factory base applies.</translation>
    </message>
    <message>
        <source> Aucun preset choisi pour la base.</source>
        <translation> No preset chosen for the base.</translation>
    </message>
    <message>
        <source> Pour changer ces réglages (cibles, preset)%1: mode Auto, au menu Photo, puis Options avancées%1; ou menu Photo, «&#xa0;%2&#xa0;».</source>
        <translation> To change these settings (targets, preset):%1Auto mode, in the Photo menu, then Advanced Options;%1or the Photo menu, “%2”.</translation>
    </message>
    <message>
        <source>Sans effet en noir et blanc.</source>
        <translation>No effect in black and white.</translation>
    </message>
</context>
<context>
    <name>vantorel::EcranAccueil</name>
    <message>
        <source>Premier lancement</source>
        <translation>First launch</translation>
    </message>
    <message>
        <source>Bienvenue dans %1</source>
        <translation>Welcome to %1</translation>
    </message>
    <message>
        <source>Trois réglages pour démarrer, modifiables ensuite dans les Préférences.</source>
        <translation>Three settings to start with, which you can change later in Preferences.</translation>
    </message>
    <message>
        <source>Oui, recommandé</source>
        <translation>Yes, recommended</translation>
    </message>
    <message>
        <source>Corrige la distorsion, le vignettage et les aberrations chromatiques.</source>
        <translation>Corrects distortion, vignetting and chromatic aberration.</translation>
    </message>
    <message>
        <source>Non</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Je corrige chaque photo moi-même.</source>
        <translation>I correct each photo myself.</translation>
    </message>
    <message>
        <source>Corriger l&apos;objectif à l&apos;import</source>
        <translation>Correct the lens on import</translation>
    </message>
    <message>
        <source>Distorsion, vignettage et aberrations chromatiques sont corrigés d&apos;après le profil de l&apos;objectif détecté.</source>
        <translation>Distortion, vignetting and chromatic aberration are corrected from the profile of the detected lens.</translation>
    </message>
    <message>
        <source>Tous les modèles</source>
        <translation>All models</translation>
    </message>
    <message>
        <source>Choisir</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>Déplier la liste des modèles pour en retirer.</source>
        <translation>Unfold the list of models to remove some.</translation>
    </message>
    <message>
        <source>Modèles d&apos;IA</source>
        <translation>AI models</translation>
    </message>
    <message>
        <source>Téléchargés en arrière-plan dès que cet écran se ferme, du plus petit au plus gros%1; ce qui manque est repris à chaque lancement.</source>
        <translation>Downloaded in the background as soon as this screen closes, smallest first;%1whatever is missing is resumed at each launch.</translation>
    </message>
    <message>
        <source>Échap garde aussi ces réglages.</source>
        <translation>Esc keeps these settings too.</translation>
    </message>
    <message>
        <source>Commencer</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Rien n&apos;est téléchargé en arrière-plan%1: chaque modèle s&apos;installe une seule fois, depuis l&apos;outil qui s&apos;en sert, puis tout fonctionne hors connexion.</source>
        <translation>Nothing downloads in the background:%1each model installs once, from the tool that uses it, then everything works offline.</translation>
    </message>
    <message>
        <source>Cette version ne connaît aucune source vérifiée pour les modèles d&apos;IA%1: aucun n&apos;est téléchargé, et les outils qui en ont besoin restent indisponibles.</source>
        <translation>This version knows no verified source for the AI models:%1none is downloaded, and the tools that need them stay unavailable.</translation>
    </message>
</context>
<context>
    <name>vantorel::ExportQueue</name>
    <message>
        <source>échec inconnu</source>
        <translation>unknown failure</translation>
    </message>
    <message>
        <source>%1&#xa0;: %2</source>
        <translation>:%1%2</translation>
    </message>
</context>
<context>
    <name>vantorel::FilmSimPanel</name>
    <message>
        <source>Installer les simulations</source>
        <translation>Install the simulations</translation>
    </message>
    <message>
        <source>Installe la collection (environ %1 Mo à télécharger)%2; elle fonctionne ensuite hors connexion.</source>
        <translation>Installs the collection (about %1 MB to download);%2it then works offline.</translation>
    </message>
    <message>
        <source>Installation de la collection de simulations de film%1: téléchargement d&apos;environ %2 Mo, vérification puis décompression</source>
        <translation>Installing the film simulation collection:%1downloading about %2 MB, verifying, then unpacking</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Arrête le téléchargement%1: le fichier partiel est effacé.</source>
        <translation>Stops the download:%1the partial file is deleted.</translation>
    </message>
    <message>
        <source>Annulation en cours…</source>
        <translation>Cancelling…</translation>
    </message>
    <message>
        <source>Aucune</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Supprimer cette LUT…</source>
        <translation>Delete this LUT…</translation>
    </message>
    <message>
        <source>Couleur</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>Noir et blanc</source>
        <translation>Black and White</translation>
    </message>
    <message>
        <source>LUT importées</source>
        <translation>Imported LUTs</translation>
    </message>
    <message>
        <source>%1
Survol%2: aperçu. Clic%2: appliquer. Clic droit%2: supprimer.</source>
        <translation>%1
Hover:%2preview. Click:%2apply. Right-click:%2delete.</translation>
    </message>
    <message>
        <source>%1
Survol%2: aperçu. Clic%2: appliquer.</source>
        <translation>%1
Hover:%2preview. Click:%2apply.</translation>
    </message>
    <message>
        <source>Aucune simulation installée.</source>
        <translation>No simulation installed.</translation>
    </message>
    <message>
        <source>Installez la collection ci-dessous ou indiquez un dossier de simulations dans Préférences → Rendu.</source>
        <translation>Install the collection below or set a simulations folder in Preferences → Rendering.</translation>
    </message>
    <message>
        <source>Téléchargement…</source>
        <translation>Downloading…</translation>
    </message>
    <message>
        <source>Simulations installées.</source>
        <translation>Simulations installed.</translation>
    </message>
    <message>
        <source>Importer une LUT .cube</source>
        <translation>Import .cube LUT</translation>
    </message>
    <message>
        <source>LUT .cube (*.cube)</source>
        <translation>.cube LUT (*.cube)</translation>
    </message>
    <message>
        <source>Import de LUT</source>
        <translation>LUT import</translation>
    </message>
    <message>
        <source>Supprimer la LUT</source>
        <translation>Delete the LUT</translation>
    </message>
    <message>
        <source>Supprimer «%1%2%1» de la bibliothèque%1?</source>
        <translation>Delete%1“%2” from the library?</translation>
    </message>
    <message>
        <source>Cette version ne propose aucune collection à télécharger. Importez des LUT .cube (Fichier → Importer une LUT .cube…) ou déposez-les sur la fenêtre.</source>
        <translation>This version offers no collection to download. Import .cube LUTs (File → Import .cube LUT…) or drop them on the window.</translation>
    </message>
</context>
<context>
    <name>vantorel::FilmstripView</name>
    <message>
        <source>Faire défiler vers la gauche</source>
        <translation>Scroll left</translation>
    </message>
    <message>
        <source>Faire défiler vers la droite</source>
        <translation>Scroll right</translation>
    </message>
    <message>
        <source>Bandeau EXIF (ISO · focale · ouverture)</source>
        <translation>EXIF strip (ISO · focal length · aperture)</translation>
    </message>
</context>
<context>
    <name>vantorel::FilterDrawer</name>
    <message>
        <source>à</source>
        <translation>to</translation>
    </message>
    <message>
        <source>Filtres</source>
        <translation>Filters</translation>
    </message>
    <message>
        <source>Plusieurs valeurs d&apos;une même famille%1: l&apos;une ou l&apos;autre. Familles différentes%1: toutes à la fois.</source>
        <translation>Several values of one family:%1any of them. Different families:%1all at once.</translation>
    </message>
    <message>
        <source>Toutes les notes</source>
        <translation>All ratings</translation>
    </message>
    <message>
        <source>★ et +</source>
        <translation>★ and up</translation>
    </message>
    <message>
        <source>★★ et +</source>
        <translation>★★ and up</translation>
    </message>
    <message>
        <source>★★★ et +</source>
        <translation>★★★ and up</translation>
    </message>
    <message>
        <source>★★★★ et +</source>
        <translation>★★★★ and up</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Rating</translation>
    </message>
    <message>
        <source>Tous les drapeaux</source>
        <translation>All flags</translation>
    </message>
    <message>
        <source>Retenues</source>
        <translation>Picked</translation>
    </message>
    <message>
        <source>Rejetées</source>
        <translation>Rejected</translation>
    </message>
    <message>
        <source>Sans les rejetées</source>
        <translation>Without rejected</translation>
    </message>
    <message>
        <source>Rejetées par le tri</source>
        <translation>Rejected by culling</translation>
    </message>
    <message>
        <source>Drapeau</source>
        <translation>Flag</translation>
    </message>
    <message>
        <source>Tous les libellés</source>
        <translation>All labels</translation>
    </message>
    <message>
        <source>Rouge</source>
        <translation>Red</translation>
    </message>
    <message>
        <source>Jaune</source>
        <translation>Yellow</translation>
    </message>
    <message>
        <source>Vert</source>
        <translation>Green</translation>
    </message>
    <message>
        <source>Bleu</source>
        <translation>Blue</translation>
    </message>
    <message>
        <source>Violet</source>
        <translation>Purple</translation>
    </message>
    <message>
        <source>Libellé</source>
        <translation>Label</translation>
    </message>
    <message>
        <source>Tous les types</source>
        <translation>All types</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Appareil…</source>
        <translation>Camera…</translation>
    </message>
    <message>
        <source>Tapez pour filtrer les modèles. Une suggestion choisie s&apos;ajoute à la liste, reliée par «&#xa0;ou&#xa0;».</source>
        <translation>Type to filter the models. A chosen suggestion is added to the list, joined by “or”.</translation>
    </message>
    <message>
        <source>Appareil</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>Objectif…</source>
        <translation>Lens…</translation>
    </message>
    <message>
        <source>Objectif</source>
        <translation>Lens</translation>
    </message>
    <message>
        <source>arw, jpg, dng…</source>
        <translation>arw, jpg, dng…</translation>
    </message>
    <message>
        <source>Extension</source>
        <translation>Extension</translation>
    </message>
    <message>
        <source>Voyages/Espagne…</source>
        <translation>Travel/Spain…</translation>
    </message>
    <message>
        <source>Un mot-clé trouve aussi les photos de ses mots-clés descendants.</source>
        <translation>A keyword also finds the photos of its descendant keywords.</translation>
    </message>
    <message>
        <source>Mot-clé</source>
        <translation>Keyword</translation>
    </message>
    <message>
        <source>Dossier…</source>
        <translation>Folder…</translation>
    </message>
    <message>
        <source>Le dossier et ses sous-dossiers.</source>
        <translation>The folder and its subfolders.</translation>
    </message>
    <message>
        <source>Emplacement</source>
        <translation>Location</translation>
    </message>
    <message>
        <source>Ajouter un album…</source>
        <translation>Add an album…</translation>
    </message>
    <message>
        <source>Album</source>
        <translation>Album</translation>
    </message>
    <message>
        <source>Paysage</source>
        <translation>Landscape</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation>Portrait</translation>
    </message>
    <message>
        <source>Carré</source>
        <translation>Square</translation>
    </message>
    <message>
        <source>Orientation</source>
        <translation>Orientation</translation>
    </message>
    <message>
        <source>Retouchées ou non</source>
        <translation>Edited or not</translation>
    </message>
    <message>
        <source>Retouchées</source>
        <translation>Edited</translation>
    </message>
    <message>
        <source>Non retouchées</source>
        <translation>Not edited</translation>
    </message>
    <message>
        <source>Retouchée%1: au moins un réglage enregistré depuis l&apos;import.</source>
        <translation>Edited:%1at least one setting saved since import.</translation>
    </message>
    <message>
        <source>Retouche</source>
        <translation>Editing</translation>
    </message>
    <message>
        <source>Focale (mm)</source>
        <translation>Focal length (mm)</translation>
    </message>
    <message>
        <source>min</source>
        <translation>min</translation>
    </message>
    <message>
        <source>max</source>
        <translation>max</translation>
    </message>
    <message>
        <source>Ouverture (f/)</source>
        <translation>Aperture (f/)</translation>
    </message>
    <message>
        <source>Vitesse (s)</source>
        <translation>Shutter speed (s)</translation>
    </message>
    <message>
        <source>ISO</source>
        <translation>ISO</translation>
    </message>
    <message>
        <source>Prise de vue</source>
        <translation>Capture date</translation>
    </message>
    <message>
        <source>AAAA-MM-JJ</source>
        <translation>YYYY-MM-DD</translation>
    </message>
    <message>
        <source>Nom de l&apos;album intelligent</source>
        <translation>Smart album name</translation>
    </message>
    <message>
        <source>Réinitialiser les filtres</source>
        <translation>Reset filters</translation>
    </message>
    <message>
        <source>Dans «&#xa0;%1&#xa0;»</source>
        <translation>In “%1”</translation>
    </message>
    <message>
        <source>Toute la bibliothèque</source>
        <translation>Whole library</translation>
    </message>
    <message>
        <source>aucun filtre</source>
        <translation>no filter</translation>
    </message>
    <message>
        <source>filtre</source>
        <translation>filter</translation>
    </message>
    <message>
        <source>actif</source>
        <translation>active</translation>
    </message>
    <message>
        <source>album supprimé</source>
        <translation>album deleted</translation>
    </message>
    <message>
        <source>Saisie illisible, borne ignorée.</source>
        <translation>Unreadable entry, bound ignored.</translation>
    </message>
    <message>
        <source>%1 sans valeur, hors filtre.</source>
        <translation>%1 without a value, outside the filter.</translation>
    </message>
    <message>
        <source>photo</source>
        <translation>photo</translation>
    </message>
    <message>
        <source>Aucun catalogue ouvert</source>
        <translation>No catalogue open</translation>
    </message>
    <message>
        <source>Non enregistrable%1:</source>
        <translation>Cannot be saved:%1</translation>
    </message>
    <message>
        <source>la ressemblance visuelle</source>
        <translation>visual similarity</translation>
    </message>
    <message>
        <source>Aucun critère à enregistrer</source>
        <translation>No criterion to save</translation>
    </message>
    <message>
        <source>Catalogue en lecture seule</source>
        <translation>Read-only catalogue</translation>
    </message>
    <message>
        <source>Enregistrer comme album intelligent</source>
        <translation>Save as smart album</translation>
    </message>
    <message>
        <source>Échec de l&apos;enregistrement de l&apos;album (catalogue verrouillé ou disque plein%1?) %2</source>
        <translation>Could not save the album (catalogue locked or disk full%1?) %2</translation>
    </message>
    <message>
        <source>Album intelligent «&#xa0;%1&#xa0;» créé.</source>
        <translation>Smart album “%1” created.</translation>
    </message>
    <message>
        <source>texte</source>
        <translation>text</translation>
    </message>
    <message>
        <source>«&#xa0;%1&#xa0;»</source>
        <translation>“%1”</translation>
    </message>
    <message>
        <source>note</source>
        <translation>rating</translation>
    </message>
    <message>
        <source>%1 étoiles ou plus</source>
        <translation>%1 stars or more</translation>
    </message>
    <message>
        <source>5 étoiles</source>
        <translation>5 stars</translation>
    </message>
    <message>
        <source>drapeau</source>
        <translation>flag</translation>
    </message>
    <message>
        <source>libellé</source>
        <translation>label</translation>
    </message>
    <message>
        <source>type</source>
        <translation>type</translation>
    </message>
    <message>
        <source>appareil contient «&#xa0;%1&#xa0;»</source>
        <translation>camera contains “%1”</translation>
    </message>
    <message>
        <source>appareil</source>
        <translation>camera</translation>
    </message>
    <message>
        <source>objectif</source>
        <translation>lens</translation>
    </message>
    <message>
        <source>extension</source>
        <translation>extension</translation>
    </message>
    <message>
        <source>mot-clé</source>
        <translation>keyword</translation>
    </message>
    <message>
        <source>emplacement</source>
        <translation>location</translation>
    </message>
    <message>
        <source>album</source>
        <translation>album</translation>
    </message>
    <message>
        <source>orientation</source>
        <translation>orientation</translation>
    </message>
    <message>
        <source>retouchées</source>
        <translation>edited</translation>
    </message>
    <message>
        <source>non retouchées</source>
        <translation>not edited</translation>
    </message>
    <message>
        <source>focale</source>
        <translation>focal length</translation>
    </message>
    <message>
        <source>ouverture</source>
        <translation>aperture</translation>
    </message>
    <message>
        <source>vitesse</source>
        <translation>shutter speed</translation>
    </message>
    <message>
        <source>du %1 au %2</source>
        <translation>from %1 to %2</translation>
    </message>
    <message>
        <source>depuis le %1</source>
        <translation>since %1</translation>
    </message>
    <message>
        <source>jusqu&apos;au %1</source>
        <translation>until %1</translation>
    </message>
    <message>
        <source>prise de vue</source>
        <translation>capture date</translation>
    </message>
    <message>
        <source>ressemblance visuelle</source>
        <translation>visual similarity</translation>
    </message>
    <message>
        <source>Ressemblance non calculée%1: %2</source>
        <translation>Similarity not computed:%1%2</translation>
    </message>
    <message>
        <source>Aucune photo au-dessus du seuil de ressemblance.</source>
        <translation>No photo above the similarity threshold.</translation>
    </message>
    <message>
        <source>%1 au-dessus du seuil, de la plus ressemblante à la moins ressemblante.</source>
        <translation>%1 above the threshold, from most to least similar.</translation>
    </message>
    <message>
        <source>Ressemblance visuelle
(approximative)</source>
        <translation>Visual similarity
(approximate)</translation>
    </message>
    <message>
        <source>Classe les photos par ressemblance avec la description.</source>
        <translation>Ranks the photos by similarity with the description.</translation>
    </message>
    <message>
        <source>Une plage, une église, un portrait…</source>
        <translation>A beach, a church, a portrait…</translation>
    </message>
    <message>
        <source>Banc du 04/10/2026%1: sur dix descriptions en français, %2 des cinq premières photos étaient pertinentes.</source>
        <translation>Benchmark of 04/10/2026:%1over ten descriptions in French, %2 of the first five photos were relevant.</translation>
    </message>
    <message>
        <source>Indexer</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>Indexe les photos pas encore analysées. L&apos;indexation reprend où elle s&apos;est arrêtée.</source>
        <translation>Indexes the photos not yet analysed. Indexing resumes where it stopped.</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Supprimer l&apos;index</source>
        <translation>Delete the index</translation>
    </message>
    <message>
        <source>Efface l&apos;index de ressemblance, sans toucher aux photos.</source>
        <translation>Erases the similarity index without touching the photos.</translation>
    </message>
    <message>
        <source>Installer le modèle</source>
        <translation>Install the model</translation>
    </message>
    <message>
        <source>Télécharge une fois le modèle de ressemblance visuelle.</source>
        <translation>Downloads the visual similarity model once.</translation>
    </message>
    <message>
        <source>Contenu visuel</source>
        <translation>Visual content</translation>
    </message>
    <message>
        <source>Aucun catalogue ouvert.</source>
        <translation>No catalogue open.</translation>
    </message>
    <message>
        <source>Modèle non installé. La ressemblance visuelle demande un modèle local, téléchargé une fois par le bouton Installer le modèle.</source>
        <translation>Model not installed. Visual similarity needs a local model, downloaded once with the Install the model button.</translation>
    </message>
    <message>
        <source>Indexation en cours%1: %2 sur %3.</source>
        <translation>Indexing:%1%2 of %3.</translation>
    </message>
    <message>
        <source>Compte des photos indexées…</source>
        <translation>Counting the indexed photos…</translation>
    </message>
    <message>
        <source>%1 %2 sur %3</source>
        <translation>%1 %2 of %3</translation>
    </message>
    <message>
        <source>indexée</source>
        <translation>indexed</translation>
    </message>
    <message>
        <source>non indexée</source>
        <translation>not indexed</translation>
    </message>
    <message>
        <source>Indexation impossible%1: %2</source>
        <translation>Indexing impossible:%1%2</translation>
    </message>
    <message>
        <source>Indexation terminée%1: %2 %3</source>
        <translation>Indexing finished:%1%2 %3</translation>
    </message>
    <message>
        <source>, %1 en échec (image illisible)</source>
        <translation>, %1 failed (unreadable image)</translation>
    </message>
    <message>
        <source>Indexation annulée après %1 %2. La reprise saute les photos déjà indexées.</source>
        <translation>Indexing cancelled after %1 %2. Resuming skips the photos already indexed.</translation>
    </message>
    <message>
        <source>Annulez d&apos;abord l&apos;indexation en cours.</source>
        <translation>Cancel the running indexing first.</translation>
    </message>
    <message>
        <source>Suppression impossible%1: %2</source>
        <translation>Deletion impossible:%1%2</translation>
    </message>
    <message>
        <source>Index supprimé. Le catalogue n&apos;a pas changé.</source>
        <translation>Index deleted. The catalogue has not changed.</translation>
    </message>
    <message>
        <source>%1…</source>
        <translation>%1…</translation>
    </message>
    <message>
        <source>%1%2: %3 Mo sur %4 Mo</source>
        <translation>%1%2: %3 MB of %4 MB</translation>
    </message>
    <message>
        <source>Modèle installé.</source>
        <translation>Model installed.</translation>
    </message>
    <message>
        <source>Installation impossible%1: %2</source>
        <translation>Installation impossible:%1%2</translation>
    </message>
    <message>
        <source>Installation annulée.</source>
        <translation>Installation cancelled.</translation>
    </message>
    <message>
        <source>Installation du modèle en cours…</source>
        <translation>Installing the model…</translation>
    </message>
    <message>
        <source>Modèle non installé. %1</source>
        <translation>Model not installed. %1</translation>
    </message>
</context>
<context>
    <name>vantorel::FoldersPanel</name>
    <message>
        <source>(racine)</source>
        <translation>(root)</translation>
    </message>
    <message>
        <source>Ce dossier a été déplacé ou supprimé. Reconnectez-le avec «&#xa0;Reconnecter un dossier…&#xa0;».</source>
        <translation>This folder was moved or deleted. Reconnect it with “Reconnect a folder…”.</translation>
    </message>
    <message>
        <source>Tous les dossiers</source>
        <translation>All folders</translation>
    </message>
</context>
<context>
    <name>vantorel::GridToolbar</name>
    <message>
        <source>Grille photo</source>
        <translation>Photo grid</translation>
    </message>
    <message>
        <source>chaque image garde ses proportions</source>
        <translation>each image keeps its proportions</translation>
    </message>
    <message>
        <source>Grille avec informations</source>
        <translation>Grid with information</translation>
    </message>
    <message>
        <source>cellules alignées, aperçu cadré au centre sans toucher à la photo</source>
        <translation>aligned cells, preview framed in the centre without touching the photo</translation>
    </message>
    <message>
        <source>Comparer</source>
        <translation>Compare</translation>
    </message>
    <message>
        <source>les deux photos sélectionnées côte à côte</source>
        <translation>the two selected photos side by side</translation>
    </message>
    <message>
        <source>Détail</source>
        <translation>Detail</translation>
    </message>
    <message>
        <source>la photo courante en consultation</source>
        <translation>the current photo in review</translation>
    </message>
    <message>
        <source>Retenir (P)</source>
        <translation>Pick (P)</translation>
    </message>
    <message>
        <source>Rejeter (X)</source>
        <translation>Reject (X)</translation>
    </message>
    <message>
        <source>Enlever le drapeau (U)</source>
        <translation>Unflag (U)</translation>
    </message>
    <message>
        <source>Taille des vignettes</source>
        <translation>Thumbnail size</translation>
    </message>
    <message>
        <source>0 sélectionnée</source>
        <translation>0 selected</translation>
    </message>
    <message>
        <source>Tri</source>
        <translation>Sort</translation>
    </message>
    <message>
        <source>Notes et drapeaux</source>
        <translation>Ratings and flags</translation>
    </message>
    <message>
        <source>Exporter…</source>
        <translation>Export…</translation>
    </message>
    <message>
        <source>Vignettes plus petites</source>
        <translation>Smaller thumbnails</translation>
    </message>
    <message>
        <source>Vignettes plus grandes</source>
        <translation>Larger thumbnails</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>sélectionnées</source>
        <translation>selected</translation>
    </message>
    <message>
        <source>sélectionnée</source>
        <translation>selected</translation>
    </message>
</context>
<context>
    <name>vantorel::HistogramPanel</name>
    <message>
        <source>Cliquez un voyant pour voir les noirs bouchés ou les hautes lumières brûlées (J).</source>
        <translation>Click an indicator to see blocked shadows or blown highlights (J).</translation>
    </message>
    <message>
        <source>rouge</source>
        <translation>red</translation>
    </message>
    <message>
        <source>vert</source>
        <translation>green</translation>
    </message>
    <message>
        <source>bleu</source>
        <translation>blue</translation>
    </message>
    <message>
        <source>%1 pixel à %2 sur le canal %3</source>
        <translation>%1 pixel at %2 on the %3 channel</translation>
    </message>
    <message>
        <source>%1 pixels à %2 sur le canal %3</source>
        <translation>%1 pixels at %2 on the %3 channel</translation>
    </message>
    <message>
        <source>Hautes lumières, sur %1 pixels de l&apos;image affichée</source>
        <translation>Highlights, out of %1 pixels of the displayed image</translation>
    </message>
    <message>
        <source>Noirs, sur %1 pixels de l&apos;image affichée</source>
        <translation>Blacks, out of %1 pixels of the displayed image</translation>
    </message>
    <message>
        <source>Clic&#xa0;: masque l&apos;écrêtage affiché sur la photo (J).</source>
        <translation>Click: hides the clipping shown on the photo (J).</translation>
    </message>
    <message>
        <source>Clic&#xa0;: noirs bouchés en bleu, hautes lumières brûlées en rouge, sur la photo (J).</source>
        <translation>Click: blocked shadows in blue, blown highlights in red, on the photo (J).</translation>
    </message>
    <message>
        <source>Histogramme</source>
        <translation>Histogram</translation>
    </message>
</context>
<context>
    <name>vantorel::HistoryTimeline</name>
    <message>
        <source>Masques</source>
        <translation>Masks</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>Presets</translation>
    </message>
    <message>
        <source>Instantané</source>
        <translation>Snapshot</translation>
    </message>
    <message>
        <source>Restauration</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Optique</source>
        <translation>Lens Corrections</translation>
    </message>
    <message>
        <source>Géométrie</source>
        <translation>Geometry</translation>
    </message>
    <message>
        <source>Courbe</source>
        <translation>Curve</translation>
    </message>
    <message>
        <source>Couleur</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>Présence</source>
        <translation>Presence</translation>
    </message>
    <message>
        <source>Détail</source>
        <translation>Detail</translation>
    </message>
    <message>
        <source>Lumière</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>Réglage</source>
        <translation>Adjustment</translation>
    </message>
    <message>
        <source>Cliquez pour restaurer cet état, survolez pour le prévisualiser</source>
        <translation>Click to restore this state, hover to preview it</translation>
    </message>
</context>
<context>
    <name>vantorel::ImportDialog</name>
    <message>
        <source>Cliquez n&apos;importe où sur une vignette pour la cocher · Maj+clic pour toute une plage · cliquez-glissez pour cocher à la suite</source>
        <translation>Click anywhere on a thumbnail to check it · Shift+click for a whole range · click and drag to check several in a row</translation>
    </message>
    <message>
        <source>Importer des photos</source>
        <translation>Import photos</translation>
    </message>
    <message>
        <source>Carte ou appareil&#xa0;:</source>
        <translation>Card or camera:</translation>
    </message>
    <message>
        <source>Importer depuis...</source>
        <translation>Import from...</translation>
    </message>
    <message>
        <source>Charge les photos de la carte et prépare leur copie vers la destination.</source>
        <translation>Loads the card&apos;s photos and prepares their copy to the destination.</translation>
    </message>
    <message>
        <source>Vérifier la copie (SHA-256)</source>
        <translation>Verify the copy (SHA-256)</translation>
    </message>
    <message>
        <source>Relit chaque copie et la compare à l&apos;original avant de la renommer.</source>
        <translation>Reads back each copy and compares it with the original before renaming it.</translation>
    </message>
    <message>
        <source>Source&#xa0;:</source>
        <translation>Source:</translation>
    </message>
    <message>
        <source>Choisissez un dossier ou des photos, ou déposez-les ici depuis le gestionnaire de fichiers</source>
        <translation>Choose a folder or photos, or drop them here from the file manager</translation>
    </message>
    <message>
        <source>Parcourir…</source>
        <translation>Browse…</translation>
    </message>
    <message>
        <source>Charge tout le contenu d&apos;un dossier dans la grille.</source>
        <translation>Loads the whole content of a folder into the grid.</translation>
    </message>
    <message>
        <source>Choisir des photos…</source>
        <translation>Choose photos…</translation>
    </message>
    <message>
        <source>Choisissez des photos dans le gestionnaire de fichiers, elles s&apos;ajoutent à celles de la grille.</source>
        <translation>Choose photos in the file manager; they are added to those in the grid.</translation>
    </message>
    <message>
        <source>Inclure les sous-dossiers</source>
        <translation>Include subfolders</translation>
    </message>
    <message>
        <source>Parcourt aussi les dossiers contenus dans le dossier source</source>
        <translation>Also scans the folders inside the source folder</translation>
    </message>
    <message>
        <source>Tout sélectionner</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>Tout désélectionner</source>
        <translation>Deselect all</translation>
    </message>
    <message>
        <source>Trier&#xa0;:</source>
        <translation>Sort:</translation>
    </message>
    <message>
        <source>Nom</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Date (fichier)</source>
        <translation>Date (file)</translation>
    </message>
    <message>
        <source>Format de fichier</source>
        <translation>File format</translation>
    </message>
    <message>
        <source>Parcours du dossier en cours</source>
        <translation>Scanning the folder</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Arrête le parcours du dossier en gardant les photos trouvées.</source>
        <translation>Stops scanning the folder, keeping the photos found so far.</translation>
    </message>
    <message>
        <source>Mode d&apos;import</source>
        <translation>Import mode</translation>
    </message>
    <message>
        <source>Référencer sur place</source>
        <translation>Reference in place</translation>
    </message>
    <message>
        <source>Les fichiers restent où ils sont&#xa0;; rien n&apos;est copié ni déplacé.</source>
        <translation>Files stay where they are; nothing is copied or moved.</translation>
    </message>
    <message>
        <source>Copier vers un dossier de destination</source>
        <translation>Copy to a destination folder</translation>
    </message>
    <message>
        <source>Destination</source>
        <translation>Destination</translation>
    </message>
    <message>
        <source>Dossier de destination</source>
        <translation>Destination folder</translation>
    </message>
    <message>
        <source>Choisir…</source>
        <translation>Choose…</translation>
    </message>
    <message>
        <source>Organiser par date de prise de vue (AAAA/MM/JJ)</source>
        <translation>Organise by capture date (YYYY/MM/DD)</translation>
    </message>
    <message>
        <source>Renommage à la copie</source>
        <translation>Rename while copying</translation>
    </message>
    <message>
        <source>Jetons&#xa0;: {orig} {date} {seq}</source>
        <translation>Tokens: {orig} {date} {seq}</translation>
    </message>
    <message>
        <source>À appliquer à l&apos;import</source>
        <translation>Apply during import</translation>
    </message>
    <message>
        <source>Réglages de développement appliqués à chaque photo importée.</source>
        <translation>Develop settings applied to each imported photo.</translation>
    </message>
    <message>
        <source>Aucun preset</source>
        <translation>No preset</translation>
    </message>
    <message>
        <source>Développement&#xa0;:</source>
        <translation>Develop:</translation>
    </message>
    <message>
        <source>Reprendre les réglages Lightroom</source>
        <translation>Apply Lightroom settings</translation>
    </message>
    <message>
        <source>Les réglages de développement enregistrés par Lightroom (fichier .xmp à côté de la photo, ou dans le fichier DNG) sont traduits et posés sur la photo. Ils priment sur le preset choisi ci-dessus, qui ne s&apos;applique alors qu&apos;aux photos sans réglages Lightroom. Une photo déjà au catalogue et jamais retouchée dans Ardelune les reçoit aussi.</source>
        <translation>The develop settings saved by Lightroom (an .xmp file beside the photo, or inside the DNG file) are translated and applied to the photo. They take precedence over the preset chosen above, which then applies only to photos without Lightroom settings. A photo already in the catalogue and never edited in Ardelune receives them too.</translation>
    </message>
    <message>
        <source>voyage/espagne, portrait</source>
        <translation>travel/spain, portrait</translation>
    </message>
    <message>
        <source>Séparez les mots-clés par des virgules et la hiérarchie par / (voyage/espagne).</source>
        <translation>Separate keywords with commas and levels of the hierarchy with / (travel/spain).</translation>
    </message>
    <message>
        <source>Mots-clés&#xa0;:</source>
        <translation>Keywords:</translation>
    </message>
    <message>
        <source>Auteur et copyright</source>
        <translation>Author and copyright</translation>
    </message>
    <message>
        <source>Auteur&#xa0;:</source>
        <translation>Author:</translation>
    </message>
    <message>
        <source>Cet auteur s&apos;ajoute aux photos importées. Le défaut se règle dans Préférences → Métadonnées.</source>
        <translation>This author is added to the imported photos. The default is set in Preferences → Metadata.</translation>
    </message>
    <message>
        <source>Copyright&#xa0;:</source>
        <translation>Copyright:</translation>
    </message>
    <message>
        <source>Cette mention de droits s&apos;ajoute aux photos importées. Le défaut se règle dans Préférences → Métadonnées.</source>
        <translation>This rights notice is added to the imported photos. The default is set in Preferences → Metadata.</translation>
    </message>
    <message>
        <source>Après l&apos;import&#xa0;:</source>
        <translation>After import:</translation>
    </message>
    <message>
        <source>Afficher les photos</source>
        <translation>Show the photos</translation>
    </message>
    <message>
        <source>Ouvrir Auto</source>
        <translation>Open Auto</translation>
    </message>
    <message>
        <source>Lancer le tri</source>
        <translation>Start culling</translation>
    </message>
    <message>
        <source>Importer</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>Ajouter à la file</source>
        <translation>Add to queue</translation>
    </message>
    <message>
        <source>%1 %2 sur %3</source>
        <translation>%1 %2 of %3</translation>
    </message>
    <message>
        <source>sélectionnée</source>
        <translation>selected</translation>
    </message>
    <message>
        <source> · %1 non %2 sur cet ordinateur (aperçu impossible, import plus lent)</source>
        <translation> · %1 not %2 to this computer (no preview, slower import)</translation>
    </message>
    <message>
        <source>téléchargée</source>
        <translation>downloaded</translation>
    </message>
    <message>
        <source> · analyse du dossier en cours…</source>
        <translation> · scanning the folder…</translation>
    </message>
    <message>
        <source>Un import est en cours, celui-ci démarrera à sa suite.</source>
        <translation>An import is running; this one will start after it.</translation>
    </message>
    <message>
        <source>Renommage indisponible en mode référencé.</source>
        <translation>Renaming is unavailable when referencing in place.</translation>
    </message>
    <message>
        <source>Aucune photo sélectionnée.</source>
        <translation>No photo selected.</translation>
    </message>
    <message>
        <source>Exemple&#xa0;: %1 → %2</source>
        <translation>Example: %1 → %2</translation>
    </message>
    <message>
        <source>Non renseignés</source>
        <translation>Not set</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>Sélectionnez au moins une photo à importer.</source>
        <translation>Select at least one photo to import.</translation>
    </message>
    <message>
        <source>Importer quand même</source>
        <translation>Import anyway</translation>
    </message>
    <message>
        <source>Les photos d&apos;une carte doivent être copiées avant de la retirer.</source>
        <translation>Photos on a card must be copied before the card is removed.</translation>
    </message>
    <message>
        <source>Carte «&#xa0;%1&#xa0;»&#xa0;: dossier DCIM détecté (%2).</source>
        <translation>Card “%1”: DCIM folder found (%2).</translation>
    </message>
    <message>
        <source>Copie les photos vers la destination et les vérifie avant de les cataloguer.</source>
        <translation>Copies the photos to the destination and verifies them before adding them to the catalogue.</translation>
    </message>
    <message>
        <source>La carte «&#xa0;%1&#xa0;» a été retirée. Rebranchez-la pour importer ses photos.</source>
        <translation>The card “%1” was removed. Plug it back in to import its photos.</translation>
    </message>
    <message>
        <source>Choisissez un dossier source pour inclure les sous-dossiers.</source>
        <translation>Choose a source folder to include its subfolders.</translation>
    </message>
    <message>
        <source>Fichier du %1%2</source>
        <translation>File dated %1%2</translation>
    </message>
    <message>
        <source>Sur le cloud, pas encore téléchargé sur cet ordinateur.
L&apos;aperçu n&apos;est pas généré pour ne pas déclencher un téléchargement&#xa0;; l&apos;import lira le fichier.</source>
        <translation>In the cloud, not yet downloaded to this computer.
No preview is made so as not to start a download; the import will read the file.</translation>
    </message>
    <message>
        <source>et %1 autres</source>
        <translation>and %1 more</translation>
    </message>
    <message>
        <source>fichier</source>
        <translation>file</translation>
    </message>
    <message>
        <source>refusé</source>
        <translation>rejected</translation>
    </message>
    <message>
        <source>Dossier à importer</source>
        <translation>Folder to import</translation>
    </message>
    <message>
        <source>Photos à importer</source>
        <translation>Photos to import</translation>
    </message>
    <message>
        <source>Photos (%1)</source>
        <translation>Photos (%1)</translation>
    </message>
    <message>
        <source>format non disponible dans cette installation</source>
        <translation>format not available in this installation</translation>
    </message>
    <message>
        <source>format non pris en charge</source>
        <translation>unsupported format</translation>
    </message>
    <message>
        <source>Choisissez d&apos;abord un dossier de destination («&#xa0;Choisir…&#xa0;», à droite).</source>
        <translation>Choose a destination folder first (“Choose…”, on the right).</translation>
    </message>
</context>
<context>
    <name>vantorel::KeywordsPanel</name>
    <message>
        <source>Mise à jour des mots-clés</source>
        <translation>Updating keywords</translation>
    </message>
    <message>
        <source>Ajouter un mot-clé…</source>
        <translation>Add a keyword…</translation>
    </message>
    <message>
        <source>Appuyez sur Entrée pour assigner à la sélection. Séparez la hiérarchie par / ou |.</source>
        <translation>Press Enter to assign to the selection. Separate the hierarchy with / or |.</translation>
    </message>
    <message>
        <source>Tous les mots-clés</source>
        <translation>All keywords</translation>
    </message>
    <message>
        <source>Afficher l&apos;arbre complet des mots-clés du catalogue</source>
        <translation>Show the catalogue&apos;s whole keyword tree</translation>
    </message>
    <message>
        <source>Double-cliquez un mot-clé pour l&apos;assigner à la sélection</source>
        <translation>Double-click a keyword to assign it to the selection</translation>
    </message>
    <message>
        <source>Mise à jour…</source>
        <translation>Updating…</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>photo</source>
        <translation>photo</translation>
    </message>
    <message>
        <source>sélectionnée</source>
        <translation>selected</translation>
    </message>
    <message>
        <source>Aucune photo sélectionnée</source>
        <translation>No photo selected</translation>
    </message>
    <message>
        <source>Aucun mot-clé sur la sélection.</source>
        <translation>No keyword on the selection.</translation>
    </message>
    <message>
        <source>Sélectionnez des photos pour gérer leurs mots-clés.</source>
        <translation>Select photos to manage their keywords.</translation>
    </message>
    <message>
        <source>(partiel)</source>
        <translation>(partial)</translation>
    </message>
    <message>
        <source>Porté par une partie seulement de la sélection</source>
        <translation>Carried by only part of the selection</translation>
    </message>
    <message>
        <source>Retirer ce mot-clé de la sélection</source>
        <translation>Remove this keyword from the selection</translation>
    </message>
    <message>
        <source>«&#xa0;%1&#xa0;» ajouté à la sélection.</source>
        <translation>“%1” added to the selection.</translation>
    </message>
    <message>
        <source>«&#xa0;%1&#xa0;» retiré de la sélection.</source>
        <translation>“%1” removed from the selection.</translation>
    </message>
    <message>
        <source>Mots-clés non modifiés&#xa0;: %1</source>
        <translation>Keywords not changed: %1</translation>
    </message>
</context>
<context>
    <name>vantorel::LibraryItemDelegate</name>
    <message>
        <source>flou&#xa0;?</source>
        <translation>blurry?</translation>
    </message>
</context>
<context>
    <name>vantorel::LibraryModel</name>
    <message>
        <source>Le profil Look doit être revérifié avant d&apos;afficher le rendu courant.</source>
        <translation>The Look profile must be checked again before the current render is shown.</translation>
    </message>
</context>
<context>
    <name>vantorel::MainWindow</name>
    <message>
        <source>Bande de vignettes</source>
        <translation>Filmstrip</translation>
    </message>
    <message>
        <source>Afficher ou masquer la bande de vignettes (F)</source>
        <translation>Show or hide the filmstrip (F)</translation>
    </message>
    <message>
        <source>Copier les réglages…</source>
        <translation>Copy settings…</translation>
    </message>
    <message>
        <source>Coller les réglages</source>
        <translation>Paste settings</translation>
    </message>
    <message>
        <source>Adapter la photo à la fenêtre</source>
        <translation>Fit the photo to the window</translation>
    </message>
    <message>
        <source>Afficher à 100 %</source>
        <translation>Show at 100 %</translation>
    </message>
    <message>
        <source>Avant / Après (B)</source>
        <translation>Before / After (B)</translation>
    </message>
    <message>
        <source>Créez ou ouvrez un catalogue pour commencer</source>
        <translation>Create or open a catalogue to start</translation>
    </message>
    <message>
        <source>Importer des photos…</source>
        <translation>Import photos…</translation>
    </message>
    <message>
        <source>Importer la session dans le catalogue maître…</source>
        <translation>Import the session into the master catalogue…</translation>
    </message>
    <message>
        <source>Panneau</source>
        <translation>Panel</translation>
    </message>
    <message>
        <source>Afficher ou masquer la colonne latérale (Tab)</source>
        <translation>Show or hide the side column (Tab)</translation>
    </message>
    <message>
        <source>Rechercher&#xa0;: nom, mot-clé, titre, légende, auteur, crédit</source>
        <translation>Search: name, keyword, title, caption, author, credit</translation>
    </message>
    <message>
        <source>Cherche dans le nom, les mots-clés, le titre et la légende. Visez un champ avec nom:, titre:, auteur:…</source>
        <translation>Searches the name, keywords, title and caption. Target a field with nom:, titre:, auteur:…</translation>
    </message>
    <message>
        <source>Retouche auto</source>
        <translation>Auto edit</translation>
    </message>
    <message>
        <source>Infos</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Mots-clés</source>
        <translation>Keywords</translation>
    </message>
    <message>
        <source>Informations de la photo, mots-clés et IPTC (I).</source>
        <translation>Photo information, keywords and IPTC (I).</translation>
    </message>
    <message>
        <source>Masques et retouches locales</source>
        <translation>Masks and local adjustments</translation>
    </message>
    <message>
        <source>Empiler RAW + JPEG</source>
        <translation>Stack RAW + JPEG</translation>
    </message>
    <message>
        <source>Revenir à la Bibliothèque</source>
        <translation>Back to the Library</translation>
    </message>
    <message>
        <source>Importer des photos</source>
        <translation>Import photos</translation>
    </message>
    <message>
        <source>Partager l&apos;album…</source>
        <translation>Share the album…</translation>
    </message>
    <message>
        <source>Publie l&apos;album affiché, ou à défaut les photos de la grille, en galerie client</source>
        <translation>Publishes the album shown, or else the photos of the grid, as a client gallery</translation>
    </message>
    <message>
        <source>Galeries publiées…</source>
        <translation>Published galleries…</translation>
    </message>
    <message>
        <source>Rouvre une galerie publiée pour republier seulement ce qui a changé</source>
        <translation>Reopens a published gallery to republish only what changed</translation>
    </message>
    <message>
        <source>Noir</source>
        <translation>Black</translation>
    </message>
    <message>
        <source>Blanc</source>
        <translation>White</translation>
    </message>
    <message>
        <source>Verre</source>
        <translation>Glass</translation>
    </message>
    <message>
        <source>Gris</source>
        <translation>Grey</translation>
    </message>
    <message>
        <source>Apparence%1: %2</source>
        <translation>Appearance:%1%2</translation>
    </message>
    <message>
        <source>Réglages</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Réglages et apparence</source>
        <translation>Settings and appearance</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Fermer</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Masquer ce rapport d&apos;erreurs d&apos;import</source>
        <translation>Hide this import error report</translation>
    </message>
    <message>
        <source>La session précédente ne s&apos;est pas terminée normalement. Rapports dans %1</source>
        <translation>The previous session did not end normally. Reports in %1</translation>
    </message>
    <message>
        <source>Retoucher la photo sélectionnée%1: l’original reste intact.</source>
        <translation>Edit the selected photo:%1the original stays intact.</translation>
    </message>
    <message>
        <source>Ordre inversé</source>
        <translation>Reversed order</translation>
    </message>
    <message>
        <source>Date de prise de vue</source>
        <translation>Capture date</translation>
    </message>
    <message>
        <source>Trier les photos</source>
        <translation>Sort the photos</translation>
    </message>
    <message>
        <source>Trier%1: %2, ordre inversé</source>
        <translation>Sort:%1%2, reversed order</translation>
    </message>
    <message>
        <source>Trier%1: %2</source>
        <translation>Sort:%1%2</translation>
    </message>
    <message>
        <source>Filtres</source>
        <translation>Filters</translation>
    </message>
    <message>
        <source>Filtres%1: %2 %3</source>
        <translation>Filters:%1%2 %3</translation>
    </message>
    <message>
        <source>actif</source>
        <translation>active</translation>
    </message>
    <message>
        <source>Rechercher des photos</source>
        <translation>Search photos</translation>
    </message>
    <message>
        <source>Rechercher des photos (%1)</source>
        <translation>Search photos (%1)</translation>
    </message>
    <message>
        <source>Texte et métadonnées</source>
        <translation>Text and metadata</translation>
    </message>
    <message>
        <source>Contenu visuel</source>
        <translation>Visual content</translation>
    </message>
    <message>
        <source>Mode de recherche</source>
        <translation>Search mode</translation>
    </message>
    <message>
        <source>Modèle et index…</source>
        <translation>Model and index…</translation>
    </message>
    <message>
        <source>Recherche active%1: %2</source>
        <translation>Active search:%1%2</translation>
    </message>
    <message>
        <source>Bibliothèque</source>
        <translation>Library</translation>
    </message>
    <message>
        <source>Retouche</source>
        <translation>Develop</translation>
    </message>
    <message>
        <source>Retoucher la sélection, l’original reste intact.</source>
        <translation>Edit the selection; the original stays intact.</translation>
    </message>
    <message>
        <source>Appliquer le mode auto</source>
        <translation>Apply auto mode</translation>
    </message>
    <message>
        <source>Décrivez ce que vous cherchez dans les photos</source>
        <translation>Describe what you are looking for in the photos</translation>
    </message>
    <message>
        <source>Classe les photos indexées par ressemblance avec votre description.</source>
        <translation>Ranks the indexed photos by similarity with your description.</translation>
    </message>
    <message>
        <source>Progression de l&apos;import</source>
        <translation>Import progress</translation>
    </message>
    <message>
        <source>nouvelle</source>
        <translation>new</translation>
    </message>
    <message>
        <source>doublon</source>
        <translation>duplicate</translation>
    </message>
    <message>
        <source>problème</source>
        <translation>problem</translation>
    </message>
    <message>
        <source>Arrêter l&apos;import. Les photos déjà entrées au catalogue y restent.</source>
        <translation>Stop the import. The photos already in the catalogue stay there.</translation>
    </message>
    <message>
        <source>Progression de l&apos;export</source>
        <translation>Export progress</translation>
    </message>
    <message>
        <source>Arrêter l&apos;export. Les fichiers déjà écrits restent sur le disque.</source>
        <translation>Stop the export. The files already written stay on the disk.</translation>
    </message>
    <message>
        <source>Création de la galerie</source>
        <translation>Creating the gallery</translation>
    </message>
    <message>
        <source>Arrêter la création de la galerie. Son dossier restera incomplet.</source>
        <translation>Stop creating the gallery. Its folder will stay incomplete.</translation>
    </message>
    <message>
        <source>Construction des aperçus</source>
        <translation>Building previews</translation>
    </message>
    <message>
        <source>Construction des aperçus…</source>
        <translation>Building previews…</translation>
    </message>
    <message>
        <source>Étape en cours</source>
        <translation>Current step</translation>
    </message>
    <message>
        <source>photographie</source>
        <translation>photograph</translation>
    </message>
    <message>
        <source>Détails</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Voir les détails</source>
        <translation>Show the details</translation>
    </message>
    <message>
        <source>Travail en cours</source>
        <translation>Work in progress</translation>
    </message>
    <message>
        <source>Attendez la fin de l&apos;import ou de la retouche auto avant de changer de catalogue.</source>
        <translation>Wait for the import or the auto edit to finish before changing catalogue.</translation>
    </message>
    <message>
        <source>Catalogue</source>
        <translation>Catalogue</translation>
    </message>
    <message>
        <source>Ouverture impossible%1:
%2</source>
        <translation>Cannot open:%1
%2</translation>
    </message>
    <message>
        <source>Catalogue corrompu</source>
        <translation>Corrupt catalogue</translation>
    </message>
    <message>
        <source>Le catalogue «&#xa0;%1&#xa0;» est corrompu et ne peut pas être ouvert normalement.</source>
        <translation>The catalogue “%1” is corrupt and cannot be opened normally.</translation>
    </message>
    <message>
        <source>Vous pouvez l&apos;ouvrir en lecture seule (aucune modification possible) ou le réparer vers un nouveau catalogue (l&apos;original n&apos;est jamais modifié).

%1</source>
        <translation>You can open it read-only (no changes possible) or repair it into a new catalogue (the original is never changed).

%1</translation>
    </message>
    <message>
        <source>Ouvrir en lecture seule</source>
        <translation>Open read-only</translation>
    </message>
    <message>
        <source>Réparer…</source>
        <translation>Repair…</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Ouverture en lecture seule impossible%1:
%2</source>
        <translation>Cannot open read-only:%1
%2</translation>
    </message>
    <message>
        <source>Réparer le catalogue</source>
        <translation>Repair the catalogue</translation>
    </message>
    <message>
        <source>Lecture du catalogue impossible%1:
%2</source>
        <translation>Cannot read the catalogue:%1
%2</translation>
    </message>
    <message>
        <source>Session%1: %2</source>
        <translation>Session:%1%2</translation>
    </message>
    <message>
        <source>Catalogue ouvert en lecture seule (corruption détectée)</source>
        <translation>Catalogue opened read-only (corruption detected)</translation>
    </message>
    <message>
        <source>Album intelligent «&#xa0;%1&#xa0;» créé</source>
        <translation>Smart album “%1” created</translation>
    </message>
    <message>
        <source>Vue enquête&#xa0;: sélectionnez de 2 à 12 photos dans le bandeau du bas (N)</source>
        <translation>Survey view: select 2 to 12 photos in the bottom strip (N)</translation>
    </message>
    <message>
        <source>Vue enquête&#xa0;: sélectionnez de 2 à 12 photos (N)</source>
        <translation>Survey view: select 2 to 12 photos (N)</translation>
    </message>
    <message>
        <source>Sélectionnez deux photos à comparer</source>
        <translation>Select two photos to compare</translation>
    </message>
    <message>
        <source>Choisissez une photo à consulter</source>
        <translation>Choose a photo to review</translation>
    </message>
    <message>
        <source>Note non enregistrée</source>
        <translation>Rating not saved</translation>
    </message>
    <message>
        <source>Drapeau non enregistré</source>
        <translation>Flag not saved</translation>
    </message>
    <message>
        <source>Carte&#xa0;: aucune photo géolocalisée dans la sélection (synchronisez une trace GPX d&apos;abord)</source>
        <translation>Map: no geotagged photo in the selection (sync a GPX track first)</translation>
    </message>
    <message>
        <source>Catalogue %1 (*.vtcat)</source>
        <translation>%1 catalogue (*.vtcat)</translation>
    </message>
    <message>
        <source>Nouveau catalogue</source>
        <translation>New Catalogue</translation>
    </message>
    <message>
        <source>Impossible de remplacer %1</source>
        <translation>Cannot replace %1</translation>
    </message>
    <message>
        <source>Ouvrir un catalogue</source>
        <translation>Open Catalogue</translation>
    </message>
    <message>
        <source>Ouvrir un catalogue récent</source>
        <translation>Open Recent Catalogue</translation>
    </message>
    <message>
        <source>(aucun catalogue récent)</source>
        <translation>(no recent catalogue)</translation>
    </message>
    <message>
        <source>Bibliothèque créée%1: %2, importez vos photos pour commencer</source>
        <translation>Library created:%1%2, import your photos to begin</translation>
    </message>
    <message>
        <source>Ouverture du catalogue…</source>
        <translation>Opening the catalogue…</translation>
    </message>
    <message>
        <source>Libérer l&apos;espace</source>
        <translation>Free Up Space</translation>
    </message>
    <message>
        <source>Ouvrez d&apos;abord un catalogue.</source>
        <translation>Open a catalogue first.</translation>
    </message>
    <message>
        <source>Libérer l&apos;espace des retouches défaites</source>
        <translation>Free the space of undone retouches</translation>
    </message>
    <message>
        <source>Les pixels des remplissages génératifs que plus aucune photo ni aucun point d&apos;historique ne nomme seront retirés du catalogue.

Ce qu&apos;un historique nomme encore est conservé%1: vous pourrez toujours annuler vos gestes.

Continuer%1?</source>
        <translation>The pixels of generative fills that no photo and no history step names any more will be removed from the catalogue.

What a history still names is kept:%1you can always undo your gestures.

Continue?</translation>
    </message>
    <message>
        <source>Libération de l&apos;espace…</source>
        <translation>Freeing up space…</translation>
    </message>
    <message>
        <source>Le balayage a échoué%1: %2</source>
        <translation>The sweep failed:%1%2</translation>
    </message>
    <message>
        <source>Rien à retirer%1: toutes les retouches enregistrées sont encore nommées.</source>
        <translation>Nothing to remove:%1every stored retouch is still named.</translation>
    </message>
    <message>
        <source>Une charge utile retirée du catalogue.</source>
        <translation>One payload removed from the catalogue.</translation>
    </message>
    <message>
        <source>%1 charges utiles retirées du catalogue.</source>
        <translation>%1 payloads removed from the catalogue.</translation>
    </message>
    <message>
        <source>Annulation en cours…</source>
        <translation>Cancelling…</translation>
    </message>
    <message>
        <source>-repare.</source>
        <translation>-repaired.</translation>
    </message>
    <message>
        <source>Réparer le catalogue vers…</source>
        <translation>Repair Catalogue To…</translation>
    </message>
    <message>
        <source>Choisissez une destination différente de l&apos;original.</source>
        <translation>Choose a destination other than the original.</translation>
    </message>
    <message>
        <source>Cette destination est le catalogue ouvert. Choisissez un nouveau fichier.</source>
        <translation>This destination is the open catalogue. Choose a new file.</translation>
    </message>
    <message>
        <source>%1 existe déjà. La réparation écrit toujours un nouveau catalogue%2: choisissez un autre nom.</source>
        <translation>%1 already exists. A repair always writes a new catalogue:%2choose another name.</translation>
    </message>
    <message>
        <source>Réparation du catalogue en cours…</source>
        <translation>Repairing the catalogue…</translation>
    </message>
    <message>
        <source>Arrêt demandé, la table en cours se termine…</source>
        <translation>Stop requested, the current table is finishing…</translation>
    </message>
    <message>
        <source>ligne</source>
        <translation>row</translation>
    </message>
    <message>
        <source>récupérée</source>
        <translation>recovered</translation>
    </message>
    <message>
        <source>• %1%2: %3 %4</source>
        <translation>• %1:%2%3 %4</translation>
    </message>
    <message>
        <source>, %1 %2</source>
        <translation>, %1 %2</translation>
    </message>
    <message>
        <source>ignorée</source>
        <translation>skipped</translation>
    </message>
    <message>
        <source> (interrompu sur corruption)</source>
        <translation> (stopped on corruption)</translation>
    </message>
    <message>
        <source>La réparation a échoué%1: le catalogue reconstruit est invalide.

%2</source>
        <translation>The repair failed:%1the rebuilt catalogue is invalid.

%2</translation>
    </message>
    <message>
        <source>La réparation a échoué%1: %2

%3</source>
        <translation>The repair failed:%1%2

%3</translation>
    </message>
    <message>
        <source>Destination%1: %2</source>
        <translation>Destination:%1%2</translation>
    </message>
    <message>
        <source>Nouvelle session</source>
        <translation>New Session</translation>
    </message>
    <message>
        <source>Une session est un dossier de travail autonome (Capture, Sélection, Sortie, Corbeille) avec son propre catalogue à côté des images. Il reste portable%1: déplacez le dossier, tout suit.</source>
        <translation>A session is a self-contained working folder (Capture, Selects, Output, Trash) with its own catalogue beside the images. It stays portable:%1move the folder and everything follows.</translation>
    </message>
    <message>
        <source>Nom de la session (ex. 2026-07-25 Studio)</source>
        <translation>Session name (e.g. 2026-07-25 Studio)</translation>
    </message>
    <message>
        <source>Nom%1:</source>
        <translation>Name:%1</translation>
    </message>
    <message>
        <source>Parcourir…</source>
        <translation>Browse…</translation>
    </message>
    <message>
        <source>Emplacement%1:</source>
        <translation>Location:%1</translation>
    </message>
    <message>
        <source>Emplacement de la session</source>
        <translation>Session Location</translation>
    </message>
    <message>
        <source>Créer la session</source>
        <translation>Create Session</translation>
    </message>
    <message>
        <source>Import en cours</source>
        <translation>Import in progress</translation>
    </message>
    <message>
        <source>Attendez la fin de l&apos;import avant de créer une session.</source>
        <translation>Wait for the import to finish before creating a session.</translation>
    </message>
    <message>
        <source>Donnez un nom à la session.</source>
        <translation>Give the session a name.</translation>
    </message>
    <message>
        <source>Création impossible%1:
%2</source>
        <translation>Could not create it:%1
%2</translation>
    </message>
    <message>
        <source>Session «&#xa0;%1&#xa0;» créée.</source>
        <translation>Session “%1” created.</translation>
    </message>
    <message>
        <source>Ouvrir une session</source>
        <translation>Open Session</translation>
    </message>
    <message>
        <source>Ce catalogue n&apos;est pas une session (dossier de travail portable), mais il a bien été ouvert.</source>
        <translation>This catalogue is not a session (a portable working folder), but it has been opened.</translation>
    </message>
    <message>
        <source>%1 %2, %3, %4, %5.</source>
        <translation>%1 %2, %3, %4, %5.</translation>
    </message>
    <message>
        <source>photo</source>
        <translation>photo</translation>
    </message>
    <message>
        <source>importée</source>
        <translation>imported</translation>
    </message>
    <message>
        <source>copie</source>
        <translation>copy</translation>
    </message>
    <message>
        <source>virtuelle</source>
        <translation>virtual</translation>
    </message>
    <message>
        <source>mot-clé</source>
        <translation>keyword</translation>
    </message>
    <message>
        <source>pile</source>
        <translation>stack</translation>
    </message>
    <message>
        <source>%1 %2 (non écrasés).</source>
        <translation>%1 %2 (not overwritten).</translation>
    </message>
    <message>
        <source>signalé</source>
        <translation>flagged</translation>
    </message>
    <message>
        <source>%1 en échec.</source>
        <translation>%1 failed.</translation>
    </message>
    <message>
        <source>Importer la session</source>
        <translation>Import Session</translation>
    </message>
    <message>
        <source>Ouvrez d&apos;abord une session (Fichier &gt; Ouvrir une session…).</source>
        <translation>Open a session first (File &gt; Open Session…).</translation>
    </message>
    <message>
        <source>Attendez la fin de l&apos;import avant de fusionner la session.</source>
        <translation>Wait for the import to finish before merging the session.</translation>
    </message>
    <message>
        <source>Catalogue maître cible</source>
        <translation>Target master catalogue</translation>
    </message>
    <message>
        <source>Choisissez un catalogue maître différent de la session.</source>
        <translation>Choose a master catalogue other than the session.</translation>
    </message>
    <message>
        <source>Ouverture du catalogue maître impossible%1:
%2</source>
        <translation>Could not open the master catalogue:%1
%2</translation>
    </message>
    <message>
        <source>Fusion échouée (rien n&apos;a été écrit)%1:
%2</source>
        <translation>Merge failed (nothing was written):%1
%2</translation>
    </message>
    <message>
        <source>erreur inconnue</source>
        <translation>unknown error</translation>
    </message>
    <message>
        <source>Session importée</source>
        <translation>Session imported</translation>
    </message>
    <message>
        <source>Ouvrir le catalogue maître</source>
        <translation>Open the master catalogue</translation>
    </message>
    <message>
        <source>Rester sur la session</source>
        <translation>Stay on the session</translation>
    </message>
    <message>
        <source>Retirer la note</source>
        <translation>Clear Rating</translation>
    </message>
    <message>
        <source>Noter %1</source>
        <translation>Rate %1</translation>
    </message>
    <message>
        <source>étoile</source>
        <translation>star</translation>
    </message>
    <message>
        <source>Drapeau&#xa0;: sélectionnée</source>
        <translation>Flag: Picked</translation>
    </message>
    <message>
        <source>Drapeau&#xa0;: rejetée</source>
        <translation>Flag: Rejected</translation>
    </message>
    <message>
        <source>Drapeau&#xa0;: neutre</source>
        <translation>Flag: Unflagged</translation>
    </message>
    <message>
        <source>Ouvrir en Détails</source>
        <translation>Open in Detail View</translation>
    </message>
    <message>
        <source>Développer la photo courante</source>
        <translation>Develop Current Photo</translation>
    </message>
    <message>
        <source>Vue enquête</source>
        <translation>Survey View</translation>
    </message>
    <message>
        <source>Comparer</source>
        <translation>Compare</translation>
    </message>
    <message>
        <source>Vue enquête (depuis le Développement)</source>
        <translation>Survey View (from Develop)</translation>
    </message>
    <message>
        <source>Comparer (depuis le Développement)</source>
        <translation>Compare (from Develop)</translation>
    </message>
    <message>
        <source>Informations (mots-clés, IPTC)</source>
        <translation>Information (Keywords, IPTC)</translation>
    </message>
    <message>
        <source>Libellé&#xa0;: Rouge</source>
        <translation>Label: Red</translation>
    </message>
    <message>
        <source>Libellé&#xa0;: Jaune</source>
        <translation>Label: Yellow</translation>
    </message>
    <message>
        <source>Libellé&#xa0;: Vert</source>
        <translation>Label: Green</translation>
    </message>
    <message>
        <source>Libellé&#xa0;: Bleu</source>
        <translation>Label: Blue</translation>
    </message>
    <message>
        <source>Palette de commandes</source>
        <translation>Command Palette</translation>
    </message>
    <message>
        <source>Mode Grille</source>
        <translation>Grid Mode</translation>
    </message>
    <message>
        <source>Détail</source>
        <translation>Detail</translation>
    </message>
    <message>
        <source>Rechercher un nom de fichier</source>
        <translation>Search for a file name</translation>
    </message>
    <message>
        <source>Masques et retouches locales&#xa0;: ouvrez d&apos;abord une photo</source>
        <translation>Masks and local adjustments: open a photo first</translation>
    </message>
    <message>
        <source>Échec d&apos;écriture de la note (disque plein ou catalogue verrouillé&#xa0;?)</source>
        <translation>Failed to write the rating (disk full or catalogue locked?)</translation>
    </message>
    <message>
        <source>Échec d&apos;écriture du drapeau (disque plein ou catalogue verrouillé&#xa0;?)</source>
        <translation>Failed to write the flag (disk full or catalogue locked?)</translation>
    </message>
    <message>
        <source>Libellé&#xa0;: aucune photo sélectionnée</source>
        <translation>Label: no photo selected</translation>
    </message>
    <message>
        <source>Échec d&apos;écriture du libellé (disque plein ou catalogue verrouillé&#xa0;?)</source>
        <translation>Failed to write the label (disk full or catalogue locked?)</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>Édition</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Speed Edit, %1 armé&#xa0;: glissez horizontalement, puis relâchez %2 pour valider</source>
        <translation>Speed Edit, %1 armed: drag horizontally, then release %2 to apply</translation>
    </message>
    <message>
        <source>Speed Edit, %1 s&apos;utilise dans la vue Détails, sur une photo ouverte&#xa0;: maintenez %2 et glissez horizontalement</source>
        <translation>Speed Edit, %1 works in the Detail view, on an open photo: hold %2 and drag horizontally</translation>
    </message>
    <message>
        <source>Speed Edit, %1&#xa0;: Δ %2%3</source>
        <translation>Speed Edit, %1: Δ %2%3</translation>
    </message>
    <message>
        <source> (à valider)</source>
        <translation> (to apply)</translation>
    </message>
    <message>
        <source>Rien à annuler</source>
        <translation>Nothing to undo</translation>
    </message>
    <message>
        <source>Rien à rétablir</source>
        <translation>Nothing to redo</translation>
    </message>
    <message>
        <source>Copier les réglages&#xa0;: aucune photo visée</source>
        <translation>Copy settings: no target photo</translation>
    </message>
    <message>
        <source>Réglages illisibles (%1)</source>
        <translation>Unreadable settings (%1)</translation>
    </message>
    <message>
        <source>Copier les réglages&#xa0;: aucun groupe coché</source>
        <translation>Copy settings: no group ticked</translation>
    </message>
    <message>
        <source>Réglages copiés depuis %1 (%2)</source>
        <translation>Settings copied from %1 (%2)</translation>
    </message>
    <message>
        <source>groupe</source>
        <translation>group</translation>
    </message>
    <message>
        <source>, %1 aux réglages illisibles %2 %3</source>
        <translation>, %1 with unreadable settings %2 %3</translation>
    </message>
    <message>
        <source>laissée</source>
        <translation>left</translation>
    </message>
    <message>
        <source>intacte</source>
        <translation>intact</translation>
    </message>
    <message>
        <source>Coller les réglages&#xa0;: rien n&apos;a été copié</source>
        <translation>Paste settings: nothing has been copied</translation>
    </message>
    <message>
        <source>Coller les réglages&#xa0;: aucune photo sélectionnée</source>
        <translation>Paste settings: no photo selected</translation>
    </message>
    <message>
        <source>Réglages copiés illisibles (%1)</source>
        <translation>Copied settings unreadable (%1)</translation>
    </message>
    <message>
        <source>Coller les réglages&#xa0;: aucun groupe copié</source>
        <translation>Paste settings: no group copied</translation>
    </message>
    <message>
        <source>Réglages collés</source>
        <translation>Settings pasted</translation>
    </message>
    <message>
        <source>Réglages collés sur %1</source>
        <translation>Settings pasted to %1</translation>
    </message>
    <message>
        <source>, 1 retouchée depuis, laissée telle quelle</source>
        <translation>, 1 edited since, left as is</translation>
    </message>
    <message>
        <source>, %1 retouchées depuis, laissées telles quelles</source>
        <translation>, %1 edited since, left as is</translation>
    </message>
    <message>
        <source>, lot annulé, le reste est intact</source>
        <translation>, batch cancelled, the rest is untouched</translation>
    </message>
    <message>
        <source>Synchronisation automatique</source>
        <translation>Auto Sync</translation>
    </message>
    <message>
        <source>Synchronisation automatique&#xa0;: %1 %2</source>
        <translation>Auto sync: %1 %2</translation>
    </message>
    <message>
        <source>alignée</source>
        <translation>synced</translation>
    </message>
    <message>
        <source>Espace de travail appliqué</source>
        <translation>Workspace applied</translation>
    </message>
    <message>
        <source>Enregistrer l&apos;espace de travail</source>
        <translation>Save Workspace</translation>
    </message>
    <message>
        <source>Nom de la disposition&#xa0;:</source>
        <translation>Layout name:</translation>
    </message>
    <message>
        <source>Espace de travail «&#xa0;%1&#xa0;» enregistré</source>
        <translation>Workspace “%1” saved</translation>
    </message>
    <message>
        <source>Espace de travail introuvable&#xa0;: %1</source>
        <translation>Workspace not found: %1</translation>
    </message>
    <message>
        <source>Espace de travail «&#xa0;%1&#xa0;» appliqué</source>
        <translation>Workspace “%1” applied</translation>
    </message>
    <message>
        <source>Supprimer l&apos;espace de travail</source>
        <translation>Delete Workspace</translation>
    </message>
    <message>
        <source>Supprimer «&#xa0;%1&#xa0;»&#xa0;?</source>
        <translation>Delete “%1”?</translation>
    </message>
    <message>
        <source>Espace de travail «&#xa0;%1&#xa0;» supprimé</source>
        <translation>Workspace “%1” deleted</translation>
    </message>
    <message>
        <source>Réinitialiser les espaces de travail</source>
        <translation>Reset Workspaces</translation>
    </message>
    <message>
        <source>Supprimer tous les espaces de travail enregistrés&#xa0;?</source>
        <translation>Delete all saved workspaces?</translation>
    </message>
    <message>
        <source>Espaces de travail réinitialisés</source>
        <translation>Workspaces reset</translation>
    </message>
    <message>
        <source>Enregistrer la disposition actuelle…</source>
        <translation>Save Current Layout…</translation>
    </message>
    <message>
        <source>Supprimer</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Réinitialiser (tout supprimer)</source>
        <translation>Reset (Delete All)</translation>
    </message>
    <message>
        <source>Normale</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Confortable</source>
        <translation>Comfortable</translation>
    </message>
    <message>
        <source>Compacte</source>
        <translation>Compact</translation>
    </message>
    <message>
        <source>Densité de l&apos;interface&#xa0;: %1</source>
        <translation>Interface density: %1</translation>
    </message>
    <message>
        <source>Nom de fichier</source>
        <translation>File Name</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Rating</translation>
    </message>
    <message>
        <source>Date d&apos;import</source>
        <translation>Import Date</translation>
    </message>
    <message>
        <source>Inverse le sens du tri (croissant / décroissant)</source>
        <translation>Reverses the sort order (ascending / descending)</translation>
    </message>
    <message>
        <source>Catalogue en lecture seule (corruption détectée)&#xa0;: modification impossible</source>
        <translation>Read-only catalogue (corruption detected): cannot make changes</translation>
    </message>
    <message>
        <source>Une commande de lot est déjà en cours…</source>
        <translation>A batch command is already running…</translation>
    </message>
    <message>
        <source>%1%2: %3…</source>
        <translation>%1:%2%3…</translation>
    </message>
    <message>
        <source>Annulé%1: %2</source>
        <translation>Undone:%1%2</translation>
    </message>
    <message>
        <source>Rétabli%1: %2</source>
        <translation>Redone:%1%2</translation>
    </message>
    <message>
        <source>%1, rien à faire%2: photos retouchées depuis</source>
        <translation>%1, nothing to do:%2photos edited since</translation>
    </message>
    <message>
        <source>Annuler%1: %2</source>
        <translation>Undo:%1%2</translation>
    </message>
    <message>
        <source>Rétablir%1: %2</source>
        <translation>Redo:%1%2</translation>
    </message>
    <message>
        <source>Rétablir</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>, %1 %2&#xa0;: réglages illisibles</source>
        <translation>, %1 %2: unreadable settings</translation>
    </message>
    <message>
        <source>, échec d&apos;écriture sur %1</source>
        <translation>, failed to write to %1</translation>
    </message>
    <message>
        <source>Moderniser les retouches</source>
        <translation>Modernise Edits</translation>
    </message>
    <message>
        <source>Pivoter à gauche</source>
        <translation>Rotate Left</translation>
    </message>
    <message>
        <source>Pivoter à droite</source>
        <translation>Rotate Right</translation>
    </message>
    <message>
        <source>%1&#xa0;: aucune photo sélectionnée</source>
        <translation>%1: no photo selected</translation>
    </message>
    <message>
        <source>%1&#xa0;: annulé, aucune photo pivotée</source>
        <translation>%1: cancelled, no photo rotated</translation>
    </message>
    <message>
        <source>%1&#xa0;: rien à faire dans la sélection</source>
        <translation>%1: nothing to do in the selection</translation>
    </message>
    <message>
        <source>%1&#xa0;: %2 %3</source>
        <translation>%1: %2 %3</translation>
    </message>
    <message>
        <source>pivotée</source>
        <translation>rotated</translation>
    </message>
    <message>
        <source>La sélection ne contient aucune retouche héritée.</source>
        <translation>The selection contains no legacy edits.</translation>
    </message>
    <message>
        <source>Repasse %1 dans le rendu amélioré, sur %2.</source>
        <translation>Moves %1 to the improved rendering, across %2.</translation>
    </message>
    <message>
        <source>retouche</source>
        <translation>edit</translation>
    </message>
    <message>
        <source>Moderniser les retouches&#xa0;: aucune photo sélectionnée</source>
        <translation>Modernise edits: no photo selected</translation>
    </message>
    <message>
        <source>Moderniser les retouches&#xa0;: annulé, aucune photo modifiée</source>
        <translation>Modernise edits: cancelled, no photo changed</translation>
    </message>
    <message>
        <source>Moderniser les retouches&#xa0;: rien à faire dans la sélection</source>
        <translation>Modernise edits: nothing to do in the selection</translation>
    </message>
    <message>
        <source>%1 %2 sur %3</source>
        <translation>%1 %2 across %3</translation>
    </message>
    <message>
        <source>modernisée</source>
        <translation>modernised</translation>
    </message>
    <message>
        <source>Mettre à jour le rendu%1: aucune photo sélectionnée</source>
        <translation>Update rendering:%1no photo selected</translation>
    </message>
    <message>
        <source>Rendu version 9 sur %1</source>
        <translation>Rendering version 9 applied to %1</translation>
    </message>
    <message>
        <source>Mettre à jour le rendu</source>
        <translation>Update Rendering</translation>
    </message>
    <message>
        <source>Rendu version 9</source>
        <translation>Rendering Version 9</translation>
    </message>
    <message>
        <source>Coller de la précédente&#xa0;: aucune photo sélectionnée</source>
        <translation>Paste from previous: no photo selected</translation>
    </message>
    <message>
        <source>Coller de la précédente&#xa0;: pas de photo avant celle-ci</source>
        <translation>Paste from previous: no photo before this one</translation>
    </message>
    <message>
        <source>Coller de la précédente&#xa0;: réglages illisibles</source>
        <translation>Paste from previous: unreadable settings</translation>
    </message>
    <message>
        <source>Réglages de %1 collés sur %2</source>
        <translation>Settings from %1 pasted to %2</translation>
    </message>
    <message>
        <source>Coller de la précédente</source>
        <translation>Paste from Previous</translation>
    </message>
    <message>
        <source>Réglages de la photo précédente</source>
        <translation>Settings from the Previous Photo</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>créée</source>
        <translation>created</translation>
    </message>
    <message>
        <source>Fichier</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Affichage</source>
        <translation>View</translation>
    </message>
    <message>
        <source>Photo</source>
        <translation>Photo</translation>
    </message>
    <message>
        <source>Métadonnées</source>
        <translation>Metadata</translation>
    </message>
    <message>
        <source>Préférences…</source>
        <translation>Preferences…</translation>
    </message>
    <message>
        <source>Règle le démarrage, les aperçus, les XMP, l&apos;import et l&apos;impression</source>
        <translation>Sets up startup, previews, XMP, import and printing</translation>
    </message>
    <message>
        <source>Aide</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Ouvrir un catalogue…</source>
        <translation>Open Catalogue…</translation>
    </message>
    <message>
        <source>Nouvelle session…</source>
        <translation>New Session…</translation>
    </message>
    <message>
        <source>Crée un dossier de travail portable (Capture, Sélection, Sortie, Corbeille) avec son propre catalogue.</source>
        <translation>Creates a portable working folder (Capture, Selects, Output, Trash) with its own catalogue.</translation>
    </message>
    <message>
        <source>Ouvrir une session…</source>
        <translation>Open Session…</translation>
    </message>
    <message>
        <source>Reconnecter un dossier…</source>
        <translation>Reconnect Folder…</translation>
    </message>
    <message>
        <source>Importer un catalogue Lightroom…</source>
        <translation>Import Lightroom Catalogue…</translation>
    </message>
    <message>
        <source>Importe dossiers, collections, notes et mots-clés d&apos;un catalogue Lightroom Classic.</source>
        <translation>Imports folders, collections, ratings and keywords from a Lightroom Classic catalogue.</translation>
    </message>
    <message>
        <source>Importer une LUT .cube…</source>
        <translation>Import .cube LUT…</translation>
    </message>
    <message>
        <source>Ajoute des fichiers .cube à la bibliothèque des simulations, groupe «&#xa0;LUT importées&#xa0;». Vous pouvez aussi les déposer sur la fenêtre.</source>
        <translation>Adds .cube files to the simulation library, in the “Imported LUTs” group. You can also drop them onto the window.</translation>
    </message>
    <message>
        <source>Capture connectée…</source>
        <translation>Tethered Capture…</translation>
    </message>
    <message>
        <source>Pilote un boîtier branché en USB, les photos arrivent directement au catalogue.</source>
        <translation>Controls a camera connected over USB; photos go straight into the catalogue.</translation>
    </message>
    <message>
        <source>Copie les photos de la session et leurs réglages dans un catalogue maître de votre choix.</source>
        <translation>Copies the session&apos;s photos and their settings into a master catalogue of your choice.</translation>
    </message>
    <message>
        <source>Dossiers surveillés…</source>
        <translation>Watched Folders…</translation>
    </message>
    <message>
        <source>Importe automatiquement les nouveaux fichiers des dossiers choisis.</source>
        <translation>Automatically imports new files from the chosen folders.</translation>
    </message>
    <message>
        <source>Synchroniser le catalogue…</source>
        <translation>Sync Catalogue…</translation>
    </message>
    <message>
        <source>Synchronise réglages et métadonnées entre vos machines via un dossier commun (Drive, NAS…)</source>
        <translation>Syncs settings and metadata between your computers via a shared folder (Drive, NAS…)</translation>
    </message>
    <message>
        <source>Extensions…</source>
        <translation>Extensions…</translation>
    </message>
    <message>
        <source>Activer les extensions, régler leurs permissions et lire leurs journaux</source>
        <translation>Enable extensions, set their permissions and read their logs</translation>
    </message>
    <message>
        <source>Réparer le catalogue…</source>
        <translation>Repair Catalogue…</translation>
    </message>
    <message>
        <source>Reconstruit un catalogue neuf avec tout ce qui reste lisible dans l&apos;original</source>
        <translation>Rebuilds a fresh catalogue with everything still readable in the original</translation>
    </message>
    <message>
        <source>Nettoyer les données inutilisées…</source>
        <translation>Clean Up Unused Data…</translation>
    </message>
    <message>
        <source>Supprime les remplissages génératifs que plus aucune photo ni aucun historique n&apos;utilise</source>
        <translation>Deletes generative fills that no photo or history uses any more</translation>
    </message>
    <message>
        <source>Seconde fenêtre</source>
        <translation>Second Window</translation>
    </message>
    <message>
        <source>Ouvre une seconde fenêtre de la bibliothèque, en plein écran sur l&apos;autre moniteur s&apos;il existe</source>
        <translation>Opens a second library window, full screen on the other monitor if there is one</translation>
    </message>
    <message>
        <source>Déplacer la seconde fenêtre sur l&apos;écran suivant</source>
        <translation>Move Second Window to Next Screen</translation>
    </message>
    <message>
        <source>Passe la seconde fenêtre sur le moniteur suivant</source>
        <translation>Moves the second window to the next monitor</translation>
    </message>
    <message>
        <source>Personnaliser le panneau d&apos;édition…</source>
        <translation>Customise Edit Panel…</translation>
    </message>
    <message>
        <source>Masque le JPEG boîtier quand son RAW est au catalogue (pastille +J sur le RAW)</source>
        <translation>Hides the camera JPEG when its RAW is in the catalogue (+J badge on the RAW)</translation>
    </message>
    <message>
        <source>Trier par</source>
        <translation>Sort By</translation>
    </message>
    <message>
        <source>Masque de mise au point</source>
        <translation>Focus Mask</translation>
    </message>
    <message>
        <source>Superpose une carte des zones nettes sur l&apos;aperçu de la vue Détails</source>
        <translation>Overlays a map of the sharp areas on the Detail view preview</translation>
    </message>
    <message>
        <source>Masque de mise au point activé</source>
        <translation>Focus mask on</translation>
    </message>
    <message>
        <source>Masque de mise au point désactivé</source>
        <translation>Focus mask off</translation>
    </message>
    <message>
        <source>Épreuvage écran</source>
        <translation>Soft Proofing</translation>
    </message>
    <message>
        <source>Montre l&apos;image comme le profil réglé dans les Préférences la rendrait (Général, Épreuvage écran)</source>
        <translation>Shows the image as the profile set in Preferences would render it (General, Soft Proofing)</translation>
    </message>
    <message>
        <source>Épreuvage écran activé</source>
        <translation>Soft proofing on</translation>
    </message>
    <message>
        <source>Épreuvage écran désactivé</source>
        <translation>Soft proofing off</translation>
    </message>
    <message>
        <source>Réglages d’épreuvage…</source>
        <translation>Soft Proofing Settings…</translation>
    </message>
    <message>
        <source>Plein écran</source>
        <translation>Full Screen</translation>
    </message>
    <message>
        <source>Espaces de travail</source>
        <translation>Workspaces</translation>
    </message>
    <message>
        <source>Densité de l&apos;interface</source>
        <translation>Interface Density</translation>
    </message>
    <message>
        <source>Raccourcis clavier…</source>
        <translation>Keyboard Shortcuts…</translation>
    </message>
    <message>
        <source>Réassigner les raccourcis et importer ou exporter un jeu</source>
        <translation>Reassign shortcuts and import or export a set</translation>
    </message>
    <message>
        <source>Annuler</source>
        <comment>menu Photo, défaire la dernière modification</comment>
        <translation>Undo</translation>
    </message>
    <message>
        <source>Créer une copie virtuelle</source>
        <translation>Create Virtual Copy</translation>
    </message>
    <message>
        <source>Crée une seconde version de la photo sans dupliquer le fichier</source>
        <translation>Creates a second version of the photo without duplicating the file</translation>
    </message>
    <message>
        <source>Fusionner en HDR…</source>
        <translation>Merge to HDR…</translation>
    </message>
    <message>
        <source>Fusionne un bracketing d&apos;expositions en un DNG HDR retouchable comme un RAW</source>
        <translation>Merges an exposure bracket into an HDR DNG that can be edited like a RAW</translation>
    </message>
    <message>
        <source>Fusionner les séries HDR…</source>
        <translation>Merge HDR Series…</translation>
    </message>
    <message>
        <source>Trouve les bracketings de la sélection et fusionne chacun en un DNG HDR</source>
        <translation>Finds the brackets in the selection and merges each one into an HDR DNG</translation>
    </message>
    <message>
        <source>Assembler en panorama…</source>
        <translation>Merge to Panorama…</translation>
    </message>
    <message>
        <source>Assemble des vues qui se chevauchent en un panorama DNG retouchable</source>
        <translation>Stitches overlapping shots into an editable panorama DNG</translation>
    </message>
    <message>
        <source>Fusion de mise au point…</source>
        <translation>Focus Stacking…</translation>
    </message>
    <message>
        <source>Fusionne des vues nettes sur des plans différents en une image nette partout</source>
        <translation>Merges shots focused at different distances into an image sharp throughout</translation>
    </message>
    <message>
        <source>Cadre de référence (LCC)…</source>
        <translation>Reference Frame (LCC)…</translation>
    </message>
    <message>
        <source>Mémorisez une photo de plaque diffusante pour corriger l&apos;éclairage inégal de la série</source>
        <translation>Store a photo of a diffuser plate to correct uneven lighting across the series</translation>
    </message>
    <message>
        <source>Enregistrer comme réglages par défaut de l&apos;appareil…</source>
        <translation>Save as Camera Default Settings…</translation>
    </message>
    <message>
        <source>Fait de ces réglages le défaut des photos non retouchées de ce boîtier</source>
        <translation>Makes these settings the default for unedited photos from this camera</translation>
    </message>
    <message>
        <source>Synchronisation automatique de la sélection</source>
        <translation>Auto Sync Selection</translation>
    </message>
    <message>
        <source>Avec plusieurs photos sélectionnées, chaque réglage s&apos;applique aussi aux autres</source>
        <translation>With several photos selected, each adjustment also applies to the others</translation>
    </message>
    <message>
        <source>Synchronisation automatique activée</source>
        <translation>Auto sync on</translation>
    </message>
    <message>
        <source>Synchronisation automatique désactivée</source>
        <translation>Auto sync off</translation>
    </message>
    <message>
        <source>Développement rapide…</source>
        <translation>Quick Develop…</translation>
    </message>
    <message>
        <source>Ajuste toute la sélection en relatif (+/-) sans ouvrir la vue Détails</source>
        <translation>Adjusts the whole selection relatively (+/-) without opening the Detail view</translation>
    </message>
    <message>
        <source>Retouche auto…</source>
        <translation>Auto Edit…</translation>
    </message>
    <message>
        <source>Pose une base globale (exposition, balance des blancs, tons) apprise de vos retouches</source>
        <translation>Sets a global base (exposure, white balance, tones) learnt from your edits</translation>
    </message>
    <message>
        <source>Corriger la base</source>
        <translation>Correct Base</translation>
    </message>
    <message>
        <source>Mettre à jour le rendu (version 9)</source>
        <translation>Update Rendering (Version 9)</translation>
    </message>
    <message>
        <source>Rendu de base calé sur le JPEG du boîtier, pour les photos sélectionnées.</source>
        <translation>Base rendering matched to the camera JPEG, for the selected photos.</translation>
    </message>
    <message>
        <source>Recadrage automatique…</source>
        <translation>Auto Crop…</translation>
    </message>
    <message>
        <source>Recadre la sélection d&apos;après la ligne des yeux, au format choisi.</source>
        <translation>Crops the selection based on the eye line, to the chosen ratio.</translation>
    </message>
    <message>
        <source>Coller les réglages de la photo précédente</source>
        <translation>Paste Settings from Previous Photo</translation>
    </message>
    <message>
        <source>Copier l&apos;état courant vers Avant</source>
        <translation>Copy Current State to Before</translation>
    </message>
    <message>
        <source>Fige les réglages actuels comme «&#xa0;avant&#xa0;» de comparaison (B)</source>
        <translation>Freezes the current settings as the comparison “before” (B)</translation>
    </message>
    <message>
        <source>Avant/Après%1: aucune photo ouverte en Détails</source>
        <translation>Before/After:%1no photo open in Detail view</translation>
    </message>
    <message>
        <source>Utiliser comme référence Avant (vue Détails)</source>
        <translation>Use as Before Reference (Detail View)</translation>
    </message>
    <message>
        <source>Prend la photo sélectionnée comme «&#xa0;avant&#xa0;» de la photo ouverte (B pour comparer)</source>
        <translation>Uses the selected photo as the “before” of the open photo (B to compare)</translation>
    </message>
    <message>
        <source>Référence Avant%1: aucune photo ouverte en Détails</source>
        <translation>Before reference:%1no photo open in Detail view</translation>
    </message>
    <message>
        <source>Permuter Avant/Après</source>
        <translation>Swap Before/After</translation>
    </message>
    <message>
        <source>Échange les réglages courants et la référence Avant</source>
        <translation>Swaps the current settings and the Before reference</translation>
    </message>
    <message>
        <source>Exporter…</source>
        <translation>Export…</translation>
    </message>
    <message>
        <source>Modifier dans une autre application…</source>
        <translation>Edit in Another Application…</translation>
    </message>
    <message>
        <source>Ouvre une copie TIFF 16 bits retouchée dans l&apos;application de votre choix</source>
        <translation>Opens an edited 16-bit TIFF copy in the application of your choice</translation>
    </message>
    <message>
        <source>Choisir l&apos;application d&apos;édition externe…</source>
        <translation>Choose External Editor…</translation>
    </message>
    <message>
        <source>Galerie web…</source>
        <translation>Web Gallery…</translation>
    </message>
    <message>
        <source>Crée une galerie web où le client choisit ses photos par cœurs</source>
        <translation>Creates a web gallery where the client picks photos with hearts</translation>
    </message>
    <message>
        <source>Rouvrir un ensemble publié…</source>
        <translation>Reopen Published Set…</translation>
    </message>
    <message>
        <source>Ouvre une galerie publiée pour republier seulement les photos nouvelles ou modifiées</source>
        <translation>Opens a published gallery to republish only new or changed photos</translation>
    </message>
    <message>
        <source>Planche-contact PDF…</source>
        <translation>PDF Contact Sheet…</translation>
    </message>
    <message>
        <source>Imprimer…</source>
        <translation>Print…</translation>
    </message>
    <message>
        <source>Imprime la sélection en pleine résolution, sur papier ou en PDF</source>
        <translation>Prints the selection at full resolution, on paper or to PDF</translation>
    </message>
    <message>
        <source>Livre photo…</source>
        <translation>Photo Book…</translation>
    </message>
    <message>
        <source>Compose un livre photo et l&apos;exporte en PDF</source>
        <translation>Lays out a photo book and exports it as PDF</translation>
    </message>
    <message>
        <source>Diaporama…</source>
        <translation>Slideshow…</translation>
    </message>
    <message>
        <source>Compose un diaporama et l&apos;exporte en vidéo MP4</source>
        <translation>Lays out a slideshow and exports it as an MP4 video</translation>
    </message>
    <message>
        <source>Rechercher les doublons…</source>
        <translation>Find Duplicates…</translation>
    </message>
    <message>
        <source>Repère les photos semblables par leur contenu et propose des piles à valider</source>
        <translation>Finds photos with similar content and suggests stacks to confirm</translation>
    </message>
    <message>
        <source>Retirer du catalogue…</source>
        <translation>Remove from Catalogue…</translation>
    </message>
    <message>
        <source>Retire la sélection du catalogue, les fichiers restent sur le disque</source>
        <translation>Removes the selection from the catalogue; the files stay on disk</translation>
    </message>
    <message>
        <source>Envoyer cette photo à %1…</source>
        <translation>Send This Photo to %1…</translation>
    </message>
    <message>
        <source>Envoie l&apos;original, ses réglages et un commentaire à %1, après votre accord</source>
        <translation>Sends the original, its settings and a comment to %1, after your approval</translation>
    </message>
    <message>
        <source>Réglages par défaut%1: photo sans modèle de boîtier connu</source>
        <translation>Default settings:%1photo has no known camera model</translation>
    </message>
    <message>
        <source>Réglages par défaut de l&apos;appareil</source>
        <translation>Camera Default Settings</translation>
    </message>
    <message>
        <source>Figer les réglages de %1 comme point de départ&#xa0;?</source>
        <translation>Freeze the settings of %1 as a starting point?</translation>
    </message>
    <message>
        <source>Boîtier%1: %2. La géométrie et les retouches locales ne sont jamais reprises.</source>
        <translation>Camera:%1%2. Geometry and local adjustments are never carried over.</translation>
    </message>
    <message>
        <source>Pour ce boîtier</source>
        <translation>For This Camera</translation>
    </message>
    <message>
        <source>Boîtier + objectif</source>
        <translation>Camera + Lens</translation>
    </message>
    <message>
        <source>Réglages par défaut enregistrés pour %1</source>
        <translation>Default settings saved for %1</translation>
    </message>
    <message>
        <source>Réglages par défaut%1: %2</source>
        <translation>Default settings:%1%2</translation>
    </message>
    <message>
        <source>Écrire les sidecars XMP de la sélection</source>
        <translation>Write XMP Sidecars for Selection</translation>
    </message>
    <message>
        <source>Écrit note, libellé et mots-clés dans un fichier .xmp à côté de chaque original</source>
        <translation>Writes rating, label and keywords to an .xmp file next to each original</translation>
    </message>
    <message>
        <source>Libellé couleur</source>
        <translation>Colour Label</translation>
    </message>
    <message>
        <source>Synchroniser une trace GPX…</source>
        <translation>Sync GPX Track…</translation>
    </message>
    <message>
        <source>Géolocalise la sélection d&apos;après une trace GPS (.gpx)</source>
        <translation>Geotags the selection from a GPS track (.gpx)</translation>
    </message>
    <message>
        <source>Carte…</source>
        <translation>Map…</translation>
    </message>
    <message>
        <source>Affiche sur une carte les photos géolocalisées de la sélection</source>
        <translation>Shows the selection&apos;s geotagged photos on a map</translation>
    </message>
    <message>
        <source>Supprimer les coordonnées GPS</source>
        <translation>Remove GPS Coordinates</translation>
    </message>
    <message>
        <source>Retire les coordonnées GPS des sidecars XMP de la sélection</source>
        <translation>Removes the GPS coordinates from the selection&apos;s XMP sidecars</translation>
    </message>
    <message>
        <source>Carte%1: aucune photo géolocalisée dans la sélection (synchronisez une trace GPX d&apos;abord)</source>
        <translation>Map:%1no geotagged photo in the selection (sync a GPX track first)</translation>
    </message>
    <message>
        <source>GPS%1: aucune photo sélectionnée</source>
        <translation>GPS:%1no photo selected</translation>
    </message>
    <message>
        <source>Coordonnées GPS retirées de %1</source>
        <translation>GPS coordinates removed from %1</translation>
    </message>
    <message>
        <source>sidecar</source>
        <translation>sidecar</translation>
    </message>
    <message>
        <source>Rechercher les mises à jour…</source>
        <translation>Check for Updates…</translation>
    </message>
    <message>
        <source>Mises à jour</source>
        <translation>Updates</translation>
    </message>
    <message>
        <source>Rapports de diagnostic…</source>
        <translation>Diagnostic Reports…</translation>
    </message>
    <message>
        <source>Catalogues</source>
        <translation>Catalogues</translation>
    </message>
    <message>
        <source>Sessions</source>
        <translation>Sessions</translation>
    </message>
    <message>
        <source>Maintenance</source>
        <translation>Maintenance</translation>
    </message>
    <message>
        <source>Organisation de l’espace</source>
        <translation>Layout</translation>
    </message>
    <message>
        <source>Réglages</source>
        <comment>sous-menu du menu Photo</comment>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Fusion</source>
        <translation>Merge</translation>
    </message>
    <message>
        <source>Fusion de mise au point (%1)…</source>
        <translation>Focus Stacking (%1)…</translation>
    </message>
    <message>
        <source>Avant/Après</source>
        <translation>Before/After</translation>
    </message>
    <message>
        <source>Livraison</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>Bien démarrer…</source>
        <translation>Getting Started…</translation>
    </message>
    <message>
        <source>Bien démarrer</source>
        <translation>Getting Started</translation>
    </message>
    <message>
        <source>1. Importez votre séance. Copiez les fichiers depuis une carte, ou référencez un dossier déjà sur votre disque.

2. Ouvrez Auto et choisissez la portée. Tri propose une sélection sans supprimer les fichiers. Relisez les cas à vérifier et les rafales, puis validez les retenues.

3. Recadrage cadre les retenues, puis Rendu applique le style. Les réglages restent modifiables dans Retouche. Comparez avec Avant/Après (B).

4. Relisez les photos, puis exportez une copie au format souhaité. Les originaux restent conservés.</source>
        <translation>1. Import your shoot. Copy the files from a card, or reference a folder already on your disk.

2. Open Auto and choose the scope. Cull suggests a selection without deleting files. Review the cases to check and the bursts, then confirm the keepers.

3. Crop frames the keepers, then Look applies the style. Settings remain editable in Edit. Compare with Before/After (B).

4. Review the photos, then export a copy in the format you want. The originals are kept.</translation>
    </message>
    <message>
        <source>Panneau Auto</source>
        <translation>Auto Panel</translation>
    </message>
    <message>
        <source>Relecture Auto</source>
        <translation>Auto Review</translation>
    </message>
    <message>
        <source>Auto sur %1…</source>
        <translation>Auto on %1…</translation>
    </message>
    <message>
        <source>Retouche auto de %1…</source>
        <translation>Auto editing %1…</translation>
    </message>
    <message>
        <source>Retouche auto&#xa0;: %1 %2</source>
        <translation>Auto edit: %1 %2</translation>
    </message>
    <message>
        <source>réglée</source>
        <translation>adjusted</translation>
    </message>
    <message>
        <source>, %1 à vérifier</source>
        <translation>, %1 to check</translation>
    </message>
    <message>
        <source>Retour aux réglages d&apos;avant…</source>
        <translation>Returning to the previous settings…</translation>
    </message>
    <message>
        <source>Retouche auto%1: %2 %3 à leurs réglages d&apos;avant</source>
        <translation>Auto edit:%1%2 %3 to their previous settings</translation>
    </message>
    <message>
        <source>revenue</source>
        <translation>returned</translation>
    </message>
    <message>
        <source>, %1 d&apos;écriture (catalogue verrouillé ou disque plein%2?)</source>
        <translation>, %1 while writing (catalogue locked or disk%2full?)</translation>
    </message>
    <message>
        <source>échec</source>
        <translation>failure</translation>
    </message>
    <message>
        <source>, retour annulé</source>
        <translation>, return cancelled</translation>
    </message>
    <message>
        <source>Auto%1: aucune photo sélectionnée</source>
        <translation>Auto:%1no photo selected</translation>
    </message>
    <message>
        <source>Retouche auto déjà en cours…</source>
        <translation>Auto edit already running…</translation>
    </message>
    <message>
        <source>Appliquer l&apos;Auto</source>
        <translation>Apply Auto</translation>
    </message>
    <message>
        <source>Panneau Auto (Tri, Recadrage, Rendu)</source>
        <translation>Auto Panel (Sort, Crop, Rendering)</translation>
    </message>
    <message>
        <source>Preset de l&apos;Auto</source>
        <translation>Auto Preset</translation>
    </message>
    <message>
        <source>Balance des blancs de l&apos;Auto</source>
        <translation>Auto White Balance Source</translation>
    </message>
    <message>
        <source>Boîtier</source>
        <translation>As Shot</translation>
    </message>
    <message>
        <source>Automatique</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>Boîtier ajusté</source>
        <translation>As Shot, Adjusted</translation>
    </message>
    <message>
        <source>Conserver la balance actuelle</source>
        <translation>Keep the Current Balance</translation>
    </message>
    <message>
        <source>Auto%1: balance des blancs «&#xa0;%2&#xa0;»</source>
        <translation>Auto:%1white balance “%2”</translation>
    </message>
    <message>
        <source>Chaleur</source>
        <translation>Warmth</translation>
    </message>
    <message>
        <source>0 K (boîtier)</source>
        <translation>0 K (as shot)</translation>
    </message>
    <message>
        <source>Auto%1: boîtier ajusté de %2</source>
        <translation>Auto:%1as shot adjusted by %2</translation>
    </message>
    <message>
        <source>Caler l&apos;Auto sur cette photo</source>
        <translation>Match Auto to This Photo</translation>
    </message>
    <message>
        <source>Revenir à l&apos;Auto par défaut</source>
        <translation>Back to Default Auto</translation>
    </message>
    <message>
        <source>Pipette de balance des blancs</source>
        <translation>White Balance Picker</translation>
    </message>
    <message>
        <source>Balance des blancs automatique</source>
        <translation>Automatic White Balance</translation>
    </message>
    <message>
        <source>Appliquer l&apos;Auto à la sélection</source>
        <translation>Apply Auto to Selection</translation>
    </message>
    <message>
        <source>Mode auto appris</source>
        <translation>Learned Auto Mode</translation>
    </message>
    <message>
        <source>Appliquer le mode auto appris</source>
        <translation>Apply Learned Auto Mode</translation>
    </message>
    <message>
        <source>Base seule</source>
        <translation>Base Only</translation>
    </message>
    <message>
        <source>Réglages de la base…</source>
        <translation>Base Settings…</translation>
    </message>
    <message>
        <source>Mode auto sur plusieurs photos…</source>
        <translation>Auto Mode on Several Photos…</translation>
    </message>
    <message>
        <source>Auto%1: sans preset</source>
        <translation>Auto:%1no preset</translation>
    </message>
    <message>
        <source>Auto%1: preset «&#xa0;%2&#xa0;»</source>
        <translation>Auto:%1preset “%2”</translation>
    </message>
    <message>
        <source>Aucun preset</source>
        <translation>No Preset</translation>
    </message>
    <message>
        <source>Par défaut%1: %2</source>
        <translation>Default:%1%2</translation>
    </message>
    <message>
        <source>Par défaut%1: %2 (absent de vos presets)</source>
        <translation>Default:%1%2 (not among your presets)</translation>
    </message>
    <message>
        <source>Sans groupe</source>
        <translation>No Group</translation>
    </message>
    <message>
        <source>Caler l&apos;Auto%1: ouvrez d&apos;abord un catalogue</source>
        <translation>Match Auto:%1open a catalogue first</translation>
    </message>
    <message>
        <source>Caler l&apos;Auto%1: ouvrez d&apos;abord une photo en Retouche</source>
        <translation>Match Auto:%1open a photo in Develop first</translation>
    </message>
    <message>
        <source>Auto%1: ouvrez d&apos;abord un catalogue</source>
        <translation>Auto:%1open a catalogue first</translation>
    </message>
    <message>
        <source>Auto par défaut%1: preset «&#xa0;Ardelune Edit&#xa0;», posemètre, balance du boîtier.</source>
        <translation>Default Auto:%1“Ardelune Edit” preset, light meter, as-shot white balance.</translation>
    </message>
    <message>
        <source>Corriger la base%1: sélectionnez des photos dans la bibliothèque</source>
        <translation>Correct the base:%1select photos in the library</translation>
    </message>
    <message>
        <source>Retouche auto%1: aucune photo sélectionnée, choisissez-les dans le mode auto</source>
        <translation>Auto edit:%1no photo selected, choose them in auto mode</translation>
    </message>
    <message>
        <source>Profil de style enregistré à côté du catalogue</source>
        <translation>Style profile saved next to the catalogue</translation>
    </message>
    <message>
        <source>Profil de style</source>
        <translation>Style Profile</translation>
    </message>
    <message>
        <source>Échec d&apos;écriture du profil de style (%1)%2: dossier en lecture seule ou disque plein%2?</source>
        <translation>Failed to write the style profile (%1):%2read-only folder or disk%2full?</translation>
    </message>
    <message>
        <source>Presets%1: %2, %3</source>
        <translation>Presets:%1%2, %3</translation>
    </message>
    <message>
        <source>preset</source>
        <translation>preset</translation>
    </message>
    <message>
        <source>ajouté</source>
        <translation>added</translation>
    </message>
    <message>
        <source>ignoré</source>
        <translation>skipped</translation>
    </message>
    <message>
        <source>Ce catalogue ne contient aucune photo.</source>
        <translation>This catalogue contains no photos.</translation>
    </message>
    <message>
        <source>Auto en cours…</source>
        <translation>Auto running…</translation>
    </message>
    <message>
        <source>Ouvrir ou fermer le panneau Auto</source>
        <translation>Open or close the Auto panel</translation>
    </message>
    <message>
        <source>Ouvre ou ferme le panneau Auto. Choisissez un mode puis appliquez-le aux photos visées.</source>
        <translation>Opens or closes the Auto panel. Choose a mode, then apply it to the targeted photos.</translation>
    </message>
    <message>
        <source>Ouvrez un catalogue pour utiliser l&apos;Auto.</source>
        <translation>Open a catalogue to use Auto.</translation>
    </message>
    <message>
        <source>Le catalogue est en lecture seule.</source>
        <translation>The catalogue is read-only.</translation>
    </message>
    <message>
        <source>Ouvre ou ferme le panneau Auto. Appui long, clic droit ou touche Menu%1: paramètres.</source>
        <translation>Opens or closes the Auto panel. Long press, right-click or Menu key:%1settings.</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>Créez d&apos;abord un catalogue (%1).</source>
        <translation>Create a catalogue first (%1).</translation>
    </message>
    <message>
        <source>Livre photo&#xa0;: aucune photo</source>
        <translation>Photo book: no photos</translation>
    </message>
    <message>
        <source>Aucun ensemble publié pour l&apos;instant</source>
        <translation>No published set yet</translation>
    </message>
    <message>
        <source>Ensembles publiés</source>
        <translation>Published Sets</translation>
    </message>
    <message>
        <source>Aucune galerie n&apos;a encore été publiée. Publiez une galerie (Photo &gt; Galerie web…)&#xa0;: elle apparaîtra ici comme ensemble republiable.</source>
        <translation>No gallery has been published yet. Publish a gallery (Photo &gt; Web Gallery…): it will appear here as a set that can be republished.</translation>
    </message>
    <message>
        <source>Rouvrir un ensemble publié (état et republication)&#xa0;:</source>
        <translation>Reopen a published set (status and republishing):</translation>
    </message>
    <message>
        <source>Rouge</source>
        <translation>Red</translation>
    </message>
    <message>
        <source>Jaune</source>
        <translation>Yellow</translation>
    </message>
    <message>
        <source>Vert</source>
        <translation>Green</translation>
    </message>
    <message>
        <source>Bleu</source>
        <translation>Blue</translation>
    </message>
    <message>
        <source>Violet</source>
        <translation>Purple</translation>
    </message>
    <message>
        <source>Aucun</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Importer une LUT .cube</source>
        <translation>Import .cube LUT</translation>
    </message>
    <message>
        <source>LUT .cube (*.cube)</source>
        <translation>.cube LUT (*.cube)</translation>
    </message>
    <message>
        <source>Un import est en cours</source>
        <translation>An import is running</translation>
    </message>
    <message>
        <source>Quitter l&apos;arrête. Les photos déjà copiées, vérifiées et cataloguées sont gardées.</source>
        <translation>Quitting stops it. Photos already copied, verified and catalogued are kept.</translation>
    </message>
    <message>
        <source>Continuer l&apos;import</source>
        <translation>Continue Import</translation>
    </message>
    <message>
        <source>Arrêter et quitter</source>
        <translation>Stop and Quit</translation>
    </message>
    <message>
        <source>Exporter&#xa0;: aucune photo sélectionnée</source>
        <translation>Export: no photo selected</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>fichier</source>
        <translation>file</translation>
    </message>
    <message>
        <source>%1 de ce lot existe déjà dans le dossier de destination.</source>
        <translation>%1 of this batch already exists in the destination folder.</translation>
    </message>
    <message>
        <source>%1 de ce lot existent déjà dans le dossier de destination.</source>
        <translation>%1 of this batch already exist in the destination folder.</translation>
    </message>
    <message>
        <source>Reprendre saute les photos déjà exportées (reprise d&apos;un lot interrompu). Tout ré-exporter crée des copies numérotées (-2, -3…).</source>
        <translation>Resume skips the photos already exported (resuming an interrupted batch). Re-export All creates numbered copies (-2, -3…).</translation>
    </message>
    <message>
        <source>Reprendre (%1 %2)</source>
        <translation>Resume (%1 %2)</translation>
    </message>
    <message>
        <source>restante</source>
        <translation>remaining</translation>
    </message>
    <message>
        <source>Tout ré-exporter</source>
        <translation>Re-export All</translation>
    </message>
    <message>
        <source>Export mis en file (%1)…</source>
        <translation>Export queued (%1)…</translation>
    </message>
    <message>
        <source>Export terminé avec %1</source>
        <translation>Export finished with %1</translation>
    </message>
    <message>
        <source>avertissement</source>
        <translation>warning</translation>
    </message>
    <message>
        <source>Avertissements d&apos;export</source>
        <translation>Export Warnings</translation>
    </message>
    <message>
        <source>Erreurs d&apos;export</source>
        <translation>Export Errors</translation>
    </message>
    <message>
        <source>Édition externe%1: une préparation est déjà en cours</source>
        <translation>External editing:%1a preparation is already running</translation>
    </message>
    <message>
        <source>Édition externe%1: aucune photo visée</source>
        <translation>External editing:%1no target photo</translation>
    </message>
    <message>
        <source>Édition externe%1: préparation du TIFF (réglages appliqués)…</source>
        <translation>External editing:%1preparing the TIFF (settings applied)…</translation>
    </message>
    <message>
        <source>Édition externe%1: échec</source>
        <translation>External editing:%1failed</translation>
    </message>
    <message>
        <source>Édition externe</source>
        <translation>External Editing</translation>
    </message>
    <message>
        <source>Édition externe%1: %2</source>
        <translation>External editing:%1%2</translation>
    </message>
    <message>
        <source>Édition externe%1: %2 ouvert dans %3, la modification sera détectée automatiquement</source>
        <translation>External editing:%1%2 opened in %3, the change will be detected automatically</translation>
    </message>
    <message>
        <source>Choisir l&apos;application d&apos;édition externe</source>
        <translation>Choose the External Editing Application</translation>
    </message>
    <message>
        <source>Applications (*.desktop)</source>
        <translation>Applications (*.desktop)</translation>
    </message>
    <message>
        <source>Retour d&apos;édition%1: %2 actualisé au catalogue</source>
        <translation>Back from editing:%1%2 updated in the catalogue</translation>
    </message>
    <message>
        <source>Afficher dans le gestionnaire de fichiers%1: fichier introuvable (%2)</source>
        <translation>Show in file manager:%1file not found (%2)</translation>
    </message>
    <message>
        <source>Fusion%1: sélectionnez au moins deux photos</source>
        <translation>Merge:%1select at least two photos</translation>
    </message>
    <message>
        <source>Fusion%1: échec</source>
        <translation>Merge:%1failed</translation>
    </message>
    <message>
        <source>Échec de la fusion</source>
        <translation>Merge Failed</translation>
    </message>
    <message>
        <source>Fusion en cours (%1)…</source>
        <translation>Merging (%1)…</translation>
    </message>
    <message>
        <source>Séries HDR%1: sélectionnez les photos des bracketings</source>
        <translation>HDR series:%1select the photos of the brackets</translation>
    </message>
    <message>
        <source>Fusion de mise au point%1: sélectionnez de 2 à 30 vues de la même scène</source>
        <translation>Focus stacking:%1select 2 to 30 shots of the same scene</translation>
    </message>
    <message>
        <source>Fusion créée mais import impossible%1: %2</source>
        <translation>Merge created but could not be imported:%1%2</translation>
    </message>
    <message>
        <source>Fusion importée%1: %2 (empilée avec %3)</source>
        <translation>Merge imported:%1%2 (stacked with %3)</translation>
    </message>
    <message>
        <source>source</source>
        <translation>source</translation>
    </message>
    <message>
        <source>Fichier de sélection du client</source>
        <translation>Client&apos;s Selection File</translation>
    </message>
    <message>
        <source>Sélection de galerie (*.json)</source>
        <translation>Gallery selection (*.json)</translation>
    </message>
    <message>
        <source>Importer une sélection</source>
        <translation>Import a Selection</translation>
    </message>
    <message>
        <source>Lecture impossible%1: %2</source>
        <translation>Cannot read:%1%2</translation>
    </message>
    <message>
        <source>

%1 sans identifiant de photo%2: non %3. Une sélection ne s&apos;importe jamais par nom de fichier.</source>
        <translation>

%1 without a photo identifier:%2not %3. A selection is never imported by file name.</translation>
    </message>
    <message>
        <source>importable</source>
        <translation>importable</translation>
    </message>
    <message>
        <source>Commentaires du client, enregistrés (menu contextuel de la galerie, «&#xa0;Commentaires du client…&#xa0;»)%1:</source>
        <translation>Client comments, saved (gallery context menu, “Client Comments…”):%1</translation>
    </message>
    <message>
        <source>Sélection importée</source>
        <translation>Selection Imported</translation>
    </message>
    <message>
        <source>%1 %2.</source>
        <translation>%1 %2.</translation>
    </message>
    <message>
        <source>Référence Avant%1: aucune photo sélectionnée</source>
        <translation>Before reference:%1no photo selected</translation>
    </message>
    <message>
        <source>Application d&apos;édition externe%1: %2</source>
        <translation>External editing application:%1%2</translation>
    </message>
    <message>
        <source>Ensemble publié%1: échec de l&apos;enregistrement (%2)</source>
        <translation>Published set:%1saving failed (%2)</translation>
    </message>
    <message>
        <source>Publication initiale%1: %2</source>
        <translation>Initial publication:%1%2</translation>
    </message>
    <message>
        <source>Ensemble publié créé%1: %2 (%3)</source>
        <translation>Published set created:%1%2 (%3)</translation>
    </message>
    <message>
        <source>, %1 en échec d&apos;enregistrement</source>
        <translation>, %1 failed to save</translation>
    </message>
    <message>
        <source>Retirer du catalogue%1: aucune photo sélectionnée</source>
        <translation>Remove from catalogue:%1no photo selected</translation>
    </message>
    <message>
        <source>Retirer du catalogue</source>
        <translation>Remove from Catalogue</translation>
    </message>
    <message>
        <source>Retirer %1 du catalogue</source>
        <translation>Remove %1 from the catalogue</translation>
    </message>
    <message>
        <source>Les fichiers restent sur le disque.</source>
        <translation>The files stay on disk.</translation>
    </message>
    <message>
        <source>Retrait du catalogue%1: aucune photo retirée</source>
        <translation>Removal from catalogue:%1no photo removed</translation>
    </message>
    <message>
        <source>Retrait du catalogue%1: %2</source>
        <translation>Removal from catalogue:%1%2</translation>
    </message>
    <message>
        <source>%1 %2 du catalogue (fichiers conservés sur le disque)</source>
        <translation>%1 %2 from the catalogue (files kept on disk)</translation>
    </message>
    <message>
        <source>retirée</source>
        <translation>removed</translation>
    </message>
    <message>
        <source>Doublons%1: %2 %3</source>
        <translation>Duplicates:%1%2 %3</translation>
    </message>
    <message>
        <source>proposé</source>
        <translation>suggested</translation>
    </message>
    <message>
        <source> (%1 %2)</source>
        <translation> (%1 %2)</translation>
    </message>
    <message>
        <source>empreinte</source>
        <translation>fingerprint</translation>
    </message>
    <message>
        <source>calculée</source>
        <translation>computed</translation>
    </message>
    <message>
        <source>Recherche de doublons déjà en cours…</source>
        <translation>Duplicate search already running…</translation>
    </message>
    <message>
        <source>Analyse des empreintes (doublons par contenu)…</source>
        <translation>Analysing fingerprints (duplicates by content)…</translation>
    </message>
    <message>
        <source>%1 %2 de doublons</source>
        <translation>%1 of duplicates %2</translation>
    </message>
    <message>
        <source>Planche-contact%1: aucune photo</source>
        <translation>Contact sheet:%1no photos</translation>
    </message>
    <message>
        <source>Dossier de la planche-contact</source>
        <translation>Contact Sheet Folder</translation>
    </message>
    <message>
        <source>Génération de la planche-contact (%1)…</source>
        <translation>Generating the contact sheet (%1)…</translation>
    </message>
    <message>
        <source>Planche-contact</source>
        <translation>Contact Sheet</translation>
    </message>
    <message>
        <source>Planche-contact%1: %2 → %3</source>
        <translation>Contact sheet:%1%2 → %3</translation>
    </message>
    <message>
        <source>page</source>
        <translation>page</translation>
    </message>
    <message>
        <source>Diaporama%1: aucune photo</source>
        <translation>Slideshow:%1no photos</translation>
    </message>
    <message>
        <source>Imprimer%1: aucune photo</source>
        <translation>Print:%1no photos</translation>
    </message>
    <message>
        <source>Envoi à %1%2: aucune photo sélectionnée</source>
        <translation>Send to %1:%2no photo selected</translation>
    </message>
    <message>
        <source>Envoi impossible%1: fichier original introuvable (%2)</source>
        <translation>Cannot send:%1original file not found (%2)</translation>
    </message>
    <message>
        <source>Synchronisation%1: échec d&apos;envoi (%2)</source>
        <translation>Sync:%1sending failed (%2)</translation>
    </message>
    <message>
        <source>Synchronisation%1: échec de réception (%2)</source>
        <translation>Sync:%1receiving failed (%2)</translation>
    </message>
    <message>
        <source>Synchronisation terminée%1: %2 %3, %4 %5 en local</source>
        <translation>Sync finished:%1%2 %3, %4 %5 locally</translation>
    </message>
    <message>
        <source>champ</source>
        <translation>field</translation>
    </message>
    <message>
        <source>envoyé</source>
        <translation>sent</translation>
    </message>
    <message>
        <source>appliqué</source>
        <translation>applied</translation>
    </message>
    <message>
        <source> · %1 %2</source>
        <translation> · %1 %2</translation>
    </message>
    <message>
        <source>conflit</source>
        <translation>conflict</translation>
    </message>
    <message>
        <source>journalisé</source>
        <translation>logged</translation>
    </message>
    <message>
        <source>Importer un catalogue Lightroom</source>
        <translation>Import a Lightroom Catalog</translation>
    </message>
    <message>
        <source>Ouvrez d&apos;abord un catalogue Ardelune.</source>
        <translation>Open an Ardelune catalogue first.</translation>
    </message>
    <message>
        <source>Import du catalogue Lightroom…</source>
        <translation>Importing the Lightroom catalog…</translation>
    </message>
    <message>
        <source>Import Lightroom, %1</source>
        <translation>Lightroom import, %1</translation>
    </message>
    <message>
        <source>Import Lightroom annulé, ce qui était déjà importé est conservé.</source>
        <translation>Lightroom import cancelled; what was already imported is kept.</translation>
    </message>
    <message>
        <source>Import Lightroom interrompu.</source>
        <translation>Lightroom import interrupted.</translation>
    </message>
    <message>
        <source>collection</source>
        <translation>collection</translation>
    </message>
    <message>
        <source>Synchronisation déjà en cours…</source>
        <translation>Sync already running…</translation>
    </message>
    <message>
        <source>Dossier de synchronisation (partagé entre vos machines)</source>
        <translation>Sync Folder (shared between your computers)</translation>
    </message>
    <message>
        <source>Synchronisation en cours…</source>
        <translation>Syncing…</translation>
    </message>
    <message>
        <source>Extensions</source>
        <translation>Extensions</translation>
    </message>
    <message>
        <source>Les extensions tournent dans un processus séparé%1: une extension défaillante ne fait jamais tomber l&apos;application. Cochez pour activer (les permissions demandées sont alors accordées).</source>
        <translation>Extensions run in a separate process:%1a faulty extension never brings the application down. Tick to enable (the permissions requested are then granted).</translation>
    </message>
    <message>
        <source>Appliquer</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>%1 %2, %3</source>
        <translation>%1 %2, %3</translation>
    </message>
    <message>
        <source>%1 (manifeste invalide%2: %3)</source>
        <translation>%1 (invalid manifest:%2%3)</translation>
    </message>
    <message>
        <source>  ·  réseau demandé</source>
        <translation>  ·  network requested</translation>
    </message>
    <message>
        <source>Aucune extension trouvée (dossiers%1: %2)</source>
        <translation>No extension found (folders:%1%2)</translation>
    </message>
    <message>
        <source>Extensions mises à jour</source>
        <translation>Extensions updated</translation>
    </message>
    <message>
        <source>Trace GPX%1: aucune photo sélectionnée</source>
        <translation>GPX track:%1no photo selected</translation>
    </message>
    <message>
        <source>Choisir une trace GPS</source>
        <translation>Choose a GPS Track</translation>
    </message>
    <message>
        <source>Traces GPS (*.gpx)</source>
        <translation>GPS tracks (*.gpx)</translation>
    </message>
    <message>
        <source>Trace GPX</source>
        <translation>GPX Track</translation>
    </message>
    <message>
        <source>Trace illisible ou vide%1: %2</source>
        <translation>Unreadable or empty track:%1%2</translation>
    </message>
    <message>
        <source>Décalage horaire</source>
        <translation>Time Offset</translation>
    </message>
    <message>
        <source>Décalage appareil - trace, en minutes (ex. 120 si l&apos;appareil est en heure d&apos;été et la trace en UTC)%1:</source>
        <translation>Camera - track offset, in minutes (e.g. 120 if the camera is on summer time and the track in UTC):%1</translation>
    </message>
    <message>
        <source>%1 %2, %3 hors trace, %4 sans date de prise de vue.</source>
        <translation>%1 %2, %3 outside the track, %4 without a capture date.</translation>
    </message>
    <message>
        <source>géolocalisable</source>
        <translation>can be geotagged</translation>
    </message>
    <message>
        <source>Écrire les positions dans les sidecars XMP%1? Les originaux ne sont jamais modifiés.</source>
        <translation>Write the positions to the XMP sidecars?%1The originals are never modified.</translation>
    </message>
    <message>
        <source>Écrire</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>Géolocalisation en cours…</source>
        <translation>Geotagging…</translation>
    </message>
    <message>
        <source>Géolocalisation%1: %2 %3, %4 hors trace, %5 sans date</source>
        <translation>Geotagging:%1%2 %3, %4 outside the track, %5 undated</translation>
    </message>
    <message>
        <source>écrite</source>
        <translation>written</translation>
    </message>
    <message>
        <source>, %1 d&apos;écriture</source>
        <translation>, %1 while writing</translation>
    </message>
    <message>
        <source>Tri assisté</source>
        <translation>Assisted Sorting</translation>
    </message>
    <message>
        <source>%1%2: %3 sur %4</source>
        <translation>%1:%2%3 of %4</translation>
    </message>
    <message>
        <source>Tri de l&apos;import annulé%1: le catalogue a changé.</source>
        <translation>Import sorting cancelled:%1the catalogue changed.</translation>
    </message>
    <message>
        <source>Tri de l&apos;import%1: %2, %3, %4.</source>
        <translation>Import sorting:%1%2, %3, %4.</translation>
    </message>
    <message>
        <source>retenue</source>
        <translation>pick</translation>
    </message>
    <message>
        <source>rejetée</source>
        <translation>reject</translation>
    </message>
    <message>
        <source>sans avis</source>
        <translation>unflagged</translation>
    </message>
    <message>
        <source>Tri de l&apos;import%1: %2 drapeaux non posés (catalogue verrouillé&#xa0;?).</source>
        <translation>Import sorting:%1%2 flags not set (catalogue locked?).</translation>
    </message>
    <message>
        <source>Sidecars XMP%1: aucune photo sélectionnée</source>
        <translation>XMP sidecars:%1no photo selected</translation>
    </message>
    <message>
        <source>Écriture de %1 XMP…</source>
        <translation>Writing %1 XMP…</translation>
    </message>
    <message>
        <source>Sidecars XMP%1: %2 %3, %4 %5</source>
        <translation>XMP sidecars:%1%2 %3, %4 %5</translation>
    </message>
    <message>
        <source>écrit</source>
        <translation>written</translation>
    </message>
    <message>
        <source>inchangé</source>
        <translation>unchanged</translation>
    </message>
    <message>
        <source>Erreurs d&apos;écriture XMP</source>
        <translation>XMP Write Errors</translation>
    </message>
    <message>
        <source>Import Lightroom terminé&#xa0;: %1, %2, %3, %4</source>
        <translation>Lightroom import finished: %1, %2, %3, %4</translation>
    </message>
    <message>
        <source>un import Lightroom est en cours</source>
        <translation>a Lightroom import is running</translation>
    </message>
    <message>
        <source>Attendez la fin du travail en cours avant de restaurer une copie.</source>
        <translation>Wait for the running job to end before restoring a copy.</translation>
    </message>
    <message>
        <source>Restaurer dans un nouveau catalogue</source>
        <translation>Restore into a new catalogue</translation>
    </message>
    <message>
        <source>Ensemble Ardelune (*.ar-recovery)</source>
        <translation>Ardelune set (*.ar-recovery)</translation>
    </message>
    <message>
        <source>La copie restaurée est ouverte. Le catalogue précédent est conservé.</source>
        <translation>The restored copy is open. The previous catalogue is kept.</translation>
    </message>
    <message>
        <source>Le catalogue de cet import n&apos;est plus ouvert&#xa0;: rouvrez-le pour le restaurer.</source>
        <translation>This import&apos;s catalogue is no longer open: open it again to restore it.</translation>
    </message>
    <message>
        <source>Catalogue restauré dans son état d&apos;avant l&apos;import Lightroom.</source>
        <translation>Catalogue restored to its state before the Lightroom import.</translation>
    </message>
    <message>
        <source>Extensions après l&apos;export</source>
        <translation>Plug-ins after export</translation>
    </message>
    <message>
        <source>un import, un lot, un export ou une sauvegarde est en cours</source>
        <translation>an import, a batch, an export or a backup is running</translation>
    </message>
    <message>
        <source>le catalogue est ouvert en lecture seule</source>
        <translation>the catalogue is open read-only</translation>
    </message>
    <message>
        <source>Langue de l&apos;interface changée</source>
        <translation>Interface language changed</translation>
    </message>
    <message>
        <source>un dialogue est ouvert</source>
        <translation>a dialog is open</translation>
    </message>
    <message>
        <source>La langue changera au prochain lancement (%1)</source>
        <translation>The language will change at the next launch (%1)</translation>
    </message>
    <message>
        <source>La langue changera au prochain lancement</source>
        <translation>The language will change at the next launch</translation>
    </message>
    <message>
        <source>Ouvrir en Développement</source>
        <translation>Open in Develop</translation>
    </message>
    <message>
        <source>Afficher dans le gestionnaire de fichiers</source>
        <translation>Show in File Manager</translation>
    </message>
    <message>
        <source>Aucune</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Marqueur</source>
        <translation>Flag</translation>
    </message>
    <message>
        <source>Retenue</source>
        <translation>Picked</translation>
    </message>
    <message>
        <source>Sans marqueur</source>
        <translation>Unflagged</translation>
    </message>
    <message>
        <source>Rejetée</source>
        <translation>Rejected</translation>
    </message>
    <message>
        <source>Libellé</source>
        <translation>Label</translation>
    </message>
    <message>
        <source>Ajouter à l&apos;album</source>
        <translation>Add to Album</translation>
    </message>
    <message>
        <source>Nouvel album…</source>
        <translation>New Album…</translation>
    </message>
    <message>
        <source>Crée un album avec les %1.</source>
        <translation>Creates an album with the %1.</translation>
    </message>
    <message>
        <source>visée</source>
        <translation>selected</translation>
    </message>
    <message>
        <source>Définir comme couverture de l&apos;album</source>
        <translation>Set as Album Cover</translation>
    </message>
    <message>
        <source>Fait de cette photo la couverture de l&apos;album</source>
        <translation>Makes this photo the album&apos;s cover</translation>
    </message>
    <message>
        <source>Pivote %1 d&apos;un quart de tour vers la gauche.</source>
        <translation>Turns %1 a quarter turn to the left.</translation>
    </message>
    <message>
        <source>Pivote %1 d&apos;un quart de tour vers la droite.</source>
        <translation>Turns %1 a quarter turn to the right.</translation>
    </message>
    <message>
        <source>Choisir les groupes à emporter depuis cette photo</source>
        <translation>Choose the groups to take from this photo</translation>
    </message>
    <message>
        <source>Applique les réglages copiés aux %1.</source>
        <translation>Applies the copied settings to the %1.</translation>
    </message>
    <message>
        <source>Copiez d&apos;abord les réglages d&apos;une photo.</source>
        <translation>Copy a photo&apos;s settings first.</translation>
    </message>
    <message>
        <source>Pose une base de développement sur %1, d&apos;après votre profil de style.</source>
        <translation>Sets a develop base on %1, from your style profile.</translation>
    </message>
    <message>
        <source>Corrige la balance des blancs, l&apos;exposition et les tons de %1.</source>
        <translation>Corrects the white balance, exposure and tones of %1.</translation>
    </message>
    <message>
        <source>Empiler les %1</source>
        <translation>Stack the %1</translation>
    </message>
    <message>
        <source>Replier la pile</source>
        <translation>Collapse Stack</translation>
    </message>
    <message>
        <source>Déplier la pile (%1)</source>
        <translation>Expand Stack (%1)</translation>
    </message>
    <message>
        <source>Définir comme couverture de pile</source>
        <translation>Set as Stack Cover</translation>
    </message>
    <message>
        <source>Retirer de la pile</source>
        <translation>Remove from Stack</translation>
    </message>
    <message>
        <source>Dissoudre la pile</source>
        <translation>Dissolve Stack</translation>
    </message>
    <message>
        <source>Défait la pile&#xa0;; aucune photo n&apos;est supprimée</source>
        <translation>Undoes the stack; no photo is deleted</translation>
    </message>
    <message>
        <source>Écrire les sidecars XMP</source>
        <translation>Write XMP Sidecars</translation>
    </message>
    <message>
        <source>Écrit les notes, libellés et mots-clés de %1 dans un fichier .xmp à côté.</source>
        <translation>Writes the ratings, labels and keywords of %1 into a .xmp file beside each.</translation>
    </message>
    <message>
        <source>Retire les photos du catalogue&#xa0;; les fichiers restent sur le disque</source>
        <translation>Removes the photos from the catalogue; the files stay on disk</translation>
    </message>
    <message>
        <source>Nouvel album</source>
        <translation>New Album</translation>
    </message>
    <message>
        <source>Nom de l&apos;album (%1 y seront ajoutées)&#xa0;:</source>
        <translation>Album name (%1 will be added):</translation>
    </message>
    <message>
        <source>Nouvel album&#xa0;: %1</source>
        <translation>New album: %1</translation>
    </message>
    <message>
        <source>%1 %2 à «&#xa0;%3&#xa0;»</source>
        <translation>%1 %2 to “%3”</translation>
    </message>
    <message>
        <source>ajoutée</source>
        <translation>added</translation>
    </message>
    <message>
        <source>Couverture de l&apos;album&#xa0;: %1</source>
        <translation>Album cover: %1</translation>
    </message>
    <message>
        <source>Couverture de l&apos;album&#xa0;: échec de l&apos;écriture</source>
        <translation>Album cover: write failed</translation>
    </message>
    <message>
        <source>Empiler&#xa0;: %1</source>
        <translation>Stack: %1</translation>
    </message>
    <message>
        <source>Pile créée (%1)</source>
        <translation>Stack created (%1)</translation>
    </message>
    <message>
        <source>Couverture de pile&#xa0;: %1</source>
        <translation>Stack cover: %1</translation>
    </message>
    <message>
        <source>Couverture de pile&#xa0;: échec de l&apos;écriture</source>
        <translation>Stack cover: write failed</translation>
    </message>
    <message>
        <source>Pile dissoute (aucune photo supprimée)</source>
        <translation>Stack dissolved (no photo deleted)</translation>
    </message>
    <message>
        <source>Dissoudre la pile&#xa0;: échec de l&apos;écriture</source>
        <translation>Dissolve stack: write failed</translation>
    </message>
    <message>
        <source>Synchronisation du catalogue</source>
        <translation>Catalogue sync</translation>
    </message>
    <message>
        <source>Géolocalisation</source>
        <translation>Geotagging</translation>
    </message>
    <message>
        <source>Écriture des sidecars XMP</source>
        <translation>Writing XMP sidecars</translation>
    </message>
    <message>
        <source>Réparation du catalogue</source>
        <translation>Catalogue repair</translation>
    </message>
    <message>
        <source>Import de fusion</source>
        <translation>Merge import</translation>
    </message>
    <message>
        <source>Fusion importée dans %1%2: %3 (empilée avec %4)</source>
        <translation>Merge imported into %1:%2%3 (stacked with %4)</translation>
    </message>
    <message>
        <source>Galerie web%1: une galerie est déjà en cours de création</source>
        <translation>Web gallery:%1a gallery is already being created</translation>
    </message>
    <message>
        <source>Création de la galerie (%1)…</source>
        <translation>Creating the gallery (%1)…</translation>
    </message>
    <message>
        <source>Galerie web</source>
        <translation>Web Gallery</translation>
    </message>
    <message>
        <source>Galerie, %1…</source>
        <translation>Gallery, %1…</translation>
    </message>
    <message>
        <source>Galerie, %1 %2/%3</source>
        <translation>Gallery, %1 %2/%3</translation>
    </message>
    <message>
        <source>Galerie web%1: création annulée</source>
        <translation>Web gallery:%1creation cancelled</translation>
    </message>
    <message>
        <source>Galerie web%1: échec</source>
        <translation>Web gallery:%1failed</translation>
    </message>
    <message>
        <source>Échec de la création</source>
        <translation>Creation failed</translation>
    </message>
    <message>
        <source>Ouvrir</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Copier le lien</source>
        <translation>Copy Link</translation>
    </message>
    <message>
        <source>Lien copié%1: %2</source>
        <translation>Link copied:%1%2</translation>
    </message>
    <message>
        <source>Galerie créée%1: %2</source>
        <translation>Gallery created:%1%2</translation>
    </message>
    <message>
        <source>Galerie publiée%1: %2</source>
        <translation>Gallery published:%1%2</translation>
    </message>
    <message>
        <source>Avec %1</source>
        <translation>With %1</translation>
    </message>
    <message>
        <source>erreur</source>
        <translation>error</translation>
    </message>
    <message>
        <source>Google Drive va la synchroniser. Pour l&apos;envoyer&#xa0;: clic droit sur le dossier dans Drive, «&#xa0;Partager&#xa0;», puis copiez le lien. Drive n&apos;affiche pas les pages web&#xa0;: le client télécharge le dossier, puis ouvre index.html sur son ordinateur. Pour un lien qui s&apos;ouvre directement dans le navigateur, publiez plutôt vers un serveur (FTPS/SFTP).</source>
        <translation>Google Drive will sync it. To send it: right-click the folder in Drive, “Share”, then copy the link. Drive does not show web pages: the client downloads the folder, then opens index.html on their computer. For a link that opens straight in the browser, publish to a server instead (FTPS/SFTP).</translation>
    </message>
    <message>
        <source>Carte</source>
        <translation>Map</translation>
    </message>
    <message>
        <source>Recherche refusée%1: %2</source>
        <translation>Search refused:%1%2</translation>
    </message>
    <message>
        <source>Recherche de doublons</source>
        <translation>Duplicate search</translation>
    </message>
    <message>
        <source>Planche-contact%1: une planche est déjà en cours dans ce dossier (%2)</source>
        <translation>Contact sheet:%1a sheet is already being made in this folder (%2)</translation>
    </message>
    <message>
        <source>Planche-contact%1: échec</source>
        <translation>Contact sheet:%1failed</translation>
    </message>
    <message>
        <source>Dossier de destination inaccessible%1: %2</source>
        <translation>Destination folder unreachable:%1%2</translation>
    </message>
    <message>
        <source>Impossible d&apos;écrire le PDF%1: %2</source>
        <translation>Cannot write the PDF:%1%2</translation>
    </message>
    <message>
        <source>Synchronisation</source>
        <translation>Sync</translation>
    </message>
    <message>
        <source>Lecture de la trace GPX…</source>
        <translation>Reading the GPX track…</translation>
    </message>
    <message>
        <source>%1 de la trace %2%3: %4 sans position lisible, %5 hors des limites du globe, %6 sans heure lisible.</source>
        <translation>%1 of the track %2:%3%4 without a readable position, %5 off the globe, %6 without a readable time.</translation>
    </message>
    <message>
        <source>point</source>
        <translation>point</translation>
    </message>
    <message>
        <source>écarté</source>
        <translation>left out</translation>
    </message>
    <message>
        <source>erreur inattendue</source>
        <translation>unexpected error</translation>
    </message>
    <message>
        <source>mémoire insuffisante</source>
        <translation>out of memory</translation>
    </message>
    <message>
        <source>%1%2: échec (%3)</source>
        <translation>%1:%2failed (%3)</translation>
    </message>
    <message>
        <source>La tâche a échoué%1: %2</source>
        <translation>The task failed:%1%2</translation>
    </message>
    <message>
        <source>Développement</source>
        <translation>Develop</translation>
    </message>
    <message>
        <source>Reconnecter un dossier</source>
        <translation>Reconnect a folder</translation>
    </message>
    <message>
        <source>Aucun catalogue n&apos;est ouvert.</source>
        <translation>No catalogue is open.</translation>
    </message>
    <message>
        <source>Sélection</source>
        <translation>Selection</translation>
    </message>
    <message>
        <source>Échap</source>
        <translation>Esc</translation>
    </message>
    <message>
        <source>Main (panoramique)</source>
        <translation>Hand (pan)</translation>
    </message>
    <message>
        <source>Recadrage</source>
        <translation>Crop</translation>
    </message>
    <message>
        <source>R</source>
        <translation>R</translation>
    </message>
    <message>
        <source>Rotation et miroirs</source>
        <translation>Rotate and flip</translation>
    </message>
    <message>
        <source>Pipette, clic droit&#xa0;: choisir ce qu&apos;elle prélève</source>
        <translation>Picker, right-click: choose what it samples</translation>
    </message>
    <message>
        <source>W</source>
        <translation>W</translation>
    </message>
    <message>
        <source>Retouche locale</source>
        <translation>Local adjustment</translation>
    </message>
    <message>
        <source>H</source>
        <translation>H</translation>
    </message>
    <message>
        <source>Rotation à gauche</source>
        <translation>Rotate left</translation>
    </message>
    <message>
        <source>Rotation à droite</source>
        <translation>Rotate right</translation>
    </message>
    <message>
        <source>Miroir horizontal</source>
        <translation>Flip horizontal</translation>
    </message>
    <message>
        <source>Miroir vertical</source>
        <translation>Flip vertical</translation>
    </message>
    <message>
        <source>Balance des blancs</source>
        <translation>White Balance</translation>
    </message>
    <message>
        <source>Harmonisation</source>
        <translation>Color Grading</translation>
    </message>
    <message>
        <source>Négatif</source>
        <translation>Negative</translation>
    </message>
    <message>
        <source>Teinte, saturation, luminance</source>
        <translation>Hue, saturation, luminance</translation>
    </message>
    <message>
        <source>Quitter</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>%1, rien à faire%2: photos modifiées depuis</source>
        <translation>%1, nothing to do:%2photos changed since</translation>
    </message>
    <message>
        <source>, 1 modifiée depuis, laissée telle quelle</source>
        <translation>, 1 changed since, left as is</translation>
    </message>
    <message>
        <source>, %1 modifiées depuis, laissées telles quelles</source>
        <translation>, %1 changed since, left as they are</translation>
    </message>
    <message>
        <source>, écriture refusée pour les autres (disque plein ou catalogue verrouillé&#xa0;?)</source>
        <translation>, writing refused for the others (disk full or catalogue locked?)</translation>
    </message>
    <message>
        <source>L&apos;impression n&apos;est pas encore disponible dans cette version.</source>
        <translation>Printing is not available in this version yet.</translation>
    </message>
    <message>
        <source>Le livre photo n&apos;est pas encore disponible dans cette version.</source>
        <translation>The photo book is not available in this version yet.</translation>
    </message>
    <message>
        <source>Le panneau Auto n&apos;est pas encore disponible dans cette version.</source>
        <translation>The Auto panel is not available in this version yet.</translation>
    </message>
    <message>
        <source>Aucune photo à publier%1: la grille est vide. Importez des photos ou élargissez les filtres, puis relancez «&#xa0;Galerie web…&#xa0;».</source>
        <translation>Nothing to publish:%1the grid is empty. Import photos or widen the filters, then start “Web Gallery…” again.</translation>
    </message>
</context>
<context>
    <name>vantorel::MapDialog</name>
    <message>
        <source>Carte</source>
        <translation>Map</translation>
    </message>
    <message>
        <source>© les contributeurs d&apos;OpenStreetMap  ·  zoom %1  ·  %2 %3</source>
        <translation>© OpenStreetMap contributors  ·  zoom %1  ·  %2 %3</translation>
    </message>
    <message>
        <source>photo</source>
        <translation>photo</translation>
    </message>
    <message>
        <source>géolocalisée</source>
        <translation>geotagged</translation>
    </message>
</context>
<context>
    <name>vantorel::MaskLayersPanel</name>
    <message>
        <source>Dégradé radial</source>
        <translation>Radial gradient</translation>
    </message>
    <message>
        <source>Pinceau</source>
        <translation>Brush</translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation>Luminance</translation>
    </message>
    <message>
        <source>Couleur</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>Sélection automatique</source>
        <translation>Automatic selection</translation>
    </message>
    <message>
        <source>Profondeur</source>
        <translation>Depth</translation>
    </message>
    <message>
        <source>Dégradé linéaire</source>
        <translation>Linear gradient</translation>
    </message>
    <message>
        <source>Radial</source>
        <translation>Radial</translation>
    </message>
    <message>
        <source>Linéaire</source>
        <translation>Linear</translation>
    </message>
    <message>
        <source>Soustraire</source>
        <translation>Subtract</translation>
    </message>
    <message>
        <source>Intersecter</source>
        <translation>Intersect</translation>
    </message>
    <message>
        <source>Ajouter</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Inverser la composante</source>
        <translation>Invert component</translation>
    </message>
    <message>
        <source>Retirer la composante</source>
        <translation>Remove component</translation>
    </message>
    <message>
        <source>Retire cette composante du masque</source>
        <translation>Removes this component from the mask</translation>
    </message>
    <message>
        <source> · inversée</source>
        <translation> · inverted</translation>
    </message>
    <message>
        <source>Inverser</source>
        <translation>Invert</translation>
    </message>
    <message>
        <source>Composante inversée%1: elle compte à l&apos;extérieur de sa forme. Clic%1: la remettre à l&apos;intérieur.</source>
        <translation>Component inverted:%1it counts outside its shape. Click:%1put it back inside.</translation>
    </message>
    <message>
        <source>Composante appliquée à l&apos;intérieur de sa forme. Clic%1: l&apos;appliquer à l&apos;extérieur.</source>
        <translation>Component applied inside its shape. Click:%1apply it outside.</translation>
    </message>
    <message>
        <source>Forme du masque%1: %2. Combinez-la avec «&#xa0;+ Ajouter&#xa0;» ou «&#xa0;− Soustraire&#xa0;».</source>
        <translation>Mask shape:%1%2. Combine it with “+ Add” or “− Subtract”.</translation>
    </message>
    <message>
        <source>Composante %1%2: %3, opération %4. Clic%2: la sélectionner pour l&apos;éditer.</source>
        <translation>Component %1:%2%3, operation %4. Click:%2select it for editing.</translation>
    </message>
    <message>
        <source>Composantes du masque</source>
        <translation>Mask components</translation>
    </message>
    <message>
        <source>Replier ou déplier les composantes de ce masque</source>
        <translation>Collapse or expand this mask&apos;s components</translation>
    </message>
    <message>
        <source>Visibilité du masque</source>
        <translation>Mask visibility</translation>
    </message>
    <message>
        <source>Afficher ou masquer l&apos;effet de ce masque, sans le supprimer</source>
        <translation>Show or hide this mask&apos;s effect without deleting it</translation>
    </message>
    <message>
        <source>Inverser le masque</source>
        <translation>Invert mask</translation>
    </message>
    <message>
        <source>Supprimer le masque</source>
        <translation>Delete mask</translation>
    </message>
    <message>
        <source>Supprimer ce masque</source>
        <translation>Delete this mask</translation>
    </message>
    <message>
        <source>Effet appliqué à l&apos;extérieur du masque. Clic%1: l&apos;appliquer à l&apos;intérieur.</source>
        <translation>Effect applied outside the mask. Click:%1apply it inside.</translation>
    </message>
    <message>
        <source>Effet appliqué à l&apos;intérieur du masque. Clic%1: l&apos;appliquer à l&apos;extérieur.</source>
        <translation>Effect applied inside the mask. Click:%1apply it outside.</translation>
    </message>
    <message>
        <source>Clic%1: afficher ou retirer le masque · double-clic%1: renommer · glisser%1: réordonner · clic droit%1: menu</source>
        <translation>Click:%1show or hide the mask · double-click:%1rename · drag:%1reorder · right-click:%1menu</translation>
    </message>
    <message>
        <source>Renommer le masque</source>
        <translation>Rename mask</translation>
    </message>
    <message>
        <source>Dupliquer le masque</source>
        <translation>Duplicate mask</translation>
    </message>
    <message>
        <source>+ Ajouter</source>
        <translation>+ Add</translation>
    </message>
    <message>
        <source>Ajouter une composante</source>
        <translation>Add a component</translation>
    </message>
    <message>
        <source>Ajoute une zone à ce masque%1: pinceau, dégradé ou plage. Un masque simple est d&apos;abord converti%1: sa forme devient la composante 1.</source>
        <translation>Adds an area to this mask:%1brush, gradient or range. A simple mask is converted first:%1its shape becomes component 1.</translation>
    </message>
    <message>
        <source>Soustraire une composante</source>
        <translation>Subtract a component</translation>
    </message>
    <message>
        <source>Retire une zone de ce masque%1: pinceau, dégradé ou plage. Un masque simple est d&apos;abord converti%1: sa forme devient la composante 1.</source>
        <translation>Removes an area from this mask:%1brush, gradient or range. A simple mask is converted first:%1its shape becomes component 1.</translation>
    </message>
    <message>
        <source>Œil%1: visibilité%1; double-clic%1: renommer%1; glisser%1: réordonner%1; clic droit%1: dupliquer ou supprimer</source>
        <translation>Eye:%1visibility; double-click:%1rename; drag:%1reorder; right-click:%1duplicate or delete</translation>
    </message>
    <message>
        <source>Masque %1</source>
        <translation>Mask %1</translation>
    </message>
    <message>
        <source>Plage de luminance</source>
        <translation>Luminance range</translation>
    </message>
    <message>
        <source>Plage de couleur</source>
        <translation>Colour range</translation>
    </message>
</context>
<context>
    <name>vantorel::MetadataPanel</name>
    <message>
        <source>Aperçu de démonstration</source>
        <translation>Demo preview</translation>
    </message>
    <message>
        <source>Titre</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>Légende</source>
        <translation>Caption</translation>
    </message>
    <message>
        <source>Copyright</source>
        <translation>Copyright</translation>
    </message>
    <message>
        <source>Auteur</source>
        <translation>Author</translation>
    </message>
    <message>
        <source>Appliquer à la sélection</source>
        <translation>Apply to the selection</translation>
    </message>
    <message>
        <source>Retenue</source>
        <translation>Picked</translation>
    </message>
    <message>
        <source>Rejetée</source>
        <translation>Rejected</translation>
    </message>
    <message>
        <source>Aucun</source>
        <translation>None</translation>
    </message>
    <message>
        <source>&lt;p&gt;Format&#xa0;: %1&lt;br&gt;Taille&#xa0;: %2 Mo&lt;br&gt;Note&#xa0;: %3 / 5&lt;br&gt;Drapeau&#xa0;: %4&lt;/p&gt;</source>
        <translation>&lt;p&gt;Format: %1&lt;br&gt;Size: %2 MB&lt;br&gt;Rating: %3 / 5&lt;br&gt;Flag: %4&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;Fichier&#xa0;: %1&lt;/p&gt;</source>
        <translation>&lt;p&gt;File: %1&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Aucune photo sélectionnée</source>
        <translation>No photo selected</translation>
    </message>
    <message>
        <source>(valeurs multiples)</source>
        <translation>(multiple values)</translation>
    </message>
    <message>
        <source>1 photo sélectionnée</source>
        <translation>1 photo selected</translation>
    </message>
    <message>
        <source>%1 photos sélectionnées</source>
        <translation>%1 photos selected</translation>
    </message>
    <message>
        <source>Aucun champ modifié&#xa0;: rien à appliquer.</source>
        <translation>No field changed: nothing to apply.</translation>
    </message>
    <message>
        <source>Échec de l&apos;écriture des métadonnées&#xa0;: %1</source>
        <translation>Writing the metadata failed: %1</translation>
    </message>
    <message>
        <source>Métadonnées appliquées à 1 photo.</source>
        <translation>Metadata applied to 1 photo.</translation>
    </message>
    <message>
        <source>Métadonnées appliquées à %1 photos.</source>
        <translation>Metadata applied to %1 photos.</translation>
    </message>
</context>
<context>
    <name>vantorel::ModuleFilmLook</name>
    <message>
        <source>Halation</source>
        <translation>Halation</translation>
    </message>
    <message>
        <source>Diffusion</source>
        <translation>Diffusion</translation>
    </message>
    <message>
        <source>Halation des hautes lumières, appliquée après la simulation de film et avant le grain</source>
        <translation>Highlight halation, applied after the film simulation and before the grain</translation>
    </message>
    <message>
        <source>Diffusion des hautes lumières, appliquée après la simulation de film et avant le grain</source>
        <translation>Highlight diffusion, applied after the film simulation and before the grain</translation>
    </message>
    <message>
        <source>Halo rouge des lumières</source>
        <translation>Red highlight halo</translation>
    </message>
    <message>
        <source>Diffusion des lumières</source>
        <translation>Highlight diffusion</translation>
    </message>
    <message>
        <source>Ajoute un halo rouge orangé autour des hautes lumières, comme sur pellicule.</source>
        <translation>Adds a red-orange halo around the highlights, as on film.</translation>
    </message>
    <message>
        <source>Diffuse les hautes lumières, comme un filtre de diffusion devant l&apos;objectif.</source>
        <translation>Diffuses the highlights, like a diffusion filter in front of the lens.</translation>
    </message>
    <message>
        <source>Seuil du halo rouge</source>
        <translation>Red halo threshold</translation>
    </message>
    <message>
        <source>Seuil de diffusion</source>
        <translation>Diffusion threshold</translation>
    </message>
    <message>
        <source>Fixe la luminosité à partir de laquelle se forme le halo.</source>
        <translation>Sets the brightness above which the halo forms.</translation>
    </message>
    <message>
        <source>Fixe la luminosité à partir de laquelle la lumière diffuse.</source>
        <translation>Sets the brightness above which the light diffuses.</translation>
    </message>
</context>
<context>
    <name>vantorel::OngletIA</name>
    <message>
        <source>Tous les outils</source>
        <translation>All tools</translation>
    </message>
    <message>
        <source>Outils utilisés</source>
        <translation>Tools in use</translation>
    </message>
    <message>
        <source>Montre tous les modules, ou seulement ceux dont un réglage est modifié.</source>
        <translation>Shows all modules, or only those with a changed setting.</translation>
    </message>
</context>
<context>
    <name>vantorel::PaveLumiere</name>
    <message>
        <source>Glissez la poignée pour placer la lumière. Double-clic%1: recentrer.</source>
        <translation>Drag the handle to place the light. Double-click:%1recentre.</translation>
    </message>
    <message>
        <source>Position de la lumière</source>
        <translation>Light position</translation>
    </message>
    <message>
        <source>Carte de profondeur à estimer</source>
        <translation>Depth map to be estimated</translation>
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
    <name>vantorel::PrechargementVignettes</name>
    <message>
        <source>Vignettes&#xa0;: %1 préparées en fond, %2 déjà prêtes, %3 laissées à l&apos;affichage, en %4 s</source>
        <translation>Thumbnails: %1 prepared in the background, %2 already ready, %3 left for display, in %4 s</translation>
    </message>
</context>
<context>
    <name>vantorel::ReconnectDialog</name>
    <message>
        <source>Reconnecter un dossier</source>
        <translation>Reconnect a folder</translation>
    </message>
    <message>
        <source>Recherche des originaux introuvables</source>
        <translation>Searching for missing originals</translation>
    </message>
    <message>
        <source>Recherche des originaux introuvables…</source>
        <translation>Searching for missing originals…</translation>
    </message>
    <message>
        <source>Ancien préfixe (dossier d&apos;origine des manquants)&#xa0;:</source>
        <translation>Old prefix (original folder of the missing files):</translation>
    </message>
    <message>
        <source>ex. /media/Ancien/Photos/</source>
        <translation>e.g. /media/Old/Photos/</translation>
    </message>
    <message>
        <source>Nouveau dossier&#xa0;:</source>
        <translation>New folder:</translation>
    </message>
    <message>
        <source>ex. /media/Nouveau/Photos/</source>
        <translation>e.g. /media/New/Photos/</translation>
    </message>
    <message>
        <source>Choisir le nouveau dossier…</source>
        <translation>Choose the new folder…</translation>
    </message>
    <message>
        <source>Reconnecter</source>
        <translation>Reconnect</translation>
    </message>
    <message>
        <source>%1 %2 %3 sur %4 %5.</source>
        <translation>%1 %2 %3 out of %4 %5.</translation>
    </message>
    <message>
        <source>originaux</source>
        <translation>originals</translation>
    </message>
    <message>
        <source>original</source>
        <translation>original</translation>
    </message>
    <message>
        <source>introuvable</source>
        <translation>missing</translation>
    </message>
    <message>
        <source>examiné</source>
        <translation>examined</translation>
    </message>
    <message>
        <source> (limité aux 5000 premières photos)</source>
        <translation> (limited to the first 5000 photos)</translation>
    </message>
    <message>
        <source>Tous les originaux sont accessibles (%1 %2).</source>
        <translation>All originals are accessible (%1 %2).</translation>
    </message>
    <message>
        <source>photo</source>
        <translation>photo</translation>
    </message>
    <message>
        <source>examinée</source>
        <translation>examined</translation>
    </message>
    <message>
        <source>Choisir le nouveau dossier des originaux</source>
        <translation>Choose the new folder of the originals</translation>
    </message>
    <message>
        <source>Renseignez l&apos;ancien préfixe et choisissez le nouveau dossier.</source>
        <translation>Enter the old prefix and choose the new folder.</translation>
    </message>
    <message>
        <source>Le chemin de %1 passera de «&#xa0;%2&#xa0;» à «&#xa0;%3&#xa0;».</source>
        <translation>The path of %1 will change from “%2” to “%3”.</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Reconnexion impossible&#xa0;:
%1</source>
        <translation>Cannot reconnect:
%1</translation>
    </message>
    <message>
        <source>Recherche des fichiers renommés par leur contenu…</source>
        <translation>Searching for renamed files by their content…</translation>
    </message>
    <message>
        <source>Recherche par le contenu annulée.</source>
        <translation>Search by content cancelled.</translation>
    </message>
</context>
<context>
    <name>vantorel::SecondeFenetre</name>
    <message>
        <source>Fichier illisible</source>
        <translation>Unreadable file</translation>
    </message>
    <message>
        <source>%1, seconde fenêtre</source>
        <translation>%1, second window</translation>
    </message>
    <message>
        <source>Sélectionnez au moins deux photos à comparer</source>
        <translation>Select at least two photos to compare</translation>
    </message>
    <message>
        <source>Grille</source>
        <translation>Grid</translation>
    </message>
    <message>
        <source>les photos du catalogue, avec la sélection de cette fenêtre</source>
        <translation>the catalogue&apos;s photos, with this window&apos;s selection</translation>
    </message>
    <message>
        <source>Détail</source>
        <translation>Detail</translation>
    </message>
    <message>
        <source>la photo courante en plein cadre, réglages en direct</source>
        <translation>the current photo full frame, settings live</translation>
    </message>
    <message>
        <source>Comparaison</source>
        <translation>Compare</translation>
    </message>
    <message>
        <source>deux photos de la sélection côte à côte</source>
        <translation>two photos of the selection side by side</translation>
    </message>
    <message>
        <source>Liée</source>
        <translation>Linked</translation>
    </message>
    <message>
        <source>suit la photo courante et la sélection de la fenêtre principale</source>
        <translation>follows the main window&apos;s current photo and selection</translation>
    </message>
    <message>
        <source>Indépendante</source>
        <translation>Independent</translation>
    </message>
    <message>
        <source>photo courante et sélection propres, sans rien changer dans la fenêtre principale</source>
        <translation>its own current photo and selection, changing nothing in the main window</translation>
    </message>
    <message>
        <source>Plein écran</source>
        <translation>Full Screen</translation>
    </message>
    <message>
        <source>la fenêtre occupe tout un autre écran que celui de la fenêtre principale</source>
        <translation>the window fills a whole screen other than the main window&apos;s</translation>
    </message>
    <message>
        <source>Écran suivant</source>
        <translation>Next Screen</translation>
    </message>
    <message>
        <source>déplace la fenêtre sur l&apos;écran suivant</source>
        <translation>moves the window to the next screen</translation>
    </message>
    <message>
        <source>Fermer</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>ferme la seconde fenêtre</source>
        <translation>closes the second window</translation>
    </message>
    <message>
        <source>Aucune photo courante</source>
        <translation>No current photo</translation>
    </message>
    <message>
        <source>Rendu indisponible</source>
        <translation>Rendering unavailable</translation>
    </message>
    <message>
        <source>Ressource restaurée modifiée, nouvelle préparation requise</source>
        <translation>Restored resource modified, new preparation required</translation>
    </message>
    <message>
        <source>%1, %2 %3</source>
        <translation>%1, %2 %3</translation>
    </message>
    <message>
        <source>photo</source>
        <translation>photo</translation>
    </message>
    <message>
        <source>sélectionnée</source>
        <translation>selected</translation>
    </message>
    <message>
        <source>%1 (%2 sur %3)</source>
        <translation>%1 (%2 of %3)</translation>
    </message>
    <message>
        <source>%1 et %2, paire %3 sur %4</source>
        <translation>%1 and %2, pair %3 of %4</translation>
    </message>
    <message>
        <source>, suit la fenêtre principale</source>
        <translation>, follows the main window</translation>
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
        <source>«&#xa0;%1&#xa0;» est déjà attribué à «&#xa0;%2&#xa0;». Choisissez une autre combinaison ou réinitialisez d&apos;abord l&apos;autre commande.</source>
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
<context>
    <name>vantorel::SliderRow</name>
    <message>
        <source>Double-clic&#xa0;: réinitialiser</source>
        <translation>Double-click: reset</translation>
    </message>
    <message>
        <source>Glisser pour régler, avec Alt pour un réglage fin, flèches pour un cran, Maj et flèches pour un pas large, double-clic sur le libellé ou la piste pour réinitialiser.</source>
        <translation>Drag to adjust, with Alt for a fine adjustment, arrow keys for one step, Shift and arrow keys for a large step; double-click the label or the track to reset.</translation>
    </message>
    <message>
        <source>Valeur numérique du réglage, saisie directe au clavier, avec virgule ou point, flèches haut et bas pour un cran.</source>
        <translation>Numeric value of the setting, typed directly, with a comma or a point; up and down arrow keys for one step.</translation>
    </message>
</context>
<context>
    <name>vantorel::SourcesPanel</name>
    <message>
        <source>Dossiers</source>
        <translation>Folders</translation>
    </message>
    <message>
        <source>Galeries</source>
        <translation>Galleries</translation>
    </message>
    <message>
        <source>Ouvrir l&apos;espace Galeries</source>
        <translation>Open the Galleries space</translation>
    </message>
    <message>
        <source>Créez une galerie, importez une sélection client, republiez ou lisez les commentaires</source>
        <translation>Create a gallery, import a client selection, republish or read the comments</translation>
    </message>
    <message>
        <source>Sources</source>
        <translation>Sources</translation>
    </message>
    <message>
        <source>Réglages</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Préférences de Ardelune (%1)</source>
        <translation>Ardelune preferences (%1)</translation>
    </message>
    <message>
        <source>%1, galerie locale. Clic&#xa0;: ouvre Galeries.</source>
        <translation>%1, local gallery. Click: opens Galleries.</translation>
    </message>
    <message>
        <source>%1, galerie publique. Clic&#xa0;: ouvre Galeries.</source>
        <translation>%1, public gallery. Click: opens Galleries.</translation>
    </message>
    <message>
        <source>Aucune galerie publiée.</source>
        <translation>No published gallery.</translation>
    </message>
    <message>
        <source>Aucun catalogue ouvert.</source>
        <translation>No catalogue open.</translation>
    </message>
    <message>
        <source>Reconnecter un dossier…</source>
        <translation>Reconnect a folder…</translation>
    </message>
    <message>
        <source>Nouvelle collection…</source>
        <translation>New collection…</translation>
    </message>
    <message>
        <source>Nouvelle collection intelligente…</source>
        <translation>New smart collection…</translation>
    </message>
    <message>
        <source>Nouvel ensemble…</source>
        <translation>New set…</translation>
    </message>
    <message>
        <source>Renommer…</source>
        <translation>Rename…</translation>
    </message>
    <message>
        <source>Supprimer</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Nouvel ensemble</source>
        <translation>New set</translation>
    </message>
    <message>
        <source>Nouvelle collection</source>
        <translation>New collection</translation>
    </message>
    <message>
        <source>Nom&#xa0;:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Création impossible&#xa0;:
%1</source>
        <translation>Cannot create:
%1</translation>
    </message>
    <message>
        <source>«&#xa0;%1&#xa0;» créé(e).</source>
        <translation>“%1” created.</translation>
    </message>
    <message>
        <source>Nouvelle collection intelligente</source>
        <translation>New smart collection</translation>
    </message>
    <message>
        <source> ★ et +</source>
        <translation> ★ and up</translation>
    </message>
    <message>
        <source>indifférent</source>
        <translation>any</translation>
    </message>
    <message>
        <source>sélectionnées</source>
        <translation>picked</translation>
    </message>
    <message>
        <source>non rejetées</source>
        <translation>not rejected</translation>
    </message>
    <message>
        <source>ex. A7CR</source>
        <translation>e.g. A7CR</translation>
    </message>
    <message>
        <source>Note minimum&#xa0;:</source>
        <translation>Minimum rating:</translation>
    </message>
    <message>
        <source>Drapeau&#xa0;:</source>
        <translation>Flag:</translation>
    </message>
    <message>
        <source>Appareil contient&#xa0;:</source>
        <translation>Camera contains:</translation>
    </message>
    <message>
        <source>Donnez un nom à la collection.</source>
        <translation>Give the collection a name.</translation>
    </message>
    <message>
        <source>Collection intelligente «&#xa0;%1&#xa0;» créée.</source>
        <translation>Smart collection “%1” created.</translation>
    </message>
    <message>
        <source>Renommer</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Nouveau nom&#xa0;:</source>
        <translation>New name:</translation>
    </message>
    <message>
        <source>Renommage impossible (catalogue verrouillé&#xa0;?).</source>
        <translation>Cannot rename (catalogue locked?).</translation>
    </message>
    <message>
        <source>Supprimer «&#xa0;%1&#xa0;»&#xa0;?
Les sous-collections et les appartenances sont retirées&#xa0;; les photos et les originaux ne sont pas touchés.</source>
        <translation>Delete “%1”?
Sub-collections and memberships are removed; the photos and originals are not touched.</translation>
    </message>
    <message>
        <source>Suppression impossible (catalogue verrouillé&#xa0;?).</source>
        <translation>Cannot delete (catalogue locked?).</translation>
    </message>
    <message>
        <source>%1 %2 à la collection.</source>
        <translation>%1 %2 to the collection.</translation>
    </message>
    <message>
        <source>photo</source>
        <translation>photo</translation>
    </message>
    <message>
        <source>ajoutée</source>
        <translation>added</translation>
    </message>
    <message>
        <source>Toutes les photos</source>
        <translation>All photos</translation>
    </message>
    <message>
        <source>Derniers imports</source>
        <translation>Recent imports</translation>
    </message>
    <message>
        <source>Dernières retouches</source>
        <translation>Recent edits</translation>
    </message>
    <message>
        <source>Personnes</source>
        <translation>People</translation>
    </message>
    <message>
        <source>Calendrier</source>
        <translation>Calendar</translation>
    </message>
    <message>
        <source>Fichiers à retrouver</source>
        <translation>Files to find</translation>
    </message>
    <message>
        <source>Rejetées</source>
        <translation>Rejected</translation>
    </message>
    <message>
        <source>Photos importées ces %1 derniers jours, d&apos;après leur date d&apos;import réelle</source>
        <translation>Photos imported in the last %1 days, by their real import date</translation>
    </message>
    <message>
        <source>Photos dont un réglage a été enregistré ces %1 derniers jours, d&apos;après l&apos;historique de développement</source>
        <translation>Photos with a setting saved in the last %1 days, according to the develop history</translation>
    </message>
    <message>
        <source>Visages regroupés sur cet ordinateur&#xa0;; vous nommez et confirmez</source>
        <translation>Faces grouped on this computer; you name and confirm</translation>
    </message>
    <message>
        <source>Par année puis par mois, d&apos;après la date de prise de vue</source>
        <translation>By year then month, by capture date</translation>
    </message>
    <message>
        <source>Photos dont le dossier d&apos;origine est introuvable sur le disque. Clic droit&#xa0;: «&#xa0;Reconnecter un dossier…&#xa0;»</source>
        <translation>Photos whose original folder cannot be found on the disk. Right click: “Reconnect a folder…”</translation>
    </message>
    <message>
        <source>Photos écartées du tri, conservées sans supprimer leurs fichiers</source>
        <translation>Photos set aside by culling, kept without deleting their files</translation>
    </message>
    <message>
        <source>Albums</source>
        <translation>Albums</translation>
    </message>
    <message>
        <source>Les albums classent les photos sans déplacer les originaux</source>
        <translation>Albums sort photos without moving the originals</translation>
    </message>
    <message>
        <source>Collection manuelle</source>
        <translation>Manual collection</translation>
    </message>
    <message>
        <source>Collection intelligente</source>
        <translation>Smart collection</translation>
    </message>
    <message>
        <source>Ensemble de collections</source>
        <translation>Collection set</translation>
    </message>
    <message>
        <source>Trier les albums</source>
        <translation>Sort the albums</translation>
    </message>
    <message>
        <source>Nom</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Plus récents d&apos;abord</source>
        <translation>Newest first</translation>
    </message>
    <message>
        <source>Ajouter un album</source>
        <translation>Add an album</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>Personne</source>
        <translation>Person</translation>
    </message>
</context>
<context>
    <name>vantorel::SurveyView</name>
    <message>
        <source>Réglages illisibles</source>
        <translation>Unreadable settings</translation>
    </message>
    <message>
        <source>Mémoire insuffisante</source>
        <translation>Not enough memory</translation>
    </message>
    <message>
        <source>Pas encore rendue</source>
        <translation>Not rendered yet</translation>
    </message>
    <message>
        <source>Rendu indisponible</source>
        <translation>Render unavailable</translation>
    </message>
    <message>
        <source>Retirer du survol. La photo reste au catalogue.</source>
        <translation>Remove from the survey. The photo stays in the catalogue.</translation>
    </message>
    <message>
        <source>Ressource restaurée modifiée, nouvelle préparation requise</source>
        <translation>Restored resource changed, new preparation needed</translation>
    </message>
    <message>
        <source>Sélectionnez 2 à 12 photos, puis N pour l&apos;enquête.</source>
        <translation>Select 2 to 12 photos, then N for the survey.</translation>
    </message>
</context>
<context>
    <name>vantorel::SymbolesBarres</name>
    <message>
        <source>Noter</source>
        <translation>Rate</translation>
    </message>
</context>
<context>
    <name>vantorel::ToolRail</name>
    <message>
        <source>Outils de retouche</source>
        <translation>Editing tools</translation>
    </message>
</context>
<context>
    <name>vantorel::VoletPersonnes</name>
    <message>
        <source>Personnes</source>
        <translation>People</translation>
    </message>
    <message>
        <source>L&apos;analyse cherche les visages de chaque photo sur cet ordinateur et regroupe ceux qui se ressemblent. Aucune photo ne quitte la machine ; rien n&apos;est nommé sans vous. L&apos;index est un fichier à côté du catalogue, supprimable à tout moment.</source>
        <translation>The analysis looks for the faces of each photo on this computer and groups those that look alike. No photo leaves the machine; nothing is named without you. The index is a file beside the catalogue, which you can delete at any time.</translation>
    </message>
    <message>
        <source>Analyse des visages : lecture de la liste des photos, puis examen photo par photo</source>
        <translation>Face analysis: reading the list of photos, then examining them one by one</translation>
    </message>
    <message>
        <source>Installer le modèle…</source>
        <translation>Install the model…</translation>
    </message>
    <message>
        <source>Analyser les visages</source>
        <translation>Analyse faces</translation>
    </message>
    <message>
        <source>Analyse les photos pas encore examinées.</source>
        <translation>Analyses the photos not yet examined.</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Préparation de l&apos;analyse…</source>
        <translation>Preparing the analysis…</translation>
    </message>
    <message>
        <source>À confirmer</source>
        <translation>To confirm</translation>
    </message>
    <message>
        <source>Même personne</source>
        <translation>Same person</translation>
    </message>
    <message>
        <source>Écarter</source>
        <translation>Dismiss</translation>
    </message>
    <message>
        <source>Montrer les visages incertains</source>
        <translation>Show uncertain faces</translation>
    </message>
    <message>
        <source>Ces visages ont une qualité de détection inférieure à 0,70.</source>
        <translation>These faces have a detection quality below 0.70.</translation>
    </message>
    <message>
        <source>Supprimer l&apos;index…</source>
        <translation>Delete the index…</translation>
    </message>
    <message>
        <source>Efface l&apos;index des visages et des noms, sans toucher aux photos.</source>
        <translation>Erases the index of faces and names, without touching the photos.</translation>
    </message>
    <message>
        <source>Modèle fourni avec l&apos;application</source>
        <translation>Model provided with the application</translation>
    </message>
    <message>
        <source>L&apos;analyse des visages se fait sur cet ordinateur, sans rien télécharger.</source>
        <translation>Face analysis runs on this computer, without downloading anything.</translation>
    </message>
    <message>
        <source>Aucun catalogue ouvert.</source>
        <translation>No catalogue open.</translation>
    </message>
    <message>
        <source>Aucune personne trouvée pour l&apos;instant.</source>
        <translation>No people found yet.</translation>
    </message>
    <message>
        <source>Aucune analyse des visages pour ce catalogue.</source>
        <translation>No face analysis for this catalogue.</translation>
    </message>
    <message>
        <source>Sans nom</source>
        <translation>No name</translation>
    </message>
    <message>
        <source>Personne à nommer</source>
        <translation>Person to name</translation>
    </message>
    <message>
        <source>À défaut, il se télécharge une fois.</source>
        <translation>Failing that, it is downloaded once.</translation>
    </message>
    <message>
        <source>Le modèle de reconnaissance des personnes n&apos;est pas installé. Il se télécharge une fois ; l&apos;analyse se fait ensuite sur cet ordinateur.</source>
        <translation>The people recognition model is not installed. It is downloaded once; the analysis then runs on this computer.</translation>
    </message>
    <message>
        <source>Installation du modèle de reconnaissance des visages : téléchargement, vérification puis décompression des poids, une seule fois</source>
        <translation>Installing the face recognition model: download, check, then unpacking of the weights, only once</translation>
    </message>
    <message>
        <source>Téléchargement…</source>
        <translation>Downloading…</translation>
    </message>
    <message>
        <source>Modèle installé.</source>
        <translation>Model installed.</translation>
    </message>
    <message>
        <source>Installation annulée.</source>
        <translation>Installation cancelled.</translation>
    </message>
    <message>
        <source>Annulation en cours…</source>
        <translation>Cancelling…</translation>
    </message>
    <message>
        <source>Index des personnes illisible%1: %2</source>
        <translation>People index unreadable:%1%2</translation>
    </message>
    <message>
        <source>%1 sur %2 photos examinées</source>
        <translation>%1 of %2 photos examined</translation>
    </message>
    <message>
        <source>La photo en cours se termine, puis l&apos;analyse s&apos;arrête.</source>
        <translation>The photo in hand is finished, then the analysis stops.</translation>
    </message>
    <message>
        <source>Analyse impossible%1: %2</source>
        <translation>Analysis impossible:%1%2</translation>
    </message>
    <message>
        <source>Analyse terminée%1: %2, %3.</source>
        <translation>Analysis finished:%1%2, %3.</translation>
    </message>
    <message>
        <source>examinée</source>
        <translation>examined</translation>
    </message>
    <message>
        <source>visage</source>
        <translation>face</translation>
    </message>
    <message>
        <source>%1 non %2.</source>
        <translation>%1 not %2.</translation>
    </message>
    <message>
        <source>analysée</source>
        <translation>analysed</translation>
    </message>
    <message>
        <source>Regroupement%1: %2.</source>
        <translation>Grouping:%1%2.</translation>
    </message>
    <message>
        <source>Analyse arrêtée. %1 %2 ; la prochaine reprend ici.</source>
        <translation>Analysis stopped. %1 %2; the next one resumes here.</translation>
    </message>
    <message>
        <source>Personne nommée : %1</source>
        <translation>Person named: %1</translation>
    </message>
    <message>
        <source>Personnes fusionnées</source>
        <translation>People merged</translation>
    </message>
    <message>
        <source>Afficher ses photos</source>
        <translation>Show their photos</translation>
    </message>
    <message>
        <source>Nommer…</source>
        <translation>Name…</translation>
    </message>
    <message>
        <source>Valider ses visages</source>
        <translation>Confirm their faces</translation>
    </message>
    <message>
        <source>Visages…</source>
        <translation>Faces…</translation>
    </message>
    <message>
        <source>Fusionner avec</source>
        <translation>Merge with</translation>
    </message>
    <message>
        <source>Ignorer cette personne</source>
        <translation>Ignore this person</translation>
    </message>
    <message>
        <source>Nommer</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Nom :</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Visages de %1</source>
        <translation>Faces of %1</translation>
    </message>
    <message>
        <source>Validé</source>
        <translation>Confirmed</translation>
    </message>
    <message>
        <source>Proposé</source>
        <translation>Proposed</translation>
    </message>
    <message>
        <source>Qualité de détection %1</source>
        <translation>Detection quality %1</translation>
    </message>
    <message>
        <source>Cochez des visages, puis choisissez.</source>
        <translation>Check faces, then choose.</translation>
    </message>
    <message>
        <source>%1 %2 %3 sous le seuil provisoire de 0,70.</source>
        <translation>%1 %2 %3 below the provisional threshold of 0.70.</translation>
    </message>
    <message>
        <source>incertain</source>
        <translation>uncertain</translation>
    </message>
    <message>
        <source>masqué</source>
        <translation>hidden</translation>
    </message>
    <message>
        <source>Ce n&apos;est pas elle</source>
        <translation>Not this person</translation>
    </message>
    <message>
        <source>Séparer…</source>
        <translation>Split off…</translation>
    </message>
    <message>
        <source>Séparer</source>
        <translation>Split off</translation>
    </message>
    <message>
        <source>Nom de la nouvelle personne :</source>
        <translation>Name of the new person:</translation>
    </message>
    <message>
        <source>Supprimer l&apos;index des personnes</source>
        <translation>Delete the people index</translation>
    </message>
    <message>
        <source>Supprimer l&apos;index des personnes ? Les visages trouvés et les noms donnés sont perdus ; le catalogue et les photos ne sont pas touchés.</source>
        <translation>Delete the people index? The faces found and the names given are lost; the catalogue and the photos are not touched.</translation>
    </message>
    <message>
        <source>Index des personnes supprimé</source>
        <translation>People index deleted</translation>
    </message>
    <message>
        <source>Suppression de l&apos;index impossible%1: %2</source>
        <translation>The index cannot be deleted:%1%2</translation>
    </message>
    <message>
        <source>À nommer</source>
        <translation>To name</translation>
    </message>
    <message>
        <source>Nommez ce groupe ou validez ses visages pour le confirmer.</source>
        <translation>Name this group or confirm its faces to confirm it.</translation>
    </message>
    <message>
        <source>un autre visage</source>
        <translation>another face</translation>
    </message>
    <message>
        <source>Ce visage ressemble à %1 (similarité %2)</source>
        <translation>This face looks like %1 (similarity %2)</translation>
    </message>
    <message>
        <source>photo</source>
        <translation>photo</translation>
    </message>
</context>
<context>
    <name>vantorel::WelcomeView</name>
    <message>
        <source>Nouveau catalogue</source>
        <translation>New catalogue</translation>
    </message>
    <message>
        <source>Ouvrir un catalogue…</source>
        <translation>Open a catalogue…</translation>
    </message>
    <message>
        <source>Catalogue et développement RAW non destructif</source>
        <translation>Catalogue and non-destructive RAW development</translation>
    </message>
</context>
<context>
    <name>vantorel::import_logic</name>
    <message>
        <source>%1 sur %2 copiées et vérifiées (SHA-256)</source>
        <translation>%1 of %2 copied and verified (SHA-256)</translation>
    </message>
    <message>
        <source>%1 sur %2 copiées, sans vérification</source>
        <translation>%1 of %2 copied, not verified</translation>
    </message>
    <message>
        <source>%1 déjà au catalogue, non copiées</source>
        <translation>%1 already in the catalogue, not copied</translation>
    </message>
    <message>
        <source>%1 en échec, détail dans le bandeau de la fenêtre principale</source>
        <translation>%1 failed, details in the main window&apos;s banner</translation>
    </message>
    <message>
        <source>Photos&#xa0;: %1.</source>
        <translation>Photos: %1.</translation>
    </message>
    <message>
        <source>Copie arrêtée à votre demande, les photos restantes sont sur la carte.</source>
        <translation>Copy stopped at your request; the remaining photos are still on the card.</translation>
    </message>
    <message>
        <source>%1 sur %2 copiées et vérifiées</source>
        <translation>%1 of %2 copied and verified</translation>
    </message>
    <message>
        <source>%1 sur %2 copiées</source>
        <translation>%1 of %2 copied</translation>
    </message>
    <message>
        <source>Carte déconnectée pendant la copie&#xa0;: %1. Les photos restantes sont sur la carte, aucune copie partielle n&apos;a été gardée.</source>
        <translation>Card disconnected during the copy: %1. The remaining photos are still on the card; no partial copy was kept.</translation>
    </message>
    <message>
        <source>Espace insuffisant sur la destination&#xa0;: %1 à copier, %2 libres. Aucune photo n&apos;a été copiée.</source>
        <translation>Not enough space at the destination: %1 to copy, %2 free. No photo was copied.</translation>
    </message>
    <message>
        <source>o</source>
        <translation>B</translation>
    </message>
    <message>
        <source>Ko</source>
        <translation>KB</translation>
    </message>
    <message>
        <source>Mo</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>Go</source>
        <translation>GB</translation>
    </message>
    <message>
        <source>To</source>
        <translation>TB</translation>
    </message>
    <message>
        <source>Po</source>
        <translation>PB</translation>
    </message>
    <message>
        <source>à l&apos;instant</source>
        <translation>just now</translation>
    </message>
    <message>
        <source>il y a %1 mois</source>
        <translation>%1 mo. ago</translation>
    </message>
    <message>
        <source>minute</source>
        <translation>minute</translation>
    </message>
    <message>
        <source>heure</source>
        <translation>hour</translation>
    </message>
    <message>
        <source>jour</source>
        <translation>day</translation>
    </message>
    <message>
        <source>semaine</source>
        <translation>week</translation>
    </message>
    <message>
        <source>an</source>
        <translation>year</translation>
    </message>
    <message>
        <source>il y a %1 %2</source>
        <translation>%1 %2 ago</translation>
    </message>
    <message>
        <source>1 des %1 photos sélectionnées n&apos;est pas encore téléchargée sur cet ordinateur.</source>
        <translation>1 of the %1 selected photos is not yet downloaded to this computer.</translation>
    </message>
    <message>
        <source>%1 des %2 photos sélectionnées ne sont pas encore téléchargées sur cet ordinateur.</source>
        <translation>%1 of the %2 selected photos are not yet downloaded to this computer.</translation>
    </message>
    <message>
        <source>Leur import passera par un téléchargement depuis le nuage, et non par une lecture sur ce disque&#xa0;: comptez une dizaine de secondes par fichier RAW, davantage sur une liaison lente.</source>
        <translation>Importing them means downloading them from the cloud instead of reading them from this disk: allow about ten seconds per RAW file, more on a slow connection.</translation>
    </message>
    <message>
        <source>L&apos;état d&apos;une autre photo n&apos;est pas encore connu&#xa0;: il s&apos;établit à mesure que les vignettes arrivent.</source>
        <translation>The status of one other photo is not known yet: it becomes known as the thumbnails arrive.</translation>
    </message>
    <message>
        <source>L&apos;état de %1 autres photos n&apos;est pas encore connu&#xa0;: il s&apos;établit à mesure que les vignettes arrivent.</source>
        <translation>The status of %1 other photos is not known yet: it becomes known as the thumbnails arrive.</translation>
    </message>
    <message>
        <source>Pour aller plus vite, rendez ces fichiers disponibles hors connexion dans votre application de nuage, puis relancez l&apos;import.</source>
        <translation>To go faster, make these files available offline in your cloud app, then start the import again.</translation>
    </message>
    <message>
        <source>déplacement impossible vers %1</source>
        <translation>cannot move to %1</translation>
    </message>
    <message>
        <source>aucun nom libre pour %1 dans la destination</source>
        <translation>no free name for %1 in the destination</translation>
    </message>
    <message>
        <source>Votre nom</source>
        <translation>Your name</translation>
    </message>
</context>
<context>
    <name>vantorel::reglagesnoms</name>
    <message>
        <source>Hautes lumières</source>
        <translation>Highlights</translation>
    </message>
    <message>
        <source>Ombres</source>
        <translation>Shadows</translation>
    </message>
    <message>
        <source>Blancs</source>
        <translation>Whites</translation>
    </message>
    <message>
        <source>Noirs</source>
        <translation>Blacks</translation>
    </message>
    <message>
        <source>Texture</source>
        <translation>Texture</translation>
    </message>
    <message>
        <source>Clarté</source>
        <translation>Clarity</translation>
    </message>
    <message>
        <source>Corr. du voile</source>
        <translation>Dehaze</translation>
    </message>
    <message>
        <source>Vibrance</source>
        <translation>Vibrance</translation>
    </message>
    <message>
        <source>Teinte</source>
        <translation>Tint</translation>
    </message>
    <message>
        <source>Courbe</source>
        <translation>Tone Curve</translation>
    </message>
    <message>
        <source>Couleur ciblée</source>
        <translation>Targeted Color</translation>
    </message>
    <message>
        <source>Harmonisation</source>
        <translation>Color Grading</translation>
    </message>
    <message>
        <source>Netteté</source>
        <translation>Sharpening</translation>
    </message>
    <message>
        <source>Bruit luminance</source>
        <translation>Luminance Noise</translation>
    </message>
    <message>
        <source>Optique</source>
        <translation>Lens Corrections</translation>
    </message>
    <message>
        <source>Vignettage</source>
        <translation>Vignetting</translation>
    </message>
    <message>
        <source>Grain</source>
        <translation>Grain</translation>
    </message>
    <message>
        <source>Recadrage</source>
        <translation>Crop</translation>
    </message>
    <message>
        <source>Transformation</source>
        <translation>Transform</translation>
    </message>
    <message>
        <source>Masques</source>
        <translation>Masks</translation>
    </message>
</context>
<context>
    <name>vantorel::retrouver</name>
    <message>
        <source>Aucune photo retrouvée.</source>
        <translation>No photo found.</translation>
    </message>
    <message>
        <source>1 photo retrouvée par son contenu.</source>
        <translation>1 photo found by its content.</translation>
    </message>
    <message>
        <source>%1 %2.</source>
        <translation>%1 %2.</translation>
    </message>
</context>
<context>
    <name>vantorel::ModelInstaller</name>
    <message>
        <source>Réessayer</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>Relance le téléchargement là où il s&apos;est arrêté.</source>
        <translation>Resumes the download where it stopped.</translation>
    </message>
    <message>
        <source>Télécharge le modèle une seule fois%1; ensuite, tout fonctionne hors connexion.</source>
        <translation>Downloads the model only once;%1 then everything works offline.</translation>
    </message>
</context>
<context>
    <name>vantorel::ServiceInstallation</name>
    <message>
        <source>Réessayer</source>
        <translation>Retry</translation>
    </message>
</context>
</TS>
