// What an engine needs of whoever runs it: the evaluator, the abort flag and a progress report.
#pragma once

#include "pixelevaluator.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

// Posts the column progress of one raster: after column i, for every i with i mod 10 = 0,
// the value i + 1. Values only ever grow within one raster, so an engine that hands a
// raster over to another part way through never makes progress go backwards.
class ColumnProgress {
public:
    using Post = std::function<void(int)>;

    explicit ColumnProgress(Post post = {}) : m_post(std::move(post)) {}

    // The first `columns` columns of the raster are finished. Any thread may call it.
    void ColumnsDone(int columns)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int i = m_columns; i < columns; ++i)
            if (i % 10 == 0 && m_post)
                m_post(i + 1);
        if (columns > m_columns)
            m_columns = columns;
    }
    // A new raster: its columns count from 1 again.
    void Restart()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_columns = 0;
    }

private:
    std::mutex m_mutex;
    Post m_post;
    int m_columns = 0;
};

struct EngineContext {
    const PixelEvaluator& evaluator;
    const std::atomic<bool>& abort;
    ColumnProgress& progress;

    bool IsAborted() const { return abort.load(std::memory_order_acquire); }
};
