/*
 * Extends the console reporter to remember each case's time as runs arrive, then prints a table of
 * chosen cases against their floors after the run.
 */
#pragma once

// The console report, then each case's time against its floor (measured in
// the same run): the median of the repetitions when there are several.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // `name` and `floor` are benchmark names as printed, without "_median".
    void addRatio(std::string name, std::string floor)
    {
        m_ratios.emplace_back(std::move(name), std::move(floor));
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            const std::string name = run.run_name.str();
            // Keyed by the run name without the aggregate suffix, so a case's median and its
            // iterations share one key; errored iterations are left out.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_medians[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_times[name].push_back(run.GetAdjustedRealTime());
        }
        // Passed on after recording, so the console output is the same as the plain reporter's.
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        std::printf("\n%-55s %12s %12s %7s\n", "case", "time", "floor", "ratio");
        for (const auto &[name, floor] : m_ratios) {
            const double time = timeOf(name);
            const double floorTime = timeOf(floor);
            // A case or floor with no recorded time reads as 0, and its row is left out rather
            // than divided.
            if (time <= 0 || floorTime <= 0)
                continue;
            std::printf("%-55s %12.2f %12.2f %7.2f\n", name.c_str(), time, floorTime,
                        time / floorTime);
        }
    }

private:
    double timeOf(const std::string &name) const
    {
        const auto median = m_medians.find(name);
        if (median != m_medians.end())
            return median->second;
        const auto times = m_times.find(name);
        if (times == m_times.end() || times->second.empty())
            return 0;
        // Without a median aggregate, the middle of the sorted iteration times is used; for an
        // even count it takes the upper one, e.g. times 1, 2, 3, 4 give 3.
        std::vector<double> sorted = times->second;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }

    std::vector<std::pair<std::string, std::string>> m_ratios;
    std::map<std::string, double> m_medians;
    std::map<std::string, std::vector<double>> m_times;
};
