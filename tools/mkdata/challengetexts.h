// The texts of the challenges and the secret codes: "holding.dat" entry 103 (one text per challenge
// row) and "textlib.dat" entries 16 (the code words) and 17 (each code's name and effect).
#pragma once
#include <string>
#include <vector>

std::vector<std::string> MKCHAL_texts();
std::vector<std::string> MKCODE_words();
std::vector<std::string> MKCODE_names();
