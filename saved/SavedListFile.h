#pragma once
// The saved-searches data file beside the other copies of the program that
// write it: what one window's list knows of the file, the entries on disk
// that it takes in before it writes, and the write itself under a lock that
// every copy takes. Plain data in and out, no widget: the window only calls
// it, and tests and benchmarks use it without a window.
//
// The rule: before a write, every row that the file on disk holds (an entry:
// all its cells, compared whole) is taken into the list, unless the list
// holds it, this window removed it since it last read or wrote the file, or
// this window kept it aside before. So another copy's additions, and entries
// put back by a backup restored over the file, are never lost; this window's
// own deletions stay deleted; another copy's deletion is undone, since a
// copy cannot tell it from a file replaced by an older one. Two rows are one
// entry when they are equal in every cell, the shorter one padded with blank
// cells; rows that share their group and phrase but differ in another cell
// are two. A row every cell of which is blank is no entry.
#include "platform/Dialogs.h"
#include "platform/FileIO.h"
#include "platform/PositionIndex.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <exception>
#include <functional>
#include <span>
#include <vector>

class TGridData;

// One row's cells, group first, phrase second, viewed for a lookup without
// copies; the cells past its end are blank.
using TRowView = std::span<const QStringView>;

// A set of rows, each compared whole: equal in every cell, the shorter row
// padded with blank cells. The texts are held (shared with the list they
// came from); found by a hash of the cells up to the last one not empty.
class TEntrySet {
public:
    // Adds the row; false when the set held it already.
    bool Insert(const QStringList &cells);
    bool Contains(TRowView cells) const { return IndexOf(cells) >= 0; }
    // The place of the row among those inserted, in the order they were;
    // -1 when the set does not hold it.
    qsizetype IndexOf(TRowView cells) const;
    qsizetype Size() const { return qsizetype(m_rows.size()); }
    void Clear();

private:
    template <class Row>
    bool Find(quint32 hash, const Row &cells, size_t &slot) const;

    std::vector<QStringList> m_rows;
    TPositionIndex m_index;
};

// The entries of the file on disk that the list lacks: each row whole (all
// the file's columns, group first, phrase second), in file order, each row
// once.
struct TIncomingRows {
    int Columns = 2;
    std::vector<QStringList> Rows;
    // The most slots one look into the index of the list's rows walked (0
    // when the list was not indexed).
    size_t LongestProbe = 0;
};

// Reads the data file at path and returns the rows that `list` holds in none
// of its rows (hidden ones included) and that are not in `removed` or
// `keptAside` (each set may be null), each compared whole, every cell. A row
// every cell of which is blank is no entry and never taken. The list's texts
// are compared as the file gives them back once written (GridReadBackText),
// the sets' rows are held in that form.
// Costs one read of the file, in blocks, and one pass over the list; only the
// rows taken are kept. Throws EFileError when the file is refused or cannot
// be read.
TIncomingRows EntriesToTakeIn(const QString &path, const TGridData &list, const TEntrySet *removed,
                              const TEntrySet *keptAside);

// What a write reports besides its errors: message boxes to show once the
// lock is given back, so that no other copy waits on a box.
struct TSaveNote {
    QString Text;
    TMsgDlgType Type = TMsgDlgType::mtInformation;
};

// One window's hold on the data file.
class TSavedListFile {
public:
    explicit TSavedListFile(QString path = QString());

    void SetPath(const QString &path);
    const QString &Path() const { return m_path; }

    // The file on disk is the one the list was just read from or written
    // to: it is stamped, and the list's removals are forgotten.
    void Held();
    // The file was moved away: nothing on disk is known.
    void Forget();
    // Whether the file on disk is still the one last held.
    bool Unchanged() const;
    // The list removed a row (Delete, Clear all) since the file was last
    // held: its cells, group first, phrase second.
    void NoteRemoved(const QStringList &cells);
    // The data file held at start could not be read (`why`): it is moved
    // aside at once, under the lock, unless another copy has replaced it
    // since, or it cannot even be opened (then it stays, and writes are
    // refused while it cannot be). The text to show says where it went; when it cannot be moved,
    // the next write moves it first, or refuses.
    QString KeepUnreadableAtStart(const std::exception &why);

    // The write of `list` to the data file, under the data folder's lock:
    // when the file changed on disk since it was held, the entries to take
    // in are handed to `append` (when the list has room for them) or kept
    // aside in a file of their own beside the data file (when it has not,
    // once: they count as kept from then on). The rows come whole: `append`
    // gives the list the file's columns when it has fewer. Then `write` replaces the file
    // and the file is held. A file on disk that cannot be read is moved
    // aside first. `notes` gets the boxes to show, also when the write
    // fails. When the lock file turns out to have been removed or replaced
    // right before the replace, it is locked again and the write starts over
    // from the merge. Throws EFileError (the list as `append` left it,
    // nothing held anew) when the lock is not had within LockTimeoutMs, the
    // data file cannot be looked at (for another reason than its absence),
    // or a file cannot be moved or written.
    using TAppendRows = std::function<void(const TIncomingRows &rows)>;
    using TWriteList = std::function<void()>;
    void Save(const TGridData &list, const TAppendRows &append, const TWriteList &write, std::vector<TSaveNote> &notes);

    int LockTimeoutMs = 5000;
    // Runs, when set, after the merge and right before the replace, with
    // the lock held: tests pause a write there.
    std::function<void()> BeforeReplace;
    // Runs, when set, the first time a write finds no lock at all to take,
    // before it goes on unlocked: the text to tell the user, with the
    // system's reasons.
    std::function<void(const QString &text)> OnUnlocked;

private:
    void MoveUnreadableInPlace(std::vector<TSaveNote> &notes);
    void TakeIn(const TGridData &list, const TAppendRows &append, std::vector<TSaveNote> &notes);

    QString m_path;
    TFileStamp m_stamp;
    TEntrySet m_removed;
    TEntrySet m_keptAside;
    bool m_unreadableInPlace = false;
    bool m_toldUnlocked = false;
};

// The suffixes of files kept beside the data file, with the time they were
// kept: a data file that could not be read, another copy's entries that did
// not fit.
QString UnreadableSuffix();
QString OtherCopySuffix();
// "<what> has been moved to "<kept>" and is kept there."
QString KeptText(const QString &what, const QString &kept);
