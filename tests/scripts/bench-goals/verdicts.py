"""scripts/bench's goals: every row of bench/goals.txt reads, a stretch goal is
printed with its verdict but never fails, and its guard row fails past it."""
import importlib.machinery
import importlib.util
import os
import sys

root = sys.argv[1]
loader = importlib.machinery.SourceFileLoader("bench", os.path.join(root, "scripts", "bench"))
spec = importlib.util.spec_from_loader("bench", loader)
bench = importlib.util.module_from_spec(spec)
loader.exec_module(bench)

goals, _ = bench.read_goals()
failures = []
for fields, value, verdict in [
    (["bench_art", "BM_X", "cpu", "stretch <= 16 ms", "s"], 23.6, "stretch not reached"),
    (["bench_art", "BM_X", "cpu", "stretch <= 16 ms", "s"], 12.0, "stretch met"),
    (["bench_art", "BM_X", "cpu", "<= 27.2 ms", "guard"], 30.0, "MISSED"),
    (["bench_art", "BM_X", "cpu", "<= 27.2 ms", "guard"], 23.6, "met"),
]:
    got = bench.verdict(bench.Goal(1, fields), value)
    if got != verdict:
        failures.append(f"{fields[3]} at {value}: {got}, expected {verdict}")
for bad in ["stretch - ms", "stretch 16 ms"]:
    try:
        bench.Goal(1, ["bench_art", "BM_X", "cpu", bad, "s"])
        failures.append(f"'{bad}' was taken")
    except bench.GoalError:
        pass
# Every stretch goal has a guard row that fails.
for g in goals:
    if g.stretch and not any(o is not g and not o.stretch and o.op and o.command == g.command and
                             o.benchmark == g.benchmark for o in goals):
        failures.append(f"goals.txt:{g.line_no}: the stretch goal of {g.benchmark} has no guard row")
print("\n".join(failures) or f"{len(goals)} goals read; stretch goals and guards judged as they should be")
sys.exit(1 if failures else 0)
