/*
 * Makes the benchmarks' inputs and starts the program for them. Data files and text files are
 * built from their entry number alone, so they come out alike on every run. Each is written only
 * when MadeFilePath finds no file of that name, either in a scratch folder or in the folder that
 * QB_BENCH_DATA_DIR names. BenchWriteFile writes with raw POSIX calls, either straight over a file
 * or to a ".new" file that is synced and renamed. Memory figures come from /proc/self.
 * TBenchProgram points HOME elsewhere and creates the four forms; one shared instance lives behind
 * a function-local pointer until EndShared.
 */
#include "bench/BenchSupport.h"
#include "app/AboutFrm.h"
#include "app/VersionFrm.h"
#include "main/MainFrm.h"
#include "platform/Application.h"
#include "platform/Grid.h"
#include "saved/DataFrm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <memory>

namespace {

// The phrase of entry i: a few words and the entry's number.
QString BenchPhrase(int i)
{
    // The index at the append below is taken modulo 10, so it always falls inside these ten words.
    static const char *const words[] = {"free", "shipping", "print", "on", "demand",
                                        "garden", "rose", "seeds", "hats", "blue"};
    QString phrase;
    // 2 + i % 4 gives two to five words, each followed by a space; i = 5 gives three words at
    // indexes 5, 8 and 1, so "garden hats shipping 5".
    for (int w = 0, n = 2 + i % 4; w < n; ++w)
        phrase += QLatin1String(words[(i * 7 + w * 3) % 10]) + QLatin1Char(' ');
    return phrase + QString::number(i);
}

// The group of entry i: one of 97, or none for one entry in four.
QString BenchGroup(int i)
{
    // Every multiple of four gets a null string and the rest get "Group 0" to "Group 96"; i = 101
    // gives "Group 4", while i = 100 gives none.
    return i % 4 != 0 ? QStringLiteral("Group %1").arg(i % 97) : QString();
}

// Where a made file named `name` goes, and whether it is there already.
QString MadeFilePath(const QString &name, bool &exists)
{
    // Created on the first call even when the variable is set, and removed with its files when the
    // process ends.
    static QTemporaryDir scratch;
    const QString shared = qEnvironmentVariable("QB_BENCH_DATA_DIR");
    const QString dir = shared.isEmpty() ? scratch.path() : shared;
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name;
    // Only the name is checked: a file already there under that name is used as it stands,
    // whatever it holds.
    exists = QFileInfo::exists(path);
    return path;
}

void WriteMadeFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only at commit; a failed open,
    // a short write or a failed commit ends the process.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        qFatal("cannot write %s", qPrintable(path));
}

void SaveMadeGrid(TGrid &grid, const QString &path)
{
    // Fixed widths, so the width lines are alike in every made file.
    grid.SetColumnWidth(0, 170);
    grid.SetColumnWidth(1, 290);
    grid.SaveToFile(path, TGridRows::All);
}

} // namespace

void FillSavedSearches(TGrid &grid, int entries)
{
    // Row 0 stays the header row, and entries of 0 leaves that row alone; multiples of four skip
    // column 0, matching BenchGroup's empty group.
    grid.BeginUpdate();
    grid.SetRowCount(entries + 1);
    for (int i = 1; i <= entries; ++i) {
        if (i % 4 != 0)
            grid.SetCells(0, i, BenchGroup(i));
        grid.SetCells(1, i, BenchPhrase(i));
    }
    grid.EndUpdate();
}

QString BenchDataFile(int entries)
{
    bool exists = false;
    // For example, 1000 entries go to "entries-1000.qbrd".
    const QString path = MadeFilePath(QStringLiteral("entries-%1.qbrd").arg(entries), exists);
    if (!exists) {
        TGrid grid;
        FillSavedSearches(grid, entries);
        SaveMadeGrid(grid, path);
    }
    return path;
}

QString BenchLongLineDataFile(qint64 units, bool longLine)
{
    bool exists = false;
    const QString path = MadeFilePath(
        QStringLiteral("%1-%2.qbrd").arg(longLine ? QLatin1String("long-line") : QLatin1String("short-lines")).arg(units),
        exists);
    if (exists)
        return path;
    const QString words = QStringLiteral("free shipping print on demand garden rose seeds hats blue ");
    TGrid grid;
    if (longLine) {
        QString text;
        // The word string is appended until the text reaches units, then cut back to exactly
        // units, possibly mid-word.
        text.reserve(units);
        while (text.size() < units)
            text += words;
        text.truncate(units);
        grid.SetRowCount(2);
        grid.SetCells(1, 1, text);
    } else {
        // Phrases of 40 characters on lines "1,row,phrase" until the lines
        // hold as many characters as the one long line does with its own
        // "1,1," and line end.
        const QString phrase = (words + words).left(40);
        QStringList phrases;
        const qint64 target = units + 5;
        qint64 held = 0;
        // Each line costs "1," (2), the row's digits, a comma, the 40-unit phrase and the line
        // end: row 1 costs 45 and row 10 costs 46. The loop stops at the first total reaching
        // units + 5, so these lines can pass the long line's size by less than one line.
        for (int row = 1; held < target; ++row) {
            held += 2 + QString::number(row).size() + 1 + phrase.size() + 1;
            phrases.append(phrase);
        }
        grid.BeginUpdate();
        grid.SetRowCount(int(phrases.size()) + 1);
        for (int row = 1; row <= phrases.size(); ++row)
            grid.SetCells(1, row, phrases.at(row - 1));
        grid.EndUpdate();
    }
    SaveMadeGrid(grid, path);
    return path;
}

QString BenchTextFile(TBenchText kind, qint64 size)
{
    // Indexed by the enum's value, so the names must follow its order: Lines, Commas, OneLine,
    // QuotedCsv.
    static const char *const names[] = {"lines", "commas", "one-line", "quoted"};
    bool exists = false;
    const QString path = MadeFilePath(QStringLiteral("%1-%2.txt").arg(QLatin1String(names[int(kind)])).arg(size), exists);
    if (exists)
        return path;
    QByteArray bytes;
    switch (kind) {
    case TBenchText::Lines:
        // size counts lines for Lines and QuotedCsv, and bytes for Commas and OneLine.
        for (int i = 1; i <= size; ++i)
            bytes += BenchPhrase(i).toUtf8() + '\n';
        break;
    case TBenchText::Commas:
        bytes = QByteArray(size, ',');
        break;
    case TBenchText::OneLine: {
        const QByteArray words("free shipping print on demand garden rose seeds hats blue ");
        bytes.reserve(size);
        while (bytes.size() < size)
            bytes += words;
        bytes.truncate(size);
        break;
    }
    case TBenchText::QuotedCsv:
        for (int i = 1; i <= size; ++i)
            bytes += '"' + BenchGroup(i).toUtf8() + "\",\"" + BenchPhrase(i).toUtf8() + "\"\r\n";
        break;
    }
    WriteMadeFile(path, bytes);
    return path;
}

namespace {

void WriteAll(int fd, const char *data, qint64 size)
{
    // ::write may take fewer bytes than asked, so the loop goes on from where it stopped; a failed
    // or zero-byte write ends the process.
    for (qint64 done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n <= 0)
            qFatal("write failed");
        done += n;
    }
}

} // namespace

void BenchWriteFile(const QString &path, const std::function<void(const TBenchWrite &)> &produce, bool syncAndRename)
{
    const QByteArray target = QFile::encodeName(path);
    // With syncAndRename the bytes go to the path plus ".new", which is truncated if left from
    // before, and they reach the path only through the rename.
    const QByteArray written = syncAndRename ? target + ".new" : target;
    const int fd = ::open(written.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        qFatal("cannot create %s", written.constData());
    produce([fd](const char *data, qint64 size) { WriteAll(fd, data, size); });
    // Synced before the rename, so the renamed file already holds its data on disk.
    if (syncAndRename)
        ::fdatasync(fd);
    ::close(fd);
    if (syncAndRename && ::rename(written.constData(), target.constData()) != 0)
        qFatal("cannot rename %s", written.constData());
}

void BenchWriteFile(const QString &path, const QByteArray &bytes, bool syncAndRename)
{
    // The producer is called once, with the whole buffer.
    BenchWriteFile(
        path, [&](const TBenchWrite &write) { write(bytes.constData(), bytes.size()); }, syncAndRename);
}

void ReleaseFreeMemory()
{
    // glibc's malloc_trim with no padding hands the heap's free memory back to the system.
    malloc_trim(0);
}

namespace {

qint64 StatusFieldKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The colon makes only the whole field name match.
    const QByteArray key = QByteArray(field) + ':';
    // A line such as "VmRSS:\t  123456 kB" is trimmed after the key to "123456 kB", and its first
    // word is read; a missing field or an unreadable file gives -1.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

qint64 ResidentKiB()
{
    return StatusFieldKiB("VmRSS");
}

qint64 PeakResidentKiB()
{
    return StatusFieldKiB("VmHWM");
}

bool ResetPeakResident()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    // Writing "5" to clear_refs is how Linux resets the peak resident size; a failed open, write
    // or flush returns false.
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1 && f.flush();
}

void PlaceDataFile(const QString &home, const QString &dataFile)
{
    const QString dir = home + QStringLiteral("/Harrowfen/Quellbrook/");
    QDir().mkpath(dir);
    const QString target = dir + QStringLiteral("searchesdata.qbrd");
    // QFile::copy does not overwrite an existing file, so the old one is removed first; an empty
    // dataFile leaves no data file at all.
    QFile::remove(target);
    if (!dataFile.isEmpty())
        QFile::copy(dataFile, target);
}

namespace {

template <class T>
void FreeForm(T *&global)
{
    // The pointer is taken by reference, so the global form pointer is null afterwards rather than
    // left pointing at a freed form.
    delete global;
    global = nullptr;
}

std::unique_ptr<TBenchProgram> &SharedProgram()
{
    // Shared and EndShared both reach this one pointer.
    static std::unique_ptr<TBenchProgram> program;
    return program;
}

} // namespace

TBenchProgram::TBenchProgram(const QString &home)
    : m_oldHome(qgetenv("HOME"))
{
    // The old HOME is saved in the initializer; the new one is set before any form is created, so
    // whatever the forms read at creation comes from the new home.
    qputenv("HOME", QFile::encodeName(home));
    // The same order that main creates them in.
    CreateFormLikeApplication(MainForm);
    CreateFormLikeApplication(VersionForm);
    CreateFormLikeApplication(AboutForm);
    CreateFormLikeApplication(DataForm);
    // TForm::Show without the show handler's update check: the window shown,
    // the first result kind ticked, the pending events handled.
    MainForm->show();
    MainForm->TickFirstKind();
    Application.ProcessMessages();
}

TBenchProgram::~TBenchProgram()
{
    // Freed in the reverse of their creation order, then HOME is given back.
    FreeForm(DataForm);
    FreeForm(AboutForm);
    FreeForm(VersionForm);
    FreeForm(MainForm);
    qputenv("HOME", m_oldHome);
}

TBenchProgram &TBenchProgram::Shared()
{
    // One scratch home for the whole process, used again by a program made after EndShared.
    static QTemporaryDir home;
    auto &program = SharedProgram();
    // Made only when none is live.
    if (!program)
        program = std::make_unique<TBenchProgram>(home.path());
    return *program;
}

void TBenchProgram::EndShared()
{
    // Does nothing when none is live; the next Shared call makes a new one.
    SharedProgram().reset();
}
