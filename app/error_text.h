#pragma once

#include <exception>
#include <string>

// The text of the error box for an error that left a handler: the message of the innermost
// error it carries (std::nested_exception chains are followed to their end), with a full stop
// appended when the message's last character has a code above that of '.'. An error that is
// not a std::exception has an empty message.
std::string ErrorBoxText(std::exception_ptr error);
