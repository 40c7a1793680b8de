/*
 * Builds the exceptions from a wide message and serves that message as narrow text on request.
 */
#include "Util/Exceptions.h"
#include "Text/Conversions.h"

NMException::NMException(const QString& message)
    : std::runtime_error(toNarrowString(message)), message(message)
{
}

NMException::NMException(const QString& message, const std::string& standardText)
    : std::runtime_error(standardText), message(message)
{
}

NMException::NMException(const NMException& other) = default;
NMException& NMException::operator=(const NMException& other) = default;
NMException::~NMException() = default;

const char* NMException::what() const noexcept
{
    try {
        // Each call rewrites whatText, so the returned pointer holds only until the next call on
        // the same object.
        whatText = toNarrowString(message);
        return whatText.c_str();
    } catch (...) {
        return std::runtime_error::what();
    }
}
