#pragma once
// A service double that the test keeps (on its stack or as a member), lent
// to a window's Services record: the window holds it without owning it, so
// the double must outlive the window.

#include <memory>

namespace vantorel::testsfenetre {

template <class T>
std::shared_ptr<T> prete(T& service) {
    return std::shared_ptr<T>(std::shared_ptr<void>(), &service);
}

}  // namespace vantorel::testsfenetre
