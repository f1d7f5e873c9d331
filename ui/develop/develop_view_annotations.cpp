// The annotations panel of the export page, its buttons kept in step with
// the annotation tool, the overlay on the canvas, and the layered PSD task.

#include "ui/develop/develop_view_annotations.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "engine/model/demosaic_names.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/outil_annotations.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

// Creates the state on first use, as a child of the view so that it is destroyed with it. The
// watcher is connected here and nowhere else, so one finished task calls onPsdExportFinished()
// once.
DevelopView::EtatAnnotationsProfil& DevelopView::etatAnnotations() {
    if (etatAnnotations_ == nullptr) {
        etatAnnotations_ = new EtatAnnotationsProfil(this);
        connect(&etatAnnotations_->tachePsd, &QFutureWatcher<ResultatPsd>::finished, this,
                &DevelopView::onPsdExportFinished);
    }
    return *etatAnnotations_;
}

// Looks at the pointer instead of calling etatAnnotations(), so that asking the question does not
// create the state.
bool DevelopView::psdExporting() const { return etatAnnotations_ != nullptr && etatAnnotations_->psdEnCours; }

// Builds the panel and keeps the buttons in the annotation state, where syncAnnotToolButtons()
// finds them. The buttons are in no exclusive group: a click only informs the tool, and the
// checked look is set from the tool's state by that sync.
QWidget* DevelopView::buildAnnotationsContent(QWidget* parent) {
    EtatAnnotationsProfil& e = etatAnnotations();
    auto* contenu = new QWidget(parent);
    contenu->setObjectName(QStringLiteral("exportAnnotationsContenu"));
    auto* l = new QVBoxLayout(contenu);
    l->setContentsMargins(8, 8, 8, 10);
    l->setSpacing(10);

    // Makes one horizontal row without margins and returns the widget with its layout. The caller
    // fills the layout, then adds the widget to the column.
    auto rangee = [contenu] {
        auto* w = new QWidget(contenu);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        return std::pair{w, h};
    };

    auto [couleurs, lc] = rangee();
    lc->addWidget(new QLabel(tr("Couleur\u00a0:"), couleurs));
    // Emptied first so that building the panel again does not leave buttons of an earlier panel in
    // the list, whose entries are used without a null test.
    e.boutonsCouleur.clear();
    for (int i = 0; i < annotationColorCount(); ++i) {
        auto* b = new QPushButton(couleurs);
        b->setCheckable(true);
        b->setFixedSize(22, 22);
        b->setCursor(Qt::PointingHandCursor);
        b->setToolTip(tr("Couleur d'annotation %1").arg(i + 1));
        // The index is captured by value, so each button keeps its own colour number after the
        // loop has moved on.
        connect(b, &QPushButton::clicked, this, [this, i] { setAnnotColor(i); });
        e.boutonsCouleur.append(b);
        lc->addWidget(b);
    }
    lc->addStretch(1);
    l->addWidget(couleurs);

    l->addWidget(flatCaption(tr("Épaisseur"), contenu));
    auto [epaisseurs, le] = rangee();
    // Indexed by j up to annotationWidthCount(): a fourth width would need a fourth name here.
    const QString noms[] = {tr("Fin"), tr("Moyen"), tr("Épais")};
    e.boutonsEpaisseur.clear();
    for (int j = 0; j < annotationWidthCount(); ++j) {
        auto* b = new QPushButton(noms[j], epaisseurs);
        b->setCheckable(true);
        b->setMinimumHeight(22);
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QPushButton::clicked, this, [this, j] { setAnnotWidth(j); });
        e.boutonsEpaisseur.append(b);
        le->addWidget(b, 1);
    }
    l->addWidget(epaisseurs);

    auto [actions, la] = rangee();
    e.gomme = new QPushButton(tr("Gomme de trait"), actions);
    e.gomme->setObjectName(QStringLiteral("annotGommeBtn"));
    e.gomme->setCheckable(true);
    e.gomme->setMinimumHeight(22);
    e.gomme->setToolTip(tr("Cliquez un trait pour l'effacer entièrement (Échap pour désarmer)"));
    // toggled also fires when code changes the checked state, unlike the clicked signal used for
    // the other buttons. Code that only mirrors the tool must block signals first.
    connect(e.gomme, &QPushButton::toggled, this, &DevelopView::setAnnotErase);
    la->addWidget(e.gomme, 1);
    e.effacer = new QPushButton(tr("Tout effacer"), actions);
    e.effacer->setObjectName(QStringLiteral("annotEffacerBtn"));
    e.effacer->setMinimumHeight(22);
    e.effacer->setToolTip(tr("Supprime toutes les annotations de la photo"));
    connect(e.effacer, &QPushButton::clicked, this, &DevelopView::clearAnnotations);
    la->addWidget(e.effacer, 1);
    l->addWidget(actions);

    e.visibles = new QToolButton(contenu);
    e.visibles->setObjectName(QStringLiteral("annotVisiblesBtn"));
    e.visibles->setCheckable(true);
    // Checked before the connection below is made, so building the panel does not call
    // setAnnotationsVisible().
    e.visibles->setChecked(true);
    e.visibles->setToolButtonStyle(Qt::ToolButtonTextOnly);
    e.visibles->setText(tr("Masquer les annotations"));
    e.visibles->setToolTip(tr("Afficher ou masquer la superposition (œil)"));
    connect(e.visibles, &QToolButton::toggled, this, &DevelopView::setAnnotationsVisible);
    l->addWidget(e.visibles);
    return contenu;
}

void DevelopView::setAnnotColor(int i) { annotations_->setAnnotColor(i); }
void DevelopView::setAnnotWidth(int j) { annotations_->setAnnotWidth(j); }

// The tool receives the mode in every case, but the view's cursor changes only while the
// annotation tool is active, so another tool keeps its own cursor.
void DevelopView::setAnnotErase(bool on) {
    annotations_->setAnnotErase(on);
    if (annotations_->actif()) setCursor(on ? Qt::PointingHandCursor : Qt::CrossCursor);
}

// The overlay is drawn by paintAnnotOverlay(), so a change of visibility shows only after the
// repaint asked for here.
void DevelopView::setAnnotationsVisible(bool v) {
    annotations_->setAnnotationsVisible(v);
    update();
}

void DevelopView::clearAnnotations() {
    annotations_->clearAnnotations();
    update();
}

// Copies the tool's state into the widgets, never the other way. It can run before the panel is
// built: the lists are then empty and the button pointers null. Each checkable button is changed
// with its signals blocked, otherwise setChecked() would call back into the tool.
void DevelopView::syncAnnotToolButtons() {
    EtatAnnotationsProfil& e = etatAnnotations();
    const OutilAnnotations& a = *annotations_;
    const int th = theme::detail::gTheme;
    const bool modifiable = a.editable();
    // HexRgb carries no alpha, so a translucent colour is written out in full: white with alpha 41
    // becomes rgba(255,255,255,41), while an opaque one stays in the short # form.
    auto css = [](const QColor& c) {
        return c.alpha() < 255 ? QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha())
                               : c.name(QColor::HexRgb);
    };
    // Theme 0 has its own ring colours. The others take the accent colour for the chosen swatch
    // and a faint white (theme 1) or black for the rest.
    const QColor choisie = th == 0 ? QColor(0xf2, 0xf2, 0xf4) : theme::detail::gJetons.acc;
    const QColor autre = th == 0 ? QColor(0x2c, 0x2c, 0x33) : th == 1 ? QColor(255, 255, 255, 41) : QColor(0, 0, 0, 41);
    for (int i = 0; i < e.boutonsCouleur.size(); ++i) {
        QPushButton* b = e.boutonsCouleur[i];
        const QSignalBlocker bloque(b);
        b->setChecked(i == a.couleur());
        b->setEnabled(modifiable);
        // The two-argument arg() fills %1 and %2 in one pass, and the next one fills %3 with the
        // corner radius, 6 in theme 0 and 4 elsewhere.
        b->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:2px solid %2;border-radius:%3px;padding:0px;"
                                        "min-width:0px;min-height:0px;}")
                             .arg(annotationColor(i).name(QColor::HexRgb), css(i == a.couleur() ? choisie : autre))
                             .arg(th == 0 ? 6 : 4));
    }
    for (int j = 0; j < e.boutonsEpaisseur.size(); ++j) {
        const QSignalBlocker bloque(e.boutonsEpaisseur[j]);
        e.boutonsEpaisseur[j]->setChecked(j == a.epaisseur());
        e.boutonsEpaisseur[j]->setEnabled(modifiable);
    }
    if (e.gomme != nullptr) {
        const QSignalBlocker bloque(e.gomme);
        e.gomme->setChecked(a.gomme());
        e.gomme->setEnabled(modifiable);
    }
    if (e.visibles != nullptr) {
        const QSignalBlocker bloque(e.visibles);
        e.visibles->setChecked(a.visibles());
        e.visibles->setText(a.visibles() ? tr("Masquer les annotations") : tr("Afficher les annotations"));
    }
    // Erasing everything needs both an editable layer and at least one stroke.
    if (e.effacer != nullptr) e.effacer->setEnabled(modifiable && !a.calque().strokes.isEmpty());
    // The flag is part of the test so that a sync during an export does not enable the button
    // again.
    if (QPushButton* psd = pages_->exportPsd) psd->setEnabled(session_.photo().has_value() && !e.psdEnCours);
    // The tool's reason for refusing edits takes over the status line. When the layer is editable
    // the label is left alone, so the text of the last export stays readable.
    if (QLabel* statut = pages_->statutPsd; statut != nullptr && !a.editable()) {
        statut->setText(a.refus());
        statut->show();
    }
}

// Draws the stored layer and the stroke under way separately: a stroke being drawn stays visible
// even when the annotations are hidden. With neither to show, it returns without touching the
// painter.
void DevelopView::paintAnnotOverlay(QPainter& p, const QRectF& rectImage) const {
    OutilAnnotations& a = *annotations_;
    if (!a.visibles() && !a.enTrace()) return;
    // Grows to whole pixels around the image: a left edge at 10.4 and a right edge at 110.6 give
    // 10 to 111, so 101 pixels wide. Both drawings share this rectangle and stay aligned.
    const QRect cible = rectImage.toAlignedRect();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    if (a.visibles()) a.peindre(p, cible);
    if (a.enTrace()) AnnotationLayer::paintStroke(p, cible, {a.couleur(), a.epaisseur(), a.traitEnCours()});
    p.restore();
}

// Chooses the output path, marks the export as running, then hands a complete request to a pool
// thread. onPsdExportFinished() ends what is started here. Without a photo, or with an export
// already running, nothing happens.
void DevelopView::exportAnnotatedPsd() {
    EtatAnnotationsProfil& e = etatAnnotations();
    if (!session_.photo() || e.psdEnCours) return;
    const PhotoRecord& photo = *session_.photo();
    const QString source = QString::fromStdString(photo.file_path.str());
    // A non-empty value of this variable replaces the file dialog and makes the call wait for the
    // result. An empty value counts as unset.
    const QByteArray env = qgetenv("ARL_PSD_OUT");
    const bool scripte = !env.isEmpty();
    QString sortie = scripte ? QString::fromLocal8Bit(env) : QString();
    if (!scripte) {
        sortie = QFileDialog::getSaveFileName(this, tr("Exporter pour retouche (PSD)"), fichierPsdPropose(source),
                                              tr("Photoshop (*.psd)"));
        // A cancelled dialog leaves before any state is changed, so there is nothing to restore.
        if (sortie.isEmpty()) return;
    }
    e.psdEnCours = true;
    if (pages_->exportPsd != nullptr) pages_->exportPsd->setEnabled(false);
    if (pages_->statutPsd != nullptr) {
        pages_->statutPsd->setText(tr("Export PSD en cours…"));
        pages_->statutPsd->show();
    }
    rendus_->messageRendu() = tr("Export PSD…");
    update();

    // The request is filled on the UI thread and moved into the task, whose lambda captures
    // nothing of the view.
    DemandePsd d;
    d.cheminSource = source;
    d.params = session_.params();
    // Both demosaic values are derived from the same text in d.params, which must therefore be
    // assigned first.
    d.demosaic = engine::demosaicFromString(d.params.demosaic);
    d.correctionCaLaterale = engine::demosaicLateralCa(d.params.demosaic);
    d.iso = photo.iso;
    d.traits = annotations_->calque().strokes;
    d.cheminSortie = sortie.toStdString();
    d.metadonnees.creator = photo.creator.str();
    d.metadonnees.copyright = photo.copyright.str();
    d.metadonnees.title = photo.title.str();
    d.metadonnees.description = photo.caption.str();
    d.metadonnees.dateCreated = photo.captured_at.str();
    e.tachePsd.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [d = std::move(d)] { return executerExportPsd(d); }));
    // Blocks the caller until the file task ends. The watcher's finished signal still comes
    // through the event loop, so onPsdExportFinished() runs later.
    if (scripte) e.tachePsd.waitForFinished();
}

void DevelopView::onPsdExportFinished() {
    EtatAnnotationsProfil& e = etatAnnotations();
    // Must come before syncAnnotToolButtons(), which reads this flag to decide whether the export
    // button can be used again.
    e.psdEnCours = false;
    // result() needs a stored result, so the count is checked first. A task that ended without one
    // gives an empty text, which hides the status label and clears the render message.
    const QString texte = e.tachePsd.future().isValid() && e.tachePsd.future().resultCount() > 0
                              ? texteResultatPsd(e.tachePsd.result())
                              : QString();
    if (QLabel* statut = pages_->statutPsd) {
        statut->setText(texte);
        statut->setVisible(!texte.isEmpty());
    }
    rendus_->messageRendu() = texte;
    // Runs after the status is written, so a layer that cannot be edited ends up showing the
    // tool's refusal instead of the export text.
    syncAnnotToolButtons();
    update();
}

}  // namespace vantorel
