// content-gen <folder>: writes every picture and sound of the station into <folder>.

#include <filesystem>
#include <fstream>
#include <iostream>

#include "generator.h"

// Generates all files in memory before writing the first, so a failed generation leaves the folder
// untouched. Returns 2 for a wrong argument count and 1 when generating or writing throws.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: content-gen <output folder>\n";
        return 2;
    }
    try {
        const std::filesystem::path root = argv[1];
        for (const auto& [name, bytes] : generator::GenerateAll()) {
            const std::filesystem::path path = root / name;
            // Names such as pictures/01.gif contain a subfolder, which must exist before the
            // stream can create the file.
            std::filesystem::create_directories(path.parent_path());
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!out)
                throw std::runtime_error("cannot write " + path.string());
        }
    } catch (const std::exception& e) {
        std::cerr << "content-gen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
