// Work that follows a run of events (keys, caret moves) waits for the run to pause, but not for
// ever: it is due a pause after the last event, and at the latest a wait after the first.

/** Milliseconds from `now` until such work is due (0 or less: due now); all times on one clock. */
export function untilDue(now, firstAt, lastAt, pause, wait) {
  return Math.min(pause - (now - lastAt), wait - (now - firstAt));
}
