"""Summaries of timings and the one results table."""

from __future__ import annotations

import statistics
from dataclasses import dataclass


def percentile(values: list[float], fraction: float) -> float:
    """Nearest-rank percentile."""
    ordered = sorted(values)
    rank = max(0, min(len(ordered) - 1, round(fraction * len(ordered) + 0.5) - 1))
    return ordered[rank]


@dataclass
class Summary:
    values: list[float]
    unit: str

    @property
    def median(self) -> float:
        return statistics.median(self.values)

    @property
    def p99(self) -> float:
        return percentile(self.values, 0.99)

    def text(self) -> str:
        """Median and p99 for many runs, else min / median / max."""
        if len(self.values) >= 100:
            return f"median {fmt(self.median, self.unit)}, p99 {fmt(self.p99, self.unit)} (n={len(self.values)})"
        if len(self.values) == 1:
            return fmt(self.values[0], self.unit)
        return (
            f"{fmt(min(self.values), self.unit)} / **{fmt(self.median, self.unit)}** / "
            f"{fmt(max(self.values), self.unit)} (n={len(self.values)})"
        )


def fmt(value: float, unit: str) -> str:
    if unit == "ms":
        if value >= 1000:
            return f"{value / 1000:.2f} s"
        return f"{value:.3f} ms" if value < 1 else f"{value:.1f} ms" if value < 100 else f"{value:.0f} ms"
    if unit == "%":
        return f"{value:.2f} %"
    if unit == "MB":
        return f"{value / 1e6:.0f} MB"
    return f"{value:g} {unit}"


@dataclass
class Row:
    number: str
    measure: str
    program: str
    reference: str
    ratio: str
    goal: str
    status: str


def ratio_text(program: float, reference: float) -> str:
    return f"{program / reference:.2f}×" if reference > 0 else "—"


def goal_status(met: bool | None) -> str:
    return "—" if met is None else "met" if met else "**missed**"


def markdown(rows: list[Row]) -> str:
    lines = ["| # | measure | program | reference | ratio | goal | result |", "|---|---|---|---|---|---|---|"]
    for row in rows:
        lines.append(
            f"| {row.number} | {row.measure} | {row.program} | {row.reference} | "
            f"{row.ratio} | {row.goal} | {row.status} |"
        )
    return "\n".join(lines)
