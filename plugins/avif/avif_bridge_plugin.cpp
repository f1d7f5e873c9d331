/*
 * Tells Qt what can be done with AVIF here and makes the handlers. The answers come from a module
 * that is either linked in or opened from a folder beside this library; its table is checked
 * before use. The module and its capabilities are each looked up once and kept, a failure
 * included.
 */
#include "plugins/avif/avif_bridge_plugin.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include "plugins/avif/avif_bridge_handler.h"
#include "plugins/avif/avif_codec.h"

// The codec's entry point when it is linked into the program itself (tests,
// fuzz targets); unresolved, hence null, in the plug-in.
extern "C" const vantorel::avifbridge::ModuleAvif* arl_module_avif() __attribute__((weak, visibility("hidden")));

namespace vantorel::avifbridge {

namespace {

const ModuleAvif* avifOuvrirModule() {
    Dl_info info{};
    // The address of a function of this library leads to the library's own file, from which the
    // codec's path is built.
    if (::dladdr(reinterpret_cast<void*>(&avifOuvrirModule), &info) == 0 || info.dli_fname == nullptr) return nullptr;
    // <plugins>/imageformats/libavifbridge.so -> <plugins>/avif/libarlavif.so
    const QString chemin =
        QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath() + QStringLiteral("/../avif/libarlavif.so");
    // RTLD_NOW makes an unresolved symbol fail here, as a null result, rather than at a later
    // call; RTLD_LOCAL keeps the codec's symbols out of other libraries' lookups.
    void* bibliotheque = ::dlopen(QFile::encodeName(chemin).constData(), RTLD_NOW | RTLD_LOCAL);
    if (bibliotheque == nullptr) return nullptr;
    using Entree = const ModuleAvif* (*)();
    const auto entree = reinterpret_cast<Entree>(::dlsym(bibliotheque, "arl_module_avif"));
    const ModuleAvif* module = entree != nullptr ? entree() : nullptr;
    // The version is compared before the other fields are read, as another version may lay them
    // out differently.
    if (module == nullptr || module->version != kVersionModuleAvif || module->capacites == nullptr ||
        module->creer == nullptr)
        return nullptr;
    return module;
}

}  // namespace

const ModuleAvif* moduleAvif() {
    // A weak symbol left undefined has a null address, so it is tested before being called.
    if (arl_module_avif != nullptr) return arl_module_avif();
    static const ModuleAvif* const module = avifOuvrirModule();  // opened once, never closed
    return module;
}

QImageIOPlugin::Capabilities AvifBridgePlugin::capacitesPlateforme() {
    static const Capabilities capacites = [] {
        const ModuleAvif* module = moduleAvif();
        return module != nullptr ? module->capacites() : Capabilities();
    }();
    return capacites;
}

QImageIOPlugin::Capabilities AvifBridgePlugin::capabilities(QIODevice* device, const QByteArray& format) const {
    // Other formats and the header test come before libavif: Qt asks every
    // plug-in about every format it meets.
    if (format == "avif") return capacitesPlateforme();
    if (!format.isEmpty()) return {};
    if (device == nullptr || !device->isOpen()) return {};
    Capabilities c;
    if (device->isReadable() && AvifBridgeHandler::canRead(device) && (capacitesPlateforme() & CanRead)) c |= CanRead;
    // An empty device has no header to test, so being writable is enough.
    if (device->isWritable() && (capacitesPlateforme() & CanWrite)) c |= CanWrite;
    return c;
}

QImageIOHandler* AvifBridgePlugin::create(QIODevice* device, const QByteArray& /*format*/) const {
    auto* gestionnaire = new AvifBridgeHandler;
    gestionnaire->setDevice(device);
    gestionnaire->setFormat("avif");
    return gestionnaire;
}

}  // namespace vantorel::avifbridge

#include "moc_avif_bridge_plugin.cpp"
