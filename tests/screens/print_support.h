// What the tests of the printed sheet share: the PDF read back through
// Debian's poppler-utils (pdftotext for its text, pdftoppm for a page as a
// picture), and the file helpers.
#pragma once

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::string ReadFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

inline std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The text of the PDF in reading order (UTF-8), pages separated by form feeds.
inline std::string PdfText(const std::string& pdf)
{
    std::string out = pdf + ".txt";
    std::string command = "pdftotext -enc UTF-8 " + Quoted(pdf) + " " + Quoted(out) + " 2>/dev/null";
    if (system(command.c_str()) != 0) {
        ADD_FAILURE() << "pdftotext (poppler-utils) could not read " << pdf;
        return "";
    }
    return ReadFileBytes(out);
}

inline int CountOf(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        n++;
    return n;
}

// One page rendered grey at `dpi` by pdftoppm: width, height and one byte a
// pixel (0 black, 255 white); ink is what is darker than light grey. Empty when it cannot be rendered.
struct GreyPage {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
    int Dark(int left, int top, int right, int bottom) const
    {
        int n = 0;
        for (int y = top; y < bottom && y < height; y++)
            for (int x = left; x < right && x < width; x++)
                if (pixels[(size_t)y * width + x] < 200)
                    n++;
        return n;
    }
};

inline GreyPage RenderPage(const std::string& pdf, int page, int dpi)
{
    GreyPage result;
    std::string stem = pdf + ".page";
    std::string command = "pdftoppm -gray -singlefile -r " + std::to_string(dpi) + " -f " + std::to_string(page) +
                          " -l " + std::to_string(page) + " " + Quoted(pdf) + " " + Quoted(stem) + " 2>/dev/null";
    if (system(command.c_str()) != 0) {
        ADD_FAILURE() << "pdftoppm (poppler-utils) could not render " << pdf;
        return result;
    }
    std::string bytes = ReadFileBytes(stem + ".pgm");
    // Binary PGM: "P5", width, height, maximum, one blank, the pixels.
    std::istringstream in(bytes);
    std::string magic;
    int maxValue = 0;
    in >> magic >> result.width >> result.height >> maxValue;
    in.get();
    if (magic != "P5" || maxValue != 255 || result.width <= 0 || result.height <= 0) {
        ADD_FAILURE() << "not a grey picture: " << stem << ".pgm";
        return GreyPage();
    }
    size_t size = (size_t)result.width * result.height;
    size_t at = (size_t)in.tellg();
    if (bytes.size() < at + size) {
        ADD_FAILURE() << "picture cut short";
        return GreyPage();
    }
    result.pixels.assign(bytes.begin() + (long)at, bytes.begin() + (long)(at + size));
    return result;
}
