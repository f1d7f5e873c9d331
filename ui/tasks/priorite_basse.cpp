/*
 * Lowers and restores the current thread's priority through QThread.
 */
#include "ui/tasks/priorite_basse.h"

#include <QThread>

namespace vantorel::taches {

PrioriteBasse::PrioriteBasse() : avant_(QThread::currentThread()->priority()) {
    QThread::currentThread()->setPriority(QThread::LowPriority);
}

PrioriteBasse::~PrioriteBasse() {
    const auto avant = static_cast<QThread::Priority>(avant_);
    // setPriority() does not accept InheritPriority, which priority() may have returned, hence the
    // substitution.
    QThread::currentThread()->setPriority(avant == QThread::InheritPriority ? QThread::NormalPriority : avant);
}

}  // namespace vantorel::taches
