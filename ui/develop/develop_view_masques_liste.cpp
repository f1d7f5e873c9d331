// The mask list: selection, mode, list operations with their history
// steps, folds per photo, the layers panel and the page's controls.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSettings>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

#include "ui/develop/calques_developpement.h"
#include "ui/develop/curve_plot.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/outil_selections_ia.h"
#include "ui/develop/mask_layers_panel.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/tools/outil_correcteur.h"
#include "ui/develop/tools/outil_masques.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {

namespace {

using Type = engine::LocalMask::Type;

// These three helpers accept a null pointer, so syncMaskControls can walk over every control,
// built or not, without a test at each call.
void montrer(QWidget* w, bool visible) {
    if (w) w->setVisible(visible);
}
void activer(QWidget* w, bool actif) {
    if (w) w->setEnabled(actif);
}
// Used only while synchronisationControles_ is raised: a slot set off by the new value can then
// tell it from a user's edit.
void poser(SliderRow* r, double v) {
    if (r) r->setValue(v);
}

// One settings key per photo: photo 42 gives "masques/replies/42". Loading and saving the folds
// both go through here, so they cannot disagree on the name.
QString cleReplis(qint64 photo) { return QStringLiteral("masques/replies/%1").arg(photo); }

}  // namespace

// ---- State

int DevelopView::maskSel() const { return masques_->selectionne(); }
int DevelopView::maskCompSel() const { return masques_->composantSelectionne(); }
bool DevelopView::maskMode() const { return masques_->modeActif(); }
bool DevelopView::maskOverlayShown() const { return masques_->superposition(); }
bool DevelopView::maskPulse() const { return masquesVue_->pulse; }
int DevelopView::maskDragHandle() const { return masques_->partie(); }
ControlesMasque& DevelopView::controlesMasque() { return masquesVue_->controles; }
const TraitPinceau& DevelopView::traitPinceau() const { return masquesVue_->trait; }

// The index lives in the mask tool and the list in the session, so either can change without the
// other. With three masks, 0 to 2 pass; -1 and 3 fail.
bool DevelopView::maskSelValid() const {
    const int i = maskSel();
    return i >= 0 && i < int(session_.params().masks.size());
}

// Null when nothing valid is selected. The pointer aims into the masks vector, so do not keep it
// across an insertion, a removal or a reorder.
engine::LocalMask* DevelopView::masqueSelectionne() {
    return maskSelValid() ? &session_.params().masks[size_t(maskSel())] : nullptr;
}

// Null without a selected mask, or when the component index is -1 or past the end.
// syncMaskControls then reads the mask's own fields instead.
engine::LocalMask::Component* DevelopView::activeComponent() {
    engine::LocalMask* m = masqueSelectionne();
    const int k = maskCompSel();
    if (!m || k < 0 || k >= int(m->components.size())) return nullptr;
    return &m->components[size_t(k)];
}

// The cast only lets both overloads share one lookup, which modifies nothing; the result is const
// again for the caller.
const engine::LocalMask::Component* DevelopView::activeComponent() const {
    return const_cast<DevelopView*>(this)->activeComponent();
}

// Called once the parameters hold their new state; the label names the history step.
void DevelopView::commitMasque(const QString& libelle) { onParamsCommitted(libelle); }

// The raster goes into a single Add component, not into the mask itself, so component 0 is
// selected below. The new mask lands at the end of the list and its index is returned: 2 when two
// masks were there.
int DevelopView::ajouterMasqueRaster(const QString& nom, const engine::ops::RasterMaskData& raster, bool inverse) {
    engine::LocalMask m;
    m.type = engine::LocalMask::Type::Raster;
    m.name = nom.toStdString();
    m.inverted = inverse;
    engine::LocalMask::Component c;
    c.type = engine::LocalMask::Type::Raster;
    c.op = engine::LocalMask::ComponentOp::Add;
    c.raster = raster;
    m.components.push_back(std::move(c));
    auto& masks = session_.params().masks;
    masks.push_back(std::move(m));
    const int index = int(masks.size()) - 1;
    masques_->selectionner(index);
    masques_->selectionnerComposant(0);
    masques_->poserModeActif(true);
    correcteur_->poserActif(false);
    // Must come before reloadMaskList, which reads the folds: an index left in the saved set would
    // otherwise show the new mask folded.
    deplierMasque(index);
    reloadMaskList();
    syncMaskControls();
    scheduleRender();
    onParamsCommitted(nom);
    pulseMaskField();
    return index;
}

// Drops the state tied to one photo. The saved mask and pose of a running drag are discarded, not
// written back to the parameters. The folds are left out because chargerReplisMasques compares
// photo ids and reloads them itself.
void DevelopView::oublierMasquesPhoto() {
    EtatMasquesVue& e = *masquesVue_;
    e.degradeArme = false;
    e.degradeCible = -1;
    e.tirage = false;
    e.masqueAvantTirage.reset();
    e.poseSauvegarde.reset();
    e.poseMasque = -1;
    e.trait.enCours = false;
    e.pulse = false;
    e.champ = QImage();
    // No real image has a size of -1 by -1, so this cannot match the size of a field computed
    // later.
    e.champTaille = QSize(-1, -1);
    e.champEmpreinte = 0;
    e.vignettes.clear();
    e.preuveLancee = false;
}

// ---- Selection

void DevelopView::selectMask(int index) {
    // While syncMaskControls fills the controls, their signals must not move the selection.
    if (synchronisationControles_) return;
    // An index out of range means "no selection" and is not an error; mask mode then goes off
    // below.
    if (index < 0 || index >= int(session_.params().masks.size())) index = -1;
    const EtatMasquesVue& e = *masquesVue_;
    // An armed gradient is bound to its target mask. With target 2, selecting 2 again keeps it
    // armed and selecting 0 disarms it; during a drag it is left alone.
    if (e.degradeArme && e.degradeCible >= 0 && !e.tirage && index != e.degradeCible) desarmerDegrade();
    masques_->selectionner(index);
    masques_->poserModeActif(index >= 0);
    masques_->poserPartie(0);
    // Cleared so that syncMaskControls picks the default, which is the last component: index 2 for
    // a mask with three.
    masques_->selectionnerComposant(-1);
    if (index >= 0) {
        correcteur_->poserActif(false);
        syncMaskControls();
        pulseMaskField();
    } else {
        syncMaskControls();
    }
    update();
}

void DevelopView::toggleMaskMode() {
    if (maskMode()) {
        leaveMaskMode();
        return;
    }
    // Crop and the white balance picker are closed before anything else, on the empty list's path
    // too.
    leaveCropMode(true);
    if (pipettes_->blancs()) toggleWbPicker();
    // With no mask to edit, only the masks page opens: mask mode stays off until one is added or
    // selected.
    if (session_.params().masks.empty()) {
        if (correcteur_->actif()) leaveHealMode();
        selectToolUi(QStringLiteral("masks"));
        announceCursorTool();
        update();
        return;
    }
    // Entering the mode needs a valid selection; the first mask is taken when the old index is
    // missing or stale.
    if (!maskSelValid()) {
        masques_->selectionner(0);
        syncMaskControls();
    }
    masques_->poserModeActif(true);
    correcteur_->poserActif(false);
    selectToolUi(QStringLiteral("masks"));
    update();
}

void DevelopView::basculerAffichageMasque(int index) {
    // Queued ahead of the early return so that it runs on every path, and only once control is
    // back in the event loop, when the selection below is settled.
    QTimer::singleShot(0, this, &DevelopView::majRepliReglagesMasque);
    if (synchronisationControles_) return;
    // Decided before selectMask, which changes both the selection and the mode. With mask 1
    // selected and its overlay shown, a call for 1 hides it, while a call for 2 shows the overlay
    // of 2. A negative index hides it.
    bool etat = true;
    if (index < 0)
        etat = false;
    else if (index == maskSel() && maskMode())
        etat = !maskOverlayShown();
    selectMask(index);
    masques_->poserSuperposition(etat);
    if (!etat) {
        // selectMask has just started a pulse. Without this, the flag would stay up until the
        // timer ran out, although the overlay was asked to hide.
        masquesVue_->pulse = false;
        if (masquesVue_->minuteurPulse) masquesVue_->minuteurPulse->stop();
    }
    if (auto* c = findChild<QCheckBox*>(QStringLiteral("maskOverlayToggle"))) {
        // The box only mirrors the state here; its signal must not come back as a user's click.
        const QSignalBlocker b(c);
        c->setChecked(etat);
    }
    update();
}

// Raises the pulse flag for 1400 ms. The timer is made on the first call, belongs to the view and
// is reused afterwards.
void DevelopView::pulseMaskField() {
    EtatMasquesVue& e = *masquesVue_;
    e.pulse = true;
    calques_->fonduMaskField().animerVers(120, 1.0);
    if (!e.minuteurPulse) {
        e.minuteurPulse = new QTimer(this);
        e.minuteurPulse->setSingleShot(true);
        e.minuteurPulse->setInterval(1400);
        connect(e.minuteurPulse, &QTimer::timeout, this, [this] {
            masquesVue_->pulse = false;
            update();
        });
    }
    // Starting a running timer restarts it, so a second call after 1000 ms moves the end to 2400
    // ms after the first.
    e.minuteurPulse->start();
    update();
}

// ---- List operations

void DevelopView::addMask(Type type) {
    // Masks made here have no component: their shape or range sits in the mask's own fields,
    // unlike the masks of ajouterMasqueRaster.
    if (!session_.photo()) return;
    // A gradient under way refers to its mask by index, so it is ended before the list changes.
    annulerTirageDegrade(false);
    engine::LocalMask m;
    m.type = type;
    switch (type) {
    case Type::Linear:
        m.x1 = 0.5, m.y1 = 0.2, m.x2 = 0.5, m.y2 = 0.8;
        break;
    case Type::Radial:
        m.cx = 0.5, m.cy = 0.5, m.rx = 0.3, m.ry = 0.3, m.feather = 0.5;
        break;
    case Type::Luminance:
        m.lumMin = 0.4, m.lumMax = 1.0, m.lumFeather = 0.1;
        break;
    case Type::Color:
        m.hueDeg = 0, m.hueRange = 30, m.satMin = 0.1;
        break;
    case Type::Depth: {
        // The band and volume of the depth light, on the photo's map.
        const engine::DevelopParams::LumiereProfondeur& l = session_.params().lumiereProfondeur;
        m.name = tr("Depth").toStdString();
        m.depth.feather = 0.1;
        // The reach is the full width of the band, in percent, so half of it goes on each side. A
        // source at 0.5 with a reach of 40 gives 0.3 to 0.7. The clamp keeps the band at least
        // 0.01 wide.
        const double b = std::clamp(l.porteeProfondeur, 1.0, 100.0);
        m.depth.min = l.sourceProfondeur - b / 200;
        m.depth.max = l.sourceProfondeur + b / 200;
        m.depth.volume.x = l.sourceX;
        m.depth.volume.y = l.sourceY;
        // Percent to fraction: a reach of 30 gives a radius of 0.3, and the lower clamp keeps it
        // from reaching zero.
        m.depth.volume.radius = std::clamp(l.porteeImage, 1.0, 100.0) / 100;
        poserCarteProfondeur(&m.depth.map, &m.depth.mapHash);
        break;
    }
    // The other types keep the defaults of LocalMask.
    default: break;
    }
    auto& masks = session_.params().masks;
    masks.push_back(std::move(m));
    const int index = int(masks.size()) - 1;
    masques_->selectionner(index);
    masques_->selectionnerComposant(-1);
    masques_->poserModeActif(true);
    // The lasting overlay is switched off; pulseMaskField at the end raises only the temporary
    // flag.
    masques_->poserSuperposition(false);
    correcteur_->poserActif(false);
    leaveCropMode(true);
    chargerReplisMasques();
    // The saved set may still hold this index from an earlier mask at the same place. The settings
    // are written only if it did.
    if (masquesVue_->replies.remove(index)) enregistrerReplisMasques();
    majRepliReglagesMasque();
    reloadMaskList();
    syncMaskControls();
    selectToolUi(QStringLiteral("masks"));
    scheduleRender();
    commitMasque(tr("Masque ajouté"));
    pulseMaskField();
    update();
}

void DevelopView::deleteSelectedMask() {
    if (!maskSelValid()) return;
    if (masquesVue_->tirage || masquesVue_->degradeArme) annulerTirageDegrade(false);
    auto& masks = session_.params().masks;
    const int sel = maskSel();
    // Maps old index to new, with -1 for the deleted mask. Deleting 1 out of four gives 0, -1, 1,
    // 2. It is built while the list still has its old size.
    QList<int> table;
    for (int i = 0; i < int(masks.size()); ++i) table.append(i < sel ? i : i == sel ? -1 : i - 1);
    remapperReplisMasques(table);
    masks.erase(masks.begin() + sel);
    if (masks.empty()) {
        masques_->selectionner(-1);
        masques_->poserModeActif(false);
    } else {
        // The selection stays on the same row, so the next mask takes over. Out of three, deleting
        // 0 selects the new 0 and deleting 2 selects 1.
        masques_->selectionner(std::min(sel, int(masks.size()) - 1));
    }
    masques_->poserPartie(0);
    reloadMaskList();
    syncMaskControls();
    scheduleRender();
    commitMasque(tr("Masque supprimé"));
    update();
}

void DevelopView::deleteMaskAt(int index) {
    // Checked here because deleteSelectedMask works on the selection: a bad index has to do
    // nothing, and must not delete the mask selected at that moment.
    if (index < 0 || index >= int(session_.params().masks.size())) return;
    // Set directly and not through selectMask, which would start a pulse and turn on mask mode for
    // a mask about to go.
    masques_->selectionner(index);
    deleteSelectedMask();
}

void DevelopView::duplicateMask(int index) {
    auto& masks = session_.params().masks;
    if (index < 0 || index >= int(masks.size())) return;
    if (masquesVue_->tirage || masquesVue_->degradeArme) annulerTirageDegrade(false);
    // Masks after the source move down one row. Duplicating 0 out of three gives 0, 2, 3: nothing
    // maps to row 1, so the copy starts unfolded.
    QList<int> table;
    for (int i = 0; i < int(masks.size()); ++i) table.append(i <= index ? i : i + 1);
    remapperReplisMasques(table);
    const engine::LocalMask copie = masks[size_t(index)];
    masks.insert(masks.begin() + index + 1, copie);
    masques_->selectionner(index + 1);
    masques_->poserModeActif(true);
    reloadMaskList();
    syncMaskControls();
    scheduleRender();
    commitMasque(tr("Masque dupliqué"));
    update();
}

void DevelopView::renameMask(int index, const QString& name) {
    auto& masks = session_.params().masks;
    if (index < 0 || index >= int(masks.size())) return;
    const std::string texte = name.toStdString();
    // An unchanged name leaves no history step. No render is scheduled either, since only the name
    // differs.
    if (texte == masks[size_t(index)].name) return;
    masks[size_t(index)].name = texte;
    reloadMaskList();
    commitMasque(tr("Masque renommé"));
}

// order[i] is the old index of the mask that goes to row i. A wrong length or anything but a
// permutation returns false, with the list, the folds and the gradient untouched.
bool DevelopView::reorderMasks(const QList<int>& order) {
    auto& masks = session_.params().masks;
    const int n = int(masks.size());
    if (order.size() != n) return false;
    // A permutation only: a repeated index would copy one mask over another.
    std::vector<char> vu(size_t(n), 0);
    for (int o : order) {
        if (o < 0 || o >= n || vu[size_t(o)]) return false;
        vu[size_t(o)] = 1;
    }
    if (masquesVue_->tirage || masquesVue_->degradeArme) annulerTirageDegrade(false);
    std::vector<engine::LocalMask> liste;
    liste.reserve(size_t(n));
    // The inverse of order, from old index to new row. For the order 2, 0, 1 it becomes 1, 2, 0:
    // old mask 0 is now on row 1.
    QList<int> table(n, -1);
    for (int i = 0; i < n; ++i) {
        // Moving out is possible because the check above proved that each source is taken once.
        // Until the assignment below, the old list holds only emptied masks.
        liste.push_back(std::move(masks[size_t(order[i])]));
        table[order[i]] = i;
    }
    remapperReplisMasques(table);
    const int sel = maskSel();
    masks = std::move(liste);
    // The selection follows its mask and not its row: with the order 2, 0, 1, a selection on 2
    // becomes 0.
    masques_->selectionner(sel >= 0 && sel < n ? table[sel] : -1);
    masques_->poserModeActif(maskSel() >= 0);
    reloadMaskList();
    syncMaskControls();
    scheduleRender();
    commitMasque(tr("Masques réordonnés"));
    update();
    return true;
}

void DevelopView::setMaskVisible(int index, bool visible) {
    auto& masks = session_.params().masks;
    // Asking for the state already in place does nothing, so the history gets no empty step.
    if (index < 0 || index >= int(masks.size()) || masks[size_t(index)].visible == visible) return;
    masks[size_t(index)].visible = visible;
    scheduleRender();
    scheduleDragPreview();
    reloadMaskList();
    commitMasque(visible ? tr("Masque affiché") : tr("Masque masqué"));
    update();
}

void DevelopView::setMaskInverted(int index, bool inverted) {
    if (!session_.photo()) return;
    auto& masks = session_.params().masks;
    if (index < 0 || index >= int(masks.size())) return;
    // Selection comes before the comparison below: a call that changes nothing still selects the
    // mask.
    if (index != maskSel()) selectMask(index);
    if (masks[size_t(index)].inverted == inverted) return;
    masks[size_t(index)].inverted = inverted;
    reloadMaskList();
    if (!synchronisationControles_) onParamsEdited();
    commitMasque(tr("Masque"));
    update();
}

// ---- Panel and controls

void DevelopView::reloadComponentList() { reloadMaskList(); }

void DevelopView::reloadMaskList() {
    // Done before the panel test, so a stale selection is cleared even when there is no panel to
    // fill.
    if (maskSel() >= int(session_.params().masks.size())) masques_->selectionner(-1);
    ControlesMasque& c = masquesVue_->controles;
    if (!c.panneau) return;
    // The folds must belong to the current photo before the loop reads them.
    chargerReplisMasques();
    QList<MaskLayersPanel::Layer> couches;
    for (int i = 0; i < int(session_.params().masks.size()); ++i) {
        const engine::LocalMask& m = session_.params().masks[size_t(i)];
        MaskLayersPanel::Layer l;
        l.type = int(m.type);
        l.name = QString::fromStdString(m.name);
        l.visible = m.visible;
        l.opacity = m.opacity;
        l.inverted = m.inverted;
        for (const auto& k : m.components) l.components.append({int(k.type), int(k.op), k.invert});
        // The set holds folded masks only, so a mask without an entry shows open.
        l.expanded = !masquesVue_->replies.contains(i);
        couches.append(l);
    }
    const bool valide = maskSelValid();
    c.panneau->setLayers(couches, valide ? maskSel() : -1, valide ? maskCompSel() : -1);
    c.panneau->setVisible(!couches.isEmpty());
    montrer(c.legendeListe, true);
}

void DevelopView::syncMaskControls() {
    // The old value is kept and put back at the end, not simply cleared: a call nested in another
    // synchronisation must not lift the outer guard.
    const bool avant = synchronisationControles_;
    synchronisationControles_ = true;
    ControlesMasque& c = masquesVue_->controles;
    const bool choisi = maskSelValid();
    engine::LocalMask* m = masqueSelectionne();

    montrer(c.aucunMasque, !choisi);
    montrer(c.blocSelection, choisi);
    activer(c.blocSelection, choisi);
    // These sections are found by object name, and one that does not exist is skipped. The
    // standard section is only shown or hidden; its enabled state is left as it is.
    for (const char* nom : {"maskStandardSection", "maskEffetsSection", "maskColorSection", "maskCurveSection",
                            "maskTargetedSection"}) {
        if (QWidget* s = findChild<QWidget*>(QLatin1String(nom))) {
            s->setVisible(choisi);
            if (qstrcmp(nom, "maskStandardSection") != 0) s->setEnabled(choisi);
        }
    }
    SliderRow* const reglages[] = {c.opacite,     c.featherRadius,     c.edgeAmount,        c.exposure,   c.contrast,
                                   c.highlights,  c.shadows,           c.saturation,        c.temperature, c.clarity,
                                   c.tcHue,       c.tcRange,           c.tcHueShift,        c.tcSatShift, c.tcLumShift,
                                   c.grainAmount, c.grainSize,         c.halation,          c.diffusion,
                                   c.atmosphereDensite, c.atmosphereEtendue, c.deflou};
    for (SliderRow* r : reglages) activer(r, choisi);
    activer(c.courbe, choisi);

    // Component selection.
    const int nk = m ? int(m->components.size()) : 0;
    if (choisi && nk > 0) {
        // A missing or stale index falls back to the last component: with three, -1 or 3 becomes
        // 2. A mask without components gets -1.
        if (maskCompSel() < 0 || maskCompSel() >= nk) masques_->selectionnerComposant(nk - 1);
    } else {
        masques_->selectionnerComposant(-1);
    }
    activer(c.operationComposante, nk > 0);
    montrer(c.blocComposante, nk > 0);
    const engine::LocalMask::Component* k = activeComponent();
    // The operation's number is used as the combo's index, and the clamp keeps it within 0 to 2.
    if (c.operationComposante && k) c.operationComposante->setCurrentIndex(std::clamp(int(k->op), 0, 2));

    // The selected component decides which rows appear, then the mask itself. Linear is only a
    // filler when nothing is selected, as the flags below also test choisi.
    const Type effectif = k ? k->type : m ? m->type : Type::Linear;
    // Depth is read from the mask's own type, whatever the selected component is.
    const bool profondeur = m && m->type == Type::Depth;
    const bool pinceau = choisi && effectif == Type::Brush;
    const bool lum = choisi && effectif == Type::Luminance;
    const bool coul = choisi && effectif == Type::Color;

    const bool affinage = choisi && effectif != Type::Linear && effectif != Type::Radial && !profondeur;
    montrer(c.featherRadius, affinage);
    montrer(c.edgeAmount, affinage);
    montrer(c.profondeurMin, false);
    montrer(c.profondeurMax, false);
    montrer(c.profondeurFondu, profondeur);
    if (profondeur) montrer(c.teteForme, false);
    montrer(c.teteProfondeur, profondeur);
    montrer(sectionWidget(QStringLiteral("edition-flou-objectif")), profondeur);
    montrer(c.opacite, !profondeur);

    // The extra luminance range is for masks without components. A linear mask from addMask gets
    // it; a raster mask from ajouterMasqueRaster has a component and does not.
    const bool avancee = choisi && !profondeur && nk == 0 && effectif != Type::Luminance && effectif != Type::Color;
    if (QWidget* s = findChild<QWidget*>(QStringLiteral("maskAdvancedLuminanceSection"))) {
        s->setVisible(avancee);
        s->setEnabled(avancee);
    }
    for (SliderRow* r : {c.rangeLumMin, c.rangeLumMax}) {
        montrer(r, avancee);
        activer(r, avancee);
    }
    montrer(c.feather, false);
    for (SliderRow* r : {c.lumMin, c.lumMax, c.lumFeather}) montrer(r, lum);
    for (SliderRow* r : {c.hueDeg, c.hueRange, c.satMin}) montrer(r, coul);
    montrer(c.blocPinceau, pinceau);
    for (SliderRow* r : {c.taillePinceau, c.duretePinceau, c.fluxPinceau, c.densitePinceau}) montrer(r, pinceau);

    if (choisi) {
        const auto& a = m->adjust;
        const auto& fx = m->effets;
        poser(c.opacite, m->opacity);
        poser(c.featherRadius, m->featherRadius);
        poser(c.edgeAmount, m->edgeAmount);
        poser(c.exposure, a.exposure);
        poser(c.contrast, a.contrast);
        poser(c.highlights, a.highlights);
        poser(c.shadows, a.shadows);
        poser(c.saturation, a.saturation);
        poser(c.temperature, a.temperature);
        poser(c.clarity, a.clarity);
        if (c.courbe) c.courbe->setPoints(a.curve);
        poser(c.tcHue, a.tcHue);
        poser(c.tcRange, a.tcRange);
        poser(c.tcHueShift, a.tcHueShift);
        poser(c.tcSatShift, a.tcSatShift);
        poser(c.tcLumShift, a.tcLumShift);
        poser(c.grainAmount, fx.grain.amount);
        poser(c.grainSize, fx.grain.size);
        poser(c.halation, fx.halation.amount);
        poser(c.diffusion, fx.diffusion.amount);
        poser(c.atmosphereDensite, fx.atmosphere.densite);
        poser(c.atmosphereEtendue, fx.atmosphere.etendue);
        // A disabled effect shows as 0, while its stored strength stays in the mask.
        poser(c.deflou, fx.deflou.actif ? fx.deflou.force : 0.0);
        const double lumMin = k ? k->lumMin : m->lumMin;
        const double lumMax = k ? k->lumMax : m->lumMax;
        const double lumFeather = k ? k->lumFeather : m->lumFeather;
        // Fractions are shown as percentages: 0.4 puts the row at 40.
        poser(c.lumMin, lumMin * 100);
        poser(c.lumMax, lumMax * 100);
        poser(c.lumFeather, lumFeather * 100);
        poser(c.hueDeg, k ? k->hueDeg : m->hueDeg);
        poser(c.hueRange, k ? k->hueRange : m->hueRange);
        poser(c.satMin, (k ? k->satMin : m->satMin) * 100);
        poser(c.feather, (k ? k->feather : m->feather) * 100);
        poser(c.profondeurMin, m->depth.min * 100);
        poser(c.profondeurMax, m->depth.max * 100);
        poser(c.profondeurFondu, m->depth.feather * 100);
        // The depth rows and this range come from the mask even when a component is selected.
        poser(c.rangeLumMin, m->rangeLumMin * 100);
        poser(c.rangeLumMax, m->rangeLumMax * 100);
    }
    // Restored before the last two calls, which then run under the caller's own guard state. The
    // list is reloaded last because the selected component may have changed above.
    synchronisationControles_ = avant;
    if (profondeur) lireVolumeDepth();
    reloadMaskList();
}

// ---- Folds

void DevelopView::chargerReplisMasques() {
    EtatMasquesVue& e = *masquesVue_;
    const qint64 photo = session_.photo() ? session_.photo()->id : -1;
    // The photo's id acts as a cache key, so callers can ask before each use and the settings are
    // read only when the photo changes. Without a photo the id is -1 and the set stays empty.
    if (photo == e.repliesPhoto) return;
    e.repliesPhoto = photo;
    e.replies.clear();
    if (photo < 0) return;
    const QString texte = QSettings().value(cleReplis(photo)).toString();
    // Damaged entries are dropped one by one: "0,2,x,-1" gives 0 and 2.
    for (const QString& part : texte.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int i = part.toInt(&ok, 10);
        if (ok && i >= 0) e.replies.insert(i);
    }
}

void DevelopView::enregistrerReplisMasques() {
    const EtatMasquesVue& e = *masquesVue_;
    if (e.repliesPhoto < 0) return;
    QSettings s;
    // No folds means no key, so photos with every mask open leave nothing in the settings.
    if (e.replies.isEmpty()) {
        s.remove(cleReplis(e.repliesPhoto));
        return;
    }
    // A QSet has no fixed order; sorting gives the same text for the same folds, such as "0,2,5".
    QList<int> tri(e.replies.begin(), e.replies.end());
    std::sort(tri.begin(), tri.end());
    QStringList parts;
    for (int i : tri) parts.append(QString::number(i));
    s.setValue(cleReplis(e.repliesPhoto), parts.join(QLatin1Char(',')));
}

const QSet<int>& DevelopView::masquesReplies() {
    chargerReplisMasques();
    return masquesVue_->replies;
}

void DevelopView::remapperReplisMasques(const QList<int>& table) {
    // The mask a click designation writes follows the list like the folds.
    selectionsIA_->remapperCible(table);
    chargerReplisMasques();
    QSet<int> nouveau;
    // Folds follow their masks. With 1 and 3 folded and the table 0, -1, 1, 2, only 2 remains.
    // Entries beyond the table are dropped as well.
    for (int i : std::as_const(masquesVue_->replies))
        if (i >= 0 && i < table.size() && table[i] >= 0) nouveau.insert(table[i]);
    if (nouveau == masquesVue_->replies) return;
    masquesVue_->replies = nouveau;
    enregistrerReplisMasques();
}

void DevelopView::noterRepliMasque(int index, bool deplie) {
    chargerReplisMasques();
    // remove() returns true only if the index was there, so change is true just when the state
    // flips, and only then are the settings written.
    const bool change = deplie ? masquesVue_->replies.remove(index) : !masquesVue_->replies.contains(index);
    if (!deplie && change) masquesVue_->replies.insert(index);
    if (change) enregistrerReplisMasques();
    majRepliReglagesMasque();
}

void DevelopView::deplierMasque(int index) {
    chargerReplisMasques();
    if (masquesVue_->replies.remove(index)) enregistrerReplisMasques();
    majRepliReglagesMasque();
}

void DevelopView::majRepliReglagesMasque() {
    QWidget* conteneur = masquesVue_->controles.conteneurReplie;
    if (!conteneur) return;
    chargerReplisMasques();
    // Hidden only when the selected mask is folded; with no valid selection the container stays
    // visible.
    conteneur->setVisible(!(maskSelValid() && masquesVue_->replies.contains(maskSel())));
}

}  // namespace vantorel
