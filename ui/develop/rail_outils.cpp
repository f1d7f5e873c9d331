// The tool rail's switches between the develop page's tools.

#include "ui/develop/rail_outils.h"

#include "ui/develop/develop_canvas.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/annotations/outil_annotations.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/tool_rail.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QWidget>

#include <tuple>

namespace vantorel {

namespace {

// Calling an empty std::function throws, so an unset link is skipped here.
void appeler(const std::function<void()>& f) {
    if (f) f();
}

}  // namespace

RailOutils::RailOutils(const OutilsCurseur::Outils& outils, QObject* parent)
    : QObject(parent), curseurs_(outils), o_(outils) {}

void RailOutils::repeindre() const {
    if (liens_.hote != nullptr) liens_.hote->update();
}

// Repairs the stored list before use. With the presets move already done, a stored "masks, edit,
// edit, foo" gives masks, edit, presets, crop, heal, history, export: the unknown and repeated ids
// go, and the missing ones follow in built-in order.
QStringList RailOutils::ordre() {
    static const QStringList integres = {"presets", "edit", "crop", "heal", "masks", "history", "export"};
    QSettings s;
    QStringList stocke = s.value(QStringLiteral("railOutils/ordre")).toStringList();
    // The old id takes the place of its successor; if "export" was stored as well, the loop below
    // keeps the first of the two.
    for (QString& id : stocke)
        if (id == QLatin1String("annotations")) id = QStringLiteral("export");
    if (stocke.isEmpty()) return integres;
    // Moves presets to the front a single time. The flag is written with the list, so a user who
    // later drags presets elsewhere keeps that order.
    if (!s.value(QStringLiteral("railOutils/presetsEnTeteR16"), false).toBool()) {
        stocke.removeAll(QStringLiteral("presets"));
        stocke.prepend(QStringLiteral("presets"));
        s.setValue(QStringLiteral("railOutils/ordre"), stocke);
        s.setValue(QStringLiteral("railOutils/presetsEnTeteR16"), true);
    }
    QStringList ordre;
    for (const QString& id : stocke)
        if (integres.contains(id) && !ordre.contains(id)) ordre << id;
    for (const QString& id : integres)
        if (!ordre.contains(id)) ordre << id;
    return ordre;
}

// "edit" is not in the table and gets page 0 through the fallback. "genfill" shares page 2 with
// "heal", and "annotations" page 6 with "export".
int RailOutils::page(const QString& id) {
    static const std::pair<const char*, int> pages[] = {{"crop", 1},    {"heal", 2},    {"genfill", 2},
                                                         {"masks", 3},   {"history", 4}, {"presets", 5},
                                                         {"export", 6},  {"annotations", 6}};
    for (const auto& [outil, page] : pages)
        if (id == QLatin1String(outil)) return page;
    return 0;
}

ToolRail* RailOutils::installer(QWidget* parent, const QStringList& ordre, const QString& actif) {
    const std::tuple<const char*, const char*, const char*, ToolRail::Icon> outils[] = {
        {"presets", QT_TRANSLATE_NOOP("vantorel::DevelopView", "Presets"), "", ToolRail::Presets},
        {"edit", QT_TRANSLATE_NOOP("vantorel::DevelopView", "Édition"), "E", ToolRail::Edit},
        {"crop", QT_TRANSLATE_NOOP("vantorel::DevelopView", "Recadrage"), "R", ToolRail::Crop},
        {"heal", QT_TRANSLATE_NOOP("vantorel::DevelopView", "Correcteur"), "H", ToolRail::Heal},
        {"masks", QT_TRANSLATE_NOOP("vantorel::DevelopView", "Masques"), "K", ToolRail::Masks},
        {"history", QT_TRANSLATE_NOOP("vantorel::DevelopView", "Historique"), "", ToolRail::History},
        {"export", QT_TRANSLATE_NOOP("vantorel::DevelopView", "Exporter"), "A", ToolRail::Export}};
    QList<ToolRail::Tool> liste;
    // The outer loop follows `ordre`, so it alone decides the display order; an id without a row
    // in the table adds no entry.
    for (const QString& id : ordre)
        for (const auto& [outil, libelle, touche, icone] : outils)
            if (id == QLatin1String(outil))
                liste.append({id, QCoreApplication::translate("vantorel::DevelopView", libelle),
                              QString::fromLatin1(touche), icone});
    rail_ = new ToolRail(parent);
    rail_->setObjectName(QStringLiteral("barreModules"));
    rail_->setHorizontal(true);
    rail_->setTools(liste);
    rail_->setActive(actif);
    // Connected after setActive, so marking the initial tool cannot reach choisir and start a
    // mode.
    connect(rail_, &ToolRail::toolSelected, this, &RailOutils::choisir);
    connect(rail_, &ToolRail::orderChanged, this,
            [](const QStringList& ids) { QSettings().setValue(QStringLiteral("railOutils/ordre"), ids); });
    return rail_;
}

// The page is built first, since setCurrentIndex needs it in the stack. Presets are a panel beside
// the pages: they are shown without changing the active module, the rail mark or the stack.
void RailOutils::montrer(const QString& id) {
    if (const int p = page(id); p == 3)
        appeler(liens_.terminerConstruction);
    else if (estPageOutil(p))
        appeler(liens_.terminerPages);
    if (id == QLatin1String("presets")) {
        if (liens_.afficherPresets) liens_.afficherPresets(true);
        return;
    }
    if (liens_.poserModuleActif) liens_.poserModuleActif(id);
    // Generative fill has no entry of its own on the rail, so the healing entry is marked for it.
    if (rail_ != nullptr) rail_->setActive(id == QLatin1String("genfill") ? QStringLiteral("heal") : id);
    if (QStackedWidget* pile = liens_.pages ? liens_.pages() : nullptr; pile != nullptr) pile->setCurrentIndex(page(id));
    appeler(liens_.majEntete);
}

// Can be called repeatedly; it does nothing while no tool waits or the geometry is still moving.
// The switch itself is queued to the event loop, so it does not run inside the caller.
void RailOutils::terminerTransitionSiPrete() {
    if (enAttente_.isEmpty() || (liens_.geometrieEnCours && liens_.geometrieEnCours())) return;
    const QString outil = enAttente_;
    const quint64 demande = demandes_;
    DevelopSession& session = o_.recadrage->session();
    const quint64 generation = session.photoGen();
    QTimer::singleShot(0, this, [this, outil, demande, generation, &session] {
        // The world may have changed before the timer fires: another choice, a dropped wait,
        // another photo or the end of crop mode each cancel this switch.
        if (enAttente_ != outil || demandes_ != demande || session.photoGen() != generation || !o_.recadrage->actif())
            return;
        // Cleared before choisir, which may put the tool back in waiting if a geometry change has
        // started meanwhile.
        enAttente_.clear();
        choisir(outil);
    });
}

void RailOutils::oublierAttente() {
    enAttente_.clear();
    // The new number also voids a queued switch when the same tool is chosen again afterwards,
    // which comparing names alone would miss.
    ++demandes_;
}

// Does nothing outside crop mode, so callers leave it unconditionally. It shows the edit page,
// hence a caller heading for another tool must call montrer after it.
void RailOutils::quitterRecadrage(bool valider) {
    OutilRecadrage& r = *o_.recadrage;
    if (!r.actif()) return;
    oublierAttente();
    r.sortirMode(valider);
    if (r.rognerImageAffichee()) appeler(liens_.imageRognee);
    montrer(QStringLiteral("edit"));
    appeler(liens_.rendre);
    // Read after the render request, so the page holds the revision number as it stands once that
    // request is made.
    if (r.rendus() != nullptr) r.page().serieBasculeRecadrage = r.rendus()->revisions().demandee;
    curseurs_.annoncer();
    repeindre();
}

// Handles presets and waiting first, as neither changes a mode; after that the hand and the
// annotations are left, and the chosen tool's branch does the rest.
void RailOutils::choisir(const QString& demande) {
    const QString outil = demande == QLatin1String("annotations") ? QStringLiteral("export") : demande;
    if (estPageOutil(page(outil))) appeler(liens_.terminerPages);
    if (outil == QLatin1String("crop")) {
        oublierAttente();
    } else if (outil == QLatin1String("presets")) {
        // A toggle: hidden presets are shown, visible ones hidden. The rail mark then goes back to
        // the active module, because presets do not become one.
        if (liens_.afficherPresets) liens_.afficherPresets(liens_.presetsCaches && liens_.presetsCaches());
        if (rail_ != nullptr && liens_.moduleActif) rail_->setActive(liens_.moduleActif());
        return;
    } else if (liens_.geometrieEnCours && liens_.geometrieEnCours()) {
        // Only the latest choice waits: heal followed by masks leaves masks. The switch happens
        // later through terminerTransitionSiPrete.
        enAttente_ = outil;
        ++demandes_;
        return;
    }
    curseurs_.quitterMain();
    if (o_.annotations->actif() && outil != QLatin1String("export")) curseurs_.quitterAnnotations(true);
    if (outil == QLatin1String("crop")) {
        if (o_.recadrage->actif())
            montrer(outil);
        else
            curseurs_.entrerRecadrage();
    } else if (outil == QLatin1String("heal")) {
        // An active tool only gets its page shown again. Coming from generative fill, which shares
        // the page, goes through entrerCorrecteur, and other cases through ouvrirCorrecteur.
        if (o_.correcteur->actif())
            montrer(outil);
        else if (o_.remplissage->actif())
            curseurs_.entrerCorrecteur();
        else
            curseurs_.ouvrirCorrecteur();
    } else if (outil == QLatin1String("genfill")) {
        if (o_.remplissage->actif())
            montrer(outil);
        else
            o_.remplissage->entrer();
    } else if (outil == QLatin1String("masks")) {
        quitterRecadrage(true);
        if (o_.correcteur->actif()) curseurs_.quitterCorrecteur();
        if (o_.remplissage->actif()) o_.remplissage->sortir();
        const int sel = o_.masques->selectionne();
        // The selection can be -1 or beyond the current photo's mask list; the page is then shown
        // without turning the mask mode on.
        if (sel >= 0 && sel < int(o_.masques->session().params().masks.size())) o_.masques->poserModeActif(true);
        montrer(outil);
        curseurs_.annoncer();
        repeindre();
    } else {
        choisirAutre(outil);
    }
}

// Edit, history, export: every mode left.
void RailOutils::choisirAutre(const QString& outil) {
    if (o_.pipettes->blancs()) curseurs_.basculerBlancs();
    // Must precede montrer below, since leaving crop mode shows the edit page first.
    quitterRecadrage(true);
    if (o_.correcteur->actif()) curseurs_.quitterCorrecteur();
    if (o_.remplissage->actif()) o_.remplissage->sortir();
    if (o_.masques->modeActif()) curseurs_.quitterMasques();
    montrer(outil);
    // The export page also holds the annotations section, so opening the page resumes annotating
    // only if that section is expanded.
    if (outil == QLatin1String("export") && liens_.hote != nullptr)
        if (auto* s = liens_.hote->findChild<CollapsibleSection*>(QStringLiteral("exportSectionAnnotations"));
            s != nullptr && s->isExpanded())
            curseurs_.entrerAnnotations();
    repeindre();
}

}  // namespace vantorel

#include "moc_rail_outils.cpp"
