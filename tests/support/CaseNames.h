#pragma once
// Table cases print as their names, in test names and in failure messages.
//
// GoogleTest finds a printer by argument-dependent lookup, so a suite brings this
// one into the namespace that declares its cases:
//     using qnd::test::PrintTo;

#include <ostream>

namespace qnd::test {

template <class T>
requires requires(const T& t) {
    t.name;
}
void PrintTo(const T& c, std::ostream* os) {
    *os << c.name;
}

}  // namespace qnd::test
