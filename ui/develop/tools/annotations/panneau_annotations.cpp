// The annotations panel of the export page, its buttons kept in step with
// the annotation tool, the overlay on the canvas, and the layered PSD task.

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "engine/model/demosaic_names.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/options_developpement.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/annotations/outil_annotations.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

// Builds the annotation controls, paints the strokes over the photo and exports them to a PSD. A
// button calls one of the tool's setters, and synchroniserBoutons() then copies the tool's state
// back to the buttons with their signals blocked, so that the two directions do not feed each
// other. For the export, exporterPsd() gathers copies of the settings, strokes and metadata, a
// worker writes the file from them, and surPsdFini() brings the result back to the page. The PSD
// task made here must exist before exporterPsd() is called, and psdEnCours_ keeps exports from
// overlapping.
void OutilAnnotations::initialiserPsd() {
    tachePsd_ = std::make_unique<taches::DerniereTache>(this);
    // A file being written is finished unseen when the tool goes: the
    // export holds only copies.
    tachePsd_->attendreALaFin(false);
}

// The widgets belong to `contenu`, and through it to `parent`; the members filled here are plain
// pointers into that tree. The colour buttons leave this method without any colour: their style
// sheet, like the checked and enabled states of both rows, comes from synchroniserBoutons(), which
// has to run once the panel is built.
QWidget* OutilAnnotations::construirePanneau(QWidget* parent) {
    auto* contenu = new QWidget(parent);
    contenu->setObjectName(QStringLiteral("exportAnnotationsContenu"));
    auto* l = new QVBoxLayout(contenu);
    l->setContentsMargins(8, 8, 8, 10);
    l->setSpacing(10);

    // Each call makes an empty row under `contenu` and returns the widget with its layout; the
    // caller still has to add the widget to `l`.
    auto rangee = [contenu] {
        auto* w = new QWidget(contenu);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        return std::pair{w, h};
    };

    auto [couleurs, lc] = rangee();
    lc->addWidget(new QLabel(tr("Couleur\u00a0:"), couleurs));
    // Clearing drops the pointers of an earlier panel without deleting its buttons. A button's
    // place in the list is its colour index, which synchroniserBoutons() relies on to find the
    // current one.
    boutonsCouleur_.clear();
    for (int i = 0; i < annotationColorCount(); ++i) {
        auto* b = new QPushButton(couleurs);
        b->setCheckable(true);
        b->setFixedSize(22, 22);
        b->setCursor(Qt::PointingHandCursor);
        b->setToolTip(tr("Couleur d'annotation %1").arg(i + 1));
        // The row is not exclusive by itself: a click toggles just this button, and
        // synchroniserBoutons() then checks the one whose index equals couleur() and unchecks the
        // rest.
        connect(b, &QPushButton::clicked, this, [this, i] { setAnnotColor(i); });
        boutonsCouleur_.append(b);
        lc->addWidget(b);
    }
    lc->addStretch(1);
    l->addWidget(couleurs);

    l->addWidget(flatCaption(tr("Épaisseur"), contenu));
    auto [epaisseurs, le] = rangee();
    // One name per width, in index order: annotationWidthCount() must not exceed the three
    // entries, and a new width needs its name here.
    const QString noms[] = {tr("Fin"), tr("Moyen"), tr("Épais")};
    boutonsEpaisseur_.clear();
    for (int j = 0; j < annotationWidthCount(); ++j) {
        auto* b = new QPushButton(noms[j], epaisseurs);
        b->setCheckable(true);
        b->setMinimumHeight(22);
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QPushButton::clicked, this, [this, j] { setAnnotWidth(j); });
        boutonsEpaisseur_.append(b);
        le->addWidget(b, 1);
    }
    l->addWidget(epaisseurs);

    auto [actions, la] = rangee();
    boutonGomme_ = new QPushButton(tr("Gomme de trait"), actions);
    boutonGomme_->setObjectName(QStringLiteral("annotGommeBtn"));
    boutonGomme_->setCheckable(true);
    boutonGomme_->setMinimumHeight(22);
    boutonGomme_->setToolTip(tr("Cliquez un trait pour l'effacer entièrement (Échap pour désarmer)"));
    // `toggled` also fires when code changes the check state, not just on a click, which is why
    // synchroniserBoutons() blocks the button's signals before setting it.
    connect(boutonGomme_, &QPushButton::toggled, this, &OutilAnnotations::choisirGomme);
    la->addWidget(boutonGomme_, 1);
    boutonEffacer_ = new QPushButton(tr("Tout effacer"), actions);
    boutonEffacer_->setObjectName(QStringLiteral("annotEffacerBtn"));
    boutonEffacer_->setMinimumHeight(22);
    boutonEffacer_->setToolTip(tr("Supprime toutes les annotations de la photo"));
    connect(boutonEffacer_, &QPushButton::clicked, this, [this] {
        clearAnnotations();
        emit repeindre();
    });
    la->addWidget(boutonEffacer_, 1);
    l->addWidget(actions);

    boutonVisibles_ = new QToolButton(contenu);
    boutonVisibles_->setObjectName(QStringLiteral("annotVisiblesBtn"));
    boutonVisibles_->setCheckable(true);
    // Checked before the connection is made, so this first state, which matches the default of
    // visibles_, does not call setAnnotationsVisible().
    boutonVisibles_->setChecked(true);
    boutonVisibles_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    boutonVisibles_->setText(tr("Masquer les annotations"));
    boutonVisibles_->setToolTip(tr("Afficher ou masquer la superposition (œil)"));
    connect(boutonVisibles_, &QToolButton::toggled, this, &OutilAnnotations::setAnnotationsVisible);
    l->addWidget(boutonVisibles_);
    return contenu;
}

// The cursor changes in annotation mode alone; outside it the canvas cursor belongs to whichever
// mode is active, and arming the eraser leaves it as it is.
void OutilAnnotations::choisirGomme(bool gomme) {
    setAnnotErase(gomme);
    if (actif() && liens_.curseur) liens_.curseur(gomme ? Qt::PointingHandCursor : Qt::CrossCursor);
}

// Copies the tool's state to whatever controls exist: lists may be empty and pointers null before
// the panel is built. An unreadable layer disables the colours, widths, eraser and clearing, while
// the visibility button stays usable.
void OutilAnnotations::synchroniserBoutons() {
    const OutilAnnotations& a = *this;
    const int th = theme::detail::gTheme;
    const bool modifiable = a.editable();
    // HexRgb would drop the alpha, so a translucent colour is written out in full: white with
    // alpha 41 gives rgba(255,255,255,41), while an opaque one gives a plain #rrggbb.
    auto css = [](const QColor& c) {
        return c.alpha() < 255 ? QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha())
                               : c.name(QColor::HexRgb);
    };
    const QColor choisie = th == 0 ? QColor(0xf2, 0xf2, 0xf4) : theme::detail::gJetons.acc;
    const QColor autre = th == 0 ? QColor(0x2c, 0x2c, 0x33) : th == 1 ? QColor(255, 255, 255, 41) : QColor(0, 0, 0, 41);
    for (int i = 0; i < boutonsCouleur_.size(); ++i) {
        QPushButton* b = boutonsCouleur_[i];
        // Without the blocker, setChecked() would emit `toggled` while the state is merely being
        // copied.
        const QSignalBlocker bloque(b);
        b->setChecked(i == a.couleur());
        b->setEnabled(modifiable);
        b->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:2px solid %2;border-radius:%3px;padding:0px;"
                                        "min-width:0px;min-height:0px;}")
                             .arg(annotationColor(i).name(QColor::HexRgb), css(i == a.couleur() ? choisie : autre))
                             .arg(th == 0 ? 6 : 4));
    }
    for (int j = 0; j < boutonsEpaisseur_.size(); ++j) {
        const QSignalBlocker bloque(boutonsEpaisseur_[j]);
        boutonsEpaisseur_[j]->setChecked(j == a.epaisseur());
        boutonsEpaisseur_[j]->setEnabled(modifiable);
    }
    if (boutonGomme_ != nullptr) {
        const QSignalBlocker bloque(boutonGomme_);
        boutonGomme_->setChecked(a.gomme());
        boutonGomme_->setEnabled(modifiable);
    }
    if (boutonVisibles_ != nullptr) {
        const QSignalBlocker bloque(boutonVisibles_);
        boutonVisibles_->setChecked(a.visibles());
        boutonVisibles_->setText(a.visibles() ? tr("Masquer les annotations") : tr("Afficher les annotations"));
    }
    if (boutonEffacer_ != nullptr) boutonEffacer_->setEnabled(modifiable && !a.calque().strokes.isEmpty());
    if (QPushButton* psd = liens_.boutonPsd ? liens_.boutonPsd() : nullptr)
        psd->setEnabled(session().photo().has_value() && !psdEnCours_);
    // The reason for a refusal replaces any text already there, including an export result that
    // surPsdFini() has just written. With an editable layer the label is left alone.
    if (QLabel* statut = liens_.statutPsd ? liens_.statutPsd() : nullptr; statut != nullptr && !a.editable()) {
        statut->setText(a.refus());
        statut->show();
    }
}

// With the overlay hidden, a stroke being drawn is still painted, alone, so the user sees what the
// pen does.
void OutilAnnotations::peindreCalque(QPainter& p, const QRectF& rectImage) {
    OutilAnnotations& a = *this;
    if (!a.visibles() && !a.enTrace()) return;
    // Rounds outwards to whole pixels: a left edge at 10.4 with a width of 100.2 ends at 110.6 and
    // becomes 10 to 111, a width of 101.
    const QRect cible = rectImage.toAlignedRect();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    if (a.visibles()) a.peindre(p, cible);
    // The stroke in progress joins the layer when it ends, so peindre() does not include it and it
    // is painted on top in the current colour and width.
    if (a.enTrace()) AnnotationLayer::paintStroke(p, cible, {a.couleur(), a.epaisseur(), a.traitEnCours()});
    p.restore();
}

// Does nothing without a photo or while an export runs. The strokes come from the layer in memory,
// so the file shows what is on the canvas even if the catalogue has not stored it yet.
void OutilAnnotations::exporterPsd() {
    if (!session().photo() || psdEnCours_) return;
    const PhotoRecord& photo = *session().photo();
    const QString source = QString::fromStdString(photo.file_path.str());
    const QByteArray env = optionsOutilsDeveloppement().sortiePsd;
    const bool scripte = !env.isEmpty();
    QString sortie = scripte ? QString::fromLocal8Bit(env) : QString();
    if (!scripte) {
        sortie = QFileDialog::getSaveFileName(liens_.hote ? liens_.hote() : nullptr, tr("Exporter pour retouche (PSD)"), fichierPsdPropose(source),
                                              tr("Photoshop (*.psd)"));
        // An empty name means the dialog was cancelled; leaving before psdEnCours_ is set keeps
        // the button and status unchanged.
        if (sortie.isEmpty()) return;
    }
    psdEnCours_ = true;
    QPushButton* bouton = liens_.boutonPsd ? liens_.boutonPsd() : nullptr;
    QLabel* statut = liens_.statutPsd ? liens_.statutPsd() : nullptr;
    if (bouton != nullptr) bouton->setEnabled(false);
    if (statut != nullptr) {
        statut->setText(tr("Export PSD en cours…"));
        statut->show();
    }
    if (rendus() != nullptr) rendus()->messageRendu() = tr("Export PSD…");
    emit repeindre();

    // Everything the worker needs is gathered here on the UI thread, so later edits, or another
    // photo being opened, do not change the file being written.
    DemandePsd d;
    d.cheminSource = source;
    d.params = session().params();
    d.demosaic = engine::demosaicFromString(d.params.demosaic);
    d.correctionCaLaterale = engine::demosaicLateralCa(d.params.demosaic);
    d.iso = photo.iso;
    d.traits = calque().strokes;
    d.cheminSortie = sortie.toStdString();
    d.metadonnees.creator = photo.creator.str();
    d.metadonnees.copyright = photo.copyright.str();
    d.metadonnees.title = photo.title.str();
    d.metadonnees.description = photo.caption.str();
    d.metadonnees.dateCreated = photo.captured_at.str();
    // The request is moved into the job, which does not touch the tool; `this` is used by the
    // completion callback alone.
    tachePsd_->lancer([d = std::move(d)](const CancelToken&) { return executerExportPsd(d); },
                      [this](const ResultatPsd& r) { surPsdFini(r); });
    if (scripte) tachePsd_->attendre();
}

void OutilAnnotations::surPsdFini(const ResultatPsd& r) {
    // Cleared before synchroniserBoutons(), which enables the PSD button again just when no export
    // is running.
    psdEnCours_ = false;
    const QString texte = texteResultatPsd(r);
    if (QLabel* statut = liens_.statutPsd ? liens_.statutPsd() : nullptr) {
        statut->setText(texte);
        statut->setVisible(!texte.isEmpty());
    }
    if (rendus() != nullptr) rendus()->messageRendu() = texte;
    synchroniserBoutons();
    emit repeindre();
}

}  // namespace vantorel
