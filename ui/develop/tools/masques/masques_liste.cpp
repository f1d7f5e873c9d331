// The mask list: selection, mode, list operations with their history
// steps, folds per photo, the layers panel and the page's controls.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QSettings>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

#include "ui/develop/curve_plot.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/develop/tools/masques/mask_layers_panel.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/tools/profondeur/outil_profondeur_creative.h"
#include "ui/develop/develop_session.h"
#include "ui/shell/widgets/fondu_surface.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {

namespace {

using Type = engine::LocalMask::Type;

// This helper and the two after it ignore null, so callers can pass controls that a page doesn't
// have.
void montrer(QWidget* w, bool visible) {
    if (w) w->setVisible(visible);
}
void activer(QWidget* w, bool actif) {
    if (w) w->setEnabled(actif);
}
void poser(SliderRow* r, double v) {
    if (r) r->setValue(v);
}

// Photo 42 gives masques/replies/42. Reading and writing both build the key here; changing it
// would lose the folds already stored.
QString cleReplis(qint64 photo) { return QStringLiteral("masques/replies/%1").arg(photo); }

}  // namespace

// ---- State

bool OutilMasques::selectionValide() const {
    // The stored index can outlast the mask it named, for instance when the list becomes shorter,
    // so it is compared with the list at each use.
    const int i = selectionne();
    return i >= 0 && i < int(session().params().masks.size());
}

// The pointer leads into the masks vector. Adding, inserting or removing a mask may invalidate it,
// so fetch it again afterwards.
engine::LocalMask* OutilMasques::masqueSelectionne() {
    return selectionValide() ? &session().params().masks[size_t(selectionne())] : nullptr;
}

// Null means that the mask's own shape fields are the ones to edit, hence the k or m choice
// wherever shape values are read or written. The pointer does not survive a change to the
// component list.
engine::LocalMask::Component* OutilMasques::activeComponent() {
    engine::LocalMask* m = masqueSelectionne();
    const int k = composantSelectionne();
    if (!m || k < 0 || k >= int(m->components.size())) return nullptr;
    return &m->components[size_t(k)];
}

const engine::LocalMask::Component* OutilMasques::activeComponent() const {
    // The cast only reuses the other overload, which modifies nothing, and the result is const
    // again for the caller.
    return const_cast<OutilMasques*>(this)->activeComponent();
}

void OutilMasques::commitMasque(const QString& libelle) { valider(libelle); }

int OutilMasques::ajouterMasqueRaster(const QString& nom, const engine::ops::RasterMaskData& raster, bool inverse) {
    engine::LocalMask m;
    m.type = engine::LocalMask::Type::Raster;
    m.name = nom.toStdString();
    m.inverted = inverse;
    engine::LocalMask::Component c;
    c.type = engine::LocalMask::Type::Raster;
    c.op = engine::LocalMask::ComponentOp::Add;
    c.raster = raster;
    // The raster goes into a first component, not into the mask's own field. Components added
    // later join it directly, as reporterForme leaves a filled list alone.
    m.components.push_back(std::move(c));
    auto& masks = session().params().masks;
    masks.push_back(std::move(m));
    const int index = int(masks.size()) - 1;
    selectionner(index);
    selectionnerComposant(0);
    poserModeActif(true);
    if (liens_.couperCorrecteur) liens_.couperCorrecteur();
    deplierMasque(index);
    reloadMaskList();
    syncMaskControls();
    rendre();
    valider(nom);
    pulseMaskField();
    return index;
}

// Replaces the raster in place when index names a raster mask, so a repeated selection refines one
// mask. Any other index appends a new one: -1 with two masks present returns 2. The caller needs
// the returned index to update the same mask next time.
int OutilMasques::poserMasqueSelection(int index, const engine::ops::RasterMaskData& raster) {
    auto& masks = session().params().masks;
    if (index >= 0 && index < int(masks.size()) && masks[size_t(index)].type == engine::LocalMask::Type::Raster) {
        masks[size_t(index)].raster = raster;
        selectionner(index);
    } else {
        engine::LocalMask m;
        m.type = engine::LocalMask::Type::Raster;
        m.raster = raster;
        masks.push_back(std::move(m));
        index = int(masks.size()) - 1;
        selectionner(index);
        poserModeActif(true);
        if (liens_.couperCorrecteur) liens_.couperCorrecteur();
        deplierMasque(index);
    }
    reloadMaskList();
    syncMaskControls();
    rendre();
    // The text is looked up under another class's translation context; tr() would search this
    // class's context and miss it.
    commitMasque(QCoreApplication::translate("vantorel::DevelopView", "Sélection automatique"));
    pulseMaskField();
    return index;
}

// Drops the gestures and caches tied to the current photo. Saved mask copies are discarded, not
// restored, since they could otherwise be written into another photo's list. The folds are not
// reset here because chargerReplisMasques notices the change of photo by its id.
void OutilMasques::oublierMasquesPhoto() {
    EtatMasques& e = etat_;
    e.degradeArme = false;
    e.degradeCible = -1;
    e.tirage = false;
    e.masqueAvantTirage.reset();
    e.poseSauvegarde.reset();
    e.poseMasque = -1;
    e.trait.enCours = false;
    e.pulse = false;
    e.champ = QImage();
    // No real field has this size, so the cached one can't pass for current.
    e.champTaille = QSize(-1, -1);
    e.champEmpreinte = 0;
    e.vignettes.clear();
    e.preuveLancee = false;
}

// ---- Selection

void OutilMasques::selectMask(int index) {
    // While the controls are being filled, a selection request is ignored, so their signals can't
    // change the selection halfway.
    if (drapeauSync()) return;
    if (index < 0 || index >= int(session().params().masks.size())) index = -1;
    const EtatMasques& e = etat_;
    // A gradient armed for one mask must not land on another. armerDegrade sets its target before
    // calling here for that reason.
    if (e.degradeArme && e.degradeCible >= 0 && !e.tirage && index != e.degradeCible) desarmerDegrade();
    selectionner(index);
    poserModeActif(index >= 0);
    poserPartie(0);
    // With a mask selected that has components, syncMaskControls replaces this -1 with the last of
    // them.
    selectionnerComposant(-1);
    if (index >= 0) {
        if (liens_.couperCorrecteur) liens_.couperCorrecteur();
        syncMaskControls();
        pulseMaskField();
    } else {
        syncMaskControls();
    }
    emit repeindre();
}

void OutilMasques::basculerAffichageMasque(int index) {
    // Deferred to the event loop, so it sees the selection as it stands after this call. It is
    // queued before the early return and so runs in that case too.
    QTimer::singleShot(0, this, &OutilMasques::majRepliReglagesMasque);
    if (drapeauSync()) return;
    // A negative index hides the overlay, the mask already selected toggles it, and another mask
    // shows it. This is decided before selectMask, which changes the selection and mode being
    // tested.
    bool etat = true;
    if (index < 0)
        etat = false;
    else if (index == selectionne() && modeActif())
        etat = !superposition();
    selectMask(index);
    poserSuperposition(etat);
    // selectMask has just started a pulse, which would keep the field visible despite the overlay
    // being off.
    if (!etat) {
        etat_.pulse = false;
        if (etat_.minuteurPulse) etat_.minuteurPulse->stop();
    }
    if (auto* c = qobject_cast<QCheckBox*>(widget(QStringLiteral("maskOverlayToggle")))) {
        // Without the blocker, setting the box would signal a toggle as if the user had clicked
        // it.
        const QSignalBlocker b(c);
        c->setChecked(etat);
    }
    emit repeindre();
}

// Shows the field for 1400 ms, then leaves the decision to maskFieldVisible. Starting a running
// timer restarts its delay, so calls made throughout a drag keep the field up until 1400 ms after
// the last one.
void OutilMasques::pulseMaskField() {
    EtatMasques& e = etat_;
    e.pulse = true;
    if (FonduSuperposition* f = fondu()) f->animerVers(120, 1.0);
    // The timer is created once, on first use, and belongs to this object; a second connection
    // would repeat the timeout work.
    if (!e.minuteurPulse) {
        e.minuteurPulse = new QTimer(this);
        e.minuteurPulse->setSingleShot(true);
        e.minuteurPulse->setInterval(1400);
        connect(e.minuteurPulse, &QTimer::timeout, this, [this] {
            etat_.pulse = false;
            emit repeindre();
        });
    }
    e.minuteurPulse->start();
    emit repeindre();
}

// ---- List operations

void OutilMasques::addMask(Type type) {
    if (!session().photo()) return;
    // Cancelled before the push: cancelling can remove the last mask, which afterwards would be
    // the new one.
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
        const engine::DevelopParams::LumiereProfondeur& l = session().params().lumiereProfondeur;
        m.name = tr("Depth").toStdString();
        m.depth.feather = 0.1;
        // The range is a full width in percent, so dividing by 200 gives half of it as a fraction.
        // With a source depth of 0.6 and a range of 40, the band runs from 0.4 to 0.8.
        const double b = std::clamp(l.porteeProfondeur, 1.0, 100.0);
        m.depth.min = l.sourceProfondeur - b / 200;
        m.depth.max = l.sourceProfondeur + b / 200;
        m.depth.volume.x = l.sourceX;
        m.depth.volume.y = l.sourceY;
        m.depth.volume.radius = std::clamp(l.porteeImage, 1.0, 100.0) / 100;
        // Without this link the map fields keep the values they were built with.
        if (liens_.carteProfondeur) liens_.carteProfondeur(&m.depth.map, &m.depth.mapHash);
        break;
    }
    default: break;
    }
    auto& masks = session().params().masks;
    masks.push_back(std::move(m));
    const int index = int(masks.size()) - 1;
    selectionner(index);
    selectionnerComposant(-1);
    poserModeActif(true);
    // The permanent overlay is turned off; the pulse at the end shows the new field for a moment
    // instead.
    poserSuperposition(false);
    if (liens_.quitterPourMasque) liens_.quitterPourMasque();
    chargerReplisMasques();
    // A fold may remain stored for this index, and the new mask would then open folded. Settings
    // are written only if something was removed.
    if (etat_.replies.remove(index)) enregistrerReplisMasques();
    majRepliReglagesMasque();
    reloadMaskList();
    syncMaskControls();
    emit pageDemandee(QStringLiteral("masks"));
    rendre();
    commitMasque(tr("Masque ajouté"));
    pulseMaskField();
    emit repeindre();
}

void OutilMasques::deleteSelectedMask() {
    if (!selectionValide()) return;
    // Cancelling can change both the list and the selection, so sel is read after it.
    if (etat_.tirage || etat_.degradeArme) annulerTirageDegrade(false);
    auto& masks = session().params().masks;
    const int sel = selectionne();
    QList<int> table;
    // The table maps old positions to new, with -1 for the deleted mask. Deleting 1 of four gives
    // 0, -1, 1, 2. It is built while the list still has its old length.
    for (int i = 0; i < int(masks.size()); ++i) table.append(i < sel ? i : i == sel ? -1 : i - 1);
    remapperReplisMasques(table);
    masks.erase(masks.begin() + sel);
    if (masks.empty()) {
        selectionner(-1);
        poserModeActif(false);
    } else {
        // The selection stays at the same position, now the next mask, or falls back to the new
        // last one: deleting 3 of four selects 2.
        selectionner(std::min(sel, int(masks.size()) - 1));
    }
    poserPartie(0);
    reloadMaskList();
    syncMaskControls();
    rendre();
    commitMasque(tr("Masque supprimé"));
    emit repeindre();
}

void OutilMasques::deleteMaskAt(int index) {
    if (index < 0 || index >= int(session().params().masks.size())) return;
    // Selects directly and not through selectMask, which would refresh the controls and start a
    // pulse for a mask about to vanish.
    selectionner(index);
    deleteSelectedMask();
}

void OutilMasques::duplicateMask(int index) {
    auto& masks = session().params().masks;
    if (index < 0 || index >= int(masks.size())) return;
    if (etat_.tirage || etat_.degradeArme) annulerTirageDegrade(false);
    QList<int> table;
    // Masks after the original move up by one: duplicating 1 of three gives 0, 1, 3. No entry
    // points to 2, so the copy starts unfolded even if the original is folded.
    for (int i = 0; i < int(masks.size()); ++i) table.append(i <= index ? i : i + 1);
    remapperReplisMasques(table);
    // Held by value, since the insertion may move the vector's storage.
    const engine::LocalMask copie = masks[size_t(index)];
    masks.insert(masks.begin() + index + 1, copie);
    selectionner(index + 1);
    poserModeActif(true);
    reloadMaskList();
    syncMaskControls();
    rendre();
    commitMasque(tr("Masque dupliqué"));
    emit repeindre();
}

void OutilMasques::renameMask(int index, const QString& name) {
    auto& masks = session().params().masks;
    if (index < 0 || index >= int(masks.size())) return;
    const std::string texte = name.toStdString();
    // An unchanged name makes no history step. No render follows a rename either, as the name does
    // not affect the picture.
    if (texte == masks[size_t(index)].name) return;
    masks[size_t(index)].name = texte;
    reloadMaskList();
    commitMasque(tr("Masque renommé"));
}

// order lists old positions in their new sequence. It is fully checked before the list is touched,
// so a false return leaves everything as it was.
bool OutilMasques::reorderMasks(const QList<int>& order) {
    auto& masks = session().params().masks;
    const int n = int(masks.size());
    if (order.size() != n) return false;
    // A permutation only: a repeated index would copy one mask over another.
    std::vector<char> vu(size_t(n), 0);
    for (int o : order) {
        if (o < 0 || o >= n || vu[size_t(o)]) return false;
        vu[size_t(o)] = 1;
    }
    if (etat_.tirage || etat_.degradeArme) annulerTirageDegrade(false);
    std::vector<engine::LocalMask> liste;
    liste.reserve(size_t(n));
    QList<int> table(n, -1);
    for (int i = 0; i < n; ++i) {
        liste.push_back(std::move(masks[size_t(order[i])]));
        // table is the inverse of order: 2, 0, 1 gives 1, 2, 0. Folds and selection need this
        // direction, from old position to new.
        table[order[i]] = i;
    }
    remapperReplisMasques(table);
    const int sel = selectionne();
    // The loop moved the masks out, so until this assignment the old list holds emptied entries
    // and must not be read.
    masks = std::move(liste);
    selectionner(sel >= 0 && sel < n ? table[sel] : -1);
    poserModeActif(selectionne() >= 0);
    reloadMaskList();
    syncMaskControls();
    rendre();
    commitMasque(tr("Masques réordonnés"));
    emit repeindre();
    return true;
}

void OutilMasques::setMaskVisible(int index, bool visible) {
    auto& masks = session().params().masks;
    // Equal visibility ends here without a history step. Unlike setMaskInverted, this method
    // leaves the selection alone.
    if (index < 0 || index >= int(masks.size()) || masks[size_t(index)].visible == visible) return;
    masks[size_t(index)].visible = visible;
    rendre();
    if (liens_.apercuGeste) liens_.apercuGeste();
    reloadMaskList();
    commitMasque(visible ? tr("Masque affiché") : tr("Masque masqué"));
    emit repeindre();
}

void OutilMasques::setMaskInverted(int index, bool inverted) {
    if (!session().photo()) return;
    auto& masks = session().params().masks;
    if (index < 0 || index >= int(masks.size())) return;
    // Comes before the comparison below, so the mask is selected even if its inversion does not
    // change.
    if (index != selectionne()) selectMask(index);
    if (masks[size_t(index)].inverted == inverted) return;
    masks[size_t(index)].inverted = inverted;
    reloadMaskList();
    if (!drapeauSync() && liens_.editer) liens_.editer();
    commitMasque(tr("Masque"));
    emit repeindre();
}

// ---- Panel and controls

void OutilMasques::reloadComponentList() { reloadMaskList(); }

void OutilMasques::reloadMaskList() {
    // The list may have been replaced by a shorter one, so a selection beyond its end is dropped
    // before the panel is filled.
    if (selectionne() >= int(session().params().masks.size())) selectionner(-1);
    ControlesMasque& c = etat_.controles;
    if (!c.panneau) return;
    chargerReplisMasques();
    QList<MaskLayersPanel::Layer> couches;
    for (int i = 0; i < int(session().params().masks.size()); ++i) {
        const engine::LocalMask& m = session().params().masks[size_t(i)];
        MaskLayersPanel::Layer l;
        l.type = int(m.type);
        l.name = QString::fromStdString(m.name);
        l.visible = m.visible;
        l.opacity = m.opacity;
        l.inverted = m.inverted;
        for (const auto& k : m.components) l.components.append({int(k.type), int(k.op), k.invert});
        // The stored set holds folded masks, so a mask is open unless listed.
        l.expanded = !etat_.replies.contains(i);
        couches.append(l);
    }
    const bool valide = selectionValide();
    c.panneau->setLayers(couches, valide ? selectionne() : -1, valide ? composantSelectionne() : -1);
    c.panneau->setVisible(!couches.isEmpty());
    montrer(c.legendeListe, true);
}

// Copies the selected mask into the page and shows the controls that suit its type;
// collecterMasqueSelectionne is the way back. It also settles which component is selected and ends
// by refilling the list, so call it after any change of selection or shape.
void OutilMasques::syncMaskControls() {
    // The flag stays up while sliders are set, so the changes can be told from the user's. The
    // earlier value is restored at the end, which lets a sync run inside another one.
    const bool avant = drapeauSync();
    drapeauSync() = true;
    ControlesMasque& c = etat_.controles;
    const bool choisi = selectionValide();
    engine::LocalMask* m = masqueSelectionne();

    montrer(c.aucunMasque, !choisi);
    montrer(c.blocSelection, choisi);
    activer(c.blocSelection, choisi);
    for (const char* nom : {"maskStandardSection", "maskEffetsSection", "maskColorSection", "maskCurveSection",
                            "maskTargetedSection"}) {
        if (QWidget* s = widget(QLatin1String(nom))) {
            s->setVisible(choisi);
            // The standard section is only shown or hidden here; its enabled state is left as it
            // was.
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
    // A mask with components has one selected from here on, the last by default, and a mask
    // without them has -1. activeComponent is called afterwards so that it sees the corrected
    // index.
    if (choisi && nk > 0) {
        if (composantSelectionne() < 0 || composantSelectionne() >= nk) selectionnerComposant(nk - 1);
    } else {
        selectionnerComposant(-1);
    }
    activer(c.operationComposante, nk > 0);
    montrer(c.blocComposante, nk > 0);
    const engine::LocalMask::Component* k = activeComponent();
    if (c.operationComposante && k) c.operationComposante->setCurrentIndex(std::clamp(int(k->op), 0, 2));

    // The active component's type takes precedence over the mask's. Linear is a filler when
    // nothing is selected; the flags below also require a selection, so it shows nothing by
    // itself.
    const Type effectif = k ? k->type : m ? m->type : Type::Linear;
    // Depth is judged on the mask itself, whatever the component's type.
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
    // Hidden for depth masks only; this method does not show it again for the others.
    if (profondeur) montrer(c.teteForme, false);
    montrer(c.teteProfondeur, profondeur);
    montrer(liens_.section ? liens_.section(QStringLiteral("edition-flou-objectif")) : nullptr, profondeur);
    montrer(c.opacite, !profondeur);

    // These are the same conditions under which collecterMasqueSelectionne reads the two sliders
    // back: no component, and a type other than luminance, colour or depth. Change both together.
    const bool avancee = choisi && !profondeur && nk == 0 && effectif != Type::Luminance && effectif != Type::Color;
    if (QWidget* s = widget(QStringLiteral("maskAdvancedLuminanceSection"))) {
        s->setVisible(avancee);
        s->setEnabled(avancee);
    }
    for (SliderRow* r : {c.rangeLumMin, c.rangeLumMax}) {
        montrer(r, avancee);
        activer(r, avancee);
    }
    // Hidden but still filled below, because collecterMasqueSelectionne reads it for radial shapes
    // and the canvas handle writes to it.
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
        // An inactive effect shows 0 and not its stored strength, which collecterMasqueSelectionne
        // sets to 100 when the slider is at zero.
        poser(c.deflou, fx.deflou.actif ? fx.deflou.force : 0.0);
        const double lumMin = k ? k->lumMin : m->lumMin;
        const double lumMax = k ? k->lumMax : m->lumMax;
        const double lumFeather = k ? k->lumFeather : m->lumFeather;
        // Fractions are shown as percentages, 0.4 as 40; hue values go over unchanged.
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
        poser(c.rangeLumMin, m->rangeLumMin * 100);
        poser(c.rangeLumMax, m->rangeLumMax * 100);
    }
    drapeauSync() = avant;
    // Runs after the flag has returned to its earlier value, so this link is not treated as part
    // of the filling above.
    if (profondeur && liens_.lireVolumeProfondeur) liens_.lireVolumeProfondeur();
    reloadMaskList();
}

// ---- The page's controls into the selected mask

void OutilMasques::majAideAtmosphereMasque(bool carteDisponible) {
    const ControlesMasque& cm = etat_.controles;
    // Both sliders are needed; if one is missing, neither tooltip changes.
    if (cm.atmosphereDensite == nullptr || cm.atmosphereEtendue == nullptr) return;
    if (carteDisponible) {
        cm.atmosphereDensite->setToolTip(
            tr("Brouillard des plans lointains, dans la zone du masque. Il suit la carte de profondeur de la photo."));
        cm.atmosphereEtendue->setToolTip(
            tr("Jusqu'où le brouillard du masque s'étend, de l'horizon vers le premier plan."));
        return;
    }
    // Without a map the same explanation goes on both sliders, which are not disabled here.
    const QString sansCarte =
        tr("Cette photo n'a pas encore de carte de profondeur. L'atmosphère du masque reste sans effet tant que la "
           "profondeur n'est pas estimée, dans l'onglet Effets ou dans un masque Profondeur.");
    cm.atmosphereDensite->setToolTip(sansCarte);
    cm.atmosphereEtendue->setToolTip(sansCarte);
}

// Copies the page's controls into the selected mask, the reverse of syncMaskControls. It neither
// renders nor makes a history step; both are left to the caller.
void OutilMasques::collecterMasqueSelectionne() {
    engine::DevelopParams& p = session().params();
    const int sel = selectionne_;
    if (sel < 0 || sel >= int(p.masks.size())) return;
    const ControlesMasque& cm = etat_.controles;
    engine::LocalMask& m = p.masks[std::size_t(sel)];
    // A missing slider leaves its field untouched. A scale of 100 turns a percentage into a
    // fraction: 35 becomes 0.35.
    const auto lire = [](const SliderRow* ligne, double& champ, double echelle = 1.0) {
        if (ligne != nullptr) champ = ligne->value() / echelle;
    };
    lire(cm.opacite, m.opacity);
    lire(cm.featherRadius, m.featherRadius);
    lire(cm.edgeAmount, m.edgeAmount);
    engine::LocalMask::Adjust& a = m.adjust;
    lire(cm.exposure, a.exposure);
    lire(cm.contrast, a.contrast);
    lire(cm.highlights, a.highlights);
    lire(cm.shadows, a.shadows);
    lire(cm.saturation, a.saturation);
    lire(cm.temperature, a.temperature);
    lire(cm.clarity, a.clarity);
    if (cm.courbe != nullptr) {
        const std::vector<engine::CurvePoint>& points = cm.courbe->points();
        // A straight line between the two corners is stored as an empty curve, so an untouched
        // curve has one form. Another two-point curve is kept as it is.
        const bool identite = points.size() == 2 && points[0] == engine::CurvePoint{0, 0} &&
                              points[1] == engine::CurvePoint{255, 255};
        a.curve = identite ? std::vector<engine::CurvePoint>{} : points;
    }
    lire(cm.tcHue, a.tcHue);
    lire(cm.tcRange, a.tcRange);
    lire(cm.tcHueShift, a.tcHueShift);
    lire(cm.tcSatShift, a.tcSatShift);
    lire(cm.tcLumShift, a.tcLumShift);
    engine::LocalMask::Effets& e = m.effets;
    lire(cm.grainAmount, e.grain.amount);
    lire(cm.grainSize, e.grain.size);
    lire(cm.halation, e.halation.amount);
    lire(cm.diffusion, e.diffusion.amount);
    lire(cm.atmosphereDensite, e.atmosphere.densite);
    lire(cm.atmosphereEtendue, e.atmosphere.etendue);
    if (cm.deflou != nullptr) {
        const double v = cm.deflou->value();
        // At 40 the effect is active with strength 40. At 0 it is inactive and the strength is set
        // to 100, so actif must be tested before force is used.
        e.deflou.actif = v > 0;
        e.deflou.force = v > 0 ? v : 100;
    }

    // Shape settings go to the selected component, else to the mask.
    const int c = composantSelectionne_;
    engine::LocalMask::Component* composante =
        c >= 0 && c < int(m.components.size()) ? &m.components[std::size_t(c)] : nullptr;
    const Type type = composante != nullptr ? composante->type : m.type;
    double& feather = composante != nullptr ? composante->feather : m.feather;
    // The feather is written only if it differs by a whole percent. A stored 0.456 facing a slider
    // at 46 rounds to the same figure and keeps its finer value.
    if (type == Type::Radial && cm.feather != nullptr &&
        std::lround(feather * 100) != std::lround(cm.feather->value()))
        feather = std::clamp(cm.feather->value() / 100.0, 0.0, 1.0);
    // Only the settings of the effective type are read, so hidden sliders can't alter fields that
    // do not apply to the shape.
    if (type == Type::Luminance) {
        lire(cm.lumMin, composante != nullptr ? composante->lumMin : m.lumMin, 100);
        lire(cm.lumMax, composante != nullptr ? composante->lumMax : m.lumMax, 100);
        lire(cm.lumFeather, composante != nullptr ? composante->lumFeather : m.lumFeather, 100);
    }
    if (type == Type::Color) {
        lire(cm.hueDeg, composante != nullptr ? composante->hueDeg : m.hueDeg);
        lire(cm.hueRange, composante != nullptr ? composante->hueRange : m.hueRange);
        lire(cm.satMin, composante != nullptr ? composante->satMin : m.satMin, 100);
    }
    // The depth feather lives on the mask alone. The sliders for the band's limits are filled by
    // syncMaskControls but not read back here.
    if (type == Type::Depth && composante == nullptr) lire(cm.profondeurFondu, m.depth.feather, 100);
    if (composante == nullptr && type != Type::Luminance && type != Type::Color && type != Type::Depth) {
        lire(cm.rangeLumMin, m.rangeLumMin, 100);
        lire(cm.rangeLumMax, m.rangeLumMax, 100);
    }
}

// ---- Folds

void OutilMasques::chargerReplisMasques() {
    EtatMasques& e = etat_;
    const qint64 photo = session().photo() ? session().photo()->id : -1;
    // Settings are read only when the photo changes; until then the set in memory is the
    // reference. The id is -1 when no photo is open, which leaves the set empty.
    if (photo == e.repliesPhoto) return;
    e.repliesPhoto = photo;
    e.replies.clear();
    if (photo < 0) return;
    const QString texte = QSettings().value(cleReplis(photo)).toString();
    for (const QString& part : texte.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int i = part.toInt(&ok, 10);
        // Unreadable parts are skipped: 0,x,3 gives 0 and 3.
        if (ok && i >= 0) e.replies.insert(i);
    }
}

void OutilMasques::enregistrerReplisMasques() {
    const EtatMasques& e = etat_;
    // With no photo there is no key to write under.
    if (e.repliesPhoto < 0) return;
    QSettings s;
    // An empty set removes the key, so photos without folds leave nothing in the settings.
    if (e.replies.isEmpty()) {
        s.remove(cleReplis(e.repliesPhoto));
        return;
    }
    QList<int> tri(e.replies.begin(), e.replies.end());
    // A QSet has no fixed order; sorting gives the same text for the same folds.
    std::sort(tri.begin(), tri.end());
    QStringList parts;
    for (int i : tri) parts.append(QString::number(i));
    s.setValue(cleReplis(e.repliesPhoto), parts.join(QLatin1Char(',')));
}

// The folds are loaded first, so the set belongs to the open photo. The reference follows later
// folds and changes of photo; copy it to keep a fixed state.
const QSet<int>& OutilMasques::masquesReplies() {
    chargerReplisMasques();
    return etat_.replies;
}

// table gives each old index its new one, or -1 if the mask is gone. Call it once per change to
// the list, as a second pass would shift the folds again. With folds 1 and 3 and the table 0, -1,
// 1, 2, only fold 2 remains.
void OutilMasques::remapperReplisMasques(const QList<int>& table) {
    // The mask a click designation writes follows the list like the folds.
    if (liens_.remapper) liens_.remapper(table);
    chargerReplisMasques();
    QSet<int> nouveau;
    for (int i : std::as_const(etat_.replies))
        if (i >= 0 && i < table.size() && table[i] >= 0) nouveau.insert(table[i]);
    // Equal sets skip the write to the settings.
    if (nouveau == etat_.replies) return;
    etat_.replies = nouveau;
    enregistrerReplisMasques();
}

void OutilMasques::noterRepliMasque(int index, bool deplie) {
    chargerReplisMasques();
    // When unfolding, remove does the work and reports whether the mask was folded. When folding,
    // a change means it was not listed yet. Repeating the same state writes nothing.
    const bool change = deplie ? etat_.replies.remove(index) : !etat_.replies.contains(index);
    if (!deplie && change) etat_.replies.insert(index);
    if (change) enregistrerReplisMasques();
    majRepliReglagesMasque();
}

// Opens a mask that is about to get attention, such as one just created or given a component.
void OutilMasques::deplierMasque(int index) {
    chargerReplisMasques();
    if (etat_.replies.remove(index)) enregistrerReplisMasques();
    majRepliReglagesMasque();
}

void OutilMasques::majRepliReglagesMasque() {
    QWidget* conteneur = etat_.controles.conteneurReplie;
    if (!conteneur) return;
    chargerReplisMasques();
    // The settings are hidden only for a selected mask that is folded; with no valid selection the
    // container stays visible.
    conteneur->setVisible(!(selectionValide() && etat_.replies.contains(selectionne())));
}

}  // namespace vantorel
