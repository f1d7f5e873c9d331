#pragma once
// What the assisted-culling dock reads of the window and tells it. Each
// function may be empty.

#include <QList>

#include <functional>
#include <memory>

namespace vantorel {

class Catalog;

struct ContexteTriAssiste {
    // The window's open catalogue handle, null when none.
    std::function<std::shared_ptr<Catalog>()> catalogue;
    // The ids selected in the grid, in the grid's order.
    std::function<QList<qint64>()> selection;
    // The ids whose flag the dock has just written, in the order written.
    std::function<void(const QList<qint64>&)> drapeauxModifies;
};

}  // namespace vantorel
