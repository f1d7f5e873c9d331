#pragma once
// A byte plane shared between copies of the settings until one of them
// writes to it: copying is a reference count, equal planes that were copied
// from one another compare in constant time, and a non-const access makes
// the plane this copy's own first. It reads as a const std::vector.
//
// Each object is used by one thread at a time, as a vector would be; copies
// held by other threads are never written through.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace vantorel::engine {

template <class T>
class TamponPartage {
public:
    using Vecteur = std::vector<T>;
    using value_type = T;
    using size_type = std::size_t;
    using iterator = T*;
    using const_iterator = const T*;

    TamponPartage() = default;
    TamponPartage(Vecteur v) { poser(std::move(v)); }  // NOLINT: reads as a vector
    TamponPartage(std::initializer_list<T> l) { poser(Vecteur(l)); }
    TamponPartage(size_type n, const T& v) { poser(Vecteur(n, v)); }
    TamponPartage& operator=(Vecteur v) {
        poser(std::move(v));
        return *this;
    }
    TamponPartage& operator=(std::initializer_list<T> l) {
        poser(Vecteur(l));
        return *this;
    }

    // Reading never copies.
    const Vecteur& lire() const { return d_ ? *d_ : vide(); }
    operator const Vecteur&() const { return lire(); }  // NOLINT
    size_type size() const { return d_ ? d_->size() : 0; }
    bool empty() const { return size() == 0; }
    const T* data() const { return lire().data(); }
    const T& operator[](size_type i) const { return (*d_)[i]; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const T& at(size_type i) const { return lire().at(i); }
    const T& front() const { return d_->front(); }
    const T& back() const { return d_->back(); }

    // The plane as this copy's own vector, copied first when shared.
    Vecteur& modifier() {
        if (!d_) {
            d_ = std::make_shared<Vecteur>();
        } else if (d_.use_count() != 1) {
            d_ = std::make_shared<Vecteur>(*d_);
        } else {
            // The last other owner released it: see its writes before ours.
            std::atomic_thread_fence(std::memory_order_acquire);
        }
        return *d_;
    }
    // Takes the plane out, leaving this one empty.
    Vecteur extraire() {
        if (!d_) return {};
        Vecteur v = d_.use_count() == 1 ? std::move(*d_) : Vecteur(*d_);
        d_.reset();
        return v;
    }

    T* data() { return modifier().data(); }
    T& operator[](size_type i) { return modifier()[i]; }
    iterator begin() { return data(); }
    iterator end() { return data() + size(); }
    T& at(size_type i) { return modifier().at(i); }
    T& front() { return modifier().front(); }
    T& back() { return modifier().back(); }
    void resize(size_type n) { modifier().resize(n); }
    void resize(size_type n, const T& v) { modifier().resize(n, v); }
    void assign(size_type n, const T& v) { modifier().assign(n, v); }
    template <class It>
    void assign(It premier, It dernier) {
        modifier().assign(premier, dernier);
    }
    void reserve(size_type n) { modifier().reserve(n); }
    void push_back(const T& v) { modifier().push_back(v); }
    void pop_back() { modifier().pop_back(); }
    void clear() { d_.reset(); }
    void shrink_to_fit() {
        if (d_) modifier().shrink_to_fit();
    }
    void swap(TamponPartage& o) noexcept { d_.swap(o.d_); }

    // The same shared plane (no bytes read).
    bool memePlan(const TamponPartage& o) const { return d_ == o.d_; }

    friend bool operator==(const TamponPartage& a, const TamponPartage& b) {
        return a.d_ == b.d_ || a.lire() == b.lire();
    }
    friend bool operator==(const TamponPartage& a, const Vecteur& b) { return a.lire() == b; }

private:
    static const Vecteur& vide() {
        static const Vecteur v;
        return v;
    }
    void poser(Vecteur v) {
        if (v.empty() && v.capacity() == 0)
            d_.reset();
        else
            d_ = std::make_shared<Vecteur>(std::move(v));
    }

    std::shared_ptr<Vecteur> d_;
};

using OctetsPartages = TamponPartage<uint8_t>;

}  // namespace vantorel::engine
