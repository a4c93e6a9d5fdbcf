// The README's figures table, made by the benchmark program itself from the
// JSON results that bench/run.sh gathers, one file per benchmark:
//   qbbench --table-list       the benchmarks the table needs, one a line
//   qbbench --table DIR        the markdown table from DIR/*.json
// Each row is a figure, what it is set beside (its floor, or the case it is
// compared with), their ratio and the aim for that ratio. A figure is the
// median of the repetitions' real times, or of a counter for memory rows.
#include "bench/BenchSupport.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// One row of the table. Figure and Beside are run names looked up in the results. When
// FigureCounter is empty, the two median real times in milliseconds are compared. Otherwise the
// Figure run's counter, less FigureLess when it is set, is set beside the Beside run's
// BesideCounter, and both may name the same run. The defaulted members let the rows below stop
// their braces after Aim, or even after BesideLabel.
struct TRow {
    QString Measure;
    QString Figure;        // benchmark name
    QString Beside;        // benchmark name
    QString BesideLabel;
    // An Aim of 0 or less prints a dash in place of a verdict.
    double Aim = 0;        // 0: no aim
    QString FigureCounter = {}; // empty: real time; else a counter in MiB
    QString BesideCounter = {};
    QString FigureLess = {};    // a counter in MiB taken off the figure's
};

std::vector<TRow> TableRows()
{
    // Floor labels that several rows below share.
    const QString loadFloor = QStringLiteral("read in blocks, each text copied once into reserved storage");
    const QString strings = QStringLiteral("one read, one string per cell");
    const QString synced = QStringLiteral("one reused buffer, written in blocks, synced and renamed");
    const QString plain = QStringLiteral("one reused buffer, written in blocks, no sync");
    const QString copyFloor = QStringLiteral("the same text built in one reserved string");
    const QString exportFloor = QStringLiteral("the same bytes in one reserved buffer, written with the same sync");
    const QString sortFloor = QStringLiteral("stable sort of the texts, letter case kept");
    const QString scan = QStringLiteral("bare case-insensitive scan");
    // Names must match the run_name the library writes, suffixes such as "/iterations:3" and
    // "/manual_time" included, or the row reads "not measured".
    const QString kEndWaiting = QStringLiteral("BM_EndOfRun/1000000/24/iterations:3/manual_time");
    const QString kEndNoneWaiting = QStringLiteral("BM_EndOfRun/1000000/0/iterations:3/manual_time");
    // Rows are printed in this order. Rows that stop at BesideLabel have no aim. Rows naming one
    // run twice set two of its counters beside each other; the last row, with aim 0, only shows
    // the figures and their ratio.
    std::vector<TRow> rows = {
        {"Load, 100 000 entries", "BM_GridLoad/100000", "BM_LoadFloor/100000", loadFloor, 2},
        {"Load, 100 000 entries", "BM_GridLoad/100000", "BM_LoadFloorStrings/100000", strings},
        {"Load, 1 000 000 entries", "BM_GridLoad/1000000", "BM_LoadFloor/1000000", loadFloor, 2},
        {"Load, 1 000 000 entries", "BM_GridLoad/1000000", "BM_LoadFloorStrings/1000000", strings},
        {"Load, one phrase of 100 MB", "BM_GridLoadLongLine/1", "BM_LoadFloorLongLine/1", loadFloor, 2},
        {"Load, the same bytes in 40-character phrases", "BM_GridLoadLongLine/0", "BM_LoadFloorLongLine/0", loadFloor, 2},
        {"Load, one phrase of 100 MB", "BM_GridLoadLongLine/1", "BM_GridLoadLongLine/0",
         "load of the same bytes in 40-character phrases"},
        {"Save, 100 000 entries", "BM_GridSave/100000", "BM_SaveFloor/100000/1", synced, 1.5},
        {"Save, 100 000 entries", "BM_GridSave/100000", "BM_SaveFloor/100000/0", plain},
        {"Save, 1 000 000 entries", "BM_GridSave/1000000", "BM_SaveFloor/1000000/1", synced, 1.5},
        {"Save, 1 000 000 entries", "BM_GridSave/1000000", "BM_SaveFloor/1000000/0", plain},
        {"Copy all, 100 000 entries", "BM_CopyAll/100000", "BM_CopyAllFloor/100000", copyFloor},
        {"Copy all, 1 000 000 entries", "BM_CopyAll/1000000", "BM_CopyAllFloor/1000000", copyFloor, 2},
        {"Text export, 100 000 entries", "BM_TextExport/100000", "BM_TextExportFloor/100000", exportFloor},
        {"Text export, 1 000 000 entries", "BM_TextExport/1000000", "BM_TextExportFloor/1000000", exportFloor, 2},
        {"Text import, 100 000 lines", "BM_TextImport/100000", "BM_GridLoad/100000", "load of 100 000 entries", 3},
        {"Text import, 1 000 000 lines", "BM_TextImport/1000000", "BM_GridLoad/1000000", "load of 1 000 000 entries",
         3},
        {"Text import, 1 000 000 quoted CSV lines", "BM_TextImportQuotedCsv/1000000", "BM_TextImport/1000000",
         "text import, 1 000 000 lines", 2},
        {"Sort by group, 100 000 entries", "BM_GridSort/100000/0", "BM_SortFloor/100000/0", sortFloor},
        {"Sort by group, 1 000 000 entries", "BM_GridSort/1000000/0", "BM_SortFloor/1000000/0", sortFloor},
        {"Sort by phrase, 100 000 entries", "BM_GridSort/100000/1", "BM_SortFloor/100000/1", sortFloor},
        {"Sort by phrase, 1 000 000 entries", "BM_GridSort/1000000/1", "BM_SortFloor/1000000/1", sortFloor},
        {"Filter keystroke, 100 000 entries", "BM_FilterKeystroke/100000", "BM_BareCaseInsensitiveScan/100000", scan,
         2},
        {"Keystroke and the totals recount, 100 000 entries", "BM_FilterKeystrokeWithTotals/100000",
         "BM_BareCaseInsensitiveScan/100000", scan, 2},
        {"Grid redraw, 100 000 entries", "BM_GridRedraw/100000", "BM_GridRedraw/10", "10 entries (half a view)", 1.5},
        {"Grid redraw, 100 000 entries", "BM_GridRedraw/100000", "BM_GridRedraw/20", "20 entries (a full view)", 1.5},
        {"Redraw after one cell changed, 100 000 entries", "BM_GridRedrawAfterChange/100000",
         "BM_GridRedrawAfterChange/10", "10 entries"},
        {"Start to main window shown, whole process, 100 000 entries",
         "BM_ProcessStartToMainWindow/100000/manual_time", "BM_ProcessStartToMainWindow/0/manual_time",
         "no data file", 1.5},
        {"Start to main window shown, windows only, 100 000 entries", "BM_StartToMainWindow/100000",
         "BM_StartToMainWindow/0", "no data file", 1.5},
        {"Add after another copy wrote, 1 000 000 entries", "BM_SavedAdd/1000000/1", "BM_SavedAdd/1000000/0",
         "Add, 1 000 000 entries", 2},
        {"Peak memory of Add after another copy wrote, 1 000 000 entries",
         "BM_SavedAddMemory/1000000/1/iterations:1", "BM_SavedAddMemory/1000000/1/iterations:1", "the list's own",
         1.5, "peak_MiB", "list_MiB"},
        {"Peak memory of Add, 1 000 000 entries", "BM_SavedAddMemory/1000000/0/iterations:1",
         "BM_SavedAddMemory/1000000/0/iterations:1", "the list's own", 1.5, "peak_MiB", "list_MiB"},
        {"Memory after Add after another copy wrote, 1 000 000 entries",
         "BM_SavedAddMemory/1000000/1/iterations:1", "BM_SavedAddMemory/1000000/1/iterations:1", "the list's own",
         1.05, "after_MiB", "list_MiB"},
        {"Peak memory, 1 000 000 entries in the saved-searches window", "BM_PeakMemory/1000000/iterations:1",
         "BM_PeakMemory/1000000/iterations:1", "the data file", 3, "peak_MiB", "file_MiB"},
        {"End of run, 1 000 000 entries, 24 calls waiting", kEndWaiting, kEndNoneWaiting,
         "the same end with no call waiting", 1.2},
        {"Peak memory of the hand-off helper, 1 000 000 entries, 24 calls waiting", kEndWaiting, kEndWaiting,
         "the aim's size", 1, "helper_peak_MiB", "aim_MiB"},
        {"Peak memory of the hand-off helper, 1 000 000 entries, 24 calls waiting", kEndWaiting, kEndWaiting,
         "the program's resident size as its end began", 0, "helper_peak_MiB", "program_MiB"},
    };
    // The run names take the file index and then the part index as their arguments: file 1 with
    // part 1 gives "BM_ImportPeakMemory/1/1/iterations:1", measured as "Import peak memory added,
    // 1 000 000 lines, whole command". The loop bounds equal these arrays' sizes.
    const char *const files[] = {"100 MB of commas", "1 000 000 lines", "one line of 100 MB"};
    const char *const parts[] = {"reading and splitting", "whole command"};
    for (int file = 0; file < 3; ++file)
        for (int part = 0; part < 2; ++part) {
            const QString name = QStringLiteral("BM_ImportPeakMemory/%1/%2/iterations:1").arg(file).arg(part);
            rows.push_back({QStringLiteral("Import peak memory added, %1, %2")
                                .arg(QLatin1String(files[file]), QLatin1String(parts[part])),
                            name, name, QStringLiteral("the text file"), 3, QStringLiteral("peak_added_MiB"),
                            QStringLiteral("file_MiB")});
            // The import's own working memory: the peak less the list it
            // leaves, which costs what a loaded list of the same entries costs.
            if (part == 1)
                rows.push_back({QStringLiteral("Import peak memory added less the list kept, %1, whole command")
                                    .arg(QLatin1String(files[file])),
                                name, name, QStringLiteral("the text file"), 3, QStringLiteral("peak_added_MiB"),
                                QStringLiteral("file_MiB"), QStringLiteral("kept_MiB")});
        }
    return rows;
}

// When Error is set, every row naming this run shows that message. Otherwise Milliseconds is the
// chosen run's real time in milliseconds, and Run keeps that run's object, whose keys include its
// counters.
struct TResult {
    QString Error;         // set when the benchmark failed
    double Milliseconds = 0;
    QJsonObject Run;       // the chosen run, with its counters
};

// Every benchmark's result in the JSON files of `dir`: its median
// repetition, or the middle one of its runs when there are no aggregates.
QHash<QString, TResult> ReadResults(const QString &dir)
{
    QHash<QString, TResult> found;
    const QDir folder(dir);
    // Files are read in name order. A benchmark found in more than one file takes its figure from
    // the last of them, but once an error for it has been met in any file, it keeps that error.
    for (const QString &name : folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile f(folder.filePath(name));
        // An unreadable file is skipped without a word.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // The library writes NaN and infinities as bare words, which JSON
        // has not; they stand only in the spread aggregates, read as null.
        static const QRegularExpression notNumber(QStringLiteral(R"((:\s*)-?(NaN|nan|Infinity|inf)\b)"));
        // For example, "cv": -nan, becomes "cv": null, because the capture \1 keeps the colon and
        // the spaces after it.
        const QString text = QString::fromUtf8(f.readAll()).replace(notNumber, QStringLiteral("\\1null"));
        QHash<QString, QJsonObject> medians;
        QHash<QString, std::vector<QJsonObject>> runs;
        // Text that does not parse gives an empty document, so this file yields no benchmarks.
        for (const QJsonValue &v : QJsonDocument::fromJson(text.toUtf8()).object().value(u"benchmarks").toArray()) {
            const QJsonObject b = v.toObject();
            const QString run = b.value(u"run_name").toString();
            // A failed run is recorded under its name and kept out of both tables below.
            if (b.value(u"error_occurred").toBool()) {
                found[run].Error = b.value(u"error_message").toString();
                continue;
            }
            // Of the aggregates, only the median is kept; the others are dropped.
            if (b.value(u"run_type").toString() == u"aggregate") {
                if (b.value(u"aggregate_name").toString() == u"median")
                    medians.insert(run, b);
            } else {
                runs[run].push_back(b);
            }
        }
        for (auto it = runs.begin(); it != runs.end(); ++it) {
            // A run that has the library's median aggregate keeps it, and only the others are
            // chosen here.
            if (medians.contains(it.key()))
                continue;
            auto &list = it.value();
            std::sort(list.begin(), list.end(), [](const QJsonObject &a, const QJsonObject &b) {
                return a.value(u"real_time").toDouble() < b.value(u"real_time").toDouble();
            });
            // The list holds at least one run, since it was made by push_back. Three runs give
            // index 1, the middle one; four give index 2, the upper of the two middle ones.
            medians.insert(it.key(), list[list.size() / 2]);
        }
        for (auto it = medians.begin(); it != medians.end(); ++it) {
            // A benchmark with an error keeps it, even if a median was found.
            if (!found.value(it.key()).Error.isEmpty())
                continue;
            const QJsonObject &b = it.value();
            const QString unit = b.value(u"time_unit").toString();
            // real_time is in the run's time_unit, and "ms" or any unknown unit keeps a factor of
            // 1; 2500 with "us" becomes 2.5 ms.
            const double toMs = unit == u"ns" ? 1e-6 : unit == u"us" ? 1e-3 : unit == u"s" ? 1e3 : 1.0;
            found[it.key()] = {QString(), b.value(u"real_time").toDouble() * toMs, b};
        }
    }
    return found;
}

QString FormatMs(double ms)
{
    // Keeps about three significant digits from 1 ms up: 123.456 prints "123 ms", 12.34 prints
    // "12.3 ms", 1.234 prints "1.23 ms" and 0.4567 prints "0.457 ms".
    const int decimals = ms >= 100 ? 0 : ms >= 10 ? 1 : ms >= 1 ? 2 : 3;
    return QString::number(ms, 'f', decimals) + QStringLiteral(" ms");
}

QString Table(const QString &dir)
{
    const QHash<QString, TResult> results = ReadResults(dir);
    QStringList lines = {QStringLiteral("| Measure | Figure | Beside | Floor or reference | Ratio | Aim |"),
                         QStringLiteral("| --- | ---: | --- | ---: | ---: | --- |")};
    for (const TRow &row : TableRows()) {
        const auto fig = results.constFind(row.Figure);
        const auto beside = results.constFind(row.Beside);
        QString why;
        // A row needs both runs; when both are present but failed, the figure's error is shown
        // before the beside's.
        if (fig == results.cend() || beside == results.cend())
            why = QStringLiteral("not measured");
        else if (!fig->Error.isEmpty() || !beside->Error.isEmpty())
            why = fig->Error.isEmpty() ? beside->Error : fig->Error;
        double x = 0;
        double y = 0;
        QString fx;
        QString fy;
        if (why.isEmpty()) {
            // Time rows compare median real times.
            if (row.FigureCounter.isEmpty()) {
                x = fig->Milliseconds;
                y = beside->Milliseconds;
                fx = FormatMs(x);
                fy = FormatMs(y);
            } else if (!fig->Run.contains(row.FigureCounter) || !beside->Run.contains(row.BesideCounter)
                       || (!row.FigureLess.isEmpty() && !fig->Run.contains(row.FigureLess))) {
                why = QStringLiteral("no counter");
            } else {
                // For example, peak_added_MiB 900 less kept_MiB 400 gives 500 against a file_MiB
                // of 100: a ratio of 5.00, which misses an aim of 3.
                x = fig->Run.value(row.FigureCounter).toDouble();
                if (!row.FigureLess.isEmpty())
                    x -= fig->Run.value(row.FigureLess).toDouble();
                y = beside->Run.value(row.BesideCounter).toDouble();
                fx = QString::number(x, 'f', 1) + QStringLiteral(" MiB");
                fy = QString::number(y, 'f', 1) + QStringLiteral(" MiB");
            }
        }
        if (!why.isEmpty()) {
            // A row that cannot be figured shows dashes, with the reason in the Aim column.
            lines << QStringLiteral("| %1 | — | %2 | — | — | %3 |").arg(row.Measure, row.BesideLabel, why);
            continue;
        }
        // A Beside value of zero or less gives an infinite ratio, which no aim meets, so such a
        // row reads missed.
        const double ratio = y > 0 ? x / y : INFINITY;
        // For example, an Aim of 1.5 with a ratio of 1.42 prints "≤ 1.5, met".
        const QString aim = row.Aim <= 0 ? QStringLiteral("—")
                                         : QStringLiteral("≤ %1, %2")
                                               .arg(QString::number(row.Aim), ratio <= row.Aim
                                                                                  ? QStringLiteral("met")
                                                                                  : QStringLiteral("missed"));
        lines << QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 |")
                     .arg(row.Measure, fx, row.BesideLabel, fy, QString::number(ratio, 'f', 2), aim);
    }
    // The table ends with a newline.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace

bool IsReportMode(int argc, char **argv)
{
    // Only "--table-list" alone or "--table" with one folder count; any other count of arguments
    // is not report mode.
    return (argc == 2 && qstrcmp(argv[1], "--table-list") == 0) || (argc == 3 && qstrcmp(argv[1], "--table") == 0);
}

int RunReport(int argc, char **argv)
{
    QStringList out;
    // Two arguments can only be the list form, since IsReportMode admits no other. Each name is
    // listed once, in order of first appearance, figure before beside.
    if (argc == 2) {
        for (const TRow &row : TableRows())
            for (const QString &name : {row.Figure, row.Beside})
                if (!out.contains(name))
                    out << name;
        // The empty last item makes the joined list end with a newline.
        out << QString();
    } else {
        out << Table(QFile::decodeName(argv[2]));
    }
    const QByteArray text = out.join(QLatin1Char('\n')).toUtf8();
    // Written to stdout as UTF-8; the result is 0 even when rows read "not measured".
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return 0;
}
