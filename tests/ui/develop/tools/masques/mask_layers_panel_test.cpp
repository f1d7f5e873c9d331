// The mask layers panel: rows against settings indices, reordering, refresh
// in place against rebuild, selection, renaming, keys, the rows' texts and
// buttons, drop slots with their marker, the header's drag start, and drops
// taken only while the panel's own drag runs.

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "tests/ui/develop/core_support.h"
#include "tests/ui/develop/volets_support.h"
#include "ui/develop/tools/masques/mask_layers_panel.h"
#include "ui/shell/widgets/theme.h"

// These printers stand outside the unnamed namespace because GoogleTest finds PrintTo in the
// namespace of the printed type, and Qt's types are in the global one.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(QStringLiteral(" | ")).toStdString() << ']'; }

namespace {

using vantorel::MaskLayersPanel;
using Layer = MaskLayersPanel::Layer;
using Component = MaskLayersPanel::Component;

// The panel's French texts put a no-break space before a colon. The expected strings mark the
// place with %1 so that the character stays visible in the source.
const QString kNbsp = QString(QChar(0x00a0));

// Param 0 a linear gradient, 1 a mask of two components (a brush, then a
// subtracted, inverted luminance range), 2 a radial gradient named "Ciel".
QList<Layer> troisMasques() {
    // List positions are settings indices. The panel shows them from the last to the first, so
    // this mask is on the bottom row.
    Layer a;
    a.type = 0;
    Layer b;
    b.type = 2;
    // The fields are type, operation and inversion; operation 0 adds and 1 subtracts.
    b.components = {Component{2, 0, false}, Component{3, 1, true}};
    Layer c;
    c.type = 1;
    c.name = QStringLiteral("Ciel");
    // A fraction on purpose: the row shows it as 62 %, which the painting test measures.
    c.opacity = 62.4;
    return {a, b, c};
}

// Collects the blocks from top to bottom. The loop ends because rowWidget gives null past the last
// row.
QList<QWidget*> blocs(const MaskLayersPanel& p) {
    QList<QWidget*> l;
    for (int r = 0; p.rowWidget(r) != nullptr; ++r) l << p.rowWidget(r);
    return l;
}

template <class T>
T* enfant(QWidget* w, const char* nom) {
    // Gives null when no descendant has that name and type. One test uses this to show that a
    // button is absent.
    return w->findChild<T*>(QString::fromLatin1(nom));
}

QWidget* entete(const MaskLayersPanel& p, int row) { return enfant<QWidget>(p.rowWidget(row), "maskRowHeader"); }

// The tests index this list by component, so position 1 must be the second component of the mask.
QList<QWidget*> lignes(const MaskLayersPanel& p, int row) {
    return p.rowWidget(row)->findChildren<QWidget*>(QStringLiteral("maskComponentRow"));
}

// The caller owns the result and deletes it: the drag and drop events built below only point to
// it.
QMimeData* donneesMasque(const QByteArray& charge) {
    auto* d = new QMimeData;
    d->setData(QStringLiteral("application/x-ardelune-masque"), charge);
    return d;
}

// The fixture connects the panel's signals to a journal of short strings. One comparison then
// checks which signals came, with which values and in what order, and an unexpected extra signal
// fails it too.
class Masques : public arl_dev::DevTest {
protected:
    MaskLayersPanel panneau_;
    QStringList journal_;
    void SetUp() override {
        DevTest::SetUp();
        panneau_.resize(300, 10);
        // Builds one recorder per signal: its name, then the arguments as text, joined by blanks.
        // A boolean reads true or false, and an empty string leaves a trailing blank, so clearing
        // a name gives "nom 2 ".
        auto noter = [this](const char* nom) {
            return [this, nom](auto... a) {
                QStringList parts{QString::fromLatin1(nom)};
                (parts << ... << QVariant::fromValue(a).toString());
                journal_ << parts.join(QLatin1Char(' '));
            };
        };
        QObject::connect(&panneau_, &MaskLayersPanel::layerSelected, noter("couche"));
        QObject::connect(&panneau_, &MaskLayersPanel::visibilityToggled, noter("visible"));
        QObject::connect(&panneau_, &MaskLayersPanel::nameEdited, noter("nom"));
        QObject::connect(&panneau_, &MaskLayersPanel::duplicateRequested, noter("dupliquer"));
        QObject::connect(&panneau_, &MaskLayersPanel::deleteRequested, noter("supprimer"));
        QObject::connect(&panneau_, &MaskLayersPanel::invertToggled, noter("inverser"));
        QObject::connect(&panneau_, &MaskLayersPanel::componentSelected, noter("composante"));
        QObject::connect(&panneau_, &MaskLayersPanel::componentInvertToggled, noter("inverserComposante"));
        QObject::connect(&panneau_, &MaskLayersPanel::componentDeleteRequested, noter("retirerComposante"));
        QObject::connect(&panneau_, &MaskLayersPanel::componentAddRequested, noter("ajouterComposante"));
        QObject::connect(&panneau_, &MaskLayersPanel::expansionToggled, noter("deplier"));
        // The order is a list, which QVariant cannot turn into plain text, so it has its own
        // recorder that joins the indices with commas.
        QObject::connect(&panneau_, &MaskLayersPanel::reordered, [this](const QList<int>& ordre) {
            QStringList l;
            for (int i : ordre) l << QString::number(i);
            journal_ << QStringLiteral("ordre ") + l.join(QLatin1Char(','));
        });
    }
    // Shown with its blocks laid out.
    void montrer(const QList<Layer>& couches) {
        // The height is taken from the size hint after the layers are set, and the pending events
        // are run so that the blocks have their final geometry. The drop tests compute positions
        // from it.
        panneau_.setLayers(couches, -1, -1);
        panneau_.resize(300, panneau_.sizeHint().height());
        panneau_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panneau_));
        QApplication::processEvents();
    }
    // Sends one drag event at height y of the panel and keeps its accepted state in accepte_. A
    // type other than enter or move is sent as a drop.
    void glisserVers(QEvent::Type type, int y, QMimeData* d) {
        if (type == QEvent::DragEnter) {
            QDragEnterEvent e(QPoint(50, y), Qt::MoveAction, d, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&panneau_, &e);
            accepte_ = e.isAccepted();
        } else if (type == QEvent::DragMove) {
            QDragMoveEvent e(QPoint(50, y), Qt::MoveAction, d, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&panneau_, &e);
            accepte_ = e.isAccepted();
        } else {
            QDropEvent e(QPointF(50, y), Qt::MoveAction, d, Qt::LeftButton, Qt::NoModifier);
            // Cleared first, so that an accepted state can only come from the panel's handler.
            e.ignore();
            // The event goes straight to the panel, past the application's own handling of drops,
            // which follows a real drag. event() is protected in QWidget but public in QObject,
            // hence the cast; the call is virtual and still reaches the panel.
            static_cast<QObject&>(panneau_).event(&e);
            accepte_ = e.isAccepted();
        }
    }
    QFrame* marqueur() { return enfant<QFrame>(&panneau_, "maskDropMarker"); }
    // Overwritten by each call of glisserVers, so it has to be read before the next one.
    bool accepte_ = false;
};

TEST_F(Masques, LignesEtIndicesDeReglagesSontEnOrdreInverse) {
    panneau_.setLayers(troisMasques(), -1, -1);
    // With n masks both directions are n - 1 - i, so one table checks the two functions: 0 and 2
    // swap, 1 stays, and an index outside the list gives -1.
    struct Cas {
        int entree, sortie;
    } cas[] = {{0, 2}, {1, 1}, {2, 0}, {3, -1}, {-1, -1}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.entree);
        EXPECT_EQ(panneau_.rowToParam(c.entree), c.sortie);
        EXPECT_EQ(panneau_.paramToRow(c.entree), c.sortie);
    }
    // The top row shows the last mask of the settings.
    EXPECT_EQ(entete(panneau_, 0)->accessibleName(), QStringLiteral("Ciel"));
    // A mask without a name is labelled by its settings index plus one, not by its row.
    EXPECT_EQ(entete(panneau_, 2)->accessibleName(), QStringLiteral("Masque 1"));
    EXPECT_EQ(panneau_.libelleParDefaut(2), QStringLiteral("Masque 3"));
    EXPECT_EQ(panneau_.rowWidget(3), nullptr);
    EXPECT_EQ(panneau_.rowWidget(-1), nullptr);
    EXPECT_FALSE(panneau_.isExpandedAtRow(7));

    EXPECT_EQ(MaskLayersPanel::typesDeComposante(), (QList<int>{0, 1, 2, 3, 4}));
    // One label more than there are known types: type 7 and the negative one below both fall back
    // to the first label.
    const QStringList libelles = {"Dégradé linéaire",   "Dégradé radial",        "Pinceau",    "Plage de luminance",
                                  "Plage de couleur",   "Sélection automatique", "Profondeur", "Dégradé linéaire"};
    for (int t = 0; t < 8; ++t) EXPECT_EQ(MaskLayersPanel::libelleType(t), libelles[t]) << t;
    EXPECT_EQ(MaskLayersPanel::libelleType(-3), QStringLiteral("Dégradé linéaire"));
}

TEST_F(Masques, DeplacerUneLigneEmetLeNouvelOrdreSansToucherLaListe) {
    panneau_.setLayers(troisMasques(), -1, -1);
    // The emitted list is the new settings order, written with the old indices. Rows show 2, 1, 0
    // from the top; moving row 0 to row 2 gives 1, 0, 2, which read from the bottom is 2,0,1. A
    // target outside the rows is clamped, so 99 acts as 2, while a source outside them emits
    // nothing.
    struct Cas {
        int de, vers;
        const char* attendu;  // nullptr: nothing emitted
    } cas[] = {
        {0, 2, "ordre 2,0,1"}, {0, 99, "ordre 2,0,1"}, {1, 1, nullptr},       {2, 0, "ordre 1,2,0"},
        {1, -5, "ordre 0,2,1"}, {2, 1, "ordre 1,0,2"}, {-1, 0, nullptr},      {3, 0, nullptr},
        {2, 2, nullptr},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(QStringLiteral("%1 -> %2").arg(c.de).arg(c.vers).toStdString());
        journal_.clear();
        panneau_.moveRow(c.de, c.vers);
        EXPECT_EQ(journal_, c.attendu ? QStringList{QString::fromUtf8(c.attendu)} : QStringList{});
    }
    // The panel only asks for the move. Its own list stays as it was, which is also why the cases
    // above all start from the same order.
    EXPECT_EQ(panneau_.layers()[2].name, QStringLiteral("Ciel"));
}

TEST_F(Masques, LaMemeStructureRafraichitSurPlaceUneAutreReconstruit) {
    // The spy is connected before the first call, so it counts the initial build as well. Its
    // arguments are the number of layers, the selected mask and the selected component.
    QSignalSpy mises(&panneau_, &MaskLayersPanel::layersUpdated);
    QList<Layer> couches = troisMasques();
    panneau_.setLayers(couches, 1, 1);
    const QList<QWidget*> avant = blocs(panneau_);
    ASSERT_EQ(avant.size(), 3);
    // A QPointer turns null when its widget is destroyed, which tells a deleted block from one
    // that is only hidden.
    QList<QPointer<QWidget>> gardes;
    for (QWidget* b : avant) gardes << b;

    // Name, visibility, opacity and inversion are values shown in the rows. Changing them must
    // reach the existing widgets without replacing them.
    couches[0].name = QStringLiteral("Premier plan");
    couches[0].visible = false;
    couches[2].opacity = 12;
    couches[1].components[1].invert = false;
    panneau_.setLayers(couches, 1, 5);  // the component is past the count
    // The same pointers in the same order: nothing was rebuilt, so pointers to the rows stay valid
    // across such a refresh.
    EXPECT_EQ(blocs(panneau_), avant);
    EXPECT_EQ(panneau_.findChildren<QWidget*>(QStringLiteral("maskBlock")).size(), 3);
    EXPECT_EQ(entete(panneau_, 2)->accessibleName(), QStringLiteral("Premier plan"));
    EXPECT_EQ(lignes(panneau_, 1)[1]->accessibleName(), QStringLiteral("Luminance · Soustraire"));
    ASSERT_EQ(mises.size(), 2);
    // The refresh announces itself like a build. The second mask has two components, so the asked
    // index 5 becomes -1 while the mask stays selected.
    EXPECT_EQ(mises[1], (QVariantList{3, 1, -1}));

    // One more component in one mask: every block is made again, the old
    // ones deleted later.
    couches[1].components.append(Component{4, 2, false});
    panneau_.setLayers(couches, 9, 0);
    const QList<QWidget*> apres = blocs(panneau_);
    ASSERT_EQ(apres.size(), 3);
    for (int r = 0; r < 3; ++r) {
        EXPECT_NE(apres[r], avant[r]);
        // The old blocks are hidden at once but still exist, so code still running in one of their
        // handlers does not lose its widget.
        EXPECT_TRUE(gardes[r]);
        EXPECT_FALSE(gardes[r]->isVisible());
    }
    EXPECT_EQ(lignes(panneau_, 1).size(), 3);
    // Mask 9 does not exist, so the selection becomes -1, and the component asked for with it is
    // dropped too.
    EXPECT_EQ(mises.last(), (QVariantList{3, -1, -1}));
    // Deferred deletions are sent by hand, because no event loop runs in the test to deliver them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto& g : gardes) EXPECT_FALSE(g);

    // Two empty lists are the same structure; clearing rebuilds to nothing.
    panneau_.clearLayers();
    EXPECT_TRUE(blocs(panneau_).isEmpty());
    EXPECT_TRUE(panneau_.memeStructure({}));
    EXPECT_EQ(mises.last(), (QVariantList{0, -1, -1}));
}

TEST_F(Masques, SelectionVignettesEtDepliage) {
    panneau_.setLayers(troisMasques(), -1, -1);
    // Each case gives the selection asked for and the one kept. An unknown mask clears both
    // values. An unknown component clears only itself, and a mask without components never keeps
    // one.
    struct Cas {
        int param, composante, param2, composante2;
    } cas[] = {{1, 1, 1, 1}, {1, 2, 1, -1}, {2, 0, 2, -1}, {3, 0, -1, -1}, {-1, 1, -1, -1}, {0, -4, 0, -1}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.param * 10 + c.composante);
        panneau_.setSelection(c.param, c.composante);
        EXPECT_EQ(panneau_.selectedParam(), c.param2);
        EXPECT_EQ(panneau_.selectedComponent(), c.composante2);
    }
    // The journal was not cleared before this line: its single entry also shows that setLayers and
    // setSelection emit no selection signal, whereas selectRow does, even for no row.
    panneau_.selectRow(-1);
    EXPECT_EQ(panneau_.selectedParam(), -1);
    EXPECT_EQ(journal_, QStringList{"couche -1"});

    QImage rouge(8, 8, QImage::Format_RGB32);
    rouge.fill(Qt::red);
    // One image for three masks: it goes to settings index 0, and the masks past the end of the
    // list are left with a null image.
    panneau_.setThumbnails({rouge});
    EXPECT_EQ(panneau_.layers()[0].thumbnail, rouge);
    EXPECT_TRUE(panneau_.layers()[1].thumbnail.isNull());
    EXPECT_TRUE(panneau_.layers()[2].thumbnail.isNull());

    // Folding is the one change the panel keeps in its own copy.
    journal_.clear();
    // The pointer stays usable after the click because folding hides the body without rebuilding
    // the block. The panel must be shown first, since a child of a hidden window is never visible.
    QWidget* corps = enfant<QWidget>(panneau_.rowWidget(1), "maskBlockBody");
    panneau_.show();
    EXPECT_TRUE(corps->isVisible());
    enfant<QAbstractButton>(panneau_.rowWidget(1), "maskFoldBtn")->click();
    EXPECT_FALSE(panneau_.isExpandedAtRow(1));
    EXPECT_FALSE(corps->isVisible());
    // Row 1 is already folded, so this call must not signal a second time.
    panneau_.setExpandedAtRow(1, false);
    EXPECT_EQ(journal_, QStringList{"deplier 1 false"});
}

TEST_F(Masques, RenommerUnMasque) {
    // The text is trimmed, then compared with what the editor first showed. An unchanged text
    // emits nothing. Blanks or the default label on a named mask clear the name, so "Masque 3"
    // typed over "Ciel" emits an empty name instead of storing the label. Escape drops the text.
    struct Cas {
        const char* nom;  // the mask's name at the start
        const char* texte;
        Qt::Key cle;
        QStringList attendu;
    } cas[] = {
        {"Ciel", "Masque 3", Qt::Key_Return, {"nom 2 "}},
        {"Ciel", "Ciel", Qt::Key_Return, {}},
        {"Ciel", "   ", Qt::Key_Enter, {"nom 2 "}},
        {"Ciel", "  Portrait  ", Qt::Key_Return, {"nom 2 Portrait"}},
        {"Ciel", "Portrait", Qt::Key_Escape, {}},
        {"", "Masque 3", Qt::Key_Return, {}},
        {"", " Visage", Qt::Key_Return, {"nom 2 Visage"}},
    };
    panneau_.show();
    // The window is made active so that the editor can hold the keyboard focus.
    QApplication::setActiveWindow(&panneau_);
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.nom) + "/" + c.texte);
        QList<Layer> couches = troisMasques();
        couches[2].name = QString::fromUtf8(c.nom);
        panneau_.setLayers(couches, -1, -1);
        QApplication::processEvents();  // the new blocks show
        journal_.clear();
        // Row 0 shows the mask of settings index 2, the number expected in the signal.
        panneau_.beginRenameAtRow(0);
        auto* editeur = enfant<QLineEdit>(panneau_.rowWidget(0), "maskNameEditor");
        ASSERT_NE(editeur, nullptr);
        EXPECT_TRUE(editeur->isVisible());
        EXPECT_EQ(editeur->text(), couches[2].name.isEmpty() ? QStringLiteral("Masque 3") : couches[2].name);
        // The whole text is selected, so that typing replaces it.
        EXPECT_EQ(editeur->selectedText(), editeur->text());
        editeur->setText(QString::fromUtf8(c.texte));
        QTest::keyClick(editeur, c.cle);
        EXPECT_FALSE(editeur->isVisible());
        // The editor's own finish afterwards does nothing.
        emit editeur->editingFinished();
        EXPECT_EQ(journal_, c.attendu);
    }
    panneau_.beginRenameAtRow(5);  // no such row
    panneau_.beginRenameAtRow(-1);
}

TEST_F(Masques, Touches) {
    // Up moves towards the top row, thus to a higher settings index. Without a selection both
    // arrows take the top mask. At either end the selection stays and is signalled again. An empty
    // list accepts the arrows but selects nothing.
    struct Cas {
        int couches, selection;
        Qt::Key cle;
        bool accepte;
        int selectionApres;
        QStringList attendu;
    } cas[] = {
        {3, -1, Qt::Key_F2, false, -1, {}},
        {3, -1, Qt::Key_Up, true, 2, {"couche 2"}},
        {3, -1, Qt::Key_Down, true, 2, {"couche 2"}},
        {3, 2, Qt::Key_Up, true, 2, {"couche 2"}},
        {3, 2, Qt::Key_Down, true, 1, {"couche 1"}},
        {3, 0, Qt::Key_Down, true, 0, {"couche 0"}},
        {0, -1, Qt::Key_Up, true, -1, {}},
        {0, -1, Qt::Key_Down, true, -1, {}},
        {3, 1, Qt::Key_A, false, 1, {}},
        {3, 1, Qt::Key_Left, false, 1, {}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.couches).arg(c.selection).arg(int(c.cle)).toStdString());
        // The first masks are kept: 0 gives an empty list, 3 the full one.
        panneau_.setLayers(troisMasques().mid(0, c.couches), c.selection, -1);
        journal_.clear();
        QKeyEvent e(QEvent::KeyPress, c.cle, Qt::NoModifier);
        QCoreApplication::sendEvent(&panneau_, &e);
        // A key the panel does not use has to stay unaccepted, so that a parent or a shortcut can
        // still have it. F2 without a selection is such a key.
        EXPECT_EQ(e.isAccepted(), c.accepte);
        EXPECT_EQ(panneau_.selectedParam(), c.selectionApres);
        EXPECT_EQ(journal_, c.attendu);
    }
    // F2 and Return with a selection start renaming the selected row.
    panneau_.show();
    panneau_.setLayers(troisMasques(), 1, -1);
    // Row 1 is also settings index 1, the middle of three, hence the label "Masque 2".
    for (Qt::Key cle : {Qt::Key_F2, Qt::Key_Return}) {
        QTest::keyClick(&panneau_, cle);
        auto* editeur = enfant<QLineEdit>(panneau_.rowWidget(1), "maskNameEditor");
        EXPECT_TRUE(editeur->isVisible());
        EXPECT_EQ(editeur->text(), QStringLiteral("Masque 2"));
        // Escape closes the editor without a rename, so the second key starts from the same state.
        QTest::keyClick(editeur, Qt::Key_Escape);
    }
}

TEST_F(Masques, TextesInfobullesEtNomsAccessiblesDesLignes) {
    panneau_.setLayers(troisMasques(), -1, -1);
    // A simple mask: one row for its shape, no buttons, no detail.
    const QList<QWidget*> forme = lignes(panneau_, 0);
    ASSERT_EQ(forme.size(), 1);
    // A null result here means that the shape row has no invert button at all.
    EXPECT_EQ(enfant<QWidget>(forme[0], "compInvertBtn"), nullptr);
    EXPECT_EQ(forme[0]->accessibleName(), QStringLiteral("Radial"));
    EXPECT_EQ(forme[0]->toolTip(), QStringLiteral("Forme du masque%1: Dégradé radial. Combinez-la avec «\u00a0+ Ajouter\u00a0» "
                                                  "ou «\u00a0− Soustraire\u00a0».")
                                       .arg(kNbsp));

    const QList<QWidget*> deux = lignes(panneau_, 1);
    ASSERT_EQ(deux.size(), 2);
    // The accessible name joins the short type, the operation and, for an inverted component, a
    // last word.
    EXPECT_EQ(deux[0]->accessibleName(), QStringLiteral("Pinceau · Ajouter"));
    EXPECT_EQ(deux[1]->accessibleName(), QStringLiteral("Luminance · Soustraire · inversée"));
    // QString::arg replaces each occurrence of %1, so one argument fills the spaces before both
    // colons.
    EXPECT_EQ(deux[1]->toolTip(),
              QStringLiteral("Composante 2%1: Luminance, opération soustraire. Clic%1: la sélectionner pour l'éditer.")
                  .arg(kNbsp));
    EXPECT_EQ(enfant<QWidget>(deux[1], "compInvertBtn")->toolTip(),
              QStringLiteral("Inverser\nComposante inversée%1: elle compte à l'extérieur de sa forme. Clic%1: la "
                             "remettre à l'intérieur.")
                  .arg(kNbsp));
    EXPECT_EQ(enfant<QWidget>(deux[0], "compInvertBtn")->toolTip(),
              QStringLiteral("Inverser\nComposante appliquée à l'intérieur de sa forme. Clic%1: l'appliquer à "
                             "l'extérieur.")
                  .arg(kNbsp));

    // This pointer is used again after the next setLayers. That works because inverting a mask is
    // a change of value, which keeps the blocks.
    QWidget* tete = entete(panneau_, 0);
    EXPECT_EQ(tete->toolTip(), QStringLiteral("Dégradé radial · Ciel\nClic%1: afficher ou retirer le masque · "
                                              "double-clic%1: renommer · glisser%1: réordonner · clic droit%1: menu")
                                   .arg(kNbsp));
    EXPECT_EQ(enfant<QWidget>(tete, "maskInvertBtn")->toolTip(),
              QStringLiteral("Inverser\nEffet appliqué à l'intérieur du masque. Clic%1: l'appliquer à l'extérieur.")
                  .arg(kNbsp));
    QList<Layer> inverse = troisMasques();
    inverse[2].inverted = true;
    panneau_.setLayers(inverse, -1, -1);
    EXPECT_EQ(enfant<QWidget>(tete, "maskInvertBtn")->toolTip(),
              QStringLiteral("Inverser\nEffet appliqué à l'extérieur du masque. Clic%1: l'appliquer à l'intérieur.")
                  .arg(kNbsp));

    // These buttons show glyphs or short texts, so their accessible names are checked one by one
    // on the mask that has components.
    const struct {
        const char* objet;
        const char* nom;
    } accessibles[] = {{"maskFoldBtn", "Composantes du masque"}, {"maskEyeBtn", "Visibilité du masque"},
                       {"maskInvertBtn", "Inverser le masque"},  {"maskDeleteBtn", "Supprimer le masque"},
                       {"maskAddCompBtn", "Ajouter une composante"}, {"maskSubCompBtn", "Soustraire une composante"}};
    for (const auto& a : accessibles)
        EXPECT_EQ(enfant<QWidget>(panneau_.rowWidget(1), a.objet)->accessibleName(), QString::fromUtf8(a.nom)) << a.objet;
    // The label starts with the minus sign U+2212, not the hyphen of the keyboard; a search for a
    // hyphen will not find it.
    EXPECT_EQ(enfant<QPushButton>(panneau_.rowWidget(1), "maskSubCompBtn")->text(), QStringLiteral("\u2212 Soustraire"));
    EXPECT_EQ(panneau_.toolTip(),
              QStringLiteral("Œil%1: visibilité%1; double-clic%1: renommer%1; glisser%1: réordonner%1; clic "
                             "droit%1: dupliquer ou supprimer")
                  .arg(kNbsp));
}

TEST_F(Masques, LesBoutonsEtLesLignesParlentEnIndicesDeReglages) {
    QList<Layer> couches = troisMasques();
    // Hidden at the start, so its eye button has to ask for true, where that of a visible mask
    // asks for false.
    couches[2].visible = false;
    panneau_.setLayers(couches, -1, -1);
    panneau_.show();
    // The signals carry settings indices and the state wanted after the click. Row 0 is index 2,
    // so its eye gives "visible 2 true". The second component of row 1 is inverted already, so its
    // button asks for false. The panel does not change its own list, so no case depends on the one
    // before.
    struct Cas {
        int row;
        const char* objet;
        int index;  // which one of that name in the block
        const char* attendu;
    } cas[] = {
        {0, "maskEyeBtn", 0, "visible 2 true"},     {2, "maskEyeBtn", 0, "visible 0 false"},
        {0, "maskInvertBtn", 0, "inverser 2 true"}, {2, "maskDeleteBtn", 0, "supprimer 0"},
        {1, "compInvertBtn", 1, "inverserComposante 1 1 false"},
        {1, "compDeleteBtn", 0, "retirerComposante 1 0"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.objet);
        journal_.clear();
        const auto boutons = panneau_.rowWidget(c.row)->findChildren<QAbstractButton*>(QString::fromLatin1(c.objet));
        // Fatal, so that a missing button ends the test instead of being indexed.
        ASSERT_GT(boutons.size(), c.index);
        boutons[c.index]->click();
        EXPECT_EQ(journal_, QStringList{QString::fromUtf8(c.attendu)});
    }
    // The add and subtract menus list the component types with their icons.
    const QStringList types = {"Dégradé linéaire", "Dégradé radial", "Pinceau", "Plage de luminance",
                               "Plage de couleur"};
    // Both menus emit the same signal; its last number tells adding, 0, from subtracting, 1. Row 2
    // is settings index 0.
    for (const auto& [objet, op] : {std::pair{"maskAddCompBtn", 0}, std::pair{"maskSubCompBtn", 1}}) {
        QMenu* menu = enfant<QPushButton>(panneau_.rowWidget(2), objet)->menu();
        ASSERT_NE(menu, nullptr);
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), 5);
        for (int t = 0; t < 5; ++t) {
            EXPECT_EQ(actions[t]->text(), types[t]);
            EXPECT_FALSE(actions[t]->icon().isNull());
            journal_.clear();
            // The action is triggered directly: opening the menu would start its own event loop
            // and block the test.
            actions[t]->trigger();
            EXPECT_EQ(journal_, QStringList{QStringLiteral("ajouterComposante 0 %1 %2").arg(t).arg(op)});
        }
    }

    // A press on a component row selects it; on a simple mask's shape row it
    // selects the layer.
    QApplication::setActiveWindow(&panneau_);
    journal_.clear();
    QTest::mouseClick(lignes(panneau_, 1)[1], Qt::LeftButton, {}, QPoint(60, 10));
    EXPECT_EQ(panneau_.selectedComponent(), 1);
    QTest::mouseClick(lignes(panneau_, 0)[0], Qt::LeftButton, {}, QPoint(60, 10));
    EXPECT_EQ(panneau_.selectedParam(), 2);
    EXPECT_EQ(panneau_.selectedComponent(), -1);
    QTest::mouseClick(entete(panneau_, 2), Qt::LeftButton, {}, QPoint(120, 20));
    // One entry per click: selecting a component does not also signal its mask.
    EXPECT_EQ(journal_, (QStringList{"composante 1 1", "couche 2", "couche 0"}));
    // A click on a row leaves the focus on the panel itself, which is what lets the arrows and F2
    // work afterwards.
    EXPECT_EQ(QApplication::focusWidget(), &panneau_);
}

TEST_F(Masques, FentesDeDepotEtMarqueur) {
    montrer(troisMasques());
    const QList<QWidget*> b = blocs(panneau_);
    // bottom() is top plus height minus 1, so the middle is rounded down to a whole pixel. The
    // slot changes just below it.
    const int c0 = (b[0]->geometry().top() + b[0]->geometry().bottom()) / 2;
    const int c2 = (b[2]->geometry().top() + b[2]->geometry().bottom()) / 2;
    EXPECT_EQ(panneau_.fenteDeDepot(0), 0);
    EXPECT_EQ(panneau_.fenteDeDepot(c0), 0);
    EXPECT_EQ(panneau_.fenteDeDepot(c0 + 1), 1);
    // A slot is a gap between blocks: 0 above the first, 3 below the last of three. It is the
    // number of blocks whose middle lies above y.
    EXPECT_EQ(panneau_.fenteDeDepot(c2 + 1), 3);

    // Outside a drag of this panel, a row of the mask format is not taken:
    // no marker, no move.
    QMimeData* d = donneesMasque("0");
    glisserVers(QEvent::DragEnter, 5, d);
    EXPECT_FALSE(accepte_);
    glisserVers(QEvent::DragMove, c0 + 1, d);
    EXPECT_FALSE(accepte_);
    EXPECT_FALSE(marqueur()->isVisible());

    // From here the panel counts as the source of the drag, and the same data is accepted.
    panneau_.debutGlisser(0);
    glisserVers(QEvent::DragEnter, 5, d);
    EXPECT_TRUE(accepte_);
    struct Cas {
        // The marker sits one pixel above the block that follows the slot. After the last block
        // there is none, so its bottom edge is used. The first position could be negative and is
        // held at 0.
        int y, haut;
    } cas[] = {{2, b[0]->geometry().top() - 1}, {c0 + 1, b[1]->geometry().top() - 1},
               {c2 + 1, b[2]->geometry().bottom()}};
    for (const Cas& c : cas) {
        glisserVers(QEvent::DragMove, c.y, d);
        EXPECT_TRUE(accepte_);
        EXPECT_TRUE(marqueur()->isVisible());
        EXPECT_EQ(marqueur()->geometry(), QRect(0, std::max(c.haut, 0), panneau_.width(), 2)) << c.y;
    }
    // Leaving the panel hides the marker, but the drag goes on until finGlisser.
    QDragLeaveEvent sortie;
    QCoreApplication::sendEvent(&panneau_, &sortie);
    EXPECT_FALSE(marqueur()->isVisible());
    panneau_.finGlisser();

    // Another format is neither entered nor moved over.
    auto* texte = new QMimeData;
    texte->setText(QStringLiteral("0"));
    // The panel's drag is running and the text is the same "0", so only the format can be the
    // reason for the refusal.
    panneau_.debutGlisser(0);
    glisserVers(QEvent::DragEnter, 5, texte);
    EXPECT_FALSE(accepte_);
    glisserVers(QEvent::DragMove, 5, texte);
    EXPECT_FALSE(accepte_);
    panneau_.finGlisser();
    delete texte;
    delete d;
}

TEST_F(Masques, DeposerPendantLeGlisserDuPanneauSeulement) {
    montrer(troisMasques());
    const QList<QWidget*> b = blocs(panneau_);
    auto centre = [&](int r) { return (b[r]->geometry().top() + b[r]->geometry().bottom()) / 2; };
    // The target is the row where the block ends up, not the slot. Taking the source out shifts
    // the slots below it by one: from row 0, slot 2 gives row 1 and slot 3 gives row 2. A refused
    // drop leaves the target at -1.
    struct Cas {
        const char* nom;
        int source;        // the panel's own drag, -1 for none
        QByteArray charge;  // the dropped row
        int y;
        bool accepte;
        int cible;
        QStringList attendu;
    } cas[] = {
        // Onto its own place (slot = source or source + 1): nothing moves.
        {"sur place, au-dessus", 0, "0", 2, true, 0, {}},
        {"sur place, en dessous", 0, "0", centre(0) + 1, true, 0, {}},
        // The lower half of the block below the source: the two swap.
        {"echange", 0, "0", centre(1) + 1, true, 1, {"ordre 0,2,1"}},
        {"vers le haut", 2, "2", 2, true, 0, {"ordre 1,2,0"}},
        {"tout en bas", 0, "0", centre(2) + 1, true, 2, {"ordre 2,0,1"}},
        // The mend: a row of another list, dropped while no drag of this
        // panel runs, is a number of another window's list.
        {"sans glisser du panneau", -1, "0", centre(2) + 1, false, -1, {}},
        {"autre ligne que la sienne", 1, "0", centre(2) + 1, false, -1, {}},
        {"charge illisible", 0, "x0", centre(2) + 1, false, -1, {}},
        {"charge vide", 0, "", centre(2) + 1, false, -1, {}},
        {"hors des lignes", 0, "3", centre(2) + 1, false, -1, {}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        journal_.clear();
        // Without this call the panel has no drag of its own, which is the case of a row coming
        // from elsewhere.
        if (c.source >= 0) panneau_.debutGlisser(c.source);
        EXPECT_EQ(panneau_.sourceGlisser(), c.source);
        EXPECT_EQ(panneau_.cibleDepot(), -1);
        QMimeData* d = donneesMasque(c.charge);
        glisserVers(QEvent::Drop, c.y, d);
        // Deleted right after the event: the panel has to take what it needs from the data while
        // it handles the drop.
        delete d;
        EXPECT_EQ(accepte_, c.accepte);
        // The drop only records the target row. The move itself starts in finGlisser.
        EXPECT_EQ(panneau_.cibleDepot(), c.cible);
        EXPECT_FALSE(marqueur()->isVisible());
        // The move waits for the drag's own loop to return.
        panneau_.finGlisser();
        EXPECT_EQ(panneau_.sourceGlisser(), -1);
        EXPECT_EQ(panneau_.cibleDepot(), -1);
        // Nothing is emitted from within finGlisser; the order arrives with the next round of
        // events. A listener that rebuilds the rows then does so when the header's drag code is no
        // longer running.
        EXPECT_TRUE(journal_.isEmpty());
        QCoreApplication::processEvents();
        EXPECT_EQ(journal_, c.attendu);
    }
}

TEST_F(Masques, LEnTeteCommenceSonGlisserApresLaDistanceDeGlisser) {
    montrer(troisMasques());
    QWidget* tete = entete(panneau_, 1);
    const QPoint depart(120, 20);
    const int distance = QApplication::startDragDistance();
    QTest::mousePress(tete, Qt::LeftButton, {}, depart);
    // The press selects the mask at once, before it is known whether a drag follows.
    EXPECT_EQ(panneau_.selectedParam(), 1);
    // Below the drag distance (|dx| + |dy|), nothing starts.
    QMouseEvent court(QEvent::MouseMove, QPointF(depart + QPoint(distance - 1, 0)),
                      tete->mapToGlobal(QPointF(depart + QPoint(distance - 1, 0))), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(tete, &court);
    EXPECT_EQ(panneau_.sourceGlisser(), -1);

    // The drag object would be a child of the header, so its absence shows that none was created.
    EXPECT_TRUE(tete->findChildren<QDrag*>().isEmpty());

    // Past it the header starts a drag of its row from the press point (the
    // offscreen platform runs no drag: exec returns at once, and the panel
    // forgets the drag as it does when a real one ends).
    QMouseEvent loin(QEvent::MouseMove, QPointF(depart + QPoint(distance, 0)),
                     tete->mapToGlobal(QPointF(depart + QPoint(distance, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(tete, &loin);
    const QList<QDrag*> glissers = tete->findChildren<QDrag*>();
    ASSERT_EQ(glissers.size(), 1);
    // The data is the row number in decimal, the form that the drop test feeds in. It has to match
    // the source row for the drop to be taken.
    EXPECT_EQ(glissers[0]->mimeData()->data(QStringLiteral("application/x-ardelune-masque")), QByteArray("1"));
    // The image is held at the point of the press, so it stays under the cursor where the row was
    // taken.
    EXPECT_EQ(glissers[0]->hotSpot(), depart);
    // The pixmap counts device pixels, hence the ratio.
    EXPECT_EQ(glissers[0]->pixmap().size(), tete->size() * tete->devicePixelRatio());
    EXPECT_EQ(panneau_.sourceGlisser(), -1);
    EXPECT_EQ(panneau_.cibleDepot(), -1);
    // The press is spent: a further move starts nothing, nor a move without
    // the button.
    QCoreApplication::sendEvent(tete, &loin);
    EXPECT_EQ(tete->findChildren<QDrag*>().size(), 1);
    QTest::mouseRelease(tete, Qt::LeftButton, {}, depart);
    QTest::mousePress(tete, Qt::LeftButton, {}, depart);
    QMouseEvent sansBouton(QEvent::MouseMove, QPointF(depart + QPoint(40, 0)),
                           tete->mapToGlobal(QPointF(depart + QPoint(40, 0))), Qt::NoButton, Qt::NoButton,
                           Qt::NoModifier);
    QCoreApplication::sendEvent(tete, &sansBouton);
    EXPECT_EQ(tete->findChildren<QDrag*>().size(), 1);
    QCoreApplication::processEvents();
    // Only the two presses were recorded. The drag ended without a drop, so no order follows even
    // after the pending events.
    EXPECT_EQ(journal_, (QStringList{"couche 1", "couche 1"}));
}

TEST_F(Masques, PeintureDesBoutonsEtDuNom) {
    arl_volets::ThemePose classique(arl_volets::Apparence::classique);
    const vantorel::theme::Jetons& j = vantorel::theme::detail::gJetons;
    QList<Layer> couches = troisMasques();
    couches[2].inverted = true;
    // Sixty wide letters cannot fit the header, so the name has to be cut short.
    couches[2].name = QString(60, QLatin1Char('W'));
    montrer(couches);
    // The invert button of an inverted mask is tinted with the accent; the
    // delete button, never on, is not.
    QWidget* inverser = enfant<QWidget>(entete(panneau_, 0), "maskInvertBtn");
    QWidget* supprimer = enfant<QWidget>(entete(panneau_, 0), "maskDeleteBtn");
    // A pixel left of the glyph: the tint laid over what the delete button shows there.
    const QColor base = supprimer->grab().toImage().pixelColor(1, 11);
    const QColor vu = inverser->grab().toImage().pixelColor(1, 11);
    // Source-over blending with straight alpha: the tint covers with 0.28 and what lies under it
    // with the rest, divided by the combined alpha. Over an opaque base this comes to 0.28 *
    // accent + 0.72 * base.
    const double at = 0.28, ab = base.alphaF(), ao = at + ab * (1 - at);
    auto melange = [&](double t, double b) { return (t * at + b * ab * (1 - at)) / ao; };
    // The tolerance of 0.02 is about 5 levels of 255, enough for the rounding to bytes.
    EXPECT_NEAR(vu.alphaF(), ao, 0.02);
    EXPECT_NEAR(vu.redF(), melange(j.acc.redF(), base.redF()), 0.02);
    EXPECT_NEAR(vu.greenF(), melange(j.acc.greenF(), base.greenF()), 0.02);
    EXPECT_NEAR(vu.blueF(), melange(j.acc.blueF(), base.blueF()), 0.02);
    QList<Layer> droit = couches;
    droit[2].inverted = false;
    panneau_.setLayers(droit, -1, -1);
    // The refresh keeps the button, so the earlier pointer still serves. With the mask no longer
    // inverted, the pixel must be exactly that of the delete button.
    EXPECT_EQ(inverser->grab().toImage().pixelColor(1, 11), base);
    panneau_.setLayers(couches, -1, -1);

    // The long name stops before the opacity text: the columns between them
    // hold no ink.
    QWidget* zone = nullptr;
    // The name area is looked up by its minimum width of 48. If that width changes, or another
    // header child takes it, this search has to follow.
    for (QWidget* w : entete(panneau_, 0)->findChildren<QWidget*>())
        if (w->minimumWidth() == 48) zone = w;
    ASSERT_NE(zone, nullptr);
    const QImage image = zone->grab().toImage();
    // The opacity text is right-aligned, so its width gives the column where it starts. Its string
    // must match the text painted for 62.4.
    const int a = QFontMetrics(zone->font()).horizontalAdvance(QStringLiteral("62\u00a0%"));
    const int w = zone->width();
    int encreNom = 0, encreOpacite = 0;
    for (int y = 0; y < image.height(); ++y) {
        // The four columns of the gap, compared with a pixel of that gap near the top edge, which
        // stands for the background. The second loop covers the columns of the opacity text.
        // Widget positions are used as image positions, which holds at a device pixel ratio of 1.
        for (int x = w - a - 8; x < w - a - 4; ++x)
            if (image.pixelColor(x, y) != image.pixelColor(w - a - 6, 1)) ++encreNom;
        for (int x = w - a - 3; x < w - 2; ++x)
            if (image.pixelColor(x, y) != image.pixelColor(w - a - 6, 1)) ++encreOpacite;
    }
    EXPECT_EQ(encreNom, 0);
    // Shows that the text was really painted where the test looks; an empty image would pass the
    // check above.
    EXPECT_GT(encreOpacite, 0);

    // The fold glyph keeps the secondary ink on a disabled button, where
    // the eye's turns faint.
    for (const char* objet : {"maskFoldBtn", "maskEyeBtn"}) {
        QWidget* bouton = enfant<QWidget>(entete(panneau_, 0), objet);
        bouton->setAttribute(Qt::WA_UnderMouse, false);  // no hover fill in either
        bouton->clearFocus();                             // nor a focus outline
        // What the button paints, without the window background (which the
        // disabled palette may change).
        auto peint = [bouton] {
            QImage im(bouton->size(), QImage::Format_ARGB32_Premultiplied);
            im.fill(Qt::transparent);
            // Rendering without flags leaves out the window background and the children, so the
            // image holds only the button's own painting.
            bouton->render(&im, QPoint(), QRegion(), QWidget::RenderFlags());
            return im;
        };
        const QImage actif = peint();
        bouton->setEnabled(false);
        const QImage inactif = peint();
        bouton->setEnabled(true);
        int encre = 0;
        // Ink is whatever differs from the corner pixel. Without some ink, comparing the two
        // states below would prove nothing.
        for (int y = 0; y < actif.height(); ++y)
            for (int x = 0; x < actif.width(); ++x) encre += actif.pixel(x, y) != actif.pixel(0, 0);
        EXPECT_GT(encre, 4) << objet;
        // The two images must be identical for the fold button and must differ for the eye.
        EXPECT_EQ(actif == inactif, std::string(objet) == "maskFoldBtn") << objet;
    }
}

// The studio glyphs come from the symbol drawings: each state draws ink, and
// the two states of the fold and eye buttons differ.
TEST_F(Masques, GlyphesDuStudioSelonLEtat) {
    for (auto a : {arl_volets::Apparence::sombre, arl_volets::Apparence::clair}) {
        arl_volets::ThemePose t(a);
        QList<Layer> couches = troisMasques();
        montrer(couches);
        // The button is looked up on each call, so the helper still works if setLayers has
        // replaced the block.
        auto peint = [this](const char* objet) {
            QWidget* b = enfant<QWidget>(entete(panneau_, 0), objet);
            b->setAttribute(Qt::WA_UnderMouse, false);
            b->clearFocus();
            QImage im(b->size(), QImage::Format_ARGB32_Premultiplied);
            im.fill(Qt::transparent);
            b->render(&im, QPoint(), QRegion(), QWidget::RenderFlags());
            return im;
        };
        // Counts the pixels that are not fully transparent. The image starts out transparent, so
        // these come from the button.
        auto encre = [](const QImage& im) {
            int n = 0;
            for (int y = 0; y < im.height(); ++y)
                for (int x = 0; x < im.width(); ++x) n += qAlpha(im.pixel(x, y)) > 0;
            return n;
        };
        // Painted before the layers change: the open, visible state is compared below with the
        // folded, hidden one.
        const QImage deplie = peint("maskFoldBtn"), visible = peint("maskEyeBtn"), croix = peint("maskDeleteBtn");
        couches[2].expanded = false;
        couches[2].visible = false;
        panneau_.setLayers(couches, -1, -1);
        const QImage replie = peint("maskFoldBtn"), cache = peint("maskEyeBtn");
        for (const QImage* im : {&deplie, &replie, &visible, &cache, &croix}) EXPECT_GT(encre(*im), 6);
        EXPECT_NE(deplie, replie);
        EXPECT_NE(visible, cache);
    }
}

TEST_F(Masques, PictogrammePaysage) {
    for (auto a : {arl_volets::Apparence::classique, arl_volets::Apparence::sombre}) {
        arl_volets::ThemePose t(a);
        // The image leaves 8 pixels around the drawing's rectangle, so that painting past its edge
        // lands on pixels that can be counted.
        QImage im(48, 48, QImage::Format_ARGB32_Premultiplied);
        im.fill(Qt::transparent);
        QPainter p(&im);
        MaskLayersPanel::peindrePictogrammePaysage(p, QRectF(8, 8, 32, 32), QColor(255, 0, 0));
        // The painter is closed before the image is read.
        p.end();
        int dedans = 0, dehors = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                // The rectangle covers pixels 8 to 39. The box from 7 to 41 leaves a little room
                // for smoothed edges, and ink beyond it counts as outside.
                if (qAlpha(im.pixel(x, y)) == 0) continue;
                (x >= 7 && x <= 41 && y >= 7 && y <= 41 ? dedans : dehors)++;
            }
        EXPECT_GT(dedans, 100);
        EXPECT_EQ(dehors, 0);
        const QIcon icone = MaskLayersPanel::iconePaysage(QColor(255, 0, 0), 18);
        EXPECT_FALSE(icone.isNull());
        EXPECT_FALSE(icone.pixmap(QSize(18, 18)).isNull());
    }
}

} // namespace
