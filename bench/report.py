#!/usr/bin/env python3
"""The README's figures table from the benchmark program's JSON results.

  report.py list          the benchmarks the table needs, one a line
  report.py table DIR     the markdown table from DIR/*.json (one file per
                          benchmark, as bench/run.sh writes them)

Each row is a figure, what it is set beside (its floor, or the case it is
compared with), their ratio and the aim for that ratio. A figure is the
median of the repetitions' real times, or of a counter for the memory rows.
"""
import glob
import json
import os
import sys

# (measure, figure benchmark, beside benchmark, what is beside, aim, kind)
# kind "time" compares real times; ("counter", a, b) compares counter a of the
# figure's benchmark with counter b of the beside benchmark (in MiB).
T = "time"
ROWS = [
    ("Load, 100 000 entries", "BM_GridLoad/100000", "BM_LoadFloorViews/100000",
     "one read, split into cell views", 2, T),
    ("Load, 100 000 entries", "BM_GridLoad/100000", "BM_LoadFloorStrings/100000",
     "one read, one string per cell", None, T),
    ("Load, 1 000 000 entries", "BM_GridLoad/1000000", "BM_LoadFloorViews/1000000",
     "one read, split into cell views", 2, T),
    ("Load, 1 000 000 entries", "BM_GridLoad/1000000", "BM_LoadFloorStrings/1000000",
     "one read, one string per cell", None, T),
    ("Load, one phrase of 100 MB", "BM_GridLoadLongLine/1", "BM_LoadFloorLongLine/1",
     "one read, split into cell views", 2, T),
    ("Load, the same bytes in 40-character phrases", "BM_GridLoadLongLine/0", "BM_LoadFloorLongLine/0",
     "one read, split into cell views", 2, T),
    ("Load, one phrase of 100 MB", "BM_GridLoadLongLine/1", "BM_GridLoadLongLine/0",
     "load of the same bytes in 40-character phrases", None, T),
    ("Save, 100 000 entries", "BM_GridSave/100000", "BM_SaveFloor/100000/1",
     "one buffer, one write, synced and renamed", 1.5, T),
    ("Save, 100 000 entries", "BM_GridSave/100000", "BM_SaveFloor/100000/0",
     "one buffer, one write, no sync", None, T),
    ("Save, 1 000 000 entries", "BM_GridSave/1000000", "BM_SaveFloor/1000000/1",
     "one buffer, one write, synced and renamed", 1.5, T),
    ("Save, 1 000 000 entries", "BM_GridSave/1000000", "BM_SaveFloor/1000000/0",
     "one buffer, one write, no sync", None, T),
    ("Copy all, 100 000 entries", "BM_CopyAll/100000", "BM_CopyAllFloor/100000",
     "the same text built in one reserved string", None, T),
    ("Copy all, 1 000 000 entries", "BM_CopyAll/1000000", "BM_CopyAllFloor/1000000",
     "the same text built in one reserved string", 2, T),
    ("Text export, 100 000 entries", "BM_TextExport/100000", "BM_TextExportFloor/100000",
     "the same bytes in one reserved buffer, written with the same sync", None, T),
    ("Text export, 1 000 000 entries", "BM_TextExport/1000000", "BM_TextExportFloor/1000000",
     "the same bytes in one reserved buffer, written with the same sync", 2, T),
    ("Text import, 100 000 lines", "BM_TextImport/100000", "BM_GridLoad/100000",
     "load of 100 000 entries", 3, T),
    ("Text import, 1 000 000 lines", "BM_TextImport/1000000", "BM_GridLoad/1000000",
     "load of 1 000 000 entries", 3, T),
    ("Sort by group, 100 000 entries", "BM_GridSort/100000/0", "BM_SortFloor/100000/0",
     "stable sort of the texts, letter case kept", None, T),
    ("Sort by group, 1 000 000 entries", "BM_GridSort/1000000/0", "BM_SortFloor/1000000/0",
     "stable sort of the texts, letter case kept", None, T),
    ("Sort by phrase, 100 000 entries", "BM_GridSort/100000/1", "BM_SortFloor/100000/1",
     "stable sort of the texts, letter case kept", None, T),
    ("Sort by phrase, 1 000 000 entries", "BM_GridSort/1000000/1", "BM_SortFloor/1000000/1",
     "stable sort of the texts, letter case kept", None, T),
    ("Filter keystroke, 100 000 entries", "BM_FilterKeystroke/100000", "BM_BareCaseInsensitiveScan/100000",
     "bare case-insensitive scan", 2, T),
    ("Keystroke and the totals recount", "BM_FilterKeystrokeWithTotals/100000",
     "BM_BareCaseInsensitiveScan/100000", "bare case-insensitive scan", 2, T),
    ("Grid redraw, 100 000 entries", "BM_GridRedraw/100000", "BM_GridRedraw/10",
     "10 entries (half a view)", 1.5, T),
    ("Grid redraw, 100 000 entries", "BM_GridRedraw/100000", "BM_GridRedraw/20",
     "20 entries (a full view)", 1.5, T),
    ("Redraw after one cell changed, 100 000 entries", "BM_GridRedrawAfterChange/100000",
     "BM_GridRedrawAfterChange/10", "10 entries", None, T),
    ("Start to main window shown, whole process, 100 000 entries",
     "BM_ProcessStartToMainWindow/100000/manual_time", "BM_ProcessStartToMainWindow/0/manual_time",
     "no data file", 1.5, T),
    ("Start to main window shown, windows only, 100 000 entries", "BM_StartToMainWindow/100000",
     "BM_StartToMainWindow/0", "no data file", 1.5, T),
    ("Peak memory, 1 000 000 entries in the saved-searches window", "BM_PeakMemory/1000000/iterations:1",
     "BM_PeakMemory/1000000/iterations:1", "the data file", 3, ("counter", "peak_MiB", "file_MiB")),
]
IMPORT_FILES = [("100 MB of commas", 0), ("1 000 000 lines", 1), ("one line of 100 MB", 2)]
for label, n in IMPORT_FILES:
    for what, m in (("reading and splitting", 0), ("whole command", 1)):
        name = f"BM_ImportPeakMemory/{n}/{m}/iterations:1"
        ROWS.append((f"Import peak memory added, {label}, {what}", name, name, "the text file", 3,
                     ("counter", "peak_added_MiB", "file_MiB")))


def benchmarks():
    names = []
    for row in ROWS:
        for name in (row[1], row[2]):
            if name not in names:
                names.append(name)
    return names


def load(directory):
    """name -> (median real time in ms, counters) from every JSON file."""
    found = {}
    to_ms = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    for path in sorted(glob.glob(os.path.join(directory, "*.json"))):
        try:
            with open(path) as f:
                data = json.load(f)
        except (OSError, ValueError):
            continue
        runs = {}
        for b in data.get("benchmarks", []):
            if b.get("error_occurred"):
                runs.setdefault(b["run_name"], {})["error"] = b.get("error_message", "error")
                continue
            entry = runs.setdefault(b["run_name"], {"iterations": []})
            if b.get("run_type") == "aggregate":
                if b.get("aggregate_name") == "median":
                    entry["median"] = b
            else:
                entry.setdefault("iterations", []).append(b)
        for name, entry in runs.items():
            if "error" in entry:
                found[name] = entry["error"]
                continue
            pick = entry.get("median")
            if pick is None and entry.get("iterations"):
                its = sorted(entry["iterations"], key=lambda b: b["real_time"])
                pick = its[len(its) // 2]
            if pick is None:
                continue
            skip = {"name", "run_name", "run_type", "aggregate_name", "aggregate_unit", "family_index",
                    "per_family_instance_index", "repetitions", "repetition_index", "threads",
                    "iterations", "real_time", "cpu_time", "time_unit"}
            counters = {k: v for k, v in pick.items() if k not in skip and isinstance(v, (int, float))}
            found[name] = (pick["real_time"] * to_ms[pick.get("time_unit", "ns")], counters)
    return found


def fmt_ms(ms):
    if ms >= 100:
        return f"{ms:.0f} ms"
    if ms >= 10:
        return f"{ms:.1f} ms"
    if ms >= 1:
        return f"{ms:.2f} ms"
    return f"{ms:.3f} ms"


def table(directory):
    found = load(directory)
    lines = ["| Measure | Figure | Beside | Floor or reference | Ratio | Aim |",
             "| --- | ---: | --- | ---: | ---: | --- |"]
    for measure, fig, beside, label, aim, kind in ROWS:
        a, b = found.get(fig), found.get(beside)
        if not isinstance(a, tuple) or not isinstance(b, tuple):
            why = a if isinstance(a, str) else b if isinstance(b, str) else "not measured"
            lines.append(f"| {measure} | — | {label} | — | — | {why} |")
            continue
        if kind == T:
            x, y = a[0], b[0]
            fx, fy = fmt_ms(x), fmt_ms(y)
        else:
            x, y = a[1].get(kind[1]), b[1].get(kind[2])
            if x is None or y is None:
                lines.append(f"| {measure} | — | {label} | — | — | no counter |")
                continue
            fx, fy = f"{x:.1f} MiB", f"{y:.1f} MiB"
        ratio = x / y if y else float("inf")
        verdict = "—" if aim is None else f"≤ {aim:g}, {'met' if ratio <= aim else 'missed'}"
        lines.append(f"| {measure} | {fx} | {label} | {fy} | {ratio:.2f} | {verdict} |")
    return "\n".join(lines)


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "list":
        print("\n".join(benchmarks()))
    elif len(sys.argv) == 3 and sys.argv[1] == "table":
        print(table(sys.argv[2]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
