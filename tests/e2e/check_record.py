#!/usr/bin/env python3
"""What a station kept of one examination, read back from its SQLite archive and its report
file and compared with what the test did and saw: the keys it pressed at the times it set on the
station's clock, and the tasks and answers the status bar showed after each of them.

The archive is read with SQLite itself (read-only), not with the station's own reading code, and
everything expected is worked out here from the test's timeline and the answer key: each task's
time is the sum of the intervals it was on screen, the score counts the answers equal to the key,
the mean and the deviation (divisor n) are over the answered tasks, and the report's lines are
formatted as the report is worded.

  check_record.py <database> <report folder> <timeline> [<examination id>]

The timeline has one event a line, times in ms of the station's clock:
  code <text> / name <text>     what the two identification fields held
  identified <ms>               Enter accepted the identification
  start <ms>                    F1 started the test (task 1 on screen)
  answer <ms> <task> <answer>   an answer chosen, as the status bar then showed it
  move <ms> <task>              another task on screen, as the status bar then showed it
  end <ms>                      the time-out
  real <limit ms>               instead: the station ran on the real clock with this time limit;
                                then the times of the events are not known here, only their order
                                (and every <ms> is 0): the kept times must add up to the limit and
                                the report must give the kept times
Without an examination id the archive must hold exactly one examination with this code.
Prints what differs and exits 1, or prints one line and exits 0.
"""
import json
import math
import os
import re
import sqlite3
import sys
from decimal import ROUND_HALF_UP, Decimal, getcontext

ANSWER_KEY = [2, 4, 3, 3, 5, 4, 5, 1, 1, 2, 5, 2, 5, 2, 3, 1, 4, 4, 5, 3]
DECIMAL_SEPARATOR = ","  # the stations of the tests run in the Russian locale
WALL_START_MS = (10 * 60 + 12) * 60_000 + 24_000  # 10:12:24 at clock 0 ...
WALL_DAY = "2024-03-18"  # ... on the day of station_e2e's set clock

getcontext().prec = 40
problems = []


def expect(what, got, wanted):
    if got != wanted:
        problems.append(f"{what}: kept {got!r}, expected {wanted!r}")


def expect_close(what, got, wanted):
    if got is None or abs(float(got) - float(wanted)) > 1e-9:
        problems.append(f"{what}: kept {got!r}, expected {float(wanted)!r}")


def fixed(value, decimals, width=0):
    """%w.df of the report: the exact value to 18 significant digits, then half away from zero at
    the last decimal, with the regional separator."""
    exact = Decimal(value)
    if exact != 0:
        exact = exact.quantize(Decimal(1).scaleb(exact.adjusted() - 17))
    text = str(exact.quantize(Decimal(1).scaleb(-decimals), rounding=ROUND_HALF_UP))
    return text.replace(".", DECIMAL_SEPARATOR).rjust(width)


def wall_text(ms):
    t = WALL_START_MS + ms
    return f"{t // 3_600_000:02d}:{t // 60_000 % 60:02d}:{t // 1000 % 60:02d}", t % 1000


def read_timeline(path):
    timeline = {"events": []}
    with open(path, encoding="utf-8") as f:
        for line in f:
            word, _, rest = line.rstrip("\n").partition(" ")
            if word in ("code", "name"):
                timeline[word] = rest
            elif word in ("identified", "start", "end", "real"):
                timeline[word] = int(rest)
            elif word in ("answer", "move"):
                timeline["events"].append((word, *map(int, rest.split())))
            elif word:
                sys.exit(f"check_record: unknown line in the timeline: {line!r}")
    return timeline


def expected_examination(timeline):
    start, end = timeline["start"], timeline["end"]
    seconds_ms = [0] * 21
    answers = [-1] * 21
    path = []
    current, mark = 1, start
    for event in timeline["events"]:
        kind, ms = event[0], event[1]
        if kind == "answer":
            _, _, task, answer = event
            if task != current:
                problems.append(f"the timeline answers task {task} while task {current} is on screen")
            answers[current] = answer
            path.append((ms - start, "answer", current, answer))
        else:
            task = event[2]
            seconds_ms[current] += ms - mark
            mark = ms
            if task != current:
                path.append((ms - start, "move", task, None))
            current = task
    seconds_ms[current] += end - mark
    seconds = [Decimal(ms) / 1000 for ms in seconds_ms]
    answered = [k for k in range(1, 21) if answers[k] != -1]
    correct = sum(1 for k in answered if answers[k] == ANSWER_KEY[k - 1])
    n = len(answered)
    mean, sd, variation = score_of(seconds, answers)
    return {
        "seconds": seconds, "answers": answers, "path": path, "current": current,
        "correct": correct, "answered": n, "mean": mean, "sd": sd, "variation": variation,
    }


def score_of(seconds, answers):
    """Mean, deviation (divisor n) and variation of the answered tasks' times."""
    times = [Decimal(seconds[k]) for k in range(1, 21) if answers[k] != -1]
    n = len(times)
    mean = sum(times, Decimal(0)) / n if n else Decimal(0)
    sd = (sum(((t - mean) ** 2 for t in times), Decimal(0)) / n).sqrt() if n >= 2 else Decimal(0)
    return mean, sd, (100 * sd / mean if mean > 0 else Decimal(0))


def mark_of(task, answer):
    if answer == ANSWER_KEY[task - 1]:
        return "+"
    return " " if answer == -1 else "-"


def expected_report(timeline, e, kept):
    """The report's lines, its numbers formatted from the doubles the archive kept (each checked
    against the timeline before), as the station formats its own."""
    instruction = kept["instruction_seconds"]
    lines = [
        'Результаты выполнения теста "Фигуры"',
        None,  # the header with the regional date, checked by its pattern
        timeline["code"],
        "Время задания   7 мин",
        f"T-инструкции {fixed(instruction, 0, 7)} сек",
        "Окончание теста: " + kept["end_time"],
        f"N+ ответов = {e['correct']} (из {e['answered']}),  Tcp = {fixed(kept['mean_seconds'], 0, 3)} сек,  "
        f"SD = {fixed(kept['sd_seconds'], 0, 3)} сек,  V = {fixed(kept['variation_percent'], 0, 2)}%",
        str(e["correct"]),
        str(e["answered"]),
        fixed(kept["mean_seconds"], 2, 4),
        fixed(kept["sd_seconds"], 2, 4),
        f"{'Ответ':>5}{'Время':>11}{'Ключ':>6}{'N':>11}",
    ]
    for k in range(1, 21):
        answer = e["answers"][k]
        lines.append(f"{answer:5d}{fixed(kept['seconds'][k], 2, 11)}{ANSWER_KEY[k - 1]:6d}"
                     f"{mark_of(k, answer):>6}{k:5d}")
    return lines


def compare_report(what, lines, wanted, timeline, identified_at):
    if len(lines) != len(wanted):
        problems.append(f"{what}: {len(lines)} lines, expected {len(wanted)}")
        return
    # The date and time of the identification in the Russian regional formats.
    date, _, time = (identified_at or "").partition("T")
    year, month, day = (date.split("-") + ["", "", ""])[:3]
    stamp = f"{day}.{month}.{year} {time[:8]}"
    if time[:8] == "00:00:00":
        stamp = f"{day}.{month}.{year}"
    header = f"Код: {timeline['code']}  Имя: {timeline['name']}  Дата ПФО: {stamp}"
    for i, (got, line) in enumerate(zip(lines, wanted)):
        expect(f"{what}, line {i + 1}", got, header if line is None else line)


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    database, folder, timeline_path = sys.argv[1:4]
    timeline = read_timeline(timeline_path)
    real = "real" in timeline
    if real:
        timeline.update(identified=0, start=0, end=timeline["real"])
    e = expected_examination(timeline)

    db = sqlite3.connect(f"file:{database}?mode=ro", uri=True)
    db.row_factory = sqlite3.Row
    if len(sys.argv) == 5:
        rows = db.execute("SELECT * FROM examination WHERE id = ?", (int(sys.argv[4]),)).fetchall()
    else:
        rows = db.execute("SELECT * FROM examination WHERE code = ?", (timeline["code"],)).fetchall()
    if len(rows) != 1:
        sys.exit(f"FAIL: {len(rows)} examinations of {timeline['code']!r} in {database}")
    x = rows[0]
    exam_id = x["id"]
    expect("code", x["code"], timeline["code"])
    expect("name", x["name"], timeline["name"])
    stamp = re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}$")
    if real:
        for column in ("identified_at", "end_time"):
            if not stamp.match(x[column] or ""):
                problems.append(f"{column} {x[column]!r} is not a stored time")
        if not x["instruction_seconds"] or x["instruction_seconds"] <= 0:
            problems.append(f"instruction seconds {x['instruction_seconds']!r}")
    else:
        hms, ms = wall_text(timeline["identified"])
        expect("identified at", x["identified_at"], f"{WALL_DAY}T{hms}.{ms:03d}")
        hms, ms = wall_text(timeline["end"])
        expect("end time", x["end_time"], f"{WALL_DAY}T{hms}.{ms:03d}")
        expect_close("instruction seconds", x["instruction_seconds"],
                     Decimal(timeline["start"] - timeline["identified"]) / 1000)
    expect("status", x["status"], "complete")
    expect("task on screen at the end", x["current_task"], e["current"])
    expect("correct", x["correct"], e["correct"])
    expect("answered", x["answered"], e["answered"])
    if not real:
        expect_close("mean seconds", x["mean_seconds"], e["mean"])
        expect_close("deviation seconds", x["sd_seconds"], e["sd"])
        expect_close("variation percent", x["variation_percent"], e["variation"])
    expect("path recorded", x["path_recorded"], 1)
    if not x["revision"] or x["revision"] < 1:
        problems.append(f"revision {x['revision']!r}")

    results = db.execute("SELECT task, answer, seconds, answer_key, mark FROM task_result "
                         "WHERE examination_id = ? ORDER BY task", (exam_id,)).fetchall()
    expect("task rows", [r["task"] for r in results], list(range(1, 21)))
    kept_seconds = [0.0] * 21
    shown = {1} | {ev[2] for ev in timeline["events"] if ev[0] == "move"}
    for r in results:
        k = r["task"]
        if not 1 <= k <= 20:
            continue
        kept_seconds[k] = r["seconds"]
        expect(f"task {k} answer", r["answer"], e["answers"][k])
        if not real:
            expect_close(f"task {k} seconds", r["seconds"], e["seconds"][k])
        elif (r["seconds"] > 0) != (k in shown):
            problems.append(f"task {k}: {r['seconds']} s, but it was {'' if k in shown else 'never '}on screen")
        expect(f"task {k} key", r["answer_key"], ANSWER_KEY[k - 1])
        expect(f"task {k} mark", r["mark"], mark_of(k, e["answers"][k]))
    if results:
        total = math.fsum(r["seconds"] for r in results)
        limit = (timeline["end"] - timeline["start"]) / 1000
        if real:
            # The time-out comes when the limit is over, late by what the machine's load makes it.
            if not limit - 0.01 <= total <= limit + 20:
                problems.append(f"the tasks' times add up to {total} s, the limit is {limit} s")
            mean, sd, variation = score_of(kept_seconds, e["answers"])
            expect_close("mean seconds", x["mean_seconds"], mean)
            expect_close("deviation seconds", x["sd_seconds"], sd)
            expect_close("variation percent", x["variation_percent"], variation)
        else:
            expect_close("the tasks' times together", total, Decimal(limit))

    steps = db.execute("SELECT seq, ms, kind, task, answer FROM path_step WHERE examination_id = ? "
                       "ORDER BY seq", (exam_id,)).fetchall()
    kept_path = [(s["ms"], s["kind"], s["task"], s["answer"]) for s in steps]
    if real:
        expect("path", [step[1:] for step in kept_path], [step[1:] for step in e["path"]])
        times = [step[0] for step in kept_path]
        if times != sorted(times) or (times and times[0] < 0):
            problems.append(f"the path's times run {times}")
    else:
        expect("path", kept_path, e["path"])

    end_time = (x["end_time"] or "").partition("T")[2][:8]
    wanted_report = expected_report(timeline, e, {
        "instruction_seconds": x["instruction_seconds"] or 0.0, "end_time": end_time,
        "mean_seconds": x["mean_seconds"] or 0.0, "sd_seconds": x["sd_seconds"] or 0.0,
        "variation_percent": x["variation_percent"] or 0.0, "seconds": kept_seconds})
    kept_report = json.loads(x["report"]) if x["report"] else []
    compare_report("the archive's report", kept_report, wanted_report, timeline, x["identified_at"])
    files = sorted(f for f in os.listdir(folder) if not f.startswith(".")) if os.path.isdir(folder) else []
    path = x["report_file"]
    if not path or os.path.dirname(path) != os.path.abspath(folder) or not os.path.isfile(path):
        problems.append(f"report file {path!r} is not one of {files} in {folder}")
    else:
        with open(path, "rb") as f:
            data = f.read()
        if not data.endswith(b"\n") or b"\r" in data:
            problems.append("the report file's lines do not each end with a line feed")
        compare_report("the report file", data.decode("utf-8").split("\n")[:-1], wanted_report, timeline,
                       x["identified_at"])
    partial = [f for f in os.listdir(folder) if f.startswith(".")] if os.path.isdir(folder) else []
    if partial:
        problems.append(f"half-written reports left in {folder}: {partial}")

    if problems:
        print(f"FAIL: examination {exam_id} in {database}:")
        for p in problems:
            print("  " + p)
        sys.exit(1)
    print(f"ok   examination {exam_id} kept whole: {e['answered']} answers, {e['correct']} right, "
          f"{len(steps)} path steps, report {os.path.basename(path)}")


if __name__ == "__main__":
    main()
