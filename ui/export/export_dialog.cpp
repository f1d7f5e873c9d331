// The dialog's construction: its two columns, the nine sections and their
// controls, the "Gérer…" menu and the wiring of every control.
#include "ui/export/export_dialog.h"
#include "ui/export/export_dialog_p.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "ai/installation/model_installer.h"
#include "metadata/formulation_comptes.h"
#include "ui/library/views/identite.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

// Static member, so one value serves every dialog in the process, and changing it for one instance
// changes it for the rest.
int ExportDialog::hauteurMaximaleImposee = 0;

namespace {

// Builds a combo whose rows carry their value as item data, apart from their position. The two
// often differ: metadataCombo has its value 0 on the third row. Code that reads or restores a
// choice should therefore go through the data, not the index. The name becomes the objectName and
// is decoded as Latin-1, so keep it plain ASCII.
QComboBox* comboDialogueExport(QWidget* parent, const char* nom, std::initializer_list<std::pair<QString, int>> items) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(nom));
    // The first row added to an empty combo becomes the current one, so the order of the list also
    // picks the initial choice until settings are applied.
    for (const auto& [texte, valeur] : items) combo->addItem(texte, valeur);
    return combo;
}

// Returns the same pointer with its concrete type, so the call can wrap a `new` expression and
// still be assigned to a QSpinBox or QLineEdit member without a cast.
template <typename T>
T* hauteur24DialogueExport(T* w) {
    w->setMinimumHeight(24);
    return w;
}

}  // namespace

// The order matters. buildUi() creates the widgets that the later calls touch, and it also wires
// them, so values set afterwards reach live connections unless signals are blocked.
// restaurerRecetteChoisie() compares the presets with the form, so it comes after both are loaded
// and the list is refreshed. The button label and the summaries follow, because they describe the
// restored state.
ExportDialog::ExportDialog(int nombrePhotos, QWidget* parent) : QDialog(parent), nombrePhotos(nombrePhotos) {
    buildUi(nombrePhotos);
    loadFromSettings();
    loadRecipes();
    refreshRecipeList();
    restaurerRecetteChoisie();
    updateExportButtonLabel();
    majResumes();
    // Takes the larger of the two widths and the smaller of the two heights. With the minimum
    // width of 880, a hint of 700 × 1200 and 900 available, the dialog opens at 880 × 900. It runs
    // after the form is filled, so the hint reflects the texts really shown.
    resize(std::max(minimumSize().width(), sizeHint().width()), std::min(hauteurDisponible(), sizeHint().height()));
    // Requested last, once the form and the selected preset hold their opening values.
    requestProof();
}

// The proof task cancels and waits for its work as it goes.
ExportDialog::~ExportDialog() = default;

// Takes its argument by value and moves it in, so a caller may pass a temporary. The new set
// replaces the previous one as a whole; nothing is merged.
void ExportDialog::definirInvites(Invites nouvelles) { invites = std::move(nouvelles); }

// Selects the preset that agrees with the form, without altering what the user last had. The saved
// position is tried first. If it no longer fits, recetteDuFormulaire() looks for another match,
// and if that returns a negative index the list is left with no current row.
void ExportDialog::restaurerRecetteChoisie() {
    // Signals stay blocked so that moving the current row does not notify the slots connected to
    // this list. The earlier state is kept and put back at the end, so a caller that had already
    // blocked the list finds it still blocked.
    const bool bloque = exportRecettes->blockSignals(true);
    const QSettings reglages;
    // The default of -1 makes a missing key fail the range test below, which sends a first run to
    // the search.
    const int index = reglages.value(QStringLiteral("export/prereglage"), -1).toInt();
    const QString nom = reglages.value(QStringLiteral("export/prereglageNom")).toString();
    // The range test must come first, since it protects both uses of recettes[index]. The name
    // guards against a list that has shifted: if 2 was saved with "Web" and recettes[2] is now
    // called "Print", the position is dropped. The last test rejects a preset whose content no
    // longer equals the form.
    if (index >= 0 && index < recettes.size() && recettes[index].name == nom && recetteIdentiqueAuFormulaire(index)) {
        selectionnerRecette(index);
    } else {
        // Reached when the saved position is absent, out of range, renamed or different from the
        // form. A form that matches a preset in another position still gets its row highlighted.
        const int trouvee = recetteDuFormulaire();
        if (trouvee >= 0)
            selectionnerRecette(trouvee);
        else
            exportRecettes->setCurrentRow(-1);
    }
    exportRecettes->blockSignals(bloque);
}

// Creates one collapsible section and returns its still empty content widget. The caller fills
// that widget and then passes it to setContent() on the section received through `section`.
// `formulaire` may be null, in which case the content has just its vertical layout and the caller
// adds to that.
QWidget* ExportDialog::nouvelleSection(const char* nomObjet, const QString& titre, const QString& id,
                                       QVBoxLayout* colonne, CollapsibleSection** section, QFormLayout** formulaire) {
    // The parent comes from the layout, so `colonne` must already be installed on a widget, as
    // buildUi() does with colonneW. A layout without one would give the section a null parent.
    auto* s = new CollapsibleSection(id, titre, colonne->parentWidget(), false);
    s->setObjectName(QString::fromLatin1(nomObjet));
    // Created without a parent, so it belongs to nobody until the caller hands it to setContent().
    auto* contenu = new QWidget;
    auto* mise = new QVBoxLayout(contenu);
    mise->setContentsMargins(12, 8, 8, 10);
    if (formulaire) {
        *formulaire = new QFormLayout;
        (*formulaire)->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
        (*formulaire)->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        // Until this call the form layout has no owner. Adding it here attaches it to the content
        // widget, which then becomes the parent of the widgets placed in its rows.
        mise->addLayout(*formulaire);
    }
    colonne->addWidget(s);
    // Appended in the same step as the insertion in the column, so sectionList follows the order
    // on screen.
    sectionList.append(s);
    // Opening and closing are handled differently. An opened section is passed on at once, to be
    // fitted on the screen. After a closing, the height is adjusted on the next turn of the event
    // loop, when the pending layout work has had a chance to run. The timer has `this` as its
    // context, so the call is dropped if the dialog is destroyed first.
    connect(s, &CollapsibleSection::toggled, this, [this, s](bool ouverte) {
        if (ouverte)
            tenirDansLEcran(s);
        else
            QTimer::singleShot(0, this, [this] { ajusterHauteur(); });
    });
    *section = s;
    return contenu;
}

// Builds the whole widget tree, then connects it. `n` affects just the initial text of the export
// button and the minimum width taken from it.
void ExportDialog::buildUi(int n) {
    setWindowTitle(QDialog::tr("Exporter"));
    setMinimumWidth(880);
    // Inserted through %1 before the colon of the labels, which keeps the special space out of the
    // translatable strings.
    const QString nb = theme::kNbsp;

    auto* racine = new QVBoxLayout(this);
    auto* ligne = new QHBoxLayout;
    ligne->setSpacing(16);
    // The stretch of 1 gives extra height to the two columns; the note and the buttons added to
    // `racine` later have no stretch.
    racine->addLayout(ligne, 1);

    auto* panneau = new QWidget(this);
    panneau->setObjectName(QStringLiteral("exportPrereglages"));
    // The preset column keeps this width, so widening the dialog benefits the sections, whose
    // widget is added to the row with a stretch of 1.
    panneau->setFixedWidth(250);
    auto* miseP = new QVBoxLayout(panneau);
    miseP->setContentsMargins(0, 0, 0, 0);
    miseP->setSpacing(4);
    auto* titreP = new QLabel(QDialog::tr("Préréglages"), panneau);
    QFont gras = titreP->font();
    gras.setWeight(QFont::Bold);
    titreP->setFont(gras);
    miseP->addWidget(titreP);
    exportRecettes = new QListWidget(panneau);
    exportRecettes->setObjectName(QStringLiteral("exportRecettes"));
    exportRecettes->setMinimumHeight(160);
    exportRecettes->setFrameShape(QFrame::NoFrame);
    exportRecettes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    exportRecettes->setToolTip(QDialog::tr("Le préréglage remplit le format, la qualité, la taille et le profil."));
    // Installed on the viewport because an item view receives its mouse events there, not on the
    // list widget itself.
    exportRecettes->viewport()->installEventFilter(this);
    miseP->addWidget(exportRecettes, 1);
    exportMultiple = new QCheckBox(QDialog::tr("Exporter plusieurs versions"), panneau);
    exportMultiple->setObjectName(QStringLiteral("exportMultiple"));
    // Restored here, before brancher() runs, so whatever that method connects does not see this as
    // a click by the user.
    exportMultiple->setChecked(QSettings().value(QStringLiteral("export/multiple"), false).toBool());
    miseP->addWidget(exportMultiple);
    auto* gerer = new QPushButton(QDialog::tr("Gérer…"), panneau);
    gerer->setObjectName(QStringLiteral("exportGerer"));
    miseP->addWidget(gerer);
    ligne->addWidget(panneau);

    auto* separateur = new QFrame(this);
    separateur->setFrameShape(QFrame::VLine);
    separateur->setFrameShadow(QFrame::Plain);
    ligne->addWidget(separateur);

    auto* colonneW = new QWidget(this);
    colonneW->setObjectName(QStringLiteral("exportSections"));
    auto* colonne = new QVBoxLayout(colonneW);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(2);
    ligne->addWidget(colonneW, 1);

    // `f` and `c` are reused from one section to the next. Each call to nouvelleSection() that
    // asks for a form overwrites `f`, so a section has to be filled and given to setContent()
    // before the next one is created.
    QFormLayout* f = nullptr;
    QWidget* c = nouvelleSection("exportSectionEmplacement", QDialog::tr("Emplacement d'exportation"),
                                 QStringLiteral("exportdlg-emplacement"), colonne, &sectionEmplacement, &f);
    construireEmplacement(c, f);
    sectionEmplacement->setContent(c);

    c = nouvelleSection("exportSectionNommage", QDialog::tr("Dénomination des fichiers"),
                        QStringLiteral("exportdlg-nommage"), colonne, &sectionNommage, &f);
    suffixEdit = hauteur24DialogueExport(new QLineEdit(c));
    suffixEdit->setObjectName(QStringLiteral("suffixEdit"));
    suffixEdit->setPlaceholderText(QDialog::tr("ex. -web"));
    suffixEdit->setToolTip(QDialog::tr("Ajouté au nom de fichier, avant l'extension (facultatif)."));
    f->addRow(QDialog::tr("Suffixe%1:").arg(nb), suffixEdit);
    sectionNommage->setContent(c);

    c = nouvelleSection("exportSectionFichier", QDialog::tr("Paramètres de fichier"), QStringLiteral("exportdlg-fichier"),
                        colonne, &sectionFichier, &f);
    // Kept in a member because `f` points to another form after the next section, and rows can be
    // shown or hidden only through the layout that owns them.
    formulaireFichier = f;
    construireFichier(c, f);
    sectionFichier->setContent(c);

    c = nouvelleSection("exportSectionDimension", QDialog::tr("Dimensionnement de l'image"),
                        QStringLiteral("exportdlg-dimension"), colonne, &sectionDimension, &f);
    construireDimension(c, f);
    sectionDimension->setContent(c);

    c = nouvelleSection("exportSectionNettete", QDialog::tr("Netteté de sortie"), QStringLiteral("exportdlg-nettete"),
                        colonne, &sectionNettete, &f);
    sharpenSpin = hauteur24DialogueExport(new QSpinBox(c));
    sharpenSpin->setObjectName(QStringLiteral("sharpenSpin"));
    sharpenSpin->setRange(0, 100);
    sharpenSpin->setToolTip(QDialog::tr("Accentuation appliquée après redimensionnement (0 = aucune)."));
    f->addRow(QDialog::tr("Accentuation%1:").arg(nb), sharpenSpin);
    sectionNettete->setContent(c);

    c = nouvelleSection("exportSectionMetadonnees", QDialog::tr("Métadonnées"), QStringLiteral("exportdlg-metadonnees"),
                        colonne, &sectionMetadonnees, &f);
    // Here values and rows differ: row 0 holds 1, row 1 holds 2 and row 2 holds 0. Reading the
    // index in place of the data would turn "Aucune" into 2, which is the value for leaving out
    // the location.
    metadataCombo = comboDialogueExport(c, "metadataCombo",
                                        {{QDialog::tr("Toutes"), 1},
                                         {QDialog::tr("Toutes sans localisation"), 2},
                                         {QDialog::tr("Aucune"), 0}});
    metadataCombo->setToolTip(
        QDialog::tr("Choisit les métadonnées recopiées de l'original. «\u00a0Toutes sans localisation\u00a0» retire le GPS."));
    f->addRow(QDialog::tr("Inclure%1:").arg(nb), metadataCombo);
    exportIdentite = new QCheckBox(c);
    exportIdentite->setObjectName(QStringLiteral("exportIdentite"));
    exportIdentite->setToolTip(
        QDialog::tr("Complète l'auteur et le copyright vides avec votre identité (Réglages › Métadonnées)."));
    // The empty label keeps the check box in the field column, aligned with the combo above it.
    f->addRow(QString(), exportIdentite);
    // Must come after the creation of exportIdentite, which is built without a caption.
    majCaseIdentite();
    sectionMetadonnees->setContent(c);

    c = nouvelleSection("exportSectionFiligrane", QDialog::tr("Filigrane et cadre"), QStringLiteral("exportdlg-filigrane"),
                        colonne, &sectionFiligrane, &f);
    construireFiligrane(c, f);
    sectionFiligrane->setContent(c);

    c = nouvelleSection("exportSectionApres", QDialog::tr("Post-traitement"), QStringLiteral("exportdlg-apres"), colonne,
                        &sectionApres, &f);
    exportApres = comboDialogueExport(
        c, "exportApres",
        {{QDialog::tr("Ne rien faire"), 0}, {QDialog::tr("Afficher dans le gestionnaire de fichiers"), 1}});
    exportApres->setToolTip(
        QDialog::tr("Ouvre le dossier d'export dans le gestionnaire de fichiers quand l'export est terminé."));
    f->addRow(QDialog::tr("Après l'export%1:").arg(nb), exportApres);
    sectionApres->setContent(c);

    // The one section that asks for no form: the proof needs the full width, not a label and field
    // pair. `f` therefore still points to the form of the previous section and must not be used
    // here.
    c = nouvelleSection("exportSectionEpreuve", QDialog::tr("Épreuve du préréglage"), QStringLiteral("exportdlg-epreuve"),
                        colonne, &sectionEpreuve, nullptr);
    // The cast holds because nouvelleSection() installs a QVBoxLayout on every content widget. If
    // that layout changes type, this line must change too, since static_cast checks nothing at run
    // time.
    construireEpreuve(c, static_cast<QVBoxLayout*>(c->layout()));
    sectionEpreuve->setContent(c);
    // Absorbs the free height, so closed sections stay packed at the top instead of spreading down
    // the column.
    colonne->addStretch(1);

    // Placed in the outer layout, below both columns, so folding a section cannot hide it. It
    // starts hidden and takes no room until it is shown.
    provenanceNote = new QLabel(this);
    provenanceNote->setObjectName(QStringLiteral("provenanceNote"));
    provenanceNote->setWordWrap(true);
    provenanceNote->hide();
    racine->addWidget(provenanceNote);

    auto* boutons = new QDialogButtonBox(this);
    const QString premier = QDialog::tr("Exporter %1").arg(compteEtNom(n, QDialog::tr("photo")));
    exporterPhotos = boutons->addButton(premier, QDialogButtonBox::AcceptRole);
    exporterPhotos->setObjectName(QStringLiteral("exporterPhotos"));
    exporterPhotos->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    // The minimum is measured once, on this first text, so a shorter label set later does not
    // shrink the button. A text 120 pixels wide gives a minimum of 160. The Minimum size policy
    // lets it grow for a longer label.
    exporterPhotos->setMinimumWidth(exporterPhotos->fontMetrics().horizontalAdvance(premier) + 40);
    boutons->addButton(QDialogButtonBox::Cancel)->setText(QDialog::tr("Annuler"));
    // Acceptance goes to onAccept() and not straight to QDialog::accept(), so the dialog does not
    // close by this connection alone. Cancelling needs no such step and goes directly to reject().
    connect(boutons, &QDialogButtonBox::accepted, this, &ExportDialog::onAccept);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    racine->addWidget(boutons);

    construireMenuGerer(gerer);

    // The dialog now filters two objects, this field and the viewport of the preset list, so the
    // filter has to check which one an event comes from. The line also relies on
    // construireFiligrane() having created the field.
    watermarkText->installEventFilter(this);
    const QString copyright = identite::copyrightParDefaut();
    if (!copyright.isEmpty()) {
        auto* completeur = new QCompleter(QStringList{copyright}, watermarkText);
        // Unfiltered, so the single suggestion is offered even when the typed text is not a prefix
        // of it.
        completeur->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
        watermarkText->setCompleter(completeur);
    }
    // Wiring comes last because a connection needs its sender to exist. A new control must be
    // created above this point if brancher() or brancherResumes() is to use it.
    brancher();
    brancherResumes();
}

// Adds the destination row and the overwrite choice. The browse button is connected on the spot
// and not kept in a member, so other code can reach it only by its objectName.
void ExportDialog::construireEmplacement(QWidget* c, QFormLayout* f) {
    const QString nb = theme::kNbsp;
    auto* rangee = new QHBoxLayout;
    destinationEdit = hauteur24DialogueExport(new QLineEdit(c));
    destinationEdit->setObjectName(QStringLiteral("destinationEdit"));
    destinationEdit->setToolTip(
        QDialog::tr("Les fichiers exportés sont écrits ici, chaque recette dans son sous-dossier."));
    auto* parcourir = hauteur24DialogueExport(new QPushButton(QDialog::tr("Parcourir…"), c));
    parcourir->setObjectName(QStringLiteral("browseButton"));
    connect(parcourir, &QPushButton::clicked, this, &ExportDialog::chooseDestination);
    rangee->addWidget(destinationEdit, 1);
    rangee->addWidget(parcourir);
    // The row layout is created without a parent; addRow() takes ownership of it.
    f->addRow(QDialog::tr("Destination%1:").arg(nb), rangee);
    overwriteCheck = new QCheckBox(QDialog::tr("Remplacer les fichiers existants"), c);
    overwriteCheck->setObjectName(QStringLiteral("overwriteCheck"));
    overwriteCheck->setToolTip(
        QDialog::tr("Sans cette case, un fichier de même nom est renommé au lieu d'être écrasé."));
    f->addRow(QString(), overwriteCheck);
}

void ExportDialog::construireFichier(QWidget* c, QFormLayout* f) {
    const QString nb = theme::kNbsp;
    // Values and rows happen to coincide in this list. When inserting a format between two others,
    // give it a new value and leave the existing ones alone, so that stored or compared values
    // keep their meaning.
    exportFormat = comboDialogueExport(c, "exportFormat",
                                       {{QDialog::tr("JPEG"), 0},
                                        {QDialog::tr("TIFF"), 1},
                                        {QDialog::tr("PNG"), 2},
                                        {QDialog::tr("WebP"), 3},
                                        {QDialog::tr("AVIF"), 4},
                                        {QDialog::tr("DNG linéaire"), 5},
                                        {QDialog::tr("DNG mosaïque"), 6}});
    exportFormat->setToolTip(QDialog::tr(
        "Choisissez JPEG pour partager, TIFF pour archiver, DNG mosaïque pour garder les données du RAW."));
    f->addRow(QDialog::tr("Format%1:").arg(nb), exportFormat);
    exportDngNote = new QLabel(c);
    exportDngNote->setObjectName(QStringLiteral("exportDngNote"));
    exportDngNote->setWordWrap(true);
    f->addRow(QString(), exportDngNote);
    // Hiding the row through the form also removes its spacing, which hiding the label alone might
    // not do. The note must already have been added, since the row is found by its widget.
    f->setRowVisible(exportDngNote, false);

    // Created as a widget, where most rows pass plain text, so that the dialog keeps a pointer to
    // the label and can act on it separately from the field.
    qualityLabel = new QLabel(QDialog::tr("Qualité%1:").arg(nb), c);
    qualityLabel->setObjectName(QStringLiteral("qualityLabel"));
    qualitySpin = new QSpinBox(c);
    qualitySpin->setObjectName(QStringLiteral("qualitySpin"));
    qualitySpin->setRange(1, 100);
    qualitySpin->setSuffix(suffixePourcentage());
    qualitySpin->setToolTip(QDialog::tr("Qualité JPEG\u00a0: 100 = maximale, fichier plus lourd."));
    f->addRow(qualityLabel, qualitySpin);

    // The data is the bit count itself, 8 or 16, so it needs no conversion table.
    depthCombo = comboDialogueExport(c, "depthCombo",
                                     {{QDialog::tr("8 bits par canal"), 8}, {QDialog::tr("16 bits par canal"), 16}});
    f->addRow(QDialog::tr("Profondeur%1:").arg(nb), depthCombo);

    // Groups the combo, its button and the note in a single widget, because a form row accepts one
    // field. The row can then be handled as a unit.
    auto* profilColonne = new QWidget(c);
    profilColonne->setObjectName(QStringLiteral("profileColumn"));
    auto* miseProfil = new QVBoxLayout(profilColonne);
    miseProfil->setContentsMargins(0, 0, 0, 0);
    miseProfil->setSpacing(2);
    auto* rangeeProfil = new QHBoxLayout;
    exportProfil = comboDialogueExport(profilColonne, "exportProfil",
                                       {{QDialog::tr("sRGB"), 0},
                                        {QDialog::tr("Display P3"), 1},
                                        {QDialog::tr("Adobe RGB"), 2},
                                        {QDialog::tr("ProPhoto RGB"), 3},
                                        {QDialog::tr("Fichier ICC…"), 4}});
    exportProfil->setToolTip(QDialog::tr(
        "Choisissez sRGB pour le web, Adobe RGB pour l'impression, ou le fichier ICC d'un laboratoire."));
    exportProfilIccChoisir = hauteur24DialogueExport(new QPushButton(QDialog::tr("Choisir…"), profilColonne));
    exportProfilIccChoisir->setObjectName(QStringLiteral("exportProfilIccChoisir"));
    exportProfilIccChoisir->setToolTip(QDialog::tr("Choisir un autre fichier de profil ICC (.icc ou .icm)."));
    rangeeProfil->addWidget(exportProfil, 1);
    rangeeProfil->addWidget(exportProfilIccChoisir);
    miseProfil->addLayout(rangeeProfil);
    exportProfilIccNote = new QLabel(profilColonne);
    exportProfilIccNote->setObjectName(QStringLiteral("exportProfilIccNote"));
    exportProfilIccNote->setWordWrap(true);
    miseProfil->addWidget(exportProfilIccNote);
    f->addRow(QDialog::tr("Profil%1:").arg(nb), profilColonne);

    exportIntention = comboDialogueExport(
        c, "exportIntention",
        {{QDialog::tr("Perceptuelle"), 0}, {QDialog::tr("Colorimétrie relative, compensation du point noir"), 1}});
    exportIntention->setToolTip(QDialog::tr(
        "«\u00a0Perceptuelle\u00a0» comprime toutes les couleurs, «\u00a0" "Colorimétrie relative\u00a0» écrête celles hors gamut."));
    // Second pointer to the same combo, not another widget. A change made through one is visible
    // through the other.
    ligneIntention = exportIntention;
    f->addRow(QDialog::tr("Intention%1:").arg(nb), exportIntention);

    gainMapCheck = new QCheckBox(QDialog::tr("Gain map HDR (JPEG)"), c);
    gainMapCheck->setObjectName(QStringLiteral("gainMapCheck"));
    gainMapCheck->setToolTip(QDialog::tr(
        "Ajoute au JPEG une carte de gain qui éclaire les hautes lumières sur un écran HDR compatible."));
    f->addRow(QString(), gainMapCheck);
    exportFondTransparent = new QCheckBox(QDialog::tr("Fond transparent"), c);
    exportFondTransparent->setObjectName(QStringLiteral("exportFondTransparent"));
    f->addRow(QString(), exportFondTransparent);
}

// Creates the controls for every resize mode together. Nothing here hides the size fields that the
// current mode does not use; that depends on calls made after construction.
void ExportDialog::construireDimension(QWidget* c, QFormLayout* f) {
    const QString nb = theme::kNbsp;
    resizeModeCombo = comboDialogueExport(c, "resizeModeCombo",
                                          {{QDialog::tr("Pleine taille"), 0},
                                           {QDialog::tr("Bord long"), 1},
                                           {QDialog::tr("Bord court"), 2},
                                           {QDialog::tr("Largeur"), 3},
                                           {QDialog::tr("Hauteur"), 4},
                                           {QDialog::tr("Dans la boîte"), 5},
                                           {QDialog::tr("Mégapixels max"), 6}});
    resizeModeCombo->setToolTip(QDialog::tr("Ajuste la taille de l'image exportée, sans dépasser sa taille native."));
    f->addRow(QDialog::tr("Redimensionner%1:").arg(nb), resizeModeCombo);

    resizeSizeRow = new QWidget(c);
    resizeSizeRow->setObjectName(QStringLiteral("resizeSizeRow"));
    auto* rangee = new QHBoxLayout(resizeSizeRow);
    rangee->setContentsMargins(0, 0, 0, 0);
    // One maker for both pixel fields, so their limits stay identical. The range has to be set
    // before the value: a new QSpinBox stops at 99, and 2048 would be cut to that. The lower limit
    // of 1 rules out a zero dimension.
    auto taillePx = [&](const char* nom) {
        auto* s = new QSpinBox(resizeSizeRow);
        s->setObjectName(QString::fromLatin1(nom));
        s->setRange(1, 60000);
        s->setValue(2048);
        s->setSuffix(QStringLiteral(" px"));
        return s;
    };
    resizeSizeSpin = taillePx("resizeSizeSpin");
    resizeTimesLabel = new QLabel(QStringLiteral("×"), resizeSizeRow);
    resizeTimesLabel->setObjectName(QStringLiteral("resizeTimesLabel"));
    resizeHeightSpin = taillePx("resizeHeightSpin");
    maxMegaPixelsSpin = new QDoubleSpinBox(resizeSizeRow);
    maxMegaPixelsSpin->setObjectName(QStringLiteral("maxMegaPixelsSpin"));
    maxMegaPixelsSpin->setRange(0.1, 200.0);
    // One decimal is the least that can express the minimum of 0.1; with none, the limit would be
    // rounded to 0.
    maxMegaPixelsSpin->setDecimals(1);
    maxMegaPixelsSpin->setValue(12.0);
    maxMegaPixelsSpin->setSuffix(QStringLiteral(" Mpx"));
    rangee->addWidget(resizeSizeSpin);
    rangee->addWidget(resizeTimesLabel);
    rangee->addWidget(resizeHeightSpin);
    rangee->addWidget(maxMegaPixelsSpin);
    rangee->addStretch(1);
    f->addRow(QDialog::tr("Taille%1:").arg(nb), resizeSizeRow);

    auto* colonne = new QWidget(c);
    colonne->setObjectName(QStringLiteral("upscaleColumn"));
    auto* mise = new QVBoxLayout(colonne);
    mise->setContentsMargins(0, 0, 0, 0);
    mise->setSpacing(2);
    // The data is a code, not the factor: ×2 is 1, ×4 is 2 and ×6 is 3. Code that needs the scale
    // must convert it.
    upscaleCombo = comboDialogueExport(colonne, "upscaleCombo",
                                       {{QDialog::tr("Aucun"), 0},
                                        {QDialog::tr("Agrandissement ×2 (IA)"), 1},
                                        {QDialog::tr("Agrandissement ×4 (IA)"), 2},
                                        {QDialog::tr("Agrandissement ×6 (IA)"), 3}});
    upscaleCombo->setToolTip(
        QDialog::tr("Agrandit par un réseau local, ×2, ×4 ou ×6. Comptez 1,5 s par mégapixel produit."));
    upscaleNote = new QLabel(colonne);
    upscaleNote->setObjectName(QStringLiteral("upscaleNote"));
    upscaleNote->setWordWrap(true);
    // The notes, the progress bar and the install and cancel buttons all start hidden. The layout
    // skips hidden widgets, so at first the row is no taller than the combo.
    upscaleNote->hide();
    upscaleAvertissement = new QLabel(colonne);
    upscaleAvertissement->setObjectName(QStringLiteral("upscaleAvertissement"));
    upscaleAvertissement->setWordWrap(true);
    upscaleAvertissement->hide();
    upscaleInstallBtn = new QPushButton(QDialog::tr("Installer le modèle"), colonne);
    upscaleInstallBtn->setObjectName(QStringLiteral("upscaleInstallBtn"));
    upscaleInstallBtn->setMinimumHeight(22);
    upscaleInstallBtn->setCursor(Qt::PointingHandCursor);
    upscaleInstallBtn->setToolTip(ModelInstaller::aideParDefaut());
    upscaleInstallBtn->hide();
    upscaleInstallBar = new BarreChargement(
        QDialog::tr("Installation du modèle d'agrandissement%1: téléchargement, vérification puis décompression des "
                    "poids, une seule fois")
            .arg(nb),
        colonne, 60000, 18);
    upscaleInstallBar->setObjectName(QStringLiteral("upscaleInstallBar"));
    upscaleInstallBar->definirRedemarrageALAffichage(false);
    upscaleInstallBar->hide();
    upscaleInstallCancelBtn = new QPushButton(QDialog::tr("Annuler"), colonne);
    upscaleInstallCancelBtn->setObjectName(QStringLiteral("upscaleInstallCancelBtn"));
    upscaleInstallCancelBtn->setProperty("arAnnuler", true);
    upscaleInstallCancelBtn->setCursor(Qt::PointingHandCursor);
    upscaleInstallCancelBtn->setToolTip(QDialog::tr("Arrête le téléchargement%1: le fichier partiel est effacé.").arg(nb));
    upscaleInstallCancelBtn->hide();
    // The casts give the braced list a single element type; with mixed pointer types it could not
    // be deduced. The order of the list is the order from top to bottom in the column.
    for (QWidget* w : {static_cast<QWidget*>(upscaleCombo), static_cast<QWidget*>(upscaleNote),
                       static_cast<QWidget*>(upscaleAvertissement), static_cast<QWidget*>(upscaleInstallBtn),
                       static_cast<QWidget*>(upscaleInstallBar), static_cast<QWidget*>(upscaleInstallCancelBtn)})
        mise->addWidget(w);
    f->addRow(QDialog::tr("Agrandir%1:").arg(nb), colonne);

    // Unlike the other combos, this one has no item data: its value is its text, which may also be
    // a number absent from the list.
    resolutionCombo = comboDialogueExport(c, "resolutionCombo", {});
    resolutionCombo->setEditable(true);
    resolutionCombo->addItems({QStringLiteral("72"), QStringLiteral("150"), QStringLiteral("240"),
                               QStringLiteral("300"), QStringLiteral("600")});
    // Works only because setEditable(true) came first, since the validator is applied to the
    // combo's line edit. It limits typing to 1 through 6000 but tolerates unfinished input, so the
    // text may be empty while the user is editing.
    resolutionCombo->setValidator(new QIntValidator(1, 6000, resolutionCombo));
    resolutionCombo->setToolTip(
        QDialog::tr("Inscrit dans les métadonnées la résolution d'impression, en points par pouce."));
    f->addRow(QDialog::tr("Résolution (ppp)%1:").arg(nb), resolutionCombo);
}

// Lays out the watermark rows, then the frame under its own heading in the same form. The text
// field and the image fields share one row, and the two calls at the end bring the controls in
// line with the current state once they all exist.
void ExportDialog::construireFiligrane(QWidget* c, QFormLayout* f) {
    const QString nb = theme::kNbsp;
    auto* rangee1 = new QHBoxLayout;
    watermarkKind = hauteur24DialogueExport(
        comboDialogueExport(c, "watermarkKind", {{QDialog::tr("Texte"), 0}, {QDialog::tr("Image PNG"), 1}}));
    watermarkKind->setToolTip(QDialog::tr("Incruste un texte ou un logo au format PNG."));
    watermarkText = hauteur24DialogueExport(new QLineEdit(c));
    watermarkText->setObjectName(QStringLiteral("watermarkText"));
    watermarkText->setPlaceholderText(identite::indicationCopyright());
    watermarkText->setToolTip(QDialog::tr("Texte incrusté sur l'image (facultatif)."));
    watermarkImage = hauteur24DialogueExport(new QLineEdit(c));
    watermarkImage->setObjectName(QStringLiteral("watermarkImage"));
    // Read-only, so the path changes through code, not through typing.
    watermarkImage->setReadOnly(true);
    watermarkImage->setPlaceholderText(QDialog::tr("Aucune image choisie"));
    watermarkImage->setToolTip(QDialog::tr("Logo incrusté, sa transparence respectée."));
    watermarkImageChoisir = hauteur24DialogueExport(new QPushButton(QDialog::tr("Choisir…"), c));
    watermarkImageChoisir->setObjectName(QStringLiteral("watermarkImageChoisir"));
    watermarkImageChoisir->setToolTip(QDialog::tr("Choisir l'image PNG du filigrane."));
    rangee1->addWidget(watermarkKind);
    rangee1->addWidget(watermarkText, 1);
    rangee1->addWidget(watermarkImage, 1);
    rangee1->addWidget(watermarkImageChoisir);
    f->addRow(QDialog::tr("Filigrane%1:").arg(nb), rangee1);

    auto* rangee2 = new QHBoxLayout;
    watermarkAnchor = hauteur24DialogueExport(comboDialogueExport(c, "watermarkAnchor",
                                                                  {{QDialog::tr("En haut à gauche"), 0},
                                                                   {QDialog::tr("En haut au centre"), 1},
                                                                   {QDialog::tr("En haut à droite"), 2},
                                                                   {QDialog::tr("À gauche"), 3},
                                                                   {QDialog::tr("Au centre"), 4},
                                                                   {QDialog::tr("À droite"), 5},
                                                                   {QDialog::tr("En bas à gauche"), 6},
                                                                   {QDialog::tr("En bas au centre"), 7},
                                                                   {QDialog::tr("En bas à droite"), 8}}));
    watermarkAnchor->setCurrentIndex(8);
    watermarkAnchor->setToolTip(QDialog::tr("Position du filigrane sur l'image."));
    watermarkSizeSpin = hauteur24DialogueExport(new QSpinBox(c));
    watermarkSizeSpin->setObjectName(QStringLiteral("watermarkSizeSpin"));
    // -1 means automatic and 0 to 100 is a percentage. A spin box shows its special text only at
    // its minimum, so the range has to start exactly at -1: starting at -2 would display -1 as an
    // ordinary percentage.
    watermarkSizeSpin->setRange(-1, 100);
    watermarkSizeSpin->setSuffix(QDialog::tr("\u00a0% de la largeur"));
    watermarkSizeSpin->setSpecialValueText(QDialog::tr("Automatique (d'après la hauteur)"));
    // Needed because a new spin box holds 0, which is inside the range and would remain, selecting
    // 0 % instead of automatic.
    watermarkSizeSpin->setValue(-1);
    watermarkSizeSpin->setToolTip(QDialog::tr("Règle la taille du filigrane en pourcentage de la largeur de l'image."));
    rangee2->addWidget(watermarkAnchor, 1);
    rangee2->addWidget(new QLabel(QDialog::tr("Taille%1:").arg(nb), c));
    rangee2->addWidget(watermarkSizeSpin, 1);
    f->addRow(QDialog::tr("Position%1:").arg(nb), rangee2);

    auto* rangee3 = new QHBoxLayout;
    watermarkOpacity = hauteur24DialogueExport(new QSpinBox(c));
    watermarkOpacity->setObjectName(QStringLiteral("watermarkOpacity"));
    watermarkOpacity->setRange(0, 100);
    watermarkOpacity->setValue(50);
    watermarkOpacity->setSuffix(QStringLiteral(" %"));
    watermarkOpacity->setToolTip(QDialog::tr("Opacité du filigrane, 100\u00a0% le rend plein."));
    watermarkMargin = hauteur24DialogueExport(new QSpinBox(c));
    watermarkMargin->setObjectName(QStringLiteral("watermarkMargin"));
    // Same convention as the size: -1 is automatic, while 0 is a real margin that puts the
    // watermark against the edge.
    watermarkMargin->setRange(-1, 25);
    watermarkMargin->setValue(-1);
    watermarkMargin->setSuffix(QDialog::tr("%1% de la largeur").arg(nb));
    watermarkMargin->setSpecialValueText(QDialog::tr("Automatique"));
    watermarkMargin->setToolTip(QDialog::tr("Distance entre le filigrane et le bord de l'image."));
    rangee3->addWidget(watermarkOpacity, 1);
    rangee3->addWidget(new QLabel(QDialog::tr("Marge%1:").arg(nb), c));
    rangee3->addWidget(watermarkMargin, 1);
    f->addRow(QDialog::tr("Opacité%1:").arg(nb), rangee3);

    auto* cadre = new QLabel(QDialog::tr("Cadre"), c);
    cadre->setObjectName(QStringLiteral("exportSectionCadre"));
    QFont gras = cadre->font();
    gras.setWeight(QFont::Bold);
    cadre->setFont(gras);
    // Added without a label, so the heading spans both columns of the form.
    f->addRow(cadre);

    auto* rangee4 = new QHBoxLayout;
    borderWidth = hauteur24DialogueExport(new QSpinBox(c));
    borderWidth->setObjectName(QStringLiteral("borderWidth"));
    // Here the special text stands for 0, the minimum and also the starting value of a new spin
    // box, so no explicit setValue() is needed to begin without a frame.
    borderWidth->setRange(0, 2000);
    borderWidth->setSuffix(QStringLiteral(" px"));
    borderWidth->setSpecialValueText(QDialog::tr("Aucun cadre"));
    borderWidth->setToolTip(QDialog::tr("Bordure unie ajoutée autour de l'image, en pixels."));
    borderColor = hauteur24DialogueExport(new QPushButton(QDialog::tr("Couleur…"), c));
    borderColor->setObjectName(QStringLiteral("borderColor"));
    borderColor->setToolTip(QDialog::tr("Couleur de la bordure."));
    rangee4->addWidget(borderWidth, 1);
    rangee4->addWidget(borderColor);
    f->addRow(QDialog::tr("Épaisseur%1:").arg(nb), rangee4);
    // Passes the current colour through its setter instead of styling the button here, which
    // leaves a single path for showing it. borderColor must exist by now.
    poserCouleurCadre(couleurCadre);
    majFiligrane();
}

// Fills the proof section, which has no form, by adding one widget to the vertical layout it
// receives.
void ExportDialog::construireEpreuve(QWidget* c, QVBoxLayout* colonneSection) {
    auto* w = new QWidget(c);
    auto* mise = new QVBoxLayout(w);
    mise->setContentsMargins(0, 0, 0, 0);
    proofButton = new QPushButton(QDialog::tr("Épreuver le préréglage sélectionné"), w);
    proofButton->setObjectName(QStringLiteral("proofButton"));
    proofButton->setToolTip(
        QDialog::tr("Montre la photo exactement comme le préréglage l'exportera, compression comprise."));
    proofInfoLabel = new QLabel(w);
    proofInfoLabel->setObjectName(QStringLiteral("proofInfoLabel"));
    proofInfoLabel->setWordWrap(true);
    exportEpreuveLoupe = new QScrollArea(w);
    exportEpreuveLoupe->setObjectName(QStringLiteral("exportEpreuveLoupe"));
    // No parent is given because setWidget() below makes the scroll area its owner.
    proofImageLabel = new QLabel;
    proofImageLabel->setObjectName(QStringLiteral("proofImageLabel"));
    proofImageLabel->setAlignment(Qt::AlignCenter);
    proofImageLabel->setScaledContents(false);
    exportEpreuveLoupe->setWidget(proofImageLabel);
    // The label keeps its own size and the scroll area scrolls over it, so the image is not
    // stretched to fit. In return, code that sets a new pixmap must also resize the label, for
    // example with adjustSize(), or the old size remains.
    exportEpreuveLoupe->setWidgetResizable(false);
    exportEpreuveLoupe->setMinimumSize(360, 240);
    exportEpreuveLoupe->setAlignment(Qt::AlignCenter);
    mise->addWidget(proofButton);
    mise->addWidget(proofInfoLabel);
    mise->addWidget(exportEpreuveLoupe, 1);
    colonneSection->addWidget(w);
}

// Each command exists twice under the same objectName: a hidden button that runs the method and a
// menu action that clicks the button. Both ways of triggering it therefore end in the same slot. A
// lookup by name has to give the type as well, to tell the two apart.
void ExportDialog::construireMenuGerer(QPushButton* gerer) {
    struct Commande {
        const char* nom;
        QString texte;
        void (ExportDialog::*action)();
    };
    // The order is part of the logic: the menu handler below addresses the first entry as 0 and
    // the deletion as 4. Moving or inserting a row means updating those indices.
    const Commande commandes[] = {
        {"exportRecetteAjouter", QDialog::tr("Ajouter…"), &ExportDialog::newRecipeFromSettings},
        {"exportRecetteMettreAJour", QDialog::tr("Mettre à jour"), &ExportDialog::updateSelectedRecipeFromSettings},
        {"exportRecetteRenommer", QDialog::tr("Renommer…"), &ExportDialog::renameSelectedRecipe},
        {"exportRecetteDupliquer", QDialog::tr("Dupliquer"), &ExportDialog::duplicateSelectedRecipe},
        {"exportRecetteSupprimer", QDialog::tr("Supprimer"), &ExportDialog::deleteSelectedRecipe},
    };
    auto* menu = new QMenu(gerer);
    QList<QAction*> actions;
    for (const Commande& cmd : commandes) {
        auto* bouton = new QPushButton(cmd.texte, this);
        bouton->setObjectName(QString::fromLatin1(cmd.nom));
        // click() works on a hidden button but does nothing on a disabled one, so these buttons
        // have to stay enabled for the menu to act.
        bouton->hide();
        connect(bouton, &QPushButton::clicked, this, cmd.action);
        QAction* action = menu->addAction(cmd.texte);
        action->setObjectName(QString::fromLatin1(cmd.nom));
        connect(action, &QAction::triggered, bouton, &QPushButton::click);
        actions.append(action);
    }
    // Recomputed at each opening, so the entries follow the current selection without being told
    // of its changes. The list of actions is captured by value because the local variable is gone
    // by then; the actions themselves belong to the menu.
    connect(menu, &QMenu::aboutToShow, this, [this, actions] {
        const int index = selectedRecipeIndex();
        const bool choisie = index >= 0;
        actions[0]->setEnabled(true);
        // Starts at 1 because adding needs no selection, while the other commands act on the
        // selected preset.
        for (int i = 1; i < actions.size(); ++i) actions[i]->setEnabled(choisie);
        // Runs after the loop, to withdraw what the loop granted: for a default preset, entries 0
        // to 3 stay enabled and the deletion is disabled. Testing `choisie` first avoids reading
        // recettes at a negative index.
        if (choisie && estRecetteParDefaut(recettes[index])) actions[4]->setEnabled(false);
    });
    // setMenu() does not take ownership; the menu is freed with the button because it was created
    // as its child.
    gerer->setMenu(menu);
}

}  // namespace vantorel

#include "moc_export_dialog.cpp"
