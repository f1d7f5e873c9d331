#include "ui/shell/widgets/bulle_info.h"

namespace vantorel {

namespace {
BulleInfo::Relais& bulleInfoRelais() {
    static BulleInfo::Relais relais;
    return relais;
}
} // namespace

void BulleInfo::definirRelais(Relais relais) { bulleInfoRelais() = std::move(relais); }

bool BulleInfo::relayer(QWidget* source, const QString& texte, int dureeMs) {
    const Relais& relais = bulleInfoRelais();
    return relais && relais(source, texte, dureeMs);
}

} // namespace vantorel
