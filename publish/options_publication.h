#pragma once
// The publishing library's switches from the environment, read once, at the
// first call; nothing else in publish/ reads them. Any thread.

#include <QByteArray>

namespace vantorel::publish {

struct OptionsPublication {
    // ARL_PUBLICATION_CA: a certificate file that FTPS servers are verified
    // against in place of the system's authorities (the tests' own servers);
    // empty: the system's. Verification itself is never weakened.
    QByteArray autoriteCertificats;
};

const OptionsPublication& optionsPublication();

}  // namespace vantorel::publish
