/*
 * Read inside a static's initialiser, so changing the variable after the first call has no effect.
 */
#include "publish/options_publication.h"

namespace vantorel::publish {

const OptionsPublication& optionsPublication() {
    static const OptionsPublication options = [] {
        OptionsPublication o;
        o.autoriteCertificats = qgetenv("ARL_PUBLICATION_CA");
        return o;
    }();
    return options;
}

}  // namespace vantorel::publish
