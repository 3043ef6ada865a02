// Small helpers for tests that work in a temporary folder.
#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Writes a file below root, making its folders.
inline void TEST_putfile(const std::filesystem::path& root, const std::string& relative, const std::string& content) {
    std::filesystem::path path = root / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// The whole content of a file below root; empty when it is missing.
inline std::string TEST_getfile(const std::filesystem::path& root, const std::string& relative) {
    std::ifstream in(root / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

#include <random>

// A name no other test process uses at the same time (ctest runs tests as parallel processes).
inline std::string TEST_uniquename(const std::string& prefix) {
    std::random_device entropy;
    return prefix + std::to_string(entropy()) + "_" + std::to_string(entropy());
}

// Makes a new, empty folder in the system's temporary folder that belongs to this test alone.
inline std::filesystem::path TEST_maketempdir(const std::string& prefix) {
    std::filesystem::path folder;
    do folder = std::filesystem::temp_directory_path() / TEST_uniquename(prefix);
    while (!std::filesystem::create_directory(folder));
    return folder;
}
