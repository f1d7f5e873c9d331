#include "ui/shell/widgets/controles_peints.h"

#include "ui/shell/widgets/theme.h"

#include "engine/decode/png_writer.h"
#include "engine/model/file_access.h"

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QSaveFile>
#include <QHash>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// PNG files under a suffix of their own: only the plug-in that claims it
// loads to read them (a ".png" path is first offered to every image plug-in).
// Without that plug-in Qt still reads them, from their PNG signature.
const QString kSuffixeImagePeinte = QStringLiteral(".arlpng");

// A folder we may write images into without another user planting a link or
// a file under a known name: ours, a real directory, closed to others.
bool dossierSur(const QByteArray& chemin) {
    struct stat st{};
    if (::lstat(chemin.constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

QString dossierTemporaireUnique() {
    QByteArray modele = QFile::encodeName(QDir::tempPath() + QStringLiteral("/ardelune-images-XXXXXX"));
    if (::mkdtemp(modele.data()) == nullptr) return {};  // mkdtemp creates it 0700
    return QFile::decodeName(modele);
}

// Studio image name -> accent it was last painted with.
QHash<QString, QString>& accentsPeints() {
    static QHash<QString, QString> peints;
    return peints;
}

QSet<QString>& nomsDejaPeints() {
    static QSet<QString> deja;
    return deja;
}

// What an earlier run painted in a folder: image name -> accent, one
// "name<TAB>accent" line each in arl-studio-index.txt. Images named there
// with the same accent, both scales present, are not painted again.
struct IndexDisque {
    QString dossier;
    QHash<QString, QString> accents;
};

QString cheminIndex(const QString& dossier) { return dossier + QStringLiteral("/arl-studio-index.txt"); }

IndexDisque& indexDisque(const QString& dossier) {
    static IndexDisque index;
    if (index.dossier != dossier) {
        index.dossier = dossier;
        index.accents.clear();
        // Read once without blocking, within its bound: a FIFO or a device
        // at the name is passed over at once.
        std::string octets;
        if (!dossier.isEmpty() &&
            vantorel::engine::lireFichierRegulier(QFile::encodeName(cheminIndex(dossier)).toStdString(), (1 << 20) - 1, octets) ==
                vantorel::engine::LectureFichier::ok) {
            const QString texte = QString::fromUtf8(octets.data(), qsizetype(octets.size()));
            for (const QString& ligne : texte.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                const qsizetype tab = ligne.indexOf(QLatin1Char('\t'));
                if (tab > 0) index.accents.insert(ligne.left(tab), ligne.mid(tab + 1));
            }
        }
    }
    return index;
}

void ecrireIndex(const IndexDisque& index) {
    QByteArray texte;
    for (auto it = index.accents.constBegin(); it != index.accents.constEnd(); ++it)
        texte += it.key().toUtf8() + '\t' + it.value().toUtf8() + '\n';
    QSaveFile fichier(cheminIndex(index.dossier));
    if (fichier.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && fichier.write(texte) == texte.size()) fichier.commit();
}

bool peindreEchelle(const QString& chemin, int largeur, int hauteur, qreal echelle,
                    const std::function<void(QPainter&, qreal)>& peintre) {
    QImage image(qRound(largeur * echelle), qRound(hauteur * echelle), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        peintre(p, echelle);
    }
    // Our own encoder: Qt's image writer would load every image plug-in to
    // ask which one writes PNG.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    vantorel::engine::PngPixels pixels;
    pixels.data = rgba.constBits();
    pixels.width = rgba.width();
    pixels.height = rgba.height();
    pixels.channels = 4;
    pixels.stride = std::size_t(rgba.bytesPerLine());
    vantorel::engine::PngOptions options;
    options.dotsPerMeterX = rgba.dotsPerMeterX();
    options.dotsPerMeterY = rgba.dotsPerMeterY();
    const std::vector<uint8_t> png = vantorel::engine::encodePng(pixels, options);
    if (png.empty()) return false;
    // Written under a temporary name and renamed: another instance reading
    // the same name never sees half a file.
    QSaveFile fichier(chemin);
    return fichier.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
           fichier.write(reinterpret_cast<const char*>(png.data()), qint64(png.size())) == qint64(png.size()) &&
           fichier.commit();
}

QString cheminDouble(const QString& chemin) {
    return chemin.left(chemin.size() - kSuffixeImagePeinte.size()) + QStringLiteral("@2x") + kSuffixeImagePeinte;
}

QPen stylo(const QColor& c, qreal largeur, Qt::PenCapStyle bout, Qt::PenJoinStyle jointure) {
    QPen pen(c, largeur);
    pen.setCapStyle(bout);
    pen.setJoinStyle(jointure);
    return pen;
}

} // namespace

namespace vantorel::theme {

namespace detail {

QString suffixeTheme() {
    if (gTheme == 2) return QStringLiteral("-clair");
    if (gNuit == 1) return QStringLiteral("-sombre-gris");
    return QStringLiteral("-sombre");
}

QString dossierPrive(const QString& base) {
    if (!base.isEmpty()) {
        const QString chemin = QDir(base).absoluteFilePath(QStringLiteral("ardelune-images"));
        const QByteArray natif = QFile::encodeName(chemin);
        if (::mkdir(natif.constData(), 0700) != 0 && errno != EEXIST) return dossierTemporaireUnique();
        if (dossierSur(natif)) return chemin;
    }
    return dossierTemporaireUnique();
}

QString& dossierImagesCourant() {
    static QString dossier = dossierPrive(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    return dossier;
}

QString dossierImagesPeintes() { return dossierImagesCourant(); }

void poserDossierImagesPeintes(const QString& dossier) { dossierImagesCourant() = dossier; }

void oublierImagesPeintes() {
    accentsPeints().clear();
    nomsDejaPeints().clear();
    indexDisque(QString());
}

QString cheminImagePeinte(const QString& nom) {
    const QString dossier = dossierImagesPeintes();
    // No private folder: no image, never one at the root.
    if (dossier.isEmpty()) return {};
    return dossier + QLatin1Char('/') + nom;
}

} // namespace detail

QString comboChevronPath() {
    const QString chemin = detail::cheminImagePeinte(QStringLiteral("arl-chevron-down") + kSuffixeImagePeinte);
    if (chemin.isEmpty()) return {};
    if (!nomsDejaPeints().contains(QStringLiteral("\x01chevron-classique"))) {
        nomsDejaPeints().insert(QStringLiteral("\x01chevron-classique"));
        // One colour in every theme: what an earlier run painted stays.
        IndexDisque& index = indexDisque(detail::dossierImagesPeintes());
        const QString cle = QStringLiteral("chevron-classique"), signature = QStringLiteral("#9a9a96");
        if (index.accents.value(cle) == signature && QFile::exists(chemin) && QFile::exists(cheminDouble(chemin)))
            return chemin;
        const auto peintre = [](QPainter& p, qreal s) {
            p.setPen(stylo(QColor(0x9a, 0x9a, 0x96), 1.5 * s, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            const QPointF pts[] = {{2 * s, 1.8 * s}, {5 * s, 4.4 * s}, {8 * s, 1.8 * s}};
            p.drawPolyline(pts, 3);
        };
        if (peindreEchelle(chemin, 10, 6, 1, peintre) && peindreEchelle(cheminDouble(chemin), 10, 6, 2, peintre))
            index.accents.insert(cle, signature);
        else
            index.accents.remove(cle);
        ecrireIndex(index);
    }
    return chemin;
}

void ajouterTitreSection(QWidget* parent, QBoxLayout* mise, const QString& texte) {
    if (mise == nullptr) return;
    auto* titre = new QLabel(texte, parent);
    titre->setStyleSheet(QStringLiteral("color:%1; font-weight:700; padding-top:8px;")
                             .arg(detail::gJetons.txtdim.name(QColor::HexRgb)));
    mise->addWidget(titre);
}

namespace studio {

QString imageStudio(const QString& nom, int largeur, int hauteur,
                    const std::function<void(QPainter&, qreal)>& peintre, const QString& signature) {
    const QString chemin = detail::cheminImagePeinte(QStringLiteral("arl-studio-") + nom + kSuffixeImagePeinte);
    if (chemin.isEmpty()) return {};
    // The theme suffix of a name covers every token but the system accent,
    // which may change while the program runs: a new accent repaints.
    const QString accent = signature.isEmpty() ? detail::gJetons.acc.name(QColor::HexArgb) : signature;
    QHash<QString, QString>& peints = accentsPeints();
    const auto deja = peints.constFind(nom);
    if (deja == peints.constEnd() || *deja != accent) {
        const bool repeint = deja != peints.constEnd();
        peints.insert(nom, accent);
        IndexDisque& index = indexDisque(detail::dossierImagesPeintes());
        if (!repeint && index.accents.value(nom) == accent && QFile::exists(chemin) &&
            QFile::exists(cheminDouble(chemin)))
            return chemin;
        const bool ecrits = peindreEchelle(chemin, largeur, hauteur, 1, peintre) &&
                            peindreEchelle(cheminDouble(chemin), largeur, hauteur, 2, peintre);
        if (ecrits) index.accents.insert(nom, accent);
        else index.accents.remove(nom);
        ecrireIndex(index);
        // Pixmaps loaded from a path are cached by path, size and second.
        if (repeint) QPixmapCache::clear();
    }
    return chemin;
}

QString imageIndicateur(Indicateur type, const EtatIndicateur& e) {
    const bool radio = type == Indicateur::Radio;
    const QString nom = QStringLiteral("%1-%2%3%4%5")
                            .arg(radio ? QStringLiteral("radio") : QStringLiteral("case"),
                                 e.mixte ? QStringLiteral("mixte") : e.coche ? QStringLiteral("oui") : QStringLiteral("non"),
                                 e.survol ? QStringLiteral("-survol") : QString(),
                                 e.eteint ? QStringLiteral("-eteint") : QString(),
                                 QStringLiteral("-v3") + detail::suffixeTheme());
    const Jetons& j = detail::gJetons;
    const QColor acc = j.acc, input = j.input, txtdim = j.txtdim, fort = j.bordhi, encre = j.accencre;
    return imageStudio(nom, 16, 16, [=](QPainter& p, qreal s) {
        p.setOpacity(e.eteint ? 0.4 : 1.0);
        const bool plein = e.coche || e.mixte;
        const QRectF cadre(1.5 * s, 1.5 * s, 13 * s, 13 * s);
        p.setPen(stylo(plein ? acc : (e.survol ? txtdim : fort), s, Qt::SquareCap, Qt::BevelJoin));
        p.setBrush(plein ? acc : input);
        if (radio) p.drawEllipse(cadre);
        else p.drawRoundedRect(cadre, 4 * s, 4 * s);
        if (!plein) return;
        if (radio) {
            p.setPen(Qt::NoPen);
            p.setBrush(encre);
            p.drawEllipse(QPointF(8 * s, 8 * s), 2.5 * s, 2.5 * s);
            return;
        }
        p.setPen(stylo(encre, 1.5 * s, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        if (e.mixte) {
            p.drawLine(QPointF(5 * s, 8 * s), QPointF(11 * s, 8 * s));
        } else {
            const QPointF pts[] = {{4.8 * s, 8.2 * s}, {7 * s, 10.4 * s}, {11.2 * s, 5.8 * s}};
            p.drawPolyline(pts, 3);
        }
    });
}

QString imagePoignee(const QColor& couleur, const QString& etat) {
    const QString nom = QStringLiteral("poignee-") + etat + QStringLiteral("-v2") + detail::suffixeTheme();
    return imageStudio(nom, 13, 13, [couleur](QPainter& p, qreal s) {
        p.setPen(Qt::NoPen);
        p.setBrush(couleur);
        p.drawEllipse(QPointF(6.5 * s, 6.5 * s), 4.5 * s, 4.5 * s);
    }, couleur.name(QColor::HexArgb));
}

QString imageChevron() {
    const QColor txtdim = detail::gJetons.txtdim;
    return imageStudio(QStringLiteral("chevron-v2") + detail::suffixeTheme(), 10, 6, [txtdim](QPainter& p, qreal s) {
        p.setPen(stylo(txtdim, 1.25 * s, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        const QPointF pts[] = {{2 * s, 1.5 * s}, {5 * s, 4.5 * s}, {8 * s, 1.5 * s}};
        p.drawPolyline(pts, 3);
    });
}

} // namespace studio

} // namespace vantorel::theme
