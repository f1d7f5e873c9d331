// The effects tab and its module cards: solo mode, stored open states and
// their migration, direct-access cards, order, the used-only filter, and
// widgets borrowed from other panels and given back.

#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

#include "tests/ui/develop/core_support.h"
#include "ui/develop/tools/selections_ia/carte_ia.h"
#include "ui/develop/tools/selections_ia/onglet_ia.h"
#include "ui/develop/tools/selections_ia/rangee_ia.h"

namespace {

using vantorel::CarteIA;
using vantorel::OngletIA;
using vantorel::ToolRail;

class Effets : public arl_dev::DevTest {
protected:
    // Reads through a fresh QSettings, so it sees what the tab has stored and not the state of the
    // card. A missing key comes back as an invalid QVariant, which toBool turns into false.
    static QVariant stocke(const QString& id) { return QSettings().value(QStringLiteral("develop/carteIA/") + id); }
    // One id gives everything the tests look for: "grain" is the key, "GRAIN" the title and
    // "Module grain" the description that the header shows later.
    static CarteIA* ajouter(OngletIA& o, const char* id) {
        return o.ajouterCarte(QString::fromLatin1(id), QString::fromLatin1(id).toUpper(), ToolRail::Grain,
                              QStringLiteral("Module %1").arg(QString::fromLatin1(id)), new QLabel(QStringLiteral("x")));
    }
    // Reads the order from the layout itself, because cartes() could be right while the screen is
    // not. The cast relies on the list holding nothing but cards: a spacer or another widget in it
    // would break this helper.
    static QStringList ordreMisEnPage(OngletIA& o) {
        auto* liste = o.findChild<QWidget*>(QStringLiteral("iaListeModules"));
        QStringList ids;
        for (int i = 0; i < liste->layout()->count(); ++i)
            ids << static_cast<CarteIA*>(liste->layout()->itemAt(i)->widget())->id();
        return ids;
    }
};

// The solo setting is changed several times on a living tab, which must read it at each opening
// and not once at construction.
TEST_F(Effets, LeModeSoloFermeLesAutresEnEcrivantPuisEnSignalant) {
    QSettings().setValue(QStringLiteral("sections/modeSolo"), true);
    OngletIA onglet;
    ajouter(onglet, "grain");
    ajouter(onglet, "halo");
    ajouter(onglet, "voile");
    onglet.ouvrirCarte(QStringLiteral("grain"), true);
    // With solo off a second card can open beside the first. Two open cards are needed below to
    // see the order in which they are closed.
    QSettings().setValue(QStringLiteral("sections/modeSolo"), false);
    onglet.ouvrirCarte(QStringLiteral("voile"), true);
    ASSERT_EQ(onglet.cartesDepliees(), (QList<QString>{"grain", "voile"}));

    // Turning solo on closes nothing by itself: voile is still stored as open when the first
    // signal arrives. The rule acts at the next opening.
    QSettings().setValue(QStringLiteral("sections/modeSolo"), true);
    QStringList journal;
    auto texte = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    // The lambda runs inside the emit, so each journal line is a snapshot of the stored keys at
    // the very moment of that signal.
    QObject::connect(&onglet, &OngletIA::carteDeplieeChangee, [&](const QString& id, bool d) {
        // Each change is signalled after its own write, before the next one.
        journal << QStringLiteral("%1=%2 grain:%3 halo:%4 voile:%5")
                       .arg(id, texte(d), texte(stocke("grain").toBool()), texte(stocke("halo").toBool()),
                            texte(stocke("voile").toBool()));
    });
    onglet.ouvrirCarte(QStringLiteral("halo"), true);
    // The others close first, in card order, and the requested card opens last. In the first line
    // grain is already false while voile is still true: writing all keys first and signalling
    // afterwards would show voile:false there.
    EXPECT_EQ(journal, (QStringList{"grain=false grain:false halo:false voile:true",
                                    "voile=false grain:false halo:false voile:false",
                                    "halo=true grain:false halo:true voile:false"}));
    EXPECT_EQ(onglet.cartesDepliees(), QList<QString>{"halo"});
    // The tab is never shown, so isVisible would be false for any body; isVisibleTo asks whether
    // the body would appear along with the tab.
    EXPECT_FALSE(onglet.carte("grain")->corps()->isVisibleTo(&onglet));
    EXPECT_TRUE(onglet.carte("halo")->entete()->ouverte());

    // Opening the open card again writes its key again, without a signal.
    QSettings().remove(QStringLiteral("develop/carteIA/halo"));
    journal.clear();
    onglet.ouvrirCarte(QStringLiteral("halo"), true);
    EXPECT_TRUE(journal.isEmpty());
    EXPECT_EQ(stocke("halo"), QVariant(true));
    // An unknown id is ignored without a signal, and the lookup is case-sensitive: "HALO" does not
    // find halo.
    onglet.ouvrirCarte(QStringLiteral("inconnue"), true);
    EXPECT_TRUE(journal.isEmpty());
    EXPECT_EQ(onglet.carte(QStringLiteral("inconnue")), nullptr);
    EXPECT_EQ(onglet.carte(QStringLiteral("HALO")), nullptr);
}

// A click makes the card emit a request carrying the wanted state, true when it is closed; the tab
// then opens the card, stores the key and signals the change once.
TEST_F(Effets, UnClicDEnTeteDemandeEtLOngletDecide) {
    OngletIA onglet;
    CarteIA* c = ajouter(onglet, "grain");
    QSignalSpy demandes(c, &CarteIA::depliageDemande);
    QSignalSpy changes(&onglet, &OngletIA::carteDeplieeChangee);
    c->entete()->click();
    ASSERT_EQ(demandes.count(), 1);
    EXPECT_TRUE(demandes[0][0].toBool());
    EXPECT_TRUE(c->depliee());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(stocke("grain"), QVariant(true));
    // The open state is spoken through the accessible description, while the tooltip keeps the
    // bare text after both clicks.
    EXPECT_EQ(c->entete()->accessibleDescription(), QStringLiteral("Module grain (ouverte)"));
    c->entete()->click();
    EXPECT_FALSE(c->depliee());
    EXPECT_EQ(c->entete()->accessibleDescription(), QStringLiteral("Module grain (fermée)"));
    EXPECT_EQ(c->entete()->toolTip(), QStringLiteral("Module grain"));
    EXPECT_EQ(c->objectName(), QStringLiteral("carteIA-grain"));
    EXPECT_EQ(c->corps()->objectName(), QStringLiteral("carteIACorps-grain"));
    EXPECT_EQ(c->entete()->objectName(), QStringLiteral("carteIAEntete-grain"));
    EXPECT_TRUE(c->property("carteIA").toBool());
}

TEST_F(Effets, UneCarteAAccesDirectAgitSansRienStocker) {
    OngletIA onglet;
    CarteIA* c = ajouter(onglet, "accent");
    // Opened first as an ordinary card, so that switching to direct access has something to fold.
    // This opening also writes the key removed below; its absence at the end then shows that no
    // later call stored anything.
    onglet.ouvrirCarte(QStringLiteral("accent"), true);
    ASSERT_TRUE(c->depliee());
    c->setAccesDirect(true);
    EXPECT_FALSE(c->depliee());  // a direct-access card never stays open
    QSettings().remove(QStringLiteral("develop/carteIA/accent"));
    QSignalSpy actions(c, &CarteIA::actionDemandee);
    QSignalSpy demandes(c, &CarteIA::depliageDemande);
    QSignalSpy changes(&onglet, &OngletIA::carteDeplieeChangee);
    onglet.ouvrirCarte(QStringLiteral("accent"), true);
    onglet.ouvrirCarte(QStringLiteral("accent"), false);
    onglet.deplier(QStringLiteral("accent"));
    c->entete()->click();
    // Four calls, three actions. The total does not say which one stayed silent; ouvrirCarte with
    // false is the one that asks for a closing.
    EXPECT_EQ(actions.count(), 3);
    EXPECT_EQ(demandes.count(), 0);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(c->depliee());
    EXPECT_FALSE(QSettings().contains(QStringLiteral("develop/carteIA/accent")));
    // The card itself refuses to open too, so the rule does not depend on going through the tab.
    c->setDepliee(true);
    EXPECT_FALSE(c->depliee());
}

// The old format kept the id of one open card under "develop/carteIA"; the new one keeps a boolean
// per card below that same path. The constructor converts it, before any card is added.
TEST_F(Effets, EtatStockeRestaureEtAncienneCleMigree) {
    QSettings().setValue(QStringLiteral("develop/carteIA"), QStringLiteral("grain"));
    QSettings().setValue(QStringLiteral("develop/carteIA/halo"), true);
    auto onglet = std::make_unique<OngletIA>();
    EXPECT_FALSE(QSettings().contains(QStringLiteral("develop/carteIA")));
    EXPECT_EQ(stocke("grain"), QVariant(true));
    // QSettings::remove drops a key together with everything below it, so removing
    // "develop/carteIA" alone would also erase "develop/carteIA/halo".
    EXPECT_EQ(stocke("halo"), QVariant(true));  // the cards' own keys survive the old key's removal
    QSignalSpy changes(onglet.get(), &OngletIA::carteDeplieeChangee);
    // Solo is on before the cards arrive: if restoring went through the normal opening, halo would
    // close grain.
    QSettings().setValue(QStringLiteral("sections/modeSolo"), true);
    ajouter(*onglet, "grain");
    ajouter(*onglet, "halo");
    ajouter(*onglet, "voile");
    // Restored without the solo rule, a signal or a write.
    EXPECT_EQ(onglet->cartesDepliees(), (QList<QString>{"grain", "halo"}));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(QSettings().contains(QStringLiteral("develop/carteIA/voile")));

    // A null id folds everything. Grain and halo change and give the two signals; voile was
    // already closed, so it gives none, yet its key is now written as false.
    onglet->deplier(QString());
    EXPECT_TRUE(onglet->cartesDepliees().isEmpty());
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(stocke("voile"), QVariant(false));

    // An empty old value is left alone.
    QSettings().setValue(QStringLiteral("develop/carteIA"), QString());
    OngletIA autre;
    EXPECT_TRUE(QSettings().contains(QStringLiteral("develop/carteIA")));
}

// Named cards come first in the given order, unknown names are skipped, and the rest follow: a b c
// d with {c, inconnu, a} becomes c a b d.
TEST_F(Effets, OrdonnerMetLesNommesDevantDansLeurOrdre) {
    OngletIA onglet;
    for (const char* id : {"a", "b", "c", "d"}) ajouter(onglet, id);
    onglet.ordonner({"c", "inconnu", "a"});
    EXPECT_EQ(ordreMisEnPage(onglet), (QStringList{"c", "a", "b", "d"}));
    EXPECT_EQ(onglet.cartes()[0]->id(), QStringLiteral("c"));
    onglet.ordonner({});
    EXPECT_EQ(ordreMisEnPage(onglet), (QStringList{"c", "a", "b", "d"}));
    // The unnamed cards keep their current order, not the order of creation: from c a b d, naming
    // d and b leaves c before a.
    onglet.ordonner({"d", "b"});
    EXPECT_EQ(ordreMisEnPage(onglet), (QStringList{"d", "b", "c", "a"}));
}

TEST_F(Effets, LeFiltreNeMontreQueLesCartesModifiees) {
    OngletIA onglet;
    CarteIA* a = ajouter(onglet, "a");
    CarteIA* b = ajouter(onglet, "b");
    QSignalSpy modifiees(a, &CarteIA::modifieeChangee);
    a->setModifiee(true);
    // Setting the same value again must not signal, so the count stays at 1.
    a->setModifiee(true);
    EXPECT_EQ(modifiees.count(), 1);
    EXPECT_TRUE(a->entete()->point());
    onglet.setUtiliseesSeulement(true);
    EXPECT_EQ(onglet.filtre()->currentIndex(), 1);
    EXPECT_FALSE(a->isHidden());
    EXPECT_TRUE(b->isHidden());
    // The filter follows the modified state as it changes: a card appears or disappears without
    // the filter being set again.
    b->setModifiee(true);
    EXPECT_FALSE(b->isHidden());
    b->setModifiee(false);
    EXPECT_TRUE(b->isHidden());
    // A card added while the filter is on must be checked on arrival, or it would show although
    // unmodified.
    CarteIA* c = ajouter(onglet, "c");
    EXPECT_TRUE(c->isHidden());
    // Emitted by hand because a combo box sends activated for a user's choice and not for
    // setCurrentIndex.
    emit onglet.filtre()->activated(0);
    EXPECT_FALSE(onglet.utiliseesSeulement());
    EXPECT_FALSE(b->isHidden());
    EXPECT_FALSE(c->isHidden());
    EXPECT_TRUE(onglet.filtre()->isHidden());
    EXPECT_EQ(onglet.filtre()->count(), 2);
}

class Emprunts : public Effets {
protected:
    // A host panel: five rows in a box layout, the fourth with stretch 2 and centred.
    struct Hote {
        // Must stay declared before boite, whose initialiser takes its address. The labels are
        // created without a parent and pass to this panel when added to its layout, so rangees
        // holds plain pointers that own nothing.
        QWidget panneau;
        QVBoxLayout* boite = new QVBoxLayout(&panneau);
        QList<QLabel*> rangees;
        Hote() {
            for (int i = 0; i < 5; ++i) {
                auto* l = new QLabel(QStringLiteral("r%1").arg(i));
                l->setObjectName(QStringLiteral("r%1").arg(i));
                rangees << l;
                if (i == 3)
                    boite->addWidget(l, 2, Qt::AlignHCenter);
                else
                    boite->addWidget(l);
            }
        }
    };
};

// Borrowing moves a widget out of its host's box layout into the card body; giving it back must
// restore index, stretch and alignment, since the layout forgets all three when the item leaves.
TEST_F(Emprunts, UnWidgetEmprunteRevientASaPlaceAvecEtirementEtAlignement) {
    Hote hote;
    OngletIA onglet;
    // The list runs against the host's order and holds a null: the body follows the list, r3 then
    // r1, and the null takes no place.
    CarteIA* c = onglet.ajouterCarteEmpruntee(QStringLiteral("detail"), QStringLiteral("Détail"), ToolRail::Texture,
                                              QString(), {hote.rangees[3], nullptr, hote.rangees[1]});
    onglet.setActif(true);
    EXPECT_EQ(hote.rangees[3]->parentWidget(), c->corps());
    EXPECT_EQ(c->corpsLayout()->indexOf(hote.rangees[3]), 0);
    EXPECT_EQ(c->corpsLayout()->indexOf(hote.rangees[1]), 1);
    EXPECT_EQ(hote.boite->count(), 3);
    onglet.setActif(true);  // unchanged: nothing moves twice
    EXPECT_EQ(c->corpsLayout()->count(), 2);

    // The order of return matters. With r0 r2 r4 left, putting r3 back first at 3 and then r1 at 1
    // gives r0 r1 r2 r4 r3; r1 has to go in first for r3 to land at 3.
    onglet.setActif(false);
    ASSERT_EQ(hote.boite->count(), 5);
    EXPECT_EQ(hote.boite->indexOf(hote.rangees[3]), 3);
    EXPECT_EQ(hote.boite->indexOf(hote.rangees[1]), 1);
    EXPECT_EQ(hote.boite->stretch(3), 2);
    EXPECT_EQ(hote.boite->itemAt(3)->alignment(), Qt::AlignHCenter);
    EXPECT_EQ(hote.rangees[3]->parentWidget(), &hote.panneau);

    // The layout shrank meanwhile: the widget goes to the end.
    onglet.setActif(true);
    // Deleting a widget also takes it out of its layout, leaving r0 alone. On return r1 fits at 1,
    // while r3, once at 3, can only go to 2, and its stretch must follow it there. The deleted
    // entries of rangees dangle from here on and must not be read.
    delete hote.rangees[4];
    delete hote.rangees[2];
    ASSERT_EQ(hote.boite->count(), 1);
    onglet.setActif(false);
    EXPECT_EQ(hote.boite->count(), 3);
    EXPECT_EQ(hote.boite->indexOf(hote.rangees[1]), 1);
    EXPECT_EQ(hote.boite->indexOf(hote.rangees[3]), 2);
    EXPECT_EQ(hote.boite->stretch(2), 2);
}

TEST_F(Emprunts, AjouterUneCarteEmprunteeQuandActifLaRemplitAussitot) {
    Hote hote;
    OngletIA onglet;
    onglet.ajouterCarteEmpruntee(QStringLiteral("a"), QStringLiteral("A"), ToolRail::Grain, QString(),
                                 {hote.rangees[0]});
    onglet.setActif(true);
    // Row r0 is already out when this card arrives, so r2 now sits at 1 in the host and not at 2.
    // Giving back has to allow for such shifts for the five rows to end at 0 to 4.
    CarteIA* b = onglet.ajouterCarteEmpruntee(QStringLiteral("b"), QStringLiteral("B"), ToolRail::Grain, QString(),
                                              {hote.rangees[2]});
    EXPECT_EQ(hote.rangees[2]->parentWidget(), b->corps());
    EXPECT_EQ(hote.rangees[0]->parentWidget(), onglet.carte("a")->corps());
    onglet.setActif(false);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(hote.boite->indexOf(hote.rangees[i]), i) << i;
}

// A grid cell cannot be described by one index, so such a widget stays with its host and a warning
// is logged; the rest of the card's list is still borrowed.
TEST_F(Emprunts, UneGrilleEstLaisseeEnPlaceAvecSaLigneDeJournal) {
    QWidget grille;
    auto* g = new QGridLayout(&grille);
    auto* dansGrille = new QLabel(QStringLiteral("g"));
    dansGrille->setObjectName(QStringLiteral("curseurGrille"));
    g->addWidget(dansGrille, 0, 1);
    Hote hote;
    OngletIA onglet;
    CarteIA* c = onglet.ajouterCarteEmpruntee(QStringLiteral("grain"), QStringLiteral("Grain"), ToolRail::Grain,
                                              QString(), {dansGrille, hote.rangees[0]});
    // Static because a message handler is a plain function pointer: its lambda can capture
    // nothing, but it can reach a static local. It outlives the test body, hence the clear before
    // use.
    static QStringList journal;
    journal.clear();
    const QtMessageHandler avant = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& m) {
            if (type == QtWarningMsg) journal << m;
        });
    onglet.setActif(true);
    // Restored before the checks, so that later messages take their usual path again.
    qInstallMessageHandler(avant);
    // Exact equality also demands a single warning. It names the widget by its object name and the
    // module by its id, "grain", not by its title "Grain".
    EXPECT_EQ(journal,
              QStringList{QString::fromUtf8("OngletIA : curseurGrille n'est pas dans une mise en page à boîte, "
                                            "module grain")});
    EXPECT_EQ(dansGrille->parentWidget(), &grille);
    EXPECT_EQ(g->indexOf(dansGrille), 0);
    EXPECT_EQ(hote.rangees[0]->parentWidget(), c->corps());
    onglet.setActif(false);
    EXPECT_EQ(hote.boite->indexOf(hote.rangees[0]), 0);
}

TEST_F(Emprunts, DetruireLOngletRendLesWidgetsEtLesDisparusSontOublies) {
    Hote hote;
    // QPointer becomes null when the label is deleted, which lets the test confirm the deletion
    // without touching freed memory.
    QPointer<QLabel> disparu = new QLabel(QStringLiteral("x"));
    QWidget autreHote;
    auto* b = new QVBoxLayout(&autreHote);
    b->addWidget(disparu);
    {
        // The inner scope destroys the tab while it is still active and the hosts are alive, so
        // the return has to happen in its destruction, with no setActif(false) before it.
        OngletIA onglet;
        onglet.ajouterCarteEmpruntee(QStringLiteral("a"), QStringLiteral("A"), ToolRail::Grain, QString(),
                                     {hote.rangees[1], disparu, hote.rangees[4]});
        onglet.setActif(true);
        EXPECT_EQ(hote.boite->count(), 3);
        // Deleted while it sits in the card body: the tab must notice and skip it, as giving back
        // a dead widget would be a use after free.
        delete disparu.data();
    }
    EXPECT_TRUE(disparu.isNull());
    ASSERT_EQ(hote.boite->count(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(hote.boite->indexOf(hote.rangees[i]), i) << i;
    // The lost widget leaves no item behind in its former host.
    EXPECT_EQ(b->count(), 0);
}

// The search goes down into nested layouts and reports the box that directly holds the widget,
// with the index inside that box: w2 is found at 1 in h, not at h's own place in v.
TEST_F(Emprunts, TrouverDansBoiteChercheLesSousMisesEnPage) {
    QWidget hote;
    auto* v = new QVBoxLayout(&hote);
    auto* h = new QHBoxLayout;
    auto* w1 = new QLabel, *w2 = new QLabel;
    v->addWidget(w1);
    v->addLayout(h);
    // A filler at 0, so that w2 has an index other than the first.
    h->addWidget(new QLabel);
    h->addWidget(w2);
    QBoxLayout* boite = nullptr;
    int index = -1;
    ASSERT_TRUE(OngletIA::trouverDansBoite(v, w2, &boite, &index));
    EXPECT_EQ(boite, h);
    EXPECT_EQ(index, 1);
    ASSERT_TRUE(OngletIA::trouverDansBoite(v, w1, &boite, &index));
    EXPECT_EQ(boite, v);
    EXPECT_EQ(index, 0);
    // A null layout and an empty one both answer false, so callers need no check of their own
    // before searching.
    EXPECT_FALSE(OngletIA::trouverDansBoite(nullptr, w1, &boite, &index));
    QVBoxLayout vide;
    EXPECT_FALSE(OngletIA::trouverDansBoite(&vide, w1, &boite, &index));
}

} // namespace
