#pragma once

#include <QString>

// Numbers a user types into a field: in the user's language ("74,8" in German) or with a
// point, which every language takes, and never with a group separator ("1.000" in German is
// not a thousand); blanks around the number are no part of it. What no field can use (not a
// number, infinite) is refused. Numbers in files are read in the C locale instead.
namespace TypedNumbers {

// False, with value left as it was, when the text is no finite number in either form.
bool read(const QString& text, double& value);

} // namespace TypedNumbers
