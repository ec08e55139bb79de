/*
 * Holds the UTF-8 bytes that what() returns while the exception lives.
 */
#include "platform/errors.h"

namespace varen {

Exception::Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

}  // namespace varen
