// The masks page of the develop view: the list of the photo's local masks,
// the area that creates a new one, the in-progress row, then the selected
// mask's block: its shape and component controls and the adjustment
// sections applied through it. The page keeps no state of its own beyond
// its widgets and the creation area's three properties; the mask operations
// it calls keep the rest.

#include "ui/develop/develop_view.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "ai/installation/model_installer.h"
#include "ai/installation/service_preparation.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/construction_differee.h"
#include "ui/develop/curve_plot.h"
#include "ui/develop/mask_layers_panel.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ui/develop/etat_profondeur.h"
#include "ui/develop/tools/outil_masques.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/attente_ronde.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/tool_rail.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/develop/tools/detourage/outil_detourage.h"

namespace vantorel {

namespace {

using Type = engine::LocalMask::Type;
using Op = engine::LocalMask::ComponentOp;

// Gives a reference to the live theme tokens, so code that asks again when it paints or restyles
// gets the current colours and sizes. A colour copied out once would stay that of the old theme.
const theme::Jetons& jetons() { return theme::detail::gJetons; }

// Fills each %1 of a text with the non-breaking space that goes before a colon. A percent sign not
// followed by a digit stays as it is, so "Débit%1: … (%)" keeps its final "(%)".
QString avecNbsp(const QString& texte) { return texte.arg(theme::kNbsp); }

// A creation button: its rail icon above a short label, both centred, and
// the accent behind it while checked.
class BoutonCreationMasque : public QPushButton {
public:
    // The base button is given no text, since the label is drawn by hand. The label is published
    // as a property instead, and the code that creates the button sets an accessible name, because
    // text() stays empty.
    BoutonCreationMasque(const QString& libelleCourt, QWidget* parent) : QPushButton(parent), libelleCourt_(libelleCourt) {
        setProperty("libelleCourt", libelleCourt_);
        setIconSize(QSize(22, 22));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    ~BoutonCreationMasque() override = default;

    // The base class handles the event first, so a font brought by a style sheet is already in
    // force when the height is measured. The minimum height then follows the label's font through
    // polishing, font changes and style changes.
    bool event(QEvent* e) override {
        const bool resultat = QPushButton::event(e);
        switch (e->type()) {
        case QEvent::Polish:
        case QEvent::FontChange:
        case QEvent::StyleChange:
            if (sizeHint().height() != minimumSize().height()) setMinimumHeight(sizeHint().height());
            break;
        default:
            break;
        }
        return resultat;
    }

    // The width is the larger of label and icon plus 8, and the height is the icon, the label line
    // and 15. With a 22 px icon, a label 40.2 wide and a line of 14, the hint is 41 + 8 = 49 by 22
    // + 14 + 15 = 51. paintEvent shares that height out again, so the two must change together.
    QSize sizeHint() const override {
        const QFontMetricsF fm(policeLibelle());
        const QSize icone = iconSize();
        const int largeur = int(std::ceil(std::max(fm.horizontalAdvance(libelleCourt_), qreal(icone.width())))) + 8;
        const int hauteur = icone.height() + int(std::ceil(fm.ascent() + fm.descent())) + 15;
        return {largeur, hauteur};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QStyleOptionButton option;
        initStyleOption(&option);
        // The style draws just the button's frame and states. Text and icon are taken out of the
        // option because they are placed by hand below, one above the other.
        option.text.clear();
        option.icon = QIcon();
        style()->drawControl(QStyle::CE_PushButton, &option, &p, this);

        p.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            QColor fond = jetons().acc;
            // A translucent accent, drawn after the frame and before the icon and label, so it
            // tints the button without covering them.
            fond.setAlphaF(0.28f);
            const qreal rayon = jetons().rayonpetit;
            p.setPen(Qt::NoPen);
            p.setBrush(fond);
            p.drawRoundedRect(QRectF(1, 1, width() - 2, height() - 2), rayon, rayon);
        }
        const QFont police = policeLibelle();
        const QFontMetricsF fm(police);
        const int t = int(std::ceil(fm.ascent() + fm.descent()));
        const QSize icone = iconSize();
        // Centres the icon, a gap of 3 and the label line as one group. At a height of 51 with a
        // 22 px icon and a line of 14, 12 px remain, so the icon starts at 6, the label at 31, and
        // 6 px are left below.
        const int y0 = (height() - icone.height() - t - 3) / 2;
        icon().paint(&p, QRect((width() - icone.width()) / 2, y0, icone.width(), icone.height()), Qt::AlignCenter,
                     isEnabled() ? QIcon::Normal : QIcon::Disabled, isChecked() ? QIcon::On : QIcon::Off);
        p.setFont(police);
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        p.drawText(QRect(0, y0 + icone.height() + 3, width(), t), Qt::AlignCenter, libelleCourt_);
    }

private:
    // The font both for measuring in sizeHint and for drawing in paintEvent, so the label fits the
    // room asked for. The floor of 1 is there because setPixelSize does not accept zero or less.
    QFont policeLibelle() const {
        QFont f = font();
        f.setPixelSize(std::max(1, jetons().fontpetite));
        return f;
    }

    QString libelleCourt_;
};

// The plus on an accent disc of the "new mask" button.
QIcon iconeNouveauMasque() {
    // Forty physical pixels at a ratio of 2 make a 20 by 20 icon, the size set on the button. The
    // drawing below uses those 20 logical units: the disc spans 1 to 19 and the plus 5 to 15.
    QPixmap pm(40, 40);
    pm.setDevicePixelRatio(2.0);
    pm.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the pixmap before the
        // icon is made from it.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(jetons().acc);
        p.drawEllipse(QRectF(1, 1, 18, 18));
        ToolRail::paintToolIcon(p, ToolRail::Add, QRectF(5, 5, 10, 10), Qt::white);
    }
    return QIcon(pm);
}

}  // namespace

// Adds one more pointing button, set up like those of the assisted table: checkable, tied to the
// preparation of its AI tool, and arming a click on the photo. One arg call fills both %1 markers
// of its tooltip.
void DevelopView::construireBoutonPaysage(QWidget* parent, QBoxLayout* layout) {
    auto* b = new BoutonCreationMasque(tr("Paysage"), parent);
    b->setObjectName(QStringLiteral("maskPaysageBtn"));
    theme::attacherGesteApparence(b, [b] { b->setIcon(MaskLayersPanel::iconePaysage(jetons().txt, 22)); });
    b->setToolTip(tr("Masque d'un élément du paysage%1: cliquez ensuite sur le ciel ou la végétation dans la photo, "
                     "trouvés par un modèle local sur cet ordinateur. L'analyse prend quelques secondes, une fois "
                     "par photo%1; le masque se corrige ensuite au pinceau. Échap pour annuler.")
                      .arg(theme::kNbsp));
    b->setAccessibleDescription(b->toolTip());
    b->setAccessibleName(tr("Paysage"));
    b->setFocusPolicy(Qt::StrongFocus);
    ServicePreparation::instance()->lierBouton(b, ai::OutilIA::Paysage);
    b->setCheckable(true);
    connect(b, &QPushButton::clicked, this, [this] { armerPointageMasque(PointageElementPaysage); });
    layout->addWidget(b, 1);
}

// GCC warns that a coroutine frame holding local types has no linkage.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"

EtapesConstruction DevelopView::buildMasksPanel(QVBoxLayout* hote) {
    // Runs as a coroutine: each co_await gives control back to the caller, which must resume it
    // until it is finished. The controls enter this shared structure as they are made, so between
    // two slices some of its pointers may still be unset, and code that reads them tests for null.
    ControlesMasque& cm = controlesMasque();
    // The strings come from static tables where they are just marked for translation, so the
    // context has to be named at the point of use. trListe does the same for texts that belong to
    // the layers panel.
    const auto trVue = [](const char* texte) { return QCoreApplication::translate("vantorel::DevelopView", texte); };
    const auto trListe = [](const char* texte) {
        return QCoreApplication::translate("vantorel::MaskLayersPanel", texte);
    };
    // The small helpers are captured by copy in the connections below. They outlive this
    // coroutine's frame, so a reference to one of them would be left dangling. They hold no count
    // or index but ask the session at each call.
    const auto nombreMasques = [this] { return int(session_.params().masks.size()); };
    const auto selectionValide = [this, nombreMasques] { return maskSel() >= 0 && maskSel() < nombreMasques(); };
    // The selected mask's shape type: its selected component's, else its own.
    const auto typeForme = [this](const engine::LocalMask& m) {
        const int c = maskCompSel();
        return c >= 0 && c < int(m.components.size()) ? m.components[std::size_t(c)].type : m.type;
    };
    const auto commitMasqueLibelle = [this] { onParamsCommitted(tr("Masque")); };

    // Taken before the first widget of the page exists, because it has to describe the order
    // without them. The last steps of this method use it to put the new widgets in their place.
    const QSet<QWidget*> ordreAvant = construction_differee::ordreTabulationAvant(hote->parentWidget());
    auto* page = new QWidget;
    // In its scroll area before it is filled: its widgets are styled once.
    QScrollArea* zonePage = nullptr;
    {
        // Scoped to the creation of the scroll area: the object is gone before the rest of the
        // page is built.
        const HotePageOutil hotePage(hote->parentWidget());
        zonePage = pageOutilDefilante(page);
    }
    page->setObjectName(QStringLiteral("devPageOutil"));
    fondPageOutil(page);
    auto* lPage = new QVBoxLayout(page);
    lPage->setContentsMargins(8, 0, 8, 12);
    lPage->setSpacing(8);

    // The depth, portrait and landscape sections first, made in the page that
    // shows them: its depth rows join the depth-light block.
    for (EtapesConstruction sections = construireSectionsProfondeur(page);;) {
        // Drives an inner staged build from this one: it advances the inner build by a step, stops
        // if that was the last, and otherwise pauses itself, so the caller sees the inner steps as
        // ordinary slices.
        sections.avancer();
        if (sections.finie()) break;
        co_await etapeSuivante();
    }
    co_await etapeSuivante();

    // ---- The list caption and the "new mask" button
    cm.legendeListe = flatCaption(tr("Masques"), page);
    cm.legendeListe->setObjectName(QStringLiteral("maskListCaption"));
    cm.legendeListe->setToolTip(
        avecNbsp(tr("Chaque composante ajoute ou retranche une zone%1; le masque final les combine toutes.")));
    lPage->addWidget(cm.legendeListe);

    auto* creerNouveau = new QPushButton(tr("Créer un nouveau masque"), page);
    creerNouveau->setObjectName(QStringLiteral("maskCreateNewBtn"));
    creerNouveau->setMinimumHeight(40);
    creerNouveau->setCursor(Qt::PointingHandCursor);
    creerNouveau->setToolTip(tr("Choisir le type du prochain masque"));
    creerNouveau->setIconSize(QSize(20, 20));
    // The icon is made inside the callback, not once beforehand, because its disc uses the accent
    // colour in force when the callback runs.
    theme::attacherGesteApparence(creerNouveau, [creerNouveau] { creerNouveau->setIcon(iconeNouveauMasque()); });
    theme::reappliquerApparence(creerNouveau, [] {
        return QStringLiteral("QPushButton{background:transparent;border:0;text-align:left;padding:4px 0 4px 2px;"
                              "color:%1;}QPushButton:hover{color:%2;}")
            .arg(jetons().txt.name(), jetons().acc.name());
    });
    lPage->addWidget(creerNouveau);

    // ---- The creation area
    auto* creation = new QWidget(page);
    // Object names on this page serve as lookup keys. ouvrirAnalyseMasque finds this area by its
    // name, and rangerAnalysesDansMasques finds "maskAssistees" and "maskDepthNearRow". Both skip
    // what they do not find, so a renamed widget drops a step without any message.
    creation->setObjectName(QStringLiteral("maskCreation"));
    auto* lCreation = new QVBoxLayout(creation);
    lCreation->setContentsMargins(0, 0, 0, 0);
    lCreation->setSpacing(8);
    lCreation->addWidget(flatCaption(tr("Nouveau masque"), creation));

    auto* formes = new QWidget(creation);
    formes->setObjectName(QStringLiteral("maskFormes"));
    auto* lFormes = new QHBoxLayout(formes);
    lFormes->setContentsMargins(0, 0, 0, 0);
    lFormes->setSpacing(8);
    struct Forme {
        const char* libelle;
        const char* nom;  // object name, none when null
        ToolRail::Icon icone;
        const char* nomAccessible;
        const char* infobulle;
        Type type;
        bool objet;  // the object brush instead of a new mask of `type`
    };
    // The table is static, so its strings are stored untranslated and go through trVue when the
    // buttons are made. A null object name leaves the button unnamed.
    static const Forme kFormes[] = {
        {QT_TR_NOOP("Pinceau"), nullptr, ToolRail::Brush, QT_TR_NOOP("Pinceau"),
         QT_TR_NOOP("Peignez sur l'image pour créer un masque pinceau (Alt\u00a0: gomme)."), Type::Brush, false},
        {QT_TR_NOOP("Linéaire"), nullptr, ToolRail::LinearGradient, QT_TR_NOOP("Dégradé linéaire"),
         QT_TR_NOOP("Glissez sur l'image pour poser un masque en dégradé linéaire."), Type::Linear, false},
        {QT_TR_NOOP("Radial"), nullptr, ToolRail::RadialGradient, QT_TR_NOOP("Dégradé radial"),
         QT_TR_NOOP("Glissez sur l'image pour poser un masque en dégradé radial."), Type::Radial, false},
        {QT_TR_NOOP("Objet"), "maskObjetBtn", ToolRail::Scribble, QT_TR_NOOP("Objet au pinceau"),
         QT_TR_NOOP("Peignez grossièrement l'objet sur la photo%1: un modèle local sur cet ordinateur en trouve le "
                    "contour. Échap pour annuler."),
         Type::Brush, true},
    };
    for (const Forme& f : kFormes) {
        auto* b = new BoutonCreationMasque(trVue(f.libelle), formes);
        if (f.nom != nullptr) b->setObjectName(QLatin1String(f.nom));
        const ToolRail::Icon icone = f.icone;
        theme::attacherGesteApparence(b, [b, icone] { b->setIcon(iconeOutilRail(icone)); });
        b->setAccessibleName(trVue(f.nomAccessible));
        const QString aide = trVue(f.infobulle);
        // Some help texts contain the %1 marker and some do not. Calling arg on a text without a
        // marker makes Qt print a warning, hence the test.
        b->setToolTip(aide.contains(QLatin1String("%1")) ? aide.arg(theme::kNbsp) : aide);
        b->setAccessibleDescription(b->toolTip());
        lFormes->addWidget(b, 1);
        const Type type = f.type;
        const bool objet = f.objet;
        // Three ways to begin a mask: the object brush waits for a rough stroke, a gradient waits
        // for a drag on the photo, and the plain brush adds its mask at once. The -1 asks
        // armerDegrade for a new mask, where the list's add request passes the index of an
        // existing one.
        connect(b, &QPushButton::clicked, this, [this, type, objet] {
            if (objet)
                detourage_->armerObjetAuPinceau();
            else if (type == Type::Linear || type == Type::Radial)
                armerDegrade(type, -1, Op::Add);
            else
                addMask(type);
        });
    }

    // The assisted block: two rows that the AI selections fill.
    auto* assistees = new QWidget(creation);
    assistees->setObjectName(QStringLiteral("maskAssistees"));
    auto* lAssistees = new QVBoxLayout(assistees);
    lAssistees->setContentsMargins(0, 0, 0, 0);
    lAssistees->setSpacing(8);
    // Two empty rows whose names the tables below refer to. Their order here is their order on
    // screen.
    for (const char* nom : {"maskAssisteesHaut", "maskAssisteesBas"}) {
        auto* rangee = new QWidget(assistees);
        rangee->setObjectName(QLatin1String(nom));
        auto* l = new QHBoxLayout(rangee);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(8);
        lAssistees->addWidget(rangee);
    }
    // The pointing buttons: a click on the photo then makes the mask.
    struct Assistee {
        const char* libelle;
        const char* nom;
        ToolRail::Icon icone;
        const char* infobulle;
        PointageMasque genre;
        const char* rangee;
        ai::OutilIA outil;  // whose preparation locks the button
    };
    // The background entry has the user click the subject, everything else being masked, so it is
    // tied to the same cut-out tool as the subject and people entries, while the sky depends on
    // the landscape tool.
    static const Assistee kAssistees[] = {
        {QT_TR_NOOP("Sujet"), "maskSujetBtn", ToolRail::Subject,
         QT_TR_NOOP("Cliquez ensuite sur le sujet dans la photo%1: son masque est trouvé par un modèle local sur cet "
                    "ordinateur. Échap pour annuler."),
         PointageSujet, "maskAssisteesHaut", ai::OutilIA::Detourage},
        {QT_TR_NOOP("Ciel"), "maskCielBtn", ToolRail::Sky,
         QT_TR_NOOP("Cliquez ensuite sur le ciel dans la photo%1: son masque est trouvé par un modèle local sur cet "
                    "ordinateur. Échap pour annuler."),
         PointageCiel, "maskAssisteesHaut", ai::OutilIA::Paysage},
        {QT_TR_NOOP("Arrière-plan"), "maskArrierePlanBtn", ToolRail::Background,
         QT_TR_NOOP("Cliquez ensuite sur le sujet dans la photo%1: tout le reste est masqué. Échap pour annuler."),
         PointageArrierePlan, "maskAssisteesHaut", ai::OutilIA::Detourage},
        {QT_TR_NOOP("Personnes"), "maskFaceBtn", ToolRail::Faces,
         QT_TR_NOOP("Personnes%1: cliquez ensuite sur une personne dans la photo, puis choisissez la personne "
                    "entière ou une région du visage (sourcils, yeux, iris, lèvres, visage, cheveux), trouvées par "
                    "un modèle local%1; visage et cheveux demandent quelques secondes. Échap pour annuler."),
         PointagePersonne, "maskAssisteesBas", ai::OutilIA::Detourage},
    };
    for (const Assistee& a : kAssistees) {
        // The row name in the table must be one of the two created above, as the result is used
        // without a test.
        auto* rangee = assistees->findChild<QWidget*>(QLatin1String(a.rangee));
        auto* b = new BoutonCreationMasque(trVue(a.libelle), rangee);
        b->setObjectName(QLatin1String(a.nom));
        b->setCheckable(true);
        const ToolRail::Icon icone = a.icone;
        theme::attacherGesteApparence(b, [b, icone] { b->setIcon(iconeOutilRail(icone)); });
        b->setAccessibleName(trVue(a.libelle));
        b->setToolTip(trVue(a.infobulle).arg(theme::kNbsp));
        b->setAccessibleDescription(b->toolTip());
        rangee->layout()->addWidget(b);
        // QLayout::addWidget has no stretch argument, so the share is set afterwards on the box
        // layout. The cast holds because the rows were given a QHBoxLayout just above.
        static_cast<QHBoxLayout*>(rangee->layout())->setStretchFactor(b, 1);
        const PointageMasque genre = a.genre;
        connect(b, &QPushButton::clicked, this, [this, genre] { armerPointageMasque(genre); });
        ServicePreparation::instance()->lierBouton(b, a.outil);
    }
    {
        // "Objets": click designation, before "Personnes" in the lower row.
        auto* rangee = assistees->findChild<QWidget*>(QStringLiteral("maskAssisteesBas"));
        auto* b = new BoutonCreationMasque(tr("Objets"), rangee);
        b->setObjectName(QStringLiteral("maskSegBtn"));
        b->setCheckable(true);
        theme::attacherGesteApparence(b, [b] { b->setIcon(iconeOutilRail(ToolRail::SmartSelect)); });
        b->setAccessibleName(tr("Sélection automatique"));
        b->setToolTip(tr("Objets%1: cliquez l'objet à détourer sur l'image (Alt%1: clic de rejet), chaque clic "
                         "affine le contour. Échap pour sortir.")
                          .arg(theme::kNbsp));
        b->setAccessibleDescription(b->toolTip());
        // Inserted at the front, while the landscape button is appended after it. The lower row
        // then reads objects, people, landscape, although the people button was made first.
        static_cast<QHBoxLayout*>(rangee->layout())->insertWidget(0, b, 1);
        connect(b, &QPushButton::clicked, selectionsIA_, &OutilSelectionsIA::toggleSegDesignation);
        ServicePreparation::instance()->lierBouton(b, ai::OutilIA::Objet);
        construireBoutonPaysage(rangee, static_cast<QHBoxLayout*>(rangee->layout()));
    }
    lCreation->addWidget(formes);
    lCreation->addWidget(assistees);

    auto* infoPointage = new QLabel(creation);
    infoPointage->setObjectName(QStringLiteral("maskPointageInfo"));
    infoPointage->setWordWrap(true);
    infoPointage->setTextFormat(Qt::PlainText);
    theme::reappliquerApparence(infoPointage, [] { return hintStyleSheet(); });
    infoPointage->hide();
    lCreation->addWidget(infoPointage);
    auto* installerPointage = new QPushButton(tr("Installer le modèle"), creation);
    installerPointage->setObjectName(QStringLiteral("maskPointageInstaller"));
    installerPointage->setMinimumHeight(22);
    installerPointage->setToolTip(ModelInstaller::aideParDefaut());
    installerPointage->hide();
    lCreation->addWidget(installerPointage);
    connect(installerPointage, &QPushButton::clicked, this, [this] {
        // The waiting flag is raised before the install is started, and the pointing display is
        // refreshed once both are done.
        selectionsIA_->masquesIA().attentePointageModele = true;
        detourage_->installerModeleDetourage();
        majPointageMasque();
    });
    co_await etapeSuivante();

    construireEtatPaysage(creation, lCreation);
    co_await etapeSuivante();

    selectionsIA_->construireEtatVisage(creation, lCreation);
    co_await etapeSuivante();

    // The cut-out section sits here until the background card takes it.
    lCreation->addWidget(detourage_->construireSectionDetourage(creation));

    auto* plage = new QPushButton(tr("Plage"), creation);
    plage->setObjectName(QStringLiteral("maskPlageBtn"));
    plage->setMinimumHeight(22);
    plage->setToolTip(tr("Masque des pixels d'une plage de couleur, de luminance ou de profondeur."));
    poserIconeBouton(plage, ToolRail::LuminanceRange);
    auto* menuPlage = new QMenu(plage);
    menuPlage->setObjectName(QStringLiteral("maskPlageMenu"));
    // A QMenu does not show the tooltips of its actions unless told to, and the two entries
    // explain themselves there.
    menuPlage->setToolTipsVisible(true);
    struct EntreePlage {
        const char* libelle;
        ToolRail::Icon icone;
        const char* infobulle;
        Type type;
    };
    static const EntreePlage kPlages[] = {
        {QT_TR_NOOP("Plage de couleur"), ToolRail::ColourRange,
         QT_TR_NOOP("Crée un masque qui sélectionne les pixels selon leur teinte."), Type::Color},
        {QT_TR_NOOP("Plage de luminance"), ToolRail::LuminanceRange,
         QT_TR_NOOP("Crée un masque qui sélectionne les pixels selon leur clarté."), Type::Luminance},
    };
    for (const EntreePlage& e : kPlages) {
        QAction* a = menuPlage->addAction(iconeOutilRail(e.icone), trVue(e.libelle));
        a->setToolTip(trVue(e.infobulle));
        const Type type = e.type;
        connect(a, &QAction::triggered, this, [this, type] { addMask(type); });
    }
    plage->setMenu(menuPlage);
    lCreation->addWidget(plage);
    lPage->addWidget(creation);

    connect(creerNouveau, &QPushButton::clicked, creation, [creation] {
        // isVisibleTo tells whether the area would show if its parent did, so the answer holds
        // even while the page itself is hidden. The request is also kept in creationDemandee,
        // because the next list update decides the visibility again and reads it there.
        const bool visible = creation->isVisibleTo(creation->parentWidget());
        creation->setProperty("creationDemandee", !visible);
        creation->setVisible(!visible);
    });

    co_await etapeSuivante();

    // ---- The mask list
    cm.panneau = new MaskLayersPanel(page);
    // The panel joins the layout now, but its signals are connected near the end of this method,
    // when the title, header and rows that their handlers touch exist.
    MaskLayersPanel* panneau = cm.panneau;
    lPage->addWidget(panneau);

    // ---- The in-progress row; the waiting of the AI masks fills and shows it.
    auto* enCours = new QWidget(page);
    enCours->setObjectName(QStringLiteral("maskEnCours"));
    enCours->setToolTip(tr("Le masque se calcule sur cet ordinateur. Il apparaît ici dès qu'il est prêt."));
    auto* lEnCours = new QHBoxLayout(enCours);
    lEnCours->setContentsMargins(8, 6, 8, 6);
    lEnCours->setSpacing(10);
    auto* anneau = new AttenteRonde(tr("Détourage en cours"), enCours, 14);
    anneau->setFixedSize(14, 14);
    lEnCours->addWidget(anneau);
    auto* nomEnCours = new QLabel(enCours);
    nomEnCours->setObjectName(QStringLiteral("maskEnCoursNom"));
    nomEnCours->setWordWrap(true);
    nomEnCours->setTextFormat(Qt::PlainText);
    lEnCours->addWidget(nomEnCours, 1);
    auto* annulerEnCours = new QPushButton(tr("Annuler"), enCours);
    annulerEnCours->setObjectName(QStringLiteral("maskEnCoursAnnuler"));
    annulerEnCours->setProperty("arAnnuler", true);
    annulerEnCours->setCursor(Qt::PointingHandCursor);
    annulerEnCours->setToolTip(tr("Arrête le calcul du masque sans toucher à la photo."));
    lEnCours->addWidget(annulerEnCours);
    connect(annulerEnCours, &QPushButton::clicked, this, &DevelopView::annulerAttenteMasque);
    enCours->hide();
    lPage->addWidget(enCours);

    // ---- Everything of the selected mask, from the overlay switch down, in one block
    // made in it. The brush's eraser state stays the page's own hidden child.
    auto* gomme = new QCheckBox(tr("Gomme (Alt)"), page);
    // Hidden for good and used as a plain on/off state: the erase button below writes it, and
    // cm.gommePinceau gives other code access to it.
    gomme->hide();
    cm.gommePinceau = gomme;
    auto* bloc = new QWidget(page);
    bloc->setObjectName(QStringLiteral("maskReglagesSelection"));
    auto* lBlocSelection = new QVBoxLayout(bloc);
    lBlocSelection->setContentsMargins(0, 0, 0, 0);
    lBlocSelection->setSpacing(6);
    cm.blocSelection = bloc;
    // Two names for the same widget, so hiding or folding it through one acts on the other.
    cm.conteneurReplie = bloc;
    lPage->addWidget(bloc);
    QWidget* const hoteSel = bloc;
    QVBoxLayout* const lSel = lBlocSelection;

    // ---- The overlay switch (kept hidden; it mirrors the overlay state)
    auto* superposition = new QCheckBox(tr("Afficher l'incrustation"), hoteSel);
    superposition->setObjectName(QStringLiteral("maskOverlayToggle"));
    superposition->setToolTip(tr("Afficher ou masquer la zone du masque sélectionné"));
    superposition->hide();
    // Sets the box without emitting toggled. Otherwise showing the state would run the handler
    // below, which toggles the overlay and calls this again.
    const auto reflet = [superposition](bool etat) {
        const QSignalBlocker bloque(superposition);
        superposition->setChecked(etat);
    };
    connect(superposition, &QCheckBox::toggled, this, [this, nombreMasques, reflet](bool on) {
        // Without a valid selection the last mask is the target: with three masks and a selection
        // of -1, index 2. The overlay is toggled just when it differs from the request, and the
        // box is then set from the real state, so a request that had no effect does not stay
        // ticked.
        const int n = nombreMasques();
        if (n > 0) {
            int cible = maskSel();
            if (cible < 0 || cible >= n) cible = n - 1;
            if (on != maskOverlayShown()) basculerAffichageMasque(cible);
        }
        reflet(maskOverlayShown());
    });
    lSel->addWidget(superposition);

    // ---- Shape and component controls
    auto* entete = new QWidget(hoteSel);
    entete->setObjectName(QStringLiteral("maskShapeHeader"));
    auto* lEntete = new QHBoxLayout(entete);
    lEntete->setContentsMargins(0, 8, 0, 0);
    auto* titreForme = new QLabel(entete);
    titreForme->setObjectName(QStringLiteral("maskShapeTitle"));
    titreForme->setTextFormat(Qt::PlainText);
    lEntete->addWidget(titreForme, 1);
    auto* inverser = new QCheckBox(trListe("Inverser"), entete);
    inverser->setObjectName(QStringLiteral("maskShapeInvert"));
    lEntete->addWidget(inverser);
    cm.teteForme = entete;
    lSel->addWidget(entete);
    // Listens to clicked, which setChecked does not emit, so the list update can set the box
    // without inverting anything. A click goes to the selected component when there is one, else
    // to the mask as a whole.
    connect(inverser, &QCheckBox::clicked, this, [this, selectionValide](bool coche) {
        if (!selectionValide()) return;
        const engine::LocalMask& m = session_.params().masks[std::size_t(maskSel())];
        const int c = maskCompSel();
        if (!m.components.empty() && c >= 0 && c < int(m.components.size()))
            setComponentInverted(maskSel(), c, coche);
        else
            setMaskInverted(maskSel(), coche);
    });

    const auto marges = [](QWidget* w) {
        w->setContentsMargins(8, 0, 8, 0);
        return w;
    };
    // A range row of the masks page: live edit while it moves, commit on release.
    const auto creerLignePlageMasque = [this, hoteSel, marges, commitMasqueLibelle](const QString& libelle, double min,
                                                                                double max, double defaut) {
        auto* ligne = new SliderRow(libelle, min, max, defaut, 1, hoteSel);
        marges(ligne);
        // Two signals with two costs: valueChanged applies the edit live while the row moves, and
        // editingFinished commits it, so one drag makes one history step rather than one per
        // value.
        connect(ligne, &SliderRow::valueChanged, this, [this] { editionEnDirect(); });
        connect(ligne, &SliderRow::editingFinished, this, commitMasqueLibelle);
        return ligne;
    };
    // Returns the row it was given so that it can wrap a creation in one expression. An empty text
    // leaves the row without a tooltip, which is how some rows below get just a name.
    const auto avecInfobulle = [](SliderRow* ligne, const QString& texte, const char* nom = nullptr) {
        ligne->setToolTip(texte);
        if (nom != nullptr) ligne->setObjectName(QLatin1String(nom));
        return ligne;
    };

    // Refinement of the combined mask.
    cm.featherRadius = new SliderRow(tr("Contour progressif"), 0, 100, 0, 1, hoteSel);
    cm.edgeAmount = new SliderRow(QCoreApplication::translate("vantorel::DevelopView::MaskEdge", "Contour"), -100,
                                  100, 0, 1, hoteSel);
    avecInfobulle(cm.featherRadius, tr("Adoucit le bord du masque composé, sans le retracer."), "maskFeatherRow");
    avecInfobulle(cm.edgeAmount, tr("Étend ou contracte le masque composé avant son contour progressif."),
                  "maskEdgeRow");
    for (SliderRow* ligne : {cm.featherRadius, cm.edgeAmount}) {
        marges(ligne);
        ligne->hide();
        // These two reshape the combined mask, so besides the live edit the thumbnails are redrawn
        // and the mask's field is flashed. The edit comes first, so both follow the new value.
        connect(ligne, &SliderRow::valueChanged, this, [this] {
            editionEnDirect();
            actualiserVignettesMasques();
            pulseMaskField();
        });
        connect(ligne, &SliderRow::editingFinished, this, commitMasqueLibelle);
        lSel->addWidget(ligne);
    }

    // Operation of the selected component.
    auto* rangeeOperation = new QWidget(hoteSel);
    rangeeOperation->setObjectName(QStringLiteral("compOpRow"));
    auto* lOperation = new QHBoxLayout(rangeeOperation);
    lOperation->setContentsMargins(0, 0, 0, 0);
    lOperation->addWidget(new QLabel(tr("Opération"), rangeeOperation));
    auto* operation = new QComboBox(rangeeOperation);
    operation->setObjectName(QStringLiteral("compOpCombo"));
    // The order of the entries is a code: the handler below reads index 0 as add, 1 as subtract
    // and 2 as intersect.
    operation->addItems({tr("Ajouter"), tr("Soustraire"), tr("Intersecter")});
    operation->setToolTip(
        tr("Choisit si la composante sélectionnée s'ajoute au masque, s'en retranche ou l'intersecte."));
    lOperation->addWidget(operation, 1);
    cm.operationComposante = operation;
    cm.blocComposante = rangeeOperation;
    lSel->addWidget(rangeeOperation);
    connect(operation, &QComboBox::activated, this, [this, selectionValide, commitMasqueLibelle](int i) {
        // Skips changes made while the controls are being synchronised, which are not the user's.
        // The operation belongs to a component, so a mask without components or without a selected
        // one is left alone.
        if (synchronisationControles_ || !selectionValide()) return;
        engine::LocalMask& m = session_.params().masks[std::size_t(maskSel())];
        const int c = maskCompSel();
        if (m.components.empty() || c < 0 || c >= int(m.components.size())) return;
        // Index 1 gives Sub and 2 gives Inter, and what remains falls back to Add. The list is
        // reloaded before the edit and its commit, so it already shows the new operation.
        m.components[std::size_t(c)].op = i == 1 ? Op::Sub : i == 2 ? Op::Inter : Op::Add;
        reloadMaskList();
        editionEnDirect();
        commitMasqueLibelle();
        update();
    });

    // Radial, luminance, colour and depth ranges.
    cm.feather = avecInfobulle(creerLignePlageMasque(tr("Fondu du bord"), 0, 100, 50),
                               tr("Part du rayon qui fond vers le bord. À 0, le bord est net."),
                               "maskRadialFeatherRow");
    // These rows work in whole percent while the mask stores fractions. collecterMasqueSelectionne
    // divides by 100 on the way in, so 10 on the softening row is stored as 0.10. The hue rows are
    // in degrees and are stored as they are.
    cm.lumMin = avecInfobulle(creerLignePlageMasque(tr("Min"), 0, 100, 0),
                              tr("Luminance minimale sélectionnée (%)"), "maskLuminanceMinRow");
    cm.lumMax = avecInfobulle(creerLignePlageMasque(tr("Max"), 0, 100, 100), tr("Luminance maximale sélectionnée (%)"));
    cm.lumFeather = avecInfobulle(creerLignePlageMasque(tr("Adoucir"), 0, 50, 10),
                                  tr("Adoucissement des bornes de luminance (%)"));
    cm.hueDeg = avecInfobulle(creerLignePlageMasque(tr("Teinte"), 0, 360, 0), tr("Teinte cible sélectionnée (degrés)"));
    cm.hueRange = avecInfobulle(creerLignePlageMasque(tr("Largeur"), 5, 120, 30),
                                tr("Largeur angulaire autour de la teinte (degrés)"));
    cm.satMin = avecInfobulle(creerLignePlageMasque(tr("Saturation min"), 0, 100, 10),
                              tr("Saturation minimale (ignore les gris, %)"));
    cm.profondeurMin = avecInfobulle(creerLignePlageMasque(tr("Proche"), 0, 100, 0),
                                     tr("Début de la zone, côté proche (0 = le plus proche)."), "maskDepthNearRow");
    cm.profondeurMax = avecInfobulle(creerLignePlageMasque(tr("Loin"), 0, 100, 40),
                                     tr("Fin de la zone, côté lointain (100 = le plus loin)."), "maskDepthFarRow");
    cm.profondeurFondu = avecInfobulle(creerLignePlageMasque(tr("Fondu"), 0, 50, 10),
                                       tr("Largeur du passage progressif à chaque bord de la zone."),
                                       "maskDepthFeatherRow");
    // Made for all shape types at once and hidden here. A given mask uses just the few that suit
    // its type.
    for (SliderRow* ligne : {cm.feather, cm.lumMin, cm.lumMax, cm.lumFeather, cm.hueDeg, cm.hueRange, cm.satMin,
                             cm.profondeurMin, cm.profondeurMax, cm.profondeurFondu}) {
        ligne->hide();
        lSel->addWidget(ligne);
    }
    // A second connection on rows that already have one from their creation. Qt calls slots in the
    // order they were connected, so the flash follows the live edit.
    for (SliderRow* ligne : {cm.feather, cm.profondeurMin, cm.profondeurMax, cm.profondeurFondu})
        connect(ligne, &SliderRow::valueChanged, this, [this] { pulseMaskField(); });
    // The depth feather joins the depth-light block's advanced area when it exists.
    if (QWidget* avances = findChild<QWidget*>(QStringLiteral("lumiereAvances"));
        avances != nullptr && qobject_cast<QVBoxLayout*>(avances->layout()) != nullptr) {
        auto* lAvances = static_cast<QVBoxLayout*>(avances->layout());
        // Taken out of the old layout before it changes parent, so that lSel keeps no item for a
        // widget that now lives in another block.
        lSel->removeWidget(cm.profondeurFondu);
        cm.profondeurFondu->setParent(avances);
        // Before the widget that holds the depth-estimate button, when it is there.
        const QString estimer = tr("Estimer la profondeur");
        // Tells whether a layout entry is the estimate button or contains it. The button is
        // recognised by its translated text, so this wording must match the one it was created
        // with.
        const auto tientEstimation = [&estimer](QWidget* w) {
            if (auto* b = qobject_cast<QPushButton*>(w); b != nullptr && b->text() == estimer) return true;
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (b->text() == estimer) return true;
            return false;
        };
        // Looks for the first entry that holds the button. With it in the second of three entries
        // the index is 1 and the row goes in just before it. At -1, when it is not found, the row
        // goes to the end. Spacers and nested layouts have no widget and are passed over.
        int index = -1;
        for (int i = 0; i < lAvances->count() && index < 0; ++i)
            if (QWidget* w = lAvances->itemAt(i)->widget(); w != nullptr && tientEstimation(w)) index = i;
        if (index >= 0)
            lAvances->insertWidget(index, cm.profondeurFondu);
        else
            lAvances->addWidget(cm.profondeurFondu);
    }

    co_await etapeSuivante();

    // Brush: the eraser state, the paint and erase buttons, and the next dabs' settings.
    auto* blocPinceau = new QWidget(hoteSel);
    blocPinceau->setObjectName(QStringLiteral("maskBrushBlock"));
    auto* lBloc = new QVBoxLayout(blocPinceau);
    lBloc->setContentsMargins(0, 0, 0, 0);
    lBloc->setSpacing(lPage->spacing());
    auto* rangeePinceau = new QWidget(blocPinceau);
    auto* lPinceau = new QHBoxLayout(rangeePinceau);
    lPinceau->setContentsMargins(0, 0, 0, 0);
    lPinceau->setSpacing(8);
    auto* peindre = new QPushButton(tr("Ajouter"), rangeePinceau);
    peindre->setObjectName(QStringLiteral("brushAddBtn"));
    peindre->setToolTip(tr("Les coups ajoutent de la pondération au masque"));
    auto* effacer = new QPushButton(tr("Supprimer"), rangeePinceau);
    effacer->setObjectName(QStringLiteral("brushSubBtn"));
    effacer->setToolTip(tr("Le pinceau efface le masque au lieu de peindre (ou maintenez Alt)."));
    auto* groupe = new QButtonGroup(rangeePinceau);
    // Exclusive, so checking one button unchecks the other. The connection below relies on this:
    // it listens to the erase button alone, and choosing "add" still clears the eraser state.
    groupe->setExclusive(true);
    for (auto [bouton, icone] : {std::pair{peindre, ToolRail::BrushAdd}, std::pair{effacer, ToolRail::Eraser}}) {
        bouton->setCheckable(true);
        bouton->setMinimumHeight(22);
        bouton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        poserIconeBouton(bouton, icone);
        groupe->addButton(bouton);
        lPinceau->addWidget(bouton, 1);
    }
    // The paint button starts checked, which matches the eraser box that starts unchecked, so no
    // signal is needed to bring them in line.
    peindre->setChecked(true);
    connect(effacer, &QPushButton::toggled, gomme, &QCheckBox::setChecked);
    lBloc->addWidget(rangeePinceau);
    // Unlike the other rows, these get no live-edit or commit connection here: moving one prepares
    // coming strokes and is not in itself a change to the mask.
    cm.taillePinceau = avecInfobulle(new SliderRow(tr("Taille"), 1, 40, 5, 0.5, blocPinceau),
                                     tr("Rayon du pinceau (% de la largeur)"));
    cm.duretePinceau = avecInfobulle(new SliderRow(tr("Dureté"), 0, 100, 50, 1, blocPinceau),
                                     tr("Netteté du bord de la touche (%)"));
    cm.fluxPinceau = avecInfobulle(new SliderRow(tr("Débit"), 1, 100, 100, 1, blocPinceau),
                                   avecNbsp(tr("Débit%1: accumulation du poids par passage (%)")));
    cm.densitePinceau = avecInfobulle(new SliderRow(tr("Densité"), 1, 100, 100, 1, blocPinceau),
                                      avecNbsp(tr("Densité%1: plafond d'opacité atteignable par le trait (%)")));
    for (SliderRow* ligne : {cm.taillePinceau, cm.duretePinceau, cm.fluxPinceau, cm.densitePinceau})
        lBloc->addWidget(marges(ligne));
    cm.blocPinceau = blocPinceau;
    blocPinceau->hide();
    lSel->addWidget(blocPinceau);
    lSel->addWidget(softDivider(hoteSel));

    co_await etapeSuivante();

    // ---- Adjustment sections
    auto* titreReglages = flatCaption(QString(), hoteSel);
    titreReglages->setObjectName(QStringLiteral("maskAdjustmentTitle"));
    titreReglages->setTextFormat(Qt::PlainText);
    titreReglages->hide();
    lSel->addWidget(titreReglages);

    cm.opacite = avecInfobulle(new SliderRow(tr("Quantité"), 0, 100, 100, 1, hoteSel),
                               tr("Dose l'effet du masque sélectionné"), "maskOpacityRow");
    marges(cm.opacite);
    connect(cm.opacite, &SliderRow::valueChanged, this, [this] { editionEnDirect(); });
    connect(cm.opacite, &SliderRow::editingFinished, this, commitMasqueLibelle);
    lSel->addWidget(cm.opacite);

    // Makes a hidden section in the selection block and returns it with its layout, which the
    // caller fills after setContent. The section is a direct child of hoteSel, and the regrouping
    // under "Standard" depends on that.
    const auto creerSectionMasque = [hoteSel, lSel](const char* id, const QString& titre, const char* nom) {
        auto* section = new CollapsibleSection(QLatin1String(id), titre, hoteSel, false);
        section->setObjectName(QLatin1String(nom));
        auto* contenu = new QWidget(section);
        auto* l = new QVBoxLayout(contenu);
        l->setContentsMargins(8, 8, 8, 10);
        l->setSpacing(6);
        section->setContent(contenu);
        section->hide();
        lSel->addWidget(section);
        return std::pair{section, l};
    };
    // Plain names: a structured binding is not captured by every compiler.
    const auto sectionLumiere = creerSectionMasque("masque-reglages", tr("Lumière"), "maskLightSection");
    auto* const lumiere = sectionLumiere.first;
    auto* const lLumiere = sectionLumiere.second;
    lumiere->setHeaderToolTip(tr("Réglages appliqués à travers le masque sélectionné"));
    // Rows of the later sections are also created with the light section as parent. Adding them to
    // another section's layout gives them their proper parent.
    const auto creerLigneReglageMasque = [this, lumiere, commitMasqueLibelle](const QString& libelle, double min,
                                                                             double max, double defaut, double pas) {
        auto* ligne = new SliderRow(libelle, min, max, defaut, pas, lumiere);
        connect(ligne, &SliderRow::valueChanged, this, [this] { editionEnDirect(); });
        connect(ligne, &SliderRow::editingFinished, this, commitMasqueLibelle);
        return ligne;
    };
    auto* aide = hintLabel(tr("Sélectionnez ou créez un masque"), lumiere);
    // Kept so that other code can show or hide the hint as masks come and go.
    cm.aucunMasque = aide;
    lLumiere->addWidget(aide);
    cm.exposure = creerLigneReglageMasque(tr("Exposition"), -4, 4, 0, 0.05);
    cm.exposure->setObjectName(QStringLiteral("maskExposureRow"));
    cm.contrast = creerLigneReglageMasque(tr("Contraste"), -100, 100, 0, 1);
    cm.highlights = creerLigneReglageMasque(tr("Hautes lumières"), -100, 100, 0, 1);
    cm.shadows = creerLigneReglageMasque(tr("Ombres"), -100, 100, 0, 1);
    for (SliderRow* ligne : {cm.exposure, cm.contrast, cm.highlights, cm.shadows}) lLumiere->addWidget(ligne);

    co_await etapeSuivante();

    auto [couleur, lCouleur] =
        creerSectionMasque("masque-couleur-details", tr("Couleur et détails"), "maskColorSection");
    cm.saturation = avecInfobulle(creerLigneReglageMasque(tr("Saturation"), -100, 100, 0, 1), QString(),
                                  "maskSaturationRow");
    cm.temperature = creerLigneReglageMasque(tr("Température"), -100, 100, 0, 1);
    cm.clarity = avecInfobulle(creerLigneReglageMasque(tr("Clarté"), -100, 100, 0, 1), QString(), "maskClarityRow");
    for (SliderRow* ligne : {cm.saturation, cm.temperature, cm.clarity}) lCouleur->addWidget(ligne);

    auto [courbe, lCourbe] = creerSectionMasque("masque-courbe", tr("Courbe du calque"), "maskCurveSection");
    cm.courbe = new CurvePlot(courbe);
    cm.courbe->setObjectName(QStringLiteral("maskCurvePlot"));
    cm.courbe->setToolTip(tr("Règle la courbe de ce calque (double-cliquez un point pour le supprimer)."));
    // The curve follows the rule of the sliders: edited while a point moves, committed once at the
    // end.
    connect(cm.courbe, &CurvePlot::edited, this, [this] { editionEnDirect(); });
    connect(cm.courbe, &CurvePlot::committed, this, commitMasqueLibelle);
    lCourbe->addWidget(cm.courbe);

    co_await etapeSuivante();

    auto [ciblee, lCiblee] =
        creerSectionMasque("masque-correction-ciblee", tr("Correction ciblée du calque"), "maskTargetedSection");
    cm.tcHue = avecInfobulle(creerLigneReglageMasque(tr("Teinte cible"), 0, 360, 0, 1),
                             tr("Teinte visée par la correction (degrés)"));
    cm.tcRange = avecInfobulle(creerLigneReglageMasque(tr("Largeur"), 5, 120, 30, 1),
                               tr("Largeur angulaire autour de la teinte (degrés)"));
    cm.tcHueShift = avecInfobulle(creerLigneReglageMasque(tr("Décalage teinte"), -100, 100, 0, 1),
                                  tr("Décale la teinte de la plage (±60 degrés)"), "maskTargetedHueShiftRow");
    cm.tcSatShift = avecInfobulle(creerLigneReglageMasque(tr("Décalage saturation"), -100, 100, 0, 1),
                                  tr("Sature (+) ou désature (−) la plage"));
    cm.tcLumShift = avecInfobulle(creerLigneReglageMasque(tr("Décalage luminosité"), -100, 100, 0, 1),
                                  tr("Éclaircit (+) ou assombrit (−) la plage"));
    for (SliderRow* ligne : {cm.tcHue, cm.tcRange, cm.tcHueShift, cm.tcSatShift, cm.tcLumShift})
        lCiblee->addWidget(ligne);

    co_await etapeSuivante();

    // "Standard" takes the four sections where "Lumière" stood.
    const int indexLumiere = lSel->indexOf(lumiere);
    auto* standard = new CollapsibleSection(QStringLiteral("masque-standard"), tr("Standard"), hoteSel, false);
    standard->setObjectName(QStringLiteral("maskStandardSection"));
    auto* contenuStandard = new QWidget(standard);
    auto* lStandard = new QVBoxLayout(contenuStandard);
    lStandard->setContentsMargins(0, 0, 0, 0);
    lStandard->setSpacing(0);
    for (const char* nom : {"maskLightSection", "maskColorSection", "maskCurveSection", "maskTargetedSection"}) {
        // The search is limited to direct children because a section leaves that level as soon as
        // it is moved. One that is not found is skipped and the others still move.
        auto* sousSection = hoteSel->findChild<CollapsibleSection*>(QLatin1String(nom), Qt::FindDirectChildrenOnly);
        if (sousSection == nullptr) continue;
        lSel->removeWidget(sousSection);
        lStandard->addWidget(sousSection);
        sousSection->setSousModule(true);
        // Shown with "Standard"; a long title indented as a sub-module may
        // be cut at its end rather than widen the page past the panel.
        sousSection->show();
        if (auto* titre = sousSection->findChild<QLabel*>(QStringLiteral("sectionTitle"))) titre->setMinimumWidth(1);
        // Each move restyles a filled section: one a slice.
        co_await etapeSuivante();
    }
    standard->setContent(contenuStandard);
    standard->hide();
    // The index was read before the four sections left the layout. It still points to the right
    // place because "Lumière" was the first of them: what stands before it has not moved. If it
    // was at 12, entries from 12 on were taken out and "Standard" goes in at 12.
    lSel->insertWidget(indexLumiere, standard);

    co_await etapeSuivante();

    auto [effets, lEffets] = creerSectionMasque("masque-effets", tr("Effets"), "maskEffetsSection");
    cm.grainAmount = avecInfobulle(creerLigneReglageMasque(tr("Grain"), 0, 100, 0, 1),
                                   tr("Grain ajouté dans la zone du masque, par-dessus le grain global"),
                                   "maskEffetGrainRow");
    cm.grainSize = avecInfobulle(creerLigneReglageMasque(tr("Taille du grain"), 0, 100, 25, 1), QString(),
                                 "maskEffetGrainTailleRow");
    cm.halation = avecInfobulle(creerLigneReglageMasque(tr("Halation"), 0, 100, 0, 1),
                                tr("Halo rouge autour des hautes lumières, dans la zone du masque"),
                                "maskEffetHalationRow");
    cm.diffusion = avecInfobulle(creerLigneReglageMasque(tr("Diffusion"), 0, 100, 0, 1),
                                 tr("Lueur douce des hautes lumières, dans la zone du masque"),
                                 "maskEffetDiffusionRow");
    cm.atmosphereDensite =
        avecInfobulle(creerLigneReglageMasque(tr("Atmosphère"), 0, 100, 0, 1), QString(), "maskEffetAtmosphereRow");
    cm.atmosphereEtendue = avecInfobulle(creerLigneReglageMasque(tr("Portée de l'atmosphère"), 0, 100, 86, 1),
                                         QString(), "maskEffetAtmospherePorteeRow");
    for (SliderRow* ligne : {cm.grainAmount, cm.grainSize, cm.halation, cm.diffusion, cm.atmosphereDensite,
                             cm.atmosphereEtendue})
        lEffets->addWidget(ligne);
    // Called after both atmosphere rows exist, since it returns at once if either is missing. The
    // initial help is the one for a photo that has a depth map.
    majAideAtmosphereMasque(true);
    cm.deflou = avecInfobulle(creerLigneReglageMasque(tr("Défloutage"), 0, 100, 0, 1),
                              tr("Corrige un flou de bougé dans la zone du masque. Le calcul se fait à l'export et "
                                 "dans l'aperçu du défloutage."),
                              "maskEffetDeflouRow");
    lEffets->addWidget(cm.deflou);
    // The helper appended the section at the end of the block. It is taken out and put back
    // directly below "Standard", whose index is asked for after the removal so that it is current.
    lSel->removeWidget(effets);
    lSel->insertWidget(lSel->indexOf(standard) + 1, effets);

    co_await etapeSuivante();

    auto [luminanceAvancee, lLuminanceAvancee] =
        creerSectionMasque("masque-luminance-avancee", tr("Plage de luminance"), "maskAdvancedLuminanceSection");
    // Not the same as the luminance rows above. Those define a luminance mask's own shape, while
    // these two restrict a mask of another shape to a band of luminance.
    // collecterMasqueSelectionne keeps the two sets apart by type.
    cm.rangeLumMin = avecInfobulle(creerLignePlageMasque(tr("Plage lum. min"), 0, 100, 0),
                                   tr("Ne garde le masque que là où la luminance dépasse ce seuil."),
                                   "maskCommonLuminanceMinRow");
    cm.rangeLumMax = avecInfobulle(creerLignePlageMasque(tr("Plage lum. max"), 0, 100, 100),
                                   tr("Ne garde le masque que là où la luminance reste sous ce seuil."),
                                   "maskCommonLuminanceMaxRow");
    lLuminanceAvancee->addWidget(cm.rangeLumMin);
    lLuminanceAvancee->addWidget(cm.rangeLumMax);

    co_await etapeSuivante();

    // ---- What follows each list update
    connect(panneau, &MaskLayersPanel::layersUpdated, this,
            [this, creation, superposition, reflet, entete, titreForme, inverser, titreReglages, trListe, typeForme,
             selectionValide](int n, int selection, int) {
                // The previous count and selection are stored on the creation area itself. A
                // property not set yet reads as 0, which fits a page that has shown no mask.
                const int dernierCompte = creation->property("dernierCompte").toInt();
                const int derniereSelection = creation->property("derniereSelection").toInt();
                // With no mask the creation area is open, as there is nothing else to do. A new
                // mask or a change of selection closes it and forgets the user's request: going
                // from 0 to 1 mask closes it. A mere refresh, with two masks before and after and
                // the same selection, leaves it as the user last asked.
                if (n == 0) {
                    creation->show();
                } else if (n > dernierCompte || (selection >= 0 && selection != derniereSelection)) {
                    creation->setProperty("creationDemandee", false);
                    creation->hide();
                } else {
                    creation->setVisible(creation->property("creationDemandee").toBool());
                }
                // Stored after the decision above, which compares the new values with the old
                // ones.
                creation->setProperty("dernierCompte", n);
                creation->setProperty("derniereSelection", selection);
                superposition->hide();
                reflet(n >= 1 && maskOverlayShown());

                actualiserVignettesMasques();

                // Header and title of the selected mask.
                const bool valide = selectionValide();
                entete->setVisible(maskSel() >= 0 && valide);
                titreReglages->setVisible(valide);
                // The title names the selected component's shape when there is one, else the
                // mask's own, and the invert box reads its state from the same place. The mask is
                // looked up again at each update, because the list may have been reordered or
                // reallocated.
                if (valide) {
                    const engine::LocalMask& m = session_.params().masks[std::size_t(maskSel())];
                    const int c = maskCompSel();
                    const bool composante = c >= 0 && c < int(m.components.size());
                    titreForme->setText(MaskLayersPanel::libelleType(int(typeForme(m))));
                    const QSignalBlocker bloque(inverser);
                    inverser->setChecked(composante ? m.components[std::size_t(c)].invert : m.inverted);
                    // A mask without a name is numbered from 1 for the reader: index 0 becomes
                    // "Masque 1".
                    titreReglages->setText(m.name.empty() ? trListe("Masque %1").arg(maskSel() + 1)
                                                          : QString::fromStdString(m.name));
                }

                // Gradients and depth masks have no header or refinement rows,
                // hidden once the sync that showed them has run.
                QTimer::singleShot(0, this, [this, selectionValide, typeForme] {
                    // This runs on a later turn of the event loop, when the mask may have been
                    // deleted or another one selected. The selection is therefore tested and the
                    // mask fetched again instead of being captured.
                    if (!selectionValide()) return;
                    const engine::LocalMask& m = session_.params().masks[std::size_t(maskSel())];
                    const Type t = typeForme(m);
                    // Gradients are judged by the selected component's shape, depth by the mask's
                    // own type. A depth mask therefore loses these rows even while a brush
                    // component is selected, and a brush mask loses them while its radial
                    // component is.
                    if (t != Type::Linear && t != Type::Radial && m.type != Type::Depth) return;
                    const ControlesMasque& c = controlesMasque();
                    for (QWidget* w : {c.teteForme, static_cast<QWidget*>(c.feather),
                                       static_cast<QWidget*>(c.featherRadius), static_cast<QWidget*>(c.edgeAmount)})
                        if (w != nullptr) w->hide();
                });
            });

    // ---- The list's other signals
    connect(panneau, &MaskLayersPanel::layerSelected, this, [this, creation, reflet](int i) {
        // A click in the list goes through the overlay toggle for that mask. The creation area is
        // then closed and its request dropped, so the next list update does not open it again.
        basculerAffichageMasque(i);
        creation->setProperty("creationDemandee", false);
        creation->hide();
        reflet(maskOverlayShown());
    });
    connect(panneau, &MaskLayersPanel::visibilityToggled, this, &DevelopView::setMaskVisible);
    connect(panneau, &MaskLayersPanel::nameEdited, this, &DevelopView::renameMask);
    connect(panneau, &MaskLayersPanel::duplicateRequested, this, &DevelopView::duplicateMask);
    connect(panneau, &MaskLayersPanel::deleteRequested, this, [this, nombreMasques](int i) {
        // The index comes from the panel and is checked against the session's current masks before
        // anything is removed.
        if (i >= 0 && i < nombreMasques()) deleteMaskAt(i);
    });
    connect(panneau, &MaskLayersPanel::reordered, this, [this](const QList<int>& ordre) { reorderMasks(ordre); });
    connect(panneau, &MaskLayersPanel::invertToggled, this, &DevelopView::setMaskInverted);
    connect(panneau, &MaskLayersPanel::componentSelected, this, [this, nombreMasques](int i, int c) {
        // The mask is selected before the component, since a component index has meaning just
        // within the selected mask. An index outside that mask's components becomes -1, which
        // stands for the mask as a whole.
        if (i < 0 || i >= nombreMasques()) return;
        if (i != maskSel()) selectMask(i);
        const int composantes = int(session_.params().masks[std::size_t(i)].components.size());
        masques().selectionnerComposant(c >= 0 && c < composantes ? c : -1);
        syncMaskControls();
        update();
    });
    connect(panneau, &MaskLayersPanel::componentInvertToggled, this, &DevelopView::setComponentInverted);
    connect(panneau, &MaskLayersPanel::componentDeleteRequested, this, &DevelopView::deleteComponentAt);
    connect(panneau, &MaskLayersPanel::componentAddRequested, this, [this, nombreMasques](int i, int type, int op) {
        // The type arrives as a plain number, and 0 to 4 is the range accepted before it is cast
        // to the engine's enum.
        if (i < 0 || type < 0 || type > 4 || i >= nombreMasques()) return;
        if (i != maskSel()) selectMask(i);
        // The list's request can add or subtract: 1 is subtract and other values add. Intersection
        // is set afterwards through the operation box.
        const Op operationComposante = op == 1 ? Op::Sub : Op::Add;
        // Types 0 and 1 are gradients and need a drag on the photo, so they are armed with the
        // index of the mask to extend. Types 2 to 4 are added to the selected mask at once, which
        // is why the mask was selected just before.
        if (type > 1)
            addMaskComponent(Type(type), operationComposante);
        else
            armerDegrade(Type(type), i, operationComposante);
    });
    connect(panneau, &MaskLayersPanel::expansionToggled, this, &DevelopView::noterRepliMasque);

    co_await etapeSuivante();

    for (EtapesConstruction analyses = rangerAnalysesDansMasques(page, lPage);;) {
        // The same inner loop as for the depth sections. It runs this late because it moves
        // finished sections and looks up rows and blocks that the slices above have created.
        analyses.avancer();
        if (analyses.finie()) break;
        co_await etapeSuivante();
    }
    lPage->addStretch(1);
    compacterCombos(page);
    // The page enters the panel when its content is complete, so the user does not see it fill up
    // slice by slice.
    hote->addWidget(zonePage);
    // The tab order's splice walks the whole window: a slice of its own,
    // before the one that shows the session in the page.
    if (!ordreAvant.isEmpty()) {
        co_await etapeSuivante();
        // Needs the page already in the host, because it puts the page's widgets into the order
        // recorded at the start. With an empty record there is nothing to restore, and both pauses
        // are skipped.
        construction_differee::replacerDansOrdreTabulation(hote->parentWidget(), ordreAvant);
        co_await etapeSuivante();
    }
}

// ---- The AI analyses reached from the masks page

EtapesConstruction DevelopView::rangerAnalysesDansMasques(QWidget* page, QVBoxLayout* pageLayout) {
    // "Sujet et fond": the background card with the cut-out section on top,
    // hidden; the cut-out's own states show it.
    {
        auto* section = new CollapsibleSection(QStringLiteral("masque-sujet-fond"), tr("Sujet et fond"), page, false);
        section->setObjectName(QStringLiteral("section-masque-sujet-fond"));
        section->setHeaderToolTip(tr("Fond flouté ou uni derrière le sujet détouré."));
        section->setContent(detourage_->construireCarteFond());
        // Declared after the card has been set as the section's content, so the cut-out tool finds
        // it in its final place.
        detourage_->declarerCarteDetourage();
        pageLayout->addWidget(section);
        section->hide();
    }
    co_await etapeSuivante();
    // The face, landscape and depth sections, made in this page, go below
    // under short titles, hidden until their tools or buttons show them.
    struct Deplacee {
        const char* id;
        const char* titre;
    };
    static const Deplacee kDeplacees[] = {{"edition-portrait", QT_TR_NOOP("Visage")},
                                          {"edition-paysage", QT_TR_NOOP("Paysage")},
                                          {"edition-flou-objectif", QT_TR_NOOP("Profondeur")}};
    const auto trVue = [](const char* texte) { return QCoreApplication::translate("vantorel::DevelopView", texte); };
    for (const Deplacee& d : kDeplacees) {
        // qobject_cast gives null for an id without a widget as well as for a widget of another
        // class, so a section that was not built is passed over and the rest are still placed.
        auto* section = qobject_cast<CollapsibleSection*>(sectionWidget(QLatin1String(d.id)));
        if (section == nullptr) continue;
        if (QWidget* parent = section->parentWidget(); parent != nullptr && parent->layout() != nullptr)
            parent->layout()->removeWidget(section);
        section->setTitle(trVue(d.titre));
        if (auto* contenu = section->findChild<QWidget*>(QStringLiteral("sectionContent-") + QLatin1String(d.id));
            contenu != nullptr && contenu->layout() != nullptr)
            contenu->layout()->setContentsMargins(8, 8, 8, 10);
        // A section already made in this page keeps its parent: setParent hides a widget and
        // restyles what it holds, which is wasted work here.
        if (section->parentWidget() != page) section->setParent(page);
        pageLayout->addWidget(section);
        section->hide();
        co_await etapeSuivante();
    }
    // The depth head goes just before the depth near row.
    auto* tete = page->findChild<QWidget*>(QStringLiteral("profondeurTete"));
    // The head may still be outside this page, so the search widens from the page to the whole
    // view before giving up.
    if (tete == nullptr) tete = findChild<QWidget*>(QStringLiteral("profondeurTete"));
    auto* proche = page->findChild<QWidget*>(QStringLiteral("maskDepthNearRow"));
    if (tete != nullptr && proche != nullptr && proche->parentWidget() != nullptr) {
        QWidget* bloc = proche->parentWidget();
        if (auto* l = qobject_cast<QBoxLayout*>(bloc->layout()); l != nullptr && l->indexOf(proche) >= 0) {
            if (QWidget* ancien = tete->parentWidget(); ancien != nullptr && ancien->layout() != nullptr)
                ancien->layout()->removeWidget(tete);
            tete->setParent(bloc);
            // The position is asked for again after the head has left its old layout. If both were
            // in the same one, with the head at 2 and the near row at 5, the removal brings the
            // row to 4, and an index read earlier would put the head below it.
            l->insertWidget(l->indexOf(proche), tete);
            tete->hide();
        }
    }
    // Two analysis buttons below the assisted rows.
    auto* assistees = page->findChild<QWidget*>(QStringLiteral("maskAssistees"));
    auto* lAssistees = assistees != nullptr ? qobject_cast<QVBoxLayout*>(assistees->layout()) : nullptr;
    // Without the assisted block there is no place for the two buttons, but the AI zones are
    // declared all the same, as at the normal end.
    if (lAssistees == nullptr) {
        declarerZonesIA();
        co_return;
    }
    auto* rangee = new QWidget(assistees);
    rangee->setObjectName(QStringLiteral("maskAnalysesBoutons"));
    auto* lRangee = new QHBoxLayout(rangee);
    lRangee->setContentsMargins(0, 0, 0, 0);
    lRangee->setSpacing(8);
    // Unlike the pointing buttons, these are not checkable: a click opens an analysis at once and
    // arms nothing. The section id is copied into the connection, since the button outlives this
    // call.
    const auto ajouterBoutonAnalyseMasque = [this, rangee, lRangee](const QString& libelle, const char* nom,
                                                                    ToolRail::Icon icone, const char* idSection,
                                                                    const QString& infobulle, bool profondeur,
                                                                    ai::OutilIA outil) {
        auto* b = new BoutonCreationMasque(libelle, rangee);
        b->setObjectName(QLatin1String(nom));
        theme::attacherGesteApparence(b, [b, icone] { b->setIcon(iconeOutilRail(icone)); });
        b->setToolTip(infobulle);
        b->setAccessibleName(libelle);
        lRangee->addWidget(b, 1);
        const QString id = QLatin1String(idSection);
        connect(b, &QPushButton::clicked, this, [this, id, profondeur] { ouvrirAnalyseMasque(id, profondeur); });
        ServicePreparation::instance()->lierBouton(b, outil);
    };
    ajouterBoutonAnalyseMasque(tr("Profondeur"), "maskProfondeurBtn", ToolRail::LensBlur, "edition-flou-objectif",
                               tr("Calcule la carte de profondeur de la photo par un modèle local, puis ouvre ses "
                                  "réglages."),
                               true, ai::OutilIA::Profondeur);
    ajouterBoutonAnalyseMasque(tr("Visage"), "maskVisageBtn", ToolRail::Portrait, "edition-portrait",
                               tr("Retouche du visage%1: peau, yeux, bouche, trouvés par un modèle local.")
                                   .arg(theme::kNbsp),
                               false, ai::OutilIA::Visage);
    lAssistees->addWidget(rangee);
    declarerZonesIA();
}

#pragma GCC diagnostic pop

void DevelopView::ouvrirAnalyseMasque(const QString& idSection, bool profondeur) {
    // The page is built in slices, so the pending ones are finished first. The lookups by name
    // below would otherwise miss sections not made yet.
    terminerConstruction();
    auto* section = qobject_cast<CollapsibleSection*>(sectionWidget(idSection));
    if (section == nullptr) return;
    // Dropping the request as well as hiding the area matters: the handler of the next list update
    // would otherwise show it again.
    if (auto* creation = findChild<QWidget*>(QStringLiteral("maskCreation"))) {
        creation->setProperty("creationDemandee", false);
        creation->hide();
    }
    if (profondeur) {
        // Depth works through a mask of its own, so one is added first. The sections named below
        // are then folded, which leaves the depth mask's own rows in view.
        addMask(Type::Depth);
        for (const char* nom : {"maskStandardSection", "maskEffetsSection", "edition-flou-objectif", "profondeur-flou",
                                "profondeur-lumiere", "profondeur-atmosphere"})
            if (auto* s = findChild<CollapsibleSection*>(QLatin1String(nom))) s->setExpanded(false);
        section->setExpanded(false);
        const auto& masks = session_.params().masks;
        // back() is the mask that addMask has just appended. If it already carries a depth map
        // there is nothing to compute, and the method stops before the estimate button.
        if (!masks.empty() && !masks.back().depth.map.empty()) return;
        QPushButton* estimer = etatProfondeur().estimer;
        // The click is sent just when the button is enabled and still reads as the estimate
        // command, so it is not pressed while it shows another text.
        if (estimer != nullptr && estimer->isEnabled() && estimer->text() == tr("Estimer la profondeur"))
            estimer->click();
        return;
    }
    section->show();
    section->setExpanded(true);
    // Climbs from the section to the nearest scroll area around it and stops there. A section
    // outside any scroll area is opened without scrolling.
    for (QWidget* p = section->parentWidget(); p != nullptr; p = p->parentWidget())
        if (auto* zone = qobject_cast<QScrollArea*>(p)) {
            QPointer<QWidget> cible(section);
            // Scrolling waits for the next turn of the event loop, because the section has just
            // been shown and unfolded and the layout does not have its new height yet. The
            // QPointer covers a section deleted in between, and the zone as context cancels the
            // call if the zone itself goes.
            QTimer::singleShot(0, zone, [zone, cible] {
                if (cible) zone->ensureWidgetVisible(cible, 0, 0);
            });
            return;
        }
}

// Chooses the help of the two atmosphere rows: what each does when the photo has a depth map, or
// one shared text saying why they have no effect without it. Before the effects slice has made
// both rows, the call does nothing.
void DevelopView::majAideAtmosphereMasque(bool carteDisponible) {
    const ControlesMasque& cm = controlesMasque();
    if (cm.atmosphereDensite == nullptr || cm.atmosphereEtendue == nullptr) return;
    if (carteDisponible) {
        cm.atmosphereDensite->setToolTip(
            tr("Brouillard des plans lointains, dans la zone du masque. Il suit la carte de profondeur de la photo."));
        cm.atmosphereEtendue->setToolTip(
            tr("Jusqu'où le brouillard du masque s'étend, de l'horizon vers le premier plan."));
        return;
    }
    const QString sansCarte =
        tr("Cette photo n'a pas encore de carte de profondeur. L'atmosphère du masque reste sans effet tant que la "
           "profondeur n'est pas estimée, dans l'onglet Effets ou dans un masque Profondeur.");
    cm.atmosphereDensite->setToolTip(sansCarte);
    cm.atmosphereEtendue->setToolTip(sansCarte);
}

}  // namespace vantorel

namespace vantorel {

// Copies the controls back into the selected mask, the step by which a moved slider reaches the
// settings. It reads widgets and writes the session, so the controls must already show that mask:
// run too early, it would write the previous mask's values into it.
void DevelopView::collecterMasqueSelectionne() {
    engine::DevelopParams& p = session_.params();
    const int sel = maskSel();
    if (sel < 0 || sel >= int(p.masks.size())) return;
    const ControlesMasque& cm = controlesMasque();
    engine::LocalMask& m = p.masks[std::size_t(sel)];
    // A row that is not built yet leaves its field unchanged instead of resetting it. The scale
    // turns percent into a fraction, so 35 with a scale of 100 stores 0.35. Without a scale the
    // value goes in as it is.
    const auto lire = [](const SliderRow* ligne, double& champ, double echelle = 1.0) {
        if (ligne != nullptr) champ = ligne->value() / echelle;
    };
    lire(cm.opacite, m.opacity);
    lire(cm.featherRadius, m.featherRadius);
    lire(cm.edgeAmount, m.edgeAmount);
    engine::LocalMask::Adjust& a = m.adjust;
    lire(cm.exposure, a.exposure);
    lire(cm.contrast, a.contrast);
    lire(cm.highlights, a.highlights);
    lire(cm.shadows, a.shadows);
    lire(cm.saturation, a.saturation);
    lire(cm.temperature, a.temperature);
    lire(cm.clarity, a.clarity);
    if (cm.courbe != nullptr) {
        const std::vector<engine::CurvePoint>& points = cm.courbe->points();
        // The untouched diagonal, exactly the two points (0, 0) and (255, 255), is stored as an
        // empty curve, so a mask whose curve was left alone carries none. A third point makes it a
        // real curve, even if it lies on the diagonal.
        const bool identite = points.size() == 2 && points[0] == engine::CurvePoint{0, 0} &&
                              points[1] == engine::CurvePoint{255, 255};
        a.curve = identite ? std::vector<engine::CurvePoint>{} : points;
    }
    lire(cm.tcHue, a.tcHue);
    lire(cm.tcRange, a.tcRange);
    lire(cm.tcHueShift, a.tcHueShift);
    lire(cm.tcSatShift, a.tcSatShift);
    lire(cm.tcLumShift, a.tcLumShift);
    engine::LocalMask::Effets& e = m.effets;
    lire(cm.grainAmount, e.grain.amount);
    lire(cm.grainSize, e.grain.size);
    lire(cm.halation, e.halation.amount);
    lire(cm.diffusion, e.diffusion.amount);
    lire(cm.atmosphereDensite, e.atmosphere.densite);
    lire(cm.atmosphereEtendue, e.atmosphere.etendue);
    if (cm.deflou != nullptr) {
        const double v = cm.deflou->value();
        // Zero on the row means off. The strength is then stored as 100 rather than 0, with the
        // active flag saying that it does not apply: 0 gives inactive and 100, 40 gives active and
        // 40.
        e.deflou.actif = v > 0;
        e.deflou.force = v > 0 ? v : 100;
    }

    // Shape settings go to the selected component, else to the mask.
    const int c = maskCompSel();
    // Points into the component vector of the mask, so it is valid just as long as nothing is
    // added to or removed from it, which holds to the end of this method.
    engine::LocalMask::Component* composante =
        c >= 0 && c < int(m.components.size()) ? &m.components[std::size_t(c)] : nullptr;
    const Type type = composante != nullptr ? composante->type : m.type;
    double& feather = composante != nullptr ? composante->feather : m.feather;
    // The row shows whole percent, so it is written back just when it differs from the stored
    // value at that precision. A stored 0.504 shows as 50 and is kept as it is, where a plain copy
    // would round it to 0.50. Moving the row to 60 stores 0.60.
    if (type == Type::Radial && cm.feather != nullptr &&
        std::lround(feather * 100) != std::lround(cm.feather->value()))
        feather = std::clamp(cm.feather->value() / 100.0, 0.0, 1.0);
    // Limited to the matching type because the luminance rows exist for all masks and keep their
    // last values. Reading them for a radial mask would store numbers that its user did not set.
    if (type == Type::Luminance) {
        lire(cm.lumMin, composante != nullptr ? composante->lumMin : m.lumMin, 100);
        lire(cm.lumMax, composante != nullptr ? composante->lumMax : m.lumMax, 100);
        lire(cm.lumFeather, composante != nullptr ? composante->lumFeather : m.lumFeather, 100);
    }
    if (type == Type::Color) {
        lire(cm.hueDeg, composante != nullptr ? composante->hueDeg : m.hueDeg);
        lire(cm.hueRange, composante != nullptr ? composante->hueRange : m.hueRange);
        lire(cm.satMin, composante != nullptr ? composante->satMin : m.satMin, 100);
    }
    // The depth data belongs to the mask and not to a component, so it is skipped while one is
    // selected. The near and far rows are not read here.
    if (type == Type::Depth && composante == nullptr) lire(cm.profondeurFondu, m.depth.feather, 100);
    // The common luminance band is taken from the rows for brush and gradient shapes with no
    // component selected. For luminance, colour and depth masks the stored band is left untouched.
    if (composante == nullptr && type != Type::Luminance && type != Type::Color && type != Type::Depth) {
        lire(cm.rangeLumMin, m.rangeLumMin, 100);
        lire(cm.rangeLumMax, m.rangeLumMax, 100);
    }
}

}  // namespace vantorel
