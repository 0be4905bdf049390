// Object methods as plain callbacks, for routines that take a callback and no user data.
//
// C++ binds an object to a method without writing machine code: MakeInstruction returns a
// callable holding both, which any routine taking a std::function (as every callback of this
// library and its platform does) accepts. No executable memory is made, so FreeInstruction only
// empties the callable; it is kept so that code written for the pair reads the same.
#pragma once

#include <functional>
#include <utility>

namespace vadiro {

// A callable that calls Method on Obj with the arguments it is given and returns its result.
// Obj must outlive every call.
template <class T, class R, class... A>
std::function<R(A...)> MakeInstruction(T* Obj, R (T::*Method)(A...)) {
    return [Obj, Method](A... Args) -> R { return (Obj->*Method)(std::forward<A>(Args)...); };
}

template <class T, class R, class... A>
std::function<R(A...)> MakeInstruction(const T* Obj, R (T::*Method)(A...) const) {
    return [Obj, Method](A... Args) -> R { return (Obj->*Method)(std::forward<A>(Args)...); };
}

// Releases what MakeInstruction made: the callable becomes empty.
template <class F> void FreeInstruction(std::function<F>& P) {
    P = nullptr;
}

} // namespace vadiro
