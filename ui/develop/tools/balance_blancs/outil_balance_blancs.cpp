// The white balance: its temperature anchor, the Kelvin field, the
// eyedropper and the automatic balance.

#include "ui/develop/tools/balance_blancs/outil_balance_blancs.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QLocale>
#include <QWidget>

#include <cmath>
#include <exception>

#include "engine/compute/image_f32.h"
#include "engine/decode/raw/camera_data.h"
#include "engine/render/pipeline.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/tools/pipettes/echantillonnage.h"
#include "ui/develop/render_scheduler.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/taches.h"

namespace vantorel {

namespace {

// The tool's texts, in the develop view's translation context.
QString texteBalance(const char* source) { return QCoreApplication::translate("vantorel::DevelopView", source); }

}  // namespace

// Delegates to the context constructor, so the two task objects are created in one place.
OutilBalanceBlancs::OutilBalanceBlancs(DevelopSession& session, QObject* parent)
    : OutilBalanceBlancs(ContexteOutil{session}, parent) {}

// The anchor and the automatic balance each get their own task object, so starting one does not go
// through the other's.
OutilBalanceBlancs::OutilBalanceBlancs(const ContexteOutil& contexte, QObject* parent)
    : OutilDeveloppement(contexte, parent),
      tache_(std::make_unique<taches::DerniereTache>(this)),
      tacheAuto_(std::make_unique<taches::DerniereTache>(this)) {}

// Defined here and not in the header, where taches::DerniereTache is only declared: destroying the
// unique_ptr members needs the complete type.
OutilBalanceBlancs::~OutilBalanceBlancs() = default;

// The links hold the panel by reference and the view by pointer, so both must outlive them. The
// functions of `hote` are copied, and the ones that may be empty are tested when called.
void OutilBalanceBlancs::relier(const HoteOutils& hote, PanneauEdition& panneau) {
    QWidget* vue = hote.vue;
    Liens liens;
    // The widget pointer is read at each call, not now, so linking may come before
    // construireRangee() has made the field.
    liens.champKelvins = [&panneau] { return panneau.balance.champKelvins; };
    liens.curseurTemperature = [&panneau] { return panneau.ligne("temperature"); };
    liens.synchronisationEnCours = [synchronisation = hote.synchronisation] {
        return synchronisation && synchronisation();
    };
    // The panel is refreshed first, then a render of the session's settings is asked for. Callers
    // must therefore write the session's settings before they call this link.
    liens.reglagesChanges = [this, &panneau] {
        panneau.montrerReglages();
        if (rendus() != nullptr) rendus()->demanderRendu(session().params(), RaisonRendu::Reglage);
    };
    // The black and white state is applied again only once the button is marked free, so that it
    // has the last word on the panel.
    liens.autoOccupe = [&panneau, marquer = hote.marquerCalcul](bool occupe) {
        if (marquer) marquer(panneau.balance.autoBlancs, occupe);
        if (!occupe) panneau.majEtatNoirEtBlanc();
    };
    liens.pointBase = hote.pointBase;
    liens.reglagesRendu = hote.reglagesEffectifs;
    liens.rafraichir = [vue] {
        if (vue != nullptr) vue->update();
    };
    poserLiens(std::move(liens));
}

// ---- The temperature anchor

engine::wb::TemperatureAnchor OutilBalanceBlancs::calculer(const std::string& chemin, const ImageBuffer& base) {
    // Static and fed only by its arguments, because it runs on a background task. The error text
    // is discarded: a camera white that cannot be read is an ordinary case, answered by the image
    // estimate below.
    std::string erreur;
    if (const std::optional<CouleurBoitier> c = lireCouleurBoitier(chemin, &erreur)) {
        const engine::wb::TemperatureAnchor a =
            engine::wb::anchorFromCameraWhite(c->matrice, c->balanceBoitier, c->balanceJour, c->marque, c->modele);
        // Camera data that was read but gives no valid anchor also falls through to the estimate.
        if (a.valid) return a;
    }
    return ancreDepuisImage(base);
}

void OutilBalanceBlancs::lancer(const std::string& chemin, std::shared_ptr<const ImageBuffer> base) {
    if (!session().photo() || !base) return;
    // The photo's generation identifies the request: recevoir() compares it with both the open
    // photo and serie_ when the result comes back.
    serie_ = session().photoGen();
    enCours_ = true;
    const quint64 serie = serie_;
    // The path and the shared base are captured by value, so the task keeps the pixels alive even
    // if the page replaces its base meanwhile.
    tache_->lancer([chemin, base](const CancelToken&) { return calculer(chemin, *base); },
                   [this, serie](const engine::wb::TemperatureAnchor& a) { recevoir(a, serie); });
}

void OutilBalanceBlancs::lancerPourPhotoOuverte() {
    if (!session().photo() || rendus() == nullptr || !rendus()->base()) return;
    lancer(session().photo()->file_path.str(), rendus()->base());
}

void OutilBalanceBlancs::recevoir(const engine::wb::TemperatureAnchor& ancre, quint64 photoGen) {
    // For example, a result started under generation 5 is dropped once photo 6 is open, and also
    // after oublierEstimation() has set serie_ to 0. A dropped result leaves enCours_ alone, since
    // the flag may by then belong to a newer estimation.
    if (!session().photo() || photoGen != session().photoGen() || photoGen != serie_) return;
    enCours_ = false;
    prendreAncre(ancre);
}

void OutilBalanceBlancs::prendreAncre(const engine::wb::TemperatureAnchor& ancre) {
    // The anchor is stored before the field is refreshed, because majKelvins() reads it. The
    // signal goes last, so its listeners find both up to date.
    ancre_ = ancre;
    majKelvins();
    emit ancrePrete();
}

void OutilBalanceBlancs::oublierEstimation() {
    // The field is not touched here: it keeps its old text until majKelvins() runs again. Clearing
    // serie_ is what makes recevoir() refuse a result still on its way.
    ancre_ = {};
    enCours_ = false;
    serie_ = 0;
}

// ---- The Kelvin field

void OutilBalanceBlancs::majKelvins() {
    QDoubleSpinBox* champ = liens_.champKelvins ? liens_.champKelvins() : nullptr;
    if (champ == nullptr) return;
    // setRange() and setValue() can emit valueChanged, which is connected to appliquerKelvins():
    // without the block, a mere refresh could change the temperature and add a history step. The
    // earlier state is restored at the end, so a caller's own block survives.
    const bool bloque = champ->blockSignals(true);
    const QString nbsp = theme::kNbsp;
    if (session().photo() && ancre_.valid) {
        champ->setEnabled(true);
        // Qt shows the special text whenever the value equals the minimum, so the dash of the
        // disabled state must go, or the lowest temperature would read as a dash.
        champ->setSpecialValueText(QString());
        // The range must come before the value, which Qt clamps to it; after the disabled state it
        // is still 0 to 0. Rounding outwards keeps the rounded value inside: limits of 2000.4 and
        // 11999.6 would give 2000 to 12000.
        champ->setRange(std::floor(engine::wb::kelvinsMinForAnchor(ancre_)),
                        std::ceil(engine::wb::kelvinsMaxForAnchor(ancre_)));
        const SliderRow* temperature = liens_.curseurTemperature ? liens_.curseurTemperature() : nullptr;
        const double t = temperature != nullptr ? temperature->value() : session().params().temperature;
        champ->setValue(std::round(engine::wb::kelvinsForSlider(ancre_, t)));
        champ->setPrefix(ancre_.estimated ? QStringLiteral("≈ ") : QString());
        // The tooltip gives the anchor's own temperature, the one at slider zero, while the field
        // gives the one at the slider's present position.
        const QString k = QLocale().toString(qlonglong(std::round(ancre_.kelvins)));
        const char* aide = ancre_.estimated
                               ? QT_TRANSLATE_NOOP("vantorel::DevelopView",
                                                   "La température est estimée d'après l'image%1: ≈ %2 K avec le "
                                                   "curseur à zéro.")
                               : QT_TRANSLATE_NOOP("vantorel::DevelopView",
                                                   "La balance du boîtier indique%1: %2 K à la prise de vue.");
        champ->setToolTip(texteBalance(aide).arg(nbsp, k));
    } else {
        champ->setEnabled(false);
        champ->setPrefix(QString());
        champ->setSpecialValueText(QStringLiteral("-"));
        // With a range of 0 to 0 the value equals the minimum, which is what makes Qt show the
        // dash.
        champ->setRange(0, 0);
        champ->setValue(0);
        const char* aide = QT_TRANSLATE_NOOP("vantorel::DevelopView",
                                             "La température en kelvins est indisponible ici%1; le curseur "
                                             "Température reste utilisable.");
        // The reasons go from strongest to weakest: no photo, then a calculation under way, and
        // the general text when neither holds.
        if (!session().photo())
            aide = QT_TRANSLATE_NOOP("vantorel::DevelopView", "Température en kelvins%1: aucune photo ouverte");
        else if (enCours_)
            aide = QT_TRANSLATE_NOOP("vantorel::DevelopView", "Température en kelvins%1: calcul en cours…");
        champ->setToolTip(texteBalance(aide).arg(nbsp));
    }
    champ->blockSignals(bloque);
}

void OutilBalanceBlancs::appliquerKelvins(double kelvins) {
    QDoubleSpinBox* champ = liens_.champKelvins ? liens_.champKelvins() : nullptr;
    const bool synchro = liens_.synchronisationEnCours && liens_.synchronisationEnCours();
    // The field must also be enabled, so a value that reaches this slot before an anchor is shown
    // changes nothing.
    if (synchro || !session().photo() || !ancre_.valid || champ == nullptr || !champ->isEnabled()) return;
    // The slider takes whole steps, so nearby temperatures can share one. If the typed value maps
    // to 3.4, it becomes 3; with the slider already at 3, the field just returns to that step's
    // Kelvins and no history step is made.
    const double valeur = std::round(engine::wb::sliderForKelvins(ancre_, kelvins));
    if (std::fabs(valeur - session().params().temperature) < 1e-9) {
        majKelvins();
        return;
    }
    // The setting is written first because the link shows and renders the session's settings. The
    // commit follows, and the last refresh replaces the typed number with the Kelvins of the
    // rounded slider.
    session().params().temperature = valeur;
    if (liens_.reglagesChanges) liens_.reglagesChanges();
    session().commit(texteBalance(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Balance des blancs")));
    majKelvins();
}

// ---- The eyedropper

void OutilBalanceBlancs::pipetteA(const QPointF& p) {
    if (!session().photo() || rendus() == nullptr || !rendus()->base()) return;
    const std::shared_ptr<ImageBuffer> base = rendus()->base();
    double x = 0.0;
    double y = 0.0;
    double rgb[3];
    // The order matters: x and y mean something only once pointBase has succeeded. A click off the
    // photo, or one with no average to read, ends silently.
    if (!liens_.pointBase || !liens_.pointBase(p, &x, &y) || !moyenneBoite(*base, x, y, rgb)) return;
    const engine::DevelopParams rendu = liens_.reglagesRendu ? liens_.reglagesRendu() : session().params();
    const engine::ops::WhiteBalanceSliders wb = balancePourNeutre(rgb, base->colorState, rendu);
    // The settings stay untouched here; only the message and the repaint tell the user that the
    // click had no effect.
    if (!wb.found) {
        rendus()->messageRendu() = texteBalance(QT_TRANSLATE_NOOP(
            "vantorel::DevelopView", "Zone illisible pour la balance des blancs (noire ou écrêtée\u00a0?)"));
        rafraichir();
        return;
    }
    session().params().temperature = wb.temperature;
    session().params().tint = wb.tint;
    if (liens_.reglagesChanges) liens_.reglagesChanges();
    // One discrete change: nothing to wait for before its render.
    rendus()->lancerApercuEnAttente();
    // Committed after the preview is launched, so the history step does not delay the image.
    validerBalance();
    rafraichir();
}

// ---- The automatic balance

void OutilBalanceBlancs::lancerAuto() {
    const std::shared_ptr<ImageBuffer> base = rendus() != nullptr ? rendus()->base() : nullptr;
    if (!session().photo() || !base || session().params().bwEnabled) return;
    // Paired with the release in recevoirAuto(), which comes before any test of the result.
    if (liens_.autoOccupe) liens_.autoOccupe(true);
    rendus()->messageRendu() = texteBalance(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Balance des blancs auto…"));
    rafraichir();
    // Both generations are kept because the photo can stay open while its Auto generation moves
    // on; either change makes the result stale.
    autoPhotoGen_ = session().photoGen();
    autoGeneration_ = session().generationAuto();
    autoEnCours_ = true;
    // The task holds the base: the view may replace its own meanwhile. The
    // grey world works on the base's own linear sRGB (render version 1 keeps it).
    tacheAuto_->lancer(
        [base](const CancelToken&) {
            engine::DevelopParams sansConversion;
            sansConversion.renderVersion = 1;
            // An exception becomes a default result instead of leaving the task, so recevoirAuto()
            // can still free the button and clear the message.
            try {
                return engine::ops::autoWhiteBalance(engine::toFloat(*base, sansConversion));
            } catch (const std::exception&) {
                return engine::ops::WhiteBalanceSliders{};
            }
        },
        [this](const engine::ops::WhiteBalanceSliders& wb) { recevoirAuto(wb); });
}

void OutilBalanceBlancs::recevoirAuto(const engine::ops::WhiteBalanceSliders& wb) {
    // The busy state and the message are cleared before the result is judged, so a stale or failed
    // balance does not leave the button locked.
    autoEnCours_ = false;
    if (liens_.autoOccupe) liens_.autoOccupe(false);
    if (rendus() != nullptr) rendus()->messageRendu().clear();
    // A balance started under Auto generation 2 is ignored if the session is at 3 when it returns,
    // even with the same photo open.
    if (wb.found && session().photo() && autoPhotoGen_ == session().photoGen() &&
        autoGeneration_ == session().generationAuto()) {
        session().params().temperature = wb.temperature;
        session().params().tint = wb.tint;
        if (liens_.reglagesChanges) liens_.reglagesChanges();
        validerBalance();
    }
    rafraichir();
}

void OutilBalanceBlancs::validerBalance() {
    // Shared by the eyedropper and the automatic balance, whose values are measured from the
    // image. Typed Kelvins commit directly and skip this note.
    session().noterBalanceMesuree();
    session().commit(texteBalance(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Balance des blancs")));
}

void OutilBalanceBlancs::rafraichir() const {
    if (liens_.rafraichir) liens_.rafraichir();
}

QWidget* OutilBalanceBlancs::construireRangee(LignesBalance& balance, QWidget* parent, std::function<void()> pipette) {
    // The widgets made below belong to this row through Qt's parent chain; the pointers stored in
    // `balance` do not own them and must not be used after the row is gone.
    auto* rangee = new QWidget(parent);
    auto* lRangee = new QHBoxLayout(rangee);
    lRangee->setContentsMargins(0, 0, 0, 0);
    lRangee->setSpacing(6);
    balance.autoBlancs = new QPushButton(QCoreApplication::translate("vantorel::DevelopView", "Auto"), rangee);
    balance.autoBlancs->setMinimumHeight(22);
    balance.autoBlancs->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    balance.autoBlancs->setToolTip(QCoreApplication::translate(
        "vantorel::DevelopView", "Neutralise automatiquement la dominante et règle température et teinte."));
    connect(balance.autoBlancs, &QPushButton::clicked, this, &OutilBalanceBlancs::lancerAuto);
    balance.pipetteBlancs = new QPushButton(rangee);
    balance.pipetteBlancs->setObjectName(QStringLiteral("wbPickerBtn"));
    balance.pipetteBlancs->setCheckable(true);
    poserBoutonIconeSeule(balance.pipetteBlancs, ToolRail::Eyedropper,
                          QCoreApplication::translate("vantorel::DevelopView",
                                                      "Pipette de balance des blancs (W)\u00a0: cliquez une zone "
                                                      "neutre de l'image pour la rendre grise. Échap pour sortir."));
    // With the tool as context object, Qt drops the connection when the tool is destroyed.
    connect(balance.pipetteBlancs, &QPushButton::clicked, this, std::move(pipette));
    QDoubleSpinBox* kelvins = balance.champKelvins = new QDoubleSpinBox(rangee);
    kelvins->setObjectName(QStringLiteral("wbKelvinField"));
    kelvins->setDecimals(0);
    kelvins->setGroupSeparatorShown(true);
    kelvins->setSuffix(theme::kNbsp + QStringLiteral("K"));
    kelvins->setSingleStep(100);
    // Without tracking, valueChanged waits for Enter or loss of focus. Typing 5500 then gives one
    // history step, not one for each digit.
    kelvins->setKeyboardTracking(false);
    kelvins->setButtonSymbols(QAbstractSpinBox::NoButtons);
    kelvins->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    kelvins->setMinimumWidth(84);
    kelvins->setMinimumHeight(22);
    // The field starts enabled, but appliquerKelvins() ignores it until a valid anchor exists.
    connect(kelvins, &QDoubleSpinBox::valueChanged, this, &OutilBalanceBlancs::appliquerKelvins);
    lRangee->addWidget(balance.autoBlancs);
    lRangee->addWidget(balance.pipetteBlancs);
    lRangee->addStretch(1);
    lRangee->addWidget(kelvins);
    return rangee;
}

}  // namespace vantorel

#include "moc_outil_balance_blancs.cpp"
