// Stands for the game in the tests: a program that runs from wherever it was copied to, makes
// the marker file it is given once it runs, and ends when the marker is gone (after a minute at
// most, should a test leave it behind).
//   waiting_game MARKER
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    if (!std::ofstream(argv[1])) return 1;
    for (int waited = 0; waited < 600 && std::filesystem::exists(argv[1]); ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}
