#pragma once
// Checked references: a pointer paired with the liveness token of what it points at. A
// reference to something destroyed reads as null, so "exists" always means "is live".
#include <cassert>
#include <memory>

namespace sf {

struct Liveness {
  bool alive = true;
};

// Owned by every object and component; flips to dead the moment the thing is destroyed,
// even while its memory is kept until the end of the frame.
class LifeToken {
 public:
  LifeToken() : token_(std::make_shared<Liveness>()) {}
  LifeToken(const LifeToken&) = delete;
  LifeToken& operator=(const LifeToken&) = delete;
  ~LifeToken() { token_->alive = false; }
  void Kill() { token_->alive = false; }
  bool Alive() const { return token_->alive; }
  std::weak_ptr<Liveness> Weak() const { return token_; }

 private:
  std::shared_ptr<Liveness> token_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) {  // NOLINT: implicit on purpose, like a pointer
    if (p) {
      ptr_ = p;
      token_ = p->Life().Weak();
    }
  }
  template <class U>
  Ref(const Ref<U>& other) : ptr_(other.Raw()), token_(other.Token()) {}

  bool Live() const {
    auto t = token_.lock();
    return t && t->alive;
  }
  T* Get() const { return Live() ? ptr_ : nullptr; }
  // Dereferencing a dead (or empty) reference is a bug in the caller: test Live() or use
  // Get() first. Debug builds stop here; release builds get the null that Get() answers.
  T* operator->() const {
    T* p = Get();
    assert(p && "dereferenced a dead sf::Ref");
    return p;
  }
  T& operator*() const {
    T* p = Get();
    assert(p && "dereferenced a dead sf::Ref");
    return *p;
  }
  explicit operator bool() const { return Live(); }
  // Reads as the live pointer or null, so `if (T* t = T::Instance())` and comparisons with
  // pointers work as they would on a pointer that nulls itself.
  operator T*() const { return Get(); }  // NOLINT: implicit on purpose
  void Reset() { *this = Ref(); }

  // The pointer even when dead; only for identity comparisons.
  T* Raw() const { return ptr_; }
  const std::weak_ptr<Liveness>& Token() const { return token_; }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<Liveness> token_;
};

}  // namespace sf
