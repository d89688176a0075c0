#pragma once
// Memory for large pixel buffers. A painted sheet's rows lie a page or more apart, so a
// single dab touches one page per row; with ordinary 4 KiB pages every row of a dab costs
// an address-translation miss. Buffers of kLargePixelBuffer bytes or more are aligned to
// 2 MiB and, on Linux, offered to the kernel for transparent huge pages, so a dab's rows
// share one or two translations. Smaller buffers, and other systems, get plain memory.
#include <cstddef>
#include <new>

namespace sf {

inline constexpr size_t kHugePage = size_t{2} << 20;
inline constexpr size_t kLargePixelBuffer = kHugePage;

// Aligns and advises; answers null when out of memory.
void* AllocateLargePixels(size_t bytes);
void FreeLargePixels(void* p, size_t bytes);

template <class T>
struct PixelAllocator {
  using value_type = T;
  PixelAllocator() = default;
  template <class U>
  PixelAllocator(const PixelAllocator<U>&) {}  // NOLINT: allocators convert implicitly

  T* allocate(size_t n) {
    const size_t bytes = n * sizeof(T);
    if (bytes < kLargePixelBuffer) return static_cast<T*>(::operator new(bytes));
    void* p = AllocateLargePixels(bytes);
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) {
    const size_t bytes = n * sizeof(T);
    if (bytes < kLargePixelBuffer) {
      ::operator delete(p);
    } else {
      FreeLargePixels(p, bytes);
    }
  }
  template <class U>
  friend bool operator==(const PixelAllocator&, const PixelAllocator<U>&) {
    return true;
  }
};

}  // namespace sf
