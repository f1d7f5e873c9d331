/*
 * Builds the panel of filter controls, gathers their state into a Filter, lays that over a base
 * PhotoFilter for the catalogue query, and saves it as a smart album. Single choices and bounds
 * live in the widgets themselves, while values picked for a family live in lists in the private
 * data; filter() joins the two. A user's change goes through onControlChanged, which refreshes the
 * derived labels and then emits. Code that sets many controls raises updating_ meanwhile, then
 * refreshes and emits once. Without a catalogue the controls still work, but suggestions and
 * saving do not.
 */
#include "ui/library/views/filter_drawer_p.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "ui/library/criteres_filtre.h"
#include "ui/library/views/active_criteria_bar.h"
#include "ui/library/views/pastilles_p.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/couleurs_etiquettes.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

const theme::Jetons& tiroirJetons() { return theme::detail::gJetons; }

std::vector<std::string> tiroirUtf8(const QStringList& liste) {
    std::vector<std::string> out;
    out.reserve(std::size_t(liste.size()));
    for (const QString& s : liste) out.push_back(s.toStdString());
    return out;
}

// Keeps the order in which values were added and drops repeats. The comparison is case-sensitive,
// which is why commitValue lowers an extension before adding it.
void tiroirAjouter(QStringList& liste, const QString& valeur) {
    if (!liste.contains(valeur)) liste.append(valeur);
}

QIcon tiroirIconeCouleur(const QString& cle) {
    QPixmap p(14, 14);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(couleurEtiquette(cle));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 13, 13), 3, 3);
    return QIcon(p);
}

// Suggestion fields, in completer order.
constexpr Catalog::SuggestionField kTiroirChampsSuggestion[] = {
    Catalog::SuggestionField::CameraModel, Catalog::SuggestionField::Lens, Catalog::SuggestionField::Extension,
    Catalog::SuggestionField::KeywordPath, Catalog::SuggestionField::Folder};

}  // namespace

// ---- Construction

QLineEdit* FilterDrawer::makeField(const QString& key, const QString& placeholder) {
    // The key becomes the end of the object name: "focal" from the constructor and ".min" from
    // makeRange give "filterdrawer.focal.min".
    auto* champ = new QLineEdit(d->body_);
    champ->setObjectName(QStringLiteral("filterdrawer.") + key);
    champ->setPlaceholderText(placeholder);
    champ->setClearButtonEnabled(true);
    return champ;
}

// The minimum field is added to the row before the maximum. The constructor finds them again with
// findChildren and tells them apart by that order alone.
QWidget* FilterDrawer::makeRange(const QString& key, const QString& minPlaceholder, const QString& maxPlaceholder) {
    auto* rangee = new QWidget(d->body_);
    auto* h = new QHBoxLayout(rangee);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    QLineEdit* mini = makeField(key + QStringLiteral(".min"), minPlaceholder);
    QLineEdit* maxi = makeField(key + QStringLiteral(".max"), maxPlaceholder);
    h->addWidget(mini, 1);
    h->addWidget(new QLabel(tr("à"), rangee), 0);
    h->addWidget(maxi, 1);
    return rangee;
}

// Adds up to two hidden rows under a field: one for the chosen values, found again by family name,
// and one for the missing-value note, found by index. A null name skips its row. The index must
// lie in 0..7 and equal the number of the matching Catalog::FilterField, because
// refreshMissingLabels uses it as an array slot and casts it to that type.
void FilterDrawer::addNotes(QFormLayout* form, const char* family, const char* missingKey, int missingIndex) {
    if (family) {
        auto* l = new QLabel(d->body_);
        l->setObjectName(QStringLiteral("filterdrawer.valeurs.") + QLatin1String(family));
        l->setWordWrap(true);
        // Album names and values come from the catalogue: never rich text.
        l->setTextFormat(Qt::PlainText);
        l->hide();
        theme::reappliquerApparence(l, [] { return QStringLiteral("color:%1;").arg(tiroirJetons().txt.name()); });
        form->addRow(l);
        d->valueLabels_.insert(QLatin1String(family), l);
    }
    if (missingKey) {
        auto* l = new QLabel(d->body_);
        l->setObjectName(QStringLiteral("filterdrawer.sansvaleur.") + QLatin1String(missingKey));
        l->setWordWrap(true);
        l->setTextFormat(Qt::PlainText);
        l->hide();
        form->addRow(l);
        d->missingLabels_.insert(missingIndex, l);
    }
}

FilterDrawer::FilterDrawer(QWidget* parent) : QWidget(parent), d(std::make_unique<Private>(this)) {
    d->listage_.limiter(1);
    d->decompte_.limiter(1);
    setObjectName(QStringLiteral("filterDrawer"));
    // A QWidget subclass does not paint its style sheet background without this attribute. The
    // selector names this widget, so the border does not spread to its children.
    setAttribute(Qt::WA_StyledBackground);
    theme::reappliquerApparence(this, [] {
        const theme::Jetons& j = tiroirJetons();
        return QStringLiteral("QWidget#filterDrawer{background:%1;border:1px solid %3;border-radius:6px;}"
                              "QLabel{color:%2;}")
            .arg(j.panel.name(), j.txtdim.name(), j.bord.name());
    });
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(12, 10, 12, 10);
    v->setSpacing(8);

    auto* tete = new QHBoxLayout;
    d->titleLabel_ = new QLabel(tr("Filtres"), this);
    d->titleLabel_->setObjectName(QStringLiteral("filterdrawer.titre"));
    QFont f = d->titleLabel_->font();
    f.setWeight(QFont::Bold);
    d->titleLabel_->setFont(f);
    theme::reappliquerApparence(d->titleLabel_,
                                [] { return QStringLiteral("color:%1;").arg(tiroirJetons().txt.name()); });
    d->countLabel_ = new QLabel(this);
    d->countLabel_->setObjectName(QStringLiteral("filterdrawer.count"));
    tete->addWidget(d->titleLabel_);
    tete->addStretch();
    tete->addWidget(d->countLabel_);
    v->addLayout(tete);

    // Created here for its place in the layout, but rebuilt only at the end of the constructor:
    // its text comes from activeCriteria, which reads controls that do not exist yet.
    d->bar_ = new ActiveCriteriaBar(this, this);
    d->bar_->setObjectName(QStringLiteral("filterdrawer.criteres"));
    v->addWidget(d->bar_);

    const QString aide =
        tr("Plusieurs valeurs d'une même famille%1: l'une ou l'autre. Familles différentes%1: toutes à la fois.")
            .arg(theme::kNbsp);
    for (QWidget* w : {static_cast<QWidget*>(d->titleLabel_), static_cast<QWidget*>(d->countLabel_),
                       static_cast<QWidget*>(d->bar_)})
        poserAideWidget(w, aide);

    // The body sits in its scroll area before it is filled, so that its
    // fields are styled once, where they are made.
    auto* defilement = new DefilementBorne(this);
    defilement->setObjectName(QStringLiteral("filterdrawer.defilement"));
    defilement->setWidgetResizable(true);
    d->body_ = new QWidget;
    d->body_->setObjectName(QStringLiteral("filterdrawer.corps"));
    defilement->setWidget(d->body_);
    auto* form = new QFormLayout(d->body_);
    form->setContentsMargins(0, 0, 4, 0);
    form->setLabelAlignment(Qt::AlignLeft);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setSpacing(6);

    auto combo = [this](const char* nom) {
        auto* c = new QComboBox(d->body_);
        c->setObjectName(QLatin1String(nom));
        return c;
    };
    d->rating_ = combo("filterdrawer.rating");
    // The index is the value: filter() takes currentIndex as the minimum rating, with 0 for no
    // criterion, so the order of the entries must not change.
    d->rating_->addItems({tr("Toutes les notes"), tr("★ et +"), tr("★★ et +"), tr("★★★ et +"), tr("★★★★ et +"),
                       QStringLiteral("★★★★★")});
    form->addRow(tr("Note"), d->rating_);
    d->flags_ = combo("filterdrawer.flags");
    // photoFilter switches on these indexes, 1 to 4. Inserting or moving an entry here changes the
    // meaning of the others unless that switch, setFilter's clamp and activeCriteria follow.
    d->flags_->addItems({tr("Tous les drapeaux"), tr("Retenues"), tr("Rejetées"), tr("Sans les rejetées"),
                      tr("Rejetées par le tri")});
    form->addRow(tr("Drapeau"), d->flags_);
    d->color_ = combo("filterdrawer.color");
    // Colour and type are identified by their item data, not their position. The empty string of
    // the first entry stands for no criterion, which filter() and activeCount rely on.
    d->color_->addItem(tr("Tous les libellés"), QString());
    const std::pair<QString, const char*> couleurs[] = {{tr("Rouge"), "red"},   {tr("Jaune"), "yellow"},
                                                        {tr("Vert"), "green"},  {tr("Bleu"), "blue"},
                                                        {tr("Violet"), "purple"}};
    for (const auto& [texte, cle] : couleurs)
        d->color_->addItem(tiroirIconeCouleur(QLatin1String(cle)), texte, QString::fromLatin1(cle));
    form->addRow(tr("Libellé"), d->color_);
    d->fileKind_ = combo("filterdrawer.filekind");
    d->fileKind_->addItem(tr("Tous les types"), QString());
    // The label stays in capitals while the stored key is lowered: "RAW" is shown and "raw" goes
    // into the filter.
    for (const char* k : {"RAW", "JPEG", "PNG", "TIFF"})
        d->fileKind_->addItem(QLatin1String(k), QString::fromLatin1(k).toLower());
    form->addRow(tr("Type"), d->fileKind_);

    // This field works in two ways: its text filters at once on models that contain it, and a text
    // equal to a suggestion can be committed to the list of exact models.
    d->camera_ = makeField(QStringLiteral("camera"), tr("Appareil…"));
    d->camera_->setToolTip(tr("Tapez pour filtrer les modèles. Une suggestion choisie s'ajoute à la liste, reliée par "
                           "«\u00a0ou\u00a0»."));
    form->addRow(tr("Appareil"), d->camera_);
    addNotes(form, "camera", "camera", 0);
    d->lens_ = makeField(QStringLiteral("lens"), tr("Objectif…"));
    form->addRow(tr("Objectif"), d->lens_);
    addNotes(form, "lens", "lens", 1);
    d->extension_ = makeField(QStringLiteral("extension"), tr("arw, jpg, dng…"));
    form->addRow(tr("Extension"), d->extension_);
    addNotes(form, "extension", nullptr, -1);
    d->keyword_ = makeField(QStringLiteral("keyword"), tr("Voyages/Espagne…"));
    d->keyword_->setToolTip(tr("Un mot-clé trouve aussi les photos de ses mots-clés descendants."));
    form->addRow(tr("Mot-clé"), d->keyword_);
    addNotes(form, "keyword", nullptr, -1);
    d->folder_ = makeField(QStringLiteral("folder"), tr("Dossier…"));
    d->folder_->setToolTip(tr("Le dossier et ses sous-dossiers."));
    form->addRow(tr("Emplacement"), d->folder_);
    addNotes(form, "folder", nullptr, -1);
    d->album_ = combo("filterdrawer.album");
    // Entry 0 is a prompt, not an album. refreshAlbums keeps it, chooseAlbum goes back to it, and
    // albumName starts its search at 1.
    d->album_->addItem(tr("Ajouter un album…"));
    form->addRow(tr("Album"), d->album_);
    addNotes(form, "album", nullptr, -1);

    auto* orientations = new QWidget(d->body_);
    auto* ho = new QHBoxLayout(orientations);
    ho->setContentsMargins(0, 0, 0, 0);
    ho->setSpacing(2);
    const std::pair<QString, const char*> sens[] = {
        {tr("Paysage"), "landscape"}, {tr("Portrait"), "portrait"}, {tr("Carré"), "square"}};
    for (const auto& [texte, cle] : sens) {
        auto* b = new QToolButton(orientations);
        b->setObjectName(QStringLiteral("filterdrawer.orientation.") + QLatin1String(cle));
        b->setText(texte);
        b->setProperty("valeur", QString::fromLatin1(cle));
        b->setCheckable(true);
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        b->setCursor(Qt::PointingHandCursor);
        theme::reappliquerApparence(b, [] {
            const theme::Jetons& j = tiroirJetons();
            return QStringLiteral("QToolButton{color:%1;background:%2;border:1px solid %3;border-radius:%4px;"
                                  "padding:2px 5px;}QToolButton:checked{color:%5;border-color:%6;}")
                .arg(j.txtlab.name(), j.raised.name(), j.bord.name())
                .arg(j.rayonpetit)
                .arg(j.txt.name(), j.acc.name());
        });
        // The style sheet's padding and border enter the size hint only once the button is
        // polished; measured earlier, the minimum width could cut the text.
        b->ensurePolished();
        b->setMinimumWidth(b->sizeHint().width());
        ho->addWidget(b);
        d->orientationButtons_.append(b);
    }
    ho->addStretch();
    form->addRow(tr("Orientation"), orientations);
    addNotes(form, nullptr, "orientation", 7);

    d->edited_ = combo("filterdrawer.edited");
    d->edited_->addItems({tr("Retouchées ou non"), tr("Retouchées"), tr("Non retouchées")});
    d->edited_->setToolTip(tr("Retouchée%1: au moins un réglage enregistré depuis l'import.").arg(theme::kNbsp));
    form->addRow(tr("Retouche"), d->edited_);

    // Describes one minimum and maximum pair. It holds the addresses of the two member pointers,
    // so that the loop below can fill them, and the index of the row's missing-value note.
    struct Plage {
        const char* cle;
        QString libelle, mini, maxi;
        QLineEdit** min;
        QLineEdit** max;
        int note;
    };
    const Plage plages[] = {
        {"focal", tr("Focale (mm)"), tr("min"), tr("max"), &d->focalMin_, &d->focalMax_, 2},
        {"aperture", tr("Ouverture (f/)"), QStringLiteral("1,4"), QStringLiteral("16"), &d->apertureMin_, &d->apertureMax_, 3},
        {"shutter", tr("Vitesse (s)"), QStringLiteral("1/1000"), QStringLiteral("1/30"), &d->shutterMin_, &d->shutterMax_, 4},
        {"iso", tr("ISO"), tr("min"), tr("max"), &d->isoMin_, &d->isoMax_, 5},
        {"date", tr("Prise de vue"), tr("AAAA-MM-JJ"), tr("AAAA-MM-JJ"), &d->dateFrom_, &d->dateTo_, 6},
    };
    for (const Plage& p : plages) {
        QWidget* rangee = makeRange(QLatin1String(p.cle), p.mini, p.maxi);
        const auto champs = rangee->findChildren<QLineEdit*>();
        *p.min = champs.value(0);
        *p.max = champs.value(1);
        // Both ends of the date were named ".min" and ".max" by makeRange like the other ranges;
        // they are renamed here, after the members have been set.
        if (p.note == 6) {
            d->dateFrom_->setObjectName(QStringLiteral("filterdrawer.date.from"));
            d->dateTo_->setObjectName(QStringLiteral("filterdrawer.date.to"));
        }
        form->addRow(p.libelle, rangee);
        addNotes(form, nullptr, p.cle, p.note);
    }

    // Has to come before the refreshes that end the constructor, since filter() reads the visual
    // description and switch without a null test.
    construireFamilleVisuelle(d->body_, form);

    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defilement->viewport()->setAutoFillBackground(false);
    d->body_->setAutoFillBackground(false);
    v->addWidget(defilement, 1);

    d->albumNameField_ = new QLineEdit(this);
    d->albumNameField_->setObjectName(QStringLiteral("filterdrawer.nomalbum"));
    d->albumNameField_->setPlaceholderText(tr("Nom de l'album intelligent"));
    d->albumNameField_->setClearButtonEnabled(true);
    d->saveButton_ = new QPushButton(this);
    d->saveButton_->setObjectName(QStringLiteral("filterdrawer.enregistrer"));
    d->saveButton_->setMinimumHeight(26);
    d->saveResult_ = new QLabel(this);
    d->saveResult_->setObjectName(QStringLiteral("filterdrawer.enregistrement"));
    d->saveResult_->setWordWrap(true);
    d->saveResult_->setTextFormat(Qt::PlainText);
    d->saveResult_->hide();
    d->resetButton_ = new QPushButton(tr("Réinitialiser les filtres"), this);
    d->resetButton_->setObjectName(QStringLiteral("filterdrawer.reset"));
    d->resetButton_->setCursor(Qt::PointingHandCursor);
    d->resetButton_->setMinimumHeight(26);
    for (QWidget* w : {static_cast<QWidget*>(d->albumNameField_), static_cast<QWidget*>(d->saveButton_),
                       static_cast<QWidget*>(d->saveResult_), static_cast<QWidget*>(d->resetButton_)})
        v->addWidget(w);

    // Completers of the five text families.
    const QList<QLineEdit*> champs = {d->camera_, d->lens_, d->extension_, d->keyword_, d->folder_};
    // The position i is a shared key: it is the field's champSuggestion property, the key of its
    // model and the slot in kTiroirChampsSuggestion. The three agree only while this list keeps
    // the order camera, lens, extension, keyword, folder.
    for (int i = 0; i < champs.size(); ++i) {
        QLineEdit* champ = champs[i];
        auto* modele = new QStringListModel(this);
        auto* completer = new QCompleter(modele, champ);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setFilterMode(Qt::MatchContains);
        completer->setCompletionMode(QCompleter::PopupCompletion);
        // The popup is a separate window, outside the drawer's tree of children. This property
        // names the field it serves, so that clicDansPopover can count a click in the list as a
        // click inside the drawer.
        completer->popup()->setProperty("arlProprietairePopup", QVariant::fromValue<QObject*>(champ));
        champ->setCompleter(completer);
        champ->setProperty("champSuggestion", i);
        champ->installEventFilter(this);
        d->suggestionModels_.insert(i, modele);
        // The commit is queued so that it runs after the line edit has written the chosen
        // suggestion into itself; clearing the field straight away would be undone by that write.
        connect(completer, qOverload<const QString&>(&QCompleter::activated), this, [this, champ] {
            QMetaObject::invokeMethod(this, [this, champ] { commitValue(champ); }, Qt::QueuedConnection);
        });
        connect(champ, &QLineEdit::returnPressed, this, [this, champ] { commitValue(champ); });
    }

    for (QComboBox* c : {d->rating_, d->flags_, d->color_, d->fileKind_, d->edited_})
        connect(c, &QComboBox::currentIndexChanged, this, &FilterDrawer::onControlChanged);
    // The lens, extension, keyword and folder fields are absent on purpose: their text is a draft
    // that filters nothing until commitValue moves it to a list. The camera field is present
    // because its text is itself a criterion.
    for (QLineEdit* e : {d->camera_, d->focalMin_, d->focalMax_, d->apertureMin_, d->apertureMax_, d->shutterMin_, d->shutterMax_, d->isoMin_,
                         d->isoMax_, d->dateFrom_, d->dateTo_})
        connect(e, &QLineEdit::textChanged, this, &FilterDrawer::onControlChanged);
    for (QToolButton* b : d->orientationButtons_) connect(b, &QToolButton::toggled, this, &FilterDrawer::onControlChanged);
    // activated fires on a user's choice only, so refilling the list or returning to the prompt in
    // code adds no album.
    connect(d->album_, &QComboBox::activated, this, &FilterDrawer::chooseAlbum);
    connect(d->resetButton_, &QPushButton::clicked, this, &FilterDrawer::resetFilters);
    connect(d->saveButton_, &QPushButton::clicked, this, &FilterDrawer::saveAction);
    connect(this, &FilterDrawer::criteriaChanged, d->bar_, &ActiveCriteriaBar::rebuild);

    refreshCountLabel();
    refreshValueLabels();
    refreshSaveButton();
    d->bar_->rebuild();
}

void FilterDrawer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Albums may have been created, renamed or deleted while the drawer was hidden, so the list is
    // read again each time it is shown.
    refreshAlbums();
    refreshSaveButton();
    if (!d->visuelle.indexationEnCours_) refreshVisualState();
}

bool FilterDrawer::ecrituresEnCours() const { return d->ecritures_ > 0; }

// Switches to another catalogue, or to none with a null pointer, in which case a given writer is
// not kept either and saving is refused. The work in progress is stopped before anything is
// replaced. Suggestions, counts and chosen albums belong to the old catalogue and are dropped; the
// other criteria are plain text or numbers and stay in force.
void FilterDrawer::setCatalog(std::shared_ptr<Catalog> catalog, std::shared_ptr<taches::EcrivainCatalogue> ecrivain) {
    stopThreads();
    // A writer of the drawer's own drains here, before its catalogue may go.
    d->ecrivain_.reset();
    if (catalog) d->ecrivain_ = ecrivain ? std::move(ecrivain) : std::make_shared<taches::EcrivainCatalogue>();
    ++d->lastGeneration_;
    ++d->visuelle.indexGeneration_;
    d->derniereListe_.reset();
    d->marqueListe_ = {};
    d->catalog_ = std::move(catalog);
    d->countsWithoutValue_.clear();
    d->visuelle.indexedCount_ = -1;
    d->visuelle.photoCount_ = -1;
    d->visuelle.visualNotice_.clear();
    // Clearing the flag with the list makes the next focus on the field query the new catalogue.
    for (auto it = d->suggestionModels_.begin(); it != d->suggestionModels_.end(); ++it) {
        d->suggestionsLoaded_[it.key()] = false;
        it.value()->setStringList({});
    }
    // Album ids mean something only in the catalogue they came from; kept, they could point at an
    // unrelated album in the new one.
    d->albums_.clear();
    refreshAlbums();
    refreshValueLabels();
    refreshMissingLabels();
    refreshSaveButton();
    // A hidden drawer updates only its visual controls, since showEvent asks for the full state
    // when it appears.
    if (isVisible())
        refreshVisualState();
    else
        refreshVisualControls();
    emit criteriaChanged();
}

// ---- Criteria

std::optional<double> FilterDrawer::parseBound(const QString& texte, bool* illisible) {
    return criteres::lireBorne(texte, illisible);
}
QString FilterDrawer::parseDate(const QString& texte) { return criteres::lireJour(texte); }
QString FilterDrawer::formatNumber(double v) { return criteres::formaterNombre(v); }
QString FilterDrawer::formatShutter(double v) { return criteres::formaterVitesse(v); }
QString FilterDrawer::joinValues(const QStringList& values) {
    return values.join(QCoreApplication::translate("QObject", " ou "));
}

// Takes a snapshot of the controls and lists and changes nothing. The numbers and dates are parsed
// from their text on each call, so no parsed copy can fall behind what is typed.
FilterDrawer::Filter FilterDrawer::filter() const {
    Filter f;
    f.rating = d->rating_->currentIndex();
    f.flag = d->flags_->currentIndex();
    f.edited = d->edited_->currentIndex();
    f.colorLabel = d->color_->currentData().toString();
    f.fileKind = d->fileKind_->currentData().toString();
    f.cameraText = d->camera_->text().trimmed();
    f.cameras = d->cameras_;
    f.lenses = d->lenses_;
    f.extensions = d->extensions_;
    f.keywords = d->keywords_;
    f.folders = d->folders_;
    f.albums = d->albums_;
    for (QToolButton* b : d->orientationButtons_)
        if (b->isChecked()) f.orientations.append(b->property("valeur").toString());
    // A bad entry is not reported from here; refreshMissingLabels parses the same texts again to
    // show that.
    f.focalMin = parseBound(d->focalMin_->text());
    f.focalMax = parseBound(d->focalMax_->text());
    f.apertureMin = parseBound(d->apertureMin_->text());
    f.apertureMax = parseBound(d->apertureMax_->text());
    f.shutterMin = parseBound(d->shutterMin_->text());
    f.shutterMax = parseBound(d->shutterMax_->text());
    f.isoMin = parseBound(d->isoMin_->text());
    f.isoMax = parseBound(d->isoMax_->text());
    f.dateFrom = parseDate(d->dateFrom_->text());
    f.dateTo = parseDate(d->dateTo_->text());
    // The scope choice has no widget among the controls read above, so it comes from the private
    // state.
    f.wholeLibrary = d->wholeLibrary_;
    f.visualText = d->visuelle.visualDescription_->text().trimmed();
    f.visualEnabled = d->visuelle.visualSwitch_->isChecked();
    return f;
}

void FilterDrawer::setFilter(const Filter& f) {
    // The setters below fire the same signals as a user's edit. While this flag is up
    // onControlChanged returns at once, so nobody sees a filter that is half old and half new.
    d->updating_ = true;
    // Ratings, flags and edit states outside the entries are brought to the nearest one: a rating
    // of 9 selects 5, and a negative one selects 0, no criterion.
    d->rating_->setCurrentIndex(std::clamp(f.rating, 0, 5));
    d->flags_->setCurrentIndex(std::clamp(f.flag, 0, 4));
    d->edited_->setCurrentIndex(std::clamp(f.edited, 0, 2));
    // Finds an entry by its stored key. A key that no entry has gives 0, the neutral entry. Inside
    // this lambda d is the key being looked for and hides the member of the same name.
    auto indexDonnee = [](QComboBox* c, const QString& d) {
        for (int i = 0; i < c->count(); ++i)
            if (c->itemData(i).toString() == d) return i;
        return 0;
    };
    d->color_->setCurrentIndex(indexDonnee(d->color_, f.colorLabel));
    d->fileKind_->setCurrentIndex(indexDonnee(d->fileKind_, f.fileKind));
    d->camera_->setText(f.cameraText);
    d->cameras_ = f.cameras;
    d->lenses_ = f.lenses;
    d->extensions_ = f.extensions;
    d->keywords_ = f.keywords;
    d->folders_ = f.folders;
    d->albums_ = f.albums;
    for (QToolButton* b : d->orientationButtons_) b->setChecked(f.orientations.contains(b->property("valeur").toString()));
    // A bound without value empties its field. Since filter() reads the text back, the bound in
    // force is the one the formatted text expresses; shutter speeds have their own format.
    auto poser = [](QLineEdit* e, const std::optional<double>& v, bool vitesse) {
        e->setText(v ? (vitesse ? formatShutter(*v) : formatNumber(*v)) : QString());
    };
    poser(d->focalMin_, f.focalMin, false);
    poser(d->focalMax_, f.focalMax, false);
    poser(d->apertureMin_, f.apertureMin, false);
    poser(d->apertureMax_, f.apertureMax, false);
    poser(d->shutterMin_, f.shutterMin, true);
    poser(d->shutterMax_, f.shutterMax, true);
    poser(d->isoMin_, f.isoMin, false);
    poser(d->isoMax_, f.isoMax, false);
    d->dateFrom_->setText(f.dateFrom);
    d->dateTo_->setText(f.dateTo);
    d->wholeLibrary_ = f.wholeLibrary;
    d->visuelle.visualDescription_->setText(f.visualText);
    d->visuelle.visualSwitch_->setChecked(f.visualEnabled);
    d->visuelle.visualCompresseur_->abandonner();
    d->updating_ = false;
    refreshCountLabel();
    refreshValueLabels();
    refreshMissingLabels();
    refreshSaveButton();
    // Only criteriaChanged is emitted, which rebuilds the bar. filterChanged is kept for changes
    // made within the drawer, so a caller that sets a filter here is not called back with it.
    emit criteriaChanged();
}

// Starts from a copy of the base and overwrites only what the drawer controls. The search text
// and, unless the whole library is asked for, the collection or folder of the base pass through
// unchanged.
PhotoFilter FilterDrawer::photoFilter(const PhotoFilter& base) const {
    const Filter f = filter();
    PhotoFilter p = base;
    p.minRating = f.rating;
    switch (f.flag) {
    case 1: p.flagCriterion = 1; break;
    case 2: p.flagCriterion = 2; break;
    case 3: p.flagCriterion = 3; break;
    case 4: {
        // There is no separate criterion for culling rejects: they are the rejected flag, as in
        // case 2, narrowed to the ids in rejeteesParLeTri.
        p.flagCriterion = 2;
        // Culling rejects narrow an id restriction already in force, never
        // widen it.
        std::vector<std::int64_t> ids;
        // With a base limited to ids 4, 7 and 9 and culling rejects 7 and 12, only 7 remains. With
        // no earlier limit, both 7 and 12 are taken.
        if (p.restrictToIds) {
            const std::unordered_set<std::int64_t> deja(p.photoIds.begin(), p.photoIds.end());
            for (qint64 id : rejeteesParLeTri)
                if (deja.count(id)) ids.push_back(id);
        } else {
            ids.assign(rejeteesParLeTri.begin(), rejeteesParLeTri.end());
        }
        // Set even when the list of ids is empty, so that having no culling rejects stays distinct
        // from having no restriction.
        p.restrictToIds = true;
        p.photoIds = std::move(ids);
        break;
    }
    default: p.flagCriterion = 0;
    }
    p.colorLabel = f.colorLabel.toStdString();
    p.cameraContains = f.cameraText.toStdString();
    p.fileKind = f.fileKind.toStdString();
    p.cameraModels = tiroirUtf8(f.cameras);
    p.lenses = tiroirUtf8(f.lenses);
    p.extensions = tiroirUtf8(f.extensions);
    p.keywordPaths = tiroirUtf8(f.keywords);
    p.folders = tiroirUtf8(f.folders);
    p.albumIds.assign(f.albums.begin(), f.albums.end());
    p.orientations = tiroirUtf8(f.orientations);
    p.edited = f.edited == 1 ? 1 : f.edited == 2 ? 2 : 0;
    p.focalLenRange = {f.focalMin, f.focalMax};
    p.apertureRange = {f.apertureMin, f.apertureMax};
    p.shutterRange = {f.shutterMin, f.shutterMax};
    p.isoRange = {f.isoMin, f.isoMax};
    p.capturedFrom = f.dateFrom.toStdString();
    p.capturedTo = f.dateTo.toStdString();
    // Removes the scope inherited from the base. These are the same two fields that scopeAvailable
    // tests, with -1 meaning no collection.
    if (f.wholeLibrary) {
        p.collectionId = -1;
        p.folderPrefix.clear();
    }
    return p;
}

// Counts families, not values: a rating of 3, two lenses and both ISO bounds make 3. The typed
// camera text and the list of camera models count separately, as each has its own entry in
// activeCriteria. The search text and the whole-library choice are not counted.
int FilterDrawer::activeCount() const {
    const Filter f = filter();
    int n = 0;
    n += f.rating > 0;
    n += f.flag != 0;
    n += !f.colorLabel.isEmpty();
    n += !f.fileKind.isEmpty();
    n += !f.cameraText.isEmpty();
    for (const QStringList* l : {&f.cameras, &f.lenses, &f.extensions, &f.keywords, &f.folders, &f.orientations})
        n += !l->isEmpty();
    n += !f.albums.isEmpty();
    n += f.edited != 0;
    n += f.focalMin || f.focalMax;
    n += f.apertureMin || f.apertureMax;
    n += f.shutterMin || f.shutterMax;
    n += f.isoMin || f.isoMax;
    n += !f.dateFrom.isEmpty() || !f.dateTo.isEmpty();
    n += visualActive();
    return n;
}

// A typed description is not enough: the model must be available and the switch on as well.
// filter() still carries the text in the other cases, so callers ask here whether it takes effect.
bool FilterDrawer::visualActive() const {
    return d->visuelle.modelAvailable_ && d->visuelle.visualSwitch_ && d->visuelle.visualSwitch_->isChecked() &&
           !d->visuelle.visualDescription_->text().trimmed().isEmpty();
}

void FilterDrawer::onControlChanged() {
    // Stops the signals caused by the drawer's own writes to its controls. The method that raised
    // the flag does the refresh once it has lowered it.
    if (d->updating_) return;
    refreshCountLabel();
    refreshValueLabels();
    refreshMissingLabels();
    refreshSaveButton();
    // The message tells of a save made with earlier criteria, so it goes away at the first change.
    d->saveResult_->hide();
    // The labels are up to date before either signal goes out, so a slot that reads them finds the
    // new state.
    emit criteriaChanged();
    emit filterChanged(filter());
}

void FilterDrawer::resetFilters() {
    // Without the flag, each control that changes would emit a filter of its own, and a listener
    // could run a query for every intermediate state.
    d->updating_ = true;
    for (QComboBox* c : {d->rating_, d->flags_, d->color_, d->fileKind_, d->edited_}) c->setCurrentIndex(0);
    // Includes the four draft fields, whose text is not a criterion yet but would otherwise stay
    // behind in an emptied drawer.
    for (QLineEdit* e : {d->camera_, d->lens_, d->extension_, d->keyword_, d->folder_, d->focalMin_, d->focalMax_, d->apertureMin_,
                         d->apertureMax_, d->shutterMin_, d->shutterMax_, d->isoMin_, d->isoMax_, d->dateFrom_, d->dateTo_})
        e->clear();
    d->cameras_.clear();
    d->lenses_.clear();
    d->extensions_.clear();
    d->keywords_.clear();
    d->folders_.clear();
    d->albums_.clear();
    for (QToolButton* b : d->orientationButtons_) b->setChecked(false);
    d->visuelle.visualDescription_->clear();
    d->visuelle.visualCompresseur_->abandonner();
    // The switch goes back on, not off. With the description empty it filters nothing, and a
    // description typed later takes effect directly if the model is available.
    d->visuelle.visualSwitch_->setChecked(true);
    d->updating_ = false;
    refreshCountLabel();
    refreshValueLabels();
    refreshMissingLabels();
    refreshSaveButton();
    emit criteriaChanged();
    emit resetRequested();
    emit filterChanged(filter());
}

// Goes further than resetFilters, which leaves the scope and the search text alone. Both are
// cleared first, so that the signals resetFilters emits already describe the final state.
void FilterDrawer::clearAll() {
    d->wholeLibrary_ = false;
    if (!d->context_.searchText.empty()) {
        d->context_.searchText.clear();
        emit clearSearchRequested();
    }
    resetFilters();
}

void FilterDrawer::setContext(const PhotoFilter& base) {
    // The wish to search the whole library holds for the scope in which it was made: moving to
    // another collection or folder drops it, while a new search text keeps it. The comparison has
    // to come before the context is replaced.
    if (base.collectionId != d->context_.collectionId || base.folderPrefix != d->context_.folderPrefix)
        d->wholeLibrary_ = false;
    d->context_ = base;
    refreshSaveButton();
    emit criteriaChanged();
}

bool FilterDrawer::scopeAvailable() const { return d->context_.collectionId >= 0 || !d->context_.folderPrefix.empty(); }

QString FilterDrawer::sourceLabel() const {
    if (!scopeAvailable()) return {};
    if (d->context_.collectionId >= 0) return tr("Dans «\u00a0%1\u00a0»").arg(albumName(d->context_.collectionId));
    // Keeps the last folder of the path: "Photos/2021/Lisbonne/" loses its final slash and gives
    // "Lisbonne". Without that step the last section would be empty.
    QString chemin = QString::fromStdString(d->context_.folderPrefix);
    while (chemin.endsWith(QLatin1Char('/'))) chemin.chop(1);
    return tr("Dans «\u00a0%1\u00a0»").arg(chemin.section(QLatin1Char('/'), -1));
}

QString FilterDrawer::scopeLabel() const {
    if (!scopeAvailable() || d->wholeLibrary_) return tr("Toute la bibliothèque");
    return sourceLabel();
}

void FilterDrawer::setWholeLibrary(bool on) {
    if (d->wholeLibrary_ == on) return;
    d->wholeLibrary_ = on;
    // The scope is part of the rules a smart album would store, so whether the filter can be saved
    // is worked out again.
    refreshSaveButton();
    emit criteriaChanged();
    emit filterChanged(filter());
}

void FilterDrawer::refreshCountLabel() {
    const int n = activeCount();
    if (n == 0) {
        d->countLabel_->setText(tr("aucun filtre"));
        theme::reappliquerApparence(d->countLabel_,
                                    [] { return QStringLiteral("color:%1;").arg(tiroirJetons().txtdim.name()); });
    } else {
        d->countLabel_->setText(QStringLiteral("%1 %2").arg(compteEtNom(n, tr("filtre")), accorderAdjectif(n, tr("actif"))));
        theme::reappliquerApparence(
            d->countLabel_, [] { return QStringLiteral("color:%1;font-weight:600;").arg(tiroirJetons().acc.name()); });
    }
}

// ---- Value lists and suggestions

QStringList* FilterDrawer::listOf(const QString& family) {
    // Gives the list behind a family whose values are text. Albums are stored as ids and get a
    // null pointer, as does an unknown name; refreshValueLabels and removeCriterion both use that
    // null to go on to their other cases.
    if (family == QLatin1String("camera")) return &d->cameras_;
    if (family == QLatin1String("lens")) return &d->lenses_;
    if (family == QLatin1String("extension")) return &d->extensions_;
    if (family == QLatin1String("keyword")) return &d->keywords_;
    if (family == QLatin1String("folder")) return &d->folders_;
    return nullptr;
}

bool FilterDrawer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // Only the suggestion fields carry this property. The values are thus queried at the first
        // focus, not when the drawer is built, and the event always goes on to the field.
        const QVariant champ = watched->property("champSuggestion");
        if (champ.isValid()) refreshSuggestions(champ.toInt());
    }
    return QWidget::eventFilter(watched, event);
}

void FilterDrawer::refreshSuggestions(int index) {
    // One query per field and catalogue: the flag stays up until setCatalog lowers it. It is
    // raised after an empty answer too, so an empty catalogue is not asked again at each focus.
    if (!d->catalog_ || d->suggestionsLoaded_.value(index, false)) return;
    if (index < 0 || index >= int(std::size(kTiroirChampsSuggestion))) return;
    QStringList valeurs;
    for (const Catalog::Suggestion& s : d->catalog_->suggestions(kTiroirChampsSuggestion[index], 200))
        valeurs.append(QString::fromStdString(s.value));
    if (QStringListModel* m = d->suggestionModels_.value(index)) m->setStringList(valeurs);
    d->suggestionsLoaded_[index] = true;
}

void FilterDrawer::commitValue(QLineEdit* field) {
    const QString texte = field->text().trimmed();
    if (texte.isEmpty()) return;
    if (field == d->camera_) {
        const QStringListModel* m = d->suggestionModels_.value(0);
        // A text that is not exactly a known model stays in the field, where it already works as a
        // "contains" criterion. Before the suggestions are loaded, nothing can be committed here.
        if (!m || !m->stringList().contains(texte)) return;
        tiroirAjouter(d->cameras_, texte);
    } else if (field == d->lens_) {
        tiroirAjouter(d->lenses_, texte);
    } else if (field == d->keyword_) {
        tiroirAjouter(d->keywords_, texte);
    } else if (field == d->extension_) {
        // Brings the spellings of an extension to one: ".ARW" and "arw" both give "arw". An entry
        // made of dots alone adds nothing, but the field is still cleared.
        QString e = texte;
        while (e.startsWith(QLatin1Char('.'))) e.remove(0, 1);
        e = e.toLower();
        if (!e.isEmpty()) tiroirAjouter(d->extensions_, e);
    } else if (field == d->folder_) {
        // The final slash is added when it is missing, so "Photos/2021" and "Photos/2021/" make
        // one entry and not two.
        tiroirAjouter(d->folders_, texte.endsWith(QLatin1Char('/')) ? texte : texte + QLatin1Char('/'));
    } else {
        return;
    }
    // Clearing the camera field would otherwise run onControlChanged by itself; the single call
    // below then covers both the new value and the emptied field.
    d->updating_ = true;
    field->clear();
    d->updating_ = false;
    onControlChanged();
}

void FilterDrawer::chooseAlbum(int index) {
    if (index <= 0) return;
    // The combo serves as a menu: the id is read from the chosen entry, then the prompt is shown
    // again, and the album appears in the label below the field. Choosing an album already in the
    // list changes nothing and emits nothing.
    const qint64 id = d->album_->itemData(index).toLongLong();
    {
        const QSignalBlocker b(d->album_);
        d->album_->setCurrentIndex(0);
    }
    if (d->albums_.contains(id)) return;
    d->albums_.append(id);
    onControlChanged();
}

void FilterDrawer::refreshAlbums() {
    // The earlier blocking state is kept and restored at the end, so a caller that had blocked the
    // signals itself finds them still blocked.
    const bool bloque = d->album_->blockSignals(true);
    while (d->album_->count() > 1) d->album_->removeItem(d->album_->count() - 1);
    if (d->catalog_) {
        // Leaves out kind 1, the one saveAsSmartAlbum creates, so a smart album cannot be picked
        // as a criterion.
        for (const CollectionRecord& c : d->catalog_->listCollections(true))
            if (c.kind != 1) d->album_->addItem(QString::fromStdString(c.name), QVariant::fromValue<qint64>(c.id));
    }
    d->album_->blockSignals(bloque);
}

QString FilterDrawer::albumName(qint64 id) const {
    // The combo answers without a query for the albums it lists. Other ids, such as that of a
    // smart album used as the current scope, are looked up in the catalogue; an id found nowhere
    // still gets a text, so a criterion never shows an empty name.
    for (int i = 1; i < d->album_->count(); ++i)
        if (d->album_->itemData(i).toLongLong() == id) return d->album_->itemText(i);
    if (d->catalog_) {
        for (const CollectionRecord& c : d->catalog_->listCollections(false))
            if (c.id == id) return QString::fromStdString(c.name);
    }
    return tr("album supprimé");
}

void FilterDrawer::refreshValueLabels() {
    const char* familles[] = {"camera", "lens", "extension", "keyword", "folder", "album"};
    for (const char* famille : familles) {
        QLabel* l = d->valueLabels_.value(QLatin1String(famille));
        if (!l) continue;
        QStringList valeurs;
        // The album family has no text list, so it falls to the other branch, where ids become
        // names. A new family added above without an entry in listOf would show the albums' names
        // as well.
        if (QStringList* liste = listOf(QLatin1String(famille))) {
            valeurs = *liste;
        } else {
            for (qint64 id : d->albums_) valeurs.append(albumName(id));
        }
        l->setText(joinValues(valeurs));
        l->setVisible(!valeurs.isEmpty());
    }
}

// ---- Missing-value notes

QList<Catalog::FilterField> FilterDrawer::activeMissingFields(const Filter& f) const {
    // Lists the catalogue fields the filter depends on and for which a missing-value note exists.
    // Extension, keyword, folder and album have no such note, as their addNotes calls pass a null
    // name.
    QList<Catalog::FilterField> out;
    using FF = Catalog::FilterField;
    if (!f.cameraText.isEmpty() || !f.cameras.isEmpty()) out.append(FF::CameraModel);
    if (!f.lenses.isEmpty()) out.append(FF::Lens);
    if (f.focalMin || f.focalMax) out.append(FF::FocalLength);
    if (f.apertureMin || f.apertureMax) out.append(FF::Aperture);
    if (f.shutterMin || f.shutterMax) out.append(FF::Shutter);
    if (f.isoMin || f.isoMax) out.append(FF::Iso);
    if (!f.dateFrom.isEmpty() || !f.dateTo.isEmpty()) out.append(FF::CaptureDate);
    if (!f.orientations.isEmpty()) out.append(FF::Dimensions);
    return out;
}

void FilterDrawer::refreshMissingLabels() {
    const Filter f = filter();
    const QList<Catalog::FilterField> actifs = activeMissingFields(f);
    // One slot for each note index, 0 to 7. Slots 0, 1 and 7 stay false, because camera, lens and
    // orientation have no typed bound that could be unreadable.
    bool illisible[8] = {};
    auto borne = [](QLineEdit* e) {
        bool mauvais = false;
        parseBound(e->text(), &mauvais);
        return mauvais;
    };
    illisible[2] = borne(d->focalMin_) || borne(d->focalMax_);
    illisible[3] = borne(d->apertureMin_) || borne(d->apertureMax_);
    illisible[4] = borne(d->shutterMin_) || borne(d->shutterMax_);
    illisible[5] = borne(d->isoMin_) || borne(d->isoMax_);
    auto jour = [](QLineEdit* e) {
        const QString t = e->text().trimmed();
        // An empty date is no criterion and not an error; only a text that gives no day is
        // reported.
        return !t.isEmpty() && parseDate(t).isEmpty();
    };
    illisible[6] = jour(d->dateFrom_) || jour(d->dateTo_);
    for (auto it = d->missingLabels_.begin(); it != d->missingLabels_.end(); ++it) {
        const int i = it.key();
        QLabel* l = it.value();
        // A bound that cannot be read comes before the count of photos without value: if that
        // bound is ignored the family may not be active at all, and the user has to know why.
        if (illisible[i]) {
            l->setText(tr("Saisie illisible, borne ignorée."));
            l->show();
            continue;
        }
        // An index with no count yet reads as 0 and hides the note, as happens right after
        // setCatalog has emptied the counts.
        const qint64 n = d->countsWithoutValue_.value(i, 0);
        if (actifs.contains(Catalog::FilterField(i)) && n > 0) {
            l->setText(tr("%1 sans valeur, hors filtre.").arg(compteEtNom(int(std::min<qint64>(n, INT32_MAX)), tr("photo"))));
            l->show();
        } else {
            l->hide();
        }
    }
}

// ---- Smart albums

QString FilterDrawer::unsavableReason() const {
    // Gives the first obstacle to saving, or an empty string when there is none. refreshSaveButton
    // prints the answer on the button, so it has to be readable by the user. The catalogue is
    // tested first because the later steps use it.
    if (!d->catalog_) return tr("Aucun catalogue ouvert");
    const QString entete = tr("Non enregistrable%1:").arg(theme::kNbsp) + QLatin1Char('\n');
    if (visualActive()) return entete + tr("la ressemblance visuelle");
    // The rules come from the filter laid over the current context, so the scope and search text
    // take part in them and in the list of what cannot be translated.
    const CriteriaRules regles = d->catalog_->smartRulesForFilter(photoFilter(d->context_));
    if (regles.criteriaCount == 0 && regles.untranslatable.empty()) return tr("Aucun critère à enregistrer");
    if (!regles.untranslatable.empty()) {
        QStringList lignes;
        for (const std::string& p : regles.untranslatable) lignes.append(QString::fromStdString(p));
        return entete + lignes.join(QLatin1Char('\n'));
    }
    if (d->catalog_->isReadOnly() || d->catalog_->writesSuspended()) return tr("Catalogue en lecture seule");
    return {};
}

void FilterDrawer::refreshSaveButton() {
    const QString raison = unsavableReason();
    const bool possible = raison.isEmpty();
    d->saveButton_->setEnabled(possible);
    d->saveButton_->setText(possible ? tr("Enregistrer comme album intelligent") : raison);
    d->saveButton_->setCursor(possible ? Qt::PointingHandCursor : Qt::ArrowCursor);
    d->albumNameField_->setEnabled(possible);
}

// True means that the write was handed over, not that the album exists. The outcome comes later,
// through the message label and, on success, smartAlbumCreated.
bool FilterDrawer::saveAsSmartAlbum(const QString& name, QString* error) {
    // Checked again here and not left to the button's state, since this method can be called
    // directly.
    const QString raison = unsavableReason();
    if (!raison.isEmpty() || !d->ecrivain_) {
        if (error) *error = raison;
        return false;
    }
    const CriteriaRules regles = d->catalog_->smartRulesForFilter(photoFilter(d->context_));
    QString nom = name.trimmed();
    // A blank name is replaced by the active criteria, joined by commas, in the wording shown in
    // the bar.
    if (nom.isEmpty()) {
        QStringList textes;
        for (const auto& c : activeCriteria()) textes.append(c.second);
        nom = textes.join(QStringLiteral(", "));
        if (nom.size() > 60) {
            // A name longer than 60 units is cut to 59 and gets an ellipsis, 60 in all; when the
            // cut falls within a surrogate pair the result is 59.
            nom.truncate(59);
            // Never keep half of a surrogate pair.
            if (!nom.isEmpty() && nom.back().isHighSurrogate()) nom.chop(1);
            nom += QChar(0x2026);
        }
    }
    // Shared by the two functions below: the write stores the new id in it and the completion
    // reads it. It stays -1 if the creation fails.
    auto id = std::make_shared<std::int64_t>(-1);
    ++d->ecritures_;
    // Held weakly, so the completion can recognise the catalogue without keeping it open. The
    // write holds a strong reference, because it must have the catalogue until it is done.
    const std::weak_ptr<Catalog> source = d->catalog_;
    d->ecrivain_->ecrire(
        [catalogue = d->catalog_, id, nom = nom.toStdString(), json = regles.rulesJson] {
            std::string erreur;
            const std::optional<std::int64_t> cree = catalogue->createCollection(nom, 1, -1, json, &erreur);
            if (!cree) return erreur.empty() ? std::string("écriture refusée") : erreur;
            *id = *cree;
            return std::string();
        },
        this,
        [this, id, nom, source](const QString& refus) {
            // Lowered before the early return below; otherwise a change of catalogue during the
            // write would leave ecrituresEnCours true for good.
            --d->ecritures_;
            // A result for a catalogue that has since been replaced is dropped: its id and its
            // message would mean nothing in the new one.
            if (source.lock() != d->catalog_) return;
            if (!refus.isEmpty()) {
                d->saveResult_->setText(
                    tr("Échec de l'enregistrement de l'album (catalogue verrouillé ou disque plein%1?) %2")
                        .arg(theme::kNbsp, refus));
                d->saveResult_->show();
                return;
            }
            d->saveResult_->setText(tr("Album intelligent «\u00a0%1\u00a0» créé.").arg(nom));
            d->saveResult_->show();
            refreshAlbums();
            emit smartAlbumCreated(*id, nom);
        });
    return true;
}

void FilterDrawer::saveAction() {
    QString erreur;
    // The name is cleared as soon as the request is accepted. A refusal at this stage leaves it in
    // place, so the user can try again without retyping it.
    if (saveAsSmartAlbum(d->albumNameField_->text().trimmed(), &erreur)) {
        d->albumNameField_->clear();
    } else {
        d->saveResult_->setText(erreur);
        d->saveResult_->show();
    }
}

// ---- Active criteria

QList<std::pair<QString, QString>> FilterDrawer::activeCriteria() const {
    // Produces a key and a readable text for each active criterion, in display order. The keys are
    // the ones removeCriterion understands, so a new criterion needs a branch there as well.
    const Filter f = filter();
    QList<std::pair<QString, QString>> out;
    auto ajouter = [&out](const char* cle, const QString& nom, const QString& valeur) {
        // The three values are passed in a single arg call, so a "%1" inside an album or folder
        // name is printed as it is and not taken for a placeholder.
        out.append({QLatin1String(cle), QStringLiteral("%1%2: %3").arg(nom, theme::kNbsp, valeur)});
    };
    // The search text belongs to the context and not to the drawer's controls, so it appears here
    // while activeCount leaves it out.
    if (!d->context_.searchText.empty())
        ajouter("text", tr("texte"), tr("«\u00a0%1\u00a0»").arg(QString::fromStdString(d->context_.searchText)));
    if (f.rating > 0)
        ajouter("rating", tr("note"), f.rating < 5 ? tr("%1 étoiles ou plus").arg(f.rating) : tr("5 étoiles"));
    if (f.flag != 0) ajouter("flag", tr("drapeau"), d->flags_->currentText().toLower());
    if (!f.colorLabel.isEmpty()) ajouter("color", tr("libellé"), d->color_->currentText().toLower());
    if (!f.fileKind.isEmpty()) ajouter("filekind", tr("type"), d->fileKind_->currentText());
    if (!f.cameraText.isEmpty())
        out.append({QStringLiteral("cameraText"), tr("appareil contient «\u00a0%1\u00a0»").arg(f.cameraText)});
    if (!f.cameras.isEmpty()) ajouter("camera", tr("appareil"), joinValues(f.cameras));
    if (!f.lenses.isEmpty()) ajouter("lens", tr("objectif"), joinValues(f.lenses));
    if (!f.extensions.isEmpty()) ajouter("extension", tr("extension"), joinValues(f.extensions));
    if (!f.keywords.isEmpty()) ajouter("keyword", tr("mot-clé"), joinValues(f.keywords));
    if (!f.folders.isEmpty()) ajouter("folder", tr("emplacement"), joinValues(f.folders));
    if (!f.albums.isEmpty()) {
        QStringList noms;
        for (qint64 id : f.albums) noms.append(albumName(id));
        ajouter("album", tr("album"), joinValues(noms));
    }
    if (!f.orientations.isEmpty()) {
        QStringList mots;
        for (const QString& o : f.orientations)
            mots.append(o == QLatin1String("portrait")    ? QCoreApplication::translate("QObject", "portrait")
                        : o == QLatin1String("landscape") ? QCoreApplication::translate("QObject", "paysage")
                                                          : QCoreApplication::translate("QObject", "carré"));
        ajouter("orientation", tr("orientation"), joinValues(mots));
    }
    if (f.edited != 0)
        out.append({QStringLiteral("edited"), f.edited == 1 ? tr("retouchées") : tr("non retouchées")});
    if (f.focalMin || f.focalMax)
        ajouter("focal", tr("focale"), criteres::texteIntervalle(f.focalMin, f.focalMax, formatNumber, QStringLiteral("mm")));
    if (f.apertureMin || f.apertureMax)
        ajouter("aperture", tr("ouverture"),
                criteres::texteIntervalle(f.apertureMin, f.apertureMax, criteres::formaterOuverture, QString()));
    if (f.shutterMin || f.shutterMax)
        ajouter("shutter", tr("vitesse"), criteres::texteIntervalle(f.shutterMin, f.shutterMax, formatShutter, QStringLiteral("s")));
    if (f.isoMin || f.isoMax)
        ajouter("iso", QStringLiteral("ISO"), criteres::texteIntervalle(f.isoMin, f.isoMax, formatNumber, QString()));
    // Three wordings, depending on the ends that are set: both give "du … au …", a start alone
    // "depuis le …" and an end alone "jusqu'au …".
    if (!f.dateFrom.isEmpty() || !f.dateTo.isEmpty()) {
        const QString de = criteres::jourAffiche(f.dateFrom);
        const QString a = criteres::jourAffiche(f.dateTo);
        const QString valeur = !f.dateFrom.isEmpty() && !f.dateTo.isEmpty() ? tr("du %1 au %2").arg(de, a)
                               : !f.dateFrom.isEmpty()                      ? tr("depuis le %1").arg(de)
                                                                            : tr("jusqu'au %1").arg(a);
        ajouter("date", tr("prise de vue"), valeur);
    }
    if (visualActive()) ajouter("visuel", tr("ressemblance visuelle"), tr("«\u00a0%1\u00a0»").arg(f.visualText));
    return out;
}

void FilterDrawer::removeCriterion(const QString& key) {
    // Handled apart because the search field lies outside the drawer: its text is removed from the
    // context, and clearSearchRequested asks its owner to empty it too. filterChanged is not
    // emitted, as no control of the drawer changed.
    if (key == QLatin1String("text")) {
        d->context_.searchText.clear();
        emit criteriaChanged();
        emit clearSearchRequested();
        return;
    }
    // Removing a range clears two fields. With the flag up this gives one refresh and one
    // filterChanged, both from the call at the end, and never a filter with half the range.
    d->updating_ = true;
    if (key == QLatin1String("rating")) d->rating_->setCurrentIndex(0);
    else if (key == QLatin1String("flag")) d->flags_->setCurrentIndex(0);
    else if (key == QLatin1String("color")) d->color_->setCurrentIndex(0);
    else if (key == QLatin1String("filekind")) d->fileKind_->setCurrentIndex(0);
    else if (key == QLatin1String("cameraText")) d->camera_->clear();
    else if (QStringList* l = listOf(key)) l->clear();
    else if (key == QLatin1String("album")) d->albums_.clear();
    else if (key == QLatin1String("orientation")) {
        for (QToolButton* b : d->orientationButtons_) b->setChecked(false);
    } else if (key == QLatin1String("edited")) d->edited_->setCurrentIndex(0);
    else if (key == QLatin1String("focal")) { d->focalMin_->clear(); d->focalMax_->clear(); }
    else if (key == QLatin1String("aperture")) { d->apertureMin_->clear(); d->apertureMax_->clear(); }
    else if (key == QLatin1String("shutter")) { d->shutterMin_->clear(); d->shutterMax_->clear(); }
    else if (key == QLatin1String("iso")) { d->isoMin_->clear(); d->isoMax_->clear(); }
    else if (key == QLatin1String("date")) { d->dateFrom_->clear(); d->dateTo_->clear(); }
    else if (key == QLatin1String("visuel")) {
        // The switch stays as it was: an empty description is enough to make visualActive false.
        d->visuelle.visualDescription_->clear();
        d->visuelle.visualCompresseur_->abandonner();
    }
    d->updating_ = false;
    onControlChanged();
}

// ---- Popovers

bool clicDansPopover(const QWidget* popover, const QWidget* cible) {
    // Tells whether a widget counts as inside the popover, including the lists that its fields
    // open in windows of their own. A plain ancestor test misses those, and a click on a
    // suggestion would pass for a click outside.
    if (!popover || !cible) return false;
    if (cible == popover || popover->isAncestorOf(cible)) return true;
    const QWidget* w = cible->window();
    if (!w || !(w->windowFlags() & (Qt::Window | Qt::Popup))) return false;
    // An owned window leads back through its parent. One without a parent, such as a completer's
    // popup, is traced through the property set in the constructor; with neither, the owner is
    // null and the answer is false.
    QObject* proprietaire = w->parent();
    if (!proprietaire) {
        const QVariant v = w->property("arlProprietairePopup");
        proprietaire = v.value<QObject*>();
    }
    const auto* widget = qobject_cast<const QWidget*>(proprietaire);
    if (!widget) return false;
    // Only one step is followed from the window to its owner: the owner must be the popover or lie
    // within it, so a window opened from another window is not traced further.
    return widget == popover || popover->isAncestorOf(widget);
}

const PhotoFilter& FilterDrawer::context() const { return d->context_; }

bool FilterDrawer::listInFlight() const { return d->listeEnVol_; }

ActiveCriteriaBar* FilterDrawer::criteriaBar() const { return d->bar_; }

}  // namespace vantorel

#include "moc_filter_drawer.cpp"
