#pragma once
// The one place that knows where the coroutine support lives: libc++ 13 (emscripten) still
// ships it under <experimental/coroutine>.
#if __has_include(<coroutine>)
#include <coroutine>
namespace sf::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace sf::coro
#else
#include <experimental/coroutine>
namespace sf::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace sf::coro
#endif
