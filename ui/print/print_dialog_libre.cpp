// The print dialog's free layout panel: templates (apply, save, delete),
// pages and cells, the eight alignment buttons, the selected cell's caption,
// the check text under the preview, and the free-mode thumbnails loaded on a
// background task.
#include "ui/print/print_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/fil_calcul.h"
#include "print/free_snap.h"
#include "print/print_render.h"
#include "print/ressources_impression.h"
#include "ui/print/print_dialog_p.h"
#include "ui/print/print_layout_preview.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/taches.h"

namespace vantorel {

namespace {

// Photos past this count get no thumbnail here: the list is cut before the task starts, which
// bounds its time and memory.
constexpr int kVignettesMax = 60;    // free-mode thumbnails per load
constexpr int kVignetteCote = 600;   // their longer side

// One alignment button: label, tooltip and the operation it runs. The texts stay untranslated here
// and go through tr() when the button is built.
struct Alignement {
    const char* texte;
    const char* bulle;
    print::Align align;
};

// The position in this table sets both the grid place and the number at the end of the object
// name, so reordering rows moves buttons and renames them.
const Alignement kAlignements[8] = {
    {"Gauche", "Aligner à gauche", print::Align::Left},
    {"Centre", "Centrer horizontalement", print::Align::CenterH},
    {"Droite", "Aligner à droite", print::Align::Right},
    {"Répartir en largeur", "Espaces égaux entre trois cellules ou plus, de gauche à droite", print::Align::DistributeH},
    {"Haut", "Aligner en haut", print::Align::Top},
    {"Milieu", "Centrer verticalement", print::Align::CenterV},
    {"Bas", "Aligner en bas", print::Align::Bottom},
    {"Répartir en hauteur", "Espaces égaux entre trois cellules ou plus, de haut en bas", print::Align::DistributeV},
};

// 1 + the largest photo of those pages' cells (0 when every cell is empty).
int premierePhotoLibre(const QList<print::FreePage>& pages) {
    // Starting at -1, the mark of an empty cell, makes the result 0 when there is no page or no
    // filled cell. Cells holding 0, 4 and -1 give 5.
    int n = -1;
    for (const print::FreePage& p : pages)
        for (const print::FreeCell& c : p.cells) n = std::max(n, c.photo);
    return n + 1;
}

// What the background task hands back to the interface thread. The three lists share one index per
// photo. valide stays false on every early return, so a partial result is recognised and dropped.
struct ResultatVignettes {
    QList<QImage> images;
    QList<QImage> icones;  // the strip's pictures, reduced here off the interface thread
    QList<PhotoRecord> photos;
    bool valide = false;
};

}  // namespace

// Creates the widgets, then wires them to the preview, which must already exist because its two
// callbacks are set here. The layout itself lives in the preview; the panel only reads it back
// through updateFreeStatus.
QGroupBox* PrintDialog::buildFreePanel() {
    auto* groupe = new QGroupBox(tr("Mise en page libre"), this);
    groupe->setObjectName(QStringLiteral("printFreePanel"));
    auto* pile = new QVBoxLayout(groupe);
    pile->setSpacing(6);
    const auto bouton = [groupe](const QString& texte, const QString& bulle) {
        auto* b = new QPushButton(texte, groupe);
        b->setToolTip(bulle);
        // Push buttons in a QDialog are auto-default, so without this Enter in the caption field
        // could click one of them.
        b->setAutoDefault(false);
        return b;
    };
    const auto rang = [pile](std::initializer_list<QWidget*> widgets) {
        auto* h = new QHBoxLayout;
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        for (QWidget* w : widgets) h->addWidget(w);
        pile->addLayout(h);
    };

    pile->addWidget(new QLabel(tr("Gabarit"), groupe));
    freeTemplateCombo = new QComboBox(groupe);
    freeTemplateCombo->setObjectName(QStringLiteral("printFreeTemplates"));
    pile->addWidget(freeTemplateCombo);
    QPushButton* appliquer = bouton(tr("Appliquer"), tr("Remplace les cellules de la page affichée par celles du gabarit"));
    appliquer->setObjectName(QStringLiteral("printFreeApply"));
    QPushButton* enregistrer =
        bouton(tr("Enregistrer…"), tr("Enregistre les cellules de la page affichée comme gabarit réutilisable"));
    enregistrer->setObjectName(QStringLiteral("printFreeSaveTemplate"));
    deleteFreeTemplateButton = bouton(tr("Supprimer"), tr("Supprime le gabarit enregistré choisi"));
    deleteFreeTemplateButton->setObjectName(QStringLiteral("printFreeDeleteTemplate"));
    rang({appliquer, enregistrer, deleteFreeTemplateButton});

    previousPageButton = bouton(tr("Précédente"), tr("Page précédente"));
    previousPageButton->setObjectName(QStringLiteral("printFreePrevious"));
    freePageLabel = new QLabel(groupe);
    freePageLabel->setObjectName(QStringLiteral("printFreePage"));
    freePageLabel->setAlignment(Qt::AlignCenter);
    nextPageButton = bouton(tr("Suivante"), tr("Page suivante"));
    nextPageButton->setObjectName(QStringLiteral("printFreeNext"));
    rang({previousPageButton, freePageLabel, nextPageButton});

    QPushButton* ajouterPage = bouton(tr("Ajouter une page"), tr("Ajoute une page aux mêmes cellules que la page affichée"));
    ajouterPage->setObjectName(QStringLiteral("printFreeAddPage"));
    removePageButton = bouton(tr("Retirer la page"), tr("Retire la page affichée"));
    removePageButton->setObjectName(QStringLiteral("printFreeRemovePage"));
    rang({ajouterPage, removePageButton});

    QPushButton* ajouterCellule = bouton(tr("Ajouter une cellule"), tr("Ajoute une cellule vide au centre de la page"));
    ajouterCellule->setObjectName(QStringLiteral("printFreeAddCell"));
    QPushButton* supprimerCellules = bouton(tr("Supprimer"), tr("Supprime les cellules choisies (touche Suppr)"));
    supprimerCellules->setObjectName(QStringLiteral("printFreeRemoveCells"));
    QPushButton* dansLOrdre = bouton(tr("Photos dans l'ordre"),
                                     tr("Place les photos de la sélection dans les cellules, page par page, dans l'ordre"));
    dansLOrdre->setObjectName(QStringLiteral("printFreeInOrder"));
    rang({ajouterCellule, supprimerCellules, dansLOrdre});

    pile->addWidget(new QLabel(tr("Alignement"), groupe));
    auto* grille = new QGridLayout;
    grille->setSpacing(4);
    const QString fin = tr(". Une cellule s'aligne sur les marges, plusieurs entre elles (Maj + clic).");
    // Four buttons per row: p = 5 lands in row 1, column 1. The first row works horizontally, the
    // second vertically.
    for (int p = 0; p < 8; ++p) {
        QPushButton* b = bouton(tr(kAlignements[p].texte), tr(kAlignements[p].bulle) + fin);
        b->setObjectName(QStringLiteral("printFreeAlign%1").arg(p));
        grille->addWidget(b, p / 4, p % 4);
        // Copied by value into the lambda, which runs long after the loop has ended.
        const print::Align a = kAlignements[p].align;
        connect(b, &QPushButton::clicked, this, [this, a] { preview->alignSelection(a); });
    }
    pile->addLayout(grille);

    captionEdit = new QLineEdit(groupe);
    captionEdit->setObjectName(QStringLiteral("printFreeCaption"));
    captionEdit->setPlaceholderText(tr("Légende de la cellule choisie"));
    pile->addWidget(captionEdit);

    connect(appliquer, &QPushButton::clicked, this, &PrintDialog::applySelectedTemplate);
    connect(enregistrer, &QPushButton::clicked, this, &PrintDialog::saveFreeTemplate);
    connect(deleteFreeTemplateButton, &QPushButton::clicked, this, &PrintDialog::deleteFreeTemplate);
    // Each combo entry carries its index in freeTemplates as data. With no current entry toInt
    // fails and ok stays false, which disables the button; so does a built-in template.
    connect(freeTemplateCombo, &QComboBox::currentIndexChanged, this, [this] {
        bool ok = false;
        const int i = freeTemplateCombo->currentData().toInt(&ok);
        deleteFreeTemplateButton->setEnabled(ok && i >= 0 && i < freeTemplates.size() && !freeTemplates[i].builtIn);
    });
    // setCurrentPage clamps the number, so stepping past either end leaves the page as it is.
    connect(previousPageButton, &QPushButton::clicked, this, [this] {
        preview->setCurrentPage(preview->currentPage - 1);
        updateFreeStatus();
    });
    connect(nextPageButton, &QPushButton::clicked, this, [this] {
        preview->setCurrentPage(preview->currentPage + 1);
        updateFreeStatus();
    });
    connect(ajouterPage, &QPushButton::clicked, this, &PrintDialog::addFreePage);
    connect(removePageButton, &QPushButton::clicked, this, &PrintDialog::removeFreePage);
    connect(ajouterCellule, &QPushButton::clicked, this, [this] { preview->addCell(); });
    connect(supprimerCellules, &QPushButton::clicked, this, [this] { preview->removeSelectedCells(); });
    connect(dansLOrdre, &QPushButton::clicked, this, [this] {
        // The work is done on a copy and handed back whole, because setFreeLayout also brings the
        // current page and the selection back in range. It calls no callback, hence the explicit
        // updateFreeStatus.
        print::FreeLayout copie = preview->freeLayout;
        print::assignInOrder(copie, freePhotoCount());
        preview->setFreeLayout(copie);
        updateFreeStatus();
    });
    // textEdited reports typing only, not setText, so showing another cell's caption does not
    // write it back to the layout.
    connect(captionEdit, &QLineEdit::textEdited, this, [this](const QString& t) { preview->setSelectedCaption(t); });
    // Drags, keys and drops change the preview without passing through this panel; these callbacks
    // are how the labels, the caption and the check text follow them.
    preview->onLayoutChanged = [this] { updateFreeStatus(); };
    preview->onSelectionChanged = [this] { updateFreeStatus(); };
    refreshFreeTemplates(QString());
    return groupe;
}

// Rebuilds the template list and the combo together, so that the indexes stored in the entries
// match the list. Selects the saved template with the given name, or the first entry if the name
// is empty or not found.
void PrintDialog::refreshFreeTemplates(const QString& select) {
    int illisibles = 0;
    freeTemplates = print::builtInTemplates();
    freeTemplates += print::loadUserTemplates(templatesDir, &illisibles);
    if (illisibles > 0) qWarning("Gabarits d'impression : %d fichier(s) illisible(s) ignoré(s)", illisibles);
    // Clearing and filling the combo would fire currentIndexChanged in the middle of the rebuild.
    // Since the signal is held back, the state of the delete button is set by hand at the end.
    const QSignalBlocker bloque(freeTemplateCombo);
    freeTemplateCombo->clear();
    int courant = 0;
    for (qsizetype i = 0; i < freeTemplates.size(); ++i) {
        const print::FreeTemplate& t = freeTemplates[i];
        freeTemplateCombo->addItem(t.builtIn ? t.nom : tr("%1 (enregistré)").arg(t.nom), int(i));
        // Built-in templates are passed over, so a saved template that shares a built-in's name is
        // still the one selected.
        if (!select.isEmpty() && !t.builtIn && t.nom == select) courant = int(i);
    }
    freeTemplateCombo->setCurrentIndex(courant);
    deleteFreeTemplateButton->setEnabled(courant < freeTemplates.size() && !freeTemplates[courant].builtIn);
}

// Replaces the displayed page's cells with the template's and fills them with the photos that
// follow those of the earlier pages. Later pages keep their photos.
void PrintDialog::applySelectedTemplate() {
    bool ok = false;
    const int i = freeTemplateCombo->currentData().toInt(&ok);
    if (!ok || i < 0 || i >= freeTemplates.size() || preview == nullptr) return;
    const print::PrintSettings s = currentSettings();
    print::FreeLayout copie = preview->freeLayout;
    // With no page the clamp below would have an upper bound of -1, under its lower bound.
    if (copie.pages.isEmpty()) copie.pages.append(print::FreePage{});
    const int p = std::clamp(preview->currentPage, 0, int(copie.pages.size()) - 1);
    // Only the pages before p count. If they use photos 0 to 3, n starts at 4; with 6 photos in
    // all, three new cells receive 4, 5 and -1.
    int n = premierePhotoLibre(copie.pages.mid(0, p));
    print::FreePage page = print::applyTemplate(freeTemplates[i], s);
    for (print::FreeCell& c : page.cells) c.photo = n < freePhotoCount() ? n++ : -1;
    copie.pages[p] = page;
    preview->setFreeLayout(copie);
    preview->setCurrentPage(p);
    // The old indexes pointed at cells that have just been replaced.
    preview->setSelection({});
    updateFreeStatus();
}

// Turns the displayed page into a named template. A cancelled or blank name ends quietly, a failed
// write shows its error, and only a successful one reloads the list with the new template
// selected.
void PrintDialog::saveFreeTemplate() {
    const int p = preview->currentPage;
    if (p < 0 || p >= preview->freeLayout.pages.size() || preview->freeLayout.pages[p].cells.isEmpty()) {
        message(tr("La page affichée n'a aucune cellule."), false);
        return;
    }
    QString nom;
    // When set, this function takes the place of the input dialog; returning false cancels the
    // save.
    if (askFreeTemplateName) {
        if (!askFreeTemplateName(&nom)) return;
    } else {
        bool ok = false;
        nom = QInputDialog::getText(this, tr("Enregistrer le gabarit"), tr("Nom du gabarit%1:").arg(QChar(0x00A0)),
                                    QLineEdit::Normal, QString(), &ok);
        if (!ok) return;
    }
    nom = nom.trimmed();
    if (nom.isEmpty()) return;
    const print::FreeTemplate t = print::templateFromPage(preview->freeLayout.pages[p], nom, currentSettings());
    QString erreur;
    if (!print::saveUserTemplate(t, templatesDir, &erreur)) {
        message(erreur, true);
        return;
    }
    refreshFreeTemplates(nom);
}

// Deletes a saved template after confirmation. Built-in ones are refused here as well as through
// the disabled button, and the file is found by the template's name.
void PrintDialog::deleteFreeTemplate() {
    bool ok = false;
    const int i = freeTemplateCombo->currentData().toInt(&ok);
    if (!ok || i < 0 || i >= freeTemplates.size() || freeTemplates[i].builtIn) return;
    const QString nom = freeTemplates[i].nom;
    const QString titre = tr("Supprimer le gabarit");
    const QString texte = tr("Supprimer le gabarit «\u00a0%1\u00a0»%2?").arg(nom, QChar(0x00A0));
    const bool oui = askYesNo ? askYesNo(titre, texte)
                              : QMessageBox::question(this, titre, texte, QMessageBox::Yes | QMessageBox::No) ==
                                    QMessageBox::Yes;
    if (!oui) return;
    print::removeUserTemplate(nom, templatesDir);
    refreshFreeTemplates(QString());
}

// Appends a copy of the displayed page at the end of the layout and shows it. Rectangles and fit
// modes are kept; captions are cleared because they belonged to the other photos.
void PrintDialog::addFreePage() {
    print::FreeLayout copie = preview->freeLayout;
    if (copie.pages.isEmpty()) copie.pages.append(print::FreePage{});
    const int p = std::clamp(preview->currentPage, 0, int(copie.pages.size()) - 1);
    print::FreePage nouvelle = copie.pages[p];
    // Counts over the whole layout, since the new page goes last. With 6 photos and 3 as the
    // highest index used, a three-cell copy gets 4, 5 and -1.
    int n = premierePhotoLibre(copie.pages);
    for (print::FreeCell& c : nouvelle.cells) {
        c.photo = n < freePhotoCount() ? n++ : -1;
        c.caption.clear();
    }
    copie.pages.append(nouvelle);
    preview->setFreeLayout(copie);
    preview->setCurrentPage(int(copie.pages.size()) - 1);
    updateFreeStatus();
}

void PrintDialog::removeFreePage() {
    print::FreeLayout copie = preview->freeLayout;
    // The layout keeps at least one page.
    if (copie.pages.size() < 2) return;
    const int p = std::clamp(preview->currentPage, 0, int(copie.pages.size()) - 1);
    copie.pages.removeAt(p);
    // setFreeLayout clamps the current page: removing the last page shows the one before it,
    // removing another shows the page that followed.
    preview->setFreeLayout(copie);
    updateFreeStatus();
}

// Brings the whole panel in line with the preview: page label, buttons, caption, fit mode and
// check text. Each edit ends here, directly or through the preview's callbacks, so this must not
// change the layout itself.
void PrintDialog::updateFreeStatus() {
    if (preview == nullptr || freePanel == nullptr) return;
    const print::FreeLayout& libre = preview->freeLayout;
    const int total = int(libre.pages.size());
    const int c = preview->currentPage;
    freePageLabel->setText(tr("Page %1 sur %2").arg(c + 1).arg(total));
    previousPageButton->setEnabled(c > 0);
    nextPageButton->setEnabled(c + 1 < total);
    removePageButton->setEnabled(total > 1);

    // Caption and fit can be shown for one cell only; with none or several selected the field is
    // emptied and disabled, and the fit combo keeps its value.
    const print::FreeCell* editee = nullptr;
    if (preview->selection.size() == 1 && c >= 0 && c < total) {
        const int i = preview->selection.front();
        if (i >= 0 && i < libre.pages[c].cells.size()) editee = &libre.pages[c].cells[i];
    }
    {
        const QSignalBlocker bloque(captionEdit);
        captionEdit->setEnabled(editee != nullptr);
        const QString legende = editee != nullptr ? editee->caption : QString();
        // setText moves the cursor to the end. Each typed character comes back here through
        // onLayoutChanged, so without this test typing in the middle of a caption would throw the
        // cursor to its end.
        if (captionEdit->text() != legende) captionEdit->setText(legende);
        if (editee != nullptr) {
            // The flag marks that the combo follows the cell rather than the user. Its earlier
            // value is put back instead of false, so a call made during another loading phase does
            // not end that phase.
            const bool avant = loading;
            loading = true;
            const int j = fitCombo->findData(int(editee->ajustement));
            if (j >= 0) fitCombo->setCurrentIndex(j);
            loading = avant;
        }
    }

    const print::PrintSettings s = currentSettings();
    const print::FreePreflight f = print::preflightFreeLayout(libre, photos, s, {});
    QString texte;
    bool alerte = false;
    if (!f.vide()) {
        texte = f.message();
        alerte = true;
    } else {
        // 0 means that no cell has been measured yet; the first usable value replaces it and later
        // ones only lower it.
        int r = 0;
        for (const print::FreePage& page : libre.pages)
            for (const print::FreeCell& cell : page.cells) {
                // Empty cells and indexes beyond the photo list have no pixels to measure.
                if (cell.photo < 0 || cell.photo >= photos.size()) continue;
                double h = cell.rect.height();
                // The caption band takes its height from the picture, as in the preview's drawing,
                // so the resolution is that of the area left for the photo.
                if (!cell.caption.isEmpty() || s.captions) h = std::max(0.0, h - print::kBandeLegendeMm);
                const int ppi = print::usefulPpi(print::usefulPixelSize(photos[cell.photo]),
                                                 QSizeF(cell.rect.width(), h), cell.ajustement);
                if (ppi >= 1 && (r == 0 || ppi < r)) r = ppi;
            }
        texte = tr("Aucun chevauchement, toutes les cellules dans les marges.");
        if (r > 0) texte += QLatin1Char(' ') + tr("Résolution utile la plus basse%1: %2 ppp.").arg(QChar(0x00A0)).arg(r);
    }
    // The colour is given as a function that reads the theme when it runs; alerte is captured by
    // value because it is gone once this method returns.
    theme::reappliquerApparence(freeChecks, [alerte] {
        QColor couleur = theme::detail::gJetons.txtdim;
        if (alerte) {
            const int t = theme::detail::gTheme;
            couleur = QColor(t == 1 ? "#ff9f0a" : t == 2 ? "#ff9500" : "#d9822b");
        }
        return QStringLiteral("color:%1;").arg(couleur.name());
    });
    freeChecks->setText(texte);
}

// Fills the strip at once with demonstration or blank images, then, when there are photos, renders
// the real ones on the background task and replaces the blanks when it ends.
void PrintDialog::loadFreeThumbnails() {
    thumbnailsLoaded = true;
    // Makes results still on their way obsolete: if load 4 is running when load 5 starts, the
    // callback holding 4 no longer matches and is dropped.
    ++thumbnailGeneration;
    if (photos.isEmpty()) {
        // Without photos nothing is left to render, so a running task is cancelled before the
        // demonstration images go in.
        thumbnailTask_->annuler();
        QList<QImage> images;
        for (int i = 0; i < demoPhotoCount; ++i) images.append(demoImage(i, i % 2 == 0));
        fillPhotoStrip(images);
        return;
    }
    const QList<PhotoRecord> serie = photos.mid(0, kVignettesMax);
    QList<QImage> vides;
    // One null image per photo gives the strip its full count before any rendering is done.
    for (qsizetype i = 0; i < serie.size(); ++i) vides.append(QImage());
    fillPhotoStrip(vides);
    const print::ResolveurApercu resolveur = previewResolver ? previewResolver : resolveurApercuFidele();
    const int generation = thumbnailGeneration;
    // The first function runs off the interface thread and captures copies only, not the dialog;
    // the second receives the result and may touch the widgets.
    thumbnailTask_->lancer(
        [serie, resolveur](const CancelToken& jeton) {
            // thread_local makes the marking run once per worker thread, on its first load; the
            // comma expression only supplies a value to initialise with.
            thread_local const bool marque = (reglages::marquerFilDeFond(), true);
            (void)marque;
            ResultatVignettes r;
            r.photos = serie;
            print::RessourcesImpression ressources;
            // The resources are prepared for the whole series before the first render and checked
            // again after the last one.
            if (!ressources.preparer(serie, nullptr)) return r;
            for (const PhotoRecord& photo : serie) {
                if (jeton.cancelled()) return r;
                QImage image = print::apercuFidelePlanche(photo, kVignetteCote, resolveur, &jeton);
                // Only reduces: 1200 x 800 becomes 600 x 400, while a smaller image keeps its
                // size.
                if (!image.isNull() && std::max(image.width(), image.height()) > kVignetteCote)
                    image = image.scaled(kVignetteCote, kVignetteCote, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                r.icones.append(stripIcon(image));
                // A null image is appended too, otherwise every later thumbnail would slide onto
                // the wrong photo.
                r.images.append(image);
            }
            r.valide = !jeton.cancelled() && ressources.valider(nullptr) && ressources.correspondA(serie, true);
            return r;
        },
        [this, generation](const ResultatVignettes& r) {
            if (!r.valide || thumbnailGeneration != generation) return;
            // The photo list may have changed while the task ran, without a new load; thumbnails
            // are kept only if its first entries are still the ones rendered.
            if (!impression_detail::memesPhotos(photos.mid(0, r.photos.size()), r.photos)) return;
            fillPhotoStrip(r.images, r.icones);
        });
}

}  // namespace vantorel
