#include "ui/library/views/filter_drawer.h"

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
    auto* champ = new QLineEdit(body_);
    champ->setObjectName(QStringLiteral("filterdrawer.") + key);
    champ->setPlaceholderText(placeholder);
    champ->setClearButtonEnabled(true);
    return champ;
}

QWidget* FilterDrawer::makeRange(const QString& key, const QString& minPlaceholder, const QString& maxPlaceholder) {
    auto* rangee = new QWidget(body_);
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

void FilterDrawer::addNotes(QFormLayout* form, const char* family, const char* missingKey, int missingIndex) {
    if (family) {
        auto* l = new QLabel(body_);
        l->setObjectName(QStringLiteral("filterdrawer.valeurs.") + QLatin1String(family));
        l->setWordWrap(true);
        // Album names and values come from the catalogue: never rich text.
        l->setTextFormat(Qt::PlainText);
        l->hide();
        theme::reappliquerApparence(l, [] { return QStringLiteral("color:%1;").arg(tiroirJetons().txt.name()); });
        form->addRow(l);
        valueLabels_.insert(QLatin1String(family), l);
    }
    if (missingKey) {
        auto* l = new QLabel(body_);
        l->setObjectName(QStringLiteral("filterdrawer.sansvaleur.") + QLatin1String(missingKey));
        l->setWordWrap(true);
        l->setTextFormat(Qt::PlainText);
        l->hide();
        form->addRow(l);
        missingLabels_.insert(missingIndex, l);
    }
}

FilterDrawer::FilterDrawer(QWidget* parent) : QWidget(parent) {
    listage_.limiter(1);
    decompte_.limiter(1);
    setObjectName(QStringLiteral("filterDrawer"));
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
    titleLabel_ = new QLabel(tr("Filtres"), this);
    titleLabel_->setObjectName(QStringLiteral("filterdrawer.titre"));
    QFont f = titleLabel_->font();
    f.setWeight(QFont::Bold);
    titleLabel_->setFont(f);
    theme::reappliquerApparence(titleLabel_,
                                [] { return QStringLiteral("color:%1;").arg(tiroirJetons().txt.name()); });
    countLabel_ = new QLabel(this);
    countLabel_->setObjectName(QStringLiteral("filterdrawer.count"));
    tete->addWidget(titleLabel_);
    tete->addStretch();
    tete->addWidget(countLabel_);
    v->addLayout(tete);

    bar_ = new ActiveCriteriaBar(this, this);
    bar_->setObjectName(QStringLiteral("filterdrawer.criteres"));
    v->addWidget(bar_);

    const QString aide =
        tr("Plusieurs valeurs d'une même famille%1: l'une ou l'autre. Familles différentes%1: toutes à la fois.")
            .arg(theme::kNbsp);
    for (QWidget* w : {static_cast<QWidget*>(titleLabel_), static_cast<QWidget*>(countLabel_),
                       static_cast<QWidget*>(bar_)})
        poserAideWidget(w, aide);

    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("filterdrawer.corps"));
    auto* form = new QFormLayout(body_);
    form->setContentsMargins(0, 0, 4, 0);
    form->setLabelAlignment(Qt::AlignLeft);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setSpacing(6);

    auto combo = [this](const char* nom) {
        auto* c = new QComboBox(body_);
        c->setObjectName(QLatin1String(nom));
        return c;
    };
    rating_ = combo("filterdrawer.rating");
    rating_->addItems({tr("Toutes les notes"), tr("★ et +"), tr("★★ et +"), tr("★★★ et +"), tr("★★★★ et +"),
                       QStringLiteral("★★★★★")});
    form->addRow(tr("Note"), rating_);
    flags_ = combo("filterdrawer.flags");
    flags_->addItems({tr("Tous les drapeaux"), tr("Retenues"), tr("Rejetées"), tr("Sans les rejetées"),
                      tr("Rejetées par le tri")});
    form->addRow(tr("Drapeau"), flags_);
    color_ = combo("filterdrawer.color");
    color_->addItem(tr("Tous les libellés"), QString());
    const std::pair<QString, const char*> couleurs[] = {{tr("Rouge"), "red"},   {tr("Jaune"), "yellow"},
                                                        {tr("Vert"), "green"},  {tr("Bleu"), "blue"},
                                                        {tr("Violet"), "purple"}};
    for (const auto& [texte, cle] : couleurs)
        color_->addItem(tiroirIconeCouleur(QLatin1String(cle)), texte, QString::fromLatin1(cle));
    form->addRow(tr("Libellé"), color_);
    fileKind_ = combo("filterdrawer.filekind");
    fileKind_->addItem(tr("Tous les types"), QString());
    for (const char* k : {"RAW", "JPEG", "PNG", "TIFF"})
        fileKind_->addItem(QLatin1String(k), QString::fromLatin1(k).toLower());
    form->addRow(tr("Type"), fileKind_);

    camera_ = makeField(QStringLiteral("camera"), tr("Appareil…"));
    camera_->setToolTip(tr("Tapez pour filtrer les modèles. Une suggestion choisie s'ajoute à la liste, reliée par "
                           "«\u00a0ou\u00a0»."));
    form->addRow(tr("Appareil"), camera_);
    addNotes(form, "camera", "camera", 0);
    lens_ = makeField(QStringLiteral("lens"), tr("Objectif…"));
    form->addRow(tr("Objectif"), lens_);
    addNotes(form, "lens", "lens", 1);
    extension_ = makeField(QStringLiteral("extension"), tr("arw, jpg, dng…"));
    form->addRow(tr("Extension"), extension_);
    addNotes(form, "extension", nullptr, -1);
    keyword_ = makeField(QStringLiteral("keyword"), tr("Voyages/Espagne…"));
    keyword_->setToolTip(tr("Un mot-clé trouve aussi les photos de ses mots-clés descendants."));
    form->addRow(tr("Mot-clé"), keyword_);
    addNotes(form, "keyword", nullptr, -1);
    folder_ = makeField(QStringLiteral("folder"), tr("Dossier…"));
    folder_->setToolTip(tr("Le dossier et ses sous-dossiers."));
    form->addRow(tr("Emplacement"), folder_);
    addNotes(form, "folder", nullptr, -1);
    album_ = combo("filterdrawer.album");
    album_->addItem(tr("Ajouter un album…"));
    form->addRow(tr("Album"), album_);
    addNotes(form, "album", nullptr, -1);

    auto* orientations = new QWidget(body_);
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
        b->ensurePolished();
        b->setMinimumWidth(b->sizeHint().width());
        ho->addWidget(b);
        orientationButtons_.append(b);
    }
    ho->addStretch();
    form->addRow(tr("Orientation"), orientations);
    addNotes(form, nullptr, "orientation", 7);

    edited_ = combo("filterdrawer.edited");
    edited_->addItems({tr("Retouchées ou non"), tr("Retouchées"), tr("Non retouchées")});
    edited_->setToolTip(tr("Retouchée%1: au moins un réglage enregistré depuis l'import.").arg(theme::kNbsp));
    form->addRow(tr("Retouche"), edited_);

    struct Plage {
        const char* cle;
        QString libelle, mini, maxi;
        QLineEdit** min;
        QLineEdit** max;
        int note;
    };
    const Plage plages[] = {
        {"focal", tr("Focale (mm)"), tr("min"), tr("max"), &focalMin_, &focalMax_, 2},
        {"aperture", tr("Ouverture (f/)"), QStringLiteral("1,4"), QStringLiteral("16"), &apertureMin_, &apertureMax_, 3},
        {"shutter", tr("Vitesse (s)"), QStringLiteral("1/1000"), QStringLiteral("1/30"), &shutterMin_, &shutterMax_, 4},
        {"iso", tr("ISO"), tr("min"), tr("max"), &isoMin_, &isoMax_, 5},
        {"date", tr("Prise de vue"), tr("AAAA-MM-JJ"), tr("AAAA-MM-JJ"), &dateFrom_, &dateTo_, 6},
    };
    for (const Plage& p : plages) {
        QWidget* rangee = makeRange(QLatin1String(p.cle), p.mini, p.maxi);
        const auto champs = rangee->findChildren<QLineEdit*>();
        *p.min = champs.value(0);
        *p.max = champs.value(1);
        if (p.note == 6) {
            dateFrom_->setObjectName(QStringLiteral("filterdrawer.date.from"));
            dateTo_->setObjectName(QStringLiteral("filterdrawer.date.to"));
        }
        form->addRow(p.libelle, rangee);
        addNotes(form, nullptr, p.cle, p.note);
    }

    construireFamilleVisuelle(body_, form);

    auto* defilement = new DefilementBorne(this);
    defilement->setObjectName(QStringLiteral("filterdrawer.defilement"));
    defilement->setWidget(body_);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defilement->viewport()->setAutoFillBackground(false);
    body_->setAutoFillBackground(false);
    v->addWidget(defilement, 1);

    albumNameField_ = new QLineEdit(this);
    albumNameField_->setObjectName(QStringLiteral("filterdrawer.nomalbum"));
    albumNameField_->setPlaceholderText(tr("Nom de l'album intelligent"));
    albumNameField_->setClearButtonEnabled(true);
    saveButton_ = new QPushButton(this);
    saveButton_->setObjectName(QStringLiteral("filterdrawer.enregistrer"));
    saveButton_->setMinimumHeight(26);
    saveResult_ = new QLabel(this);
    saveResult_->setObjectName(QStringLiteral("filterdrawer.enregistrement"));
    saveResult_->setWordWrap(true);
    saveResult_->setTextFormat(Qt::PlainText);
    saveResult_->hide();
    resetButton_ = new QPushButton(tr("Réinitialiser les filtres"), this);
    resetButton_->setObjectName(QStringLiteral("filterdrawer.reset"));
    resetButton_->setCursor(Qt::PointingHandCursor);
    resetButton_->setMinimumHeight(26);
    for (QWidget* w : {static_cast<QWidget*>(albumNameField_), static_cast<QWidget*>(saveButton_),
                       static_cast<QWidget*>(saveResult_), static_cast<QWidget*>(resetButton_)})
        v->addWidget(w);

    // Completers of the five text families.
    const QList<QLineEdit*> champs = {camera_, lens_, extension_, keyword_, folder_};
    for (int i = 0; i < champs.size(); ++i) {
        QLineEdit* champ = champs[i];
        auto* modele = new QStringListModel(this);
        auto* completer = new QCompleter(modele, champ);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setFilterMode(Qt::MatchContains);
        completer->setCompletionMode(QCompleter::PopupCompletion);
        completer->popup()->setProperty("arlProprietairePopup", QVariant::fromValue<QObject*>(champ));
        champ->setCompleter(completer);
        champ->setProperty("champSuggestion", i);
        champ->installEventFilter(this);
        suggestionModels_.insert(i, modele);
        connect(completer, qOverload<const QString&>(&QCompleter::activated), this, [this, champ] {
            QMetaObject::invokeMethod(this, [this, champ] { commitValue(champ); }, Qt::QueuedConnection);
        });
        connect(champ, &QLineEdit::returnPressed, this, [this, champ] { commitValue(champ); });
    }

    for (QComboBox* c : {rating_, flags_, color_, fileKind_, edited_})
        connect(c, &QComboBox::currentIndexChanged, this, &FilterDrawer::onControlChanged);
    for (QLineEdit* e : {camera_, focalMin_, focalMax_, apertureMin_, apertureMax_, shutterMin_, shutterMax_, isoMin_,
                         isoMax_, dateFrom_, dateTo_})
        connect(e, &QLineEdit::textChanged, this, &FilterDrawer::onControlChanged);
    for (QToolButton* b : orientationButtons_) connect(b, &QToolButton::toggled, this, &FilterDrawer::onControlChanged);
    connect(album_, &QComboBox::activated, this, &FilterDrawer::chooseAlbum);
    connect(resetButton_, &QPushButton::clicked, this, &FilterDrawer::resetFilters);
    connect(saveButton_, &QPushButton::clicked, this, &FilterDrawer::saveAction);
    connect(this, &FilterDrawer::criteriaChanged, bar_, &ActiveCriteriaBar::rebuild);

    refreshCountLabel();
    refreshValueLabels();
    refreshSaveButton();
    bar_->rebuild();
}

void FilterDrawer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshAlbums();
    refreshSaveButton();
    if (!indexationEnCours_) refreshVisualState();
}

void FilterDrawer::setCatalog(std::shared_ptr<Catalog> catalog) {
    stopThreads();
    ++lastGeneration_;
    ++indexGeneration_;
    catalog_ = std::move(catalog);
    countsWithoutValue_.clear();
    indexedCount_ = -1;
    photoCount_ = -1;
    visualNotice_.clear();
    for (auto it = suggestionModels_.begin(); it != suggestionModels_.end(); ++it) {
        suggestionsLoaded_[it.key()] = false;
        it.value()->setStringList({});
    }
    albums_.clear();
    refreshAlbums();
    refreshValueLabels();
    refreshMissingLabels();
    refreshSaveButton();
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

FilterDrawer::Filter FilterDrawer::filter() const {
    Filter f;
    f.rating = rating_->currentIndex();
    f.flag = flags_->currentIndex();
    f.edited = edited_->currentIndex();
    f.colorLabel = color_->currentData().toString();
    f.fileKind = fileKind_->currentData().toString();
    f.cameraText = camera_->text().trimmed();
    f.cameras = cameras_;
    f.lenses = lenses_;
    f.extensions = extensions_;
    f.keywords = keywords_;
    f.folders = folders_;
    f.albums = albums_;
    for (QToolButton* b : orientationButtons_)
        if (b->isChecked()) f.orientations.append(b->property("valeur").toString());
    f.focalMin = parseBound(focalMin_->text());
    f.focalMax = parseBound(focalMax_->text());
    f.apertureMin = parseBound(apertureMin_->text());
    f.apertureMax = parseBound(apertureMax_->text());
    f.shutterMin = parseBound(shutterMin_->text());
    f.shutterMax = parseBound(shutterMax_->text());
    f.isoMin = parseBound(isoMin_->text());
    f.isoMax = parseBound(isoMax_->text());
    f.dateFrom = parseDate(dateFrom_->text());
    f.dateTo = parseDate(dateTo_->text());
    f.wholeLibrary = wholeLibrary_;
    f.visualText = visualDescription_->text().trimmed();
    f.visualEnabled = visualSwitch_->isChecked();
    return f;
}

void FilterDrawer::setFilter(const Filter& f) {
    updating_ = true;
    rating_->setCurrentIndex(std::clamp(f.rating, 0, 5));
    flags_->setCurrentIndex(std::clamp(f.flag, 0, 4));
    edited_->setCurrentIndex(std::clamp(f.edited, 0, 2));
    auto indexDonnee = [](QComboBox* c, const QString& d) {
        for (int i = 0; i < c->count(); ++i)
            if (c->itemData(i).toString() == d) return i;
        return 0;
    };
    color_->setCurrentIndex(indexDonnee(color_, f.colorLabel));
    fileKind_->setCurrentIndex(indexDonnee(fileKind_, f.fileKind));
    camera_->setText(f.cameraText);
    cameras_ = f.cameras;
    lenses_ = f.lenses;
    extensions_ = f.extensions;
    keywords_ = f.keywords;
    folders_ = f.folders;
    albums_ = f.albums;
    for (QToolButton* b : orientationButtons_) b->setChecked(f.orientations.contains(b->property("valeur").toString()));
    auto poser = [](QLineEdit* e, const std::optional<double>& v, bool vitesse) {
        e->setText(v ? (vitesse ? formatShutter(*v) : formatNumber(*v)) : QString());
    };
    poser(focalMin_, f.focalMin, false);
    poser(focalMax_, f.focalMax, false);
    poser(apertureMin_, f.apertureMin, false);
    poser(apertureMax_, f.apertureMax, false);
    poser(shutterMin_, f.shutterMin, true);
    poser(shutterMax_, f.shutterMax, true);
    poser(isoMin_, f.isoMin, false);
    poser(isoMax_, f.isoMax, false);
    dateFrom_->setText(f.dateFrom);
    dateTo_->setText(f.dateTo);
    wholeLibrary_ = f.wholeLibrary;
    visualDescription_->setText(f.visualText);
    visualSwitch_->setChecked(f.visualEnabled);
    visualCompresseur_->abandonner();
    updating_ = false;
    refreshCountLabel();
    refreshValueLabels();
    refreshMissingLabels();
    refreshSaveButton();
    emit criteriaChanged();
}

PhotoFilter FilterDrawer::photoFilter(const PhotoFilter& base) const {
    const Filter f = filter();
    PhotoFilter p = base;
    p.minRating = f.rating;
    switch (f.flag) {
    case 1: p.flagCriterion = 1; break;
    case 2: p.flagCriterion = 2; break;
    case 3: p.flagCriterion = 3; break;
    case 4: {
        p.flagCriterion = 2;
        // Culling rejects narrow an id restriction already in force, never
        // widen it.
        std::vector<std::int64_t> ids;
        if (p.restrictToIds) {
            const std::unordered_set<std::int64_t> deja(p.photoIds.begin(), p.photoIds.end());
            for (qint64 id : rejeteesParLeTri)
                if (deja.count(id)) ids.push_back(id);
        } else {
            ids.assign(rejeteesParLeTri.begin(), rejeteesParLeTri.end());
        }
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
    if (f.wholeLibrary) {
        p.collectionId = -1;
        p.folderPrefix.clear();
    }
    return p;
}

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

bool FilterDrawer::visualActive() const {
    return modelAvailable_ && visualSwitch_ && visualSwitch_->isChecked() &&
           !visualDescription_->text().trimmed().isEmpty();
}

void FilterDrawer::onControlChanged() {
    if (updating_) return;
    refreshCountLabel();
    refreshValueLabels();
    refreshMissingLabels();
    refreshSaveButton();
    saveResult_->hide();
    emit criteriaChanged();
    emit filterChanged(filter());
}

void FilterDrawer::resetFilters() {
    updating_ = true;
    for (QComboBox* c : {rating_, flags_, color_, fileKind_, edited_}) c->setCurrentIndex(0);
    for (QLineEdit* e : {camera_, lens_, extension_, keyword_, folder_, focalMin_, focalMax_, apertureMin_,
                         apertureMax_, shutterMin_, shutterMax_, isoMin_, isoMax_, dateFrom_, dateTo_})
        e->clear();
    cameras_.clear();
    lenses_.clear();
    extensions_.clear();
    keywords_.clear();
    folders_.clear();
    albums_.clear();
    for (QToolButton* b : orientationButtons_) b->setChecked(false);
    visualDescription_->clear();
    visualCompresseur_->abandonner();
    visualSwitch_->setChecked(true);
    updating_ = false;
    refreshCountLabel();
    refreshValueLabels();
    refreshMissingLabels();
    refreshSaveButton();
    emit criteriaChanged();
    emit resetRequested();
    emit filterChanged(filter());
}

void FilterDrawer::clearAll() {
    wholeLibrary_ = false;
    if (!context_.searchText.empty()) {
        context_.searchText.clear();
        emit clearSearchRequested();
    }
    resetFilters();
}

void FilterDrawer::setContext(const PhotoFilter& base) {
    if (base.collectionId != context_.collectionId || base.folderPrefix != context_.folderPrefix)
        wholeLibrary_ = false;
    context_ = base;
    refreshSaveButton();
    emit criteriaChanged();
}

bool FilterDrawer::scopeAvailable() const { return context_.collectionId >= 0 || !context_.folderPrefix.empty(); }

QString FilterDrawer::sourceLabel() const {
    if (!scopeAvailable()) return {};
    if (context_.collectionId >= 0) return tr("Dans « %1 »").arg(albumName(context_.collectionId));
    QString chemin = QString::fromStdString(context_.folderPrefix);
    while (chemin.endsWith(QLatin1Char('/'))) chemin.chop(1);
    return tr("Dans « %1 »").arg(chemin.section(QLatin1Char('/'), -1));
}

QString FilterDrawer::scopeLabel() const {
    if (!scopeAvailable() || wholeLibrary_) return tr("Toute la bibliothèque");
    return sourceLabel();
}

void FilterDrawer::setWholeLibrary(bool on) {
    if (wholeLibrary_ == on) return;
    wholeLibrary_ = on;
    refreshSaveButton();
    emit criteriaChanged();
    emit filterChanged(filter());
}

void FilterDrawer::refreshCountLabel() {
    const int n = activeCount();
    if (n == 0) {
        countLabel_->setText(tr("aucun filtre"));
        theme::reappliquerApparence(countLabel_,
                                    [] { return QStringLiteral("color:%1;").arg(tiroirJetons().txtdim.name()); });
    } else {
        countLabel_->setText(QStringLiteral("%1 %2").arg(compteEtNom(n, tr("filtre")), accorderAdjectif(n, tr("actif"))));
        theme::reappliquerApparence(
            countLabel_, [] { return QStringLiteral("color:%1;font-weight:600;").arg(tiroirJetons().acc.name()); });
    }
}

// ---- Value lists and suggestions

QStringList* FilterDrawer::listOf(const QString& family) {
    if (family == QLatin1String("camera")) return &cameras_;
    if (family == QLatin1String("lens")) return &lenses_;
    if (family == QLatin1String("extension")) return &extensions_;
    if (family == QLatin1String("keyword")) return &keywords_;
    if (family == QLatin1String("folder")) return &folders_;
    return nullptr;
}

bool FilterDrawer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        const QVariant champ = watched->property("champSuggestion");
        if (champ.isValid()) refreshSuggestions(champ.toInt());
    }
    return QWidget::eventFilter(watched, event);
}

void FilterDrawer::refreshSuggestions(int index) {
    if (!catalog_ || suggestionsLoaded_.value(index, false)) return;
    if (index < 0 || index >= int(std::size(kTiroirChampsSuggestion))) return;
    QStringList valeurs;
    for (const Catalog::Suggestion& s : catalog_->suggestions(kTiroirChampsSuggestion[index], 200))
        valeurs.append(QString::fromStdString(s.value));
    if (QStringListModel* m = suggestionModels_.value(index)) m->setStringList(valeurs);
    suggestionsLoaded_[index] = true;
}

void FilterDrawer::commitValue(QLineEdit* field) {
    const QString texte = field->text().trimmed();
    if (texte.isEmpty()) return;
    if (field == camera_) {
        const QStringListModel* m = suggestionModels_.value(0);
        if (!m || !m->stringList().contains(texte)) return;
        tiroirAjouter(cameras_, texte);
    } else if (field == lens_) {
        tiroirAjouter(lenses_, texte);
    } else if (field == keyword_) {
        tiroirAjouter(keywords_, texte);
    } else if (field == extension_) {
        QString e = texte;
        while (e.startsWith(QLatin1Char('.'))) e.remove(0, 1);
        e = e.toLower();
        if (!e.isEmpty()) tiroirAjouter(extensions_, e);
    } else if (field == folder_) {
        tiroirAjouter(folders_, texte.endsWith(QLatin1Char('/')) ? texte : texte + QLatin1Char('/'));
    } else {
        return;
    }
    updating_ = true;
    field->clear();
    updating_ = false;
    onControlChanged();
}

void FilterDrawer::chooseAlbum(int index) {
    if (index <= 0) return;
    const qint64 id = album_->itemData(index).toLongLong();
    {
        const QSignalBlocker b(album_);
        album_->setCurrentIndex(0);
    }
    if (albums_.contains(id)) return;
    albums_.append(id);
    onControlChanged();
}

void FilterDrawer::refreshAlbums() {
    const bool bloque = album_->blockSignals(true);
    while (album_->count() > 1) album_->removeItem(album_->count() - 1);
    if (catalog_) {
        for (const CollectionRecord& c : catalog_->listCollections(true))
            if (c.kind != 1) album_->addItem(QString::fromStdString(c.name), QVariant::fromValue<qint64>(c.id));
    }
    album_->blockSignals(bloque);
}

QString FilterDrawer::albumName(qint64 id) const {
    for (int i = 1; i < album_->count(); ++i)
        if (album_->itemData(i).toLongLong() == id) return album_->itemText(i);
    if (catalog_) {
        for (const CollectionRecord& c : catalog_->listCollections(false))
            if (c.id == id) return QString::fromStdString(c.name);
    }
    return tr("album supprimé");
}

void FilterDrawer::refreshValueLabels() {
    const char* familles[] = {"camera", "lens", "extension", "keyword", "folder", "album"};
    for (const char* famille : familles) {
        QLabel* l = valueLabels_.value(QLatin1String(famille));
        if (!l) continue;
        QStringList valeurs;
        if (QStringList* liste = listOf(QLatin1String(famille))) {
            valeurs = *liste;
        } else {
            for (qint64 id : albums_) valeurs.append(albumName(id));
        }
        l->setText(joinValues(valeurs));
        l->setVisible(!valeurs.isEmpty());
    }
}

// ---- Missing-value notes

QList<Catalog::FilterField> FilterDrawer::activeMissingFields(const Filter& f) const {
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
    bool illisible[8] = {};
    auto borne = [](QLineEdit* e) {
        bool mauvais = false;
        parseBound(e->text(), &mauvais);
        return mauvais;
    };
    illisible[2] = borne(focalMin_) || borne(focalMax_);
    illisible[3] = borne(apertureMin_) || borne(apertureMax_);
    illisible[4] = borne(shutterMin_) || borne(shutterMax_);
    illisible[5] = borne(isoMin_) || borne(isoMax_);
    auto jour = [](QLineEdit* e) {
        const QString t = e->text().trimmed();
        return !t.isEmpty() && parseDate(t).isEmpty();
    };
    illisible[6] = jour(dateFrom_) || jour(dateTo_);
    for (auto it = missingLabels_.begin(); it != missingLabels_.end(); ++it) {
        const int i = it.key();
        QLabel* l = it.value();
        if (illisible[i]) {
            l->setText(tr("Saisie illisible, borne ignorée."));
            l->show();
            continue;
        }
        const qint64 n = countsWithoutValue_.value(i, 0);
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
    if (!catalog_) return tr("Aucun catalogue ouvert");
    const QString entete = tr("Non enregistrable%1:").arg(theme::kNbsp) + QLatin1Char('\n');
    if (visualActive()) return entete + tr("la ressemblance visuelle");
    const CriteriaRules regles = catalog_->smartRulesForFilter(photoFilter(context_));
    if (regles.criteriaCount == 0 && regles.untranslatable.empty()) return tr("Aucun critère à enregistrer");
    if (!regles.untranslatable.empty()) {
        QStringList lignes;
        for (const std::string& p : regles.untranslatable) lignes.append(QString::fromStdString(p));
        return entete + lignes.join(QLatin1Char('\n'));
    }
    if (catalog_->isReadOnly() || catalog_->writesSuspended()) return tr("Catalogue en lecture seule");
    return {};
}

void FilterDrawer::refreshSaveButton() {
    const QString raison = unsavableReason();
    const bool possible = raison.isEmpty();
    saveButton_->setEnabled(possible);
    saveButton_->setText(possible ? tr("Enregistrer comme album intelligent") : raison);
    saveButton_->setCursor(possible ? Qt::PointingHandCursor : Qt::ArrowCursor);
    albumNameField_->setEnabled(possible);
}

std::optional<qint64> FilterDrawer::saveAsSmartAlbum(const QString& name, QString* error) {
    const QString raison = unsavableReason();
    if (!raison.isEmpty()) {
        if (error) *error = raison;
        return std::nullopt;
    }
    const CriteriaRules regles = catalog_->smartRulesForFilter(photoFilter(context_));
    QString nom = name.trimmed();
    if (nom.isEmpty()) {
        QStringList textes;
        for (const auto& c : activeCriteria()) textes.append(c.second);
        nom = textes.join(QStringLiteral(", "));
        if (nom.size() > 60) {
            nom.truncate(59);
            // Never keep half of a surrogate pair.
            if (!nom.isEmpty() && nom.back().isHighSurrogate()) nom.chop(1);
            nom += QChar(0x2026);
        }
    }
    std::string erreur;
    const auto id = catalog_->createCollection(nom.toStdString(), 1, -1, regles.rulesJson, &erreur);
    if (!id) {
        if (error)
            *error = tr("Échec de l'enregistrement de l'album (catalogue verrouillé ou disque plein%1?) %2")
                         .arg(theme::kNbsp, QString::fromStdString(erreur));
        return std::nullopt;
    }
    saveResult_->setText(tr("Album intelligent « %1 » créé.").arg(nom));
    saveResult_->show();
    refreshAlbums();
    emit smartAlbumCreated(*id, nom);
    return *id;
}

void FilterDrawer::saveAction() {
    QString erreur;
    if (saveAsSmartAlbum(albumNameField_->text().trimmed(), &erreur)) {
        albumNameField_->clear();
    } else {
        saveResult_->setText(erreur);
        saveResult_->show();
    }
}

// ---- Active criteria

QList<std::pair<QString, QString>> FilterDrawer::activeCriteria() const {
    const Filter f = filter();
    QList<std::pair<QString, QString>> out;
    auto ajouter = [&out](const char* cle, const QString& nom, const QString& valeur) {
        out.append({QLatin1String(cle), QStringLiteral("%1%2: %3").arg(nom, theme::kNbsp, valeur)});
    };
    if (!context_.searchText.empty())
        ajouter("text", tr("texte"), tr("« %1 »").arg(QString::fromStdString(context_.searchText)));
    if (f.rating > 0)
        ajouter("rating", tr("note"), f.rating < 5 ? tr("%1 étoiles ou plus").arg(f.rating) : tr("5 étoiles"));
    if (f.flag != 0) ajouter("flag", tr("drapeau"), flags_->currentText().toLower());
    if (!f.colorLabel.isEmpty()) ajouter("color", tr("libellé"), color_->currentText().toLower());
    if (!f.fileKind.isEmpty()) ajouter("filekind", tr("type"), fileKind_->currentText());
    if (!f.cameraText.isEmpty())
        out.append({QStringLiteral("cameraText"), tr("appareil contient « %1 »").arg(f.cameraText)});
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
    if (!f.dateFrom.isEmpty() || !f.dateTo.isEmpty()) {
        const QString de = criteres::jourAffiche(f.dateFrom);
        const QString a = criteres::jourAffiche(f.dateTo);
        const QString valeur = !f.dateFrom.isEmpty() && !f.dateTo.isEmpty() ? tr("du %1 au %2").arg(de, a)
                               : !f.dateFrom.isEmpty()                      ? tr("depuis le %1").arg(de)
                                                                            : tr("jusqu'au %1").arg(a);
        ajouter("date", tr("prise de vue"), valeur);
    }
    if (visualActive()) ajouter("visuel", tr("ressemblance visuelle"), tr("« %1 »").arg(f.visualText));
    return out;
}

void FilterDrawer::removeCriterion(const QString& key) {
    if (key == QLatin1String("text")) {
        context_.searchText.clear();
        emit criteriaChanged();
        emit clearSearchRequested();
        return;
    }
    updating_ = true;
    if (key == QLatin1String("rating")) rating_->setCurrentIndex(0);
    else if (key == QLatin1String("flag")) flags_->setCurrentIndex(0);
    else if (key == QLatin1String("color")) color_->setCurrentIndex(0);
    else if (key == QLatin1String("filekind")) fileKind_->setCurrentIndex(0);
    else if (key == QLatin1String("cameraText")) camera_->clear();
    else if (QStringList* l = listOf(key)) l->clear();
    else if (key == QLatin1String("album")) albums_.clear();
    else if (key == QLatin1String("orientation")) {
        for (QToolButton* b : orientationButtons_) b->setChecked(false);
    } else if (key == QLatin1String("edited")) edited_->setCurrentIndex(0);
    else if (key == QLatin1String("focal")) { focalMin_->clear(); focalMax_->clear(); }
    else if (key == QLatin1String("aperture")) { apertureMin_->clear(); apertureMax_->clear(); }
    else if (key == QLatin1String("shutter")) { shutterMin_->clear(); shutterMax_->clear(); }
    else if (key == QLatin1String("iso")) { isoMin_->clear(); isoMax_->clear(); }
    else if (key == QLatin1String("date")) { dateFrom_->clear(); dateTo_->clear(); }
    else if (key == QLatin1String("visuel")) {
        visualDescription_->clear();
        visualCompresseur_->abandonner();
    }
    updating_ = false;
    onControlChanged();
}

// ---- Popovers

bool clicDansPopover(const QWidget* popover, const QWidget* cible) {
    if (!popover || !cible) return false;
    if (cible == popover || popover->isAncestorOf(cible)) return true;
    const QWidget* w = cible->window();
    if (!w || !(w->windowFlags() & (Qt::Window | Qt::Popup))) return false;
    QObject* proprietaire = w->parent();
    if (!proprietaire) {
        const QVariant v = w->property("arlProprietairePopup");
        proprietaire = v.value<QObject*>();
    }
    const auto* widget = qobject_cast<const QWidget*>(proprietaire);
    if (!widget) return false;
    return widget == popover || popover->isAncestorOf(widget);
}

}  // namespace vantorel
