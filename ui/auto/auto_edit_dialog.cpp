// The "Mode auto" page: construction and layout, the photo selection, the
// step states, the status texts and the stop of a worker thread.
#include "ui/auto/auto_edit_dialog.h"

#include "auto/auto_edit_worker.h"
#include "auto/image_stats.h"
#include "auto/style_learning.h"
#include "auto/vues/selecteur_photos.h"
#include "catalog/catalog.h"
#include "catalog/photo_filter.h"
#include "engine/model/develop_json.h"
#include "ui/presets/preset_panel.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/feuilles_style.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/fil_ouvrier.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>

namespace vantorel {

namespace auto_edit_dialog {

// Fewest edited photos that open learning: refreshScan() keeps boutonScan disabled at 11 and
// enables it at 12 when a catalog is open. majEtats() also shows it as the denominator of a
// partial profile.
constexpr int kPhotosPourApprendre = 12;
// The count stops here, so 100 stands for 100 or more in the texts.
constexpr int kPhotosProfilComplet = 100;

// A develop text that holds settings of its own.
bool texteRetouche(const std::string& texte) { return !texte.empty() && texte != "{}"; }

// The text test comes first so that a record with an empty text or {} is dismissed without its
// settings being read. A text that holds settings but no global edit, as hasGlobalEdits() judges
// it, does not count as edited either.
bool estRetouchee(const PhotoRecord& photo) {
    const std::string& texte = photo.develop_params.str();
    return texteRetouche(texte) && autoedit::hasGlobalEdits(reglagesDuRecord(photo));
}

// A style-sheet colour: its name when opaque, rgba() otherwise.
QString css(const QColor& c) { return c.alpha() == 255 ? c.name() : theme::rgbaCss(c, c.alphaF()); }

// "dd/MM/yyyy" of the first ten characters of an ISO text; empty when they
// are not a date.
QString dateAffichee(const std::string& iso) {
    // An ISO text such as 2026-10-02T20:40:00 is cut to 2026-10-02 and gives 02/10/2026.
    const QDate d = QDate::fromString(QString::fromStdString(iso).left(10), Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

}  // namespace auto_edit_dialog

using namespace auto_edit_dialog;

// catalogue_ shares ownership of the catalog and catalog is the bare pointer to the same object,
// null when the page runs without one. The members that the texts depend on are set first, then
// the widgets are built, then the refresh calls fill them. selection is a bare count, used where
// there is no catalog to hold real ids.
AutoEditDialog::AutoEditDialog(std::shared_ptr<Catalog> catalogue, const QString& profilJson, int selection,
                               QWidget* parent)
    : PageModeAuto(parent), catalogue_(std::move(catalogue)), catalog(catalogue_.get()) {
    setWindowTitle(tr("Mode auto"));
    if (!profilJson.isEmpty()) {
        // Parsed into a local first, so a text that cannot be read leaves profil at its defaults.
        autoedit::StyleProfile lu;
        if (autoedit::profileFromJson(profilJson.toStdString(), &lu, nullptr)) profil = lu;
    }
    // palier 0 means no usable profile. The factory profile takes its place, but reglagesBase is
    // carried over because it holds the user's own targets and preset, which can exist even when
    // nothing has been learned.
    if (profil.palier == 0) {
        const autoedit::ReglagesBase base = profil.reglagesBase;
        profil = autoedit::factoryProfile();
        profil.reglagesBase = base;
    }
    // inherits() compares the class name with its namespace, so renaming DevelopView or moving it
    // to another namespace would turn this test false without a compile error.
    depuisDeveloppement = parent != nullptr && parent->inherits("vantorel::DevelopView");
    dossierPresets = PresetPanel::storeDir();
    suitLaSelection = true;
    compteSansCatalogue = selection;
    const QString annuler = QKeySequence(QKeySequence::Undo).toString(QKeySequence::NativeText);
    aideRetour = depuisDeveloppement
                     ? tr("Pour revenir en arrière%1: un seul point d'annulation, %2 rend la photo telle qu'avant.")
                           .arg(theme::kNbsp, annuler)
                     : tr("Pour revenir en arrière%1: le rapport de fin propose de revenir sur tout le lot, et "
                          "chaque photo garde son état d'avant dans son historique de Développement.")
                           .arg(theme::kNbsp);
    contexteTravaux = new QObject(this);
    construireInterface();
    reloadPresets();
    refreshScan();
    refreshFromProfile();
}

// Both threads are stopped while the page's members still exist. arreterFil() returns at once for
// a null thread pointer.
AutoEditDialog::~AutoEditDialog() {
    arreterFil(filApprentissage, travailleurApprentissage);
    arreterFil(filApercu, travailleurApercu);
}

// ---- Layout

void AutoEditDialog::construireInterface() {
    // The page is a title, a scroll area holding the card, and the close button; title and button
    // stay in place while the card scrolls. carte has to exist before the step helpers are called,
    // because they create their widgets as its children. ajusterCarte() comes last to give the
    // card its first width; later changes come through resizeEvent().
    setMinimumWidth(520);
    resize(560, 640);
    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(28, 25, 28, 18);

    titre = new QLabel(tr("Retouche auto"), this);
    titre->setObjectName(QStringLiteral("autoTitle"));
    titre->setStyleSheet(QStringLiteral("font-size:29px;font-weight:600;"));
    poserAideWidget(titre, tr("Un style à choisir, une sélection à retoucher."));
    principal->addWidget(titre);
    principal->addSpacing(20);

    defilement = new QScrollArea(this);
    defilement->setObjectName(QStringLiteral("autoEditScroll"));
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    contenuDefilement = new QWidget(defilement);
    auto* colonne = new QVBoxLayout(contenuDefilement);
    colonne->setContentsMargins(0, 0, 0, 0);
    // This stretch and the equal one under the card keep it centred in height when the viewport is
    // taller than the card.
    colonne->addStretch(1);

    carte = new QFrame(contenuDefilement);
    carte->setObjectName(QStringLiteral("autoCard"));
    carte->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* dCarte = new QVBoxLayout(carte);
    dCarte->setContentsMargins(29, 29, 29, 29);
    dCarte->setSpacing(10);
    theme::reappliquerApparence(carte, [this] { return feuilleCarte(); });
    colonne->addWidget(carte, 0, Qt::AlignHCenter);
    colonne->addStretch(1);
    defilement->setWidget(contenuDefilement);
    principal->addWidget(defilement, 1);

    boutonsFermer = new QDialogButtonBox(QDialogButtonBox::Close, this);
    boutonsFermer->setObjectName(QStringLiteral("autoClose"));
    if (QPushButton* fermer = boutonsFermer->button(QDialogButtonBox::Close)) {
        fermer->setText(tr("Fermer"));
        // In a QDialog an auto-default button takes the Enter key when it has focus; turning this
        // off, here and in creerBoutonEtape(), lets Enter go to boutonAppliquer, the page's
        // default button.
        fermer->setAutoDefault(false);
    }
    connect(boutonsFermer, &QDialogButtonBox::rejected, this, &QDialog::reject);
    principal->addWidget(boutonsFermer);

    auto* accroche = new QLabel(tr("Retoucher à ta manière."), carte);
    accroche->setWordWrap(true);
    accroche->setStyleSheet(QStringLiteral("font-size:21px;font-weight:600;"));
    poserAideWidget(accroche, tr("Montrez des photos que vous aimez, puis choisissez le rendu à appliquer."));
    dCarte->addWidget(accroche);

    etatNourrir = creerLibelleEtat(QStringLiteral("autoEditNourrirEtat"));
    boutonNourrir = creerBoutonEtape(tr("Nourrir le mode auto"), QStringLiteral("autoEditNourrirButton"));
    boutonNourrir->setToolTip(
        tr("Choisissez des photos retouchées%1: le mode auto apprend votre goût%1; %2 donnent un profil complet.")
            .arg(theme::kNbsp, QString::number(kPhotosPourApprendre)));
    connect(boutonNourrir, &QPushButton::clicked, this, &AutoEditDialog::nourrir);
    ajouterEtape(dCarte, 1, tr("Tes références"), etatNourrir, boutonNourrir);

    rangeeReferences = new QWidget(carte);
    auto* dReferences = new QHBoxLayout(rangeeReferences);
    dReferences->setContentsMargins(0, 0, 0, 0);
    rangeeReferences->hide();
    dCarte->addWidget(rangeeReferences);
    resultatNourrir = new QLabel(carte);
    resultatNourrir->setObjectName(QStringLiteral("autoEditNourrirResultat"));
    resultatNourrir->setWordWrap(true);
    resultatNourrir->hide();
    dCarte->addWidget(resultatNourrir);

    etatPreset = creerLibelleEtat(QStringLiteral("autoEditPresetEtat"));
    boutonPreset = creerBoutonEtape(tr("Choisir un preset"), QStringLiteral("autoEditPresetButton"));
    boutonPreset->setToolTip(tr("Le preset est posé d'abord, puis la correction mesurée par-dessus."));
    connect(boutonPreset, &QPushButton::clicked, this, [this] { choisirPreset(); });
    ajouterEtape(dCarte, 2, tr("Ton preset"), etatPreset, boutonPreset);
    menuPresets = new QMenu(this);
    menuPresets->setObjectName(QStringLiteral("autoEditPresetMenu"));

    etatAppliquer = creerLibelleEtat(QStringLiteral("autoEditAppliquerEtat"));
    boutonAppliquer = creerBoutonEtape(tr("Sélectionner"), QStringLiteral("autoEditAppliquerButton"));
    boutonAppliquer->setDefault(true);
    boutonAppliquer->setProperty("primaire", true);
    boutonAppliquer->setToolTip(
        tr("Cochez les photos à traiter%1; le rapport de fin permet de revenir en arrière.").arg(theme::kNbsp));
    // The click goes to selectionner(), which opens the picker again even when photos are already
    // listed; appliquer() is the entry that skips it.
    connect(boutonAppliquer, &QPushButton::clicked, this, [this] { selectionner(); });
    ajouterEtape(dCarte, 0, tr("Sélectionnez des photos dans la bibliothèque et lancez le mode auto."), etatAppliquer,
                 boutonAppliquer);

    boutonChangerPhotos = new QPushButton(tr("Choisir d'autres photos…"), carte);
    boutonChangerPhotos->setObjectName(QStringLiteral("autoEditChangerPhotos"));
    boutonChangerPhotos->setFlat(true);
    boutonChangerPhotos->setAutoDefault(false);
    boutonChangerPhotos->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    boutonChangerPhotos->hide();
    connect(boutonChangerPhotos, &QPushButton::clicked, this, [this] { choisirAutresPhotos(); });
    dCarte->addWidget(boutonChangerPhotos, 0, Qt::AlignLeft);

    construireAvancees(dCarte);
    ajusterCarte();
}

// Builds one row: digit, title over state text, button. numero also selects the look, since the
// object name autoStep or autoSelection is what feuilleCarte() matches; 0 gives the framed block
// without a digit. etat and bouton arrive as children of carte and are moved into the row, which
// owns them afterwards.
QFrame* AutoEditDialog::ajouterEtape(QVBoxLayout* dCarte, int numero, const QString& titreEtape, QLabel* etat,
                                     QPushButton* bouton) {
    auto* rangee = new QFrame(carte);
    rangee->setObjectName(numero >= 1 ? QStringLiteral("autoStep") : QStringLiteral("autoSelection"));
    auto* h = new QHBoxLayout(rangee);
    if (numero >= 1)
        h->setContentsMargins(0, 14, 0, 14);
    else
        h->setContentsMargins(20, 14, 20, 14);
    h->setSpacing(18);
    if (numero >= 1) {
        auto* chiffre = new QLabel(QString::number(numero), rangee);
        chiffre->setObjectName(QStringLiteral("autoStepNumber"));
        chiffre->setFixedSize(32, 32);
        chiffre->setAlignment(Qt::AlignCenter);
        h->addWidget(chiffre);
    }
    auto* textes = new QVBoxLayout;
    auto* intitule = new QLabel(titreEtape, rangee);
    intitule->setWordWrap(true);
    intitule->setStyleSheet(QStringLiteral("font-size:15px;font-weight:600;"));
    textes->addWidget(intitule);
    etat->setParent(rangee);
    etat->setSizePolicy(QSizePolicy::Expanding, etat->sizePolicy().verticalPolicy());
    etat->setMinimumHeight(numero >= 1 ? 38 : 55);
    textes->addWidget(etat);
    h->addLayout(textes, 1);
    bouton->setParent(rangee);
    bouton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    bouton->setMinimumHeight(36);
    h->addWidget(bouton);
    dCarte->addWidget(rangee);
    return rangee;
}

QPushButton* AutoEditDialog::creerBoutonEtape(const QString& texte, const QString& nom) {
    auto* b = new QPushButton(texte, carte);
    b->setObjectName(nom);
    b->setAutoDefault(false);
    b->setMinimumHeight(36);
    return b;
}

QLabel* AutoEditDialog::creerLibelleEtat(const QString& nom) {
    auto* l = new QLabel(carte);
    l->setObjectName(nom);
    l->setWordWrap(true);
    return l;
}

// The selectors are object names, so a name changed in construireInterface() or ajouterEtape()
// must change here as well or the widget loses its style. %2, the border colour, appears in
// several rules, and arg() replaces each occurrence.
QString AutoEditDialog::feuilleCarte() const {
    const theme::Jetons& j = theme::detail::gJetons;
    QColor bord = j.bord;
    // Themes 1 and 2 use white or black at alpha 23 out of 255, about 9 %, in place of the token;
    // css() writes such a colour as rgba() because name() would drop the alpha.
    if (theme::detail::gTheme == 1)
        bord = QColor(255, 255, 255, 23);
    else if (theme::detail::gTheme == 2)
        bord = QColor(0, 0, 0, 23);
    return QStringLiteral(
               "QFrame#autoCard { background: %1; border: 1px solid %2; border-radius: 25px; }\n"
               "QFrame#autoStep { background: transparent; border: none; border-bottom: 1px solid %2; }\n"
               "QFrame#autoSelection { background: %3; border: 1px solid %2; border-radius: %4px; }\n"
               "QLabel#autoStepNumber { background: %3; border: 1px solid %2; border-radius: 16px; }\n"
               "QPushButton#autoEditNourrirButton, QPushButton#autoEditPresetButton, "
               "QPushButton#autoEditAppliquerButton { border: 1px solid %2; border-radius: 18px; padding: 0 15px; "
               "min-height: 36px; }\n"
               "QLabel#autoEditNourrirEtat, QLabel#autoEditPresetEtat, QLabel#autoEditAppliquerEtat { padding: 0; }")
        .arg(css(j.panel), css(bord), css(j.hoverbg), QString::number(8));
}

void AutoEditDialog::ajusterCarte() {
    // The window width is held between 440 and 780, then 80 is taken off: 560 gives 480, and from
    // 780 upward the card stays at 700. A call made before the card exists is ignored.
    if (carte == nullptr) return;
    carte->setFixedWidth(std::min(std::max(width(), 440), 780) - 80);
}

void AutoEditDialog::resizeEvent(QResizeEvent* event) {
    PageModeAuto::resizeEvent(event);
    ajusterCarte();
}

// ---- Public operations

void AutoEditDialog::setLotIds(const std::vector<int64_t>& ids) {
    // Takes the grid's selection: suitLaSelection makes majEtats() word it as selected in the
    // grid, whereas choisirPhotosAAppliquer() clears the flag and leaves lotIds_ alone.
    // compterProtegees() has to run before majEtats(), which prints its count.
    lotIds_ = ids;
    photosAAppliquer = ids;
    suitLaSelection = true;
    compterProtegees();
    invalidatePreview();
    majEtats();
}

void AutoEditDialog::choisirPhotosAAppliquer(const std::vector<int64_t>& ids) {
    photosAAppliquer = ids;
    suitLaSelection = false;
    compterProtegees();
    invalidatePreview();
    majEtats();
}

// The box can be null; edited photos are then announced as protected.
bool AutoEditDialog::includeEdited() const { return caseRemplacer != nullptr && caseRemplacer->isChecked(); }

bool AutoEditDialog::baseOnly() const {
    // The factory profile has no learned style to add, so the answer is true whatever the box
    // says.
    if (profil.usine) return true;
    return caseBaseSeule != nullptr && caseBaseSeule->isChecked();
}

QString AutoEditDialog::flagLabel() const {
    return comboLibelle != nullptr ? comboLibelle->currentData().toString() : QString();
}

void AutoEditDialog::setPresetStoreDir(const QString& dir) {
    dossierPresets = dir;
    reloadPresets();
    refreshFromProfile();
}

// Accepts at once when there is something to process: chosen ids, or a bare count when no catalog
// is open. Otherwise selectionner() opens the picker, or does nothing if there is no catalog
// either.
void AutoEditDialog::appliquer() {
    if (profil.palier == 0) return;
    if (!photosAAppliquer.empty() || (catalog == nullptr && compteSansCatalogue > 0))
        accept();
    else
        selectionner();
}

// Stops at the hundredth edited photo, so the photos after it are not tested. The flag means the
// cap was reached: exactly 100 edited photos give {100, true}, 99 give {99, false}. A null catalog
// counts as 0.
std::pair<int, bool> AutoEditDialog::countEditedPhotos(Catalog* catalogue) {
    if (catalogue == nullptr) return {0, false};
    int n = 0;
    for (const PhotoRecord& photo : catalogue->listPhotos(PhotoFilter{})) {
        if (!estRetouchee(photo)) continue;
        if (++n == kPhotosProfilComplet) return {n, true};
    }
    return {n, false};
}

// ---- Counts and step states

void AutoEditDialog::compterProtegees() {
    // Reset first, so that without a catalog the count is 0 and not that of the previous list.
    nbProtegees = 0;
    if (catalog == nullptr) return;
    // One query for the whole list (each id once).
    for (const PhotoRecord& photo : catalog->photosByIds(photosAAppliquer))
        if (estRetouchee(photo)) ++nbProtegees;
}

void AutoEditDialog::refreshScan() {
    const auto [compte, plafonne] = countEditedPhotos(catalog);
    nbRetouchees = compte;
    nbRetoucheesPlafonne = plafonne;
    if (libelleScan == nullptr || boutonScan == nullptr) return;
    if (catalog == nullptr)
        libelleScan->setText(tr("Photos disponibles pour apprendre%1: inconnu, aucun catalogue ouvert.").arg(theme::kNbsp));
    else if (plafonne)
        libelleScan->setText(tr("Photos disponibles pour apprendre%1: %2 ou plus.")
                                 .arg(theme::kNbsp, QString::number(kPhotosProfilComplet)));
    else
        libelleScan->setText(
            tr("Photos disponibles pour apprendre%1: %2.").arg(theme::kNbsp, QString::number(compte)));
    QString aide = tr("Il en faut au moins %1 pour cet apprentissage, et %2 pour un profil complet.")
                       .arg(kPhotosPourApprendre)
                       .arg(kPhotosProfilComplet);
    if (compte < kPhotosPourApprendre) aide += tr(" Retouchez à la main, ou nourrissez le mode auto de vos références.");
    poserAideWidget(libelleScan, aide);
    const bool possible = catalog != nullptr && compte >= kPhotosPourApprendre;
    boutonScan->setEnabled(possible);
    boutonScan->setToolTip(possible ? tr("Analyse toutes les photos retouchées du catalogue et reconstruit votre profil.")
                                    : tr("Il faut au moins %1 photos retouchées pour apprendre votre goût.")
                                          .arg(kPhotosPourApprendre));
}

void AutoEditDialog::majEtats() {
    // Rewrites the three steps from the current members and changes none of those values, so it
    // can follow any change of profile, preset or selection. Before the labels exist it does
    // nothing.
    if (etatNourrir == nullptr || etatPreset == nullptr || etatAppliquer == nullptr) return;
    const autoedit::ReglagesBase& base = profil.reglagesBase;

    if (profil.palier != 0 && !profil.usine) {
        // Learned references are counted by kind, edited plus rendered, as 25 + 12 = 37 in demo().
        // When both are 0 the total comes from profil.photos.
        const int sommeRefs = profil.refsRetouchees + profil.refsRendues;
        const int n = sommeRefs > 0 ? sommeRefs : profil.photos;
        const QString date = dateAffichee(profil.apprisLe);
        QString texte = !date.isEmpty()
                            ? tr("Profil appris le %1 à partir de %2").arg(date, compteEtNom(n, tr("référence")))
                            : tr("Profil appris à partir de %1").arg(compteEtNom(n, tr("référence")));
        // Shown from 1 to 11 distinct photos, such as (influence 5 / 12). A value of 0 is left
        // out, as is 12 or more.
        if (profil.photosDistinctes >= 1 && profil.photosDistinctes < kPhotosPourApprendre)
            texte += tr(" (influence %1 / %2)").arg(profil.photosDistinctes).arg(kPhotosPourApprendre);
        etatNourrir->setText(texte);
    } else {
        etatNourrir->setText(base.ciblesManuelles
                                 ? tr("Aucun profil appris%1: la base d'usine sera utilisée, sur vos cibles")
                                       .arg(theme::kNbsp)
                                 : tr("Aucun profil appris%1: la base d'usine sera utilisée").arg(theme::kNbsp));
    }
    // Both pointers must be null, so the button stays disabled as long as a learning run is held;
    // arreterFil() clears the two together.
    boutonNourrir->setEnabled(filApprentissage == nullptr && travailleurApprentissage == nullptr);

    // The saved settings, not the name, tell whether a preset is chosen. A preset gone from the
    // store therefore still counts, and the negative index changes just the wording.
    if (!base.prereglageParams.empty()) {
        const int k = indexPreset(listePresets, base.prereglageNom);
        QString nom = k >= 0 ? QString::fromStdString(listePresets[size_t(k)].name)
                             : QString::fromStdString(base.prereglageNom);
        if (nom.isEmpty()) nom = tr("preset sans nom");
        etatPreset->setText(k >= 0 ? tr("Preset%1: %2").arg(theme::kNbsp, nom)
                                   : tr("Preset%1: %2 (retiré du magasin, toujours appliqué)").arg(theme::kNbsp, nom));
    } else {
        etatPreset->setText(tr("Aucun preset"));
    }

    int n = int(photosAAppliquer.size());
    if (n == 0 && catalog == nullptr) n = compteSansCatalogue;
    if (depuisDeveloppement) {
        etatAppliquer->setText(tr("La photo ouverte en Développement"));
    } else if (n > 0) {
        QString texte = suitLaSelection
                            ? tr("%1 dans la grille").arg(compteNomEtAdjectif(n, tr("photo"), tr("sélectionnée")))
                            : compteNomEtAdjectif(n, tr("photo"), tr("choisie"));
        // The last word depends on includeEdited(): the same 3 photos read as replaced when the
        // box is ticked and as protected when it is not.
        if (nbProtegees > 0)
            texte += tr(", dont %1 déjà %2 (%3)")
                         .arg(QString::number(nbProtegees), accorderAdjectif(nbProtegees, tr("retouchée")),
                              accorderAdjectif(nbProtegees, includeEdited() ? tr("remplacée") : tr("protégée")));
        etatAppliquer->setText(texte);
    } else {
        etatAppliquer->setText(tr("Aucune sélection%1: choisissez les photos").arg(theme::kNbsp));
    }
    // With a catalog the button stays enabled even at 0 photos, because the click opens the
    // picker.
    boutonAppliquer->setEnabled(profil.palier != 0 && (n > 0 || catalog != nullptr));
    boutonChangerPhotos->setVisible(catalog != nullptr && !depuisDeveloppement && n > 0);
}

void AutoEditDialog::updateStatusLabel() {
    if (libelleStatut == nullptr) return;
    const autoedit::ReglagesBase& base = profil.reglagesBase;
    // The factory case is tested first, so such a profile is not announced as learned, whatever
    // its palier.
    if (profil.usine) {
        if (!base.ciblesManuelles && base.prereglageParams.empty()) {
            libelleStatut->setText(tr("Aucun style appris pour l'instant%1: la base d'usine s'applique.").arg(theme::kNbsp));
            poserAideWidget(libelleStatut, tr("La base d'usine corrige sans imposer de goût. Réglez-la, ou nourrissez "
                                              "le mode auto de %1 références.")
                                               .arg(kPhotosPourApprendre));
        } else {
            libelleStatut->setText(tr("Aucun style appris pour l'instant, mais la correction suit VOS réglages ci-dessous."));
            poserAideWidget(libelleStatut, tr("«\u00a0Nourrir le mode auto\u00a0» apprendra le reste de vos références."));
        }
    } else if (profil.palier != 0) {
        // Uses the first ten characters as they are, so this text shows 2026-10-02 where
        // etatNourrir shows 02/10/2026.
        const QString quand = profil.apprisLe.empty()
                                  ? QString()
                                  : tr(" le %1").arg(QString::fromStdString(profil.apprisLe).left(10));
        libelleStatut->setText(tr("Profil %1, appris de %2%3.")
                                   .arg(profil.palier == 2 ? tr("complet") : tr("Express"),
                                        compteEtNom(profil.photos, tr("référence")), quand));
        poserAideWidget(libelleStatut,
                        tr("Le profil est calculé par statistiques%1: percentiles, régression et médianes robustes.")
                            .arg(theme::kNbsp));
    } else {
        libelleStatut->setText(tr("Aucun profil de style appris pour ce catalogue."));
        poserAideWidget(libelleStatut, tr("Nourrissez le mode auto de vos références."));
    }
}

void AutoEditDialog::refreshProfileState() {
    if (etatProfil == nullptr) return;
    if (profil.palier != 0 && !profil.usine) {
        // Clears the help left by the other branch from a time when no profile had been learned.
        poserAideWidget(etatProfil, QString());
        const QString date = dateAffichee(profil.apprisLe);
        etatProfil->setText(tr("Profil appris%1: %2, sur %3%4.")
                                .arg(theme::kNbsp, profil.palier == 2 ? tr("complet") : tr("Express"),
                                     compteEtNom(profil.photos, tr("photo")),
                                     date.isEmpty() ? QString() : tr(", le %1").arg(date)));
    } else {
        etatProfil->setText(tr("Profil appris%1: aucun pour l'instant.").arg(theme::kNbsp));
        poserAideWidget(etatProfil, tr("«\u00a0" "Corriger la base\u00a0» suit les cibles d'usine ou les vôtres."));
    }
}

// ---- Choosing the photos

void AutoEditDialog::prendrePhotosChoisies(const std::vector<int64_t>& ids) {
    // Photos picked by hand no longer follow the grid, so the flag is cleared before majEtats()
    // chooses its wording. The edited count is refreshed for the new list first.
    photosAAppliquer = ids;
    suitLaSelection = false;
    compterProtegees();
    invalidatePreview();
    majEtats();
}

void AutoEditDialog::selectionner() {
    if (profil.palier == 0) return;
    if (catalog == nullptr) {
        if (compteSansCatalogue > 0) accept();
        return;
    }
    // The picker uses long long while the page keeps int64_t, which can be a different type such
    // as long; vectors of the two do not convert, hence the element-wise copies both ways.
    const std::vector<long long> coches(photosAAppliquer.begin(), photosAAppliquer.end());
    AutoSelecteurPhotos selecteur(catalog, AutoSelecteurPhotos::Retoucher, coches, tr("Retoucher %1"), this);
    if (selecteur.exec() != QDialog::Accepted) return;
    const std::vector<long long> choisies = selecteur.photosCochees();
    prendrePhotosChoisies(std::vector<int64_t>(choisies.begin(), choisies.end()));
    // Confirming with nothing ticked empties the list and keeps the page open; with at least one
    // photo the page is accepted straight away.
    if (!photosAAppliquer.empty()) accept();
}

void AutoEditDialog::choisirAutresPhotos() {
    if (catalog == nullptr) return;
    const std::vector<long long> coches(photosAAppliquer.begin(), photosAAppliquer.end());
    // Same picker as in selectionner(), but the new list is just kept: the page stays open and
    // waits for the main button.
    AutoSelecteurPhotos selecteur(catalog, AutoSelecteurPhotos::Retoucher, coches, tr("Retenir %1"), this);
    if (selecteur.exec() != QDialog::Accepted) return;
    const std::vector<long long> choisies = selecteur.photosCochees();
    prendrePhotosChoisies(std::vector<int64_t>(choisies.begin(), choisies.end()));
}

// ---- Worker threads

void AutoEditDialog::arreterFil(taches::FilOuvrier*& fil, AutoEditWorker*& travailleur) {
    // Both pointers come by reference so the members themselves end up null; a second call then
    // returns here, and majEtats() can enable the learning button again.
    if (fil == nullptr) return;
    // The worker is told to let go of the catalog before the thread is asked to stop.
    if (travailleur != nullptr) travailleur->lacherCatalogue();
    // The unique_ptr hands the thread's ownership to arreter(), so fil must not be used or deleted
    // after this call.
    taches::FilOuvrier::arreter(std::unique_ptr<taches::FilOuvrier>(fil), 250);
    fil = nullptr;
    travailleur = nullptr;
}

// ---- Demonstrations

AutoEditDialog* AutoEditDialog::demo() {
    // Builds a page with no catalog from a made-up Express profile. The profile goes through
    // toJson() and the constructor's parser, so the demonstration takes the same route as a stored
    // text. The dialog has no parent, so the caller has to delete it.
    autoedit::StyleProfile p;
    p.photos = 37;
    p.photosDistinctes = 37;
    p.refsRetouchees = 25;
    p.refsRendues = 12;
    p.palier = 1;
    p.apprisLe = "2026-10-02T20:40:00";
    p.simulationFilm = "Couleur/Kodak/Kodak Portra 160.png";
    p.simulationForce = 80;
    presets::LightroomPreset preset;
    preset.name = "Portrait doux";
    preset.params.exposure = 0.2;
    preset.params.contrast = -8;
    preset.params.clarity = -10;
    preset.params.vibrance = 12;
    p.reglagesBase.prereglageNom = preset.name;
    p.reglagesBase.prereglageParams = engine::toJson(preset.params);
    auto* d = new AutoEditDialog(nullptr, QString::fromStdString(autoedit::toJson(p)), 24, nullptr);
    auto* dossier = new QTemporaryDir;
    // majEtats() looks the preset up by name among those of the store, so it is saved to a
    // temporary folder before the page is pointed there. If that fails, the folder is deleted and
    // the page keeps its default store.
    if (dossier->isValid() && presets::PresetStore(dossier->path().toStdString()).save(preset, nullptr)) {
        // The folder lives as long as the dialog.
        QObject::connect(d, &QObject::destroyed, [dossier] { delete dossier; });
        d->dossierPresets = dossier->path();
        d->reloadPresets();
        d->refreshFromProfile();
    } else {
        delete dossier;
    }
    // Without a catalog compterProtegees() yields 0, so the count is set by hand before majEtats()
    // shows it: 3 of the 24 photos.
    d->nbProtegees = 3;
    d->majEtats();
    return d;
}

QDialog* AutoEditDialog::demoSelecteur() { return AutoSelecteurPhotos::demo(); }

}  // namespace vantorel

#include "moc_auto_edit_dialog.cpp"
