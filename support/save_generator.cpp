/*
 * Builds synthetic saves from a SaveShape: a header string ended by a NUL, 100 four-byte items,
 * then state text grown line by line until it reaches stateBytes. Lines holds one mt19937 seeded
 * from the shape and the chosen line end, and every random choice is drawn from it in call order,
 * so one seed yields one save on a given standard library.
 */
#include "save_generator.h"

#include <random>

namespace {

class Lines {
public:
    explicit Lines(const SaveShape& shape) : random_(shape.seed), end_(shape.crlf ? "\r\n" : "\n") {}

    // A number below `below`, as text.
    std::string Number(int below) {
        // The bounds are inclusive, so Number(2) gives "0" or "1".
        return std::to_string(std::uniform_int_distribution<int>(0, below - 1)(random_));
    }
    std::uint32_t Next() { return random_(); }

    // One line of a kind the correction keeps, drops or rewinds, chosen at random.
    std::string Mixed() {
        // Cases 6 and 7 fall to the default, so number-triple lines come up a quarter of the time.
        switch (random_() % 8) {
            case 0: return "$stackPointer\t" + Number(16) + end_;
            case 1: return "$playTime\t" + Number(100000) + end_;
            case 2: return "$flag" + Number(500) + "\t" + Number(2) + end_;
            case 3: return "$name\t" + Number(9) + "," + Number(9) + end_;
            case 4: return "_work" + Number(40) + "\t" + Number(256) + end_;
            case 5: return end_;
            default: return Number(4000) + "," + Number(300) + "," + Number(8) + end_;
        }
    }

    // 17 bytes with its CR LF, every eighth a $lastScriptPointer line.
    std::string Pointer(std::size_t index) {
        if (index % 8 == 7) return "$lastScriptPointer\t" + Number(100000) + "\r\n";
        const std::string start = index % 8 == 1 ? "$flag" : index % 8 == 4 ? "_work" : "";
        // Padded to 15 characters before CR LF, whatever shape.crlf says.
        return Padded(start + Number(1000) + ",", 15) + "\r\n";
    }

    // 30 to 80 bytes with its line end, of a kind chosen at random.
    std::string Long() {
        // end_ is subtracted so the whole line totals 30 to 80 bytes: with CR LF, a draw of 0 pads
        // the text to 28.
        const std::size_t size = 30 + random_() % 51 - end_.size();
        static const char* const kStarts[] = {"$stackPointer\t", "$scriptFilename\t", "$flag",
                                              "_work", "$lastScriptPointer\t", "", "", ""};
        // Three of the eight starts are empty, giving plain number lines.
        return Padded(kStarts[random_() % 8] + Number(100000) + ",", size) + end_;
    }

    const std::string& end() const { return end_; }

private:
    std::string Padded(std::string text, std::size_t size) {
        while (text.size() < size) text += static_cast<char>('a' + random_() % 26);
        // resize also cuts text that is already longer than size.
        text.resize(size);
        return text;
    }

    std::mt19937 random_;
    std::string end_;
};

}  // namespace

std::string GenerateSave(const SaveShape& shape) {
    Lines lines(shape);
    std::string save = "ORVANE SAVE 1.00 " + lines.Number(1000);
    save += '\0';
    for (int item = 0; item < 100; ++item) {  // 100 four-byte items, zeros among them
        // Every third item, from item 0, is zero; each goes out low byte first.
        const std::uint32_t value = item % 3 == 0 ? 0 : lines.Next();
        for (int byte = 0; byte < 4; ++byte) save += static_cast<char>((value >> (8 * byte)) & 0xFF);
    }
    const std::size_t stateStart = save.size();
    save += "$scriptFilename\tch" + lines.Number(9) + lines.Number(10) + ".s" + lines.end();
    save += "$lastScriptPointer\t" + lines.Number(100000) + lines.end();
    if (shape.longLineBytes > 0) {
        save += "$scriptFilename\t" + std::string(shape.longLineBytes, 'L') + lines.end();
    }
    // The check runs before each line, so the text can pass stateBytes by up to one line.
    for (std::size_t index = 0; save.size() - stateStart < shape.stateBytes; ++index) {
        switch (shape.lines) {
            case StateLines::Mixed: save += lines.Mixed(); break;
            case StateLines::Pointer: save += lines.Pointer(index); break;
            case StateLines::Long: save += lines.Long(); break;
        }
    }
    return save;
}
