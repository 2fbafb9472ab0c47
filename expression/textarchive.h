// The byte streams that expressions are read from and written to, with the file's path.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class TextArchiveReader {
public:
    TextArchiveReader(std::string_view bytes, std::string filePath)
        : m_bytes(bytes), m_filePath(std::move(filePath)) {}

    // The next byte (0 to 255), or -1 at the end of the stream.
    int Get()
    {
        if (m_pos >= m_bytes.size())
            return -1;
        return static_cast<unsigned char>(m_bytes[m_pos++]);
    }
    std::size_t Position() const { return m_pos; }
    const std::string& FilePath() const { return m_filePath; }

private:
    std::string_view m_bytes;
    std::size_t m_pos = 0;
    std::string m_filePath;
};

class TextArchiveWriter {
public:
    explicit TextArchiveWriter(std::string filePath) : m_filePath(std::move(filePath)) {}

    void Put(std::string_view text) { m_text.append(text); }
    const std::string& Text() const { return m_text; }
    const std::string& FilePath() const { return m_filePath; }

    // Files keep six decimals of each parameter; a branch on its way between trees of the
    // program keeps every bit (the reader takes either).
    bool ExactNumbers() const { return m_exactNumbers; }
    void SetExactNumbers(bool exact) { m_exactNumbers = exact; }

private:
    std::string m_text;
    std::string m_filePath;
    bool m_exactNumbers = false;
};
