// Standard output dropped while a QuietOutput lives: the copy, paste and grouping paths trace every
// step there, which hundreds of generated drawings would turn into pages.
#pragma once

#include <iostream>
#include <streambuf>

namespace testquiet {

class QuietOutput {
public:
    QuietOutput() : saved_(std::cout.rdbuf(nullptr)) {}
    ~QuietOutput() { std::cout.rdbuf(saved_); }
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;

private:
    std::streambuf* saved_;
};

} // namespace testquiet
