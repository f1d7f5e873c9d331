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
