#pragma once
// Small helpers of the product suite's utility module.
#include <QString>

namespace varen {

// The first n characters of a text longer than n, else the text with "0" in front up to
// n characters ("7", 3 -> "007"; "12345", 3 -> "123").
QString CompleterZeros(const QString& texte, int n);

// The logged-on user's name in upper case; empty when the system cannot tell.
QString NomSessionWindows();

}  // namespace varen
