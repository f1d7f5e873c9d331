// The report of a finished automatic batch: what was set and left alone,
// the photos to check with their thumbnails, and the way back.
#include "ui/auto/auto_edit_dialog.h"

#include "auto/vues/autovignettes.h"
#include "metadata/formulation_comptes.h"
#include "ui/shell/widgets/theme.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>

namespace vantorel {

namespace rapport_auto {

// Numbers the reports, so that a late thumbnail never lands in another
// report's list. Interface thread only.
std::uint64_t gCompteurRapports = 0;

// Key of the Qt property in which a list keeps the number of its own report; buildReportDialog
// writes it and itemDuRapport compares it.
const char kProprieteGeneration[] = "arlGenerationRapport";

QLabel* libelleEnrobe(const QString& texte, QWidget* parent) {
    auto* l = new QLabel(texte, parent);
    l->setWordWrap(true);
    return l;
}

// The first sentence appears even when regles is 0; the other two need a count above zero. With
// 22, 3 and 1 the text has three sentences; with 5, 0, 0 and annule set, it is the cancellation
// notice followed by the count of 5.
QString resume(int regles, int dejaRetouchees, int illisibles, bool annule) {
    QString texte = AutoEditDialog::tr("%1 %2.").arg(compteEtNom(regles, AutoEditDialog::tr("photo")),
                                                     accorderAdjectif(regles, AutoEditDialog::tr("réglée")));
    if (annule) texte = AutoEditDialog::tr("Lot annulé. ") + texte;
    // The number goes through QString::number because the form of arg that fills several places at
    // once takes strings, not integers.
    if (dejaRetouchees > 0)
        texte += AutoEditDialog::tr(" %1 déjà %2, %3 %4.")
                     .arg(QString::number(dejaRetouchees),
                          accorderAdjectif(dejaRetouchees, AutoEditDialog::tr("retouchée")),
                          accorderAdjectif(dejaRetouchees, AutoEditDialog::tr("laissée")),
                          accorderAdjectif(dejaRetouchees, AutoEditDialog::tr("intacte")));
    if (illisibles > 0)
        texte += AutoEditDialog::tr(" %1 %2, non %3.")
                     .arg(compteEtNom(illisibles, AutoEditDialog::tr("aperçu")),
                          accorderAdjectif(illisibles, AutoEditDialog::tr("illisible")),
                          accorderAdjectif(illisibles, AutoEditDialog::tr("modifiée")));
    return texte;
}

// The one record whose file is that path; null when none or several match.
const PhotoRecord* photoDuFichier(const std::vector<PhotoRecord>& photos, const QString& fichier) {
    // The comparison is exact, on UTF-8 text: two spellings of one file, such as a link and its
    // target, do not match.
    const std::string chemin = fichier.toStdString();
    const PhotoRecord* trouvee = nullptr;
    for (const PhotoRecord& p : photos) {
        if (p.file_path.str() != chemin) continue;
        // With two records on one file, picking either could pair the thumbnail with the resources
        // of the wrong one, so the search gives up and the caller goes on without a record.
        if (trouvee != nullptr) return nullptr;
        // The address points into the caller's vector, so it holds only while that vector lives
        // and does not change. lancerVignettes uses it within the same loop turn and captures none
        // of it in its callbacks.
        trouvee = &p;
    }
    return trouvee;
}

// The item still belongs to this report's list.
QListWidgetItem* itemDuRapport(const QPointer<QListWidget>& liste, std::uint64_t numero, int j) {
    // The null test must come first, since the next one reads through the pointer. A list without
    // the property reads as 0, which matches no report because numbering starts at 1.
    if (liste.isNull() || liste->property(kProprieteGeneration).toULongLong() != numero || j >= liste->count())
        return nullptr;
    return liste->item(j);
}

// Starts one background read per photo to check. Position j ties the name, the file, the settings
// and the row of the list together, so the rows must already exist in that same order.
void lancerVignettes(QListWidget* liste, std::uint64_t numero, const QStringList& aVerifier,
                     const QStringList& fichiers, const QStringList& reglages,
                     const std::vector<PhotoRecord>& photos) {
    // The shortest of the three lists sets the number of reads. Two names with no files or
    // settings give 0: the rows stay as plain text and nothing is read.
    const int n = int(std::min({aVerifier.size(), fichiers.size(), reglages.size()}));
    // The callbacks may run after the dialog has closed. They hold this guarded pointer, which
    // turns null when the list is destroyed, where a raw pointer would dangle.
    const QPointer<QListWidget> garde(liste);
    for (int j = 0; j < n; ++j) {
        const PhotoRecord* photo = photoDuFichier(photos, fichiers[j]);
        autovignettes::lancerLecture(
            QPointer<QObject>(liste), fichiers[j], reglages[j].toStdString(), 96,
            [garde, numero, j](const QImage& image) {
                QListWidgetItem* item = itemDuRapport(garde, numero, j);
                // An empty image leaves the row as it was, name and reason without an icon.
                if (item == nullptr || image.isNull()) return;
                // Scaling keeps the proportions: a 96 by 64 image becomes 48 by 32. The callback
                // receives a QImage and makes the QPixmap here, which requires it to run on the
                // interface thread.
                item->setIcon(QIcon(QPixmap::fromImage(
                    image.scaled(QSize(48, 48), Qt::KeepAspectRatio, Qt::SmoothTransformation))));
            },
            photo != nullptr ? photo->resources : nullptr, photo != nullptr ? photo->id : -1,
            [garde, numero, j](const QString& message) {
                QListWidgetItem* item = itemDuRapport(garde, numero, j);
                if (item == nullptr) return;
                // A failed read removes any icon set earlier and puts the reason in the tooltip,
                // so that the row does not show a picture the message contradicts.
                item->setIcon(QIcon());
                item->setToolTip(message);
            });
    }
}

}  // namespace rapport_auto

// Returns the dialog without showing it; with a null parent, the caller must delete it. aVerifier
// decides whether the list of photos appears. raisons, fichiers and reglages follow its order and
// may be shorter: a missing entry costs that row its reason or its thumbnail, not its line.
QDialog* AutoEditDialog::buildReportDialog(int regles, int dejaRetouchees, int illisibles,
                                           const QStringList& aVerifier, const QStringList& raisons, bool annule,
                                           const QString& libelle, QWidget* parent, const QStringList& fichiers,
                                           const QStringList& reglages, std::function<void()> retour,
                                           const std::vector<PhotoRecord>& photos,
                                           const QString& etiquetteHistorique) {
    auto* dialogue = new QDialog(parent);
    dialogue->setObjectName(QStringLiteral("autoEditRapport"));
    dialogue->setWindowTitle(tr("Mode auto, rapport"));
    dialogue->setMinimumWidth(460);
    auto* disposition = new QVBoxLayout(dialogue);

    disposition->addWidget(
        rapport_auto::libelleEnrobe(rapport_auto::resume(regles, dejaRetouchees, illisibles, annule), dialogue));

    if (!aVerifier.isEmpty()) {
        disposition->addWidget(rapport_auto::libelleEnrobe(
            tr("%1 à vérifier (la base est posée, mais la scène sort du domaine fiable)%2:")
                .arg(compteEtNom(int(aVerifier.size()), tr("photo")), theme::kNbsp),
            dialogue));
        auto* liste = new QListWidget(dialogue);
        liste->setIconSize(QSize(48, 48));
        liste->setSelectionMode(QAbstractItemView::NoSelection);
        liste->setMaximumHeight(220);
        for (int j = 0; j < aVerifier.size(); ++j) {
            // The bounds test comes before the access, because raisons may hold fewer entries than
            // aVerifier.
            const bool avecRaison = j < raisons.size() && !raisons[j].isEmpty();
            liste->addItem(avecRaison ? tr("%1%2: %3").arg(aVerifier[j], theme::kNbsp, raisons[j]) : aVerifier[j]);
        }
        // Incremented before use, so the first report is number 1 and 0 stays free to mean a list
        // without a number.
        const std::uint64_t numero = ++rapport_auto::gCompteurRapports;
        liste->setProperty(rapport_auto::kProprieteGeneration, QVariant::fromValue<qulonglong>(numero));
        disposition->addWidget(liste);
        // Launched after the rows and the number are in place: a callback looks up both, and would
        // drop its image if either were missing.
        rapport_auto::lancerVignettes(liste, numero, aVerifier, fichiers, reglages, photos);
        disposition->addWidget(rapport_auto::libelleEnrobe(
            libelle.isEmpty()
                ? tr("Aucun tri automatique%1: à vous de juger (la liste ci-dessus suffit à les retrouver).")
                      .arg(theme::kNbsp)
                : tr("Libellé «\u00a0%1\u00a0» posé sur ces photos pour les retrouver dans la grille.").arg(libelle),
            dialogue));
    }

    // With no photo set there is nothing to go back to, so neither this note nor the button
    // further down appears.
    if (regles > 0) {
        // The label the batch wrote, when the caller knows it.
        const QString note =
            etiquetteHistorique.isEmpty()
                ? tr("Pour revenir en arrière photo par photo%1: chaque photo réglée porte un point «\u00a0" "Base "
                     "automatique\u00a0» ou «\u00a0Retouche auto\u00a0» dans son historique de Développement, "
                     "l'état d'avant juste en dessous.")
                      .arg(theme::kNbsp)
                : tr("Pour revenir en arrière photo par photo%1: chaque photo réglée porte un point «\u00a0%2\u00a0» "
                     "dans son historique de Développement, l'état d'avant juste en dessous.")
                      .arg(theme::kNbsp, etiquetteHistorique);
        QLabel* retourNote = rapport_auto::libelleEnrobe(note, dialogue);
        retourNote->setObjectName(QStringLiteral("autoEditRapportRetour"));
        disposition->addWidget(retourNote);
    }

    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok, dialogue);
    // Only the text of the Ok button changes. It keeps its accepting role, so a click still
    // reaches the accepted signal connected below.
    QPushButton* fermer = boutons->button(QDialogButtonBox::Ok);
    fermer->setText(tr("Fermer"));
    // This font is a copy used for measuring and is not set on the button, which receives just a
    // minimum width: the text in semi-bold at the theme's size, plus 40 pixels.
    QFont police = fermer->font();
    police.setWeight(QFont::DemiBold);
    police.setPixelSize(theme::detail::gJetons.fontcmd);
    fermer->setMinimumWidth(QFontMetrics(police).horizontalAdvance(fermer->text()) + 40);
    QObject::connect(boutons, &QDialogButtonBox::accepted, dialogue, &QDialog::accept);
    // The callback is tested as well as the count, because calling an empty std::function throws.
    if (regles > 0 && retour) {
        // The reset role triggers neither accepted nor rejected in the button box, so the click
        // handler has to close the dialog itself.
        QPushButton* revenir = boutons->addButton(
            regles == 1 ? tr("Revenir en arrière sur cette photo") : tr("Revenir en arrière sur ces photos"),
            QDialogButtonBox::ResetRole);
        revenir->setObjectName(QStringLiteral("autoEditRevenirButton"));
        revenir->setToolTip(tr("Restaure les réglages d'avant ce lot, sauf sur les photos retouchées depuis."));
        // The callback runs first and the dialog closes afterwards, so retour must not delete the
        // dialog. Both buttons end in accept: the result code does not tell whether the batch was
        // undone.
        QObject::connect(revenir, &QPushButton::clicked, dialogue, [dialogue, retour = std::move(retour)] {
            retour();
            dialogue->accept();
        });
    }
    disposition->addWidget(boutons);
    return dialogue;
}

// Sample report with made-up counts and two names. Without files or settings no thumbnail is read,
// and the callback does nothing but is not empty, so the button to go back still shows.
QDialog* AutoEditDialog::demoReport() {
    return buildReportDialog(22, 3, 1, {QStringLiteral("DSC04231.ARW"), QStringLiteral("DSC04250.ARW")},
                             {tr("lumière mixte"), tr("exposition extrême (1,8 IL demandés)")}, false, QString(),
                             nullptr, {}, {}, [] {}, {});
}

}  // namespace vantorel
