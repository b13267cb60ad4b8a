#pragma once
// How the message box lays out its text: lines of at most `columns` bytes, broken between
// words; a word longer than a line (a path, typically) is broken after a '/' where it has one.
// Line breaks of the text are kept. Standard error gets the text as it was given.
#include <cstddef>
#include <string>
#include <string_view>

std::string WrapBoxText(std::string_view text, std::size_t columns);
