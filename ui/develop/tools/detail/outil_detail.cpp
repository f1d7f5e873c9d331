// The detail section's rows and its noise mode, made from the settings
// table by id.

#include "ui/develop/tools/detail/outil_detail.h"
#include "ui/develop/tools/hote_outils.h"
#include "ui/develop/tools/optique/outil_optique.h"
#include "ui/develop/tools/portrait/outil_portrait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QStandardItemModel>
#include <QTimer>

#include <algorithm>

#include "engine/ops/detail/detail.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/develop_canvas.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"
#include "ui/develop/tools/rangee_combo.h"

namespace vantorel {

// Builds the detail section's rows and turns their changes into settings for sharpening,
// micro-contrast, noise and demosaicing. relier sets the links first; construireSection then
// registers construireLignes as a builder that may run at once or later, so code that reads a
// row's widget has to allow for its absence or have the rows finished first. The noise mode, the
// faces option and the demosaic method are written straight into the session's parameters, then
// committed through the links. A synchronisation test in the control handlers keeps a settings
// load from being taken for a user's edit.
OutilDetail::OutilDetail(const ContexteOutil& contexte, QObject* parent) : OutilDeveloppement(contexte, parent) {}

void OutilDetail::modifier() const {
    if (liens_.modifier) liens_.modifier();
}

void OutilDetail::valider(const QString& libelle) const {
    if (liens_.valider) liens_.valider(libelle);
}

void OutilDetail::reliefChange() const {
    if (liens_.reliefChange) liens_.reliefChange();
}

// The deferred-section link takes an id and no title, so the title is left in the panel before the
// call. The second function passed runs after the rows are made and shows the session's values in
// them, since rows made late have missed any earlier filling.
void OutilDetail::construireSection() {
    PanneauEdition* const pe = liens_.panneau ? liens_.panneau() : nullptr;
    if (pe == nullptr || !liens_.sectionDifferee) return;
    pe->titreEnCours = QCoreApplication::translate("vantorel::DevelopView", "Détail");
    liens_.sectionDifferee(QStringLiteral("edition-detail"), [this] { return construireLignes(); }, [this] {
        if (liens_.synchroniserSection) liens_.synchroniserSection(QStringLiteral("edition-detail"));
    });
}

// Rows are returned in display order, and the widgets that other methods need are stored in the
// panel. Without a panel or a row maker the list is empty.
QList<QWidget*> OutilDetail::construireLignes() {
    PanneauEdition* panneauEdition = liens_.panneau ? liens_.panneau() : nullptr;
    if (panneauEdition == nullptr || !liens_.creerLigne) return {};
    PanneauEdition& pe = *panneauEdition;
    const QLocale l;
    SliderRow* capture = liens_.creerLigne("captureSharpen.amount");
    capture->setObjectName(QStringLiteral("netteteCaptureRow"));
    // The numbers feed the tooltip alone: 100 up to 250 ISO, and 50 above. They are formatted for
    // the user's locale, and changing them here changes the text, not the sharpening applied.
    capture->setToolTip(
        tr("Accentuation appliquée juste après le dématriçage. Un RAW neuf la reçoit à %1 jusqu'à %2 ISO et à %3 "
           "au-delà, pour se rapprocher de l'accentuation par défaut de Lightroom\u00a0; un JPEG, un TIFF ou un HEIC la "
           "reçoit à 0. À 0, elle est coupée. Elle s'ajoute au curseur Netteté, qui reste à 0 par défaut.")
            .arg(l.toString(100), l.toString(250), l.toString(50)));
    QList<QWidget*> lignes = {capture};
    for (const char* id :
         {"captureSharpen.radius", "detail.sharpenAmount", "detail.sharpenRadius", "detail.sharpenDetail"})
        lignes << liens_.creerLigne(id);
    // The row is looked up by id, so this must follow the loop that creates it. It is hidden
    // rather than left out, so the panel still has a row for that setting.
    pe.ligne("captureSharpen.radius")->hide();
    SliderRow* relief = liens_.creerLigne("relief.force");
    relief->setObjectName(QStringLiteral("reliefRow"));
    relief->setToolTip(tr("Renforce le micro-contraste sans halo autour des contours nets."));
    // The zero-delay timer postpones the update until control returns to the event loop, after the
    // slots connected directly to this signal have run. With the tool as context, a pending call
    // is dropped if the tool is destroyed.
    connect(relief, &SliderRow::valueChanged, this, [this] {
        if (synchronisation()) return;
        QTimer::singleShot(0, this, [this] { reliefChange(); });
    });
    pe.reglagesDetail.epargnerVisages = new QCheckBox(tr("Épargner les visages"), pe.parentLignes());
    pe.reglagesDetail.epargnerVisages->setObjectName(QStringLiteral("reliefVisagesCheck"));
    pe.reglagesDetail.epargnerVisages->setToolTip(
        tr("Laisse hors du relief les visages analysés par le module Portrait."));
    // The option is written and committed even without a photo; the preview alone needs one.
    // reliefChange comes last so that it finds the new value in the settings.
    connect(pe.reglagesDetail.epargnerVisages, &QCheckBox::toggled, this, [this](bool coche) {
        if (synchronisation()) return;
        session().params().relief.epargnerVisages = coche;
        if (session().photo()) modifier();
        valider(tr("Micro-contraste"));
        reliefChange();
    });
    pe.reglagesDetail.infoRelief = hintLabel(QString(), pe.parentLignes());
    pe.reglagesDetail.infoRelief->setObjectName(QStringLiteral("reliefInfo"));
    pe.reglagesDetail.infoRelief->hide();
    lignes << relief << pe.reglagesDetail.epargnerVisages << pe.reglagesDetail.infoRelief;
    for (const char* id : {"detail.luminanceNoise", "detail.colorNoise"}) lignes << liens_.creerLigne(id);
    pe.reglagesDetail.modeBruit = new QComboBox;
    pe.reglagesDetail.modeBruit->setObjectName(QStringLiteral("noiseModeCombo"));
    // The position of each entry is its meaning: choisirModeBruit receives the index, and
    // majEtatModeProfil enables or disables entry 2. Reordering them means changing both.
    pe.reglagesDetail.modeBruit->addItems({tr("Manuel"), tr("Auto ISO"), tr("Auto profil (boîtier)")});
    pe.reglagesDetail.modeBruit->setToolTip(
        tr("«\u00a0Manuel\u00a0» applique vos curseurs, «\u00a0" "Auto ISO\u00a0» adapte la réduction à la sensibilité du fichier."));
    connect(pe.reglagesDetail.modeBruit, &QComboBox::activated, this, &OutilDetail::choisirModeBruit);
    QWidget* rangeeBruit = rangeeLibelleCombo(tr("Bruit\u00a0:"), pe.reglagesDetail.modeBruit, pe.parentLignes());
    pe.reglagesDetail.caCapteur = new QCheckBox(tr("Aberration chromatique (capteur)"), pe.parentLignes());
    pe.reglagesDetail.caCapteur->setObjectName(QStringLiteral("bayerCaCheck"));
    pe.reglagesDetail.caCapteur->setToolTip(
        tr("Recale le rouge et le bleu sur le vert pour ôter les franges colorées (dématriçage Menon requis)."));
    // The handler ignores the new state because appliquerDematricage reads the box itself, which
    // is also how it works when called from elsewhere.
    connect(pe.reglagesDetail.caCapteur, &QCheckBox::toggled, this, [this] {
        if (synchronisation() || !session().photo()) return;
        appliquerDematricage(tr("Correction AC du capteur"));
    });
    // The capture radius stays hidden in its section, made after the first
    // frame or not.
    return lignes << rangeeBruit << pe.reglagesDetail.caCapteur;
}

// Index 2 with an open photo copies the camera's identity, the ISO and the longer side into the
// settings: a 4000 by 6000 photo gives 6000. Any other case, including index 2 without a photo,
// clears those fields together, so no trace of an earlier camera stays beside a disabled profile.
void OutilDetail::choisirModeBruit(int index) {
    if (synchronisation()) return;
    engine::DetailSettings& d = session().params().detail;
    const std::optional<PhotoRecord>& photo = session().photo();
    if (index == 2 && photo) {
        d.profiledNoise = true;
        d.profiledMaker = photo->camera_make.str();
        d.profiledModel = photo->camera_model.str();
        d.profiledIso = photo->iso;
        d.profiledLongEdge = std::max(photo->width, photo->height);
    } else {
        d.profiledNoise = false;
        d.profiledMaker.clear();
        d.profiledModel.clear();
        d.profiledIso = 0;
        d.profiledLongEdge = 0;
    }
    if (photo) modifier();
    valider(tr("Réduction de bruit"));
}

// Needs the combo, so it does nothing until the rows are made. Availability is tested with the
// same make and model strings that choisirModeBruit records. Disabling the entry does not change
// the current selection.
void OutilDetail::majEtatModeProfil() {
    PanneauEdition* pe = liens_.panneau ? liens_.panneau() : nullptr;
    QComboBox* combo = pe != nullptr ? pe->reglagesDetail.modeBruit : nullptr;
    if (combo == nullptr) return;
    const std::optional<PhotoRecord>& photo = session().photo();
    const bool disponible = photo && engine::ops::hasNoiseProfile(photo->camera_make.str(), photo->camera_model.str());
    if (combo->count() > 2) {
        // A QComboBox uses a QStandardItemModel unless given another model; the cast guards
        // against that case, since single entries are disabled through the item.
        if (auto* modele = qobject_cast<QStandardItemModel*>(combo->model()))
            if (QStandardItem* item = modele->item(2)) item->setEnabled(disponible);
    }
    const QString nbsp = theme::kNbsp;
    // One arg call fills both occurrences of %1 with the non-breaking space. In the unavailable
    // text the second arg fills %2 with the number of measured profiles.
    QString aide = tr("Manuel%1: vos curseurs de bruit seuls. Auto ISO%1: réduction calibrée sur la sensibilité du "
                      "fichier, vos curseurs restent un minimum garanti.")
                       .arg(nbsp);
    aide += disponible
                ? tr(" Auto profil (boîtier)%1: réduction mesurée sur ce modèle d'appareil, plus fine que la courbe par "
                     "ISO.")
                      .arg(nbsp)
                : tr(" Auto profil (boîtier) est indisponible pour cet appareil%1: aucun profil n'a été mesuré pour ce "
                     "modèle (%2 le sont), et le mode rendrait exactement la même image qu'Auto ISO.")
                      .arg(nbsp)
                      .arg(engine::ops::noiseProfileCount());
    combo->setToolTip(aide);
}

// Chooses the method, then drops what was decoded with the old one, then commits and repaints. The
// settings change before the owner hears that the master is gone, so a new decode started from
// there finds the new method.
void OutilDetail::appliquerDematricage(const QString& libelle) {
    if (!session().photo()) return;
    // It reads the sensor aberration box, made after the first frame.
    if (liens_.terminerLignes) liens_.terminerLignes(QStringLiteral("edition-detail"));
    const std::string base = liens_.voieDeBase ? liens_.voieDeBase() : std::string();
    PanneauEdition* pe = liens_.panneau ? liens_.panneau() : nullptr;
    const QCheckBox* ca = pe != nullptr ? pe->reglagesDetail.caCapteur : nullptr;
    // The suffix is added only to the menon base with the box ticked: that gives menon-ca, and
    // menon when unticked. Another base is stored as it is, whatever the box says, and a missing
    // box counts as unticked.
    session().params().demosaic = base == "menon" && ca != nullptr && ca->isChecked() ? base + "-ca" : base;
    // The full-resolution master is decoded again with the new method; the
    // half-size preview base is kept (the change shows at 100 % and in exports).
    if (rendus() != nullptr) rendus()->maitre().image.reset();
    // The canvas has its own full-resolution state, so resetting the scheduler's master is not
    // enough; without this call it could go on showing the old method's pixels.
    if (toile() != nullptr) toile()->invaliderPleineRes();
    if (liens_.maitreInvalide) liens_.maitreInvalide();
    if (liens_.valider) liens_.valider(libelle);
    if (liens_.repeindre) liens_.repeindre();
}

// ---- Links to the page

void OutilDetail::relier(const HoteOutils& hote, PanneauEdition& panneau, std::function<void()> maitreInvalide) {
    QWidget* vue = hote.vue;
    // The panel is held by reference and the view by plain pointer, so both must outlive the
    // links. The host's functions are copied, so the host structure itself need not stay.
    poserLiens({.panneau = [&panneau] { return &panneau; },
                .creerLigne = [&panneau](const char* id) { return panneau.creerLigneEdition(id); },
                .synchronisationEnCours = [synchronisation = hote.synchronisation] { return synchronisation(); },
                .modifier = hote.editer,
                .valider = [this](const QString& libelle) { session().commit(libelle); },
                .reliefChange =
                    [portrait = hote.portrait] {
                        // The faces are seen to before the state is refreshed, so that the note
                        // can reflect the outcome of that request.
                        portrait().assurerVisagesPourRelief();
                        portrait().majEtatRelief();
                    },
                .voieDeBase = [optique = hote.optique] { return optique().voieDeBaseCourante(); },
                .terminerLignes = hote.terminerLignes,
                .maitreInvalide = std::move(maitreInvalide),
                .repeindre = [vue] {
                    if (vue != nullptr) vue->update();
                },
                .sectionDifferee =
                    [differee = hote.sectionDifferee](const QString& id, std::function<QList<QWidget*>()> construire,
                                                      std::function<void()> apres) {
                        differee(id, std::move(construire), std::move(apres), nullptr);
                    },
                .synchroniserSection = [&panneau](const QString& id) { panneau.montrerLignesSection(id); }});
}

}  // namespace vantorel

#include "moc_outil_detail.cpp"
