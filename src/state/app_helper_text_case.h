// Simple one-to-one case mapping for the scripts of the game's languages (Latin, Greek, Cyrillic).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::textcase {

std::vector<char32_t> Decode(std::string_view text);
std::string Encode(const std::vector<char32_t>& cps);

char32_t ToUpper(char32_t c);
char32_t ToLower(char32_t c);
bool IsLower(char32_t c);
// Letters, digits and the apostrophe: the characters a title-cased word is made of.
bool IsWordChar(char32_t c);
// The word characters that can begin a title-cased word (not digits, not the apostrophe).
bool IsLetter(char32_t c);

}  // namespace qv::textcase
