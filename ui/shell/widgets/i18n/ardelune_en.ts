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
</TS>
