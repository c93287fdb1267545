"""The benchmark that scripts/bench runs."""


class BenchError(Exception):
    """Something answered wrongly or would not run, so a figure would mean nothing."""
