// Progress of a calculation on standard error: a bar on a terminal, plain lines elsewhere when asked for.
#pragma once

#include "threadjob.h"

#include <cstdint>
#include <mutex>
#include <string>

class ConsoleProgress final : public JobSink {
public:
    // `columns` is the width of the raster being calculated. Off a terminal nothing is shown
    // unless `lines` asks for plain lines (a log that wants them).
    ConsoleProgress(std::string label, int columns, bool lines);
    ~ConsoleProgress() override;

    void Progress(int columns) override;
    void Ended(bool aborted) override;
    // Ends the bar's line, if one was drawn.
    void Finish();

private:
    void Draw(int percent);

    std::mutex m_mutex;
    std::string m_label;
    int m_columns;
    bool m_terminal;
    bool m_lines;
    int m_lastPercent = -1;
    bool m_drawn = false;
};
