#pragma once
#include <QString>
#include <stdexcept>
#include <string>

// Base of the program's own exceptions. The wide message is what users see;
// what() hands out a narrow copy for code that only knows std::exception.
class NMException : public std::runtime_error
{
public:
    explicit NMException(const QString& message);
    NMException(const NMException& other);
    NMException& operator=(const NMException& other);
    ~NMException() override;

    const char* what() const noexcept override;
    const QString& getMessage() const { return message; }

protected:
    // For subclasses whose standard-exception part holds another text.
    NMException(const QString& message, const std::string& standardText);

    QString message;
    mutable std::string whatText;
};

// A text file that cannot be read or written.
class IOException : public NMException
{
public:
    explicit IOException(const QString& message) : NMException(message) {}
};
