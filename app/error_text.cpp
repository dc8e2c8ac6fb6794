#include "app/error_text.h"

namespace {

std::string InnermostMessage(const std::exception& error) {
  try {
    std::rethrow_if_nested(error);
  } catch (const std::exception& inner) {
    return InnermostMessage(inner);
  } catch (...) {
    return "";
  }
  return error.what();
}

}  // namespace

std::string ErrorBoxText(std::exception_ptr error) {
  std::string text;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& caught) {
    text = InnermostMessage(caught);
  } catch (...) {
  }
  // The last byte of a UTF-8 character beyond ASCII is above '.' as well as the character.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
    text += '.';
  }
  return text;
}
