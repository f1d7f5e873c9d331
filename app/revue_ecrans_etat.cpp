/*
 * Turns live Qt widgets into Markdown: PNG pictures, with tables of the controls and indented
 * lists of the menu entries found in them. Results go to one shared list of lines, and the
 * pictures are numbered from one counter. A capture waits for its widget to show, pauses, saves
 * the picture, then walks the child widgets, sorts the entries into rows and appends the table. A
 * menu is popped up and captured the same way, then its submenus by recursion. The waits run
 * nested event loops, so widgets can vanish meanwhile. The first refused picture raises a stop
 * flag, after which later captures return at once.
 */
#include "app/revue_ecrans_etat.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <cstdio>

#include "app/options_programme.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/tool_rail.h"

namespace vantorel {

// Named after the file: the program's sources are compiled in batches.
namespace revue_ecrans_etat {

// Markup tags of labels and tooltips.
QString sansBalises(QString texte) {
    // The pattern also spans line breaks inside a tag; a "<" with no ">" after it stays in the
    // text.
    static const QRegularExpression balise(QStringLiteral("<[^>]*>"));
    return texte.remove(balise);
}

QString aideDe(const QWidget* w) {
    const QString aide = texteNettoye(sansBalises(w->toolTip()));
    return aide.isEmpty() ? QStringLiteral("-") : aide;
}

// The parts of compound controls, never listed on their own.
bool estComposite(const QObject* o) {
    // qobject_cast accepts subclasses, so check boxes, radio buttons and tool buttons all count
    // through QAbstractButton.
    return qobject_cast<const QAbstractButton*>(o) != nullptr || qobject_cast<const QComboBox*>(o) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(o) != nullptr || qobject_cast<const SliderRow*>(o) != nullptr ||
           qobject_cast<const QLineEdit*>(o) != nullptr;
}

// Climbs the whole parent chain, not just the direct parent: the line edit inside a spin box is
// dropped, and so is a label nested deeper in a SliderRow. The climb stops before portee, so a
// scope that is itself a compound control still has its parts listed.
bool dansComposite(const QWidget* w, const QWidget* portee) {
    for (const QWidget* p = w->parentWidget(); p != nullptr && p != portee; p = p->parentWidget())
        if (estComposite(p)) return true;
    return false;
}

QString libelleBouton(const QAbstractButton* b) {
    QString t = texteNettoye(b->text());
    if (t.isEmpty()) t = QStringLiteral("(icône seule)");
    if (b->isCheckable() && b->isChecked()) t += QStringLiteral(" [actif]");
    if (!b->isEnabled()) t += QStringLiteral(" [grisé]");
    return t;
}

// DelayedPopup is Qt's default mode, so a tool button set to another mode counts as a menu button
// even while menu() is null.
bool boutonAMenu(const QAbstractButton* b) {
    if (const auto* outil = qobject_cast<const QToolButton*>(b))
        return outil->menu() != nullptr || outil->popupMode() != QToolButton::DelayedPopup;
    if (const auto* poussoir = qobject_cast<const QPushButton*>(b)) return poussoir->menu() != nullptr;
    return false;
}

// The entries of one kept candidate (several for the tool rail), appended.
void ajouterEntrees(const QWidget* w, const QWidget* portee, QList<EntreeInventaire>& entrees) {
    // Positions are relative to portee so that entries from different parents can be sorted
    // together. mapTo needs an ancestor of w, which the walk down from portee provides.
    const QPoint pos = w->mapTo(portee, QPoint(0, 0));
    auto ajouter = [&](const QString& type, const QString& libelle) {
        entrees.append(EntreeInventaire{pos.y(), pos.x(), type, libelle, aideDe(w)});
    };
    // The first matching branch wins, so the order matters: QCheckBox and QRadioButton derive from
    // QAbstractButton and would be listed as plain buttons if tested after it. A widget that
    // matches no branch adds nothing, but its children are still walked.
    if (const auto* rangee = qobject_cast<const SliderRow*>(w)) {
        ajouter(QStringLiteral("curseur"), texteNettoye(rangee->displayedLabel()));
    } else if (const auto* c = qobject_cast<const QCheckBox*>(w)) {
        ajouter(QStringLiteral("case"),
                texteNettoye(c->text()) + (c->isChecked() ? QStringLiteral(" [cochée]") : QString()));
    } else if (const auto* o = qobject_cast<const QRadioButton*>(w)) {
        ajouter(QStringLiteral("option"), texteNettoye(o->text()));
    } else if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
        ajouter(boutonAMenu(b) ? QStringLiteral("bouton à menu") : QStringLiteral("bouton"), libelleBouton(b));
    } else if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
        QStringList choix;
        for (int i = 0; i < combo->count(); ++i) choix << texteNettoye(combo->itemText(i));
        ajouter(QStringLiteral("menu déroulant"), texteNettoye(combo->currentText()) + QStringLiteral(" (choix") +
                                                      theme::kNbsp + QStringLiteral(": ") +
                                                      choix.join(QStringLiteral(" / ")) + QStringLiteral(")"));
    } else if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w)) {
        ajouter(QStringLiteral("champ numérique"), texteNettoye(spin->text()));
    } else if (const auto* champ = qobject_cast<const QLineEdit*>(w)) {
        const QString t = texteNettoye(champ->text());
        ajouter(QStringLiteral("champ"), t.isEmpty() ? texteNettoye(champ->placeholderText()) : t);
    } else if (const auto* s = qobject_cast<const QAbstractSlider*>(w)) {
        // A slider shows no text of its own, hence the accessible name. Sliders inside a SliderRow
        // never get here, as the row speaks for them. QScrollBar is a QAbstractSlider too, so a
        // visible scroll bar is listed.
        const QString nom = texteNettoye(s->accessibleName());
        ajouter(QStringLiteral("curseur"), nom.isEmpty() ? QStringLiteral("(sans libellé)") : nom);
    } else if (const auto* onglets = qobject_cast<const QTabBar*>(w)) {
        QStringList textes;
        for (int i = 0; i < onglets->count(); ++i) textes << texteNettoye(onglets->tabText(i));
        ajouter(QStringLiteral("onglets"), textes.join(QStringLiteral(" / ")));
    } else if (const auto* liste = qobject_cast<const QListWidget*>(w)) {
        QStringList textes;
        for (int i = 0; i < std::min(liste->count(), 40); ++i) textes << texteNettoye(liste->item(i)->text());
        ajouter(QStringLiteral("liste"), textes.join(QStringLiteral(" / ")));
    } else if (const auto* rail = qobject_cast<const ToolRail*>(w)) {
        // The tools are not looked up as widgets: each one yields an entry at the rail's own
        // position, with its shortcut in the help column. Compared with each other they tie, which
        // leaves them in the rail's order.
        for (const ToolRail::Tool& outil : rail->tools())
            entrees.append(EntreeInventaire{pos.y(), pos.x(), QStringLiteral("outil du rail"),
                                            texteNettoye(outil.label),
                                            outil.shortcut.isEmpty() ? QStringLiteral("-") : outil.shortcut});
    } else if (const auto* texte = qobject_cast<const QLabel*>(w)) {
        QString t = texte->text();
        if (t.contains(QLatin1Char('<'))) t = sansBalises(t);
        t = texteNettoye(t);
        if (!t.isEmpty()) ajouter(QStringLiteral("texte"), t);
    }
}

// Depth first, parent before children; portee itself is never listed. isVisibleTo ignores whether
// portee is shown, so only what is hidden below it is left out. The recursion goes on under
// skipped widgets, and each descendant is tested on its own.
void parcourir(const QWidget* w, const QWidget* portee, QList<EntreeInventaire>& entrees) {
    for (const QObject* enfant : w->children()) {
        const auto* widget = qobject_cast<const QWidget*>(enfant);
        if (widget == nullptr) continue;
        if (widget->isVisibleTo(portee) && widget->width() >= 2 && widget->height() >= 2 &&
            !dansComposite(widget, portee))
            ajouterEntrees(widget, portee, entrees);
        parcourir(widget, portee, entrees);
    }
}

void ecrireErreur(const QString& message) {
    const QByteArray octets = message.toUtf8();
    std::fwrite(octets.constData(), 1, std::size_t(octets.size()), stderr);
    std::fflush(stderr);
}

}  // namespace revue_ecrans_etat

// The leading empty line ends a table or paragraph written just before. The heading bears no
// number, unlike that of a successful picture.
QStringList lignesPreuveAbsente(const QString& titre, const QString& raison) {
    return {QString(), QStringLiteral("## ") + titre + theme::kNbsp + QStringLiteral(": preuve absente"), raison};
}

QString texteNettoye(const QString& texte) {
    QString t = texte;
    // "&" marks the keyboard mnemonic, while a line break or "|" would cut a Markdown table row or
    // cell. For example "&Ouvrir | Fermer" becomes "Ouvrir / Fermer".
    t.remove(QLatin1Char('&'));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.replace(QLatin1Char('|'), QLatin1Char('/'));
    return t.simplified();
}

namespace {
// A nested event loop rather than a sleep, so painting, layout and timers go on. Any of that code
// may change or delete what the caller holds.
void boucler(int ms) {
    QEventLoop boucle;
    QTimer::singleShot(ms, ms >= 2000 ? Qt::CoarseTimer : Qt::PreciseTimer, &boucle, &QEventLoop::quit);
    boucle.exec();
}
}  // namespace

void patienter(int ms) {
    // poseRevue is a ceiling: at 50, a pause of 200 ms lasts 50 and one of 20 stays 20. A negative
    // value leaves pauses as asked.
    const int pose = demarrage::optionsProgramme().poseRevue;
    boucler(pose >= 0 ? std::min(ms, pose) : ms);
}

// Tests before waiting, then about every 20 ms, and once more after the deadline, so a delay of 0
// still gets one test. It calls boucler directly, so poseRevue does not shorten it. With 5 ms left
// the step is 5; the floor of 1 covers a deadline passed since the loop test.
bool attendreQue(const std::function<bool()>& condition, int delai) {
    QElapsedTimer ecoule;
    ecoule.start();
    while (ecoule.elapsed() < delai) {
        if (condition()) return true;
        boucler(int(std::min<qint64>(20, std::max<qint64>(1, delai - ecoule.elapsed()))));
    }
    return condition();
}

// Reads the actions without opening anything. A submenu's lines follow its entry, indented two
// spaces more per level, which Markdown renders as a nested list. A hidden action hides its
// submenu too.
QStringList lignesMenu(const QMenu* menu, int profondeur) {
    QStringList lignes;
    if (menu == nullptr) return lignes;
    const QString retrait(2 * profondeur, QLatin1Char(' '));
    for (const QAction* action : menu->actions()) {
        if (!action->isVisible()) continue;
        if (action->isSeparator()) {
            lignes << retrait + QStringLiteral("- ---");
        } else {
            const QString texte = texteNettoye(action->text());
            QString ligne = retrait + QStringLiteral("- ") + texte;
            if (!action->shortcut().isEmpty())
                ligne +=
                    QStringLiteral(" (") + action->shortcut().toString(QKeySequence::NativeText) + QStringLiteral(")");
            if (action->isCheckable())
                ligne += action->isChecked() ? QStringLiteral(" [cochée]") : QStringLiteral(" [case]");
            if (!action->isEnabled()) ligne += QStringLiteral(" [grisée]");
            const QString aide = texteNettoye(action->toolTip());
            // QAction falls back on its own text when no tooltip was set, so a tip equal to the
            // label is left out.
            if (!aide.isEmpty() && aide != texte) ligne += theme::kNbsp + QStringLiteral(": ") + aide;
            lignes << ligne;
        }
        if (const auto* sous = action->menu<QMenu*>()) lignes << lignesMenu(sous, profondeur + 1);
    }
    return lignes;
}

// Tops less than 7 pixels apart count as one row, read left to right: (x 50, y 104) comes before
// (x 200, y 100). This is not transitive: y 0 and 5 share a row, 5 and 10 too, but 0 and 10 do
// not.
bool avantParRangee(const EntreeInventaire& a, const EntreeInventaire& b) {
    if (std::abs(a.y - b.y) < 7) return a.x < b.x;
    return a.y < b.y;
}

// std::sort and std::stable_sort require a strict weak ordering, which avantParRangee is not. This
// merge is bounded by its indexes alone, so whatever the comparison answers it ends and keeps each
// entry exactly once.
void trierParRangees(QList<EntreeInventaire>& entrees) {
    // Runs of width 1, 2, 4... merged left to right; on a tie the left run's
    // entry goes first.
    const qsizetype n = entrees.size();
    QList<EntreeInventaire> tampon(n);
    for (qsizetype largeur = 1; largeur < n; largeur *= 2) {
        for (qsizetype debut = 0; debut < n; debut += 2 * largeur) {
            // Clamping handles a short last run: with 5 entries and width 2, the run starting at 4
            // has milieu and fin both 5, so its single entry is just copied.
            const qsizetype milieu = std::min(debut + largeur, n);
            const qsizetype fin = std::min(debut + 2 * largeur, n);
            qsizetype i = debut, j = milieu, k = debut;
            while (i < milieu && j < fin)
                tampon[k++] = avantParRangee(entrees[j], entrees[i]) ? entrees[j++] : entrees[i++];
            while (i < milieu) tampon[k++] = entrees[i++];
            while (j < fin) tampon[k++] = entrees[j++];
        }
        // The runs cover all n slots, so the buffer is complete here and the old content left in
        // it is overwritten by the next pass.
        entrees.swap(tampon);
    }
}

QList<EntreeInventaire> inventaireControles(const QWidget* portee) {
    QList<EntreeInventaire> entrees;
    if (portee != nullptr) revue_ecrans_etat::parcourir(portee, portee, entrees);
    return entrees;
}

QStringList tableInventaire(const QList<EntreeInventaire>& entrees) {
    if (entrees.isEmpty()) return {QStringLiteral("(aucune commande ni texte)")};
    QStringList lignes{QStringLiteral("| Type | Libellé tel qu'affiché | Aide au survol |"),
                       QStringLiteral("|---|---|---|")};
    // The three-argument arg() substitutes in one pass, so a label that contains "%1" is printed
    // as it is.
    for (const EntreeInventaire& e : entrees)
        lignes << QStringLiteral("| %1 | %2 | %3 |").arg(e.type, e.libelle, e.aide);
    return lignes;
}

// Without a given scope the inventory covers the pictured widget. A scope that was given but
// destroyed during the waits counts as an absent proof; it is not replaced by cible.
void EtatTour::capturer(QWidget* cibleDonnee, const QString& identifiant, const QString& titre, QWidget* porteeDonnee) {
    if (arrete) return;
    // Deferred events may destroy the widgets while the loop runs.
    const QPointer<QWidget> cible(cibleDonnee);
    const QPointer<QWidget> portee(porteeDonnee);
    const auto absente = [&] {
        lignes << lignesPreuveAbsente(titre, QStringLiteral("Widget réel non visible") + theme::kNbsp +
                                                 QStringLiteral("; état non conforme à la recette."));
    };
    const auto visible = [&cible] {
        return cible != nullptr && cible->isVisible() && cible->width() >= 2 && cible->height() >= 2;
    };
    if (cible == nullptr || !attendreQue(visible, delaiVisible)) {
        absente();
        return;
    }
    patienter(200);
    // The pause ran the event loop, so both pointers are checked again before use.
    if (cible == nullptr || (porteeDonnee != nullptr && portee == nullptr)) {
        absente();
        return;
    }

    // Counted only once the widget is ready, so absent proofs leave no gap. With numero at 1 and
    // identifier "import" the name is "01-import.png".
    ++numero;
    const QString nom = QStringLiteral("%1").arg(numero, 2, 10, QLatin1Char('0')) + QLatin1Char('-') + identifiant +
                        QStringLiteral(".png");
    QFile fichier(dossier + QLatin1Char('/') + nom);
    // NewOnly makes opening fail when the file exists, so a picture is never overwritten; a name
    // already taken is treated as a refused write.
    bool ecrit = fichier.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    // flush() pushes out buffered bytes, so a write error shows here and not unnoticed at close.
    if (ecrit) ecrit = cible->grab().save(&fichier, "PNG", kQualitePngRevue) && fichier.flush();
    if (!ecrit) {
        arrete = true;
        revue_ecrans_etat::ecrireErreur(
            QStringLiteral("ARL_REVUE_ECRANS : écriture PNG refusée, arrêt des écritures\n"));
        lignes << lignesPreuveAbsente(titre, QStringLiteral("Écriture PNG refusée."));
        return;
    }
    fichier.close();

    lignes << QString() << QStringLiteral("## ") + QString::number(numero) + QStringLiteral(". ") + titre << QString()
           << QStringLiteral("![") + titre + QStringLiteral("](") + nom + QStringLiteral(")") << QString();
    QList<EntreeInventaire> entrees = inventaireControles(portee != nullptr ? portee.data() : cible.data());
    trierParRangees(entrees);
    lignes << tableInventaire(entrees);
}

// vus, when given, holds the menus already treated, so one reachable by several paths is recorded
// once and a cycle ends.
void EtatTour::menuTexte(QMenu* menuDonne, const QString& identifiant, const QString& titre, QSet<QMenu*>* vus) {
    if (menuDonne == nullptr || arrete) return;
    if (vus != nullptr) {
        if (vus->contains(menuDonne)) return;
        vus->insert(menuDonne);
    }
    const QPointer<QMenu> menu(menuDonne);
    // popup() returns at once, where exec() would block until the menu closed. A submenu arrives
    // here already opened by its parent's loop.
    if (!menu->isVisible()) menu->popup(fenetre != nullptr ? fenetre->mapToGlobal(QPoint(40, 30)) : QPoint(40, 30));
    const bool montre =
        attendreQue([&menu] { return menu != nullptr && menu->isVisible() && menu->width() >= 2; }, delaiVisible);
    if (!montre) {
        lignes << lignesPreuveAbsente(titre, QStringLiteral("Menu réel non visible."));
    } else {
        capturer(menu, identifiant, titre, nullptr);
        // A refused picture stops the recording here, as it stops every later call.
        if (menu != nullptr && !arrete) lignes << lignesMenu(menu, 0);
        int k = 0;
        // Guarded copies, because the waits in the loop below let the menu rebuild or delete its
        // actions.
        QList<QPointer<QAction>> actions;
        if (menu != nullptr && !arrete)
            for (QAction* a : menu->actions()) actions << QPointer<QAction>(a);
        for (const QPointer<QAction>& action : actions) {
            if (menu == nullptr || arrete) break;
            if (action == nullptr || !action->isVisible()) continue;
            const QPointer<QMenu> sous(action->menu<QMenu*>());
            if (sous == nullptr) continue;
            const QRect r = menu->actionGeometry(action);
            // Near the right edge, halfway down the entry: a menu 180 wide with an entry from 40
            // to 61 gives (176, 50).
            const QPoint point(std::max(0, menu->width() - 4), std::max(0, (r.top() + r.bottom()) / 2));
            sous->popup(menu->mapToGlobal(point));
            if (attendreQue([&sous] { return sous != nullptr && sous->isVisible() && sous->width() >= 2; }, delaiVisible)) {
                // Counts only submenus that did show; nested ones chain their suffixes, as in
                // "x-sous-1-sous-2".
                ++k;
                const QString texte = action != nullptr ? texteNettoye(action->text()) : QString();
                menuTexte(sous, identifiant + QStringLiteral("-sous-") + QString::number(k),
                          titre + QStringLiteral(" / ") + texte, vus);
            }
            // Also covers a submenu that never showed properly or that vus made the recursive call
            // skip, since neither was closed there.
            if (sous != nullptr) sous->close();
        }
    }
    if (menu != nullptr) menu->close();
    patienter(100);
}

}  // namespace vantorel
