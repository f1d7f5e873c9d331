// The "Options avancées" of the "Mode auto" page: the statistical targets,
// the learned style values, the strength, the base-only choice, the label of
// doubtful photos and the preset laid first, bound both ways to the profile.
#include "ui/auto/auto_edit_dialog.h"

#include "engine/model/develop_json.h"
#include "presets/libelles_presets.h"
#include "ui/shell/widgets/attente_ronde.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace vantorel {

namespace auto_edit_dialog_cibles {

// Limits and step are in displayed units, not in the fractions the profile stores: 18 in a box
// stands for 0.18. The suffix is UTF-8 and may be null.
struct Reglage {
    double minimum, maximum, pas;
    int decimales;
    const char* suffixe;
};

QDoubleSpinBox* creerBoite(QWidget* parent, const Reglage& r) {
    auto* b = new QDoubleSpinBox(parent);
    b->setRange(r.minimum, r.maximum);
    b->setSingleStep(r.pas);
    b->setDecimals(r.decimales);
    if (r.suffixe != nullptr) b->setSuffix(QString::fromUtf8(r.suffixe));
    return b;
}

QFormLayout* formeGauche(QWidget* parent) {
    auto* f = new QFormLayout(parent);
    f->setContentsMargins(0, 0, 0, 0);
    f->setLabelAlignment(Qt::AlignLeft);
    return f;
}

}  // namespace auto_edit_dialog_cibles

using namespace auto_edit_dialog_cibles;

// Here connue tells whether QSettings already holds an entry for this section, whatever its value.
// The section is created without a parent and gets one when it is added to a layout.
CollapsibleSection* AutoEditDialog::creerSection(const QString& cle, const QString& titreSection) {
    const bool connue = QSettings().contains(QStringLiteral("sections/") + cle);
    return new CollapsibleSection(cle, titreSection, nullptr, connue);
}

// Builds the controls and connects their handlers, without loading the profile. It has to run
// before refreshFromProfile(), which uses these widgets without testing them for null.
void AutoEditDialog::construireAvancees(QVBoxLayout* dCarte) {
    // Written before the section is created, so a state left by an earlier run is overwritten with
    // false.
    QSettings().setValue(QStringLiteral("sections/autoedit-avancees"), false);
    sectionAvancees = new CollapsibleSection(QStringLiteral("autoedit-avancees"), tr("Options avancées"), carte, false);
    sectionAvancees->setObjectName(QStringLiteral("autoEditAvancees"));
    auto* contenu = new QWidget;
    auto* v = new QVBoxLayout(contenu);
    v->setContentsMargins(0, 0, 0, 0);

    libelleStatut = new QLabel(contenu);
    libelleStatut->setObjectName(QStringLiteral("autoEditStatusLabel"));
    libelleStatut->setWordWrap(true);
    v->addWidget(libelleStatut);

    caseBaseSeule = new QCheckBox(tr("Base seulement, mes finitions restent intactes"), contenu);
    caseBaseSeule->setObjectName(QStringLiteral("autoEditBaseOnlyCheck"));
    caseBaseSeule->setToolTip(tr("Cochez pour ne régler que la balance des blancs, l'exposition et les tons%1; "
                                 "sinon, votre style s'ajoute.")
                                  .arg(theme::kNbsp));
    // The handler ignores the signal's value; the box itself holds the choice.
    connect(caseBaseSeule, &QCheckBox::toggled, this, [this] { surBaseSeule(); });
    v->addWidget(caseBaseSeule);

    intensite = new SliderRow(tr("Intensité"), 0, 100, 100, 1, contenu);
    intensite->setObjectName(QStringLiteral("autoEditIntensite"));
    intensite->setToolTip(tr("Dose les corrections, de 0 (aucune modification) à 100 (style appris)."));
    connect(intensite, &SliderRow::valueChanged, this, [this](double valeur) { surIntensite(valeur); });
    v->addWidget(intensite);

    caseRemplacer = new QCheckBox(tr("Remplacer aussi les réglages des photos déjà retouchées"), contenu);
    caseRemplacer->setObjectName(QStringLiteral("autoEditRemplacerRetouchees"));
    connect(caseRemplacer, &QCheckBox::toggled, this, [this] { majEtats(); });
    v->addWidget(caseRemplacer);

    auto* rangeeLibelle = new QWidget(contenu);
    auto* fLibelle = new QFormLayout(rangeeLibelle);
    fLibelle->setContentsMargins(0, 0, 0, 0);
    comboLibelle = new QComboBox(rangeeLibelle);
    comboLibelle->setObjectName(QStringLiteral("autoEditLibelleControle"));
    comboLibelle->setToolTip(
        tr("Pose ce libellé couleur sur les photos «\u00a0à vérifier\u00a0» (lumière mixte, exposition extrême)."));
    // The item data, not the translated text, carries the choice. The empty string means that no
    // label is set, and it is the initial selection.
    comboLibelle->addItem(tr("Aucun (rapport seulement)"), QString());
    comboLibelle->addItem(tr("Rouge"), QStringLiteral("red"));
    comboLibelle->addItem(tr("Jaune"), QStringLiteral("yellow"));
    comboLibelle->addItem(tr("Vert"), QStringLiteral("green"));
    comboLibelle->addItem(tr("Bleu"), QStringLiteral("blue"));
    comboLibelle->addItem(tr("Violet"), QStringLiteral("purple"));
    comboLibelle->setCurrentIndex(0);
    fLibelle->addRow(tr("Libellé des photos à vérifier%1:").arg(theme::kNbsp), comboLibelle);
    v->addWidget(rangeeLibelle);

    auto* rangeePreset = new QWidget(contenu);
    QFormLayout* fPreset = formeGauche(rangeePreset);
    comboPreset = new QComboBox(rangeePreset);
    comboPreset->setObjectName(QStringLiteral("autoEditPresetCombo"));
    // This signal also fires when code moves the index, as reloadPresets() and
    // refreshFromProfile() do. The majEnCours flag is what keeps those moves from being taken for
    // a user's choice.
    connect(comboPreset, &QComboBox::currentIndexChanged, this, [this](int index) { surPresetChoisi(index); });
    fPreset->addRow(tr("Preset appliqué%1:").arg(theme::kNbsp), comboPreset);
    v->addWidget(rangeePreset);

    // The preview row and box.
    auto* rangeeBase = new QHBoxLayout;
    rangeeBase->setContentsMargins(0, 0, 0, 0);
    boutonBase = new QPushButton(tr("Aperçu avant / après"), contenu);
    boutonBase->setObjectName(QStringLiteral("autoEditBaseButton"));
    // In a dialog, push buttons are auto-default unless told otherwise, and Enter could then
    // trigger this one from another field.
    boutonBase->setAutoDefault(false);
    // preview: clickBase() on boutonBase's click
    rangeeBase->addWidget(boutonBase, 1);
    // Hidden until startPreview() shows it; hidden again when the measurement has reported or its
    // thread has ended.
    attenteApercu = new AttenteRonde(tr("Mesure des premières photos"), contenu, 14);
    attenteApercu->setObjectName(QStringLiteral("autoEditApercuAttente"));
    attenteApercu->setVisible(false);
    rangeeBase->addWidget(attenteApercu, 0, Qt::AlignVCenter);
    boutonAnnulerApercu = new QPushButton(tr("Annuler"), contenu);
    boutonAnnulerApercu->setObjectName(QStringLiteral("autoEditApercuAnnuler"));
    boutonAnnulerApercu->setProperty("arAnnuler", true);
    boutonAnnulerApercu->setAutoDefault(false);
    boutonAnnulerApercu->setToolTip(
        tr("Arrête la mesure après la photo en cours%1; rien n'est appliqué.").arg(theme::kNbsp));
    boutonAnnulerApercu->hide();
    rangeeBase->addWidget(boutonAnnulerApercu, 0, Qt::AlignVCenter);
    v->addLayout(rangeeBase);

    boiteApercu = new QGroupBox(tr("Aperçu (rien n'est encore écrit)"), contenu);
    boiteApercu->setObjectName(QStringLiteral("autoEditPreviewBox"));
    auto* vBoite = new QVBoxLayout(boiteApercu);
    rangeeVignettesApercu = new QWidget(boiteApercu);
    // Must remain a QHBoxLayout: startPreviewImages() casts to that type and gives up on the
    // pictures if the cast fails.
    auto* hVignettes = new QHBoxLayout(rangeeVignettesApercu);
    hVignettes->setContentsMargins(0, 0, 0, 4);
    hVignettes->setSpacing(10);
    rangeeVignettesApercu->hide();
    vBoite->addWidget(rangeeVignettesApercu);
    listeApercu = new QListWidget(boiteApercu);
    listeApercu->setSelectionMode(QAbstractItemView::NoSelection);
    listeApercu->setWordWrap(true);
    listeApercu->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listeApercu->setMaximumHeight(150);
    vBoite->addWidget(listeApercu);
    noteApercu = new QLabel(boiteApercu);
    noteApercu->setWordWrap(true);
    vBoite->addWidget(noteApercu);
    // Shown by fillPreviewWithoutPhotos() and hidden by invalidatePreview(), in step with
    // apercuAffiche.
    boiteApercu->hide();
    v->addWidget(boiteApercu);

    // "Cibles statistiques".
    sectionCibles = creerSection(QStringLiteral("autoedit-cibles"), tr("Cibles statistiques"));
    sectionCibles->setObjectName(QStringLiteral("autoEditCiblesSection"));
    sectionCibles->setHeaderToolTip(tr("Ce que la correction vise (percentiles) et les réglages appris de votre "
                                       "style. Toucher une cible la rend sienne%1; corriger une valeur corrige le "
                                       "profil.")
                                        .arg(theme::kNbsp));
    auto* contenuCibles = new QWidget;
    QFormLayout* fCibles = formeGauche(contenuCibles);
    caseCiblesManuelles = new QCheckBox(tr("Mes cibles plutôt que celles apprises"), contenuCibles);
    caseCiblesManuelles->setObjectName(QStringLiteral("autoEditManualTargetsCheck"));
    caseCiblesManuelles->setToolTip(tr("Cochez pour imposer vos trois cibles, qu'aucun apprentissage ne remplace."));
    connect(caseCiblesManuelles, &QCheckBox::toggled, this, [this](bool c) { surCiblesManuelles(c); });
    fCibles->addRow(caseCiblesManuelles);
    // Adds one labelled number box to the form and returns it. The %1 in the label receives the
    // non-breaking space that goes before the colon. A null name leaves the box without an object
    // name, and an empty help text without a tooltip.
    const auto ligne = [&](const QString& libelle, const Reglage& r, const char* nom, const QString& aide) {
        QDoubleSpinBox* b = creerBoite(contenuCibles, r);
        if (nom != nullptr) b->setObjectName(QLatin1String(nom));
        if (!aide.isEmpty()) b->setToolTip(aide);
        fCibles->addRow(libelle.arg(theme::kNbsp), b);
        return b;
    };
    const char* pourcent = " %";
    const char* points = " pt";
    // The lower limit stays above 0 because a learned median is stored as a base-2 logarithm,
    // which has no value for 0.
    cibleMediane = ligne(tr("Exposition visée (médiane)%1:"), {2, 90, 0.5, 1, pourcent}, "autoEditTargetMedian",
                         tr("Fixe la luminosité médiane que la correction donne à chaque photo, en % du blanc."));
    cibleHautes = ligne(tr("Hautes lumières laissées à (p95)%1:"), {10, 100, 0.5, 1, pourcent},
                        "autoEditTargetHighlights",
                        tr("Fixe où tombent les hautes lumières. À 100 %, elles atteignent le blanc."));
    cibleOmbres = ligne(tr("Ombres posées à (p5)%1:"), {0, 40, 0.5, 1, pourcent}, "autoEditTargetShadows",
                        tr("Fixe où tombent les ombres. À 0 %, elles touchent le noir."));
    tendanceTemperature = ligne(tr("Tendance température%1:"), {-30, 30, 1, 0, points}, nullptr,
                                tr("Décale systématiquement la température (positif = plus chaud)."));
    correctionDominante = ligne(tr("Correction de dominante%1:"), {0, 100, 5, 0, pourcent}, nullptr,
                                tr("Dose la neutralisation de la dominante, de 0 % (gardée) à 100 % (effacée)."));
    tendanceTeinte = ligne(tr("Tendance teinte%1:"), {-30, 30, 1, 0, points}, nullptr,
                           tr("Décale systématiquement la teinte (positif = magenta, négatif = vert)."));
    contrasteMoyen = ligne(tr("Contraste moyen%1:"), {-50, 50, 1, 0, nullptr}, nullptr, QString());
    clarte = ligne(tr("Clarté (finition)%1:"), {-30, 30, 1, 0, nullptr}, nullptr, QString());
    texture = ligne(tr("Texture (finition)%1:"), {-30, 30, 1, 0, nullptr}, nullptr, QString());
    vibrance = ligne(tr("Vibrance (finition)%1:"), {-40, 40, 1, 0, nullptr}, nullptr, QString());
    grain = ligne(tr("Grain (quantité)%1:"), {0, 100, 1, 0, nullptr}, nullptr, QString());
    simulationFilm = new QLabel(tr("aucune"), contenuCibles);
    fCibles->addRow(tr("Simulation de film%1:").arg(theme::kNbsp), simulationFilm);
    // Connected once all the boxes exist: the handler reads all three, and setting a range can
    // already change a box's value. An edit to one target therefore commits the three together.
    for (QDoubleSpinBox* b : {cibleMediane, cibleHautes, cibleOmbres})
        connect(b, &QDoubleSpinBox::valueChanged, this, [this] { commitManualTargets(); });
    // Same reasoning for the style boxes: surValeurStyle() reads the eight of them each time.
    for (QDoubleSpinBox* b :
         {tendanceTemperature, correctionDominante, tendanceTeinte, contrasteMoyen, clarte, texture, vibrance, grain})
        connect(b, &QDoubleSpinBox::valueChanged, this, [this] { surValeurStyle(); });
    sectionCibles->setContent(contenuCibles);
    v->addWidget(sectionCibles);

    // "Apprentissage".
    sectionApprentissage = creerSection(QStringLiteral("autoedit-apprentissage"), tr("Apprentissage"));
    sectionApprentissage->setObjectName(QStringLiteral("autoEditApprentissageSection"));
    sectionApprentissage->setHeaderToolTip(
        tr("L'apprentissage lit vos références et en déduit votre goût%1: cibles de percentiles, régression "
           "régularisée et médianes robustes, entièrement algorithmique.")
            .arg(theme::kNbsp));
    auto* contenuApprentissage = new QWidget;
    auto* vApprentissage = new QVBoxLayout(contenuApprentissage);
    vApprentissage->setContentsMargins(0, 0, 0, 0);
    etatProfil = new QLabel(contenuApprentissage);
    etatProfil->setObjectName(QStringLiteral("autoEditProfileState"));
    etatProfil->setWordWrap(true);
    vApprentissage->addWidget(etatProfil);
    libelleScan = new QLabel(contenuApprentissage);
    libelleScan->setObjectName(QStringLiteral("autoEditScanLabel"));
    libelleScan->setWordWrap(true);
    vApprentissage->addWidget(libelleScan);
    boutonScan = new QPushButton(tr("Apprendre de toutes les photos retouchées du catalogue"), contenuApprentissage);
    boutonScan->setObjectName(QStringLiteral("autoEditScanButton"));
    boutonScan->setAutoDefault(false);
    // learning: startLearn() on boutonScan's click
    vApprentissage->addWidget(boutonScan);
    sectionApprentissage->setContent(contenuApprentissage);
    v->addWidget(sectionApprentissage);

    sectionAvancees->setContent(contenu);
    dCarte->addWidget(sectionAvancees);
}

// ---- Profile to controls

void AutoEditDialog::refreshFromProfile() {
    majEnCours = true;
    const autoedit::ReglagesBase& base = profil.reglagesBase;
    const bool appris = profil.palier != 0;
    // The targets come from one of three sources: manual ones first, then learned ones, then fixed
    // starting values when there is neither.
    if (base.ciblesManuelles) {
        cibleMediane->setValue(base.cibleV50 * 100);
        cibleHautes->setValue(base.cibleV95 * 100);
        cibleOmbres->setValue(base.cibleV5 * 100);
    } else if (appris) {
        // The learned median is a base-2 logarithm while the manual one is a plain fraction: -2 is
        // shown as 25, and a manual 0.25 is shown as 25 too.
        cibleMediane->setValue(std::pow(2.0, profil.cibleP50Log) * 100);
        cibleHautes->setValue(profil.cibleV95 * 100);
        cibleOmbres->setValue(profil.cibleV5 * 100);
    } else {
        cibleMediane->setValue(18);
        cibleHautes->setValue(85);
        cibleOmbres->setValue(5);
    }
    caseCiblesManuelles->setChecked(base.ciblesManuelles);
    tendanceTemperature->setValue(profil.wbTempBiais);
    // Stored as a weight from 0 to 1 and shown as a percentage: 0.6 becomes 60. surValeurStyle()
    // divides by 100 on the way back.
    correctionDominante->setValue(profil.wbTempPoids * 100);
    tendanceTeinte->setValue(profil.wbTeinteBiais);
    // These indexes must match the ones surValeurStyle() writes: 1 contrast, 8 vibrance, 10
    // clarity, 11 texture. A change on one side alone would move values between sliders.
    contrasteMoyen->setValue(profil.medianes[1]);
    clarte->setValue(profil.medianes[10]);
    texture->setValue(profil.medianes[11]);
    vibrance->setValue(profil.medianes[8]);
    grain->setValue(profil.grainQuantite);
    simulationFilm->setText(profil.simulationFilm.empty()
                                ? tr("aucune")
                                : tr("%1 (force %2)")
                                      .arg(QString::fromStdString(profil.simulationFilm),
                                           QString::number(static_cast<long long>(profil.simulationForce))));
    intensite->setValue(profil.fidelite);

    // With palier at 0 there is no profile to adjust, so the controls are locked rather than
    // emptied.
    for (QWidget* w : std::initializer_list<QWidget*>{cibleMediane, cibleHautes, cibleOmbres, tendanceTemperature,
                                                      correctionDominante, tendanceTeinte, intensite})
        w->setEnabled(appris);
    // The finishing values need more than a palier: they also stay locked for a profile flagged
    // usine, which forces the base-only box on just below.
    const bool finitions = appris && !profil.usine;
    for (QWidget* w : std::initializer_list<QWidget*>{contrasteMoyen, clarte, texture, vibrance, grain, caseBaseSeule})
        w->setEnabled(finitions);
    caseBaseSeule->setChecked(profil.usine ? true : profil.baseSeule);

    // The stored parameters decide whether there is a preset, not the name, which may be empty.
    const bool avecPreset = !base.prereglageParams.empty();
    aideApercu = avecPreset
                     ? tr("Pose votre preset «\u00a0%1\u00a0», puis corrige%2: balance des blancs, exposition et tons.")
                           .arg(QString::fromStdString(base.prereglageNom), theme::kNbsp)
                     : tr("Pose une base%1: balance des blancs, exposition et tons.").arg(theme::kNbsp);
    if (base.ciblesManuelles)
        aideApercu += tr(" À vous de finir, sur vos cibles.");
    else if (!profil.usine)
        aideApercu += tr(" À vous de finir, d'après votre style, appris sur %1.").arg(compteEtNom(profil.photos, tr("photo")));
    else
        aideApercu += tr(" À vous de finir.");
    majAideApercu();
    boutonBase->setEnabled(appris);

    poserAideWidget(comboPreset, avecPreset ? tr("Ce preset est posé d'abord, puis la correction mesurée par-dessus.")
                                            : tr("Applique la correction seule%1: balance des blancs, exposition et "
                                                 "tons.")
                                                  .arg(theme::kNbsp));
    // Row 0 is "Aucun preset". It stays selected when the profile has no preset or when no row
    // matches it.
    int courant = 0;
    if (avecPreset) {
        const int k = indexPreset(listePresets, base.prereglageNom);
        int retenu = -1;
        for (int i = 0; i < comboPreset->count(); ++i) {
            // Row data is the position in listePresets plus 1, so the preset at position 4 is the
            // row holding 5. The -1 row, a preset no longer in the store, is kept as a fallback
            // while the search goes on.
            const int d = comboPreset->itemData(i).toInt();
            if (d == -1 && retenu < 0) retenu = i;
            if (k >= 0 && d == k + 1) {
                retenu = i;
                break;
            }
        }
        if (retenu >= 0) courant = retenu;
    }
    // If the index changes, this emits the signal behind surPresetChoisi(), which returns at once
    // because majEnCours is still set.
    comboPreset->setCurrentIndex(courant);

    // After the index has been set, since the menu ticks the combo's current row.
    reconstruireMenuPresets();
    updateApplyButton();
    updateStatusLabel();
    refreshProfileState();
    majEtats();
    majEnCours = false;
}

// ---- Controls to profile

void AutoEditDialog::commitManualTargets() {
    if (majEnCours) return;
    autoedit::ReglagesBase& base = profil.reglagesBase;
    base.ciblesManuelles = true;
    // The box stops at 2 %, that is 0.02, so this floor would act only if its range were widened.
    base.cibleV50 = std::max(cibleMediane->value() / 100, 0.005);
    base.cibleV95 = cibleHautes->value() / 100;
    base.cibleV5 = cibleOmbres->value() / 100;
    profilModifie_ = true;
    // Ticking the box without the flag would run surCiblesManuelles(true), which would replace the
    // targets just stored with the learned ones.
    majEnCours = true;
    caseCiblesManuelles->setChecked(true);
    majEnCours = false;
    // preview: invalidatePreview()
}

// Ticking starts from the learned targets, so the correction does not jump; the user then edits
// from there. Unticking leaves the manual numbers in the profile unused, and the next tick
// overwrites them.
void AutoEditDialog::surCiblesManuelles(bool coche) {
    if (majEnCours) return;
    autoedit::ReglagesBase& base = profil.reglagesBase;
    if (coche) {
        // Converts the logarithm to the plain fraction used for manual targets: -2 becomes 0.25.
        base.cibleV50 = std::pow(2.0, profil.cibleP50Log);
        base.cibleV95 = profil.cibleV95;
        base.cibleV5 = profil.cibleV5;
    }
    base.ciblesManuelles = coche;
    profilModifie_ = true;
    // Reloads the three boxes from whichever source is now in force.
    refreshFromProfile();
    // preview: invalidatePreview()
}

// Writes the eight style boxes back, whichever one changed. Without a palier there is no style to
// edit, so the profile is left alone.
void AutoEditDialog::surValeurStyle() {
    if (majEnCours || profil.palier == 0) return;
    profil.wbTempBiais = tendanceTemperature->value();
    profil.wbTempPoids = correctionDominante->value() / 100;
    profil.wbTeinteBiais = tendanceTeinte->value();
    profil.medianes[1] = contrasteMoyen->value();
    profil.medianes[10] = clarte->value();
    profil.medianes[11] = texture->value();
    profil.medianes[8] = vibrance->value();
    profil.grainQuantite = grain->value();
    profilModifie_ = true;
    // preview: invalidatePreview()
}

void AutoEditDialog::surIntensite(double valeur) {
    if (majEnCours) return;
    profil.fidelite = valeur;
    profilModifie_ = true;
    // preview: invalidatePreview()
}

// Leaves the profile as it is: profileJson() puts the base-only choice into the copy it sends out.
void AutoEditDialog::surBaseSeule() {
    if (majEnCours) return;
    updateApplyButton();
    // preview: invalidatePreview()
}

// Reads the row data set by reloadPresets(): 0 removes the preset, 1 and up select from
// listePresets. Anything else, such as the -1 row, returns without touching the profile, so a
// preset missing from the store stays applied.
void AutoEditDialog::surPresetChoisi(int index) {
    if (majEnCours || index < 0) return;
    const int d = comboPreset->itemData(index).toInt();
    autoedit::ReglagesBase& base = profil.reglagesBase;
    if (d == 0) {
        base.prereglageNom.clear();
        base.prereglageParams.clear();
    } else if (d >= 1 && d <= int(listePresets.size())) {
        const presets::LightroomPreset& p = listePresets[size_t(d - 1)];
        base.prereglageNom = p.name;
        // The settings themselves are copied into the profile, not just the name. That is why a
        // preset still applies after it has been removed from the store.
        base.prereglageParams = engine::toJson(p.params);
    } else {
        return;
    }
    profilModifie_ = true;
    // The help texts mention the preset, so they are rebuilt along with the controls.
    refreshFromProfile();
    // preview: invalidatePreview()
}

// ---- Presets

void AutoEditDialog::reloadPresets() {
    // The earlier value is restored at the end instead of false, so a call made during another
    // update does not lift the guard early.
    const bool avant = majEnCours;
    majEnCours = true;
    comboPreset->clear();
    comboPreset->addItem(tr("Aucun preset"), 0);
    listePresets.clear();
    // With no presets folder the list stays empty and the combo offers only "Aucun preset", plus
    // the profile's own preset if it has one.
    if (!dossierPresets.isEmpty())
        listePresets = presets::PresetStore(std::filesystem::path(dossierPresets.toStdString())).loadAll(nullptr);
    for (size_t i = 0; i < listePresets.size(); ++i) {
        const presets::LightroomPreset& p = listePresets[i];
        QString texte = libellePresetTraduit(p.group, p.name);
        if (!p.group.empty())
            texte = QStringLiteral("%1 / %2").arg(libelleGroupePresetTraduit(groupeRangementPreset(p.group, p.name)),
                                                  texte);
        // Shifted by 1 because 0 already means no preset: the first loaded preset gets 1.
        comboPreset->addItem(texte, int(i) + 1);
    }
    const autoedit::ReglagesBase& base = profil.reglagesBase;
    // A preset the profile carries but the store no longer lists gets a row of its own, so the
    // combo does not claim that none is applied. Its -1 marks it as not selectable.
    if (!base.prereglageParams.empty() && indexPreset(listePresets, base.prereglageNom) < 0) {
        const QString nom =
            base.prereglageNom.empty() ? tr("preset sans nom") : QString::fromStdString(base.prereglageNom);
        comboPreset->addItem(tr("%1 (retiré du magasin, toujours appliqué)").arg(nom), -1);
    }
    majEnCours = avant;
    // The menu mirrors the combo row by row, so it has to be rebuilt once the rows have changed.
    reconstruireMenuPresets();
}

// Position of a preset by name, or -1. An exact match wins; only then is the canonical form of the
// name tried. If two presets have the same name, the first in the list is returned.
int AutoEditDialog::indexPreset(const std::vector<presets::LightroomPreset>& liste, const std::string& nom) {
    const auto chercher = [&](const std::string& n) {
        for (size_t i = 0; i < liste.size(); ++i)
            if (liste[i].name == n) return int(i);
        return -1;
    };
    const int exact = chercher(nom);
    if (exact >= 0) return exact;
    const std::string canonique = presets::PresetStore::canonicalName(nom);
    // When the canonical form equals the name, the search has already failed, so it is not
    // repeated.
    return canonique != nom ? chercher(canonique) : -1;
}

// The combo is the only model: entry i of the menu stands for row i, with the same text and the
// current row ticked. The old actions are discarded on each call.
void AutoEditDialog::reconstruireMenuPresets() {
    menuPresets->clear();
    for (int i = 0; i < comboPreset->count(); ++i) {
        QAction* a = menuPresets->addAction(comboPreset->itemText(i));
        a->setCheckable(true);
        a->setChecked(i == comboPreset->currentIndex());
        // Shown for information but disabled, since there is no preset in the list to apply again.
        if (comboPreset->itemData(i).toInt() == -1) {
            a->setEnabled(false);
            continue;
        }
        // Goes through the combo, so a choice made in the menu follows the same path to
        // surPresetChoisi() as one made in the combo. The captured row stays right as long as the
        // menu is rebuilt whenever the rows change.
        connect(a, &QAction::triggered, this, [this, i] { comboPreset->setCurrentIndex(i); });
    }
}

// Rebuilt at each opening because clicking a checkable entry flips its tick even when it was
// already the current row, and the combo then emits nothing to correct it.
void AutoEditDialog::choisirPreset() {
    reconstruireMenuPresets();
    menuPresets->popup(boutonPreset->mapToGlobal(boutonPreset->rect().bottomLeft()));
}

// ---- Profile out, base button

QString AutoEditDialog::profileJson() const {
    if (profil.palier == 0) return QString();
    autoedit::StyleProfile copie = profil;
    copie.baseSeule = baseOnly();
    return QString::fromStdString(autoedit::toJson(copie));
}

// The general help describes what the button will do and depends on the profile; aideRetour is
// always added, and stands alone while that help is empty.
void AutoEditDialog::majAideApercu() {
    poserAideWidget(boutonBase, aideApercu.isEmpty() ? aideRetour : aideApercu + QLatin1Char(' ') + aideRetour);
}

// During a measurement the button carries the progress or cancelling text, which must not be
// overwritten. The end of the measurement sets the label itself.
void AutoEditDialog::updateApplyButton() {
    if (filApercu != nullptr || travailleurApercu != nullptr) return;
    boutonBase->setText(apercuAffiche ? tr("Appliquer à la sélection") : tr("Aperçu avant / après"));
}

}  // namespace vantorel
