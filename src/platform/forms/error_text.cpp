#include <exception>
#include <string>

#include "forms/application.h"

std::string errorBoxText(std::exception_ptr error) {
  std::string text = "Unknown error";
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    text = e.what();
  } catch (...) {
  }
  // Bytes compare as characters here: every byte of a double-byte CP949
  // character lies above the full stop.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}
