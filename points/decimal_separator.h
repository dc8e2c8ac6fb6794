#pragma once

// The decimal separator of the user's locale, as LC_ALL, LC_NUMERIC and LANG name it (in this order
// of precedence), whatever locale the C library itself runs in. A locale that is unknown, or whose
// separator is not a single byte, gives '.'.
char UserDecimalSeparator();
