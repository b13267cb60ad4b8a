#pragma once
// What the browser build's C++ library (emscripten's libc++ 13) lacks of the C++20 the sources are
// written in, put in ahead of every C++ source by cmake/web/Toolchain.cmake. The compiler (clang
// 14) has everything needed; only the library's names are missing.
#include <version>

#ifndef __cpp_lib_bit_cast
#include <type_traits>

namespace std {

template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>) constexpr To
    bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}

}  // namespace std
#endif
