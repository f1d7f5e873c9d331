#pragma once
// The develop view's construction steps, apart from the view: each makes or
// links one group of the parts it composes. The view's constructor runs
// them in its order; the tools made on first use take what the view lends
// from hoteOutils too. UI thread only.

#include <QCoreApplication>

class QVBoxLayout;

namespace vantorel {

class DevelopView;
struct HoteOutils;

struct AssemblageVue {
    // The view's texts keep their translation context.
    Q_DECLARE_TR_FUNCTIONS(vantorel::DevelopView)

public:
    // The masks, generative fill, AI selections, cut-out, AI previews,
    // presets, export, white balance, optics, detail, colour, curve and
    // negative tools, made and linked.
    static void construireOutils(DevelopView* vue);
    // The before/after, pickers, pointing, crop, heal and annotation tools,
    // then the cursor rules and the rail over them.
    static void construireOutilsRetouche(DevelopView* vue);
    static void construireOutilsCurseur(DevelopView* vue);
    // The filmstrip row under the page, with its fold button, added to `racine`.
    static void construireBandeau(DevelopView* vue, QVBoxLayout* racine);
    // Undo, redo and the zoom keys of the view.
    static void construireActions(DevelopView* vue);
    // The profile, white balance, accent, tones and presence sections.
    static void construireSectionsDeBase(DevelopView* vue);
    // The tool pages installed in the view's stack, and the presets column.
    static void installerPagesOutils(DevelopView* vue);
    // What the view lends its tools: the parent of their dialogs, its edit
    // path, deferred build, zoom, overlays, cursor rules, rail and filmstrip.
    static HoteOutils hoteOutils(DevelopView* vue);
    // What the view gives each builder's widgets once it finished, and the
    // edit panel's links.
    static void relierConstruction(DevelopView* vue);
    static void relierReglages(DevelopView* vue);
    // The history tool and the view's answers to the session's signals.
    static void relierSession(DevelopView* vue);
    // The scheduler's links and the view's answers to its renders.
    static void relierRendus(DevelopView* vue);
};

}  // namespace vantorel
