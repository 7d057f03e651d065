// Bytes that break the format they are read as: says what is wrong and
// where, without the file's name, which the caller adds.
#pragma once
#include <stdexcept>

namespace package {

class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace package
