// The shortcuts page: one key-sequence editor per window action, a search,
// the defaults put back, and the page's step of apply.

#include "ui/shell/preferences/preferences_dialog.h"

#include "ui/shell/commands/cle_raccourci.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"

#include <QAction>
#include <QFormLayout>
#include <QHash>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QVBoxLayout>

namespace vantorel {

namespace {

// Drops the mnemonic marks, so "&Ouvrir" is labelled "Ouvrir"; the text is taken by value and the
// action keeps its own.
QString sansEsperluettes(QString texte) { return texte.remove(QLatin1Char('&')); }

// Settings key of an action's shortcut. appliquerRaccourcis tests, writes and removes through it;
// changing the prefix would orphan the values already stored.
QString cleReglage(const QAction* action) {
    return QStringLiteral("raccourcis/") + PreferencesDialog::cleRaccourci(action);
}

}  // namespace

// The qualifier matters: inside this member the bare name would find the member itself and recurse
// without end.
QString PreferencesDialog::cleRaccourci(const QAction* action) { return vantorel::cleRaccourci(action); }

// Builds the page with an empty form; setRaccourcisActions adds the rows later and needs
// formeRaccourcis and its layout to exist. The conflict note stays hidden until
// appliquerRaccourcis finds something to report.
QWidget* PreferencesDialog::buildShortcutsPage() {
    auto* page = new QWidget(this);
    auto* colonne = new QVBoxLayout(page);
    auto* recherche = new QLineEdit(page);
    recherche->setObjectName(QStringLiteral("raccourcisRecherche"));
    recherche->setPlaceholderText(tr("Rechercher une commande ou un raccourci"));
    recherche->setClearButtonEnabled(true);
    connect(recherche, &QLineEdit::textChanged, this, &PreferencesDialog::filtrerRaccourcis);
    colonne->addWidget(recherche);

    noteConflitsRaccourcis = new QLabel(page);
    noteConflitsRaccourcis->setObjectName(QStringLiteral("noteConflitsRaccourcis"));
    noteConflitsRaccourcis->setWordWrap(true);
    noteConflitsRaccourcis->hide();
    theme::reappliquerApparence(noteConflitsRaccourcis, [] {
        const QColor c = theme::detail::gTheme == 1 ? QColor(255, 69, 58) : QColor(201, 143, 143);
        return QStringLiteral("color:%1;").arg(c.name());
    });
    colonne->addWidget(noteConflitsRaccourcis);

    auto* defilement = new QScrollArea(page);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setWidgetResizable(true);
    formeRaccourcis = new QWidget(defilement);
    formeRaccourcisLayout = new QFormLayout(formeRaccourcis);
    // The editors' clear buttons, styled once for every row.
    formeRaccourcis->setStyleSheet(
        QStringLiteral("QKeySequenceEdit QToolButton { min-height: 0; padding: 0; margin: 0; border: none; }"));
    defilement->setWidget(formeRaccourcis);
    const QString aide = tr("Cliquez un champ puis tapez la nouvelle combinaison. Vide = aucun raccourci. Les touches "
                            "d'outil de la vue Développement (R, K, H, Y, lettres de tri…) restent fixes pour "
                            "l'instant.");
    poserAideWidget(formeRaccourcis, aide);
    poserAideWidget(defilement, aide);
    colonne->addWidget(defilement, 1);

    auto* retablir = new QPushButton(tr("Rétablir les défauts"), page);
    retablir->setObjectName(QStringLiteral("raccourcisRetablir"));
    connect(retablir, &QPushButton::clicked, this, &PreferencesDialog::retablirRaccourcisParDefaut);
    colonne->addWidget(retablir, 0, Qt::AlignLeft);
    return page;
}

// Can be called again with another list: removeRow deletes the widgets of the old rows, so
// editeursRaccourcis must be cleared before anything reads it. Does nothing until the page is
// built.
void PreferencesDialog::setRaccourcisActions(const QList<QAction*>& actions) {
    if (formeRaccourcis == nullptr || formeRaccourcisLayout == nullptr) return;
    while (formeRaccourcisLayout->rowCount() > 0) formeRaccourcisLayout->removeRow(0);
    editeursRaccourcis.clear();
    for (QAction* action : actions) {
        if (action == nullptr) continue;
        const QString libelle = sansEsperluettes(action->text());
        // An action without text gets no row, and so takes no part in the reset, the apply or the
        // conflict check.
        if (libelle.isEmpty()) continue;
        auto* editeur = new QKeySequenceEdit(action->shortcut(), formeRaccourcis);
        editeur->setClearButtonEnabled(true);
        // One combination at most: what follows the first is dropped.
        connect(editeur, &QKeySequenceEdit::keySequenceChanged, editeur, [editeur](const QKeySequence& s) {
            // "Ctrl+K, Ctrl+C" becomes "Ctrl+K". Setting it emits the signal once more, but the
            // count is then 1 and the recursion ends.
            if (s.count() > 1) editeur->setKeySequence(QKeySequence(s[0]));
        });
        formeRaccourcisLayout->addRow(libelle, editeur);
        editeursRaccourcis.append({action, editeur});
    }
}

// Hides rows without touching their editors: a hidden row still takes part in the reset and in
// appliquerRaccourcis.
void PreferencesDialog::filtrerRaccourcis(const QString& texte) {
    for (const auto& [action, editeur] : std::as_const(editeursRaccourcis)) {
        const bool visible = texte.isEmpty() || action->text().contains(texte, Qt::CaseInsensitive) ||
                             editeur->keySequence().toString(QKeySequence::NativeText).contains(texte, Qt::CaseInsensitive);
        if (formeRaccourcisLayout->isRowVisible(editeur) != visible) formeRaccourcisLayout->setRowVisible(editeur, visible);
    }
}

// Fills the editors only; actions and settings keep their shortcuts until appliquerRaccourcis
// runs. Without a defautRaccourci property the text is empty, and so is the editor.
void PreferencesDialog::retablirRaccourcisParDefaut() {
    for (const auto& [action, editeur] : std::as_const(editeursRaccourcis)) {
        if (action == nullptr) continue;
        editeur->setKeySequence(
            QKeySequence::fromString(action->property("defautRaccourci").toString(), QKeySequence::NativeText));
    }
}

// Works in two passes, because a conflict can involve a row further down: the first groups action
// keys by sequence, the second applies the rows whose sequence is theirs alone. Rows in conflict
// keep their previous shortcut and stored value.
void PreferencesDialog::appliquerRaccourcis(QSettings& r) {
    // Action keys by portable text, in row order of first appearance.
    QStringList textes;
    QHash<QString, QStringList> groupes;
    for (const auto& [action, editeur] : std::as_const(editeursRaccourcis)) {
        const QString t = editeur->keySequence().toString(QKeySequence::PortableText);
        // Empty sequences are not grouped, so several commands may go without a shortcut at once.
        if (t.isEmpty()) continue;
        // Tested before the next line, whose operator[] creates the entry. textes keeps the row
        // order, which a QHash does not.
        if (!groupes.contains(t)) textes << t;
        groupes[t] << cleRaccourci(action);
    }
    QStringList conflits;
    for (const QString& t : std::as_const(textes))
        if (groupes.value(t).size() > 1)
            conflits << QStringLiteral("%1 (%2)").arg(t, groupes.value(t).join(QStringLiteral(" / ")));
    if (!conflits.isEmpty()) {
        noteConflitsRaccourcis->setText(tr("Conflit, non enregistré%1: ").arg(theme::kNbsp) +
                                        conflits.join(QStringLiteral(" · ")));
        noteConflitsRaccourcis->show();
    } else {
        noteConflitsRaccourcis->clear();
        noteConflitsRaccourcis->hide();
    }
    for (const auto& [action, editeur] : std::as_const(editeursRaccourcis)) {
        const QKeySequence s = editeur->keySequence();
        const QString t = s.toString(QKeySequence::PortableText);
        if (!t.isEmpty() && groupes.value(t).size() > 1) continue;
        const QString cle = cleReglage(action);
        // An unchanged action with no stored value needs nothing. With a stored one the row goes
        // on, so the settings follow even when the action already has the sequence.
        if (s == action->shortcut() && !r.contains(cle)) continue;
        action->setShortcut(s);
        if (t == action->property("defautRaccourci").toString())
            r.remove(cle);
        else
            r.setValue(cle, t);
    }
}

}  // namespace vantorel
