#pragma once
// Pieces shared by the benchmarks: the saved-search lists they measure, the
// data files of those lists, and a start of the program as the application
// object makes it, without the update check.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>

class TGrid;

// Fills a two-column grid with `entries` saved searches below its header
// row: about one in four without a group, 97 groups, phrases of a few words.
void FillSavedSearches(TGrid &grid, int entries);

// A data file of `entries` saved searches as the program writes it; made
// once per run in a scratch folder, or once in the folder that
// QB_BENCH_DATA_DIR names, so that the separate processes of one run of
// bench/run.sh share it.
QString BenchDataFile(int entries);

// A data file with one phrase of `units` characters (longLine), or with the
// same characters cut into short phrases, one a row: about the same bytes
// in one line or in many.
QString BenchLongLineDataFile(qint64 units, bool longLine);

// Text files to import, UTF-8 without a byte-order mark, made like the data
// files. Lines: `count` different phrases, one a line, as a user's list
// looks. Commas: `bytes` commas and nothing else. OneLine: `bytes` of
// words in one line, without a comma. QuotedCsv: the `count` entries of a
// data file as a spreadsheet exports them, "group","phrase" a line, so that
// each group comes again and again in quotes.
enum class TBenchText { Lines, Commas, OneLine, QuotedCsv };
QString BenchTextFile(TBenchText kind, qint64 size);

// The floors' write: one write of the bytes over the file (syncAndRename
// false); or one write to a new file beside it, synced to the disk and
// renamed over it, as the program replaces its files.
void BenchWriteFile(const QString &path, const QByteArray &bytes, bool syncAndRename);
// The same with the bytes handed over piece by piece by `produce`.
using TBenchWrite = std::function<void(const char *data, qint64 size)>;
void BenchWriteFile(const QString &path, const std::function<void(const TBenchWrite &)> &produce, bool syncAndRename);

// Every benchmark starts its measured work from the same memory state: the
// memory the allocator holds free is given back to the system first, so
// that no benchmark runs on pages that one before it left behind. Call it
// with the timing paused.
void ReleaseFreeMemory();

// The process's resident size and peak resident size, in KiB, from
// /proc/self/status; -1 when unreadable.
qint64 ResidentKiB();
qint64 PeakResidentKiB();
// Sets the peak resident size back to the current resident size; false
// where the system does not allow it.
bool ResetPeakResident();

// Puts `dataFile` (or nothing, when empty) in place as the saved-searches
// data file of a program started with HOME at `home`.
void PlaceDataFile(const QString &home, const QString &dataFile);

// The child mode of the benchmarks that start the whole program:
// "qbbench --child-start HOME" makes the application object, starts the
// program with HOME, writes "shown" once its main window is shown, then
// shows the saved-searches window and writes the process's peak and current
// resident size as its status file does ("VmHWM: <n> kB", "VmRSS: <n> kB").
bool IsChildStart(int argc, char **argv);
int RunChildStart(int &argc, char **argv);
// The child of the end-of-run benchmark: "qbbench --child-end HOME N"
// starts the program with HOME, shows the saved-searches window, makes one
// opener call and N more that wait behind it, writes "ending <VmRSS kB>",
// and ends the run as a terminate ends it.
bool IsChildEnd(int argc, char **argv);
int RunChildEnd(int &argc, char **argv);

// The table mode: "qbbench --table-list" names the benchmarks of the
// README's figures table, "qbbench --table DIR" prints that table from the
// JSON results in DIR (bench/run.sh).
bool IsReportMode(int argc, char **argv);
int RunReport(int argc, char **argv);

// The program as far as its main window is shown: HOME pointed at `home`,
// the four windows created in the order and way the application object
// creates them, then the main window shown with its show handler's work
// except the update check, and the pending events handled. Destroying it
// releases the windows and gives HOME back.
class TBenchProgram {
public:
    explicit TBenchProgram(const QString &home);
    ~TBenchProgram();
    TBenchProgram(const TBenchProgram &) = delete;
    TBenchProgram &operator=(const TBenchProgram &) = delete;

    // The one live program of the benchmarks that keep the saved-searches
    // window between runs, made on first use in its own scratch HOME.
    static TBenchProgram &Shared();
    // Ends the shared program, if any (a benchmark that starts programs of
    // its own calls this first).
    static void EndShared();

    // Left to the benchmarks: the number of entries one last filled the
    // saved-searches window's list with, -1 while it holds the started list.
    int FilledEntries = -1;

private:
    QByteArray m_oldHome;
};
