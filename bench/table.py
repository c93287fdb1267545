"""The rows of the result, each a figure held against its target."""

from dataclasses import dataclass


@dataclass
class Row:
    subject: str
    measured: str
    figure: str
    target: str
    met: bool


def at_least(subject, measured, ratio, least, of):
    return Row(subject, measured, f"{ratio:.2f} {of}", f"at least {least}", ratio >= least)


def at_most(subject, measured, ratio, most, of):
    return Row(subject, measured, f"{ratio:.2f} {of}", f"at most {most}", ratio <= most)


def memory(subject, measured, megabytes, limit):
    return Row(subject, measured, f"{megabytes:.0f} MB", f"under {limit} MB", megabytes < limit)


def markdown(rows):
    lines = [["On the large database", "Measured", "Figure", "Target", ""], ["---"] * 5]
    for row in rows:
        lines.append([row.subject, row.measured, row.figure, row.target, "met" if row.met else "MISSED"])
    return "\n".join(f"| {' | '.join(cells)} |" for cells in lines)
